/*
 * Searches square cells, best first, for the point with the greatest signed distance to the rings.
 * Each cell is scored at its centre and queued by an upper bound for all its points; a popped cell
 * may become the best so far, then is dropped or split into four. The even-odd sign makes holes
 * count as outside.
 */
#include "measure/pole.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "measure/box.h"
#include "measure/segment_distance.h"

double SignedBoundaryDistance(const std::vector<std::vector<T1paField>>& rings,
                              const T1paField& p) {
    bool inside = false;
    double nearest = HUGE_VAL;  // squared
    for (const auto& ring : rings)
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            const T1paField &a = ring[i], &b = ring[i + 1];
            // The half-open test on y skips level edges, so the division never meets zero, and
            // counts a vertex at p's height once where the ring passes through it.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
            const Offset e = SegmentOffset(p, a, b);
            nearest = std::min(nearest, e.x * e.x + e.y * e.y);
        }
    return inside ? std::sqrt(nearest) : -std::sqrt(nearest);
}

namespace {

struct Cell {
    T1paField c;
    double half, d, most;  // half its side; the centre's distance; the most any point of it has
    bool accepted;
};

}  // namespace

Pole PoleOfInaccessibility(const std::vector<std::vector<T1paField>>& rings, double precision,
                           const std::function<bool(const T1paField&)>& accept) {
    Box box = kEmptyBox;
    if (!rings.empty())
        for (const T1paField& p : rings[0]) box = Grown(box, p);
    const double w = box.x1 - box.x0, h = box.y1 - box.y0, side = std::min(w, h);
    if (rings.empty() || rings[0].empty()) return {{}, false};
    // A side of zero would keep the tiling loops below from advancing.
    if (!(side > 0) || !std::isfinite(side)) return {rings[0][0], !accept || accept(rings[0][0])};
    auto make = [&](double x, double y, double half) {
        Cell cell;
        cell.c.x = x, cell.c.y = y;
        cell.half = half;
        cell.d = SignedBoundaryDistance(rings, cell.c);
        // Distance changes no faster than the point moves, and a corner lies half·√2 away: d = 1
        // with half = 2 gives about 3.83.
        cell.most = cell.d + half * std::sqrt(2.0);
        cell.accepted = !accept || accept(cell.c);
        return cell;
    };
    auto less = [](const Cell& a, const Cell& b) { return a.most < b.most; };
    std::priority_queue<Cell, std::vector<Cell>, decltype(less)> queue(less);
    const double half = side / 2;
    // A 10 by 4 box gets columns at 0, 4 and 8, the last overhanging.
    for (double x = box.x0; x < box.x1; x += side)
        for (double y = box.y0; y < box.y1; y += side) queue.push(make(x + half, y + half, half));
    Cell best = make(box.x0 + w / 2, box.y0 + h / 2, 0), any = best;
    bool found = best.accepted;
    // A bound on the work: a label needs no finer place than this gives.
    for (int steps = 0; !queue.empty() && steps < 160; ++steps) {
        const Cell cell = queue.top();
        queue.pop();
        if (cell.d > any.d) any = cell;
        if (cell.accepted && (!found || cell.d > best.d)) best = cell, found = true;
        // Until a centre is accepted, the best unaccepted one sets the bar.
        if (cell.most - (found ? best.d : any.d) <= precision) continue;
        const double q = cell.half / 2;
        for (double dx : {-q, q})
            for (double dy : {-q, q}) queue.push(make(cell.c.x + dx, cell.c.y + dy, q));
    }
    return {found ? best.c : any.c, found};
}
