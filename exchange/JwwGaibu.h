// TJGdata: the in-memory image of the exchange file JWC_TEMP.TXT that the host
// CAD program writes for an external command, and the writer of the command
// lines that replace it.
//
//   TJGdata jg;                       // defaults
//   jg.OpenTempFile(dir / "JWC_TEMP.TXT");
//   jg.S_Init();                      // writer state after reading
//   jg.S_Col(3, 0); jg.S_Line(0, 0, 10, 0);
//   jg.SaveTempFile(dir / "JWC_TEMP.TXT");
//
// Arrays keep their counts beside them (EntLine with EntLineN) and grow in
// blocks of 1000 zero-filled slots. Tables numbered from 1 (Mojisyu, RGB,
// IPoints) are indexed by that number; their slot 0 is never used.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/entities.h"
#include "util/textarray.h"

class LineReader;
class LineTokens;

class TJGdata {
public:
    TJGdata();
    virtual ~TJGdata();
    TJGdata(const TJGdata&) = delete;
    TJGdata& operator=(const TJGdata&) = delete;

    // ---- Data model ---------------------------------------------------------
    void DataInit();
    void DataFree();
    void SetEntNo(int a_yn, int a_no);
    void SetEntAttr(TJwwEntAttr& at) const;
    void CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2) const;

    // ---- The exchange file ---------------------------------------------------
    // Its name: the host writes it into the external command's folder.
    static constexpr char kTempFileName[] = "JWC_TEMP.TXT";
    // The exchange file beside the running executable (beside the current
    // folder when the executable's path cannot be found).
    static std::filesystem::path DefaultTempFile();

    // ---- Reader -------------------------------------------------------------
    // Reads the exchange file into the object, adding to what it holds. The
    // result tells whether a file was read; no caller needs it.
    bool OpenTempFile(const std::filesystem::path& fn);
    // The same for an exchange file's content held in memory.
    void ReadTempData(std::string_view bytes);

    // ---- Output buffer and commit -------------------------------------------
    void SendMem(std::u16string_view s);
    void StopJwwGaibu();
    void S_Init();
    void S_Comment(std::u16string_view s);
    void S_Area();
    // Replaces the file's content with the buffered lines ("hq" when none).
    // On failure no partly written file remains and the host's input is
    // removed; true when the file now holds the lines.
    bool SaveTempFile(const std::filesystem::path& fn);

    // ---- Attribute commands: a line only when the value changes -------------
    void S_LGrp(int lgrp);
    void S_Lay(int lay);
    void S_Col(int col, int mode);
    void S_Ltp(int ltp, int mode);
    void S_Wid(int wid);
    void S_Mjs(int mjs, double mw, double mh, double md, int col, int mode);
    void S_Mbs(int mbs);
    void S_Font(std::u16string_view fnt);
    void S_PCol(int col, int mode);
    void S_SCol(int col);
    void S_SColRGB(int r, int g, int b);
    void S_Attr(int att);
    void S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5);
    void S_Attr(int at1, int at2, int at3, int at4, int at5);

    // ---- Entity commands: nothing for a degenerate figure -------------------
    void S_Line(double x1, double y1, double x2, double y2);
    void S_PLineStart();
    void S_PLineEnd();
    void S_PLineSet(double px1, double py1, double px2, double py2);
    void S_PLine();
    void S_PLineReset();
    void S_Ten(double x, double y);
    void S_Mark(double x, double y, double bai, double ang, int cod);
    void S_Circle(double x, double y, double r);
    void S_Arc(double x, double y, double r, double sa, double ea, double h, double ka);
    void S_Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m);
    void S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
               double ty2, std::u16string_view m);
    void S_Solid2(double x1, double y1, double x2, double y2);
    void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
    void S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
    void S_SolidC(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    void S_SolidD(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    void S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                  double ri);
    void S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                  double ri);

    // ---- Appenders: add entities to the drawing without the exchange file ----
    // Attribute setters change the attributes in force (and the writer's
    // record of them) without writing anything.
    void A_LGrp(int lgrp);
    void A_Lay(int lay);
    void A_Col(int col, int mode);
    void A_Ltp(int ltp, int mode);
    void A_Wid(int wid);
    void A_Mjs(int mjs, double mw, double mh, double md, int col, int mode);
    void A_Mbs(int mbs);
    void A_Font(std::u16string_view fnt);
    void A_PCol(int col, int mode);
    void A_SCol(int col);
    void A_SColRGB(int r, int g, int b);
    void A_Attr(int att);
    // Entity appenders reject or repair degenerate input. The overloads with
    // `at` give the stored entity exactly those attributes. An attribute or a
    // text may be one of the object's own (EntText[k].st, EntLine[k].att):
    // it is copied before the arrays grow.
    void A_Line(double ax1, double ay1, double ax2, double ay2);
    void A_Ten(double ax, double ay);
    void A_Mark(double ax, double ay, double abai, double aang, int acod);
    void A_Circle(double ax, double ay, double ar);
    void A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka);
    void A_Text(int ano, double ax1, double ay1, double ax2, double ay2, std::u16string_view am);
    void A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
               double ty2, std::u16string_view m);
    void A_Solid2(double ax1, double ay1, double ax2, double ay2);
    void A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
    void A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                  double ax4, double ay4);
    void A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  int acod);
    void A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  int acod);
    void A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  double ari);
    void A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  double ari);
    void A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
    void A_Ten(const TJwwEntAttr& at, double ax, double ay);
    void A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang, int acod);
    void A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar);
    void A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
               double ah, double aka);
    void A_Text(const TJwwEntAttr& at, int ano, double ax1, double ay1, double ax2, double ay2,
                std::u16string_view am);
    void A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2, double tx1,
               double ty1, double tx2, double ty2, std::u16string_view m);
    void A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
    void A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                  double ay3);
    void A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                  double ay3, double ax4, double ay4);
    void A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, int acod);
    void A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, int acod);
    void A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, double ari);
    void A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, double ari);

    // ---- Whole-drawing output ----------------------------------------------
    // Writes every stored entity (block insertions aside) with the attribute
    // lines it needs. a1..a8 replace layer group, layer, line colour, line
    // type, width, text colour, base point and solid colour value (-1, or a
    // layer outside 0..15, keeps each entity's own). S_EntAllp writes curve
    // groups last, each framed by "pl" and "#". Escape discards the buffer.
    void S_EntAll(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8);
    void S_EntAllp(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8);

    // Colour value of a host colour code (red in the lowest byte); 0 for codes
    // without a fixed colour.
    static int SxfColorRGB(int col);

