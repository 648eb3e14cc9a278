// total_length: writes the total length of the selected lines as a text at the
// start of the first one. The host starts it after writing JWC_TEMP.TXT beside
// it; the file's content is then replaced with the commands to draw.
#include <exchange/JwwGaibu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::u16string Ascii(const char* s) {
    std::u16string out;
    while (*s) out += char16_t(static_cast<unsigned char>(*s++));
    return out;
}

}  // namespace

int main() try {
    const auto file = TJGdata::DefaultTempFile();
    TJGdata jg;
    jg.OpenTempFile(file);  // a missing or malformed file reads as an empty selection
    jg.S_Init();            // the writer starts from the host's attributes

    if (jg.EntLineN == 0) {
        jg.S_Comment(u"Select lines first.");  // the host shows it as a message
    } else {
        double total = 0;
        for (int i = 0; i < jg.EntLineN; ++i) {
            const TJwwEntLine& l = jg.EntLine[size_t(i)];
            total += std::hypot(l.x2 - l.x1, l.y2 - l.y1);
        }
        char text[64];
        std::snprintf(text, sizeof text, "L = %.3f", total);
        const TJwwEntLine& first = jg.EntLine[0];
        // Text style, font and layer as the host's current ones.
        jg.S_Mjs(jg.CurMjs, jg.CurMjsW, jg.CurMjsH, jg.CurMjsD, jg.CurMjsC, 0);
        jg.S_Text(0, first.x1, first.y1, 1, 0, Ascii(text));
    }
    // Replaces the file's content; on failure the file is removed, so that the
    // host never runs its own input as commands.
    return jg.SaveTempFile(file) ? 0 : 1;
} catch (...) {
    // Whatever ends the command early (memory running out, say), the host must
    // not find its own input again and run it as commands.
    std::error_code ec;
    std::filesystem::remove(TJGdata::DefaultTempFile(), ec);
    return 1;
}
