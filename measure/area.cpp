#include "measure/area.h"

#include <cmath>

#include "measure/geometry.h"
#include "measure/moments.h"

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3) {
    return std::fabs(Cross2(x1, y1, x2, y2, x3, y3)) * 0.5;
}

void TriangleCentroid(double x1, double y1, double x2, double y2, double x3, double y3, double& cx,
                      double& cy, double& area) {
    // The medians meet at the centroid. Intersected relative to the first
    // corner, so that far-off coordinates lose no digits.
    const double bx = x2 - x1, by = y2 - y1, qx = x3 - x1, qy = y3 - y1;
    const double m23x = (bx + qx) / 2, m23y = (by + qy) / 2;
    const double m13x = qx / 2, m13y = qy / 2;
    if (!LineIntersection(0, 0, m23x, m23y, bx, by, m13x, m13y, cx, cy)) {
        cx = (bx + qx) / 3;
        cy = (by + qy) / 3;
    }
    cx += x1;
    cy += y1;
    area = TriangleArea(x1, y1, x2, y2, x3, y3);
}

double PolygonArea(std::span<const T1paField> ring) { return std::fabs(RingArea2(ring)) * 0.5; }

void RingCentroid(std::span<const T1paField> ring, double& area, double& cx, double& cy) {
    area = cx = cy = 0;
    if (ring.size() < 4) return;
    const T1paField& o = ring[0];
    double a2 = 0, sx = 0, sy = 0;
    for (size_t k = 1; k + 1 < ring.size(); ++k) {
        const double c = Cross2(o, ring[k], ring[k + 1]);
        a2 += c;
        sx += ((ring[k].x - o.x) + (ring[k + 1].x - o.x)) * c;
        sy += ((ring[k].y - o.y) + (ring[k + 1].y - o.y)) * c;
    }
    area = std::fabs(a2) * 0.5;
    if (a2 != 0) {
        cx = o.x + sx / (3 * a2);
        cy = o.y + sy / (3 * a2);
    }
}

AreaCentroid PolygonCentroid(std::span<const T3pField> triangles, std::span<const T1paField> rest) {
    AreaCentroid r;
    double sx = 0, sy = 0;
    for (const auto& t : triangles) {
        double tx, ty, ta;
        TriangleCentroid(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, tx, ty, ta);
        r.area += ta;
        sx += tx * ta;
        sy += ty * ta;
    }
    if (!rest.empty()) {
        double ra, rx, ry;
        RingCentroid(rest, ra, rx, ry);
        r.area += ra;
        sx += rx * ra;
        sy += ry * ra;
    }
    if (r.area < 1e-10) r.area = 1e-10;
    r.cx = sx / r.area;
    r.cy = sy / r.area;
    return r;
}
