// The main form's logic, apart from any widgets: start-up, dispatch on the
// argument, and the close sequence that commits the results.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "exchange/JwwGaibu.h"

// The exchange file the host writes into the tool's folder.
inline std::filesystem::path ExchangeFilePath(const std::filesystem::path& folder) {
    return folder / TJGdata::kTempFileName;
}

// The state of the dialog's controls, which the widgets only show and edit.
struct DialogControls {
    struct Combo {
        std::vector<std::u16string> items;
        int index = -1;       // selected item, -1 for none
        std::u16string text;  // the edit text of an editable combo box
    };
    Combo ComboBox1, ComboBox2, ComboBox3;  // outline: colour, line type, width
    Combo ComboBox4, ComboBox5, ComboBox6;  // dividing lines: colour, line type, width
    bool CheckBox1 = false, CheckBox2 = false, CheckBox3 = false;
    int LabelCColor = 0;  // the swatch's background: the fill colour value
    std::vector<std::u16string> ListBox1;
    int ListBox1Index = -1;
    std::u16string LabelM;                     // message line
    Combo ComboBoxT1, ComboBoxT2, ComboBoxT3;  // area table: kind, decimals, rounding
    int RadioT4 = 0;  // mode 2's figures: the first closed one, every closed one, every area
    bool CheckBoxT7 = false;  // the triangles with large heights
};

// The item lists of the dialog's combo boxes.
std::vector<std::u16string> ColourItems();         // 266: current, 1..9, SXF-1..256
std::vector<std::u16string> LineTypeItems();       // 51: current, 1..9, random, double, SXF
std::vector<std::u16string> WidthItems();          // "", 10 .. 100
std::vector<std::u16string> TableKindItems();      // none, triangle, coordinate, rectangle table
std::vector<std::u16string> TableDecimalsItems();  // 2, 3
std::vector<std::u16string> TableRoundingItems();  // truncate, half up, none
// The three choices of mode 2's figures.
extern const char16_t kFirstFigureText[], kEveryFigureText[], kEveryAreaText[];
extern const char16_t kLargeHeightsText[];
// The dialog's message line when the attribute list could not be read.
extern const char16_t kListUnreadableText[];

class TForm1 {
public:
    enum class Mode { Dialog = 0, Points = 1, Lines = 2 };

    // Start-up sequence: paths, settings, the host's file, then the run mode
    // the first argument selects. A run mode measures right away; the dialog
    // mode leaves the form waiting for the user.
    Mode FormShow(const std::filesystem::path& exePath, const std::vector<std::u16string>& args);
    // Close sequence: on a confirmed run writes the attribute list (after the
    // dialog's OK only, when it changed), the settings file and the exchange
    // file, each independently of the others; always releases the exchange
    // object.
    void FormClose();

    void OpenDatFile();
    void SaveDatFile();

    // ---- Dialog: each handler works on `controls`; true means close the form.
    void FillDialog();
    bool Button1Click();  // OK: store the choices, confirm
    bool Button2Click();  // Cancel (also Escape)
    void Button3Click();  // register the outline group
    void Button4Click();  // recall into the outline group
    void Button5Click();  // register the dividing-line group
    void Button6Click();  // recall into the dividing-line group
    void Button7Click();  // delete the selected entry
    // The colour swatch: `chosen` is the colour dialog's answer, nothing when
    // the user cancelled it.
    void LabelCClick(const std::optional<int>& chosen);

    DialogControls controls;

    std::filesystem::path AppPath;         // the executable's folder
    std::filesystem::path DatFile;         // the executable's path with extension ".dat"
    std::filesystem::path TblFile;         // the same with ".tbl": the area table's settings
    TableSettings tableRead;               // as read: OK writes the file only when they change
    std::vector<std::u16string> listRead;  // as read: OK writes the list only when it changes
    // Files that are there but could not be read: a run never writes them
    // over with the defaults, and the dialog never writes over the list.
    bool datUnreadable = false, tblUnreadable = false, listUnreadable = false;
    // After FormClose: whether the exchange file got its answer, and why not.
    bool answered = true;
    std::string answerFailure;
    bool OKflag = false;
    bool closedByOK = false;  // the close follows the dialog's OK
    Settings settings;        // window position and DrawSettings
    std::unique_ptr<TJGdata> JG;

    std::filesystem::path TempFile() const { return ExchangeFilePath(AppPath); }
    std::filesystem::path ListFile() const { return AppPath / "mivo.lst"; }
};

// The first argument's run mode: 1 or 2, anything else the dialog.
TForm1::Mode ModeFromArguments(const std::vector<std::u16string>& args);
