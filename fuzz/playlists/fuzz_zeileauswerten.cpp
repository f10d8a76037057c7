// The line rule of the list imports over arbitrary settings and lines. Input: one byte of flags (1 = columns,
// 2 = "Ausschnitt "), the two column numbers as signed bytes, then the von, bis, separator and quote texts each
// ended by a zero byte, and the rest is the line. The value is always well-formed UTF-8 and trimmed; read from
// whole lines it is the trimmed line, or a part of it with a cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "playlists/liste_import.h"

namespace {

std::string_view text_bis_null(std::string_view &rest) {
    const std::size_t ende = rest.find('\0');
    const std::string_view t = rest.substr(0, ende);
    rest.remove_prefix(ende == std::string_view::npos ? rest.size() : ende + 1);
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::playlists;
    namespace pf = kk::platform;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    Zeilenleser leser;
    if (rest.size() >= 3) {
        leser.spalten = (rest[0] & 1) != 0;
        leser.ausschnitt = (rest[0] & 2) != 0;
        leser.spalte1 = static_cast<signed char>(rest[1]);
        leser.spalte2 = static_cast<signed char>(rest[2]);
        rest.remove_prefix(3);
        leser.von = text_bis_null(rest);
        leser.bis = text_bis_null(rest);
        leser.trenner = text_bis_null(rest);
        leser.tz = text_bis_null(rest);
    }
    const std::string wert = zeileauswerten(rest, leser);
    if (!pf::is_valid_utf8(wert) || pf::trim(wert) != wert)
        __builtin_trap();
    if (!leser.spalten) {
        const std::string zeile = pf::ansi_to_utf8(rest);
        if (!leser.ausschnitt && wert != pf::trim(zeile))
            __builtin_trap();
        if (leser.ausschnitt && zeile.find(wert) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
