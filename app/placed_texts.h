// The boxes of the texts (and lines) placed so far, so that the next text
// can keep clear of them. Each box is filed in the cells of the grid of its
// own size, cells of the smallest size times 16^k, so that it covers four
// cells at most; a box meets only those filed in the cells it covers, level
// by level. Boxes too far out for cells are kept in a list of their own.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "measure/box.h"
#include "measure/chain_heads.h"

class PlacedTexts {
public:
    // `cell`: about the size of the usual box; `expected`: about how many
    // boxes will be added, for room made at once.
    explicit PlacedTexts(double cell, size_t expected = 0)
        : cell_(cell > 0 && std::isfinite(cell) ? cell : 1), expected_(expected) {}

    bool Overlaps(const Box& b) const {
        auto meets = [&](int box) {
            const Box& t = boxes_[size_t(box)];
            return b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1;
        };
        for (int t : unfiled_)
            if (meets(t)) return true;
        for (const auto& entry : levels_) {
            const Level& level = entry.second;
            bool hit = false;
            // A box far larger than the level's cells looks at every box there.
            if (!ForCells(b, level.inverse, 64, [&](uint64_t key) {
                    for (int e = level.cells.Head(key); !hit && e >= 0; e = filed_[size_t(e)].next)
                        hit = meets(filed_[size_t(e)].box);
                })) {
                for (int t : level.boxes) hit = hit || meets(t);
            }
            if (hit) return true;
        }
        return false;
    }

    void Add(const Box& b) {
        const double extent = std::max(b.x1 - b.x0, b.y1 - b.y0);
        int number = 0;
        while (number < 400 && extent > Size(number)) ++number;
        const int box = int(boxes_.size());
        boxes_.push_back(b);
        Level& level = levels_[number];
        if (level.inverse == 0) {
            level.inverse = 1 / Size(number);
            level.cells.Reserve(2 * expected_);
        }
        const bool filed = ForCells(b, level.inverse, 4, [&](uint64_t key) {
            filed_.push_back({box, level.cells.Head(key)});
            level.cells.Set(key, int(filed_.size()) - 1);
        });
        (filed ? level.boxes : unfiled_).push_back(box);
    }

private:
    double Size(int level) const { return std::ldexp(cell_, 4 * level); }

    // Calls f with the key of each cell (1 / inverse wide) that b covers;
    // false (and no call) when they are more than `most` or too far out to
    // count. Any cells do that grow with the coordinates: two boxes that
    // overlap share one.
    template <class F>
    static bool ForCells(const Box& b, double inverse, double most, F&& f) {
        const double x0 = std::floor(b.x0 * inverse), x1 = std::floor(b.x1 * inverse);
        const double y0 = std::floor(b.y0 * inverse), y1 = std::floor(b.y1 * inverse);
        const double far = 0x1p52;
        if (!(std::fabs(x0) < far && std::fabs(x1) < far && std::fabs(y0) < far &&
              std::fabs(y1) < far && (x1 - x0 + 1) * (y1 - y0 + 1) <= most))
            return false;
        for (double x = x0; x <= x1; ++x)
            for (double y = y0; y <= y1; ++y)
                f(uint64_t(int64_t(x)) * 0x9E3779B97F4A7C15ull ^ uint64_t(int64_t(y)));
        return true;
    }

    struct Level {
        double inverse = 0;      // 1 / its cells' size
        ChainHeads cells;        // by cell: the latest of filed_ there
        std::vector<int> boxes;  // every box of the level
    };
    struct Filed {
        int box, next;  // next: the one filed before it in the cell, or -1
    };

    double cell_;
    size_t expected_;
    std::vector<Box> boxes_;
    std::map<int, Level> levels_;
    std::vector<Filed> filed_;
    std::vector<int> unfiled_;
};
