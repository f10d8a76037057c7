// Stream facts of the video containers Matroska/WebM, AVI and FLV.
#include <algorithm>
#include <bit>
#include <cstring>

#include "media/mediainfo_container.h"

namespace kk::media {

namespace {

using namespace std::string_view_literals;

// Upper bound on the loop turns of every element, chunk and AMF walk in this file, so a file of
// endless tiny entries still ends.
constexpr int max_elemente = 4096;
// Segment info and tracks are a few kB (codec set-ups included); beyond this they are damaged.
constexpr std::uint64_t max_element = 1u << 20;

// Reinterprets the 64 bits as an IEEE double without conversion; Matroska 8-byte floats and AMF0
// numbers are stored this way.
double als_double(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// Rounds to the nearest integer, and returns 0 for anything below 1, at or above 2e9, or NaN (all
// comparisons fail). For example 44099.6 gives 44100, and -5 gives 0.
std::int32_t als_int32(double v) {
    return v >= 1 && v < 2e9 ? static_cast<std::int32_t>(v + 0.5) : 0;
}

// ---- Matroska -------------------------------------------------------------------------------------------------
// EBML elements: an ID of 1 to 4 bytes (its length marker kept), a size of 1 to 8 bytes (the marker removed; all
// value bits set means "unknown"), the content. Used here:
//   1A45DFA3 EBML header, with 4282 DocType ("matroska", "webm")
//   18538067 Segment, holding 1549A966 Info (2AD7B1 timestamp scale in ns, default 1000000; 4489 duration as a
//            float in scale units), 1654AE6B Tracks of AE track entries (83 type: 1 video, 2 audio; 86 codec id;
//            23E383 default duration in ns per frame; E0 video: B0 width, BA height; E1 audio: B5 rate as a
//            float, 9F channels, 6264 bit depth) and 1F43B675 clusters (the media data, not read).

constexpr std::uint64_t unbekannt = ~std::uint64_t{0};

// One element header as read by `element`. The cursor then stands at the first content byte.
struct Element {
    std::uint32_t id = 0;
    std::uint64_t groesse = 0; // `unbekannt` when not stated
};

// Reads an ID and a size and leaves the cursor on the content, without reading the content. It
// fails on a zero first byte, because that would mark an ID longer than four bytes or a size
// longer than eight.
std::optional<Element> element(ByteCursor &c) {
    const auto b0 = c.peek_u8(c.pos());
    if (!b0 || *b0 == 0)
        return std::nullopt;
    // The count of leading zero bits plus one is the byte length. For example 0x1A (0001 1010)
    // gives 4, so 1A45DFA3 is read whole.
    const int id_laenge = std::countl_zero(*b0) + 1;
    if (id_laenge > 4 || !c.can_read(static_cast<std::size_t>(id_laenge)))
        return std::nullopt;
    Element e;
    // The earlier `can_read` check guarantees these bytes, so the dereferenced reads cannot be
    // empty.
    for (int i = 0; i < id_laenge; ++i)
        e.id = (e.id << 8) | *c.u8();
    const auto s0 = c.u8();
    if (!s0 || *s0 == 0)
        return std::nullopt;
    // Size byte 0x81 gives length 1 and value 0x81 & 0x7F = 1; 0x40 0x02 gives length 2 and value
    // 2.
    const int laenge = std::countl_zero(*s0) + 1;
    std::uint64_t v = *s0 & (0xFFu >> laenge);
    // Tracks whether every value bit is set. For example a single 0xFF leaves 0x7F, which equals
    // the mask, so the size is "unknown".
    bool alle = v == (0xFFu >> laenge);
    for (int i = 1; i < laenge; ++i) {
        const auto b = c.u8();
        if (!b)
            return std::nullopt;
        v = (v << 8) | *b;
        alle = alle && *b == 0xFF;
    }
    e.groesse = alle ? unbekannt : v;
    return e;
}

// A big-endian unsigned value of at most 8 bytes; further bytes are ignored, and empty content
// gives 0.
std::uint64_t ebml_uint(std::string_view d) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(d.size(), 8); ++i)
        v = (v << 8) | static_cast<std::uint8_t>(d[i]);
    return v;
}

// Only 4- and 8-byte floats are read; any other length, empty included, yields 0.
double ebml_float(std::string_view d) {
    if (d.size() == 4) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(ebml_uint(d)));
    }
    if (d.size() == 8)
        return als_double(ebml_uint(d));
    return 0;
}

