// mivo-dialog: the settings dialog of mivo, started by mivo (which passes its
// own path) when it has no run-mode argument. Kept apart so that the run
// modes never load the user-interface toolkit.
//   mivo-dialog --exe /path/to/mivo [mivo's arguments]
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/dialog/dialog_view.h"
#include "app/form.h"
#include "util/encoding.h"
#include "util/platform.h"

int main(int argc, char** argv) {
    std::filesystem::path exe;
    int first = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--exe") == 0) {
        exe = argv[2];
        first = 3;
    } else {
        exe = ExecutablePath().parent_path() / "mivo";  // started on its own: the mivo beside it
    }
    std::vector<std::u16string> args;
    for (int i = first; i < argc; ++i) args.push_back(Utf8ToUtf16(argv[i]));

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "mivo: no display for the settings dialog; nothing was changed\n");
        return 0;
    }

    DialogView::PrepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mivo - 多角形面積重心"));
    DialogView::PrepareFonts();

    TForm1 form;
    if (form.FormShow(exe, args) != TForm1::Mode::Dialog) {  // a run mode after all
        form.FormClose();
        return 0;
    }
    DialogView view(form);
    view.show();
    app.exec();
    return 0;
}
