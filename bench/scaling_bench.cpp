// How mode 2 grows with the selection: the real executable, run as the host
// runs it, on the shared ladder polygons (stars of 100 to 30,000 vertices,
// mazes of 100 to 3,000), on generated mazes of about 10,000 and 30,000
// vertices, on a generated ring of 100,000 vertices and on 100,000 lines
// that touch nothing. Then one far or corrupt line among many: a ring of
// 20,000 lines, closed and with one side missing, with and without one more
// line from the origin to (1e19, 0), under each choice of figures; the
// ratio is the time with the far line to the time without.
// Prints the median time of each, its ratio to the 100-vertex run, the growth
// exponent from the size before, and mivo's peak memory (started from a small
// launcher, so that the figure is mivo's own).
//
//   scaling_bench [--exe PATH] [--max-seconds S]
//
// --exe measures another build of mivo (for before/after tables); a size whose
// first run takes longer than --max-seconds (default 120) is not repeated and
// larger ones are skipped.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Starts `exe 2` and waits for it: its time, its exit and its peak memory.
Run Spawn(const std::string& exe) {
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("2"), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    Run r;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return r;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// A process's peak memory starts from that of the program that started it,
// and this one holds every input: mivo is started by a fresh copy of this
// program (--launch), which writes the figures to a file.
Run RunOnce(const fs::path& folder, const std::string& input, const std::string& self) {
    std::ofstream(folder / "JWC_TEMP.TXT", std::ios::binary) << input;
    fs::remove(folder / "run.txt");  // a launcher that fails leaves no old figures
    std::string launch = "--launch";
    char* argv[] = {const_cast<char*>(self.c_str()), launch.data(),
                    const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run r;
    int ok = 0;
    std::ifstream(folder / "run.txt") >> r.seconds >> r.peakKb >> ok;
    r.ok = ok != 0;
    return r;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The edges of a ring (integer millimetres) as the host lists selected lines
// at scale 1:50: the first edge first, the others in shuffled order, a third
// of them reversed; edges without length left out.
std::string SelectedEdges(const std::vector<std::pair<long, long>>& ring, std::mt19937& rng) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < ring.size(); ++i) {
        auto a = ring[i], b = ring[(i + 1) % ring.size()];
        if (a == b) continue;
        if (rng() % 3 == 0) std::swap(a, b);
        lines.push_back(std::to_string(a.first) + " " + std::to_string(a.second) + " " +
                        std::to_string(b.first) + " " + std::to_string(b.second) + "\r\n");
    }
    if (!lines.empty()) std::shuffle(lines.begin() + 1, lines.end(), rng);
    std::string out = "hs 50 50 50 50 50 50 50 50 50 50 50 50 50 50 50 50\r\nlg0\r\n";
    for (auto& l : lines) out += l;
    return out;
}

// A contour-like ring of n vertices, as a survey or a site boundary gives:
// a wavy outline with small noise, its edges listed as SelectedEdges lists them.
std::string GeneratedRing(int n) {
    std::mt19937 rng(100000);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::pair<long, long>> pts;
    for (int i = 0; i < n; ++i) {
        double a = 6.283185307179586 * i / n;
        double r = 4e6 * (1 + 0.2 * std::sin(5 * a) + 0.07 * std::sin(23 * a + 1) + 2e-6 * u(rng));
        pts.emplace_back(std::lround(r * std::cos(a)), std::lround(r * std::sin(a)));
    }
    return SelectedEdges(pts, rng);
}

// The outline of a random spanning-tree maze on w x h rooms, as the shared
// maze ladder draws it: rooms and passages 800 mm wide, the tree drawn by
// loop-erased random walks (Wilson), its outline's edges listed as
// SelectedEdges lists them. The rooms sit on a grid of cells twice as fine;
// the outline has no holes and no pinches (a tree has no cycle, and two
// passages that touch at a corner share the room there).
std::string GeneratedMaze(int w, int h, int* vertices) {
    std::mt19937 rng(uint32_t(w * 7919 + h));
    const int rooms = w * h;
    std::vector<int> parent(size_t(rooms), -2), walk(size_t(rooms), -1);
    parent[0] = -1;  // the root is in the tree
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int start = 0; start < rooms; ++start) {
        for (int v = start; parent[size_t(v)] == -2;) {  // walk, remembering the last exit
            int d;
            int x = v % w, y = v / w;
            do d = int(rng() % 4);
            while (x + dx[d] < 0 || x + dx[d] >= w || y + dy[d] < 0 || y + dy[d] >= h);
            walk[size_t(v)] = v + dx[d] + dy[d] * w;
            v = walk[size_t(v)];
        }
        for (int v = start; parent[size_t(v)] == -2; v = walk[size_t(v)])
            parent[size_t(v)] = walk[size_t(v)];
    }
    // Cells: (2x, 2y) a room, the cell between two rooms a passage.
    const int cw = 2 * w - 1, ch = 2 * h - 1;
    std::vector<char> full(size_t(cw * ch), 0);
    for (int v = 0; v < rooms; ++v) {
        const int x = v % w, y = v / w;
        full[size_t(2 * y * cw + 2 * x)] = 1;
        if (parent[size_t(v)] >= 0) {
            const int px = parent[size_t(v)] % w, py = parent[size_t(v)] / w;
            full[size_t((y + py) * cw + (x + px))] = 1;
        }
    }
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < cw && y < ch && full[size_t(y * cw + x)];
    };
    // Each lattice point starts one boundary step (counter-clockwise, the
    // inside on the left): follow them, keeping the corners.
    std::vector<int> step(size_t((cw + 1) * (ch + 1)), -1);  // direction 0 E, 1 N, 2 W, 3 S
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (!at(x, y)) continue;
            if (!at(x, y - 1)) step[size_t(y * (cw + 1) + x)] = 0;
            if (!at(x + 1, y)) step[size_t(y * (cw + 1) + x + 1)] = 1;
            if (!at(x, y + 1)) step[size_t((y + 1) * (cw + 1) + x + 1)] = 2;
            if (!at(x - 1, y)) step[size_t((y + 1) * (cw + 1) + x)] = 3;
        }
    const int sx[4] = {1, 0, -1, 0}, sy[4] = {0, 1, 0, -1};
    std::vector<std::pair<long, long>> corners;
    int x = 0, y = 0;
    do {
        const int d = step[size_t(y * (cw + 1) + x)];
        x += sx[d], y += sy[d];
        if (step[size_t(y * (cw + 1) + x)] != d) corners.emplace_back(800L * x, 800L * y);
    } while (x != 0 || y != 0);
    *vertices = int(corners.size());
    return SelectedEdges(corners, rng);
}

