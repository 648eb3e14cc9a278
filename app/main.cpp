// mivo: measures a polygon's area and centroid for the host CAD program.
//   mivo 1   measure the indicated points in JWC_TEMP.TXT
//   mivo 2   measure the selected lines in JWC_TEMP.TXT
//   mivo     settings dialog
#include <cstdio>
#include <exception>

#include "app/form.h"
#include "util/encoding.h"
#include "util/parallel.h"
#include "util/platform.h"

#ifdef _WIN32
#include "app/dialog/dialog_win32.h"
#endif

namespace {

int Run(const std::vector<std::u16string>& args, const std::filesystem::path& exe) {
    if (ModeFromArguments(args) == TForm1::Mode::Dialog) {
#ifdef _WIN32
        return RunWin32Dialog(exe, args);
#else
        // The dialog is a program of its own, so that the run modes never load
        // the toolkit: beside the executable, where the build and the install
        // put it. It gets mivo's path only: the toolkit must not see our
        // arguments as its options.
        mivo::ExecProgram(exe.parent_path() / "mivo-dialog", {"--exe", exe.native()});
        std::fprintf(
            stderr, "mivo: the settings dialog (mivo-dialog) was not found; nothing was changed\n");
        return 0;
#endif
    }
    mivo::GuardAgainstInterruption();
    mivo::KeepFreedMemory();
    TForm1 form;
    form.FormShow(exe, args);
    form.FormClose();
    // A settings file another program held (Windows) cost only itself: the
    // run went on without it, and it was left as it was.
    for (const auto& file : {form.DatFile, form.TblFile, form.ListFile()})
        if (mivo::HeldOut(file))
            std::fprintf(stderr,
                         "mivo: %s was held open by another program for more than 2 s; it was "
                         "left as it was\n",
                         file.filename().string().c_str());
    // Another program held the exchange file beyond the wait (Windows): what
    // was read or written cannot be trusted, so the run fails as one that
    // ended early.
    const std::filesystem::path exchange = ExchangeFilePath(exe.parent_path());
    if (mivo::HeldOut(exchange)) {
        mivo::RemoveFile(exchange);
        std::fprintf(stderr,
                     "mivo: JWC_TEMP.TXT was held open by another program for more than 2 s; "
                     "nothing was drawn\n");
        return 1;
    }
    // The host finds no answer: the run failed, and says why.
    if (!form.answered) {
        std::fprintf(stderr, "mivo: JWC_TEMP.TXT could not be written (%s); nothing was drawn\n",
                     form.answerFailure.empty() ? "unknown cause" : form.answerFailure.c_str());
        return 1;
    }
    return 0;
}

// Whatever ends a run early (memory running out, say), the host must not find
// its own input in the exchange file and execute it as commands: the file goes,
// as after a failed write.
int RunGuarded(const std::vector<std::u16string>& args, const std::filesystem::path& exe) {
    const char* what = "unknown error";
    try {
        return Run(args, exe);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    mivo::RemoveFile(ExchangeFilePath(exe.parent_path()));
    std::fprintf(stderr, "mivo: %s; nothing was drawn\n", what);
    return 1;
}

}  // namespace

#ifdef _WIN32
// The arguments arrive as UTF-16: a Japanese folder name survives any code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    std::filesystem::path exe = mivo::ExecutablePath();
    if (exe.empty()) exe = std::filesystem::absolute(argv[0]);
    const int code = RunGuarded(args, exe);
    mivo::SettleThreads();
    return code;
}
#else
int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8ToUtf16(argv[i]));
    std::filesystem::path exe = mivo::ExecutablePath();
    if (exe.empty()) exe = std::filesystem::absolute(argv[0]);
    const int code = RunGuarded(args, exe);
    mivo::SettleThreads();
    return code;
}
#endif
