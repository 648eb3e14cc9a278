// Reading a generated exchange file of 1,000,000 records: the reader's speed
// beside a bare pass that only splits the same bytes into lines, and its peak
// heap beyond what the stored entities keep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/JwwGaibu.h"
#include "util/encoding.h"
#include "util/textfile.h"

namespace {

// Resident memory from /proc: the current size and the peak since the last reset.
long long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
    return -1;
}
// Writing 5 makes Linux lower the peak (VmHWM) to the current resident size. Without it the peak
// could still be that of building the sample or of an earlier iteration.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const std::filesystem::path& SampleFile() {
    // Built once, on first use, and shared by both benchmarks, since the library may call a
    // benchmark function several times to settle its iteration count.
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("mivo-bench-" + std::to_string(::getpid()) + ".txt");
        std::string s = "\xEF\xBB\xBF";
        s += "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\nly0\r\n";
        char buf[160];
        for (int i = 0; i < 1000000; ++i) {
            double x = (i % 997) * 12.5, y = (i % 991) * 7.25;
            // Of every ten records five are coordinate lines and one each is lc, ch, pt, hp and
            // lt; the ch text adds multi-byte characters to decode.
            switch (i % 10) {
                case 0:
                    std::snprintf(buf, sizeof buf, "lc%d\r\n", 1 + i % 9);
                    break;
                case 1:
                    std::snprintf(buf, sizeof buf, "ch %.3f %.3f 1 0 \"部屋 %d 和室\r\n", x, y, i);
                    break;
                case 2:
                    std::snprintf(buf, sizeof buf, "pt %.2f %.2f\r\n", x, y);
                    break;
                case 3:
                    std::snprintf(buf, sizeof buf, "hp%d %.4f %.4f\r\n", 1 + i % 99, x, y);
                    break;
                case 4:
                    std::snprintf(buf, sizeof buf, "lt%d\r\n", 1 + i % 9);
                    break;
                default:
                    std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f %.4f\r\n", x, y, x + 1000.125,
                                  y - 250.5);
            }
            s += buf;
        }
        std::ofstream(p, std::ios::binary) << s;
        std::atexit([] { std::filesystem::remove(SampleFile()); });
        return p;
    }();
    return path;
}

void BM_BareLineSplit(benchmark::State& state) {
    // Asking for the size also builds the sample if needed, before timing starts.
    const auto size = std::filesystem::file_size(SampleFile());
    std::u16string line;
    for (auto _ : state) {
        auto reader = mivo::LineReader::Open(SampleFile());
        size_t n = 0;
        while (reader->Next(line)) n += line.size();
        // Using the sum keeps the compiler from dropping it as unused work.
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_ReadExchangeFile(benchmark::State& state) {
    auto size = std::filesystem::file_size(SampleFile());
    long long transient = 0, kept = 0;
    for (auto _ : state) {
        long long before = StatusKb("VmRSS:");
        ResetPeak();
        {
            // The block destroys jg before the next iteration takes its starting size; that
            // destruction is timed along with the reading.
            TJGdata jg;
            jg.OpenTempFile(SampleFile());
            long long after = StatusKb("VmRSS:"), peak = StatusKb("VmHWM:");
            // The figures are in units of 1024 bytes. With 100,000 before, 180,000 after and a
            // peak of 190,000, kept is 81,920,000 bytes and transient 10,240,000. Each iteration
            // overwrites both, so the counters show the last one.
            kept = (after - before) * 1024;
            transient = (peak - after) * 1024;
            benchmark::DoNotOptimize(jg.EntN);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    // MB here is a million bytes, not 1024 * 1024.
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["kept_MB"] = double(kept) / 1e6;
    state.counters["peak_beyond_kept_MB"] = double(transient) / 1e6;
    state.counters["peak_beyond_kept_per_file"] = double(transient) / double(size);
}

}  // namespace

BENCHMARK(BM_BareLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadExchangeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
