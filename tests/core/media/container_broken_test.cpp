// Damaged container files made from bytes: sizes beyond the file, zero sizes, granule positions that go
// backwards, cut tails. The readers must give what the intact part says (or nothing) and never read beyond.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "media/mediainfo.h"
#include "media/mediainfo_container.h"
#include "media_test_util.h"

namespace kk::media {
namespace {

using namespace kk::media::test;

std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string be(std::uint64_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string lesen(const std::string &name) {
    std::ifstream in(fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

RHeaderinf mit(bool (*leser)(const BoundedFile &, RHeaderinf &), const std::string &bytes) {
    RHeaderinf h;
    auto f = BoundedFile::from_memory(bytes);
    EXPECT_TRUE(leser(f, h));
    return h;
}

// ---- Ogg ----

std::string ogg_seite(std::uint32_t serial, std::uint64_t granule, const std::string &paket, std::uint8_t typ = 0) {
    std::string s = "OggS";
    s.push_back(0);
    s.push_back(static_cast<char>(typ));
    s += le(granule, 8) + le(serial, 4) + le(0, 4) + le(0, 4);
    std::string lacing;
    std::size_t n = paket.size();
    while (n >= 255) {
        lacing.push_back(static_cast<char>(255));
        n -= 255;
    }
    lacing.push_back(static_cast<char>(n));
    s.push_back(static_cast<char>(lacing.size()));
    return s + lacing + paket;
}

std::string vorbis_kopf(int kanaele, std::uint32_t rate, std::uint32_t nominal = 128000) {
    return std::string("\x01vorbis", 7) + le(0, 4) + std::string(1, static_cast<char>(kanaele)) + le(rate, 4) +
           le(0, 4) + le(nominal, 4) + le(0, 4) + std::string("\xB8\x01", 2);
}

TEST(ContainerBroken, OggGranulesBackwardsAndCutTail) {
    const std::string kopf = ogg_seite(7, 0, vorbis_kopf(2, 44100), 2);
    const std::string audio(3000, 'x');
    // Positions going backwards: the furthest one reached counts.
    RHeaderinf h = mit(ReadFrameHeaderOGG, kopf + ogg_seite(7, 3 * 44100, audio) + ogg_seite(7, 44100, audio, 4));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Stream.channels, 2);
    EXPECT_EQ(h.Stream.bitrate, 128);
    EXPECT_DOUBLE_EQ(h.TimeSec, 3.0);
    // A last page cut in its body, another stream's page, "no packet ends here" (-1): the last whole page of
    // this stream counts.
    std::string letzte = ogg_seite(7, 9 * 44100, audio, 4);
    h = mit(ReadFrameHeaderOGG, kopf + ogg_seite(7, 2 * 44100, audio) + ogg_seite(9, 50 * 44100, audio) +
                                    ogg_seite(7, ~std::uint64_t{0}, audio) + letzte.substr(0, 100));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_DOUBLE_EQ(h.TimeSec, 2.0);
    // Opus: granule positions at 48 kHz less the pre-skip; one below the pre-skip gives no length.
    const std::string opus =
        std::string("OpusHead\x01\x01", 10) + le(312, 2) + le(44100, 4) + le(0, 2) + std::string(1, '\0');
    h = mit(ReadFrameHeaderOGG, ogg_seite(1, 0, opus, 2) + ogg_seite(1, 48000 + 312, audio, 4));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_OPUS);
    EXPECT_EQ(h.Stream.samplingrate, 48000);
    EXPECT_DOUBLE_EQ(h.TimeSec, 1.0);
    h = mit(ReadFrameHeaderOGG, ogg_seite(1, 0, opus, 2) + ogg_seite(1, 100, audio, 4));
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.TimeSec, 0);
    // A first page whose segments reach beyond the file, a zero rate: not read.
    EXPECT_FALSE(mit(ReadFrameHeaderOGG, kopf.substr(0, kopf.size() - 5)).FormatReadOk);
    EXPECT_FALSE(mit(ReadFrameHeaderOGG, ogg_seite(7, 0, vorbis_kopf(2, 0), 2)).FormatReadOk);
    // The largest nominal bit rate a header can claim still gives a whole number of kbit/s.
    h = mit(ReadFrameHeaderOGG, ogg_seite(7, 0, vorbis_kopf(2, 44100, 0x7FFFFFFF), 2));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Stream.bitrate, 2147484);
}

// ---- MP4 ----

std::string box(std::string_view typ, const std::string &inhalt) {
    return be(8 + inhalt.size(), 4) + std::string(typ) + inhalt;
}

TEST(ContainerBroken, Mp4SizesBeyondTheirParentAndZeroSizes) {
    const std::string echt = lesen("aac.m4a");
    RHeaderinf h = mit(ReadFrameHeaderMP4, echt);
    ASSERT_TRUE(h.FormatReadOk);
    const double laenge = h.TimeSec;

    // The moov box claims more than the file holds: nothing behind it can be found.
    const std::size_t moov = echt.find("moov") - 4;
    std::string kaputt = echt;
    std::memcpy(kaputt.data() + moov, be(0x7FFFFFF0, 4).data(), 4);
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, kaputt).FormatReadOk);
    // A 64-bit size beyond the file.
    kaputt = echt;
    kaputt.replace(moov, 4, be(1, 4));
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, kaputt).FormatReadOk);
    // A box smaller than its header ends the walk.
    kaputt = echt;
    std::memcpy(kaputt.data() + moov, be(4, 4).data(), 4);
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, kaputt).FormatReadOk);
    // Size 0 on the last box: it reaches to the end of the file.
    if (moov + echt.substr(moov).size() == echt.size()) {
        kaputt = echt;
        std::memcpy(kaputt.data() + moov, be(0, 4).data(), 4);
        h = mit(ReadFrameHeaderMP4, kaputt);
        EXPECT_TRUE(h.FormatReadOk);
        EXPECT_DOUBLE_EQ(h.TimeSec, laenge);
    }
    // A file cut in the middle of its moov box.
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, echt.substr(0, moov + 200)).FormatReadOk);
    // No ftyp: not MP4. An empty stsd: a movie without a known track.
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, box("abcd", "xx") + echt).FormatReadOk);
    const std::string leer =
        box("ftyp", "M4A ") +
        box("moov", box("mvhd", std::string(12, '\0') + be(1000, 4) + be(5000, 4)) +
                        box("trak", box("mdia", box("hdlr", std::string(8, '\0') + "soun") +
                                                    box("minf", box("stbl", box("stsd", std::string(8, '\0')))))));
    EXPECT_FALSE(mit(ReadFrameHeaderMP4, leer).FormatReadOk);
}

