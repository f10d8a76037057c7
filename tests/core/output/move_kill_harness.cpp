// Kills moves of hits across file systems (with the index following) at random moments and counts afterwards the
// index rows that point at no file and the files that are gone from both places.
//
//   output_move_kill_harness [runs]
//
// `runs` defaults to $KK_KILL_RUNS or 20. Needs /dev/shm on another file system than the temporary folder (exit
// status 77, a skip, otherwise). Prints one line of figures; fails when a row points nowhere or a file is lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "output/dateicopy.h"
#include "platform/files.h"
#include "search/ergebnisliste.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace {

namespace fs = std::filesystem;
using namespace kk;

// Builds a fresh index of 150 files with random contents for each run, then forks a child that
// moves every hit to a folder under /dev/shm through the program's own session and copy code. The
// parent kills that child with SIGKILL after a random delay. Run 0 is never killed: it measures
// how long an uncut move takes and must exit 0, and each later run draws its kill moment from 0 to
// 1.1 times that duration. After each run the parent reopens the index, checks every stored path
// and every file in both folders, and adds to counters that decide the exit status.
constexpr int dateien = 150;
// 150 files of 16 KiB give 2,457,600 bytes to move in each run.
constexpr std::size_t dateigroesse = 16 * 1024;

// offen() always answers true, and every log and progress call is dropped, so nothing is printed
// while the child copies.
struct Fenster final : output::Kopierfenster, ui::StatusLog {
    ui::StatusLog &log() override { return *this; }
    void zeigen() override {}
    bool offen() const override { return true; }
    void clear(bool) override {}
    void set_progress_max(long long) override {}
    void set_progress(long long) override {}
    void add_log(const std::string &) override {}
};

// Seeded with i + 1, so file i gets the same bytes each time it is built; the parent compares each
// target against this string byte for byte. Each 64-bit draw is cut to its low byte.
std::string inhalt_von(int i) {
    std::mt19937_64 r(static_cast<std::uint64_t>(i) + 1);
    std::string s(dateigroesse, '\0');
    for (char &c : s)
        c = static_cast<char>(r());
    return s;
}

// The child: the program's session over the index, every hit moved into `ziel` with the index following.
[[noreturn]] void verschieben(const fs::path &daten, const fs::path &ziel) {
    ui::RecordingDialogs dialogs;
    ui::RecordingDisplay anzeige;
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    app::Konfig konfig = app::konfig_vorgaben("");
    konfig.Zusatzinfosladen = false;
    konfig.AKTUELL = "musik";
    konfig.Suchquelle = "t";
    konfig.Suchverfahren = "g";
    // The data folder is the one the parent just wrote the index into.
    session::Session s(konfig, {daten.string(), "/opt/kk", "1.0", "Indexdb"}, dialogs, pumpe, hauptthread);
    s.attach_display(anzeige);
    // Fills the index list and searches "*" so that the result list holds every row of "musik".
    s.indexbestand().indexliste_fuellen(true);
    s.suchen("*");
    output::TDateicopy kopie(s.ergebnisliste(), konfig, dialogs, pumpe);
    // Turns the copy into a move, so that each source is to be removed once its copy is in place.
    kopie.verschieben_setzen(true);
    kopie.auswahl_setzen(output::Kopierauswahl::AlleAngezeigten);
    kopie.verzeichnis = ziel.string();
    Fenster fenster;
    // The copy reports success by returning a value; an empty result becomes exit status 3.
    const bool ok = kopie.kopierenstarten(fenster).has_value();
    s.detach_display();
    // std::_Exit ends the child without running atexit handlers or static destructors inherited
    // from the parent.
    std::_Exit(ok ? 0 : 3);
}

} // namespace

