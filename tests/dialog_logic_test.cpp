// The settings dialog's behaviour, without widgets.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/dialog/layout.h"
#include "app/form.h"
#include "tests/test_util.h"

namespace {

// The UTF-8 byte order mark, which the expected contents put before the first line of each mivo
// file that OK writes. Some input files below leave it out, and they are read all the same.
const std::string kBom = "\xEF\xBB\xBF";

// Googletest builds a new fixture for each test, so no test sees another's folder or form.
struct DialogFixture : ::testing::Test {
    TempDir dir;
    TForm1 form;
    // Only the path matters: nothing is created there, and the form looks for its mivo files and
    // JWC_TEMP.TXT in the same folder.
    std::filesystem::path exe() const { return dir / "mivo"; }
    // A failed ASSERT leaves only this function, so the calling test would still go on.
    void Open() { ASSERT_EQ(form.FormShow(exe(), {}), TForm1::Mode::Dialog); }
};

}  // namespace

TEST(DialogLists, Items) {
    auto colours = ColourItems();
    // Ten items, then 256 SXF colours: SXF-k stands at index 9 + k, so SXF-1 is 10 and SXF-256 is
    // 265.
    ASSERT_EQ(colours.size(), 266u);
    EXPECT_EQ(colours[0], u"現在線色");
    EXPECT_EQ(colours[9], u"線色9");
    EXPECT_EQ(colours[10], u"SXF-1");
    EXPECT_EQ(colours[265], u"SXF-256");
    auto types = LineTypeItems();
    ASSERT_EQ(types.size(), 51u);
    EXPECT_EQ(types[10], u"ランダム線1");
    EXPECT_EQ(types[15], u"倍長線種1");
    EXPECT_EQ(types[18], u"倍長線種4");
    // SXF-k stands at index 18 + k here, so the last one, SXF-32, is 50.
    EXPECT_EQ(types[19], u"SXF-1");
    EXPECT_EQ(types[50], u"SXF-32");
    EXPECT_EQ(WidthItems().size(), 12u);
}

TEST_F(DialogFixture, FillsFromDefaults) {
    Open();
    const auto& c = form.controls;
    EXPECT_EQ(c.ComboBox1.index, 0);
    EXPECT_EQ(c.ComboBox2.index, 0);
    EXPECT_EQ(c.ComboBox4.index, 0);
    EXPECT_EQ(c.ComboBox5.index, 0);
    EXPECT_EQ(c.ComboBox3.text, u"");
    EXPECT_EQ(c.ComboBox6.text, u"");
    EXPECT_FALSE(c.CheckBox1 || c.CheckBox2 || c.CheckBox3);
    EXPECT_EQ(c.LabelCColor, 0xC0C0C0);
    EXPECT_TRUE(c.ListBox1.empty());
}

TEST_F(DialogFixture, OkStoresChoicesAndWritesAllThreeFiles) {
    WriteBytes(dir / "JWC_TEMP.TXT", "hp1 0 0\r\n");
    WriteBytes(dir / "mivo.lst", kBom + "C=1 L=2 W=3\r\n");
    Open();
    auto& c = form.controls;
    // Index 12 becomes the third line of mivo.dat. The lines after it are the line type and width
    // of the first group, the same three values of the second group, the three check boxes and the
    // colour.
    c.ComboBox1.index = 12;
    c.ComboBox3.text = u" 20";
    // The trailing space matters: this text is stored as 0, while the leading space of " 20" does
    // no harm.
    c.ComboBox6.text = u"20 ";
    c.CheckBox2 = true;
    form.LabelCClick(255);
    form.LabelCClick(std::nullopt);  // cancelled: unchanged
    EXPECT_TRUE(form.Button1Click());
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"),
              kBom + "50\r\n50\r\n12\r\n0\r\n20\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n255\r\n");
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom + "C=1 L=2 W=3\r\n");
    EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"),
              "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n");
}

TEST_F(DialogFixture, WidthTexts) {
    struct Case {
        const char16_t* text;
        // Empty text gives -1, which differs from the 0 given by text that is not wholly a number.
        int width;
    } cases[] = {{u" 20", 20}, {u"20 ", 0}, {u"abc", 0}, {u"", -1}, {u"100", 100}};
    for (auto& k : cases) {
        form.FormShow(exe(), {});
        form.controls.ComboBox3.text = k.text;
        form.Button1Click();
        EXPECT_EQ(form.settings.draw.wid1, k.width) << U8(k.text);
        form.JG.reset();
    }
}

