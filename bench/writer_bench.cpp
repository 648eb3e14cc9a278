// Buffering 1,000,000 mixed entity and attribute commands, and committing them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "exchange/JwwGaibu.h"

namespace {

// Remainders 4 to 7 of i % 8 reach the default, so half of the calls are lines and the other four
// kinds get an eighth each. The periods 997 and 991 share no factor, so a pair of x and y repeats
// only after 988,027 steps.
void Fill(TJGdata& jg, int count) {
    for (int i = 0; i < count; ++i) {
        double x = (i % 997) * 12.345678, y = (i % 991) * 7.25;
        switch (i % 8) {
            case 0:
                // Reached at i = 0, 8, 16 with colours 1, 9, 8: neighbours differ, so S_Col gets a
                // new value each time.
                jg.S_Col(1 + i % 9, 0);
                break;
            case 1:
                jg.S_Text(0, x, y, 1, 0, u"部屋 12.5mm^u2");
                break;
            case 2:
                jg.S_Mark(x, y, 1, 0, -4);
                break;
            case 3:
                jg.S_Solid3(x, y, x + 10, y, x, y + 10);
                break;
            default:
                jg.S_Line(x, y, x + 1000.125, y - 250.5 / 3);
        }
    }
}

void BM_BufferLine(benchmark::State& state) {
    TJGdata jg;
    jg.S_Init();
    double x = 0;
    for (auto _ : state) {
        jg.S_Line(x, 12.3456789, x + 1000.5, 2000.0 / 3);
        x += 1.25;
        // Bounds the memory, however many iterations the library chooses.
        if (jg.t_MemN >= 1000000) jg.StopJwwGaibu();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BufferMixed(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so construction, growth from empty and destruction are timed too.
        TJGdata jg;
        jg.S_Init();
        Fill(jg, 1000000);
        benchmark::DoNotOptimize(jg.t_MemN);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_Commit(benchmark::State& state) {
    TJGdata jg;
    jg.S_Init();
    // Filled once, outside the timed loop, so that only the commit is measured.
    Fill(jg, 1000000);
    jg.MojiCode = state.range(0) != 0;
    auto file =
        std::filesystem::temp_directory_path() / ("mivo-commit-" + std::to_string(::getpid()));
    for (auto _ : state) jg.SaveTempFile(file);
    auto size = std::filesystem::file_size(file);
    std::filesystem::remove(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetItemsProcessed(int64_t(state.iterations()) * jg.t_MemN);
    state.SetLabel(jg.MojiCode ? "UTF-8" : "CP932");
}

}  // namespace

BENCHMARK(BM_BufferLine);
BENCHMARK(BM_BufferMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