// ---- ASF ----

TEST(ContainerBroken, AsfObjectsBeyondTheHeaderOrOfZeroSize) {
    const std::string echt = lesen("wmav2.wma");
    ASSERT_TRUE(mit(ReadFrameHeaderASF, echt).FormatReadOk);
    const std::uint64_t kopf = *ByteCursor(echt).peek_u32le(16);
    // The header claims more than the file holds.
    std::string kaputt = echt;
    kaputt.replace(16, 8, le(echt.size() + 1, 8));
    EXPECT_FALSE(mit(ReadFrameHeaderASF, kaputt).FormatReadOk);
    // The first child (File Properties comes early) of size 0 or beyond the header: the walk ends before it.
    for (std::uint64_t g : {std::uint64_t{0}, kopf}) {
        kaputt = echt;
        kaputt.replace(30 + 16, 8, le(g, 8));
        EXPECT_FALSE(mit(ReadFrameHeaderASF, kaputt).FormatReadOk) << g;
    }
    // A preroll longer than the play duration leaves no negative length.
    const std::size_t fp = echt.find(std::string("\xA1\xDC\xAB\x8C", 4));
    ASSERT_NE(fp, std::string::npos);
    kaputt = echt;
    kaputt.replace(fp + 24 + 16 + 8 + 8 + 8 + 8 + 8, 8, le(1000000, 8));
    RHeaderinf h = mit(ReadFrameHeaderASF, kaputt);
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.TimeSec, 0);
}

TEST(ContainerBroken, AsfFrameRateFromTheExtendedStreamProperties) {
    const std::string echt = lesen("video.wmv");
    RHeaderinf h = mit(ReadFrameHeaderASF, echt);
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Stream.framerate, 0); // ffmpeg's muxer states none
    // Windows' encoders put the average time per frame of each stream into the header extension: the video
    // stream's counts, the audio stream's not.
    const std::size_t v = echt.find(std::string("\xC0\xEF\x19\xBC", 4));
    ASSERT_NE(v, std::string::npos);
    const int video = static_cast<std::uint8_t>(echt[v + 48]) & 0x7F;
    auto erweitert = [](int nummer, std::uint64_t zeit) {
        const std::string inhalt =
            std::string(8 + 8 + 7 * 4 + 4 + 4, '\0') + le(nummer, 2) + le(0, 2) + le(zeit, 8) + le(0, 2) + le(0, 2);
        return std::string("\xCB\xA5\xE6\x14\x72\xC6\x32\x43\x83\x99\xA9\x69\x52\x06\x5B\x5A", 16) +
               le(24 + inhalt.size(), 8) + inhalt;
    };
    const std::string kinder = erweitert(video == 1 ? 2 : 1, 1000000) + erweitert(video, 333667);
    const std::string objekt = std::string("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16) +
                               le(24 + 16 + 2 + 4 + kinder.size(), 8) + std::string(18, '\0') + le(kinder.size(), 4) +
                               kinder;
    std::string mit_rate = echt.substr(0, 30) + objekt + echt.substr(30);
    const std::uint64_t kopf = *ByteCursor(echt).peek_u32le(16);
    mit_rate.replace(16, 8, le(kopf + objekt.size(), 8));
    mit_rate.replace(24, 4, le(*ByteCursor(echt).peek_u32le(24) + 1, 4));
    h = mit(ReadFrameHeaderASF, mit_rate);
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_NEAR(h.Stream.framerate, 30000.0 / 1001, 1e-4);
    EXPECT_EQ(h.Stream.width, 64);
    // A header extension whose data size reaches beyond it is left alone.
    std::string kaputt = mit_rate;
    kaputt.replace(30 + 24 + 18, 4, le(0xFFFFFF, 4));
    h = mit(ReadFrameHeaderASF, kaputt);
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Stream.framerate, 0);
}

