// Test access to TJGdata's private attribute state and line parser.
#pragma once

#include "exchange/JwwGaibu.h"

// The members are static and take the object as an argument, so a test can look at the state
// between two calls without deriving from TJGdata. Private members are reachable only while
// TJGdata names this struct as a friend, so the name must match there. ReadLine is the one member
// that changes the object; it feeds a single line straight to the parser.
struct TJGdataAccess {
    static void ReadLine(TJGdata& jg, std::u16string_view line) { jg.ReadTempLine(line); }
    static int MapColCode(const TJGdata& jg, int c) { return jg.MapColCode(c); }
    static int MapLtpCode(const TJGdata& jg, int c) { return jg.MapLtpCode(c); }
    // Returns a reference into the object: it must not outlive jg, and it shows later changes of
    // the font.
    static const std::u16string& w_Font(const TJGdata& jg) { return jg.w_Font; }
    static int w_LGrp(const TJGdata& jg) { return jg.w_LGrp; }
    static int w_Mbs(const TJGdata& jg) { return jg.w_Mbs; }
    static int w_Col(const TJGdata& jg) { return jg.w_Col; }
    static int w_SlCol(const TJGdata& jg) { return jg.w_SlCol; }
    static int w_Attr(const TJGdata& jg) { return jg.w_Attr; }
    static int w_IPNo(const TJGdata& jg) { return jg.w_IPNo; }
    static int w_PtCol(const TJGdata& jg) { return jg.w_PtCol; }
    static int w_Wid(const TJGdata& jg) { return jg.w_Wid; }
    static int w_Mjs(const TJGdata& jg) { return jg.w_Mjs; }
    static double w_MjsW(const TJGdata& jg) { return jg.w_MjsW; }
    static int w_MjsC(const TJGdata& jg) { return jg.w_MjsC; }
    static int w_Ltp(const TJGdata& jg) { return jg.w_Ltp; }
    static int w_Lay(const TJGdata& jg) { return jg.w_Lay; }
};
