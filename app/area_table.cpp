#include "app/area_table.h"

#include <algorithm>
#include <cmath>

#include "exchange/JwwGaibu.h"
#include "measure/area.h"
#include "util/text.h"

// ---- Exact decimals ----------------------------------------------------------------

namespace {

DecimalUnits Pow10(int n) {
    DecimalUnits p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The same number with `places` places (never fewer than it has).
Decimal Widen(Decimal a, int places) { return {a.units * Pow10(places - a.places), places}; }

}  // namespace

Decimal MetresFromMm(double mm, int places) {
    const double scaled =
        places >= 3 ? mm * double(Pow10(places - 3)) : mm / double(Pow10(3 - places));
    return {DecimalUnits(static_cast<long long>(std::round(scaled))), places};
}

Decimal operator*(Decimal a, Decimal b) { return {a.units * b.units, a.places + b.places}; }

Decimal operator+(Decimal a, Decimal b) {
    const int p = std::max(a.places, b.places);
    return {Widen(a, p).units + Widen(b, p).units, p};
}

Decimal operator-(Decimal a, Decimal b) { return a + Decimal{-b.units, b.places}; }

Decimal Half(Decimal a) {
    if (a.units % 2 == 0) return {a.units / 2, a.places};
    return {a.units * 5, a.places + 1};
}

Decimal Abs(Decimal a) { return {a.units < 0 ? -a.units : a.units, a.places}; }

Decimal RoundArea(Decimal a, int rounding) {
    if (rounding == 2 || a.places <= 2) return rounding == 2 ? a : Widen(a, 2);
    const DecimalUnits unit = Pow10(a.places - 2);
    DecimalUnits u = a.units < 0 ? -a.units : a.units;
    u = (rounding == 1 ? u + unit / 2 : u) / unit;
    return {a.units < 0 ? -u : u, 2};
}

std::u16string DecimalText(Decimal d) {
    DecimalUnits u = d.units < 0 ? -d.units : d.units;
    std::u16string digits;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + int(u % 10)));
        u /= 10;
    } while (u);
    if (int(digits.size()) <= d.places)
        digits.insert(0, size_t(d.places + 1) - digits.size(), u'0');
    if (d.places > 0) digits.insert(digits.size() - size_t(d.places), 1, u'.');
    return d.units < 0 ? u"-" + digits : digits;
}

// ---- The tables ------------------------------------------------------------------------

std::u16string TriangleNumber(int k) {
    if (k >= 1 && k <= 20) return std::u16string(1, char16_t(0x2460 + k - 1));
    return IntToText(k);
}

BaseAndHeight TriangleBaseAndHeight(const T3pField& t) {
    const double xs[3] = {t.x1, t.x2, t.x3}, ys[3] = {t.y1, t.y2, t.y3};
    int best = 0;
    double longest = -1;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const double len = std::hypot(xs[j] - xs[i], ys[j] - ys[i]);
        if (len > longest) longest = len, best = i;  // a tie keeps the earlier side
    }
    const int a = best, b = (best + 1) % 3, c = (best + 2) % 3;
    BaseAndHeight r{};
    r.base = longest;
    r.height = longest > 0 ? 2 * TriangleArea(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3) / longest : 0;
    r.apexX = xs[c], r.apexY = ys[c];
    const double dx = xs[b] - xs[a], dy = ys[b] - ys[a];
    double u =
        longest > 0 ? ((xs[c] - xs[a]) * dx + (ys[c] - ys[a]) * dy) / (longest * longest) : 0;
    u = std::clamp(u, 0.0, 1.0);
    r.footX = xs[a] + u * dx, r.footY = ys[a] + u * dy;
    return r;
}

namespace {

std::u16string AreaWithUnit(Decimal a) { return DecimalText(a) + u"m^u2"; }

void AddFooter(AreaTable& table, std::u16string_view doubledLabel, const TableSettings& t) {
    const Decimal area = Half(table.doubledArea);
    table.footer = {{std::u16string(doubledLabel), DecimalText(table.doubledArea)},
                    {u"面積（倍面積÷２）", DecimalText(area)},
                    {t.rounding == 0   ? u"面積（切捨て）"
                     : t.rounding == 1 ? u"面積（四捨五入）"
                                       : u"面積",
                     AreaWithUnit(RoundArea(area, t.rounding))}};
}

}  // namespace

AreaTable TriangleTable(const std::vector<T3pField>& tris, int tn, const TableSettings& t) {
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
    AddFooter(table, u"倍面積合計", t);
    return table;
}

AreaTable CoordinateTable(const std::vector<T1paField>& ring, const TableSettings& t) {
    AreaTable table;
    table.header = {u"点", u"X", u"Y", u"X(Yn+1－Yn－1)"};
    const size_t n = ring.size() > 1 ? ring.size() - 1 : 0;  // the closing point repeats the first
    std::vector<Decimal> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        xs[i] = MetresFromMm(ring[i].x, t.decimals);
        ys[i] = MetresFromMm(ring[i].y, t.decimals);
    }
    Decimal sum{0, 2 * t.decimals};
    for (size_t i = 0; i < n; ++i) {
        const Decimal term = xs[i] * (ys[(i + 1) % n] - ys[(i + n - 1) % n]);
        sum = sum + term;
        table.rows.push_back(
            {IntToText(int(i + 1)), DecimalText(xs[i]), DecimalText(ys[i]), DecimalText(term)});
    }
    table.doubledArea = Abs(sum);  // a clockwise ring sums to the negative
    AddFooter(table, u"倍面積", t);
    return table;
}

// ---- Drawing -----------------------------------------------------------------------------