// Calls f(id, content) for the elements of a buffer; stops at the first damaged one.
template <class F> void elemente(std::string_view b, F &&f) {
    // Each element's content is handed over whole; callers recurse into master elements by calling
    // `elemente` again on it.
    ByteCursor c(b);
    for (int n = 0; n < max_elemente && !c.at_end(); ++n) {
        auto e = element(c);
        if (!e)
            return;
        // An unknown size takes the rest of the buffer. A stated size beyond it is clamped to
        // remaining+1, which makes `bytes` fail and ends the walk, and also keeps the cast to
        // size_t small.
        const std::size_t g =
            e->groesse == unbekannt
                ? c.remaining()
                : static_cast<std::size_t>(std::min<std::uint64_t>(e->groesse, c.remaining() + std::uint64_t{1}));
        auto inhalt = c.bytes(g);
        if (!inhalt)
            return; // beyond the buffer
        f(e->id, *inhalt);
    }
}

// Maps a Matroska codec ID to a short codec name. Exact matches come first, then any "A_AAC..."
// variant. Unknown IDs are returned unchanged.
std::string mkv_codec(std::string_view id) {
    struct Paar {
        std::string_view id, name;
    };
    static constexpr Paar namen[] = {
        {"V_MPEG4/ISO/AVC", "h264"},
        {"V_MPEGH/ISO/HEVC", "hevc"},
        {"V_VP8", "vp8"},
        {"V_VP9", "vp9"},
        {"V_AV1", "av1"},
        {"V_MPEG4/ISO/ASP", "mpeg4"},
        {"V_THEORA", "theora"},
        {"V_MPEG2", "mpeg2video"},
        {"V_MJPEG", "mjpeg"},
        {"A_VORBIS", "vorbis"},
        {"A_OPUS", "opus"},
        {"A_FLAC", "flac"},
        {"A_MPEG/L3", "mp3"},
        {"A_MPEG/L2", "mp2"},
        {"A_AC3", "ac3"},
        {"A_EAC3", "eac3"},
        {"A_DTS", "dts"},
        {"A_PCM/INT/LIT", "pcm_s16le"},
        {"A_ALAC", "alac"},
    };
    for (const auto &p : namen)
        if (p.id == id)
            return std::string(p.name);
    if (id.starts_with("A_AAC"))
        return "aac";
    return std::string(id);
}

// Reads one TrackEntry into the stream. Channel count 1 and rate 8000 are the defaults used when
// the entry states none.
void spur_lesen(std::string_view eintrag, RHeaderInfStream &st) {
    std::uint64_t typ = 0, standarddauer = 0;
    std::string codec;
    std::uint64_t breite = 0, hoehe = 0, kanaele = 1, bits = 0;
    double rate = 8000;
    elemente(eintrag, [&](std::uint32_t id, std::string_view d) {
        switch (id) {
        case 0x83:
            typ = ebml_uint(d);
            break;
        case 0x86:
            // The string may be padded with NULs, so it is cut at the first one before mapping.
            codec = mkv_codec(d.substr(0, d.find('\0')));
            break;
        case 0x23E383:
            standarddauer = ebml_uint(d);
            break;
        case 0xE0:
            elemente(d, [&](std::uint32_t i, std::string_view v) {
                if (i == 0xB0)
                    breite = ebml_uint(v);
                else if (i == 0xBA)
                    hoehe = ebml_uint(v);
            });
            break;
        case 0xE1:
            elemente(d, [&](std::uint32_t i, std::string_view v) {
                if (i == 0xB5)
                    rate = ebml_float(v);
                else if (i == 0x9F)
                    kanaele = ebml_uint(v);
                else if (i == 0x6264)
                    bits = ebml_uint(v);
            });
            break;
        default:
            break;
        }
    });
    // Only the first video and the first audio track fill the stream; later tracks of the same
    // type leave it unchanged.
    if (typ == 1 && st.videocodec.empty()) {
        st.videocodec = codec;
        st.width = static_cast<std::int32_t>(std::min<std::uint64_t>(breite, INT32_MAX));
        st.height = static_cast<std::int32_t>(std::min<std::uint64_t>(hoehe, INT32_MAX));
        // The default duration is in ns per frame. For example 41708333 gives about 23.976 frames
        // per second.
        if (standarddauer > 0)
            st.framerate = 1e9 / static_cast<double>(standarddauer);
    } else if (typ == 2 && st.audiocodec.empty()) {
        st.audiocodec = codec;
        // The rate is a float; `als_int32` rounds it and gives 0 when it is out of range.
        st.samplingrate = als_int32(rate);
        st.channels = static_cast<std::int32_t>(std::min<std::uint64_t>(kanaele, 255));
        st.bitsPerSample = static_cast<std::int32_t>(std::min<std::uint64_t>(bits, 64));
    }
}

