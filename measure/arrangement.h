// Every area that a set of lines and arcs encloses, as a plan is drawn: wall
// lines that run past each other, partitions that end on a wall, walls
// drawn twice or in overlapping pieces, columns standing free.
//
// The pieces are split wherever they cross, touch, overlap or one's end lies
// on another, all within the join tolerance; overlapping pieces become one,
// and pieces that bound no area (overshoots, stubs, trees of lines) are
// dropped. What is left is walked face by face: every bounded face is an
// area, and a group of pieces standing free inside a face is a hole in it
// (its own faces are areas too). Meeting points of lines and arcs are
// computed, not flattened, so the areas stay exact.
#pragma once

#include <vector>

#include "measure/curves.h"
#include "measure/figure.h"

struct Enclosed {
    MeasureFault fault = MeasureFault::kNone;  // kTooLarge: too many meeting points
    // Every bounded face with the holes in it, by the top of its box (highest
    // first), then by its left side, then by its lowest corner.
    std::vector<Region> regions;
    // For each region, the pieces on its boundary (its holes' included), ascending.
    std::vector<std::vector<int>> pieces;
    // For each piece given, whether any of it bounds an area.
    std::vector<bool> bounds;
};

// The most meeting points an arrangement is built for.
constexpr size_t kMostMeetingPoints = 1'000'000;

// `pieces`: straight pieces (a to b) and arcs (a and b their ends, a whole
// circle or ellipse with a = b), already at the drawing scale. Ends and
// meeting points within `join` of each other are one point.
Enclosed EnclosedAreas(const std::vector<Curve>& pieces, double join);
