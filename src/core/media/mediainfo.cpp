/*
 * Picks a stream reader for a media file by its extension, lets it fill an RHeaderinf, and turns
 * the facts it found into display text. Both ReadFrameHeader overloads clear the result first.
 * They then try, in order, the container table, the AAC check, the MPEG audio reader, WAV and
 * FLAC. The first overload opens the file itself only for the container and AAC readers; the
 * second passes the caller's open file wherever the reader takes one.
 */
#include "media/mediainfo.h"

#include <cmath>
#include <cstdio>

#include "media/file_types.h"
#include "media/mediainfo_container.h"
#include "media/mediainfo_flac.h"
#include "media/mediainfo_mp3.h"
#include "media/mediainfo_wav.h"

namespace kk::media {

namespace {

using Leser = bool (*)(const BoundedFile &, RHeaderinf &);

// The reader of the containers for a file name; nullptr for the MPEG, WAV and FLAC files and unknown ones.
Leser container_leser(std::string_view Filename) {
    struct Eintrag {
        std::string (*liste)();
        Leser leser;
    };
    // The first list that holds the extension wins. .M4A is also in typen_aac, but this table is
    // checked first, so M4A files go to the MP4 reader; .WMA and .WMV go to the ASF reader.
    static constexpr Eintrag eintraege[] = {
        {typen_ogg, ReadFrameHeaderOGG},        {typen_opus, ReadFrameHeaderOGG},
        {typen_mp4, ReadFrameHeaderMP4},        {typen_asf, ReadFrameHeaderASF},
        {typen_aiff_alle, ReadFrameHeaderAIFF}, {typen_matroska, ReadFrameHeaderMatroska},
        {typen_avi, ReadFrameHeaderAVI},        {typen_flv, ReadFrameHeaderFLV},
        {typen_mpegps, ReadFrameHeaderMPEGPS},
    };
    for (const auto &e : eintraege)
        if (dateityp_in_liste(Filename, e.liste()))
            return e.leser;
    return nullptr;
}

// An .aac file holds ADTS frames, or (named so by some programs) an MP4 file.
bool aac_lesen(const BoundedFile &file, RHeaderinf &Headerinf) {
    // These are the four bytes after the first four, where an MP4 file has its "ftyp" box type.
    // When they cannot be read, the result is false.
    auto anfang = file.read(4, 4);
    if (!anfang)
        return false;
    if (*anfang == "ftyp")
        return ReadFrameHeaderMP4(file, Headerinf);
    return ReadFrameHeaderADTS(file, Headerinf);
}

} // namespace

namespace detail {

void beginnen(RHeaderinf &h, RHeaderInfFormat format) {
    // Sets the format and returns everything a reader fills in to its unread state, the stream
    // facts included.
    h.Format = format;
    h.FormatReadOk = false;
    h.TimeSec = 0;
    h.isScan = false;
    h.isVBR = false;
    h.Stream = RHeaderInfStream{};
}

std::int32_t kbit_pro_s(std::uint64_t bytes, double sekunden) {
    // !(sekunden > 0) turns zero, negative and NaN durations into 0. Example: 1,000,000 bytes over
    // 60 s is 8,000,000 / 60 / 1000 = 133.3, which gives 133. Results of 2e9 and above give 0, so
    // the cast stays in range.
    if (!(sekunden > 0))
        return 0;
    const double k = static_cast<double>(bytes) * 8 / sekunden / 1000;
    return k < 2e9 ? static_cast<std::int32_t>(k + 0.5) : 0;
}

double extended80(const std::uint8_t *b) {
    // The 80-bit IEEE extended layout has a sign bit, a 15-bit exponent with bias 16383 and a
    // 64-bit mantissa with an explicit integer bit, hence the extra 63. Example: exponent 0x400E
    // and mantissa 44100 * 2^48 give 2^(16398 - 16383 - 63) * 44100 * 2^48 = 44100.
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    std::uint64_t mantisse = 0;
    for (int i = 2; i < 10; ++i)
        mantisse = (mantisse << 8) | b[i];
    if (exponent == 0 || exponent == 0x7FFF || mantisse == 0)
        return 0;
    const double v = std::ldexp(static_cast<double>(mantisse), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -v : v;
}

} // namespace detail

bool TMediaInfo::ReadFrameHeader(const std::string &Filename, bool doalwaysframescan, bool donotframescan,
                                 const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.clear();
    // A file that cannot be opened gives false.
    if (Leser leser = container_leser(Filename); leser || dateityp_in_liste(Filename, ".AAC,")) {
        auto file = BoundedFile::open(Filename);
        if (!file)
            return false;
        return leser ? leser(*file, Headerinf) : aac_lesen(*file, Headerinf);
    }
    if (dateityp_in_liste(Filename, typen_mp3()) || dateityp_in_liste(Filename, typen_mp2()) ||
        dateityp_in_liste(Filename, typen_aac()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    if (dateityp_in_liste(Filename, typen_wav()))
        return TMediaInfoWAV::ReadFrameHeaderWAV(Filename, Headerinf);
    if (dateityp_in_liste(Filename, typen_flac()))
        return TMediaInfoFLAC::ReadFrameHeaderFLAC(Filename, Headerinf);
    return false;
}

bool TMediaInfo::ReadFrameHeader(const std::string &Filename, const BoundedFile &file, bool doalwaysframescan,
                                 bool donotframescan, const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.clear();
    // An empty name has no extension, so the name-only overload finds no reader and gives false.
    if (Filename.empty())
        return ReadFrameHeader(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    // Each reader's own checks by name come first, as when it opens the file itself.
    if (Leser leser = container_leser(Filename))
        return leser(file, Headerinf);
    if (dateityp_in_liste(Filename, ".AAC,"))
        return aac_lesen(file, Headerinf);
    if (dateityp_in_liste(Filename, typen_mp3()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(file, doalwaysframescan, donotframescan, cb_status, Headerinf);
    // These entries go to the by-name MPEG reader, which opens the file again instead of using
    // `file`.
    if (dateityp_in_liste(Filename, typen_mp2()) || dateityp_in_liste(Filename, typen_aac()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    if (dateityp_in_liste(Filename, typen_wav()))
        return TMediaInfoWAV::ReadFrameHeaderWAV(file, Headerinf);
    if (dateityp_in_liste(Filename, typen_flac()))
        return TMediaInfoFLAC::ReadFrameHeaderFLAC(file, Headerinf);
    return false;
}

std::vector<std::pair<std::string, std::string>> stream_zusatzfakten(const RHeaderinf &Headerinf) {
    std::vector<std::pair<std::string, std::string>> fakten;
    if (!Headerinf.FormatReadOk)
        return fakten;
    const RHeaderInfStream &st = Headerinf.Stream;
    if (st.width > 0 && st.height > 0)
        fakten.emplace_back("Bildgröße", std::to_string(st.width) + " × " + std::to_string(st.height));
    if (st.framerate > 0) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", st.framerate);
        std::string r = b;
        // "%.3f" always prints a point, so the stripping stops there at the latest: 25.000 becomes
        // "25" and 29.970 becomes "29.97".
        while (r.back() == '0')
            r.pop_back();
        if (r.back() == '.')
            r.pop_back();
        fakten.emplace_back("Bildrate", r + " Bilder/s");
    }
    if (!st.videocodec.empty())
        fakten.emplace_back("Videocodec", st.videocodec);
    if (!st.audiocodec.empty())
        fakten.emplace_back("Audiocodec", st.audiocodec);
    return fakten;
}

std::string sekunden_als_text(double TimeSec) {
    // Rounding half to even, as the display always did (58.5 s shows as 00:58).
    double gerundet = std::nearbyint(TimeSec);
    if (!(gerundet > 0))
        gerundet = 0; // also NaN
    // The cap keeps the cast inside long long. Minutes are not folded into hours, so 3725 s shows
    // as "62:05".
    if (gerundet > 1e15)
        gerundet = 1e15;
    auto sekunden = static_cast<long long>(gerundet);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", sekunden / 60, sekunden % 60);
    return text;
}

} // namespace kk::media
