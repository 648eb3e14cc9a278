#include "app/run_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/messages.h"
#include "app/placed_texts.h"
#include "exchange/JwwGaibu.h"
#include "exchange/arc_record.h"
#include "exchange/command_writer.h"
#include "measure/area.h"
#include "measure/arrangement.h"
#include "measure/geometry.h"
#include "measure/pole.h"
#include "measure/polygon.h"
#include "util/parallel.h"
#include "util/platform.h"
#include "util/text.h"

namespace {

using message::kNoLines, message::kNotClosed, message::kSelfIntersecting, message::kTooFewPoints,
    message::kTooLarge, message::kTooManyMeetings;

bool Finite(const T1paField& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The message for a measurement that failed; false when it did not.
bool Refused(TJGdata& jg, MeasureFault fault) {
    const char16_t* message = fault == MeasureFault::kTooFewPoints       ? kTooFewPoints
                              : fault == MeasureFault::kSelfIntersecting ? kSelfIntersecting
                              : fault == MeasureFault::kTooLarge         ? kTooLarge
                                                                         : nullptr;
    if (message) jg.S_Comment(message);
    return message != nullptr;
}

// Marks that would not be numbers: the measurement cannot be drawn.
bool MarksOverflow(const DrawSettings& st, const Measurement& m) {
    if (st.chk2) return false;
    for (const auto& c : m.centroids)
        if (!Finite(c)) return true;
    for (const auto& seg : m.segments)
        if (!Finite(seg.centroid)) return true;
    return false;
}

// The drawing of one measured region, without the area table; the outline
// only for indicated points, since selected lines already are one. Arcs add
// their chords to the dividing lines and their segments' centroids to the
// triangles'; the bridges to holes are dividing lines too.
std::u16string AreaText(const Measurement& m) { return FormatFixed(m.area, 4) + u"mm^u2"; }

struct AreaLabel {
    std::u16string text;  // AreaText
    T1paField at;         // where it stands
    Box box;              // HostTextBox of the text there
};

// Where the regions' area texts stand, in turn: at the centroid where it lies
// inside its own region and the text there is clear of the texts placed
// before; else at the point of the region farthest from its boundary (its
// pole of inaccessibility, as polylabel finds it) where the text is clear of
// them. The chord polygons stand for regions with arcs.

std::vector<AreaLabel> AreaLabels(const TJGdata& jg, const std::vector<Measurement>& regions,
                                  const DrawingScale& scale) {
    // Each region's text, its box from the origin and at its centroid (its
    // lower left corner there), and where it stands at first: side by side,
    // as they depend on that region alone.
    enum Stand : char {
        kCentroidIfClear,  // the centroid lies inside: there, unless a text is in the way
        kPole,             // the centroid lies outside its region
        kCentroid,         // a region without rings: at its centroid, whatever
    };
    std::vector<AreaLabel> labels(regions.size());
    std::vector<Box> sizes(regions.size()), fromCentroid(regions.size());
    std::vector<Stand> stand(regions.size());
    // The texts' separators are looked up once, before the threads start:
    // the lookup sets the locale for a moment.
    mivo::RegionalSeparators();
    ParallelFor(regions.size(), [&](size_t k) {
        const Measurement& m = regions[k];
        labels[k].text = AreaText(m);
        const Box size = sizes[k] = HostTextBox(jg, scale, labels[k].text, T1paField{});
        labels[k].at.x = m.cx, labels[k].at.y = m.cy;
        labels[k].box = fromCentroid[k] = {m.cx, m.cy, m.cx + size.x1, m.cy + size.y1};
        stand[k] = m.rings.empty()                                     ? kCentroid
                   : SignedBoundaryDistance(m.rings, labels[k].at) > 0 ? kCentroidIfClear
                                                                       : kPole;
    });
    // Whether a text before it would stand in its way at its centroid: side
    // by side. Most texts stand there; the others, placed in turn, keep clear
    // of those placed before them.
    BoxesInTurn candidates(fromCentroid);
    std::vector<char> crowded(regions.size());
    auto any = [](int) { return true; };
    ParallelFor(regions.size(),
                [&](size_t k) { crowded[k] = candidates.Meets(fromCentroid[k], int(k), any); });
    // The texts placed so far: those at their centroids, in turn, and those
    // placed elsewhere (candidates.Place).
    std::vector<char> atCentroid(regions.size());
    for (size_t k = 0; k < regions.size(); ++k) {
        // Where nothing can stand in its way, the text stays where it is.
        if (stand[k] == kCentroid || (stand[k] == kCentroidIfClear && !crowded[k] &&
                                      !candidates.MeetsPlaced(fromCentroid[k]))) {
            atCentroid[k] = true;
            continue;
        }
        const Measurement& m = regions[k];
        const Box& size = sizes[k];
        auto overlaps = [&](const Box& b) {
            return candidates.Meets(b, int(k), [&](int j) { return atCentroid[size_t(j)]; }) ||
                   candidates.MeetsPlaced(b);
        };
        auto box = [&](const T1paField& p) { return Box{p.x, p.y, p.x + size.x1, p.y + size.y1}; };
        T1paField at;
        at.x = m.cx, at.y = m.cy;
        // The text centred on a point: its lower left corner half its box off.
        auto corner = [&](const T1paField& p) {
            T1paField q;
            q.x = p.x - size.x1 / 2, q.y = p.y - size.y1 / 2;
            return q;
        };
        auto clear = [&](const T1paField& p) { return !overlaps(box(corner(p))); };
        if (stand[k] == kCentroidIfClear && overlaps(fromCentroid[k])) {
            // Beside the centroid first: centred on it, or a line or two above
            // or below, inside the area.
            bool placed = false;
            for (double lines : {0.0, 1.0, -1.0, 2.0, -2.0}) {
                T1paField p;
                p.x = m.cx, p.y = m.cy + lines * 1.5 * size.y1;
                if (SignedBoundaryDistance(m.rings, p) > 0 && clear(p)) {
                    at = corner(p), placed = true;
                    break;
                }
            }
            if (!placed) {
                const Pole pole =
                    PoleOfInaccessibility(m.rings, HostTextHeight(jg, scale) / 8, clear);
                // Where no place is clear (texts wider than the rooms), the
                // centroid inside its own area keeps the text.
                if (pole.accepted) at = corner(pole.point);
            }
        } else if (stand[k] == kPole) {
            at = corner(PoleOfInaccessibility(m.rings, HostTextHeight(jg, scale) / 8, clear).point);
        }
        labels[k].at = at;
        labels[k].box = box(at);
        if (at.x == m.cx && at.y == m.cy) {
            atCentroid[k] = true;
        } else {
            candidates.Place(labels[k].box);
        }
    }
    return labels;
}

// A region's commands, given to `out` as to the host's file (TJGdata): the
// host's file itself, or a recorder and a replayer (DrawRegions). `label`:
// the area text and where it stands (AreaText at the centroid when not given).
template <class Sink>
void DrawRegionTo(Sink& out, const TJGdata& jg, const DrawSettings& st, const Measurement& m,
                  bool drawOutline, const AreaLabel* label) {
    if (st.chk3) {
        out.S_SCol(st.scol);
        for (const auto& t : m.fill) out.S_Solid3(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
    }
    if (drawOutline) {
        out.S_Col(st.col1, 1);
        out.S_Ltp(st.ltp1, 1);
        out.S_Wid(st.wid1);
        const auto& ring = m.Ring();
        for (size_t j = 0; j + 1 < ring.size(); ++j)
            out.S_Line(ring[j].x, ring[j].y, ring[j + 1].x, ring[j + 1].y);
    }
    // The rectangle table draws its own division, its arcs' chords and their
    // segments' marks: the triangles' lines and marks would only cross it.
    const bool triangles = st.table.kind != 3;
    if (!st.chk1) {
        out.S_Col(st.col2, 1);
        out.S_Ltp(st.ltp2, 1);
        out.S_Wid(st.wid2);
        if (triangles) {
            for (const auto& d : m.triangulation.lines) out.S_Line(d.x1, d.y1, d.x2, d.y2);
            for (const auto& d : m.bridges) out.S_Line(d.x1, d.y1, d.x2, d.y2);
            for (const auto& seg : m.segments)
                if (seg.chordShown) out.S_Line(seg.from.x, seg.from.y, seg.to.x, seg.to.y);
        }
    }
    if (!st.chk2) {
        out.S_PCol(st.col2, 1);
        out.S_Wid(st.wid2);
        if (triangles) {
            for (const auto& c : m.centroids) out.S_Mark(c.x, c.y, 1.0, 0.0, -4);
            for (const auto& seg : m.segments)
                out.S_Mark(seg.centroid.x, seg.centroid.y, 1.0, 0.0, -4);
        }
    }
    out.S_PCol(st.col1, 1);
    out.S_Wid(st.wid1);
    out.S_Mark(m.cx, m.cy, 1.0, 0.0, -6);
    out.S_Font(jg.CurFont);
    out.S_Mjs(jg.CurMjs, jg.CurMjsW, jg.CurMjsH, jg.CurMjsD, jg.CurMjsC, 0);
    out.S_Mbs(0);
    if (label) {
        out.S_Text(0, label->at.x, label->at.y, 1.0, 0.0, label->text);
    } else {
        out.S_Text(0, m.cx, m.cy, 1.0, 0.0, AreaText(m));
    }
}

void DrawRegion(TJGdata& jg, const DrawSettings& st, const Measurement& m, bool drawOutline,
                const AreaLabel* label = nullptr) {
    DrawRegionTo(jg, jg, st, m, drawOutline, label);
}

// Rooms drawn side by side: each run of rooms records its entity lines (what
// each entity command made: a line or none), formatted by a writer of its
// own, while the attribute commands go nowhere; replayed in turn, attribute
// commands go to the host's file and each entity command takes its recorded
// line. Entity lines do not depend on the attributes in force, so the file
// gets the lines that drawing the rooms in turn gives.
class RoomRecorder {
public:
    void S_Line(double x1, double y1, double x2, double y2) {
        Entity([&] { writer_.Line(x1, y1, x2, y2); });
    }
    void S_Mark(double x, double y, double bai, double ang, int cod) {
        Entity([&] { writer_.Mark(x, y, bai, ang, cod); });
    }
    void S_Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m) {
        Entity([&] { writer_.Text(no, x1, y1, x2, y2, m); });
    }
    void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
        Entity([&] { writer_.Solid3(x1, y1, x2, y2, x3, y3); });
    }
    void S_SCol(int) {}
    void S_Col(int, int) {}
    void S_Ltp(int, int) {}
    void S_Wid(int) {}
    void S_PCol(int, int) {}
    void S_Font(std::u16string_view) {}
    void S_Mjs(int, double, double, double, int, int) {}
    void S_Mbs(int) {}

    bool Made(size_t call) const { return made_[call]; }
    std::u16string_view Line(size_t k) const { return lines_[k]; }
    size_t Lines() const { return size_t(count_); }
    const mivo::TextArray& Recorded() const { return lines_; }
    size_t Chars() const { return lines_.chars(); }

private:
    template <class F>
    void Entity(F&& f) {
        const int before = count_;
        f();
        made_.push_back(count_ > before);
    }

    mivo::TextArray lines_;
    int count_ = 0;
    mivo::CommandWriter writer_{lines_, count_};
    std::vector<char> made_;
};

class RoomReplayer {
public:
    RoomReplayer(TJGdata& jg, const RoomRecorder& recorded) : jg_(jg), recorded_(recorded) {}
    void S_Line(double, double, double, double) { Entity(); }
    void S_Mark(double, double, double, double, int) { Entity(); }
    void S_Text(int, double, double, double, double, std::u16string_view) { Entity(); }
    void S_Solid3(double, double, double, double, double, double) { Entity(); }
    void S_SCol(int col) { jg_.S_SCol(col); }
    void S_Col(int col, int mode) { jg_.S_Col(col, mode); }
    void S_Ltp(int ltp, int mode) { jg_.S_Ltp(ltp, mode); }
    void S_Wid(int wid) { jg_.S_Wid(wid); }
    void S_PCol(int col, int mode) { jg_.S_PCol(col, mode); }
    void S_Font(std::u16string_view font) { jg_.S_Font(font); }
    void S_Mjs(int mjs, double mw, double mh, double md, int col, int mode) {
        jg_.S_Mjs(mjs, mw, mh, md, col, mode);
    }
    void S_Mbs(int mbs) { jg_.S_Mbs(mbs); }

