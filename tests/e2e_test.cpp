// The real executable run as the host runs it: copied into a folder beside
// JWC_TEMP.TXT and started with the argument.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "tests/test_util.h"
#include "util/textfile.h"

extern char** environ;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kSquarePoints = "hp1 0 0\r\nhp2 10 0\r\nhp3 10 10\r\nhp4 0 10\r\n";
const std::string kSquareLines = "0 0 10 0\r\n10 10 10 0\r\n0 10 10 10\r\n0 0 0 10\r\n";
const std::string kSquareOut =
    "lc1\r\nlt1\r\n0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\n0 10 10 0\r\npn1\r\n"
    "pt 3.33333333333333 3.33333333333333 1 0 -4\r\npt 6.66666666666667 6.66666666666667 1 0 -4\r\n"
    "pt 5 5 1 0 -6\r\ncn\"$\r\ncn1\r\ncc0\r\nch 5 5 1 0 \"100.0000mm^u2\r\n";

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

// A host folder holding a copy of the executable.
class HostFolder {
public:
    explicit HostFolder(const std::filesystem::path& folder = {}) : folder_(folder) {
        if (!folder_.empty()) std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(ExecutableUnderTest(), path() / "mivo");
        std::filesystem::permissions(path() / "mivo", std::filesystem::perms::owner_all |
                                                          std::filesystem::perms::group_exec |
                                                          std::filesystem::perms::others_exec |
                                                          std::filesystem::perms::others_read);
    }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }
    const std::filesystem::path& path() const { return folder_.empty() ? dir_.path() : folder_; }

    // Starts the copy with the arguments, in an environment without the
    // variables named in `unset` and with `extra` added; as the user
    // "nobody" when asked (and when running as root).
    pid_t Start(std::vector<std::string> args, std::vector<std::string> extra = {},
                std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                bool asNobody = false) const {
        std::vector<std::string> words = Wrapper();
        words.push_back((path() / "mivo").string());
        for (auto& a : args) words.push_back(a);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        env_.clear();
        for (char** e = environ; *e; ++e) {
            std::string var = *e;
            bool drop = false;
            for (auto& u : unset) drop = drop || var.rfind(u + "=", 0) == 0;
            if (!drop) env_.push_back(var);
        }
        for (auto& x : extra) env_.push_back(x);
        std::vector<char*> envp;
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return pid;
    }
    // Runs the copy with the arguments; the exit code, or -1 when it did not exit.
    int Run(std::vector<std::string> args) const { return Wait(Start(std::move(args))); }
    static int Wait(pid_t pid) {
        if (pid < 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
            bool isKnown = name == "mivo";
            for (auto k : known) isKnown = isKnown || name == k;
            if (!isKnown) out.push_back(name);
        }
        return out;
    }

private:
    TempDir dir_;
    std::filesystem::path folder_;
    mutable std::vector<std::string> env_;
};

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
        {kBom + kSquareLines, "2", kBom + "lc1\r\nlt1\r\n" + kSquareOut.substr(kSquareOut.find("0 10 10 0"))},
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
        {"hp1 0 0\r\nhp2 10 10\r\nhp3 10 0\r\nhp4 0 10\r\n", "1", "h#自己交差しています。再指定して下さい。"},
        {"hp1 0 0\r\n", "2", "h#線を選択して下さい。"},
        {"0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n", "2", "h#閉図形を選択して下さい。"},
    };
    for (auto& c : cases) {
        for (bool bom : {false, true}) {
            HostFolder host;
            host.SetTemp((bom ? kBom : "") + c.input);
            ASSERT_EQ(host.Run({c.arg}), 0);
            std::string expected = bom ? kBom + c.output + "\r\n" : EncodeLines(std::vector<std::u16string>{U16(c.output)}, false);
            EXPECT_EQ(host.Temp(), expected) << c.output;
        }
    }
}

TEST(EndToEnd, WithoutAnExchangeFile) {
    HostFolder host;
    ASSERT_EQ(host.Run({"1"}), 0);
    // A file that was not read is written in the ANSI code page.
    EXPECT_EQ(host.Temp(), EncodeLines(std::vector<std::u16string>{u"h#最低３点以上指定して下さい。"}, false));
}

