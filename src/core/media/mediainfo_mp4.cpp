// MP4 and QuickTime stream facts. Read from the box tree (see mp4_boxes.h):
//   moov/mvhd                    version (8), flags (24), then for version 1 creation and modification (64 each),
//                                time scale (32), duration (64); for version 0 the same with 32-bit times.
//   moov/trak/mdia/mdhd          the same layout, for one track.
//   moov/trak/mdia/hdlr          version and flags (32), pre-defined (32), handler type ("soun", "vide").
//   moov/trak/mdia/minf/stbl/stsd  version and flags (32), entry count (32), sample entries (boxes):
//       audio: reserved (6), data reference (16), version (16), revision (16), vendor (32), channels (16),
//              sample size (16), compression id (16), packet size (16), rate (16.16 fixed); an "alac" entry
//              holds an "alac" box whose configuration has the true rate and channel count.
//       video: reserved (6), data reference (16), pre-defined and reserved (16 bytes), width (16), height (16).
//   moov/trak/mdia/minf/stbl/stts  version and flags (32), count (32), entries of sample count and delta (32
//                                each): the common delta gives the frame rate.
//   mdat                         the media data: its size over the length gives the bit rate.
#include <algorithm>

#include "media/mediainfo_container.h"
#include "media/mp4_boxes.h"

