/*
 * Decodes MPEG audio frame headers and walks a file from header to header to find its length, its
 * bit rate and whether that rate varies. The name overload filters by the MP3 type list and opens
 * the file; the BoundedFile overload skips an ID3v2 tag or a RIFF header and lets a Blockleser
 * hand it four bytes at a time. Each accepted header moves the position on by its frame size, each
 * miss by one byte. The walk stops after ten frames of a steady rate, on too many misses or at the
 * end. The length is then the sum of the frame times or the file size over the bit rate.
 */
#include "media/mediainfo_mp3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/file_types.h"

namespace kk::media {

namespace {

constexpr std::size_t puffergroesse = 102400; // every block after the first
constexpr std::size_t erster_block = 10240;   // the first block behind the skipped start
constexpr std::uint64_t mindestgroesse = 100; // minimum file size and the first look at the start
constexpr std::int64_t schnell_frames = 10;   // frames after which the quick estimate may stop the scan
constexpr int vbr_schwelle = 1;               // bit-rate changes from which the file counts as VBR
constexpr int niedrige_bitrate = 64;          // kbit/s at or below which the whole file is scanned
constexpr int vbr_voll = 9999;                // change counter value that demands the full scan
// The miss limit applies only once the first header's position plus the current block's start
// passes this many bytes.
constexpr std::int64_t fehlergrenze_ab = 512000;
// Past that point the walk ends when misses exceed 300 per accepted frame, for example 30001
// misses after 100 frames.
constexpr std::int64_t fehler_je_frame = 300;
// Also the value lookback takes after a hit; a miss right after a hit then searches back over six
// positions (d = 0 to 5).
constexpr int rueckblick = 5;
// Progress is reported only when the percentage has risen by at least this much since the last
// report.
constexpr int fortschritt_schritt = 5;

// Bit rates in kbit/s by index 1-14.
constexpr int br_v1_l1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
// Index 0 (free format) gives 0 in every table; index 15 is rejected before any lookup.
constexpr int br_v1_l2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int br_v1_l3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int br_v2_l1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr int br_v2_l23[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Indexed by the two sampling-rate bits; index 3 is rejected before any lookup.
constexpr int sr_v1[3] = {44100, 48000, 32000};
constexpr int sr_v2[3] = {22050, 24000, 16000};
constexpr int sr_v25[3] = {11025, 12000, 8000};

const char *const kanalmodus[4] = {"Stereo", "Joint stereo", "Dual channel", "Single channel"};
const char *const modus_l12[4] = {"bands 4 - 31", "bands 8 - 31", "bands 12 - 31", "bands 16 - 31"};
const char *const modus_l3[4] = {"-", "Intensity stereo", "MS stereo", "MS+Intensity stereo"};
const char *const emphasis_text[4] = {"-", "50/12 ms", "reversed", "CCIT J.17"};

// Runs over the file in blocks: the first of 10240 bytes behind the start, then 102400 bytes each, in one
// buffer. The last three bytes of the previous block are kept, so a header that straddles two blocks can still
// be read after the move.
class Blockleser {
public:
    // The buffer is not cleared: only bytes read from the file are ever looked at.
    Blockleser(const BoundedFile &file, const PcbStatus &cb)
        : file_(file), cb_(cb), puffer_(new std::uint8_t[puffergroesse]) {}

    // A failed read is recorded in fehler_, and the caller's end check sees it.
    bool erster(std::uint64_t start) {
        base_ = start;
        return lesen(erster_block);
    }

    std::uint64_t base() const { return base_; }
    std::size_t count() const { return count_; }
    bool leer() const { return count_ == 0; }
    bool fehler() const { return fehler_; }

    // The four bytes at P; false when the block is empty (end of file) or a read fails. Bytes the file does not
    // hold any more read as zero.
    bool vier_bytes(std::uint64_t P, RFrameHeaderBuf &out) {
        // P lies beyond this block: move on, reporting progress, until a block holds P or a read
        // returns nothing.
        while (count_ > 0 && P >= base_ + count_) {
            weiter(true);
        }
        if (count_ == 0)
            return false;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t at = P + static_cast<std::uint64_t>(i);
            // A header that straddles the block end reads the next block without a report, and
            // bytes before the new base come from rest_. For example, with a block at 10000..20239
            // and P at 20238, the move happens at 20240, and byte_bei(20238) returns rest_[3 - 2]
            // = rest_[1].
            if (at >= base_ + count_ && count_ > 0)
                weiter(false);
            out[i] = byte_bei(at);
        }
        return true;
    }

    // Four bytes starting at `at` if they lie wholly inside the current block.
    bool im_block(std::uint64_t at, RFrameHeaderBuf &out) const {
        // Only the current block counts; the three kept bytes are not used, so look-back
        // candidates before base_ fail.
        if (at < base_ || at + 4 > base_ + count_)
            return false;
        std::memcpy(out.data(), puffer_.get() + (at - base_), 4);
        return true;
    }

private:
    std::uint8_t byte_bei(std::uint64_t at) const {
        if (at >= base_ && at < base_ + count_)
            return puffer_[at - base_];
        if (at < base_ && base_ - at <= rest_laenge_)
            return rest_[rest_laenge_ - (base_ - at)];
        return 0;
    }

    // For example, a 1,000,000-byte file read from 0 reaches base 10240 at 1% with no report, then
    // base 112640 at 11%, which sends "Framescan: 11%".
    void weiter(bool melden) {
        // Keep the tail of this block for a header that starts in it.
        rest_laenge_ = std::min<std::size_t>(3, count_);
        std::memcpy(rest_, puffer_.get() + count_ - rest_laenge_, rest_laenge_);
        base_ += count_;
        if (melden && cb_ && file_.size() > 0) {
            int prozent = static_cast<int>(
                std::nearbyint(static_cast<double>(base_) / static_cast<double>(file_.size()) * 100.0));
            if (prozent - letzte_prozent_ >= fortschritt_schritt) {
                cb_("Framescan: " + std::to_string(prozent) + "%");
                letzte_prozent_ = prozent;
            }
        }
        lesen(puffergroesse);
    }

    // A failed read sticks: fehler_ stays true and count_ becomes 0, so leer() is also true.
    bool lesen(std::size_t n) {
        long long got = file_.read_into(base_, puffer_.get(), n);
        if (got < 0) {
            fehler_ = true;
            got = 0;
        }
        count_ = static_cast<std::size_t>(got);
        return !fehler_;
    }

    // Held by reference, so the reader must not outlive the file or the callback.
    const BoundedFile &file_;
    const PcbStatus &cb_;
    // Sized for the later blocks; the first block uses only 10240 bytes.
    std::unique_ptr<std::uint8_t[]> puffer_;
    std::uint64_t base_ = 0;
    std::size_t count_ = 0;
    std::uint8_t rest_[3]{};
    std::size_t rest_laenge_ = 0;
    int letzte_prozent_ = 0;
    bool fehler_ = false;
};

} // namespace

bool TMediaInfoMP3::DecodeFrameHeader(const RFrameHeaderBuf &b, RHeaderInfMpeg &m) {
    // An all-zero buffer is the value headerbuflastread keeps while no frame has been accepted.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
        return false;
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    // Version bits 3, 2 and 0 stand for 1, 2 and 2.5; 1 is reserved. Fields written before a
    // reject stay overwritten in m.
    int version = (b[1] >> 3) & 3;
    if (version == 1)
        return false;
    m.vers = version == 3 ? "1" : version == 2 ? "2" : "2.5";
    // Layer bits 3, 2 and 1 give layers 1, 2 and 3.
    int layer_bits = (b[1] >> 1) & 3;
    if (layer_bits == 0)
        return false;
    m.layer = 4 - layer_bits;
    m.prot = (b[1] & 1) == 0;
    int br_index = b[2] >> 4;
    if (br_index == 15)
        return false;
    // Versions 2 and 2.5 share their tables.
    const int *tabelle = version == 3 ? (m.layer == 1   ? br_v1_l1
                                         : m.layer == 2 ? br_v1_l2
                                                        : br_v1_l3)
                                      : (m.layer == 1 ? br_v2_l1 : br_v2_l23);
    m.bitrate = tabelle[br_index];
    int sr_index = (b[2] >> 2) & 3;
    if (sr_index == 3)
        return false;
    m.samplingrate = version == 3 ? sr_v1[sr_index] : version == 2 ? sr_v2[sr_index] : sr_v25[sr_index];
    m.padding = (b[2] & 2) != 0;
    m.privatebit = (b[2] & 1) != 0;
    int modus = b[3] >> 6;
    m.channelmode = kanalmodus[modus];
    m.channels = modus == 3 ? 1 : 2;
    int ext = (b[3] >> 4) & 3;
    m.modeextension = m.layer == 3 ? modus_l3[ext] : modus_l12[ext];
    m.copyright = (b[3] & 8) != 0;
    m.original = (b[3] & 4) != 0;
    m.emphasis = emphasis_text[b[3] & 3];
    // Free format (bit rate 0) leaves framegr and framezeit as they were. Version 1, layer 3, 128
    // kbit/s, 44100 Hz, no padding: 144 * 128000 / 44100 = 417 bytes by integer division, and
    // framezeit = 417 * 8 / 128000 = 0.0260625 s.
    if (m.bitrate > 0 && m.samplingrate > 0) {
        const std::int64_t br = static_cast<std::int64_t>(m.bitrate) * 1000;
        const int pad = m.padding ? 1 : 0;
        if (m.layer == 1)
            m.framegr = static_cast<std::int32_t>((12 * br / m.samplingrate + pad) * 4);
        else if (m.layer == 2 || m.vers == "1")
            m.framegr = static_cast<std::int32_t>(144 * br / m.samplingrate + pad);
        else
            m.framegr = static_cast<std::int32_t>(72 * br / m.samplingrate + pad);
        m.framezeit = static_cast<double>(m.framegr) * 8.0 / static_cast<double>(br);
    }
    return true;
}

// The type filter comes before the empty-name check. A failed open walks an empty file, which
// gives true, FormatReadOk true and TimeSec 0.
bool TMediaInfoMP3::ReadFrameHeaderMP3(const std::string &Filename, bool doalwaysframescan, bool donotframescan,
                                       const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.Format = RHeaderInfFormat::HIF_MPEG;
    Headerinf.FormatReadOk = false;
    Headerinf.TimeSec = 0;
    Headerinf.isScan = false;
    Headerinf.isVBR = false;
    if (!dateityp_in_liste(Filename, typen_mp3()))
        return true;
    if (Filename.empty())
        return false;
    auto file = BoundedFile::open(Filename);
    if (!file) {
        // A missing or unreadable file is a file without frames.
        BoundedFile leer = BoundedFile::from_memory({});
        return ReadFrameHeaderMP3(leer, doalwaysframescan, donotframescan, cb_status, Headerinf);
    }
    return ReadFrameHeaderMP3(*file, doalwaysframescan, donotframescan, cb_status, Headerinf);
}

bool TMediaInfoMP3::ReadFrameHeaderMP3(const BoundedFile &file, bool doalwaysframescan, bool donotframescan,
                                       const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.Format = RHeaderInfFormat::HIF_MPEG;
    Headerinf.FormatReadOk = false;
    Headerinf.TimeSec = 0;
    Headerinf.isScan = false;
    Headerinf.isVBR = false;
    RHeaderInfMpeg &mp = Headerinf.Mpeg;

    const std::uint64_t dateigroesse = file.size();
    std::int64_t framecount = 0, errorcount = 0;
    int vbrcount = 0, lastbitrate = 0, lookback = 0;
    double timesum = 0;
    std::int64_t bitratesum = 0;

    // A file under 100 bytes, or one that cannot be read, has no frames; the final values below still apply.
    std::optional<std::string> anfang;
    if (dateigroesse >= mindestgroesse)
        anfang = file.read_exact(0, mindestgroesse);
    if (anfang) {
        std::uint64_t start = 0;
        ByteCursor kopf(*anfang);
        // An ID3v2 tag is its 10-byte header plus the synchsafe size at offset 6; a size of 1000
        // gives start 1010. A RIFF head is skipped as 44 bytes.
        if (kopf.looking_at("ID3")) {
            kopf.seek(6);
            start = static_cast<std::uint64_t>(*kopf.synchsafe32()) + 10;
        } else if (kopf.looking_at("RIFF")) {
            start = 44;
        }

        Blockleser leser(file, cb_status);
        // The result is ignored; a failed read shows in leser.fehler() at the end of the first
        // step.
        leser.erster(start);
        std::uint64_t P = start;
        RFrameHeaderBuf bytes{};
        for (;;) {
            bool ok = leser.vier_bytes(P, bytes) && DecodeFrameHeader(bytes, mp);
            // After a miss that directly follows a hit, the positions P - 3 down to P - 8 inside
            // the current block are tried. The first that decodes counts as the frame, while P
            // itself stays where it was.
            if (!ok && lookback == rueckblick && !leser.leer()) {
                for (int d = 0; d <= rueckblick; ++d) {
                    if (P < static_cast<std::uint64_t>(3 + d))
                        break;
                    RFrameHeaderBuf kandidat;
                    if (!leser.im_block(P - 3 - static_cast<std::uint64_t>(d), kandidat))
                        break;
                    if (kandidat[0] == 0xFF && (kandidat[1] & 0xE0) == 0xE0 && DecodeFrameHeader(kandidat, mp)) {
                        bytes = kandidat;
                        ok = true;
                        break;
                    }
                }
            }
            if (ok) {
                const int br = mp.bitrate;
                // Free format, or a rate of 64 kbit/s or less, forces the full scan. Otherwise
                // each change counts: 128, 128, 160 gives vbrcount 1 and marks the file VBR.
                if (br == 0)
                    vbrcount = vbr_voll;
                if (lastbitrate > 0 && br != lastbitrate && vbrcount < vbr_voll)
                    ++vbrcount;
                lastbitrate = br;
                if (br <= niedrige_bitrate)
                    vbrcount = vbr_voll;
                timesum += mp.framezeit;
                bitratesum += br;
                mp.headerbuflastread = bytes;
                if (mp.headerposfirst < 0) {
                    // Stored as P less 3; the length from the file size subtracts it.
                    mp.headerposfirst = static_cast<std::int64_t>(P) - 3;
                    mp.headerbuffirst = bytes;
                }
                ++framecount;
                lookback = rueckblick;
                // A framegr of 0 would stop the walk from moving, so the step is then one byte.
                P += mp.framegr > 0 ? static_cast<std::uint64_t>(mp.framegr) : 1;
            } else {
                ++errorcount;
                lookback = 0;
                ++P;
            }
            // The quick stop holds only without a forced scan: ten frames with no rate change end
            // the walk, and the length then comes from the file size.
            if (!doalwaysframescan && framecount >= schnell_frames && vbrcount < vbr_schwelle)
                break;
            // With donotframescan the walk stops after ten frames even when the rate changed, and
            // the length then sums only the frames walked.
            if (!doalwaysframescan && donotframescan && framecount >= schnell_frames)
                break;
            if (mp.headerposfirst + static_cast<std::int64_t>(leser.base()) > fehlergrenze_ab &&
                framecount * fehler_je_frame < errorcount)
                break;
            // The end of the file, an empty block or a failed read ends the walk.
            if (P >= dateigroesse || leser.leer() || leser.fehler())
                break;
        }
    }

    // The facts describe the last accepted frame.
    DecodeFrameHeader(mp.headerbuflastread, mp);
    mp.headerreadcount = framecount;
    Headerinf.isVBR = vbrcount >= vbr_schwelle;
    Headerinf.isScan = doalwaysframescan;
    // The scanned length is the sum of the frame times, and the bit rate is the rounded mean of
    // the frame rates (the count has a floor of 1, so no frame gives 0). The -1 values mark the
    // frame fields as scan results.
    if (Headerinf.isVBR || Headerinf.isScan) {
        Headerinf.TimeSec = timesum;
        mp.bitrate = static_cast<std::int32_t>(std::nearbyint(
            static_cast<double>(bitratesum) / static_cast<double>(std::max<std::int64_t>(framecount, 1))));
        mp.framegr = -1;
        mp.framezeit = -1.0;
    } else if (dateigroesse < 1 || mp.headerposfirst < 0 || mp.bitrate < 1) {
        Headerinf.TimeSec = 0;
    } else {
        // Bytes from the first header over the bit rate, rounded to whole seconds. For example,
        // (4,000,000 - 1007) / 128 * 8 / 1000 = 249.94 gives 250 s.
        Headerinf.TimeSec =
            std::nearbyint(static_cast<double>(static_cast<std::int64_t>(dateigroesse) - mp.headerposfirst) /
                           mp.bitrate * 8.0 / 1000.0);
    }
    // Set even when no frame was found, so the caller sees MPEG with TimeSec 0.
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
