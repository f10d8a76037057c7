// The M3U reader over arbitrary bytes: every entry has a path, and the program's own writing of what was read
// reads back to the same paths (as long as they are UTF-8: a "file://" link may name a path of other bytes,
// which a UTF-8 list cannot carry). Titles are not compared: writing turns a "|" in a title into a blank.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"
#include "playlists/m3u.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::playlists;
    std::string fehler;
    const auto e = m3u_auswerten(std::string_view(reinterpret_cast<const char *>(data), size), "/liste", fehler);
    if (!e)
        return 0;
    for (const M3uEintrag &x : *e)
        if (x.pfad.empty())
            __builtin_trap();
    for (const M3uEintrag &x : *e)
        if (!kk::platform::is_valid_utf8(x.pfad))
            return 0;
    const auto zurueck = m3u_auswerten(m3u_text(*e), "/liste", fehler);
    if (!zurueck || zurueck->size() != e->size())
        __builtin_trap();
    for (std::size_t i = 0; i < e->size(); ++i)
        if ((*zurueck)[i].pfad != (*e)[i].pfad)
            __builtin_trap();
    return 0;
}
