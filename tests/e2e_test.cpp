// The real executable run as the host runs it: copied into a folder beside
// JWC_TEMP.TXT and started with the argument.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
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

// A host folder holding a copy of the executable.
class HostFolder {
public:
    HostFolder() {
        std::filesystem::copy_file(MIVO_EXE, dir_ / "mivo");
        std::filesystem::permissions(dir_ / "mivo", std::filesystem::perms::owner_all);
    }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_.path(); }

    // Starts the copy with the arguments, in an environment without the
    // variables named in `unset` and with `extra` added.
    pid_t Start(std::vector<std::string> args, std::vector<std::string> extra = {},
                std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) const {
        std::string exe = (dir_ / "mivo").string();
        std::vector<char*> argv = {exe.data()};
        for (auto& a : args) argv.push_back(a.data());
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
        pid_t pid;
        if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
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
    std::string Temp() const { return ReadBytes(dir_ / "JWC_TEMP.TXT"); }
    void SetTemp(const std::string& bytes) const { WriteBytes(dir_ / "JWC_TEMP.TXT", bytes); }
    int FileCount() const {
        return int(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
    }

private:
    TempDir dir_;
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
