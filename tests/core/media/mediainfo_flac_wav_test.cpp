/*
 * Checks the FLAC and WAV header readers against fixture files and against byte images built in
 * place and written to scratch files. Small builders assemble FLAC metadata blocks and RIFF chunks
 * with chosen sizes, so each expected data position can be summed by hand from header and block
 * lengths. The read helpers go through the generic TMediaInfo::ReadFrameHeader dispatcher and
 * check both the returned flag and the detected format. Direct calls to the FLAC and WAV readers
 * cover empty names and foreign extensions.
 */
#include <gtest/gtest.h>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "media/mediainfo_flac.h"
#include "media/mediainfo_wav.h"
#include "media_test_util.h"

namespace kk::media {
namespace {

using namespace kk::media::test;

// Big-endian encoding of the low n bytes of v, most significant first: be(258, 2) gives the bytes
// 0x01 0x02. FLAC metadata headers and STREAMINFO fields use this order.
std::string be(std::uint64_t v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// Little-endian counterpart: le(258, 2) gives 0x02 0x01, the order of RIFF sizes and WAVE format
// fields.
std::string le(std::uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// One FLAC metadata block: a byte holding the type, with 0x80 added on the last block, then a
// 3-byte length and the content. The default 0xFFFFFFFF means the length is content.size(); any
// other value is written as given, so a header can announce a length the content does not have.
std::string flac_block(int type, bool last, const std::string &content, std::uint32_t length_field = 0xFFFFFFFF) {
    std::uint32_t len = length_field == 0xFFFFFFFF ? static_cast<std::uint32_t>(content.size()) : length_field;
    return std::string(1, static_cast<char>(type | (last ? 0x80 : 0))) + be(len, 3) + content;
}

// Builds the 34-byte STREAMINFO content, so the block with its header is 38 bytes. Sampling rate
// (20 bits), channels less one (3 bits), bits per sample less one (5 bits) and a 36-bit sample
// count share one big-endian 64-bit word; for 44100 Hz stereo 16-bit the stored channel and bit
// fields are 1 and 15.
std::string streaminfo(std::uint32_t rate, int channels, int bits, std::uint64_t samples) {
    std::uint64_t packed = (std::uint64_t(rate) << 44) | (std::uint64_t(channels - 1) << 41) |
                           (std::uint64_t(bits - 1) << 36) | (samples & 0xFFFFFFFFFull);
    // The MD5 bytes run 0xA0 to 0xAF, so the first and last can be told apart in the checks.
    std::string md5;
    for (int i = 0; i < 16; ++i)
        md5.push_back(static_cast<char>(0xA0 + i));
    // Minimum and maximum block size 4096, minimum frame size 14, maximum frame size 12345, then
    // the packed word and the MD5 bytes.
    return be(4096, 2) + be(4096, 2) + be(14, 3) + be(12345, 3) + be(packed, 8) + md5;
}

// Audio frame start placed behind the metadata; RealFiles checks such a position for 0xFF followed
// by a byte whose top six bits give 0xF8.
const std::string frame_sync("\xFF\xF8\x69\x08", 4);

// No forced scan, no scan limit, no progress callback; the extension must route to the FLAC
// reader, and the format is expected to be FLAC even when the read fails.
RHeaderinf read_flac(const std::string &path, bool expected_result = true) {
    RHeaderinf h;
    EXPECT_EQ(TMediaInfo::ReadFrameHeader(path, false, false, {}, h), expected_result) << path;
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_FLAC);
    return h;
}

TEST(FlacReader, RealFiles) {
    RHeaderinf h = read_flac(fixture("flac16_stereo.flac"));
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Flac.samlingRate, 44100);
    EXPECT_EQ(h.Flac.channels, 2);
    EXPECT_EQ(h.Flac.bitsPerSample, 16);
    // 44100 samples at 44100 Hz give a TimeSec of 1.0.
    EXPECT_EQ(h.Flac.totalNumberOfSamples, 44100);
    EXPECT_DOUBLE_EQ(h.TimeSec, 1.0);
    EXPECT_EQ(h.Flac.maxBlockSize, 4096);
    // STREAMINFO, SEEKTABLE, VORBIS_COMMENT, 8192 bytes of PADDING.
    EXPECT_EQ(h.Flac.datapos, 4 + 38 + 22 + 44 + 8196);

    RHeaderinf mono = read_flac(fixture("flac24_mono.flac"));
    EXPECT_TRUE(mono.FormatReadOk);
    EXPECT_EQ(mono.Flac.channels, 1);
    EXPECT_EQ(mono.Flac.bitsPerSample, 24);
    EXPECT_EQ(mono.Flac.samlingRate, 48000);
    EXPECT_DOUBLE_EQ(mono.TimeSec, 0.5);

    // Here STREAMINFO is not the first block: nothing is decoded and the time stays 0, yet datapos
    // still lands on an audio frame header.
    RHeaderinf second = read_flac(fixture("flac_no_streaminfo_first.flac"));
    EXPECT_FALSE(second.FormatReadOk);
    EXPECT_EQ(second.TimeSec, 0);
    auto bytes = *kk::platform::read_file(fixture("flac_no_streaminfo_first.flac"));
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(second.Flac.datapos) + 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[second.Flac.datapos]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[second.Flac.datapos + 1]) & 0xFC, 0xF8);
}

