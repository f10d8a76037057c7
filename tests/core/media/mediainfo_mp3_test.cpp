/*
 * Checks the MPEG audio header decoder, the MP3 reader, the extension dispatch of
 * TMediaInfo::ReadFrameHeader and the seconds-to-text formatter. Header bytes are decoded field by
 * field against expected version, layer, bit rate, sampling rate and frame length. The reader
 * tests feed frame sequences built by the shared helpers and check how many headers were walked,
 * where the first one sits and how the length was found. Two flags choose between a quick estimate
 * after ten frames and a walk over every frame, and a callback receives progress text during full
 * walks.
 */
#include "media/mediainfo_mp3.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "media_test_util.h"

namespace kk::media {
namespace {

using namespace kk::media::test;

struct HeaderCase {
    RFrameHeaderBuf bytes;
    bool accepted;
    const char *vers;
    int layer;
    int bitrate;
    int samplingrate;
    int framegr;
};

TEST(MpegHeader, DecodesByTheStandardsTables) {
    const HeaderCase cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, true, "1", 3, 128, 44100, 417},
        {{0xFF, 0xFB, 0x92, 0x00}, true, "1", 3, 128, 44100, 418},  // padding
        {{0xFF, 0xFD, 0xE4, 0x00}, true, "1", 2, 384, 48000, 1152}, // Layer II
        {{0xFF, 0xFF, 0x92, 0x00}, true, "1", 1, 288, 44100, 316},  // Layer I: (78 + 1) * 4
        {{0xFF, 0xF7, 0x90, 0x00}, true, "2", 1, 144, 22050, 312},  // MPEG-2 Layer I, index 9
        {{0xFF, 0xF3, 0x80, 0x00}, true, "2", 3, 64, 22050, 208},
        {{0xFF, 0xF5, 0xE8, 0x00}, true, "2", 2, 160, 16000, 1440}, // MPEG-2 Layer II uses 144
        {{0xFF, 0xE3, 0x80, 0x00}, true, "2.5", 3, 64, 11025, 417},
        {{0xFF, 0xE3, 0x18, 0x00}, true, "2.5", 3, 8, 8000, 72},
        {{0xFE, 0xFB, 0x90, 0x00}, false, "", 0, 0, 0, 0}, // 7 sync bits
        {{0xFF, 0xDB, 0x90, 0x00}, false, "", 0, 0, 0, 0},
        {{0x00, 0x00, 0x00, 0x00}, false, "", 0, 0, 0, 0},
        {{0xFF, 0xEB, 0x90, 0x00}, false, "", 0, 0, 0, 0},    // reserved version
        {{0xFF, 0xF9, 0x90, 0x00}, false, "1", 0, 0, 0, 0},   // reserved layer
        {{0xFF, 0xFB, 0xF0, 0x00}, false, "1", 3, 0, 0, 0},   // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x00}, false, "1", 3, 128, 0, 0}, // sampling-rate index 3
    };
    // A rejected header keeps the fields decoded before the bad one: reserved layer still has vers
    // "1", bit-rate index 15 keeps layer 3, sampling-rate index 3 keeps bit rate 128.
    for (const auto &c : cases) {
        // A fresh record per case, so unreached fields are compared with their defaults.
        RHeaderInfMpeg m;
        EXPECT_EQ(TMediaInfoMP3::DecodeFrameHeader(c.bytes, m), c.accepted)
            << int(c.bytes[1]) << " " << int(c.bytes[2]);
        EXPECT_EQ(m.vers, c.vers);
        EXPECT_EQ(m.layer, c.layer);
        EXPECT_EQ(m.bitrate, c.bitrate);
        EXPECT_EQ(m.samplingrate, c.samplingrate);
        EXPECT_EQ(m.framegr, c.framegr) << c.vers << " L" << c.layer << " " << c.bitrate;
    }
}

