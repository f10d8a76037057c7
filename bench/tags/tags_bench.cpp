// Reading the fields the index build needs (title, artist, album, year, genre, track, rating, groups) from a
// few thousand real MP3 files, without pictures: ours against TagLib on the same files in one run.
//
// At start a folder of files is made (once; reused when it exists): lame encodes a tone and writes its own
// ID3v2 tag; our writer adds rating and groups (single-byte and UTF-16), one variant with a 500x500 JPEG cover;
// mutagen's 2.4 fixture with a picture joins them. Copies make N files (default 3000). Every benchmark walks all
// files per iteration, so items/s is files per second.
//
//   tags_bench [--files=N] [--data=FOLDER] [benchmark flags]
#include <benchmark/benchmark.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tags/advanced_tag.h"

namespace fs = std::filesystem;
using namespace kk::tags;

namespace {

// The defaulted == compares all eight members, so a file is flagged when any single field differs.
struct Felder {
    std::string title, artist, album, year, genre, track, groups;
    int rating = 0;
    bool operator==(const Felder &) const = default;
};

// Filled by main before any benchmark runs. Both benchmarks walk it in the same order.
std::vector<std::string> dateien;

// A non-zero exit code prints the tool's stderr and returns false. varianten does not stop on that
// result.
bool run(const std::string &prog, const std::vector<std::string> &args) {
    std::string out, err;
    int rc = kk::platform::run_and_capture(prog, args, &out, &err);
    if (rc != 0)
        std::fprintf(stderr, "%s failed (%d): %s\n", prog.c_str(), rc, err.c_str());
    return rc == 0;
}

// Generation happens only when a_lame.mp3 is missing. The five paths are returned either way. The
// steps run in order: sox makes the tone, ffmpeg makes the 500x500 picture, lame encodes the tone
// with its own tag, and each variant then starts from a copy of that file.
std::vector<std::string> varianten(const fs::path &dir) {
    fs::create_directories(dir / "src");
    const fs::path wav = dir / "src" / "tone.wav", pic = dir / "src" / "pic.jpg";
    const fs::path lame_mp3 = dir / "src" / "a_lame.mp3";
    std::vector<std::string> out;
    if (!fs::exists(lame_mp3)) {
        // Makes a 5-second, 44100 Hz, 16-bit stereo sine at 440 Hz.
        run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "5", "sine", "440"});
        run("ffmpeg",
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=500x500", "-frames:v", "1", pic.string()});
        run("lame", {"--quiet", "-b", "128", "--id3v2-only", "--tt", "Titel eins", "--ta", "Interpret", "--tl", "Album",
                     "--ty", "2024", "--tg", "Rock", "--tn", "3/12", wav.string(), lame_mp3.string()});
        // Every variant overwrites a fresh copy of the lame file before its fields are set, so the
        // same four fields are rewritten on every build. A failed save is printed and the run goes
        // on.
        auto schreiben = [&](const std::string &name, bool unicode, bool cover) {
            fs::path p = dir / "src" / name;
            fs::copy_file(lame_mp3, p, fs::copy_options::overwrite_existing);
            TAdvancedTag t;
            t.loadfromfile(p.string(), true);
            t.Title() = unicode ? "Grüße aus Köln – Ωμέγα" : "Grüße aus Köln";
            t.v_rating() = 4;
            t.v_groups() = "Party/Auto";
            if (cover)
                t.SetCoverFromFile(pic.string(), 3);
            if (!t.savetofile(p.string(), nullptr, unicode))
                std::fprintf(stderr, "%s: %s\n", name.c_str(), t.Error().c_str());
        };
        schreiben("b_ours_ansi.mp3", false, false);
        schreiben("c_ours_utf16.mp3", true, false);
        schreiben("d_ours_cover.mp3", true, true);
        fs::copy_file(fs::path(KK_TEST_DATA) / "tags" / "v24_utf8.mp3", dir / "src" / "e_mutagen24.mp3",
                      fs::copy_options::overwrite_existing);
    }
    // The order is fixed. main copies the list by i % 5, so file 0 is a_lame, file 4 is
    // e_mutagen24 and file 5 is a_lame again.
    for (const char *n : {"a_lame.mp3", "b_ours_ansi.mp3", "c_ours_utf16.mp3", "d_ours_cover.mp3", "e_mutagen24.mp3"})
        out.push_back((dir / "src" / n).string());
    return out;
}

// One TAdvancedTag is reused across every file. The braces follow Felder's declaration order:
// groups comes before rating.
Felder ours(TAdvancedTag &t, const std::string &datei) {
    t.loadfromfile(datei, false);
    return {t.Title(), t.Artist(), t.Album(), t.Year(), t.Genre(), t.Track(), t.v_groups(), t.v_rating()};
}

