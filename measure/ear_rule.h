// Which triangle may be cut off a ring as an ear, by its area: the rule the
// ear cutter and the independent checks share.
#pragma once

#include <cmath>

#include "measure/moments.h"
#include "measure/scale.h"

// Doubled signed area of the ear (prev, v, next), taken from v, with the
// orientation of RingArea2.
inline double EarArea2(const T1paField& prev, const T1paField& v, const T1paField& next) {
    return Cross2(v, next, prev);
}

// An ear's triangle lies inside its ring only if it turns the way the ring
// does (a flat one, of doubled area up to FlatEarArea2, turns either way) ...
inline bool EarFlat(double t, double s) { return std::fabs(t) <= FlatEarArea2(s); }
inline bool EarTurnsWithRing(double t, double S, double s) {
    return (t > 0 && S > 0) || (t < 0 && S < 0) || EarFlat(t, s);
}
// ... and is no larger than the whole ring.
inline bool EarFitsRing(double t, double S) { return std::fabs(t) <= std::fabs(S); }

// Both: the triangle of doubled signed area t can be an ear of a ring of
// doubled signed area S.
inline bool EarAreaTest(double t, double S, double s) {
    return EarTurnsWithRing(t, S, s) && EarFitsRing(t, S);
}
