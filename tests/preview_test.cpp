// The preview draws what the host would draw; the host stand-in plays the
// host end to end.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>

#include "tests/test_util.h"

namespace {

const std::string kSquareOut =
    "lc1\r\nlt1\r\n0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\n0 10 10 0\r\npn1\r\n"
    "pt 3.33333333333333 3.33333333333333 1 0 -4\r\npt 6.66666666666667 6.66666666666667 1 0 -4\r\n"
    "pt 5 5 1 0 -6\r\ncn\"$\r\ncn1\r\ncc0\r\nch 5 5 1 0 \"100.0000mm^u2\r\n";

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        if (::pclose(p) != 0) out += "<failed>";
    }
    return out;
}

// Something is drawn within two pixels of (x, y).
bool Inked(const QImage& img, double x, double y) {
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            if (QColor(img.pixel(int(x) + dx, int(y) + dy)) != QColor(Qt::white)) return true;
    return false;
}

}  // namespace

TEST(Preview, DrawsTheSquare) {
    TempDir dir;
    WriteBytes(dir / "out.txt", kSquareOut);
    std::string png = (dir / "out.png").string(), svg = (dir / "out.svg").string();
    ASSERT_EQ(Shell(MIVO_PREVIEW " " + (dir / "out.txt").string() + " " + png + " " + svg +
                    " 2>/dev/null"),
              "");
    QImage img(QString::fromStdString(png));
    ASSERT_EQ(img.size(), QSize(1024, 768));
    // The square of side 10 fills 688 pixels: x from 168, y from 728 upward.
    auto px = [](double x) { return 168 + x * 68.8; };
    auto py = [](double y) { return 728 - y * 68.8; };
    EXPECT_TRUE(Inked(img, px(5), py(0)));                // bottom edge
    EXPECT_TRUE(Inked(img, px(10), py(2)));               // right edge
    EXPECT_TRUE(Inked(img, px(3), py(10)));               // top edge
    EXPECT_TRUE(Inked(img, px(0), py(8)));                // left edge
    EXPECT_TRUE(Inked(img, px(2), py(8)));                // the dividing line
    EXPECT_FALSE(Inked(img, px(2), py(2)));               // inside, off every line
    EXPECT_TRUE(Inked(img, px(10.0 / 3), py(10.0 / 3)));  // a triangle's centroid mark
    EXPECT_TRUE(Inked(img, px(5) + 6, py(5)));            // the polygon's centroid circle
    int text = 0;  // the area text, to the right of its anchor
    for (int x = int(px(5)) + 12; x < 1000; x += 3)
        for (int y = int(py(5)) - 60; y < int(py(5)); y += 3) text += Inked(img, x, y);
    EXPECT_GT(text, 50);
    EXPECT_NE(ReadBytes(svg).find("<svg"), std::string::npos);
}

// An arc by the record's convention: the circle of radius 4 about (5, 5),
// from 0° to 180° counter-clockwise, its own y axis scaled by 0.5, turned by
// 90°: the left half of an upright ellipse 2 wide and 4 high.
TEST(Preview, DrawsArcsByTheRecordsConvention) {
    TempDir dir;
    WriteBytes(dir / "out.txt",
               "0 0 10 0\r\n10 0 10 10\r\n10 10 0 10\r\n0 10 0 0\r\nci 5 5 4 0 180 0.5 90\r\n");
    const std::string png = (dir / "out.png").string();
    ASSERT_EQ(Shell(MIVO_PREVIEW " " + (dir / "out.txt").string() + " " + png + " 2>/dev/null"),
              "");
    QImage img(QString::fromStdString(png));
    // The square's sides, found on the picture's middle row and column, give the scale.
    int left = 0, right = img.width() - 1, top = 0, bottom = img.height() - 1;
    auto ink = [&](int x, int y) { return QColor(img.pixel(x, y)) != QColor(Qt::white); };
    while (left < right && !ink(left, img.height() / 2)) ++left;
    while (right > left && !ink(right, img.height() / 2)) --right;
    while (top < bottom && !ink(img.width() / 2 + 100, top)) ++top;
    while (bottom > top && !ink(img.width() / 2 + 100, bottom)) --bottom;
    auto px = [&](double x) { return left + x * (right - left) / 10; };
    auto py = [&](double y) { return bottom - y * (bottom - top) / 10; };
    EXPECT_TRUE(Inked(img, px(3), py(5)));  // the middle of the arc
    EXPECT_TRUE(Inked(img, px(5 - 2 * std::sin(0.5)), py(5 + 4 * std::cos(0.5))));
    EXPECT_FALSE(Inked(img, px(7), py(5)));  // not the right half
    EXPECT_FALSE(Inked(img, px(1), py(5)));  // nor the circle it was flattened from
}

TEST(Preview, MessageBanner) {
    TempDir dir;
    WriteBytes(dir / "out.txt", "\xEF\xBB\xBFh#最低３点以上指定して下さい。\r\n");
    std::string png = (dir / "out.png").string();
    ASSERT_EQ(Shell(MIVO_PREVIEW " " + (dir / "out.txt").string() + " " + png + " 2>/dev/null"),
              "");
    QImage img(QString::fromStdString(png));
    EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(255, 243, 205));
    int ink = 0;
    for (int x = 12; x < 300; ++x) ink += QColor(img.pixel(x, 22)) != QColor(255, 243, 205);
    EXPECT_GT(ink, 10);  // the message's characters
    EXPECT_EQ(QColor(img.pixel(500, 500)), QColor(Qt::white));
}

TEST(HostStandIn, GivesTheCommandLinesOfTheEndToEndRun) {
    TempDir dir;
    WriteBytes(dir / "square.txt", "0 0\n10 0\n10 10\n0 10\n");
    std::string out = Shell(
        "python3 " MIVO_SOURCE_DIR "/tools/host_standin.py " + (dir / "square.txt").string() +
        " --scale 1 --build " MIVO_BUILD_ROOT " --work " + (dir / "w").string() + " 2>/dev/null");
    std::string expected = kSquareOut;
    for (size_t p; (p = expected.find('\r')) != std::string::npos;) expected.erase(p, 1);
    // The stand-in writes the host's current text settings, which the area text takes.
    expected.replace(expected.find("cn\"$\ncn1\n"), 9, "cn\"$ＭＳ ゴシック\ncn0 3 3 0 1\n");
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_NE(out.find("picture: " + (dir / "w" / "result.png").string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "w" / "result.png"));
}