TEST(FlacReader, StreamInfoFieldsAndA36BitSampleCount) {
    // 2^32 + 44100 needs a 33rd bit, so a count kept in 32 bits would come out as 44100.
    const std::uint64_t samples = (1ull << 32) + 44100;
    std::string data = "fLaC" + flac_block(0, false, streaminfo(44100, 2, 16, samples)) +
                       flac_block(1, true, std::string(60, '\0')) + frame_sync + std::string(40, '\0');
    RHeaderinf h = read_flac(write_scratch("big.flac", data));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Flac.totalNumberOfSamples, static_cast<std::int64_t>(samples));
    EXPECT_DOUBLE_EQ(h.TimeSec, static_cast<double>(samples) / 44100);
    EXPECT_EQ(h.Flac.minBlockSize, 4096);
    EXPECT_EQ(h.Flac.minFrameSize, 14);
    EXPECT_EQ(h.Flac.maxFrameSize, 12345);
    EXPECT_EQ(h.Flac.md5AudioData[0], 0xA0);
    EXPECT_EQ(h.Flac.md5AudioData[15], 0xAF);
    // 4-byte marker, 38-byte STREAMINFO block, then 4 + 60 for the type-1 block.
    EXPECT_EQ(h.Flac.datapos, 4 + 38 + 64);

    // 10584000 / 44100 = 240 seconds.
    data = "fLaC" + flac_block(0, true, streaminfo(44100, 2, 16, 10584000)) + frame_sync + std::string(80, '\0');
    h = read_flac(write_scratch("four_minutes.flac", data));
    EXPECT_DOUBLE_EQ(h.TimeSec, 240.0);
    // A sample count of 0 (unknown) leaves the length at 0.
    data = "fLaC" + flac_block(0, true, streaminfo(44100, 2, 16, 0)) + frame_sync + std::string(80, '\0');
    h = read_flac(write_scratch("unknown.flac", data));
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.TimeSec, 0);
}

TEST(FlacReader, MetadataWalkEnds) {
    const std::string si = flac_block(0, false, streaminfo(48000, 1, 24, 48000));
    struct Case {
        const char *name;
        std::string data;
        std::int32_t datapos;
    };
    const std::string pad(100, '\0');
    // Each case ends the metadata walk in a different way; datapos is the offset where the walk
    // stopped.
    const Case cases[] = {
        // No block is marked last: the audio frame's sync ends the walk.
        {"sync.flac", "fLaC" + si + flac_block(4, false, "abc") + frame_sync + pad, 4 + 38 + 7},
        // A block of the invalid type 127 ends the walk in front of it.
        {"invalid.flac", "fLaC" + si + flac_block(127, false, "abcd") + pad, 4 + 38},
        // A length beyond the file ends the walk at the file's end.
        {"too_long.flac", "fLaC" + si + flac_block(1, false, "", 0xFFFFFF) + pad, 4 + 38 + 4 + 100},
        // Zero-length blocks without end: the walk is capped and ends.
        {"zeros.flac",
         "fLaC" + si +
             [] {
                 // Twenty thousand empty type-1 blocks; the expected stop after 4095 of them, 4095
                 // * 4 bytes behind STREAMINFO, shows the cap on blocks walked.
                 std::string s;
                 for (int i = 0; i < 20000; ++i)
                     s += flac_block(1, false, "");
                 return s;
             }(),
         4 + 38 + 4095 * 4},
        // A header cut by the file's end.
        {"cut.flac", "fLaC" + si + flac_block(2, false, pad) + "\x01\x00", 4 + 38 + 104},
    };
    // FormatReadOk is true in every case because STREAMINFO was decoded before the walk ended.
    for (const auto &c : cases) {
        RHeaderinf h = read_flac(write_scratch(c.name, c.data));
        EXPECT_TRUE(h.FormatReadOk) << c.name;
        EXPECT_EQ(h.Flac.datapos, c.datapos) << c.name;
    }
}