TEST(EndToEnd, SettingsFileOptionsAndRewrite) {
    HostFolder host;
    // Solids first, no dividing lines, no triangle marks, colours mapped; a
    // fourteen-line file whose extra lines are dropped on rewrite.
    WriteBytes(host / "mivo.dat", kBom + "100\r\n200\r\n10\r\n19\r\n20\r\n3\r\n2\r\n-1\r\n1\r\nTRUE\r\n○\r\n255\r\nx\r\ny\r\n");
    WriteBytes(host / "mivo.lst", "C=1 L=2 W=3\r\n");
    host.SetTemp("lw5\r\n" + kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(),
              "lc10 255\r\nsl 0 10 0 0 10 0\r\nsl 10 0 10 10 0 10\r\nlc101\r\nlt31\r\nlw20\r\n0 0 10 0\r\n"
              "10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\npn101\r\npt 5 5 1 0 -6\r\ncn\"$\r\ncn1\r\ncc0\r\n"
              "ch 5 5 1 0 \"100.0000mm^u2\r\n");
    EXPECT_EQ(ReadBytes(host / "mivo.dat"),
              kBom + "100\r\n200\r\n10\r\n19\r\n20\r\n3\r\n2\r\n-1\r\n1\r\n1\r\n1\r\n255\r\n");
    EXPECT_EQ(ReadBytes(host / "mivo.lst"), "C=1 L=2 W=3\r\n");  // run modes never touch it
}

TEST(EndToEnd, ScalesWithAndWithoutTheDrawingSizeFlag) {
    const std::string hs = "hs 100 50 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n";
    const std::string lines = "lg1\r\n0 0 50 0\r\n50 0 50 50\r\n50 50 0 50\r\n0 50 0 0\r\n";
    HostFolder host;
    host.SetTemp(hs + lines);
    ASSERT_EQ(host.Run({"2"}), 0);
    EXPECT_NE(host.Temp().find("ch 50 50 1 0 \"10000.0000mm^u2"), std::string::npos) << host.Temp();
    host.SetTemp(hs + "bz\r\n" + lines);
    ASSERT_EQ(host.Run({"2"}), 0);
    EXPECT_NE(host.Temp().find("ch 0.5 0.5 1 0 \"1.0000mm^u2"), std::string::npos) << host.Temp();
}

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
        if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool")) return;
        number_ = 50 + ::getpid() % 400;
        std::string display = ":" + std::to_string(number_);
        char* argv[] = {const_cast<char*>("Xvfb"), display.data(), const_cast<char*>("-screen"),
                        const_cast<char*>("0"), const_cast<char*>("1024x768x24"), nullptr};
        if (::posix_spawn(&pid_, "/usr/bin/Xvfb", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int k = 0; k < 100 && pid_ > 0; ++k) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number_))) return;
            ::usleep(50000);
        }
    }
    ~XServer() {
        if (pid_ > 0) ::kill(pid_, SIGTERM), ::waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return pid_ > 0; }
    std::string display() const { return ":" + std::to_string(number_); }

private:
    pid_t pid_ = -1;
    int number_ = 0;
};

}  // namespace

// The real executable without an argument opens the dialog in a real window;
// the window system's close request closes it and leaves every file as it was.
TEST(EndToEnd, DialogClosedByTheWindowSystemWritesNothing) {
    XServer x;
    if (!x.ok()) GTEST_SKIP() << "no Xvfb and xdotool";
    HostFolder host;
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", "7\r\n");
    auto started = std::chrono::steady_clock::now();
    pid_t pid = host.Start({}, {"DISPLAY=" + x.display()});
    ASSERT_GT(pid, 0);
    std::string window = Output("DISPLAY=" + x.display() + " timeout 20 xdotool search --sync --onlyvisible --pid " +
                                std::to_string(pid) + " 2>/dev/null | head -n 1");
    auto shown = std::chrono::steady_clock::now();
    ASSERT_FALSE(window.empty());
    std::printf("dialog window visible after %.0f ms\n",
                std::chrono::duration<double, std::milli>(shown - started).count());
    EXPECT_EQ(Output("DISPLAY=" + x.display() + " xdotool getwindowname " + window),
              "mivo - 多角形面積重心\n");
    // A close request that arrives while the window is still being set up may
    // be missed: ask again until the program has ended.
    std::string close = "DISPLAY=" + x.display() + " python3 " MIVO_SOURCE_DIR "/tests/tools/close_window.py " + window;
    int status = 0;
    for (int k = 0; k < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++k) {
        if (std::system(close.c_str()) != 0) break;
        ::usleep(200000);
    }
    if (::waitpid(pid, &status, WNOHANG) == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(host.Temp(), kSquarePoints);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), "7\r\n");
    EXPECT_EQ(host.FileCount(), 3);
}

// ---- Faults: in every case the program ends by itself with 0, leaves no
// temporary or partly written file, and the settings file is either the new
// one or the old one.

TEST(Faults, ExchangeFileIsAFolder) {
    HostFolder host;
    std::filesystem::create_directory(host / "JWC_TEMP.TXT");
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_TRUE(std::filesystem::is_directory(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
}

TEST(Faults, ExchangeFileIsReadOnly) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    ::chmod((host / "JWC_TEMP.TXT").c_str(), 0444);
    ASSERT_EQ(host.Run({"1"}), 0);
    // It cannot be replaced; the host must not run its own input as commands.
    EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));
    EXPECT_EQ(host.Others({"mivo.dat"}), std::vector<std::string>{});
}

