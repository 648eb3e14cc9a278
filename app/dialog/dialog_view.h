// The settings dialog's widgets: a thin view over TForm1's dialog logic,
// built from the toolkit-free layout (app/dialog/layout.h). Each control
// carries its form name as object name (ComboBox1, ListBox1, …).
#pragma once

#include <QDialog>
#include <QLabel>
#include <map>

#include "app/dialog/layout.h"

class TForm1;

// A label that reports clicks: the fill-colour swatch.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class DialogView : public QDialog {
    Q_OBJECT
public:
    explicit DialogView(TForm1& form);

    // Prepares the process for the dialog before the application object
    // exists: pixel sizes, no scaling with the screen's density.
    static void PrepareEnvironment();
    // Registers the fonts the captions need, once the application exists.
    static void PrepareFonts();

    // The widgets by layout row, as dialog::LoadControls and StoreControls use them.
    void SetItems(const dialog::Control& c, const std::vector<std::u16string>& items);
    void SetIndex(const dialog::Control& c, int index);
    int Index(const dialog::Control& c) const;
    void SetText(const dialog::Control& c, const std::u16string& text);
    std::u16string Text(const dialog::Control& c) const;
    void SetChecked(const dialog::Control& c, bool on);
    bool Checked(const dialog::Control& c) const;
    void SetColour(const dialog::Control& c, int colour);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Escape: the same as Cancel

private:
    QWidget* Build(const dialog::Control& c, QWidget* parent);
    void Load() { dialog::LoadControls(form_.controls, *this); }
    void Store() { dialog::StoreControls(*this, form_.controls); }
    void Run(void (TForm1::*handler)());
    void ChooseColour();
    QWidget* W(const dialog::Control& c) const { return widgets_.at(&c); }

    TForm1& form_;
    bool closed_ = false;
    std::map<const dialog::Control*, QWidget*> widgets_;
};
