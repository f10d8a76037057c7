// FLAC metadata and Ogg pages are outside input. Whatever the bytes, the readers stay in bounds, and the
// comments read from a FLAC file, written into a new comment block, read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tags/tag_vorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kk::tags::TAdvancedDatahandler ogg;
    kk::tags::TAdvancedVORBIS::ogg_auswerten(ogg, bytes);

    kk::tags::TAdvancedDatahandler dh;
    kk::tags::TAdvancedVORBIS::flac_auswerten(dh, bytes);
    for (const auto &c : dh.fCovers)
        (void)kk::tags::bildmasse(c.CoverStream);
    std::size_t eintraege = dh.fMoreTags.size() + 13;
    if (eintraege <= 250) {
        std::string block = kk::tags::TAdvancedVORBIS::kommentarblock(dh);
        std::string datei = "fLaC";
        datei += static_cast<char>(0x84);
        datei += static_cast<char>(block.size() >> 16);
        datei += static_cast<char>(block.size() >> 8);
        datei += static_cast<char>(block.size());
        datei += block;
        kk::tags::TAdvancedDatahandler zurueck;
        kk::tags::TAdvancedVORBIS::flac_auswerten(zurueck, datei);
        zurueck.fCovers = dh.fCovers;
        bool leer = dh.fTags == kk::tags::RAdvancedTags{} && dh.fMoreTags.empty();
        if (!leer && (zurueck.fTags != dh.fTags || zurueck.fMoreTags.size() != dh.fMoreTags.size()))
            std::abort();
        for (std::size_t i = 0; i < dh.fMoreTags.size() && i < zurueck.fMoreTags.size(); ++i)
            if (zurueck.fMoreTags[i].framewertraw != dh.fMoreTags[i].framewertraw)
                std::abort();
    }
    return 0;
}
