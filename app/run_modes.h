// The run modes: measurement from indicated points (mode 1) and from selected
// lines and arcs (run mode 2). Each appends drawing commands, or one message
// line, to the exchange object's output buffer.
#pragma once

#include <vector>

#include "app/area_table.h"
#include "measure/arrangement.h"
#include "measure/curves.h"
#include "measure/fields.h"
#include "measure/figure.h"

class TJGdata;

// The user's drawing settings: list positions of the settings dialog.
struct DrawSettings {
    int col1 = 0, ltp1 = 0, wid1 = -1;  // outline and polygon centroid mark
    int col2 = 0, ltp2 = 0, wid2 = -1;  // dividing lines and triangle centroid marks
    bool chk1 = false;                  // do not draw the dividing lines
    bool chk2 = false;                  // do not draw the triangles' centroids
    bool chk3 = false;                  // fill the triangles with solids
    int scol = 12632256;                // fill colour value (light grey)
    TableSettings table;                // the area table drawn beside the figure
};

void MeasurePoints(TJGdata& jg, const DrawSettings& st);
void MeasureLines(TJGdata& jg, const DrawSettings& st);

enum class Chain { kClosed, kOpen, kNothing };

// Chains the selected lines and arcs end to end into one boundary, each
// brought to the drawing scale by its layer group's scale. It starts with the
// first line and takes, at each step, the lowest-numbered free line that
// touches its end; an arc only where no line does (the lowest-numbered one,
// run in the direction that continues the chain). With no line selected, the
// first arc or circle in the order list starts it; a whole circle or ellipse
// is a figure by itself. kNothing: nothing to start with.
Chain ChainFigure(const TJGdata& jg, const DrawingScale& scale, Boundary& figure);
// What the chaining leaves alone, by record: lines, arcs and circles.
struct SetAside {
    std::vector<bool> lines, arcs, circles;
};
// Every closed figure of the selection: the first by ChainFigure's rule, then
// again from the lowest-numbered free line or arc until none is left, then
// every whole circle or ellipse not taken yet. Lines and arcs that close
// nothing are left out. `nothing`: there was nothing to start with. `aside`:
// records never taken; `taken`: set to the records that ended in a figure.
std::vector<Boundary> ChainFigures(const TJGdata& jg, const DrawingScale& scale,
                                   bool* nothing = nullptr, const SetAside* aside = nullptr,
                                   SetAside* taken = nullptr);

// The selected lines, arcs and circles as pieces of an arrangement, each
// brought to the drawing scale by its layer group's; lines without length and
// records that are not finite numbers left out.
struct Selection {
    std::vector<Curve> pieces;
    std::vector<std::pair<int, int>> records;  // each piece's kind code and index
    double join = 0;  // the drawing's join tolerance: its ends and meeting points are one within it
};
Selection SelectedPieces(const TJGdata& jg, const DrawingScale& scale);

// The records whose pieces bound no area (e.bounds), set aside before the
// every-figure choice chains: a stray line at a corner then cannot derail the
// chain, whatever the order. Nothing when the arrangement failed.
SetAside BoundingNothing(const TJGdata& jg, const Selection& sel, const Enclosed& e);
// The boundary's points alone: true when it closes.
bool ChainLines(const TJGdata& jg, const DrawingScale& scale, std::vector<T1paField>& chain);

// The drawing scale of a run, built once: 1 with the drawing-size flag, else
// the current layer group's scale; a scale that is not a positive finite
// number counts as 1.
DrawingScale RunScale(const TJGdata& jg);
// A layer group's scale, by the same rule (1 for a group outside 0..15).
double LayerGroupScale(const TJGdata& jg, int group);
