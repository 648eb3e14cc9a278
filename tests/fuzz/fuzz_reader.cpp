// The exchange-file reader on arbitrary bytes, every encoding path included.
// What must hold: the counts match their arrays and the order list names each
// stored entity exactly once.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "exchange/JwwGaibu.h"

#define CHECK(c) \
    if (!(c)) std::abort()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TJGdata jg;
    jg.ReadTempData(std::string_view(reinterpret_cast<const char*>(data), size));
    const int counts[] = {0, jg.EntLineN, jg.EntCircN, jg.EntArcN, jg.EntTextN, jg.EntPntN,
                          jg.EntMarkN, jg.EntDimN, jg.EntBlkN, jg.EntSld2N, jg.EntSld3N,
                          jg.EntSld4N, jg.EntSldCN, jg.EntSldEN, jg.EntSldON, jg.EntSldGN};
    const size_t sizes[] = {0, jg.EntLine.size(), jg.EntCirc.size(), jg.EntArc.size(),
                            jg.EntText.size(), jg.EntPnt.size(), jg.EntMark.size(), jg.EntDim.size(),
                            jg.EntBlk.size(), jg.EntSld2.size(), jg.EntSld3.size(), jg.EntSld4.size(),
                            jg.EntSldC.size(), jg.EntSldE.size(), jg.EntSldO.size(), jg.EntSldG.size()};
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
    return 0;
}