// The argument wins over $KK_KILL_RUNS, which wins over 20; atoi turns junk into 0, and then only
// the uncut measuring run takes place.
int main(int argc, char **argv) {
    int runs = 20;
    if (const char *e = std::getenv("KK_KILL_RUNS"))
        runs = std::atoi(e);
    if (argc > 1)
        runs = std::atoi(argv[1]);
    // The pid in both folder names keeps harnesses that run at the same time apart.
    const std::string tag = std::to_string(::getpid());
    const fs::path root = fs::temp_directory_path() / ("kk-move-kill-" + tag);
    const fs::path shm = fs::path("/dev/shm") / ("kk-move-kill-" + tag);
    fs::create_directories(root);
    fs::create_directories(shm);
    // On one file system a move is a rename and writes no data, so there would be no copy to cut
    // into; 77 reports a skip.
    if (platform::same_file_system(root.string(), shm.string())) {
        std::printf("no second file system at /dev/shm: skipped\n");
        fs::remove_all(root);
        fs::remove_all(shm);
        return 77;
    }
    std::vector<std::string> inhalte;
    for (int i = 0; i < dateien; ++i)
        inhalte.push_back(inhalt_von(i));

    // A fixed seed makes the kill moments repeat whenever the measured duration repeats.
    std::mt19937_64 rnd(4711);
    double dauer_ms = 0; // of a run without a kill, measured first
    long zeilen_ins_leere = 0, verloren = 0, abgebrochen = 0, doppelt = 0;
    // runs + 1 passes: pass 0 measures, passes 1 to runs are killed.
    for (int lauf = 0; lauf <= runs; ++lauf) {
        // Each pass starts from empty folders, so what the previous kill left behind cannot count
        // twice.
        fs::remove_all(root);
        fs::remove_all(shm);
        fs::create_directories(root / "daten" / "index");
        fs::create_directories(root / "quelle");
        fs::create_directories(shm);
        {
            ui::RecordingDialogs d;
            db::TDbDynGrid w("Schreiber", d);
            const std::string ordner = (root / "daten" / "index").string() + "/";
            // Creates musik.db with the index's column layout and then opens it for writing;
            // either step failing ends the harness with 2.
            if (!w.db_createfile(ordner + "musik.db", indexing::index_spaltenzahl,
                                 indexing::index_spalteneinstellungen(), indexing::index_inhaltstyp, {}) ||
                !w.db_init(ordner, {"musik"}, 9)) {
                std::printf("index not written\n");
                return 2;
            }
            w.set_sync_policy(db::SyncPolicy::Batched); // the set-up need not wait for the disk per row
            for (int i = 0; i < dateien; ++i) {
                const std::string p = (root / "quelle" / ("f" + std::to_string(i) + ".mp3")).string();
                platform::write_file(p, inhalte[static_cast<std::size_t>(i)]);
                // Column 1 holds the source path; the check after each run reads it back as z[1].
                w.db_addrow({"f" + std::to_string(i), p, "", ""});
            }
            // Closes the writer before the fork, so the child opens a complete index file.
            w.db_done();
        }
        // Taken before the fork, so the measured duration also covers the child's set-up and
        // search.
        const auto start = std::chrono::steady_clock::now();
        const pid_t kind = ::fork();
        if (kind == 0)
            verschieben(root / "daten", shm);
        // Example: an uncut run of 800 ms gives delays drawn from [0, 880) ms. A delay past the
        // child's end sends the kill to an exited child, WIFSIGNALED stays false, and abgebrochen
        // counts only kills that cut in.
        if (lauf > 0) {
            std::uniform_real_distribution<double> wann(0, dauer_ms * 1.1);
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(wann(rnd) * 1000)));
            ::kill(kind, SIGKILL);
        }
        int status = 0;
        ::waitpid(kind, &status, 0);
        if (lauf == 0) {
            dauer_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::printf("the run without a kill failed\n");
                return 2;
            }
        } else if (WIFSIGNALED(status)) {
            ++abgebrochen;
        }

        ui::RecordingDialogs d;
        db::TDbDynGrid leser("Leser", d);
        // The index must still open after a kill; a file that cannot be read ends the harness with
        // 1.
        if (!leser.db_init((root / "daten" / "index").string() + "/", {"musik"}, 9)) {
            std::printf("index not readable after run %d\n", lauf);
            return 1;
        }
        // A row that reads, has a non-empty path and names no existing file counts as pointing
        // nowhere; rows that fail to read are passed over.
        for (std::int64_t r = 0; r < leser.rowcount(); ++r) {
            db::dbrowdata z;
            if (leser.db_getrow(r, z) && z.size() > 1 && !z[1].empty() && !platform::file_exists(z[1]))
                ++zeilen_ins_leere;
        }
        leser.db_done();
        // A target counts only with exactly the original bytes, so a partial copy is as good as
        // absent. A file is lost when neither place holds it; both places holding it is counted
        // but allowed.
        for (int i = 0; i < dateien; ++i) {
            const std::string name = "f" + std::to_string(i) + ".mp3";
            const bool quelle = platform::file_exists((root / "quelle" / name).string());
            const auto z = platform::read_file((shm / name).string());
            const bool ziel = z && *z == inhalte[static_cast<std::size_t>(i)];
            if (!quelle && !ziel)
                ++verloren;
            if (quelle && ziel)
                ++doppelt;
        }
    }
    fs::remove_all(root);
    fs::remove_all(shm);
    std::printf("%d runs killed at random (%ld before the end; one uncut run took %.0f ms): %ld rows pointing "
                "nowhere, %ld files lost, %ld files left in both places\n",
                runs, abgebrochen, dauer_ms, zeilen_ins_leere, verloren, doppelt);
    // Only dangling rows and lost files fail; killed runs and files left in both places are only
    // reported.
    return zeilen_ins_leere == 0 && verloren == 0 ? 0 : 1;
}
