// The real executable run as the host runs it: copied into a folder beside
// JWC_TEMP.TXT and started with the argument.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/cell_figures.h"
#include "tests/curved_figures.h"
#include "tests/divisions.h"
#include "tests/plan_figures.h"
#include "tests/region_figures.h"
#include "tests/test_util.h"
#include "util/platform.h"
#include "util/text.h"
#include "util/textfile.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kSquarePoints = "hp1 0 0\r\nhp2 10 0\r\nhp3 10 10\r\nhp4 0 10\r\n";
const std::string kSquareLines = "0 0 10 0\r\n10 10 10 0\r\n0 10 10 10\r\n0 0 0 10\r\n";
const std::string kSquareOut =
    "lc1\r\nlt1\r\n0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\n0 10 10 0\r\npn1\r\n"
    "pt 3.33333333333333 3.33333333333333 1 0 -4\r\npt 6.66666666666667 6.66666666666667 1 0 -4\r\n"
    "pt 5 5 1 0 -6\r\ncn\"$\r\ncn1\r\ncc0\r\nch 5 5 1 0 \"100.0000mm^u2\r\n";

#ifdef _WIN32
const std::string kExeName = "mivo.exe";
#else
const std::string kExeName = "mivo";
#endif

// The executable under test: the build's, or MIVO_E2E_EXE; MIVO_E2E_WRAPPER
// (for example valgrind with its options) runs it.
std::string ExecutableUnderTest() {
    const char* e = std::getenv("MIVO_E2E_EXE");
    return e && *e ? e : MIVO_EXE;
}

std::vector<std::string> Wrapper() {
    std::vector<std::string> words;
    if (const char* w = std::getenv("MIVO_E2E_WRAPPER")) {
        std::string word;
        for (const char* p = w;; ++p) {
            if (*p == ' ' || *p == 0) {
                if (!word.empty()) words.push_back(word);
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
    }
    return words;
}

// Every test's child sees the same regional settings, whatever the machine's.
const std::vector<std::string> kPinnedLocale = {"LANG=C.UTF-8", "LC_ALL=", "LC_NUMERIC="};

// A host folder holding a copy of the executable.
class HostFolder {
public:
    explicit HostFolder(const std::filesystem::path& folder = {}) : folder_(folder) {
        if (!folder_.empty()) std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(ExecutableUnderTest(), exe());
    }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }
#ifdef MIVO_HAS_DIALOG
    // The settings dialog's program beside the executable, as installed.
    void CopyDialog() const { std::filesystem::copy_file(MIVO_DIALOG_EXE, path() / "mivo-dialog"); }
#endif
    const std::filesystem::path& path() const { return folder_.empty() ? dir_.path() : folder_; }
    std::filesystem::path exe() const { return path() / kExeName; }

    // Starts the copy with the arguments, in an environment without the
    // variables named in `unset` and with `extra` added.
    mivo::ChildProcess Start(std::vector<std::string> args, std::vector<std::string> extra = {},
                             std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY",
                                                               "QT_QPA_PLATFORM"},
                             std::vector<std::string> words = Wrapper()) const {
        std::filesystem::path program = exe();
        if (!words.empty()) {
            program = words.front();
            words.erase(words.begin());
            words.push_back(exe().string());
        }
        for (auto& a : args) words.push_back(a);
        std::vector<std::string> env;
        for (auto& var : mivo::CurrentEnvironment()) {
            bool drop = false;
            for (auto& u : unset) drop = drop || var.rfind(u + "=", 0) == 0;
            for (auto& x : kPinnedLocale)
                drop = drop || var.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
            if (!drop) env.push_back(var);
        }
        for (auto& x : kPinnedLocale)
            if (x.back() != '=') env.push_back(x);
        for (auto& x : extra) env.push_back(x);
        return mivo::StartProgram(program, words, env);
    }
    // Runs the copy with the arguments; the exit code, or -1 when it did not exit.
    int Run(std::vector<std::string> args) const {
        mivo::ChildProcess child = Start(std::move(args));
        return mivo::WaitProgram(child);
    }
#ifndef _WIN32
    // Runs the copy (under a shell's resource limit when given); its exit
    // code and what it wrote on stderr.
    std::pair<int, std::string> RunCapturing(std::vector<std::string> args,
                                             const std::string& limit = "") const {
        const std::string err = path().string() + ".stderr";
        const std::string run = "exec \"$0\" \"$@\" 2>\"$MIVO_E2E_STDERR\"";
        mivo::ChildProcess child =
            Start(std::move(args), {"MIVO_E2E_STDERR=" + err}, {},
                  {"/bin/sh", "-c", limit.empty() ? run : "ulimit " + limit + " && " + run});
        const int code = mivo::WaitProgram(child);
        std::string text = ReadBytes(err);
        std::filesystem::remove(err);
        return {code, text};
    }
#endif
    // Runs the copy under a POSIX shell's resource limit ("-v 6000", "-f 2").
    mivo::ChildProcess StartLimited(const std::string& limit, std::vector<std::string> args) const {
        return Start(std::move(args), {}, {},
                     {"/bin/sh", "-c", "ulimit " + limit + " && exec \"$0\" \"$@\""});
    }
    std::string Temp() const { return ReadBytes(path() / "JWC_TEMP.TXT"); }
    void SetTemp(const std::string& bytes) const { WriteBytes(path() / "JWC_TEMP.TXT", bytes); }
    int FileCount() const {
        return int(std::distance(std::filesystem::directory_iterator(path()), {}));
    }

    // Files other than the ones named: leftovers such as temporary files.
    std::vector<std::string> Others(std::initializer_list<const char*> known) const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path())) {
            std::string name = e.path().filename().string();
            bool isKnown = name == kExeName;
            for (auto k : known) isKnown = isKnown || name == k;
            if (!isKnown) out.push_back(name);
        }
        return out;
    }

private:
    TempDir dir_;
    std::filesystem::path folder_;
};

#ifndef _WIN32
// n points of a wavy closed outline, as indicated points or as lines.
std::string WavyPoints(int n) {
    std::string points;
    for (int i = 1; i <= n; ++i)
        points += "hp" + std::to_string(i) + " " + std::to_string(1000 * std::cos(i * 0.0634)) +
                  " " + std::to_string(1000 * std::sin(i * 0.0634) * (i % 2 ? 1 : 0.8)) + "\r\n";
    return points;
}
std::string CircleLines(int n) {
    std::string lines;
    const double pi = std::acos(-1.0);
    auto pt = [&](int i) {
        return std::to_string(1000 * std::cos(2 * pi * i / n)) + " " +
               std::to_string(1000 * std::sin(2 * pi * i / n));
    };
    for (int k = 0; k < n; ++k) lines += pt(k) + " " + pt(k + 1) + "\r\n";
    return lines;
}
#endif

const std::string kDefaultSettings =
    kBom + "50\r\n50\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n";

}  // namespace

TEST(EndToEnd, SquareInBothModesAndEncodings) {
    struct Case {
        std::string input, arg, output;
    } cases[] = {
        {kSquarePoints, "1", kSquareOut},
        {kBom + kSquarePoints, "1", kBom + kSquareOut},
        {kSquareLines, "2", "lc1\r\nlt1\r\n" + kSquareOut.substr(kSquareOut.find("0 10 10 0"))},
        {kBom + kSquareLines, "2",
         kBom + "lc1\r\nlt1\r\n" + kSquareOut.substr(kSquareOut.find("0 10 10 0"))},
        {kSquarePoints, "01", kSquareOut},  // the integer syntax allows a leading zero
    };
    for (auto& c : cases) {
        HostFolder host;
        host.SetTemp(c.input);
        ASSERT_EQ(host.Run({c.arg}), 0);
        EXPECT_EQ(host.Temp(), c.output) << c.arg;
        EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
        EXPECT_EQ(host.FileCount(), 3);  // mivo, mivo.dat, JWC_TEMP.TXT: no list file, no leftovers
    }
}

TEST(EndToEnd, OnlyTheFirstArgumentCounts) {
    HostFolder host;
    host.SetTemp(kSquarePoints + kSquareLines);
    ASSERT_EQ(host.Run({"2", "1"}), 0);
    EXPECT_EQ(host.Temp().substr(0, 19), "lc1\r\nlt1\r\n0 10 10 0");
}

TEST(EndToEnd, Messages) {
    struct Case {
        std::string input, arg, output;
    } cases[] = {
        {"hp1 0 0\r\nhp2 10 0\r\n", "1", "h#最低３点以上指定して下さい。"},
        {"hp1 0 0\r\nhp2 5 5\r\nhp3 10 10\r\n", "1", "h#最低３点以上指定して下さい。"},
        {"hp1 0 0\r\nhp2 10 10\r\nhp3 10 0\r\nhp4 0 10\r\n", "1",
         "h#自己交差しています。再指定して下さい。"},
        {"hp1 0 0\r\n", "2", "h#線を選択して下さい。"},
        {"0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n", "2", "h#閉図形を選択して下さい。"},
        // Numbers the area or the drawing scale would take beyond the finite.
        {"hp1 0 0\r\nhp2 2e154 0\r\nhp3 2e154 2e154\r\nhp4 0 2e154\r\n", "1",
         "h#数値が大きすぎて計算できません。"},
        {"hs 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 1e-300 "
         "1e-300 1e-300 1e-300 1e-300\r\nbz\r\n0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n0 10 0 "
         "0\r\n",
         "2", "h#数値が大きすぎて計算できません。"},
    };
    for (auto& c : cases) {
        for (bool bom : {false, true}) {
            HostFolder host;
            host.SetTemp((bom ? kBom : "") + c.input);
            ASSERT_EQ(host.Run({c.arg}), 0);
            std::string expected =
                bom ? kBom + c.output + "\r\n"
                    : mivo::EncodeLines(std::vector<std::u16string>{U16(c.output)}, false);
            EXPECT_EQ(host.Temp(), expected) << c.output;
        }
    }
}