namespace kk::media {

namespace {

// Sample tables of long films run to several MB; only their first entries are needed.
constexpr std::uint64_t max_stts = 1u << 20;
constexpr std::uint64_t max_stsd = 1u << 16;

struct Zeit {
    std::uint32_t skala = 0;
    std::uint64_t dauer = 0;
};

// mvhd or mdhd content.
std::optional<Zeit> zeit_lesen(const BoundedFile &file, const Mp4Box &b) {
    auto d = file.read(b.inhalt, std::min<std::uint64_t>(b.laenge, 32));
    if (!d)
        return std::nullopt;
    ByteCursor c(*d);
    const auto version = c.u8();
    if (!version || !c.skip(3))
        return std::nullopt;
    Zeit z;
    if (*version == 1) {
        const auto skala = c.skip(16) ? c.u32be() : std::nullopt;
        const auto dauer = c.u64be();
        if (!skala || !dauer)
            return std::nullopt;
        z = {*skala, *dauer};
    } else {
        const auto skala = c.skip(8) ? c.u32be() : std::nullopt;
        const auto dauer = c.u32be();
        if (!skala || !dauer)
            return std::nullopt;
        // All bits set: the duration is not known.
        z = {*skala, *dauer == 0xFFFFFFFFu ? 0 : *dauer};
    }
    return z;
}

std::string codec_name(std::string_view typ) {
    struct Paar {
        std::string_view typ, name;
    };
    static constexpr Paar namen[] = {
        {"mp4a", "aac"},    {"alac", "alac"},   {"Opus", "opus"},      {"fLaC", "flac"},      {"ac-3", "ac3"},
        {"ec-3", "eac3"},   {".mp3", "mp3"},    {"twos", "pcm_s16be"}, {"sowt", "pcm_s16le"}, {"lpcm", "pcm"},
        {"avc1", "h264"},   {"avc3", "h264"},   {"hvc1", "hevc"},      {"hev1", "hevc"},      {"mp4v", "mpeg4"},
        {"vp08", "vp8"},    {"vp09", "vp9"},    {"av01", "av1"},       {"jpeg", "mjpeg"},     {"mjpa", "mjpeg"},
        {"apcn", "prores"}, {"apch", "prores"}, {"s263", "h263"},
    };
    for (const auto &p : namen)
        if (p.typ == typ)
            return std::string(p.name);
    std::string t(typ);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// An MPEG-4 descriptor's header: tag (8) and a size of one to four bytes of 7 bits each (bit 7 marks "more").
std::optional<ByteCursor> deskriptor(ByteCursor &c, std::uint8_t tag) {
    const auto t = c.u8();
    if (!t || *t != tag)
        return std::nullopt;
    std::size_t groesse = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = c.u8();
        if (!b)
            return std::nullopt;
        groesse = (groesse << 7) | (*b & 0x7F);
        if (!(*b & 0x80))
            break;
    }
    return c.take(std::min(groesse, c.remaining()));
}

// The AAC configuration of an "esds" box (version and flags, then the ES descriptor (tag 3): id (16), flags (8)
// with optional fields, the decoder configuration (tag 4): object type (8), stream type (8), buffer size (24), max
// and average bit rate (32 each), the decoder specific information (tag 5): object type (5 bits, 31 = escape),
// rate index (4, 15 = a 24-bit rate follows), channel configuration (4)). Rate and channels are the stream's own
// where the sample entry has fixed values (2 channels for any MP4 AAC track).
void esds_lesen(ByteCursor c, RHeaderInfStream &st) {
    static constexpr std::uint32_t raten[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
    if (!c.skip(4))
        return;
    auto es = deskriptor(c, 3);
    if (!es || !es->skip(2))
        return;
    const auto flags = es->u8();
    if (!flags)
        return;
    if ((*flags & 0x80) && !es->skip(2))
        return;
    if (*flags & 0x40) {
        const auto n = es->u8();
        if (!n || !es->skip(*n))
            return;
    }
    if ((*flags & 0x20) && !es->skip(2))
        return;
    auto dc = deskriptor(*es, 4);
    if (!dc)
        return;
    const auto objekt = dc->u8();
    if (!objekt || !dc->skip(1 + 3 + 4 + 4))
        return;
    if (*objekt == 0x69 || *objekt == 0x6B) {
        st.audiocodec = "mp3";
        return;
    }
    auto dsi = deskriptor(*dc, 5);
    if (!dsi)
        return;
    const auto b = dsi->bytes(std::min<std::size_t>(dsi->remaining(), 8));
    if (!b || b->size() < 2)
        return;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits = (bits << 8) | (i < b->size() ? static_cast<std::uint8_t>((*b)[i]) : 0);
    int pos = 64;
    auto nimm = [&](int n) {
        pos -= n;
        return static_cast<std::uint32_t>((bits >> pos) & ((std::uint64_t{1} << n) - 1));
    };
    if (nimm(5) == 31)
        nimm(6);
    const std::uint32_t index = nimm(4);
    std::uint32_t rate = 0;
    if (index == 15)
        rate = nimm(24);
    else if (index < std::size(raten))
        rate = raten[index];
    const std::uint32_t kanaele = nimm(4);
    if (rate > 0 && 8 * b->size() >= static_cast<std::size_t>(64 - pos))
        st.samplingrate = static_cast<std::int32_t>(rate);
    if (kanaele > 0 && kanaele < 8)
        st.channels = static_cast<std::int32_t>(kanaele);
    else if (kanaele == 7)
        st.channels = 8;
}

// The first sample entry of a track's stsd box into the record.
void eintrag_lesen(const BoundedFile &file, const Mp4Box &stsd, bool audio, RHeaderInfStream &st) {
    auto d = file.read(stsd.inhalt, std::min(stsd.laenge, max_stsd));
    if (!d)
        return;
    ByteCursor c(*d);
    if (!c.skip(4))
        return;
    const auto anzahl = c.u32be();
    const auto groesse = c.u32be();
    const auto typ = c.bytes(4);
    if (!anzahl || *anzahl == 0 || !groesse || *groesse < 8 || !typ)
        return;
    auto e = c.take(std::min<std::size_t>(*groesse - 8, c.remaining()));
    if (!e || !e->skip(8))
        return;
    if (audio) {
        const auto version = e->u16be();
        if (!version || !e->skip(2 + 4))
            return;
        const auto kanaele = e->u16be();
        const auto bits = e->u16be();
        if (!kanaele || !bits || !e->skip(4))
            return;
        const auto rate = e->u32be();
        if (!rate)
            return;
        st.audiocodec = codec_name(*typ);
        st.channels = *kanaele;
        st.bitsPerSample = *bits;
        st.samplingrate = static_cast<std::int32_t>(*rate >> 16);
        if (*typ == "mp4a") {
            // QuickTime sound description version 1 has 16 more bytes, version 2 36; then the child boxes.
            const std::size_t mehr = *version == 1 ? 16 : *version == 2 ? 36 : 0;
            if (e->skip(mehr)) {
                while (e->remaining() >= 8) {
                    const auto g = e->u32be();
                    const auto t = e->bytes(4);
                    if (!g || !t || *g < 8)
                        break;
                    auto inhalt = e->take(std::min<std::size_t>(*g - 8, e->remaining()));
                    if (*t == "esds") {
                        esds_lesen(*inhalt, st);
                        break;
                    }
                    if (*t == "wave") // QuickTime: the esds box lies inside "wave"
                        e = inhalt;
                }
            }
        } else if (*typ == "alac" && *version == 0) {
            // The box "alac" inside: version and flags, frame length (32), compatible version (8), bit depth (8),
            // three tuning bytes, channels (8), max run (16), max frame bytes (32), average bit rate (32), rate
            // (32).
            if (e->skip(8) && e->looking_at("alac") && e->skip(4 + 4 + 4 + 1)) {
                const auto tiefe = e->u8();
                const auto k = e->skip(3) ? e->u8() : std::nullopt;
                const auto r = e->skip(2 + 4 + 4) ? e->u32be() : std::nullopt;
                if (tiefe && k && r && *k > 0 && *r > 0) {
                    st.bitsPerSample = *tiefe;
                    st.channels = *k;
                    st.samplingrate = static_cast<std::int32_t>(std::min<std::uint32_t>(*r, INT32_MAX));
                }
            }
        }
    } else {
        if (!e->skip(16))
            return;
        const auto breite = e->u16be();
        const auto hoehe = e->u16be();
        if (!breite || !hoehe)
            return;
        st.videocodec = codec_name(*typ);
        st.width = *breite;
        st.height = *hoehe;
    }
}

// Frames per second from the most common sample delta of the stts box.
double bildrate(const BoundedFile &file, const Mp4Box &stts, std::uint32_t skala) {
    auto d = file.read(stts.inhalt, std::min(stts.laenge, max_stts));
    if (!d || skala == 0)
        return 0;
    ByteCursor c(*d);
    const auto anzahl = c.skip(4) ? c.u32be() : std::nullopt;
    if (!anzahl)
        return 0;
    std::uint32_t meiste = 0, delta = 0;
    for (std::uint32_t i = 0; i < *anzahl; ++i) {
        const auto n = c.u32be();
        const auto dl = c.u32be();
        if (!n || !dl)
            break;
        if (*n > meiste && *dl > 0) {
            meiste = *n;
            delta = *dl;
        }
    }
    return delta > 0 ? static_cast<double>(skala) / delta : 0;
}

struct Spur {
    std::string art; // handler type
    Zeit zeit;
};

// One trak box: its handler, its media time and (for the first audio and video track) the sample entry.
std::optional<Spur> spur_lesen(const BoundedFile &file, const Mp4Box &trak, RHeaderInfStream &st) {
    auto kinder = mp4_kinder(file, trak);
    if (!kinder)
        return std::nullopt;
    const Mp4Box *mdia = mp4_finden(*kinder, "mdia");
    if (!mdia)
        return Spur{};
    auto m = mp4_kinder(file, *mdia);
    if (!m)
        return std::nullopt;
    Spur s;
    if (const Mp4Box *hdlr = mp4_finden(*m, "hdlr")) {
        auto d = file.read(hdlr->inhalt + 8, 4);
        if (!d)
            return std::nullopt;
        s.art = *d;
    }
    if (const Mp4Box *mdhd = mp4_finden(*m, "mdhd"))
        if (auto z = zeit_lesen(file, *mdhd))
            s.zeit = *z;
    const bool audio = s.art == "soun" && st.audiocodec.empty();
    const bool video = s.art == "vide" && st.videocodec.empty();
    if (!audio && !video)
        return s;
    const Mp4Box *minf = mp4_finden(*m, "minf");
    auto mi = minf ? mp4_kinder(file, *minf) : std::optional<std::vector<Mp4Box>>();
    const Mp4Box *stbl = mi ? mp4_finden(*mi, "stbl") : nullptr;
    auto sb = stbl ? mp4_kinder(file, *stbl) : std::optional<std::vector<Mp4Box>>();
    if (!sb)
        return s;
    if (const Mp4Box *stsd = mp4_finden(*sb, "stsd"))
        eintrag_lesen(file, *stsd, audio, st);
    if (video)
        if (const Mp4Box *stts = mp4_finden(*sb, "stts"))
            st.framerate = bildrate(file, *stts, s.zeit.skala);
    return s;
}

} // namespace

bool ReadFrameHeaderMP4(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_MP4);
    auto oben = mp4_boxen(file, 0, file.size());
    if (!oben)
        return false;
    // An MP4 or QuickTime file starts with "ftyp" (old QuickTime files with "moov", "mdat", "wide" or "free").
    if (oben->empty() || !(oben->front().typ == "ftyp" || oben->front().typ == "moov" || oben->front().typ == "mdat" ||
                           oben->front().typ == "wide" || oben->front().typ == "free"))
        return true;
    const Mp4Box *moov = mp4_finden(*oben, "moov");
    if (!moov)
        return true;
    auto kinder = mp4_kinder(file, *moov);
    if (!kinder)
        return false;
    RHeaderInfStream &st = Headerinf.Stream;
    double sekunden = 0, laengste_spur = 0;
    if (const Mp4Box *mvhd = mp4_finden(*kinder, "mvhd"))
        if (auto z = zeit_lesen(file, *mvhd); z && z->skala > 0)
            sekunden = static_cast<double>(z->dauer) / z->skala;
    for (const auto &b : *kinder) {
        if (b.typ != "trak")
            continue;
        auto s = spur_lesen(file, b, st);
        if (!s)
            return false;
        if (s->zeit.skala > 0)
            laengste_spur = std::max(laengste_spur, static_cast<double>(s->zeit.dauer) / s->zeit.skala);
    }
    if (st.audiocodec.empty() && st.videocodec.empty())
        return true;
    // A fragmented file's movie header has no duration; its tracks may.
    Headerinf.TimeSec = sekunden > 0 ? sekunden : laengste_spur;
    std::uint64_t daten = 0;
    for (const auto &b : *oben)
        if (b.typ == "mdat")
            daten += b.laenge;
    st.bitrate = detail::kbit_pro_s(daten, Headerinf.TimeSec);
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
