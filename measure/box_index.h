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
        // The cells' lists back to back, each in the order of the boxes:
        // counted first, then filled.
        start_.assign(size_t(n_) * size_t(n_) + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> fill(start_.begin(), start_.end() - 1);
            for (size_t id = 0; id < boxes.size(); ++id) {
                int cx0, cy0, cx1, cy1;
                Range(boxes[id], cx0, cy0, cx1, cy1);
                if (cx1 - cx0 > 16 || cy1 - cy0 > 16) {
                    if (pass == 0) large_.push_back(int(id));
                    continue;
                }
                for (int cy = cy0; cy <= cy1; ++cy)
                    for (int cx = cx0; cx <= cx1; ++cx) {
                        if (pass == 0) {
                            ++start_[Cell(cx, cy) + 1];
                        } else {
                            ids_[size_t(fill[Cell(cx, cy)]++)] = int(id);
                        }
                    }
            }
            if (pass == 0) {
                for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
                ids_.resize(size_t(start_.back()));
            }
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
                for (int k = start_[Cell(cx, cy)]; k < start_[Cell(cx, cy) + 1]; ++k)
                    visit(ids_[size_t(k)]);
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
    std::vector<int> start_, ids_;  // cell c's boxes: ids_ from start_[c] to start_[c + 1]
    std::vector<int> large_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};
