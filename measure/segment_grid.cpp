#include "measure/segment_grid.h"

#include <algorithm>
#include <vector>

#include "util/parallel.h"

namespace {

// From the 1st to the 99th percentile of the values.
void CoreRange(std::vector<double>& v, double& lo, double& hi) {
    const size_t k = v.size() / 100;
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
    lo = v[k];
    std::nth_element(v.begin(), v.end() - 1 - ptrdiff_t(k), v.end());
    hi = v[v.size() - 1 - k];
}

}  // namespace

SegmentGrid::SegmentGrid(std::span<const T1paField> points, double margin, double cellsPerPoint)
    : margin_(margin) {
    const int count = int(points.size());
    double x1 = 0, y1 = 0;
    size_t finite = 0;
    for (const T1paField& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (finite++ == 0) x0_ = x1 = p.x, y0_ = y1 = p.y;
        x0_ = std::min(x0_, p.x), x1 = std::max(x1, p.x);
        y0_ = std::min(y0_, p.y), y1 = std::max(y1, p.y);
        extent_ = std::max({extent_, std::fabs(p.x), std::fabs(p.y)});
    }
    // Many points: the box where all but 1% of them lie on each axis, so
    // that one far point does not stretch every cell (it goes to a border
    // cell).
    if (finite >= 200) {
        std::vector<double> xs, ys;
        xs.reserve(finite), ys.reserve(finite);
        for (const T1paField& p : points)
            if (std::isfinite(p.x) && std::isfinite(p.y)) xs.push_back(p.x), ys.push_back(p.y);
        CoreRange(xs, x0_, x1);
        CoreRange(ys, y0_, y1);
    }
    const double w = x1 - x0_, h = y1 - y0_;
    const double cells = std::max(1.0, count * cellsPerPoint);
    // Square cells, about `cells` of them over the box, never narrower than
    // the margin (a query would only visit more cells) and never so many
    // along one side that the index overflows. Nor narrower than the
    // differences below which a segment has no direction: such a segment
    // takes its whole column, and in a drawing of specks (coordinates near
    // 1e-300) every segment would take the whole grid.
    cell_ = std::sqrt(w * h / cells);
    cell_ = std::max({cell_, std::max(w, h) / cells, margin, kNoDirection});
    if (!std::isfinite(cell_)) cell_ = std::max(w, h);
    if (!std::isfinite(cell_) || cell_ <= 0) cell_ = 1;
    inv_ = 1 / cell_;
    auto cellsOn = [](double cellsAlong) {
        double c = std::floor(cellsAlong) + 1;
        return c >= 1 && c <= 32768 ? int(c) : c > 32768 ? 32768 : 1;
    };
    nx_ = cellsOn(w * inv_);
    ny_ = cellsOn(h * inv_);
    cells_.resize(size_t(nx_) * size_t(ny_));
}

void SegmentGrid::Insert(int id, const T1paField& a, const T1paField& b) {
    ForEachCell(a, b, [&](size_t cell) { cells_[cell].push_back(id); });
}

void SegmentGrid::InsertAll(std::span<const T1paField> ends) {
    // Every (cell, segment) once, runs of segments side by side; then filed
    // by cell, each cell's in the order of the segments.
    constexpr size_t kRun = 256;
    const size_t segments = ends.size() / 2, runs = (segments + kRun - 1) / kRun;
    std::vector<std::vector<std::pair<int, int>>> filed(runs);
    ParallelForRuns(segments, kRun, [&](size_t r, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            ForEachCell(ends[2 * k], ends[2 * k + 1], [&](size_t cell) {
                filed[r].push_back({int(cell), int(k)});
            });
    });
    packedStart_.assign(cells_.size() + 1, 0);
    for (const auto& run : filed)
        for (const auto& f : run) ++packedStart_[size_t(f.first) + 1];
    for (size_t c = 0; c < cells_.size(); ++c) packedStart_[c + 1] += packedStart_[c];
    packed_.resize(size_t(packedStart_.back()));
    std::vector<int> fill(packedStart_.begin(), packedStart_.end() - 1);
    for (const auto& run : filed)
        for (const auto& [cell, id] : run) packed_[size_t(fill[size_t(cell)]++)] = id;
}

void SegmentGrid::InsertPoint(int id, const T1paField& p) {
    for (int cy = CellY(p.y - margin_), cy1 = CellY(p.y + margin_); cy <= cy1; ++cy)
        for (int cx = CellX(p.x - margin_), cx1 = CellX(p.x + margin_); cx <= cx1; ++cx)
            cells_[size_t(cy) * size_t(nx_) + size_t(cx)].push_back(id);
}

void SegmentGrid::Remove(int id, const T1paField& a, const T1paField& b) {
    ForEachCell(a, b, [&](size_t c) {
        std::vector<int>& cell = cells_[c];
        auto it = std::find(cell.begin(), cell.end(), id);
        if (it != cell.end()) {
            *it = cell.back();
            cell.pop_back();
        }
    });
}
