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
#include <vector>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace kk::media;

namespace {

struct Set {
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

Set cbr, vbr, flac, wav;

bool run(const std::string &prog, const std::vector<std::string> &args) {
    std::string out, err;
    int rc = kk::platform::run_and_capture(prog, args, &out, &err);
    if (rc != 0)
        std::fprintf(stderr, "%s failed (%d): %s\n", prog.c_str(), rc, err.c_str());
    return rc == 0;
}

// Encodes the sources once; returns the encoded variants of one kind.
std::vector<std::string> sources(const fs::path &dir, const std::string &kind) {
    fs::create_directories(dir / "src");
    const fs::path tone = dir / "src" / "tone.wav", mix = dir / "src" / "mix.wav", pic = dir / "src" / "pic.jpg";
    if (!fs::exists(mix)) {
        run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.string(), "synth", "10", "sine",
                    "440", "sine", "660", "vol", "0.4"});
        run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", (dir / "src" / "noise.wav").string(),
                    "synth", "10", "pinknoise", "vol", "0.3"});
        run("sox", {tone.string(), (dir / "src" / "noise.wav").string(), mix.string(), "trim", "5", "10"});
        run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=500x500", "-frames:v", "1",
                       pic.string()});
    }
    std::vector<std::string> out;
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
    if (kind == "cbr") {
        for (const char *br : {"128", "192", "256", "320"}) {
            encode(std::string("cbr") + br + ".mp3", {"--quiet", "-b", br, "--cbr", mix.string()});
            encode(std::string("cbr") + br + "_tag.mp3",
                   {"--quiet", "-b", br, "--cbr", "--tt", "Titel", "--ta", "Interpret", "--tl", "Album",
                    "--ty", "2024", "--ti", pic.string(), tone.string()});
        }
    } else if (kind == "vbr") {
        for (const char *q : {"0", "2", "5", "7"}) {
            encode(std::string("vbr") + q + ".mp3", {"--quiet", "-V", q, mix.string()});
            encode(std::string("vbr") + q + "_tag.mp3",
                   {"--quiet", "-V", q, "--tt", "Titel", "--ta", "Interpret", tone.string()});
        }
    } else if (kind == "flac") {
        encode("a.flac", {"-s", "-f", mix.string(), "-o"});
        encode("b.flac", {"-s", "-f", "--padding=4096", tone.string(), "-o"});
    } else {
        encode("a.wav", {mix.string()});
        encode("b.wav", {tone.string(), "-r", "22050"});
    }
    return out;
}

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

double taglib_length(const std::string &path, TagLib::AudioProperties::ReadStyle style) {
    TagLib::FileRef f(path.c_str(), true, style);
    if (f.isNull() || !f.audioProperties())
        return -1;
    return f.audioProperties()->lengthInMilliseconds() / 1000.0;
}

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

double ours(const std::string &path) {
    RHeaderinf h;
    TMediaInfo::ReadFrameHeader(path, false, false, {}, h);
    return h.TimeSec;
}

double ours_scan(const std::string &path) {
    RHeaderinf h;
    TMediaInfo::ReadFrameHeader(path, true, false, {}, h);
    return h.TimeSec;
}

void BM_Ours_CBR(benchmark::State &s) { walk(s, cbr, ours); }
void BM_TagLib_CBR_Average(benchmark::State &s) {
    walk(s, cbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
void BM_Ours_VBR_FullScan(benchmark::State &s) { walk(s, vbr, ours); }
void BM_TagLib_VBR_Average(benchmark::State &s) {
    walk(s, vbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
void BM_TagLib_VBR_Accurate(benchmark::State &s) {
    walk(s, vbr, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Accurate); });
}
void BM_Ours_CBR_DemandedScan(benchmark::State &s) { walk(s, cbr, ours_scan); }
void BM_Ours_FLAC(benchmark::State &s) { walk(s, flac, ours); }
void BM_TagLib_FLAC(benchmark::State &s) {
    walk(s, flac, [](const std::string &p) { return taglib_length(p, TagLib::AudioProperties::Average); });
}
void BM_Ours_WAV(benchmark::State &s) { walk(s, wav, ours); }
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
    cbr = make_set(dir, "cbr", count);
    vbr = make_set(dir, "vbr", count / 2);
    flac = make_set(dir, "flac", count / 4);
    wav = make_set(dir, "wav", count / 4);
    check_agreement("CBR MP3", cbr, true);
    check_agreement("VBR MP3", vbr, false);
    check_agreement("FLAC", flac, false);
    check_agreement("WAV", wav, false);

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
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