TEST(MpegHeader, FlagsModesAndDuration) {
    RHeaderInfMpeg m;
    // MPEG-2 Layer III at 22050 Hz: a 576-sample frame lasts about 0.0261 s; the expected
    // framezeit is 0.026.
    ASSERT_TRUE(TMediaInfoMP3::DecodeFrameHeader({0xFF, 0xF3, 0x80, 0x00}, m));
    EXPECT_DOUBLE_EQ(m.framezeit, 0.026);
    EXPECT_TRUE(m.prot == false);
    EXPECT_EQ(m.channelmode, "Stereo");
    EXPECT_EQ(m.channels, 2);
    EXPECT_EQ(m.modeextension, "-");
    EXPECT_EQ(m.emphasis, "-");

    // Single channel, mode extension 2, copyright, original, emphasis 50/15 (written "50/12 ms"), CRC, private.
    ASSERT_TRUE(TMediaInfoMP3::DecodeFrameHeader({0xFF, 0xFA, 0x91, 0xED}, m));
    EXPECT_TRUE(m.prot);
    EXPECT_TRUE(m.privatebit);
    EXPECT_EQ(m.channelmode, "Single channel");
    EXPECT_EQ(m.channels, 1);
    EXPECT_EQ(m.modeextension, "MS stereo");
    EXPECT_TRUE(m.copyright);
    EXPECT_TRUE(m.original);
    EXPECT_EQ(m.emphasis, "50/12 ms");

    // Last byte 0x7E: joint stereo, mode extension 3, and emphasis 2, which is accepted and
    // written "reversed".
    ASSERT_TRUE(TMediaInfoMP3::DecodeFrameHeader({0xFF, 0xFD, 0xE4, 0x7E}, m));
    EXPECT_EQ(m.channelmode, "Joint stereo");
    EXPECT_EQ(m.modeextension, "bands 16 - 31");
    EXPECT_EQ(m.emphasis, "reversed"); // accepted
    // Last byte 0x83: dual channel and emphasis 3.
    ASSERT_TRUE(TMediaInfoMP3::DecodeFrameHeader({0xFF, 0xFD, 0xE4, 0x83}, m));
    EXPECT_EQ(m.channelmode, "Dual channel");
    EXPECT_EQ(m.emphasis, "CCIT J.17");

    // Free format: bit rate 0 is accepted, the length of the previous header stays.
    const auto before = m.framegr;
    // Bit-rate index 0 (free format) is accepted with bitrate 0, and framegr is not recomputed.
    ASSERT_TRUE(TMediaInfoMP3::DecodeFrameHeader({0xFF, 0xFB, 0x00, 0x00}, m));
    EXPECT_EQ(m.bitrate, 0);
    EXPECT_EQ(m.framegr, before);
}

class MpegReader : public ::testing::Test {
protected:
    // Each test starts by calling dateitypen_setzen with three empty strings.
    void SetUp() override { dateitypen_setzen("", "", ""); }

    // Arguments follow ReadFrameHeader: always forces a walk over every frame, donot limits
    // counting to ten frames unless always is set. The helper expects true, MPEG and FormatReadOk
    // even for empty or missing files.
    RHeaderinf read(const std::string &path, bool always = false, bool donot = false, const PcbStatus &cb = {}) {
        RHeaderinf h;
        EXPECT_TRUE(TMediaInfo::ReadFrameHeader(path, always, donot, cb, h));
        EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_MPEG);
        EXPECT_TRUE(h.FormatReadOk);
        return h;
    }
};

