// Time per search on a generated index of 1 000 000 rows (realistic names with umlauts, 17 subfields), loaded in
// memory mode 9. KK_BENCH_DIR names the folder for the index and the plain-text copies of its rows (names.txt,
// albums.txt, all.txt) that compare.sh gives to grep and SQLite; it is filled on the first run and reused.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "search/ergebnisliste.h"
#include "search/suche.h"
#include "tags/simple_tag.h"
#include "ui/dialogs.h"

#include "../common/bench_util.h"

namespace fs = std::filesystem;
using namespace kk;

namespace {

// Used only when bench.db is missing from the folder. A folder filled earlier keeps its old row
// count, so changing this number takes effect only after bench.db is removed.
constexpr int zeilenzahl = 1000000;

using bench::StilleDialoge;

std::string ordner() {
    return bench::datenordner("kk_search_bench");
}

// Words of names: syllables with umlauts and "ß", plus the words the cases search for at known rates.
constexpr const char *silben[] = {"ma",   "ri",   "an",   "ne",  "lö", "wen",   "herz", "stra", "ße",  "kü", "ste",
                                  "berg", "mül",  "ler",  "son", "ne", "nacht", "lied", "ro",   "ck",  "bä", "ren",
                                  "tanz", "blau", "grün", "feu", "er", "win",   "ter",  "som",  "mer", "ö",  "ü"};
// Seeds the syllable generator with the fixed value 1234 and the table above.
struct Generator : bench::Silbengenerator {
    Generator() : Silbengenerator(1234, silben) {}
};

// The members are built in declaration order, and each one takes references to those before it: db
// needs dialogs, liste needs db, anpassung and dialogs, and suche needs liste. Reordering them
// would hand out references to objects not yet constructed. anpassung maps every name it is asked
// about to "/nonexistent.ini".
struct Bank {
    StilleDialoge dialogs;
    app::Konfig konfig = app::konfig_vorgaben("");
    db::TDbDynGrid db{"Indexdb", dialogs};
    search::TIndexanpassung anpassung{[](const std::string &) { return std::string("/nonexistent.ini"); }, "/",
                                      dialogs};
    search::TErgebnisliste liste{db, anpassung, dialogs};
    search::TSuche suche{liste};

    // The file types are set before any index is touched. The index and the text copies are
    // generated only when bench.db is absent. The index is then opened in memory mode 9, and any
    // failure aborts, so no benchmark runs against an index that did not open.
    Bank() {
        media::dateitypen_setzen("", "", "");
        const std::string o = ordner() + "/";
        fs::create_directories(o);
        if (!fs::exists(o + "bench.db"))
            erzeugen(o);
        if (!db.db_init(o, {"bench"}, 9))
            std::abort();
    }