    // The recorded lines not sent yet, sent as they are.
    void SendTheRest() {
        jg_.SendMem(recorded_.Recorded(), line_, recorded_.Lines() - line_);
        line_ = recorded_.Lines();
    }
    size_t LinesSent() const { return line_; }

private:
    void Entity() {
        if (recorded_.Made(call_++)) jg_.SendMem(recorded_.Line(line_++));
    }

    TJGdata& jg_;
    const RoomRecorder& recorded_;
    size_t call_ = 0, line_ = 0;
};

// The triangle table asks for the triangles with large heights.
bool LargeHeights(const DrawSettings& st) { return st.table.kind == 1 && st.table.largeHeights; }

// `place`: the area text where AreaLabels puts it, not at the centroid.
void DrawMeasurement(TJGdata& jg, const DrawSettings& st, const Measurement& measured,
                     const DrawingScale& scale, bool drawOutline, bool place = false) {
    if (Refused(jg, measured.fault)) return;
    Measurement divided;
    if (LargeHeights(st)) {
        divided = measured;
        DivideForLargeHeights(divided, scale);
    }
    const Measurement& m = LargeHeights(st) ? divided : measured;
    if (MarksOverflow(st, m)) return jg.S_Comment(kTooLarge);
    const std::vector<AreaLabel> label =
        place ? AreaLabels(jg, {m}, scale) : std::vector<AreaLabel>{};
    DrawRegion(jg, st, m, drawOutline, place ? &label[0] : nullptr);
    T1paField at;
    at.x = m.cx, at.y = m.cy;
    const Box text = place ? label[0].box : HostTextBox(jg, scale, AreaText(m), at);
    DrawAreaTable(jg, st.table, m, scale, st.col2, st.ltp2, st.wid2, {&text, 1});
}

// The rooms of a plan (the regions found, their measurements, their area
// texts) hold many small blocks, each from the thread that made it: freed one
// by one they cost more than drawing them (4 ms for 10,000 rooms). Kept until
// the next plan is measured in this process, they go with the process when
// the run ends.
template <class T>
void KeepForNow(T&& rooms) {
    static auto* const kept = new std::decay_t<T>;
    *kept = std::move(rooms);
}

// Several regions: each drawn as one is, then their total above them all,
// where no other text is, and one area table for them all.
void DrawRegions(TJGdata& jg, const DrawSettings& st, const std::vector<Measurement>& measured,
                 const DrawingScale& scale) {
    std::vector<Measurement> divided;
    if (LargeHeights(st)) {
        divided = measured;
        ParallelFor(
            divided.size(), [&](size_t k) { DivideForLargeHeights(divided[k], scale); }, 1);
    }
    const std::vector<Measurement>& regions = LargeHeights(st) ? divided : measured;
    // What the total and the checks read of each room, gathered side by side
    // (each room's memory is another thread's), then summed in turn.
    std::vector<double> areas(regions.size());
    std::vector<Box> boxes(regions.size());
    std::vector<char> overflow(regions.size());
    ParallelFor(regions.size(), [&](size_t k) {
        areas[k] = regions[k].area;
        boxes[k] = RegionsBox({&regions[k], 1});
        overflow[k] = MarksOverflow(st, regions[k]);
    });
    double total = 0;
    Box box = kEmptyBox;
    for (size_t k = 0; k < regions.size(); ++k) {
        if (overflow[k]) return jg.S_Comment(kTooLarge);
        total += areas[k];
        box = Grown(box, boxes[k]);
    }
    if (!std::isfinite(total) || !std::isfinite(box.x0) || !std::isfinite(box.y1))
        return jg.S_Comment(kTooLarge);
    std::vector<AreaLabel> labels = AreaLabels(jg, regions, scale);
    // The first room in turn (the attributes' first use); then runs of rooms
    // side by side, replayed in turn.
    DrawRegion(jg, st, regions[0], false, &labels[0]);
    constexpr size_t kRun = 64;
    const size_t runs = (regions.size() - 1 + kRun - 1) / kRun;
    std::vector<RoomRecorder> recorded(runs);
    ParallelFor(
        runs,
        [&](size_t r) {
            for (size_t k = 1 + r * kRun; k < std::min(regions.size(), 1 + (r + 1) * kRun); ++k)
                DrawRegionTo(recorded[r], jg, st, regions[k], false, &labels[k]);
        },
        2);
    // The host's file grows by what was recorded, and a little more for the
    // total and the table: made room for at once, it is not copied as it grows.
    size_t lines = 0, chars = 0;
    for (const RoomRecorder& r : recorded) lines += r.Lines(), chars += r.Chars();
    jg.t_Mem.reserve(size_t(jg.t_MemN) + lines + lines / 8 + 1024,
                     jg.t_Mem.chars() + chars + chars / 8 + 65536);
    // Every room after the first gives the same attribute commands from the
    // same state (what the first room's left), so they write the same lines
    // in each room. Once a room's wrote none, no later room's do: the rest of
    // the recorded lines go to the file as they are.
    bool silent = false;
    for (size_t r = 0; r < runs; ++r) {
        RoomReplayer replay(jg, recorded[r]);
        for (size_t k = 1 + r * kRun; !silent && k < std::min(regions.size(), 1 + (r + 1) * kRun);
             ++k) {
            const int before = jg.t_MemN;
            const size_t sent = replay.LinesSent();
            DrawRegionTo(replay, jg, st, regions[k], false, &labels[k]);
            silent = size_t(jg.t_MemN - before) == replay.LinesSent() - sent;
        }
        if (silent) replay.SendTheRest();
    }
    // Every other text of the output lies below the figures' top, or one text
    // height above it at most (an area text anchored near the top).
    T1paField totalAt;
    totalAt.x = box.x0, totalAt.y = box.y1 + 2 * HostTextHeight(jg, scale);
    const std::u16string totalText = u"合計 " + FormatFixed(total, 4) + u"mm^u2";
    jg.S_Text(0, totalAt.x, totalAt.y, 1.0, 0.0, totalText);
    const bool table = DrawsAreaTable(st.table);
    std::vector<Box> texts;
    if (table) {
        texts = {HostTextBox(jg, scale, totalText, totalAt)};
        for (const auto& l : labels) texts.push_back(l.box);
    }
    KeepForNow(std::move(labels));
    if (!table) return;
    DrawAreaTable(jg, st.table, regions, scale, st.col2, st.ltp2, st.wid2, texts);
}

// An end of a chained element, and how far from it another end may lie and
// still join it: the coincidence of points, or for an arc's end its joining
// tolerance.
struct End {
    T1paField p;
    double slack = 0;  // 0: points coincide within TOL·s
};

bool Joins(const End& e, const T1paField& q, double slack, const DrawingScale& scale) {
    if (Coincide(e.p, q, scale.ratio)) return true;
    const double d = std::max(e.slack, slack);
    return std::fabs(e.p.x - q.x) <= d && std::fabs(e.p.y - q.y) <= d;
}

// A selected line or arc, brought to the drawing scale.
struct Element {
    T1paField a, b;
    double slack = 0;
    bool curved = false;
    EllipticArc arc;
};

EllipticArc Scaled(EllipticArc a, double f) {
    a.cx *= f, a.cy *= f, a.a *= f, a.b *= f;
    return a;
}

}  // namespace

