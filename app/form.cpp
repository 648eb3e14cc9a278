#include "app/form.h"

#include "measure/measure.h"
#include "util/text.h"

TForm1::Mode ModeFromArguments(const std::vector<std::u16string>& args) {
    int mode = args.empty() ? 0 : TextToInt(args[0]);
    if (mode == 1) return TForm1::Mode::Points;
    if (mode == 2) return TForm1::Mode::Lines;
    return TForm1::Mode::Dialog;
}

void TForm1::OpenDatFile() { settings = ReadSettings(DatFile); }

void TForm1::SaveDatFile() { WriteSettings(DatFile, settings); }

TForm1::Mode TForm1::FormShow(const std::filesystem::path& exePath,
                              const std::vector<std::u16string>& args) {
    AppPath = exePath.parent_path();
    DatFile = exePath;
    DatFile.replace_extension(".dat");
    OpenDatFile();
    OKflag = false;
    closedByOK = false;
    JG = std::make_unique<TJGdata>();
    JG->OpenTempFile(TempFile());
    JG->S_Init();
    Mode mode = ModeFromArguments(args);
    if (mode == Mode::Points || mode == Mode::Lines) {
        OKflag = true;
        if (mode == Mode::Points) {
            MeasurePoints(*JG, settings.draw);
        } else {
            MeasureLines(*JG, settings.draw);
        }
    } else {
        attributeList = ReadAttributeList(ListFile());
    }
    return mode;
}

void TForm1::FormClose() {
    if (OKflag && JG) {
        if (closedByOK) WriteAttributeList(ListFile(), attributeList);
        SaveDatFile();
        JG->SaveTempFile(TempFile());
    }
    JG.reset();
}
