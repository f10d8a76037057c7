/*
 * Drives Session and its RowCommands against recording dialogs and a recording display, with no
 * window. Each test gets its own scratch folder. index() writes an index "musik" through
 * TDbDynGrid, refills the index list and searches "*". zeile_von finds a hit by its display text,
 * so no test relies on row order. Deletes go to a trash under the scratch folder, set through
 * XDG_DATA_HOME, and TestStatusfenster stands in for the progress window so a test can close it
 * after a chosen number of steps. The last test covers opening an index from its search cache and
 * taking over the cells loaded in the background.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "index/index_record.h"
#include "media/file_types.h"
#include "search/ergebnisliste.h"
#include "session/row_commands.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace fs = std::filesystem;
using kk::ui::Answer;
using kk::ui::MessageKind;
using namespace kk::session;

namespace {

// A status window that is closed after `offen_fuer` progress steps.
class TestStatusfenster final : public Statusfenster, public kk::ui::StatusLog {
public:
    kk::ui::StatusLog &log() override { return *this; }
    void zeigen() override { gezeigt = true; }
    // The window is open while the step count is at most offen_fuer. With offen_fuer 2, it reports
    // closed from the third set_progress on.
    bool offen() const override { return schritte <= offen_fuer; }
    void clear(bool) override { zeilen.clear(); }
    void set_progress_max(long long) override {}
    void set_progress(long long) override { ++schritte; }
    void add_log(const std::string &msg) override { zeilen.push_back(msg); }

    std::vector<std::string> zeilen;
    bool gezeigt = false;
    int schritte = 0;
    int offen_fuer = 1000;
};

class SessionTest : public ::testing::Test {
protected:
    // Members are built in declaration order. ordner_ therefore exists before the comma expression
    // below empties and recreates it, and dialogs, pumpe, hauptthread and konfig exist before
    // session takes them. befehle comes last because it needs session. The folder name joins the
    // process id and the test name, so each test gets its own folder.
    SessionTest()
        : ordner_(fs::path(::testing::TempDir()) / ("kk_session_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          konfig(kk::app::konfig_vorgaben("")),
          session(konfig,
                  {(fs::remove_all(ordner_), fs::create_directories(ordner_ / "index"), ordner_.string()), "/opt/kk",
                   "1.0", "Indexdb"},
                  dialogs, pumpe, hauptthread) {
        // Any question the test did not prepare an answer for fails the test and names the text.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
        konfig.Zusatzinfosladen = false;
        // The trash of this test, on the file system of its files.
        ::setenv("XDG_DATA_HOME", (ordner_ / "share").c_str(), 1);
        session.attach_display(anzeige);
        // A repeat-search request from the display runs a real search over every row, so the list
        // reflects a delete and its count can be checked.
        anzeige.on_repeat_search = [this] { session.suchen("*"); };
    }
    ~SessionTest() override {
        ::unsetenv("XDG_DATA_HOME");
        // The display is detached before the folder goes. The folder is then removed with an error
        // code, so a failure there does not throw.
        session.detach_display();
        std::error_code ec;
        fs::remove_all(ordner_, ec);
    }

    std::string datei(const std::string &name) {
        const fs::path p = ordner_ / name;
        // Each file holds a single byte; only its existence matters to these tests.
        std::ofstream(p) << "x";
        return p.string();
    }
    // Writes index "musik" with one row per name (its file made in the scratch folder) and lists every row.
    void index(const std::vector<std::string> &namen) {
        kk::db::TDbDynGrid w("Schreiber", dialogs);
        const std::string d = session.indexbestand().indexverzeichnis() + "musik.db";
        ASSERT_TRUE(w.db_createfile(d, kk::indexing::index_spaltenzahl, kk::indexing::index_spalteneinstellungen(),
                                    kk::indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(session.indexbestand().indexverzeichnis(), {"musik"}, 9));
        for (const auto &n : namen)
            ASSERT_GE(w.db_addrow({n, n.starts_with("http") ? n : datei(n + ".mp3"), "", ""}), 0);
        w.db_done();
        konfig.AKTUELL = "musik";
        konfig.Suchquelle = "t";
        konfig.Suchverfahren = "g";
        // The index list is refilled so the new file is seen, then "*" lists every row. The hit
        // count must equal the number of names.
        session.indexbestand().indexliste_fuellen(true);
        session.suchen("*");
        ASSERT_EQ(session.ergebnisliste().trefferzahl(), static_cast<std::int64_t>(namen.size()));
    }
    std::int64_t zeile_von(const std::string &name) {
        auto &g = session.ergebnisliste().grid();
        // Scans the grid row by row, comparing the display text of column 0, and returns -1 when
        // no row matches.
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (kk::search::anzeigetext(g.getcell(0, r)) == name)
                return r;
        return -1;
    }

    fs::path ordner_;
    kk::ui::RecordingDialogs dialogs;
    kk::ui::RecordingDisplay anzeige;
    kk::ui::NullEventPump pumpe;
    kk::ui::DirectMainThread hauptthread;
    kk::app::Konfig konfig;
    Session session;
    RowCommands befehle{session};
};

TEST_F(SessionTest, EveryRowCommandNeedsAHitFirst) {
    // An empty list: each command says so once and does nothing else.
    TestStatusfenster fenster;
    // Four commands on an empty list give exactly four information texts, all text_keine_suche.
    // The status window is never shown and no search is repeated.
    befehle.datei_loeschen();
    befehle.markierte_loeschen(fenster);
    befehle.spieldauer_ausrechnen();
    befehle.oeffnen_mit([](const std::string &) -> std::optional<std::string> {
        ADD_FAILURE() << "no program may be asked for";
        return std::nullopt;
    });
    EXPECT_EQ(dialogs.texts_of(MessageKind::Information), std::vector<std::string>(4, kk::search::text_keine_suche));
    EXPECT_FALSE(fenster.gezeigt);
    EXPECT_EQ(anzeige.count("repeat search"), 0);
}

TEST_F(SessionTest, DeletingAFileRemovesItsEntryAndKeepsTheCursorInPlace) {
    index({"a", "b", "c"});
    const std::int64_t r = zeile_von("b");
    anzeige.row = r;

    // Answering No leaves the file and all three hits in place.
    dialogs.answer(Answer::No);
    befehle.datei_loeschen();
    EXPECT_TRUE(fs::exists(ordner_ / "b.mp3"));
    EXPECT_EQ(session.ergebnisliste().trefferzahl(), 3);

    dialogs.answer(Answer::Yes);
    befehle.datei_loeschen();
    EXPECT_FALSE(fs::exists(ordner_ / "b.mp3"));
    EXPECT_TRUE(fs::exists(ordner_ / "share" / "Trash" / "files" / "b.mp3"));
    EXPECT_EQ(zeile_von("b"), -1);
    EXPECT_EQ(session.ergebnisliste().trefferzahl(), 2);
    EXPECT_EQ(anzeige.count("repeat search"), 1);
    // With two rows left the last index is 1. A cursor on row 2 therefore moves to 1, and one on
    // row 0 or 1 stays.
    EXPECT_EQ(anzeige.selected.back(), std::min<std::int64_t>(r, 1));
    const std::string frage =
        std::string(text_loeschen_frage) + "\n\r" + (ordner_ / "b.mp3").string() + "\n\r\n\r" + text_in_papierkorb;
    // The same question is asked both times, with the path between the question and the trash
    // note.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{frage, frage}));
}

TEST_F(SessionTest, DeletingMarkedFilesLogsEachAndStopsWhenTheWindowCloses) {
    index({"a", "b", "c", "d"});
    auto &liste = session.ergebnisliste();
    for (const char *n : {"a", "c", "d"})
        liste.gridselect(zeile_von(n), zeile_von(n), false);
    TestStatusfenster fenster;
    // Closed after the row of "c": "d" stays.
    fenster.offen_fuer = static_cast<int>(std::max(zeile_von("a"), zeile_von("c"))) + 1;
    dialogs.answer(Answer::Yes);
    befehle.markierte_loeschen(fenster);

    EXPECT_TRUE(fenster.gezeigt);
    // One question covers all marked files and names no path.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(text_markierte_loeschen_frage) + "\n\r\n\r" +
                                                        text_markierte_papierkorb});
    EXPECT_FALSE(fs::exists(ordner_ / "a.mp3"));
    EXPECT_FALSE(fs::exists(ordner_ / "c.mp3"));
    EXPECT_TRUE(fs::exists(ordner_ / "b.mp3"));
    ASSERT_GE(fenster.zeilen.size(), 3u);
    EXPECT_EQ(fenster.zeilen[0], "Dateien löschen");
    // Whether d is cut off depends on its row coming after both a and c, so the cut-off checks run
    // only in that order.
    const bool d_zuletzt = zeile_von("d") > std::max(zeile_von("a"), zeile_von("c"));
    if (d_zuletzt) {
        EXPECT_TRUE(fs::exists(ordner_ / "d.mp3"));
        EXPECT_EQ(fenster.zeilen.back(), "*** Löschvorgang abgebrochen");
    }
    // However many files went, the list is searched again exactly once.
    EXPECT_EQ(anzeige.count("repeat search"), 1);
}

TEST_F(SessionTest, FolderOfAHitAndOfALink) {
    konfig.DOWNLOADDIR = "/tmp/downloads";
    index({"a", "http://example.org/x.mp3"});
    anzeige.row = zeile_von("a");
    // A file's hit gives the folder dateiverzeichnis derives from its path, a link gives
    // DOWNLOADDIR, and no selected row gives nullopt.
    EXPECT_EQ(befehle.verzeichnis_ziel(), kk::media::dateiverzeichnis((ordner_ / "a.mp3").string()));
    anzeige.row = zeile_von("http://example.org/x.mp3");
    EXPECT_EQ(befehle.verzeichnis_ziel(), "/tmp/downloads");
    anzeige.row = -1;
    EXPECT_EQ(befehle.verzeichnis_ziel(), std::nullopt);
}

TEST_F(SessionTest, OpenWithHandsTheFileToTheChosenProgram) {
    index({"a"});
    anzeige.row = 0;
    std::string gefragt;
    befehle.oeffnen_mit([&](const std::string &d) -> std::optional<std::string> {
        gefragt = d;
        return std::nullopt; // cancelled: nothing starts, nothing is said
    });
    // The chooser gets the hit's full file path. Returning nullopt starts nothing and shows
    // nothing.
    EXPECT_EQ(gefragt, (ordner_ / "a.mp3").string());
    befehle.oeffnen_mit([](const std::string &) { return std::optional<std::string>("/nicht/da/programm"); });
    // A program path that does not exist leads to exactly one warning.
    ASSERT_EQ(dialogs.texts_of(MessageKind::Warning).size(), 1u);
}

TEST_F(SessionTest, ApplySettingsPushesDerivedStateAndTellsTheDisplayOnce) {
    kk::app::Konfig neu = konfig;
    neu.zusaetzlicheaudiodateien = ".XYZ";
    neu.Zusatzinfosladen = true;
    neu.AlsEigeneSpalte = 2;
    // Earlier display calls are cleared, so only what apply_settings causes is counted.
    anzeige.calls.clear();
    session.apply_settings(neu);
    // The extension is configured in upper case and matched on a lower-case path.
    EXPECT_TRUE(kk::media::dateityp_in_liste("/m/a.xyz", kk::media::audiotypen()));
    EXPECT_TRUE(session.ergebnisliste().zusatzinfosladen);
    // AlsEigeneSpalte 2 turns on the grid's column sub mode.
    EXPECT_TRUE(session.ergebnisliste().grid().drawgrid_columnsubmode());
    EXPECT_EQ(konfig.zusaetzlicheaudiodateien, ".XYZ"); // the session's record is the program's
    EXPECT_EQ(anzeige.calls, std::vector<std::string>{"settings changed"});
}

} // namespace

TEST_F(SessionTest, AnIndexOpenedFromItsSearchCacheIsLoadedInTheBackgroundAndTakenOver) {
    index({"a", "b", "c"}); // loaded, and its search cache written
    // Closes the index and searches "b", which opens it from the search cache. The table is a
    // skeleton, yet the search already finds the one matching row.
    auto neu_oeffnen = [this] {
        session.indexbestand().index_schliessen();
        session.suchen("b");
        ASSERT_TRUE(session.db().aus_geruest());
        ASSERT_EQ(session.ergebnisliste().trefferzahl(), 1);
        EXPECT_EQ(kk::search::anzeigetext(session.ergebnisliste().grid().getcell(0, 0)), "b");
    };
    auto warten = [this] {
        // Polls every millisecond, at most 5000 times, for the background load to finish.
        for (int i = 0; i < 5000 && !session.nachladen_fertig(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(session.nachladen_fertig());
    };
    neu_oeffnen();
    ASSERT_TRUE(session.nachladen_starten());
    warten();
    // Taking over replaces the skeleton: no cell is a placeholder any more, and a search for
    // another row works.
    EXPECT_TRUE(session.nachladen_uebernehmen());
    EXPECT_FALSE(session.db().aus_geruest());
    EXPECT_FALSE(session.db().cell_is_placeholder(0, 2));
    session.suchen("c");
    ASSERT_EQ(session.ergebnisliste().trefferzahl(), 1);
    EXPECT_EQ(kk::search::anzeigetext(session.ergebnisliste().grid().getcell(0, 0)), "c");

    // A row changed before the loaded cells are taken over: the table stays as it was opened, and right.
    neu_oeffnen();
    ASSERT_TRUE(session.nachladen_starten());
    kk::db::dbrowdata z;
    ASSERT_TRUE(session.db().db_getrow(0, z));
    z[0] = "neu";
    // The row is changed after the load has started, so the loaded cells no longer match the
    // table.
    ASSERT_TRUE(session.db().db_updaterow(0, z));
    warten();
    // Take-over is refused and the table stays the skeleton, which still holds the change.
    EXPECT_FALSE(session.nachladen_uebernehmen());
    EXPECT_TRUE(session.db().aus_geruest());
    session.suchen("neu");
    ASSERT_EQ(session.ergebnisliste().trefferzahl(), 1);

    // In memory mode 0 the table opened from the cache is what a load would make: nothing is loaded.
    session.indexbestand().index_schliessen();
    session.suchen("*"); // the changed file is loaded, and the cache made anew
    konfig.indexmemmode = 0;
    neu_oeffnen();
    // With indexmemmode 0 there is nothing to load, so starting reports false.
    EXPECT_FALSE(session.nachladen_starten());
}
