/// @file
/// TJGdata: the in-memory image of the exchange file JWC_TEMP.TXT that the
/// host CAD program writes for an external command, and the writer of the
/// command lines that replace it.
///
///     TJGdata jg;                                   // defaults
///     jg.OpenTempFile(TJGdata::DefaultTempFile());  // the host's file
///     jg.S_Init();                                  // writer state after reading
///     jg.S_Col(3, 0); jg.S_Line(0, 0, 10, 0);
///     jg.SaveTempFile(TJGdata::DefaultTempFile());
///
/// Arrays keep their counts beside them (EntLine with EntLineN) and grow in
/// blocks of 1000 zero-filled slots. Tables numbered from 1 (Mojisyu, RGB,
/// IPoints) are indexed by that number; their slot 0 is never used.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/entities.h"
#include "util/textarray.h"

namespace mivo {
class LineReader;
class LineTokens;
class CommandWriter;
struct AttributeState;
}  // namespace mivo

/// The drawing the host handed over, and the command lines to hand back.
class TJGdata {
public:
    /// An empty drawing with the host's defaults (DataInit).
    TJGdata();
    virtual ~TJGdata();
    TJGdata(const TJGdata&) = delete;
    TJGdata& operator=(const TJGdata&) = delete;

    /// @name Data model
    //@{
    /// Back to the state of a new object: defaults, empty arrays, empty buffer.
    void DataInit();
    /// Releases the arrays' memory; the counts stay as they are.
    void DataFree();
    /// Appends an entry to the order list: kind code a_yn (1..15), index a_no.
    void SetEntNo(int a_yn, int a_no);
    /// Gives `at` the attributes in force (layer group, layer, colour, ...).
    void SetEntAttr(TJwwEntAttr& at) const;
    /// Copies the attributes a2 into a1.
    void CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2) const;
    //@}

    /// @name The exchange file
    //@{
    /// Its name: the host writes it into the external command's folder.
    static constexpr char kTempFileName[] = "JWC_TEMP.TXT";
    /// The exchange file beside the running executable (in the current folder
    /// when the executable's path cannot be found).
    static std::filesystem::path DefaultTempFile();
    //@}

    /// @name Reader
    //@{
    /// Reads the exchange file into the object, adding to what it holds: one
    /// record per line, unknown records skipped, malformed numbers read as 0.
    /// The byte-order mark decides the encoding (UTF-8, UTF-16); without one
    /// it is the ANSI code page. True when a file was read.
    bool OpenTempFile(const std::filesystem::path& fn);
    /// The same for an exchange file's content held in memory.
    void ReadTempData(std::string_view bytes);
    //@}

    /// @name Output buffer and commit
    //@{
    /// Appends one command line to the output buffer.
    void SendMem(std::u16string_view s);
    /// Appends `count` lines of another buffer, from its line `first` on (a
    /// batch of lines made elsewhere): as SendMem for each, in one copy.
    void SendMem(const mivo::TextArray& lines, size_t first, size_t count);
    /// Empties the output buffer (the user stopped the command).
    void StopJwwGaibu();
    /// Starts the writer: every attribute line is written at its first use.
    void S_Init();
    /// A message for the user: "h#" and the text.
    void S_Comment(std::u16string_view s);
    /// The drawing area line "hn" with AreaX1, AreaY1, AreaX2, AreaY2.
    void S_Area();
    /// Replaces the file's content with the buffered lines ("hq" when none),
    /// in UTF-8 with a byte-order mark when the host's file had one, else in
    /// the ANSI code page. On failure no partly written file remains and the
    /// host's input is removed; true when the file now holds the lines.
    bool SaveTempFile(const std::filesystem::path& fn);
    //@}

    /// @name Attribute commands
    /// Each writes its line only when the value differs from the last one
    /// written (or at its first use after S_Init). `mode` 1 takes a position
    /// in the settings dialog's lists, 0 a host code.
    //@{
    /// Layer group "lg" (hexadecimal); the next layer line is written again.
    void S_LGrp(int lgrp);
    /// Layer "ly" (hexadecimal).
    void S_Lay(int lay);
    /// Line colour "lc"; a list position outside the list means the current colour.
    void S_Col(int col, int mode);
    /// Line type "lt"; a list position outside the list means the current type.
    void S_Ltp(int ltp, int mode);
    /// Line width "lw"; -1 is the host's current width, one outside 0..30000
    /// becomes 0; nothing at all when the host's file gave no width.
    void S_Wid(int wid);
    /// Text style "cn": 1..10 by number, 0 free with sizes and colour, any
    /// other number the host's current style.
    void S_Mjs(int mjs, double mw, double mh, double md, int col, int mode);
    /// Text base point "cc"; one outside 0..8 becomes 0.
    void S_Mbs(int mbs);
    /// Font "cn\"$"; an empty name or "<>" is the host's current font.
    void S_Font(std::u16string_view fnt);
    /// Point colour "pn".
    void S_PCol(int col, int mode);
    /// Solid colour value "lc10" (red in the lowest byte); one outside
    /// 0..0xFFFFFF becomes 0.
    void S_SCol(int col);
    /// Solid colour from red, green and blue; a part outside 0..255 becomes 0.
    void S_SColRGB(int r, int g, int b);
    /// Attribute bits "z1".."z5" from one integer (1, 2, 4, 8, 16), written
    /// before every entity that has them; "z4" only without "z5".
    void S_Attr(int att);
    /// The same from five flags.
    void S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5);
    /// The same from five integers, non-zero meaning set.
    void S_Attr(int at1, int at2, int at3, int at4, int at5);
    //@}

    /// @name Entity commands
    /// Each writes its line, or nothing for a degenerate figure (coinciding
    /// points, a radius or ratio below 1e-10) or one with a value that is not
    /// a finite number: the host reads numbers only.
    //@{
    /// A line; nothing when its ends coincide.
    void S_Line(double x1, double y1, double x2, double y2);
    /// "pl": the lines up to S_PLineEnd form one polyline.
    void S_PLineStart();
    /// "#": ends a polyline.
    void S_PLineEnd();
    /// Collects one segment of a polyline for S_PLine.
    void S_PLineSet(double px1, double py1, double px2, double py2);
    /// Writes the collected segments: one alone, more framed by "pl" and "#".
    void S_PLine();
    /// Forgets the collected segments.
    void S_PLineReset();
    /// A point "pt".
    void S_Ten(double x, double y);
    /// A mark "pt" with size, angle and code; a code outside -7..11 becomes
    /// -3, a size of 0 becomes 1.
    void S_Mark(double x, double y, double bai, double ang, int cod);
    /// A circle "ci"; nothing without a positive radius.
    void S_Circle(double x, double y, double r);
    /// An arc or ellipse "ci"; nothing without a radius and a ratio.
    void S_Arc(double x, double y, double r, double sa, double ea, double h, double ka);
    /// A text of kind `no` (0..9: "ch", "cv", ...; another number "ch") at
    /// (x1, y1) in the direction (x2, y2); nothing without a direction or
    /// without a character that is not blank.
    void S_Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m);
    /// A dimension: its line, and its text at (tx1, ty1) in the direction
    /// (tx2, ty2); a blank text becomes the line's length. Nothing when the
    /// line's ends coincide or the text has no direction.
    void S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
               double ty2, std::u16string_view m);
    /// A two-point solid "sl"; nothing when the points coincide.
    void S_Solid2(double x1, double y1, double x2, double y2);
    /// A three-point solid "sl"; nothing when two points coincide.
    void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
    /// A four-point solid "sl"; with coinciding corners a three-point solid
    /// or nothing.
    void S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
    /// A circular solid "sc"; nothing without radius and ratio, or with a
    /// code other than -1, 0, 5, 100.
    void S_SolidC(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    /// A circular solid "se"; nothing without radius and ratio, or with a
    /// code other than 0, 100.
    void S_SolidD(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    /// A ring solid "so"; nothing unless 0 < ri < r and the ratio is not 0.
    void S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                  double ri);
    /// A ring solid "sg"; nothing unless 0 < ri < r and the ratio is not 0.
    void S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                  double ri);
    //@}

    /// @name Appenders: attribute setters
    /// They change the attributes in force (and the writer's record of them)
    /// without writing anything; the entities appended next take them.
    //@{
    /// Layer group, as given.
    void A_LGrp(int lgrp);
    /// Layer, as given.
    void A_Lay(int lay);
    /// Line colour; `mode` 1 maps a list position (outside the list: current).
    void A_Col(int col, int mode);
    /// Line type; `mode` 1 maps a list position (outside the list: current).
    void A_Ltp(int ltp, int mode);
    /// Line width; -1 is the host's current one, one outside 0..30000 becomes 0.
    void A_Wid(int wid);
    /// Text style; a number outside 0..10 is the host's current style.
    void A_Mjs(int mjs, double mw, double mh, double md, int col, int mode);
    /// Text base point; one outside 0..8 becomes 0.
    void A_Mbs(int mbs);
    /// Font; an empty name or "<>" is the host's current font.
    void A_Font(std::u16string_view fnt);
    /// Point colour; `mode` 1 maps a list position.
    void A_PCol(int col, int mode);
    /// Solid colour value; one outside 0..0xFFFFFF becomes 0.
    void A_SCol(int col);
    /// Solid colour from red, green, blue; a part outside 0..255 becomes 0.
    void A_SColRGB(int r, int g, int b);
    /// Attribute bits 1, 2, 4, 8, 16; 8 only without 16, other bits dropped.
    void A_Attr(int att);
    //@}

    /// @name Appenders: entities
    /// Add entities to the drawing without the exchange file, refusing
    /// exactly what the entity commands refuse (degenerate figures, values
    /// that are not finite numbers), so that S_EntAll writes every stored one. The overloads with
    /// `at` give the stored entity exactly those attributes. An attribute or a text may be one of
    /// the object's own (EntText[k].st, EntLine[k].att): it is copied before the arrays grow.
    //@{
    /// A line; refused when its ends coincide.
    void A_Line(double ax1, double ay1, double ax2, double ay2);
    /// A point, in the point colour.
    void A_Ten(double ax, double ay);
    /// A mark; a code outside -7..11 becomes -3, a size of 0 becomes 1.
    void A_Mark(double ax, double ay, double abai, double aang, int acod);
    /// A circle; refused without a positive radius.
    void A_Circle(double ax, double ay, double ar);
    /// An arc; refused without a radius, a ratio of 0 becomes 1.
    void A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka);
    /// A text in the style in force; refused without a direction or without
    /// a character that is not blank; a kind outside 0..9 becomes 0.
    void A_Text(int ano, double ax1, double ay1, double ax2, double ay2, std::u16string_view am);
    /// A dimension; refused when the line's ends coincide or the text has no
    /// direction; a blank text becomes the line's length.
    void A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
               double ty2, std::u16string_view m);
    /// A two-point solid; refused when the points coincide.
    void A_Solid2(double ax1, double ay1, double ax2, double ay2);
    /// A three-point solid; refused when two points coincide.
    void A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
    /// A four-point solid; with coinciding corners a three-point solid or nothing.
    void A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                  double ax4, double ay4);
    /// A circular solid "sc"; refused without radius and ratio or with a
    /// code other than -1, 0, 5, 100.
    void A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  int acod);
    /// A circular solid "se"; refused without radius and ratio or with a
    /// code other than 0, 100.
    void A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  int acod);
    /// A ring solid "so"; refused unless 0 < ri < r and the ratio is not 0.
    void A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  double ari);
    /// A ring solid "sg"; refused unless 0 < ri < r and the ratio is not 0.
    void A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                  double ari);
    /// A line with the attributes `at`.
    void A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
    /// A point with the attributes `at`.
    void A_Ten(const TJwwEntAttr& at, double ax, double ay);
    /// A mark with the attributes `at`.
    void A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang, int acod);
    /// A circle with the attributes `at`.
    void A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar);
    /// An arc with the attributes `at`.
    void A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
               double ah, double aka);
    /// A text with the attributes `at`.
    void A_Text(const TJwwEntAttr& at, int ano, double ax1, double ay1, double ax2, double ay2,
                std::u16string_view am);
    /// A dimension with the attributes `at` on it and its line; its text
    /// keeps a numbered style's colour.
    void A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2, double tx1,
               double ty1, double tx2, double ty2, std::u16string_view m);
    /// A two-point solid with the attributes `at`.
    void A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
    /// A three-point solid with the attributes `at`.
    void A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                  double ay3);
    /// A four-point solid (or the three-point solid it becomes) with the attributes `at`.
    void A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3,
                  double ay3, double ax4, double ay4);
    /// A circular solid "sc" with the attributes `at`.
    void A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, int acod);
    /// A circular solid "se" with the attributes `at`.
    void A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, int acod);
    /// A ring solid "so" with the attributes `at`.
    void A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, double ari);
    /// A ring solid "sg" with the attributes `at`.
    void A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada, double ari);
    //@}

    /// @name Whole-drawing output
    /// a1..a8 replace layer group, layer, line colour, line type, width, text
    /// colour, base point and solid colour value for every entity (-1, or a
    /// layer outside 0..15, keeps each entity's own). Block insertions are
    /// never written. The Escape key held down discards the whole buffer.
    //@{
    /// Writes every stored entity in stored order, each with the attribute
    /// lines it needs.
    void S_EntAll(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8);
    /// The same, with curve groups last, each framed by "pl" and "#".
    void S_EntAllp(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8);
    //@}

    /// Colour value of a host colour code (red in the lowest byte); 0 for codes
    /// without a fixed colour.
    static int SxfColorRGB(int col);

