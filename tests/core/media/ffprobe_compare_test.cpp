// Our stream facts against ffprobe's for every real fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "media_test_util.h"
#include "platform/process.h"

namespace kk::media {
namespace {

using namespace kk::media::test;

// Asks only for the first audio stream (a:0) and the format duration. Every key=value line lands
// in one map, so a later key of the same name overwrites an earlier one. A failing run gives an
// empty map.
std::map<std::string, std::string> ffprobe(const std::string &path) {
    std::string out;
    int rc = kk::platform::run_and_capture(
        "ffprobe",
        {"-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,bit_rate,bits_per_sample,bits_per_raw_sample:"
         "format=duration",
         "-of", "default=noprint_wrappers=1", path},
        &out);
    std::map<std::string, std::string> facts;
    if (rc != 0)
        return facts;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos)
            facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

class FfprobeCompare : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        if (kk::platform::find_program("ffprobe").empty())
            GTEST_SKIP() << "ffprobe is not installed";
        dateitypen_setzen("", "", "");
    }
};

TEST_P(FfprobeCompare, SameFacts) {
    const std::string path = fixture(GetParam());
    auto probe = ffprobe(path);
    ASSERT_FALSE(probe.empty()) << "ffprobe failed on " << path;
    RHeaderinf h;
    ASSERT_TRUE(TMediaInfo::ReadFrameHeader(path, false, false, {}, h));
    ASSERT_TRUE(h.FormatReadOk);
    // operator[] yields an empty string for a missing key, and stod or stoi then throws, which
    // fails the test.
    const double duration = std::stod(probe["duration"]);
    const int rate = std::stoi(probe["sample_rate"]);
    const int channels = std::stoi(probe["channels"]);

    switch (h.Format) {
    case RHeaderInfFormat::HIF_MPEG: {
        const std::string codec = probe["codec_name"];
        // The codec name gives the layer: mp3 gives 3, mp2 gives 2, mp1 gives 1, anything else 0.
        EXPECT_EQ(h.Mpeg.layer, codec == "mp3" ? 3 : codec == "mp2" ? 2 : codec == "mp1" ? 1 : 0) << codec;
        EXPECT_EQ(h.Mpeg.samplingrate, rate);
        // The MPEG version follows from the rate: 44100 gives "1", 22050 gives "2", 11025 gives
        // "2.5".
        EXPECT_EQ(h.Mpeg.vers, rate >= 32000 ? "1" : rate >= 16000 ? "2" : "2.5");
        EXPECT_EQ(h.Mpeg.channels, channels);
        const double bitrate = std::stod(probe["bit_rate"]) / 1000;
        if (h.isVBR) {
            // A scan: the sum of all frame durations. ffprobe leaves out the encoder's delay and padding and
            // the Info frame, up to about two frames.
            const double frame = (h.Mpeg.layer == 3 && h.Mpeg.vers != "1" ? 576.0 : 1152.0) / rate;
            EXPECT_NEAR(h.TimeSec, duration, 2.5 * frame) << "scan";
            EXPECT_NEAR(h.Mpeg.bitrate, bitrate, bitrate * 0.03);
        } else {
            // The quick estimate is rounded to whole seconds and counts tags as audio.
            EXPECT_NEAR(h.TimeSec, duration, 0.6) << "estimate";
            // A constant bit rate must match ffprobe's in whole kbit/s.
            EXPECT_EQ(h.Mpeg.bitrate, bitrate);
        }
        break;
    }
    case RHeaderInfFormat::HIF_FLAC:
        EXPECT_EQ(h.Flac.samlingRate, rate);
        EXPECT_EQ(h.Flac.channels, channels);
        // FLAC is compared with bits_per_raw_sample, WAV below with bits_per_sample.
        EXPECT_EQ(h.Flac.bitsPerSample, std::stoi(probe["bits_per_raw_sample"]));
        EXPECT_NEAR(h.TimeSec, duration, 1e-3);
        break;
    case RHeaderInfFormat::HIF_WAV:
        EXPECT_EQ(static_cast<int>(h.Wave.WaveFormatEx.nSamplesPerSec), rate);
        EXPECT_EQ(h.Wave.WaveFormatEx.nChannels, channels);
        EXPECT_EQ(h.Wave.WaveFormatEx.wBitsPerSample, std::stoi(probe["bits_per_sample"]));
        EXPECT_NEAR(h.TimeSec, duration, 1e-3);
        break;
    // Every fixture must be read as MPEG audio, FLAC or WAV.
    default:
        ADD_FAILURE() << "no reader for " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FfprobeCompare,
                         ::testing::Values("cbr128.mp3", "cbr320.mp3", "cbr64.mp3", "vbr.mp3", "mpeg2_l3.mp3",
                                           "mpeg25_l3.mp3", "layer2.mp3", "id3v2.mp3", "id3v2_picture.mp3", "id3v1.mp3",
                                           "riff.mp3", "flac16_stereo.flac", "flac24_mono.flac", "pcm16.wav",
                                           "list_odd.wav"),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace kk::media
