// WAV stream facts from the RIFF chunks.
//
//   offset 0   "RIFF", 32-bit little-endian size, "WAVE"
//   offset 12  chunks: 4-character id, 32-bit little-endian size (read as 31 bits), content, one pad byte
//              behind content of odd size
//   "fmt "     wFormatTag 16, nChannels 16, nSamplesPerSec 32, nAvgBytesPerSec 32, nBlockAlign 16,
//              wBitsPerSample 16 (little-endian)
//   "data"     the audio; its content's offset is the data position
#pragma once

#include <string>

#include "media/byte_cursor.h"
#include "media/mediainfo.h"

namespace kk::media {

class TMediaInfoWAV {
public:
    // Empty name: false. A file outside typen_wav: true, nothing read. Otherwise the stream form on the file.
    static bool ReadFrameHeaderWAV(const std::string &Filename, RHeaderinf &Headerinf);
    // Reads from offset 0 of the stream. Under 100 bytes: false. Not RIFF/WAVE: true with FormatReadOk false.
    static bool ReadFrameHeaderWAV(const BoundedFile &FileStream, RHeaderinf &Headerinf);
};

} // namespace kk::media