private:
    // The command writer: it builds the lines and keeps what it wrote last
    // (exchange/command_writer.h), appending to t_Mem.
    std::unique_ptr<mivo::CommandWriter> writer_;
    // The attribute state that the reader, the appenders and, after S_Init,
    // the writer use in turn: the writer's own.
    mivo::AttributeState& w_;

    // The reader (reader.cpp): one record per line.
    void ReadLines(mivo::LineReader& reader);
    void ReadTempLine(std::u16string_view line, mivo::LineTokens& tokens);
    void ReadSolid(const std::vector<std::u16string>& t, int n);
    void ReadLineRecord(double x1, double y1, double x2, double y2);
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
    /// @name The drawing as read
    //@{
    bool MojiCode;                        ///< the file began with the UTF-8 byte-order mark
    double Jikukaku;                      ///< axis angle "hk"
    std::u16string ZumenFile;             ///< drawing file name "file="
    std::array<double, 16> LGrpScale;     ///< scale of each layer group "hs"
    double ZumenXsize;                    ///< paper width "hzs", mm
    double ZumenYsize;                    ///< paper height "hzs", mm
    std::array<TJwwMojisyu, 11> Mojisyu;  ///< text styles 1..10 "hcw", "hch", "hcd", "hcc"
    std::array<int, 357> RGB{};           ///< colour values 1..356 "hrgb"; kept by DataInit
    bool Zusun;                           ///< drawing-size flag "bz"
    double AreaX1;                        ///< drawing area "hn": first corner x
    double AreaY1;                        ///< drawing area: first corner y
    double AreaX2;                        ///< drawing area: second corner x
    double AreaY2;                        ///< drawing area: second corner y
    int CurLGrp;                          ///< the host's current layer group
    int CurLay;                           ///< the host's current layer
    int CurCol;                           ///< the host's current line colour
    int CurLtp;                           ///< the host's current line type
    int CurWid;                           ///< the host's current line width
    int CurMjs;                           ///< the host's current text style
    double CurMjsW;                       ///< current free style: character width
    double CurMjsH;                       ///< current free style: character height
    double CurMjsD;                       ///< current free style: spacing
    int CurMjsC;                          ///< current free style: colour
    std::u16string CurFont;               ///< the host's current font
    std::vector<TJwwIndPoint> IPoints;    ///< indicated points "hp": 100 slots, 1..99 used
    int IPointN;                ///< "hp" records accepted (a repeated number counts again)
    bool WidF;                  ///< the host's file gave a line width
    std::vector<int> LGrpStat;  ///< state of each layer group
    std::vector<std::u16string> LGrpName;  ///< name of each layer group
    std::vector<int> LayStat;              ///< state of each layer, group * 16 + layer
    std::vector<std::u16string> LayName;   ///< name of each layer, group * 16 + layer
    //@}

    /// @name Entities: each array with its count
    //@{
    int EntN;                         ///< entries of the order list
    JwwArray<TJwwEntNo> EntNo;        ///< the order list: kind and index of each entity as stored
    int EntLineN;                     ///< lines
    JwwArray<TJwwEntLine> EntLine;    ///< lines (kind 1)
    TJwwEntLine EntSunLine;           ///< the line of the dimension being read
    int EntCircN;                     ///< circles
    JwwArray<TJwwEntCircle> EntCirc;  ///< circles (kind 2)
    int EntArcN;                      ///< arcs
    JwwArray<TJwwEntArc> EntArc;      ///< arcs and ellipses (kind 3)
    int EntTextN;                     ///< texts
    JwwArray<TJwwEntText> EntText;    ///< texts (kind 4)
    int EntPntN;                      ///< points
    JwwArray<TJwwEntPnt> EntPnt;      ///< points (kind 5)
    int EntMarkN;                     ///< marks
    JwwArray<TJwwEntMark> EntMark;    ///< marks (kind 6)
    int EntDimN;                      ///< dimensions
    JwwArray<TJwwEntDim> EntDim;      ///< dimensions (kind 7)
    int EntBlkN;                      ///< block insertions
    JwwArray<TJwwEntBlk> EntBlk;      ///< block insertions (kind 8)
    int EntSld2N;                     ///< two-point solids
    JwwArray<TJwwEntSld2> EntSld2;    ///< two-point solids (kind 9)
    int EntSld3N;                     ///< three-point solids
    JwwArray<TJwwEntSld3> EntSld3;    ///< three-point solids (kind 10)
    int EntSld4N;                     ///< four-point solids
    JwwArray<TJwwEntSld4> EntSld4;    ///< four-point solids (kind 11)
    int EntSldCN;                     ///< circular solids "sc"
    JwwArray<TJwwEntSldC> EntSldC;    ///< circular solids "sc" (kind 12)
    int EntSldEN;                     ///< circular solids "se"
    JwwArray<TJwwEntSldC> EntSldE;    ///< circular solids "se" (kind 13)
    int EntSldON;                     ///< ring solids "so"
    JwwArray<TJwwEntSldD> EntSldO;    ///< ring solids "so" (kind 14)
    int EntSldGN;                     ///< ring solids "sg"
    JwwArray<TJwwEntSldD> EntSldG;    ///< ring solids "sg" (kind 15)
    //@}

    /// @name Output
    //@{
    int t_MemN;                      ///< lines in the output buffer
    mivo::TextArray t_Mem;           ///< the output buffer: lines 0 .. t_MemN - 1
    int t_PLineN;                    ///< segments collected by S_PLineSet
    std::vector<TJwwPLine> t_PLine;  ///< the collected segments
    int aCol;                        ///< colour value of the colour an appender set last
    int aSCol;                       ///< solid colour value an appender set last
    //@}
};
