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

// The widgets of a view, by row: what LoadControls and StoreControls need.
class Widgets {
public:
    virtual ~Widgets() = default;
    virtual void SetItems(const Control& c, const std::vector<std::u16string>& items) = 0;
    virtual void SetIndex(const Control& c, int index) = 0;  // -1: no selection
    virtual int Index(const Control& c) const = 0;
    virtual void SetText(const Control& c, const std::u16string& text) = 0;
    virtual std::u16string Text(const Control& c) const = 0;
    virtual void SetChecked(const Control& c, bool on) = 0;
    virtual bool Checked(const Control& c) const = 0;
    virtual void SetColour(const Control& c, int colour) = 0;  // a colour value
};

// The lists' items, once the widgets exist.
void FillItems(const DialogControls& d, Widgets& w);
// controls -> widgets, and back.
void LoadControls(const DialogControls& d, Widgets& w);
void StoreControls(const Widgets& w, DialogControls& d);

}  // namespace dialog