double LayerGroupScale(const TJGdata& jg, int group) {
    if (group < 0 || group >= 16) return 1.0;
    const double s = jg.LGrpScale[size_t(group)];
    return (std::isfinite(s) && s > 0) ? s : 1.0;
}

DrawingScale RunScale(const TJGdata& jg) {
    return MakeDrawingScale(jg.Zusun ? 1.0 : LayerGroupScale(jg, jg.CurLGrp));
}

void MeasurePoints(TJGdata& jg, const DrawSettings& st) {
    const DrawingScale scale = RunScale(jg);
    Boundary figure;
    figure.points.reserve(99);
    for (int i = 1; i <= 99 && i < int(jg.IPoints.size()); ++i) {
        const auto& p = jg.IPoints[size_t(i)];
        if (!p.flg) break;  // the points end at the first empty slot
        T1paField v;
        v.x = p.x, v.y = p.y;
        figure.points.push_back(v);
    }
    DrawMeasurement(jg, st, MeasureFigure(figure, scale, st.chk3), scale, true);
}

namespace {

// The selected lines and arcs, ready to be chained into figures one after
// the other: lines first, then the arcs that are not whole, so that a lower
// number wins and a line always wins over an arc. Whole circles and ellipses
// are figures by themselves.
class Chainer {
public:
    Chainer(const TJGdata& jg, const DrawingScale& scale, const SetAside* aside = nullptr)
        : jg_(jg), scale_(scale) {
        const double s = scale.ratio;
        double extent = 0, slack = 0;
        elements_.reserve(size_t(std::max(jg.EntLineN, 0)) + size_t(std::max(jg.EntArcN, 0)));
        auto grow = [&](const T1paField& p) {
            for (double c : {p.x, p.y})
                if (std::isfinite(c)) extent = std::max(extent, std::fabs(c));
        };
        for (int i = 0; i < jg.EntLineN; ++i) {
            const auto& l = jg.EntLine[size_t(i)];
            const double f = s / LayerGroupScale(jg, l.att.LGrp);
            Element e;
            e.a.x = l.x1 * f, e.a.y = l.y1 * f;
            e.b.x = l.x2 * f, e.b.y = l.y2 * f;
            grow(e.a), grow(e.b);
            elements_.push_back(e);
        }
        lines_ = int(elements_.size());
        arcElement_.assign(size_t(std::max(jg.EntArcN, 0)), -1);
        for (int i = 0; i < jg.EntArcN; ++i) {
            const auto& r = jg.EntArc[size_t(i)];
            const auto arc = ArcOfRecord(r);
            if (!arc || WholeEllipse(*arc)) continue;
            Element e;
            e.curved = true;
            e.arc = Scaled(*arc, s / LayerGroupScale(jg, r.att.LGrp));
            e.a = ArcStart(e.arc), e.b = ArcEnd(e.arc);
            if (!Finite(e.a) || !Finite(e.b)) continue;
            e.slack = scale.Join(e.arc);
            slack = std::max(slack, e.slack);
            grow(e.a), grow(e.b);
            arcElement_[size_t(i)] = int(elements_.size());
            elements_.push_back(e);
        }
        free_.assign(elements_.size(), true);
        inFigure_.assign(elements_.size(), false);
        if (aside) SetAsideRecords(*aside);

        // End points filed in square cells at least twice the widest joining
        // distance wide, so that the ends that join a point lie in its cell
        // or the eight around it; far out, where neighbouring numbers lie
        // farther apart than that, ends that join are equal and share a cell.
        // The cells come from the tolerance alone: one far end must not put
        // every other into one cell. They are kept sorted, each with the
        // elements that end in it.
        cell_ = std::max({4 * scale.coincide, 2 * slack, 1e-300});
        slack_ = slack;
        ends_.reserve(elements_.size() * 2);
        for (int i = 0; i < int(elements_.size()); ++i) {
            const Element& g = elements_[size_t(i)];
            auto a = Key(g.a), b = Key(g.b);
            ends_.push_back({a, i});
            if (b != a) ends_.push_back({b, i});
        }
        std::sort(ends_.begin(), ends_.end());
    }

