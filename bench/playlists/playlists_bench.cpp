// The user playlist at scale: loading (and saving) a default list of 100 000 entries, repairing 1 000 broken entries
// through an index of 500 000 rows, marking the hits of 100 000 that a list of 1 000 lines names (by path, by file
// name, by title and artist). KK_BENCH_DIR names the folder for the generated data (three data folders and the
// plain-text copies that compare.sh hands to grep); it is filled on the first run and reused.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "playlists/liste_import.h"
#include "playlists/m3u.h"
#include "search/suche.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include "../common/bench_util.h"

namespace fs = std::filesystem;
using namespace kk;

namespace {

// Sizes of the generated data. Every indexzeilen / kaputte = 500th index row gives one broken
// entry a new place.
constexpr int listeneintraege = 100000;
constexpr int indexzeilen = 500000;
constexpr int kaputte = 1000;
constexpr int trefferzeilen = 100000;
constexpr int listenzeilen = 1000;

using bench::StilleDialoge;

// The root folder for the three data folders and the plain-text lists.
std::string ordner() {
    return bench::datenordner("kk_playlists_bench");
}

// Names from syllables with umlauts and "ß".
constexpr const char *silben[] = {"ma",   "ri",   "an",  "ne",  "lö",    "wen",  "herz", "stra", "ße", "kü",  "ste",
                                  "berg", "mül",  "ler", "son", "nacht", "lied", "ro",   "ck",   "bä", "ren", "tanz",
                                  "blau", "grün", "feu", "er",  "win",   "ter",  "som",  "mer",  "ö",  "ü"};
// Each instance starts from seed 4711, so every generator yields the same name sequence.
struct Generator : bench::Silbengenerator {
    Generator() : Silbengenerator(4711, silben) {}
};

// Builds the extra-info cell: "Album <i % 977>", a tab, a duration of m:ss, a tab, then tabs up to
// zinf_anzahl. For i = 1000 it starts "Album 23\t8:10\t". Seconds run from 10 to 59, so they
// always have two digits.
std::string zinf_text(int i) {
    std::string z = "Album " + std::to_string(i % 977) + "\t" + std::to_string(2 + i % 7) + ":" +
                    std::to_string(10 + i % 50) + "\t";
    for (int k = 2; k < indexing::zinf_anzahl; ++k)
        z += "\t";
    return z;
}

// Writes an index of `zeilen` rows (name, path) into <datenpfad>/index/<name>.db.
void index_schreiben(const std::string &datenpfad, const std::string &name,
                     const std::vector<std::pair<std::string, std::string>> &zeilen) {
    StilleDialoge d;
    const std::string o = datenpfad + "/index/";
    fs::create_directories(o);
    db::TDbDynGrid w("Schreiber", d);
    if (!w.db_createfile(o + name + ".db", indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                         indexing::index_inhaltstyp, {}) ||
        !w.db_init(o, {name}, 9))
        std::abort();
    w.set_sync_policy(db::SyncPolicy::Batched);
    for (std::size_t i = 0; i < zeilen.size(); ++i)
        if (w.db_addrow({zeilen[i].first, zeilen[i].second, "", zinf_text(static_cast<int>(i))}) < 0)
            std::abort();
    w.db_done();
}

// One program's objects over a data folder.
struct Umgebung {
    // Members are built in declaration order, so session comes last, after the dialogs, konfig,
    // pump and main-thread objects it is given. It must stay the last member.
    explicit Umgebung(const std::string &datenpfad)
        : konfig(app::konfig_vorgaben(datenpfad)),
          session(konfig, {datenpfad, "/", "bench", "Benchdb"}, dialogs, pumpe, hauptthread) {}
    StilleDialoge dialogs;
    app::Konfig konfig;
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    session::Session session;
};

// ---- Loading the default list ----

std::string laden_ordner() {
    return ordner() + "/laden";
}

// Writes Default.m3u only when it is missing. Durations run from 2:10 to 8:59; entry 3, for
// example, gets "5:13".
void laden_erzeugen() {
    const std::string datei = laden_ordner() + "/UserPlaylists/Default.m3u";
    if (fs::exists(datei))
        return;
    fs::create_directories(laden_ordner() + "/UserPlaylists");
    Generator g;
    std::vector<playlists::M3uEintrag> v;
    v.reserve(listeneintraege);
    for (int i = 0; i < listeneintraege; ++i) {
        const std::string artist = g.titel(2), titel = g.titel(4);
        v.push_back({"/home/u/Musik/" + artist + "/" + g.titel(3) + "/" + titel + ".mp3", artist + " - " + titel,
                     "MP3 | " + std::to_string(2 + i % 7) + ":" + std::to_string(10 + i % 50) + " | * * *"});
    }
    std::string fehler;
    if (!playlists::m3u_schreiben(datei, v, fehler))
        std::abort();
}

// Created on first use and never freed. The load, read, parse, fill and save benchmarks all share
// it.
Umgebung &laden_umgebung() {
    static Umgebung *u = [] {
        laden_erzeugen();
        return new Umgebung(laden_ordner());
    }();
    return *u;
}

// The list as the program's start loads it: emptied, read, every cell in the grid the view draws from.
void BM_Laden100000(benchmark::State &state) {
    // rowcount goes to DoNotOptimize so filling the grid cannot be dropped.
    playlists::Tuserplayliste &p = laden_umgebung().session.playliste();
    for (auto _ : state) {
        p.defaultladen();
        benchmark::DoNotOptimize(p.grid().rowcount());
    }
    state.counters["eintraege"] = static_cast<double>(p.anzahl());
}

// A list with one very long line (20, 40, 80 MB): the time must grow with the length, not with its square; the
// line is left out as too long.
void BM_LangeZeile(benchmark::State &state) {
    // The file is rewritten on each call. It holds one line of mb << 20 bytes, 20 971 520 for 20,
    // between two short entries with CRLF endings. Exactly one line must be reported as too long.
    // Bytes processed count only the long line, and the file is deleted afterwards.
    const std::string datei = ordner() + "/lang.m3u";
    const auto mb = static_cast<std::size_t>(state.range(0));
    {
        std::ofstream out(datei, std::ios::binary);
        out << "#EXTM3U\r\n/a.mp3\r\n" << std::string(mb << 20, 'x') << "\r\n/b.mp3\r\n";
    }
    for (auto _ : state) {
        std::string fehler;
        playlists::Lesehinweise h;
        benchmark::DoNotOptimize(playlists::m3u_lesen(datei, fehler, &h));
        if (h.zu_lang != 1)
            state.SkipWithError("lange Zeile nicht übergangen");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(mb << 20));
    fs::remove(datei);
}
BENCHMARK(BM_LangeZeile)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

// The three steps of loading on their own: reading the file, parsing it, filling the grid.
void BM_LadenLesen(benchmark::State &state) {
    // Times only the raw file read.
    const std::string datei = laden_umgebung().session.playliste().defaultdatei();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::read_file(datei));
}

