#include "measure/area.h"

#include <algorithm>
#include <cmath>

#include "measure/geometry.h"

// Areas are taken from edge vectors relative to a vertex: the same value as
// the sum of the corners' cross products, without the cancellation that sum
// suffers far from the origin (survey coordinates of 1e7 mm lose 1e-4 of a
// small triangle's area otherwise).
double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3) {
    return std::fabs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) * 0.5;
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

double PolygonArea(int n, const std::vector<T1paField>& ring) {
    n = std::min(n, int(ring.size()));
    if (n < 2) return 0;
    const double ox = ring[0].x, oy = ring[0].y;
    double sum = 0;
    for (int k = 1; k < n; ++k) {
        const auto& a = ring[size_t(k - 1)];
        const auto& b = ring[size_t(k)];
        sum += (b.x - ox) * (a.y - oy) - (a.x - ox) * (b.y - oy);
    }
    return std::fabs(sum) * 0.5;
}

void RingCentroid(const std::vector<T1paField>& ring, double& area, double& cx, double& cy) {
    // Relative to the first vertex, so that far-off coordinates lose no digits.
    area = cx = cy = 0;
    if (ring.size() < 4) return;
    double ox = ring[0].x, oy = ring[0].y;
    double a2 = 0, sx = 0, sy = 0;
    for (size_t k = 1; k + 1 < ring.size(); ++k) {
        double x0 = ring[k].x - ox, y0 = ring[k].y - oy;
        double x1 = ring[k + 1].x - ox, y1 = ring[k + 1].y - oy;
        double c = x0 * y1 - x1 * y0;
        a2 += c;
        sx += (x0 + x1) * c;
        sy += (y0 + y1) * c;
    }
    area = std::fabs(a2) * 0.5;
    if (a2 != 0) {
        cx = ox + sx / (3 * a2);
        cy = oy + sy / (3 * a2);
    }
}

void PolygonCentroid(int count, const std::vector<T3pField>& triangles, double& area, double& cx,
                     double& cy, const std::vector<T1paField>* rest) {
    area = 0;
    double sx = 0, sy = 0;
    count = std::min(count, int(triangles.size()));
    for (int k = 0; k < count; ++k) {
        const auto& t = triangles[size_t(k)];
        double tx, ty, ta;
        TriangleCentroid(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, tx, ty, ta);
        area += ta;
        sx += tx * ta;
        sy += ty * ta;
    }
    if (rest) {
        double ra, rx, ry;
        RingCentroid(*rest, ra, rx, ry);
        area += ra;
        sx += rx * ra;
        sy += ry * ra;
    }
    if (area < 1e-10) area = 1e-10;
    cx = sx / area;
    cy = sy / area;
}
