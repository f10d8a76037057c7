// Ogg pages: "OggS", version (0), header type (1 continued, 2 first, 4 last page), granule position (64-bit LE),
// stream serial (32), page number (32), CRC (32), segment count (8), that many lacing values, then the packets.
//
// Vorbis identification packet: 01 "vorbis", version (32), channels (8), rate (32), maximum, nominal and minimum
// bit rate (32 each, signed), block sizes, framing bit. The granule position counts samples at that rate.
// Opus: "OpusHead", version (8), channels (8), pre-skip (16), input rate (32), gain (16), mapping family (8). The
// granule position counts samples at 48 kHz, the first pre-skip of them are not played.
#include <algorithm>

#include "media/mediainfo_container.h"

namespace kk::media {

namespace {

constexpr std::size_t seitenkopf = 27;
// The longest page: its header with 255 lacing values and 255 segments of 255 bytes.
constexpr std::uint64_t max_seite = seitenkopf + 255 + 255 * 255;
// Two longest pages: the tail always holds the start of the last whole page.
constexpr std::uint64_t schwanz = 2 * max_seite;
// Granule positions beyond this are damaged (2^62 samples are millions of years).
constexpr std::uint64_t max_granule = std::uint64_t{1} << 62;

struct Seite {
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint8_t typ = 0;
    std::size_t nutzdaten = 0; // offset of the first packet in the buffer
    std::size_t ende = 0;      // offset behind the page
};

// The page at `pos` of the buffer, when its header and body lie wholly inside it.
std::optional<Seite> seite_lesen(std::string_view b, std::size_t pos) {
    ByteCursor c(b);
    if (!c.seek(pos) || !c.match("OggS"))
        return std::nullopt;
    Seite s;
    const auto version = c.u8();
    const auto typ = c.u8();
    const auto granule = c.u64le();
    const auto serial = c.u32le();
    if (!version || *version != 0 || !typ || !granule || !serial || !c.skip(8))
        return std::nullopt;
    const auto segmente = c.u8();
    if (!segmente)
        return std::nullopt;
    auto lacing = c.bytes(*segmente);
    if (!lacing)
        return std::nullopt;
    std::size_t laenge = 0;
    for (char l : *lacing)
        laenge += static_cast<std::uint8_t>(l);
    s.nutzdaten = c.pos();
    if (!c.skip(laenge))
        return std::nullopt;
    s.granule = *granule;
    s.serial = *serial;
    s.typ = *typ;
    s.ende = c.pos();
    return s;
}

} // namespace

bool ReadFrameHeaderOGG(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_OGG);
    auto kopf = file.read(0, max_seite);
    if (!kopf)
        return false;
    const auto erste = seite_lesen(*kopf, 0);
    if (!erste)
        return true;
    ByteCursor paket(std::string_view(*kopf).substr(erste->nutzdaten, erste->ende - erste->nutzdaten));
    RHeaderInfStream &st = Headerinf.Stream;
    std::uint32_t rate = 0;    // of the granule positions
    std::uint64_t vorlauf = 0; // samples not played at the start
    if (paket.match("\x01vorbis")) {
        const auto version = paket.u32le();
        const auto kanaele = paket.u8();
        const auto r = paket.u32le();
        const auto maximal = paket.u32le();
        const auto nominal = paket.u32le();
        if (!version || *version != 0 || !kanaele || *kanaele == 0 || !r || *r == 0 || !maximal || !nominal)
            return true;
        rate = *r;
        st.audiocodec = "vorbis";
        st.channels = *kanaele;
        st.samplingrate = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, INT32_MAX));
        const auto nominal_bits = static_cast<std::int32_t>(*nominal);
        if (nominal_bits > 0)
            st.bitrate = static_cast<std::int32_t>((static_cast<std::int64_t>(nominal_bits) + 500) / 1000);
    } else if (paket.match("OpusHead")) {
        Headerinf.Format = RHeaderInfFormat::HIF_OPUS;
        const auto version = paket.u8();
        const auto kanaele = paket.u8();
        const auto preskip = paket.u16le();
        const auto eingang = paket.u32le();
        // Versions 0 to 15 are compatible; the upper four bits would mark an incompatible one.
        if (!version || (*version & 0xF0) != 0 || !kanaele || *kanaele == 0 || !preskip || !eingang)
            return true;
        rate = 48000;
        vorlauf = *preskip;
        st.audiocodec = "opus";
        st.channels = *kanaele;
        // Opus always decodes at 48 kHz; the input rate is only a note of the source's.
        st.samplingrate = 48000;
    } else {
        return true;
    }
    Headerinf.FormatReadOk = true;

    // The length: the highest granule position of this stream's pages in the tail. A damaged file whose positions
    // go backwards still gets the furthest one it reached. The last pages are short as a rule: a small tail is read
    // first, the longest one only when that holds no whole page of the stream.
    const std::uint64_t groesse = file.size();
    std::uint64_t granule = 0;
    bool gefunden = false;
    for (const std::uint64_t laenge : {std::uint64_t{16384}, schwanz}) {
        const std::uint64_t ab = groesse > laenge ? groesse - laenge : 0;
        auto ende = file.read(ab, laenge);
        if (!ende)
            return false;
        const std::string_view e = *ende;
        for (std::size_t pos = e.find("OggS"); pos != std::string_view::npos; pos = e.find("OggS", pos + 1)) {
            const auto s = seite_lesen(e, pos);
            if (!s || s->serial != erste->serial || s->granule >= max_granule)
                continue; // also "no packet ends on this page" (all bits set)
            if (!gefunden || s->granule > granule)
                granule = s->granule;
            gefunden = true;
        }
        if (gefunden || ab == 0)
            break;
    }
    if (gefunden && granule > vorlauf)
        Headerinf.TimeSec = static_cast<double>(granule - vorlauf) / rate;
    if (st.bitrate == 0)
        st.bitrate = detail::kbit_pro_s(groesse, Headerinf.TimeSec);
    return true;
}

} // namespace kk::media