// ---- MPEG program streams ----

std::string pts5(std::uint64_t v) {
    std::string b(5, '\0');
    b[0] = static_cast<char>(0x21 | ((v >> 29) & 0x0E));
    b[1] = static_cast<char>((v >> 22) & 0xFF);
    b[2] = static_cast<char>(((v >> 14) & 0xFE) | 1);
    b[3] = static_cast<char>((v >> 7) & 0xFF);
    b[4] = static_cast<char>(((v << 1) & 0xFE) | 1);
    return b;
}

// An MPEG-2 pack header stating a mux rate in units of 50 bytes/s.
std::string pack(std::uint32_t rate) {
    return std::string("\0\0\1\xBA\x44\x00\x04\x00\x04\x01", 10) + be((std::uint64_t{rate} << 2) | 3, 3) + "\xF8";
}

std::string pes(std::uint8_t id, std::optional<std::uint64_t> pts, const std::string &nutz) {
    const std::string kopf = pts ? std::string("\x80\x80\x05", 3) + pts5(*pts) : std::string("\x80\x00\x00", 3);
    return std::string("\0\0\1", 3) + static_cast<char>(id) + be(kopf.size() + nutz.size(), 2) + kopf + nutz;
}

TEST(ContainerBroken, MpegProgramStreams) {
    // 64 x 48 at 25 frames/s; MPEG-1 layer II at 48 kHz, stereo.
    const std::string folge = std::string("\0\0\1\xB3\x04\x00\x30\x13\xFF\xFF\xE0\x00", 12);
    const std::string ton = std::string("\xFF\xFD\x84\x00", 4) + std::string(200, '\x11');
    auto strom = [&](std::uint64_t von, std::uint64_t bis) {
        return pack(2000) + pes(0xE0, von, folge) + pes(0xC0, von, ton) + pack(2000) + pes(0xE0, std::nullopt, "x") +
               pes(0xC0, bis, ton);
    };
    // The length runs to the end of the last packet: its 204 bytes at 128 kbit/s.
    const double ende = 3.0 + 204.0 * 8 / 128000;
    RHeaderinf h = mit(ReadFrameHeaderMPEGPS, strom(90000, 4 * 90000));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_MPEGPS);
    EXPECT_NEAR(h.TimeSec, ende, 1e-4);
    EXPECT_EQ(h.Stream.videocodec, "mpeg1video");
    EXPECT_EQ(h.Stream.width, 64);
    EXPECT_EQ(h.Stream.height, 48);
    EXPECT_DOUBLE_EQ(h.Stream.framerate, 25.0);
    EXPECT_EQ(h.Stream.audiocodec, "mp2");
    EXPECT_EQ(h.Stream.samplingrate, 48000);
    EXPECT_EQ(h.Stream.channels, 2);
    // Across the wrap of the 33-bit clock.
    const std::uint64_t umlauf = std::uint64_t{1} << 33;
    EXPECT_NEAR(mit(ReadFrameHeaderMPEGPS, strom(umlauf - 90000, 2 * 90000)).TimeSec, ende, 1e-4);
    // Time stamps that start again (joined recordings) far apart in a large file: the size over the stated mux
    // rate of 100 000 bytes/s.
    std::string fuellung;
    for (int i = 0; i < 10; ++i)
        fuellung += pes(0xBE, std::nullopt, std::string(60000, '\xFF'));
    const std::string neu = pack(2000) + pes(0xE0, 9 * 90000, folge) + pes(0xC0, 9 * 90000, ton) + fuellung +
                            pack(2000) + pes(0xC0, 90000, ton);
    h = mit(ReadFrameHeaderMPEGPS, neu);
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_DOUBLE_EQ(h.TimeSec, static_cast<double>(neu.size()) / 100000);
    // A tail cut inside a packet whose length reaches beyond the file: the whole packets before it count.
    const std::string ganz = strom(90000, 4 * 90000);
    h = mit(ReadFrameHeaderMPEGPS, ganz + pes(0xC0, 9 * 90000, ton).substr(0, 8));
    EXPECT_NEAR(h.TimeSec, ende, 1e-4);
    // No pack header at the start, or neither picture nor sound: not read.
    EXPECT_FALSE(mit(ReadFrameHeaderMPEGPS, "RIFF" + ganz).FormatReadOk);
    EXPECT_FALSE(
        mit(ReadFrameHeaderMPEGPS, pack(2000) + pes(0xE0, 0, "nichts") + pes(0xC0, 5, "auch nichts")).FormatReadOk);
}

