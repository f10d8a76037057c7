// Stream facts of the container formats, each from the head and the tail of the file only.
//
// Every reader sets Headerinf.Format to its format and FormatReadOk when the file was of that format and its facts
// were found (the rest in Headerinf.Stream, the length in TimeSec). It returns false only when reading the file
// failed; a file of another format or a damaged one gives true with FormatReadOk false.
#pragma once

#include <cstdint>

#include "media/byte_cursor.h"
#include "media/mediainfo.h"

namespace kk::media {

// Ogg Vorbis and Ogg Opus: the identification header of the first stream; the length from the granule position
// of the last page of that stream (for Opus less the pre-skip, at 48 kHz).
bool ReadFrameHeaderOGG(const BoundedFile &file, RHeaderinf &Headerinf);
// ASF (WMA, WMV): File Properties (play duration less preroll) and the audio and video Stream Properties.
bool ReadFrameHeaderASF(const BoundedFile &file, RHeaderinf &Headerinf);
// MP4 and QuickTime: movie and media headers and the sample entries of the first audio and video track.
bool ReadFrameHeaderMP4(const BoundedFile &file, RHeaderinf &Headerinf);
// AAC in ADTS frames: the first frame's header; the length from the frames of the head, projected on the file.
bool ReadFrameHeaderADTS(const BoundedFile &file, RHeaderinf &Headerinf);
// AIFF and AIFC: the COMM chunk.
bool ReadFrameHeaderAIFF(const BoundedFile &file, RHeaderinf &Headerinf);
// Matroska and WebM: segment info and tracks before the first cluster.
bool ReadFrameHeaderMatroska(const BoundedFile &file, RHeaderinf &Headerinf);
// AVI: the main header and the stream headers and formats of the header list.
bool ReadFrameHeaderAVI(const BoundedFile &file, RHeaderinf &Headerinf);
// FLV: the onMetaData script tag, the first audio and video tag, the last tag's time stamp.
bool ReadFrameHeaderFLV(const BoundedFile &file, RHeaderinf &Headerinf);
// MPEG program streams: the span of the presentation times of head and tail (else size over the mux rate), the
// video sequence header, the first MPEG audio or AC-3 frame.
bool ReadFrameHeaderMPEGPS(const BoundedFile &file, RHeaderinf &Headerinf);

namespace detail {
// Resets the record for a reader of `format` (FormatReadOk false, no length, an empty Stream record).
void beginnen(RHeaderinf &h, RHeaderInfFormat format);
// kbit/s from a byte count over a length; 0 when the length is not positive.
std::int32_t kbit_pro_s(std::uint64_t bytes, double sekunden);
// The sampling rate of the 80-bit IEEE extended number AIFF uses; 0 for anything out of range.
double extended80(const std::uint8_t *b);
} // namespace detail

} // namespace kk::media