    // The first figure: from line 0 (the first line not set aside); without
    // lines, from the first arc or circle in the order list.
    Chain First(Boundary& figure) {
        for (int i = 0; i < lines_; ++i)
            if (free_[size_t(i)]) return From(i, figure, false);
        for (int k = 0; k < jg_.EntN; ++k) {
            const auto& no = jg_.EntNo[size_t(k)];
            if (Taken(k)) continue;
            if (no.yn == kEntArc && no.no >= 0 && no.no < jg_.EntArcN) {
                const int id = arcElement_[size_t(no.no)];
                if (id >= 0 && !free_[size_t(id)]) continue;
                if (id >= 0) return From(id, figure, true);
                const auto& r = jg_.EntArc[size_t(no.no)];
                if (const auto arc = ArcOfRecord(r)) return Whole(*arc, r.att.LGrp, k, figure);
            }
            if (no.yn == kEntCirc && no.no >= 0 && no.no < jg_.EntCircN) {
                const auto& r = jg_.EntCirc[size_t(no.no)];
                if (const auto arc = ArcOfRecord(r)) return Whole(*arc, r.att.LGrp, k, figure);
            }
        }
        return Chain::kNothing;
    }

    // Every further figure: from the lowest-numbered free element, again and
    // again, then every whole circle or ellipse not taken yet. What closes
    // nothing is left out: its first element, that is; the others may belong
    // to a figure found later.
    void Rest(std::vector<Boundary>& figures) {
        for (int id = 0; id < int(elements_.size()); ++id) {
            if (!free_[size_t(id)]) continue;
            Boundary figure;
            if (From(id, figure, elements_[size_t(id)].curved) == Chain::kClosed)
                figures.push_back(std::move(figure));
        }
        for (int k = 0; k < jg_.EntN; ++k) {
            if (Taken(k)) continue;
            const auto& no = jg_.EntNo[size_t(k)];
            Boundary figure;
            std::optional<EllipticArc> arc;
            int group = 0;
            if (no.yn == kEntArc && no.no >= 0 && no.no < jg_.EntArcN) {
                arc = ArcOfRecord(jg_.EntArc[size_t(no.no)]);
                group = jg_.EntArc[size_t(no.no)].att.LGrp;
                if (arc && !WholeEllipse(*arc)) arc.reset();
            } else if (no.yn == kEntCirc && no.no >= 0 && no.no < jg_.EntCircN) {
                arc = ArcOfRecord(jg_.EntCirc[size_t(no.no)]);
                group = jg_.EntCirc[size_t(no.no)].att.LGrp;
            }
            if (arc && Whole(*arc, group, k, figure) == Chain::kClosed)
                figures.push_back(std::move(figure));
        }
    }

