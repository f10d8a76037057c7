// The MPEG frame reader over arbitrary bytes: quick estimate, demanded scan and the ten-frame stop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/mediainfo_mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::media;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    BoundedFile file = BoundedFile::from_memory(bytes);
    int reports = 0;
    PcbStatus cb = [&reports](const std::string &) { ++reports; };
    for (int mode = 0; mode < 3; ++mode) {
        RHeaderinf h;
        TMediaInfoMP3::ReadFrameHeaderMP3(file, mode == 1, mode == 2, cb, h);
        if (!h.FormatReadOk || reports > 20)
            __builtin_trap();
        reports = 0;
    }
    return 0;
}
