// Benchmarks of the database engine on a generated media index.
//
//   db_bench --generate DIR [ROWS]   writes DIR/bench.db (revision C, 4 columns, settings 1000) and DIR/bench.txt
//                                    (the same rows as text lines) — about 250 bytes a row
//   KK_BENCH_DIR=DIR db_bench [--benchmark_filter=...]
//
// Every case reports the peak resident memory of its process (run one case per process for a clean figure).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "platform/files.h"
#include "ui/dialogs.h"

// The process environment, handed unchanged to the spawned cat; posix_spawnp takes the environment
// as an explicit argument.
extern char **environ;

using namespace kk::db;

namespace {

// Unlike the silent dialogs of the other benchmarks, this one agrees to every question and
// confirmation and prints warnings and errors to stderr, so a failed load shows in the output and
// not only in the timings.
class NullDialogs final : public kk::ui::Dialogs {
public:
    void information(const std::string &) override {}
    void warning(const std::string &t) override { std::fprintf(stderr, "warning: %s\n", t.c_str()); }
    void error(const std::string &t) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
    bool question(const std::string &) override { return true; }
    kk::ui::Answer question_cancel(const std::string &) override { return kk::ui::Answer::Yes; }
    bool confirm(const std::string &) override { return true; }
    std::optional<std::string> input(const std::string &, const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(const std::string &, const std::string &) override { return std::nullopt; }
};

const char *artists[] = {"Die Ärzte",
                         "Kraftwerk",
                         "Nena",
                         "Herbert Grönemeyer",
                         "Rammstein",
                         "Tocotronic",
                         "Element of Crime",
                         "Annenmaykantereit",
                         "Wir sind Helden",
                         "Peter Fox",
                         "Seeed",
                         "Beatsteaks",
                         "Kettcar",
                         "Juli",
                         "Silbermond",
                         "Fettes Brot"};
const char *words[] = {"Liebe", "Nacht", "Stadt", "Sommer", "Regen",  "Herz",   "Zeit", "Licht", "Straße", "Himmel",
                       "Meer",  "Feuer", "Traum", "Wind",   "Morgen", "Sterne", "Lied", "Tanz",  "Reise",  "Heimat"};
const char *genres[] = {"Rock", "Pop", "Electronic", "Hip-Hop", "Indie", "Punk", "Schlager", "Jazz"};

dbrowdata media_row(std::mt19937 &g, long i) {
    // arr binds as a reference to an array, so sizeof arr / sizeof arr[0] is its element count;
    // each pick draws one value from g.
    auto pick = [&](auto &arr) { return std::string(arr[g() % (sizeof arr / sizeof arr[0])]); };
    const std::string artist = pick(artists);
    // A third of the titles, those where g() % 3 is 0, get " (Live)".
    const std::string title = pick(words) + " " + pick(words) + (g() % 3 ? "" : " (Live)");
    const std::string album = pick(words) + " und " + pick(words);
    const int track = static_cast<int>(g() % 18 + 1);
    char tr[8];
    std::snprintf(tr, sizeof tr, "%02d", track);
    // The row number i ends the file name, so paths stay distinct even when artist, album, track
    // and title repeat, e.g. ".../Nena/Herz und Meer/07 - Licht Regen 123.mp3".
    const std::string path = "/media/benutzer/Musik/Sammlung/" + artist + "/" + album + "/" + tr + " - " + title + " " +
                             std::to_string(i) + ".mp3";
    const int secs = static_cast<int>(120 + g() % 300);
    char date[32];
    // The day stops at 28, so the date is valid in every month.
    std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d:%02d:%02d", static_cast<int>(g() % 28 + 1),
                  static_cast<int>(g() % 12 + 1), static_cast<int>(2000 + g() % 25), static_cast<int>(g() % 24),
                  static_cast<int>(g() % 60), static_cast<int>(g() % 60));
    std::string sub;
    // Seventeen fields, each followed by a tab, with the album first; the length is m:ss with a
    // zero pad, so 185 seconds gives "3:05".
    for (const std::string &s :
         {album, std::to_string(secs / 60) + ":" + (secs % 60 < 10 ? "0" : "") + std::to_string(secs % 60),
          std::string("1"), std::string("3"), std::string("Joint Stereo"), std::string("44100"),
          std::to_string(128 + 32 * (g() % 6)), pick(genres), std::to_string(g() % 6),
          std::string(g() % 4 ? "" : "Party/Auto"), std::string(date), std::to_string(track), std::string(""),
          std::to_string(1970 + g() % 55), std::string(""), std::to_string(g() % 40), std::string("")})
        sub += s + "\t";
    // The four cells: display name "artist - title", path, an empty third cell and the tab-joined
    // additional information.
    return {artist + " - " + title, path, "", sub};
}

// Writes the file directly through dbformat rather than through TDbDynGrid: one header, then one
// encoded record per row, and the same rows as text for BM_VectorLoad.
int generate(const std::string &dir, long rows) {
    std::filesystem::create_directories(dir);
    std::string db = dbformat::build_header(4, {true, false, false, false}, "#MEDIAINDEX", {});
    // Overwrites ten characters at offset 17 of the header with the row count as ten digits, so
    // the header is finished before any record is written.
    db.replace(17, 10, dbformat::ten_digits(rows));
    std::FILE *fdb = std::fopen((dir + "/bench.db").c_str(), "wb");
    std::FILE *ftxt = std::fopen((dir + "/bench.txt").c_str(), "wb");
    // If either file fails to open, the exit code is 1.
    if (!fdb || !ftxt)
        return 1;
    std::fwrite(db.data(), 1, db.size(), fdb);
    std::mt19937 g(42);
    std::string text;
    // Rows are numbered from 1; the number is both the record number and the path suffix.
    for (long i = 1; i <= rows; ++i) {
        const dbrowdata row = media_row(g, i);
        // Each record is one 0x02 byte followed by the encoded record.
        std::string rec(1, '\x02');
        rec += dbformat::encode_record(i, '0', row);
        std::fwrite(rec.data(), 1, rec.size(), fdb);
        text = row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\n";
        std::fwrite(text.data(), 1, text.size(), ftxt);
    }
    std::fclose(fdb);
    std::fclose(ftxt);
    std::printf("generated %ld rows: bench.db %llu bytes, bench.txt %llu bytes\n", rows,
                static_cast<unsigned long long>(std::filesystem::file_size(dir + "/bench.db")),
                static_cast<unsigned long long>(std::filesystem::file_size(dir + "/bench.txt")));
    return 0;
}

// Unlike kk::bench::datenordner, an empty KK_BENCH_DIR is used as it stands; the default has to
// match the DIR given to --generate.
std::string bench_dir() {
    const char *d = std::getenv("KK_BENCH_DIR");
    return d ? d : "/tmp/kk_db_bench";
}

// ru_maxrss counts in kilobytes on Linux, hence the factor 1024; MB here means 10^6 bytes, and
// rss_per_file is peak bytes per file byte, e.g. a 300 MB peak over a 250 MB file gives 1.2. The
// peak covers everything the process has done so far.
void report_memory(benchmark::State &state, const std::string &file) {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const double peak = static_cast<double>(ru.ru_maxrss) * 1024.0;
    const double size = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["file_MB"] = size / 1e6;
    state.counters["rss_per_file"] = peak / size;
}

// Each iteration builds a fresh grid and loads the whole index in the mode given by range(0),
// registered as 9 and 5; the grid's teardown at the end of the iteration is timed as well.
void BM_DbInit(benchmark::State &state) {
    NullDialogs dialogs;
    const int mode = static_cast<int>(state.range(0));
    std::int64_t rows = 0;
    for (auto _ : state) {
        TDbDynGrid db("Backupgrid", dialogs);
        // A failed load marks the case as skipped, but the loop goes on.
        if (!db.db_init(bench_dir(), {"bench"}, mode))
            state.SkipWithError("db_init failed");
        rows = db.rowcount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    report_memory(state, bench_dir() + "/bench.db");
}
BENCHMARK(BM_DbInit)->Arg(9)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text baseline: bench.txt read in 1 MiB blocks and split into one string per line. carry
// holds a line cut off at a block's end, and the next block completes it up to its newline. Every
// line written by generate ends in '\n', so no tail is left in carry.
void BM_VectorLoad(benchmark::State &state) {
    const std::string file = bench_dir() + "/bench.txt";
    std::size_t n = 0;
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::FILE *f = std::fopen(file.c_str(), "rb");
        std::vector<char> buf(1 << 20);
        std::string carry;
        std::size_t got;
        while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
            const char *p = buf.data(), *end = p + got;
            while (p < end) {
                const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!nl) {
                    carry.append(p, end);
                    break;
                }
                if (carry.empty()) {
                    lines.emplace_back(p, nl);
                } else {
                    carry.append(p, nl);
                    lines.push_back(std::move(carry));
                    // A moved-from string is only guaranteed valid, not empty; clearing it keeps
                    // the carry.empty() test right for the next line.
                    carry.clear();
                }
                p = nl + 1;
            }
        }
        std::fclose(f);
        n = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["rows"] = static_cast<double>(n);
    report_memory(state, file);
}
BENCHMARK(BM_VectorLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor for reading the file once: cat with its output on /dev/null. RUSAGE_SELF excludes
// children, so the memory reported is this process's own.
void BM_CatToDevNull(benchmark::State &state) {
    const std::string file = bench_dir() + "/bench.db";
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // In the child, descriptor 1 (stdout) is opened on /dev/null.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        char *argv[] = {const_cast<char *>("cat"), const_cast<char *>(file.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ) != 0)
            state.SkipWithError("cat failed");
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    report_memory(state, file);
}
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->Iterations(3);

// Row writes on a copy of the index, each flushed to disk before it returns.
struct WriteFixture {
    NullDialogs dialogs;
    TDbDynGrid db{"Backupgrid", dialogs};
    std::mt19937 g{7};
    // Record numbers for added rows start at 2000000, which keeps their paths apart from generated
    // rows when ROWS is at most that.
    long next = 2000000;
    // The writes go to a copy in write/, so bench.db, which the other cases read, is left
    // unchanged; the copy is opened in mode 5.
    WriteFixture() {
        const std::string dir = bench_dir() + "/write";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(bench_dir() + "/bench.db", dir + "/bench.db",
                                   std::filesystem::copy_options::overwrite_existing);
        db.db_init(dir, {"bench"}, 5);
    }
};

// One fixture per process, shared by the add, update and delete cases, so their edits pile up on
// the same copy in registration order.
WriteFixture &writer() {
    static WriteFixture f;
    return f;
}

void BM_AddRow(benchmark::State &state) {
    auto &f = writer();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.db.db_addrow(media_row(f.g, f.next++)));
}
BENCHMARK(BM_AddRow)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_UpdateRow(benchmark::State &state) {
    auto &f = writer();
    for (auto _ : state) {
        std::int64_t r;
        // Draws random row numbers below rowcount until db_checkrow accepts one.
        do
            r = static_cast<std::int64_t>(f.g() % static_cast<unsigned>(f.db.rowcount()));
        while (!f.db.db_checkrow(r));
        // The row number is also the path suffix of the new content.
        benchmark::DoNotOptimize(f.db.db_updaterow(r, media_row(f.g, r)));
    }
}
BENCHMARK(BM_UpdateRow)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_DelRow(benchmark::State &state) {
    auto &f = writer();
    for (auto _ : state) {
        std::int64_t r;
        do
            r = static_cast<std::int64_t>(f.g() % static_cast<unsigned>(f.db.rowcount()));
        while (!f.db.db_checkrow(r));
        benchmark::DoNotOptimize(f.db.db_delrow(r));
    }
}
BENCHMARK(BM_DelRow)->Unit(benchmark::kMicrosecond)->MinTime(3);

