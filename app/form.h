// The main form's logic, apart from any widgets: start-up, dispatch on the
// argument, and the close sequence that commits the results.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "exchange/JwwGaibu.h"

class TForm1 {
public:
    enum class Mode { Dialog = 0, Points = 1, Lines = 2 };

    // Start-up sequence: paths, settings, the host's file, then the run mode
    // the first argument selects. A run mode measures right away; the dialog
    // mode leaves the form waiting for the user.
    Mode FormShow(const std::filesystem::path& exePath, const std::vector<std::u16string>& args);
    // Close sequence: on a confirmed run writes the attribute list (after the
    // dialog's OK only), the settings file and the exchange file, each
    // independently of the others; always releases the exchange object.
    void FormClose();

    void OpenDatFile();
    void SaveDatFile();

    std::filesystem::path AppPath;  // the executable's folder
    std::filesystem::path DatFile;  // the executable's path with extension ".dat"
    bool OKflag = false;
    bool closedByOK = false;                  // the close follows the dialog's OK
    Settings settings;                        // window position and DrawSettings
    std::vector<std::u16string> attributeList;  // the dialog's registered sets
    std::unique_ptr<TJGdata> JG;

    std::filesystem::path TempFile() const { return AppPath / "JWC_TEMP.TXT"; }
    std::filesystem::path ListFile() const { return AppPath / "mivo.lst"; }
};

// The first argument's run mode: 1 or 2, anything else the dialog.
TForm1::Mode ModeFromArguments(const std::vector<std::u16string>& args);
