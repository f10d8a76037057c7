// The tag editor walk without a window: a file renamed in the editor keeps its index row, stored as the stored
// folder and the new name, and the row's subfields come from the renamed file (not the old path's stale ones).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/subfields.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "search/ergebnisliste.h"
#include "session/session.h"
#include "session/tag_walk.h"
#include "tags/advanced_tag.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace fs = std::filesystem;
using namespace kk::session;

namespace {

// A status window that never closes and drops every log line and progress step, so a walk always
// runs to its end.
class NullStatus final : public Statusfenster, public kk::ui::StatusLog {
public:
    kk::ui::StatusLog &log() override { return *this; }
    void zeigen() override {}
    bool offen() const override { return true; }
    void clear(bool) override {}
    void set_progress_max(long long) override {}
    void set_progress(long long) override {}
    void add_log(const std::string &) override {}
};

// The window's part, done by the editor's logic: rate 3, rename, Ok.
class Umbenenner final : public TageditorFenster {
public:
    explicit Umbenenner(kk::ui::Dialogs &d) : e(d) {}
    // Runs the editor's own steps on the file. It loads the file with the index's extras, checks
    // the rating of 4 the index holds, sets rating 3, renames the file to Neu.mp3 and confirms.
    // The editor's result is what the walk gets back.
    bool anzeigen(const std::string &pfad, kk::tags::RTagEditExt &ext, const kk::tags::gruppenarray &) override {
        // Counted so the test can check how often the walk opens the window.
        ++aufrufe;
        EXPECT_TRUE(e.laden(pfad, &ext));
        EXPECT_EQ(ext.i_wertung, 4); // the index's rating of the file
        e.wertung_an = true;
        e.wertung = 3;
        e.aendern();
        EXPECT_TRUE(e.umbenennen_in("Neu.mp3"));
        EXPECT_TRUE(e.ok());
        return e.ergebnis();
    }
    kk::tags::Tageditor e;
    int aufrufe = 0;
};

// An index of one file and a search that found it, for a walk from that hit.
struct WalkUmgebung {
    // Builds daten/index for the session and musik for the song, then copies the fixture there
    // under the given name. It indexes the song with subfields read from the file itself, so
    // column 3 of the row matches the file before the walk.
    explicit WalkUmgebung(const std::string &fixture, const std::string &name) {
        fs::remove_all(ordner);
        fs::create_directories(ordner / "daten" / "index");
        fs::create_directories(ordner / "musik");
        lied = (ordner / "musik" / name).string();
        fs::copy_file(std::string(KK_TEST_DATA) + "/" + fixture, lied);
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
        konfig.Zusatzinfosladen = false;
        // The session is made only after the folders exist, since its data folder is inside them.
        s = std::make_unique<Session>(konfig, Orte{(ordner / "daten").string(), "/opt/kk", "1.0", "Indexdb"}, dialogs,
                                      pumpe, hauptthread);
        s->attach_display(anzeige);
        {
            kk::db::TDbDynGrid w("Schreiber", dialogs);
            const std::string d = s->indexbestand().indexverzeichnis() + "musik.db";
            EXPECT_TRUE(w.db_createfile(d, kk::indexing::index_spaltenzahl, kk::indexing::index_spalteneinstellungen(),
                                        kk::indexing::index_inhaltstyp, {}));
            EXPECT_TRUE(w.db_init(s->indexbestand().indexverzeichnis(), {"musik"}, 9));
            std::string fehler, zinf;
            kk::indexing::Tagwerte werte;
            EXPECT_TRUE(kk::indexing::zinf_und_tags_lesen(lied, false, false, fehler, zinf, werte, {}));
            // Column 3 gets the subfields just read from the copied file.
            EXPECT_GE(w.db_addrow({"Die Ärzte - Grüße aus Köln", lied, "", zinf}), 0);
            w.db_done();
        }
        konfig.AKTUELL = "musik";
        konfig.Suchquelle = "t";
        konfig.Suchverfahren = "g";
        s->indexbestand().indexliste_fuellen(true);
        s->suchen("*");
        EXPECT_EQ(s->ergebnisliste().trefferzahl(), 1);
        // Row 0 is selected so the walk starts from this hit.
        anzeige.select_row(0);
    }
    ~WalkUmgebung() {
        // The session is detached and destroyed before its folder is removed.
        s->detach_display();
        s.reset();
        fs::remove_all(ordner);
    }
    // The name carries only the process id, which is why the constructor clears the folder before
    // building it.
    const fs::path ordner = fs::path(::testing::TempDir()) / ("kk_tagwalk_" + std::to_string(::getpid()));
    std::string lied;
    kk::ui::RecordingDialogs dialogs;
    kk::ui::RecordingDisplay anzeige;
    kk::ui::NullEventPump pumpe;
    kk::ui::DirectMainThread hauptthread;
    kk::app::Konfig konfig = kk::app::konfig_vorgaben("");
    std::unique_ptr<Session> s;
};

TEST(TagWalk, ARenamedFileKeepsItsRowWithFreshSubfields) {
    WalkUmgebung u("tags/v23_latin1.mp3", "Lied.mp3");
    TagWalk walk(*u.s);
    Umbenenner fenster(u.dialogs);
    NullStatus status;
    walk.starten(fenster, status);
    // There is exactly one hit, and the window opened exactly once.
    EXPECT_EQ(fenster.aufrufe, 1);
    const std::string neu = (u.ordner / "musik" / "Neu.mp3").string();
    // The rename moved the file: the new name exists and the old one is gone.
    EXPECT_TRUE(fs::exists(neu));
    EXPECT_FALSE(fs::exists(u.lied));
    kk::db::dbrowdata row;
    ASSERT_TRUE(u.s->ergebnisliste().lesedaten_row(0, row));
    // The index row keeps its place but now holds the new path. Subfield 9 holds the new rating,
    // 3, read from the renamed file.
    EXPECT_EQ(row[1], neu);
    EXPECT_EQ(kk::db::getsubfield(row[3], 9), "3");
    // The result list's own read of column 0 also gives the new path.
    EXPECT_EQ(u.s->ergebnisliste().lesedaten(0, 0), neu);
    // The undo finds the file under its new name.
    ASSERT_TRUE(walk.rueckgaengig_moeglich());
    walk.rueckgaengig();
    kk::tags::TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(neu, false));
    // After undo, the renamed file again holds rating 4.
    EXPECT_EQ(t.v_rating(), 4);
    EXPECT_EQ(u.dialogs.last_text(), "1 Datei(en) zurückgesetzt");
}