    // The records that ended in a figure.
    SetAside InFigures() const {
        SetAside in{std::vector<bool>(size_t(std::max(jg_.EntLineN, 0)), false),
                    std::vector<bool>(size_t(std::max(jg_.EntArcN, 0)), false),
                    std::vector<bool>(size_t(std::max(jg_.EntCircN, 0)), false)};
        for (int i = 0; i < lines_; ++i) in.lines[size_t(i)] = inFigure_[size_t(i)];
        for (int r = 0; r < jg_.EntArcN; ++r) {
            const int id = arcElement_[size_t(r)];
            if (id >= 0) in.arcs[size_t(r)] = inFigure_[size_t(id)];
        }
        for (int k : wholeFigures_) {
            const auto& no = jg_.EntNo[size_t(k)];
            (no.yn == kEntArc ? in.arcs : in.circles)[size_t(no.no)] = true;
        }
        return in;
    }

private:
    using CellKey = std::pair<int64_t, int64_t>;

    bool Taken(int order) const {
        return std::find(wholeTaken_.begin(), wholeTaken_.end(), order) != wholeTaken_.end();
    }

    // Records set aside are never chained: their elements are not free, and
    // whole circles and ellipses among them count as taken.
    void SetAsideRecords(const SetAside& aside) {
        for (int i = 0; i < lines_ && size_t(i) < aside.lines.size(); ++i)
            if (aside.lines[size_t(i)]) free_[size_t(i)] = false;
        for (int r = 0; r < jg_.EntArcN && size_t(r) < aside.arcs.size(); ++r)
            if (aside.arcs[size_t(r)] && arcElement_[size_t(r)] >= 0)
                free_[size_t(arcElement_[size_t(r)])] = false;
        for (int k = 0; k < jg_.EntN; ++k) {
            const auto& no = jg_.EntNo[size_t(k)];
            const bool arc = no.yn == kEntArc && no.no >= 0 && size_t(no.no) < aside.arcs.size() &&
                             aside.arcs[size_t(no.no)];
            const bool circle = no.yn == kEntCirc && no.no >= 0 &&
                                size_t(no.no) < aside.circles.size() &&
                                aside.circles[size_t(no.no)];
            if (arc || circle) wholeTaken_.push_back(k);
        }
    }
    CellKey Key(const T1paField& p) const { return {CellOf(p.x), CellOf(p.y)}; }
    int64_t CellOf(double v) const {
        double c = std::floor(v / cell_);
        return std::isfinite(c) ? int64_t(std::clamp(c, -0x1p60, 0x1p60)) : int64_t(0);
    }

