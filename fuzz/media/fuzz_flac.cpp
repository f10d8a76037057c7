// The FLAC reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/mediainfo_flac.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::media;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    RHeaderinf h;
    TMediaInfoFLAC::ReadFrameHeaderFLAC(BoundedFile::from_memory(bytes), h);
    // The audio never starts beyond the file.
    if (static_cast<std::size_t>(h.Flac.datapos) > size)
        __builtin_trap();
    return 0;
}
