// A uniform grid of segments, for finding the segments that may come within
// a margin of a given one. A segment is filed in every cell that one of its
// pieces (at most a cell long), widened by the margin, overlaps; so two
// segments whose points come within the margin of each other share a cell,
// and a long, slanted segment takes cells along its way only, not its whole
// bounding box. Finding a segment is a superset of what the exact tests
// accept: callers always make those tests themselves.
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
#include <vector>

#include "measure/fields.h"

// A segment (dx, dy) without a direction: SegmentIntersect treats it as the
// vertical line through it.
inline bool Directionless(double dx, double dy) {
    return std::fabs(dx) < 1e-14 && std::fabs(dy) < 1e-14;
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
    SegmentGrid(const std::vector<T1paField>& points, int count, double margin,
                double cellsPerPoint = 1.0);

    void Insert(int id, const T1paField& a, const T1paField& b);
    // Files a point: in the cells that the box of the margin around it overlaps.
    void InsertPoint(int id, const T1paField& p);
    // Removes what Insert filed for the same id and end points.
    void Remove(int id, const T1paField& a, const T1paField& b);
    // Calls visit(id) once for each segment that shares a cell with a-b.
    template <class F>
    void Query(const T1paField& a, const T1paField& b, F&& visit) {
        if (++stamp_ == 0) std::fill(seen_.begin(), seen_.end(), 0), stamp_ = 1;
        ForEachCell(a, b, [&](std::vector<int>& cell) {
            for (int id : cell) {
                if (size_t(id) >= seen_.size()) seen_.resize(size_t(id) + 1, 0);
                if (seen_[size_t(id)] == stamp_) continue;
                seen_[size_t(id)] = stamp_;
                visit(id);
            }
        });
    }

private:
    int CellX(double x) const;
    int CellY(double y) const;
    template <class F>
    void ForEachCell(const T1paField& a, const T1paField& b, F&& f);

    double x0_ = 0, y0_ = 0, cell_ = 1, inv_ = 1, margin_ = 0;
    double extent_ = 0;  // the largest coordinate's magnitude
    int nx_ = 1, ny_ = 1;
    std::vector<std::vector<int>> cells_;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;
};

template <class F>
void SegmentGrid::ForEachCell(const T1paField& a, const T1paField& b, F&& f) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (Directionless(dx, dy)) {  // a vertical line for the intersection: its whole column
        const int cx0 = CellX(std::min(a.x, b.x) - margin_);
        const int cx1 = CellX(std::max(a.x, b.x) + margin_);
        for (int cy = 0; cy < ny_; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) f(cells_[size_t(cy) * size_t(nx_) + size_t(cx)]);
        return;
    }
    const double margin = std::max(margin_, IntersectionReach(dx, dy, extent_));
    const double length = std::max(std::fabs(dx), std::fabs(dy));
    // Pieces no longer than a cell (or than the widening, when that is
    // wider): each covers a few cells only. A length that is not finite gets
    // one piece, which covers its whole box.
    double pieces = std::isfinite(length) ? std::ceil(length / std::max(cell_, margin)) : 1;
    const int n = pieces >= 1 && pieces < 1e7 ? int(pieces) : 1;
    T1paField from = a;
    for (int k = 1; k <= n; ++k) {
        T1paField to = b;
        if (k < n) to.x = a.x + dx * (double(k) / n), to.y = a.y + dy * (double(k) / n);
        const int cx0 = CellX(std::min(from.x, to.x) - margin);
        const int cx1 = CellX(std::max(from.x, to.x) + margin);
        const int cy0 = CellY(std::min(from.y, to.y) - margin);
        const int cy1 = CellY(std::max(from.y, to.y) + margin);
        // Neighbouring pieces may share a cell: Insert then files the segment
        // there twice and Remove takes both out again, in the same order.
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) f(cells_[size_t(cy) * size_t(nx_) + size_t(cx)]);
        from = to;
    }
}
