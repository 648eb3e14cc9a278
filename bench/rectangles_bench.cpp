// The rectangle division of figures of about 10,000 corners: a comb (no
// chords), a rectangle notched on all four sides in line (every chord along
// the axis crosses every chord across it: the matching's hardest case) and a
// histogram of random heights from a few levels (many short chords), each
// also turned by 30° and moved to survey coordinates. Then the division with
// the largest smallest height, of random sites of 100 to 500 corners (the
// limit beyond which the ear rule's triangles stay).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "measure/heights.h"
#include "measure/rectangles.h"

namespace {

std::vector<T1paField> Ring(const std::vector<std::pair<double, double>>& pts, bool turned) {
    std::vector<T1paField> r;
    const double a = turned ? 0.5235987755982988 : 0;
    for (auto [x, y] : pts) {
        T1paField p;
        p.x = (turned ? -4.5e7 : 0) + std::cos(a) * x - std::sin(a) * y;
        p.y = (turned ? 1.1e8 : 0) + std::sin(a) * x + std::cos(a) * y;
        r.push_back(p);
    }
    r.push_back(r[0]);
    return r;
}

std::vector<std::pair<double, double>> Comb(int teeth) {
    std::vector<std::pair<double, double>> p = {{0, 0}};
    for (int k = 0; k < teeth; ++k) {
        const double x = k * 2000.0;
        p.push_back({x + 1000, 0}), p.push_back({x + 1000, -1000}), p.push_back({x + 2000, -1000});
        p.push_back({x + 2000, 0});
    }
    p.push_back({teeth * 2000.0 + 1000, 0}), p.push_back({teeth * 2000.0 + 1000, 5000});
    p.push_back({0, 5000});
    return p;
}

// Notches of 1 m every 3 m along each side of a square, in line across it.
std::vector<std::pair<double, double>> Notched(int perSide) {
    const double side = perSide * 3000.0 + 2000;
    std::vector<std::pair<double, double>> p;
    auto add = [&](double x, double y) { p.push_back({x, y}); };
    add(0, 0);
    for (int k = 0; k < perSide; ++k) {
        const double t = 2000 + k * 3000.0;
        add(t, 0), add(t, 1000), add(t + 1000, 1000), add(t + 1000, 0);
    }
    add(side, 0);
    for (int k = 0; k < perSide; ++k) {
        const double t = 2000 + k * 3000.0;
        add(side, t), add(side - 1000, t), add(side - 1000, t + 1000), add(side, t + 1000);
    }
    add(side, side);
    for (int k = perSide - 1; k >= 0; --k) {
        const double t = 2000 + k * 3000.0;
        add(t + 1000, side), add(t + 1000, side - 1000), add(t, side - 1000), add(t, side);
    }
    add(0, side);
    for (int k = perSide - 1; k >= 0; --k) {
        const double t = 2000 + k * 3000.0;
        add(0, t + 1000), add(1000, t + 1000), add(1000, t), add(0, t);
    }
    return p;
}

std::vector<std::pair<double, double>> Histogram(int columns) {
    std::mt19937 rng(7);
    std::vector<std::pair<double, double>> p = {{0, 0}, {columns * 1000.0, 0}};
    double last = -1;
    for (int k = columns - 1; k >= 0; --k) {
        double h = 1000.0 * (1 + rng() % 8);
        if (h == last) h = 1000.0 * (1 + (int(h / 1000) % 8));
        p.push_back({(k + 1) * 1000.0, h}), p.push_back({k * 1000.0, h});
        last = h;
    }
    return p;
}

void Divide(benchmark::State& state, const std::vector<std::pair<double, double>>& pts) {
    const auto ring = Ring(pts, state.range(0) != 0);
    const std::vector<char> curved(ring.size());
    const DrawingScale scale = MakeDrawingScale(100);
    size_t rectangles = 0;
    for (auto _ : state) {
        const RectangleDivision d = DivideIntoRectangles(ring, curved, scale);
        rectangles = d.rectangles.size();
        benchmark::DoNotOptimize(rectangles);
    }
    state.counters["corners"] = double(ring.size() - 1);
    state.counters["rectangles"] = double(rectangles);
}

void BM_Comb(benchmark::State& s) { Divide(s, Comb(2500)); }
void BM_NotchedInLine(benchmark::State& s) { Divide(s, Notched(625)); }
void BM_Histogram(benchmark::State& s) { Divide(s, Histogram(5000)); }

// A site of n corners in turn about the origin.
void BM_LargestHeights(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
        // Regular (every diagonal inside, the most to test) or at random distances.
        const bool regular = state.range(1) != 0;
        const double a = (i + (regular ? 0 : 0.8 * u(rng))) * 2 * 3.141592653589793 / n;
        const double r = regular ? 5e4 : 2e4 + 3e4 * u(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const auto ring = Ring(pts, false);
    for (auto _ : state) benchmark::DoNotOptimize(LargestHeightTriangulation(ring, 100));
    state.counters["corners"] = n;
}

}  // namespace

BENCHMARK(BM_LargestHeights)
    ->ArgsProduct({{100, 200, 300, 400, 500}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Comb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotchedInLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