// ---- AVI ------------------------------------------------------------------------------------------------------
// RIFF "AVI ", then LIST "hdrl": "avih" (microseconds per frame, max bytes per second, padding, flags, total
// frames, initial frames, streams, buffer size, width, height; 32 bits LE each) and per stream a LIST "strl" of
// "strh" (type "vids"/"auds", handler, flags (32), priority and language (16 each), initial frames, scale, rate,
// start, length (32 each), ...) and "strf" (BITMAPINFOHEADER or WAVEFORMATEX).

std::string fourcc_codec(std::string_view f) {
    // Compared in upper case, so "xvid" and "XVID" both map to mpeg4.
    std::string s(f);
    for (char &c : s)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (s == "FMP4" || s == "XVID" || s == "DIVX" || s == "DX50" || s == "MP4V")
        return "mpeg4";
    if (s == "H264" || s == "AVC1" || s == "X264")
        return "h264";
    if (s == "MJPG")
        return "mjpeg";
    if (s == "HEVC" || s == "H265")
        return "hevc";
    if (s == "DIV3")
        return "msmpeg4v3";
    // Unknown codes keep their original case, with trailing blanks and NULs removed; for example
    // "cvid" stays "cvid".
    std::string t(f);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
        t.pop_back();
    return t;
}

std::string wave_codec(std::uint16_t tag, std::uint16_t bits) {
    switch (tag) {
    case 0x0001:
        // PCM names carry the sample size: 8 bits is unsigned ("pcm_u8"), and 16 bits gives
        // "pcm_s16le".
        return bits == 8 ? "pcm_u8" : "pcm_s" + std::to_string(bits) + "le";
    case 0x0003:
        return "pcm_f32le";
    case 0x0050:
        return "mp2";
    case 0x0055:
        return "mp3";
    case 0x00FF:
    case 0x1610:
    case 0x706D:
        return "aac";
    case 0x2000:
        return "ac3";
    case 0x0161:
        return "wmav2";
    default:
        return "0x" + std::to_string(tag);
    }
}

// The chunks of a RIFF list body: f(id, content).
template <class F> void chunks(std::string_view b, F &&f) {
    // Walks RIFF chunks: a 4-byte id, a 32-bit LE length, the content, and a pad byte after odd
    // lengths.
    ByteCursor c(b);
    // At least 8 bytes remain, so the unchecked dereferences of the id and the length below always
    // have data.
    for (int n = 0; n < max_elemente && c.remaining() >= 8; ++n) {
        const auto id = *c.bytes(4);
        const auto laenge = *c.u32le();
        // Content cut short by the end of the buffer is passed on truncated rather than dropped.
        auto inhalt = c.bytes(std::min<std::size_t>(laenge, c.remaining()));
        f(id, *inhalt);
        // Skips the pad byte of an odd length, clamped so that a missing pad at the very end does
        // not fail.
        if (!c.skip(std::min<std::size_t>(laenge & 1, c.remaining())))
            return;
    }
}

