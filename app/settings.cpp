#include "app/settings.h"

#include "util/platform.h"
#include "util/text.h"
#include "util/textfile.h"

Settings ReadSettings(const std::filesystem::path& datFile) {
    Settings s;
    auto reader = LineReader::Open(datFile);  // regular files only: never a pipe
    if (!reader) return s;
    // Only the first twelve lines count, and no number text comes near this
    // length: a huge hand-edited file costs no more than a small one.
    reader->LimitLineLength(65536);
    auto& d = s.draw;
    int* ints[] = {&s.left, &s.top, &d.col1, &d.ltp1, &d.wid1, &d.col2, &d.ltp2, &d.wid2};
    bool* bools[] = {&d.chk1, &d.chk2, &d.chk3};
    std::u16string line;
    for (size_t k = 0; k < 12 && reader->Next(line); ++k) {
        if (k < 8) {
            *ints[k] = TextToInt(line);
        } else if (k < 11) {
            *bools[k - 8] = TextToBool(line);
        } else {
            d.scol = TextToInt(line);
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