// ---- AIFF, ADTS, Matroska, AVI, FLV ----

TEST(ContainerBroken, CutAndOversizedChunks) {
    const std::string aiff = lesen("pcm16.aiff");
    ASSERT_TRUE(mit(ReadFrameHeaderAIFF, aiff).FormatReadOk);
    // A chunk before COMM reaching beyond the file hides it; a COMM cut short is not read.
    std::string kaputt = aiff.substr(0, 12) + "JUNK" + be(0xFFFFFF00, 4) + aiff.substr(12);
    EXPECT_FALSE(mit(ReadFrameHeaderAIFF, kaputt).FormatReadOk);
    const std::size_t comm = aiff.find("COMM");
    EXPECT_FALSE(mit(ReadFrameHeaderAIFF, aiff.substr(0, comm + 14)).FormatReadOk);
    // A rate of zero or infinity.
    kaputt = aiff;
    kaputt.replace(comm + 16, 10, std::string(10, '\0'));
    EXPECT_FALSE(mit(ReadFrameHeaderAIFF, kaputt).FormatReadOk);

    // ADTS: a cut last frame is not counted; the length stays that of the whole frames.
    const std::string adts = lesen("adts.aac");
    RHeaderinf h = mit(ReadFrameHeaderADTS, adts);
    ASSERT_TRUE(h.FormatReadOk);
    const double ganz = h.TimeSec;
    h = mit(ReadFrameHeaderADTS, adts.substr(0, adts.size() - 3));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_NEAR(h.TimeSec, ganz, 1024.0 / 48000 + 1e-9);
    // A lone sync word in noise is no frame.
    std::string rauschen(4000, '\x55');
    rauschen.replace(100, 7, std::string("\xFF\xF1\x50\x80\x02\x1F\xFC", 7));
    EXPECT_FALSE(mit(ReadFrameHeaderADTS, rauschen).FormatReadOk);

    // Matroska cut after its tracks, AVI and FLV cut in their headers.
    const std::string mkv = lesen("video.mkv");
    const std::size_t cluster = mkv.find(std::string("\x1F\x43\xB6\x75", 4));
    ASSERT_NE(cluster, std::string::npos);
    h = mit(ReadFrameHeaderMatroska, mkv.substr(0, cluster));
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Stream.width, 64);
    for (std::size_t n : {std::size_t{4}, std::size_t{40}, std::size_t{200}})
        EXPECT_FALSE(mit(ReadFrameHeaderMatroska, mkv.substr(0, n)).FormatReadOk) << n;
    for (std::size_t n : {std::size_t{4}, std::size_t{40}})
        EXPECT_FALSE(mit(ReadFrameHeaderAVI, lesen("video.avi").substr(0, n)).FormatReadOk) << n;
    // Cut behind the video stream's format: what the intact part says.
    h = mit(ReadFrameHeaderAVI, lesen("video.avi").substr(0, 200));
    EXPECT_EQ(h.Stream.width, 64);
    EXPECT_TRUE(h.Stream.audiocodec.empty());
    EXPECT_FALSE(mit(ReadFrameHeaderFLV, lesen("video.flv").substr(0, 12)).FormatReadOk);
    // An AVI header list claiming far more than the file.
    std::string avi = lesen("video.avi");
    avi.replace(16, 4, le(0x00F00000, 4));
    EXPECT_NO_FATAL_FAILURE(mit(ReadFrameHeaderAVI, avi));
    // A negative height is a picture stored top to bottom; the most negative one has no positive twin.
    avi = lesen("video.avi");
    const std::size_t strf = avi.find("strf");
    ASSERT_NE(strf, std::string::npos);
    for (const auto &[hoehe, erwartet] : {std::pair<std::uint32_t, std::int32_t>{0xFFFFFFD0u, 48},
                                          std::pair<std::uint32_t, std::int32_t>{0x80000000u, INT32_MAX}}) {
        avi.replace(strf + 8 + 8, 4, le(hoehe, 4));
        h = mit(ReadFrameHeaderAVI, avi);
        ASSERT_TRUE(h.FormatReadOk);
        EXPECT_EQ(h.Stream.height, erwartet);
    }
}

} // namespace
} // namespace kk::media