TEST(FlacReader, NotFlacShortAndMissing) {
    RHeaderinf h = read_flac(write_scratch("text.flac", std::string(200, 'x')));
    EXPECT_FALSE(h.FormatReadOk);
    // 42 bytes with a complete STREAMINFO and nothing behind it: the read returns false.
    read_flac(write_scratch("short.flac", "fLaC" + flac_block(0, true, streaminfo(44100, 2, 16, 1))), false);
    read_flac((scratch_folder() / "missing.flac").string(), false);
    RHeaderinf unnamed;
    // An empty name returns false.
    EXPECT_FALSE(TMediaInfoFLAC::ReadFrameHeaderFLAC(std::string(), unnamed));
    // STREAMINFO with a wrong length is not decoded.
    std::string data = "fLaC" + flac_block(0, true, streaminfo(44100, 2, 16, 44100) + "xx") + std::string(80, '\0');
    // A 36-byte STREAMINFO body is not decoded: samlingRate stays 0 and FormatReadOk false.
    h = read_flac(write_scratch("long_streaminfo.flac", data));
    EXPECT_FALSE(h.FormatReadOk);
    EXPECT_EQ(h.Flac.samlingRate, 0);
    // Outside the FLAC list nothing is read.
    RHeaderinf other;
    // A name the FLAC reader does not claim returns true, with the format set to FLAC and nothing
    // read.
    EXPECT_TRUE(TMediaInfoFLAC::ReadFrameHeaderFLAC("x.ogg", other));
    EXPECT_EQ(other.Format, RHeaderInfFormat::HIF_FLAC);
    EXPECT_FALSE(other.FormatReadOk);
}

// RIFF/WAVE from chunks.
std::string riff(const std::string &chunks) {
    // The RIFF size counts the "WAVE" tag and all chunks, so riff(x) is 12 + x.size() bytes long.
    return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks;
}
// Writes id, little-endian size and content; odd content gets one zero pad byte the size field
// does not count, so 23 bytes of content take 8 + 23 + 1. A size_field other than 0xFFFFFFFF is
// written as given.
std::string chunk(const std::string &id, const std::string &content, std::uint32_t size_field = 0xFFFFFFFF) {
    std::string c = id + le(size_field == 0xFFFFFFFF ? content.size() : size_field, 4) + content;
    if (content.size() % 2)
        c.push_back('\0');
    return c;
}
// A 16-byte PCM format body, 24 bytes with its header: block align is channels * bits / 8 and the
// byte rate rate * align, so stereo 16-bit at 44100 Hz gives 4 and 176400.
std::string fmt_pcm(int channels, int rate, int bits) {
    int align = channels * bits / 8;
    return chunk("fmt ", le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2));
}

// Same as read_flac, for the WAV reader.
RHeaderinf read_wav(const std::string &path, bool expected_result = true) {
    RHeaderinf h;
    EXPECT_EQ(TMediaInfo::ReadFrameHeader(path, false, false, {}, h), expected_result) << path;
    EXPECT_EQ(h.Format, RHeaderInfFormat::HIF_WAV);
    return h;
}

TEST(WavReader, RealFiles) {
    RHeaderinf h = read_wav(fixture("pcm16.wav"));
    ASSERT_TRUE(h.FormatReadOk);
    const auto &f = h.Wave.WaveFormatEx;
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.cbSize, 0);
    // 12-byte RIFF header, 24-byte fmt chunk, 8-byte data chunk header.
    EXPECT_EQ(h.Wave.datapos, 44);
    // The length is the bytes from datapos to the file's end divided by the byte rate: (22092 -
    // 44) / 88200.
    EXPECT_DOUBLE_EQ(h.TimeSec, (22092 - 44) / 88200.0);

    // A LIST chunk of odd size (and its pad byte) in front of the data.
    RHeaderinf odd = read_wav(fixture("list_odd.wav"));
    ASSERT_TRUE(odd.FormatReadOk);
    // 36 bytes of RIFF header and fmt chunk, the LIST header, 23 bytes of content and its pad
    // byte, then the data chunk header.
    EXPECT_EQ(odd.Wave.datapos, 36 + 8 + 23 + 1 + 8);
    EXPECT_EQ(odd.Wave.WaveFormatEx.wBitsPerSample, 8);
    EXPECT_NEAR(odd.TimeSec, 0.5, 1e-9);
}