// ---- FLV ------------------------------------------------------------------------------------------------------
// "FLV", version (8), flags (8: 4 audio, 1 video), header size (32 BE); then the size of the previous tag (32)
// before every tag: type (8: 8 audio, 9 video, 18 script), data size (24), time stamp (24, then 8 upper bits),
// stream id (24), data. Script data: AMF0 values, the name "onMetaData" and an array of named values (numbers
// are 64-bit BE doubles): duration, width, height, framerate, audiosamplerate, stereo, ... Audio data begins with
// format (4), rate (2), size (1), stereo (1); video data with frame type (4) and codec (4).

std::string flv_video(int codec) {
    // Maps the 4-bit FLV video codec id to a name; unknown ids come back as their decimal number.
    switch (codec) {
    case 2:
        return "flv1";
    case 3:
        return "flashsv";
    case 4:
        return "vp6f";
    case 5:
        return "vp6a";
    case 6:
        return "flashsv2";
    case 7:
        return "h264";
    case 12:
        return "hevc";
    default:
        return std::to_string(codec);
    }
}

// Maps the 4-bit FLV sound format to a name; unknown formats come back as their decimal number.
std::string flv_audio(int format) {
    switch (format) {
    case 0:
        return "pcm";
    case 1:
        return "adpcm_swf";
    case 2:
    case 14:
        return "mp3";
    case 3:
        return "pcm_s16le";
    case 4:
    case 5:
    case 6:
        return "nellymoser";
    case 7:
        return "pcm_alaw";
    case 8:
        return "pcm_mulaw";
    case 10:
        return "aac";
    case 11:
        return "speex";
    default:
        return std::to_string(format);
    }
}

// The named numbers and Booleans of the onMetaData array, until a value of another kind.
template <class F> void amf_werte(ByteCursor c, F &&f) {
    // The script tag must start with an AMF0 string (type 2) holding "onMetaData"; anything else
    // yields no values.
    const auto typ = c.u8();
    const auto laenge = c.u16be();
    if (!typ || *typ != 2 || !laenge)
        return;
    const auto name = c.bytes(*laenge);
    const auto art = c.u8();
    if (!name || *name != "onMetaData" || !art)
        return;
    if (*art == 8 && !c.skip(4)) // ECMA array: a count first
        return;
    // Only an ECMA array (8) or an object (3) is walked, and both have the same key/value layout
    // from here on.
    if (*art != 8 && *art != 3)
        return;
    for (int n = 0; n < max_elemente; ++n) {
        const auto l = c.u16be();
        // A zero key length is the start of the object-end marker, so the walk stops there.
        if (!l || *l == 0)
            return;
        const auto schluessel = c.bytes(*l);
        const auto t = c.u8();
        if (!schluessel || !t)
            return;
        if (*t == 0) {
            const auto v = c.u64be();
            if (!v)
                return;
            f(*schluessel, als_double(*v));
        } else if (*t == 1) {
            const auto v = c.u8();
            if (!v)
                return;
            f(*schluessel, *v ? 1.0 : 0.0);
        } else if (*t == 2) {
            const auto sl = c.u16be();
            if (!sl || !c.skip(*sl))
                return;
        } else {
            return;
        }
    }
}

} // namespace