namespace {

// The host's current text style in drawing units.
struct TextSize {
    double w, h, d;  // character width (full-width), height, spacing
    double Width(std::u16string_view s) const { return HostTextWidth(s, w, d); }
};

TextSize CurrentTextSize(const TJGdata& jg, double s) {
    double w = jg.CurMjsW, h = jg.CurMjsH, d = jg.CurMjsD;
    if (jg.CurMjs >= 1 && jg.CurMjs <= 10) {
        const auto& m = jg.Mojisyu[size_t(jg.CurMjs)];
        w = m.MjsW, h = m.MjsH, d = m.MjsD;
    }
    if (!(w > 0)) w = 3;
    if (!(h > 0)) h = 3;
    if (!(d >= 0)) d = 0;
    return {w * s, h * s, d * s};
}

constexpr double kRowHeight = 2.0;  // in text heights

}  // namespace

void DrawAreaTable(TJGdata& jg, const TableSettings& t, const std::vector<T1paField>& ring,
                   const std::vector<T3pField>& tris, int tn, bool complete, double s, int col,
                   int ltp, int wid) {
    if (t.kind != 1 && t.kind != 2) return;
    const bool triangles = t.kind == 1 && complete;
    AreaTable table = triangles ? TriangleTable(tris, tn, t) : CoordinateTable(ring, t);
    if (t.kind == 1 && !complete)
        table.note = u"三角形に分割しきれないため、座標求積表で示します。";

    const TextSize ts = CurrentTextSize(jg, s);
    auto text = [&](double x, double y, std::u16string_view m) { jg.S_Text(0, x, y, 1, 0, m); };
    jg.S_Font(jg.CurFont);
    jg.S_Mjs(0, ts.w / s, ts.h / s, ts.d / s, col, 1);
    jg.S_Mbs(0);

    // In the figure: height lines and triangle numbers, or vertex numbers.
    if (triangles) {
        jg.S_Col(col, 1);
        jg.S_Ltp(t.ltp, 1);
        jg.S_Wid(wid);
        for (int i = 0; i < tn; ++i) {
            const BaseAndHeight bh = TriangleBaseAndHeight(tris[size_t(i)]);
            jg.S_Line(bh.apexX, bh.apexY, bh.footX, bh.footY);
        }
        for (int i = 0; i < tn; ++i) {
            const auto& tr = tris[size_t(i)];
            double cx, cy, area;
            TriangleCentroid(tr.x1, tr.y1, tr.x2, tr.y2, tr.x3, tr.y3, cx, cy, area);
            const std::u16string number = TriangleNumber(i + 1);
            text(cx + ts.w / 2, cy + ts.h / 4, number);  // beside the centroid mark
        }
    } else {
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            text(ring[i].x + ts.w / 2, ring[i].y + ts.h / 2, IntToText(int(i + 1)));
    }

    // The grid: columns as wide as their widest text and a character more.
    double maxX = ring[0].x, maxY = ring[0].y;
    for (const auto& p : ring) maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    const double row = kRowHeight * ts.h;
    std::vector<double> widths(4, 0);
    auto widen = [&](const std::vector<std::u16string>& cells) {
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], ts.Width(cells[c]) + ts.w);
    };
    widen(table.header);
    for (const auto& r : table.rows) widen(r);
    for (const auto& f : table.footer) widths[3] = std::max(widths[3], ts.Width(f[1]) + ts.w);
    // Footer labels span the first three columns, the note all four: the
    // last column of each span takes what is missing.
    double labelWidth = 0;
    for (const auto& f : table.footer) labelWidth = std::max(labelWidth, ts.Width(f[0]) + ts.w);
    widths[2] += std::max(0.0, labelWidth - (widths[0] + widths[1] + widths[2]));
    if (!table.note.empty())
        widths[3] += std::max(
            0.0, ts.Width(table.note) + ts.w - (widths[0] + widths[1] + widths[2] + widths[3]));
    const double total = widths[0] + widths[1] + widths[2] + widths[3];

    const double left = maxX + row, top = maxY;
    const size_t gridRows = 1 + table.rows.size();
    const size_t allRows = gridRows + table.footer.size() + (table.note.empty() ? 0 : 1);
    const double bottom = top - double(allRows) * row;
    jg.S_Col(col, 1);
    jg.S_Ltp(ltp, 1);
    jg.S_Wid(wid);
    for (size_t r = 0; r <= allRows; ++r)
        jg.S_Line(left, top - double(r) * row, left + total, top - double(r) * row);
    jg.S_Line(left, top, left, bottom);
    jg.S_Line(left + total, top, left + total, bottom);
    double x = left;
    for (size_t c = 0; c + 1 < widths.size(); ++c) {
        x += widths[c];
        // Between every column in the header and the rows; in the footer only
        // before the values.
        const double lowest = c == 2 ? top - double(gridRows + table.footer.size()) * row
                                     : top - double(gridRows) * row;
        jg.S_Line(x, top, x, lowest);
    }

    auto cell = [&](size_t r, size_t c, std::u16string_view m) {
        double cx = left + ts.w / 2;
        for (size_t k = 0; k < c; ++k) cx += widths[k];
        text(cx, top - double(r + 1) * row + (row - ts.h) / 2, m);
    };
    for (size_t c = 0; c < table.header.size(); ++c) cell(0, c, table.header[c]);
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c) cell(r + 1, c, table.rows[r][c]);
    for (size_t f = 0; f < table.footer.size(); ++f) {
        cell(gridRows + f, 0, table.footer[f][0]);
        cell(gridRows + f, 3, table.footer[f][1]);
    }
    if (!table.note.empty()) cell(allRows - 1, 0, table.note);
}
