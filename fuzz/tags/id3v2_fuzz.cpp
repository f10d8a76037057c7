// The ID3v2 reader on a whole file held in memory, with and without binary objects.
#include <cstdint>
#include <string_view>

#include "tags/advanced_id3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kk::tags::TAdvancedDatahandler dh;
    std::string_view d(reinterpret_cast<const char *>(data), size);
    for (bool binaer : {false, true}) {
        dh.fTags = {};
        dh.fCovers.clear();
        kk::tags::TAdvancedID3::loadfrommemory_id3v2(dh, d, binaer);
    }
    return 0;
}
