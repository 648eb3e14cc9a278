#include "measure/rectangles.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "measure/heights.h"
#include "measure/moments.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"

namespace {

// ---- The axis frame: the longest straight edge's direction, from its first point ----

struct Frame {
    double ox = 0, oy = 0, c = 1, s = 0;
    T1paField Local(const T1paField& p) const {
        const double dx = p.x - ox, dy = p.y - oy;
        T1paField q;
        q.x = c * dx + s * dy, q.y = -s * dx + c * dy;
        return q;
    }
    T1paField World(double x, double y) const {
        T1paField p;
        p.x = ox + c * x - s * y, p.y = oy + s * x + c * y;
        return p;
    }
};

// ---- The orthogonal part on a grid of ranks --------------------------------------------
//
// Coordinates that lie within the tolerance of each other share a rank, so
// that every question of the division (which corner is reflex, where a cut
// ends, which cuts meet) is asked of integers and answered exactly.

struct Pt {
    int x = 0, y = 0;
    bool operator==(const Pt&) const = default;
    bool operator<(const Pt& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// An axis-parallel segment, x0 <= x1 and y0 <= y1.
struct Seg {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Horizontal() const { return y0 == y1; }
};
Seg SegOf(Pt a, Pt b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Directions: 0 east, 1 north, 2 west, 3 south; the axis runs east.
constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
int DirOf(Pt a, Pt b) { return b.x > a.x ? 0 : b.y > a.y ? 1 : b.x < a.x ? 2 : 3; }

// How far a ray from p in direction d runs before it meets s (0 when it
// starts along s); nothing when it passes s by.
std::optional<int> Reach(const Seg& s, Pt p, int d) {
    int lo, hi, at, acrossLo, acrossHi, across;
    if (d % 2 == 0) {
        lo = s.x0, hi = s.x1, at = p.x, acrossLo = s.y0, acrossHi = s.y1, across = p.y;
    } else {
        lo = s.y0, hi = s.y1, at = p.y, acrossLo = s.x0, acrossHi = s.x1, across = p.x;
    }
    if (across < acrossLo || across > acrossHi) return std::nullopt;
    if (d >= 2) std::tie(lo, hi, at) = std::tuple(-hi, -lo, -at);
    if (hi <= at) return std::nullopt;
    return lo > at ? lo - at : 0;
}

struct Ortho {
    std::vector<Pt> v;           // counter-clockwise, edges alternately along and across the axis
    std::vector<double> xs, ys;  // the coordinate of each rank in the axis frame
    // The boundary's edges across the axis (vertical) and along it, each
    // sorted by its position, for the rays.
    std::vector<Seg> vertical, horizontal;

    size_t Size() const { return v.size(); }
    Pt At(size_t i) const { return v[i % v.size()]; }
};

// A ray from p along d to the first point of the boundary or of `cuts` it meets.
struct Hit {
    int dist = INT_MAX;
    Pt at;
};
Hit Shoot(const Ortho& o, const std::vector<Seg>& cuts, Pt p, int d) {
    Hit h;
    auto consider = [&](const Seg& s) {
        if (const auto r = Reach(s, p, d); r && *r < h.dist) h.dist = *r;
    };
    // The boundary edges across the ray, in order from p: the first it meets ends the search.
    const std::vector<Seg>& across = d % 2 == 0 ? o.vertical : o.horizontal;
    auto key = [&](const Seg& s) { return d % 2 == 0 ? s.x0 : s.y0; };
    const int at = d % 2 == 0 ? p.x : p.y;
    auto it = std::partition_point(across.begin(), across.end(),
                                   [&](const Seg& s) { return key(s) <= at; });
    if (kDx[d] + kDy[d] > 0) {
        for (; it != across.end(); ++it)
            if (const auto r = Reach(*it, p, d)) {
                h.dist = std::min(h.dist, *r);
                break;
            }
    } else {
        // Those at p's own position are its own edges, never ahead.
        while (it != across.begin() && key(*(it - 1)) == at) --it;
        for (auto back = it; back != across.begin();) {
            --back;
            if (const auto r = Reach(*back, p, d)) {
                h.dist = std::min(h.dist, *r);
                break;
            }
        }
    }
    for (const Seg& s : cuts) consider(s);
    h.at = {p.x + kDx[d] * (h.dist == INT_MAX ? 0 : h.dist),
            p.y + kDy[d] * (h.dist == INT_MAX ? 0 : h.dist)};
    return h;
}

// A reflex corner and the two ways into the figure from it: along the axis, across it.
struct Corner {
    int vertex = 0;
    int dir[2] = {0, 1};
};

struct Chord {
    Seg seg;
    int a = 0, b = 0;  // the corners it joins (indices into the corner list)
};

// A largest matching of the left vertices to the right ones (Hopcroft–Karp).
std::vector<int> LargestMatching(const std::vector<std::vector<int>>& adj, int right,
                                 std::vector<int>& matchRight) {
    const int left = int(adj.size());
    std::vector<int> matchLeft(static_cast<size_t>(left), -1), level(static_cast<size_t>(left));
    matchRight.assign(size_t(right), -1);
    std::vector<int> queue;
    std::vector<size_t> next(static_cast<size_t>(left));
    std::vector<int> stack;
    for (;;) {
        // Levels from the free left vertices along alternating paths.
        queue.clear();
        for (int l = 0; l < left; ++l) {
            level[size_t(l)] = matchLeft[size_t(l)] < 0 ? 0 : -1;
            if (level[size_t(l)] == 0) queue.push_back(l);
        }
        bool found = false;
        for (size_t q = 0; q < queue.size(); ++q) {
            const int l = queue[q];
            for (int r : adj[size_t(l)]) {
                const int m = matchRight[size_t(r)];
                if (m < 0) {
                    found = true;
                } else if (level[size_t(m)] < 0) {
                    level[size_t(m)] = level[size_t(l)] + 1;
                    queue.push_back(m);
                }
            }
        }
        if (!found) break;
        // Vertex-disjoint shortest augmenting paths, by a depth-first search
        // without recursion (paths may be thousands long).
        std::fill(next.begin(), next.end(), 0);
        for (int start = 0; start < left; ++start) {
            if (matchLeft[size_t(start)] >= 0) continue;
            stack.assign(1, start);
            while (!stack.empty()) {
                const int l = stack.back();
                const auto& edges = adj[size_t(l)];
                bool advanced = false;
                while (next[size_t(l)] < edges.size()) {
                    const int r = edges[next[size_t(l)]++];
                    const int m = matchRight[size_t(r)];
                    if (m < 0) {
                        // Augment along the stack: each left vertex takes the
                        // right one it reached.
                        int take = r;
                        for (size_t k = stack.size(); k-- > 0;) {
                            const int lk = stack[k];
                            const int before = matchLeft[size_t(lk)];
                            matchLeft[size_t(lk)] = take, matchRight[size_t(take)] = lk;
                            take = before;
                        }
                        stack.clear();
                        advanced = true;
                        break;
                    }
                    if (level[size_t(m)] == level[size_t(l)] + 1) {
                        stack.push_back(m);
                        advanced = true;
                        break;
                    }
                }
                if (!advanced) {
                    level[size_t(l)] = -1;  // a dead end in this phase
                    stack.pop_back();
                }
            }
        }
    }
    return matchLeft;
}

// The chords of a largest set that neither cross nor share an end, by
// König's theorem: the left (along the axis) vertices reached by alternating
// paths from the free ones, and the right vertices not reached.
std::vector<int> LargestIndependentChords(const std::vector<std::vector<int>>& adj, int right) {
    std::vector<int> matchRight;
    const std::vector<int> matchLeft = LargestMatching(adj, right, matchRight);
    const int left = int(adj.size());
    std::vector<char> seenLeft(static_cast<size_t>(left)), seenRight(static_cast<size_t>(right));
    std::vector<int> queue;
    for (int l = 0; l < left; ++l)
        if (matchLeft[size_t(l)] < 0) seenLeft[size_t(l)] = 1, queue.push_back(l);
    for (size_t q = 0; q < queue.size(); ++q)
        for (int r : adj[size_t(queue[q])]) {
            if (seenRight[size_t(r)]) continue;
            seenRight[size_t(r)] = 1;
            const int m = matchRight[size_t(r)];
            if (m >= 0 && !seenLeft[size_t(m)]) seenLeft[size_t(m)] = 1, queue.push_back(m);
        }
    std::vector<int> chosen;  // left indices, then right ones offset by `left`
    for (int l = 0; l < left; ++l)
        if (seenLeft[size_t(l)]) chosen.push_back(l);
    for (int r = 0; r < right; ++r)
        if (!seenRight[size_t(r)]) chosen.push_back(left + r);
    return chosen;
}

// The faces of the boundary and the cuts, each of which must be a rectangle:
// (x0, y0, x1, y1) in ranks; nothing when one is not.
std::optional<std::vector<Seg>> Faces(const Ortho& o, const std::vector<Seg>& cuts) {
    std::vector<Pt> nodes(o.v);
    for (const Seg& s : cuts) nodes.push_back({s.x0, s.y0}), nodes.push_back({s.x1, s.y1});
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    std::vector<int> byRow(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) byRow[k] = int(k);
    std::sort(byRow.begin(), byRow.end(), [&](int a, int b) {
        const Pt p = nodes[size_t(a)], q = nodes[size_t(b)];
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    std::vector<std::array<int, 4>> link(nodes.size(), {-1, -1, -1, -1});
    // Directed links whose left side lies outside the figure: no face starts there.
    std::vector<std::array<char, 4>> outside(nodes.size(), {0, 0, 0, 0});
    // Links consecutive nodes along s; `dir`: the boundary's direction along it, or -1.
    auto along = [&](const Seg& s, int dir) {
        std::vector<int> on;
        if (s.Horizontal()) {
            auto lo =
                std::lower_bound(byRow.begin(), byRow.end(), Pt{s.x0, s.y0}, [&](int k, Pt p) {
                    const Pt q = nodes[size_t(k)];
                    return q.y != p.y ? q.y < p.y : q.x < p.x;
                });
            for (;
                 lo != byRow.end() && nodes[size_t(*lo)].y == s.y0 && nodes[size_t(*lo)].x <= s.x1;
                 ++lo)
                on.push_back(*lo);
        } else {
            auto lo = std::lower_bound(nodes.begin(), nodes.end(), Pt{s.x0, s.y0});
            for (; lo != nodes.end() && lo->x == s.x0 && lo->y <= s.y1; ++lo)
                on.push_back(int(lo - nodes.begin()));
        }
        const int up = s.Horizontal() ? 0 : 1;  // the direction from each node to the next
        for (size_t k = 0; k + 1 < on.size(); ++k) {
            const int a = on[k], b = on[k + 1];
            link[size_t(a)][size_t(up)] = b, link[size_t(b)][size_t(up + 2)] = a;
            if (dir == up) outside[size_t(b)][size_t(up + 2)] = 1;
            if (dir == up + 2) outside[size_t(a)][size_t(up)] = 1;
        }
    };
    for (size_t i = 0; i < o.Size(); ++i)
        along(SegOf(o.At(i), o.At(i + 1)), DirOf(o.At(i), o.At(i + 1)));
    for (const Seg& s : cuts) along(s, -1);

    std::vector<Seg> faces;
    std::vector<std::array<char, 4>> used(nodes.size(), {0, 0, 0, 0});
    for (size_t u = 0; u < nodes.size(); ++u)
        for (int k = 0; k < 4; ++k) {
            if (link[u][size_t(k)] < 0 || outside[u][size_t(k)] || used[u][size_t(k)]) continue;
            Seg box{nodes[u].x, nodes[u].y, nodes[u].x, nodes[u].y};
            int cur = int(u), d = k, turns = 0;
            for (size_t steps = 0;; ++steps) {
                if (used[size_t(cur)][size_t(d)] || outside[size_t(cur)][size_t(d)] ||
                    steps > 4 * nodes.size())
                    return std::nullopt;
                used[size_t(cur)][size_t(d)] = 1;
                const int nxt = link[size_t(cur)][size_t(d)];
                const Pt p = nodes[size_t(nxt)];
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                       std::max(box.y1, p.y)};
                // The face keeps to the left: the leftmost way on.
                int nd = -1;
                for (int t : {1, 0, 3, 2})
                    if (link[size_t(nxt)][size_t((d + t) % 4)] >= 0) {
                        nd = (d + t) % 4;
                        if (t == 1) ++turns;
                        if (t >= 2) return std::nullopt;  // a reflex corner: not a rectangle
                        break;
                    }
                if (nd < 0) return std::nullopt;
                cur = nxt, d = nd;
                if (cur == int(u) && d == k) break;
            }
            if (turns != 4) return std::nullopt;
            faces.push_back(box);
        }
    return faces;
}

struct Candidate {
    std::vector<Seg> cuts;
    std::vector<Seg> faces;
    double smallest = -1, ink = 0;
};

// The division by the chords `chosen` and one cut from each other reflex
// corner: along `dirs` (0 along the axis, 1 across it), or where none is
// given, the shorter of its two cuts (along the axis on a tie).
std::optional<Candidate> Divide(const Ortho& o, const std::vector<Corner>& corners,
                                const std::vector<Chord>& chords, const std::vector<int>& chosen,
                                const std::vector<int>* dirs, double tol) {
    Candidate c;
    std::vector<char> done(corners.size());
    for (int k : chosen) {
        c.cuts.push_back(chords[size_t(k)].seg);
        done[size_t(chords[size_t(k)].a)] = done[size_t(chords[size_t(k)].b)] = 1;
    }
    size_t free = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        if (done[k]) continue;
        const Pt p = o.v[size_t(corners[k].vertex)];
        Hit hit;
        if (dirs) {
            hit = Shoot(o, c.cuts, p, corners[k].dir[(*dirs)[free++]]);
        } else {
            const Hit along = Shoot(o, c.cuts, p, corners[k].dir[0]);
            const Hit across = Shoot(o, c.cuts, p, corners[k].dir[1]);
            const double la = std::fabs(o.xs[size_t(along.at.x)] - o.xs[size_t(p.x)]);
            const double lc = std::fabs(o.ys[size_t(across.at.y)] - o.ys[size_t(p.y)]);
            hit = along.dist != INT_MAX && (across.dist == INT_MAX || la <= lc + tol) ? along
                                                                                      : across;
        }
        if (hit.dist == INT_MAX || hit.dist == 0) return std::nullopt;
        c.cuts.push_back(SegOf(p, hit.at));
    }
    auto faces = Faces(o, c.cuts);
    if (!faces) return std::nullopt;
    c.faces = std::move(*faces);
    for (const Seg& f : c.faces) {
        const double w = o.xs[size_t(f.x1)] - o.xs[size_t(f.x0)];
        const double h = o.ys[size_t(f.y1)] - o.ys[size_t(f.y0)];
        c.smallest = c.smallest < 0 ? std::min(w, h) : std::min({c.smallest, w, h});
    }
    for (const Seg& s : c.cuts)
        c.ink +=
            (o.xs[size_t(s.x1)] - o.xs[size_t(s.x0)]) + (o.ys[size_t(s.y1)] - o.ys[size_t(s.y0)]);
    return c;
}

// Lengths that differ by no more than `tol` count as equal, so that a figure
// turned or moved is divided the same way.
bool Better(const Candidate& a, const Candidate& b, double tol) {
    if (std::fabs(a.smallest - b.smallest) > tol) return a.smallest > b.smallest;
    return a.ink < b.ink - tol * double(a.cuts.size() + 1);
}

// The fewest rectangles of the orthogonal ring, by the tie rule.
std::optional<Candidate> FewestRectangles(const Ortho& o, double tol) {
    const size_t n = o.Size();
    std::vector<Corner> corners;
    std::vector<int> cornerOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const int in = DirOf(o.At(i + n - 1), o.At(i)), out = DirOf(o.At(i), o.At(i + 1));
        if (out != (in + 3) % 4) continue;  // a right turn: reflex on a counter-clockwise ring
        Corner c;
        c.vertex = int(i);
        const int ways[2] = {in, (out + 2) % 4};  // on along the edge in, back along the edge out
        c.dir[0] = ways[0] % 2 == 0 ? ways[0] : ways[1];
        c.dir[1] = ways[0] % 2 == 0 ? ways[1] : ways[0];
        cornerOf[i] = int(corners.size());
        corners.push_back(c);
    }
    std::map<Pt, int> vertexAt;
    for (size_t i = 0; i < n; ++i) vertexAt[o.v[i]] = int(i);
    // Chords: a corner's ray that ends on another reflex corner whose ray comes back.
    std::vector<Chord> along, across;
    const std::vector<Seg> none;
    for (size_t k = 0; k < corners.size(); ++k)
        for (int w = 0; w < 2; ++w) {
            const Pt p = o.v[size_t(corners[k].vertex)];
            const int d = corners[k].dir[w];
            const Hit hit = Shoot(o, none, p, d);
            if (hit.dist == INT_MAX) continue;
            const auto it = vertexAt.find(hit.at);
            if (it == vertexAt.end()) continue;
            const int other = cornerOf[size_t(it->second)];
            if (other <= int(k) || corners[size_t(other)].dir[w] != (d + 2) % 4) continue;
            (w == 0 ? along : across).push_back({SegOf(p, hit.at), int(k), other});
        }
    // Which chords meet: one along the axis and one across it that cross or touch.
    std::vector<int> byX(across.size());
    for (size_t k = 0; k < byX.size(); ++k) byX[k] = int(k);
    std::sort(byX.begin(), byX.end(),
              [&](int a, int b) { return across[size_t(a)].seg.x0 < across[size_t(b)].seg.x0; });
    std::vector<std::vector<int>> adj(along.size());
    for (size_t h = 0; h < along.size(); ++h) {
        const Seg& a = along[h].seg;
        auto it = std::partition_point(byX.begin(), byX.end(),
                                       [&](int v) { return across[size_t(v)].seg.x0 < a.x0; });
        for (; it != byX.end() && across[size_t(*it)].seg.x0 <= a.x1; ++it) {
            const Seg& v = across[size_t(*it)].seg;
            if (v.y0 <= a.y0 && a.y0 <= v.y1) adj[h].push_back(*it);
        }
    }
    std::vector<Chord> chords(along);
    chords.insert(chords.end(), across.begin(), across.end());
    const std::vector<int> konig = LargestIndependentChords(adj, int(across.size()));
    const size_t best = konig.size();

    // The sets to compare: every largest independent set while the chords
    // are few, else König's alone.
    std::vector<std::vector<int>> sets;
    if (chords.size() <= 24) {
        std::vector<std::vector<char>> meets(chords.size(), std::vector<char>(chords.size()));
        for (size_t h = 0; h < adj.size(); ++h)
            for (int v : adj[h])
                meets[h][along.size() + size_t(v)] = meets[along.size() + size_t(v)][h] = 1;
        std::vector<int> pick;
        auto grow = [&](auto&& self, size_t from) -> void {
            if (sets.size() >= size_t(kTieSearch)) return;
            if (pick.size() == best) return sets.push_back(pick);
            if (pick.size() + (chords.size() - from) < best) return;
            for (size_t k = from; k < chords.size(); ++k) {
                bool free = true;
                for (int q : pick) free = free && !meets[k][size_t(q)];
                if (!free) continue;
                pick.push_back(int(k));
                self(self, k + 1);
                pick.pop_back();
            }
        };
        grow(grow, 0);
    }
    if (sets.empty()) sets.push_back(konig);

    std::optional<Candidate> chosen;
    auto consider = [&](std::optional<Candidate> c) {
        if (c && (!chosen || Better(*c, *chosen, tol))) chosen = std::move(c);
    };
    long budget = kTieSearch;
    for (const auto& set : sets) {
        const size_t free = corners.size() - 2 * set.size();
        if (free < 30 && (long(1) << free) <= budget - long(sets.size())) {
            budget -= long(1) << free;
            std::vector<int> dirs(free);
            for (long mask = 0; mask < (long(1) << free); ++mask) {
                for (size_t b = 0; b < free; ++b) dirs[b] = int((mask >> b) & 1);
                consider(Divide(o, corners, chords, set, &dirs, tol));
            }
        } else {
            budget -= 1;
            consider(Divide(o, corners, chords, set, nullptr, tol));
        }
    }
    return chosen;
}

// Sorted values merged where they lie within `tol` of each other: each
// value's rank, and each rank's value (the mean of its members).
struct Ranks {
    std::vector<double> values;
    std::vector<double> keys;  // the sorted inputs
    std::vector<int> rankOfKey;
    int Of(double v) const {
        const auto it = std::lower_bound(keys.begin(), keys.end(), v);
        return rankOfKey[size_t(it - keys.begin())];
    }
};
Ranks MakeRanks(std::vector<double> v, double tol) {
    Ranks r;
    std::sort(v.begin(), v.end());
    r.keys = v;
    double sum = 0;
    int count = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0 && v[k] - v[k - 1] > tol) {
            r.values.push_back(sum / count);
            sum = 0, count = 0;
        }
        sum += v[k], ++count;
        r.rankOfKey.push_back(int(r.values.size()));
    }
    if (count) r.values.push_back(sum / count);
    return r;
}

// A corner that repeats a point, goes straight on or turns back.
bool Needless(Pt a, Pt b, Pt c) {
    return a == b || b == c || (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
}

// Drops needless corners until none is left; nothing when less than a
// rectangle remains.
void Clean(std::vector<Pt>& v) {
    for (int quiet = 0; quiet < 2 && v.size() >= 4;) {
        std::vector<Pt> out;
        for (const Pt& p : v) {
            while (out.size() >= 2 && Needless(out[out.size() - 2], out.back(), p)) out.pop_back();
            if (out.empty() || !(out.back() == p)) out.push_back(p);
        }
        quiet = out.size() == v.size() ? quiet + 1 : 0;
        // Half way round, so that the next pass looks across this one's ends.
        std::rotate(out.begin(), out.begin() + std::ptrdiff_t(out.size() / 2), out.end());
        v = std::move(out);
    }
    const size_t n = v.size();
    for (size_t i = 0; i < n && n >= 4; ++i)
        if (Needless(v[(i + n - 1) % n], v[i], v[(i + 1) % n])) return v.clear();
    if (n < 4) v.clear();
}

// Union of intervals on each grid line, less the outline's.
using Line = std::pair<int, int>;  // (0 along the axis | 1 across, position)
std::vector<Seg> Uncovered(const std::vector<Seg>& legs, const std::vector<Seg>& outline) {
    std::map<Line, std::vector<std::pair<int, int>>> add, take;
    auto file = [](auto& m, const Seg& s) {
        if (s.Horizontal())
            m[{0, s.y0}].push_back({s.x0, s.x1});
        else
            m[{1, s.x0}].push_back({s.y0, s.y1});
    };
    for (const Seg& s : legs) file(add, s);
    for (const Seg& s : outline) file(take, s);
    std::vector<Seg> out;
    for (auto& [line, spans] : add) {
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        auto& cut = take[line];
        std::sort(cut.begin(), cut.end());
        for (auto [lo, hi] : merged) {
            for (const auto& [c0, c1] : cut) {
                if (c1 <= lo || c0 >= hi) continue;
                if (c0 > lo) {
                    out.push_back(line.first == 0 ? Seg{lo, line.second, c0, line.second}
                                                  : Seg{line.second, lo, line.second, c0});
                }
                lo = std::max(lo, c1);
                if (lo >= hi) break;
            }
            if (lo < hi)
                out.push_back(line.first == 0 ? Seg{lo, line.second, hi, line.second}
                                              : Seg{line.second, lo, line.second, hi});
        }
    }
    return out;
}

// The figure in triangles alone: by ear cutting, or with large heights.
RectangleDivision Triangles(std::span<const T1paField> ring, double s, bool largeHeights) {
    RectangleDivision d;  // (its axes are of no use without rectangles)
    const std::vector<T1paField> copy(ring.begin(), ring.end());
    std::optional<Triangulation> best;
    if (largeHeights) best = LargestHeightTriangulation(copy, s);
    const Triangulation t = best ? std::move(*best) : Triangulate(copy, s);
    for (const auto& tri : t.triangles) d.triangles.push_back({tri});
    d.cuts = t.lines;
    d.complete = t.Complete();
    return d;
}

// Whether an original vertex or edge comes into the right triangle p, q, c
// (local coordinates) or onto its legs: then cutting it off would leave the
// figure.
bool Intrudes(std::span<const T1paField> local, size_t edge, const T1paField& c, double tol) {
    const size_t n = local.size() - 1;
    const size_t prev = (edge + n - 1) % n, next = (edge + 1) % n;
    const T1paField& p = local[edge];
    const T1paField& q = local[edge + 1];
    const double x0 = std::min(p.x, q.x) - tol, x1 = std::max(p.x, q.x) + tol;
    const double y0 = std::min(p.y, q.y) - tol, y1 = std::max(p.y, q.y) + tol;
    auto side = [&](const T1paField& a, const T1paField& b, const T1paField& v) {
        const double d = Cross2(a, b, v), len = std::hypot(b.x - a.x, b.y - a.y);
        return std::fabs(d) <= tol * len ? 0 : d > 0 ? 1 : -1;
    };
    const T1paField tri[3] = {p, q, c};
    auto inside = [&](const T1paField& v) {
        for (int k = 0; k < 3; ++k)
            if (side(tri[k], tri[(k + 1) % 3], v) < 0) return false;
        return true;
    };
    // The segments a-b and u-v meet, touching within tol included.
    auto meet = [&](const T1paField& a, const T1paField& b, const T1paField& u,
                    const T1paField& v) {
        const int s1 = side(a, b, u), s2 = side(a, b, v), s3 = side(u, v, a), s4 = side(u, v, b);
        if (s1 * s2 > 0 || s3 * s4 > 0) return false;
        if (s1 != 0 || s2 != 0) return true;
        // In line: whether they overlap along a-b.
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double tu = ((u.x - a.x) * dx + (u.y - a.y) * dy) / l2;
        const double tv = ((v.x - a.x) * dx + (v.y - a.y) * dy) / l2;
        const double slack = tol / std::sqrt(l2);
        return std::max(tu, tv) >= -slack && std::min(tu, tv) <= 1 + slack;
    };
    for (size_t k = 0; k < n; ++k) {
        const T1paField& u = local[k];
        const T1paField& v = local[k + 1];
        if (std::max(u.x, v.x) < x0 || std::min(u.x, v.x) > x1 || std::max(u.y, v.y) < y0 ||
            std::min(u.y, v.y) > y1 || k == edge)
            continue;
        if (k != edge && k != next && inside(u)) return true;
        if (k != prev && meet(p, c, u, v)) return true;
        if (k != next && meet(c, q, u, v)) return true;
    }
    return false;
}

}  // namespace

RectangleDivision DivideIntoRectangles(std::span<const T1paField> ringIn,
                                       std::span<const char> curvedIn, const DrawingScale& scale,
                                       const Axes* axes, bool largeHeights) {
    if (ringIn.size() < 4) return {};
    std::vector<T1paField> ring(ringIn.begin(), ringIn.end());
    const size_t n = ring.size() - 1;
    std::vector<char> curved(n);
    for (size_t i = 0; i < n && i < curvedIn.size(); ++i) curved[i] = curvedIn[i];
    if (RingArea2(ring) < 0) {
        std::reverse(ring.begin(), ring.end());
        std::reverse(curved.begin(), curved.end());  // edge i now runs where edge n-1-i ran
    }

    // The axes: the longest straight edge (any edge, when all are chords);
    // of edges as long within the tolerance, the first, so that a figure
    // turned or moved keeps its axes.
    double size = 0;
    for (const auto& p : ring) size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
    const double tol = 4 * JoinTolerance(size, scale.ratio);
    std::vector<double> lengths(n);
    for (size_t i = 0; i < n; ++i) {
        const double dx = ring[i + 1].x - ring[i].x, dy = ring[i + 1].y - ring[i].y;
        lengths[i] = std::sqrt(dx * dx + dy * dy);
    }
    size_t axisEdge = 0;
    for (int pass = 0; pass < 2; ++pass) {
        double longest = 0;
        for (size_t i = 0; i < n; ++i)
            if (pass == 1 || !curved[i]) longest = std::max(longest, lengths[i]);
        if (!(longest > 0)) continue;
        for (axisEdge = 0;
             !((pass == 1 || !curved[axisEdge]) && lengths[axisEdge] >= longest - tol);)
            ++axisEdge;
        break;
    }
    const double len = lengths[axisEdge];
    if (!(len > 0)) return Triangles(ring, scale.ratio, largeHeights);
    Frame frame;
    frame.ox = ring[axisEdge].x, frame.oy = ring[axisEdge].y;
    frame.c = (ring[axisEdge + 1].x - ring[axisEdge].x) / len;
    frame.s = (ring[axisEdge + 1].y - ring[axisEdge].y) / len;
    if (axes) {
        // The given axes where a straight edge runs along or across them.
        for (size_t i = 0; i < n; ++i) {
            if (curved[i] || !(lengths[i] > 0)) continue;
            const double dx = ring[i + 1].x - ring[i].x, dy = ring[i + 1].y - ring[i].y;
            const double along = dx * axes->x + dy * axes->y, across = dy * axes->x - dx * axes->y;
            if (std::fabs(along) <= tol || std::fabs(across) <= tol) {
                frame.c = axes->x, frame.s = axes->y;
                break;
            }
        }
    }

    std::vector<T1paField> local(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) local[i] = frame.Local(ring[i]);
    local[n] = local[0];

    // Each oblique edge gives up the right triangle on its inner side: its
    // ring goes round that corner instead.
    struct Cut {
        size_t edge;
        T1paField corner;
    };
    std::vector<Cut> oblique;
    std::vector<T1paField> stepped;
    for (size_t i = 0; i < n; ++i) {
        const T1paField& p = local[i];
        const T1paField& q = local[i + 1];
        stepped.push_back(p);
        if (std::fabs(q.y - p.y) <= tol || std::fabs(q.x - p.x) <= tol) continue;
        T1paField c1, c2;
        c1.x = q.x, c1.y = p.y;
        c2.x = p.x, c2.y = q.y;
        const T1paField c = Cross2(p, q, c1) > 0 ? c1 : c2;
        if (Intrudes(local, i, c, tol)) return Triangles(ring, scale.ratio, largeHeights);
        oblique.push_back({i, c});
        stepped.push_back(c);
    }
    std::vector<double> xs, ys;
    for (const auto& p : stepped) xs.push_back(p.x), ys.push_back(p.y);
    Ortho o;
    const Ranks rx = MakeRanks(xs, tol), ry = MakeRanks(ys, tol);
    o.xs = rx.values, o.ys = ry.values;
    auto rank = [&](const T1paField& p) { return Pt{rx.Of(p.x), ry.Of(p.y)}; };
    for (const auto& p : stepped) o.v.push_back(rank(p));
    Clean(o.v);
    if (o.v.empty()) return Triangles(ring, scale.ratio, largeHeights);  // no part along the axes
    {
        // The stepped ring must still be a simple, counter-clockwise ring.
        std::vector<T1paField> check;
        for (const Pt& p : o.v) {
            T1paField q;
            q.x = p.x, q.y = p.y;
            check.push_back(q);
        }
        check.push_back(check[0]);
        if (RingArea2(check) <= 0 || !IsSimplePolygon(check, 1))
            return Triangles(ring, scale.ratio, largeHeights);
    }
    for (size_t i = 0; i < o.Size(); ++i) {
        const Seg s = SegOf(o.At(i), o.At(i + 1));
        (s.Horizontal() ? o.horizontal : o.vertical).push_back(s);
    }
    std::sort(o.vertical.begin(), o.vertical.end(),
              [](const Seg& a, const Seg& b) { return a.x0 < b.x0; });
    std::sort(o.horizontal.begin(), o.horizontal.end(),
              [](const Seg& a, const Seg& b) { return a.y0 < b.y0; });

    const std::optional<Candidate> division = FewestRectangles(o, tol);
    if (!division) return Triangles(ring, scale.ratio, largeHeights);

    RectangleDivision d;
    d.axisX = frame.c, d.axisY = frame.s;
    std::vector<Seg> faces = division->faces;
    // In reading order along the axes: rows from the top, each from the left.
    std::sort(faces.begin(), faces.end(),
              [](const Seg& a, const Seg& b) { return a.y1 != b.y1 ? a.y1 > b.y1 : a.x0 < b.x0; });
    for (const Seg& f : faces) {
        AxisRectangle r;
        const double x0 = o.xs[size_t(f.x0)], x1 = o.xs[size_t(f.x1)];
        const double y0 = o.ys[size_t(f.y0)], y1 = o.ys[size_t(f.y1)];
        r.corners[0] = frame.World(x0, y0), r.corners[1] = frame.World(x1, y0);
        r.corners[2] = frame.World(x1, y1), r.corners[3] = frame.World(x0, y1);
        r.width = x1 - x0, r.depth = y1 - y0;
        d.rectangles.push_back(r);
    }
    std::vector<Seg> legs, outline;
    for (const Cut& cut : oblique) {
        const T1paField& p = local[cut.edge];
        const T1paField& q = local[cut.edge + 1];
        DivisionTriangle t;
        const T1paField c = frame.World(cut.corner.x, cut.corner.y);
        t.t = {ring[cut.edge].x,
               ring[cut.edge].y,
               ring[cut.edge + 1].x,
               ring[cut.edge + 1].y,
               c.x,
               c.y};
        t.right = true;
        t.width = std::fabs(q.x - p.x), t.depth = std::fabs(q.y - p.y);
        d.triangles.push_back(t);
        legs.push_back(SegOf(rank(p), rank(cut.corner)));
        legs.push_back(SegOf(rank(cut.corner), rank(q)));
    }
    for (size_t i = 0; i < n; ++i) {
        const Pt a = rank(local[i]), b = rank(local[i + 1]);
        if (a.x == b.x || a.y == b.y) outline.push_back(SegOf(a, b));
    }
    std::vector<Seg> lines = division->cuts;
    for (const Seg& s : Uncovered(legs, outline)) lines.push_back(s);
    for (const Seg& s : lines) {
        if (s.x0 == s.x1 && s.y0 == s.y1) continue;
        const T1paField a = frame.World(o.xs[size_t(s.x0)], o.ys[size_t(s.y0)]);
        const T1paField b = frame.World(o.xs[size_t(s.x1)], o.ys[size_t(s.y1)]);
        d.cuts.push_back({a.x, a.y, b.x, b.y});
    }
    return d;
}
