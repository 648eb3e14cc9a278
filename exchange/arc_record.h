// The figure an arc or circle record stands for, by the convention the
// library's reference gives on TJwwEntArc: the circle of radius r about the
// centre; the part from angle sa counter-clockwise to ea, in degrees measured
// on that circle; its own y axis scaled by he (0 read as 1); the whole turned
// by ka degrees about the centre.
#pragma once

#include <optional>

#include "exchange/entities.h"
#include "measure/arc.h"

// Nothing for a record without a figure: a radius that is not positive, a
// ratio of no size, a span of zero, or a value that is not a finite number.
// An end angle that differs from the start by a non-zero multiple of 360
// gives the whole ellipse.
std::optional<EllipticArc> ArcOfRecord(const TJwwEntArc& r);
std::optional<EllipticArc> ArcOfRecord(const TJwwEntCircle& r);
