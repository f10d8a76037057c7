// Index build on a corpus folder (KK_BENCH_CORPUS) side by side with TagLib reading the same files' tags and
// audio properties: a full build, a quick update of the unchanged corpus, and TagLib over the scanner's list.
// Run through compare.sh, which also measures the command-line program's peak memory.
#include <benchmark/benchmark.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_build.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "index/progress.h"
#include "index/scanner.h"
#include "ui/dialogs.h"

#include "../common/bench_util.h"

namespace {

namespace fs = std::filesystem;
namespace ix = kk::indexing;

// Counts messages; a build's final message is expected, anything else is reported.
class StilleDialoge final : public kk::ui::Dialogs {
public:
    // Only the last information message is kept; after a build that is the final message that
    // zaehlertext reads.
    void information(const std::string &t) override { letzte = t; }
    void warning(const std::string &t) override { std::cerr << "Warnung: " << t << '\n'; }
    void error(const std::string &t) override { std::cerr << "Fehler: " << t << '\n'; }
    bool question(const std::string &) override { return false; }
    // Answers No here, where the shared silent dialogs answer Cancel.
    kk::ui::Answer question_cancel(const std::string &) override { return kk::ui::Answer::No; }
    bool confirm(const std::string &) override { return false; }
    std::optional<std::string> input(const std::string &, const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(const std::string &, const std::string &) override { return std::nullopt; }
    std::string letzte;
};

// Exits with code 2 unless KK_BENCH_CORPUS names a folder; otherwise returns the absolute path
// with a trailing slash, e.g. "corpus" becomes "/home/x/corpus/".
std::string korpus() {
    const char *k = std::getenv("KK_BENCH_CORPUS");
    if (!k || !fs::is_directory(k)) {
        std::cerr << "KK_BENCH_CORPUS must name the corpus folder\n";
        std::exit(2);
    }
    return fs::absolute(k).string() + "/";
}

// Members are built in declaration order, not in initializer order: dialoge, konfig, db, bestand,
// pumpe, fortschritt, erstellung. Each is built after the members it is given, so reordering the
// declarations would hand out references to objects not yet built.
struct Umgebung {
    explicit Umgebung(const std::string &daten)
        : konfig(kk::app::konfig_vorgaben(daten)), db("Backupgrid", dialoge), bestand(db, konfig, daten, dialoge),
          fortschritt(pumpe), erstellung(bestand, fortschritt, pumpe) {
        fs::create_directories(daten + "/index");
    }
    // Scan and build as "klangkiste-cli index create/update" does; the number of files in the list.
    std::int64_t bauen(bool schnell) {
        // Frees the previous build's memory, scans the corpus, registers the folder and counts the
        // list before building; schnell chooses the quick update.
        erstellung.speicher_freigeben();
        ix::verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, korpus(), true, true, true, true);
        erstellung.verzliste_aktuell.verz_hinzufuegen(korpus(), true, true, true);
        const std::int64_t n = ix::dateiliste_anzahl(erstellung.ie_Dateien);
        // A failed build is only reported; the file count is still returned.
        if (!erstellung.index_erstellen("Bench", schnell, ix::ignorewoerter_vorgabe(), {}))
            std::cerr << "build failed\n";
        return n;
    }
    StilleDialoge dialoge;
    kk::app::Konfig konfig;
    kk::db::TDbDynGrid db;
    ix::Indexbestand bestand;
    kk::ui::NullEventPump pumpe;
    ix::Tstatusframe fortschritt;
    ix::TIndexerstellung erstellung;
};

// "entfernt/aktualisiert/hinzugefügt" from the final message.
std::string zaehlertext(const std::string &meldung) {
    // E.g. "entfernte Dateien: 0\naktualisierte Dateien: 3\nhinzugefügte Dateien: 12" gives
    // "0/3/12"; a missing key gives "?". A value with no newline after it makes find return npos,
    // and append then takes the rest of the message.
    std::string out;
    for (const char *k : {"entfernte Dateien: ", "aktualisierte Dateien: ", "hinzugefügte Dateien: "}) {
        const auto p = meldung.find(k);
        if (p == std::string::npos)
            return "?";
        const auto a = p + std::string_view(k).size();
        if (!out.empty())
            out += '/';
        out.append(meldung, a, meldung.find('\n', a) - a);
    }
    return out;
}

// The process id in the name keeps concurrent runs out of each other's folders.
std::string datenordner(const char *name) {
    return (fs::temp_directory_path() / (std::string("kk_index_bench_") + name + "_" + std::to_string(::getpid())))
        .string();
}

void Create(benchmark::State &state) {
    const std::string daten = datenordner("create");
    std::int64_t n = 0;
    for (auto _ : state) {
        // The folder is emptied before every iteration, so each build starts from nothing.
        fs::remove_all(daten);
        Umgebung u(daten);
        n = u.bauen(false);
        state.SetLabel(zaehlertext(u.dialoge.letzte));
    }
    state.counters["files"] = static_cast<double>(n);
    // kIsRate divides the files handled by the elapsed time.
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    fs::remove_all(daten);
}

void QuickUpdate(benchmark::State &state) {
    const std::string daten = datenordner("update");
    fs::remove_all(daten);
    {
        // The full build runs untimed in its own scope, so its environment is gone before timing
        // starts; the timed update then opens what it left in daten.
        Umgebung u(daten);
        u.bauen(false);
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        Umgebung u(daten);
        n = u.bauen(true);
        state.SetLabel(zaehlertext(u.dialoge.letzte));
    }
    state.counters["files"] = static_cast<double>(n);
    fs::remove_all(daten);
}

void TagLibRead(benchmark::State &state) {
    // The same files the build reads: the scanner's list.
    StilleDialoge dialoge;
    kk::ui::NullEventPump pumpe;
    ix::Tsubdirectory scanner(dialoge, pumpe);
    scanner.Leseverzeichnis(korpus(), ix::scanfilter(true, true, true), true, false, false);
    const std::vector<std::string> dateien = scanner.sd_dateien;
    std::int64_t gelesen = 0;
    for (auto _ : state) {
        gelesen = 0;
        for (const auto &d : dateien) {
            // Reads the audio properties as well, with Average accuracy.
            TagLib::FileRef f(d.c_str(), true, TagLib::AudioProperties::Average);
            if (f.isNull())
                continue;
            ++gelesen;
            if (const TagLib::Tag *t = f.tag()) {
                // The sums feed DoNotOptimize, so the tag and property reads cannot be dropped.
                benchmark::DoNotOptimize(t->title().size() + t->artist().size() + t->album().size() +
                                         t->genre().size() + t->year() + t->track());
            }
            if (const TagLib::AudioProperties *p = f.audioProperties())
                benchmark::DoNotOptimize(p->lengthInMilliseconds() + p->bitrate() + p->sampleRate() + p->channels());
        }
    }
    state.counters["files"] = static_cast<double>(dateien.size());
    state.counters["files_read"] = static_cast<double>(gelesen);
    state.counters["files_per_s"] = benchmark::Counter(
        static_cast<double>(dateien.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One iteration each, measured in wall-clock time, so waiting on the disk counts.
BENCHMARK(Create)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(QuickUpdate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TagLibRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The allocator set up as the programs set it, for every contender of this process alike.
int main(int argc, char **argv) {
    // Every case in this process runs under the same allocator setup, made before any benchmark
    // starts.
    return kk::bench::ausfuehren(argc, argv);
}
