/*
 * Reads a WAV file's format and data position from its RIFF chunks and works out the playing time.
 * The name overload screens out empty names and other file types, then opens the file and hands
 * the stream to the second overload. That overload checks the RIFF/WAVE header in the first 100
 * bytes and walks the chunks from offset 12, filling `Headerinf.Wave`. It stops once both "fmt "
 * and "data" are found, at the end of the file or after `max_chunks` chunks.
 */
#include "media/mediainfo_wav.h"

#include <algorithm>
#include <limits>

#include "media/file_types.h"
#include "platform/text.h"

namespace kk::media {

namespace {

// Files shorter than this are refused. The header check also reads exactly this many bytes from
// offset 0.
constexpr std::uint64_t mindestgroesse = 100;
// Far more chunks than any real file has; the walk over a damaged file of tiny chunks ends here.
constexpr int max_chunks = 4096;

} // namespace

bool TMediaInfoWAV::ReadFrameHeaderWAV(const std::string &Filename, RHeaderinf &Headerinf) {
    if (Filename.empty())
        return false;
    if (!dateityp_in_liste(Filename, typen_wav()))
        return true;
    // On a failed open, the same fields are reset as the stream overload resets them, so the
    // caller sees a WAV that was not read.
    auto file = BoundedFile::open(Filename);
    if (!file) {
        Headerinf.Format = RHeaderInfFormat::HIF_WAV;
        Headerinf.FormatReadOk = false;
        Headerinf.TimeSec = 0;
        Headerinf.isScan = false;
        Headerinf.isVBR = false;
        return false;
    }
    return ReadFrameHeaderWAV(*file, Headerinf);
}

bool TMediaInfoWAV::ReadFrameHeaderWAV(const BoundedFile &FileStream, RHeaderinf &Headerinf) {
    // Every outcome below starts from these values, so a false or early true return leaves
    // FormatReadOk false and TimeSec 0.
    Headerinf.Format = RHeaderInfFormat::HIF_WAV;
    Headerinf.FormatReadOk = false;
    Headerinf.TimeSec = 0;
    Headerinf.isScan = false;
    Headerinf.isVBR = false;
    const std::uint64_t groesse = FileStream.size();
    if (groesse < mindestgroesse)
        return false; // filesizeerror
    auto anfang = FileStream.read_exact(0, mindestgroesse);
    if (!anfang)
        return false;
    ByteCursor kopf(*anfang);
    // Bytes 4..7 (the RIFF size) are skipped by seeking to 8. A non-RIFF file returns true but
    // with FormatReadOk still false.
    if (!kopf.looking_at("RIFF") || !kopf.seek(8) || !kopf.looking_at("WAVE"))
        return true;

    RHeaderInfWav &w = Headerinf.Wave;
    bool daten_gefunden = false;
    std::uint64_t pos = 12;
    for (int n = 0; n < max_chunks && !(Headerinf.FormatReadOk && daten_gefunden); ++n) {
        // The walk stops when the next chunk would start within the last 8 bytes.
        if (pos + 8 > groesse)
            break;
        auto kopfbytes = FileStream.read_exact(pos, 8);
        if (!kopfbytes)
            return false;
        ByteCursor chunk(*kopfbytes);
        // Trimming drops the space of "fmt ", so the id compares as "fmt". Lowercasing lets "FMT "
        // or "Data" match too.
        std::string id = kk::platform::ascii_lower(kk::platform::trim(*chunk.bytes(4)));
        // The top bit is masked, so a chunk length is at most 2^31-1 and `pos` cannot wrap.
        const std::uint64_t laenge = *chunk.u32le() & 0x7FFFFFFFu;
        if (id == "fmt") {
            auto fmt = FileStream.read_exact(pos + 8, 16);
            if (!fmt)
                return false;
            ByteCursor c(*fmt);
            RWaveFormatEx &f = w.WaveFormatEx;
            f.wFormatTag = *c.u16le();
            f.nChannels = *c.u16le();
            f.nSamplesPerSec = *c.u32le();
            f.nAvgBytesPerSec = *c.u32le();
            f.nBlockAlign = *c.u16le();
            f.wBitsPerSample = *c.u16le();
            f.cbSize = 0;
            Headerinf.FormatReadOk = true;
        } else if (id == "data") {
            // The data offset is clamped to the int32 range of `datapos`.
            w.datapos =
                static_cast<std::int32_t>(std::min<std::uint64_t>(pos + 8, std::numeric_limits<std::int32_t>::max()));
            daten_gefunden = true;
        }
        // Odd lengths carry one pad byte: a chunk at 12 of length 17 puts the next one at
        // 12+8+17+1 = 38.
        pos += 8 + laenge + (laenge & 1);
    }
    // Example: a 176444-byte file with datapos 44 and 176400 bytes per second gives
    // (176444-44)/176400 = 1.0 s. A zero rate leaves TimeSec 0.
    if (Headerinf.FormatReadOk && w.WaveFormatEx.nAvgBytesPerSec != 0)
        Headerinf.TimeSec = (static_cast<double>(groesse) - w.datapos) / w.WaveFormatEx.nAvgBytesPerSec;
    return true;
}

} // namespace kk::media