void BM_LadenAuswerten(benchmark::State &state) {
    const std::string datei = laden_umgebung().session.playliste().defaultdatei();
    // A failed read leaves an empty string to parse.
    const std::string bytes = platform::read_file(datei).value_or("");
    for (auto _ : state) {
        std::string fehler;
        benchmark::DoNotOptimize(playlists::m3u_auswerten(bytes, laden_ordner(), fehler));
    }
}

void BM_LadenFuellen(benchmark::State &state) {
    playlists::Tuserplayliste &p = laden_umgebung().session.playliste();
    std::string fehler;
    // Read once outside the loop; each iteration empties the list and appends the same entries
    // again.
    const auto eintraege = playlists::m3u_lesen(p.defaultdatei(), fehler);
    if (!eintraege) {
        state.SkipWithError("nicht gelesen");
        return;
    }
    for (auto _ : state) {
        p.leeren();
        p.anhaengen(*eintraege);
    }
}

void BM_Speichern100000(benchmark::State &state) {
    playlists::Tuserplayliste &p = laden_umgebung().session.playliste();
    // Loaded once, so every iteration saves the full 100 000 entries.
    p.defaultladen();
    for (auto _ : state)
        if (!p.defaultspeichern())
            state.SkipWithError("nicht gespeichert");
    state.counters["eintraege"] = static_cast<double>(p.anzahl());
}

// ---- Repairing through the index ----

std::string reparatur_ordner() {
    return ordner() + "/reparatur";
}

// The broken entries: files that moved to <dir>/echt/, named as before.
std::vector<playlists::M3uEintrag> &kaputte_eintraege() {
    static std::vector<playlists::M3uEintrag> v;
    return v;
}