// Returns false only when a read of the file fails. It returns true with FormatReadOk unset when
// the data is not Matroska or yields no track.
bool ReadFrameHeaderMatroska(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_MATROSKA);
    auto kopf = file.read(0, 64);
    if (!kopf)
        return false;
    ByteCursor k(*kopf);
    auto ebml = element(k);
    // The EBML header is expected within the first 64 bytes and is limited to 1024 bytes of
    // content.
    if (!ebml || ebml->id != 0x1A45DFA3 || ebml->groesse == unbekannt || ebml->groesse > 1024)
        return true;
    auto header = file.read_exact(k.pos(), ebml->groesse);
    if (!header)
        return true;
    std::string doctype;
    elemente(*header, [&](std::uint32_t id, std::string_view d) {
        if (id == 0x4282)
            doctype = std::string(d.substr(0, d.find('\0')));
    });
    if (doctype != "matroska" && doctype != "webm")
        return true;
    // The Segment comes directly after the EBML header. Twelve bytes cover the largest ID (4) and
    // size (8).
    std::uint64_t pos = k.pos() + ebml->groesse;
    auto seg_kopf = file.read(pos, 12);
    if (!seg_kopf)
        return false;
    ByteCursor s(*seg_kopf);
    auto segment = element(s);
    if (!segment || segment->id != 0x18538067)
        return true;
    pos += s.pos();
    const std::uint64_t seg_ende =
        segment->groesse == unbekannt || segment->groesse > file.size() - pos ? file.size() : pos + segment->groesse;
    RHeaderInfStream &st = Headerinf.Stream;
    std::uint64_t skala = 1000000;
    double dauer = 0;
    bool info = false, spuren = false;
    // Steps over the Segment's children one header at a time, reading only Info and Tracks, and
    // stops once both are seen.
    for (int n = 0; n < max_elemente && pos < seg_ende && !(info && spuren); ++n) {
        auto ek = file.read(pos, 12);
        if (!ek)
            return false;
        ByteCursor c(*ek);
        auto e = element(c);
        // Clusters end the search, as do elements of unknown size, because nothing after them can
        // be found without parsing them.
        if (!e || e->groesse == unbekannt || e->id == 0x1F43B675)
            break; // the media data begins (or a damaged element)
        const std::uint64_t inhalt = pos + c.pos();
        if (e->groesse > seg_ende - inhalt)
            break;
        // Larger Info or Tracks elements are stepped over unread.
        if ((e->id == 0x1549A966 || e->id == 0x1654AE6B) && e->groesse <= max_element) {
            auto d = file.read_exact(inhalt, e->groesse);
            if (!d)
                return false;
            if (e->id == 0x1549A966) {
                info = true;
                elemente(*d, [&](std::uint32_t id, std::string_view v) {
                    // A zero timestamp scale is ignored, so the 1 ms default stays.
                    if (id == 0x2AD7B1 && ebml_uint(v) > 0)
                        skala = ebml_uint(v);
                    else if (id == 0x4489)
                        dauer = ebml_float(v);
                });
            } else {
                spuren = true;
                elemente(*d, [&](std::uint32_t id, std::string_view v) {
                    if (id == 0xAE)
                        spur_lesen(v, st);
                });
            }
        }
        // Moves to the next sibling even when the element was not read.
        pos = inhalt + e->groesse;
    }
    if (st.audiocodec.empty() && st.videocodec.empty())
        return true;
    // The duration is given in scale units. For example 120000.0 with a scale of 1000000 ns gives
    // 120 s.
    const double sekunden = dauer * static_cast<double>(skala) / 1e9;
    Headerinf.TimeSec = sekunden > 0 && sekunden < 1e12 ? sekunden : 0;
    st.bitrate = detail::kbit_pro_s(file.size(), Headerinf.TimeSec);
    Headerinf.FormatReadOk = true;
    return true;
}

