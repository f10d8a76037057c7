// MPEG program streams (.mpg, .mpeg, .vob): the packs and PES packets of the head and the tail. The length is
// the span of the presentation times; the picture from the video sequence header, the sound from the first audio
// frame of the head.
#include <algorithm>
#include <cstring>
#include <optional>

#include "media/mediainfo_container.h"
#include "media/mediainfo_mp3.h"

namespace kk::media {

namespace {

constexpr std::uint64_t kopf_bytes = 256u << 10;
constexpr std::uint64_t schwanz_bytes = 256u << 10;
constexpr std::uint64_t pts_umlauf = std::uint64_t{1} << 33; // the 33-bit 90 kHz clock wraps after 26.5 hours

using Bytes = const std::uint8_t *;

// A 33-bit time stamp in its five bytes with marker bits; nullopt when a marker bit is missing.
std::optional<std::uint64_t> zeitstempel(Bytes p) {
    if ((p[0] & 1) == 0 || (p[2] & 1) == 0 || (p[4] & 1) == 0)
        return std::nullopt;
    return (std::uint64_t{p[0] >> 1 & 7u} << 30) | (std::uint64_t{p[1]} << 22) | (std::uint64_t{p[2]} >> 1 << 15) |
           (std::uint64_t{p[3]} << 7) | (p[4] >> 1u);
}

bool ist_pes(std::uint8_t id) {
    return id == 0xBD || (id >= 0xC0 && id <= 0xEF);
}

struct Pes {
    std::uint8_t id = 0;
    std::optional<std::uint64_t> pts;
    std::string_view nutzdaten;
};

// The time stamps of one pass, relative to the first one seen: streams are interleaved a little ahead of each
// other, so the earliest and the latest count, each taken across the clock's wrap.
struct Durchgang {
    std::optional<std::uint64_t> anker;
    std::int64_t frueheste = 0; // 90 kHz ticks from the anchor
    std::int64_t spaeteste = 0;
    std::uint32_t mux_rate = 0; // bytes/s from a pack header; 0 when none stated one
    bool pack_gesehen = false;
};

// The header of the PES packet at `p` (its start code already checked), MPEG-1 or MPEG-2; nullopt when it does
// not fit in the `n` bytes.
std::optional<Pes> pes_lesen(Bytes p, std::size_t n) {
    if (n < 9)
        return std::nullopt;
    Pes pes;
    pes.id = p[3];
    const std::size_t ende = std::min<std::size_t>(n, 6 + (std::size_t{p[4]} << 8 | p[5]));
    std::size_t i = 6;
    if ((p[6] & 0xC0) == 0x80) { // MPEG-2
        const std::size_t kopf = 9 + std::size_t{p[8]};
        if ((p[7] & 0x80) && 14 <= ende)
            pes.pts = zeitstempel(p + 9);
        i = kopf;
    } else { // MPEG-1: stuffing, an optional buffer size, then the time stamps
        while (i < ende && p[i] == 0xFF && i < 6 + 16)
            ++i;
        if (i + 1 < ende && (p[i] & 0xC0) == 0x40)
            i += 2;
        if (i < ende && (p[i] & 0xE0) == 0x20) {
            if (i + 5 <= ende)
                pes.pts = zeitstempel(p + i);
            i += (p[i] & 0x10) ? 10 : 5;
        } else {
            ++i; // 0x0F: no time stamps
        }
    }
    if (i <= ende)
        pes.nutzdaten = std::string_view(reinterpret_cast<const char *>(p + i), ende - i);
    return pes;
}

// Walks the start codes of `b`: packs, system headers and PES packets; anything else is skipped byte by byte
// until the next start code, so a tail read from the middle of a packet finds its footing.
// `pes_gefunden` returns how long the packet plays in 90 kHz ticks, as far as it can tell (0 otherwise).
template <class F> void durchlaufen(std::string_view b, Durchgang &d, F &&pes_gefunden) {
    const auto *p = reinterpret_cast<Bytes>(b.data());
    const std::size_t n = b.size();
    std::size_t i = 0;
    while (i + 4 <= n) {
        if (!(p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1)) {
            ++i;
            continue;
        }
        const std::uint8_t id = p[i + 3];
        if (id == 0xBA) {
            if (i + 12 > n)
                break;
            if ((p[i + 4] & 0xC0) == 0x40) { // MPEG-2 pack: 14 bytes and stuffing
                if (i + 14 > n)
                    break;
                d.pack_gesehen = true;
                d.mux_rate = static_cast<std::uint32_t>(
                    (std::uint32_t{p[i + 10]} << 14 | std::uint32_t{p[i + 11]} << 6 | p[i + 12] >> 2) * 50u);
                i += 14 + (p[i + 13] & 7u);
            } else if ((p[i + 4] & 0xF0) == 0x20) { // MPEG-1 pack: 12 bytes
                d.pack_gesehen = true;
                d.mux_rate = static_cast<std::uint32_t>(
                    ((std::uint32_t{p[i + 9]} & 0x7F) << 15 | std::uint32_t{p[i + 10]} << 7 | p[i + 11] >> 1) * 50u);
                i += 12;
            } else {
                i += 4;
            }
        } else if (ist_pes(id)) {
            auto pes = pes_lesen(p + i, n - i);
            if (!pes)
                break;
            const std::int64_t dauer = pes_gefunden(*pes);
            if (pes->pts) {
                if (!d.anker)
                    d.anker = pes->pts;
                // The distance from the anchor on the wrapping clock, between minus and plus half a turn.
                const auto v =
                    static_cast<std::int64_t>((*pes->pts + pts_umlauf + pts_umlauf / 2 - *d.anker) % pts_umlauf) -
                    static_cast<std::int64_t>(pts_umlauf / 2);
                d.frueheste = std::min(d.frueheste, v);
                d.spaeteste = std::max(d.spaeteste, v + dauer);
            }
            i += 6 + (std::size_t{p[i + 4]} << 8 | p[i + 5]);
        } else if (id == 0xBB || id == 0xBE || id == 0xBF || id == 0xBC) {
            if (i + 6 > n)
                break;
            i += 6 + (std::size_t{p[i + 4]} << 8 | p[i + 5]);
        } else {
            i += 3;
        }
    }
}

// The sequence header (and the MPEG-2 sequence extension) of the video: size, frame rate and codec.
void bildfolge_lesen(std::string_view v, RHeaderInfStream &st) {
    static constexpr double raten[16] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    const std::size_t s = v.find(std::string_view("\0\0\1\xB3", 4));
    if (s == std::string_view::npos || s + 12 > v.size())
        return;
    const auto *p = reinterpret_cast<Bytes>(v.data() + s + 4);
    st.width = (p[0] << 4) | (p[1] >> 4);
    st.height = ((p[1] & 0xF) << 8) | p[2];
    double rate = raten[p[3] & 0xF];
    st.videocodec = "mpeg1video";
    // A sequence extension (extension id 1) right behind the header makes it MPEG-2.
    const std::size_t e = v.find(std::string_view("\0\0\1\xB5", 4), s + 12);
    if (e != std::string_view::npos && e + 10 <= v.size() && e < s + 12 + 140 &&
        (static_cast<std::uint8_t>(v[e + 4]) >> 4) == 1) {
        st.videocodec = "mpeg2video";
        const auto b = static_cast<std::uint8_t>(v[e + 9]);
        rate = rate * ((b >> 5 & 3) + 1) / ((b & 0x1F) + 1);
    }
    st.framerate = rate;
}

// An MPEG audio frame header near the start of the payload: codec, rate, channels; its bit rate (kbit/s) in
// `kbit`.
bool mpeg_audio_lesen(std::string_view a, RHeaderInfStream &st, std::int32_t &kbit) {
    for (std::size_t i = 0; i + 4 <= a.size() && i < 2048; ++i) {
        if (static_cast<std::uint8_t>(a[i]) != 0xFF)
            continue;
        RFrameHeaderBuf b;
        std::memcpy(b.data(), a.data() + i, 4);
        RHeaderInfMpeg m;
        if (!TMediaInfoMP3::DecodeFrameHeader(b, m) || m.bitrate <= 0)
            continue;
        st.audiocodec = m.layer == 1 ? "mp1" : m.layer == 2 ? "mp2" : "mp3";
        st.samplingrate = m.samplingrate;
        st.channels = m.channels;
        kbit = m.bitrate;
        return true;
    }
    return false;
}

// AC-3 in private stream 1 (DVD): a sub-stream number 0x80 to 0x87, three bytes, then the sync frame.
bool ac3_lesen(std::string_view a, RHeaderInfStream &st) {
    if (a.size() < 4 + 8 || (static_cast<std::uint8_t>(a[0]) & 0xF8) != 0x80)
        return false;
    const auto *p = reinterpret_cast<Bytes>(a.data() + 4);
    if (p[0] != 0x0B || p[1] != 0x77)
        return false;
    static constexpr std::int32_t raten[3] = {48000, 44100, 32000};
    static constexpr std::int32_t kanaele[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    const int fscod = p[4] >> 6;
    if (fscod == 3)
        return false;
    // bsid (5) and bsmod (3), then acmod (3) and the mix levels it implies, then the LFE bit.
    const std::uint32_t bits = std::uint32_t{p[6]} << 8 | p[7];
    const int acmod = static_cast<int>(bits >> 13);
    int pos = 3;
    if ((acmod & 1) && acmod != 1)
        pos += 2;
    if (acmod & 4)
        pos += 2;
    if (acmod == 2)
        pos += 2;
    const bool lfe = (bits >> (15 - pos)) & 1;
    st.audiocodec = "ac3";
    st.samplingrate = raten[fscod];
    st.channels = kanaele[acmod] + (lfe ? 1 : 0);
    return true;
}

} // namespace

bool ReadFrameHeaderMPEGPS(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_MPEGPS);
    auto kopf = file.read(0, kopf_bytes);
    if (!kopf)
        return false;
    if (kopf->size() < 12 || kopf->compare(0, 4, std::string_view("\0\0\1\xBA", 4)) != 0)
        return true;
    RHeaderInfStream &st = Headerinf.Stream;
    Durchgang vorn;
    bool audio = false;
    bool video = false;
    std::int32_t audio_kbit = 0;
    std::string videokopf; // the first video payloads, enough for the sequence header and its extension
    durchlaufen(*kopf, vorn, [&](const Pes &pes) -> std::int64_t {
        if (pes.id >= 0xE0 && !video && videokopf.size() < 4096) {
            videokopf.append(pes.nutzdaten.substr(0, 4096));
            bildfolge_lesen(videokopf, st);
            video = !st.videocodec.empty();
        } else if (pes.id >= 0xC0 && pes.id < 0xE0 && !audio) {
            audio = mpeg_audio_lesen(pes.nutzdaten, st, audio_kbit);
        } else if (pes.id == 0xBD && !audio) {
            audio = ac3_lesen(pes.nutzdaten, st);
        }
        return 0;
    });
    if (!vorn.pack_gesehen || (!audio && !video))
        return true;
    // The end: the latest time stamp of the tail (the whole file when it is small) and what its packet plays, the
    // MPEG audio bytes at their bit rate or one picture.
    const auto spielzeit = [&](const Pes &pes) -> std::int64_t {
        if (pes.id >= 0xC0 && pes.id < 0xE0 && audio_kbit > 0)
            return static_cast<std::int64_t>(pes.nutzdaten.size()) * 8 * 90 / audio_kbit;
        if (pes.id >= 0xE0 && st.framerate > 0)
            return static_cast<std::int64_t>(90000 / st.framerate);
        return 0;
    };
    Durchgang hinten;
    const std::uint64_t groesse = file.size();
    if (groesse > kopf->size()) {
        const std::uint64_t ab = groesse > schwanz_bytes ? groesse - schwanz_bytes : 0;
        if (auto schwanz = file.read(ab, schwanz_bytes))
            durchlaufen(*schwanz, hinten, spielzeit);
    } else {
        durchlaufen(*kopf, hinten, spielzeit);
    }
    double dauer = 0;
    if (vorn.anker && hinten.anker) {
        const auto uhr = [](std::uint64_t anker, std::int64_t versatz) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(anker + pts_umlauf) + versatz) % pts_umlauf;
        };
        const std::uint64_t erste = uhr(*vorn.anker, vorn.frueheste);
        const std::uint64_t letzte = uhr(*hinten.anker, hinten.spaeteste);
        const std::uint64_t spanne = (letzte + pts_umlauf - erste) % pts_umlauf;
        // More than a day between head and tail: time stamps restarted (joined recordings); no span then.
        if (spanne < 90000ull * 86400)
            dauer = static_cast<double>(spanne) / 90000.0;
    }
    if (!(dauer > 0) && vorn.mux_rate > 0)
        dauer = static_cast<double>(groesse) / vorn.mux_rate;
    Headerinf.TimeSec = dauer;
    st.bitrate = detail::kbit_pro_s(groesse, dauer);
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