    Chain Whole(const EllipticArc& arc, int group, int order, Boundary& figure) {
        wholeTaken_.push_back(order);
        wholeFigures_.push_back(order);
        const EllipticArc whole = Scaled(arc, scale_.ratio / LayerGroupScale(jg_, group));
        figure.points = {ArcStart(whole), ArcStart(whole)};
        figure.arcs = {{0, whole}};
        return Finite(figure.points[0]) ? Chain::kClosed : Chain::kOpen;
    }

    // Chains from element `start` in its own direction. An arc that starts
    // the chain closes it at once when it returns to its start within its
    // tolerance. A chain that does not close gives its elements back but the
    // first.
    Chain From(int start, Boundary& figure, bool closeAtOnce) {
        figure = {};
        std::vector<End> chain;
        std::vector<int> taken;
        auto append = [&](int id, bool forward) {
            const Element& e = elements_[size_t(id)];
            // Where a line meets an arc, the line's end stands for both: it is
            // the host's own number, the arc's end one computed from its record.
            if (!e.curved && chain.back().slack > 0) figure.points.back() = forward ? e.a : e.b;
            if (e.curved) {
                figure.arcs.push_back(
                    {int(figure.points.size()) - 1, forward ? e.arc : Reversed(e.arc)});
            }
            const T1paField& to = forward ? e.b : e.a;
            chain.push_back({to, e.slack});
            figure.points.push_back(to);
            free_[size_t(id)] = false;
            taken.push_back(id);
        };
        const Element& first = elements_[size_t(start)];
        chain.push_back({first.a, first.slack});
        figure.points.push_back(first.a);
        append(start, true);
        if (closeAtOnce && Joins(chain.back(), chain[0].p, chain[0].slack, scale_)) {
            inFigure_[size_t(start)] = true;
            return Chain::kClosed;
        }

        // Extend the chain's end until it returns to its start or nothing
        // touches it.
        const int n = int(elements_.size());
        for (int count = 1; count < n; ++count) {
            const End last = chain.back();
            // The cells within joining distance of the end, with room for
            // rounding: its own mostly, never more than the eight around it.
            const double reach = 1.5 * std::max({scale_.coincide, last.slack, slack_});
            const int64_t cx = CellOf(last.p.x), cy = CellOf(last.p.y);
            const int64_t x0 = std::max(cx - 1, CellOf(last.p.x - reach));
            const int64_t x1 = std::min(cx + 1, CellOf(last.p.x + reach));
            const int64_t y0 = std::max(cy - 1, CellOf(last.p.y - reach));
            const int64_t y1 = std::min(cy + 1, CellOf(last.p.y + reach));
            int best = n;
            for (int64_t x = x0; x <= x1; ++x) {
                // A column's cells follow each other in the sorted ends.
                auto it =
                    std::lower_bound(ends_.begin(), ends_.end(), std::pair(CellKey{x, y0}, 0));
                for (; it != ends_.end() && it->first.first == x && it->first.second <= y1; ++it) {
                    const int i = it->second;
                    if (i >= best || !free_[size_t(i)]) continue;
                    const Element& g = elements_[size_t(i)];
                    if (Joins(last, g.a, g.slack, scale_) || Joins(last, g.b, g.slack, scale_))
                        best = i;
                }
            }
            if (best == n) break;
            const Element& g = elements_[size_t(best)];
            append(best, Joins(last, g.a, g.slack, scale_));
            if (Joins(chain.back(), chain[0].p, chain[0].slack, scale_)) {
                for (int id : taken) inFigure_[size_t(id)] = true;
                return Chain::kClosed;
            }
        }
        for (size_t k = 1; k < taken.size(); ++k) free_[size_t(taken[k])] = true;
        return Chain::kOpen;
    }

