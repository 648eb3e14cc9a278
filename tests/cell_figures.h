// Orthogonal figures as rows of unit cells, for the rectangle division's
// tests: their outline, the fewest rectangles that tile them by a brute
// force over the cells, and random ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cells {

// A figure as rows of unit cells ('#'), the top row first.
using Cells = std::vector<std::string>;

inline bool Filled(const Cells& c, int x, int y) {
    const int rows = int(c.size());
    if (y < 0 || y >= rows) return false;
    const std::string& row = c[size_t(rows - 1 - y)];
    return x >= 0 && x < int(row.size()) && row[size_t(x)] == '#';
}

// The outline of the cells, counter-clockwise, in units of `unit` mm: the
// cells' edges with a filled cell on their left, chained. Empty when the
// cells pinch at a corner (two edges leave one point) or hold a hole.
inline std::vector<std::pair<long, long>> Outline(const Cells& c, long unit = 1000) {
    std::map<std::pair<int, int>, std::pair<int, int>> next;
    bool pinched = false;
    auto edge = [&](int x0, int y0, int x1, int y1) {
        pinched = pinched || next.count({x0, y0});
        next[{x0, y0}] = {x1, y1};
    };
    const int rows = int(c.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < int(c[size_t(rows - 1 - y)].size()); ++x) {
            if (!Filled(c, x, y)) continue;
            if (!Filled(c, x, y - 1)) edge(x, y, x + 1, y);
            if (!Filled(c, x + 1, y)) edge(x + 1, y, x + 1, y + 1);
            if (!Filled(c, x, y + 1)) edge(x + 1, y + 1, x, y + 1);
            if (!Filled(c, x - 1, y)) edge(x, y + 1, x, y);
        }
    if (pinched || next.empty()) return {};
    std::vector<std::pair<long, long>> ring;
    const auto start = next.begin()->first;
    auto at = start;
    do {
        ring.push_back({at.first * unit, at.second * unit});
        at = next[at];
    } while (at != start && ring.size() <= next.size());
    if (ring.size() != next.size()) return {};  // more than one outline: a hole
    // Corners only, the first not repeated.
    std::vector<std::pair<long, long>> corners;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[(i + ring.size() - 1) % ring.size()];
        const auto& b = ring[i];
        const auto& d = ring[(i + 1) % ring.size()];
        if ((b.first - a.first) * (d.second - b.second) !=
            (b.second - a.second) * (d.first - b.first))
            corners.push_back(b);
    }
    return corners;
}

// The fewest rectangles that tile the cells exactly, over every way of
// covering the first free cell by a rectangle of free cells that starts there.
inline int BruteForceFewest(const Cells& c) {
    std::vector<std::pair<int, int>> cells;
    std::map<std::pair<int, int>, int> index;
    const int rows = int(c.size());
    for (int y = rows - 1; y >= 0; --y)
        for (int x = 0; x < 16; ++x)
            if (Filled(c, x, y)) index[{x, y}] = int(cells.size()), cells.push_back({x, y});
    std::unordered_map<uint64_t, int> memo;
    auto solve = [&](auto&& self, uint64_t covered) -> int {
        if (covered == (cells.size() == 64 ? ~0ull : (1ull << cells.size()) - 1)) return 0;
        if (const auto it = memo.find(covered); it != memo.end()) return it->second;
        size_t first = 0;
        while (covered >> first & 1) ++first;
        const auto [x0, y0] = cells[first];
        int best = 1 << 20;
        // Rectangles with (x0, y0) as their top left cell: rightwards, downwards.
        for (int w = 1;; ++w) {
            bool rowFree = true;
            for (int x = x0; x < x0 + w && rowFree; ++x) {
                const auto it = index.find({x, y0});
                rowFree = it != index.end() && !(covered >> it->second & 1);
            }
            if (!rowFree) break;
            for (int h = 1;; ++h) {
                uint64_t mask = 0;
                bool free = true;
                for (int y = y0; y > y0 - h && free; --y)
                    for (int x = x0; x < x0 + w && free; ++x) {
                        const auto it = index.find({x, y});
                        free = it != index.end() && !(covered >> it->second & 1);
                        if (free) mask |= 1ull << it->second;
                    }
                if (!free) break;
                best = std::min(best, 1 + self(self, covered | mask));
            }
        }
        return memo[covered] = best;
    };
    return solve(solve, 0);
}

// Random connected figures of 4 to w·h − 1 cells on grids of 3 to 6 cells a
// side, grown from one cell by neighbours; those with a hole or a pinch are
// passed over.
inline std::vector<Cells> RandomFigures(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Cells> out;
    while (int(out.size()) < count) {
        const int w = 3 + int(rng() % 4), h = 3 + int(rng() % 4);
        Cells cells(size_t(h), std::string(size_t(w), '.'));
        std::vector<std::pair<int, int>> grown = {
            {int(rng() % unsigned(w)), int(rng() % unsigned(h))}};
        cells[size_t(grown[0].second)][size_t(grown[0].first)] = '#';
        const int want = 4 + int(rng() % unsigned(w * h - 4));
        for (int guard = 0; int(grown.size()) < want && guard < 1000; ++guard) {
            const auto [x, y] = grown[rng() % grown.size()];
            const int k = int(rng() % 4);
            const int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || cells[size_t(ny)][size_t(nx)] == '#')
                continue;
            cells[size_t(ny)][size_t(nx)] = '#';
            grown.push_back({nx, ny});
        }
        if (!Outline(cells).empty()) out.push_back(cells);
    }
    return out;
}

// The named figures of the tests.
inline const std::map<std::string, Cells>& Named() {
    static const std::map<std::string, Cells> figures = {
        {"rectangle", {"###", "###"}},
        {"L", {"#..", "#..", "###"}},
        {"U", {"#.#", "#.#", "###"}},
        {"plus", {".#.", "###", ".#."}},
        {"wide plus", {"..#..", "#####", "#####", "..#.."}},
        // Notches above and below in line: one chord across decides the count.
        {"aligned notches", {"#.###", "#####", "#####", "#.###"}},
        {"two chords", {"#.#.#", "#####", "#####", "#.#.#"}},
        {"crossing chords", {".#.#.", "#####", "#####", "#####", ".#.#."}},
        {"comb", {"#.#.#.#", "#######"}},
        {"stairs", {"#...", "##..", "###.", "####"}},
        {"C", {"####", "#...", "#...", "####"}},
        {"H", {"#..#", "####", "#..#"}},
        {"T", {"###", ".#.", ".#."}},
    };
    return figures;
}

}  // namespace cells