    // Writes through its own TDbDynGrid with batched sync, separate from the Bank's db. Marker
    // words land at fixed rates by row number. "Zwölfton" goes on rows with i % 1000 == 7, which
    // is 1 000 rows, the first being row 7. "Liebe" goes on rows with i % 5 == 1, which is 200 000
    // rows. "Live in Köln" goes on rows with i % 50 == 3, which is 20 000 rows, for example row
    // 53.
    void erzeugen(const std::string &o) {
        Generator g;
        db::TDbDynGrid w("Schreiber", dialogs);
        if (!w.db_createfile(o + "bench.db", indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                             indexing::index_inhaltstyp, {}) ||
            !w.db_init(o, {"bench"}, 9))
            std::abort();
        w.set_sync_policy(db::SyncPolicy::Batched);
        std::ofstream namen(o + "names.txt"), alben(o + "albums.txt"), alle(o + "all.txt");
        const auto &genres = tags::genre_tabelle();
        const char *const endungen[] = {".mp3", ".mp3", ".mp3", ".flac", ".ogg", ".m4a", ".avi", ".wma"};
        for (int i = 0; i < zeilenzahl; ++i) {
            std::string artist = g.titel(2), titel = g.titel(4), album = g.titel(3);
            if (i % 1000 == 7)
                titel += " Zwölfton"; // rare: 0.1 %
            if (i % 5 == 1)
                titel = "Liebe " + titel; // common: 20 %
            if (i % 50 == 3)
                album += " Live in Köln"; // three words together: 2 %
            const std::string name = artist + " - " + titel;
            // Genres cycle through the tag library's genre table by row number.
            const std::string genre = genres[static_cast<std::size_t>(i) % genres.size()];
            std::string z;
            // Each of the 17 values is followed by a tab, the last one included. The values also
            // vary by row; for i = 3 they hold "5:13", 3, no "Party" (that needs i % 9 == 0), 4
            // and 1963.
            const std::string werte[17] = {album,
                                           std::to_string(2 + i % 7) + ":" + std::to_string(10 + i % 50),
                                           "MPEG 1",
                                           "Layer 3",
                                           "Joint Stereo",
                                           "44100 Hz",
                                           "192 kBit/s",
                                           genre,
                                           std::to_string(i % 6),
                                           i % 9 ? "" : "Party",
                                           "01.02.2020 10:00:00",
                                           std::to_string(1 + i % 20),
                                           "",
                                           std::to_string(1960 + i % 60),
                                           "",
                                           "",
                                           ""};
            for (const auto &v : werte)
                z += v + "\t";
            // The extension cycles with i % 8, so three rows in eight end in .mp3. Row 3 gets
            // .flac and row 7 gets .wma.
            const std::string pfad =
                "/home/u/Musik/" + artist + "/" + album + "/" + titel + endungen[static_cast<std::size_t>(i) % 8];
            // Cells are name, path, an empty cell and the tab-joined subfields. A negative result
            // aborts the whole fill.
            if (w.db_addrow({name, pfad, "", z}) < 0)
                std::abort();
            // The text copies are written in row order, one line per row. all.txt holds name,
            // album and genre separated by tabs.
            namen << name << '\n';
            alben << album << '\n';
            alle << name << '\t' << album << '\t' << genre << '\n';
        }
        // Runs once after the last row and before the constructor's db_init opens the same
        // bench.db.
        w.db_done();
    }
};

// A function-local static, built on the first call. Every benchmark calls it before its timed
// loop, so generating and loading are never measured. All benchmarks share one Bank and whatever
// state its search keeps between them.
Bank &bank() {
    static Bank b;
    return b;
}

// The untimed search before the loop takes the cost of preparing the source's texts out of the
// timings. Every iteration empties the list before searching, so treffer holds the hit count of
// the last single search, and zeilen holds the index's row count.
void BM_Suche(benchmark::State &state, char quelle, char verfahren, std::string text) {
    Bank &b = bank();
    std::int64_t treffer = 0;
    // The first search of a source prepares its texts; that is measured by BM_Vorbereitung.
    b.liste.leeren();
    b.suche.suche(text, {quelle, verfahren, 'l', 't', {}});
    for (auto _ : state) {
        b.liste.leeren();
        b.suche.suche(text, {quelle, verfahren, 'l', 't', {}});
        treffer = b.liste.trefferzahl();
    }
    state.counters["treffer"] = static_cast<double>(treffer);
    state.counters["zeilen"] = static_cast<double>(b.db.rowcount());
}

// The first search after loading (or after a change of the source): the texts of every row are prepared and the
// media filter learns the paths, then a rare word is searched.
void BM_Vorbereitung(benchmark::State &state, char quelle) {
    // Uses the 'g' method for every source. Clearing the preparation in each iteration makes every
    // search pay the preparation again.
    Bank &b = bank();
    for (auto _ : state) {
        b.suche.vorbereitung_freigeben();
        b.liste.leeren();
        b.suche.suche("zwölfton", {quelle, 'g', 'l', 't', {}});
    }
}

// The search for "*" fills the list while timing is paused, so only the sort is measured. The
// zeilen counter reports how many rows the sort actually had.
void BM_Sortieren500000NachName(benchmark::State &state) {
    Bank &b = bank();
    for (auto _ : state) {
        state.PauseTiming();
        b.liste.leeren();
        b.suche.suche("*", {'t', 'g', 'l', 't', {}});
        state.ResumeTiming();
        b.liste.suchergebnis_sortieren(1, true);
    }
    state.counters["zeilen"] = static_cast<double>(b.liste.grid().rowcount());
}

// Runs during static initialisation, before BENCHMARK_MAIN's main. It registers 3 sources × 4
// methods × 3 texts = 36 searches, named like "Suche/t/g/selten", plus 3 preparation benchmarks
// and 1 sort.
const bool registriert = [] {
    const std::pair<const char *, std::string> texte[] = {
        {"selten", "zwölfton"}, {"haeufig", "liebe"}, {"drei", "live in köln"}};
    for (char quelle : {'t', 'a', 'l'})
        for (char verfahren : {'g', 'u', 'o', 'n'})
            for (const auto &[art, text] : texte) {
                const std::string name = std::string("Suche/") + quelle + "/" + verfahren + "/" + art;
                // Each search runs for at least 0.5 s of measured time.
                benchmark::RegisterBenchmark(name.c_str(), BM_Suche, quelle, verfahren, text)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            }
    // A fixed 3 iterations each, rather than a minimum time.
    for (char quelle : {'t', 'a', 'l'})
        benchmark::RegisterBenchmark((std::string("Vorbereitung/") + quelle).c_str(), BM_Vorbereitung, quelle)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::RegisterBenchmark("Sortieren/500000/nach_Name", BM_Sortieren500000NachName)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
