/*
 * Reads a FLAC file's STREAMINFO block into Headerinf.Flac and its length into TimeSec, then walks
 * the metadata block headers to find where the audio frames start. The name overload resets the
 * shared fields, filters by the FLAC type list and opens the file for the BoundedFile overload,
 * which does the reading. Only Format, FormatReadOk, TimeSec and the two scan flags are reset, so
 * the other sub-records keep their earlier values. The Flac fields other than datapos are written
 * only when the first block is a 34-byte STREAMINFO.
 */
#include "media/mediainfo_flac.h"

#include <algorithm>
#include <limits>

#include "media/file_types.h"

namespace kk::media {

namespace {

// Also the length of the head read: the signature, the first block header and a 34-byte STREAMINFO
// end at offset 42.
constexpr std::uint64_t mindestgroesse = 100;
// Real files have a handful of blocks (a few pictures at most); a walk over more is a damaged file.
constexpr int max_bloecke = 4096;

// Takes exactly the 34 content bytes. The 64-bit word holds the sample rate in its top 20 bits,
// then channels less one, bits less one and a 36-bit sample count; for example 441000 samples at
// 44100 Hz give TimeSec 10. A count or rate of 0 leaves TimeSec unchanged.
void streaminfo_lesen(std::string_view b, RHeaderinf &h) {
    ByteCursor c(b);
    RHeaderInfFLAC &f = h.Flac;
    f.minBlockSize = *c.u16be();
    f.maxBlockSize = *c.u16be();
    f.minFrameSize = static_cast<std::int32_t>(*c.u24be());
    f.maxFrameSize = static_cast<std::int32_t>(*c.u24be());
    std::uint64_t packed = *c.u64be();
    f.samlingRate = static_cast<std::int32_t>(packed >> 44);
    f.channels = static_cast<std::int32_t>((packed >> 41) & 0x7) + 1;
    f.bitsPerSample = static_cast<std::int32_t>((packed >> 36) & 0x1F) + 1;
    f.totalNumberOfSamples = static_cast<std::int64_t>(packed & 0xFFFFFFFFFull);
    c.copy(f.md5AudioData.data(), f.md5AudioData.size());
    if (f.totalNumberOfSamples > 0 && f.samlingRate > 0)
        h.TimeSec = static_cast<double>(f.totalNumberOfSamples) / f.samlingRate;
}

// datapos is an int32, so larger offsets are clamped to its maximum.
std::int32_t als_int32(std::uint64_t v) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

bool TMediaInfoFLAC::ReadFrameHeaderFLAC(const std::string &Filename, RHeaderinf &Headerinf) {
    Headerinf.Format = RHeaderInfFormat::HIF_FLAC;
    Headerinf.FormatReadOk = false;
    Headerinf.TimeSec = 0;
    Headerinf.isScan = false;
    Headerinf.isVBR = false;
    if (Filename.empty())
        return false;
    if (!dateityp_in_liste(Filename, typen_flac()))
        return true;
    auto file = BoundedFile::open(Filename);
    if (!file)
        return false;
    return ReadFrameHeaderFLAC(*file, Headerinf);
}

bool TMediaInfoFLAC::ReadFrameHeaderFLAC(const BoundedFile &file, RHeaderinf &Headerinf) {
    Headerinf.Format = RHeaderInfFormat::HIF_FLAC;
    Headerinf.FormatReadOk = false;
    Headerinf.TimeSec = 0;
    Headerinf.isScan = false;
    Headerinf.isVBR = false;
    if (file.size() < mindestgroesse)
        return false; // filesizeerror
    auto anfang = file.read_exact(0, mindestgroesse);
    if (!anfang)
        return false;
    ByteCursor kopf(*anfang);
    if (!kopf.looking_at("fLaC"))
        return true;

    const std::uint8_t typ = *kopf.peek_u8(4) & 0x7F;
    const std::uint32_t laenge = *kopf.peek_u32be(4) & 0xFFFFFF;
    // FormatReadOk needs the first block to be a STREAMINFO of exactly 34 bytes; otherwise the
    // walk below still sets datapos.
    if (typ == 0 && laenge == 34) {
        streaminfo_lesen(anfang->substr(8, 34), Headerinf);
        Headerinf.FormatReadOk = true;
    }

    // The walk starts at the first block header and reads one 4-byte header per step.
    std::uint64_t pos = 4;
    for (int n = 0; n < max_bloecke; ++n) {
        char raw[4];
        long long got = file.read_into(pos, raw, sizeof raw);
        if (got < 0)
            return false;
        if (got < 4)
            break; // end of file
        ByteCursor block(raw, sizeof raw);
        const std::uint8_t b0 = *block.u8();
        const std::uint8_t b1 = *block.peek_u8(1);
        if (b0 == 0xFF && (b1 & 0xFC) == 0xF8)
            break; // an audio frame
        if ((b0 & 0x7F) == 127)
            break; // invalid block type
        // For example, a STREAMINFO at offset 4 moves pos to 4 + 4 + 34 = 42, and with its
        // last-block bit set datapos becomes 42. A stop on an audio frame or an invalid type
        // leaves pos at that header.
        pos += 4 + *block.u24be();
        if (b0 & 0x80)
            break; // last metadata block
    }
    // A block length beyond the file ends the walk at the file's end.
    Headerinf.Flac.datapos = als_int32(std::min(pos, file.size()));
    return true;
}

} // namespace kk::media
