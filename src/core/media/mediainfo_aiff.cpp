// AIFF and AIFC: "FORM", size (32-bit BE), "AIFF" or "AIFC", then chunks of id (4), size (32-bit BE) and content,
// padded to an even length. COMM: channels (16), sample frames (32), sample size (16), rate (80-bit IEEE
// extended); in AIFC then the compression type (4) and its name.
#include <algorithm>

#include "media/mediainfo_container.h"

namespace kk::media {

namespace {
// Caps the chunk walk, so a file made only of tiny chunks ends after 4096 headers with no COMM
// found.
constexpr int max_chunks = 4096;

// Plain AIFF passes "NONE". Uncompressed types take the sample size: "twos" gives "pcm_s16be" at
// 16 bits and "pcm_s8" at 8, "sowt" gives "pcm_s24le" at 24. Any other type comes back as its four
// bytes less trailing spaces, so "abc " becomes "abc".
std::string codec(std::string_view typ, int bits) {
    const std::string b = std::to_string(bits);
    if (typ == "NONE" || typ == "twos")
        return bits == 8 ? "pcm_s8" : "pcm_s" + b + "be";
    if (typ == "sowt")
        return "pcm_s" + b + "le";
    if (typ == "fl32" || typ == "FL32")
        return "pcm_f32be";
    if (typ == "fl64" || typ == "FL64")
        return "pcm_f64be";
    if (typ == "ulaw")
        return "pcm_mulaw";
    if (typ == "alaw")
        return "pcm_alaw";
    std::string t(typ);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}
} // namespace

bool ReadFrameHeaderAIFF(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_AIFF);
    auto kopf = file.read(0, 12);
    if (!kopf)
        return false;
    ByteCursor k(*kopf);
    if (!k.match("FORM") || !k.skip(4))
        return true;
    const bool aifc = k.looking_at("AIFC");
    if (!aifc && !k.looking_at("AIFF"))
        return true;
    std::uint64_t pos = 12;
    // Chunks start at 12, behind FORM, size and form type. A walk that ends without a COMM gives
    // true with FormatReadOk false.
    for (int n = 0; n < max_chunks && pos + 8 <= file.size(); ++n) {
        auto c = file.read_exact(pos, 8);
        if (!c)
            return false;
        ByteCursor ck(*c);
        const std::string_view id = *ck.bytes(4);
        const std::uint32_t laenge = *ck.u32be();
        if (id == "COMM") {
            // At most 64 content bytes are read; a shorter COMM leaves later fields unread, and
            // the check below then ends the reader.
            auto d = file.read(pos + 8, std::min<std::uint32_t>(laenge, 64));
            if (!d)
                return false;
            ByteCursor comm(*d);
            const auto kanaele = comm.u16be();
            const auto frames = comm.u32be();
            const auto bits = comm.u16be();
            const auto rate = comm.bytes(10);
            // Zero sample frames pass and give a length of 0 and a bit rate of 0.
            if (!kanaele || !frames || !bits || !rate || *kanaele == 0)
                return true;
            const double r = detail::extended80(reinterpret_cast<const std::uint8_t *>(rate->data()));
            // This form also rejects NaN.
            if (!(r >= 1))
                return true;
            std::string_view typ = "NONE";
            if (aifc) {
                if (auto t = comm.bytes(4))
                    typ = *t;
            }
            RHeaderInfStream &st = Headerinf.Stream;
            st.channels = *kanaele;
            st.bitsPerSample = *bits;
            // Capped at 2e9, so the cast to int32 stays in range.
            st.samplingrate = static_cast<std::int32_t>(std::min(r, 2e9));
            st.audiocodec = codec(typ, *bits);
            // For example, 441000 frames at 44100 Hz give 10 s; the bit rate then counts the whole
            // file, headers included.
            Headerinf.TimeSec = *frames / r;
            st.bitrate = detail::kbit_pro_s(file.size(), Headerinf.TimeSec);
            Headerinf.FormatReadOk = true;
            return true;
        }
        // Content is padded to an even length, so a 17-byte chunk moves pos by 8 + 17 + 1 = 26.
        pos += 8 + std::uint64_t{laenge} + (laenge & 1);
    }
    return true;
}

} // namespace kk::media
