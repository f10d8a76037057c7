// The album search on a generated index of 1 000 000 rows in about 80 000 albums, loaded in memory
// mode 9: making the album table, "*" and single words per mode into the filled list "Albenexplorer_ERG", and the
// plain row-by-row algorithm (albensuche_referenz) as the floor. KK_BENCH_DIR names the folder of the index and of
// rows.tsv (tag album, folder album, display name per row) that compare.sh gives to sqlite3; filled on the first
// run and reused.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "albums/albensuche.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"

#include "../common/bench_util.h"

namespace fs = std::filesystem;
using namespace kk;

namespace {

constexpr int zeilenzahl = 1000000;

std::string ordner() {
    return bench::datenordner("kk_albums_bench");
}

constexpr const char *silben[] = {"ma",   "ri",   "an",   "ne",  "lö", "wen",   "herz", "stra", "ße",  "kü", "ste",
                                  "berg", "mül",  "ler",  "son", "ne", "nacht", "lied", "ro",   "ck",  "bä", "ren",
                                  "tanz", "blau", "grün", "feu", "er", "win",   "ter",  "som",  "mer", "ö",  "ü"};
struct Generator : bench::Silbengenerator {
    Generator() : Silbengenerator(4711, silben) {}
};

struct Bank {
    bench::StilleDialoge dialogs;
    app::Konfig konfig = app::konfig_vorgaben("");
    db::TDbDynGrid db{"Indexdb", dialogs};
    indexing::Indexbestand bestand{db, konfig, ordner(), dialogs};
    search::TIndexanpassung anpassung{[](const std::string &) { return std::string("/nonexistent.ini"); }, "/",
                                      dialogs};
    search::TErgebnisliste liste{db, anpassung, dialogs};
    albums::TAlbensuche suche{bestand, liste, konfig, anpassung, dialogs};

    Bank() {
        media::dateitypen_setzen("", "", "");
        konfig.FSuchbegriffListeAlb.assign(app::suchbegriff_anzahl, "");
        const std::string o = ordner() + "/";
        fs::create_directories(o);
        if (!fs::exists(o + "albums.db") || !fs::exists(o + "rows.tsv"))
            erzeugen(o);
        if (!db.db_init(o, {"albums"}, 9))
            std::abort();
    }

