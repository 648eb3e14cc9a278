// The Windows dialog's layout: every caption fits its control at the usual
// display scalings, with the fonts the system substitutes.
#include "app/dialog/dialog_win32.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

TEST(Win32Dialog, CaptionsFitAtEveryScaling) {
    for (int dpi : {96, 120, 144, 168, 192}) {
        std::string clipped;
        for (const auto& c : Win32ClippedCaptions(dpi)) clipped += U8(c) + " ";
        EXPECT_EQ(clipped, "") << dpi << " dpi";
    }
}
