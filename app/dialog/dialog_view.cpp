/*
 * Builds the settings window in Qt and keeps it in step with a TForm1, which holds the values and
 * handles the clicks. The OK button, the side buttons and the colour swatch first copy the widgets
 * into form_.controls with Store, then call the form; the side buttons and the swatch copy the
 * outcome back with Load. Widgets and form fields are paired by array position, so the
 * constructor, Load and Store must keep the same order. PrepareEnvironment has to run before the
 * QApplication is created and PrepareFonts after it. closeEvent stores the window's position and
 * calls FormClose once.
 */
#include "app/dialog/dialog_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <cstdlib>

#include "app/form.h"

// The icon lives in a static library's resources, which must be registered.
static void InitResources() { Q_INIT_RESOURCE(mivo); }

namespace {

QString Q(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// A colour value holds red in the lowest byte, green in the next, blue in the third.
QColor ToQColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
// The inverse of ToQColor, without the alpha value: red 255, green 128, blue 0 gives 255 + 128 ×
// 256 = 33023, which ToQColor splits into the same three parts.
int FromQColor(const QColor& c) { return c.red() + c.green() * 256 + c.blue() * 65536; }

const QColor kBackground(192, 220, 192);

// The parent owns the new widget and deletes it, so callers keep plain pointers. W needs a
// constructor that takes just the parent.
template <class W>
W* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Each panel spans the full 429 pixels of the fixed window width.
QWidget* Panel(QWidget* parent, const char* name, int y, int h) {
    auto* p = Make<QWidget>(parent, name, 0, y, 429, h);
    p->setAutoFillBackground(true);  // background as the window
    return p;
}

// The resources must be registered before the ":/" path can be opened. The drawing is rendered
// afresh at each size, so small icons are not scaled down from a large one.
QIcon AppIcon() {
    InitResources();
    QSvgRenderer svg(QStringLiteral(":/mivo.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        svg.render(&painter);
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

// Fires on the press, not on the release, and for any mouse button.
void ClickLabel::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    emit clicked();
}

// Qt reads these variables when the application object is created, so setting them later would
// have no effect.
void DialogView::PrepareEnvironment() {
    // Sizes are pixels designed at 96 dots per inch, on every screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Scale factors from the user's environment would otherwise still enlarge the window, whose
    // layout is in fixed pixels.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_FONT_DPI", "96");
}

// Needs an existing application object, because fonts are registered with it. Font files that are
// not installed are passed over, and the substitutes are tried in the order given.
void DialogView::PrepareFonts() {
    // fontconfig does not look where Debian puts the Tahoma of fonts-wine, and
    // does not know the Japanese font's name: register and substitute.
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans CJK JP")});
}

// The form's controls must be filled before this runs: the lists of the combo boxes are copied
// here once, and Load afterwards sets only the selection or the text.
DialogView::DialogView(TForm1& form) : QDialog(nullptr), form_(form) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("mivo - 多角形面積重心"));
    // CustomizeWindowHint switches off the default decorations, so only the hints listed here
    // apply; there is no maximize button on this window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The area table's group sits below everything else: the window grows by
    // its height and every other control keeps its place.
    setFixedSize(429, 382 + 84);
    setWindowIcon(AppIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    setFont(font);

    // The two panels cover the heights 0 to 341 and 341 to 382. The area table's group is a child
    // of the window itself and starts below them at 386.
    QWidget* panel1 = Panel(this, "Panel1", 0, 341);
    QWidget* panel2 = Panel(this, "Panel2", 341, 41);
    ok_ = Make<QPushButton>(panel2, "Button1", 4, 4, 85, 35);
    ok_->setText(QStringLiteral("ＯＫ (&Y)"));
    ok_->setDefault(true);
    auto* cancel = Make<QPushButton>(panel2, "Button2", 100, 4, 130, 35);
    cancel->setText(QStringLiteral("キャンセル (&N)"));

    const char* groupNames[] = {"GroupBox1", "GroupBox2"};
    const QString groupTitles[] = {QStringLiteral("輪郭線"), QStringLiteral("分割線")};
    const QString labelTexts[] = {QStringLiteral("線色"), QStringLiteral("線種"),
                                  QStringLiteral("線幅")};
    // Box g * 3 + r holds colour, line type or width for r = 0, 1, 2, first for the outline and
    // then for the dividing lines. For g = 1 and r = 2 that is combos_[5], named ComboBox6.
    for (int g = 0; g < 2; ++g) {
        auto* box = Make<QGroupBox>(panel1, groupNames[g], 8, g == 0 ? 8 : 116, 193, 102);
        box->setTitle(groupTitles[g]);
        for (int r = 0; r < 3; ++r) {
            QByteArray label = "Label" + QByteArray::number(g * 3 + r + 1);
            Make<QLabel>(box, label.constData(), 15, 24 + 24 * r, 30, 16)->setText(labelTexts[r]);
            QByteArray name = "ComboBox" + QByteArray::number(g * 3 + r + 1);
            auto* combo = Make<QComboBox>(box, name.constData(), 55, 24 + 24 * r, 129, 24);
            combo->setEditable(r == 2);  // the widths are typed or chosen
            combo->setMaxVisibleItems(16);
            combo->setAttribute(Qt::WA_InputMethodEnabled, false);  // digits stay half-width
            // Only an editable combo box has a line edit; for the others the pointer is null.
            if (combo->lineEdit())
                combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
            combos_[g * 3 + r] = combo;
        }
    }
    const QString checkTexts[] = {QStringLiteral("分割三角形の分割線を作図しない"),
                                  QStringLiteral("分割三角形の重心を作図しない"),
                                  QStringLiteral("ソリッド図形で塗り潰す")};
    const int checkTops[] = {227, 251, 273};
    for (int k = 0; k < 3; ++k) {
        QByteArray name = "CheckBox" + QByteArray::number(k + 1);
        checks_[k] = Make<QCheckBox>(panel1, name.constData(), 8, checkTops[k], 265, 17);
        checks_[k]->setText(checkTexts[k]);
    }
    Make<QLabel>(panel1, "Label7", 24, 295, 99, 16)->setText(QStringLiteral("線色（任意色）："));
    swatch_ = Make<ClickLabel>(panel1, "LabelC", 136, 296, 56, 16);
    swatch_->setText(QStringLiteral("[　　 ]"));
    // Load shows the colour through the Window role of the palette, which a label paints only when
    // it fills its background.
    swatch_->setAutoFillBackground(true);
    swatch_->setCursor(Qt::PointingHandCursor);
    QFont gothic(QStringLiteral("ＭＳ ゴシック"));
    gothic.setPixelSize(16);
    swatch_->setFont(gothic);

    struct ButtonSpec {
        const char* name;
        int top;
        const char* text;
        void (TForm1::*handler)();
    } buttons[] = {
        {"Button3", 40, "→登録", &TForm1::Button3Click},
        {"Button4", 77, "←参照", &TForm1::Button4Click},
        {"Button5", 151, "→登録", &TForm1::Button5Click},
        {"Button6", 188, "←参照", &TForm1::Button6Click},
        {"Button7", 282, "削除←", &TForm1::Button7Click},
    };
    QPushButton* sideButtons[5];
    for (int k = 0; k < 5; ++k) {
        auto* b = Make<QPushButton>(panel1, buttons[k].name, 216, buttons[k].top, 73, 31);
        b->setText(QString::fromUtf8(buttons[k].text));
        b->setAutoDefault(true);  // a focused button takes Enter, as in any dialog
        // Copied into a local so that the lambda holds its own value; the buttons array is gone
        // once the constructor ends.
        auto handler = buttons[k].handler;
        connect(b, &QPushButton::clicked, this, [this, handler] { Run(handler); });
        sideButtons[k] = b;
    }
    list_ = Make<QListWidget>(panel1, "ListBox1", 295, 11, 129, 302);

    auto* table = Make<QGroupBox>(this, "GroupBoxT", 8, 386, 413, 74);
    table->setTitle(QStringLiteral("求積表"));
    struct TableSpec {
        const char* label;
        const char* text;
        const char* combo;
        int x, w;
    } tableSpecs[] = {{"LabelT1", "種類", "ComboBoxT1", 15, 110},
                      {"LabelT2", "桁数", "ComboBoxT2", 172, 50},
                      {"LabelT3", "端数", "ComboBoxT3", 269, 110}};
    for (int k = 0; k < 3; ++k) {
        const TableSpec& t = tableSpecs[k];
        Make<QLabel>(table, t.label, t.x, 20, 30, 16)->setText(QString::fromUtf8(t.text));
        tableCombos_[k] = Make<QComboBox>(table, t.combo, t.x + 35, 18, t.w, 24);
    }
    allFigures_ = Make<QCheckBox>(table, "CheckBoxT4", 15, 48, 380, 17);
    allFigures_->setText(Q(kAllFiguresText));
    message_ = Make<QLabel>(panel1, "LabelM", 0, 341 - 16, 429, 16);
    message_->setAlignment(Qt::AlignCenter);

    // Tab order: the outline group, the dividing-line group, the options, the
    // side buttons and the list, then OK and Cancel.
    QWidget* order[] = {combos_[0],     combos_[1],     combos_[2],     combos_[3],
                        combos_[4],     combos_[5],     checks_[0],     checks_[1],
                        checks_[2],     sideButtons[0], sideButtons[1], sideButtons[2],
                        sideButtons[3], sideButtons[4], list_,          ok_,
                        cancel};
    // Links each widget to the next one. The calls after the loop carry the chain on from Cancel
    // through the area table's controls.
    for (size_t k = 0; k + 1 < std::size(order); ++k) setTabOrder(order[k], order[k + 1]);
    setTabOrder(cancel, tableCombos_[0]);
    setTabOrder(tableCombos_[0], tableCombos_[1]);
    setTabOrder(tableCombos_[1], tableCombos_[2]);
    setTabOrder(tableCombos_[2], allFigures_);

    // Store comes first so that the form sees the current input. If Button1Click returns false,
    // the window stays open.
    connect(ok_, &QPushButton::clicked, this, [this] {
        Store();
        if (form_.Button1Click()) close();
    });
    cancel->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(swatch_, &ClickLabel::clicked, this, [this] { ChooseColour(); });

    // Outline and dividing lines share the same choices, so boxes 0 and 3, 1 and 4, 2 and 5 take
    // their items from the form's first three combos.
    for (int k = 0; k < 6; ++k)
        for (const auto& item : (k == 0 || k == 3   ? form_.controls.ComboBox1.items
                                 : k == 1 || k == 4 ? form_.controls.ComboBox2.items
                                                    : form_.controls.ComboBox3.items))
            combos_[k]->addItem(Q(item));
    const DialogControls::Combo* tableBoxes[] = {
        &form_.controls.ComboBoxT1, &form_.controls.ComboBoxT2, &form_.controls.ComboBoxT3};
    for (int k = 0; k < 3; ++k)
        for (const auto& item : tableBoxes[k]->items) tableCombos_[k]->addItem(Q(item));
    // Comes after the items are added, since an index cannot be selected in an empty list.
    Load();
    // move() places the window by the corner of its frame, and closeEvent stores the corner of
    // frameGeometry() to match.
    move(form_.settings.left, form_.settings.top);
    combos_[0]->setFocus();
}

// Only clicked signals are connected, so changing the widgets here does not set off a handler or
// another Store.
void DialogView::Load() {
    const DialogControls& c = form_.controls;
    const DialogControls::Combo* boxes[] = {&c.ComboBox1, &c.ComboBox2, &c.ComboBox3,
                                            &c.ComboBox4, &c.ComboBox5, &c.ComboBox6};
    for (int k = 0; k < 6; ++k) {
        if (combos_[k]->isEditable()) {
            // Clears the selection before the text is set, because choosing index -1 also empties
            // the edit field. A typed width that is not in the list is therefore kept.
            combos_[k]->setCurrentIndex(-1);
            combos_[k]->setEditText(Q(boxes[k]->text));
        } else {
            combos_[k]->setCurrentIndex(boxes[k]->index);
        }
    }
    const bool checks[] = {c.CheckBox1, c.CheckBox2, c.CheckBox3};
    for (int k = 0; k < 3; ++k) checks_[k]->setChecked(checks[k]);
    QPalette pal = swatch_->palette();
    pal.setColor(QPalette::Window, ToQColor(c.LabelCColor));
    swatch_->setPalette(pal);
    // Rebuilt each time, as a handler may have changed the entries; an index of -1 then leaves no
    // row current.
    list_->clear();
    for (const auto& item : c.ListBox1) list_->addItem(Q(item));
    list_->setCurrentRow(c.ListBox1Index);
    message_->setText(Q(c.LabelM));
    const DialogControls::Combo* tableBoxes[] = {&c.ComboBoxT1, &c.ComboBoxT2, &c.ComboBoxT3};
    for (int k = 0; k < 3; ++k) tableCombos_[k]->setCurrentIndex(tableBoxes[k]->index);
    allFigures_->setChecked(c.CheckBoxT4);
}

// Editable boxes hand over their text, the others their index. The swatch's colour is not read
// back, since it reaches the form through ChooseColour.
void DialogView::Store() {
    DialogControls& c = form_.controls;
    DialogControls::Combo* boxes[] = {&c.ComboBox1, &c.ComboBox2, &c.ComboBox3,
                                      &c.ComboBox4, &c.ComboBox5, &c.ComboBox6};
    for (int k = 0; k < 6; ++k) {
        if (combos_[k]->isEditable()) {
            boxes[k]->text = U(combos_[k]->currentText());
        } else {
            boxes[k]->index = combos_[k]->currentIndex();
        }
    }
    c.CheckBox1 = checks_[0]->isChecked();
    c.CheckBox2 = checks_[1]->isChecked();
    c.CheckBox3 = checks_[2]->isChecked();
    // A list can have a current row that is not selected, for instance after it gets the focus.
    // Such a row counts as no choice and is stored as -1.
    c.ListBox1Index =
        list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
    DialogControls::Combo* tableBoxes[] = {&c.ComboBoxT1, &c.ComboBoxT2, &c.ComboBoxT3};
    for (int k = 0; k < 3; ++k) tableBoxes[k]->index = tableCombos_[k]->currentIndex();
    c.CheckBoxT4 = allFigures_->isChecked();
}

// Without the Store first, the handler would work on old values and Load would then overwrite what
// the user had just entered.
void DialogView::Run(void (TForm1::*handler)()) {
    Store();
    (form_.*handler)();
    Load();
}

void DialogView::ChooseColour() {
    Store();
    // A cancelled colour dialog returns an invalid colour, which is passed on as nullopt so that
    // the form can tell it from a choice.
    QColor chosen = QColorDialog::getColor(ToQColor(form_.controls.LabelCColor), this);
    form_.LabelCClick(chosen.isValid() ? std::optional<int>(FromQColor(chosen)) : std::nullopt);
    Load();
}

// Reached from the Cancel button and, through QDialog, from the Escape key. The form is told
// before the window closes.
void DialogView::reject() {
    form_.Button2Click();
    close();
}

// Does not call QDialog's own closeEvent, which would call reject() and so run Button2Click even
// after OK. The title bar's close button therefore comes here without passing through reject().
void DialogView::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        // Set before the work below, so that a second close event neither overwrites the position
        // nor calls FormClose again.
        closed_ = true;
        // The window's normal placement goes to the settings file.
        QRect normal = isMinimized() ? normalGeometry() : frameGeometry();
        // A minimized window has no useful frame position, so its normal geometry is used instead.
        // Both fields are set before FormClose so that it finds the new position.
        form_.settings.left = normal.x();
        form_.settings.top = normal.y();
        form_.FormClose();
    }
    e->accept();
}