private:
    // The attribute state that the reader, the appenders and, after S_Init,
    // the writer use in turn: the values in force (or last written) and the
    // writer's first-use flags.
    struct AttributeState {
        bool FlgLGrp, FlgLay, FlgCol, FlgLtp, FlgWid, FlgMjs, FlgMbs, FlgFont, FlgPCol, FlgSCol;
        int IPNo, LGrp, Lay, Col, Ltp, Wid, Mjs;
        double MjsW, MjsH, MjsD;
        int MjsC, Mbs;
        std::u16string Font;
        int Attr, CrvNo;
        bool CrvFl, DimFl;
        int PtCol, SlCol;
    };
    AttributeState w_;

    // The line the writer builds, kept to reuse its storage.
    std::u16string line_;

    // The reader (reader.cpp): one record per line.
    void ReadLines(LineReader& reader);
    void ReadTempLine(std::u16string_view line, LineTokens& tokens);
    void ReadSolid(const std::vector<std::u16string>& t, int n);
    void ReadLineRecord(const std::vector<std::u16string>& t);
    void EndEntity();
    int MapColCode(int col) const;
    int MapLtpCode(int ltp) const;
    // A style number outside 0..10 means the host's current style, with its
    // sizes and colour when that is the free style 0 (writer and appenders).
    void ResolveStyle(int& mjs, double& mw, double& mh, double& md, int& col) const;
    // Text fields from the style, base point and font in force (reader and
    // appenders alike).
    void FillTextStyle(TJwwEntText& t) const;

    // Starts a new entity of a kind: order entry, grown array, attributes.
    template <class T>
    T& NewEntity(int kind, JwwArray<T>& array, int& count) {
        SetEntNo(kind, count);
        T& e = GrowAppend(array, count);
        SetEntAttr(e.att);
        return e;
    }

public:
    bool MojiCode;
    double Jikukaku;
    std::u16string ZumenFile;
    std::array<double, 16> LGrpScale;
    double ZumenXsize, ZumenYsize;
    std::array<TJwwMojisyu, 11> Mojisyu;  // 1..10
    std::array<int, 357> RGB{};           // 1..356; kept by DataInit
    bool Zusun;
    double AreaX1, AreaY1, AreaX2, AreaY2;
    int CurLGrp, CurLay;
    int CurCol, CurLtp, CurWid;
    int CurMjs;
    double CurMjsW, CurMjsH, CurMjsD;
    int CurMjsC;
    std::u16string CurFont;
    std::vector<TJwwIndPoint> IPoints;  // 100 slots, 1..99 used
    int IPointN;
    bool WidF;
    std::vector<int> LGrpStat;
    std::vector<std::u16string> LGrpName;
    std::vector<int> LayStat;             // group * 16 + layer
    std::vector<std::u16string> LayName;  // group * 16 + layer
    int EntN;
    JwwArray<TJwwEntNo> EntNo;
    int EntLineN;
    JwwArray<TJwwEntLine> EntLine;
    TJwwEntLine EntSunLine;
    int EntCircN;
    JwwArray<TJwwEntCircle> EntCirc;
    int EntArcN;
    JwwArray<TJwwEntArc> EntArc;
    int EntTextN;
    JwwArray<TJwwEntText> EntText;
    int EntPntN;
    JwwArray<TJwwEntPnt> EntPnt;
    int EntMarkN;
    JwwArray<TJwwEntMark> EntMark;
    int EntDimN;
    JwwArray<TJwwEntDim> EntDim;
    int EntBlkN;
    JwwArray<TJwwEntBlk> EntBlk;
    int EntSld2N;
    JwwArray<TJwwEntSld2> EntSld2;
    int EntSld3N;
    JwwArray<TJwwEntSld3> EntSld3;
    int EntSld4N;
    JwwArray<TJwwEntSld4> EntSld4;
    int EntSldCN;
    JwwArray<TJwwEntSldC> EntSldC;
    int EntSldEN;
    JwwArray<TJwwEntSldC> EntSldE;
    int EntSldON;
    JwwArray<TJwwEntSldD> EntSldO;
    int EntSldGN;
    JwwArray<TJwwEntSldD> EntSldG;
    int t_MemN;
    TextArray t_Mem;  // the texts of slots 0 .. t_MemN - 1
    int t_PLineN;
    std::vector<TJwwPLine> t_PLine;
    int aCol;
    int aSCol;
};