// TagLib opens the file without reading audio properties. ID3v2Tag(false) does not create a tag,
// so a file without one returns all-empty fields and rating 0.
Felder taglib(const std::string &datei) {
    TagLib::MPEG::File f(datei.c_str(), false);
    Felder r;
    TagLib::ID3v2::Tag *tag = f.ID3v2Tag(false);
    if (!tag)
        return r;
    r.title = tag->title().to8Bit(true);
    r.artist = tag->artist().to8Bit(true);
    r.album = tag->album().to8Bit(true);
    // TagLib reports a missing year as 0, and that becomes an empty string.
    r.year = tag->year() ? std::to_string(tag->year()) : std::string();
    r.genre = tag->genre().to8Bit(true);
    const auto &map = tag->frameListMap();
    // Reads the raw TRCK text so that a value such as "3/12" stays whole; TagLib's numeric track()
    // would keep only 3.
    if (auto it = map.find("TRCK"); it != map.end() && !it->second.isEmpty())
        r.track = it->second.front()->toString().to8Bit(true);
    if (auto it = map.find("POPM"); it != map.end())
        for (auto *fr : it->second)
            if (auto *p = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(fr)) {
                // Maps POPM bytes to steps. For example, 196 gives 4, and a byte between the
                // steps, such as 100, gives 0. When several POPM frames exist, the last one wins.
                switch (p->rating()) {
                case 1:
                    r.rating = 1;
                    break;
                case 64:
                    r.rating = 2;
                    break;
                case 128:
                    r.rating = 3;
                    break;
                case 196:
                    r.rating = 4;
                    break;
                case 255:
                    r.rating = 5;
                    break;
                default:
                    r.rating = 0;
                }
            }
    // Only data starting with the eight-byte marker counts. The first 10 bytes are skipped and the
    // rest is read as Latin-1 and converted to UTF-8. The last matching frame wins.
    if (auto it = map.find("PRIV"); it != map.end())
        for (auto *fr : it->second)
            if (auto *p = dynamic_cast<TagLib::ID3v2::PrivateFrame *>(fr)) {
                TagLib::ByteVector d = p->data();
                std::string s(d.data(), d.size());
                if (s.rfind("HOERFIX\xA1", 0) == 0 && s.size() > 10)
                    r.groups = TagLib::String(s.substr(10), TagLib::String::Latin1).to8Bit(true);
            }
    return r;
}

// n counts files over all iterations, which is what SetItemsProcessed needs. DoNotOptimize keeps
// each result from being discarded.
void Ours(benchmark::State &state) {
    TAdvancedTag t;
    std::size_t n = 0;
    for (auto _ : state)
        for (const auto &d : dateien) {
            Felder f = ours(t, d);
            benchmark::DoNotOptimize(f);
            ++n;
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
    state.counters["files"] = static_cast<double>(dateien.size());
}

void TagLibRead(benchmark::State &state) {
    std::size_t n = 0;
    for (auto _ : state)
        for (const auto &d : dateien) {
            Felder f = taglib(d);
            benchmark::DoNotOptimize(f);
            ++n;
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
    state.counters["files"] = static_cast<double>(dateien.size());
}

// Both run on wall-clock time, so time spent waiting on file reads counts.
BENCHMARK(Ours)->Name("Ours/ID3v2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TagLibRead)->Name("TagLib/ID3v2")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Options of this program are taken out before Google Benchmark sees the arguments. A --files
// value that is not a number makes stoul throw.
int main(int argc, char **argv) {
    std::size_t anzahl = 3000;
    fs::path data = fs::current_path() / "tags-bench-data";
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--files=", 0) == 0)
            anzahl = std::stoul(a.substr(8));
        else if (a.rfind("--data=", 0) == 0)
            data = a.substr(7);
        else
            rest.push_back(argv[i]);
    }
    auto v = varianten(data);
    // Both readers must agree on every variant before anything is timed.
    TAdvancedTag t;
    // A difference is only printed. The benchmarks still run afterwards.
    for (const auto &d : v) {
        Felder a = ours(t, d), b = taglib(d);
        if (!(a == b))
            std::fprintf(stderr, "differs: %s\n  ours:   %s|%s|%s|%s|%s|%s|%d|%s\n  taglib: %s|%s|%s|%s|%s|%s|%d|%s\n",
                         d.c_str(), a.title.c_str(), a.artist.c_str(), a.album.c_str(), a.year.c_str(), a.genre.c_str(),
                         a.track.c_str(), a.rating, a.groups.c_str(), b.title.c_str(), b.artist.c_str(),
                         b.album.c_str(), b.year.c_str(), b.genre.c_str(), b.track.c_str(), b.rating, b.groups.c_str());
    }
    fs::create_directories(data / "files");
    // Files left from an earlier run are reused as they stand. Only the first anzahl paths are
    // listed, even when the folder holds more.
    for (std::size_t i = 0; i < anzahl; ++i) {
        fs::path p = data / "files" / (std::to_string(i) + ".mp3");
        if (!fs::exists(p))
            fs::copy_file(v[i % v.size()], p);
        dateien.push_back(p.string());
    }
    // Initialize may change the count it is given, so it gets a copy.
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
