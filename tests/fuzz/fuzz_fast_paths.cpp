// The near-linear chaining, simplicity test and triangulation against the
// straightforward loops they replaced, on the same rings and line sets
// decoded from the input: every answer must be the same, bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/reference_measure.h"

#define CHECK(c)                                                        \
    if (!(c)) {                                                         \
        std::fprintf(stderr, "mismatch: %s (line %d)\n", #c, __LINE__); \
        std::abort();                                                   \
    }

namespace {

constexpr double kUnits[] = {1, 0.5, 0.001, 1e-9, 1e6, 1e-7, 3.7, 1e9};
constexpr double kScales[] = {1, 100, 0.01, 50};

bool Same(const T1paField& a, const T1paField& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte(), units = in.Byte();
    const double unit = kUnits[units & 7], offset = (units & 8) ? 1e6 : 0;
    const double s = kScales[(units >> 4) & 3];
    // Steep edges: a coordinate nudged by less than a unit.
    const double nudge = (units & 64) ? 1.5e-10 : 0;
    auto coord = [&] { return offset + in.Short() * unit; };

    std::vector<T1paField> raw;
    while (in.n >= 4 && raw.size() < 400) {
        T1paField p;
        p.x = coord() + nudge * double(raw.size() % 3), p.y = coord();
        raw.push_back(p);
    }
    if (raw.empty()) return 0;

    if (flags & 1) {  // the points as lines, shuffled by the input's bytes
        auto jg = std::make_unique<TJGdata>();
        jg->LGrpScale[0] = 1;
        for (size_t i = 0; i < raw.size(); ++i) {
            const T1paField& a = raw[i];
            const T1paField& b = raw[(i + 1 + (flags >> 4) * (i % 3 == 0)) % raw.size()];
            if (i % 2) {
                jg->A_Line(b.x, b.y, a.x, a.y);
            } else {
                jg->A_Line(a.x, a.y, b.x, b.y);
            }
        }
        std::vector<T1paField> chain, refChain;
        CHECK(ChainLines(*jg, MakeDrawingScale(s), chain) ==
              reference::ChainLines(*jg, s, refChain));
        CHECK(chain.size() == refChain.size());
        for (size_t i = 0; i < chain.size(); ++i) CHECK(Same(chain[i], refChain[i]));
    }

    std::vector<T1paField> ring;
    if (flags & 2) {
        ring = raw;
        ring.push_back(raw[0]);
    } else {
        ring = PreparePolygon(raw, s);
    }
    const int k = int(ring.size());
    Shape shape = ShapeOf(ring, s);
    CHECK((shape >= Shape::kSimple) == reference::IsSimplePolygon(k, ring, s));
    if (k < 4) return 0;

    // A ring found clear may also be given as only simple: the ear cutter then
    // checks the clearance itself.
    if ((flags & 4) && shape == Shape::kClear) shape = Shape::kSimple;
    const auto [lines, tris, rest] = Triangulate(ring, s, shape);
    const int ln = int(lines.size()), tn = int(tris.size());
    const auto [refLines, refTris, refRest] = reference::Triangulate(ring, s);
    const int refLn = int(refLines.size()), refTn = int(refTris.size());
    CHECK(tn == refTn && ln == refLn && rest.size() == refRest.size());
    for (int i = 0; i < tn; ++i) {
        const T3pField &a = tris[size_t(i)], &b = refTris[size_t(i)];
        CHECK(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 &&
              a.y3 == b.y3);
    }
    for (int i = 0; i < ln; ++i) {
        const T2pField &a = lines[size_t(i)], &b = refLines[size_t(i)];
        CHECK(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2);
    }
    for (size_t i = 0; i < rest.size(); ++i) CHECK(Same(rest[i], refRest[i]));
    return 0;
}
