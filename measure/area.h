// Areas and centroids of triangles and closed vertex rings.
#pragma once

#include <span>

#include "measure/fields.h"

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);
// The centroid from the intersection of two medians; the mean of the corners
// when the triangle has no area (its medians are parallel).
void TriangleCentroid(double x1, double y1, double x2, double y2, double x3, double y3, double& cx,
                      double& cy, double& area);
// Shoelace area of a closed ring, never negative.
double PolygonArea(std::span<const T1paField> ring);
// Shoelace area and centroid of a closed ring (last entry repeats the first).
void RingCentroid(std::span<const T1paField> ring, double& area, double& cx, double& cy);

struct AreaCentroid {
    double area = 0, cx = 0, cy = 0;
};
// Area and centroid of the triangles, plus an optional closed ring that the
// triangulation could not divide. An area below 1e-10 becomes 1e-10.
AreaCentroid PolygonCentroid(std::span<const T3pField> triangles,
                             std::span<const T1paField> rest = {});
