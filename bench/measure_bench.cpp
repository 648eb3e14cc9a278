// Measurement from selected lines on the larger polygons (edges shuffled, as
// the host may list them): chaining and triangulation timed separately. And
// the whole executable in run mode 1 on 99 points beside a program that only
// returns 0, started the same way.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "exchange/JwwGaibu.h"
#include "app/run_modes.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"

extern char** environ;

namespace {

const char* kPolygons[] = {"ladder_star/ladder_star_00300_s0", "ladder_maze/ladder_maze_00300_s0",
                           "ladder_star/ladder_star_01000_s0", "ladder_maze/ladder_maze_01000_s0",
                           "ladder_star/ladder_star_03000_s0", "ladder_maze/ladder_maze_03000_s0"};

std::unique_ptr<TJGdata> Load(int index) {
    auto jg = std::make_unique<TJGdata>();
    jg->OpenTempFile(std::string(MIVO_TEST_DATA "/polygons/") + kPolygons[index] + ".mode2.txt");
    return jg;
}

void BM_ChainLines(benchmark::State& state) {
    auto jg = Load(int(state.range(0)));
    std::vector<T1paField> chain;
    for (auto _ : state) benchmark::DoNotOptimize(ChainLines(*jg, DrawingScale(*jg), chain));
    state.SetLabel(kPolygons[state.range(0)]);
    state.counters["lines"] = jg->EntLineN;
}

void BM_Triangulate(benchmark::State& state) {
    auto jg = Load(int(state.range(0)));
    double s = DrawingScale(*jg);
    std::vector<T1paField> chain, ring;
    ChainLines(*jg, s, chain);
    int k = PreparePolygon(int(chain.size()), chain, ring, s);
    ring.resize(size_t(k));
    for (auto _ : state) benchmark::DoNotOptimize(Triangulate(ring, s));
    state.SetLabel(kPolygons[state.range(0)]);
    state.counters["triangles"] = double(Triangulate(ring, s).triangles.size());
}

int Spawn(const std::string& exe, const char* arg) {
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    if (arg) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status;
    ::waitpid(pid, &status, 0);
    return status;
}

// A host folder with the executable and 99 indicated points (a star).
std::string HostFolder() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("mivo-bench-host-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::copy_file(MIVO_EXE, d / "mivo",
                                   std::filesystem::copy_options::overwrite_existing);
        std::atexit([] {
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("mivo-bench-host-" + std::to_string(::getpid())));
        });
        return d.string();
    }();
    return dir;
}

void WritePoints(const std::string& dir) {
    std::ofstream out(dir + "/JWC_TEMP.TXT", std::ios::binary);
    out << "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n";
    for (int i = 1; i <= 99; ++i) {
        double a = 2 * 3.141592653589793 * i / 99, r = (i % 2 ? 30000 : 21000) + 37 * (i % 7);
        out << "hp" << i << ' ' << std::round(r * std::cos(a)) << ' ' << std::round(r * std::sin(a))
            << "\r\n";
    }
}

void BM_ExecutableMode1(benchmark::State& state) {
    std::string dir = HostFolder();
    for (auto _ : state) {
        state.PauseTiming();
        WritePoints(dir);
        state.ResumeTiming();
        Spawn(dir + "/mivo", "1");
    }
}

void BM_TrivialExecutable(benchmark::State& state) {
    for (auto _ : state) Spawn(MIVO_TRIVIAL, nullptr);
}

}  // namespace

BENCHMARK(BM_ChainLines)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrivialExecutable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExecutableMode1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
