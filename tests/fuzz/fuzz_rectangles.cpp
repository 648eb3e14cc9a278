// The rectangle division of rings walked in steps along the axes, a few of
// them oblique, possibly turned and moved far out: on every simple ring the
// pieces cover its area and, along the axes alone, the rectangles are no more
// than the reflex corners allow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "measure/moments.h"
#include "measure/polygon.h"
#include "measure/rectangles.h"
#include "tests/fuzz/fuzz_input.h"

#define CHECK(c)                                                                \
    do {                                                                        \
        if (!(c)) {                                                             \
            std::fprintf(stderr, "%s:%d: CHECK(%s)\n", __FILE__, __LINE__, #c); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte();
    const double unit = 1 + in.Byte() * 10.0;
    const double angle = (flags & 1) ? in.Byte() * 0.0245 : 0;
    const double far = (flags & 2) ? 1e8 : 0;
    std::vector<T1paField> walk;
    double x = 0, y = 0;
    for (int k = 0; k < 400 && in.n >= 2; ++k) {
        const uint8_t step = in.Byte();
        const int length = int(int8_t(in.Byte()));
        if (step % 7 == 0) {  // oblique
            x += length * unit, y += int(int8_t(step)) * unit;
        } else if (k % 2 == 0) {
            x += length * unit;
        } else {
            y += length * unit;
        }
        T1paField p;
        p.x = far + std::cos(angle) * x - std::sin(angle) * y;
        p.y = far + std::sin(angle) * x + std::cos(angle) * y;
        walk.push_back(p);
    }
    if (walk.size() < 3) return 0;
    const DrawingScale scale = MakeDrawingScale(100);
    const std::vector<T1paField> ring = PreparePolygon(walk, scale.ratio);
    if (ring.size() < 4 || !IsSimplePolygon(ring, scale.ratio)) return 0;
    const double area = std::fabs(RingArea2(ring)) / 2;
    if (!(area > NoArea(scale.ratio))) return 0;

    const RectangleDivision d = DivideIntoRectangles(ring, std::vector<char>(ring.size()), scale);
    if (!d.complete) return 0;
    double sum = 0;
    for (const auto& r : d.rectangles) {
        CHECK(r.width >= 0 && r.depth >= 0);
        sum += r.width * r.depth;
    }
    for (const auto& t : d.triangles)
        sum += std::fabs((t.t.x2 - t.t.x1) * (t.t.y3 - t.t.y1) -
                         (t.t.x3 - t.t.x1) * (t.t.y2 - t.t.y1)) /
               2;
    double extent = 0;
    for (const auto& p : ring)
        extent = std::max({extent, std::fabs(p.x - ring[0].x), std::fabs(p.y - ring[0].y)});
    CHECK(std::fabs(sum - area) <= 1e-6 * area + 1e-6 * extent * (1 + far * 1e-8));
    // A corner counts as reflex unless it plainly turns the ring's way: far and
    // turned, a slit into the ring (a walk that runs back along itself) keeps
    // its tip, the angle being too rounded to see the turn back, and the tip
    // hides the reflex corner at the slit's root.
    size_t reflex = 0;
    const double side = RingArea2(ring) > 0 ? 1 : -1;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const auto& a = ring[(i + ring.size() - 2) % (ring.size() - 1)];
        const double before = std::hypot(ring[i].x - a.x, ring[i].y - a.y);
        const double after = std::hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y);
        // (The coordinates' rounding, a few units in their last place, moves
        // the cross product by that much times the two edges.)
        const double slack = 1e-9 * before * after + 1e-15 * (far + extent) * (before + after);
        reflex += Cross2(a, ring[i], ring[i + 1]) * side <= slack;
    }
    // (An oblique edge's corner may add a reflex corner of its own.)
    if (d.triangles.empty()) CHECK(d.rectangles.size() <= reflex + 1);
    return 0;
}