TEST_F(DialogFixture, IndexesBeyondTheListsShowNoSelection) {
    // By line: colour 300 is beyond the 266 items, line type 51 is one past the last index 50, and
    // the second group's colour is -5. Both widths are -1, and the file ends before the check
    // boxes.
    WriteBytes(dir / "mivo.dat", "50\r\n50\r\n300\r\n51\r\n-1\r\n-5\r\n0\r\n-1\r\n");
    Open();
    EXPECT_EQ(form.controls.ComboBox1.index, -1);
    EXPECT_EQ(form.controls.ComboBox2.index, -1);
    EXPECT_EQ(form.controls.ComboBox4.index, -1);
    // OK stores what the boxes show, so the 300, 51 and -5 from the file are replaced by -1 and
    // not kept.
    form.Button1Click();
    EXPECT_EQ(form.settings.draw.col1, -1);
    EXPECT_EQ(form.settings.draw.ltp1, -1);
    EXPECT_EQ(form.settings.draw.col2, -1);
}

TEST_F(DialogFixture, RegisterRecallDelete) {
    Open();
    auto& c = form.controls;
    form.Button3Click();  // empty width: the item ends in " W="
    c.ComboBox4.index = 5, c.ComboBox5.index = 7, c.ComboBox6.text = u"abc";
    form.Button5Click();
    EXPECT_EQ(c.ListBox1, (std::vector<std::u16string>{u"C=0 L=0 W=", u"C=5 L=7 W=abc"}));
    EXPECT_EQ(c.ListBox1Index, -1);

    c.ListBox1 = {u"C=12 L=3 W=25", u"abc", u"C=4 W=9", u"C=2 L=99 W=", u"C=1 L=2"};
    form.Button4Click();  // nothing selected: nothing happens
    EXPECT_EQ(c.ComboBox1.index, 0);

    struct Case {
        int item, colour, type;
        const char16_t* width;
    } cases[] = {
        {0, 12, 3, u"25"}, {1, 0, 0, u""},
        {2, 0, 4, u"9"},  // no " L=": no colour, and the rest from index 2 is read on
        {3, 2, -1, u""},  // a line type beyond the list: no selection
        {4, 1, 0, u""},   // no " W=": no line type, and no width
    };
    for (auto& k : cases) {
        c.ListBox1Index = k.item;
        form.Button4Click();
        EXPECT_EQ(c.ComboBox1.index, k.colour) << k.item;
        EXPECT_EQ(c.ComboBox2.index, k.type) << k.item;
        EXPECT_EQ(c.ComboBox3.text, k.width) << k.item;
        form.Button6Click();
        EXPECT_EQ(c.ComboBox4.index, k.colour) << k.item;
        EXPECT_EQ(c.ComboBox6.text, k.width) << k.item;
    }
    c.ListBox1Index = 0;
    form.Button4Click();
    EXPECT_EQ(c.ComboBox1.items[size_t(c.ComboBox1.index)], u"SXF-3");
    EXPECT_EQ(c.ComboBox2.items[size_t(c.ComboBox2.index)], u"線種3");

    c.ListBox1Index = 1;
    form.Button7Click();
    EXPECT_EQ(c.ListBox1.size(), 4u);
    EXPECT_EQ(c.ListBox1[1], u"C=4 W=9");
    EXPECT_EQ(c.ListBox1Index, -1);
    form.Button7Click();  // nothing selected: nothing happens
    EXPECT_EQ(c.ListBox1.size(), 4u);

    // OK after deleting every entry: there was no list, and there is none to
    // write (OK writes the list only when it changed).
    c.ListBox1.clear();
    form.Button1Click();
    form.FormClose();
    EXPECT_FALSE(std::filesystem::exists(dir / "mivo.lst"));
}

// The list is written after OK only when it changed; one emptied is the mark alone.
TEST_F(DialogFixture, OkWritesTheListOnlyWhenItChanged) {
    const std::string list = kBom + "C=1 L=2 W=3\r\n";
    WriteBytes(dir / "mivo.lst", list);
    const auto written = std::filesystem::last_write_time(dir / "mivo.lst");
    Open();
    form.Button1Click();
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), list);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "mivo.lst"), written);

    Open();
    form.controls.ListBox1.clear();
    form.Button1Click();
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom);
}

