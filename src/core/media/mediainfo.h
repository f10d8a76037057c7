// Technical stream facts of one media file (playing time, bit rate, sampling rate, channels) and the entry
// point that hands a file to the reader for its format.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/byte_cursor.h"

namespace kk::media {

// Stored as numbers: new formats go at the end.
enum class RHeaderInfFormat : std::uint8_t {
    HIF_UNKNOWN,
    HIF_MPEG,
    HIF_FLAC,
    HIF_WAV,
    HIF_OGG,      // Ogg Vorbis
    HIF_OPUS,     // Ogg Opus
    HIF_ASF,      // WMA, WMV
    HIF_MP4,      // MP4, M4A, M4B, M4V, MOV
    HIF_AAC,      // AAC in ADTS frames
    HIF_AIFF,     // AIFF, AIFC
    HIF_MATROSKA, // MKV, MKA, WebM
    HIF_AVI,
    HIF_FLV,
    HIF_MPEGPS, // MPEG program stream: MPG, MPEG, VOB
};

// An MPEG audio frame header as it stands in the file, byte 0 first.
using RFrameHeaderBuf = std::array<std::uint8_t, 4>;

// MPEG facts; they describe the last accepted frame header unless said otherwise.
struct RHeaderInfMpeg {
    std::int64_t headerposfirst = -1; // offset of the first accepted header less 3; -1 while none was accepted
    RFrameHeaderBuf headerbuffirst{};
    RFrameHeaderBuf headerbuflastread{};
    std::int64_t headerreadcount = 0;
    std::int32_t framegr = 0; // bytes; -1 when the length came from a scan
    double framezeit = 0.0;   // seconds; -1.0 when the length came from a scan
    std::string vers;         // "1", "2" or "2.5"
    std::int32_t layer = 0;
    bool prot = false;
    std::int32_t bitrate = 0; // kbit/s; after a scan the rounded average
    std::int32_t samplingrate = 0;
    bool padding = false;
    bool privatebit = false;
    std::int32_t channels = 0;
    std::string channelmode;
    std::string modeextension;
    bool copyright = false;
    bool original = false;
    std::string emphasis;
};

struct RHeaderInfFLAC {
    std::int32_t datapos = 0; // offset of the first audio frame behind the metadata blocks
    std::int32_t minBlockSize = 0;
    std::int32_t maxBlockSize = 0;
    std::int32_t minFrameSize = 0;
    std::int32_t maxFrameSize = 0;
    std::int32_t samlingRate = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;
    std::int64_t totalNumberOfSamples = 0;
    std::array<std::uint8_t, 16> md5AudioData{};
};

// The layout of Windows' WAVEFORMATEX.
struct RWaveFormatEx {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

struct RHeaderInfWav {
    std::int32_t datapos = 0; // offset of the first byte of the "data" chunk's payload
    RWaveFormatEx WaveFormatEx;
};

// The facts of the container formats (Ogg, ASF, MP4, ADTS, AIFF, Matroska, AVI, FLV, MPEG program streams). Codec names
// are the short ones ffmpeg uses ("vorbis", "aac", "h264"); zero or empty where the file does not say.
struct RHeaderInfStream {
    std::int32_t samplingrate = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t bitrate = 0; // kbit/s: the stated nominal rate, else the file's bytes over its length
    std::string audiocodec;
    // Videos: the first video track.
    std::string videocodec;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double framerate = 0.0; // frames per second
};

struct RHeaderinf {
    RHeaderInfFormat Format = RHeaderInfFormat::HIF_UNKNOWN;
    bool FormatReadOk = false;
    double TimeSec = 0.0;
    bool isScan = false; // MPEG: the length comes from a full scan the caller demanded
    bool isVBR = false;  // MPEG: variable or low bit rate detected, the length comes from a frame scan
    RHeaderInfMpeg Mpeg;
    RHeaderInfFLAC Flac;
    RHeaderInfWav Wave;
    RHeaderInfStream Stream;

    // Everything false, zero or empty, except Mpeg.headerposfirst = -1.
    void clear() { *this = RHeaderinf{}; }
};

// Receives progress texts ("Framescan: 35%"); may be empty.
using PcbStatus = std::function<void(const std::string &Status)>;

class TMediaInfo {
public:
    // Clears the record and hands the file to the reader of its type (MPEG, WAV, FLAC, the containers). The result says
    // only that the reader ran without an unexpected failure; use the facts when FormatReadOk is true, picking the
    // sub-record by Format. A file of no known type gives false and HIF_UNKNOWN.
    static bool ReadFrameHeader(const std::string &Filename, bool doalwaysframescan, bool donotframescan,
                                const PcbStatus &cb_status, RHeaderinf &Headerinf);
    // The same from a file the caller has open under that name (other readers may share it).
    static bool ReadFrameHeader(const std::string &Filename, const BoundedFile &file, bool doalwaysframescan,
                                bool donotframescan, const PcbStatus &cb_status, RHeaderinf &Headerinf);
};

// The facts the list has no column for, as (name, value) pairs for the information box: "Bildgröße" ("64 × 48"),
// "Bildrate" ("25 Bilder/s"), "Videocodec", "Audiocodec"; only those the file has.
std::vector<std::pair<std::string, std::string>> stream_zusatzfakten(const RHeaderinf &Headerinf);

// A length as minutes ":" seconds, each at least two digits; seconds rounded half to even ("03:07", "125:40").
std::string sekunden_als_text(double TimeSec);

} // namespace kk::media
