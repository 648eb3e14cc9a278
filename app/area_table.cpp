/*
 * Turns measured regions into a quadrature table and draws it beside the figure. Lengths in
 * millimetres are rounded once to metres as Decimal values, and products, sums and halves are then
 * exact, so the printed rows add up to the printed totals. DrawAreaTable runs the whole path: it
 * gathers triangles, segments or rectangle divisions, picks one of the three table builders, draws
 * the marks and labels in the figure, then sizes and draws the grid. The coordinate table is the
 * fallback when a region cannot be fully cut into triangles or rectangles. Row order is shared
 * state between table and figure: the symbols drawn must be numbered in the order in which the
 * builders add their rows.
 */
#include "app/area_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/placed_texts.h"
#include "exchange/JwwGaibu.h"
#include "measure/area.h"
#include "measure/curves.h"
#include "measure/heights.h"
#include "measure/moments.h"
#include "util/text.h"

// ---- Exact decimals ----------------------------------------------------------------

namespace {

// Integer powers keep the scaling exact; zero or a negative n gives 1.
DecimalUnits Pow10(int n) {
    DecimalUnits p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A value rounded half away from zero to `places` decimals.
Decimal Rounded(double value, int places) {
    // The value passes through a long long, so value times 10^places has to fit one.
    return {DecimalUnits(static_cast<long long>(std::round(value * double(Pow10(places))))),
            places};
}

// The same number with `places` places (never fewer than it has).
Decimal Widen(Decimal a, int places) { return {a.units * Pow10(places - a.places), places}; }

}  // namespace

// Millimetres to metres is a shift of three decimals, so 1234.5 mm at 2 places becomes 123.45,
// rounds to 123 units and reads 1.23.
Decimal MetresFromMm(double mm, int places) {
    // Written as a negated "less than" so that NaN is caught along with huge values; both become
    // zero. Below the limit, up to 6 places still fit the long long cast.
    if (!(std::fabs(mm) < 1e15)) return {0, places};
    // Multiplying or dividing by a whole power of ten avoids a factor such as 0.01, which a double
    // cannot hold exactly.
    const double scaled =
        places >= 3 ? mm * double(Pow10(places - 3)) : mm / double(Pow10(3 - places));
    return {DecimalUnits(static_cast<long long>(std::round(scaled))), places};
}

// Exact, with nothing rounded: 1.23 × 4.56 is 123 × 456 = 56088 units at 4 places, or 5.6088.
Decimal operator*(Decimal a, Decimal b) { return {a.units * b.units, a.places + b.places}; }

Decimal operator+(Decimal a, Decimal b) {
    // Both sides are brought to the finer scale first, so no digit is lost; 1.5 + 0.25 is 150 + 25
    // units at 2 places.
    const int p = std::max(a.places, b.places);
    return {Widen(a, p).units + Widen(b, p).units, p};
}

Decimal operator-(Decimal a, Decimal b) { return a + Decimal{-b.units, b.places}; }

// Halving stays exact by adding a place when the units are odd: 5.61 is 561 units, which become
// 2805 at 3 places, or 2.805. Results can therefore have one place more than their input.
Decimal Half(Decimal a) {
    if (a.units % 2 == 0) return {a.units / 2, a.places};
    return {a.units * 5, a.places + 1};
}

Decimal Abs(Decimal a) { return {a.units < 0 ? -a.units : a.units, a.places}; }

// Rounding 0 cuts off, 1 rounds half away from zero, and 2 keeps all places. For 2.805 the unit is
// 10, so cutting gives 280 (2.80) and rounding gives 2810 / 10 = 281 (2.81).
Decimal RoundArea(Decimal a, int rounding) {
    if (rounding == 2 || a.places <= 2) return rounding == 2 ? a : Widen(a, 2);
    const DecimalUnits unit = Pow10(a.places - 2);
    // Working on the magnitude makes negative areas mirror positive ones; the sign goes back on at
    // the end.
    DecimalUnits u = a.units < 0 ? -a.units : a.units;
    u = (rounding == 1 ? u + unit / 2 : u) / unit;
    return {a.units < 0 ? -u : u, 2};
}

// Builds the digits from the integer units, so the text shows the stored value exactly, trailing
// zeros included.
std::u16string DecimalText(Decimal d) {
    DecimalUnits u = d.units < 0 ? -d.units : d.units;
    std::u16string digits;
    // A do-while, so that zero still yields one digit.
    do {
        digits.insert(digits.begin(), char16_t(u'0' + int(u % 10)));
        u /= 10;
    } while (u);
    // Pads until at least one digit stands before the point: 5 units at 2 places become "005",
    // then "0.05".
    if (int(digits.size()) <= d.places)
        digits.insert(0, size_t(d.places + 1) - digits.size(), u'0');
    if (d.places > 0) digits.insert(digits.size() - size_t(d.places), 1, u'.');
    return d.units < 0 ? u"-" + digits : digits;
}

// ---- The tables ------------------------------------------------------------------------

std::u16string TriangleNumber(int k) {
    // The circled digits 1 to 20 are consecutive characters from U+2460; numbers beyond them fall
    // back to plain digits.
    if (k >= 1 && k <= 20) return std::u16string(1, char16_t(0x2460 + k - 1));
    return IntToText(k);
}

// Plain arithmetic only, which IEEE rounds alike everywhere (a square root
// included; hypot is not): both builds print the same digits.
BaseAndHeight TriangleBaseAndHeight(const T3pField& t) {
    // Takes the longest side as base and drops the height from the opposite corner. For (0,0),
    // (4,0), (0,3) the squared sides are 16, 25, 9, so the base is 5 with its apex at (0,0), u =
    // 16/25 = 0.64 and the foot at (1.44, 1.92).
    const double xs[3] = {t.x1, t.x2, t.x3}, ys[3] = {t.y1, t.y2, t.y3};
    int best = 0;
    // Starts below any squared length, so even a triangle shrunk to a point picks a side.
    double longest2 = -1;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const double dx = xs[j] - xs[i], dy = ys[j] - ys[i];
        const double len2 = dx * dx + dy * dy;
        if (len2 > longest2) longest2 = len2, best = i;  // a tie keeps the earlier side
    }
    // Side i runs from corner i to the next one, which leaves the third corner as the apex.
    const int a = best, b = (best + 1) % 3, c = (best + 2) % 3;
    const double longest = std::sqrt(longest2);
    BaseAndHeight r{};
    r.base = longest;
    r.height = HeightToLongestSide(t);
    r.apexX = xs[c], r.apexY = ys[c];
    // The foot of the height: the apex projected onto the base.
    const double dx = xs[b] - xs[a], dy = ys[b] - ys[a];
    // A base of no length would divide by zero; the foot then falls on the base's first corner.
    double u = longest2 > 0 ? ((xs[c] - xs[a]) * dx + (ys[c] - ys[a]) * dy) / longest2 : 0;
    // Over the longest side the foot lies between the ends, so the clamp takes off no more than
    // rounding error.
    u = std::clamp(u, 0.0, 1.0);
    r.footX = xs[a] + u * dx, r.footY = ys[a] + u * dy;
    return r;
}

