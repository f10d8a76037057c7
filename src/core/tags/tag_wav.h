// The text fields of the RIFF "LIST"/"INFO" chunk of WAV files (read only).
//
// RIFF: "RIFF", size (32-bit little-endian), "WAVE", then chunks: id (4 characters), size (32-bit
// little-endian), content, one pad byte after an odd size. An INFO list: "INFO", then sub-chunks of the same
// form whose content is a zero-terminated text.
#pragma once

#include <string>
#include <string_view>

#include "media/byte_cursor.h"
#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedWav {
public:
    explicit TAdvancedWav(TAdvancedDatahandler &dh) : dh_(dh) {}

    // False without an error text for a file below 512 bytes and for a chunk of size 0.
    bool loadfromfile_wav(const std::string &filename, RTagtyp tagtyp_);
    // The same from a file the caller has open under that name.
    bool loadfromfile_wav(const std::string &filename, const kk::media::BoundedFile &f, RTagtyp tagtyp_);
    // The chunks of an open file (from the start); false as loadfromfile_wav.
    static bool wav_auswerten(TAdvancedDatahandler &dh, const kk::media::BoundedFile &f);
    // The content of a LIST chunk.
    static void info_auswerten(TAdvancedDatahandler &dh, std::string_view liste);

private:
    TAdvancedDatahandler &dh_;
};

} // namespace kk::tags