// The fixed header is RIFF, size, "AVI ", LIST, size, "hdrl": 24 bytes.
bool ReadFrameHeaderAVI(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_AVI);
    auto kopf = file.read(0, 24);
    if (!kopf)
        return false;
    ByteCursor k(*kopf);
    if (!k.match("RIFF") || !k.skip(4) || !k.match("AVI ") || !k.match("LIST"))
        return true;
    const auto laenge = k.u32le();
    // The LIST length counts "hdrl" itself, so 4 is subtracted when the body is read.
    if (!laenge || !k.match("hdrl") || *laenge < 4 || *laenge > max_element)
        return true;
    auto hdrl = file.read(k.pos(), *laenge - 4);
    if (!hdrl)
        return false;
    RHeaderInfStream &st = Headerinf.Stream;
    double video_s = 0, audio_s = 0, avih_s = 0;
    bool avih = false;
    chunks(*hdrl, [&](std::string_view id, std::string_view d) {
        if (id == "avih") {
            ByteCursor c(d);
            const auto mikro = c.u32le();
            // Skips the maximum byte rate, padding and flags to reach the total frames at offset
            // 16.
            const auto frames = c.skip(12) ? c.u32le() : std::nullopt;
            if (mikro && frames) {
                avih = true;
                // Microseconds per frame times the frame count. For example 40000 µs times 1500
                // frames gives 60 s.
                avih_s = static_cast<double>(*mikro) * *frames / 1e6;
            }
            return;
        }
        if (id != "LIST" || !d.starts_with("strl"))
            return;
        std::string_view typ;
        std::uint32_t skala = 0, rate = 0, laenge = 0;
        std::string_view strf;
        chunks(d.substr(4), [&](std::string_view i, std::string_view v) {
            if (i == "strh") {
                ByteCursor c(v);
                const auto t = c.bytes(4);
                // After the type come handler, flags, priority with language, and initial frames
                // (16 bytes), then the scale, the rate, start, and the length.
                const auto sk = c.skip(4 + 4 + 4 + 4) ? c.u32le() : std::nullopt;
                const auto r = c.u32le();
                const auto l = c.skip(4) ? c.u32le() : std::nullopt;
                if (t && sk && r && l) {
                    typ = *t;
                    skala = *sk;
                    rate = *r;
                    laenge = *l;
                }
            } else if (i == "strf") {
                strf = v;
            }
        });
        // Length times scale divided by rate. For example 1500 frames with scale 1 and rate 25
        // gives 60 s.
        const double sekunden = rate > 0 ? static_cast<double>(laenge) * skala / rate : 0;
        ByteCursor f(strf);
        if (typ == "vids" && st.videocodec.empty()) {
            // BITMAPINFOHEADER: size, width, height, planes and bit count (4 bytes), then the
            // compression FourCC.
            const auto breite = f.skip(4) ? f.u32le() : std::nullopt;
            const auto hoehe = f.u32le();
            const auto fourcc = f.skip(4) ? f.bytes(4) : std::nullopt;
            if (!breite || !hoehe || !fourcc)
                return;
            st.videocodec = fourcc_codec(*fourcc);
            st.width = static_cast<std::int32_t>(std::min<std::uint32_t>(*breite, INT32_MAX));
            // A negative height marks a picture stored top to bottom.
            st.height = static_cast<std::int32_t>(std::min<std::int64_t>(
                std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(*hoehe))), INT32_MAX));
            if (skala > 0)
                st.framerate = static_cast<double>(rate) / skala;
            video_s = sekunden;
        } else if (typ == "auds" && st.audiocodec.empty()) {
            const auto tag = f.u16le();
            const auto kanaele = f.u16le();
            const auto r = f.u32le();
            // WAVEFORMATEX: tag, channels, rate, average bytes per second (4) and block align (2),
            // then bits per sample.
            const auto bits = f.skip(6) ? f.u16le() : std::nullopt;
            if (!tag || !kanaele || !r)
                return;
            st.audiocodec = wave_codec(*tag, bits.value_or(0));
            st.channels = *kanaele;
            st.samplingrate = static_cast<std::int32_t>(std::min<std::uint32_t>(*r, INT32_MAX));
            st.bitsPerSample = bits.value_or(0);
            audio_s = sekunden;
        }
    });
    if (!avih || (st.videocodec.empty() && st.audiocodec.empty()))
        return true;
    // The video stream's length comes first, then the audio stream's, and the main header's frame
    // total only when neither is positive.
    Headerinf.TimeSec = video_s > 0 ? video_s : audio_s > 0 ? audio_s : avih_s;
    st.bitrate = detail::kbit_pro_s(file.size(), Headerinf.TimeSec);
    Headerinf.FormatReadOk = true;
    return true;
}

