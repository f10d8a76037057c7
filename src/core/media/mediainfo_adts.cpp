// AAC in ADTS frames. Each frame starts with a 7-byte header (9 with a CRC), most significant bit first:
//   sync 12 bits (all set), id 1, layer 2 (0), protection absent 1, profile 2, rate index 4, private 1,
//   channel configuration 3, original 1, home 1, two copyright bits, frame length 13 (header included),
//   buffer fullness 11, raw data blocks less one 2.
// Each raw data block holds 1024 samples. A file may start with an ID3v2 tag and end with an ID3v1 tag.
#include <algorithm>

#include "media/mediainfo_container.h"

namespace kk::media {

namespace {

constexpr std::uint32_t raten[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
// The frames of this much of the head are counted; a longer file's frame count is projected from them.
constexpr std::uint64_t kopf = 256u << 10;
// Where the first frame must begin (behind any ID3v2 tag).
constexpr std::size_t suchweite = 64u << 10;

struct Rahmen {
    std::uint32_t rate = 0;
    int kanaele = 0;
    std::size_t laenge = 0;
    int bloecke = 0;
};

std::optional<Rahmen> rahmen(std::string_view b, std::size_t pos) {
    ByteCursor c(b);
    if (!c.seek(pos) || !c.can_read(7))
        return std::nullopt;
    const std::uint64_t h = (std::uint64_t{*c.u32be()} << 24) | *c.u24be();
    // 56 bits: sync 12, id 1, layer 2, protection 1, profile 2, rate 4, private 1, channels 3, 4 bits, length 13,
    // fullness 11, blocks 2.
    if ((h >> 44) != 0xFFF || ((h >> 41) & 3) != 0)
        return std::nullopt;
    const auto index = static_cast<std::size_t>((h >> 34) & 0xF);
    if (index >= std::size(raten))
        return std::nullopt;
    Rahmen r;
    r.rate = raten[index];
    const int konfiguration = static_cast<int>((h >> 30) & 7);
    r.kanaele = konfiguration == 7 ? 8 : konfiguration;
    r.laenge = static_cast<std::size_t>((h >> 13) & 0x1FFF);
    r.bloecke = static_cast<int>(h & 3) + 1;
    if (r.laenge < 7)
        return std::nullopt;
    return r;
}

} // namespace

bool ReadFrameHeaderADTS(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_AAC);
    auto daten = file.read(0, kopf);
    if (!daten)
        return false;
    const std::string_view b = *daten;
    std::size_t start = 0;
    ByteCursor c(b);
    if (c.match("ID3") && c.skip(3)) {
        if (auto groesse = c.synchsafe32())
            start = 10 + *groesse;
    }
    // The first header followed by a second one where its length says: a chance byte pair is not enough.
    std::optional<Rahmen> erster;
    const std::size_t bis = std::min(b.size(), start + suchweite);
    for (std::size_t p = start; p < bis; ++p) {
        if (static_cast<unsigned char>(b[p]) != 0xFF)
            continue;
        auto r = rahmen(b, p);
        if (!r)
            continue;
        auto zweiter = rahmen(b, p + r->laenge);
        const bool letzter = p + r->laenge == file.size();
        if ((zweiter && zweiter->rate == r->rate) || letzter) {
            erster = r;
            start = p;
            break;
        }
    }
    if (!erster || erster->kanaele == 0)
        return true;
    std::uint64_t ende = file.size();
    if (ende >= 128 + start) {
        auto tag = file.read_exact(ende - 128, 3);
        if (!tag)
            return false;
        if (*tag == "TAG")
            ende -= 128;
    }
    // Count the frames of the head; a frame that does not follow ends the count.
    std::uint64_t bloecke = 0;
    std::size_t p = start;
    while (p < b.size()) {
        auto r = rahmen(b, p);
        if (!r || p + r->laenge > b.size())
            break;
        bloecke += static_cast<std::uint64_t>(r->bloecke);
        p += r->laenge;
    }
    const std::uint64_t gezaehlt = p - start;
    double sekunden = static_cast<double>(bloecke) * 1024 / erster->rate;
    if (p < ende && gezaehlt > 0 && ende > start)
        sekunden *= static_cast<double>(ende - start) / static_cast<double>(gezaehlt);
    RHeaderInfStream &st = Headerinf.Stream;
    st.audiocodec = "aac";
    st.samplingrate = static_cast<std::int32_t>(erster->rate);
    st.channels = erster->kanaele;
    Headerinf.TimeSec = sekunden;
    st.bitrate = detail::kbit_pro_s(ende - start, sekunden);
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
