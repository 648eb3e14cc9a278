// The settings dialog drawn by Windows. The window is a real dialog, so the
// dialog manager gives what a Windows user expects: Tab through the controls,
// Enter on the focused push button (on any other control it presses OK),
// Escape and the close box for Cancel, Alt+Y and Alt+N. Sizes are the design's
// pixels at 96 dots per inch, scaled to the system's density.
//
// As the toolkit of this view, Windows' own headers are used here directly.
#include "app/dialog/dialog_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the others build on its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <imm.h>
// clang-format on

#include <algorithm>
#include <optional>
#include <string>

#include "app/form.h"

namespace {

// Reinterprets the pointer without copying, which works because wchar_t is a 16-bit UTF-16 unit on
// Windows, just like char16_t. The result lives only as long as the text passed in.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
// This overload and U copy unit by unit, so a surrogate pair crosses over as its two halves. Where
// W(...).c_str() is passed to a call, the temporary lasts until that call returns, which is enough
// for messages that copy their text.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// Used both for the background brush and as the text background of labels, check boxes and group
// boxes. If the two differed, each caption would stand in a visible rectangle.
constexpr COLORREF kBackground = RGB(192, 220, 192);
// The area table's group sits below everything else: the window is taller by
// its height and every other control keeps its place.
constexpr int kClientWidth = 429, kClientHeight = 382 + 84;
// Added to the y of whatever belongs to the lower panel: the OK button lies at 341 + 4 = 345, and
// the message line ends exactly at the panel's top, at 341 - 16 = 325 with a height of 16.
constexpr int kPanel2Top = 341;

// The kind decides the window class and styles in Build, the font in Fonts::For and the inner
// margins in Win32ClippedCaptions. List and Edit are both combo boxes, one for choosing only and
// one that also takes typed text. A new kind needs a case in Build, or it becomes a plain static
// control.
enum class Kind {
    Group,
    Label,
    List,
    Edit,
    Check,
    Button,
    DefaultButton,
    Swatch,
    ListBox,
    Message
};

// Every control in tab order, at its place in the window's client area (the
// panels only colour the background, so their children's positions are
// offset here: Panel2 starts at y = 341, a group box's children at its
// corner).
struct ControlSpec {
    int id;
    Kind kind;
    // Null for controls without a fixed text; Build then creates them empty and
    // Win32ClippedCaptions passes over them. An ampersand marks the access key on buttons.
    const char16_t* caption;
    // Design pixels at 96 dots per inch, scaled only when used. For a combo box, h is the closed
    // height, without its list.
    int x, y, w, h;
};

// OK and Cancel must keep the system's IDOK and IDCANCEL, since the dialog manager sends those for
// Enter, Escape and the close box. The other ids count up from 100, well clear of them, and only
// need to be unique.
enum : int {
    kOk = IDOK,
    kCancel = IDCANCEL,
    kGroup1 = 100,
    kLabel1,
    kLabel2,
    kLabel3,
    kCombo1,
    kCombo2,
    kCombo3,
    kGroup2,
    kLabel4,
    kLabel5,
    kLabel6,
    kCombo4,
    kCombo5,
    kCombo6,
    kCheck1,
    kCheck2,
    kCheck3,
    kLabel7,
    kSwatch,
    kButton3,
    kButton4,
    kButton5,
    kButton6,
    kButton7,
    kList,
    kMessage,
    kGroupT,
    kLabelT1,
    kComboT1,
    kLabelT2,
    kComboT2,
    kLabelT3,
    kComboT3,
    kCheckT4,
};

// Build creates the controls in this order, and the dialog manager tabs in creation order, so
// moving a row changes the keyboard order. Rows are found again by id, never by position.
constexpr ControlSpec kControls[] = {
    {kGroup1, Kind::Group, u"輪郭線", 8, 8, 193, 102},
    {kLabel1, Kind::Label, u"線色", 8 + 15, 8 + 24, 30, 16},
    {kCombo1, Kind::List, nullptr, 8 + 55, 8 + 24, 129, 24},
    {kLabel2, Kind::Label, u"線種", 8 + 15, 8 + 48, 30, 16},
    {kCombo2, Kind::List, nullptr, 8 + 55, 8 + 48, 129, 24},
    {kLabel3, Kind::Label, u"線幅", 8 + 15, 8 + 72, 30, 16},
    {kCombo3, Kind::Edit, nullptr, 8 + 55, 8 + 72, 129, 24},
    {kGroup2, Kind::Group, u"分割線", 8, 116, 193, 102},
    {kLabel4, Kind::Label, u"線色", 8 + 15, 116 + 24, 30, 16},
    {kCombo4, Kind::List, nullptr, 8 + 55, 116 + 24, 129, 24},
    {kLabel5, Kind::Label, u"線種", 8 + 15, 116 + 48, 30, 16},
    {kCombo5, Kind::List, nullptr, 8 + 55, 116 + 48, 129, 24},
    {kLabel6, Kind::Label, u"線幅", 8 + 15, 116 + 72, 30, 16},
    {kCombo6, Kind::Edit, nullptr, 8 + 55, 116 + 72, 129, 24},
    {kCheck1, Kind::Check, u"分割三角形の分割線を作図しない", 8, 227, 265, 17},
    {kCheck2, Kind::Check, u"分割三角形の重心を作図しない", 8, 251, 265, 17},
    {kCheck3, Kind::Check, u"ソリッド図形で塗り潰す", 8, 273, 265, 17},
    {kLabel7, Kind::Label, u"線色（任意色）：", 24, 295, 99, 16},
    {kSwatch, Kind::Swatch, u"[　　 ]", 136, 296, 56, 16},
    {kButton3, Kind::Button, u"→登録", 216, 40, 73, 31},
    {kButton4, Kind::Button, u"←参照", 216, 77, 73, 31},
    {kButton5, Kind::Button, u"→登録", 216, 151, 73, 31},
    {kButton6, Kind::Button, u"←参照", 216, 188, 73, 31},
    {kButton7, Kind::Button, u"削除←", 216, 282, 73, 31},
    {kList, Kind::ListBox, nullptr, 295, 11, 129, 302},
    {kMessage, Kind::Message, nullptr, 0, kPanel2Top - 16, 429, 16},
    {kOk, Kind::DefaultButton, u"ＯＫ (&Y)", 4, kPanel2Top + 4, 85, 35},
    {kCancel, Kind::Button, u"キャンセル (&N)", 100, kPanel2Top + 4, 130, 35},
    {kGroupT, Kind::Group, u"求積表", 8, 386, 413, 74},
    {kLabelT1, Kind::Label, u"種類", 8 + 15, 386 + 20, 30, 16},
    {kComboT1, Kind::List, nullptr, 8 + 50, 386 + 18, 110, 24},
    {kLabelT2, Kind::Label, u"桁数", 8 + 172, 386 + 20, 30, 16},
    {kComboT2, Kind::List, nullptr, 8 + 207, 386 + 18, 50, 24},
    {kLabelT3, Kind::Label, u"端数", 8 + 269, 386 + 20, 30, 16},
    {kComboT3, Kind::List, nullptr, 8 + 304, 386 + 18, 110, 24},
    {kCheckT4, Kind::Check, kAllFiguresText, 8 + 15, 386 + 48, 380, 17},
};

// The positions here must match the boxes arrays in Build, Load and Store. Places 2 and 5 have to
// be the two editable boxes, because Load and Store pick those out with k % 3 == 2.
constexpr int kComboIds[6] = {kCombo1, kCombo2, kCombo3, kCombo4, kCombo5, kCombo6};
constexpr int kTableComboIds[3] = {kComboT1, kComboT2, kComboT3};
constexpr int kCheckIds[3] = {kCheck1, kCheck2, kCheck3};

// Ties a push button to a form method that works on the form's controls alone, so that Click can
// wrap each one in the same way. OK, Cancel and the swatch are handled apart because they also
// close the dialog or open another one.
struct Handler {
    int id;
    void (TForm1::*click)();
};
constexpr Handler kHandlers[] = {
    {kButton3, &TForm1::Button3Click}, {kButton4, &TForm1::Button4Click},
    {kButton5, &TForm1::Button5Click}, {kButton6, &TForm1::Button6Click},
    {kButton7, &TForm1::Button7Click},
};

// The width of a text drawn in a font, without the access key's mark.
int TextWidth(HDC dc, HFONT font, std::wstring text) {
    // The mark takes no room on screen: "(&Y)" is measured as "(Y)". The text is taken by value so
    // that it can be changed here.
    std::erase(text, L'&');
    // The earlier font is put back before returning, because a font must not be deleted while it
    // is still selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    ::SelectObject(dc, old);
    return size.cx;
}

// A label grows to its text, as the design's self-sizing labels do, up to the
// next control on its right: another font than the designer's must not cut
// a caption short.
int LabelRoom(const ControlSpec& label) {
    int right = kClientWidth;
    // Only controls that start at or beyond the label's right edge and overlap it vertically
    // count. The label at x = 24, 99 wide, ends at 123; the swatch at 136 is the nearest on its
    // row, so its room is 136 - 24 = 112. With no neighbour, the window's edge is the limit.
    for (const auto& c : kControls)
        if (c.x >= label.x + label.w && c.y < label.y + label.h && c.y + c.h > label.y)
            right = std::min(right, c.x);
    return right - label.x;
}

// The two fonts of the design, at a pixel density.
struct Fonts {
    // A negative height asks for the size of the characters rather than of the whole line cell. At
    // 144 dots per inch the two fonts become MulDiv(13, 144, 96) = 20 and 16 * 1.5 = 24 pixels
    // high.
    explicit Fonts(int dpi)
        : main(::CreateFontW(-::MulDiv(13, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma")),
          gothic(::CreateFontW(-::MulDiv(16, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, W(u"ＭＳ ゴシック"))) {}
    ~Fonts() {
        ::DeleteObject(main);
        ::DeleteObject(gothic);
    }
    // The object owns both handles, so a copy would delete them a second time.
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    HFONT For(Kind k) const { return k == Kind::Swatch ? gothic : main; }
    HFONT main, gothic;
};

// Owns the brushes, fonts and icons of one modal run and passes values between the widgets and
// form_.controls. Run returns only after the window is gone, so the destructor frees nothing that
// a live control still uses.
class Win32Dialog {
public:
    Win32Dialog(TForm1& form, int dpi) : form_(form), dpi_(dpi), fonts_(dpi) {
        background_ = ::CreateSolidBrush(kBackground);
    }
    ~Win32Dialog() {
        ::DeleteObject(background_);
        if (swatchBrush_) ::DeleteObject(swatchBrush_);
        for (HICON icon : icons_)
            if (icon) ::DestroyIcon(icon);
    }
    Win32Dialog(const Win32Dialog&) = delete;
    Win32Dialog& operator=(const Win32Dialog&) = delete;

    // Runs the dialog until it closes; false when it could not be shown.
    bool Run();

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Build();
    void Load();   // controls -> widgets
    void Store();  // widgets -> controls
    void Click(void (TForm1::*handler)());
    void ChooseColour();
    void Close();
    // Rounds to the nearest pixel: at 120 dots per inch the client width of 429 becomes 536.25,
    // thus 536.
    int S(int v) const { return ::MulDiv(v, dpi_, 96); }
    HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }

    // Only referred to, so the form must outlive the dialog.
    TForm1& form_;
    int dpi_;
    Fonts fonts_;
    // Null until WM_INITDIALOG arrives; Item, Build, Load and Store depend on it.
    HWND hwnd_ = nullptr;
    HBRUSH background_ = nullptr;
    HBRUSH swatchBrush_ = nullptr;
    COLORREF swatchColour_ = 0;
    // Large icon first, then the small one. Either may stay null when loading fails, which the
    // destructor allows for.
    HICON icons_[2] = {nullptr, nullptr};
    // Set by the first Close, so that the form's closing sequence runs once even if another close
    // request follows.
    bool closed_ = false;
};

// An empty dialog template: the controls are made in pixels once it exists.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE head;
    WORD menu = 0, windowClass = 0, title = 0;
};

bool Win32Dialog::Run() {
    // Zeroing the header also sets its control count to 0, so Windows reads no control entries
    // after the title.
    EmptyTemplate t{};
    t.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    t.head.dwExtendedStyle = WS_EX_APPWINDOW;  // the dialog owns the taskbar button
    // Blocks until EndDialog and hands this object to Proc through the last argument. Close ends
    // with IDOK for OK and Cancel alike, so the result tells only whether the dialog could be
    // created, not what the user chose.
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &t.head, nullptr, Proc,
                                     reinterpret_cast<LPARAM>(this)) != -1;
}

INT_PTR CALLBACK Win32Dialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lp);
        // Stored before the message is handled, because Build looks up and creates everything
        // through hwnd_.
        reinterpret_cast<Win32Dialog*>(lp)->hwnd_ = hwnd;
    }
    // Some messages arrive before WM_INITDIALOG, while the user slot is still zero. They get
    // FALSE, which leaves them to the dialog manager.
    auto* self = reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    return self ? self->Handle(msg, wp, lp) : FALSE;
}

