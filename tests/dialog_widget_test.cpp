// The settings dialog's widgets under the offscreen platform: controls found
// by object name, clicked and typed into as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "app/dialog/dialog_view.h"
#include "app/form.h"
#include "tests/test_util.h"

namespace {

// The UTF-8 byte order mark. The expected contents of mivo.dat, mivo.lst and mivo.tbl all begin
// with it, while JWC_TEMP.TXT is compared without one.
const std::string kBom = "\xEF\xBB\xBF";
// Doesn't begin with "h#", so comparing the whole file tells an untouched exchange file from one
// that OK has replaced.
const std::string kHostFile = "hp1 0 0\r\nhp2 10 0\r\n";

// The view is built on the form and changes it, so it is declared after the form: members are
// destroyed in reverse order, and the view goes first.
struct DialogWidgets : ::testing::Test {
    TempDir dir;
    TForm1 form;
    std::unique_ptr<DialogView> view;

    // Can be called again in one test: the new view is built before the assignment destroys the
    // old one. A failed ASSERT returns from this function only, not from the test that called it.
    void Open() {
        ASSERT_EQ(form.FormShow(dir / "mivo", {}), TForm1::Mode::Dialog);
        view = std::make_unique<DialogView>(form);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // A missing control is recorded as a failure and null is returned. The default type finds a
    // control of any class, which is enough for checks of geometry and parents.
    template <class W = QWidget>
    W* Find(const char* name) {
        auto* w = view->findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Without a position the click lands in the middle of the button, and its handler has run by
    // the time this returns.
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
};

// The glyphs a text is drawn with in a font, none of them the missing-glyph box.
bool AllGlyphsPresent(const QString& text, const QFont& font) {
    // Glyph runs exist only for lines that have been laid out, hence the single line. They name
    // the glyphs of the fonts really used, so a character borrowed from a fallback font passes.
    // Index 0 is the missing-glyph box. Empty text has no runs and counts as present.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 g : run.glyphIndexes())
            if (g == 0) return false;
    return true;
}

}  // namespace

TEST_F(DialogWidgets, ControlsAsDesigned) {
    Open();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("mivo - 多角形面積重心"));
    // The two panels take 341 + 41 = 382 pixels. The group below starts at 386 and is 140 high, so
    // it ends at 526, inside the total of 532.
    EXPECT_EQ(view->size(), QSize(429, 382 + 150));  // the area table's group below the rest
    // Equal minimum and maximum sizes mean that the window can't be resized.
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    EXPECT_TRUE(view->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(view->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(192, 220, 192));
    // pixelSize() is -1 for a font set in points, so this also checks that the size was given in
    // pixels, like the rectangles below.
    EXPECT_EQ(view->font().pixelSize(), 13);
    EXPECT_FALSE(view->windowIcon().isNull());
    EXPECT_EQ(view->pos(), QPoint(50, 50));

    // Each rectangle is relative to the named parent, not to the window. A null text means that
    // the caption isn't compared.
    struct Spec {
        const char* name;
        const char* parent;
        QRect rect;
        const char* text;
    } specs[] = {
        {"Panel1", "Form1", {0, 0, 429, 341}, nullptr},
        {"Panel2", "Form1", {0, 341, 429, 41}, nullptr},
        {"Button1", "Panel2", {4, 4, 85, 35}, "ＯＫ (&Y)"},
        {"Button2", "Panel2", {100, 4, 130, 35}, "キャンセル (&N)"},
        {"GroupBox1", "Panel1", {8, 8, 193, 102}, "輪郭線"},
        {"GroupBox2", "Panel1", {8, 116, 193, 102}, "分割線"},
        {"Label1", "GroupBox1", {15, 24, 30, 16}, "線色"},
        {"Label3", "GroupBox1", {15, 72, 30, 16}, "線幅"},
        {"Label5", "GroupBox2", {15, 48, 30, 16}, "線種"},
        {"ComboBox1", "GroupBox1", {55, 24, 129, 24}, nullptr},
        {"ComboBox3", "GroupBox1", {55, 72, 129, 24}, nullptr},
        {"ComboBox5", "GroupBox2", {55, 48, 129, 24}, nullptr},
        {"CheckBox1", "Panel1", {8, 227, 265, 17}, "分割三角形の分割線を作図しない"},
        {"CheckBox2", "Panel1", {8, 251, 265, 17}, "分割三角形の重心を作図しない"},
        {"CheckBox3", "Panel1", {8, 273, 265, 17}, "ソリッド図形で塗り潰す"},
        {"Label7", "Panel1", {24, 295, 99, 16}, "線色（任意色）："},
        {"LabelC", "Panel1", {136, 296, 56, 16}, "[　　 ]"},
        {"Button3", "Panel1", {216, 40, 73, 31}, "→登録"},
        {"Button4", "Panel1", {216, 77, 73, 31}, "←参照"},
        {"Button5", "Panel1", {216, 151, 73, 31}, "→登録"},
        {"Button6", "Panel1", {216, 188, 73, 31}, "←参照"},
        {"Button7", "Panel1", {216, 282, 73, 31}, "削除←"},
        {"ListBox1", "Panel1", {295, 11, 129, 302}, nullptr},
        {"GroupBoxT", "Form1", {8, 386, 413, 140}, "求積表"},
        {"ComboBoxT1", "GroupBoxT", {50, 18, 145, 24}, nullptr},  // "矩形（長方形優先）" fits
        {"RadioButtonT4", "GroupBoxT", {15, 48, 380, 17}, "最初の閉図形"},
        {"RadioButtonT5", "GroupBoxT", {15, 69, 380, 17}, "すべての閉図形（内側は差し引く）"},
        {"RadioButtonT6", "GroupBoxT", {15, 90, 380, 17}, "線で囲まれた領域すべて"},
        {"CheckBoxT7", "GroupBoxT", {15, 114, 380, 17}, "三角形の高さを大きく取る"},
    };
    for (const auto& s : specs) {
        QWidget* w = Find(s.name);
        // Find has already recorded the failure; going on lets the remaining controls be checked
        // in the same run.
        if (!w) continue;
        EXPECT_EQ(w->parentWidget()->objectName(), s.parent) << s.name;
        EXPECT_EQ(w->geometry(), s.rect) << s.name;
        if (!s.text) continue;
        // A group box keeps its caption in "title", the other captioned widgets in "text".
        QString text = w->property(qobject_cast<QGroupBox*>(w) ? "title" : "text").toString();
        EXPECT_EQ(text, QString::fromUtf8(s.text)) << s.name;
    }
    // Ten plain colours (0 to 9) and 256 SXF colours make 266. For line types, 19 entries (0 to
    // 18) and 32 SXF types make 51.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 266);
    EXPECT_EQ(Find<QComboBox>("ComboBox5")->count(), 51);
    EXPECT_EQ(Find<QComboBox>("ComboBox6")->count(), 12);
    EXPECT_FALSE(Find<QComboBox>("ComboBox1")->isEditable());
    EXPECT_TRUE(Find<QComboBox>("ComboBox3")->isEditable());
    EXPECT_TRUE(Find<QPushButton>("Button1")->isDefault());
    EXPECT_EQ(Find<QLabel>("LabelC")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Find<QLabel>("LabelC")->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(Find<QLabel>("LabelC")->font().pixelSize(), 16);

    // Tab order from the first combo box through OK and Cancel.
    const char* order[] = {"ComboBox1", "ComboBox2", "ComboBox3",  "ComboBox4",  "ComboBox5",
                           "ComboBox6", "CheckBox1", "CheckBox2",  "CheckBox3",  "Button3",
                           "Button4",   "Button5",   "Button6",    "Button7",    "ListBox1",
                           "Button1",   "Button2",   "ComboBoxT1", "ComboBoxT2", "ComboBoxT3"};
    // QApplication::focusWidget() needs an active window; without one the walk below would have no
    // starting point.
    QApplication::setActiveWindow(view.get());
    Find(order[0])->setFocus();
    // Climbs from an unnamed inner widget to the nearest named ancestor. With no focus at all it
    // gives an empty string, which matches no entry in the order.
    auto focused = [] {  // the named control holding the focus (or its inner edit)
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty()) w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    // Tab is sent between neighbours only: 20 names take 19 key presses, and the last name is
    // checked after the loop.
    for (size_t k = 0; k + 1 < std::size(order); ++k) {
        EXPECT_EQ(focused(), order[k]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(focused(), order[std::size(order) - 1]);

    // Every caption is drawn with glyphs that exist.
    for (QWidget* w : view->findChildren<QWidget*>()) {
        // Widgets without such a property give an empty string and are skipped. The '&' that marks
        // a shortcut key is removed below because it isn't drawn.
        QString text = w->property(qobject_cast<QGroupBox*>(w) ? "title" : "text").toString();
        if (text.isEmpty()) continue;
        EXPECT_TRUE(AllGlyphsPresent(text.remove('&'), w->font())) << w->objectName().toStdString();
    }
    EXPECT_TRUE(AllGlyphsPresent(view->windowTitle(), view->font()));
    // Leaves a picture of the dialog in the build folder for looking at; the result of saving
    // isn't checked.
    view->grab().save(QStringLiteral(MIVO_BUILD_DIR "/dialog.png"));
}

TEST_F(DialogWidgets, OkWritesAllThreeFiles) {
    WriteBytes(dir / "JWC_TEMP.TXT", kHostFile);
    Open();
    Find<QComboBox>("ComboBox2")->setCurrentIndex(3);
    QLineEdit* width = Find<QComboBox>("ComboBox6")->lineEdit();
    QTest::keyClicks(width, "25");
    QCheckBox* check = Find<QCheckBox>("CheckBox3");
    // Aims at the box itself, near the left edge. A check box reacts to clicks on its box and
    // caption, not across its whole width.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    // Registers the upper group only, so the entry is "C=0 L=3 W=" and the 25 typed into the lower
    // group's ComboBox6 isn't in it.
    Click("Button3");
    Click("Button1");
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"),
              "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n");
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"),
              kBom + "50\r\n50\r\n0\r\n3\r\n-1\r\n0\r\n0\r\n25\r\n0\r\n0\r\n1\r\n12632256\r\n");
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom + "C=0 L=3 W=\r\n");
}

// The area table's choices round-trip through their own file, which OK
// writes only when one of them changed.
TEST_F(DialogWidgets, AreaTableChoices) {
    WriteBytes(dir / "JWC_TEMP.TXT", kHostFile);
    Open();
    EXPECT_EQ(Find<QComboBox>("ComboBoxT1")->currentText(), QStringLiteral("なし"));
    EXPECT_EQ(Find<QComboBox>("ComboBoxT1")->itemText(3), QStringLiteral("矩形（長方形優先）"));
    EXPECT_EQ(Find<QComboBox>("ComboBoxT2")->currentText(), QStringLiteral("3"));
    EXPECT_EQ(Find<QComboBox>("ComboBoxT3")->currentText(), QStringLiteral("切捨て"));
    Click("Button1");
    EXPECT_FALSE(std::filesystem::exists(dir / "mivo.tbl"));  // nothing changed

    // A fresh form has to get the choices from the files, not from memory. It is assigned in
    // place, so the fixture's form stays the same object.
    form = TForm1();
    Open();
    Find<QComboBox>("ComboBoxT1")->setCurrentIndex(2);
    Find<QComboBox>("ComboBoxT3")->setCurrentIndex(1);
    Find<QRadioButton>("RadioButtonT6")->setChecked(true);
    Find<QCheckBox>("CheckBoxT7")->setChecked(true);
    Click("Button1");
    // The second line holds the number of decimals, not the index: entry 1 shows "3" and is stored
    // as 3. The fourth line has no control here and keeps its value. RadioButtonT6 is the third
    // choice, stored as 2.
    EXPECT_EQ(ReadBytes(dir / "mivo.tbl"), kBom + "2\r\n3\r\n1\r\n2\r\n2\r\n1\r\n");

    form = TForm1();
    Open();
    EXPECT_EQ(Find<QComboBox>("ComboBoxT1")->currentText(), QStringLiteral("座標求積表"));
    EXPECT_EQ(Find<QComboBox>("ComboBoxT3")->currentText(), QStringLiteral("四捨五入"));
    EXPECT_TRUE(Find<QRadioButton>("RadioButtonT6")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("RadioButtonT4")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("CheckBoxT7")->isChecked());
    // Index 0 stands for 2 decimals, so if Escape saved the change, the second line would become
    // 2.
    Find<QComboBox>("ComboBoxT2")->setCurrentIndex(0);
    QTest::keyClick(view.get(), Qt::Key_Escape);  // Cancel: the file stays
    EXPECT_EQ(ReadBytes(dir / "mivo.tbl"), kBom + "2\r\n3\r\n1\r\n2\r\n2\r\n1\r\n");
}

TEST_F(DialogWidgets, CancelEscapeAndCloseBoxWriteNothing) {
    // Each way of closing gets its own folder, form and view, so one that wrote something couldn't
    // affect the next.
    for (int way = 0; way < 3; ++way) {
        TempDir d;
        WriteBytes(d / "JWC_TEMP.TXT", kHostFile);
        WriteBytes(d / "mivo.lst", kBom + "C=1 L=1 W=\r\n");
        WriteBytes(d / "mivo.dat", "60\r\n");
        TForm1 f;
        ASSERT_EQ(f.FormShow(d / "mivo", {}), TForm1::Mode::Dialog);
        DialogView v(f);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        auto* list = v.findChild<QListWidget*>("ListBox1");
        // Button7 deletes the selected entry and does nothing without a selection, so a row must
        // be current first.
        list->setCurrentRow(0);
        QTest::mouseClick(v.findChild<QPushButton*>("Button7"), Qt::LeftButton);  // delete
        QTest::mouseClick(v.findChild<QPushButton*>("Button5"), Qt::LeftButton);  // register
        if (way == 0) QTest::mouseClick(v.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        if (way == 1) QTest::keyClick(&v, Qt::Key_Escape);
        if (way == 2) v.close();  // the close box and the system menu close this way
        EXPECT_FALSE(v.isVisible()) << way;
        EXPECT_EQ(ReadBytes(d / "JWC_TEMP.TXT"), kHostFile) << way;
        EXPECT_EQ(ReadBytes(d / "mivo.lst"), kBom + "C=1 L=1 W=\r\n") << way;
        EXPECT_EQ(ReadBytes(d / "mivo.dat"), "60\r\n") << way;
    }
}

// Enter presses the focused button; on any other control it presses OK.
TEST_F(DialogWidgets, EnterPressesTheFocusedButton) {
    // The list starts with one entry. Button3 registers another, giving 2, and leaves the dialog
    // open; the others close it with the list as it was.
    struct Case {
        const char* focus;
        bool closes;
        std::string temp;  // JWC_TEMP.TXT afterwards
        int items;         // list entries afterwards
    } cases[] = {
        {"Button2", true, kHostFile, 1},
        {"Button3", false, kHostFile, 2},
        {"ComboBox2", true,
         "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n", 1},
        {"Button1", true,
         "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n", 1},
    };
    for (const auto& c : cases) {
        TempDir d;
        WriteBytes(d / "JWC_TEMP.TXT", kHostFile);
        WriteBytes(d / "mivo.lst", kBom + "C=1 L=1 W=\r\n");
        TForm1 f;
        ASSERT_EQ(f.FormShow(d / "mivo", {}), TForm1::Mode::Dialog);
        DialogView v(f);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        QApplication::setActiveWindow(&v);
        QWidget* target = v.findChild<QWidget*>(c.focus);
        target->setFocus();
        // The key goes to whichever widget really holds the focus, as a typed key would, so the
        // dialog's own handling of Enter is what is tested.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(v.isVisible(), !c.closes) << c.focus;
        EXPECT_EQ(ReadBytes(d / "JWC_TEMP.TXT"), c.temp) << c.focus;
        // A closed dialog is only hidden; its widgets live until the end of the pass and can still
        // be read.
        EXPECT_EQ(v.findChild<QListWidget*>("ListBox1")->count(), c.items) << c.focus;
        if (!c.closes) v.close();
    }
}

TEST_F(DialogWidgets, RecallAndDeleteThroughTheList) {
    // The second entry has none of the " L=" and " W=" marks, so recalling it must give index 0
    // and an empty width.
    WriteBytes(dir / "mivo.lst", kBom + "C=12 L=3 W=25\r\nabc\r\n");
    Open();
    auto* list = Find<QListWidget>("ListBox1");
    ASSERT_EQ(list->count(), 2);
    // A list takes mouse input on its viewport, and visualItemRect() is in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    Click("Button4");
    // C=12 is an index into the colour items: the SXF colours start at index 10, so 12 is SXF-3.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("SXF-3"));
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), QStringLiteral("線種3"));
    EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentText(), QStringLiteral("25"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    Click("Button6");
    EXPECT_EQ(Find<QComboBox>("ComboBox4")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("ComboBox6")->currentText(), QString());
    // Recalling leaves the selection alone, so this deletes "abc", the row clicked last.
    Click("Button7");
    EXPECT_EQ(list->count(), 1);
    Click("Button1");
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom + "C=12 L=3 W=25\r\n");
}

TEST_F(DialogWidgets, ColourSwatch) {
    Open();
    auto* swatch = Find<QLabel>("LabelC");
    // Choose a colour in the colour dialog, then cancel it once.
    QTimer::singleShot(0, [] {
        // Runs inside the colour dialog's own event loop. The click below doesn't return until
        // that dialog closes, so the timer has to be set before it.
        auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->setCurrentColor(QColor(255, 0, 0));
        dlg->accept();
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Cancelling must leave the red chosen before, not go back to the starting grey.
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(255, 0, 0));
    Click("Button1");
    // Red is kept in the lowest byte, so QColor(255, 0, 0) is stored as 255.
    EXPECT_EQ(form.settings.draw.scol, 255);
}

// The platform is chosen while QApplication is constructed, so the environment must be set before
// it, while fonts need the application to exist. QApplication takes its own arguments out first,
// then GoogleTest reads the rest.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DialogView::PrepareEnvironment();
    QApplication app(argc, argv);
    DialogView::PrepareFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
