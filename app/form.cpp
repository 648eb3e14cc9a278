/*
 * Carries one run from start to finish: FormShow reads the settings and the host's file, then
 * either measures at once or fills the dialog's controls, and FormClose writes the outcome. The
 * handlers in between work on plain data in `controls`, not on widgets, so a view has to store its
 * widgets before a handler and load them again after it. Button1Click copies the controls into the
 * settings. OKflag decides whether FormClose writes at all, and closedByOK further limits the list
 * and table files to a confirmed dialog.
 */
#include "app/form.h"

#include "app/messages.h"
#include "app/run_modes.h"
#include "util/parallel.h"
#include "util/platform.h"
#include "util/text.h"

// Only the first argument counts. No argument, or a number other than 1 and 2, opens the dialog.
TForm1::Mode ModeFromArguments(const std::vector<std::u16string>& args) {
    int mode = args.empty() ? 0 : TextToInt(args[0]);
    if (mode == 1) return TForm1::Mode::Points;
    if (mode == 2) return TForm1::Mode::Lines;
    return TForm1::Mode::Dialog;
}

void TForm1::OpenDatFile() { settings = ReadSettings(DatFile, &datUnreadable); }

void TForm1::SaveDatFile() {
    // Settings that could not be read are not written back, so the file on disk is kept as it was.
    if (!datUnreadable) WriteSettings(DatFile, settings);
}

TForm1::Mode TForm1::FormShow(const std::filesystem::path& exePath,
                              const std::vector<std::u16string>& args) {
    AppPath = exePath.parent_path();
    // What a run ended by force left behind goes first.
    mivo::RemoveLeftoverTempFiles(AppPath);
    DatFile = exePath;
    // The settings files sit beside the program and share its name: mivo.exe gives mivo.dat and
    // mivo.tbl.
    DatFile.replace_extension(".dat");
    OpenDatFile();
    TblFile = exePath;
    TblFile.replace_extension(".tbl");
    // Must follow OpenDatFile, which assigns the whole of `settings` and would wipe the table
    // part. The copy in tableRead is what FormClose compares with to see a change.
    settings.draw.table = tableRead = ReadTableSettings(TblFile, &tblUnreadable);
    OKflag = false;
    closedByOK = false;
    const Mode mode = ModeFromArguments(args);
    // Every figure or area of the lines: measured side by side, on threads
    // that start while the host's file is read.
    if (mode == Mode::Lines && settings.draw.table.figures != Figures::kFirst) mivo::StartThreads();
    JG = std::make_unique<TJGdata>();
    // The host's file has to be read here, before the measuring modes empty it below.
    JG->OpenTempFile(TempFile());
    JG->S_Init();
    if (mode == Mode::Points || mode == Mode::Lines) {
        // Read: from now on a run that ends early, however it ends, must not
        // leave the host its own input to execute as commands.
        mivo::EmptyFile(TempFile());
        // These modes have no OK button, so the flag is set here to let FormClose save. closedByOK
        // stays false, which leaves the list and table files alone.
        OKflag = true;
        if (mode == Mode::Points) {
            MeasurePoints(*JG, settings.draw);
        } else {
            MeasureLines(*JG, settings.draw);
        }
    } else {
        FillDialog();
    }
    return mode;
}

void TForm1::FormClose() {
    // After Cancel, OKflag is false and no file is written. JG is released either way, so a second
    // call does nothing.
    if (OKflag && JG) {
        // A list that could not be read is never written over.
        if (closedByOK && !listUnreadable && controls.ListBox1 != listRead)
            WriteAttributeList(ListFile(), controls.ListBox1);
        // Written only when changed, so that the settings file alone (twelve
        // lines) carries a user who never touches the table.
        if (closedByOK && !(settings.draw.table == tableRead))
            WriteTableSettings(TblFile, settings.draw.table);
        SaveDatFile();
        answered = JG->SaveTempFile(TempFile());
        if (!answered) answerFailure = mivo::ReplaceFailure();
    }
    JG.reset();
}

// ---- Dialog ---------------------------------------------------------------------

std::vector<std::u16string> ColourItems() {
    // An item's position is the value kept in the settings and in registered sets: 0 is the
    // current colour, 1 to 9 the numbered ones, 10 to 265 SXF-1 to SXF-256. Reordering would
    // change what saved numbers mean.
    std::vector<std::u16string> items = {u"現在線色"};
    for (int k = 1; k <= 9; ++k) items.push_back(u"線色" + IntToText(k));
    for (int k = 1; k <= 256; ++k) items.push_back(u"SXF-" + IntToText(k));
    return items;
}

