// The WAV chunk walk over arbitrary bytes, and the byte-to-text decoding tag readers use on chunk contents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/bytes_text.h"
#include "media/mediainfo_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::media;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    RHeaderinf h;
    TMediaInfoWAV::ReadFrameHeaderWAV(BoundedFile::from_memory(bytes), h);
    if (h.Wave.datapos < 0 || static_cast<std::size_t>(h.Wave.datapos) > size)
        __builtin_trap();
    for (int cp : {0, 1200, 1201, 1252, 28591, 65001})
        bytes_zu_text(bytes.substr(0, 512), cp);
    return 0;
}
