// MPEG audio (MPEG-1, MPEG-2, MPEG-2.5; layers I to III) frame reader.
//
// The audio starts behind an ID3v2 tag (its synchsafe size at bytes 6-9, plus the 10-byte header), at 44 in a
// RIFF wrapper, else at 0. Frames are found header by header: each accepted header moves on by its frame length,
// a rejected position by one byte. After ten frames of one bit rate above 64 kbit/s the length is estimated from
// the file size; a varying or low bit rate (or the caller's demand) makes the reader walk every frame and add up
// their durations.
#pragma once

#include <string>

#include "media/byte_cursor.h"
#include "media/mediainfo.h"

namespace kk::media {

class TMediaInfoMP3 {
public:
    // Reads files of typen_mp3 only; any other file gives true with FormatReadOk false. The caller has cleared
    // Headerinf. Failures (missing file, a file under 100 bytes, read errors) end the search with what was found.
    static bool ReadFrameHeaderMP3(const std::string &Filename, bool doalwaysframescan, bool donotframescan,
                                   const PcbStatus &cb_status, RHeaderinf &Headerinf);
    // The same on an open file, whatever its name.
    static bool ReadFrameHeaderMP3(const BoundedFile &file, bool doalwaysframescan, bool donotframescan,
                                   const PcbStatus &cb_status, RHeaderinf &Headerinf);

    // Decodes four header bytes into Headerinf.Mpeg; false when they are not a valid frame header (the fields
    // decoded before the fault stay written). With bit rate 0 (free format) the frame length and duration keep
    // their previous values.
    static bool DecodeFrameHeader(const RFrameHeaderBuf &b, RHeaderInfMpeg &mpeg);
};

} // namespace kk::media
