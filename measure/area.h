// Areas and centroids of triangles and closed vertex rings.
#pragma once

#include <vector>

#include "measure/fields.h"

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);
// The centroid from the intersection of two medians; the mean of the corners
// when the triangle has no area (its medians are parallel).
void TriangleCentroid(double x1, double y1, double x2, double y2, double x3, double y3, double& cx,
                      double& cy, double& area);
// Shoelace area of the first n entries of a closed ring, never negative.
double PolygonArea(int n, const std::vector<T1paField>& ring);
// Shoelace area and centroid of a closed ring (last entry repeats the first).
void RingCentroid(const std::vector<T1paField>& ring, double& area, double& cx, double& cy);

// Area and centroid of `count` triangles, plus an optional closed ring that
// the triangulation could not divide. An area below 1e-10 becomes 1e-10.
void PolygonCentroid(int count, const std::vector<T3pField>& triangles, double& area, double& cx,
                     double& cy, const std::vector<T1paField>* rest = nullptr);