// The first 64 KiB are scanned for tags. The length comes from onMetaData, or else from the time
// stamp of the last tag in the file.
bool ReadFrameHeaderFLV(const BoundedFile &file, RHeaderinf &Headerinf) {
    detail::beginnen(Headerinf, RHeaderInfFormat::HIF_FLV);
    auto kopf = file.read(0, 64u << 10);
    if (!kopf)
        return false;
    ByteCursor k(*kopf);
    // Version and flags are skipped; audio and video presence are taken from the tags, not the
    // flags.
    if (!k.match("FLV") || !k.skip(2))
        return true;
    const auto start = k.u32be();
    // The stated header size is where the first tag's previous-size field begins; it must cover
    // the 9-byte file header.
    if (!start || *start < 9 || !k.seek(*start))
        return true;
    RHeaderInfStream &st = Headerinf.Stream;
    double dauer = 0;
    bool gesehen = false;
    // Stops after 64 tags, or once both an audio and a video codec are known.
    for (int n = 0; n < 64 && (st.audiocodec.empty() || st.videocodec.empty()); ++n) {
        // Skips the previous-tag size that precedes every tag.
        const auto typ = k.skip(4) ? k.u8() : std::nullopt;
        const auto laenge = k.u24be();
        // Skips the time stamp (3+1) and stream id (3) to reach the data.
        if (!typ || !laenge || !k.skip(7))
            break;
        auto d = k.take(*laenge);
        if (!d)
            break;
        gesehen = true;
        if (*typ == 18) {
            amf_werte(*d, [&](std::string_view name, double v) {
                if (name == "duration")
                    dauer = v;
                else if (name == "width")
                    st.width = als_int32(v);
                else if (name == "height")
                    st.height = als_int32(v);
                else if (name == "framerate" && v > 0 && v < 1e6)
                    st.framerate = v;
                else if (name == "audiosamplerate")
                    st.samplingrate = als_int32(v);
                else if (name == "stereo")
                    st.channels = v != 0 ? 2 : 1;
                else if (name == "audiosamplesize")
                    st.bitsPerSample = als_int32(v);
            });
        } else if (*typ == 8 && st.audiocodec.empty()) {
            if (const auto b = d->u8()) {
                st.audiocodec = flv_audio(*b >> 4);
                // Metadata values, when already set, take precedence over the first audio tag's
                // flags.
                if (st.channels == 0)
                    st.channels = (*b & 1) ? 2 : 1;
                if (st.samplingrate == 0)
                    st.samplingrate = 5512 << ((*b >> 2) & 3);
            }
        } else if (*typ == 9 && st.videocodec.empty()) {
            if (const auto b = d->u8())
                st.videocodec = flv_video(*b & 0xF);
        }
    }
    if (!gesehen)
        return true;
    if (!(dauer > 0 && dauer < 1e12)) {
        // No stated length: the time stamp of the last tag, found through the size stored behind it.
        const std::uint64_t g = file.size();
        auto hinten = g >= 4 ? file.read_exact(g - 4, 4) : std::nullopt;
        if (hinten) {
            const std::uint32_t letzte = *ByteCursor(*hinten).u32be();
            // The last previous-tag size counts the 11-byte header plus the data, so it must be at
            // least 11 and must fit inside the file.
            if (letzte >= 11 && letzte + 4 <= g) {
                // The tag starts that many bytes before the trailing size. Its first 8 bytes hold
                // type (1), size (3) and the time stamp.
                if (auto t = file.read_exact(g - 4 - letzte, 8)) {
                    ByteCursor c(*t);
                    c.skip(4);
                    // 24 lower bits, then the upper 8 bits. For example 0x00EA60 with upper byte 0
                    // is 60000 ms, which is 60 s.
                    const std::uint32_t ms = (*c.u24be()) | (std::uint32_t{*c.u8()} << 24);
                    dauer = ms / 1000.0;
                }
            }
        }
    }
    // Outside the range (0, 1e12) the length is dropped, and TimeSec stays 0.
    Headerinf.TimeSec = dauer > 0 && dauer < 1e12 ? dauer : 0;
    st.bitrate = detail::kbit_pro_s(file.size(), Headerinf.TimeSec);
    Headerinf.FormatReadOk = true;
    return true;
}

} // namespace kk::media
