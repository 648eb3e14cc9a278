// The settings dialog's widgets: a thin view over TForm1's dialog logic. Each
// control carries its form name as object name (ComboBox1, ListBox1, …).
#pragma once

#include <QDialog>
#include <QLabel>

class TForm1;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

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

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Escape: the same as Cancel

private:
    void Load();   // controls -> widgets
    void Store();  // widgets -> controls
    void Run(void (TForm1::*handler)());
    void ChooseColour();

    TForm1& form_;
    bool closed_ = false;
    QComboBox* combos_[6];
    QComboBox* tableCombos_[3];  // the area table: kind, decimals, rounding
    QCheckBox* allFigures_;      // every closed figure, inner ones taken away
    QCheckBox* checks_[3];
    ClickLabel* swatch_;
    QListWidget* list_;
    QLabel* message_;
    QPushButton* ok_;
};