namespace {

std::u16string AreaWithUnit(Decimal a) { return DecimalText(a) + u"m^u2"; }

std::u16string_view RoundedAreaLabel(const TableSettings& t) {
    return t.rounding == 0 ? u"面積（切捨て）" : t.rounding == 1 ? u"面積（四捨五入）" : u"面積";
}

// Footer rows for the table's doubled area; with segments, its two parts first.
void AddFooter(AreaTable& table, std::u16string_view doubledLabel, const TableSettings& t,
               std::u16string_view partLabel, Decimal segments) {
    // Tests the segment rows, so AddSegments has to run first. The table's own sum is printed as a
    // part before the segments are added to it; swapping these steps would count the segments in
    // both lines.
    if (!table.segmentRows.empty()) {
        table.footer.push_back({std::u16string(partLabel), DecimalText(table.doubledArea)});
        table.footer.push_back({u"弓形 倍面積計", DecimalText(segments)});
        table.doubledArea = table.doubledArea + segments;
    }
    // Halved exactly from the full sum and rounded only in the last row, so rounding does not pile
    // up.
    const Decimal area = Half(table.doubledArea);
    table.footer.push_back({std::u16string(doubledLabel), DecimalText(table.doubledArea)});
    table.footer.push_back({u"面積（倍面積÷２）", DecimalText(area)});
    table.footer.push_back(
        {std::u16string(RoundedAreaLabel(t)), AreaWithUnit(RoundArea(area, t.rounding))});
}

// The segments' rows, numbered from `first`; their doubled areas' sum.
Decimal AddSegments(AreaTable& table, const std::vector<ArcSegment>& segments, int first,
                    const TableSettings& t, std::u16string (*number)(int)) {
    // The zero already has the places of a product of two lengths, so a table without segments
    // keeps the same number of decimals.
    Decimal sum{0, 2 * t.decimals};
    // Without segments the header stays empty too, which the drawing takes as no second section.
    if (segments.empty()) return sum;
    table.segmentHeader = {u"弓形", u"半径", u"中心角", u"弦長", u"倍面積 r^u2(θ－sinθ)"};
    for (size_t k = 0; k < segments.size(); ++k) {
        const SegmentFigures f = SegmentRow(segments[k], t.decimals);
        sum = sum + f.doubled;
        // A circle shows one radius, an ellipse both half axes.
        const std::u16string radius =
            f.ellipse ? DecimalText(f.a) + u"×" + DecimalText(f.b) : DecimalText(f.a);
        table.segmentRows.push_back({number(first + int(k)), radius, DecimalText(f.angle) + u"°",
                                     DecimalText(f.chord), DecimalText(f.doubled)});
    }
    return sum;
}

// Has the same signature as TriangleNumber, so that AddSegments can take either one as its
// numbering.
std::u16string VertexNumber(int k) { return IntToText(k); }

// θ − sin θ for 0 <= θ <= 2π, by its series θ³/3! − θ⁵/5! + …: plain
// arithmetic, so that both builds print the same digits (the C runtimes'
// sin differ in the last bit), and without the cancellation of θ − sin θ
// for a small angle. The terms fall below the sum's last bit long before
// 60 of them.
long double ThetaMinusSin(long double theta) {
    // Each term comes from the one before: from θ³/3! the factor −θ²/(4·5) leads to −θ⁵/5!. A zero
    // angle gives a zero first term and the sum 0.
    const long double t2 = theta * theta;
    long double term = theta * t2 / 6, sum = 0;
    for (int n = 3; n < 120 && term != 0; n += 2) {
        const long double before = sum;
        sum += term;
        // Once a term no longer changes the sum, the later and smaller ones cannot either.
        if (sum == before) break;
        term = -term * t2 / ((n + 1) * (n + 2));
    }
    return sum;
}

}  // namespace

// Rounds the radius and angle first and computes the doubled area from those rounded figures, so
// that a reader can repeat the row from what is printed. With radius 1.00 and angle 180.00°, θ −
// sin θ is π and the row shows 3.1416 at 2 decimals.
SegmentFigures SegmentRow(const ArcSegment& seg, int decimals) {
    SegmentFigures f;
    const double a = std::fabs(seg.arc.a), b = std::fabs(seg.arc.b);
    // An exact comparison: equal half axes are treated as a circle.
    f.ellipse = a != b;
    f.a = MetresFromMm(a, decimals);
    f.b = MetresFromMm(b, decimals);
    // The direction of the arc is dropped here; whether the segment adds or subtracts comes from
    // area2 below.
    f.angle = Rounded(std::fabs(seg.arc.dt) * 180 / kPi, decimals);
    f.chord = MetresFromMm(std::hypot(seg.to.x - seg.from.x, seg.to.y - seg.from.y), decimals);
    // Converts back from the decimal units, not from the measured double, to keep to the printed
    // figure.
    auto value = [](Decimal d) {
        long double v = static_cast<long double>(d.units);
        for (int k = 0; k < d.places; ++k) v /= 10;
        return v;
    };
    const long double theta = value(f.angle) * kPiExtended / 180;
    const long double ab = f.ellipse ? value(f.a) * value(f.b) : value(f.a) * value(f.a);
    long double doubled = ab * ThetaMinusSin(theta);
    // A segment cut out of the region has a negative area2, and its row then lowers the sum.
    if (seg.area2 < 0) doubled = -doubled;
    long double scaled = doubled;
    // Scaled to twice the decimals, the places that base × height and X × Y products have, so that
    // the sums line up.
    for (int k = 0; k < 2 * decimals; ++k) scaled *= 10;
    // Up to r² ≈ 1e18 m² at the table's limit: beyond a long long, within the units.
    f.doubled = {DecimalUnits(std::round(scaled)), 2 * decimals};
    return f;
}

// Each row multiplies the rounded base and height, which gives the triangle's doubled area;
// halving waits for the footer. tn must not exceed the number of triangles.
AreaTable TriangleTable(const std::vector<T3pField>& tris, int tn, const TableSettings& t,
                        const std::vector<ArcSegment>& segments) {
    AreaTable table;
    table.header = {u"番号", u"底辺", u"高さ", u"倍面積"};
    table.doubledArea = {0, 2 * t.decimals};
    for (int i = 0; i < tn; ++i) {
        const BaseAndHeight bh = TriangleBaseAndHeight(tris[size_t(i)]);
        const Decimal base = MetresFromMm(bh.base, t.decimals);
        const Decimal height = MetresFromMm(bh.height, t.decimals);
        const Decimal doubled = base * height;
        table.doubledArea = table.doubledArea + doubled;
        table.rows.push_back(
            {TriangleNumber(i + 1), DecimalText(base), DecimalText(height), DecimalText(doubled)});
    }
    // Segment numbers carry on after the triangles, and the drawing copies these numbers from the
    // rows.
    const Decimal arcs = AddSegments(table, segments, tn + 1, t, TriangleNumber);
    AddFooter(table, u"倍面積合計", t, u"三角形 倍面積計", arcs);
    return table;
}

