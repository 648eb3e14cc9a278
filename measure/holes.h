// Figures with holes, inside the measurement: which figure lies in which,
// and the measurement of an outer ring with the holes in it.
#pragma once

#include <span>
#include <vector>

#include "measure/curved.h"

// Crossings of the ray from p to the right with the ring's true boundary,
// for a p off the height of every vertex of it: odd when p lies inside.
int RayCrossings(std::span<const Edge> edges, const T1paField& p);
// A point of ring b's boundary that lies off the height of every vertex of
// ring a, by more than `apart` where one can be found.
T1paField TestPoint(std::span<const Edge> b, std::span<const Edge> a, double apart);

// No edge of one figure meets an edge of another.
bool FiguresApart(const Rings& figures, double tol);

// The figures nested, in their order: each outer one with the holes right
// inside it. A figure inside another is a hole in it, one inside a hole an
// outer figure again (even-odd). The figures must keep apart.
struct Nest {
    size_t outer;
    std::vector<size_t> holes;
};
std::vector<Nest> NestFigures(const Rings& figures, double tol);

// An outer ring (rings[0]) and its holes, already checked one by one and
// against each other, measured but for its area and centroid.
Measured MeasureWithHoles(Rings rings, double s, double tol);
