/*
 * Tests how the index store finds its index folder, fills the index chooser, loads one or all
 * indexes, and writes, reads and deletes the folder configuration of an index. Each test builds a
 * fresh IndexUmgebung whose scratch data folder holds an empty "index" subfolder, and
 * index_anlegen puts small index files there. The store is then driven in the program's order:
 * indexliste_fuellen fills the chooser first, and index_laden reads the chooser's selection. The
 * recording dialogs capture every warning and question, so texts and counts are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/ini_file.h"
#include "index/index_record.h"
#include "index_test_util.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::indexing {
namespace {

using testing::IndexUmgebung;
using ui::MessageKind;

// An index file with the given display names (path = "/m/" + name).
void index_anlegen(IndexUmgebung &u, const std::string &name, const std::vector<std::string> &gruppen) {
    // A grid of its own, used only to create and fill the file, so the store's grid u.db stays
    // untouched.
    db::TDbDynGrid db("Anleger", u.dialogs);
    const std::string datei = u.bestand.indexverzeichnis() + name + ".db";
    // Four columns, matching the four fields of each row added below: display name, path, an empty
    // field and the info string.
    ASSERT_TRUE(db.db_createfile(datei, 4, index_spalteneinstellungen(), index_inhaltstyp, {}));
    ASSERT_TRUE(db.db_init(u.bestand.indexverzeichnis(), {name}, 9));
    for (const auto &g : gruppen) {
        // Seventeen empty subfields; subfield 10, counted from 1, carries the group text that
        // index_laden collects into gruppenliste.
        std::string zinf = db::createsubfieldstring(17);
        db::setsubfield(zinf, 10, g);
        // An empty gruppen list yields an index with no rows. A negative row result counts as
        // failure here.
        ASSERT_GE(db.db_addrow({name + "-" + g, "/m/" + name + g, "", zinf}), 0);
    }
    // Closed before the test goes on, so the store lists and opens a finished file.
    db.db_done();
}

TEST(Indexverzeichnis, LocalOrConfiguredFolderWithWarnings) {
    IndexUmgebung u;
    // With network loading off, the folder is the data folder's "index" subfolder with a trailing
    // slash.
    EXPECT_EQ(u.bestand.indexverzeichnis(), u.scratch.str() + "/index/");
    u.konfig.indexausnetzwerkladen = true;
    u.konfig.indexausnetzwerk = "  ";
    // A blank network path falls back to the local folder but warns about the missing path.
    EXPECT_EQ(u.bestand.indexverzeichnis(), u.scratch.str() + "/index/");
    u.konfig.indexausnetzwerk = "/nicht/da";
    // A folder that does not exist is still returned as given, with a slash appended, and warns
    // that the path is invalid.
    EXPECT_EQ(u.bestand.indexverzeichnis(), "/nicht/da/");
    EXPECT_EQ(u.bestand.indexverzeichnis(), "/nicht/da/"); // warns on every use
    // Three warnings in all: one for the blank path and one for each of the two calls with the
    // invalid path.
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Warning),
              (std::vector<std::string>{
                  "Achtung: Sie haben die lokale Indexverwaltung deaktivert aber keinen Indexpfad angegeben. Bitte "
                  "prüfen Sie die Konfiguration!",
                  "Achtung: Sie haben die lokale Indexverwaltung deaktivert aber einen ungültigen Indexpfad "
                  "angegeben. Bitte prüfen Sie die Konfiguration!",
                  "Achtung: Sie haben die lokale Indexverwaltung deaktivert aber einen ungültigen Indexpfad "
                  "angegeben. Bitte prüfen Sie die Konfiguration!"}));
    // A missing folder lists no index: the placeholder.
    u.bestand.indexliste_fuellen(false);
    EXPECT_TRUE(u.bestand.indexnamenliste.empty());
    // The placeholder is both the only item and the shown text, and indexnamenliste stays empty.
    EXPECT_EQ(u.bestand.cbindexwahl.items, (std::vector<std::string>{kein_index_eintrag}));
    EXPECT_EQ(u.bestand.cbindexwahl.text, kein_index_eintrag);
}

TEST(IndexlisteFuellen, NamesSelectionAndLastUsedIndex) {
    IndexUmgebung u;
    index_anlegen(u, "Rock", {});
    index_anlegen(u, "Äpfel", {});
    // Neither a file of another extension nor a ".DB" file with upper-case extension is created
    // through index_anlegen; the expected names show which of them are listed.
    platform::write_file(u.bestand.indexverzeichnis() + "notiz.txt", "x");
    platform::write_file(u.bestand.indexverzeichnis() + "Gross.DB", "");
    u.bestand.indexliste_fuellen(false);
    auto namen = u.bestand.indexnamenliste;
    // Sorted because the listing order is not fixed; a byte-wise sort puts the UTF-8 "Äpfel" after
    // the ASCII names.
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{"Gross", "Rock", "Äpfel"}));
    // A refill with false never picks an entry, even when indexes exist.
    EXPECT_EQ(u.bestand.cbindexwahl.itemindex, -1);

    // The setting AKTUELL selects an index that differs only in letter case, umlauts included.
    u.konfig.AKTUELL = " äPFEL ";
    // Only a refill with true applies AKTUELL; the surrounding blanks are ignored.
    u.bestand.indexliste_fuellen(true);
    EXPECT_EQ(u.bestand.cbindexwahl.text, "Äpfel");
    // A later refill keeps the selected text.
    u.bestand.indexliste_fuellen(false);
    EXPECT_EQ(u.bestand.cbindexwahl.text, "Äpfel");
}

TEST(IndexlisteFuellen, SingleIndexIsChosenWhenNoneIsRemembered) {
    IndexUmgebung u;
    index_anlegen(u, "Rock", {});
    u.bestand.indexliste_fuellen(false);
    // Only the refill with true may pick the sole index on its own.
    EXPECT_EQ(u.bestand.cbindexwahl.itemindex, -1); // a plain refill chooses nothing
    u.bestand.indexliste_fuellen(true);
    EXPECT_EQ(u.bestand.cbindexwahl.text, "Rock");
    // The chosen name is enough for index_laden(false) to open it.
    EXPECT_TRUE(u.bestand.index_laden(false));

    // A remembered index that is gone leaves the choice empty; so do two indexes.
    IndexUmgebung v;
    index_anlegen(v, "Rock", {});
    // A non-empty AKTUELL that names no file blocks the single-index choice as well.
    v.konfig.AKTUELL = "Weg";
    v.bestand.indexliste_fuellen(true);
    EXPECT_EQ(v.bestand.cbindexwahl.itemindex, -1);
    v.konfig.AKTUELL.clear();
    index_anlegen(v, "Jazz", {});
    v.bestand.indexliste_fuellen(true);
    // With two indexes and nothing remembered there is no unique candidate, so nothing is chosen.
    EXPECT_EQ(v.bestand.cbindexwahl.itemindex, -1);
}

TEST(IndexLaden, OneOrAllIndexesAndTheGroupList) {
    IndexUmgebung u;
    index_anlegen(u, "A", {"Party/Auto"});
    // Index B has two rows, one of them with an empty group text.
    index_anlegen(u, "B", {"auto / Sport", ""});
    int geleert = 0;
    // Counts how often the store clears the result grid.
    u.bestand.ergebnisgitter_leeren = [&] { ++geleert; };
    u.bestand.indexliste_fuellen(false);
    // Fails because the plain refill left itemindex at -1.
    EXPECT_FALSE(u.bestand.index_laden(false)); // nothing selected
    const auto &items = u.bestand.cbindexwahl.items;
    // Selects B by its position in the items, since the listing order is not fixed.
    u.bestand.cbindexwahl.select(static_cast<int>(std::find(items.begin(), items.end(), "B") - items.begin()));
    ASSERT_TRUE(u.bestand.index_laden(false));
    EXPECT_TRUE(u.bestand.index_offen());
    EXPECT_EQ(u.db.rowcount(), 2);
    // The group text is split at "/", each part trimmed, and the empty text of the second row adds
    // nothing.
    EXPECT_EQ(u.bestand.gruppenliste, (std::vector<std::string>{"auto", "Sport"}));

    // With true every listed index is loaded into the one grid: 1 row of A plus 2 of B.
    ASSERT_TRUE(u.bestand.index_laden(true));
    EXPECT_EQ(u.db.rowcount(), 3);
    std::set<std::string> herkunft;
    for (std::int64_t r = 0; r < u.db.rowcount(); ++r) {
        std::string name;
        std::int64_t rec = 0;
        // db_getrecinf tells for each row the index it came from; the names are lower-cased before
        // comparing.
        ASSERT_TRUE(u.db.db_getrecinf(r, name, rec));
        herkunft.insert(platform::ascii_lower(name));
    }
    EXPECT_EQ(herkunft, (std::set<std::string>{"a", "b"}));
    // The group list grows over the run.
    EXPECT_EQ(u.bestand.gruppenliste, (std::vector<std::string>{"auto", "Sport", "Party"}));
    // Three index_laden calls, the failing one included, and three clears.
    EXPECT_EQ(geleert, 3);
    u.bestand.index_schliessen();
    EXPECT_FALSE(u.bestand.index_offen());
}

TEST(Indexkonfig, WriteReadOldFormAndGaps) {
    IndexUmgebung u;
    const Rverzliste liste{{"/musik/a/", true, true, false}, {"/musik/b/", false, false, true}};
    ASSERT_TRUE(u.bestand.indexkonfig_schreiben("X", liste));
    Rverzliste gelesen;
    ASSERT_TRUE(u.bestand.indexkonfig_lesen("X", gelesen));
    // A written list reads back equal.
    EXPECT_EQ(gelesen, liste);
    // A shorter list leaves no entry of the longer one; the adaptation section stays.
    const std::string ini = u.bestand.konfigdatei("X");
    {
        auto f = app::IniFile::laden(ini);
        ASSERT_TRUE(f);
        // A foreign section is added by hand to check that rewriting keeps it.
        f->write_string("INDEXANPASSUNG", "anptyp", "1");
        ASSERT_TRUE(f->speichern(ini));
    }
    // The new folder has no trailing slash on purpose.
    ASSERT_TRUE(u.bestand.indexkonfig_schreiben("X", {{"/musik/c", true, true, true}}));
    ASSERT_TRUE(u.bestand.indexkonfig_lesen("X", gelesen));
    // Reading appends the separator, so "/musik/c" comes back as "/musik/c/".
    EXPECT_EQ(gelesen, (Rverzliste{{"/musik/c/", true, true, true}}));
    EXPECT_EQ(app::IniFile::laden(ini)->read_string("INDEXANPASSUNG", "anptyp", ""), "1");

    // The older form "!" + path means with subfolders; Verz3 after a missing Verz2 is not read.
    platform::write_file(u.bestand.indexverzeichnis() + "Alt.INI",
                         "[INDEXKONFIG]\r\nVerz1=!D:\\Musik\r\nVerz1Unterverz=0\r\nVerz3=/x\r\n");
    ASSERT_TRUE(u.bestand.indexkonfig_lesen("Alt", gelesen));
    // The Windows-style path gets a backslash appended, not a slash.
    EXPECT_EQ(gelesen, (Rverzliste{{"D:\\Musik\\", true, true, true}}));
    // A lone "!" (or one before control characters only) is no folder and ends the list, never the root.
    platform::write_file(u.bestand.indexverzeichnis() + "Kaputt.INI",
                         std::string("[INDEXKONFIG]\r\nVerz1=/musik\r\nVerz2=!\x04\r\nVerz3=/x\r\n"));
    ASSERT_TRUE(u.bestand.indexkonfig_lesen("Kaputt", gelesen));
    // Verz2 gives no folder and ends the list, so Verz3 is never read.
    EXPECT_EQ(gelesen, (Rverzliste{{"/musik/", true, true, true}}));
    EXPECT_FALSE(u.bestand.indexkonfig_lesen("Fehlt", gelesen));
    // A failed read leaves the output list empty, not holding the previous result.
    EXPECT_TRUE(gelesen.empty());
    // Reading, even failed reads, shows no dialog.
    EXPECT_TRUE(u.dialogs.entries().empty());
}

TEST(IndexLoeschen, AsksAndDeletesBothFiles) {
    IndexUmgebung u;
    index_anlegen(u, "Weg", {});
    ASSERT_TRUE(u.bestand.indexkonfig_schreiben("Weg", {{"/m/", true, true, true}}));
    const std::string frage = "Nicht im Index gespeicherte Informationen gehen dabei verloren,\n\rSie sollten vorher "
                              "ein Backup über die Indexverwaltung erstellen!\n\r\n\rWollen Sie den Index \"Weg\" "
                              "wirklich löschen?";
    // The first question is answered No.
    u.dialogs.answer(ui::Answer::No);
    // Surrounding blanks are trimmed: the question names "Weg", and answering No keeps the files.
    u.bestand.index_loeschen(" Weg ");
    EXPECT_TRUE(platform::file_exists(u.bestand.indexdatei("Weg")));
    u.dialogs.answer(ui::Answer::Yes);
    u.bestand.index_loeschen("Weg");
    // Yes removes both the index file and its configuration file.
    EXPECT_FALSE(platform::path_exists(u.bestand.indexdatei("Weg")));
    EXPECT_FALSE(platform::path_exists(u.bestand.konfigdatei("Weg")));
    // Both calls asked the same question, word for word.
    EXPECT_EQ(u.dialogs.texts(), (std::vector<std::string>{frage, frage}));
    // A blank name returns before asking, so the question count stays at two.
    u.bestand.index_loeschen("  "); // no name: no question
    EXPECT_EQ(u.dialogs.texts_of(ui::MessageKind::Question).size(), 2u);
}

} // namespace
} // namespace kk::indexing