namespace {

// A closed ring's rows, numbered from `first`; its sum X·(Yn+1 − Yn−1).
Decimal AddRingRows(AreaTable& table, const std::vector<T1paField>& ring, int first,
                    const TableSettings& t) {
    // A ring with fewer than two points has no rows; testing first keeps the unsigned size from
    // wrapping below zero.
    const size_t n = ring.size() > 1 ? ring.size() - 1 : 0;  // the closing point repeats the first
    std::vector<Decimal> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        // All coordinates are rounded before any product, since each Y is used in the terms of
        // both its neighbours and must be the same number in each.
        xs[i] = MetresFromMm(ring[i].x, t.decimals);
        ys[i] = MetresFromMm(ring[i].y, t.decimals);
    }
    Decimal sum{0, 2 * t.decimals};
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the index from going below zero at the first point.
        // The unit square run counter-clockwise from the origin gives 0, 1, 1, 0, the sum 2 being
        // its doubled area.
        const Decimal term = xs[i] * (ys[(i + 1) % n] - ys[(i + n - 1) % n]);
        sum = sum + term;
        table.rows.push_back(
            {IntToText(first + int(i)), DecimalText(xs[i]), DecimalText(ys[i]), DecimalText(term)});
    }
    return sum;
}

// Four titles, so the rows, the subtotal rows included, fill four cells.
const std::vector<std::u16string> kCoordinateHeader = {u"点", u"X", u"Y", u"X(Yn+1－Yn－1)"};

}  // namespace

AreaTable CoordinateTable(const std::vector<T1paField>& ring, const TableSettings& t,
                          const std::vector<ArcSegment>& segments) {
    AreaTable table;
    table.header = kCoordinateHeader;
    // A clockwise ring sums to the negative.
    table.doubledArea = Abs(AddRingRows(table, ring, 1, t));
    // The same count of points as AddRingRows listed, so the segments continue its numbering
    // without a gap.
    const size_t n = ring.size() > 1 ? ring.size() - 1 : 0;
    const Decimal arcs = AddSegments(table, segments, int(n) + 1, t, VertexNumber);
    AddFooter(table, u"倍面積", t, u"座標 倍面積", arcs);
    return table;
}

// The ring sums keep their signs here, so a hole lowers the total. That needs outer rings
// counter-clockwise and holes clockwise, the way TableRings hands them over.
AreaTable CoordinateTable(const std::vector<std::vector<T1paField>>& rings, const TableSettings& t,
                          const std::vector<ArcSegment>& segments) {
    // A single ring may run either way, so it goes to the overload that takes the absolute value
    // and adds no subtotal.
    if (rings.size() == 1) return CoordinateTable(rings[0], t, segments);
    AreaTable table;
    table.header = kCoordinateHeader;
    table.doubledArea = {0, 2 * t.decimals};
    int next = 1;
    for (const auto& ring : rings) {
        const Decimal subtotal = AddRingRows(table, ring, next, t);
        // Moves on by the rows just added, so point numbers run through all rings as they do in
        // the figure.
        next += ring.size() > 1 ? int(ring.size()) - 1 : 0;
        table.rows.push_back({u"小計", u"", u"", DecimalText(subtotal)});
        table.doubledArea = table.doubledArea + subtotal;
    }
    const Decimal arcs = AddSegments(table, segments, next, t, VertexNumber);
    AddFooter(table, u"倍面積", t, u"座標 倍面積", arcs);
    return table;
}

// Letters as spreadsheet columns count them: 1 is A, 26 is Z, 27 is AA. There is no zero digit,
// hence the k − 1: for 27, 26 % 26 gives A and 26 / 26 leaves 1, another A. Zero or less gives an
// empty text.
std::u16string RowSymbol(int k) {
    std::u16string s;
    for (; k > 0; k = (k - 1) / 26) s.insert(s.begin(), char16_t(u'A' + (k - 1) % 26));
    return s;
}

