#include "app/settings.h"

#include "util/platform.h"
#include "util/text.h"
#include "util/textfile.h"

Settings ReadSettings(const std::filesystem::path& datFile) {
    Settings s;
    if (!TextFileExists(datFile)) return s;
    auto file = ReadTextLines(datFile);
    if (!file) return s;
    auto& d = s.draw;
    int* ints[] = {&s.left, &s.top, &d.col1, &d.ltp1, &d.wid1, &d.col2, &d.ltp2, &d.wid2};
    bool* bools[] = {&d.chk1, &d.chk2, &d.chk3};
    const auto& lines = file->lines;
    for (size_t k = 0; k < lines.size() && k < 12; ++k) {
        if (k < 8) {
            *ints[k] = TextToInt(lines[k]);
        } else if (k < 11) {
            *bools[k - 8] = TextToBool(lines[k]);
        } else {
            d.scol = TextToInt(lines[k]);
        }
    }
    return s;
}

bool WriteSettings(const std::filesystem::path& datFile, const Settings& s) {
    const auto& d = s.draw;
    std::vector<std::u16string> lines = {
        IntToText(s.left),  IntToText(s.top),   IntToText(d.col1),  IntToText(d.ltp1),
        IntToText(d.wid1),  IntToText(d.col2),  IntToText(d.ltp2),  IntToText(d.wid2),
        BoolToText(d.chk1), BoolToText(d.chk2), BoolToText(d.chk3), IntToText(d.scol),
    };
    // A run rewrites the values it read: when the file already holds them,
    // replacing it would only cost the disk a synchronous flush.
    std::string bytes = EncodeLines(lines, true);
    return FileHolds(datFile, bytes) || WriteFileReplacing(datFile, bytes);
}

std::vector<std::u16string> ReadAttributeList(const std::filesystem::path& file) {
    auto lines = ReadTextLines(file);
    return lines ? std::move(lines->lines) : std::vector<std::u16string>{};
}

bool WriteAttributeList(const std::filesystem::path& file,
                        const std::vector<std::u16string>& items) {
    return WriteFileReplacing(file, EncodeLines(items, true));
}
