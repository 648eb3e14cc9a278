// mivo-preview: draws what the host would draw from an exchange file holding
// command lines, optionally over the input the host wrote (faintly: indicated
// points numbered, selected lines), as PNG and SVG.
//
//   mivo-preview [--input HOST_INPUT.TXT] [--size WxH] COMMANDS.TXT OUT.png [OUT.svg]
//
// Colours: codes 1-9 and the SXF codes through TJGdata::SxfColorRGB; colour
// 10 with its colour value; other codes black. Line types: 1 solid, 2 dashed,
// 3 long dash, 4 dotted, 5 dash-dot, 6 dash-dot-dot, 7 dash-dash-dot, 8 and
// 9 dash-dot variants, other codes solid. Widths: width / 10 pixels, at
// least 1. Texts are drawn at their paper height times the drawing scale
// (from the input's "hs" record, else 1). Marks: -6 a circle with a cross
// (a polygon's centroid), -4 a cross (a triangle's centroid), others a dot
// with a small square.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "exchange/JwwGaibu.h"
#include "exchange/arc_record.h"
#include "measure/curves.h"
#include "util/text.h"
#include "util/textfile.h"

namespace {

// The view's length goes along with its pointer, so the text needs no terminating zero.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// Colour values keep red in the lowest byte, then green, then blue: 0x0000FF gives (255, 0, 0).
// `value` counts only for code 10; the table's result is unpacked in the same byte order.
QColor CodeColour(int code, int value) {
    if (code == 10) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    int v = TJGdata::SxfColorRGB(code);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QPen LinePen(const TJwwEntAttr& at, double scale = 1) {
    // A line with code 10 gets a fixed dark grey, 64 in each channel, as no colour value is passed
    // in here.
    QPen pen(CodeColour(at.Col, 0x404040));
    pen.setWidthF(std::max(1.0, at.Wid / 10.0) * scale);
    pen.setCapStyle(Qt::FlatCap);
    // The index is the line type itself, so the two empty entries hold the places of 0 and 1. Qt
    // measures dashes in pen widths, not pixels: {6, 3} under a 2-pixel pen gives 12 pixels drawn
    // and 6 left blank, so the pattern grows with the line.
    static const QList<qreal> kDashes[] = {
        {},
        {},
        {6, 3},
        {12, 4},
        {1, 3},
        {8, 3, 1, 3},
        {8, 3, 1, 3, 1, 3},
        {8, 3, 8, 3, 1, 3},
        {10, 2, 2, 2},
        {4, 2, 1, 2},
    };
    // The range check also guards the table index; a type outside 2 to 9 keeps the pen's solid
    // default.
    if (at.Ltp >= 2 && at.Ltp <= 9) pen.setDashPattern(kDashes[at.Ltp]);
    return pen;
}

// Starts inside out, with the minimum above the maximum, so the first point added sets both ends
// and no "first point" flag is needed. The box stays empty until a finite point arrives.
struct Bounds {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void Add(double x, double y) {
        // One infinite or NaN coordinate would ruin the scale computed from this box, so such a
        // point is left out whole.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool Empty() const { return x0 > x1; }
};

// Grows the box that Render fits into the picture. Called once for the commands and once for the
// input, if there is one, so both share a single scale.
void Extend(Bounds& b, const TJGdata& jg) {
    for (int i = 0; i < jg.EntLineN; ++i) {
        const auto& l = jg.EntLine[size_t(i)];
        b.Add(l.x1, l.y1), b.Add(l.x2, l.y2);
    }
    auto addArc = [&](const std::optional<EllipticArc>& arc) {
        if (!arc) return;
        // The box of the curve itself is taken, from its start to its end, so a short arc of a
        // large radius does not claim room for the full circle. A record that yields no arc adds
        // nothing.
        const Box box = CurveBox(ArcCurve(*arc, ArcStart(*arc), ArcEnd(*arc)));
        b.Add(box.x0, box.y0), b.Add(box.x1, box.y1);
    };
    for (int i = 0; i < jg.EntCircN; ++i) addArc(ArcOfRecord(jg.EntCirc[size_t(i)]));
    for (int i = 0; i < jg.EntArcN; ++i) addArc(ArcOfRecord(jg.EntArc[size_t(i)]));
    for (int i = 0; i < jg.EntTextN; ++i) b.Add(jg.EntText[size_t(i)].x1, jg.EntText[size_t(i)].y1);
    for (int i = 0; i < jg.EntPntN; ++i) b.Add(jg.EntPnt[size_t(i)].px, jg.EntPnt[size_t(i)].py);
    for (int i = 0; i < jg.EntMarkN; ++i) b.Add(jg.EntMark[size_t(i)].px, jg.EntMark[size_t(i)].py);
    for (int i = 0; i < jg.EntSld3N; ++i) {
        const auto& s = jg.EntSld3[size_t(i)];
        b.Add(s.x1, s.y1), b.Add(s.x2, s.y2), b.Add(s.x3, s.y3);
    }
    for (int i = 0; i < jg.EntSld4N; ++i) {
        const auto& s = jg.EntSld4[size_t(i)];
        b.Add(s.x1, s.y1), b.Add(s.x2, s.y2), b.Add(s.x3, s.y3), b.Add(s.x4, s.y4);
    }
    // Indicated points are numbered from 1, and only slots with `flg` set hold one. Context walks
    // the same range.
    for (int k = 1; k <= 99; ++k)
        if (jg.IPoints[size_t(k)].flg) b.Add(jg.IPoints[size_t(k)].x, jg.IPoints[size_t(k)].y);
}

// Maps drawing coordinates (y up) to picture coordinates (y down).
struct View {
    // With scale 2, ox 10 and oy 100, the point (5, 20) lands at (20, 60): a larger y moves up the
    // picture.
    double scale = 1, ox = 0, oy = 0;
    QPointF P(double x, double y) const { return QPointF(ox + x * scale, oy - y * scale); }
};

class Renderer {
public:
    // The painter is held by reference and must outlive the renderer; the view is copied, so it
    // has to be final by now.
    Renderer(QPainter& p, const View& v, double drawingScale) : p_(p), v_(v), ds_(drawingScale) {}

    // Render calls this before Drawing, so that the faint input lies beneath the commands'
    // figures.
    void Context(const TJGdata& in) {
        QColor faint(150, 170, 200);
        p_.setPen(QPen(faint, 1, Qt::DashLine));
        for (int i = 0; i < in.EntLineN; ++i) {
            const auto& l = in.EntLine[size_t(i)];
            p_.drawLine(v_.P(l.x1, l.y1), v_.P(l.x2, l.y2));
        }
        for (int i = 0; i < in.EntArcN; ++i) Curve(ArcOfRecord(in.EntArc[size_t(i)]));
        for (int i = 0; i < in.EntCircN; ++i) Curve(ArcOfRecord(in.EntCirc[size_t(i)]));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        p_.setFont(f);
        for (int k = 1; k <= 99; ++k) {
            const auto& pt = in.IPoints[size_t(k)];
            if (!pt.flg) continue;
            QPointF c = v_.P(pt.x, pt.y);
            // Replaces the dashed pen set for the lines and arcs, so the small circle and its
            // number come out solid.
            p_.setPen(QPen(faint, 1));
            p_.setBrush(Qt::NoBrush);
            p_.drawEllipse(c, 4, 4);
            p_.drawText(c + QPointF(6, -6), QString::number(k));
        }
    }

    void Drawing(const TJGdata& jg) {
        p_.setBrush(Qt::NoBrush);
        // EntNo keeps the records in sequence: `yn` tells the kind, `no` the index in that kind's
        // own array. Walking it, rather than one array after another, lets later figures cover
        // earlier ones as the sequence has them. Unknown kinds are skipped.
        for (int i = 0; i < jg.EntN; ++i) {
            const auto& n = jg.EntNo[size_t(i)];
            switch (n.yn) {
                case kEntSld2:
                    Solid(jg.EntSld2[size_t(n.no)],
                          {{jg.EntSld2[size_t(n.no)].x1, jg.EntSld2[size_t(n.no)].y1},
                           {jg.EntSld2[size_t(n.no)].x2, jg.EntSld2[size_t(n.no)].y2}});
                    break;
                case kEntSld3: {
                    const auto& s = jg.EntSld3[size_t(n.no)];
                    Solid(s, {{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}});
                    break;
                }
                case kEntSld4: {
                    const auto& s = jg.EntSld4[size_t(n.no)];
                    Solid(s, {{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}, {s.x4, s.y4}});
                    break;
                }
                case kEntLine: {
                    const auto& l = jg.EntLine[size_t(n.no)];
                    p_.setPen(LinePen(l.att));
                    p_.drawLine(v_.P(l.x1, l.y1), v_.P(l.x2, l.y2));
                    break;
                }
                case kEntCirc:
                    p_.setPen(LinePen(jg.EntCirc[size_t(n.no)].att));
                    Curve(ArcOfRecord(jg.EntCirc[size_t(n.no)]));
                    break;
                case kEntArc:
                    p_.setPen(LinePen(jg.EntArc[size_t(n.no)].att));
                    Curve(ArcOfRecord(jg.EntArc[size_t(n.no)]));
                    break;
                case kEntPnt: {
                    const auto& pt = jg.EntPnt[size_t(n.no)];
                    // The round cap is what turns a single point into a dot 3 pixels across.
                    p_.setPen(QPen(CodeColour(pt.att.Col, 0), 3, Qt::SolidLine, Qt::RoundCap));
                    p_.drawPoint(v_.P(pt.px, pt.py));
                    break;
                }
                case kEntMark:
                    Mark(jg.EntMark[size_t(n.no)]);
                    break;
                case kEntText:
                    Text(jg.EntText[size_t(n.no)]);
                    break;
                case kEntDim: {
                    const auto& d = jg.EntDim[size_t(n.no)];
                    p_.setPen(LinePen(d.lin.att));
                    p_.drawLine(v_.P(d.lin.x1, d.lin.y1), v_.P(d.lin.x2, d.lin.y2));
                    Text(d.txt);
                    break;
                }
                default:
                    break;
            }
        }
    }

private:
    template <class S>
    void Solid(const S& s, std::initializer_list<std::pair<double, double>> pts) {
        QColor c = CodeColour(s.att.Col, s.Color);
        if (pts.size() == 2) {  // a two-point solid is a thick line
            p_.setPen(QPen(c, 3));
            auto it = pts.begin();
            p_.drawLine(v_.P(it->first, it->second), v_.P((it + 1)->first, (it + 1)->second));
            return;
        }
        QPolygonF poly;
        for (auto [x, y] : pts) poly << v_.P(x, y);
        // No outline, so the fill ends at the polygon's edge and a pen left from an earlier figure
        // does not show around it.
        p_.setPen(Qt::NoPen);
        p_.setBrush(c);
        p_.drawPolygon(poly);
        p_.setBrush(Qt::NoBrush);
    }

    // An arc or circle by the same convention as the measurement: the record's
    // figure flattened to a quarter of a pixel.
    void Curve(const std::optional<EllipticArc>& arc) {
        if (!arc) return;
        QPolygonF line;
        // The tolerance is in drawing units, hence the division: at 2 pixels per unit it is 0.125
        // units, a quarter of a pixel on the picture.
        for (const auto& p : FlattenArc(*arc, 0.25 / v_.scale)) line << v_.P(p.x, p.y);
        p_.drawPolyline(line);
    }

    void Mark(const TJwwEntMark& m) {
        QPointF c = v_.P(m.px, m.py);
        // Marks are sized in pixels and do not follow the view's scale: `bai` 2 gives a radius of
        // 12, and zero or a negative value counts as 1.
        double r = 6 * (m.bai > 0 ? m.bai : 1);
        p_.setPen(QPen(CodeColour(m.att.Col, 0), 1.5));
        p_.setBrush(Qt::NoBrush);
        if (m.cod == -6) {
            p_.drawEllipse(c, r, r);
            p_.drawLine(c - QPointF(r * 1.6, 0), c + QPointF(r * 1.6, 0));
            p_.drawLine(c - QPointF(0, r * 1.6), c + QPointF(0, r * 1.6));
        } else if (m.cod == -4) {
            p_.drawLine(c - QPointF(r * 0.7, r * 0.7), c + QPointF(r * 0.7, r * 0.7));
            p_.drawLine(c - QPointF(r * 0.7, -r * 0.7), c + QPointF(r * 0.7, -r * 0.7));
        } else {
            p_.drawRect(QRectF(c - QPointF(r / 2, r / 2), QSizeF(r, r)));
            p_.drawPoint(c);
        }
    }

    void Text(const TJwwEntText& t) {
        QString font = Q(t.fo);
        // A font name may come wrapped as "<name>"; the brackets are not part of the name Qt looks
        // up.
        if (font.startsWith('<') && font.endsWith('>')) font = font.mid(1, font.size() - 2);
        QFont f(font.isEmpty() ? QStringLiteral("IPAGothic") : font);
        // ds_ takes the paper height to drawing units, v_.scale takes those to pixels: height 3 at
        // drawing scale 100 and 0.02 pixels per unit gives 6. A missing height counts as 3, and
        // the result is held between 4 and 400.
        double px = std::max(4.0, (t.mh > 0 ? t.mh : 3.0) * ds_ * v_.scale);
        f.setPixelSize(int(std::lround(std::min(px, 400.0))));
        p_.setFont(f);
        p_.setPen(CodeColour(t.att.Col, 0));
        p_.save();
        p_.translate(v_.P(t.x1, t.y1));
        // (x2, y2) is read as a direction, not as an end point. The sign turns because positive
        // angles run clockwise in a picture whose y points down: (0, 1) gives -90 degrees, text
        // reading upwards. Since the translation comes first, the text turns about its own anchor.
        p_.rotate(-std::atan2(t.y2, t.x2) * 180 / kPi);
        // The host gives every character its style's width (half of it to a
        // half-width one): the text is stretched to that width.
        const double width = HostTextWidth(t.st, t.mw, t.md) * ds_ * v_.scale;
        const double natural = QFontMetricsF(f).horizontalAdvance(Q(t.st));
        // Scaling after the rotation stretches along the baseline only. A wanted width of 60
        // against a natural 40 gives 1.5; without a character width the font's own spacing stays.
        if (t.mw > 0 && natural > 0 && width > 0) p_.scale(width / natural, 1);
        DrawWithScripts(Q(t.st), f);
        // Undoes the move, turn and stretch, which would otherwise carry over to the next figure.
        p_.restore();
    }

    // The host's notation for one raised or lowered character: "^u2" draws a
    // superscript 2 (m², mm²), "^d2" a subscript one.
    void DrawWithScripts(const QString& text, const QFont& f) {
        // `x` is the running pen position, advanced by each piece drawn. "5m^u2" draws "5m", then
        // a small "2" right after it.
        QFont small = f;
        small.setPixelSize(std::max(1, f.pixelSize() * 7 / 10));
        double x = 0;
        auto draw = [&](const QString& part, const QFont& font, double shift) {
            p_.setFont(font);
            // The shift is a fraction of the full font size, and negative is up: -0.45 at 20
            // pixels raises the character by 9.
            p_.drawText(QPointF(x, shift * f.pixelSize()), part);
            x += QFontMetricsF(font).horizontalAdvance(part);
        };
        QString plain;
        for (int k = 0; k < text.size(); ++k) {
            const bool up = text.mid(k, 2) == QStringLiteral("^u");
            // The notation needs a character after it; a "^u" that ends the text is drawn as it
            // stands.
            if ((up || text.mid(k, 2) == QStringLiteral("^d")) && k + 2 < text.size()) {
                // What was gathered so far goes out first, since it sets where the raised or
                // lowered character begins.
                draw(plain, f, 0);
                plain.clear();
                draw(text.mid(k + 2, 1), small, up ? -0.45 : 0.2);
                // Together with the loop's own step this passes all three characters of the
                // notation.
                k += 2;
            } else {
                plain += text[k];
            }
        }
        draw(plain, f, 0);
    }

    QPainter& p_;
    View v_;
    double ds_;
};

// A bar of a round length in drawing units, about a fifth of the picture.
void ScaleBar(QPainter& p, const View& v, int width, int height) {
    // The length becomes 1, 2 or 5 times a power of ten, the largest not above the target. A width
    // of 1024 at scale 2 gives a target of 102.4 and a bar of 100; a target of 70 gives 50.
    double target = width / 5.0 / v.scale, unit = std::pow(10, std::floor(std::log10(target)));
    double len = unit * (target >= 5 * unit ? 5 : target >= 2 * unit ? 2 : 1);
    double px = len * v.scale;
    QPointF a(20, height - 20), b(20 + px, height - 20);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(a, b);
    p.drawLine(a, a - QPointF(0, 6));
    p.drawLine(b, b - QPointF(0, 6));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(a + QPointF(0, -9), QString::fromStdString(Utf16ToUtf8(FloatToText(len)) + " mm"));
}

void Banner(QPainter& p, const QStringList& messages, int width) {
    if (messages.isEmpty()) return;
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(16);
    p.setFont(f);
    // Render reserves the same height as `top` when it fits the drawing; the two formulas must
    // change together, or the banner covers part of the figure.
    int h = 12 + 22 * int(messages.size());
    p.fillRect(QRect(0, 0, width, h), QColor(255, 243, 205));
    p.setPen(QColor(120, 80, 0));
    for (int k = 0; k < messages.size(); ++k) p.drawText(QPointF(12, 26 + 22 * k), messages[k]);
}

// Used unchanged for the PNG and the SVG, so both show the same picture. It measures first, then
// fits the view, then paints from back to front.
void Render(QPainter& p, const TJGdata& out, const std::optional<TJGdata>& in,
            const QStringList& messages, int width, int height) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    Bounds box;
    Extend(box, out);
    if (in) Extend(box, *in);
    View v;
    const double margin = 40, top = messages.isEmpty() ? 0 : 12 + 22 * messages.size();
    if (!box.Empty()) {
        // A horizontal line has height 0; the floor avoids dividing by it, and the width then
        // decides the scale.
        double w = std::max(box.x1 - box.x0, 1e-9), h = std::max(box.y1 - box.y0, 1e-9);
        // The smaller ratio wins, so the whole box fits without distortion. A 200 by 100 box from
        // the origin in 1024 by 768, without messages, gives min(4.72, 6.88) = 4.72, ox 40 and oy
        // 620: the figure spans y 148 to 620, centred both ways.
        v.scale = std::min((width - 2 * margin) / w, (height - 2 * margin - top) / h);
        v.ox = (width - w * v.scale) / 2 - box.x0 * v.scale;
        v.oy = top + (height - top + h * v.scale) / 2 + box.y0 * v.scale;
    }
    double drawingScale = 1;
    // The current layer group's scale counts only while `Zusun` is not set. The clamp keeps the
    // index within the 16 groups, and a scale of zero or less falls back to 1 below.
    if (in) drawingScale = in->Zusun ? 1 : in->LGrpScale[size_t(std::clamp(in->CurLGrp, 0, 15))];
    Renderer r(p, v, drawingScale > 0 ? drawingScale : 1);
    if (in) r.Context(*in);
    r.Drawing(out);
    // With nothing measured the view keeps its default scale, and a bar would stand for no figure.
    if (!box.Empty()) ScaleBar(p, v, width, height);
    Banner(p, messages, width);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> input;
    int width = 1024, height = 768;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--input") && i + 1 < argc) {
            input = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            // Text that does not parse leaves the default size in place.
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        } else {
            files.push_back(argv[i]);
        }
    }
    // Exit code 2 means wrong usage; files that cannot be read or written give 1.
    if (files.size() < 2 || width < 16 || height < 16) {
        std::fprintf(
            stderr,
            "usage: mivo-preview [--input HOST_INPUT] [--size WxH] COMMANDS OUT.png [OUT.svg]\n");
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when constructed;
    // with this one no display is needed. The object itself is needed for fonts and text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    TJGdata out;
    if (!out.OpenTempFile(files[0])) {
        std::fprintf(stderr, "mivo-preview: cannot read %s\n", files[0].c_str());
        return 1;
    }
    // Comment lines are messages for the user, not records: gather them.
    QStringList messages;
    // The command file is read a second time for these lines, with the "h#" dropped: "h#abc" shows
    // as "abc" in the banner. Should this second opening fail, the drawing is still made, without
    // messages.
    if (auto reader = mivo::LineReader::Open(files[0])) {
        std::u16string line;
        while (reader->Next(line))
            if (line.rfind(u"h#", 0) == 0) messages << Q(std::u16string_view(line).substr(2));
    }
    // Stays empty without --input: Render then draws no context and takes 1 as the drawing scale.
    std::optional<TJGdata> in;
    if (input) {
        in.emplace();
        if (!in->OpenTempFile(*input)) {
            std::fprintf(stderr, "mivo-preview: cannot read %s\n", input->c_str());
            return 1;
        }
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        Render(p, out, in, messages, width, height);
    }
    // Qt picks the image format from the file name's extension.
    if (!image.save(QString::fromStdString(files[1]))) {
        std::fprintf(stderr, "mivo-preview: cannot write %s\n", files[1].c_str());
        return 1;
    }
    if (files.size() > 2) {
        QSvgGenerator svg;
        svg.setFileName(QString::fromStdString(files[2]));
        svg.setSize(QSize(width, height));
        // The view box equals the size, so one SVG unit is one pixel of Render's coordinates.
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(QStringLiteral("mivo preview"));
        // Declared after the generator, so it is destroyed first; ending the painter is what
        // completes the SVG file.
        QPainter p(&svg);
        Render(p, out, in, messages, width, height);
    }
    return 0;
}
