// The boxes of the texts (and lines) placed so far, so that the next text
// can keep clear of them. Each box is filed in the cells of the grid of its
// own size, cells of the smallest size times 16^k, so that it covers four
// cells at most; a box meets only those filed in the cells it covers, level
// by level. Boxes too far out for cells are kept in a list of their own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "measure/box.h"
#include "measure/chain_heads.h"

// Whether two texts' boxes overlap: touching at an edge or a corner is clear.
inline bool TextsMeet(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

class PlacedTexts {
public:
    // `cell`: about the size of the usual box; `expected`: about how many
    // boxes will be added, for room made at once.
    explicit PlacedTexts(double cell, size_t expected = 0)
        : cell_(cell > 0 && std::isfinite(cell) ? cell : 1), expected_(expected) {}

    bool Overlaps(const Box& b) const {
        auto meets = [&](int box) { return TextsMeet(b, boxes_[size_t(box)]); };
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

// Boxes given all at once, in their turn (0, 1, ...), for asking which of
// those before a turn a box meets (TextsMeet, as PlacedTexts). The
// boxes (kept by reference: they must outlive the grid) are sorted into
// cells as wide as the widest box and as high as the highest, so that each
// lies in about four cells and is met by those in the cells it covers.
// Boxes placed one by one besides them (texts that stand elsewhere) are
// filed in the same cells.
class BoxesInTurn {
public:
    explicit BoxesInTurn(const std::vector<Box>& boxes) : boxes_(boxes) {
        Box all = kEmptyBox;
        double w = 0, h = 0;
        for (const Box& b : boxes_) {
            if (!Finite(b)) continue;
            all = Grown(all, b);
            w = std::max(w, b.x1 - b.x0), h = std::max(h, b.y1 - b.y0);
        }
        // Without a finite extent, no cells: every box is looked at.
        const bool cells = all.x0 <= all.x1 && std::isfinite(all.x1 - all.x0) &&
                           std::isfinite(all.y1 - all.y0) && std::isfinite(w) && std::isfinite(h);
        for (int k = 0; k < int(boxes_.size()); ++k)
            if (!cells || !Finite(boxes_[size_t(k)])) loose_.push_back(k);
        if (!cells) return;
        x0_ = all.x0, y0_ = all.y0;
        // No more cells than four a box: sparse boxes share larger ones.
        const double most = 4.0 * double(boxes_.size()) + 64;
        double cw = std::max(w, (all.x1 - all.x0) / 4096),
               ch = std::max(h, (all.y1 - all.y0) / 4096);
        if (!(cw > 0)) cw = 1;
        if (!(ch > 0)) ch = 1;
        for (;;) {
            nx_ = size_t(std::floor((all.x1 - all.x0) / cw)) + 1;
            ny_ = size_t(std::floor((all.y1 - all.y0) / ch)) + 1;
            if (double(nx_) * double(ny_) <= most) break;
            cw *= 2, ch *= 2;
        }
        ix_ = 1 / cw, iy_ = 1 / ch;
        // Each cell's boxes in turn: counted, then filed.
        start_.assign(nx_ * ny_ + 1, 0);
        for (const Box& b : boxes_)
            if (Finite(b)) ForCells(b, [&](size_t c) { ++start_[c + 1]; });
        for (size_t c = 0; c < nx_ * ny_; ++c) start_[c + 1] += start_[c];
        filed_.resize(start_.back());
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (int k = 0; k < int(boxes_.size()); ++k)
            if (Finite(boxes_[size_t(k)]))
                ForCells(boxes_[size_t(k)], [&](size_t c) { filed_[size_t(fill[c]++)] = k; });
    }

    // Whether b meets a box of a turn before `turn` for which counts(j) holds.
    template <class Counts>
    bool Meets(const Box& b, int turn, Counts&& counts) const {
        auto meets = [&](int j) { return TextsMeet(b, boxes_[size_t(j)]) && counts(j); };
        for (int j : loose_)
            if (j < turn && meets(j)) return true;
        if (!Finite(b) && !start_.empty()) {
            for (int j = 0; j < turn; ++j)
                if (meets(j)) return true;
            return false;
        }
        bool hit = false;
        ForCells(b, [&](size_t c) {
            for (int f = start_[c]; !hit && f < start_[c + 1] && filed_[size_t(f)] < turn; ++f)
                hit = meets(filed_[size_t(f)]);
        });
        return hit;
    }

    // Files a box placed besides those given.
    void Place(const Box& b) {
        const int id = int(placed_.size());
        placed_.push_back(b);
        if (start_.empty() || !Finite(b)) {
            loosePlaced_.push_back(id);
            return;
        }
        if (placedHead_.empty()) placedHead_.assign(nx_ * ny_, -1);
        ForCells(b, [&](size_t c) {
            placedFiled_.push_back({id, placedHead_[c]});
            placedHead_[c] = int(placedFiled_.size()) - 1;
        });
    }

    // Whether b meets a box placed so far.
    bool MeetsPlaced(const Box& b) const {
        if (placed_.empty()) return false;
        auto meets = [&](int j) { return TextsMeet(b, placed_[size_t(j)]); };
        for (int j : loosePlaced_)
            if (meets(j)) return true;
        if (placedHead_.empty()) return false;
        if (!Finite(b)) {
            for (int j = 0; j < int(placed_.size()); ++j)
                if (meets(j)) return true;
            return false;
        }
        bool hit = false;
        ForCells(b, [&](size_t c) {
            for (int f = placedHead_[c]; !hit && f >= 0; f = placedFiled_[size_t(f)].next)
                hit = meets(placedFiled_[size_t(f)].box);
        });
        return hit;
    }

private:
    static bool Finite(const Box& b) {
        return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) &&
               std::isfinite(b.y1);
    }
    // Calls f with each cell b covers, clamped to the grid: a box that meets
    // another shares a cell with it.
    template <class F>
    void ForCells(const Box& b, F&& f) const {
        if (start_.empty()) return;
        auto cell = [](double v, size_t n) {
            return size_t(std::clamp(std::floor(v), 0.0, double(n - 1)));
        };
        const size_t cx0 = cell((b.x0 - x0_) * ix_, nx_), cx1 = cell((b.x1 - x0_) * ix_, nx_);
        const size_t cy0 = cell((b.y0 - y0_) * iy_, ny_), cy1 = cell((b.y1 - y0_) * iy_, ny_);
        for (size_t y = cy0; y <= cy1; ++y)
            for (size_t x = cx0; x <= cx1; ++x) f(y * nx_ + x);
    }

    const std::vector<Box>& boxes_;
    double x0_ = 0, y0_ = 0, ix_ = 1, iy_ = 1;
    size_t nx_ = 0, ny_ = 0;
    std::vector<int> start_, filed_;  // cell c's boxes: filed_[start_[c] .. start_[c + 1]), in turn
    std::vector<int> loose_;          // boxes not in cells (not finite), in turn
    struct Filed {
        int box, next;  // next: the one filed before it in the cell, or -1
    };
    std::vector<Box> placed_;         // the boxes placed, in order
    std::vector<int> placedHead_;     // by cell: the latest of placedFiled_ there, or -1
    std::vector<Filed> placedFiled_;  // a placed box in a cell
    std::vector<int> loosePlaced_;    // placed boxes not in cells
};
