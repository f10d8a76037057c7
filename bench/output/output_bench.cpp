// The output subsystem in-process: moving 5 000 hits between two folders of one disk with their index rows
// following (the rename and one row write per file, without starting a program or searching), the printed layout
// of 100 000 entries and the clipboard formats of 100 000 paths. KK_BENCH_DIR names the folder for the generated
// files and index (filled on the first run, reused while complete).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "output/dateicopy.h"
#include "output/druck.h"
#include "output/zwischenablage.h"
#include "platform/files.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include "../common/bench_util.h"

namespace fs = std::filesystem;
using namespace kk;

namespace {

// The file count is also the number of hits the search must find and the number of transfers each
// move must report.
constexpr int dateien = 5000;

using bench::StilleDialoge;

constexpr const char *silben[] = {"ma", "ri",  "an",  "ne",  "lö",  "wen", "herz", "stra", "ße",  "kü", "ste",
                                  "rg", "mül", "ler", "son", "lie", "ro",  "ck",   "bä",   "ren", "ö",  "ü"};

// All generated data sits in the inprozess subfolder of the benchmark data folder.
std::string ordner() {
    return bench::datenordner("kk_output_bench") + "/inprozess";
}
std::string a_ordner() {
    return ordner() + "/a";
}
std::string b_ordner() {
    return ordner() + "/b";
}

// 5 000 files of 4 KiB in a/ and index "verschieben" over them; made again unless a/ holds them all.
void erzeugen() {
    const std::string index = ordner() + "/daten/index/verschieben.db";
    std::error_code ec;
    if (fs::exists(index) && fs::is_directory(a_ordner()) &&
        std::distance(fs::directory_iterator(a_ordner()), fs::directory_iterator()) == dateien &&
        (!fs::exists(b_ordner()) || fs::is_empty(b_ordner())))
        return;
    fs::remove_all(ordner(), ec);
    fs::create_directories(a_ordner());
    fs::create_directories(b_ordner());
    fs::create_directories(ordner() + "/daten/index");
    // A fixed seed gives the same names on every generation.
    bench::Silbengenerator g(815, silben);
    const std::string inhalt(4096, 'x');
    StilleDialoge d;
    db::TDbDynGrid w("Schreiber", d);
    // Creates the index file and opens it as "verschieben"; any failure ends the process.
    if (!w.db_createfile(index, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                         indexing::index_inhaltstyp, {}) ||
        !w.db_init(ordner() + "/daten/index/", {"verschieben"}, 9))
        std::abort();
    // Rows are written in batches and flushed by db_done at the end.
    w.set_sync_policy(db::SyncPolicy::Batched);
    for (int i = 0; i < dateien; ++i) {
        const std::string titel = g.titel(3) + " - " + g.titel(4);
        // The leading number keeps paths unique even when generated titles repeat.
        const std::string pfad = a_ordner() + "/" + std::to_string(i) + " " + titel + ".mp3";
        if (!platform::write_file(pfad, inhalt) || w.db_addrow({titel, pfad, "", ""}) < 0)
            std::abort();
    }
    w.db_done();
}

// A copy window that shows nothing. It counts log lines in zeilen, resets them on clear and always
// reports itself as open.
class StillesFenster final : public output::Kopierfenster, public ui::StatusLog {
public:
    ui::StatusLog &log() override { return *this; }
    void zeigen() override {}
    bool offen() const override { return true; }
    void clear(bool) override { zeilen = 0; }
    void set_progress_max(long long) override {}
    void set_progress(long long) override {}
    void add_log(const std::string &) override { ++zeilen; }
    long long zeilen = 0;
};

// 5 000 moves a/ -> b/ with "Index anpassen", timed; the way back untimed.
void BM_Verschieben5000MitIndex(benchmark::State &state) {
    // Runs on every call of the benchmark function; after the first call the completeness check
    // returns at once.
    erzeugen();
    StilleDialoge dialogs;
    app::Konfig konfig = app::konfig_vorgaben(ordner() + "/daten");
    konfig.Zusatzinfosladen = false;
    konfig.AKTUELL = "verschieben";
    konfig.Suchenach = "l";
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    session::Session s(konfig, {ordner() + "/daten", "/", "bench", "Benchdb"}, dialogs, pumpe, hauptthread);
    s.indexbestand().indexliste_fuellen(true);
    s.suchen("*");
    // The search must list all files, or the move would cover fewer than 5000.
    if (s.ergebnisliste().trefferzahl() != dateien)
        std::abort();
    output::TDateicopy kopie(s.ergebnisliste(), konfig, dialogs, pumpe);
    kopie.verschieben_setzen(true);
    kopie.auswahl_setzen(output::Kopierauswahl::AlleAngezeigten);
    StillesFenster fenster;
    std::int64_t angepasst = 0;
    // Only the move from a/ to b/ is timed. The check, the index row count and the move back run
    // while timing is paused, so every iteration starts with all files in a/.
    for (auto _ : state) {
        kopie.verzeichnis = b_ordner();
        const auto hin = kopie.kopierenstarten(fenster);
        state.PauseTiming();
        if (!hin || hin->uebertragen != dateien)
            std::abort();
        angepasst = hin->index_angepasst;
        kopie.verzeichnis = a_ordner();
        const auto zurueck = kopie.kopierenstarten(fenster);
        if (!zurueck || zurueck->uebertragen != dateien)
            std::abort();
        state.ResumeTiming();
    }
    state.counters["dateien"] = dateien;
    state.counters["indexzeilen"] = static_cast<double>(angepasst);
}
// Runs for at least 2 seconds.
BENCHMARK(BM_Verschieben5000MitIndex)->Name("Verschieben/5000_mit_Index")->Unit(benchmark::kMillisecond)->MinTime(2);

// Seed 4711 repeats the names on each call. i / 12 puts twelve entries into each numbered folder.
std::vector<output::Druckeintrag> druckeintraege(int n) {
    bench::Silbengenerator g(4711, silben);
    std::vector<output::Druckeintrag> v;
    for (int i = 0; i < n; ++i)
        v.push_back({"/home/u/Musik/" + g.titel(2) + "/" + std::to_string(i / 12) + "/" + g.titel(3) + ".mp3",
                     "  " + g.titel(3) + " - " + g.titel(4), "MP3 | 3:12 | * * *"});
    return v;
}

void BM_Drucklayout100000(benchmark::State &state) {
    const auto e = druckeintraege(100000);
    output::Druckoptionen o;
    o.nummerieren = true;
    // The page count goes to DoNotOptimize so the layout cannot be skipped.
    for (auto _ : state)
        benchmark::DoNotOptimize(output::listedrucken_layout(e, o).seiten.size());
}
BENCHMARK(BM_Drucklayout100000)->Name("Drucklayout/100000")->Unit(benchmark::kMillisecond);

void BM_Zwischenablage100000(benchmark::State &state) {
    std::vector<std::string> pfade;
    // Uses the paths of the same 100 000 entries as the print benchmark.
    for (const auto &e : druckeintraege(100000))
        pfade.push_back(e.pfad);
    for (auto _ : state)
        benchmark::DoNotOptimize(output::zwischenablage_daten(pfade).uri_list.size());
}
BENCHMARK(BM_Zwischenablage100000)->Name("Zwischenablage/100000")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Hands the arguments to the shared benchmark runner.
    return bench::ausfuehren(argc, argv);
}
