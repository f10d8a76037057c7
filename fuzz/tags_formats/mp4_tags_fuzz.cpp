// The MP4 metadata reader over arbitrary bytes: whatever it reads stays within the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tags/tag_mp4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kk::tags::TAdvancedDatahandler dh;
    // The whole buffer is read as an MP4 file, binary objects included.
    kk::tags::TAdvancedMP4(dh).loadfromfile_mp4("x.m4a", kk::media::BoundedFile::from_memory(bytes), true,
                                                kk::tags::RTagtyp::tt_mp4);
    // Cover streams and raw values of extra tags together may not exceed the input size; a larger
    // total traps.
    std::size_t summe = 0;
    for (const auto &c : dh.fCovers)
        summe += c.CoverStream.size();
    for (const auto &r : dh.fMoreTags)
        summe += r.framewertraw.size();
    if (summe > size)
        __builtin_trap();
    return 0;
}
