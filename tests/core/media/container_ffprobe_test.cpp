// Container stream facts (Ogg, ASF, MP4, ADTS, AIFF, videos, MPEG program streams) against ffprobe's for files made by
// real encoders.
#include <gtest/gtest.h>

#include <algorithm>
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

struct Probe {
    double duration = 0;
    std::map<std::string, std::string> audio, video;
};

// Runs ffprobe with flat key=value output and returns a Probe with duration 0 if the run fails,
// which SameFacts then rejects. Each line is split at its first '='. A codec_name key seen while
// keys are already collected is taken as the start of the next stream, so the collected keys are
// filed first. Only the first audio stream and the first video stream are kept.
Probe ffprobe(const std::string &path) {
    std::string out;
    Probe p;
    const int rc = kk::platform::run_and_capture(
        "ffprobe",
        {"-v", "error", "-show_entries",
         "stream=codec_type,codec_name,sample_rate,channels,width,height,r_frame_rate:format=duration", "-of",
         "default=noprint_wrappers=1", path},
        &out);
    if (rc != 0)
        return p;
    std::istringstream in(out);
    std::string line;
    std::map<std::string, std::string> stream;
    // Files the collected stream under audio or video by its codec_type. Any other type, or a slot
    // already filled, drops it. Either way the map is cleared for the next stream.
    auto ablegen = [&] {
        auto &ziel = stream["codec_type"] == "audio" ? p.audio : p.video;
        if (ziel.empty() && (stream["codec_type"] == "audio" || stream["codec_type"] == "video"))
            ziel = stream;
        stream.clear();
    };
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name" && !stream.empty())
            ablegen();
        // The duration comes from the format section, so it goes into p.duration and never into a
        // stream map.
        if (key == "duration")
            p.duration = std::stod(value);
        else
            stream[key] = value;
    }
    // The last stream has no later codec_name line to file it, so it is filed here.
    ablegen();
    return p;
}

// Turns ffprobe's rational frame rates into numbers: "30000/1001" gives about 29.97 and "25" gives
// 25. A zero denominator gives 0 instead of infinity or NaN.
double bruch(const std::string &s) {
    const auto slash = s.find('/');
    if (slash == std::string::npos)
        return std::stod(s);
    const double den = std::stod(s.substr(slash + 1));
    return den == 0 ? 0 : std::stod(s.substr(0, slash)) / den;
}

// MPEG program streams: ffprobe estimates their length from the bit rate; the span of the packets' presentation
// times is the length the file states.
double pts_spanne(const std::string &path) {
    // A failing run gives a span of 0, which the tolerance check in SameFacts will not accept for
    // a real file.
    std::string out;
    if (kk::platform::run_and_capture(
            "ffprobe", {"-v", "error", "-show_entries", "packet=pts_time", "-of", "csv=p=0", path}, &out) != 0)
        return 0;
    std::istringstream in(out);
    std::string line;
    // Only lines starting with a digit are read, so non-numeric entries are skipped. For times
    // 0.5, 1.0 and 3.5 the span is 3.0. With fewer than two distinct times, lo and hi never differ
    // and the result is 0.
    double lo = 1e18, hi = -1e18;
    while (std::getline(in, line))
        if (!line.empty() && line.find_first_of("0123456789") == 0) {
            lo = std::min(lo, std::stod(line));
            hi = std::max(hi, std::stod(line));
        }
    return hi > lo ? hi - lo : 0;
}

struct Fall {
    const char *datei;
    RHeaderInfFormat format;
    bool laenge_aus_pts = false; // the length from the packets' time stamps
    bool bildrate = true;        // the file states its frame rate (ffmpeg's WMV does not; ffprobe guesses it)
};

class ContainerFfprobe : public ::testing::TestWithParam<Fall> {
protected:
    // Skips the whole suite when ffprobe is not installed. It resets the extra file types so that
    // only the built-in lists decide how a file is read.
    void SetUp() override {
        if (kk::platform::find_program("ffprobe").empty())
            GTEST_SKIP() << "ffprobe is not installed";
        dateitypen_setzen("", "", "");
    }
};

