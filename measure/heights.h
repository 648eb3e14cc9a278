// Dividing a ring into triangles a reviewer can measure: of every division by
// the ring's inside diagonals (each has n − 2 triangles), the one whose
// smallest height is the largest, then whose next smallest height is; on a
// tie, the first found. A triangle's height is taken to its longest side,
// the triangle table's base.
//
// Which diagonals lie inside is decided once for all, as the ear cutting
// decides it of a dividing line (EdgeBlocksDiagonal); a dynamic programme over
// the chains between them then chooses: O(n³) in time, O(n²) in memory.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "measure/fields.h"
#include "measure/triangulate.h"

// Beyond this many corners the programme would take longer than about a
// second: such rings keep the ear rule's triangles.
constexpr size_t kLargeHeightsLimit = 500;

// The height of the triangle to its longest side: twice its area over that side.
double HeightToLongestSide(const T3pField& t);

// The division of the closed, simple ring (its last point repeats the first;
// either direction; a ring joined to its holes by bridges too), or nothing
// when it has more than kLargeHeightsLimit corners or no division was found.
// Its lines are the diagonals drawn, its triangles counter-clockwise.
// `excluded`: diagonals that may not be drawn besides (those that would run
// over a segment cut away by an arc).
using DiagonalTest = std::function<bool(const T1paField&, const T1paField&)>;
std::optional<Triangulation> LargestHeightTriangulation(const std::vector<T1paField>& ring,
                                                        double s,
                                                        const DiagonalTest& excluded = {});