// A ring of n lines (radius 1 m, at scale 1:100), without its last side when
// `open`, and with a line from the origin to (1e19, 0) after them when `far`.
std::string RingWithFarLine(int n, bool open, bool far) {
    std::string out =
        "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n";
    char buf[128];
    for (int k = 0; k < n - (open ? 1 : 0); ++k) {
        const double a = 6.283185307179586 * k / n, b = 6.283185307179586 * (k + 1) / n;
        std::snprintf(buf, sizeof buf, "%.15g %.15g %.15g %.15g\r\n", 1000 * std::cos(a),
                      1000 * std::sin(a), 1000 * std::cos(b), 1000 * std::sin(b));
        out += buf;
    }
    if (far) out += "0 0 1e19 0\r\n";
    return out;
}

// n lines, each apart from every other: the chain cannot grow.
std::string UnconnectedLines(int n) {
    std::string out = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\n";
    for (int i = 0; i < n; ++i)
        out += std::to_string(10 * i) + " 0 " + std::to_string(10 * i + 1) + " 5\r\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--launch") == 0) {
        const fs::path folder = argv[2];
        const Run r = Spawn((folder / "mivo").string());
        std::ofstream(folder / "run.txt") << r.seconds << ' ' << r.peakKb << ' ' << r.ok << '\n';
        return 0;
    }
    fs::path exe = MIVO_EXE;
    const std::string self = fs::canonical("/proc/self/exe").string();
    double maxSeconds = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--exe") == 0) exe = argv[i + 1];
        if (std::strcmp(argv[i], "--max-seconds") == 0) maxSeconds = std::atof(argv[i + 1]);
    }
    fs::path folder = fs::temp_directory_path() / ("mivo-scaling-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(exe, folder / "mivo", fs::copy_options::overwrite_existing);

    struct Case {
        std::string name;
        int vertices;
        std::string input;
    };
    std::vector<Case> cases;
    const fs::path data = MIVO_TEST_DATA "/polygons";
    for (int n : {100, 300, 1000, 3000, 10000, 30000}) {
        char name[64];
        std::snprintf(name, sizeof name, "ladder_star/ladder_star_%05d_s0", n);
        cases.push_back({name, n, ReadFile(data / (std::string(name) + ".mode2.txt"))});
    }
    cases.push_back({"generated contour", 100000, GeneratedRing(100000)});
    for (int n : {100, 300, 1000, 3000}) {
        char name[64];
        std::snprintf(name, sizeof name, "ladder_maze/ladder_maze_%05d_s0", n);
        cases.push_back({name, n, ReadFile(data / (std::string(name) + ".mode2.txt"))});
    }
    for (int rooms : {76, 132}) {  // the maze ladder goes on to about 10,000 and 30,000
        int n = 0;
        std::string input = GeneratedMaze(rooms, rooms, &n);
        cases.push_back({"generated maze", n, std::move(input)});
    }
    cases.push_back({"unconnected lines", 100000, UnconnectedLines(100000)});

    std::printf("%-34s %8s %11s %9s %9s %10s\n", "input", "vertices", "median ms", "x 100",
                "exponent", "peak MB");
    double base = 0, prevTime = 0, star3000 = 0, star30000 = 0;
    int prevN = 0;
    bool skipRest = false;
    for (const auto& c : cases) {
        if (c.name.rfind("ladder_maze", 0) == 0 && c.vertices == 100) prevN = 0, skipRest = false;
        if (c.name == "unconnected lines") skipRest = false;
        if (skipRest) {
            std::printf("%-34s %8d %11s\n", c.name.c_str(), c.vertices, "skipped");
            continue;
        }
        std::vector<double> times;
        long peak = 0;
        bool ok = true;
        const int runs = c.vertices <= 3000 ? 9 : 5;
        for (int k = 0; k < runs; ++k) {
            Run r = RunOnce(folder, c.input, self);
            ok = ok && r.ok;
            times.push_back(r.seconds);
            peak = std::max(peak, r.peakKb);
            if (r.seconds > maxSeconds) break;
        }
        std::sort(times.begin(), times.end());
        double t = times[times.size() / 2];
        if (c.vertices == 100 && c.name.rfind("ladder_star", 0) == 0) base = t;
        std::string exponent = "";
        if (prevN > 0 && c.name != "unconnected lines") {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f",
                          std::log(t / prevTime) / std::log(double(c.vertices) / prevN));
            exponent = buf;
        }
        std::printf("%-34s %8d %11.1f %9.1f %9s %10.1f%s\n", c.name.c_str(), c.vertices, t * 1000,
                    base > 0 ? t / base : 0.0, exponent.c_str(), peak / 1024.0,
                    ok ? "" : "  (failed)");
        std::fflush(stdout);
        prevTime = t, prevN = c.vertices;
        if (c.name == "ladder_star/ladder_star_03000_s0") star3000 = t;
        if (c.name == "ladder_star/ladder_star_30000_s0") star30000 = t;
        if (t > maxSeconds) skipRest = true;
    }
    if (star3000 > 0 && star30000 > 0)
        std::printf("growth exponent, ladder_star 3,000 -> 30,000 vertices: %.2f\n",
                    std::log(star30000 / star3000) / std::log(10.0));

    std::printf("\n%-34s %12s %12s %8s\n", "one far line (20,000-line ring)", "without ms",
                "with ms", "ratio");
    const char* choices[] = {"the first figure", "every figure", "every area"};
    for (int choice = 0; choice < 3; ++choice) {
        std::ofstream(folder / "mivo.tbl", std::ios::binary) << "\xEF\xBB\xBF"
                                                                "0\r\n3\r\n0\r\n2\r\n"
                                                             << choice << "\r\n";
        for (bool open : {false, true}) {
            double t[2] = {0, 0};
            for (bool far : {false, true}) {
                std::vector<double> times;
                const std::string input = RingWithFarLine(20000, open, far);
                for (int k = 0; k < 5; ++k) {
                    times.push_back(RunOnce(folder, input, self).seconds);
                    if (times.back() > maxSeconds) break;
                }
                std::sort(times.begin(), times.end());
                t[far] = times[times.size() / 2];
            }
            char name[64];
            std::snprintf(name, sizeof name, "%s, %s", choices[choice], open ? "open" : "closed");
            std::printf("%-34s %12.1f %12.1f %8.2f\n", name, t[0] * 1000, t[1] * 1000,
                        t[0] > 0 ? t[1] / t[0] : 0.0);
            std::fflush(stdout);
        }
    }
    fs::remove_all(folder);
    return 0;
}