    const TJGdata& jg_;
    DrawingScale scale_;
    std::vector<Element> elements_;
    int lines_ = 0;
    std::vector<int> arcElement_;  // by arc record: its element, -1 for none
    std::vector<bool> free_, inFigure_;
    double cell_ = 1, slack_ = 0;  // slack_: the widest joining distance of an arc
    std::vector<std::pair<CellKey, int>> ends_;
    std::vector<int> wholeTaken_;    // positions in the order list: taken or set aside
    std::vector<int> wholeFigures_;  // those of them that are figures
};

}  // namespace

Chain ChainFigure(const TJGdata& jg, const DrawingScale& scale, Boundary& figure) {
    return Chainer(jg, scale).First(figure);
}

std::vector<Boundary> ChainFigures(const TJGdata& jg, const DrawingScale& scale, bool* nothing,
                                   const SetAside* aside, SetAside* taken) {
    Chainer chainer(jg, scale, aside);
    std::vector<Boundary> figures(1);
    const Chain first = chainer.First(figures[0]);
    if (nothing) *nothing = first == Chain::kNothing;
    if (first != Chain::kClosed) figures.clear();
    if (first != Chain::kNothing) chainer.Rest(figures);
    if (taken) *taken = chainer.InFigures();
    return figures;
}

namespace {

// The size the join tolerance of a selection is taken from: the largest
// piece's, but no more than OrdinaryReach, so that one far or corrupt piece
// does not make every end join every other.
double SelectionSize(const std::vector<double>& sizes) {
    if (sizes.empty()) return 0;
    return std::min(*std::max_element(sizes.begin(), sizes.end()), OrdinaryReach(sizes));
}

}  // namespace

Selection SelectedPieces(const TJGdata& jg, const DrawingScale& scale) {
    Selection sel;
    const double s = scale.ratio;
    std::vector<double> sizes;
    const size_t most =
        size_t(std::max(0, jg.EntLineN) + std::max(0, jg.EntArcN) + std::max(0, jg.EntCircN));
    sizes.reserve(most), sel.pieces.reserve(most), sel.records.reserve(most);
    for (int i = 0; i < jg.EntLineN; ++i) {
        const auto& l = jg.EntLine[size_t(i)];
        const double f = s / LayerGroupScale(jg, l.att.LGrp);
        T1paField a, b;
        a.x = l.x1 * f, a.y = l.y1 * f, b.x = l.x2 * f, b.y = l.y2 * f;
        if (!Finite(a) || !Finite(b) || Coincide(a, b, s)) continue;
        sizes.push_back(std::max(std::fabs(a.x) + std::fabs(a.y), std::fabs(b.x) + std::fabs(b.y)));
        sel.pieces.push_back(StraightCurve(a, b));
        sel.records.push_back({kEntLine, i});
    }
    auto arc = [&](const std::optional<EllipticArc>& a, int group, int kind, int index) {
        if (!a) return;
        const EllipticArc e = Scaled(*a, s / LayerGroupScale(jg, group));
        const T1paField p = ArcStart(e), q = ArcEnd(e);
        if (!Finite(p) || !Finite(q)) return;
        sizes.push_back(std::fabs(e.cx) + std::fabs(e.cy) +
                        std::max(std::fabs(e.a), std::fabs(e.b)));
        sel.pieces.push_back(ArcCurve(e, p, WholeEllipse(e) ? p : q));
        sel.records.push_back({kind, index});
    };
    for (int i = 0; i < jg.EntArcN; ++i)
        arc(ArcOfRecord(jg.EntArc[size_t(i)]), jg.EntArc[size_t(i)].att.LGrp, kEntArc, i);
    for (int i = 0; i < jg.EntCircN; ++i)
        arc(ArcOfRecord(jg.EntCirc[size_t(i)]), jg.EntCirc[size_t(i)].att.LGrp, kEntCirc, i);
    sel.join = JoinTolerance(SelectionSize(sizes), s);
    return sel;
}

