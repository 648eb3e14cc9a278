// Ear-cutting triangulation of a prepared, simple vertex ring. Each pass rates
// every vertex and cuts the valid ear with the smallest angle (lowest index on
// a tie); three remaining vertices form the last triangle.
#pragma once

#include <vector>

#include "measure/fields.h"

// Divides the closed ring of k entries. lines get one dividing line per cut,
// triangles one triangle per cut plus the last one. When a pass finds no ear,
// the triangles found so far stand and, if `rest` is given, it receives the
// ring that is left (closed); otherwise `rest` is emptied.
void Triangulate(int k, std::vector<T1paField> ring, double s, std::vector<T2pField>& lines,
                 int& lineCount, std::vector<T3pField>& triangles, int& triangleCount,
                 std::vector<T1paField>* rest = nullptr);

// The dividing line P-Q conflicts with an edge of the ring (m entries).
bool DiagonalBlocked(const std::vector<T1paField>& ring, int m, const T1paField& P,
                     const T1paField& Q, double s);
// The dividing line P-Q conflicts with the edge E0-E1.
bool EdgeBlocksDiagonal(const T1paField& e0, const T1paField& e1, const T1paField& P,
                        const T1paField& Q, double s);
// The triangle (prev, v, next) lies inside a ring of doubled signed area S:
// removing v takes the triangle's area off the ring's, within TOL·s².
bool EarAreaTest(const T1paField& prev, const T1paField& v, const T1paField& next, double S,
                 double s);
// Doubled signed area of a closed ring, computed relative to its first vertex.
double SignedArea2(const std::vector<T1paField>& ring, int m);