std::vector<std::u16string> LineTypeItems() {
    // Positions are saved here too: 1 to 9, then 10 to 14, 15 to 18, and 19 to 50 for SXF-1 to
    // SXF-32.
    std::vector<std::u16string> items = {u"現在線種"};
    for (int k = 1; k <= 9; ++k) items.push_back(u"線種" + IntToText(k));
    for (int k = 1; k <= 5; ++k) items.push_back(u"ランダム線" + IntToText(k));
    for (int k = 1; k <= 4; ++k) items.push_back(u"倍長線種" + IntToText(k));
    for (int k = 1; k <= 32; ++k) items.push_back(u"SXF-" + IntToText(k));
    return items;
}

std::vector<std::u16string> WidthItems() {
    return {u"", u"10", u"15", u"20", u"25", u"30", u"35", u"40", u"45", u"50", u"80", u"100"};
}

std::vector<std::u16string> TableKindItems() {
    return {u"なし", u"三斜求積表", u"座標求積表", u"矩形（長方形優先）"};
}
std::vector<std::u16string> TableDecimalsItems() { return {u"2", u"3"}; }
std::vector<std::u16string> TableRoundingItems() { return {u"切捨て", u"四捨五入", u"なし"}; }
const char16_t kFirstFigureText[] = u"最初の閉図形";
const char16_t kEveryFigureText[] = u"すべての閉図形（内側は差し引く）";
const char16_t kEveryAreaText[] = u"線で囲まれた領域すべて";
const char16_t kLargeHeightsText[] = u"三角形の高さを大きく取る";
const char16_t kListUnreadableText[] =
    u"登録リスト（mivo.lst）を読み込めません。リストの変更は保存されません。";

namespace {

// Selecting an index outside the list leaves the box without a selection.
void Select(DialogControls::Combo& box, int index) {
    box.index = (index >= 0 && index < int(box.items.size())) ? index : -1;
}

void FillGroup(DialogControls::Combo& colour, DialogControls::Combo& type,
               DialogControls::Combo& width, int col, int ltp, int wid) {
    // The items come first, because Select checks the index against their count.
    colour.items = ColourItems();
    type.items = LineTypeItems();
    width.items = WidthItems();
    width.text.clear();
    Select(colour, col);
    Select(type, ltp);
    // A negative width means none and leaves the text empty; WidthFromText turns empty text back
    // into -1.
    if (wid >= 0) width.text = IntToText(wid);
}

int WidthFromText(const std::u16string& text) { return text.empty() ? -1 : TextToInt(text); }

// Colour 3, line type 2 and width 25 give "C=3 L=2 W=25". The width goes in as typed, and Recall
// relies on this exact spacing and order.
std::u16string Register(const DialogControls::Combo& colour, const DialogControls::Combo& type,
                        const DialogControls::Combo& width) {
    return u"C=" + IntToText(colour.index) + u" L=" + IntToText(type.index) + u" W=" + width.text;
}

// Takes "C=c L=l W=w" apart; a hand-edited item without " L=" or " W=" still
// gives a colour, a line type and a width (a missing part reads as empty).
void Recall(DialogControls& c, DialogControls::Combo& colour, DialogControls::Combo& type,
            DialogControls::Combo& width) {
    // Without a valid selection in the list, the boxes keep what they show.
    if (c.ListBox1.empty() || c.ListBox1Index < 0 || c.ListBox1Index >= int(c.ListBox1.size()))
        return;
    std::u16string s = c.ListBox1[size_t(c.ListBox1Index)];
    // With "C=3 L=2 W=25", a is 3, so one character from position 2 gives "3". The rest from 6 is
    // "2 W=25", where b is 1, giving "2" and then "25".
    int a = TextPos(u" L=", s);
    std::u16string colourText = TextCopy(s, 2, a - 2);
    s = TextFrom(s, a + 3);
    Select(colour, TextToInt(colourText));
    int b = TextPos(u" W=", s);
    std::u16string typeText = TextCopy(s, 0, b);
    s = TextFrom(s, b + 3);
    Select(type, TextToInt(typeText));
    width.text = s;
}

}  // namespace

