// Prints what the exchange-file reader took from a file: settings, indicated
// points and entities by kind.
#include <cstdio>

#include "exchange/JwwGaibu.h"
#include "util/encoding.h"
#include "util/text.h"

namespace {
// The reader holds UTF-16, while printf needs bytes.
std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }
// Prints numbers in the form the exchange file uses, with at most 15 digits.
std::string F(double v) { return U8(FloatToText(v)); }
}  // namespace

// Exits with 2 for wrong usage, 1 for a file that can't be read and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jgdump JWC_TEMP.TXT\n");
        return 2;
    }
    TJGdata jg;
    if (!jg.OpenTempFile(argv[1])) {
        std::fprintf(stderr, "jgdump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("encoding: %s\n", jg.MojiCode ? "UTF-8 with byte-order mark" : "ANSI code page");
    std::printf("scale of layer group %d: %s%s\n", jg.CurLGrp, F(jg.LGrpScale[jg.CurLGrp]).c_str(),
                jg.Zusun ? " (drawing-size flag set)" : "");
    // The strings returned by U8 and F are temporaries that live to the end of the printf
    // statement; their c_str() pointers must not be kept beyond it.
    std::printf(
        "current: layer %d, colour %d, line type %d, width %d%s, text style %d, font \"%s\"\n",
        jg.CurLay, jg.CurCol, jg.CurLtp, jg.CurWid, jg.WidF ? "" : " (not given)", jg.CurMjs,
        U8(jg.CurFont).c_str());
    std::printf("indicated points: %d\n", jg.IPointN);
    // The slot number is the hp number, so slot 0 is not looked at, and gaps are skipped without
    // renumbering the rest.
    for (int k = 1; k <= 99; ++k)
        if (jg.IPoints[k].flg)
            std::printf("  hp%d %s %s\n", k, F(jg.IPoints[k].x).c_str(),
                        F(jg.IPoints[k].y).c_str());
    // The last two rows each add up two counters, so a row need not match a single entity kind.
    struct {
        const char* name;
        int count;
    } kinds[] = {{"lines", jg.EntLineN},
                 {"circles", jg.EntCircN},
                 {"arcs", jg.EntArcN},
                 {"texts", jg.EntTextN},
                 {"points", jg.EntPntN},
                 {"marks", jg.EntMarkN},
                 {"dimensions", jg.EntDimN},
                 {"blocks", jg.EntBlkN},
                 {"2-point solids", jg.EntSld2N},
                 {"3-point solids", jg.EntSld3N},
                 {"4-point solids", jg.EntSld4N},
                 {"circular solids", jg.EntSldCN + jg.EntSldEN},
                 {"ring solids", jg.EntSldON + jg.EntSldGN}};
    std::printf("entities: %d\n", jg.EntN);
    for (auto& k : kinds)
        if (k.count) std::printf("  %-16s %d\n", k.name, k.count);
    for (int k = 0; k < jg.EntTextN; ++k)
        std::printf("  text \"%s\" at %s %s\n", U8(jg.EntText[k].st).c_str(),
                    F(jg.EntText[k].x1).c_str(), F(jg.EntText[k].y1).c_str());
    return 0;
}