namespace {

// Compares without tolerance: pieces count as one ellipse when their centre, half axes and
// rotation are equal to the last bit.
bool SameEllipse(const EllipticArc& a, const EllipticArc& b) {
    return a.cx == b.cx && a.cy == b.cy && a.a == b.a && a.b == b.b && a.rot == b.rot;
}

// One ring with the pieces of each arc joined again, in the ring's direction:
// its corners, which edges are chords, and the segments of those edges.
struct JoinedRing {
    // Closed, the first corner repeated at the end.
    std::vector<T1paField> ring;
    // One flag per edge, so one fewer than the ring's points.
    std::vector<char> curved;
    // One entry per set flag, in edge order; DivideRegion walks both lists side by side and relies
    // on it.
    std::vector<ArcSegment> segments;
};

// `used`: the segments that were an edge's, marked.
JoinedRing JoinArcs(const std::vector<T1paField>& ring, std::span<const ArcSegment> all,
                    std::vector<char>& used, double s) {
    // Works in three steps: find each edge's segment, join runs of edges on one arc into a single
    // chord, and go back to the separate pieces if the result is no proper ring.
    JoinedRing out;
    const size_t n = ring.empty() ? 0 : ring.size() - 1;
    // The chords looked up by their ends, either way round; each segment
    // goes to one edge at most.
    using Key = std::array<double, 4>;
    std::vector<std::pair<Key, size_t>> chords;  // index 2k: as it runs, 2k + 1: back
    for (size_t k = 0; k < all.size(); ++k) {
        const ArcSegment& seg = all[k];
        chords.push_back({{seg.from.x, seg.from.y, seg.to.x, seg.to.y}, 2 * k});
        chords.push_back({{seg.to.x, seg.to.y, seg.from.x, seg.from.y}, 2 * k + 1});
    }
    // Sorted by end points for the binary search; equal chords are then ordered by segment index,
    // so the choice among them is fixed.
    std::sort(chords.begin(), chords.end());
    // Each edge's segment, turned to run with the ring.
    std::vector<std::optional<ArcSegment>> of(n);
    for (size_t i = 0; i < n; ++i) {
        // Matching is by exact coordinates: an edge finds its segment only if the chord's ends
        // equal the ring's corners.
        const Key key{ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y};
        auto it = std::lower_bound(chords.begin(), chords.end(), std::pair<Key, size_t>{key, 0});
        // Two segments can share a chord, such as arcs on either side of it. Those already used
        // are passed over, so a second edge on that chord gets the other one.
        for (; it != chords.end() && it->first == key; ++it) {
            const size_t k = it->second / 2;
            if (used[k]) continue;
            ArcSegment e = all[k];
            // An odd index marks the chord found back to front; arc and ends are turned together
            // so that they still belong to each other.
            if (it->second % 2) e.arc = Reversed(e.arc), std::swap(e.from, e.to);
            of[i] = e;
            used[k] = 1;
            break;
        }
    }
    auto continues = [&](size_t i, size_t j) {  // edge j goes on with edge i's arc
        // Besides the ellipse, the turning direction and the sign of the area must agree, so that
        // one sweep and one sign hold for the whole joined segment.
        return of[i] && of[j] && SameEllipse(of[i]->arc, of[j]->arc) &&
               (of[i]->arc.dt > 0) == (of[j]->arc.dt > 0) &&
               (of[i]->area2 > 0) == (of[j]->area2 > 0);
    };
    // Start where no arc runs on from the edge before; a ring of one arc all
    // round stays as it is.
    size_t start = 0;
    while (start < n && continues((start + n - 1) % n, start)) ++start;
    // Every edge runs on from the one before, so no natural start exists and the ring's first
    // corner serves.
    if (start == n) start = 0;
    for (size_t k = 0; k < n;) {
        const size_t i = (start + k) % n;
        out.ring.push_back(ring[i]);
        if (!of[i]) {
            out.curved.push_back(0);
            ++k;
            continue;
        }
        // Starts from the first piece, whose arc start and from point the joined segment keeps.
        ArcSegment joined = *of[i];
        size_t m = 1;
        // Grows the run edge by edge, stopping short of the start and at a half turn. Four pieces
        // of 50° join as 150° and a separate 50°, as the fourth would make 200°.
        while (k + m < n && continues((start + k + m - 1) % n, (start + k + m) % n) &&
               std::fabs(joined.arc.dt + of[(start + k + m) % n]->arc.dt) <= kPi) {
            const ArcSegment& next = *of[(start + k + m) % n];
            joined.arc.dt += next.arc.dt;
            joined.to = next.to;
            ++m;
        }
        if (m > 1) {
            // The pieces' areas do not add up to the area over the longer chord, so area and
            // centroid are worked out anew from the joined arc; the sign is taken from the first
            // piece.
            const double area2 = std::fabs(SegmentArea2(joined.arc));
            joined.area2 = of[i]->area2 > 0 ? area2 : -area2;
            joined.centroid = SegmentCentroid(joined.arc);
            // The longer chord is a new line, so it is marked for drawing.
            joined.chordShown = true;
        }
        out.curved.push_back(1);
        out.segments.push_back(joined);
        // Skips every edge that went into the run; the corners between them drop out of the ring.
        k += m;
    }
    if (!out.ring.empty()) out.ring.push_back(out.ring[0]);
    // Joined chords must leave a simple ring; else the pieces stay.
    const auto pieces =
        size_t(std::count_if(of.begin(), of.end(), [](const auto& e) { return bool(e); }));
    // Fewer segments than pieces means that something was joined. A closed ring below 4 points has
    // fewer than three corners: an arc of three 50° pieces closed by its own chord shrinks to two,
    // so its pieces stay.
    if (out.segments.size() < pieces && (out.ring.size() < 4 || !IsSimplePolygon(out.ring, s))) {
        // The fallback still uses the turned pieces, and their marks in `used` stay valid since
        // they are all in the result.
        out = {ring, std::vector<char>(n), {}};
        for (size_t i = 0; i < n; ++i)
            if (of[i]) out.curved[i] = 1, out.segments.push_back(*of[i]);
    }
    return out;
}

}  // namespace

RegionDivision DivideRegion(const Measurement& m, const DrawingScale& scale, bool largeHeights) {
    RegionDivision out;
    // One set of marks for all rings, so a segment found on one ring is not counted again on
    // another or in the loop at the end.
    std::vector<char> used(m.segments.size());
    for (size_t r = 0; r < m.rings.size(); ++r) {
        JoinedRing joined = JoinArcs(m.rings[r], m.segments, used, scale.ratio);
        const size_t n = joined.ring.size() > 0 ? joined.ring.size() - 1 : 0;
        // i walks the edges, while k moves on only at curved ones, which keeps it in step with the
        // joined segments.
        for (size_t i = 0, k = 0; i < n; ++i) {
            if (!joined.curved[i]) continue;
            const ArcSegment& seg = joined.segments[k++];
            // A chord on the line of a straight edge beside it is drawn already.
            auto onLine = [&](size_t e) {
                // A neighbour that is itself a chord may not be drawn, so it does not count as
                // covering this one.
                if (joined.curved[e]) return false;
                const T1paField& a = joined.ring[e];
                const T1paField& b = joined.ring[e + 1];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                // Cross2 is the edge's length times the distance from its line, so the tolerance
                // is multiplied by the length instead of dividing.
                return len > 0 && std::fabs(Cross2(a, b, seg.from)) <= scale.coincide * len &&
                       std::fabs(Cross2(a, b, seg.to)) <= scale.coincide * len;
            };
            if (seg.chordShown && !onLine((i + n - 1) % n) && !onLine((i + 1) % n))
                out.chords.push_back({seg.from.x, seg.from.y, seg.to.x, seg.to.y});
        }
        // The holes take the outer ring's axes where they can.
        Axes axes;
        // Needs ring 0 to be the outer one and already divided, which the order of this loop
        // provides.
        if (r > 0) axes.x = out.rings[0].division.axisX, axes.y = out.rings[0].division.axisY;
        out.rings.push_back({DivideIntoRectangles(joined.ring, joined.curved, scale,
                                                  r > 0 ? &axes : nullptr, largeHeights),
                             r > 0});
        // Appended ring by ring; this order decides the symbols that the segments get in the
        // table.
        out.segments.insert(out.segments.end(), joined.segments.begin(), joined.segments.end());
    }
    // Segments on no ring's edge (a chord along a straight edge, a whole
    // circle's halves) stand as they are, their chords drawn as before.
    for (size_t k = 0; k < m.segments.size(); ++k) {
        if (used[k]) continue;
        const ArcSegment& seg = m.segments[k];
        out.segments.push_back(seg);
        if (seg.chordShown) out.chords.push_back({seg.from.x, seg.from.y, seg.to.x, seg.to.y});
    }
    return out;
}