bool ChainLines(const TJGdata& jg, const DrawingScale& scale, std::vector<T1paField>& chain) {
    Boundary figure;
    const bool closed = ChainFigure(jg, scale, figure) == Chain::kClosed;
    chain = std::move(figure.points);
    return closed;
}

SetAside BoundingNothing(const TJGdata& jg, const Selection& sel, const Enclosed& e) {
    SetAside aside{std::vector<bool>(size_t(std::max(jg.EntLineN, 0)), false),
                   std::vector<bool>(size_t(std::max(jg.EntArcN, 0)), false),
                   std::vector<bool>(size_t(std::max(jg.EntCircN, 0)), false)};
    if (e.fault != MeasureFault::kNone) return aside;
    for (size_t k = 0; k < sel.pieces.size(); ++k) {
        if (e.bounds[k]) continue;
        const auto [kind, index] = sel.records[k];
        (kind == kEntLine  ? aside.lines
         : kind == kEntArc ? aside.arcs
                           : aside.circles)[size_t(index)] = true;
    }
    return aside;
}

namespace {

bool Holds(const SetAside& s, const std::pair<int, int>& record) {
    const auto [kind, index] = record;
    return (kind == kEntLine ? s.lines : kind == kEntArc ? s.arcs : s.circles)[size_t(index)];
}

// Every closed figure, inner ones taken away (choice 1).
void MeasureEveryFigure(TJGdata& jg, const DrawSettings& st, const DrawingScale& scale) {
    const Selection sel = SelectedPieces(jg, scale);
    const Enclosed enclosed = EnclosedAreas(sel.pieces, sel.join);
    const SetAside aside = BoundingNothing(jg, sel, enclosed);
    SetAside taken;
    const std::vector<Boundary> figures = ChainFigures(jg, scale, nullptr, &aside, &taken);
    if (jg.EntLineN == 0 && sel.pieces.empty()) return jg.S_Comment(kNoLines);
    if (figures.empty()) return jg.S_Comment(kNotClosed);
    // Pieces left over that close an area together with a measured figure
    // (a shared wall drawn once) make the figures touch: never a part of the
    // answer.
    for (const auto& on : enclosed.pieces) {
        bool figure = false, left = false;
        for (int k : on) (Holds(taken, sel.records[size_t(k)]) ? figure : left) = true;
        if (figure && left) return jg.S_Comment(kSelfIntersecting);
    }
    const Regions r = MeasureFigures(figures, scale, st.chk3);
    if (Refused(jg, r.fault)) return;
    if (r.regions.size() == 1) return DrawMeasurement(jg, st, r.regions[0], scale, false);
    return DrawRegions(jg, st, r.regions, scale);
}

// Every area the lines enclose (choice 2).
void MeasureEveryArea(TJGdata& jg, const DrawSettings& st, const DrawingScale& scale) {
    const Selection sel = SelectedPieces(jg, scale);
    if (sel.pieces.empty()) return jg.S_Comment(jg.EntLineN > 0 ? kNotClosed : kNoLines);
    Enclosed e = EnclosedAreas(sel.pieces, sel.join);
    if (e.fault != MeasureFault::kNone) return jg.S_Comment(kTooManyMeetings);
    if (e.regions.empty()) return jg.S_Comment(kNotClosed);
    // One area that the first figure's chain closes is that figure: measured
    // and drawn exactly as the first figure alone.
    if (e.regions.size() == 1 && e.regions[0].holes.empty()) {
        Boundary figure;
        if (ChainFigure(jg, scale, figure) == Chain::kClosed)
            return DrawMeasurement(jg, st, MeasureFigure(figure, scale, st.chk3), scale, false);
    }
    // The rooms share nothing while measured: side by side, and the first
    // refused in order answers, as measuring them in turn would.
    std::vector<Measurement> measured(e.regions.size());
    ParallelFor(e.regions.size(), [&](size_t k) {
        measured[k] = MeasureRegion(e.regions[k], scale, sel.join, st.chk3);
    });
    KeepForNow(std::move(e));
    for (const Measurement& m : measured)
        if (Refused(jg, m.fault)) return;
    if (measured.size() == 1) return DrawMeasurement(jg, st, measured[0], scale, false, true);
    DrawRegions(jg, st, measured, scale);
    KeepForNow(std::move(measured));
}

}  // namespace

void MeasureLines(TJGdata& jg, const DrawSettings& st) {
    const DrawingScale scale = RunScale(jg);
    if (st.table.figures == Figures::kEveryArea) return MeasureEveryArea(jg, st, scale);
    if (st.table.figures == Figures::kEveryClosed) return MeasureEveryFigure(jg, st, scale);
    Boundary figure;
    switch (ChainFigure(jg, scale, figure)) {
        case Chain::kNothing:
            return jg.S_Comment(kNoLines);
        case Chain::kOpen:
            return jg.S_Comment(kNotClosed);
        case Chain::kClosed:
            break;
    }
    DrawMeasurement(jg, st, MeasureFigure(figure, scale, st.chk3), scale, false);
}