TEST(WavReader, LengthFromTheDataPosition) {
    // 44-byte header, 1 764 000 bytes of audio at 176 400 bytes per second.
    std::string data = riff(fmt_pcm(2, 44100, 16) + "data" + le(1764000, 4)) + std::string(1764000, '\0');
    ASSERT_EQ(data.size(), 1764044u);
    RHeaderinf h = read_wav(write_scratch("ten.wav", data));
    EXPECT_EQ(h.Wave.datapos, 44);
    EXPECT_DOUBLE_EQ(h.TimeSec, 10.0);

    // Chunks behind the audio count as playing time; a data chunk of streaming size (all ones) still works.
    data = riff(fmt_pcm(1, 8000, 8) + "data" + le(0xFFFFFFFF, 4)) + std::string(8000, '\0') +
           chunk("LIST", std::string(800, 'i'));
    // The all-ones data size is not used; the 808-byte LIST chunk behind the 8000 audio bytes
    // gives 8808 / 8000 = 1.101 s.
    h = read_wav(write_scratch("tail.wav", data));
    EXPECT_EQ(h.Wave.datapos, 44);
    EXPECT_DOUBLE_EQ(h.TimeSec, (data.size() - 44) / 8000.0);
}

TEST(WavReader, DamagedFiles) {
    const std::string pad(100, '\0');
    // Not RIFF/WAVE: true, nothing found.
    RHeaderinf h = read_wav(write_scratch("mp3.wav", "ID3" + pad));
    EXPECT_FALSE(h.FormatReadOk);
    // RIFF with a form type other than WAVE is also returned as true with nothing found.
    h = read_wav(write_scratch("avi.wav", "RIFF" + le(200, 4) + "AVI " + pad));
    EXPECT_FALSE(h.FormatReadOk);
    // Under 100 bytes, or missing: false.
    read_wav(write_scratch("short.wav", riff(fmt_pcm(1, 8000, 8))), false);
    read_wav((scratch_folder() / "missing.wav").string(), false);
    // A format chunk whose content the file does not hold: a read failure.
    read_wav(write_scratch("cut_fmt.wav", riff(chunk("junk", std::string(72, 'j'))) + "fmt " + le(16, 4)), false);
    // A chunk size beyond the file ends the walk; what was found before stays.
    h = read_wav(write_scratch("huge.wav", riff(fmt_pcm(1, 8000, 8) + "LIST" + le(0x7FFFFFF0, 4)) + pad));
    // The fmt chunk read before the oversized LIST chunk keeps FormatReadOk true; no data chunk
    // was reached, so datapos stays 0.
    EXPECT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Wave.datapos, 0);
    // Zero-length chunks are walked (and the walk is capped) without hanging.
    std::string zeros;
    // 10000 empty chunks make 80000 bytes of 8-byte headers.
    for (int i = 0; i < 10000; ++i)
        zeros += chunk("zero", "");
    h = read_wav(write_scratch("zeros.wav", riff(zeros + fmt_pcm(1, 8000, 8) + chunk("data", pad))));
    // With 10000 empty chunks in front, the cap stops the walk before the fmt chunk, so no format
    // is read.
    EXPECT_FALSE(h.FormatReadOk);
    // 800 bytes are 100 empty chunks, few enough for the walk to reach fmt and data.
    h = read_wav(write_scratch("few_zeros.wav", riff(zeros.substr(0, 800) + fmt_pcm(1, 8000, 8) + chunk("data", pad))));
    EXPECT_TRUE(h.FormatReadOk);
    // RIFF header, the 100 empty chunks, the fmt chunk, then the data chunk header.
    EXPECT_EQ(h.Wave.datapos, 12 + 800 + 24 + 8);
    // A chunk id with other case and trailing blanks still names the format.
    h = read_wav(write_scratch("case.wav", riff("FMT " + fmt_pcm(1, 8000, 8).substr(4) + chunk("DATA", pad))));
    EXPECT_TRUE(h.FormatReadOk);

    RHeaderinf other;
    // An empty name returns false; a ".flac" name is not taken by the WAV reader and returns true.
    EXPECT_FALSE(TMediaInfoWAV::ReadFrameHeaderWAV(std::string(), other));
    EXPECT_TRUE(TMediaInfoWAV::ReadFrameHeaderWAV("x.flac", other));
}

} // namespace
} // namespace kk::media