struct ReadFixture {
    NullDialogs dialogs;
    TDbDynGrid db{"Backupgrid", dialogs};
    explicit ReadFixture(int mode) { db.db_init(bench_dir(), {"bench"}, mode); }
};

// The mode 9 fixture loads once, on first use, and is shared by both columns (0 and 3); the
// generator is seeded fresh for each run, so both columns read the same row sequence. bytes totals
// the text returned.
void BM_GetCell(benchmark::State &state) {
    static ReadFixture f(9);
    std::mt19937 g(3);
    const auto rows = static_cast<unsigned>(f.db.rowcount());
    const std::int64_t col = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string v = f.db.getcell(col, static_cast<std::int64_t>(g() % rows));
        bytes += v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetCell)->Arg(0)->Arg(3);

// Reads of a column that mode 5 leaves on disk: each one re-reads the record from the file.
void BM_GetCellFromFile(benchmark::State &state) {
    // A separate fixture in mode 5, loaded once apart from the mode 9 one.
    static ReadFixture f(5);
    std::mt19937 g(3);
    const auto rows = static_cast<unsigned>(f.db.rowcount());
    for (auto _ : state) {
        const std::string v = f.db.getcell(3, static_cast<std::int64_t>(g() % rows));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCellFromFile);

} // namespace

int main(int argc, char **argv) {
    // --generate is handled before benchmark::Initialize, so the library never sees those
    // arguments; ROWS defaults to 1000000. Unlike kk::bench::ausfuehren, this main makes no
    // platform::speicher_behalten call.
    if (argc >= 3 && std::strcmp(argv[1], "--generate") == 0)
        return generate(argv[2], argc >= 4 ? std::atol(argv[3]) : 1000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
