// Boxes filed in a uniform grid, for finding those that may overlap a box.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "measure/box.h"

// A box wider than 16 cells either way is kept aside and always returned.
class BoxIndex {
public:
    // `boxes` must outlive the index; two boxes overlap when they come
    // within `margin` of each other.
    BoxIndex(const std::vector<Box>& boxes, double margin) : boxes_(boxes), margin_(margin) {
        Box all = kEmptyBox;
        for (const Box& b : boxes) all = Grown(all, b);
        const double side = std::max(all.x1 - all.x0, all.y1 - all.y0);
        const double cells = std::ceil(std::sqrt(double(boxes.size())));
        n_ = std::isfinite(side) && side > 0 ? int(std::clamp(cells, 1.0, 1024.0)) : 1;
        x0_ = all.x0, y0_ = all.y0;
        cell_ = n_ > 1 ? side / n_ : 1;
        cells_.resize(size_t(n_) * size_t(n_));
        for (size_t id = 0; id < boxes.size(); ++id) {
            int cx0, cy0, cx1, cy1;
            Range(boxes[id], cx0, cy0, cx1, cy1);
            if (cx1 - cx0 > 16 || cy1 - cy0 > 16) {
                large_.push_back(int(id));
                continue;
            }
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) cells_[Cell(cx, cy)].push_back(int(id));
        }
        seen_.assign(boxes.size(), 0);
    }

    // Calls f(id) once for each box that comes within the margin of b.
    template <class F>
    void Query(const Box& b, F&& f) {
        ++stamp_;
        auto visit = [&](int id) {
            if (seen_[size_t(id)] == stamp_) return;
            seen_[size_t(id)] = stamp_;
            const Box& o = boxes_[size_t(id)];
            if (o.x0 > b.x1 + margin_ || b.x0 > o.x1 + margin_ || o.y0 > b.y1 + margin_ ||
                b.y0 > o.y1 + margin_)
                return;
            f(id);
        };
        for (int id : large_) visit(id);
        int cx0, cy0, cx1, cy1;
        Range(b, cx0, cy0, cx1, cy1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                for (int id : cells_[Cell(cx, cy)]) visit(id);
    }

private:
    int Clamp(double v) const {
        const double c = std::floor(v / cell_);
        return std::isfinite(c) ? int(std::clamp(c, 0.0, double(n_ - 1))) : 0;
    }
    void Range(const Box& b, int& cx0, int& cy0, int& cx1, int& cy1) const {
        cx0 = Clamp(b.x0 - margin_ - x0_), cx1 = Clamp(b.x1 + margin_ - x0_);
        cy0 = Clamp(b.y0 - margin_ - y0_), cy1 = Clamp(b.y1 + margin_ - y0_);
    }
    size_t Cell(int cx, int cy) const { return size_t(cy) * size_t(n_) + size_t(cx); }

    const std::vector<Box>& boxes_;
    double margin_, x0_ = 0, y0_ = 0, cell_ = 1;
    int n_ = 1;
    std::vector<std::vector<int>> cells_;
    std::vector<int> large_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};
