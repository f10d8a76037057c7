// FLAC stream facts from the STREAMINFO block, and the offset where the audio frames begin.
//
//   offset 0   "fLaC"
//   offset 4   metadata block header: bit 7 = last block, bits 0-6 = type (0 STREAMINFO, 127 invalid),
//              then a 24-bit big-endian length of the content
//   offset 8   STREAMINFO content (34 bytes), bit-packed, most significant bit first:
//              min block size 16, max block size 16, min frame size 24, max frame size 24, sample rate 20,
//              channels - 1 3, bits per sample - 1 5, total samples 36, MD5 128
//   ...        further blocks; the first audio frame starts with FF F8 to FF FB.
#pragma once

#include <string>

#include "media/byte_cursor.h"
#include "media/mediainfo.h"

namespace kk::media {

class TMediaInfoFLAC {
public:
    // Files of typen_flac only (any other: true, nothing read). A file under 100 bytes, a missing file or a read
    // error gives false; a file that is not FLAC gives true with FormatReadOk false.
    static bool ReadFrameHeaderFLAC(const std::string &Filename, RHeaderinf &Headerinf);
    static bool ReadFrameHeaderFLAC(const BoundedFile &file, RHeaderinf &Headerinf);
};

} // namespace kk::media
