// Measurement from selected lines on the larger polygons (edges shuffled, as
// the host may list them): chaining, the simplicity test and triangulation
// timed separately. And the whole executable in run mode 1 on 99 points beside
// a program that only returns 0, linked and started the same way.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"

extern char** environ;

namespace {

const char* kPolygons[] = {"ladder_star/ladder_star_00300_s0", "ladder_maze/ladder_maze_00300_s0",
                           "ladder_star/ladder_star_01000_s0", "ladder_maze/ladder_maze_01000_s0",
                           "ladder_star/ladder_star_03000_s0", "ladder_maze/ladder_maze_03000_s0",
                           "ladder_star/ladder_star_10000_s0", "ladder_star/ladder_star_30000_s0"};

std::unique_ptr<TJGdata> Load(int index) {
    auto jg = std::make_unique<TJGdata>();
    jg->OpenTempFile(std::string(MIVO_TEST_DATA "/polygons/") + kPolygons[index] + ".mode2.txt");
    return jg;
}

void BM_ChainLines(benchmark::State& state) {
    auto jg = Load(int(state.range(0)));
    std::vector<T1paField> chain;
    for (auto _ : state) benchmark::DoNotOptimize(ChainLines(*jg, RunScale(*jg), chain));
    state.SetLabel(kPolygons[state.range(0)]);
    state.counters["lines"] = jg->EntLineN;
}

// The prepared ring of a polygon, as the measurement makes it.
std::vector<T1paField> Ring(const TJGdata& jg, double s) {
    std::vector<T1paField> chain;
    ChainLines(jg, MakeDrawingScale(s), chain);
    return PreparePolygon(chain, s);
}

void BM_SimplePolygon(benchmark::State& state) {
    auto jg = Load(int(state.range(0)));
    const double s = RunScale(*jg).ratio;
    const auto ring = Ring(*jg, s);
    for (auto _ : state) benchmark::DoNotOptimize(IsSimplePolygon(ring, s));
    state.SetLabel(kPolygons[state.range(0)]);
}

// Triangulation as the measurement calls it: after the simplicity test passed.
void BM_Triangulate(benchmark::State& state) {
    auto jg = Load(int(state.range(0)));
    const double s = RunScale(*jg).ratio;
    const auto ring = Ring(*jg, s);
    const Shape shape = ShapeOf(ring, s);
    for (auto _ : state) benchmark::DoNotOptimize(Triangulate(ring, s, shape));
    state.SetLabel(kPolygons[state.range(0)]);
    state.counters["triangles"] = double(Triangulate(ring, s, shape).triangles.size());
}

// n lines and arcs around a circle of 1 km, in turn: every other arc bulges
// out, the others in. Scale 100.
std::unique_ptr<TJGdata> CurvedFigure(int n) {
    auto jg = std::make_unique<TJGdata>();
    for (auto& g : jg->LGrpScale) g = 100;
    const double pi = 3.141592653589793, R = 1e6;
    auto point = [&](int k) {
        return std::pair(R * std::cos(2 * pi * k / n), R * std::sin(2 * pi * k / n));
    };
    for (int k = 0; k < n; ++k) {
        const auto [px, py] = point(k);
        const auto [qx, qy] = point(k + 1);
        if (k % 2 == 0) {
            jg->A_Line(px, py, qx, qy);
            continue;
        }
        // Radius = chord: a 60° arc, its centre inside for a bulge out.
        const double mx = (px + qx) / 2, my = (py + qy) / 2, m = std::hypot(mx, my);
        const double chord = std::hypot(qx - px, qy - py), h = chord * std::sqrt(0.75);
        const double side = k % 4 == 1 ? -1 : 1;
        const double cx = mx + side * h * mx / m, cy = my + side * h * my / m;
        double sa = std::atan2(py - cy, px - cx) * 180 / pi,
               ea = std::atan2(qy - cy, qx - cx) * 180 / pi;
        double span = std::fmod(ea - sa + 720, 360);
        if (span > 180) std::swap(sa, ea);
        jg->A_Arc(cx, cy, chord, sa, ea, 1, 0);
    }
    return jg;
}

// Chaining, measuring and drawing a figure of n lines and arcs.
void BM_CurvedFigure(benchmark::State& state) {
    auto jg = CurvedFigure(int(state.range(0)));
    for (auto _ : state) {
        jg->StopJwwGaibu();
        jg->S_Init();
        MeasureLines(*jg, {});
        benchmark::DoNotOptimize(jg->t_MemN);
    }
    state.counters["lines"] = jg->t_MemN;
}

// n small squares in a grid, every other one with a square hole: the
// figures, nesting and regions of a selection of many figures.
std::unique_ptr<TJGdata> ManyFigures(int n) {
    auto jg = std::make_unique<TJGdata>();
    for (auto& g : jg->LGrpScale) g = 100;
    const int side = int(std::ceil(std::sqrt(double(n))));
    auto square = [&](double x0, double y0, double w) {
        jg->A_Line(x0, y0, x0 + w, y0);
        jg->A_Line(x0 + w, y0, x0 + w, y0 + w);
        jg->A_Line(x0 + w, y0 + w, x0, y0 + w);
        jg->A_Line(x0, y0 + w, x0, y0);
    };
    for (int k = 0; k < n; ++k) {
        const double x = 1000.0 * (k % side), y = 1000.0 * (k / side);
        square(x, y, 800);
        if (k % 2) square(x + 200, y + 200, 400);
    }
    return jg;
}

// Chaining, nesting, measuring and drawing n figures (half of them with a hole).
void BM_ManyFigures(benchmark::State& state) {
    auto jg = ManyFigures(int(state.range(0)));
    DrawSettings st;
    st.table.figures = Figures::kEveryClosed;
    for (auto _ : state) {
        jg->StopJwwGaibu();
        jg->S_Init();
        MeasureLines(*jg, st);
        benchmark::DoNotOptimize(jg->t_MemN);
    }
    state.counters["lines"] = jg->t_MemN;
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

// Times `exe arg` started in the host folder, each time on freshly written points.
void SpawnOnPoints(benchmark::State& state, const std::string& exe, const char* arg) {
    const std::string dir = HostFolder();
    for (auto _ : state) {
        state.PauseTiming();
        WritePoints(dir);
        state.ResumeTiming();
        Spawn(exe, arg);
    }
}

void BM_ExecutableMode1(benchmark::State& state) {
    SpawnOnPoints(state, HostFolder() + "/mivo", "1");
}

void BM_TrivialExecutable(benchmark::State& state) {
    for (auto _ : state) Spawn(MIVO_TRIVIAL, nullptr);
}

// The file work a run mode cannot skip, on the same input: between the two above.
void BM_ExchangeFloor(benchmark::State& state) {
    SpawnOnPoints(state, MIVO_EXCHANGE_FLOOR, HostFolder().c_str());
}

}  // namespace

BENCHMARK(BM_ChainLines)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplePolygon)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvedFigure)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFigures)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrivialExecutable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExchangeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExecutableMode1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
