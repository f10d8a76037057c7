// Test helpers of the output tests: a session over an index of files made in a scratch folder, and a status
// window that records its lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "output/dateicopy.h"
#include "platform/files.h"
#include "search/ergebnisliste.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace kk::output::testhilfe {

namespace fs = std::filesystem;

// A status window that keeps its lines; `schliessen_bei` closes it during the copy of a file.
class TestKopierfenster final : public Kopierfenster, public ui::StatusLog {
public:
    // Gives the output tests a fixture that builds its own scratch folder per test, with
    // daten/index, quelle and ziel. Over it the fixture runs a session with recording dialogs and
    // display, and offers helpers to write files, write the index "musik", search again and find
    // rows by display name. It also supplies a copy window that records what the copy code
    // reports. A test writes files with datei(), calls index() to store and list the rows, then
    // marks or looks up rows by name and runs output code against liste(). Questions that the
    // dialogs report as unexpected become test failures, and the destructor clears the write-fault
    // hook and removes both scratch folders.
    ui::StatusLog &log() override { return *this; }
    void zeigen() override { gezeigt = true; }
    bool offen() const override { return offen_; }
    // Counts every progress report and hands it on to bei_fortschritt when one is set, so a test
    // can act in the middle of a file, for instance by calling schliessen().
    void dateifortschritt(std::uint64_t kopiert, std::uint64_t gesamt) override {
        ++fortschritte;
        if (bei_fortschritt)
            bei_fortschritt(kopiert, gesamt);
    }
    // Drops only the recorded lines; positions and the maximum are kept.
    void clear(bool) override { zeilen.clear(); }
    void set_progress_max(long long m) override { maximum = m; }
    void set_progress(long long p) override { positionen.push_back(p); }
    void add_log(const std::string &msg) override { zeilen.push_back(msg); }
    void pause_anbieten(bool an) override { pause_ = an; }
    bool pause_sichtbar() const { return pause_; }
    void schliessen() { offen_ = false; }

    std::vector<std::string> zeilen;
    std::vector<long long> positionen;
    // Stays -1 until set_progress_max is called.
    long long maximum = -1;
    bool gezeigt = false;
    int fortschritte = 0;
    std::function<void(std::uint64_t, std::uint64_t)> bei_fortschritt;

private:
    // Starts true; only schliessen() makes it false.
    bool offen_ = true;
    bool pause_ = false;
};

// A data folder with index "musik" over files in `root/quelle`, searched for everything.
class OutputTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so root is set and dialogs, pumpe and
    // hauptthread exist before session is built. The comma expression in the session's first
    // argument wipes and recreates the folders before the session sees them. The pid and the test
    // name in root keep tests apart.
    OutputTest()
        : root(fs::path(::testing::TempDir()) / ("kk_output_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          konfig(app::konfig_vorgaben("")),
          session(konfig,
                  {(fs::remove_all(root), fs::create_directories(root / "daten" / "index"),
                    fs::create_directories(root / "quelle"), fs::create_directories(root / "ziel"),
                    (root / "daten").string()),
                   "/opt/kk", "1.0", "Indexdb"},
                  dialogs, pumpe, hauptthread) {
        // A question the recording dialogs report as unexpected fails the test with its text.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
        konfig.Zusatzinfosladen = false;
        session.attach_display(anzeige);
        // When the display asks for the search to be repeated, the fixture searches "*" again.
        anzeige.on_repeat_search = [this] { session.suchen("*"); };
    }
    // The error_code overload keeps clean-up from throwing when a folder is already gone.
    ~OutputTest() override {
        platform::set_copy_write_fault_for_tests({});
        session.detach_display();
        std::error_code ec;
        fs::remove_all(root, ec);
        if (!shm.empty())
            fs::remove_all(shm, ec);
    }

    search::TErgebnisliste &liste() { return session.ergebnisliste(); }
    std::string quelle(const std::string &name) const { return (root / "quelle" / name).string(); }
    std::string ziel(const std::string &name) const { return (root / "ziel" / name).string(); }
    std::string datei(const std::string &pfad, const std::string &inhalt) {
        fs::create_directories(fs::path(pfad).parent_path());
        EXPECT_TRUE(platform::write_file(pfad, inhalt));
        return pfad;
    }

    // Writes index "musik" with rows (display name, stored path) and lists every row.
    void index(const std::vector<std::pair<std::string, std::string>> &zeilen) {
        db::TDbDynGrid w("Schreiber", dialogs);
        // indexverzeichnis() is used as a prefix for musik.db and as the folder given to db_init.
        const std::string d = session.indexbestand().indexverzeichnis() + "musik.db";
        ASSERT_TRUE(w.db_createfile(d, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                                    indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(session.indexbestand().indexverzeichnis(), {"musik"}, 9));
        // An ASSERT in a void helper returns from the helper only, so the calling test runs on
        // after a failed write.
        for (const auto &[name, pfad] : zeilen)
            ASSERT_GE(w.db_addrow({name, pfad, "", ""}), 0);
        w.db_done();
        konfig.AKTUELL = "musik";
        konfig.Suchquelle = "t";
        konfig.Suchverfahren = "g";
        session.indexbestand().indexliste_fuellen(true);
        suchen();
        // Every row written must come back as a hit.
        ASSERT_EQ(liste().trefferzahl(), static_cast<std::int64_t>(zeilen.size()));
    }
    // Closes the index and searches again: what the rows hold now comes from the file.
    void suchen() {
        // Closing the session's open index makes the next search read the rows from the file
        // again.
        session.db().db_done();
        session.suchen("*");
    }
    // Compares the display text of column 0, row by row, and returns the first match; no match
    // adds a failure and gives -1.
    std::int64_t zeile_von(const std::string &name) {
        auto &g = liste().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (search::anzeigetext(g.getcell(0, r)) == name)
                return r;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    std::string pfad_von(const std::string &name) { return liste().lesedaten(0, zeile_von(name)); }
    // The path as the index file stores it.
    std::string gespeichert(const std::string &name) {
        db::dbrowdata z;
        EXPECT_TRUE(liste().lesedaten_row(zeile_von(name), z));
        // Empty when the row has fewer than two columns.
        return z.size() > 1 ? z[1] : std::string();
    }
    // Selects from the row to the same row, so exactly one row is marked.
    void markieren(const std::string &name) { liste().gridselect(zeile_von(name), zeile_von(name), false); }
    // A folder on another file system (tmpfs), or empty when /dev/shm shares the test folder's.
    fs::path fremdes_dateisystem() {
        // Named by pid only, so every test of one process uses the same folder.
        shm = fs::path("/dev/shm") / ("kk_output_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(shm, ec);
        // shm stays set even when an empty path is returned, so the destructor still removes the
        // folder.
        if (ec || platform::same_file_system(shm.string(), root.string()))
            return {};
        return shm;
    }

    fs::path root, shm;
    ui::RecordingDialogs dialogs;
    ui::RecordingDisplay anzeige;
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    app::Konfig konfig;
    session::Session session;
};

} // namespace kk::output::testhilfe