TEST_F(MpegReader, ConstantBitRateUsesTheQuickEstimate) {
    // 5 000 000 bytes: a 4096-byte ID3v2 tag, then 128 kbit/s frames.
    std::string data = id3v2_tag(4086);
    while (data.size() < 5000000)
        data += frame128();
    // Cuts the last frame short so the file is exactly 5000000 bytes.
    data.resize(5000000);
    RHeaderinf h = read(write_scratch("cbr.mp3", data));
    EXPECT_FALSE(h.isVBR);
    EXPECT_FALSE(h.isScan);
    EXPECT_EQ(h.Mpeg.headerreadcount, 10);
    // headerposfirst is the first header's offset less 3: 4096 - 3 = 4093.
    EXPECT_EQ(h.Mpeg.headerposfirst, 4096 - 3);
    EXPECT_EQ(h.Mpeg.framegr, 417);
    EXPECT_EQ(h.Mpeg.bitrate, 128);
    // (5000000 - 4093) / 128 * 8 / 1000 = 312.24 s, rounded to 312.
    EXPECT_DOUBLE_EQ(h.TimeSec, std::nearbyint((5000000.0 - 4093) / 128 * 8 / 1000));
}

TEST_F(MpegReader, RealConstantFileStopsAfterTenFrames) {
    RHeaderinf h = read(fixture("cbr128.mp3"));
    EXPECT_EQ(h.Mpeg.headerreadcount, 10);
    EXPECT_FALSE(h.isVBR);
    // lame's Info frame sits at 0, where "offset less 3" is still negative: the next frame's offset is kept.
    EXPECT_EQ(h.Mpeg.headerposfirst, 417 - 3);
    // framegr comes from the last header decoded.
    EXPECT_EQ(h.Mpeg.framegr, 418); // the tenth frame is padded
    EXPECT_EQ(h.Mpeg.vers, "1");
    EXPECT_EQ(h.Mpeg.channelmode, "Joint stereo");
    // The estimate takes the fixture's 48900 bytes less headerposfirst.
    EXPECT_DOUBLE_EQ(h.TimeSec, std::nearbyint((48900.0 - 414) / 128 * 8 / 1000));
}

TEST_F(MpegReader, LowBitRateIsAlwaysScanned) {
    std::string data;
    for (int i = 0; i < 200; ++i)
        data += frame64();
    // At 64 kbit/s all 200 frames are walked and the file is marked VBR although every frame is
    // the same; framegr -1 marks a summed length of 200 * 208 * 8 / 64000 = 5.2 s.
    RHeaderinf h = read(write_scratch("low.mp3", data));
    EXPECT_TRUE(h.isVBR);
    EXPECT_EQ(h.Mpeg.headerreadcount, 200);
    EXPECT_EQ(h.Mpeg.bitrate, 64);
    EXPECT_EQ(h.Mpeg.framegr, -1);
    EXPECT_NEAR(h.TimeSec, 200 * 208 * 8 / 64000.0, 1e-9);

    RHeaderinf real = read(fixture("cbr64.mp3"));
    EXPECT_TRUE(real.isVBR);
    EXPECT_GT(real.Mpeg.headerreadcount, 100);
}

TEST_F(MpegReader, ChangingBitRateMeansFullScanAndAverage) {
    std::string data;
    for (int i = 0; i < 25; ++i)
        data += frame128() + frame160() + frame160();
    // Each frame lasts its size in bits divided by its bit rate, about 0.0261 s for both kinds.
    const double sum = 25 * (417 * 8 / 128000.0 + 2 * 522 * 8 / 160000.0);
    RHeaderinf h = read(write_scratch("vbr.mp3", data));
    EXPECT_TRUE(h.isVBR);
    EXPECT_FALSE(h.isScan);
    EXPECT_EQ(h.Mpeg.headerreadcount, 75);
    // (128 + 160 + 160) / 3 = 149.33, stored as 149.
    EXPECT_EQ(h.Mpeg.bitrate, 149); // (128 + 160 + 160) / 3 = 149.33
    EXPECT_EQ(h.Mpeg.framegr, -1);
    EXPECT_EQ(h.Mpeg.framezeit, -1.0);
    EXPECT_NEAR(h.TimeSec, sum, 1e-9);

    // With donotframescan only the first ten frames count; the file is still marked VBR.
    RHeaderinf kurz = read(write_scratch("vbr.mp3", data), false, true);
    EXPECT_TRUE(kurz.isVBR);
    EXPECT_EQ(kurz.Mpeg.headerreadcount, 10);
    EXPECT_NEAR(kurz.TimeSec, 4 * 417 * 8 / 128000.0 + 6 * 522 * 8 / 160000.0, 1e-9);
}

