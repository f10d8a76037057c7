// ASF: objects of GUID (16 bytes), size (64-bit LE, header included) and content. The Header object (count of
// children (32), two reserved bytes, children) comes first. Its children read here:
//   File Properties    file id (16), file size (64), creation date (64), packet count (64), play duration (64,
//                      100 ns), send duration (64), preroll (64, ms), flags (32), min and max packet size (32
//                      each), max bit rate (32).
//   Stream Properties  stream type GUID (16), error correction type (16), time offset (64), type-specific length
//                      (32), error correction length (32), flags (16), reserved (32), type-specific data: for
//                      audio a WAVEFORMATEX, for video encoded width (32), height (32), flags (8), format data
//                      size (16) and a BITMAPINFOHEADER (size, width, height, planes, bit count, compression).
//                      The flags' low seven bits are the stream number.
//   Header Extension   reserved GUID (16), reserved (16), data size (32), child objects; of those the Extended
//                      Stream Properties: start and end time (64 each), seven 32-bit buffer and rate fields, max
//                      object size (32), flags (32), stream number (16), language index (16), average time per
//                      frame (64, 100 ns). Windows' encoders write it; ffmpeg's does not.
#include <algorithm>
#include <array>
#include <optional>

#include "media/mediainfo_container.h"

namespace kk::media {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view guid_header = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr std::string_view guid_dateieigenschaften =
    "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view guid_stream = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view guid_audio = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view guid_video = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view guid_erweiterung = "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view guid_stream_erweitert = "\xCB\xA5\xE6\x14\x72\xC6\x32\x43\x83\x99\xA9\x69\x52\x06\x5B\x5A"sv;
// Headers are a few kB; one with pictures in its attributes may hold several MB. Beyond this it is damaged.
constexpr std::uint64_t max_header = 64u << 20;
constexpr std::uint32_t max_objekte = 4096;

std::string audiocodec(std::uint16_t tag) {
    switch (tag) {
    case 0x0001:
        return "pcm";
    case 0x0055:
        return "mp3";
    case 0x0160:
        return "wmav1";
    case 0x0161:
        return "wmav2";
    case 0x0162:
        return "wmapro";
    case 0x0163:
        return "wmalossless";
    case 0x000A:
        return "wmavoice";
    default:
        return "0x" + std::to_string(tag);
    }
}

std::string videocodec(std::string_view fourcc) {
    std::string f(fourcc);
    for (char &c : f)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (f == "wmv1" || f == "wmv2" || f == "wmv3" || f == "vc1")
        return f;
    if (f == "wvc1")
        return "vc1";
    if (f == "mp43")
        return "msmpeg4v3";
    return f;
}

// Reads one Stream Properties object; returns the stream number when it is the video stream taken.
std::optional<std::uint16_t> stream_lesen(ByteCursor c, RHeaderInfStream &st) {
    auto typ = c.bytes(16);
    if (!typ || !c.skip(16 + 8))
        return std::nullopt;
    const auto laenge = c.u32le();
    const auto fehlerkorrektur = c.u32le();
    const auto flags = c.u16le();
    if (!laenge || !fehlerkorrektur || !flags || !c.skip(4))
        return std::nullopt;
    auto daten = c.take(*laenge);
    if (!daten)
        return std::nullopt;
    if (*typ == guid_audio && st.audiocodec.empty()) {
        const auto tag = daten->u16le();
        const auto kanaele = daten->u16le();
        const auto rate = daten->u32le();
        const auto bytes_s = daten->u32le();
        const auto block = daten->u16le();
        const auto bits = daten->u16le();
        if (!tag || !kanaele || !rate || !bytes_s || !block)
            return std::nullopt;
        st.audiocodec = audiocodec(*tag);
        st.channels = *kanaele;
        st.samplingrate = static_cast<std::int32_t>(std::min<std::uint32_t>(*rate, INT32_MAX));
        st.bitsPerSample = bits ? *bits : 0;
        st.bitrate = static_cast<std::int32_t>((static_cast<std::uint64_t>(*bytes_s) * 8 + 500) / 1000);
    } else if (*typ == guid_video && st.videocodec.empty()) {
        const auto breite = daten->u32le();
        const auto hoehe = daten->u32le();
        if (!breite || !hoehe || !daten->skip(1 + 2 + 4 + 4 + 4 + 2 + 2))
            return std::nullopt;
        const auto fourcc = daten->bytes(4);
        if (!fourcc)
            return std::nullopt;
        st.width = static_cast<std::int32_t>(std::min<std::uint32_t>(*breite, INT32_MAX));
        st.height = static_cast<std::int32_t>(std::min<std::uint32_t>(*hoehe, INT32_MAX));
        st.videocodec = videocodec(*fourcc);
        return static_cast<std::uint16_t>(*flags & 0x7F);
    }
    return std::nullopt;
}

// The average time per frame (100 ns) of each stream the header extension describes, by stream number.
void erweiterung_lesen(ByteCursor c, std::array<std::uint64_t, 128> &bildzeit) {
    if (!c.skip(16 + 2))
        return;
    const auto groesse = c.u32le();
    if (!groesse || *groesse > c.remaining())
        return;
    ByteCursor kinder = *c.take(*groesse);
    for (std::uint32_t i = 0; i < max_objekte && kinder.remaining() >= 24; ++i) {
        const auto guid = *kinder.bytes(16);
        const auto laenge = *kinder.u64le();
        if (laenge < 24 || laenge - 24 > kinder.remaining())
            return;
        ByteCursor inhalt = *kinder.take(static_cast<std::size_t>(laenge - 24));
        if (guid != guid_stream_erweitert || !inhalt.skip(8 + 8 + 7 * 4 + 4 + 4))
            continue;
        const auto nummer = inhalt.u16le();
        const auto zeit = inhalt.skip(2) ? inhalt.u64le() : std::nullopt;
        if (nummer && zeit)
            bildzeit[*nummer & 0x7F] = *zeit;
    }
}

} // namespace

