// Every area of a plan, end to end: mivo 2 with the every-area choice, run as
// the host runs it, beside GEOS's polygonize (its lines noded by unary_union
// first) in this process, on the same lines. Two plans: a grid of 101 × 101
// long wall lines (10,000 rooms), and a generated plan of about 3,500 rooms
// whose partitions end on their walls (T-junctions) and now and then run past
// them (overshoots). Prints each median time, the ratio, the areas found and
// mivo's peak memory.
//
//   arrangement_bench [--exe PATH] [--runs N] [--save DIR]
//
// --save writes each plan's host file into DIR (grid.txt, generated.txt), to
// profile mivo on it.
#include <geos_c.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Segment {
    double x1, y1, x2, y2;
};

// 101 vertical and 101 horizontal lines, each running 500 mm past the outer ones.
std::vector<Segment> Grid() {
    std::vector<Segment> s;
    const int n = 100;
    const double w = 3600, h = 4500;
    for (int i = 0; i <= n; ++i) s.push_back({i * w, -500, i * w, n * h + 500});
    for (int j = 0; j <= n; ++j) s.push_back({-500, j * h, n * w + 500, j * h});
    return s;
}

// 50 bands of rooms between full-width walls; in each band partitions 1.5 to
// 4.5 m apart that end on its walls, one in five running 300 mm past the
// upper one; the outer walls run past the corners.
std::vector<Segment> GeneratedPlan(int* rooms) {
    std::mt19937 rng(2027);
    std::uniform_int_distribution<int> step(3, 9);
    const int bands = 50;
    const double depth = 5000, width = 70 * 3000;
    std::vector<Segment> s;
    *rooms = 0;
    for (int b = 0; b <= bands; ++b) s.push_back({-800, b * depth, width + 800, b * depth});
    s.push_back({0, -800, 0, bands * depth + 800});
    s.push_back({width, -800, width, bands * depth + 800});
    for (int b = 0; b < bands; ++b) {
        double x = 0;
        while (x < width) {
            double next = std::min(width, x + 500.0 * step(rng));
            if (width - next < 1500) next = width;
            if (next < width) {
                const double over = rng() % 5 == 0 ? 300 : 0;
                s.push_back({next, b * depth, next, (b + 1) * depth + over});
            }
            ++*rooms;
            x = next;
        }
    }
    return s;
}

std::string HostFile(const std::vector<Segment>& s) {
    std::string out =
        "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n";
    char buf[128];
    for (const auto& g : s) {
        std::snprintf(buf, sizeof buf, "%.15g %.15g %.15g %.15g\r\n", g.x1, g.y1, g.x2, g.y2);
        out += buf;
    }
    return out;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    int areas = 0;
};

// mivo started by a fresh copy of this program (--launch), so that the peak
// memory is mivo's own, not this program's that holds the plans.
Run RunMivo(const fs::path& folder, const std::string& input, const std::string& self) {
    std::ofstream(folder / "JWC_TEMP.TXT", std::ios::binary) << input;
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--launch"),
                    const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run r;
    std::ifstream(folder / "run.txt") >> r.seconds >> r.peakKb;
    std::ifstream out(folder / "JWC_TEMP.TXT", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(out), {});
    for (size_t p = 0; (p = text.find(" 1 0 -6\r\n", p)) != std::string::npos; ++p) ++r.areas;
    return r;
}

int Launch(const fs::path& folder) {
    const std::string exe = (folder / "mivo").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("2"), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return 1;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ofstream(folder / "run.txt") << seconds << " " << usage.ru_maxrss << "\n";
    return 0;
}

void Quiet(const char*, ...) {}

// GEOS: the lines as one multi-line-string, noded by unary_union, then polygonized.
Run RunGeos(const std::vector<Segment>& s) {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, Quiet);
    GEOSContext_setErrorHandler_r(h, Quiet);
    const auto start = std::chrono::steady_clock::now();
    std::vector<GEOSGeometry*> lines;
    lines.reserve(s.size());
    for (const auto& g : s) {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, cs, 0, g.x1, g.y1);
        GEOSCoordSeq_setXY_r(h, cs, 1, g.x2, g.y2);
        lines.push_back(GEOSGeom_createLineString_r(h, cs));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
    const GEOSGeometry* parts[] = {noded};
    GEOSGeometry* polygons = GEOSPolygonize_r(h, parts, 1);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.areas = polygons ? GEOSGetNumGeometries_r(h, polygons) : -1;
    GEOSGeom_destroy_r(h, polygons);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    GEOS_finish_r(h);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--launch") == 0) return Launch(argv[2]);
    std::string exe = MIVO_EXE;
    int runs = 5;
    std::string save;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--exe") == 0) exe = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--save") == 0) save = argv[i + 1];
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path folder =
        fs::temp_directory_path() / ("mivo-arrangement-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(exe, folder / "mivo", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "mivo.tbl", std::ios::binary) << "\xEF\xBB\xBF"
                                                            "0\r\n3\r\n0\r\n2\r\n2\r\n";

    int generatedRooms = 0;
    const std::vector<std::pair<std::string, std::vector<Segment>>> plans = {
        {"grid of 101 x 101 wall lines", Grid()},
        {"generated plan", GeneratedPlan(&generatedRooms)}};
    std::printf("%-30s %7s %7s %10s %10s %7s %7s %9s\n", "plan", "lines", "rooms", "mivo ms",
                "GEOS ms", "ratio", "areas", "peak MB");
    for (const auto& [name, segments] : plans) {
        const std::string input = HostFile(segments);
        if (!save.empty())
            std::ofstream(
                fs::path(save) / (name == "generated plan" ? "generated.txt" : "grid.txt"),
                std::ios::binary)
                << input;
        std::vector<double> mivo, geos;
        Run m, g;
        for (int k = 0; k < runs; ++k) {
            m = RunMivo(folder, input, self);
            g = RunGeos(segments);
            mivo.push_back(m.seconds * 1e3);
            geos.push_back(g.seconds * 1e3);
        }
        const int rooms = name == "generated plan" ? generatedRooms : 10000;
        const double a = Median(mivo), b = Median(geos);
        std::printf("%-30s %7zu %7d %10.1f %10.1f %7.3f %3d/%-4d %8.1f\n", name.c_str(),
                    segments.size(), rooms, a, b, a / b, m.areas, g.areas, double(m.peakKb) / 1024);
    }
    fs::remove_all(folder);
    return 0;
}