INT_PTR Win32Dialog::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            // Build must come first: Load addresses the controls by id and selects entries that
            // Build has put into the combo boxes.
            Build();
            Load();
            ::SetFocus(Item(kCombo1));  // the first control in tab order
            // FALSE tells the dialog manager that the focus has been set here; with TRUE it would
            // choose the control itself.
            return FALSE;
        case WM_CTLCOLORDLG:
            // The colour messages are an exception among dialog messages: the brush is returned
            // directly instead of through DWLP_MSGRESULT. Windows does not take ownership of it,
            // so it has to live as long as the window.
            return reinterpret_cast<INT_PTR>(background_);
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wp);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            // The swatch is a static control whose text background and brush both take the chosen
            // colour, so its whole area is filled.
            if (reinterpret_cast<HWND>(lp) == Item(kSwatch)) {
                ::SetBkColor(dc, swatchColour_);
                return reinterpret_cast<INT_PTR>(swatchBrush_);
            }
            ::SetBkColor(dc, kBackground);
            return reinterpret_cast<INT_PTR>(background_);
        }
        case WM_SETCURSOR:
            // wp is the window under the pointer. The answer goes through DWLP_MSGRESULT, as TRUE
            // from a dialog procedure says only that the message was handled; without it the arrow
            // would be set again.
            if (reinterpret_cast<HWND>(wp) == Item(kSwatch)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            if (id == kOk && code == BN_CLICKED) {
                // The form sees only its own controls, so the widgets are read before Button1Click
                // judges them. When that returns false the dialog stays open.
                Store();
                if (form_.Button1Click()) Close();
                return TRUE;
            }
            // Cancel, Escape, the close box and the system menu's Close.
            if (id == kCancel) {
                // No Store here: whatever was changed in the widgets since the last Store never
                // reaches the form.
                form_.Button2Click();
                Close();
                return TRUE;
            }
            if (id == kSwatch && code == STN_CLICKED) {
                ChooseColour();
                return TRUE;
            }
            for (const auto& h : kHandlers) {
                if (h.id == id && code == BN_CLICKED) {
                    Click(h.click);
                    return TRUE;
                }
            }
            return FALSE;
        }
    }
    return FALSE;
}

