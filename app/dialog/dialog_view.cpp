/*
 * Turns the layout's rows into Qt widgets and passes values between them and the form's control
 * values. The constructor builds one widget per row and remembers it by the row's address, through
 * which the setters and getters find it again. A click that needs the form's logic first stores
 * the widgets into the form, then calls the form's method; the plain buttons and the swatch load
 * the result back, while OK closes the window if the form agrees. Closing ends in closeEvent,
 * which records the position and lets the form finish once. PrepareEnvironment must run before the
 * QApplication exists, PrepareFonts after it.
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
#include <QRadioButton>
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
// The inverse of ToQColor: red 255, green 128, blue 0 gives 255 + 128·256 = 33023. Alpha is
// dropped.
int FromQColor(const QColor& c) { return c.red() + c.green() * 256 + c.blue() * 65536; }

// A layout text may be a null pointer, for a row without a caption; it becomes an empty string.
QString Q(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

QFont FontOf(const dialog::Font& f) {
    QFont font(Q(f.family));
    font.setPixelSize(f.pixels);
    return font;
}

// Draws the SVG afresh at each size, so that small icons are not scaled down from a large one. The
// resource must be registered before the renderer opens its path. Each pixmap starts transparent,
// as a new QPixmap's contents are undefined.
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

void ClickLabel::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    emit clicked();
}

void DialogView::PrepareEnvironment() {
    // Sizes are pixels designed at 96 dots per inch, on every screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Factors inherited from the user's environment would enlarge the window beyond the layout's
    // pixels.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_FONT_DPI", "96");
}

void DialogView::PrepareFonts() {
    // fontconfig does not look where Debian puts the Tahoma of fonts-wine, and
    // does not know the Japanese font's name: register and substitute.
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
    // Qt tries the substitutes in this order when the swatch font's own family is not installed.
    QFont::insertSubstitutions(Q(dialog::WindowLayout().swatchFont.family),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans CJK JP")});
}

DialogView::DialogView(TForm1& form) : QDialog(nullptr), form_(form) {
    const dialog::Window& window = dialog::WindowLayout();
    setObjectName("Form1");
    setWindowTitle(Q(window.title));
    // CustomizeWindowHint turns off the default title bar buttons, so only those named here
    // appear; there is no maximize button, as the size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(window.width, window.height);
    setWindowIcon(AppIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(window.background));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FontOf(window.font));

    // The rows in tab order, each after its parent.
    QWidget* previous = nullptr;
    // Seeded with the window itself, so that rows whose parent is "Form1" find it. A row listed
    // before its parent would make at() throw.
    std::map<std::string, QWidget*> byName = {{"Form1", this}};
    for (const dialog::Control& c : dialog::Controls()) {
        QWidget* w = Build(c, byName.at(c.parent));
        w->setObjectName(c.name);
        w->setGeometry(c.x, c.y, c.w, c.h);
        byName[c.name] = w;
        // The key is the row's address, not its name: W() finds a widget only for a reference into
        // dialog::Controls() itself, and throws for a copy of a row.
        widgets_[&c] = w;
        if (!dialog::Focusable(c.kind)) continue;
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    // The lists are filled before Load selects in them: an index set on an empty combo box selects
    // nothing.
    dialog::FillItems(form_.controls, *this);
    Load();
    move(form_.settings.left, form_.settings.top);
    for (const dialog::Control& c : dialog::Controls()) {
        if (!dialog::Focusable(c.kind)) continue;
        W(c)->setFocus();  // the first in tab order
        break;
    }
}

// Makes the widget for one row, with its caption and signals; the caller sets name, geometry and
// tab order. The parent owns the widget and deletes it.
QWidget* DialogView::Build(const dialog::Control& c, QWidget* parent) {
    using dialog::Kind;
    switch (c.kind) {
        case Kind::Panel: {
            auto* p = new QWidget(parent);
            p->setAutoFillBackground(true);  // background as the window
            return p;
        }
        case Kind::Group: {
            auto* g = new QGroupBox(parent);
            g->setTitle(Q(c.caption));
            return g;
        }
        case Kind::Label: {
            auto* l = new QLabel(parent);
            l->setText(Q(c.caption));
            return l;
        }
        case Kind::List:
        case Kind::EditList: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(c.kind == Kind::EditList);  // the widths are typed or chosen
            combo->setMaxVisibleItems(dialog::WindowLayout().visibleItems);
            combo->setAttribute(Qt::WA_InputMethodEnabled, false);  // digits stay half-width
            if (combo->lineEdit())
                combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
            return combo;
        }
        case Kind::Check: {
            auto* check = new QCheckBox(parent);
            check->setText(Q(c.caption));
            return check;
        }
        case Kind::Radio: {  // exclusive with the other radio buttons of its parent
            auto* radio = new QRadioButton(parent);
            radio->setText(Q(c.caption));
            return radio;
        }
        case Kind::Button: {
            auto* b = new QPushButton(parent);
            b->setText(Q(c.caption));
            b->setAutoDefault(true);  // a focused button takes Enter, as in any dialog
            // The handler is copied into the lambda, which outlives this call's reference to the
            // row.
            connect(b, &QPushButton::clicked, this, [this, handler = c.click] { Run(handler); });
            return b;
        }
        case Kind::OkButton: {
            auto* ok = new QPushButton(parent);
            ok->setText(Q(c.caption));
            ok->setDefault(true);
            // Store comes first, so that Button1Click judges what the widgets show now. When it
            // returns false the dialog stays open with the input as typed.
            connect(ok, &QPushButton::clicked, this, [this] {
                Store();
                if (form_.Button1Click()) close();
            });
            return ok;
        }
        case Kind::CancelButton: {
            auto* cancel = new QPushButton(parent);
            cancel->setText(Q(c.caption));
            cancel->setAutoDefault(true);
            connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
            return cancel;
        }
        case Kind::Swatch: {
            auto* swatch = new ClickLabel(parent);
            swatch->setText(Q(c.caption));
            swatch->setAutoFillBackground(true);
            swatch->setCursor(Qt::PointingHandCursor);
            swatch->setFont(FontOf(dialog::WindowLayout().swatchFont));
            connect(swatch, &ClickLabel::clicked, this, [this] { ChooseColour(); });
            return swatch;
        }
        case Kind::ListBox:
            return new QListWidget(parent);
        case Kind::Message: {
            auto* m = new QLabel(parent);
            m->setAlignment(Qt::AlignCenter);
            return m;
        }
    }
    return new QWidget(parent);
}

void DialogView::SetItems(const dialog::Control& c, const std::vector<std::u16string>& items) {
    QStringList list;
    for (const auto& item : items) list << Q(item);
    if (auto* combo = qobject_cast<QComboBox*>(W(c))) {
        combo->clear();
        combo->addItems(list);
    } else if (auto* box = qobject_cast<QListWidget*>(W(c))) {
        box->clear();
        box->addItems(list);
    }
}

// An index of -1 clears the selection. Widgets of other kinds are left alone.
void DialogView::SetIndex(const dialog::Control& c, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(W(c))) combo->setCurrentIndex(index);
    if (auto* box = qobject_cast<QListWidget*>(W(c))) box->setCurrentRow(index);
}

// A list box can have a current row that is not selected, so both are checked. The result is -1
// for no selection, and for a widget that is neither kind of list.
int DialogView::Index(const dialog::Control& c) const {
    if (auto* combo = qobject_cast<QComboBox*>(W(c))) return combo->currentIndex();
    auto* box = qobject_cast<QListWidget*>(W(c));
    return box && box->currentItem() && box->currentItem()->isSelected() ? box->currentRow() : -1;
}

// On a combo box that is not editable, setEditText has no effect.
void DialogView::SetText(const dialog::Control& c, const std::u16string& text) {
    if (auto* combo = qobject_cast<QComboBox*>(W(c))) combo->setEditText(Q(text));
    if (auto* label = qobject_cast<QLabel*>(W(c))) label->setText(Q(text));
}

std::u16string DialogView::Text(const dialog::Control& c) const {
    auto* combo = qobject_cast<QComboBox*>(W(c));
    return combo ? U(combo->currentText()) : std::u16string();
}

void DialogView::SetChecked(const dialog::Control& c, bool on) {
    if (auto* button = qobject_cast<QAbstractButton*>(W(c))) button->setChecked(on);
}

bool DialogView::Checked(const dialog::Control& c) const {
    auto* button = qobject_cast<QAbstractButton*>(W(c));
    return button && button->isChecked();
}

// Changes only the background role of the widget's own palette; it shows because the swatch fills
// its background.
void DialogView::SetColour(const dialog::Control& c, int colour) {
    QPalette pal = W(c)->palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    W(c)->setPalette(pal);
}

// The handler works on the form's values, not on the widgets: without Store it would miss the
// latest input, and without Load its changes would not show.
void DialogView::Run(void (TForm1::*handler)()) {
    Store();
    (form_.*handler)();
    Load();
}

void DialogView::ChooseColour() {
    Store();
    QColor chosen = QColorDialog::getColor(ToQColor(form_.controls.LabelCColor), this);
    // A cancelled colour dialog returns an invalid colour, which reaches the form as nullopt
    // rather than as black.
    form_.LabelCClick(chosen.isValid() ? std::optional<int>(FromQColor(chosen)) : std::nullopt);
    Load();
}

// Goes through close() instead of the base class's reject(), so that closeEvent does the final
// work here too.
void DialogView::reject() {
    form_.Button2Click();
    close();
}

void DialogView::closeEvent(QCloseEvent* e) {
    // A further close event must not save the position or run FormClose again.
    if (!closed_) {
        closed_ = true;
        // The window's normal placement goes to the settings file.
        QRect normal = isMinimized() ? normalGeometry() : frameGeometry();
        form_.settings.left = normal.x();
        form_.settings.top = normal.y();
        // Runs after the position is set, so that the form finishes with the final values.
        form_.FormClose();
    }
    // The base class's closeEvent is not called: it would call reject(), which runs Button2Click,
    // even after OK.
    e->accept();
}