    // Albums folder by folder as a build writes them: 1 to 24 tracks (12.5 on average), every tenth album on two
    // disc folders, every eleventh without a tag album, every seventh under a Windows path, every 97th an
    // upper-cased twin of the album before it (Abba / ABBA). "Zwölfton" in 0.5 % of the albums and 0.1 % of the
    // titles, "Liebe" in 20 % of both.
    void erzeugen(const std::string &o) {
        Generator g;
        std::mt19937 zufall(99);
        db::TDbDynGrid w("Schreiber", dialogs);
        if (!w.db_createfile(o + "albums.db", indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                             indexing::index_inhaltstyp, {}) ||
            !w.db_init(o, {"albums"}, 9))
            std::abort();
        w.set_sync_policy(db::SyncPolicy::Batched);
        std::ofstream tsv(o + "rows.tsv");
        int zeile = 0;
        std::string vorher;
        std::unordered_set<std::string> namen;
        for (int a = 0; zeile < zeilenzahl; ++a) {
            const std::string artist = g.titel(2);
            std::string album = g.wort() + " " + g.titel(2);
            if (a % 200 == 7)
                album += " Zwölfton";
            if (a % 5 == 1)
                album = "Liebe " + album;
            if (a % 97 == 5 && !vorher.empty())
                album = media::grossbuchstaben(vorher);
            // Names stay apart (two artists' albums of one name would be one album of the list).
            const std::string grund = album;
            for (int k = 2; !namen.insert(album).second; ++k)
                album = grund + " " + std::to_string(k);
            vorher = album;
            const bool windows = a % 7 == 3;
            const std::string sep = windows ? "\\" : "/";
            const std::string wurzel = (windows ? "D:\\Musik\\" : "/home/u/Musik/") + artist + sep + album;
            const std::string tag = a % 11 == 4 ? std::string() : album;
            const int titel = 1 + static_cast<int>(zufall() % 24);
            for (int t = 0; t < titel && zeile < zeilenzahl; ++t, ++zeile) {
                std::string name = artist + " - " + g.titel(4);
                if (zeile % 1000 == 7)
                    name += " Zwölfton";
                if (zeile % 5 == 1)
                    name = "Liebe " + name;
                const std::string verz = a % 10 == 2 ? wurzel + sep + (t % 2 ? "CD2" : "CD1") : wurzel;
                const std::string pfad = verz + sep + std::to_string(t + 1) + " - " + name + ".mp3";
                std::string z;
                const std::string werte[17] = {tag,
                                               "3:21",
                                               "MPEG 1",
                                               "Layer 3",
                                               "Joint Stereo",
                                               "44100 Hz",
                                               "192 kBit/s",
                                               "Pop",
                                               std::to_string(zeile % 6),
                                               "",
                                               "01.02.2020 10:00:00",
                                               std::to_string(t + 1),
                                               "",
                                               std::to_string(1960 + a % 60),
                                               "",
                                               "",
                                               ""};
                for (const auto &v : werte)
                    z += v + "\t";
                if (w.db_addrow({name, pfad, "", z}) < 0)
                    std::abort();
                tsv << tag << '\t' << platform::trim(media::albumname(pfad)) << '\t' << name << '\n';
            }
        }
        w.db_done();
    }
};

Bank &bank() {
    static Bank b;
    return b;
}

// Making the table afresh: the albums (what modes t, v and l read), or the albums and the display names (mode a).
void BM_Tabelle(benchmark::State &state, char modus) {
    Bank &b = bank();
    albums::Albentabelle t;
    for (auto _ : state) {
        t.freigeben();
        t.aktualisieren(b.db, modus);
    }
    state.counters["zeilen"] = static_cast<double>(t.zeilen());
    state.counters["namen"] = static_cast<double>(t.namen());
}

// One search as Enter runs it: history, lists emptied, the table checked, the matches counted, ordered and
// written into the list.
void BM_Suche(benchmark::State &state, char modus, std::string wort) {
    Bank &b = bank();
    b.suche.modus_setzen(modus);
    b.suche.Albensuche(wort); // makes the table (BM_Tabelle)
    std::int64_t alben = 0;
    for (auto _ : state) {
        b.suche.Albensuche(wort);
        alben = b.suche.grid().rowcount();
    }
    state.counters["alben"] = static_cast<double>(alben);
}

void BM_Referenz(benchmark::State &state, char modus, std::string wort) {
    Bank &b = bank();
    std::size_t alben = 0;
    for (auto _ : state)
        alben = albums::albensuche_referenz(b.db, modus, wort).size();
    state.counters["alben"] = static_cast<double>(alben);
}

const bool registriert = [] {
    benchmark::RegisterBenchmark("Tabelle/alben", BM_Tabelle, 't')->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Tabelle/mit_anzeige", BM_Tabelle, 'a')->Unit(benchmark::kMillisecond)->Iterations(5);
    const std::pair<const char *, std::string> woerter[] = {
        {"alle", "*"}, {"selten", "zwölfton"}, {"haeufig", "liebe"}};
    for (char m : {'t', 'v', 'l', 'a'})
        for (const auto &[art, wort] : woerter)
            benchmark::RegisterBenchmark((std::string("Suche/") + m + "/" + art).c_str(), BM_Suche, m, wort)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    for (char m : {'t', 'v', 'l', 'a'})
        for (const auto &[art, wort] : woerter)
            benchmark::RegisterBenchmark((std::string("Referenz/") + m + "/" + art).c_str(), BM_Referenz, m, wort)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return bench::ausfuehren(argc, argv);
}
