// The point of an area farthest from its boundary, its pole of
// inaccessibility: where a label sits best in a U-shaped room, or in a room
// whose centroid falls into its column.
#pragma once

#include <functional>
#include <vector>

#include "measure/fields.h"

// `rings`: closed rings (each's last entry repeats its first), the outer one
// first, then the holes; a point is inside by the even-odd rule. Found as
// polylabel finds it: square cells, the most promising first, until no cell
// can hold a point farther from the boundary by more than `precision`. Only
// points that `accept` takes are chosen (every point when it is empty); when
// it takes none, the pole regardless, and `accepted` says so.
struct Pole {
    T1paField point;
    bool accepted = true;
};
Pole PoleOfInaccessibility(const std::vector<std::vector<T1paField>>& rings, double precision,
                           const std::function<bool(const T1paField&)>& accept = {});

// The signed distance from p to the rings' boundary: positive inside.
double SignedBoundaryDistance(const std::vector<std::vector<T1paField>>& rings, const T1paField& p);