TEST(Faults, ReadOnlyFolder) {
    TempDir top;
    ::chmod(top.path().c_str(), 0755);
    HostFolder host(top / "host");
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", "60\r\n");
    ::chmod((host / "JWC_TEMP.TXT").c_str(), 0666);
    ::chmod((host / "mivo.dat").c_str(), 0444);
    ::chmod(host.path().c_str(), 0555);
    int code = HostFolder::Wait(host.Start({"1"}, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, true));
    ::chmod(host.path().c_str(), 0755);
    if (code == 126) GTEST_SKIP() << "cannot run as an unprivileged user";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(host.Temp(), kSquareOut);  // written in place
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), "60\r\n");  // read-only: the old one
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}

TEST(Faults, DiskFull) {
    TempDir top;
    auto mnt = top / "disk";
    std::filesystem::create_directory(mnt);
    auto exeSize = std::filesystem::file_size(ExecutableUnderTest());
    std::string options = "size=" + std::to_string(exeSize + 256 * 1024);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, options.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    {
        HostFolder host(mnt);
        std::string points;
        for (int i = 1; i <= 99; ++i)
            points += "hp" + std::to_string(i) + " " + std::to_string(1000 * std::cos(i * 0.0634)) + " " +
                      std::to_string(1000 * std::sin(i * 0.0634) * (i % 2 ? 1 : 0.8)) + "\r\n";
        host.SetTemp(points);
        WriteBytes(host / "mivo.dat", "60\r\n");
        // Fill the disk but for a little room: the output cannot fit.
        struct statvfs fs;
        ::statvfs(mnt.c_str(), &fs);
        long long room = (long long)fs.f_bavail * (long long)fs.f_bsize;
        WriteBytes(host / "filler", std::string(size_t(std::max(0LL, room - 4096)), 'x'));
        ASSERT_EQ(host.Run({"1"}), 0);
        EXPECT_FALSE(std::filesystem::exists(host / "JWC_TEMP.TXT"));  // never half a file
        std::string dat = ReadBytes(host / "mivo.dat");
        EXPECT_TRUE(dat == "60\r\n" || dat == "\xEF\xBB\xBF" "60\r\n50\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n")
            << dat;
        EXPECT_EQ(host.Others({"mivo.dat", "filler"}), std::vector<std::string>{});
    }
    ::umount(mnt.c_str());
}

TEST(Faults, FolderWithBlanksAndJapanese) {
    TempDir top;
    HostFolder host(top / "host folder" / "図面 データ");
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
}

TEST(Faults, FolderNearThePathLengthLimit) {
    TempDir top;
    // Nested folders until the exchange file's path is a few bytes short of PATH_MAX.
    std::filesystem::path folder = top.path();
    const size_t limit = PATH_MAX - 1 - std::string("/JWC_TEMP.TXT").size() - 4;
    while (folder.string().size() + 200 < limit) folder /= std::string(199, 'd');
    folder /= std::string(limit - folder.string().size() - 1, 'e');
    HostFolder host(folder);
    ASSERT_GE((host / "JWC_TEMP.TXT").string().size(), size_t(PATH_MAX) - 8);
    host.SetTemp(kSquarePoints);
    ASSERT_EQ(host.Run({"1"}), 0);
    EXPECT_EQ(host.Temp(), kSquareOut);
    EXPECT_EQ(host.Others({"JWC_TEMP.TXT", "mivo.dat"}), std::vector<std::string>{});
}

// A selection of 150 lines, listed in reverse: the chain grows past 100 points.
TEST(EndToEnd, ChainLongerThanAHundredPoints) {
    HostFolder host;
    std::string lines;
    for (int k = 149; k >= 0; --k) {
        auto x = [](int i) { return std::to_string(std::lround(1000 * std::cos(2 * M_PI * i / 150))); };
        auto y = [](int i) { return std::to_string(std::lround(1000 * std::sin(2 * M_PI * i / 150))); };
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

// A run leaves a settings file that already holds its values as it is.
TEST(EndToEnd, UnchangedSettingsFileIsNotReplaced) {
    HostFolder host;
    host.SetTemp(kSquarePoints);
    WriteBytes(host / "mivo.dat", kDefaultSettings);
    struct stat before, after;
    ::stat((host / "mivo.dat").c_str(), &before);
    ASSERT_EQ(host.Run({"1"}), 0);
    ::stat((host / "mivo.dat").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(ReadBytes(host / "mivo.dat"), kDefaultSettings);
    EXPECT_EQ(host.Temp(), kSquareOut);
}
