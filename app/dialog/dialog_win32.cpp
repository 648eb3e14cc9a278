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

#include "app/dialog/layout.h"

namespace {

using dialog::Control;
using dialog::Kind;

// Reinterprets the pointer without copying, which works because wchar_t is a 16-bit UTF-16 unit on
// Windows, just like char16_t. The result lives only as long as the text passed in.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
// This overload and U copy unit by unit, so a surrogate pair crosses over as its two halves. Where
// W(...).c_str() is passed to a call, the temporary lasts until that call returns, which is enough
// for messages that copy their text.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// A colour value holds red in the lowest byte, as a COLORREF does.
COLORREF Colour(int value) { return COLORREF(value) & 0xFFFFFF; }

// The dialog manager knows OK and Cancel by their ids; every other control
// is numbered by its row.
int IdOf(const Control& c) {
    if (c.kind == Kind::OkButton) return IDOK;
    if (c.kind == Kind::CancelButton) return IDCANCEL;
    return 100 + int(&c - dialog::Controls().data());
}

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
int LabelRoom(const Control& label) {
    const dialog::Rect l = dialog::WindowRect(label);
    int right = dialog::WindowLayout().width;
    for (const Control& c : dialog::Controls()) {
        if (c.kind == Kind::Panel) continue;  // no window of its own here
        const dialog::Rect r = dialog::WindowRect(c);
        if (r.x >= l.x + l.w && r.y < l.y + l.h && r.y + r.h > l.y) right = std::min(right, r.x);
    }
    return right - l.x;
}

// The two fonts of the design, at a pixel density.
struct Fonts {
    explicit Fonts(int dpi)
        : captions(
              Make(dialog::WindowLayout().font, dpi, DEFAULT_CHARSET, DEFAULT_PITCH | FF_SWISS)),
          gothic(Make(dialog::WindowLayout().swatchFont, dpi, SHIFTJIS_CHARSET,
                      FIXED_PITCH | FF_MODERN)) {}
    static HFONT Make(const dialog::Font& f, int dpi, BYTE charset, BYTE pitch) {
        return ::CreateFontW(-::MulDiv(f.pixels, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             pitch, W(f.family));
    }
    ~Fonts() {
        ::DeleteObject(captions);
        ::DeleteObject(gothic);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    HFONT For(Kind k) const { return k == Kind::Swatch ? gothic : captions; }
    HFONT captions, gothic;
};

class Win32Dialog {
public:
    Win32Dialog(TForm1& form, int dpi) : form_(form), dpi_(dpi), fonts_(dpi) {
        background_ = ::CreateSolidBrush(Colour(dialog::WindowLayout().background));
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

    // The widgets by layout row, as dialog::LoadControls and StoreControls use them.
    void SetItems(const Control& c, const std::vector<std::u16string>& items);
    void SetIndex(const Control& c, int index);
    int Index(const Control& c) const;
    void SetText(const Control& c, const std::u16string& text);
    std::u16string Text(const Control& c) const;
    void SetChecked(const Control& c, bool on);
    bool Checked(const Control& c) const;
    void SetColour(const Control& c, int colour);

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Build();
    void Load() { dialog::LoadControls(form_.controls, *this); }
    void Store() { dialog::StoreControls(*this, form_.controls); }
    void Click(void (TForm1::*handler)());
    void ChooseColour();
    void Close();
    int S(int v) const { return ::MulDiv(v, dpi_, 96); }
    HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
    HWND Item(const Control& c) const { return Item(IdOf(c)); }
    const Control* Of(int id) const {
        for (const Control& c : dialog::Controls())
            if (IdOf(c) == id) return &c;
        return nullptr;
    }

    TForm1& form_;
    int dpi_;
    Fonts fonts_;
    HWND hwnd_ = nullptr;
    HBRUSH background_ = nullptr;
    HBRUSH swatchBrush_ = nullptr;
    COLORREF swatchColour_ = 0;
    HWND swatch_ = nullptr;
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
            Build();
            Load();
            for (const Control& c : dialog::Controls()) {
                if (!dialog::Focusable(c.kind)) continue;
                ::SetFocus(Item(c));  // the first control in tab order
                break;
            }
            return FALSE;
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(background_);
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wp);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            if (reinterpret_cast<HWND>(lp) == swatch_) {
                ::SetBkColor(dc, swatchColour_);
                return reinterpret_cast<INT_PTR>(swatchBrush_);
            }
            ::SetBkColor(dc, Colour(dialog::WindowLayout().background));
            return reinterpret_cast<INT_PTR>(background_);
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wp) == swatch_) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            // Cancel, Escape, the close box and the system menu's Close.
            if (id == IDCANCEL) {
                form_.Button2Click();
                Close();
                return TRUE;
            }
            const Control* c = Of(id);
            if (!c) return FALSE;
            if (c->kind == Kind::OkButton && code == BN_CLICKED) {
                Store();
                if (form_.Button1Click()) Close();
                return TRUE;
            }
            if (c->kind == Kind::Swatch && code == STN_CLICKED) {
                ChooseColour();
                return TRUE;
            }
            if (c->kind == Kind::Button && code == BN_CLICKED) {
                Click(c->click);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

void Win32Dialog::Build() {
    const dialog::Window& window = dialog::WindowLayout();
    ::SetWindowTextW(hwnd_, W(window.title));
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    icons_[0] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON),
                                                ::GetSystemMetrics(SM_CYICON), 0));
    icons_[1] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons_[0]));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons_[1]));

    // Client area of the design's size, at the saved position, kept on a screen.
    RECT r = {0, 0, S(window.width), S(window.height)};
    ::AdjustWindowRectEx(&r, DWORD(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                         DWORD(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT at = {form_.settings.left, form_.settings.top};
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& work = mi.rcWork;
        at.x = std::max<LONG>(work.left, std::min<LONG>(at.x, work.right - w));
        at.y = std::max<LONG>(work.top, std::min<LONG>(at.y, work.bottom - h));
    }
    ::SetWindowPos(hwnd_, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

    const int visible = window.visibleItems;
    for (const Control& c : dialog::Controls()) {
        const wchar_t* cls = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        int height = S(c.h);
        switch (c.kind) {
            case Kind::Panel:  // the dialog's own background serves
                continue;
            case Kind::Group:
                cls = L"BUTTON", style |= BS_GROUPBOX;
                break;
            case Kind::Label:
                style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
                break;
            case Kind::List:
            case Kind::EditList:
                cls = L"COMBOBOX";
                style |= WS_TABSTOP | WS_GROUP | WS_VSCROLL |
                         (c.kind == Kind::List ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
                height = S(c.h + visible * 16);  // with the dropped-down list
                break;
            case Kind::Check:
                cls = L"BUTTON", style |= BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::Radio:  // the first of its choice starts the group that arrows move in
                cls = L"BUTTON", style |= BS_AUTORADIOBUTTON;
                if (c.value == 0) style |= WS_TABSTOP | WS_GROUP;
                break;
            case Kind::Button:
            case Kind::CancelButton:
                cls = L"BUTTON", style |= BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::OkButton:
                cls = L"BUTTON", style |= BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP;
                break;
            case Kind::Swatch:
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
        const dialog::Rect place = dialog::WindowRect(c);
        int width = S(place.w);
        if (c.kind == Kind::Label) {
            HDC dc = ::GetDC(hwnd_);
            width =
                std::clamp(TextWidth(dc, fonts_.For(c.kind), W(c.caption)), width, S(LabelRoom(c)));
            ::ReleaseDC(hwnd_, dc);
        }
        HWND child = ::CreateWindowExW(
            exStyle, cls, c.caption ? W(c.caption) : L"", style, S(place.x), S(place.y), width,
            height, hwnd_, reinterpret_cast<HMENU>(INT_PTR(IdOf(c))), instance, nullptr);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.For(c.kind)), FALSE);
        if (c.kind == Kind::Swatch) swatch_ = child;
        if (c.kind == Kind::List || c.kind == Kind::EditList) {
            // The selection field as high as designed (the item height plus
            // the frame); typed widths stay half-width without the IME.
            RECT field;
            ::GetWindowRect(child, &field);
            LRESULT item = ::SendMessageW(child, CB_GETITEMHEIGHT, WPARAM(-1), 0);
            int frame = int(field.bottom - field.top) - int(item);
            if (item > 0 && frame > 0 && S(c.h) > frame)
                ::SendMessageW(child, CB_SETITEMHEIGHT, WPARAM(-1), S(c.h) - frame);
            ::SendMessageW(child, CB_SETMINVISIBLE, WPARAM(visible), 0);
            ::ImmAssociateContextEx(child, nullptr, IACE_CHILDREN);
        }
    }
    dialog::FillItems(form_.controls, *this);
}

void Win32Dialog::SetItems(const Control& c, const std::vector<std::u16string>& items) {
    HWND w = Item(c);
    if (c.kind == Kind::ListBox) {
        ::SendMessageW(w, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(w, LB_RESETCONTENT, 0, 0);
        for (const auto& item : items)
            ::SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
        ::SendMessageW(w, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(w, nullptr, TRUE);
        return;
    }
    ::SendMessageW(w, CB_RESETCONTENT, 0, 0);
    ::SendMessageW(w, CB_INITSTORAGE, items.size(), 16 * items.size());
    for (const auto& item : items)
        ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
}

void Win32Dialog::SetIndex(const Control& c, int index) {
    ::SendMessageW(Item(c), c.kind == Kind::ListBox ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(index),
                   0);
}

int Win32Dialog::Index(const Control& c) const {
    // CB_ERR and LB_ERR are -1: no selection.
    return int(
        ::SendMessageW(Item(c), c.kind == Kind::ListBox ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

void Win32Dialog::SetText(const Control& c, const std::u16string& text) {
    ::SetWindowTextW(Item(c), W(text).c_str());
}

std::u16string Win32Dialog::Text(const Control& c) const {
    HWND w = Item(c);
    std::wstring text(size_t(::GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(w, text.data(), int(text.size()))));
    return U(text);
}

void Win32Dialog::SetChecked(const Control& c, bool on) {
    ::SendMessageW(Item(c), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Dialog::Checked(const Control& c) const {
    return ::SendMessageW(Item(c), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Dialog::SetColour(const Control& c, int colour) {
    swatchColour_ = Colour(colour);
    if (swatchBrush_) ::DeleteObject(swatchBrush_);
    swatchBrush_ = ::CreateSolidBrush(swatchColour_);
    ::InvalidateRect(Item(c), nullptr, TRUE);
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

std::vector<std::u16string> Win32ClippedCaptions(int dpi) {
    std::vector<std::u16string> clipped;
    Fonts fonts(dpi);
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return {u"(no device context)"};
    auto S = [dpi](int v) { return ::MulDiv(v, dpi, 96); };
    for (const Control& c : dialog::Controls()) {
        if (!c.caption) continue;
        const int width = TextWidth(dc, fonts.For(c.kind), W(c.caption));
        ::SelectObject(dc, fonts.For(c.kind));
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        // Room for the text inside each kind of control: a check box's box
        // and gap, a push button's frame, a group box's corner.
        int room = S(c.kind == Kind::Label ? LabelRoom(c) : c.w), rows = S(c.h);
        if (c.kind == Kind::Check || c.kind == Kind::Radio) room -= S(13 + 4);
        if (c.kind == Kind::Button || c.kind == Kind::OkButton || c.kind == Kind::CancelButton)
            room -= S(8), rows -= S(6);
        if (c.kind == Kind::Group) room -= S(16), rows = tm.tmHeight;
        // The glyphs' height; a font's internal leading is blank.
        if (width > room || tm.tmHeight - tm.tmInternalLeading > rows) clipped.push_back(c.caption);
    }
    ::DeleteDC(dc);
    return clipped;
}