// A list that is there but cannot be read (here a folder in its place; on
// Windows a file another program holds, as the end-to-end faults show): the
// dialog says so, and OK leaves it as it was even after edits.
TEST_F(DialogFixture, AListThatCannotBeReadIsNeverWrittenOver) {
    std::filesystem::create_directory(dir / "mivo.lst");
    Open();
    EXPECT_TRUE(form.listUnreadable);
    EXPECT_EQ(form.controls.LabelM, kListUnreadableText);
    form.Button3Click();
    form.Button1Click();
    form.FormClose();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "mivo.lst"));

    std::filesystem::remove(dir / "mivo.lst");
    Open();
    EXPECT_FALSE(form.listUnreadable);
    EXPECT_TRUE(form.controls.LabelM.empty());
}

TEST_F(DialogFixture, CancelWritesNothing) {
    WriteBytes(dir / "JWC_TEMP.TXT", "hp1 0 0\r\n");
    WriteBytes(dir / "mivo.lst", kBom + "C=1 L=2 W=3\r\n");
    // A single line, where OK writes twelve, so a write of the settings could not go unnoticed.
    WriteBytes(dir / "mivo.dat", "7\r\n");
    Open();
    // Adds an entry and then deletes the original one, so the list in memory no longer matches the
    // file.
    form.Button3Click();
    form.controls.ListBox1Index = 0;
    form.Button7Click();
    form.controls.CheckBox1 = true;
    EXPECT_TRUE(form.Button2Click());
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), "hp1 0 0\r\n");
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom + "C=1 L=2 W=3\r\n");
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"), "7\r\n");
    EXPECT_FALSE(form.JG);
}

TEST_F(DialogFixture, CloseWritesAreIndependent) {
    // The list file's place is a folder: the settings and the exchange file are still written.
    std::filesystem::create_directory(dir / "mivo.lst");
    Open();
    form.Button1Click();
    form.FormClose();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "mivo.lst"));
    EXPECT_TRUE(std::filesystem::exists(dir / "mivo.dat"));
    EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT").substr(0, 2), "h#");
}

// The area table's choices: their own file, written by OK only when one of
// them changed; a hand-edited file's values fill the boxes.
TEST_F(DialogFixture, AreaTableChoices) {
    Open();
    auto& c = form.controls;
    EXPECT_EQ(c.ComboBoxT1.items, TableKindItems());
    EXPECT_EQ(c.ComboBoxT1.index, 0);  // none
    EXPECT_EQ(c.ComboBoxT2.index, 1);  // 3 decimals
    EXPECT_EQ(c.ComboBoxT3.index, 0);  // truncate
    EXPECT_EQ(c.RadioT4, 0);           // the first figure
    ASSERT_TRUE(form.Button1Click());
    form.FormClose();
    EXPECT_FALSE(std::filesystem::exists(dir / "mivo.tbl"));

    WriteBytes(dir / "mivo.tbl", "2\r\n2\r\n1\r\n7\r\n");
    form = TForm1();
    Open();
    EXPECT_EQ(c.ComboBoxT1.index, 2);
    EXPECT_EQ(c.ComboBoxT2.index, 0);
    EXPECT_EQ(c.ComboBoxT3.index, 1);
    c.ComboBoxT1.index = 1;
    form.Button2Click();  // Cancel: nothing written
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.tbl"), "2\r\n2\r\n1\r\n7\r\n");

    form = TForm1();
    Open();
    c.ComboBoxT1.index = 1;
    c.ComboBoxT3.index = -1;  // no selection: the value stays
    ASSERT_TRUE(form.Button1Click());
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.tbl"),
              kBom + "1\r\n2\r\n1\r\n7\r\n0\r\n0\r\n");  // line type kept

    // The figures measured: the fifth line, each of the three choices.
    for (int choice : {1, 2, 0}) {
        form = TForm1();
        Open();
        c.RadioT4 = choice;
        ASSERT_TRUE(form.Button1Click());
        form.FormClose();
        EXPECT_EQ(ReadBytes(dir / "mivo.tbl"),
                  kBom + "1\r\n2\r\n1\r\n7\r\n" + std::to_string(choice) + "\r\n0\r\n");
        form = TForm1();
        Open();
        EXPECT_EQ(c.RadioT4, choice);
    }

    // The triangles with large heights: the sixth line, and back.
    EXPECT_FALSE(c.CheckBoxT7);
    c.CheckBoxT7 = true;
    ASSERT_TRUE(form.Button1Click());
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir / "mivo.tbl"), kBom + "1\r\n2\r\n1\r\n7\r\n0\r\n1\r\n");
    form = TForm1();
    Open();
    EXPECT_TRUE(c.CheckBoxT7);
}

