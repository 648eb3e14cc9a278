/*
 * Sets up, resets and releases the drawing held in memory, and translates dialog positions and
 * style numbers into host values. Construction runs DataInit, which gives the scalar members their
 * first values and can be called again to start over. The attribute state w_ belongs to the
 * command writer, so an attribute changed through it is what SetEntAttr stamps on the next entity.
 * Stored order lives in EntNo, separately from the arrays of each kind.
 */
#include "exchange/JwwGaibu.h"

#include "exchange/command_writer.h"
#include "util/platform.h"
#include "util/text.h"

// The order of declaration in the class matters: writer_ comes before w_, which binds to its
// state. t_Mem and t_MemN come later and are not yet constructed here, so the writer's constructor
// may bind to them but not use them.
TJGdata::TJGdata()
    : writer_(std::make_unique<mivo::CommandWriter>(t_Mem, t_MemN)), w_(writer_->State()) {
    DataInit();
}

TJGdata::~TJGdata() { DataFree(); }

// The error_code overload keeps a failing current_path from throwing; the result is then the bare
// file name.
std::filesystem::path TJGdata::DefaultTempFile() {
    std::filesystem::path exe = mivo::ExecutablePath();
    std::error_code ec;
    return (exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path()) / kTempFileName;
}

// The scalar members have no initialisers in the class, so a new one must be set here. RGB has its
// own and is left alone.
void TJGdata::DataInit() {
    w_.StartWriting();  // the attribute state starts where the writer's starts
    w_.IPNo = 0;
    w_.Attr = 0;
    w_.CrvNo = 0;
    w_.CrvFl = false;
    w_.DimFl = false;

    MojiCode = false;
    Jikukaku = 0.0;
    ZumenFile.clear();
    LGrpScale.fill(1.0);
    ZumenXsize = 1189.0;
    ZumenYsize = 841.0;
    Mojisyu.fill(TJwwMojisyu{});
    Zusun = false;
    AreaX1 = AreaY1 = AreaX2 = AreaY2 = 0.0;
    CurLGrp = CurLay = 0;
    CurCol = 1;
    CurLtp = 1;
    CurWid = 0;
    CurMjs = 1;
    CurMjsW = 2.0;
    CurMjsH = 2.0;
    CurMjsD = 0.0;
    CurMjsC = 1;
    CurFont.clear();
    IPoints.assign(100, TJwwIndPoint{});
    IPointN = 0;
    WidF = false;
    LGrpStat.assign(16, 0);
    LGrpName.assign(16, std::u16string());
    LayStat.assign(256, 0);
    LayName.assign(256, std::u16string());

    EntN = 0, EntNo.clear();
    EntLineN = 0, EntLine.clear();
    EntSunLine = TJwwEntLine{};
    EntSunLine.att.Col = 1;
    EntSunLine.att.Ltp = 1;
    EntSunLine.x2 = 1.0;
    EntCircN = 0, EntCirc.clear();
    EntArcN = 0, EntArc.clear();
    EntTextN = 0, EntText.clear();
    EntPntN = 0, EntPnt.clear();
    EntMarkN = 0, EntMark.clear();
    EntDimN = 0, EntDim.clear();
    EntBlkN = 0, EntBlk.clear();
    EntSld2N = 0, EntSld2.clear();
    EntSld3N = 0, EntSld3.clear();
    EntSld4N = 0, EntSld4.clear();
    EntSldCN = 0, EntSldC.clear();
    EntSldEN = 0, EntSldE.clear();
    EntSldON = 0, EntSldO.clear();
    EntSldGN = 0, EntSldG.clear();
    t_MemN = 0, t_Mem.clear();
    t_PLineN = 0, t_PLine.clear();
    aCol = 0;
    aSCol = 0;
}

namespace {
template <class V>
void Release(V& v) {
    // clear() alone may keep the capacity; the swap hands the storage to a temporary that frees it
    // at the end of the statement.
    V().swap(v);
}
}  // namespace