TEST(EndToEnd, WithoutAnExchangeFile) {
    HostFolder host;
    ASSERT_EQ(host.Run({"1"}), 0);
    // A file that was not read is written in the ANSI code page.
    EXPECT_EQ(
        host.Temp(),
        mivo::EncodeLines(std::vector<std::u16string>{u"h#最低３点以上指定して下さい。"}, false));
}

TEST(EndToEnd, SettingsFileOptionsAndRewrite) {
    HostFolder host;
    // Solids first, no dividing lines, no triangle marks, colours mapped; a
    // fourteen-line file whose extra lines are dropped on rewrite.
    WriteBytes(
        host / "mivo.dat",
        kBom +
            "100\r\n200\r\n10\r\n19\r\n20\r\n3\r\n2\r\n-1\r\n1\r\nTRUE\r\n○\r\n255\r\nx\r\ny\r\n");
    WriteBytes(host / "mivo.lst", "C=1 L=2 W=3\r\n");
    host.SetTemp("lw5\r\n" + kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(
        host.Temp(),
        "lc10 255\r\nsl 0 10 0 0 10 0\r\nsl 10 0 10 10 0 10\r\nlc101\r\nlt31\r\nlw20\r\n0 0 10 "
        "0\r\n"
        "10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\npn101\r\npt 5 5 1 0 -6\r\ncn\"$\r\ncn1\r\ncc0\r\n"
        "ch 5 5 1 0 \"100.0000mm^u2\r\n");
    EXPECT_EQ(ReadBytes(host / "mivo.dat"),
              kBom + "100\r\n200\r\n10\r\n19\r\n20\r\n3\r\n2\r\n-1\r\n1\r\n1\r\n1\r\n255\r\n");
    EXPECT_EQ(ReadBytes(host / "mivo.lst"), "C=1 L=2 W=3\r\n");  // run modes never touch it
}

// The separators the child formats the area with: the pinned C locale on
// POSIX, the user's regional settings (the same as this process's) on Windows.
mivo::NumberSeparators ChildSeparators() {
#ifdef _WIN32
    return mivo::RegionalSeparators();
#else
    return {u'.', 0};
#endif
}

std::string AreaText(double area, mivo::NumberSeparators sep) {
    return U8(FormatFixed(area, 4, sep)) + "mm^u2";
}

TEST(EndToEnd, ScalesWithAndWithoutTheDrawingSizeFlag) {
    const std::string hs =
        "hs 100 50 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n";
    const std::string lines = "lg1\r\n0 0 50 0\r\n50 0 50 50\r\n50 50 0 50\r\n0 50 0 0\r\n";
    HostFolder host;
    host.SetTemp(hs + lines);
    ASSERT_EQ(host.Run({"2"}), 0);
    EXPECT_NE(host.Temp().find("ch 50 50 1 0 \"" + AreaText(10000, ChildSeparators())),
              std::string::npos)
        << host.Temp();
    host.SetTemp(hs + "bz\r\n" + lines);
    ASSERT_EQ(host.Run({"2"}), 0);
    EXPECT_NE(host.Temp().find("ch 0.5 0.5 1 0 \"1.0000mm^u2"), std::string::npos) << host.Temp();
}

#ifndef _WIN32
// The area text takes the regional separators of the user's locale.
TEST(EndToEnd, AreaTextInTheUsersNumberFormat) {
    HostFolder host;
    host.SetTemp("hp1 0 0\r\nhp2 100 0\r\nhp3 100 100\r\nhp4 0 100\r\n");
    mivo::ChildProcess child = host.Start({"1"}, {"LC_ALL=ja_JP.UTF-8"});
    ASSERT_EQ(mivo::WaitProgram(child), 0);
    EXPECT_NE(host.Temp().find("\"10,000.0000mm^u2\r\n"), std::string::npos) << host.Temp();
    // A locale that cannot be opened gives the C locale's format: no grouping.
    host.SetTemp("hp1 0 0\r\nhp2 100 0\r\nhp3 100 100\r\nhp4 0 100\r\n");
    child = host.Start({"1"}, {"LC_ALL=xx_NO.UTF-8"});
    ASSERT_EQ(mivo::WaitProgram(child), 0);
    EXPECT_NE(host.Temp().find("\"10000.0000mm^u2\r\n"), std::string::npos) << host.Temp();
}
#endif

// Without a display the dialog cannot open: nothing is written.
TEST(EndToEnd, DialogWithoutDisplayWritesNothing) {
    for (std::string arg : {"3", "abc", "1.0", ""}) {
        HostFolder host;
        host.SetTemp(kSquarePoints);
        std::vector<std::string> args;
        if (!arg.empty()) args.push_back(arg);
        ASSERT_EQ(host.Run(args), 0);
        EXPECT_EQ(host.Temp(), kSquarePoints);
        EXPECT_EQ(host.FileCount(), 2);
    }
}

#ifndef _WIN32
namespace {

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// An X server of its own for a test, when the machine has Xvfb.
class XServer {
public:
    XServer() {
        if (!std::filesystem::exists("/usr/bin/Xvfb") ||
            !std::filesystem::exists("/usr/bin/xdotool"))
            return;
        // A number no other server holds (a killed one leaves its lock behind).
        number_ = 50 + ::getpid() % 400;
        while (std::filesystem::exists("/tmp/.X" + std::to_string(number_) + "-lock")) ++number_;
        server_ = mivo::StartProgram("/usr/bin/Xvfb", {display(), "-screen", "0", "1024x768x24"});
        for (int k = 0; k < 100 && ok(); ++k) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number_))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~XServer() {
        // Terminated, not killed: the server removes its socket and lock file.
        if (ok()) ::kill(pid_t(server_.id), SIGTERM), mivo::WaitProgram(server_);
    }
    bool ok() const { return server_.handle > 0; }
    std::string display() const { return ":" + std::to_string(number_); }

private:
    mivo::ChildProcess server_;
    int number_ = 0;
};

}  // namespace
#endif

// The real executable without an argument opens the dialog in a real window;
// the window system's close request closes it and leaves every file as it was.
TEST(EndToEnd, DialogClosedByTheWindowSystemWritesNothing) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "the Windows dialog has its own test on Xvfb (Win32Dialog.UnderWineInARealXServer)";
#else
#if !defined(MIVO_HAS_DIALOG)
    GTEST_SKIP() << "built without the settings dialog (MIVO_WITH_QT=OFF or no Qt 6)";
#endif
    XServer x;
    if (!x.ok()) GTEST_SKIP() << "no Xvfb and xdotool";
    HostFolder host;
    host.CopyDialog();
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", "7\r\n");
    auto started = std::chrono::steady_clock::now();
    // Any argument but 1 or 2 opens the dialog; the toolkit sees none of them
    // ("-reverse" would mirror the window).
    mivo::ChildProcess child = host.Start({"x", "-reverse"}, {"DISPLAY=" + x.display()});
    ASSERT_GT(child.id, 0);
    std::string window =
        Output("DISPLAY=" + x.display() + " timeout 20 xdotool search --sync --onlyvisible --pid " +
               std::to_string(child.id) + " 2>/dev/null | head -n 1");
    auto shown = std::chrono::steady_clock::now();
    ASSERT_FALSE(window.empty());
    std::string cmdline = ReadBytes("/proc/" + std::to_string(child.id) + "/cmdline");
    EXPECT_EQ(cmdline.find("-reverse"), std::string::npos) << cmdline;
    std::printf("dialog window visible after %.0f ms\n",
                std::chrono::duration<double, std::milli>(shown - started).count());
    EXPECT_EQ(Output("DISPLAY=" + x.display() + " xdotool getwindowname " + window),
              "mivo - 多角形面積重心\n");
    // A close request that arrives while the window is still being set up may
    // be missed: ask again until the program has ended.
    std::string close = "DISPLAY=" + x.display() +
                        " python3 " MIVO_SOURCE_DIR "/tests/tools/close_window.py " + window;
    int code = -2;
    for (int k = 0; k < 50 && (code = mivo::WaitProgram(child, 0)) == -2; ++k) {
        if (std::system(close.c_str()) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (code == -2 && (code = mivo::WaitProgram(child, 1000)) == -2)
        mivo::KillProgram(child), mivo::WaitProgram(child);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(host.Temp(), kSquarePoints);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), "7\r\n");
    EXPECT_EQ(host.FileCount(), 4);  // mivo, mivo-dialog and the two files as they were
#endif
}

// ---- Faults: in every case the program ends by itself, leaves no temporary
// or partly written file, and the settings file is either the new one or the
// old one. It exits with 0 when the host's file got its answer, and with 1
// and one line on stderr naming the cause when it could not.

