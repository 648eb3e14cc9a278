// A uniform grid of segments, for finding the segments that may come within
// a margin of a given one. A segment is filed in every cell that it overlaps
// once widened by the margin; so two segments whose points come within the
// margin of each other share a cell, and a long, slanted segment takes cells
// along its way only, not its whole bounding box. Finding a segment is a
// superset of what the exact tests accept: callers always make those tests
// themselves.
//
// The reach of SegmentIntersect decides the widening. Its point of two lines
// lies near both segments, but for two cases of rounding: a steep segment
// (slope s = dy/dx) may put it up to about 3·ε·(1 + s)·extent off the other
// line, so it is widened by that much; and a segment without a direction
// (both differences below 1e-14) acts as the vertical line through it, so it
// takes its whole column of cells.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "measure/fields.h"

// A segment (dx, dy) without a direction: SegmentIntersect treats it as the
// vertical line through it.
constexpr double kNoDirection = 1e-14;  // both differences below it
inline bool Directionless(double dx, double dy) {
    return std::fabs(dx) < kNoDirection && std::fabs(dy) < kNoDirection;
}

// How far rounding may move SegmentIntersect's meeting point of a segment
// (dx, dy) with another line off that line, where coordinates reach `extent`:
// 0 for a segment it takes as vertical (|dx| within its TOL).
inline double IntersectionReach(double dx, double dy, double extent) {
    const double adx = std::fabs(dx);
    return adx > 1e-10 ? 16 * 0x1p-53 * (1 + std::fabs(dy) / adx) * extent : 0;
}

class SegmentGrid {
public:
    // A grid over the points' bounding box with about `cellsPerPoint` cells a
    // point (at least a margin wide each); segments beyond the box go to its
    // border cells.
    SegmentGrid(std::span<const T1paField> points, double margin, double cellsPerPoint = 1.0);

    void Insert(int id, const T1paField& a, const T1paField& b);
    // Files segment k from ends[2k] to ends[2k + 1], for every k, as Insert in
    // turn would, but all at once and back to back by cell (no allocation a
    // cell): on a grid with nothing filed yet, which is then only queried.
    void InsertAll(std::span<const T1paField> ends);
    // Files a point: in the cells that the box of the margin around it overlaps.
    void InsertPoint(int id, const T1paField& p);
    // Removes what Insert filed for the same id and end points.
    void Remove(int id, const T1paField& a, const T1paField& b);
    // Which segments a query has visited: one for each thread that queries.
    struct Visits {
        std::vector<uint32_t> seen;
        uint32_t stamp = 0;
    };
    // Calls visit(id) once for each segment that shares a cell with a-b.
    template <class F>
    void Query(const T1paField& a, const T1paField& b, F&& visit) {
        Query(a, b, visits_, visit);
    }
    // The same, with visits of the caller's own: queries side by side.
    template <class F>
    void Query(const T1paField& a, const T1paField& b, Visits& v, F&& visit) const {
        if (++v.stamp == 0) std::fill(v.seen.begin(), v.seen.end(), 0), v.stamp = 1;
        auto each = [&](int id) {
            if (size_t(id) >= v.seen.size()) v.seen.resize(size_t(id) + 1, 0);
            if (v.seen[size_t(id)] == v.stamp) return;
            v.seen[size_t(id)] = v.stamp;
            visit(id);
        };
        ForEachCell(a, b, [&](size_t cell) {
            if (!packedStart_.empty())
                for (int k = packedStart_[cell]; k < packedStart_[cell + 1]; ++k)
                    each(packed_[size_t(k)]);
            for (int id : cells_[cell]) each(id);
        });
    }

private:
    int CellX(double x) const;
    int CellY(double y) const;
    template <class F>
    void ForEachCell(const T1paField& a, const T1paField& b, F&& f) const;

    double x0_ = 0, y0_ = 0, cell_ = 1, inv_ = 1, margin_ = 0;
    double extent_ = 0;  // the largest coordinate's magnitude
    int nx_ = 1, ny_ = 1;
    std::vector<std::vector<int>> cells_;
    // What InsertAll filed: cell c's ids from packed_[packedStart_[c]] on.
    std::vector<int> packedStart_, packed_;
    Visits visits_;
};

inline int SegmentGrid::CellX(double x) const {
    double c = std::floor((x - x0_) * inv_);
    if (!(c > 0)) return 0;  // below the box, or not a number
    return c >= nx_ - 1 ? nx_ - 1 : int(c);
}

inline int SegmentGrid::CellY(double y) const {
    double c = std::floor((y - y0_) * inv_);
    if (!(c > 0)) return 0;
    return c >= ny_ - 1 ? ny_ - 1 : int(c);
}

template <class F>
void SegmentGrid::ForEachCell(const T1paField& a, const T1paField& b, F&& f) const {
    auto cell = [&](int cx, int cy) { return size_t(cy) * size_t(nx_) + size_t(cx); };
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (Directionless(dx, dy)) {  // a vertical line for the intersection: its whole column
        const int cx0 = CellX(std::min(a.x, b.x) - margin_);
        const int cx1 = CellX(std::max(a.x, b.x) + margin_);
        for (int cy = 0; cy < ny_; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) f(cell(cx, cy));
        return;
    }
    const double margin = std::max(margin_, IntersectionReach(dx, dy, extent_));
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(margin)) {
        // No direction to walk along: the whole box.
        for (int cy = CellY(std::min(a.y, b.y) - margin); cy <= CellY(std::max(a.y, b.y) + margin);
             ++cy)
            for (int cx = CellX(std::min(a.x, b.x) - margin);
                 cx <= CellX(std::max(a.x, b.x) + margin); ++cx)
                f(cell(cx, cy));
        return;
    }
    // One strip of cells at a time across the longer direction: in each, the
    // cells that the segment widened by the margin (a square around each of
    // its points) overlaps. Its points within a margin of the strip span a
    // range of the other coordinate, found at their ends; every value here
    // may be off by a few roundings of the largest coordinate, which the
    // widening takes in as well.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const double u0 = alongX ? a.x : a.y, v0 = alongX ? a.y : a.x;
    const double u1 = alongX ? b.x : b.y;
    const double du = alongX ? dx : dy, dv = alongX ? dy : dx;  // |du| >= |dv|, du != 0
    const double scale =
        std::max({extent_, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)}) + cell_;
    const double pad = margin + 64 * 0x1p-53 * scale;
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    const double origin = alongX ? x0_ : y0_;
    const int last = (alongX ? nx_ : ny_) - 1;
    auto cellU = [&](double u) { return alongX ? CellX(u) : CellY(u); };
    auto cellV = [&](double v) { return alongX ? CellY(v) : CellX(v); };
    for (int cu = cellU(lo - pad), cu1 = cellU(hi + pad); cu <= cu1; ++cu) {
        // The border strips reach out without end, as CellX and CellY do.
        const double s0 = cu == 0 ? lo : std::clamp(origin + cu * cell_ - pad, lo, hi);
        const double s1 = cu == last ? hi : std::clamp(origin + (cu + 1) * cell_ + pad, lo, hi);
        const double w0 = v0 + dv * ((s0 - u0) / du), w1 = v0 + dv * ((s1 - u0) / du);
        for (int cv = cellV(std::min(w0, w1) - pad), cv1 = cellV(std::max(w0, w1) + pad); cv <= cv1;
             ++cv)
            f(alongX ? cell(cu, cv) : cell(cv, cu));
    }
}
