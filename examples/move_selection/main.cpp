// move_selection: writes the whole selection again, moved by a fixed offset
// (1000, 0 unless given as two arguments), every attribute kept: layer group,
// layer, colours, line types, widths, text styles and curve groups.
#include <exchange/JwwGaibu.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Every stored point of every kind; text directions (x2, y2) stay as they are.
void Move(TJGdata& jg, double dx, double dy) {
    auto at = [](auto& array, int count, auto&& move) {
        for (int i = 0; i < count; ++i) move(array[size_t(i)]);
    };
    at(jg.EntLine, jg.EntLineN, [&](auto& e) { e.x1 += dx, e.y1 += dy, e.x2 += dx, e.y2 += dy; });
    at(jg.EntCirc, jg.EntCircN, [&](auto& e) { e.cx += dx, e.cy += dy; });
    at(jg.EntArc, jg.EntArcN, [&](auto& e) { e.cx += dx, e.cy += dy; });
    at(jg.EntText, jg.EntTextN, [&](auto& e) { e.x1 += dx, e.y1 += dy; });
    at(jg.EntPnt, jg.EntPntN, [&](auto& e) { e.px += dx, e.py += dy; });
    at(jg.EntMark, jg.EntMarkN, [&](auto& e) { e.px += dx, e.py += dy; });
    at(jg.EntDim, jg.EntDimN, [&](auto& e) {
        e.lin.x1 += dx, e.lin.y1 += dy, e.lin.x2 += dx, e.lin.y2 += dy;
        e.txt.x1 += dx, e.txt.y1 += dy;
    });
    at(jg.EntSld2, jg.EntSld2N, [&](auto& e) { e.x1 += dx, e.y1 += dy, e.x2 += dx, e.y2 += dy; });
    at(jg.EntSld3, jg.EntSld3N,
       [&](auto& e) { e.x1 += dx, e.y1 += dy, e.x2 += dx, e.y2 += dy, e.x3 += dx, e.y3 += dy; });
    at(jg.EntSld4, jg.EntSld4N, [&](auto& e) {
        e.x1 += dx, e.y1 += dy, e.x2 += dx, e.y2 += dy;
        e.x3 += dx, e.y3 += dy, e.x4 += dx, e.y4 += dy;
    });
    at(jg.EntSldC, jg.EntSldCN, [&](auto& e) { e.cx += dx, e.cy += dy; });
    at(jg.EntSldE, jg.EntSldEN, [&](auto& e) { e.cx += dx, e.cy += dy; });
    at(jg.EntSldO, jg.EntSldON, [&](auto& e) { e.cx += dx, e.cy += dy; });
    at(jg.EntSldG, jg.EntSldGN, [&](auto& e) { e.cx += dx, e.cy += dy; });
}

}  // namespace

int main(int argc, char** argv) try {
    const double dx = argc > 2 ? std::atof(argv[1]) : 1000.0;
    const double dy = argc > 2 ? std::atof(argv[2]) : 0.0;
    const auto file = TJGdata::DefaultTempFile();
    TJGdata jg;
    jg.OpenTempFile(file);
    jg.S_Init();
    if (jg.EntN == 0) {
        jg.S_Comment(u"Select what to move first.");
    } else {
        Move(jg, dx, dy);
        // -1 everywhere: each entity keeps its own attributes. Curve groups
        // come last, each framed as one polyline.
        jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1);
    }
    return jg.SaveTempFile(file) ? 0 : 1;
} catch (...) {
    // Whatever ends the command early (memory running out, say), the host must
    // not find its own input again and run it as commands.
    std::error_code ec;
    std::filesystem::remove(TJGdata::DefaultTempFile(), ec);
    return 1;
}