// Each piece is one row with its formula, hole pieces negative. The labels hold pointers to the
// rectangles inside `divisions`, so the divisions must stay alive and unchanged for as long as the
// labels are used.
AreaTable RectangleTable(std::span<const RegionDivision> divisions, const TableSettings& t,
                         std::vector<PieceLabel>* labels) {
    AreaTable table;
    table.header = {u"記号", u"算式", u"面積"};
    const Decimal zero{0, 2 * t.decimals};
    Decimal total = zero;
    // Counts on through all regions, so a symbol names one piece in the whole table.
    int next = 1;
    auto len = [&](double mm) { return MetresFromMm(mm, t.decimals); };
    for (size_t k = 0; k < divisions.size(); ++k) {
        Decimal subtotal = zero;
        bool hole = false;  // the rows of a hole's pieces
        // Adds the table row, the subtotal and the label in one place, so that row and symbol in
        // the figure cannot get out of step.
        auto row = [&](std::u16string formula, Decimal area, const T1paField& at,
                       const AxisRectangle* rectangle = nullptr, Decimal w = {}, Decimal d = {}) {
            const std::u16string symbol = RowSymbol(next++);
            table.rows.push_back({symbol, std::move(formula), DecimalText(area)});
            subtotal = subtotal + area;
            if (labels)
                labels->push_back({symbol, rectangle ? DecimalText(w) : std::u16string(),
                                   rectangle ? DecimalText(d) : std::u16string(), at, rectangle,
                                   hole});
        };
        for (const RingDivision& rd : divisions[k].rings) {
            hole = rd.hole;
            // The sign is put on the area alone; the formula shows the plain lengths.
            auto sign = [&](Decimal a) { return rd.hole ? Decimal{-a.units, a.places} : a; };
            for (const AxisRectangle& r : rd.division.rectangles) {
                const Decimal w = len(r.width), d = len(r.depth);
                row(DecimalText(w) + u" × " + DecimalText(d), sign(w * d), r.Centre(), &r, w, d);
            }
            for (const DivisionTriangle& tri : rd.division.triangles) {
                Decimal b, h;
                if (tri.right) {
                    // In a right triangle the two legs serve as base and height, so no height line
                    // is needed in the figure.
                    b = len(tri.width), h = len(tri.depth);
                } else {
                    const BaseAndHeight bh = TriangleBaseAndHeight(tri.t);
                    b = len(bh.base), h = len(bh.height);
                }
                T1paField c;
                double area;
                TriangleCentroid(tri.t.x1, tri.t.y1, tri.t.x2, tri.t.y2, tri.t.x3, tri.t.y3, c.x,
                                 c.y, area);
                // The half may need an extra place: 1.23 × 4.57 is 5.6211, whose half is 2.81055.
                // The subtotal widens to take it.
                row(DecimalText(b) + u" × " + DecimalText(h) + u" ÷ 2", sign(Half(b * h)), c);
            }
        }
        for (const ArcSegment& seg : divisions[k].segments) {
            const SegmentFigures f = SegmentRow(seg, t.decimals);
            const std::u16string factor = f.ellipse ? DecimalText(f.a) + u" × " + DecimalText(f.b)
                                                    : DecimalText(f.a) + u"^u2";
            // The last ring may have been a hole; segments have their sign from area2 already, so
            // the flag is cleared for them.
            hole = false;
            row(factor + u" × (θ－sinθ) ÷ 2, θ = " + DecimalText(f.angle) + u"°", Half(f.doubled),
                seg.centroid);
        }
        // With one region the subtotal would only repeat the total.
        if (divisions.size() > 1) table.rows.push_back({u"小計", u"", DecimalText(subtotal)});
        total = total + subtotal;
    }
    // The rows here hold plain areas, so the sum is doubled to give this field the meaning it has
    // in the other tables.
    table.doubledArea = total + total;
    table.footer.push_back({u"合計", DecimalText(total)});
    table.footer.push_back(
        {std::u16string(RoundedAreaLabel(t)), AreaWithUnit(RoundArea(total, t.rounding))});
    return table;
}

// ---- Drawing -----------------------------------------------------------------------------

namespace {

// The host's current text style in drawing units.
struct TextSize {
    double w, h, d;  // character width (full-width), height, spacing
    double Width(std::u16string_view s) const { return HostTextWidth(s, w, d); }
};

// Takes the sizes of the numbered style when one from 1 to 10 is chosen, else the free sizes, and
// scales them from paper to drawing units.
TextSize CurrentTextSize(const TJGdata& jg, const DrawingScale& scale) {
    const double s = scale.paper;
    double w = jg.CurMjsW, h = jg.CurMjsH, d = jg.CurMjsD;
    if (jg.CurMjs >= 1 && jg.CurMjs <= 10) {
        const auto& m = jg.Mojisyu[size_t(jg.CurMjs)];
        w = m.MjsW, h = m.MjsH, d = m.MjsD;
    }
    // The negated tests catch NaN as well as zero and negative sizes, which would collapse the
    // grid. Spacing may be zero.
    if (!(w > 0)) w = 3;
    if (!(h > 0)) h = 3;
    if (!(d >= 0)) d = 0;
    return {w * s, h * s, d * s};
}

constexpr double kRowHeight = 2.0;  // in text heights

// Every number the table rounds lies within the exact arithmetic's range.
bool WithinTableLimit(const Measurement& m) {
    // NaN fails the comparison and so counts as out of range.
    auto in = [](double v) { return std::fabs(v) < kTableLimitMm; };
    for (const auto& p : m.Ring())
        if (!in(p.x) || !in(p.y)) return false;
    for (const auto& seg : m.segments) {
        // An arc can bulge past the ring's corners, so its own box is tested.
        const Box b = CurveBox(ArcCurve(seg.arc, seg.from, seg.to));
        if (!in(b.x0) || !in(b.y0) || !in(b.x1) || !in(b.y1)) return false;
        // A flat arc can have a radius far larger than its box, and the table prints that radius.
        if (!in(seg.arc.a) || !in(seg.arc.b)) return false;
    }
    return true;
}

}  // namespace

void DrawAreaTable(TJGdata& jg, const TableSettings& t, const Measurement& m,
                   const DrawingScale& scale, int col, int ltp, int wid,
                   std::span<const Box> drawn) {
    DrawAreaTable(jg, t, std::span<const Measurement>(&m, 1), scale, col, ltp, wid, drawn);
}

namespace {

// The rings a coordinate table lists: one figure's ring as it runs; with
// holes or several regions, each ring on its own, outer ones turned
// counter-clockwise and holes clockwise.
std::vector<std::vector<T1paField>> TableRings(std::span<const Measurement> regions) {
    // Left as it runs, since CoordinateTable drops the sign for a single ring.
    if (regions.size() == 1 && !regions[0].HasHoles()) return {regions[0].Ring()};
    std::vector<std::vector<T1paField>> rings;
    for (const auto& m : regions) {
        if (m.HasHoles()) {  // turned so already
            rings.insert(rings.end(), m.rings.begin(), m.rings.end());
        } else if (!m.Ring().empty()) {
            rings.push_back(m.Ring());
            // Reversing a closed ring leaves it closed, as its first and last points are the same.
            if (RingArea2(m.Ring()) < 0) std::reverse(rings.back().begin(), rings.back().end());
        }
    }
    return rings;
}

}  // namespace

