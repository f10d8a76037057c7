// The MPEG program stream reader over arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/mediainfo_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kk::media;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    RHeaderinf h;
    ReadFrameHeaderMPEGPS(BoundedFile::from_memory(bytes), h);
    // No negative or undefined facts, whatever the file says.
    if (!(h.TimeSec >= 0) || h.Stream.bitrate < 0 || h.Stream.width < 0 || h.Stream.height < 0 ||
        !(h.Stream.framerate >= 0))
        __builtin_trap();
    return 0;
}
