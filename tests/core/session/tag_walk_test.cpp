// The tag editor walk without a window: a file renamed in the editor keeps its index row, stored as the stored
// folder and the new name, and the row's subfields come from the renamed file (not the old path's stale ones).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/subfields.h"
#include "index/index_record.h"
#include "search/ergebnisliste.h"
#include "session/session.h"
#include "session/tag_walk.h"
#include "tags/advanced_tag.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace fs = std::filesystem;
using namespace kk::session;

namespace {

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
    bool anzeigen(const std::string &pfad, kk::tags::RTagEditExt &ext, const kk::tags::gruppenarray &) override {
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

TEST(TagWalk, ARenamedFileKeepsItsRowWithFreshSubfields) {
    const fs::path ordner = fs::path(::testing::TempDir()) / ("kk_tagwalk_" + std::to_string(::getpid()));
    fs::remove_all(ordner);
    fs::create_directories(ordner / "daten" / "index");
    fs::create_directories(ordner / "musik");
    const std::string lied = (ordner / "musik" / "Lied.mp3").string();
    fs::copy_file(std::string(KK_TEST_DATA) + "/tags/v23_latin1.mp3", lied);

    kk::ui::RecordingDialogs dialogs;
    dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
    kk::ui::RecordingDisplay anzeige;
    kk::ui::NullEventPump pumpe;
    kk::ui::DirectMainThread hauptthread;
    kk::app::Konfig konfig = kk::app::konfig_vorgaben("");
    konfig.Zusatzinfosladen = false;
    {
        Session s(konfig, {(ordner / "daten").string(), "/opt/kk", "1.0", "Indexdb"}, dialogs, pumpe, hauptthread);
        s.attach_display(anzeige);
        {
            kk::db::TDbDynGrid w("Schreiber", dialogs);
            const std::string d = s.indexbestand().indexverzeichnis() + "musik.db";
            ASSERT_TRUE(w.db_createfile(d, kk::indexing::index_spaltenzahl, kk::indexing::index_spalteneinstellungen(),
                                        kk::indexing::index_inhaltstyp, {}));
            ASSERT_TRUE(w.db_init(s.indexbestand().indexverzeichnis(), {"musik"}, 9));
            std::string fehler, zinf;
            kk::indexing::Tagwerte werte;
            ASSERT_TRUE(kk::indexing::zinf_und_tags_lesen(lied, false, false, fehler, zinf, werte, {}));
            ASSERT_GE(w.db_addrow({"Die Ärzte - Grüße aus Köln", lied, "", zinf}), 0);
            w.db_done();
        }
        konfig.AKTUELL = "musik";
        konfig.Suchquelle = "t";
        konfig.Suchverfahren = "g";
        s.indexbestand().indexliste_fuellen(true);
        s.suchen("*");
        ASSERT_EQ(s.ergebnisliste().trefferzahl(), 1);
        anzeige.select_row(0);

        TagWalk walk(s);
        Umbenenner fenster(dialogs);
        NullStatus status;
        walk.starten(fenster, status);
        EXPECT_EQ(fenster.aufrufe, 1);
        const std::string neu = (ordner / "musik" / "Neu.mp3").string();
        EXPECT_TRUE(fs::exists(neu));
        EXPECT_FALSE(fs::exists(lied));
        kk::db::dbrowdata row;
        ASSERT_TRUE(s.ergebnisliste().lesedaten_row(0, row));
        EXPECT_EQ(row[1], neu);
        EXPECT_EQ(kk::db::getsubfield(row[3], 9), "3");
        EXPECT_EQ(s.ergebnisliste().lesedaten(0, 0), neu);
        // The undo finds the file under its new name.
        ASSERT_TRUE(walk.rueckgaengig_moeglich());
        walk.rueckgaengig();
        kk::tags::TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(neu, false));
        EXPECT_EQ(t.v_rating(), 4);
        s.detach_display();
    }
    fs::remove_all(ordner);
}

} // namespace
