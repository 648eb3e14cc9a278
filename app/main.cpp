// mivo: measures a polygon's area and centroid for the host CAD program.
//   mivo 1   measure the indicated points in JWC_TEMP.TXT
//   mivo 2   measure the selected lines in JWC_TEMP.TXT
//   mivo     settings dialog (the program mivo-dialog, started in its place)
#include <unistd.h>

#include <cstdio>

#include "app/form.h"
#include "util/encoding.h"
#include "util/platform.h"

namespace {

// Replaces this process with the dialog program, looked for beside the
// executable first and then where the build put it; returns only on failure.
void RunDialog(const std::filesystem::path& exe, int argc, char** argv) {
    std::vector<std::filesystem::path> candidates = {exe.parent_path() / "mivo-dialog"};
#ifdef MIVO_DIALOG_PATH
    candidates.emplace_back(MIVO_DIALOG_PATH);
#endif
    std::string exeArg = exe.string();
    for (const auto& dialog : candidates) {
        std::string path = dialog.string();
        std::vector<char*> args = {path.data(), const_cast<char*>("--exe"), exeArg.data()};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(path.c_str(), args.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8ToUtf16(argv[i]));
    std::filesystem::path exe = ExecutablePath();
    if (exe.empty()) exe = std::filesystem::absolute(argv[0]);

    if (ModeFromArguments(args) == TForm1::Mode::Dialog) {
        RunDialog(exe, argc, argv);
        std::fprintf(
            stderr, "mivo: the settings dialog (mivo-dialog) was not found; nothing was changed\n");
        return 0;
    }
    TForm1 form;
    form.FormShow(exe, args);
    form.FormClose();
    return 0;
}