bool ReadFrameHeaderASF(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_ASF);
    auto anfang = file.read(0, 30);
    if (!anfang)
        return false;
    ByteCursor k(*anfang);
    if (!k.match(guid_header))
        return true;
    const auto groesse = k.u64le();
    const auto anzahl = k.u32le();
    if (!groesse || !anzahl || *groesse < 30 || *groesse > file.size() || *groesse > max_header)
        return true;
    auto header = file.read_exact(0, *groesse);
    if (!header)
        return false;
    ByteCursor c(*header);
    c.seek(30);
    RHeaderInfStream &st = Headerinf.Stream;
    bool eigenschaften = false;
    std::uint64_t dauer = 0, preroll = 0;
    std::uint32_t max_bitrate = 0;
    std::optional<std::uint16_t> videostream;
    std::array<std::uint64_t, 128> bildzeit{};
    for (std::uint32_t i = 0; i < std::min(*anzahl, max_objekte) && c.remaining() >= 24; ++i) {
        const auto guid = *c.bytes(16);
        const auto laenge = *c.u64le();
        if (laenge < 24 || laenge - 24 > c.remaining())
            break; // zero-size objects and objects beyond the header end the walk
        ByteCursor inhalt = *c.take(static_cast<std::size_t>(laenge - 24));
        if (guid == guid_dateieigenschaften) {
            if (!inhalt.skip(16 + 8 + 8 + 8))
                continue;
            const auto spiel = inhalt.u64le();
            const auto senden = inhalt.u64le();
            const auto vor = inhalt.u64le();
            if (!spiel || !senden || !vor || !inhalt.skip(4 + 4 + 4))
                continue;
            const auto bitrate = inhalt.u32le();
            dauer = *spiel;
            preroll = *vor;
            max_bitrate = bitrate.value_or(0);
            eigenschaften = true;
        } else if (guid == guid_stream) {
            if (auto n = stream_lesen(inhalt, st))
                videostream = n;
        } else if (guid == guid_erweiterung) {
            erweiterung_lesen(inhalt, bildzeit);
        }
    }
    if (!eigenschaften)
        return true;
    if (videostream && bildzeit[*videostream] > 0)
        st.framerate = 1e7 / static_cast<double>(bildzeit[*videostream]);
    // Play duration in 100 ns less the preroll in ms; a preroll longer than the duration leaves nothing.
    const double sekunden = static_cast<double>(dauer) / 1e7 - static_cast<double>(preroll) / 1e3;
    Headerinf.TimeSec = sekunden > 0 ? sekunden : 0;
    if (st.bitrate == 0 || !st.videocodec.empty())
        st.bitrate = max_bitrate > 0 ? static_cast<std::int32_t>((max_bitrate + 500) / 1000)
                                     : detail::kbit_pro_s(file.size(), Headerinf.TimeSec);
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