TEST(Faults, ExchangeFileIsAFolder) {
    HostFolder host;
    std::filesystem::create_directory(host / "JWC_TEMP.TXT");
    ASSERT_EQ(host.Run({"1"}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
}

TEST(Faults, ExchangeFileIsReadOnly) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    MakeReadOnly(host / "JWC_TEMP.TXT");
#ifdef _WIN32
    ASSERT_EQ(host.Run({"1"}), 1);
#else
    const auto [code, err] = host.RunCapturing({"1"});
    ASSERT_EQ(code, 1);
    EXPECT_EQ(err,
              "mivo: JWC_TEMP.TXT could not be written (the file is read-only); "
              "nothing was drawn\n");
#endif
    // It cannot be replaced; the host must not run its own input as commands.
    EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"mivo.dat"}), std::vector<std::string>{});
}

// The child drops to the user "nobody" when running as root: permissions
// bind only an unprivileged user.
TEST(Faults, ReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP()
        << "needs POSIX permissions and another user: Windows folders have no read-only bit";
#else
    TempDir top;
    ::chmod(top.path().c_str(), 0755);
    HostFolder host(top / "host");
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", "60\r\n");
    ::chmod((host / "JWC_TEMP.TXT").c_str(), 0666);
    ::chmod((host / "mivo.dat").c_str(), 0444);
    ::chmod(host.path().c_str(), 0555);
    ::chmod(host.exe().c_str(), 0755);
    const bool root = ::geteuid() == 0;
    if (root && !std::filesystem::exists("/usr/sbin/runuser")) {
        ::chmod(host.path().c_str(), 0755);
        GTEST_SKIP() << "cannot run as an unprivileged user without runuser";
    }
    mivo::ChildProcess child =
        root ? mivo::StartProgram("/usr/sbin/runuser",
                                  {"-u", "nobody", "--", host.exe().string(), "1"},
                                  mivo::CurrentEnvironment())
             : host.Start({"1"});
    int code = mivo::WaitProgram(child);
    ::chmod(host.path().c_str(), 0755);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(host.Temp(), kSquareOut);                 // written in place
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), "60\r\n");  // read-only: the old one
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});

    // An in-place write that fails partway (here at the file-size limit)
    // leaves the file empty: never a command list cut off mid-record.
    host.SetTemp(WavyPoints(99));
    ::chmod(host.path().c_str(), 0555);
    const std::string limited = "ulimit -f 2 && exec \"$0\" 1";
    child = root ? mivo::StartProgram(
                       "/usr/sbin/runuser",
                       {"-u", "nobody", "--", "/bin/sh", "-c", limited, host.exe().string()},
                       mivo::CurrentEnvironment())
                 : host.StartLimited("-f 2", {"1"});
    code = mivo::WaitProgram(child);
    ::chmod(host.path().c_str(), 0755);
    ASSERT_EQ(code, 1);  // no answer for the host
    EXPECT_EQ(host.Temp(), "");
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
#endif
}

TEST(Faults, DiskFull) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a tmpfs mount, which a Windows program cannot make";
#else
    TempDir top;
    auto mnt = top / "disk";
    std::filesystem::create_directory(mnt);
    auto exeSize = std::filesystem::file_size(ExecutableUnderTest());
    std::string options = "size=" + std::to_string(exeSize + 256 * 1024);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs";
    {
        HostFolder host(mnt);
        host.SetTemp(WavyPoints(99));
        WriteBytes(host / "mivo.dat", "60\r\n");
        // Fill the disk but for a little room: the output cannot fit.
        struct statvfs fs;
        ::statvfs(mnt.c_str(), &fs);
        long long room = (long long)fs.f_bavail * (long long)fs.f_bsize;
        WriteBytes(host / "filler", std::string(size_t(std::max(0LL, room - 4096)), 'x'));
        const auto [code, err] = host.RunCapturing({"1"});
        ASSERT_EQ(code, 1);
        EXPECT_EQ(err,
                  "mivo: JWC_TEMP.TXT could not be written (the disk is full); "
                  "nothing was drawn\n");
        EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));  // never half a file
        std::string dat = ReadBytes(host / "mivo.dat");
        EXPECT_TRUE(dat == "60\r\n" ||
                    dat ==
                        "\xEF\xBB\xBF"
                        "60\r\n50\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n")
            << dat;
        EXPECT_EQ(host.Others({"mivo.dat", "filler"}), std::vector<std::string>{});
    }
    ::umount(mnt.c_str());
#endif
}

#ifndef _WIN32
// Pipes in the places of the settings file and the attribute list are not
// read (a pipe would never end): the run goes on with the defaults.
TEST(Faults, SettingsFilesArePipes) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(::mkfifo((host / "mivo.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((host / "mivo.lst").c_str(), 0600), 0);
    mivo::ChildProcess child = host.Start({"1"});
    int code = mivo::WaitProgram(child, 20000);
    if (code == -2) mivo::KillProgram(child), mivo::WaitProgram(child);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
}
#endif

#ifndef _WIN32
// The static executable needs nothing from the system at run time: in an
// empty root (no character-set modules, no locale files, no /proc) it still
// writes the Japanese message in code page 932.
TEST(EndToEnd, NeedsNoRunTimeModules) {
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/chroot"))
        GTEST_SKIP() << "needs root and chroot";
    HostFolder host;
    host.SetTemp("hp1 0 0\r\n");
    mivo::ChildProcess child =
        mivo::StartProgram("/usr/sbin/chroot", {host.path().string(), "/" + kExeName, "1"},
                           {"LANG=ja_JP.UTF-8", "PATH=/"});
    int code = mivo::WaitProgram(child);
    if (code == 127) GTEST_SKIP() << "not a static executable";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(
        host.Temp(),
        mivo::EncodeLines(std::vector<std::u16string>{u"h#最低３点以上指定して下さい。"}, false));
}
#endif

// The area table from mivo.tbl, in both modes: after the usual output (which
// stays as it was), in code page 932 or UTF-8 as the host's file was.
TEST(EndToEnd, AreaTableInBothModes) {
    const std::string plan =
        "hp1 0 0\r\nhp2 10000 0\r\nhp3 10000 4000\r\nhp4 4000 4000\r\n"
        "hp5 4000 8000\r\nhp6 0 8000\r\n";
    const std::string lines =
        "0 0 10000 0\r\n10000 0 10000 4000\r\n10000 4000 4000 4000\r\n"
        "4000 4000 4000 8000\r\n4000 8000 0 8000\r\n0 8000 0 0\r\n";
    struct Case {
        std::string input, arg, tbl;
        std::vector<std::u16string> expected;  // lines that must follow the usual output
    } cases[] = {
        {plan,
         "1",
         "1\r\n3\r\n0\r\n2\r\n",
         {u"\"倍面積合計", u"\"111.993336", u"\"55.99m^u2", u"\"①"}},
        {lines,
         "2",
         "1\r\n3\r\n1\r\n2\r\n",
         {u"\"111.993336", u"\"面積（四捨五入）", u"\"56.00m^u2"}},
        {lines,
         "2",
         "2\r\n2\r\n2\r\n2\r\n",
         {u"\"X(Yn+1－Yn－1)", u"\"112.0000", u"\"56.0000m^u2"}},
    };
    for (auto& c : cases) {
        for (bool bom : {false, true}) {
            HostFolder plain, table;
            plain.SetTemp((bom ? kBom : "") + c.input);
            table.SetTemp((bom ? kBom : "") + c.input);
            WriteBytes(table / "mivo.tbl", kBom + c.tbl);
            ASSERT_EQ(plain.Run({c.arg}), 0);
            ASSERT_EQ(table.Run({c.arg}), 0);
            const std::string before = plain.Temp(), after = table.Temp();
            ASSERT_GT(after.size(), before.size());
            EXPECT_EQ(after.substr(0, before.size()), before) << c.tbl;
            const std::string added = after.substr(before.size());
            for (const auto& e : c.expected) {
                const std::string line = mivo::EncodeLines(std::vector<std::u16string>{e}, bom);
                EXPECT_NE(added.find(line.substr(bom ? 3 : 0)), std::string::npos)
                    << U8(e) << " " << c.tbl;
            }
            EXPECT_EQ(ReadBytes(table / "mivo.tbl"), kBom + c.tbl);  // a run never writes it
        }
    }
}

// ---- Runs that end early: the host never finds its own input again, nor a
// temporary file.

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// Memory runs out: the run ends with 1 and one line on stderr, and the
// exchange file goes as after a failed write. (The address sanitizer cannot
// run under an address-space limit.)
TEST(Interrupted, MemoryRunsOut) {
    HostFolder host;
    host.SetTemp(CircleLines(20000));
    mivo::ChildProcess child = host.StartLimited("-v 6000", {"2"});
    EXPECT_EQ(mivo::WaitProgram(child), 1);
    EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"mivo.dat"}), std::vector<std::string>{});
}
#endif

