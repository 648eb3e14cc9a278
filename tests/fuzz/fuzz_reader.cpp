// The exchange-file reader on arbitrary bytes, every encoding path included.
// What must hold: the counts match their arrays, the order list names each
// stored entity exactly once, and an object reused after DataInit reads an
// input exactly as one that read something else before it.
//
// The objects live across inputs: a new one per input spends most of the time
// mapping and unmapping its zero-filled arrays under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/encoding.h"

#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

void CheckInvariants(const TJGdata& jg) {
    const int counts[] = {0,           jg.EntLineN, jg.EntCircN, jg.EntArcN,
                          jg.EntTextN, jg.EntPntN,  jg.EntMarkN, jg.EntDimN,
                          jg.EntBlkN,  jg.EntSld2N, jg.EntSld3N, jg.EntSld4N,
                          jg.EntSldCN, jg.EntSldEN, jg.EntSldON, jg.EntSldGN};
    const size_t sizes[] = {0,
                            jg.EntLine.size(),
                            jg.EntCirc.size(),
                            jg.EntArc.size(),
                            jg.EntText.size(),
                            jg.EntPnt.size(),
                            jg.EntMark.size(),
                            jg.EntDim.size(),
                            jg.EntBlk.size(),
                            jg.EntSld2.size(),
                            jg.EntSld3.size(),
                            jg.EntSld4.size(),
                            jg.EntSldC.size(),
                            jg.EntSldE.size(),
                            jg.EntSldO.size(),
                            jg.EntSldG.size()};
    int total = 0;
    for (int k = 1; k <= 15; ++k) {
        CHECK(counts[k] >= 0 && size_t(counts[k]) <= sizes[k]);
        total += counts[k];
    }
    CHECK(jg.EntN == total && size_t(jg.EntN) <= jg.EntNo.size());
    std::vector<std::vector<char>> seen(16);
    for (int k = 1; k <= 15; ++k) seen[size_t(k)].assign(size_t(counts[k]), 0);
    for (int i = 0; i < jg.EntN; ++i) {
        const auto& n = jg.EntNo[size_t(i)];
        CHECK(n.yn >= 1 && n.yn <= 15 && n.no >= 0 && n.no < counts[n.yn]);
        CHECK(!seen[size_t(n.yn)][size_t(n.no)]);
        seen[size_t(n.yn)][size_t(n.no)] = 1;
    }
    CHECK(jg.IPoints.size() == 100 && !jg.IPoints[0].flg);
    CHECK(jg.CurLGrp >= 0 && jg.CurLGrp <= 15 && jg.CurLay >= 0 && jg.CurLay <= 15);
}

void Put(std::string& d, double v) { d.append(reinterpret_cast<const char*>(&v), sizeof v); }
void Put(std::string& d, int v) { d.append(reinterpret_cast<const char*>(&v), sizeof v); }
void Put(std::string& d, std::u16string_view s) {
    Put(d, int(s.size()));
    d += Utf16ToUtf8(s);
}

// Everything the object holds after a read, the writer's state included: the
// whole-drawing output shows each entity with the attribute lines it needs.
std::string Digest(TJGdata& jg) {
    std::string d;
    Put(d, int(jg.MojiCode)), Put(d, jg.Jikukaku), Put(d, jg.ZumenFile);
    for (double s : jg.LGrpScale) Put(d, s);
    Put(d, jg.ZumenXsize), Put(d, jg.ZumenYsize), Put(d, int(jg.Zusun));
    for (const auto& m : jg.Mojisyu) Put(d, m.MjsW), Put(d, m.MjsH), Put(d, m.MjsD), Put(d, m.MjsC);
    Put(d, jg.AreaX1), Put(d, jg.AreaY1), Put(d, jg.AreaX2), Put(d, jg.AreaY2);
    Put(d, jg.CurLGrp), Put(d, jg.CurLay), Put(d, jg.CurCol), Put(d, jg.CurLtp), Put(d, jg.CurWid);
    Put(d, jg.CurMjs), Put(d, jg.CurMjsW), Put(d, jg.CurMjsH), Put(d, jg.CurMjsD);
    Put(d, jg.CurMjsC), Put(d, jg.CurFont);
    for (const auto& p : jg.IPoints) Put(d, int(p.flg)), Put(d, p.x), Put(d, p.y), Put(d, p.sta);
    Put(d, jg.IPointN), Put(d, int(jg.WidF));
    for (int v : jg.LGrpStat) Put(d, v);
    for (const auto& s : jg.LGrpName) Put(d, s);
    for (int v : jg.LayStat) Put(d, v);
    for (const auto& s : jg.LayName) Put(d, s);
    for (int i = 0; i < jg.EntN; ++i)
        Put(d, jg.EntNo[size_t(i)].yn), Put(d, jg.EntNo[size_t(i)].no);
    for (int i = 0; i < jg.EntBlkN; ++i) {
        const auto& b = jg.EntBlk[size_t(i)];
        Put(d, b.px), Put(d, b.py), Put(d, b.nam), Put(d, b.att.Col);
    }
    Put(d, jg.t_MemN), Put(d, jg.t_PLineN), Put(d, jg.aCol), Put(d, jg.aSCol);
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1);
    for (int k = 0; k < jg.t_MemN; ++k) Put(d, jg.t_Mem[size_t(k)]);
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TJGdata reused, other;
    const std::string_view all(reinterpret_cast<const char*>(data), size);

    reused.DataInit();
    reused.ReadTempData(all);
    CheckInvariants(reused);

    // The other object first reads a part of the input and has its output
    // buffer, writer state and appended entities changed, then starts again.
    const size_t cut = size ? size_t(data[0]) * size / 256 : 0;
    other.DataInit();
    other.ReadTempData(all.substr(0, cut));
    other.S_Col(5, 0);
    other.S_Line(0, 0, 1, 1);
    other.A_Lay(3);
    other.A_Text(2, 0, 0, 1, 0, u"x");
    other.DataInit();
    other.ReadTempData(all);
    CHECK(Digest(reused) == Digest(other));
    return 0;
}