void Win32Dialog::Build() {
    ::SetWindowTextW(hwnd_, W(u"mivo - 多角形面積重心"));
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Loaded without the shared flag, so both icons belong to this object. The window only borrows
    // them, and they must remain until it is destroyed.
    icons_[0] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON),
                                                ::GetSystemMetrics(SM_CYICON), 0));
    icons_[1] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons_[0]));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons_[1]));

    // Client area of the design's size, at the saved position, kept on a screen.
    RECT r = {0, 0, S(kClientWidth), S(kClientHeight)};
    ::AdjustWindowRectEx(&r, DWORD(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                         DWORD(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    // AdjustWindowRectEx grows the rectangle outwards and makes left and top negative, so the
    // outer size is a difference and not simply right and bottom.
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT at = {form_.settings.left, form_.settings.top};
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    // The nearest monitor is used, so a position saved on a screen that is no longer attached
    // still leads to a visible one.
    if (::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& work = mi.rcWork;
        // The right edge is limited first and the left edge last. With a work area from 0 to 1920
        // and a window 445 wide, a saved 1800 becomes 1475. If the window is wider than the area,
        // the left edge wins; the next line likewise keeps the title bar in reach.
        at.x = std::max<LONG>(work.left, std::min<LONG>(at.x, work.right - w));
        at.y = std::max<LONG>(work.top, std::min<LONG>(at.y, work.bottom - h));
    }
    ::SetWindowPos(hwnd_, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

    for (const auto& c : kControls) {
        const wchar_t* cls = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        int height = S(c.h);
        switch (c.kind) {
            case Kind::Group:
                cls = L"BUTTON", style |= BS_GROUPBOX;
                break;
            case Kind::Label:
                style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
                break;
            case Kind::List:
            case Kind::Edit:
                cls = L"COMBOBOX";
                // WS_GROUP on each control with a tab stop makes it start a group of its own, so
                // the arrow keys do not carry the focus from one to the next.
                style |= WS_TABSTOP | WS_GROUP | WS_VSCROLL |
                         (c.kind == Kind::List ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
                // Windows takes a combo box's creation height as field plus open list: 24 + 256 =
                // 280 design pixels here. The closed height is set separately below.
                height = S(c.h + 16 * 16);  // with the dropped-down list
                break;
            case Kind::Check:
                cls = L"BUTTON", style |= BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::Button:
                cls = L"BUTTON", style |= BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::DefaultButton:
                cls = L"BUTTON", style |= BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::Swatch:
                // Without SS_NOTIFY a static control lets the mouse through to the dialog, and
                // neither STN_CLICKED nor the hand cursor would work.
                style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
                break;
            case Kind::ListBox:
                cls = L"LISTBOX";
                style |= WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case Kind::Message:
                style |= SS_CENTER | SS_NOPREFIX;
                break;
        }
        int width = S(c.w);
        if (c.kind == Kind::Label) {
            HDC dc = ::GetDC(hwnd_);
            // The design width is the lower bound and the free room the upper. LabelRoom never
            // returns less than the label's own width, which std::clamp relies on.
            width =
                std::clamp(TextWidth(dc, fonts_.For(c.kind), W(c.caption)), width, S(LabelRoom(c)));
            ::ReleaseDC(hwnd_, dc);
        }
        HWND child = ::CreateWindowExW(exStyle, cls, c.caption ? W(c.caption) : L"", style, S(c.x),
                                       S(c.y), width, height, hwnd_,
                                       reinterpret_cast<HMENU>(INT_PTR(c.id)), instance, nullptr);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(c.kind)), FALSE);
        if (c.kind == Kind::List || c.kind == Kind::Edit) {
            // The selection field as high as designed (the item height plus
            // the frame); typed widths stay half-width without the IME.
            RECT field;
            ::GetWindowRect(child, &field);
            LRESULT item = ::SendMessageW(child, CB_GETITEMHEIGHT, WPARAM(-1), 0);
            // What the closed box adds around its item. If it measures 21 with an item of 15, the
            // frame is 6, and a wanted height of 24 needs an item height of 18. The test below
            // skips the change when a measurement fails or the frame alone would fill the height.
            int frame = int(field.bottom - field.top) - int(item);
            if (item > 0 && frame > 0 && S(c.h) > frame)
                ::SendMessageW(child, CB_SETITEMHEIGHT, WPARAM(-1), S(c.h) - frame);
            ::SendMessageW(child, CB_SETMINVISIBLE, 16, 0);
            ::ImmAssociateContextEx(child, nullptr, IACE_CHILDREN);
        }
    }

    const DialogControls& d = form_.controls;
    const DialogControls::Combo* boxes[] = {&d.ComboBox1, &d.ComboBox2, &d.ComboBox3,
                                            &d.ComboBox4, &d.ComboBox5, &d.ComboBox6};
    // The combo boxes get their entries only here; Load later sets just selection and text. The
    // form's item lists must therefore be complete before Run.
    for (int k = 0; k < 6; ++k) {
        HWND combo = Item(kComboIds[k]);
        ::SendMessageW(combo, CB_INITSTORAGE, boxes[k]->items.size(), 16 * boxes[k]->items.size());
        for (const auto& item : boxes[k]->items)
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
    }
    const DialogControls::Combo* tableBoxes[] = {&d.ComboBoxT1, &d.ComboBoxT2, &d.ComboBoxT3};
    for (int k = 0; k < 3; ++k)
        for (const auto& item : tableBoxes[k]->items)
            ::SendMessageW(Item(kTableComboIds[k]), CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(W(item).c_str()));
}

void Win32Dialog::Load() {
    const DialogControls& c = form_.controls;
    const DialogControls::Combo* boxes[] = {&c.ComboBox1, &c.ComboBox2, &c.ComboBox3,
                                            &c.ComboBox4, &c.ComboBox5, &c.ComboBox6};
    for (int k = 0; k < 6; ++k) {
        HWND combo = Item(kComboIds[k]);
        // These are ComboBox3 and ComboBox6. The selection is cleared first because that also
        // empties the edit field, so the text has to be set afterwards.
        if (k % 3 == 2) {  // the editable width boxes show their text
            ::SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
            ::SetWindowTextW(combo, W(boxes[k]->text).c_str());
        } else {
            ::SendMessageW(combo, CB_SETCURSEL, WPARAM(boxes[k]->index), 0);
        }
    }
    const bool checks[] = {c.CheckBox1, c.CheckBox2, c.CheckBox3};
    for (int k = 0; k < 3; ++k)
        ::SendMessageW(Item(kCheckIds[k]), BM_SETCHECK, checks[k] ? BST_CHECKED : BST_UNCHECKED, 0);
    // A colour value holds red in the lowest byte, as a COLORREF does.
    swatchColour_ = COLORREF(c.LabelCColor) & 0xFFFFFF;
    // Load runs again after each button and colour choice, so the previous brush is released
    // before a new one replaces it. The repaint is requested only once the new brush is in place.
    if (swatchBrush_) ::DeleteObject(swatchBrush_);
    swatchBrush_ = ::CreateSolidBrush(swatchColour_);
    ::InvalidateRect(Item(kSwatch), nullptr, TRUE);
    // The list is emptied and refilled each time, as a handler may have changed it; without the
    // reset the entries would pile up. Redrawing is off meanwhile to avoid flicker, and the
    // selection comes last because a reset drops it.
    HWND list = Item(kList);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const auto& item : c.ListBox1)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
    ::SendMessageW(list, LB_SETCURSEL, WPARAM(c.ListBox1Index), 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    ::SetWindowTextW(Item(kMessage), W(c.LabelM).c_str());
    const DialogControls::Combo* tableBoxes[] = {&c.ComboBoxT1, &c.ComboBoxT2, &c.ComboBoxT3};
    for (int k = 0; k < 3; ++k)
        ::SendMessageW(Item(kTableComboIds[k]), CB_SETCURSEL, WPARAM(tableBoxes[k]->index), 0);
    ::SendMessageW(Item(kCheckT4), BM_SETCHECK, c.CheckBoxT4 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Dialog::Store() {
    DialogControls& c = form_.controls;
    DialogControls::Combo* boxes[] = {&c.ComboBox1, &c.ComboBox2, &c.ComboBox3,
                                      &c.ComboBox4, &c.ComboBox5, &c.ComboBox6};
    for (int k = 0; k < 6; ++k) {
        HWND combo = Item(kComboIds[k]);
        // Mirrors Load: an editable box gives back its text and leaves index alone, the others
        // give back their index and leave text alone.
        if (k % 3 == 2) {
            // One unit more than the length, for the terminator that GetWindowTextW writes. It
            // returns the count without it, so the resize cuts it off; an empty field gives a
            // buffer of 1 and ends as an empty string.
            std::wstring text(size_t(::GetWindowTextLengthW(combo)) + 1, L'\0');
            text.resize(size_t(::GetWindowTextW(combo, text.data(), int(text.size()))));
            boxes[k]->text = U(text);
        } else {
            boxes[k]->index = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));  // CB_ERR is -1
        }
    }
    bool* checks[] = {&c.CheckBox1, &c.CheckBox2, &c.CheckBox3};
    for (int k = 0; k < 3; ++k)
        *checks[k] = ::SendMessageW(Item(kCheckIds[k]), BM_GETCHECK, 0, 0) == BST_CHECKED;
    c.ListBox1Index = int(::SendMessageW(Item(kList), LB_GETCURSEL, 0, 0));  // LB_ERR is -1
    DialogControls::Combo* tableBoxes[] = {&c.ComboBoxT1, &c.ComboBoxT2, &c.ComboBoxT3};
    for (int k = 0; k < 3; ++k)
        tableBoxes[k]->index = int(::SendMessageW(Item(kTableComboIds[k]), CB_GETCURSEL, 0, 0));
    c.CheckBoxT4 = ::SendMessageW(Item(kCheckT4), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Dialog::Click(void (TForm1::*handler)()) {
    // The handler works on the form's controls, so it needs the current widget values first, and
    // its changes show only after Load. Leaving out Store would make Load overwrite the user's
    // unsaved edits with old values.
    Store();
    (form_.*handler)();
    Load();
}

void Win32Dialog::ChooseColour() {
    // The Load at the end rewrites every widget, even after a cancelled choice, so pending edits
    // are saved first.
    Store();
    // Static, so custom colours mixed in the colour dialog are still there the next time it opens,
    // until the process ends.
    static COLORREF custom[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hwnd_;
    cc.rgbResult = swatchColour_;
    cc.lpCustColors = custom;
    // Makes the dialog start at rgbResult, the swatch's present colour.
    cc.Flags = CC_RGBINIT;
    std::optional<int> chosen;
    // Stays empty when the user cancels; LabelCClick is called in both cases and gets to know the
    // difference.
    if (::ChooseColorW(&cc)) chosen = int(cc.rgbResult & 0xFFFFFF);
    form_.LabelCClick(chosen);
    Load();
}

// Every way of closing ends here: the window's normal position goes to the
// settings, and the close sequence writes the files when OK confirmed it.
void Win32Dialog::Close() {
    if (closed_) return;
    closed_ = true;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (::GetWindowPlacement(hwnd_, &wp)) {
        form_.settings.left = wp.rcNormalPosition.left;
        form_.settings.top = wp.rcNormalPosition.top;
    }
    // Comes after the position has been put into the settings, so that the closing sequence works
    // with the new values.
    form_.FormClose();
    ::EndDialog(hwnd_, IDOK);
}

int SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    // Falls back to 96, the design's own density, when there is no screen context or the reported
    // value is not positive; S then leaves sizes as they are.
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int RunWin32Dialog(const std::filesystem::path& exe, const std::vector<std::u16string>& args) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    TForm1 form;
    // Must precede the dialog's run, since Build reads the form's settings and item lists. The
    // form is also declared before the dialog, so it is destroyed after it.
    form.FormShow(exe, args);
    Win32Dialog dialog(form, SystemDpi());
    if (!dialog.Run()) form.FormClose();  // no window: nothing confirmed, nothing written
    return 0;
}

// Measures captions as Build would lay them out, without opening a window, and returns those that
// do not fit at the given density. An empty result means that all fit; a caption used by two
// controls can appear twice.
std::vector<std::u16string> Win32ClippedCaptions(int dpi) {
    std::vector<std::u16string> clipped;
    Fonts fonts(dpi);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // A failure gives one entry instead of an empty list, so it cannot pass for a good result.
    if (!dc) return {u"(no device context)"};
    auto S = [dpi](int v) { return ::MulDiv(v, dpi, 96); };
    for (const auto& c : kControls) {
        if (!c.caption) continue;
        const int width = TextWidth(dc, fonts.For(c.kind), W(c.caption));
        ::SelectObject(dc, fonts.For(c.kind));
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        // Room for the text inside each kind of control: a check box's box
        // and gap, a push button's frame, a group box's corner.
        int room = S(c.kind == Kind::Label ? LabelRoom(c) : c.w), rows = S(c.h);
        if (c.kind == Kind::Check) room -= S(13 + 4);
        // At 96 dots per inch a button of 73 by 31 leaves 65 by 25 pixels for its text.
        if (c.kind == Kind::Button || c.kind == Kind::DefaultButton) room -= S(8), rows -= S(6);
        // A group box's caption sits on its top border, so the height of the box says nothing;
        // setting rows to the line height leaves only the width to be tested.
        if (c.kind == Kind::Group) room -= S(16), rows = tm.tmHeight;
        // The glyphs' height; a font's internal leading is blank.
        if (width > room || tm.tmHeight - tm.tmInternalLeading > rows) clipped.push_back(c.caption);
    }
    ::DeleteDC(dc);
    // The context, which still has a font selected, is already deleted at this point, so the fonts
    // can be released when the function ends.
    return clipped;
}