TEST_F(MpegReader, DemandedScanWalksEveryFrame) {
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += frame128();
    // always=true overrides donot=true: all 100 frames are walked, isScan is set and isVBR is not.
    RHeaderinf h = read(write_scratch("cbr.mp3", data), true, true);
    EXPECT_TRUE(h.isScan);
    EXPECT_FALSE(h.isVBR);
    EXPECT_EQ(h.Mpeg.headerreadcount, 100);
    EXPECT_NEAR(h.TimeSec, 100 * 417 * 8 / 128000.0, 1e-9);
    EXPECT_EQ(h.Mpeg.framegr, -1);
}

TEST_F(MpegReader, ProgressIsReportedInFivePercentSteps) {
    std::string data;
    // About 14400 frames at 64 kbit/s, which are walked in full.
    while (data.size() < 3000000)
        data += frame64();
    std::vector<std::string> reports;
    read(write_scratch("long.mp3", data), false, false, [&](const std::string &s) { reports.push_back(s); });
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), 20u);
    int last = 0;
    for (const auto &r : reports) {
        ASSERT_TRUE(r.starts_with("Framescan: ") && r.ends_with("%")) << r;
        // The number between "Framescan: " (11 characters) and the closing "%".
        int p = std::stoi(r.substr(11, r.size() - 12));
        EXPECT_EQ(r, "Framescan: " + std::to_string(p) + "%");
        // Each report is at least 5 points above the previous one, so at most 20 fit.
        EXPECT_GE(p - last, 5);
        last = p;
    }
    EXPECT_GE(last, 90);
}

TEST_F(MpegReader, LookBackFindsAFrameThatStartsEarly) {
    // The third frame is 5 bytes short, so the fourth header lies 5 bytes before where the walk expects it.
    std::string data = frame128() + frame128() + frame128().substr(0, 412);
    for (int i = 0; i < 30; ++i)
        data += frame128();
    // With always=true, 33 = 3 + 30 shows that the short frame and the header 5 bytes early are
    // both counted.
    RHeaderinf h = read(write_scratch("short.mp3", data), true);
    EXPECT_EQ(h.Mpeg.headerreadcount, 33);
}

TEST_F(MpegReader, JunkBetweenFramesIsSkipped) {
    // 37 bytes of 0x55 in front of the first frame and 11 zero bytes behind it.
    std::string data = std::string(37, '\x55') + frame128() + std::string(11, '\0') + frame128();
    for (int i = 0; i < 20; ++i)
        data += frame128();
    RHeaderinf h = read(write_scratch("junk.mp3", data));
    // The quick read stops at ten frames; the first header at 37 is stored as 34.
    EXPECT_EQ(h.Mpeg.headerreadcount, 10);
    EXPECT_EQ(h.Mpeg.headerposfirst, 37 - 3);
}