namespace {

// The rectangle division in the figure: its cuts in the dividing lines'
// style, the height lines of triangles cut by ear in the table's, and each
// row's symbol. A triangle's or a segment's symbol stands beside its
// centroid; a rectangle's, with its width × depth under it, inside it where
// both fit and keep clear of the texts placed before, else beside it, as near
// as it is clear, with a leader. The box the texts took.
Box DrawDivision(TJGdata& jg, const TableSettings& t, std::span<const Measurement> regions,
                 const std::vector<RegionDivision>& divisions,
                 const std::vector<PieceLabel>& labels, const Box& figure, const TextSize& ts,
                 int col, int ltp, int wid, std::span<const Box> drawn) {
    // The pen settings hold for all later lines, so each group of lines below depends on the style
    // set just before it.
    jg.S_Col(col, 1);
    jg.S_Ltp(ltp, 1);
    jg.S_Wid(wid);
    for (const auto& region : divisions) {
        for (const auto& rd : region.rings)
            for (const auto& c : rd.division.cuts) jg.S_Line(c.x1, c.y1, c.x2, c.y2);
        for (const auto& c : region.chords) jg.S_Line(c.x1, c.y1, c.x2, c.y2);
    }
    // The segments' centroid marks, as the figure's own drawing marks them.
    jg.S_PCol(col, 1);
    for (const auto& region : divisions)
        for (const auto& seg : region.segments)
            jg.S_Mark(seg.centroid.x, seg.centroid.y, 1.0, 0.0, -4);
    jg.S_Ltp(t.ltp, 1);
    for (const auto& region : divisions)
        for (const auto& rd : region.rings)
            for (const auto& tri : rd.division.triangles)
                if (!tri.right) {
                    // The heights are worked out by the same function as the table's figures, so
                    // line and row agree.
                    const BaseAndHeight bh = TriangleBaseAndHeight(tri.t);
                    jg.S_Line(bh.apexX, bh.apexY, bh.footX, bh.footY);
                }
    // Back to the dividing lines' style, which the leaders further down use.
    jg.S_Ltp(ltp, 1);

    Box used = kEmptyBox;
    PlacedTexts placed(8 * ts.h);
    // Texts already in the drawing are entered first, so that the rectangle labels keep clear of
    // them too.
    for (const Box& b : drawn) placed.Add(b);
    auto text = [&](double x, double y, std::u16string_view str) {
        jg.S_Text(0, x, y, 1, 0, str);
        const Box b{x, y, x + ts.Width(str), y + ts.h};
        // Gathers the extent of everything written, so that the caller can put the table to the
        // right of it.
        used = Grown(used, b);
        return b;
    };
    // Triangles and segments first: their symbols stand where they stand.
    for (const auto& l : labels)
        if (!l.rectangle) placed.Add(text(l.at.x + ts.w / 2, l.at.y + ts.h / 4, l.symbol));

    // The lines a rectangle's text keeps off: the outlines, the chords and
    // the cuts (by their boxes); and the holes, which are no floor of the
    // rectangles around them.
    PlacedTexts lines(8 * ts.h), voids(8 * ts.h);
    for (const auto& m : regions) {
        for (size_t k = 0; k < m.rings.size(); ++k) {
            const auto& ring = m.rings[k];
            Box box = kEmptyBox;
            for (size_t i = 0; i + 1 < ring.size(); ++i) {
                // A slanting edge blocks its whole bounding box, which may turn down a free place
                // but does not let a text cross the edge.
                lines.Add(Grown(Grown(kEmptyBox, ring[i]), ring[i + 1]));
                box = Grown(box, ring[i]);
            }
            // Ring 0 is the outline; the later rings are the holes.
            if (k > 0) voids.Add(box);
        }
        for (const auto& seg : m.segments) lines.Add(Grown(Grown(kEmptyBox, seg.from), seg.to));
    }
    for (const auto& region : divisions)
        for (const auto& rd : region.rings)
            for (const auto& c : rd.division.cuts)
                lines.Add({std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                           std::max(c.y1, c.y2)});

    const double gap = ts.h / 2, margin = ts.h / 4;
    // Places in a rectangle, a text height apart, nearest its centre first.
    std::vector<std::pair<int, int>> nearby;
    // Offsets of up to 8 text heights each way, 17 × 17 = 289 places.
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) nearby.push_back({i, j});
    // Squared distances in whole numbers and a stable sort give one fixed order for places equally
    // far away.
    std::stable_sort(nearby.begin(), nearby.end(), [](const auto& a, const auto& b) {
        return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
    });
    for (const auto& l : labels) {
        if (!l.rectangle) continue;
        const AxisRectangle& r = *l.rectangle;
        // The symbol over "width×depth", or where that is too wide, over the
        // width over "×depth".
        const std::vector<std::u16string> forms[2] = {{l.symbol, l.width + u"×" + l.depth},
                                                      {l.symbol, l.width, u"×" + l.depth}};
        struct Block {
            Box box;
            const std::vector<std::u16string>* texts;
        };
        auto block = [&](const std::vector<std::u16string>& texts, double cx, double cy) {
            double width = 0;
            for (const auto& str : texts) width = std::max(width, ts.Width(str));
            // Lines and the gaps between them: two lines take 2.5 text heights, three take 4.
            const double height = double(texts.size()) * ts.h + double(texts.size() - 1) * gap;
            return Block{{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2},
                         &texts};
        };
        auto within = [&](const Box& b) {
            const T1paField corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
            for (int k = 0; k < 4; ++k) {
                // The box lies inside when all four of its corners are at least the margin inward
                // of every side. This needs the rectangle's corners in the order that makes Cross2
                // positive on the inside.
                const T1paField& a = r.corners[k];
                const T1paField& e = r.corners[(k + 1) % 4];
                const double len = std::hypot(e.x - a.x, e.y - a.y);
                for (const auto& p : corners)
                    if (Cross2(a, e, p) < margin * len) return false;
            }
            return true;
        };
        auto clear = [&](const Box& b, bool ofLines) {
            return !placed.Overlaps(b) &&
                   (!ofLines || (!lines.Overlaps(b) && (l.hole || !voids.Overlaps(b))));
        };
        const T1paField c = r.Centre();
        std::optional<Block> at;
        // The two-line form gets every place before the three-line form gets any, so two lines off
        // centre win over three at the centre.
        for (const auto& form : forms)
            for (const auto& [i, j] : nearby) {
                const Block b = block(form, c.x + i * ts.h, c.y + j * ts.h);
                if (!at && within(b.box) && clear(b.box, true)) at = b;
            }
        bool leader = false;
        if (!at) {
            // Around the rectangle's box, farther out step by step: clear of
            // the lines as well at first, then of the texts alone.
            Box rb = kEmptyBox;
            for (const auto& p : r.corners) rb = Grown(rb, p);
            const double hw = (rb.x1 - rb.x0) / 2, hh = (rb.y1 - rb.y0) / 2;
            const Block size = block(forms[0], 0, 0);
            const double width = size.box.x1 - size.box.x0, height = size.box.y1 - size.box.y0;
            // Out of the figure soonest first: towards the nearest side of
            // its box, then the others, then the diagonals.
            std::array<std::array<int, 2>, 8> ways = {
                {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
            // In the order right, top, left, bottom, the same as the first four ways, which `side`
            // maps back to these indices.
            const double toSide[4] = {figure.x1 - c.x, figure.y1 - c.y, c.x - figure.x0,
                                      c.y - figure.y0};
            // Sorts the four straight ways and leaves the diagonals last; equal distances keep the
            // order right, top, left, bottom.
            std::stable_sort(ways.begin(), ways.begin() + 4, [&](const auto& a, const auto& b) {
                auto side = [](const std::array<int, 2>& w) {
                    return w[0] > 0 ? 0 : w[1] > 0 ? 1 : w[0] < 0 ? 2 : 3;
                };
                return toSide[side(a)] < toSide[side(b)];
            });
            auto around = [&](int step, const std::array<int, 2>& way) {
                // The free space between rectangle and text: 1 text height at step 0, 2.5 at step
                // 1, 4 at step 2.
                const double out = ts.h * (1 + 1.5 * step);
                return block(forms[0], c.x + way[0] * (hw + width / 2 + out),
                             c.y + way[1] * (hh + height / 2 + out));
            };
            // All steps are tried clear of lines before a line may be crossed, so a farther clean
            // place comes before a near one over a line.
            for (int pass = 0; pass < 2 && !at; ++pass)
                for (int step = 0; step < 40 && !at; ++step)
                    for (const auto& way : ways) {
                        const Block b = around(step, way);
                        if (clear(b.box, pass == 0)) {
                            at = b;
                            break;
                        }
                    }
            // Nowhere clear that near: the first place tried.
            if (!at) at = around(0, ways[0]);
            leader = true;
        }
        const Box b = at->box;
        // The whole block is entered, gaps included, so that no later label lands between its
        // lines.
        placed.Add(b);
        used = Grown(used, b);
        if (leader) {
            // The leader runs from the rectangle's centre to the nearest point of the block's box.
            const double fx = std::clamp(c.x, b.x0, b.x1), fy = std::clamp(c.y, b.y0, b.y1);
            jg.S_Line(c.x, c.y, fx, fy);
        }
        // Texts are set by their lower left corner, so the first line starts one height below the
        // top and the last ends on the box's lower edge.
        double y = b.y1 - ts.h;
        for (const auto& str : *at->texts) {
            text(b.x0 + (b.x1 - b.x0 - ts.Width(str)) / 2, y, str);
            y -= ts.h + gap;
        }
    }
    return used;
}

}  // namespace

Box RegionsBox(std::span<const Measurement> regions) {
    Box box = kEmptyBox;
    for (const auto& m : regions) {
        // The corners alone do not reach as far as an arc that bulges outwards, hence the curves'
        // boxes as well.
        for (const auto& p : m.Ring()) box = Grown(box, p);
        for (const auto& seg : m.segments)
            box = Grown(box, CurveBox(ArcCurve(seg.arc, seg.from, seg.to)));
    }
    return box;
}

double HostTextHeight(const TJGdata& jg, const DrawingScale& scale) {
    return CurrentTextSize(jg, scale).h;
}

Box HostTextBox(const TJGdata& jg, const DrawingScale& scale, std::u16string_view text,
                const T1paField& at) {
    const TextSize ts = CurrentTextSize(jg, scale);
    // `at` is the lower left corner, as in the other text boxes here.
    return {at.x, at.y, at.x + ts.Width(text), at.y + ts.h};
}

void DrawAreaTable(TJGdata& jg, const TableSettings& t, std::span<const Measurement> regions,
                   const DrawingScale& scale, int col, int ltp, int wid,
                   std::span<const Box> drawn) {
    if (!DrawsAreaTable(t)) return;
    std::vector<T3pField> tris;
    std::vector<T1paField> centroids;
    std::vector<ArcSegment> segments;
    // One region that is not fully cut sends the whole table to coordinates, so that a single
    // method covers all regions.
    bool complete = true;
    for (const auto& m : regions) {
        tris.insert(tris.end(), m.triangulation.triangles.begin(), m.triangulation.triangles.end());
        centroids.insert(centroids.end(), m.centroids.begin(), m.centroids.end());
        segments.insert(segments.end(), m.segments.begin(), m.segments.end());
        complete = complete && m.triangulation.Complete();
    }
    std::vector<RegionDivision> divisions;
    bool divided = true;
    // Filled completely before RectangleTable runs: the labels point into this vector, and adding
    // to it later could move its contents.
    if (t.kind == 3)
        for (const auto& m : regions) {
            divisions.push_back(DivideRegion(m, scale, t.largeHeights));
            divided = divided && divisions.back().Complete();
        }
    const int tn = int(tris.size());
    const bool triangles = t.kind == 1 && complete;
    const bool rectangles = t.kind == 3 && divided;
    // The same rings feed both the table and the vertex numbers in the figure; they stay empty
    // when neither is wanted.
    const std::vector<std::vector<T1paField>> rings =
        triangles || rectangles ? std::vector<std::vector<T1paField>>{} : TableRings(regions);
    std::vector<PieceLabel> labels;
    AreaTable table = rectangles  ? RectangleTable(divisions, t, &labels)
                      : triangles ? TriangleTable(tris, tn, t, segments)
                                  : CoordinateTable(rings, t, segments);
    if ((t.kind == 1 && !complete) || (t.kind == 3 && !divided))
        table.note = u"三角形に分割しきれないため、座標求積表で示します。";

    const TextSize ts = CurrentTextSize(jg, scale);
    const double s = scale.paper;
    auto text = [&](double x, double y, std::u16string_view str) { jg.S_Text(0, x, y, 1, 0, str); };
    jg.S_Font(jg.CurFont);
    // The host takes text sizes on paper, so the scale that CurrentTextSize multiplied in is
    // divided out again.
    jg.S_Mjs(0, ts.w / s, ts.h / s, ts.d / s, col, 1);
    jg.S_Mbs(0);
    const double row = kRowHeight * ts.h;
    const Box extent = RegionsBox(regions);
    bool within = true;
    for (const auto& m : regions) within = within && WithinTableLimit(m);
    // Placed after the text style is set, so that the message can be written, and before the first
    // line is drawn; the table built above is dropped.
    if (!within)
        return text(extent.x1 + row, extent.y1 - row,
                    u"座標が大きすぎるため、求積表を作成できません。");

    // In the figure: height lines and triangle numbers, or vertex numbers,
    // or the rectangle division; then the segments' numbers beside their
    // centroid marks.
    Box labelled = extent;
    if (triangles) {
        jg.S_Col(col, 1);
        jg.S_Ltp(t.ltp, 1);
        jg.S_Wid(wid);
        for (int i = 0; i < tn; ++i) {
            const BaseAndHeight bh = TriangleBaseAndHeight(tris[size_t(i)]);
            jg.S_Line(bh.apexX, bh.apexY, bh.footX, bh.footY);
        }
        for (int i = 0; i < tn; ++i) {
            const auto& c = centroids[size_t(i)];
            text(c.x + ts.w / 2, c.y + ts.h / 4,
                 TriangleNumber(i + 1));  // beside the centroid mark
        }
    } else if (rectangles) {
        // The division's labels may lie outside the figure, so their box moves the table further
        // right.
        labelled = Grown(labelled, DrawDivision(jg, t, regions, divisions, labels, extent, ts, col,
                                                ltp, wid, drawn));
    } else {
        // Runs through the rings in the table's order and skips each closing point, so that the
        // numbers match the rows.
        int number = 1;
        for (const auto& ring : rings)
            for (size_t i = 0; i + 1 < ring.size(); ++i)
                text(ring[i].x + ts.w / 2, ring[i].y + ts.h / 2, IntToText(number++));
    }
    // Row k belongs to segment k. The rectangle table has no segment rows, as DrawDivision has
    // written those symbols.
    for (size_t k = 0; k < table.segmentRows.size(); ++k) {
        const auto& c = segments[k].centroid;
        text(c.x + ts.w / 2, c.y + ts.h / 4, table.segmentRows[k][0]);
    }
    // The right edge allows for labels, while the top stays level with the figure.
    const double maxX = labelled.x1, maxY = extent.y1;

    // The grid: columns as wide as their widest text and a character more.
    const size_t columns = table.header.size(), last = columns - 1;
    // Five widths for the five segment columns; they stay zero without segments.
    std::vector<double> widths(columns, 0), segWidths(5, 0);
    auto widen = [&](std::vector<double>& w, const std::vector<std::u16string>& cells) {
        // Stops at the shorter of the two lists, so an empty header or row does no harm.
        for (size_t c = 0; c < cells.size() && c < w.size(); ++c)
            w[c] = std::max(w[c], ts.Width(cells[c]) + ts.w);
    };
    widen(widths, table.header);
    for (const auto& r : table.rows) widen(widths, r);
    widen(segWidths, table.segmentHeader);
    for (const auto& r : table.segmentRows) widen(segWidths, r);
    for (const auto& f : table.footer) widths[last] = std::max(widths[last], ts.Width(f[1]) + ts.w);
    // Footer labels span every column but the last, the note all: the last
    // column of each span takes what is missing.
    auto sum = [&](size_t n) {
        double w = 0;
        for (size_t c = 0; c < n; ++c) w += widths[c];
        return w;
    };
    double labelWidth = 0;
    for (const auto& f : table.footer) labelWidth = std::max(labelWidth, ts.Width(f[0]) + ts.w);
    // With widths 2, 3, 4 and a label of 8, the columns before the last hold 5, so the middle one
    // grows by 3 to 6. This comes before the note, which measures the widened sum.
    widths[last - 1] += std::max(0.0, labelWidth - sum(last));
    if (!table.note.empty())
        widths[last] += std::max(0.0, ts.Width(table.note) + ts.w - sum(columns));
    double total = sum(columns);
    const bool arcs = !table.segmentRows.empty();
    if (arcs) {
        // Both sections end at the same right edge.
        const double segTotal =
            segWidths[0] + segWidths[1] + segWidths[2] + segWidths[3] + segWidths[4];
        // The narrower section grows in its last column. With 20 against 23 the upper one gains 3;
        // `total` must keep its old value until both lines are done.
        if (segTotal > total) widths[last] += segTotal - total;
        segWidths[4] += std::max(0.0, total - segTotal);
        total = std::max(total, segTotal);
    }

    const double left = maxX + row, top = maxY;
    // The header counts as a row here.
    const size_t gridRows = 1 + table.rows.size();
    const size_t segRows = arcs ? 1 + table.segmentRows.size() : 0;
    const size_t allRows = gridRows + segRows + table.footer.size() + (table.note.empty() ? 0 : 1);
    const double bottom = top - double(allRows) * row;
    jg.S_Col(col, 1);
    jg.S_Ltp(ltp, 1);
    jg.S_Wid(wid);
    // One line more than there are rows, to close the table at the bottom.
    for (size_t r = 0; r <= allRows; ++r)
        jg.S_Line(left, top - double(r) * row, left + total, top - double(r) * row);
    jg.S_Line(left, top, left, bottom);
    jg.S_Line(left + total, top, left + total, bottom);
    auto rowY = [&](size_t r) { return top - double(r) * row; };
    double x = left;
    for (size_t c = 0; c + 1 < widths.size(); ++c) {
        x += widths[c];
        // Between every column in the header and the rows; in the footer only
        // before the values.
        const size_t lowest = c == last - 1 && !arcs ? gridRows + table.footer.size() : gridRows;
        jg.S_Line(x, top, x, rowY(lowest));
    }
    if (arcs) {
        x = left;
        for (size_t c = 0; c + 1 < segWidths.size(); ++c) {
            x += segWidths[c];
            jg.S_Line(x, rowY(gridRows), x, rowY(gridRows + segRows));
        }
        // Taken from the widened columns, so it meets the line above the segment section.
        const double valueX = left + sum(last);
        jg.S_Line(valueX, rowY(gridRows + segRows), valueX,
                  rowY(gridRows + segRows + table.footer.size()));
    }

    auto cellAt = [&](size_t r, double cx, std::u16string_view str) {
        // Starts from the row's lower edge and centres the text; with rows two text heights high,
        // half a height stays free above and below.
        text(cx, top - double(r + 1) * row + (row - ts.h) / 2, str);
    };
    auto cell = [&](size_t r, size_t c, std::u16string_view str) {
        // Half a character from the left line; the other half of the added character width stays
        // free on the right.
        double cx = left + ts.w / 2;
        for (size_t k = 0; k < c; ++k) cx += widths[k];
        cellAt(r, cx, str);
    };
    for (size_t c = 0; c < table.header.size(); ++c) cell(0, c, table.header[c]);
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c) cell(r + 1, c, table.rows[r][c]);
    if (arcs) {
        auto segCell = [&](size_t r, size_t c, std::u16string_view str) {
            double cx = left + ts.w / 2;
            for (size_t k = 0; k < c; ++k) cx += segWidths[k];
            // The segment section has its own columns but shares the row count, shifted by the
            // rows above it.
            cellAt(gridRows + r, cx, str);
        };
        for (size_t c = 0; c < table.segmentHeader.size(); ++c)
            segCell(0, c, table.segmentHeader[c]);
        for (size_t r = 0; r < table.segmentRows.size(); ++r)
            for (size_t c = 0; c < table.segmentRows[r].size(); ++c)
                segCell(r + 1, c, table.segmentRows[r][c]);
    }
    for (size_t f = 0; f < table.footer.size(); ++f) {
        // The label starts in the first column and runs across to the value, as no dividing lines
        // are drawn between.
        cell(gridRows + segRows + f, 0, table.footer[f][0]);
        cell(gridRows + segRows + f, last, table.footer[f][1]);
    }
    // The note has the last row to itself, the one added to allRows for it.
    if (!table.note.empty()) cell(allRows - 1, 0, table.note);
}