void reparatur_erzeugen() {
    const std::string d = reparatur_ordner();
    const std::string echt = d + "/echt/";
    Generator g;
    std::vector<std::pair<std::string, std::string>> zeilen;
    zeilen.reserve(indexzeilen);
    std::vector<std::string> namen;
    // Names are generated on every run before the existence check at the end. Otherwise the broken
    // entries would be empty when the index is reused.
    for (int i = 0; i < indexzeilen; ++i) {
        const std::string artist = g.titel(2), titel = g.titel(4);
        const std::string datei = titel + " " + std::to_string(i) + ".mp3";
        // Every 500th row is a file that exists: the new place of a broken entry.
        const bool neu = i % (indexzeilen / kaputte) == 17;
        zeilen.emplace_back(artist + " - " + titel,
                            neu ? echt + datei : "/home/u/Musik/" + artist + "/" + g.titel(3) + "/" + datei);
        if (neu)
            namen.push_back(datei);
    }
    auto &v = kaputte_eintraege();
    for (const std::string &n : namen)
        v.push_back({"/media/alt/Musik/" + n, n.substr(0, n.size() - 4), "MP3 | 3:20"});
    if (fs::exists(d + "/index/gross.db"))
        return;
    fs::create_directories(echt);
    // One-byte files, so the new places exist on disk.
    for (const std::string &n : namen)
        std::ofstream(echt + n).put('x');
    index_schreiben(d, "gross", zeilen);
    // Plain-text copies: all index paths, and the broken names with a leading "/".
    std::ofstream pfade(ordner() + "/index_paths.txt"), kaputt(ordner() + "/broken_names.txt");
    for (const auto &z : zeilen)
        pfade << z.second << '\n';
    for (const std::string &n : namen)
        kaputt << "/" << n << '\n';
}

// Built once; searching in all lists is switched on after construction.
Umgebung &reparatur_umgebung() {
    static Umgebung *u = [] {
        reparatur_erzeugen();
        auto *x = new Umgebung(reparatur_ordner());
        x->konfig.SUCHEINALLENLISTEN = true;
        return x;
    }();
    return *u;
}

// The first check outside the loop opens the index, so index_laden = false times only the repair.
// With true, db_done before each iteration makes every timed check load the index again. Refilling
// the list is untimed.
void reparieren(benchmark::State &state, bool index_laden) {
    Umgebung &u = reparatur_umgebung();
    session::Session &s = u.session;
    playlists::Tuserplayliste &p = s.playliste();
    std::optional<playlists::Pruefergebnis> erg;
    auto neu_fuellen = [&] {
        p.leeren();
        p.anhaengen(kaputte_eintraege());
    };
    neu_fuellen();
    erg = p.ueberpruefen(s.indexbestand(), s.anpassung(), {}); // opens the index
    for (auto _ : state) {
        state.PauseTiming();
        neu_fuellen();
        if (index_laden)
            s.db().db_done();
        state.ResumeTiming();
        erg = p.ueberpruefen(s.indexbestand(), s.anpassung(), {});
    }
    // Every one of the 1000 entries must be corrected, or the run is marked as failed.
    if (!erg || erg->korrigiert != kaputte)
        state.SkipWithError("nicht alle korrigiert");
    else
        state.counters["korrigiert"] = static_cast<double>(erg->korrigiert);
    state.counters["indexzeilen"] = static_cast<double>(s.db().rowcount());
}

// ---- Marking hits from a list ----

std::string markieren_ordner() {
    return ordner() + "/markieren";
}

// Any other Identifikation value gives an empty path.
std::string listendatei(playlists::Identifikation i) {
    switch (i) {
    case playlists::Identifikation::DateinameWieInDatei:
        return ordner() + "/list_pfad.txt";
    case playlists::Identifikation::DateinameOhnePfad:
        return ordner() + "/list_datei.txt";
    case playlists::Identifikation::TitelUndArtist:
        return ordner() + "/list_titel.txt";
    }
    return {};
}

