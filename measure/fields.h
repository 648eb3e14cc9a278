// Plain records of the measurement: vertices, segments, triangles.
#pragma once

struct T1paField {
    double x = 0, y = 0;
    double a = 0;  // ear rating in degrees during triangulation; 0 = no valid ear
    double l = 0;  // unused
    int mode = 0;  // membership flag or master index during triangulation
};

struct T2pField {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int mode = 0;
};

struct T3pField {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};
