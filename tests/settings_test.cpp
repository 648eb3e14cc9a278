/*
 * Pins down the bytes of the settings file and the attribute list by writing files in a temporary
 * folder, reading them back and comparing. The settings are twelve lines known only by their
 * position, so a value's line number decides which field it fills. Reading falls back to defaults
 * where a file or its later lines are absent, while writing produces UTF-8 with a byte-order mark
 * and CR LF line ends.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/test_util.h"

namespace {
const std::string kBom = "\xEF\xBB\xBF";
}

TEST(SettingsFile, DefaultsAndRoundTrip) {
    TempDir dir;
    Settings s = ReadSettings(dir / "mivo.dat");  // no file: defaults
    EXPECT_EQ(s.left, 50);
    EXPECT_EQ(s.draw.wid1, -1);
    EXPECT_EQ(s.draw.scol, 12632256);
    ASSERT_TRUE(WriteSettings(dir / "mivo.dat", s));
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"),
              kBom + "50\r\n50\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n");
}

TEST(SettingsFile, LineConversions) {
    TempDir dir;
    auto read = [&](const std::string& bytes) {
        WriteBytes(dir / "mivo.dat", bytes);
        return ReadSettings(dir / "mivo.dat");
    };
    // Lines that are absent keep their defaults: three lines set left, top and col1, and the rest
    // stay as they were.
    Settings s = read("100\r\n200\r\n5\r\n");
    EXPECT_EQ(s.left, 100);
    EXPECT_EQ(s.top, 200);
    EXPECT_EQ(s.draw.col1, 5);
    EXPECT_EQ(s.draw.wid1, -1);
    EXPECT_EQ(s.draw.scol, 12632256);

    EXPECT_EQ(read("\r\n").left, 0);  // present but empty: 0, not the default
    EXPECT_EQ(read(" 5\r\n").left, 5);
    // A trailing space spoils the whole number, while the leading one above is accepted.
    EXPECT_EQ(read("5 \r\n").left, 0);
    // Eight filler lines put the word on the ninth, where chk1 is read. A bare line feed ends a
    // line here too.
    for (std::string yes : {"TRUE", "true", "on", "○"})
        EXPECT_TRUE(read(kBom + "0\n0\n0\n0\n0\n0\n0\n0\n" + yes + "\n").draw.chk1) << yes;
    for (std::string no : {"yes", "2", ""})
        EXPECT_FALSE(read("0\n0\n0\n0\n0\n0\n0\n0\n" + no + "\n").draw.chk1) << no;

    std::string lines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1\r\n0\r\n1\r\n255\r\n";
    Settings a = read(kBom + lines + "9\r\n9\r\n");  // lines after the twelfth are ignored
    Settings b = read(lines);                        // no byte-order mark
    // The same text as UTF-16 in the machine's byte order, led by its own mark; the size is
    // doubled because the reader is given bytes.
    std::u16string u16 = u"\uFEFF" + U16(lines);
    Settings c = read(std::string(reinterpret_cast<const char*>(u16.data()), u16.size() * 2));
    for (const Settings* x : {&a, &b, &c}) {
        EXPECT_EQ(x->draw.wid2, 8);
        EXPECT_TRUE(x->draw.chk3);
        EXPECT_EQ(x->draw.scol, 255);
    }
    ASSERT_TRUE(WriteSettings(dir / "mivo.dat", a));
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"), kBom + lines);
}

TEST(SettingsFile, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    WriteBytes(dir / "mivo.dat", "7\r\n");
    MakeReadOnly(dir / "mivo.dat");
    // The default settings would begin with 50, so any write that got through would show in the
    // comparison below.
    EXPECT_FALSE(WriteSettings(dir / "mivo.dat", Settings{}));
    EXPECT_EQ(ReadBytes(dir / "mivo.dat"), "7\r\n");
}

TEST(AttributeList, ReadAndWrite) {
    TempDir dir;
    EXPECT_TRUE(ReadAttributeList(dir / "mivo.lst").empty());
    // The last line has no line end yet must count, and the blank line is an item of its own.
    // Writing the items back ends the last one with CR LF as well.
    WriteBytes(dir / "mivo.lst", "C=0 L=0 W=\r\n\r\nC=12 L=3 W=25");
    auto items = ReadAttributeList(dir / "mivo.lst");
    EXPECT_EQ(items, (std::vector<std::u16string>{u"C=0 L=0 W=", u"", u"C=12 L=3 W=25"}));
    ASSERT_TRUE(WriteAttributeList(dir / "mivo.lst", {}));
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom);
    ASSERT_TRUE(WriteAttributeList(dir / "mivo.lst", items));
    EXPECT_EQ(ReadBytes(dir / "mivo.lst"), kBom + "C=0 L=0 W=\r\n\r\nC=12 L=3 W=25\r\n");
}

// A hand-edited file of any size costs what twelve lines cost: what follows
// them is never read, and an overlong line is not held whole.
TEST(SettingsFile, HugeFilesReadOnlyWhatIsUsed) {
    TempDir dir;
    const std::string lines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1\r\n0\r\n1\r\n255\r\n";
    // 20 << 20 is 20,971,520 line feeds, that many empty lines after the twelfth.
    WriteBytes(dir / "mivo.dat", lines + std::string(20 << 20, '\n'));
    Settings s = ReadSettings(dir / "mivo.dat");
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.draw.scol, 255);
    // The long second line must be skipped up to its end and still count as one line, or the 3
    // would not reach col1.
    WriteBytes(dir / "mivo.dat", "1\r\n" + std::string(20 << 20, '7') + "\r\n3\r\n");
    s = ReadSettings(dir / "mivo.dat");
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.top, 0);  // far too long for a number
    EXPECT_EQ(s.draw.col1, 3);
}

#ifndef _WIN32
// Only regular files are read: a pipe in a file's place must not block.
TEST(SettingsFile, PipesReadAsMissing) {
    TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "mivo.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "mivo.lst").c_str(), 0600), 0);
    EXPECT_EQ(ReadSettings(dir / "mivo.dat").left, 50);
    EXPECT_TRUE(ReadAttributeList(dir / "mivo.lst").empty());
}
#endif