// The index and all list files are written only when treffer.db is missing.
void markieren_erzeugen() {
    const std::string d = markieren_ordner();
    if (fs::exists(d + "/index/treffer.db"))
        return;
    Generator g;
    std::vector<std::pair<std::string, std::string>> zeilen;
    zeilen.reserve(trefferzeilen);
    for (int i = 0; i < trefferzeilen; ++i) {
        const std::string artist = g.titel(2), titel = g.titel(4);
        zeilen.emplace_back(artist + " - " + titel, "/home/u/Musik/" + artist + "/" + g.titel(3) + "/" + titel + " " +
                                                        std::to_string(i) + ".mp3");
    }
    index_schreiben(d, "treffer", zeilen);
    std::ofstream pfade(ordner() + "/hit_paths.txt"), namen(ordner() + "/hit_names.txt");
    for (const auto &z : zeilen) {
        pfade << z.second << '\n';
        namen << z.first << '\n';
    }
    // 1 000 lines, nine in ten naming a hit somewhere in the list.
    std::ofstream pfad(listendatei(playlists::Identifikation::DateinameWieInDatei)),
        datei(listendatei(playlists::Identifikation::DateinameOhnePfad)),
        titel(listendatei(playlists::Identifikation::TitelUndArtist)), dateinamen(ordner() + "/list_datei_namen.txt");
    // Every k ending in 9 names nothing, which leaves 100 misses and 900 hits. k * 97 + 13 stays
    // below 100 000 for k < 1000, so the modulo never wraps and each hit line names a different
    // row; k = 1 picks row 110.
    for (int k = 0; k < listenzeilen; ++k) {
        if (k % 10 == 9) {
            pfad << "/nirgends/Lied " << k << ".mp3\r\n";
            datei << "D:\\Nirgends\\Lied " << k << ".mp3\r\n";
            dateinamen << "/Lied " << k << ".mp3\n";
            titel << "Niemand - Nichts " << k << "\r\n";
            continue;
        }
        const auto &z = zeilen[static_cast<std::size_t>((k * 97 + 13) % trefferzeilen)];
        const std::string name = z.second.substr(z.second.rfind('/') + 1);
        // The same row in four forms: full path; a Windows path with another folder but the same
        // name; "/name" for grep; and "artist - title". The first, second and fourth use CRLF
        // endings.
        pfad << z.second << "\r\n";
        datei << "D:\\Anderswo\\" << name << "\r\n";
        dateinamen << "/" << name << '\n';
        titel << z.first << "\r\n";
    }
}

// Built once. It loads the index, aborting on failure, and searches "*" so the result list holds
// the rows that the imports mark.
Umgebung &markieren_umgebung() {
    static Umgebung *u = [] {
        markieren_erzeugen();
        auto *x = new Umgebung(markieren_ordner());
        x->konfig.SUCHEINALLENLISTEN = true;
        if (!x->session.indexbestand().index_laden(true))
            std::abort();
        x->session.suche().suche("*", {'t', 'g', 'l', 't', {}});
        return x;
    }();
    return *u;
}

void BM_Markieren(benchmark::State &state, playlists::Identifikation ident) {
    Umgebung &u = markieren_umgebung();
    search::TErgebnisliste &liste = u.session.ergebnisliste();
    playlists::Markieroptionen o;
    o.identifikation = ident;
    o.c_pruefenobexistiert = false; // the generated paths do not exist
    const playlists::Zeilenleser leser;
    std::optional<playlists::Markierungslauf> lauf;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the marks untimed, so each import starts from nothing marked.
        liste.griddeselectall();
        state.ResumeTiming();
        std::string fehler;
        lauf = playlists::markierungsimport(listendatei(ident), leser, o, liste, fehler);
    }
    if (!lauf) {
        state.SkipWithError("Liste nicht gelesen");
        return;
    }
    // Reports found hits, lines read and the result list's hit count.
    state.counters["gefunden"] = static_cast<double>(lauf->gefunden);
    state.counters["zeilen"] = static_cast<double>(lauf->zeilen);
    state.counters["treffer"] = static_cast<double>(liste.trefferzahl());
}

// Runs during static initialisation, so the benchmarks are registered before main. The extra
// argument after the function is passed to it on each run.
const bool registriert = [] {
    benchmark::RegisterBenchmark("Laden/100000", BM_Laden100000)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RegisterBenchmark("Laden/100000/nur_lesen", BM_LadenLesen)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RegisterBenchmark("Laden/100000/nur_auswerten", BM_LadenAuswerten)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    benchmark::RegisterBenchmark("Laden/100000/nur_fuellen", BM_LadenFuellen)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    benchmark::RegisterBenchmark("Speichern/100000", BM_Speichern100000)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RegisterBenchmark("Reparieren/1000_in_500000", reparieren, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    benchmark::RegisterBenchmark("Reparieren/1000_in_500000_mit_Indexladen", reparieren, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    const std::pair<const char *, playlists::Identifikation> arten[] = {
        {"pfad", playlists::Identifikation::DateinameWieInDatei},
        {"datei", playlists::Identifikation::DateinameOhnePfad},
        {"titel", playlists::Identifikation::TitelUndArtist}};
    for (const auto &[name, ident] : arten)
        benchmark::RegisterBenchmark((std::string("Markieren/1000_in_100000/") + name).c_str(), BM_Markieren, ident)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    // Hands the arguments to the shared benchmark runner.
    return bench::ausfuehren(argc, argv);
}
