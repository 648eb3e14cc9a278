// Every shared polygon in every mode file gives exactly the output recorded
// in tests/data/polygons/outputs.txt: the number of lines and a digest of
// their bytes. Any change to the chain, the ring, the simplicity verdict, the
// ears or the emitted lines shows here. With MIVO_RECORD_OUTPUTS=1 the test
// writes the file instead (only for a deliberate change of the output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "tests/test_util.h"
#include "util/platform.h"

namespace {

const std::filesystem::path kFolder = MIVO_TEST_DATA "/polygons";
const std::filesystem::path kRecord = kFolder / "outputs.txt";

struct Recorded {
    std::string file;  // the mode file, relative to the folder
    int lines = 0;
    std::string digest;
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.file; }

// FNV-1a over the lines as the file would hold them in UTF-8. The area text
// is taken in the C locale's number format: the regional separators are the
// user's, not the geometry's.
std::string Digest(const TJGdata& jg) {
    const mivo::NumberSeparators sep = mivo::RegionalSeparators();
    uint64_t h = 1469598103934665603ull;
    for (int k = 0; k < jg.t_MemN; ++k) {
        std::u16string line(jg.t_Mem[size_t(k)]);
        if (line.find(u"mm^u2") != std::u16string::npos) {
            if (sep.thousands) std::erase(line, sep.thousands);
            std::replace(line.begin(), line.end(), sep.decimal, u'.');
        }
        for (unsigned char c : U8(line) + "\r\n") h = (h ^ c) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

Recorded Measure(const std::string& file) {
    TJGdata jg;
    EXPECT_TRUE(jg.OpenTempFile(kFolder / file));
    jg.S_Init();
    if (file.find(".mode1.") != std::string::npos) {
        MeasurePoints(jg, {});
    } else {
        MeasureLines(jg, {});
    }
    return {file, jg.t_MemN, Digest(jg)};
}

std::vector<std::string> ModeFiles() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(kFolder)) {
        std::string name = e.path().filename().string();
        if (name.find(".mode") != std::string::npos && e.path().extension() == ".txt")
            files.push_back(e.path().lexically_relative(kFolder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Recorded> ReadRecord() {
    std::vector<Recorded> out;
    std::ifstream in(kRecord);
    Recorded r;
    while (in >> r.file >> r.lines >> r.digest) out.push_back(r);
    return out;
}

class PolygonOutput : public ::testing::TestWithParam<Recorded> {};

}  // namespace

TEST_P(PolygonOutput, AsRecorded) {
    const Recorded& want = GetParam();
    Recorded got = Measure(want.file);
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_EQ(got.digest, want.digest);
}

INSTANTIATE_TEST_SUITE_P(Shared, PolygonOutput, ::testing::ValuesIn(ReadRecord()),
                         [](const ::testing::TestParamInfo<Recorded>& param) {
                             std::string name = param.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(PolygonOutputs, EveryModeFileIsRecorded) {
    std::vector<std::string> recorded;
    for (const auto& r : ReadRecord()) recorded.push_back(r.file);
    if (const char* record = std::getenv("MIVO_RECORD_OUTPUTS"); record && *record == '1') {
        std::ofstream out(kRecord, std::ios::binary);
        for (const auto& file : ModeFiles()) {
            Recorded r = Measure(file);
            out << r.file << ' ' << r.lines << ' ' << r.digest << '\n';
        }
        GTEST_SKIP() << "recorded " << kRecord;
    }
    EXPECT_EQ(recorded, ModeFiles());
}
