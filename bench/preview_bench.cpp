// Drawing a 50,000-line output to PNG with mivo-preview, as a whole program run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

void BM_Preview50kLines(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() /
               ("mivo-preview-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "out.txt", std::ios::binary);
        out << "lc1\r\nlt1\r\n";
        for (int i = 0; i < 50000; ++i) {
            // The radius climbs from 1000 to 5990 and falls back every 500 lines while the angle
            // makes about 99 turns. Each line is a chord over 0.5 radian, so lengths run from
            // about 495 to 2964.
            double a = i * 0.0125, r = 1000 + (i % 500) * 10;
            out << r * std::cos(a) << ' ' << r * std::sin(a) << ' ' << r * std::cos(a + 0.5) << ' '
                << r * std::sin(a + 0.5) << "\r\n";
        }
    }
    std::string in = (dir / "out.txt").string(), png = (dir / "out.png").string();
    // The array points into in and png, so both strings must stay alive and unchanged while the
    // loop runs.
    char* argv[] = {const_cast<char*>(MIVO_PREVIEW), in.data(), png.data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        posix_spawn(&pid, MIVO_PREVIEW, nullptr, nullptr, argv, environ);
        int status;
        waitpid(pid, &status, 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// Real time is needed because the drawing happens in a child process, whose work this process's
// own CPU time leaves out.
BENCHMARK(BM_Preview50kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
