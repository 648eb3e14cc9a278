// The whole-drawing output over 1,000,000 stored entities, and the curve pass
// over 1,000 curves of 100 lines each.
#include <benchmark/benchmark.h>

#include "exchange/JwwGaibu.h"
#include "util/textfile.h"

namespace {

// Fills jg with a repeatable mix: of every eight entities four are lines, and one each is a text,
// a circle, a mark and a three-point solid.
void Build(TJGdata& jg, int count) {
    for (int i = 0; i < count; ++i) {
        // 997 and 991 have no common factor, so a position comes back only after 997 * 991 =
        // 988,027 entities.
        double x = (i % 997) * 12.5, y = (i % 991) * 7.25;
        jg.A_Col(1 + i % 9, 0);
        switch (i % 8) {
            case 0:
                jg.A_Text(0, x, y, 1, 0, u"部屋");
                break;
            case 1:
                jg.A_Circle(x, y, 50);
                break;
            case 2:
                jg.A_Mark(x, y, 1, 0, -4);
                break;
            case 3:
                jg.A_Solid3(x, y, x + 10, y, x, y + 10);
                break;
            default:
                jg.A_Line(x, y, x + 1000.125, y - 250.5);
        }
    }
}

void BM_EntAll(benchmark::State& state) {
    TJGdata jg;
    Build(jg, 1000000);
    size_t bytes = 0;
    for (auto _ : state) {
        jg.StopJwwGaibu();
        jg.S_Init();
        jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
        // The encoding only finds the output's size for the bytes-per-second figure, so it stays
        // out of the timed part. The views point into t_Mem and must not outlive this pass.
        state.PauseTiming();
        std::vector<std::u16string_view> lines;
        for (int k = 0; k < jg.t_MemN; ++k) lines.push_back(jg.t_Mem[size_t(k)]);
        bytes = mivo::EncodeLines(lines, true).size();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * jg.EntN);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_EntAllpCurves(benchmark::State& state) {
    TJGdata jg;
    // Curves stored one after another, as a reader stores "pl" groups.
    for (int c = 0; c < 1000; ++c)
        for (int k = 0; k < 100; ++k) {
            jg.A_Line(k, c, k + 1, c);
            // The line just added sits at EntLineN - 1; c + 1 numbers the curves 1 to 1000,
            // leaving 0 unused.
            jg.EntLine[size_t(jg.EntLineN - 1)].CrvNo = c + 1;
        }
    for (auto _ : state) {
        jg.StopJwwGaibu();
        jg.S_Init();
        jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1);
    }
    state.SetItemsProcessed(state.iterations() * jg.EntN);
}

}  // namespace

BENCHMARK(BM_EntAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntAllpCurves)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
