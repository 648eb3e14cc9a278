// The settings-file and attribute-list readers on arbitrary bytes. What must
// hold: whatever was read is written back as twelve well-formed lines that
// read back as the same values, and the list's items come back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "util/textfile.h"

#define CHECK(c) \
    if (!(c)) std::abort()

namespace {
std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
        auto d = base / ("mivo-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = Folder() / "mivo.dat";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    Settings s = ReadSettings(file);
    CHECK(WriteSettings(file, s));
    auto lines = mivo::ReadTextLines(file);
    CHECK(lines && lines->lines.size() == 12 && lines->encoding == TextEncoding::Utf8Bom);
    Settings again = ReadSettings(file);
    CHECK(again.left == s.left && again.top == s.top && again.draw.col1 == s.draw.col1 &&
          again.draw.wid2 == s.draw.wid2 && again.draw.chk3 == s.draw.chk3 &&
          again.draw.scol == s.draw.scol);

    auto items = ReadAttributeList(file);
    CHECK(WriteAttributeList(Folder() / "mivo.lst", items));
    auto back = ReadAttributeList(Folder() / "mivo.lst");
    // The items read back as they were; a lone surrogate, which UTF-8 cannot
    // hold, comes back as U+FFFD.
    for (auto& item : items)
        for (size_t k = 0; k < item.size(); ++k) {
            char16_t u = item[k];
            bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
            if (high && k + 1 < item.size() && item[k + 1] >= 0xDC00 && item[k + 1] <= 0xDFFF) {
                ++k;
            } else if (high || low) {
                item[k] = 0xFFFD;
            }
        }
    CHECK(back == items);
    return 0;
}
