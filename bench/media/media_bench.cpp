// Reading stream facts: our readers against TagLib's audio properties on the same real files.
//
// At start a folder of real files is made (once; reused when it exists): lame encodes a few sources at constant
// and variable bit rates, with and without ID3v2 tags (one with a picture), and copies make a few thousand
// files; flac and sox add FLAC and WAV files. Every benchmark walks all files of one kind per iteration, so
// items/s is files per second and bytes/s counts the file sizes.
//
//   media_bench [--files=N] [--data=FOLDER] [benchmark flags]
#include <benchmark/benchmark.h>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace kk::media;

namespace {

// Holds one benchmark's input: the copied file paths and their summed size in bytes, which walk
// reports as bytes processed.
struct Set {
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

// Filled by main before any benchmark is registered; the benchmark functions only read them.
Set cbr, vbr, flac, wav;
// The container formats: Ogg Vorbis, Opus, WMA, M4A (AAC and ALAC), AIFF, ADTS AAC, videos (TagLib reads no ADTS
// nor Matroska, AVI or FLV: those are ours alone).
Set ogg, opus, wma, m4a, aiff, adts, video;

// Runs an external program with its output captured and returns true only for exit code 0. On any
// other code it prints the program name, the code and the captured error text to stderr. The
// callers in sources ignore the result.
bool run(const std::string &prog, const std::vector<std::string> &args) {
    std::string out, err;
    int rc = kk::platform::run_and_capture(prog, args, &out, &err);
    if (rc != 0)
        std::fprintf(stderr, "%s failed (%d): %s\n", prog.c_str(), rc, err.c_str());
    return rc == 0;
}

// Encodes the sources once; returns the encoded variants of one kind.
std::vector<std::string> sources(const fs::path &dir, const std::string &kind) {
    // The source files live in <dir>/src and are shared by every kind.
    fs::create_directories(dir / "src");
    const fs::path tone = dir / "src" / "tone.wav", mix = dir / "src" / "mix.wav", pic = dir / "src" / "pic.jpg";
    // All sources are made together when mix.wav is missing. tone.wav is 10 s of 440 Hz plus 660
    // Hz sine, and noise.wav is 10 s of pink noise, both 44.1 kHz stereo 16 bit. sox joins the two
    // inputs into 20 s, and "trim 5 10" keeps seconds 5 to 15. So mix.wav is the last 5 s of tone
    // followed by the first 5 s of noise. pic.jpg is one 500x500 test frame.
    if (!fs::exists(mix)) {
        run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.string(), "synth", "10", "sine", "440",
                    "sine", "660", "vol", "0.4"});
        run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", (dir / "src" / "noise.wav").string(), "synth",
                    "10", "pinknoise", "vol", "0.3"});
        run("sox", {tone.string(), (dir / "src" / "noise.wav").string(), mix.string(), "trim", "5", "10"});
        run("ffmpeg",
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=500x500", "-frames:v", "1", pic.string()});
    }
    std::vector<std::string> out;
    // Skips the encoder when the target already exists, so a rerun reuses earlier output; the path
    // is recorded either way. The target is appended as the last argument. For flac it follows
    // "-o"; for lame and sox it is the final positional output.
    auto encode = [&](const std::string &name, std::vector<std::string> args) {
        fs::path target = dir / "src" / name;
        if (!fs::exists(target)) {
            args.push_back(target.string());
            if (kind == "flac")
                run("flac", args);
            else if (kind == "wav")
                run("sox", args);
            else
                run("lame", args);
        }
        out.push_back(target.string());
    };
    // Eight CBR sources: 128, 192, 256 and 320 kbit/s, each once untagged from mix and once from
    // tone with title, artist, album, year and the picture.
    if (kind == "cbr") {
        for (const char *br : {"128", "192", "256", "320"}) {
            encode(std::string("cbr") + br + ".mp3", {"--quiet", "-b", br, "--cbr", mix.string()});
            encode(std::string("cbr") + br + "_tag.mp3",
                   {"--quiet", "-b", br, "--cbr", "--tt", "Titel", "--ta", "Interpret", "--tl", "Album", "--ty", "2024",
                    "--ti", pic.string(), tone.string()});
        }
    } else if (kind == "vbr") {
        // Eight VBR sources at lame quality 0, 2, 5 and 7. The tagged ones carry only title and
        // artist, with no picture.
        for (const char *q : {"0", "2", "5", "7"}) {
            encode(std::string("vbr") + q + ".mp3", {"--quiet", "-V", q, mix.string()});
            encode(std::string("vbr") + q + "_tag.mp3",
                   {"--quiet", "-V", q, "--tt", "Titel", "--ta", "Interpret", tone.string()});
        }
    } else if (kind == "ogg" || kind == "opus" || kind == "wma" || kind == "m4a" || kind == "aiff" || kind == "adts" ||
               kind == "video") {
        // Same skip-if-present rule as encode, but the program is named on each call.
        auto mit = [&](const std::string &prog, const std::string &name, std::vector<std::string> args) {
            fs::path target = dir / "src" / name;
            if (!fs::exists(target)) {
                args.push_back(target.string());
                run(prog, args);
            }
            out.push_back(target.string());
        };
        const std::vector<std::string> ff = {"-v", "error", "-y", "-i", mix.string()};
        // Puts the shared ffmpeg input options in front, so the codec options and then the target
        // follow the input.
        auto ffa = [&](std::vector<std::string> a) {
            a.insert(a.begin(), ff.begin(), ff.end());
            return a;
        };
        if (kind == "ogg") {
            // The argument list ends in "-o" so that the appended target becomes the output name.
            mit("oggenc", "q1.ogg", {"-Q", "-q", "1", mix.string(), "-o"});
            mit("oggenc", "q5.ogg", {"-Q", "-q", "5", tone.string(), "-o"});
        } else if (kind == "opus") {
            mit("opusenc", "a.opus", {"--quiet", "--bitrate", "64", mix.string()});
            mit("opusenc", "b.opus", {"--quiet", "--bitrate", "128", tone.string()});
        } else if (kind == "wma") {
            mit("ffmpeg", "a.wma", ffa({"-c:a", "wmav2", "-b:a", "128k"}));
            mit("ffmpeg", "b.wma", ffa({"-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=Titel"}));
        } else if (kind == "m4a") {
            mit("ffmpeg", "aac.m4a", ffa({"-c:a", "aac", "-b:a", "128k"}));
            mit("ffmpeg", "alac.m4a", ffa({"-c:a", "alac"}));
        } else if (kind == "aiff") {
            // sox picks the AIFF format from the .aiff extension. For b.aiff, "-r 22050" stands
            // before the output and so resamples it.
            mit("sox", "a.aiff", {mix.string()});
            mit("sox", "b.aiff", {tone.string(), "-r", "22050"});
        } else if (kind == "adts") {
            // Only one source, so every file in the ADTS set is a copy of the same stream.
            mit("ffmpeg", "a.aac", ffa({"-c:a", "aac", "-b:a", "128k", "-f", "adts"}));
        } else {
            // A 10 s 320x240 test video at 25 fps is muxed with mix.wav. -shortest ends the output
            // with the shorter stream. Five containers with different codec pairs follow.
            const std::vector<std::string> v = {
                "-v", "error",      "-y",       "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10",
                "-i", mix.string(), "-shortest"};
            auto va = [&](std::vector<std::string> a) {
                a.insert(a.begin(), v.begin(), v.end());
                return a;
            };
            mit("ffmpeg", "v.mp4", va({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
            mit("ffmpeg", "v.mkv", va({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libvorbis"}));
            mit("ffmpeg", "v.webm", va({"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}));
            mit("ffmpeg", "v.avi", va({"-c:v", "mpeg4", "-c:a", "libmp3lame"}));
            mit("ffmpeg", "v.flv", va({"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}));
        }
    } else if (kind == "flac") {
        // "-s" silences flac and "-f" lets it overwrite. b.flac adds 4096 bytes of padding.
        encode("a.flac", {"-s", "-f", mix.string(), "-o"});
        encode("b.flac", {"-s", "-f", "--padding=4096", tone.string(), "-o"});
    } else {
        // Every kind not matched above lands here, so sox makes WAV files. b.wav is resampled to
        // 22050 Hz.
        encode("a.wav", {mix.string()});
        encode("b.wav", {tone.string(), "-r", "22050"});
    }
    // The order of the encode calls fixes the order that make_set cycles through.
    return out;
}

// Copies the sources round robin to <dir>/<kind>/<i><ext>. For the 8 CBR sources, i = 9 takes
// src[1] (cbr128_tag.mp3) and becomes 9.mp3. Existing copies are kept, so a rerun copies nothing
// and a larger count adds only the new indices. The byte total is taken from the files on disk.
Set make_set(const fs::path &dir, const std::string &kind, int count) {
    auto src = sources(dir, kind);
    fs::path sub = dir / kind;
    fs::create_directories(sub);
    Set s;
    for (int i = 0; i < count; ++i) {
        const std::string &from = src[static_cast<std::size_t>(i) % src.size()];
        fs::path to = sub / (std::to_string(i) + fs::path(from).extension().string());
        if (!fs::exists(to))
            fs::copy_file(from, to);
        s.files.push_back(to.string());
        s.bytes += fs::file_size(to);
    }
    return s;
}

// Opens the file with audio properties read in the given style. It returns -1 when TagLib cannot
// open the file or gives no properties. Otherwise it returns the length in seconds at millisecond
// resolution, so 10 000 ms becomes 10.0.
double taglib_length(const std::string &path, TagLib::AudioProperties::ReadStyle style) {
    TagLib::FileRef f(path.c_str(), true, style);
    if (f.isNull() || !f.audioProperties())
        return -1;
    return f.audioProperties()->lengthInMilliseconds() / 1000.0;
}

// One benchmark iteration visits every file of the set. The results are summed and handed to
// DoNotOptimize so the reader calls cannot be dropped. Items and bytes scale with the iteration
// count: 3 iterations over 2000 files give 6000 items.
template <class Fn> void walk(benchmark::State &state, const Set &set, Fn fn) {
    double sum = 0;
    for (auto _ : state) {
        for (const auto &f : set.files)
            sum += fn(f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.files.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(set.bytes));
    state.counters["files"] = static_cast<double>(set.files.size());
}

// Returns the TimeSec that ReadFrameHeader fills in, with false as its second argument.
double ours(const std::string &path) {
    RHeaderinf h;
    TMediaInfo::ReadFrameHeader(path, false, false, {}, h);
    return h.TimeSec;
}

// Differs from ours only in passing true as the second argument. Only Ours/CBR/DemandedScan uses
// it.
double ours_scan(const std::string &path) {
    RHeaderinf h;
    TMediaInfo::ReadFrameHeader(path, true, false, {}, h);
    return h.TimeSec;
}

void BM_Ours_CBR(benchmark::State &s) {
    walk(s, cbr, ours);
}
void BM_TagLib_CBR_Average(benchmark::State &s) {
    walk(s, cbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
// Runs the same call as Ours/CBR, not ours_scan.
void BM_Ours_VBR_FullScan(benchmark::State &s) {
    walk(s, vbr, ours);
}
void BM_TagLib_VBR_Average(benchmark::State &s) {
    walk(s, vbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
void BM_TagLib_VBR_Accurate(benchmark::State &s) {
    walk(s, vbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Accurate); });
}
void BM_Ours_CBR_DemandedScan(benchmark::State &s) {
    walk(s, cbr, ours_scan);
}
void BM_Ours_FLAC(benchmark::State &s) {
    walk(s, flac, ours);
}
void BM_TagLib_FLAC(benchmark::State &s) {
    walk(s, flac, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
void BM_Ours_WAV(benchmark::State &s) {
    walk(s, wav, ours);
}
// A named function instead of a lambda, so that KK_PAAR can pass it by name.
double taglib_average(const std::string &p) {
    return taglib_length(p, TagLib::AudioProperties::Average);
}
// Defines the pair BM_Ours_<name> and BM_TagLib_<name> over one set. main registers each pair in
// its loop.
#define KK_PAAR(name, set)                                                                                             \
    void BM_Ours_##name(benchmark::State &s) {                                                                         \
        walk(s, set, ours);                                                                                            \
    }                                                                                                                  \
    void BM_TagLib_##name(benchmark::State &s) {                                                                       \
        walk(s, set, taglib_average);                                                                                  \
    }
KK_PAAR(OGG, ogg)
KK_PAAR(OPUS, opus)
KK_PAAR(WMA, wma)
KK_PAAR(M4A, m4a)
KK_PAAR(AIFF, aiff)
#undef KK_PAAR
void BM_Ours_ADTS(benchmark::State &s) {
    walk(s, adts, ours);
}
void BM_Ours_Video(benchmark::State &s) {
    walk(s, video, ours);
}
void BM_TagLib_WAV(benchmark::State &s) {
    walk(s, wav, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}

// Both readers must tell the same lengths, or the comparison means nothing.
void check_agreement(const char *name, const Set &set, bool exact_seconds) {
    int differ = 0;
    for (const auto &f : set.files) {
        double a = ours(f), b = taglib_length(f, TagLib::AudioProperties::Average);
        if (std::fabs(a - b) > (exact_seconds ? 1.0 : 0.1))
            ++differ;
    }
    std::fprintf(stderr, "%s: %zu files, %.1f MB, lengths differing from TagLib: %d\n", name, set.files.size(),
                 static_cast<double>(set.bytes) / 1e6, differ);
}

} // namespace

// Defaults are 2000 files and media_bench_data in the working folder. --files and --data are
// consumed here; every other argument goes on to the benchmark library behind argv[0]. atoi turns
// a non-numeric count into 0, which leaves the sets empty.
int main(int argc, char **argv) {
    int count = 2000;
    fs::path dir = fs::current_path() / "media_bench_data";
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--files=", 0) == 0)
            count = std::atoi(a.c_str() + 8);
        else if (a.rfind("--data=", 0) == 0)
            dir = a.substr(7);
        else
            rest.push_back(argv[i]);
    }
    dateitypen_setzen("", "", "");
    // With the default 2000 the sets hold 2000 CBR, 1000 VBR, 500 FLAC and 500 WAV files.
    cbr = make_set(dir, "cbr", count);
    vbr = make_set(dir, "vbr", count / 2);
    flac = make_set(dir, "flac", count / 4);
    wav = make_set(dir, "wav", count / 4);
    // Only CBR is checked at the coarse 1 s tolerance.
    check_agreement("CBR MP3", cbr, true);
    check_agreement("VBR MP3", vbr, false);
    check_agreement("FLAC", flac, false);
    check_agreement("WAV", wav, false);
    // Never below 1, so every container set holds at least one file even for --files under 4. The
    // default gives 500.
    const int klein = std::max(1, count / 4);
    ogg = make_set(dir, "ogg", klein);
    opus = make_set(dir, "opus", klein);
    wma = make_set(dir, "wma", klein);
    m4a = make_set(dir, "m4a", klein);
    aiff = make_set(dir, "aiff", klein);
    adts = make_set(dir, "adts", klein);
    video = make_set(dir, "video", klein);
    check_agreement("Ogg Vorbis", ogg, false);
    check_agreement("Opus", opus, false);
    check_agreement("WMA", wma, false);
    check_agreement("M4A", m4a, false);
    check_agreement("AIFF", aiff, false);

    // Registered by hand after the sets are built, all reported in milliseconds. The library runs
    // them in this order.
    benchmark::RegisterBenchmark("Ours/CBR", BM_Ours_CBR)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TagLib/CBR/Average", BM_TagLib_CBR_Average)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ours/VBR/FullScan", BM_Ours_VBR_FullScan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TagLib/VBR/Average", BM_TagLib_VBR_Average)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TagLib/VBR/Accurate", BM_TagLib_VBR_Accurate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ours/CBR/DemandedScan", BM_Ours_CBR_DemandedScan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ours/FLAC", BM_Ours_FLAC)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TagLib/FLAC", BM_TagLib_FLAC)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ours/WAV", BM_Ours_WAV)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TagLib/WAV", BM_TagLib_WAV)->Unit(benchmark::kMillisecond);
    using Bm = void (*)(benchmark::State &);
    // The five KK_PAAR pairs are registered as Ours/<name> and TagLib/<name>, so each reader
    // appears next to its counterpart.
    for (auto [name, ours_fn, taglib_fn] : {std::tuple<const char *, Bm, Bm>{"OGG", BM_Ours_OGG, BM_TagLib_OGG},
                                            {"OPUS", BM_Ours_OPUS, BM_TagLib_OPUS},
                                            {"WMA", BM_Ours_WMA, BM_TagLib_WMA},
                                            {"M4A", BM_Ours_M4A, BM_TagLib_M4A},
                                            {"AIFF", BM_Ours_AIFF, BM_TagLib_AIFF}}) {
        benchmark::RegisterBenchmark((std::string("Ours/") + name).c_str(), ours_fn)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("TagLib/") + name).c_str(), taglib_fn)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Ours/ADTS", BM_Ours_ADTS)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ours/Video", BM_Ours_Video)->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(rest.size());
    // Parses the forwarded flags.
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Returns 0 even when lengths differed or an encoder failed.
    return 0;
}
