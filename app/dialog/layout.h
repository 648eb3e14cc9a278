// The settings dialog's layout, apart from any toolkit: every control's
// kind, object name, caption, place and what it shows, in tab order, and the
// window's own size, title, colour and fonts. Both views (Qt, Win32) build
// their widgets by walking this table, and load and store the controls
// through LoadControls and StoreControls; neither holds a number or a
// caption of its own. Adding a control is adding a row.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/form.h"

namespace dialog {

enum class Kind {
    Panel,         // a plain area of the window's colour that holds controls
    Group,         // a framed group with a title
    Label,         // a caption that grows to its text
    List,          // a drop-down list: an index
    EditList,      // an editable drop-down list: a text
    Check,         // a check box
    Radio,         // one choice of several: the rows of one binding, in turn
    Button,        // a push button that runs a TForm1 handler
    OkButton,      // the default button: store, then OK
    CancelButton,  // Cancel, Escape and the close box
    Swatch,        // the fill colour, clicked to choose another
    ListBox,       // the registered attribute sets
    Message,       // the message line, centred
};

// One control. Its place is relative to its parent's corner.
struct Control {
    const char* name;  // the object name tools and tests find it by
    Kind kind;
    const char* parent;       // "Form1", or the name of a Panel or Group row above it
    const char16_t* caption;  // nullptr: none
    int x, y, w, h;
    // What it shows of DialogControls, by kind (the others stay empty).
    DialogControls::Combo DialogControls::*combo = nullptr;  // List, EditList
    bool DialogControls::*check = nullptr;                   // Check
    void (TForm1::*click)() = nullptr;                       // Button
    int DialogControls::*radio = nullptr;                    // Radio: the choice, and
    int value = 0;                                           // this row's value of it
};

// Every control, in tab order (each panel and group before what it holds).
std::span<const Control> Controls();
// A control's place in the window's client area.
struct Rect {
    int x, y, w, h;
};
Rect WindowRect(const Control& c);
// The control of that name; nullptr when there is none.
const Control* Find(const char* name);
// Whether the control takes the keyboard focus (and so a place in the tab order).
bool Focusable(Kind k);

struct Font {
    const char16_t* family;
    int pixels;  // character height at 96 dots per inch
};

// The window: its client area, title and background, in pixels designed at 96
// dots per inch.
struct Window {
    int width, height;
    const char16_t* title;
    int background;    // a colour value: red in the lowest byte
    Font font;         // every caption's font
    Font swatchFont;   // the swatch's
    int visibleItems;  // the drop-down lists' rows shown at once
    int itemHeight;    // the height of one of those rows
};
const Window& WindowLayout();

// Loading and storing, for a view's widgets `w` reached by row:
//   w.SetItems(c, items)   a list's items (the drop-down lists, the list box)
//   w.SetIndex(c, i)       a list's selection, -1 for none; w.Index(c)
//   w.SetText(c, text)     an editable list's or the message line's text; w.Text(c)
//   w.SetChecked(c, on)    a check box; w.Checked(c)
//   w.SetColour(c, value)  the swatch's colour value (red in the lowest byte)
// Written here once, so that both views load and store alike; they are
// templates, so that this file never calls into a view.

// The lists' items, once the widgets exist.
template <class Widgets>
void FillItems(const DialogControls& d, Widgets& w) {
    for (const Control& c : Controls())
        if (c.combo) w.SetItems(c, (d.*c.combo).items);
}

// controls -> widgets.
template <class Widgets>
void LoadControls(const DialogControls& d, Widgets& w) {
    for (const Control& c : Controls()) {
        switch (c.kind) {
            case Kind::List:
                w.SetIndex(c, (d.*c.combo).index);
                break;
            case Kind::EditList:  // the typed widths show their text
                w.SetIndex(c, -1);
                w.SetText(c, (d.*c.combo).text);
                break;
            case Kind::Check:
                w.SetChecked(c, d.*c.check);
                break;
            case Kind::Radio:
                w.SetChecked(c, d.*c.radio == c.value);
                break;
            case Kind::Swatch:
                w.SetColour(c, d.LabelCColor);
                break;
            case Kind::ListBox:
                w.SetItems(c, d.ListBox1);
                w.SetIndex(c, d.ListBox1Index);
                break;
            case Kind::Message:
                w.SetText(c, d.LabelM);
                break;
            default:
                break;
        }
    }
}

// widgets -> controls.
template <class Widgets>
void StoreControls(const Widgets& w, DialogControls& d) {
    for (const Control& c : Controls()) {
        switch (c.kind) {
            case Kind::List:
                (d.*c.combo).index = w.Index(c);
                break;
            case Kind::EditList:
                (d.*c.combo).text = w.Text(c);
                break;
            case Kind::Check:
                d.*c.check = w.Checked(c);
                break;
            case Kind::Radio:
                if (w.Checked(c)) d.*c.radio = c.value;
                break;
            case Kind::ListBox:
                d.ListBox1Index = w.Index(c);
                break;
            default:
                break;
        }
    }
}

}  // namespace dialog