void TForm1::FillDialog() {
    const auto& d = settings.draw;
    controls = DialogControls{};
    FillGroup(controls.ComboBox1, controls.ComboBox2, controls.ComboBox3, d.col1, d.ltp1, d.wid1);
    FillGroup(controls.ComboBox4, controls.ComboBox5, controls.ComboBox6, d.col2, d.ltp2, d.wid2);
    controls.CheckBox1 = d.chk1;
    controls.CheckBox2 = d.chk2;
    controls.CheckBox3 = d.chk3;
    controls.LabelCColor = d.scol;
    // listRead keeps the list as loaded, so that FormClose writes it only after a change.
    controls.ListBox1 = listRead = ReadAttributeList(ListFile(), &listUnreadable);
    controls.ListBox1Index = -1;
    if (listUnreadable) controls.LabelM = kListUnreadableText;
    const TableSettings& t = d.table;
    controls.ComboBoxT1.items = TableKindItems();
    controls.ComboBoxT2.items = TableDecimalsItems();
    controls.ComboBoxT3.items = TableRoundingItems();
    Select(controls.ComboBoxT1, t.kind);
    // The list starts at two decimals, so 2 selects item 0 and 3 item 1. A value such as 5 selects
    // nothing, and Button1Click then leaves it as it was.
    Select(controls.ComboBoxT2, t.decimals - 2);
    Select(controls.ComboBoxT3, t.rounding);
    controls.RadioT4 = int(t.figures);
    controls.CheckBoxT7 = t.largeHeights;
}

bool TForm1::Button1Click() {
    auto& d = settings.draw;
    const auto& c = controls;
    // For both line groups a box without a selection is stored as -1, which Select shows as no
    // selection again next time.
    d.col1 = c.ComboBox1.index;
    d.ltp1 = c.ComboBox2.index;
    d.wid1 = WidthFromText(c.ComboBox3.text);
    d.col2 = c.ComboBox4.index;
    d.ltp2 = c.ComboBox5.index;
    d.wid2 = WidthFromText(c.ComboBox6.text);
    d.chk1 = c.CheckBox1;
    d.chk2 = c.CheckBox2;
    d.chk3 = c.CheckBox3;
    d.scol = c.LabelCColor;
    // A box left without a selection keeps the value it had.
    if (c.ComboBoxT1.index >= 0) d.table.kind = c.ComboBoxT1.index;
    if (c.ComboBoxT2.index >= 0) d.table.decimals = c.ComboBoxT2.index + 2;
    if (c.ComboBoxT3.index >= 0) d.table.rounding = c.ComboBoxT3.index;
    // The range is checked before the cast, so only 0, 1 or 2 becomes a Figures value.
    if (c.RadioT4 >= 0 && c.RadioT4 <= 2) d.table.figures = Figures(c.RadioT4);
    d.table.largeHeights = c.CheckBoxT7;
    if (JG) JG->S_Comment(message::kSettingsDone);
    OKflag = true;
    closedByOK = true;
    return true;
}

// The settings were not touched by the other handlers, so clearing the flags is enough to drop
// every edit, registered sets included.
bool TForm1::Button2Click() {
    OKflag = false;
    closedByOK = false;
    return true;
}

// Appends even when an equal item exists. The file itself is written only in FormClose, after OK.
void TForm1::Button3Click() {
    controls.ListBox1.push_back(
        Register(controls.ComboBox1, controls.ComboBox2, controls.ComboBox3));
}

void TForm1::Button4Click() {
    Recall(controls, controls.ComboBox1, controls.ComboBox2, controls.ComboBox3);
}

// Both groups share one list, so a set registered here can also be recalled into the outline
// group.
void TForm1::Button5Click() {
    controls.ListBox1.push_back(
        Register(controls.ComboBox4, controls.ComboBox5, controls.ComboBox6));
}

void TForm1::Button6Click() {
    Recall(controls, controls.ComboBox4, controls.ComboBox5, controls.ComboBox6);
}

void TForm1::Button7Click() {
    auto& list = controls.ListBox1;
    int i = controls.ListBox1Index;
    if (list.empty() || i < 0 || i >= int(list.size())) return;
    list.erase(list.begin() + i);
    // Clearing the selection keeps a second click from removing the item that moved into the freed
    // place.
    controls.ListBox1Index = -1;
}

void TForm1::LabelCClick(const std::optional<int>& chosen) {
    // An empty choice leaves the colour as it was.
    if (chosen) controls.LabelCColor = *chosen;
}
