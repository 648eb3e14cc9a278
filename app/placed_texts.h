// The boxes of the texts placed so far, so that the next text can keep clear
// of them: filed in the cells of a grid, a box meets only those filed in the
// cells it covers.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "measure/box.h"

class PlacedTexts {
public:
    // `cell`: about the size of the largest text.
    explicit PlacedTexts(double cell) : cell_(cell) {}

    bool Overlaps(const Box& b) const {
        bool hit = false;
        Cells(b, [&](uint64_t key) {
            const auto it = taken_.find(key);
            if (hit || it == taken_.end()) return;
            for (const Box& t : it->second)
                if (b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1) hit = true;
        });
        return hit;
    }
    void Add(const Box& b) {
        Cells(b, [&](uint64_t key) { taken_[key].push_back(b); });
    }

private:
    template <class F>
    void Cells(const Box& b, F&& f) const {
        const double x0 = std::floor(b.x0 / cell_), x1 = std::floor(b.x1 / cell_);
        const double y0 = std::floor(b.y0 / cell_), y1 = std::floor(b.y1 / cell_);
        // A text too large for cells, or too far out to count them: one cell for all such.
        const double far = 0x1p52;
        if (!(x1 - x0 < 4096 && y1 - y0 < 4096 && std::fabs(x0) < far && std::fabs(x1) < far &&
              std::fabs(y0) < far && std::fabs(y1) < far))
            return f(uint64_t(0));
        for (double x = x0; x <= x1; ++x)
            for (double y = y0; y <= y1; ++y)
                f(uint64_t(int64_t(x)) * 0x9E3779B97F4A7C15ull ^ uint64_t(int64_t(y)));
    }

    double cell_;
    std::unordered_map<uint64_t, std::vector<Box>> taken_;
};
