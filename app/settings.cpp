/*
 * Turns the user's choices into text files with one value per line and back. Position is the only
 * key: a value is known by its line index, so each reader and its writer must keep the same order.
 * The readers start from the structs' defaults and overwrite what the file supplies, then tell the
 * caller through Report whether a failed read hid an existing file. Callers need that flag before
 * writing, because the returned defaults look like real choices.
 */
#include "app/settings.h"

#include "util/text.h"
#include "util/textfile.h"

namespace {

// Nothing read, yet something is there.
void Report(bool read, const std::filesystem::path& file, bool* unreadable) {
    // The status of the link itself is taken, so a link whose target is gone still counts as
    // present; the error code keeps a failed query from throwing.
    std::error_code ec;
    if (unreadable)
        *unreadable = !read && std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

Settings ReadSettings(const std::filesystem::path& datFile, bool* unreadable) {
    Settings s;
    auto lines = mivo::ReadLeadingLines(datFile, 12);
    Report(bool(lines), datFile, unreadable);
    if (!lines) return s;
    auto& d = s.draw;
    // These two arrays fix the line order that WriteSettings repeats: indices 0 to 7 are integers,
    // 8 to 10 flags, 11 the fill colour. Index 9, for example, lands in bools[1], chk2.
    int* ints[] = {&s.left, &s.top, &d.col1, &d.ltp1, &d.wid1, &d.col2, &d.ltp2, &d.wid2};
    bool* bools[] = {&d.chk1, &d.chk2, &d.chk3};
    // A file of three lines sets left, top and col1 and leaves the rest at their defaults.
    for (size_t k = 0; k < lines->size(); ++k) {
        const std::u16string& line = (*lines)[k];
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
    std::string bytes = mivo::EncodeLines(lines, true);
    return mivo::FileHolds(datFile, bytes) || mivo::WriteFileReplacing(datFile, bytes);
}

std::vector<std::u16string> ReadAttributeList(const std::filesystem::path& file, bool* unreadable) {
    auto lines = mivo::ReadTextLines(file);
    Report(bool(lines), file, unreadable);
    return lines ? std::move(lines->lines) : std::vector<std::u16string>{};
}

bool WriteAttributeList(const std::filesystem::path& file,
                        const std::vector<std::u16string>& items) {
    return mivo::WriteFileReplacing(file, mivo::EncodeLines(items, true));
}

TableSettings ReadTableSettings(const std::filesystem::path& tblFile, bool* unreadable) {
    TableSettings t;
    auto lines = mivo::ReadLeadingLines(tblFile, 6);
    Report(bool(lines), tblFile, unreadable);
    if (!lines) return t;
    // Prefilled so that a line the file lacks keeps its default; without a sixth line,
    // largeHeights becomes false.
    int values[6] = {t.kind, t.decimals, t.rounding, t.ltp, int(t.figures), 0};
    for (size_t k = 0; k < lines->size(); ++k) values[k] = TextToInt((*lines)[k]);
    // A value outside its choices means the default, as an unreadable file does.
    if (values[0] >= 0 && values[0] <= 3) t.kind = values[0];
    if (values[1] == 2 || values[1] == 3) t.decimals = values[1];
    if (values[2] >= 0 && values[2] <= 2) t.rounding = values[2];
    t.ltp = values[3];
    if (values[4] >= 0 && values[4] <= 2) t.figures = Figures(values[4]);
    t.largeHeights = values[5] == 1;
    return t;
}

bool WriteTableSettings(const std::filesystem::path& tblFile, const TableSettings& t) {
    return mivo::WriteFileReplacing(
        tblFile, mivo::EncodeLines({IntToText(t.kind), IntToText(t.decimals), IntToText(t.rounding),
                                    IntToText(t.ltp), IntToText(int(t.figures)),
                                    IntToText(t.largeHeights ? 1 : 0)},
                                   true));
}