TEST_F(MpegReader, GivesUpOnLongJunkBeyondTheErrorLimit) {
    std::string frames;
    for (int i = 0; i < 20; ++i)
        frames += frame128();
    // Junk early in the file is walked through; once the first header's offset plus the block's offset pass
    // 512000 the walk gives up (more than 300 rejections per accepted frame), so frames behind 600000 bytes of
    // junk are never reached, and behind 400000 bytes only the first is.
    RHeaderinf near = read(write_scratch("near.mp3", std::string(100000, '\0') + frames));
    EXPECT_EQ(near.Mpeg.headerreadcount, 10);
    EXPECT_EQ(near.Mpeg.headerposfirst, 100000 - 3);
    const std::string mid_data = std::string(400000, '\0') + frames;
    RHeaderinf mid = read(write_scratch("mid.mp3", mid_data));
    // Only the first frame behind 400000 bytes is accepted; the estimate still covers the rest:
    // (408340 - 399997) / 128 * 8 / 1000 = 0.52 s, rounded to 1.
    EXPECT_EQ(mid.Mpeg.headerreadcount, 1);
    EXPECT_EQ(mid.Mpeg.headerposfirst, 400000 - 3);
    EXPECT_DOUBLE_EQ(mid.TimeSec, std::nearbyint((mid_data.size() - 399997.0) / 128 * 8 / 1000));
    RHeaderinf far = read(write_scratch("far.mp3", std::string(600000, '\0') + frames));
    // No header found: count 0 and time 0.
    EXPECT_EQ(far.Mpeg.headerreadcount, 0);
    EXPECT_EQ(far.TimeSec, 0);
    // Enough frames before the junk keep the walk going.
    std::string lead;
    // 3000 frames of 208 bytes, 624000 bytes accepted before the junk.
    for (int i = 0; i < 3000; ++i)
        lead += frame64();
    RHeaderinf kept = read(write_scratch("kept.mp3", lead + std::string(100000, '\0') + frames), true);
    // All 3000 lead frames and the 20 behind 100000 zero bytes are counted.
    EXPECT_EQ(kept.Mpeg.headerreadcount, 3020);
}

TEST_F(MpegReader, DamagedAndMissingFilesGiveAnEmptyRecord) {
    struct Case {
        const char *name;
        std::string bytes;
    };
    // Loaded up front so a cut copy can be written at the end.
    std::string cut = *kk::platform::read_file(fixture("cbr128.mp3"));
    // tiny is one header and 95 zero bytes; the tag of tag_beyond_end announces 2^28 - 1 bytes,
    // far past the file; tag_only is 3010 bytes of tag; half_header ends in a lone 0xFF.
    const Case cases[] = {
        {"tiny.mp3", std::string("\xFF\xFB\x90\x00", 4) + std::string(95, '\0')},
        {"empty.mp3", ""},
        {"tag_beyond_end.mp3", std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + frame128() + frame128()},
        {"tag_only.mp3", id3v2_tag(3000)},
        {"half_header.mp3", std::string(200, '\0') + "\xFF"},
    };
    for (const auto &c : cases) {
        RHeaderinf h = read(write_scratch(c.name, c.bytes));
        EXPECT_EQ(h.Mpeg.headerreadcount, 0) << c.name;
        EXPECT_EQ(h.TimeSec, 0) << c.name;
        EXPECT_FALSE(h.isVBR) << c.name;
        // -1 means no header was found.
        EXPECT_EQ(h.Mpeg.headerposfirst, -1) << c.name;
    }
    // A missing MP3 still returns true with an empty record, unlike the missing FLAC and WAV
    // files.
    RHeaderinf missing = read((scratch_folder() / "gibt_es_nicht.mp3").string());
    EXPECT_EQ(missing.Mpeg.headerreadcount, 0);

    // A real file cut inside a frame: every frame whose header is in the file is counted, nothing more is read.
    RHeaderinf all = read(fixture("cbr128.mp3"), true);
    // Half the fixture plus 100 bytes: more frames than a quick read, fewer than the whole file.
    RHeaderinf truncated = read(write_scratch("cut.mp3", cut.substr(0, cut.size() / 2 + 100)), true);
    EXPECT_GT(truncated.Mpeg.headerreadcount, 10);
    EXPECT_LT(truncated.Mpeg.headerreadcount, all.Mpeg.headerreadcount);
}

TEST_F(MpegReader, FramesAcrossTheFirstBlockBoundary) {
    // Junk behind the tag that puts the 25th header across the end of the first 10240-byte block: 24 frames of
    // 417 bytes end 232 bytes before it.
    for (int across : {0, 1, 2, 3, 4}) {
        // Counting from the end of the 510-byte tag, 232 junk bytes and 24 frames fill 10240
        // bytes; with 232 - across junk bytes, across bytes of the 25th header fall inside the
        // first block and the rest behind it.
        std::string data = id3v2_tag(500) + std::string(232 - across, '\0');
        for (int i = 0; i < 60; ++i)
            data += frame128();
        // All 60 frames must be found for every split of the header.
        RHeaderinf h = read(write_scratch("straddle.mp3", data), true);
        EXPECT_EQ(h.Mpeg.headerreadcount, 60) << across;
    }
}

