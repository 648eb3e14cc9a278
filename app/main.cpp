// mivo: measures a polygon's area and centroid for the host CAD program.
//   mivo 1   measure the indicated points in JWC_TEMP.TXT
//   mivo 2   measure the selected lines in JWC_TEMP.TXT
//   mivo     settings dialog
#include <cstdio>

#include "app/form.h"
#include "util/encoding.h"
#include "util/platform.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8ToUtf16(argv[i]));

    if (ModeFromArguments(args) == TForm1::Mode::Dialog) {
        std::fprintf(stderr, "mivo: the settings dialog is not available in this build\n");
        return 0;
    }
    std::filesystem::path exe = ExecutablePath();
    if (exe.empty()) exe = std::filesystem::absolute(argv[0]);
    TForm1 form;
    form.FormShow(exe, args);
    form.FormClose();
    return 0;
}
