// CUE sheets from outside: any bytes must parse without a crash, and every track read must come from a TRACK
// line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "index/cue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kk::indexing::Rcue cue;
    const bool ok = kk::indexing::cue_auswerten(bytes, "/fuzz/sheet.cue", cue);
    if (ok != !cue.entrys.empty())
        std::abort();
    if (cue.entrys.size() > size / 5 + 1) // "TRACK" takes at least five bytes
        std::abort();
    return 0;
}