TEST(MediaInfo, DispatchByExtension) {
    dateitypen_setzen("", "", "");
    RHeaderinf h;
    // Values set beforehand must be reset by a failed dispatch.
    h.FormatReadOk = true;
    h.TimeSec = 5;
    h.Mpeg.headerposfirst = 7;
    // An unknown extension returns false, sets HIF_UNKNOWN, clears FormatReadOk and TimeSec and
    // sets headerposfirst to -1.
    EXPECT_FALSE(TMediaInfo::ReadFrameHeader(fixture("cbr128.mp3") + ".ogg", false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_UNKNOWN);
    EXPECT_FALSE(h.FormatReadOk);
    EXPECT_EQ(h.TimeSec, 0);
    EXPECT_EQ(h.Mpeg.headerposfirst, -1);
    EXPECT_FALSE(TMediaInfo::ReadFrameHeader("x.wma", false, false, {}, h));

    // .mp2 reaches the MPEG reader, which reads .mp3 only.
    std::string copy = (scratch_folder() / "layer2.mp2").string();
    std::filesystem::copy_file(fixture("layer2.mp3"), copy);
    // The .mp2 copy goes to the MPEG reader, which returns true without reading a header.
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader(copy, false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_MPEG);
    EXPECT_FALSE(h.FormatReadOk);
    EXPECT_EQ(h.Mpeg.headerreadcount, 0);
    // Containers go by name to their reader, which checks the content: MPEG frames named .m4a are no MP4 file,
    // an MP4 file named .aac is read as one.
    const auto dir = scratch_folder();
    std::filesystem::copy_file(fixture("cbr128.mp3"), dir / "mpeg.m4a");
    // MPEG frames under .m4a go to the MP4 reader, which finds no MP4 content.
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader((dir / "mpeg.m4a").string(), false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_MP4);
    EXPECT_FALSE(h.FormatReadOk);
    std::filesystem::copy_file(fixture("aac.m4a"), dir / "mp4.aac");
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader((dir / "mp4.aac").string(), false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_MP4);
    EXPECT_TRUE(h.FormatReadOk);
    std::filesystem::copy_file(fixture("vorbis_mono.ogg"), dir / "vorbis.opus");
    // A Vorbis Ogg file named .opus is read by the Ogg reader.
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader((dir / "vorbis.opus").string(), false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_OGG);
    EXPECT_TRUE(h.FormatReadOk);
    // A missing .m4a file returns false.
    EXPECT_FALSE(TMediaInfo::ReadFrameHeader("song.m4a", false, false, {}, h));
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader(fixture("pcm16.wav"), false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_WAV);
    EXPECT_TRUE(TMediaInfo::ReadFrameHeader(fixture("flac16_stereo.flac"), false, false, {}, h));
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_FLAC);
    EXPECT_TRUE(h.FormatReadOk);
}

TEST(MediaInfo, SekundenAlsText) {
    // Minutes are not wrapped at 60, so 7540 s is 125:40; seconds round with ties to even, so 59.5
    // gives 01:00 but 58.5 gives 00:58; negative values and NaN give 00:00.
    const std::pair<double, const char *> cases[] = {
        {187, "03:07"},  {7540, "125:40"}, {59.5, "01:00"}, {58.5, "00:58"},         {0, "00:00"},
        {3600, "60:00"}, {0.4, "00:00"},   {-3, "00:00"},   {std::nan(""), "00:00"}, {59.4999, "00:59"},
    };
    for (const auto &[sec, text] : cases)
        EXPECT_EQ(sekunden_als_text(sec), text) << sec;
}

} // namespace
} // namespace kk::media
