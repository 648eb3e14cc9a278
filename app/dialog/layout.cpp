/*
 * Keeps the whole dialog as one constant table of rows plus one window record, and answers lookups
 * over them. A row names its parent by string and gives its place relative to it, so Find resolves
 * the name and WindowRect adds up the chain of corners. Values and handlers are held as member
 * pointers, so the table is tied to no particular dialog object. Nothing here changes at run time.
 */
#include "app/dialog/layout.h"

#include <cstring>

namespace dialog {

namespace {

using C = DialogControls;

// The design: the outline and dividing-line groups on the left, the register
// buttons and the list on the right, the options below them, OK and Cancel at
// the foot; the area table's group sits below everything else, so that the
// window grows by its height and every other control keeps its place.
constexpr Control kControls[] = {
    {"Panel1", Kind::Panel, "Form1", nullptr, 0, 0, 429, 341},
    {"GroupBox1", Kind::Group, "Panel1", u"輪郭線", 8, 8, 193, 102},
    {"Label1", Kind::Label, "GroupBox1", u"線色", 15, 24, 30, 16},
    {"ComboBox1", Kind::List, "GroupBox1", nullptr, 55, 24, 129, 24, &C::ComboBox1},
    {"Label2", Kind::Label, "GroupBox1", u"線種", 15, 48, 30, 16},
    {"ComboBox2", Kind::List, "GroupBox1", nullptr, 55, 48, 129, 24, &C::ComboBox2},
    {"Label3", Kind::Label, "GroupBox1", u"線幅", 15, 72, 30, 16},
    {"ComboBox3", Kind::EditList, "GroupBox1", nullptr, 55, 72, 129, 24, &C::ComboBox3},
    {"GroupBox2", Kind::Group, "Panel1", u"分割線", 8, 116, 193, 102},
    {"Label4", Kind::Label, "GroupBox2", u"線色", 15, 24, 30, 16},
    {"ComboBox4", Kind::List, "GroupBox2", nullptr, 55, 24, 129, 24, &C::ComboBox4},
    {"Label5", Kind::Label, "GroupBox2", u"線種", 15, 48, 30, 16},
    {"ComboBox5", Kind::List, "GroupBox2", nullptr, 55, 48, 129, 24, &C::ComboBox5},
    {"Label6", Kind::Label, "GroupBox2", u"線幅", 15, 72, 30, 16},
    {"ComboBox6", Kind::EditList, "GroupBox2", nullptr, 55, 72, 129, 24, &C::ComboBox6},
    {"CheckBox1", Kind::Check, "Panel1", u"分割三角形の分割線を作図しない", 8, 227, 265, 17,
     nullptr, &C::CheckBox1},
    {"CheckBox2", Kind::Check, "Panel1", u"分割三角形の重心を作図しない", 8, 251, 265, 17, nullptr,
     &C::CheckBox2},
    {"CheckBox3", Kind::Check, "Panel1", u"ソリッド図形で塗り潰す", 8, 273, 265, 17, nullptr,
     &C::CheckBox3},
    {"Label7", Kind::Label, "Panel1", u"線色（任意色）：", 24, 295, 99, 16},
    {"LabelC", Kind::Swatch, "Panel1", u"[　　 ]", 136, 296, 56, 16},
    {"Button3", Kind::Button, "Panel1", u"→登録", 216, 40, 73, 31, nullptr, nullptr,
     &TForm1::Button3Click},
    {"Button4", Kind::Button, "Panel1", u"←参照", 216, 77, 73, 31, nullptr, nullptr,
     &TForm1::Button4Click},
    {"Button5", Kind::Button, "Panel1", u"→登録", 216, 151, 73, 31, nullptr, nullptr,
     &TForm1::Button5Click},
    {"Button6", Kind::Button, "Panel1", u"←参照", 216, 188, 73, 31, nullptr, nullptr,
     &TForm1::Button6Click},
    {"Button7", Kind::Button, "Panel1", u"削除←", 216, 282, 73, 31, nullptr, nullptr,
     &TForm1::Button7Click},
    {"ListBox1", Kind::ListBox, "Panel1", nullptr, 295, 11, 129, 302},
    {"LabelM", Kind::Message, "Panel1", nullptr, 0, 341 - 16, 429, 16},
    {"Panel2", Kind::Panel, "Form1", nullptr, 0, 341, 429, 41},
    {"Button1", Kind::OkButton, "Panel2", u"ＯＫ (&Y)", 4, 4, 85, 35},
    {"Button2", Kind::CancelButton, "Panel2", u"キャンセル (&N)", 100, 4, 130, 35},
    {"GroupBoxT", Kind::Group, "Form1", u"求積表", 8, 386, 413, 140},
    {"LabelT1", Kind::Label, "GroupBoxT", u"種類", 15, 20, 30, 16},
    {"ComboBoxT1", Kind::List, "GroupBoxT", nullptr, 50, 18, 145, 24, &C::ComboBoxT1},
    {"LabelT2", Kind::Label, "GroupBoxT", u"桁数", 203, 20, 30, 16},
    {"ComboBoxT2", Kind::List, "GroupBoxT", nullptr, 238, 18, 45, 24, &C::ComboBoxT2},
    {"LabelT3", Kind::Label, "GroupBoxT", u"端数", 291, 20, 30, 16},
    {"ComboBoxT3", Kind::List, "GroupBoxT", nullptr, 326, 18, 80, 24, &C::ComboBoxT3},
    // Mode 2's figures, one choice of three, one to a row.
    {"RadioButtonT4", Kind::Radio, "GroupBoxT", kFirstFigureText, 15, 48, 380, 17, nullptr, nullptr,
     nullptr, &C::RadioT4, 0},
    {"RadioButtonT5", Kind::Radio, "GroupBoxT", kEveryFigureText, 15, 69, 380, 17, nullptr, nullptr,
     nullptr, &C::RadioT4, 1},
    {"RadioButtonT6", Kind::Radio, "GroupBoxT", kEveryAreaText, 15, 90, 380, 17, nullptr, nullptr,
     nullptr, &C::RadioT4, 2},
    {"CheckBoxT7", Kind::Check, "GroupBoxT", kLargeHeightsText, 15, 114, 380, 17, nullptr,
     &C::CheckBoxT7},
};

// The 382 is Panel1's 341 plus Panel2's 41. The extra 150 makes room for the area table's group,
// which spans 386 to 526 and so leaves 6 pixels under it.
constexpr Window kWindow = {
    .width = 429,
    .height = 382 + 150,
    .title = u"mivo - 多角形面積重心",
    .background = 192 + 220 * 256 + 192 * 65536,  // a light sage green
    .font = {u"Tahoma", 13},
    .swatchFont = {u"ＭＳ ゴシック", 16},
    .visibleItems = 16,
    .itemHeight = 16,
};

}  // namespace

// The span views a constant array with static lifetime, so it and pointers to its rows stay valid
// for the whole run.
std::span<const Control> Controls() { return kControls; }

const Window& WindowLayout() { return kWindow; }

// Compares by exact spelling, case included, and returns the first match, so row names must be
// unique. The name must not be null, since strcmp reads it.
const Control* Find(const char* name) {
    for (const Control& c : kControls)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// ComboBox1, for example, sits at 55,24 in GroupBox1, which sits at 8,8 in Panel1 at 0,0, giving
// 63,32. The size is passed through unchanged, in 96 dpi pixels.
Rect WindowRect(const Control& c) {
    Rect r{c.x, c.y, c.w, c.h};
    // "Form1" has no row, so Find returns nullptr there and ends the walk. A misspelled parent
    // would end it early in the same way and leave the place relative to the wrong corner.
    for (const Control* p = Find(c.parent); p; p = Find(p->parent)) r.x += p->x, r.y += p->y;
    return r;
}

bool Focusable(Kind k) {
    // Lists the kinds that are left out, so a kind newly added to the enum takes the focus unless
    // it is named here. The swatch can be clicked but is no tab stop.
    return k != Kind::Panel && k != Kind::Group && k != Kind::Label && k != Kind::Message &&
           k != Kind::Swatch;
}

}  // namespace dialog
