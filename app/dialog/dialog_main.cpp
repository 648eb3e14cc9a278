// mivo-dialog: the settings dialog of mivo, started by mivo (which passes its
// own path) when it has no run-mode argument. Kept apart so that the run
// modes never load the user-interface toolkit.
//   mivo-dialog [--exe /path/to/mivo]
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
    if (argc >= 3 && std::strcmp(argv[1], "--exe") == 0) {
        exe = argv[2];
    } else {
        exe = mivo::ExecutablePath().parent_path() /
              "mivo";  // started on its own: the mivo beside it
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "mivo: no display for the settings dialog; nothing was changed\n");
        return 0;
    }

    DialogView::PrepareEnvironment();
    // The toolkit sees no arguments: none of ours is one of its options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromUtf16(dialog::WindowLayout().title));
    DialogView::PrepareFonts();

    TForm1 form;
    form.FormShow(exe, {});
    DialogView view(form);
    view.show();
    app.exec();
    return 0;
}