// Counts are now stale: call DataInit before using the arrays or the fixed-size tables again.
void TJGdata::DataFree() {
    Release(LGrpStat), Release(LGrpName), Release(LayStat), Release(LayName);
    Release(IPoints), Release(EntNo);
    Release(EntLine), Release(EntCirc), Release(EntArc), Release(EntText), Release(EntPnt);
    Release(EntMark), Release(EntDim), Release(EntBlk), Release(EntSld2), Release(EntSld3);
    Release(EntSld4), Release(EntSldC), Release(EntSldE), Release(EntSldO), Release(EntSldG);
    t_Mem.clear(), Release(t_PLine);
}

// a_no is the entity's index in its own array, so NewEntity passes the count before growing: the
// first line is stored as {1, 0}.
void TJGdata::SetEntNo(int a_yn, int a_no) { GrowAppend(EntNo, EntN) = TJwwEntNo{a_yn, a_no}; }

void TJGdata::SetEntAttr(TJwwEntAttr& at) const {
    at.IPNo = w_.IPNo;
    at.LGrp = w_.LGrp;
    at.Lay = w_.Lay;
    at.Col = w_.Col;
    at.Ltp = w_.Ltp;
    at.Wid = w_.Wid;
    at.Attr = w_.Attr;
}

void TJGdata::CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2) const { a1 = a2; }

// The dialog's list positions; a position outside the list is no selection,
// which means the current value, as a position below 1 does.
int TJGdata::MapColCode(int col) const {
    if (col <= 0 || col > 265) return CurCol;  // 0: the dialog's "current colour"
    if (col <= 9) return col;
    // Position 10 gives 101, position 265 gives 356.
    return col + 91;  // SXF colours 1..256 are host codes 101..356
}

int TJGdata::MapLtpCode(int ltp) const {
    if (ltp <= 0 || ltp > 50) return CurLtp;
    if (ltp <= 9) return ltp;
    if (ltp <= 18) return ltp + 1;  // random and double-length types: 11..19
    // Position 18 still gives 19, 19 jumps to 31, and 50 gives 62.
    return ltp + 12;                // SXF line types 1..32 are host codes 31..62
}

int TJGdata::SxfColorRGB(int col) {
    struct Entry {
        int code, r, g, b;
    };
    static constexpr Entry kTable[] = {
        {1, 0, 192, 192},     {2, 0, 0, 0},       {3, 0, 192, 0},      {4, 192, 192, 0},
        {5, 192, 0, 192},     {6, 0, 0, 255},     {7, 0, 128, 128},    {8, 255, 0, 128},
        {9, 255, 128, 255},   {101, 0, 0, 0},     {102, 255, 0, 0},    {103, 0, 255, 0},
        {104, 0, 0, 255},     {105, 255, 255, 0}, {106, 255, 0, 255},  {107, 0, 255, 255},
        {108, 0, 0, 0},       {109, 192, 0, 128}, {110, 192, 128, 64}, {111, 255, 128, 0},
        {112, 128, 192, 128}, {113, 0, 128, 255}, {114, 128, 64, 255}, {115, 192, 192, 192},
        {116, 128, 128, 128},
    };
    for (const auto& e : kTable)
        if (e.code == col) return MakeRGB(e.r, e.g, e.b);
    // Black entries such as 2 and 101 also yield 0, so the result cannot tell black from an
    // unlisted code.
    return 0;
}

void TJGdata::ResolveStyle(int& mjs, double& mw, double& mh, double& md, int& col) const {
    if (mjs >= 0 && mjs <= 10) return;
    mjs = CurMjs;
    // Tests the style just taken from the host: with CurMjs 3 the caller's sizes and colour stay
    // untouched, with 0 all four are replaced.
    if (mjs == 0) mw = CurMjsW, mh = CurMjsH, md = CurMjsD, col = CurMjsC;
}