TEST_P(ContainerFfprobe, SameFacts) {
    const std::string path = fixture(GetParam().datei);
    const Probe probe = ffprobe(path);
    // A positive duration also shows that ffprobe ran and found a format.
    ASSERT_GT(probe.duration, 0) << "ffprobe failed on " << path;
    RHeaderinf h;
    ASSERT_TRUE(TMediaInfo::ReadFrameHeader(path, false, false, {}, h));
    ASSERT_TRUE(h.FormatReadOk);
    EXPECT_EQ(h.Format, GetParam().format);
    const double laenge = GetParam().laenge_aus_pts ? pts_spanne(path) : probe.duration;
    // The tolerance is the larger of 50 ms and 1 %: a 10 s file may be off by 0.1 s, a 3 s file by
    // 0.05 s.
    EXPECT_NEAR(h.TimeSec, laenge, std::max(0.05, laenge * 0.01));
    const RHeaderInfStream &st = h.Stream;
    // at() throws if ffprobe left out a key, which fails the test instead of comparing against an
    // empty value.
    if (!probe.audio.empty()) {
        EXPECT_EQ(st.audiocodec, probe.audio.at("codec_name"));
        EXPECT_EQ(st.samplingrate, std::stoi(probe.audio.at("sample_rate")));
        EXPECT_EQ(st.channels, std::stoi(probe.audio.at("channels")));
    }
    if (!probe.video.empty()) {
        EXPECT_EQ(st.videocodec, probe.video.at("codec_name"));
        EXPECT_EQ(st.width, std::stoi(probe.video.at("width")));
        EXPECT_EQ(st.height, std::stoi(probe.video.at("height")));
        // Files marked bildrate=false must report 0, not ffprobe's guessed rate.
        if (GetParam().bildrate)
            EXPECT_NEAR(st.framerate, bruch(probe.video.at("r_frame_rate")), 1e-6);
        else
            EXPECT_EQ(st.framerate, 0);
    } else {
        // A file without a video stream must not report a video codec.
        EXPECT_TRUE(st.videocodec.empty());
    }
    EXPECT_GT(st.bitrate, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ContainerFfprobe,
    ::testing::Values(Fall{"vorbis_stereo.ogg", RHeaderInfFormat::HIF_OGG},
                      Fall{"vorbis_mono.ogg", RHeaderInfFormat::HIF_OGG},
                      Fall{"opus_stereo.opus", RHeaderInfFormat::HIF_OPUS},
                      Fall{"opus_mono.opus", RHeaderInfFormat::HIF_OPUS}, Fall{"wmav2.wma", RHeaderInfFormat::HIF_ASF},
                      Fall{"aac.m4a", RHeaderInfFormat::HIF_MP4}, Fall{"alac.m4a", RHeaderInfFormat::HIF_MP4},
                      Fall{"adts.aac", RHeaderInfFormat::HIF_AAC}, Fall{"pcm16.aiff", RHeaderInfFormat::HIF_AIFF},
                      Fall{"pcm16.aifc", RHeaderInfFormat::HIF_AIFF}, Fall{"video.mp4", RHeaderInfFormat::HIF_MP4},
                      Fall{"video.mov", RHeaderInfFormat::HIF_MP4}, Fall{"video.mkv", RHeaderInfFormat::HIF_MATROSKA},
                      Fall{"video.webm", RHeaderInfFormat::HIF_MATROSKA}, Fall{"video.avi", RHeaderInfFormat::HIF_AVI},
                      Fall{"video.flv", RHeaderInfFormat::HIF_FLV},
                      Fall{"video.wmv", RHeaderInfFormat::HIF_ASF, false, false},
                      Fall{"video_mpeg2.mpg", RHeaderInfFormat::HIF_MPEGPS, true},
                      Fall{"video_mpeg1.mpg", RHeaderInfFormat::HIF_MPEGPS, true}),
    [](const auto &info) {
        // Test names may only hold letters, digits and '_', so "video.mp4" becomes "video_mp4".
        std::string n = info.param.datei;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

} // namespace
} // namespace kk::media
