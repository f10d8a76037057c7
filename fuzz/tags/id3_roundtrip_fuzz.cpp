// Read -> write -> read: whatever the reader takes from a tag, the writer's tag must give back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tags/advanced_id3.h"

// Each run reads the input as an ID3v2 tag, writes it back both without and with unicode text, and
// reads every written tag again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The handlers are static and reused, so their tags and covers are cleared before each read.
    static kk::tags::TAdvancedDatahandler dh, zurueck;
    std::string d(reinterpret_cast<const char *>(data), size);
    if (d.size() <= 512)
        d.resize(513, '\0');
    dh.fTags = {};
    dh.fCovers.clear();
    // Only a tag the reader accepted, read with binary objects, goes on to the writer.
    if (!kk::tags::TAdvancedID3::loadfrommemory_id3v2(dh, d, true) || !dh.ftagpresent)
        return 0;
    for (bool unicode : {false, true}) {
        std::string tag;
        if (!kk::tags::TAdvancedID3::createtagbuf(dh, tag, unicode) || tag.empty())
            continue;
        zurueck.fTags = {};
        zurueck.fCovers.clear();
        zurueck.ftagsize = static_cast<std::int32_t>(tag.size());
        // The written tag is split into its 10-byte ID3v2 header and its body; ftagsize is the
        // whole buffer.
        kk::tags::TAdvancedID3::tag_auswerten(zurueck, std::string_view(tag).substr(0, 10),
                                              std::string_view(tag).substr(10), true);
        // A non-empty result names a field that read back differently.
        std::string feld = kk::tags::TAdvancedID3::rueckgelesen_abweichung(dh, zurueck);
        if (!feld.empty()) {
            std::fprintf(stderr, "reads back differently: %s (unicode %d)\n", feld.c_str(), unicode);
            std::abort();
        }
    }
    return 0;
}