// The window's part: a new title, no more covers, Ok.
class Leerer final : public TageditorFenster {
public:
    explicit Leerer(kk::ui::Dialogs &d) : e(d) {}
    // Sets a new title, removes every cover and confirms; ok records whether the editor accepted.
    bool anzeigen(const std::string &pfad, kk::tags::RTagEditExt &ext, const kk::tags::gruppenarray &) override {
        EXPECT_TRUE(e.laden(pfad, &ext));
        e.erweitert.Title = "Anders";
        e.covers_loeschen();
        e.aendern();
        ok = e.ok();
        return e.ergebnis();
    }
    kk::tags::Tageditor e;
    bool ok = false;
};

TEST(TagWalk, TheUndoPutsBackTheWholeTagAndOnlyCountsWhatReadsBack) {
    WalkUmgebung u("tags/v23_latin1.mp3", "Lied.mp3");
    kk::tags::TAdvancedTag vorher;
    // The fixture must start with covers, or the cover check after undo would prove nothing.
    ASSERT_TRUE(vorher.loadfromfile(u.lied, true));
    ASSERT_FALSE(vorher.Covers().empty());
    TagWalk walk(*u.s);
    Leerer fenster(u.dialogs);
    NullStatus status;
    walk.starten(fenster, status);
    ASSERT_TRUE(fenster.ok);
    // The undo must bring back both the title and the removed covers, so the whole tag is restored
    // and not only the changed fields.
    walk.rueckgaengig();
    EXPECT_EQ(u.dialogs.last_text(), "1 Datei(en) zurückgesetzt");
    kk::tags::TAdvancedTag nachher;
    ASSERT_TRUE(nachher.loadfromfile(u.lied, true));
    EXPECT_EQ(nachher.supportedtags(), vorher.supportedtags());
    EXPECT_EQ(nachher.Covers(), vorher.Covers());
}

TEST(TagWalk, AFileTheProgramCannotWriteLeavesNothingToUndo) {
    WalkUmgebung u("tags_formats/mutagen.m4a", "Lied.m4a");
    // Holds the file's bytes before the walk, or an empty string if it cannot be read.
    const std::string bytes = kk::platform::read_file(u.lied).value_or("");
    TagWalk walk(*u.s);
    Leerer fenster(u.dialogs);
    NullStatus status;
    walk.starten(fenster, status);
    // Nothing was written, so there is nothing to undo and the file is unchanged byte for byte.
    EXPECT_FALSE(walk.rueckgaengig_moeglich());
    EXPECT_EQ(kk::platform::read_file(u.lied).value_or(""), bytes);
}

} // namespace