#ifndef _WIN32
// A write beyond the file-size limit fails like a full disk, instead of
// ending the program between the temporary file and its renaming.
TEST(Interrupted, FileSizeLimit) {
    HostFolder host;
    host.SetTemp(WavyPoints(99));
    const auto [code, err] = host.RunCapturing({"1"}, "-f 2");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err,
              "mivo: JWC_TEMP.TXT could not be written (the file is larger than allowed); "
              "nothing was drawn\n");
    EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"mivo.dat"}), std::vector<std::string>{});
}

// Ended by the user in the middle of a long run: once the input has been
// read, the exchange file is empty, so that the host draws nothing.
TEST(Interrupted, TerminatedDuringTheMeasurement) {
    HostFolder host;
    host.SetTemp(CircleLines(50000));
    mivo::ChildProcess child = host.Start({"2"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (std::filesystem::file_size(host / "JWC_TEMP.TXT", ec) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid_t(child.id), SIGTERM);
    EXPECT_EQ(mivo::WaitProgram(child), -1);  // ended by the signal
    EXPECT_EQ(host.Temp(), "");
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}
#endif

#ifdef _WIN32
// The host still holds the exchange file open without sharing: it can be
// neither read, replaced nor deleted, so after waiting for it the run fails,
// the file stays as the host wrote it, and no temporary file is left.
TEST(Faults, ExchangeFileHeldOpenWithoutSharing) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    HANDLE held = ::CreateFileW((host / "JWC_TEMP.TXT").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int code = host.Run({"1"});
    ::CloseHandle(held);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(host.Temp(), kSquarePoints);
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}

// A virus scanner (the helper) holds the freshly written exchange file,
// reading and sharing reading only. Let go after 300 ms, the run waits for it
// and succeeds; never let go, the run gives up after its 2 s and fails.
TEST(Faults, ExchangeFileHeldByAScanner) {
    for (int holdMs : {300, -1}) {
        HostFolder host;
        host.SetTemp(kSquarePoints);
        const auto file = host / "JWC_TEMP.TXT";
        mivo::ChildProcess holder =
            mivo::StartProgram(MIVO_HOLD_FILE, {file.string(), std::to_string(holdMs)});
        const auto marker = host / "JWC_TEMP.TXT.held";
        for (int k = 0; k < 1000 && !std::filesystem::exists(marker); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(marker)) << holdMs;
        const auto start = std::chrono::steady_clock::now();
        const int code = host.Run({"1"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (holdMs < 0) mivo::KillProgram(holder);
        mivo::WaitProgram(holder, 10000);
        if (holdMs > 0) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(host.Temp(), kSquareOut);
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_GE(seconds, 1.9);
            EXPECT_LT(seconds, 6.0);  // the budget, and wine's slow process start
        }
        EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat", "JWC_TEMP.TXT.held"}),
                  std::vector<std::string>{})
            << holdMs;
    }
}

// Held settings files, a scanner on the temporary file, a run ended by force
// while it waits. Each row: what is held or done, then the exit code, the
// host's file, the settings file and the files left in the folder.
TEST(Faults, HeldFilesAndScanners) {
    const std::string custom =
        "\xEF\xBB\xBF"
        "60\r\n50\r\n3\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n";
    const std::string table =
        "\xEF\xBB\xBF"
        "1\r\n3\r\n0\r\n2\r\n0\r\n";
    auto waitFor = [](const std::filesystem::path& marker) {
        for (int k = 0; k < 1000 && !std::filesystem::exists(marker); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(marker);
    };
    enum class Row { kHeldDat, kHeldTbl, kScannerWhileHostHeld, kKilledWhileWaiting };
    for (Row row :
         {Row::kHeldDat, Row::kHeldTbl, Row::kScannerWhileHostHeld, Row::kKilledWhileWaiting}) {
        SCOPED_TRACE(int(row));
        HostFolder host;
        host.SetTemp(kSquarePoints);
        WriteBytes(host / "mivo.dat", custom);
        WriteBytes(host / "mivo.tbl", table);
        std::vector<mivo::ChildProcess> helpers;
        auto hold = [&](const std::string& name, int ms, bool exclusive = false) {
            std::vector<std::string> args = {(host / name).string(), std::to_string(ms)};
            if (exclusive) args.push_back("exclusive");
            helpers.push_back(mivo::StartProgram(MIVO_HOLD_FILE, args));
            return waitFor(host / (name + ".held"));
        };
        int code = -1;
        std::string dat = custom;  // the settings file expected afterwards
        switch (row) {
            case Row::kHeldDat:  // a backup client: longer than the wait
                ASSERT_TRUE(hold("mivo.dat", 4000, true));
                code = host.Run({"1"});
                break;
            case Row::kHeldTbl:
                ASSERT_TRUE(hold("mivo.tbl", 4000, true));
                code = host.Run({"1"});
                break;
            case Row::kScannerWhileHostHeld:
                // The host's file held for 1 s, and a scanner on every new
                // temporary file for 300 ms: both let go within the waits.
                std::filesystem::remove(host / "mivo.dat");
                dat = kDefaultSettings;
                helpers.push_back(
                    mivo::StartProgram(MIVO_HOLD_FILE, {"--new", host.path().string(), "300"}));
                ASSERT_TRUE(waitFor(host / "watching.held"));
                ASSERT_TRUE(hold("JWC_TEMP.TXT", 1000));
                code = host.Run({"1"});
                break;
            case Row::kKilledWhileWaiting: {
                // Killed while it waits for the held host's file, its
                // temporary file is left; the next run clears it.
                ASSERT_TRUE(hold("JWC_TEMP.TXT", -1));
                mivo::ChildProcess run = host.Start({"1"});
                bool left = false;
                for (int k = 0; k < 500 && !left; ++k) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    for (const auto& name :
                         host.Others({"JWC_TEMP.TXT", "mivo.dat", "mivo.tbl", "JWC_TEMP.TXT.held"}))
                        left = left || name.rfind("~mivo-", 0) == 0;
                }
                ASSERT_TRUE(left);
                mivo::KillProgram(run);
                mivo::WaitProgram(run, 10000);
                mivo::KillProgram(helpers.back());
                mivo::WaitProgram(helpers.back(), 10000);
                helpers.pop_back();
                std::filesystem::remove(host / "JWC_TEMP.TXT.held");
                host.SetTemp(kSquarePoints);
                code = host.Run({"1"});
                break;
            }
        }
        for (auto& h : helpers) mivo::KillProgram(h), mivo::WaitProgram(h, 10000);
        EXPECT_EQ(code, 0);
        // The answer of a run with nothing held, where a held settings file
        // stands for nothing: its defaults.
        HostFolder reference;
        reference.SetTemp(kSquarePoints);
        if (row != Row::kHeldDat && row != Row::kScannerWhileHostHeld)
            WriteBytes(reference / "mivo.dat", custom);
        if (row != Row::kHeldTbl) WriteBytes(reference / "mivo.tbl", table);
        ASSERT_EQ(reference.Run({"1"}), 0);
        EXPECT_EQ(host.Temp(), reference.Temp());
        EXPECT_EQ(ReadBytes(host / "mivo.dat"), dat);
        EXPECT_EQ(ReadBytes(host / "mivo.tbl"), table);
        std::vector<std::string> left;
        for (const auto& name : host.Others({"JWC_TEMP.TXT", "mivo.dat", "mivo.tbl"}))
            if (name.find(".held") == std::string::npos) left.push_back(name);
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// A program that reads the exchange file with full sharing keeps it from being
// replaced, but not from being written: it gets the new content in place.
TEST(Faults, WritesInPlaceAFileOpenWithSharing) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    HANDLE reader = ::CreateFileW((host / "JWC_TEMP.TXT").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    int code = host.Run({"1"});
    ::CloseHandle(reader);
    EXPECT_EQ(code, 0);
    std::string out = host.Temp();
    EXPECT_EQ(out, kSquareOut);
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}
#endif

// A run ended by force leaves its temporary file ("~mivo-PID-N.tmp"); the
// next run removes it once that process has ended. A running process's file
// and every other file stay.
TEST(Faults, LeftoversOfEndedRunsAreCleared) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    // An ended process: the copy itself, run once.
    mivo::ChildProcess ended = host.Start({"1"});
    ASSERT_EQ(mivo::WaitProgram(ended), 0);
    const std::string gone = "~mivo-" + std::to_string(ended.id) + "-0.tmp";
#ifdef _WIN32
    const std::string alive = "~mivo-" + std::to_string(::GetCurrentProcessId()) + "-3.tmp";
#else
    const std::string alive = "~mivo-" + std::to_string(::getpid()) + "-3.tmp";
#endif
    const std::vector<std::string> kept = {alive, "~mivo-12x-0.tmp", "~abcdef", "~mivo-1-0.txt"};
    WriteBytes(host / gone, "half a file");
    for (const auto& name : kept) WriteBytes(host / name, "another's");
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
    EXPECT_FALSE(std::filesystem::exists(host / gone));
    for (const auto& name : kept) EXPECT_EQ(ReadBytes(host / name), "another's") << name;
}

TEST(Faults, FolderWithBlanksAndJapanese) {
    TempDir top;
    HostFolder host(top / "host folder" / std::filesystem::path(u8"図面 データ"));
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
}

// POSIX: the exchange file's path a few bytes short of PATH_MAX. Windows: the
// longest folder a program can be started from (its path just under the 260
// characters of MAX_PATH), so that the exchange file's path is past the limit.
TEST(Faults, FolderNearThePathLengthLimit) {
    TempDir top;
#ifdef _WIN32
    const size_t folderLength = 259 - 1 - kExeName.size();
    const size_t minimum = 260;
#else
    const size_t folderLength = 4096 - 1 - std::string("/JWC_TEMP.TXT").size() - 4;
    const size_t minimum = 4096 - 8;
#endif
    std::filesystem::path folder = top.path();
    while (folder.native().size() + 200 < folderLength) folder /= std::string(199, 'd');
    folder /= std::string(folderLength - folder.native().size() - 1, 'e');
    HostFolder host(folder);
    ASSERT_GE((host / "JWC_TEMP.TXT").native().size(), minimum);
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}

// A selection of 150 lines, listed in reverse: the chain grows past 100 points.
TEST(EndToEnd, ChainLongerThanAHundredPoints) {
    HostFolder host;
    std::string lines;
    const double pi = std::acos(-1.0);
    for (int k = 149; k >= 0; --k) {
        auto x = [&](int i) {
            return std::to_string(std::lround(1000 * std::cos(2 * pi * i / 150)));
        };
        auto y = [&](int i) {
            return std::to_string(std::lround(1000 * std::sin(2 * pi * i / 150)));
        };
        lines += x(k) + " " + y(k) + " " + x(k + 1) + " " + y(k + 1) + "\r\n";
    }
    host.SetTemp(lines);
    ASSERT_EQ(host.Run({"2"}), 0);
    std::string out = host.Temp();
    size_t marks = 0;
    for (size_t p = 0; (p = out.find(" 1 0 -4\r\n", p)) != std::string::npos; ++p) ++marks;
    EXPECT_EQ(marks, 148u);  // every triangle of the 150-gon
    EXPECT_NE(out.find(" 1 0 -6\r\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 7), "mm^u2\r\n");
}

// A run leaves a settings file that already holds its values as it is: its
// time stamp, set far in the past, stays.
TEST(EndToEnd, UnchangedSettingsFileIsNotReplaced) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", kDefaultSettings);
    auto past = std::filesystem::last_write_time(host / "mivo.dat") - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(host / "mivo.dat", past);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(std::filesystem::last_write_time(host / "mivo.dat"), past);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
    EXPECT_EQ(host.Temp(), kSquareOut);
}

// ---- Curved figures ------------------------------------------------------------------

namespace {

// The numbers of a command line, thousands separators dropped.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> out;
    std::string word;
    for (size_t k = 0; k <= line.size(); ++k) {
        const char c = k < line.size() ? line[k] : ' ';
        if (c == ' ' || c == '"') {
            if (!word.empty()) out.push_back(std::strtod(word.c_str(), nullptr));
            word.clear();
        } else if (c != ',') {
            word += c;
        }
    }
    return out;
}

// The same commands: every word alike, numbers within 1e-12 of each other
// (the last printed digit may differ between mathematical libraries, and the
// area text follows the user's thousands separator).
void ExpectSameCommands(const std::string& actual, const std::string& expected,
                        const std::string& what) {
    std::vector<std::string> a, e;
    for (auto [text, lines] : {std::pair{&actual, &a}, std::pair{&expected, &e}}) {
        size_t pos = 0;
        while (pos < text->size()) {
            size_t end = text->find("\r\n", pos);
            if (end == std::string::npos) end = text->size();
            lines->push_back(text->substr(pos, end - pos));
            pos = end + 2;
        }
    }
    ASSERT_EQ(a.size(), e.size()) << what << "\n" << actual;
    for (size_t k = 0; k < a.size(); ++k) {
        std::string wa, we;
        auto numeric = [](char c) {
            return std::isdigit((unsigned char)c) || c == '.' || c == '-' || c == 'E' || c == ',';
        };
        for (char c : a[k]) wa += numeric(c) ? '#' : c;
        for (char c : e[k]) we += numeric(c) ? '#' : c;
        auto squeeze = [](std::string w) {
            w.erase(std::unique(w.begin(), w.end(),
                                [](char x, char y) { return x == '#' && y == '#'; }),
                    w.end());
            return w;
        };
        ASSERT_EQ(squeeze(wa), squeeze(we)) << what << ": line " << k << ": " << a[k];
        const auto na = Numbers(a[k]), ne = Numbers(e[k]);
        ASSERT_EQ(na.size(), ne.size()) << what << ": line " << k;
        for (size_t j = 0; j < na.size(); ++j)
            EXPECT_NEAR(na[j], ne[j], 1e-12 * std::max(1.0, std::fabs(ne[j])))
                << what << ": " << a[k];
    }
}

}  // namespace

// Every curved figure through the real executable in both encodings: the
// area text and the centroid mark against the exact formulas, or else a
// million-chord flattening; the messages as the host reads them.
TEST(EndToEnd, CurvedFigures) {
    for (const auto& f : curved::Figures()) {
        double area = f.area, cx = f.cx, cy = f.cy;
        if (f.message.empty() && (std::isnan(area) || std::isnan(cx) || std::isnan(cy))) {
            const curved::Flat flat = curved::Flatten(f);
            area = double(flat.area), cx = double(flat.cx), cy = double(flat.cy);
        }
        for (bool bom : {false, true}) {
            HostFolder host;
            host.SetTemp((bom ? kBom : "") + curved::HostRecords(f));
            ASSERT_EQ(host.Run({"2"}), 0) << f.name;
            const std::string out = host.Temp();
            if (!f.message.empty()) {
                const std::u16string line = u"h#" + U16(f.message);
                EXPECT_EQ(out, mivo::EncodeLines(std::vector<std::u16string>{line}, bom)) << f.name;
                continue;
            }
            const size_t mark = out.find(" 1 0 -6\r\n"), text = out.rfind("\r\nch ");
            ASSERT_NE(mark, std::string::npos) << f.name;
            ASSERT_NE(text, std::string::npos) << f.name;
            const auto m = Numbers(
                out.substr(out.rfind("\r\n", mark) + 5, mark - out.rfind("\r\n", mark) - 5));
            const auto t = Numbers(out.substr(text + 5));
            ASSERT_EQ(m.size(), 2u) << f.name;
            ASSERT_EQ(t.size(), 5u) << f.name;  // x y 1 0 area
            const double size = std::sqrt(area);
            EXPECT_NEAR(m[0], cx, 1e-9 * size) << f.name;
            EXPECT_NEAR(m[1], cy, 1e-9 * size) << f.name;
            EXPECT_EQ(t[0], m[0]);
            EXPECT_EQ(t[1], m[1]);
            EXPECT_NEAR(t[4], area, 1e-4 + 1e-9 * area) << f.name;
            EXPECT_EQ(out.substr(out.size() - 7), "mm^u2\r\n");
        }
    }
}

// The room with its bay, command by command: the triangles as before, the
// bay's chord among the dividing lines, its segment's centroid marked, and
// nothing drawn over the selected arc.
TEST(EndToEnd, CurvedFigureCommands) {
    const std::string bay =
        "0 0 10000 0\r\n10000 6000 0 6000\r\n0 6000 0 0\r\n"
        "ci 10000 3000 3000 -90 90 1 0\r\n";
    const std::string expected =
        "lc1\r\nlt1\r\n0 6000 10000 0\r\n10000 0 10000 6000\r\npn1\r\n"
        "pt 3333.33333333333 2000 1 0 -4\r\npt 6666.66666666667 4000 1 0 -4\r\n"
        "pt 11273.2395447352 3000 1 0 -4\r\npt 6196.2398667886 3000 1 0 -6\r\n"
        "cn\"$\r\ncn1\r\ncc0\r\nch 6196.2398667886 3000 1 0 \"74137166.9412mm^u2\r\n";
    for (bool bom : {false, true}) {
        HostFolder host;
        host.SetTemp((bom ? kBom : "") + bay);
        ASSERT_EQ(host.Run({"2"}), 0);
        std::string out = host.Temp();
        if (bom) {
            ASSERT_EQ(out.substr(0, 3), kBom);
            out = out.substr(3);
        }
        ExpectSameCommands(out, expected, bom ? "UTF-8" : "ANSI");
    }
}

// ---- Several figures -----------------------------------------------------------------

// Every selection of several figures through the real executable, with the
// choice on and off and in both encodings: each region's area text at its
// centroid mark, and their total; or the first figure alone; or the message.
TEST(EndToEnd, SeveralFigures) {
    for (const auto& sel : regions::Selections()) {
        for (bool every : {true, false}) {
            for (bool bom : {false, true}) {
                HostFolder host;
                host.SetTemp((bom ? kBom : "") + regions::HostRecords(sel));
                WriteBytes(host / "mivo.tbl",
                           kBom + "0\r\n3\r\n0\r\n2\r\n" + (every ? "1" : "0") + "\r\n");
                ASSERT_EQ(host.Run({"2"}), 0) << sel.name;
                const std::string out = host.Temp();
                const std::string what = sel.name + (every ? " (every figure)" : " (one figure)");
                if (every && !sel.message.empty()) {
                    EXPECT_EQ(out, mivo::EncodeLines(
                                       std::vector<std::u16string>{u"h#" + U16(sel.message)}, bom))
                        << what;
                    continue;
                }
                const std::vector<regions::Region> expected =
                    every ? sel.every : std::vector<regions::Region>{sel.first};
                // The area texts, and the marks at the centroids they stand at.
                std::vector<std::vector<double>> texts, marks;
                bool total = false;
                for (size_t p = 0; (p = out.find("\r\n", p)) != std::string::npos; p += 2) {
                    const std::string line = out.substr(p + 2, out.find("\r\n", p + 2) - p - 2);
                    if (line.size() > 7 && line.compare(line.size() - 7, 7, " 1 0 -6") == 0)
                        marks.push_back(Numbers(line.substr(3)));
                    if (line.rfind("ch ", 0) != 0 || line.size() < 5 ||
                        line.compare(line.size() - 5, 5, "mm^u2") != 0)
                        continue;
                    // 合計 in UTF-8, or in code page 932.
                    if (line.find("\"\xE5\x90\x88\xE8\xA8\x88") != std::string::npos ||
                        line.find("\"\x8D\x87\x8C\x76") != std::string::npos)
                        total = true;
                    else
                        texts.push_back(Numbers(line.substr(3)));
                }
                ASSERT_EQ(texts.size(), expected.size()) << what;
                ASSERT_EQ(marks.size(), expected.size()) << what;
                EXPECT_EQ(total, expected.size() > 1) << what;
                for (size_t k = 0; k < expected.size(); ++k) {
                    const double size = std::sqrt(expected[k].area);
                    EXPECT_NEAR(texts[k][4], expected[k].area, 1e-4 + 1e-12 * expected[k].area)
                        << what;
                    EXPECT_NEAR(marks[k][0], expected[k].cx, 1e-9 * size) << what;
                    EXPECT_NEAR(marks[k][1], expected[k].cy, 1e-9 * size) << what;
                }
            }
        }
    }
}

namespace {

// A run of mode 2 on records with the figures' choice of the table file.
std::string RunLines(const std::vector<std::string>& records, int figures, bool utf8 = true) {
    HostFolder host;
    std::string text = curved::HostRecords(curved::Make("", {}));
    for (const auto& r : records) text += r + "\r\n";
    host.SetTemp((utf8 ? kBom : "") + text);
    WriteBytes(host / "mivo.tbl", kBom + "0\r\n3\r\n0\r\n2\r\n" + std::to_string(figures) + "\r\n");
    EXPECT_EQ(host.Run({"2"}), 0);
    return host.Temp();
}

struct Drawn {
    std::vector<std::vector<double>> texts, marks;  // area texts, centroid marks
    bool total = false;
    std::string message;
};

Drawn Parse(const std::string& out) {
    Drawn d;
    const std::string body = out.rfind(kBom, 0) == 0 ? out.substr(3) : out;
    for (size_t p = 0; p < body.size();) {
        const size_t e = body.find("\r\n", p);
        const std::string line = body.substr(p, e - p);
        p = e == std::string::npos ? body.size() : e + 2;
        if (line.rfind("h#", 0) == 0) d.message = line.substr(2);
        if (line.size() > 7 && line.compare(line.size() - 7, 7, " 1 0 -6") == 0)
            d.marks.push_back(Numbers(line.substr(3)));
        if (line.rfind("ch ", 0) != 0 || line.compare(line.size() - 5, 5, "mm^u2") != 0) continue;
        if (line.find("\"\xE5\x90\x88\xE8\xA8\x88") != std::string::npos)  // 合計
            d.total = true;
        else
            d.texts.push_back(Numbers(line.substr(3)));
    }
    return d;
}

}  // namespace

// Every area the lines of a plan enclose, through the real executable: each
// case's areas and centroids as worked out by construction, in their order.
TEST(EndToEnd, EveryArea) {
    for (const plans::Case& c : plans::Cases()) {
        const Drawn d = Parse(RunLines(c.records, 2));
        if (!c.message.empty()) {
            EXPECT_EQ(d.message, c.message) << c.name;
            continue;
        }
        EXPECT_EQ(d.message, "") << c.name;
        ASSERT_EQ(d.texts.size(), c.areas.size()) << c.name;
        ASSERT_EQ(d.marks.size(), c.areas.size()) << c.name;
        EXPECT_EQ(d.total, c.areas.size() > 1) << c.name;
        for (size_t k = 0; k < c.areas.size(); ++k) {
            const plans::Area& a = c.areas[k];
            // The printed coordinates are 15 digits: far off they move the
            // corners, and with them the area, by that much along the walls.
            const double size = std::sqrt(a.area), offset = std::fabs(a.cx) + std::fabs(a.cy);
            const double printing = 1e-15 * offset * 8 * 6 * size;
            EXPECT_NEAR(d.texts[k][4], a.area, 1e-4 + 1e-11 * a.area + printing)
                << c.name << " #" << k;
            EXPECT_NEAR(d.marks[k][0], a.cx, 1e-9 * size + 1e-14 * offset) << c.name << " #" << k;
            EXPECT_NEAR(d.marks[k][1], a.cy, 1e-9 * size + 1e-14 * offset) << c.name << " #" << k;
        }
    }
}

// Where the text of a room stands whose centroid falls in the room it
// wraps: at the point of the room farthest from its walls, which lies in the
// room's wide top part, away from the other text.
TEST(EndToEnd, EveryAreaTextInsideItsArea) {
    const plans::Case c = plans::Cases()[1];
    ASSERT_EQ(c.name, "U-shaped room around a smaller one");
    const Drawn d = Parse(RunLines(c.records, 2));
    ASSERT_EQ(d.texts.size(), 2u);
    // The U's text: not at its centroid, centred in its top strip (y 5000..6000)
    // or in one of its arms (x below 3000 or above 6000).
    const double x = d.texts[0][0], y = d.texts[0][1];
    EXPECT_FALSE(x == d.marks[0][0] && y == d.marks[0][1]);
    EXPECT_TRUE(y > 5000 || x < 3000 || x > 6000) << x << " " << y;
    // The small room's text at its centroid, which lies inside it.
    EXPECT_EQ(d.texts[1][0], d.marks[1][0]);
    EXPECT_EQ(d.texts[1][1], d.marks[1][1]);
}

// One figure that the first line's chain closes, strays beside it or not:
// the same bytes as the first-figure choice.
TEST(EndToEnd, EveryAreaOfOneFigureAsTheFirstFigure) {
    const std::vector<std::string> square = {plans::L(0, 0, 6000, 0), plans::L(6000, 4000, 6000, 0),
                                             plans::L(6000, 4000, 0, 4000),
                                             plans::L(0, 0, 0, 4000)};
    std::vector<std::string> stubs = square;
    stubs.push_back(plans::L(6000, 4000, 7000, 5000));  // an overshoot at a corner
    stubs.push_back(plans::L(3000, 0, 3000, 500));      // a stub on a wall
    for (const auto& records : {square, stubs})
        EXPECT_EQ(RunLines(records, 2), RunLines(records, 0));
    for (const auto& f : curved::Figures()) {
        std::string records = curved::HostRecords(f);
        records = records.substr(records.find("lg0\r\n") + 5);
        std::vector<std::string> lines;
        for (size_t p = 0; p < records.size();) {
            const size_t e = records.find("\r\n", p);
            lines.push_back(records.substr(p, e - p));
            p = e + 2;
        }
        const std::string first = RunLines(lines, 0);
        if (first.find("h#") != std::string::npos) continue;  // not one measured figure
        EXPECT_EQ(RunLines(lines, 2), first) << f.name;
    }
}

// Every closed figure (choice 1): a shared wall drawn once gives the message
// in either order; a stray line at a corner changes nothing, whichever
// record it is.
TEST(EndToEnd, EveryFigureMendsTwoFaults) {
    const plans::Case lots = plans::Cases()[3];
    ASSERT_EQ(lots.name, "two lots sharing an edge drawn once");
    std::vector<std::string> reversed(lots.records.rbegin(), lots.records.rend());
    for (const auto& records : {lots.records, reversed})
        EXPECT_EQ(Parse(RunLines(records, 1)).message, "自己交差しています。再指定して下さい。");

    const std::vector<std::string> rect = {plans::L(0, 0, 6000, 0), plans::L(6000, 0, 6000, 4000),
                                           plans::L(6000, 4000, 0, 4000), plans::L(0, 4000, 0, 0),
                                           plans::L(6000, 4000, 6500, 4800)};  // the stray
    for (size_t turn = 0; turn < rect.size(); ++turn) {
        std::vector<std::string> records = rect;
        std::rotate(records.begin(), records.begin() + long(turn), records.end());
        const Drawn d = Parse(RunLines(records, 1));
        ASSERT_EQ(d.texts.size(), 1u) << turn << " " << d.message;
        EXPECT_NEAR(d.texts[0][4], 24e6, 1e-4) << turn;
        EXPECT_NEAR(d.marks[0][0], 3000, 1e-9) << turn;
        EXPECT_NEAR(d.marks[0][1], 2000, 1e-9) << turn;
    }
}

// ---- The rectangle table, through the real executable ---------------------------------

namespace {

// The table's rows as the drawing writes them: each row's symbol, formula
// and area, the subtotals, the total and the rounded area.
struct RectangleRows {
    std::vector<std::array<std::string, 3>> rows;
    std::vector<std::string> subtotals;
    std::string total, rounded;
    int Count(bool (*kind)(const std::string& formula)) const {
        int n = 0;
        for (const auto& r : rows) n += kind(r[1]);
        return n;
    }
};

bool IsRectangle(const std::string& f) {
    return f.find("\xC3\x97") != std::string::npos && f.find("\xC3\xB7") == std::string::npos &&
           f.find("sin") == std::string::npos;
}
bool IsTriangle(const std::string& f) {
    return f.find("\xC3\xB7 2") != std::string::npos && f.find("sin") == std::string::npos;
}
bool IsSegment(const std::string& f) { return f.find("sin") != std::string::npos; }

RectangleRows ParseRectangleTable(const std::string& out) {
    std::vector<std::string> texts;
    for (size_t p = 0; (p = out.find("\nch ", p)) != std::string::npos; ++p) {
        const size_t q = out.find('"', p), e = out.find("\r\n", p + 1);
        texts.push_back(out.substr(q + 1, e - q - 1));
    }
    RectangleRows t;
    size_t k = 0;
    while (k + 2 < texts.size() && !(texts[k] == "記号" && texts[k + 1] == "算式")) ++k;
    for (k += 3; k + 1 < texts.size();) {
        if (texts[k] == "合計") {
            t.total = texts[k + 1];
            if (k + 3 < texts.size()) t.rounded = texts[k + 3];
            break;
        }
        if (texts[k] == "小計") {
            t.subtotals.push_back(texts[k + 1]);
            k += 2;
            continue;
        }
        if (k + 2 >= texts.size()) break;
        t.rows.push_back({texts[k], texts[k + 1], texts[k + 2]});
        k += 3;
    }
    return t;
}

// A decimal text in units of 1e-7: "46.3736" gives 463736000.
long long Units(const std::string& text) {
    long long units = 0;
    int places = -1;
    bool negative = false;
    for (char c : text) {
        if (c == '-') negative = true;
        if (c == '.') places = 0;
        if (c < '0' || c > '9') continue;
        units = units * 10 + (c - '0');
        if (places >= 0) ++places;
    }
    for (places = std::max(places, 0); places < 7; ++places) units *= 10;
    return negative ? -units : units;
}

// The rows' areas add up to the total, and each rectangle's area is its
// width times its depth, exactly.
void ExpectRowsAddUp(const RectangleRows& t, const std::string& what) {
    long long sum = 0;
    for (const auto& r : t.rows) {
        sum += Units(r[2]);
        if (!IsRectangle(r[1])) continue;
        const size_t x = r[1].find(" \xC3\x97 ");
        const long long w = Units(r[1].substr(0, x)), d = Units(r[1].substr(x + 4));
        // Lengths of 3 places: their product has 6, and 7 after scaling.
        EXPECT_EQ((w / 10000) * (d / 10000) * 10, std::llabs(Units(r[2]))) << what << " " << r[1];
    }
    EXPECT_EQ(sum, Units(t.total)) << what;
}

std::string RunRectangleTable(const std::string& records, int figures = 0) {
    HostFolder host;
    host.SetTemp(kBom + curved::HostRecords(curved::Make("", {})) + records);
    WriteBytes(host / "mivo.tbl", kBom + "3\r\n3\r\n0\r\n2\r\n" + std::to_string(figures) + "\r\n");
    EXPECT_EQ(host.Run({"2"}), 0);
    return host.Temp();
}

std::string Lines(const std::vector<std::pair<long, long>>& ring) {
    std::string s;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        s += std::to_string(a.first) + " " + std::to_string(a.second) + " " +
             std::to_string(b.first) + " " + std::to_string(b.second) + "\r\n";
    }
    return s;
}

}  // namespace

// Orthogonal figures of 910 mm cells: as few rectangles as a brute force
// over the cells finds, their areas exact and adding up to the figure's.
TEST(RectangleTable, OrthogonalFigures) {
    std::vector<std::pair<std::string, cells::Cells>> figures(cells::Named().begin(),
                                                              cells::Named().end());
    int k = 0;
    for (const auto& c : cells::RandomFigures(40, 32))
        figures.push_back({"random " + std::to_string(k++), c});
    for (const auto& [name, figure] : figures) {
        const RectangleRows t =
            ParseRectangleTable(RunRectangleTable(Lines(cells::Outline(figure, 910))));
        long long count = 0;
        for (const auto& row : figure) count += std::count(row.begin(), row.end(), '#');
        EXPECT_EQ(t.Count(IsRectangle), cells::BruteForceFewest(figure)) << name;
        EXPECT_EQ(t.Count(IsTriangle), 0) << name;
        EXPECT_EQ(Units(t.total), count * 8281000) << name;  // 0.910² = 0.828100 m² a cell
        ExpectRowsAddUp(t, name);
    }
}

// Figures not all along their axes, and a hole.
TEST(RectangleTable, CornersHolesAndArcs) {
    // A 45° corner (1.82 m) and a recess (2.73 × 0.91 m) off 10.92 × 7.28 m,
    // less a stairwell of 1.82 × 2.73 m, every figure measured.
    const std::string floor = Lines({{0, 0},
                                     {10920, 0},
                                     {10920, 5460},
                                     {9100, 7280},
                                     {2730, 7280},
                                     {2730, 6370},
                                     {0, 6370}}) +
                              Lines({{5460, 2730}, {7280, 2730}, {7280, 5460}, {5460, 5460}});
    RectangleRows t = ParseRectangleTable(RunRectangleTable(floor, 1));
    EXPECT_EQ(t.Count(IsRectangle), 4);  // three of the floor, one of the stairwell
    EXPECT_EQ(t.Count(IsTriangle), 1);
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows.back()[2], "-4.968600");             // the stairwell, taken away
    EXPECT_EQ(t.rows.back()[1], "1.820 \xC3\x97 2.730");  // along the floor's axes
    EXPECT_EQ(Units(t.total),
              (10920LL * 7280 - 1820LL * 1820 / 2 - 2730LL * 910 - 1820LL * 2730) * 10);
    EXPECT_EQ(t.rounded, "70.38m^u2");
    ExpectRowsAddUp(t, "floor");

    // The same floor turned by 30° about a far point: the same rows.
    std::string turned;
    for (const auto& ring : std::vector<std::vector<std::pair<double, double>>>{
             {{0, 0},
              {10920, 0},
              {10920, 5460},
              {9100, 7280},
              {2730, 7280},
              {2730, 6370},
              {0, 6370}},
             {{5460, 2730}, {7280, 2730}, {7280, 5460}, {5460, 5460}}}) {
        auto at = [](std::pair<double, double> p) {
            const double c = std::sqrt(3.0) / 2, s = 0.5;
            return std::pair<double, double>{-3.2e7 + c * p.first - s * p.second,
                                             8.6e7 + s * p.first + c * p.second};
        };
        for (size_t i = 0; i < ring.size(); ++i) {
            const auto a = at(ring[i]), b = at(ring[(i + 1) % ring.size()]);
            turned += plans::L(a.first, a.second, b.first, b.second) + "\r\n";
        }
    }
    const RectangleRows u = ParseRectangleTable(RunRectangleTable(turned, 1));
    ASSERT_EQ(u.rows.size(), t.rows.size());
    for (size_t k = 0; k < t.rows.size(); ++k) {
        EXPECT_EQ(u.rows[k][1], t.rows[k][1]) << k;
        EXPECT_EQ(u.rows[k][2], t.rows[k][2]) << k;
    }
    EXPECT_EQ(u.total, t.total);

    // A 12 × 8 m room with a bay window of radius 2 m on a 3 m chord: one
    // rectangle and the segment, r²(θ − sin θ) ÷ 2 with θ = 2·asin(0.75).
    const double theta = 2 * std::asin(0.75);
    const std::string bay =
        "0 0 12000 0\r\n12000 0 12000 2500\r\n"
        "ci 10677.1243444677 4000 2000 -48.5903778907291 48.5903778907291 1 0\r\n"
        "12000 5500 12000 8000\r\n12000 8000 0 8000\r\n0 8000 0 0\r\n";
    t = ParseRectangleTable(RunRectangleTable(bay));
    EXPECT_EQ(t.Count(IsRectangle), 1);
    EXPECT_EQ(t.Count(IsSegment), 1);
    EXPECT_NEAR(double(Units(t.total)) * 1e-7, 96 + 4 * (theta - std::sin(theta)) / 2, 1e-5);
    ExpectRowsAddUp(t, "bay window");
}

// A round column on a room's wall: the room's arc, divided while the room was
// measured, is one arc again in the table: one rectangle less one half-disc
// segment, its chord not drawn over the wall.
TEST(RectangleTable, ColumnOnAWall) {
    const std::string plan = curved::HostRecords(curved::Make("", {})) +
                             Lines({{0, 0}, {5000, 0}, {5000, 4000}, {0, 4000}}) +
                             "ci 5000 2000 300\r\n";
    const std::string out = RunRectangleTable(plan, 2);
    const RectangleRows t = ParseRectangleTable(out);
    bool room = false;
    for (size_t k = 0; k + 1 < t.rows.size(); ++k)
        room = room || (t.rows[k][1] == "5.000 \xC3\x97 4.000" &&
                        t.rows[k + 1][1].find("\xCE\xB8 = 180.000\xC2\xB0") != std::string::npos &&
                        t.rows[k + 1][2].rfind("-0.14137", 0) == 0);
    EXPECT_TRUE(room) << out;
    EXPECT_EQ(out.find("\r\n5000 1700 5000 2300\r\n"), std::string::npos);
    EXPECT_EQ(out.find("\r\n5000 2300 5000 1700\r\n"), std::string::npos);
    ExpectRowsAddUp(t, "column");
}

// Lengths that round to nothing (below half a millimetre) give rows of nothing.
TEST(RectangleTable, LengthsBelowTheDecimals) {
    const RectangleRows t = ParseRectangleTable(
        RunRectangleTable("0 0 0.4 0\r\n0.4 0 0.4 0.4\r\n0.4 0.4 0.2 0.4\r\n0.2 0.4 0.2 0.3\r\n"
                          "0.2 0.3 0 0.3\r\n0 0.3 0 0\r\n"));
    ASSERT_EQ(t.rows.size(), 2u);
    for (const auto& r : t.rows) EXPECT_EQ(r[2], "0.000000") << r[1];
    EXPECT_EQ(t.total, "0.000000");
    EXPECT_EQ(t.rounded, "0.00m^u2");
}

// Every area the walls enclose: one table, a subtotal per room.
TEST(RectangleTable, EveryRoomWithItsSubtotal) {
    // Three rooms: the walls cross and meet in T joints.
    const std::string plan =
        "0 0 9000 0\r\n9000 0 9000 6000\r\n9000 6000 0 6000\r\n0 6000 0 0\r\n"
        "4000 -500 4000 6500\r\n4000 3000 9000 3000\r\n";
    const RectangleRows t = ParseRectangleTable(RunRectangleTable(plan, 2));
    ASSERT_EQ(t.subtotals.size(), 3u);
    std::vector<std::string> subtotals = t.subtotals;
    std::sort(subtotals.begin(), subtotals.end());
    EXPECT_EQ(subtotals, (std::vector<std::string>{"15.000000", "15.000000", "24.000000"}));
    EXPECT_EQ(t.total, "54.000000");
    EXPECT_EQ(t.Count(IsRectangle), 3);
}

// ---- Triangles a reviewer can measure, through the real executable --------------------

namespace {

// The triangle table's heights (m), the centroid marks of the triangles and
// the dividing lines drawn, and the area text.
struct TriangleRun {
    std::vector<double> heights;
    int marks = 0;
    std::vector<std::vector<double>> lines;
    std::string area;
};

TriangleRun RunTriangleTable(const std::string& input, const std::string& mode, bool large,
                             int figures = 0) {
    HostFolder host;
    host.SetTemp(kBom + input);
    WriteBytes(host / "mivo.tbl", kBom + "1\r\n3\r\n0\r\n2\r\n" + std::to_string(figures) + "\r\n" +
                                      (large ? "1\r\n" : "0\r\n"));
    EXPECT_EQ(host.Run({mode}), 0);
    const std::string out = host.Temp();
    TriangleRun r;
    std::vector<std::string> texts;
    for (size_t p = 0; p < out.size();) {
        const size_t e = out.find("\r\n", p);
        const std::string line = out.substr(p, e - p);
        p = e == std::string::npos ? out.size() : e + 2;
        if (line.size() > 7 && line.compare(line.size() - 7, 7, " 1 0 -4") == 0) ++r.marks;
        if (line.rfind("ch ", 0) == 0) {
            texts.push_back(line.substr(line.find('"') + 1));
            if (r.area.empty() && texts.back().find("mm^u2") != std::string::npos)
                r.area = texts.back();
        }
        if (!line.empty() &&
            (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-') && texts.empty())
            r.lines.push_back(Numbers(line));  // before the texts: outline and dividing lines
    }
    size_t k = 0;
    while (k < texts.size() && texts[k] != "番号") ++k;
    for (k += 4; k + 3 < texts.size() && texts[k] != "弓形" && texts[k] != "倍面積合計" &&
                 texts[k].find("倍面積計") == std::string::npos;
         k += 4)
        r.heights.push_back(std::stod(texts[k + 2]));
    return r;
}

std::string Points(const std::vector<std::pair<double, double>>& pts) {
    std::string s;
    int k = 1;
    for (auto [x, y] : pts)
        s += "hp" + std::to_string(k++) + " " + plans::Num(x) + " " + plans::Num(y) + "\r\n";
    return s;
}

}  // namespace

// The smallest height in the table is the best any division reaches, the
// marks follow the chosen triangles, the area stays.
TEST(LargeHeights, SitesAndTheBestDivision) {
    const std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> sites = {
        {"convex",
         {{0, 0},
          {14200, -800},
          {21500, 3000},
          {22000, 9000},
          {15000, 13500},
          {4000, 12800},
          {-1500, 6000}}},
        {"spiky",
         {{0, 0}, {9000, 0}, {9500, 7000}, {6000, 3000}, {4800, 9000}, {3500, 3200}, {-800, 6500}}},
        {"comb", divisions::Comb()},
        {"sliver", {{0, 0}, {12093, 0}, {12000, 1302}, {6000, 2000}, {0, 1302}}},
    };
    for (const auto& [name, pts] : sites) {
        const TriangleRun off = RunTriangleTable(Points(pts), "1", false);
        const TriangleRun on = RunTriangleTable(Points(pts), "1", true);
        const double best = std::round(divisions::BestByEnumeration(ClosedRing(pts))) / 1000;
        ASSERT_EQ(on.heights.size(), pts.size() - 2) << name;
        EXPECT_NEAR(*std::min_element(on.heights.begin(), on.heights.end()), best, 0.0011) << name;
        EXPECT_GE(*std::min_element(on.heights.begin(), on.heights.end()),
                  *std::min_element(off.heights.begin(), off.heights.end()))
            << name;
        EXPECT_EQ(on.marks, int(on.heights.size())) << name;
        EXPECT_EQ(on.area, off.area) << name;
    }
}

// Selected lines with arcs (the chord polygon is divided), a figure with a
// hole (its bridged ring, the bridge still drawn), and a lot with a half-disc
// dent: no dividing line crosses the dent, with the choice or without.
TEST(LargeHeights, ArcsHolesAndADent) {
    const std::string header = curved::HostRecords(curved::Make("", {}));
    const std::string room =
        header +
        "0 0 12000 0\r\n12000 0 12000 2500\r\n"
        "ci 10677.1243444677 4000 2000 -48.5903778907291 48.5903778907291 1 0\r\n"
        "12000 5500 12000 8000\r\n12000 8000 1500 8000\r\n"
        "ci 1500 6500 1500 90 180 1 0\r\n0 6500 0 0\r\n";
    const TriangleRun on = RunTriangleTable(room, "2", true),
                      off = RunTriangleTable(room, "2", false);
    const double best = std::round(divisions::BestByEnumeration(ClosedRing(
                            {{0, 0}, {12000, 0}, {12000, 8000}, {1500, 8000}, {0, 6500}}))) /
                        1000;
    ASSERT_EQ(on.heights.size(), 3u);
    EXPECT_NEAR(*std::min_element(on.heights.begin(), on.heights.end()), best, 0.0011);
    EXPECT_EQ(on.area, off.area);

    const std::string holed = header + Lines({{0, 0}, {12000, 0}, {12000, 8000}, {0, 8000}}) +
                              Lines({{5000, 3000}, {7000, 3000}, {7000, 5000}, {5000, 5000}});
    const TriangleRun h = RunTriangleTable(holed, "2", true, 1),
                      h0 = RunTriangleTable(holed, "2", false, 1);
    EXPECT_EQ(h.heights.size(), 8u);  // a ring of 4 + 4 corners and the bridge's two ends again
    EXPECT_GE(*std::min_element(h.heights.begin(), h.heights.end()),
              *std::min_element(h0.heights.begin(), h0.heights.end()));
    EXPECT_EQ(h.area, h0.area);
    EXPECT_EQ(h.lines.size(), h0.lines.size());  // the dividing lines and the bridge

    const std::string dent = header +
                             "0 0 12000 0\r\n12000 0 12000 8000\r\n12000 8000 9900 8000\r\n"
                             "ci 6000 8000 3900 180 360 1 0\r\n2100 8000 0 8000\r\n0 8000 0 0\r\n";
    for (bool large : {false, true}) {
        const TriangleRun d = RunTriangleTable(dent, "2", large);
        ASSERT_FALSE(d.lines.empty());
        for (const auto& l : d.lines) {
            // The chords of the dent's pieces (both ends on its circle) bound
            // its segments; every other line keeps out of the disc.
            auto onCircle = [](double x, double y) {
                return std::fabs(std::hypot(x - 6000, y - 8000) - 3900) < 1;
            };
            if (onCircle(l[0], l[1]) && onCircle(l[2], l[3])) continue;
            const double dx = l[2] - l[0], dy = l[3] - l[1];
            const double u = std::clamp(
                ((6000 - l[0]) * dx + (8000 - l[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            EXPECT_GE(std::hypot(l[0] + u * dx - 6000, l[1] + u * dy - 8000), 3900 - 1)
                << large << " " << l[0] << " " << l[1] << " " << l[2] << " " << l[3];
        }
    }
}
