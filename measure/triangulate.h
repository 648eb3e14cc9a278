// Ear-cutting triangulation of a prepared, simple vertex ring. Each pass rates
// every vertex and cuts the valid ear with the smallest angle (lowest index on
// a tie); three remaining vertices form the last triangle.
//
// A vertex is a valid ear when its angle exists, no edge of the remaining ring
// conflicts with its dividing line, and its triangle lies inside the ring. A
// cut changes only three edges and the two neighbours' triangles, so each
// vertex keeps its count of conflicting edges and its triangle between passes,
// the valid ears wait in order, and only what lies near a cut is rated again:
// O(k log k) for ordinary rings, the same cuts as rating every vertex in
// every pass. A ring of a few vertices is scanned in full, pass by pass.
#pragma once

#include <vector>

#include "measure/fields.h"
#include "measure/polygon.h"

struct Triangulation {
    std::vector<T2pField> lines;      // one dividing line per cut, in cutting order
    std::vector<T3pField> triangles;  // one per cut, then the last three vertices
    std::vector<T1paField> rest;      // the closed ring left when a pass found no ear
    bool Complete() const { return rest.empty(); }
};

// Divides the closed ring (its last entry repeats the first). When a pass
// finds no ear, the triangles found so far stand and `rest` holds what is
// left. `shape`: what ShapeOf found for this ring; a simple ring allows a
// faster index.
Triangulation Triangulate(const std::vector<T1paField>& ring, double s,
                          Shape shape = Shape::kUnknown);

// The dividing line P-Q conflicts with the edge E0-E1.
bool EdgeBlocksDiagonal(const T1paField& e0, const T1paField& e1, const T1paField& P,
                        const T1paField& Q, double s);