namespace {

// Widgets that only remember what they were given, by control name.
struct RecordingWidgets {
    std::map<std::string, std::vector<std::u16string>> items;
    std::map<std::string, int> index, colour;
    std::map<std::string, std::u16string> text;
    std::map<std::string, bool> checked;
    void SetItems(const dialog::Control& c, const std::vector<std::u16string>& v) {
        items[c.name] = v;
    }
    void SetIndex(const dialog::Control& c, int i) { index[c.name] = i; }
    int Index(const dialog::Control& c) const { return index.at(c.name); }
    void SetText(const dialog::Control& c, const std::u16string& t) { text[c.name] = t; }
    std::u16string Text(const dialog::Control& c) const { return text.at(c.name); }
    void SetChecked(const dialog::Control& c, bool on) { checked[c.name] = on; }
    bool Checked(const dialog::Control& c) const { return checked.at(c.name); }
    void SetColour(const dialog::Control& c, int v) { colour[c.name] = v; }
};

}  // namespace

// The layout's rows carry every control's state to the widgets and back.
TEST_F(DialogFixture, LayoutLoadsAndStoresEveryControl) {
    Open();
    DialogControls& c = form.controls;
    c.ComboBox2.index = 4, c.ComboBox3.text = u"25", c.ComboBox4.index = 7;
    c.CheckBox2 = true, c.RadioT4 = 2, c.ComboBoxT1.index = 2;
    c.ListBox1 = {u"C=1 L=2 W=", u"C=3 L=4 W=15"}, c.ListBox1Index = 1;
    c.LabelCColor = 0x123456, c.LabelM = u"message";
    RecordingWidgets w;
    dialog::FillItems(c, w);
    dialog::LoadControls(c, w);
    EXPECT_EQ(w.items["ComboBox1"], ColourItems());
    EXPECT_EQ(w.items["ComboBoxT3"], TableRoundingItems());
    EXPECT_EQ(w.items["ListBox1"], c.ListBox1);
    EXPECT_EQ(w.colour["LabelC"], 0x123456);
    EXPECT_EQ(w.text["LabelM"], u"message");
    EXPECT_EQ(w.index["ComboBox3"], -1);  // a typed width shows its text
    EXPECT_EQ(w.text["ComboBox3"], u"25");

    const DialogControls before = c;
    w.index["ComboBox5"] = 9, w.text["ComboBox6"] = u"30", w.checked["CheckBox1"] = true;
    EXPECT_FALSE(w.checked["RadioButtonT4"]);
    EXPECT_TRUE(w.checked["RadioButtonT6"]);
    w.index["ComboBoxT2"] = 0, w.checked["RadioButtonT6"] = false, w.index["ListBox1"] = 0;
    w.checked["RadioButtonT5"] = true;
    dialog::StoreControls(w, c);
    EXPECT_EQ(c.ComboBox2.index, before.ComboBox2.index);
    EXPECT_EQ(c.ComboBox5.index, 9);
    EXPECT_EQ(c.ComboBox6.text, u"30");
    EXPECT_TRUE(c.CheckBox1);
    EXPECT_TRUE(c.CheckBox2);
    EXPECT_EQ(c.ComboBoxT2.index, 0);
    EXPECT_EQ(c.RadioT4, 1);
    EXPECT_EQ(c.ListBox1Index, 0);
}

// Every name is one control's, and every parent comes before what it holds.
TEST(DialogLayout, RowsNameTheirParentsFirst) {
    std::set<std::string> seen = {"Form1"};
    for (const dialog::Control& c : dialog::Controls()) {
        EXPECT_TRUE(seen.count(c.parent)) << c.name << " in " << c.parent;
        EXPECT_TRUE(seen.insert(c.name).second) << c.name;
        const bool bound = c.combo || c.check || c.click || c.radio;
        EXPECT_EQ(bound, c.kind == dialog::Kind::List || c.kind == dialog::Kind::EditList ||
                             c.kind == dialog::Kind::Check || c.kind == dialog::Kind::Button ||
                             c.kind == dialog::Kind::Radio)
            << c.name;
    }
}
