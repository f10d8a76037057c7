// The album search: a table of cases per mode, the table against the row-by-row reference on
// generated rows (also after rows change, come and go), history, the list's commands and the "Stöbern" rules.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "../search/search_test_util.h"
#include "albums/albensuche.h"

using namespace kk::albums;
using kk::search::testing::SuchUmgebung;
using kk::search::testing::Zeile;
using kk::search::testing::zinf;
using kk::ui::MessageKind;

namespace {

// Eleven index rows: display name, path and subfield text, with subfield 1 used as the tag album
// by every case below. The numbers in the comments are the index rows the cases expect. Paths mix
// Windows, UNC and POSIX forms and bare file names; rows 7 and 8 have no tag album, and rows 8 and
// 10 have no folder that could name an album.
const std::vector<Zeile> &beispielzeilen() {
    static const std::vector<Zeile> z = {
        /* 0 */ {"Queen - Bohemian Rhapsody", "D:\\Musik\\Queen\\A Night at the Opera\\01.mp3",
                 zinf({{1, "A Night at the Opera"}, {2, "05:55"}})},
        /* 1 */
        {"Queen - Love of My Life", "D:\\Musik\\Queen\\A Night at the Opera\\02.mp3",
         zinf({{1, "A Night at the Opera"}})},
        /* 2 */ {"Various - Best 1", "D:\\Musik\\Best Of\\CD2\\01.mp3", zinf({{1, "Best of"}})},
        /* 3 */ {"Various - Best 2", "/home/u/Musik/Best Of/Disc 1/01.mp3", zinf({{1, "Best Of"}})},
        /* 4 */ {"Abba - Waterloo", "/home/u/Musik/Abba/Gold/01.mp3", zinf({{1, "Abba"}})},
        /* 5 */ {"ABBA - SOS", "/home/u/Musik/ABBA/Gold/02.mp3", zinf({{1, "ABBA"}})},
        /* 6 */
        {"Die Ärzte - Schrei nach Liebe", "/home/u/Musik/Die Ärzte/Die Bestie in Menschengestalt/01.mp3",
         zinf({{1, "  Die Bestie in Menschengestalt  "}})},
        /* 7 */ {"Queen - Don't Stop Me Now", "\\\\nas\\musik\\Live Killers\\03.mp3", zinf({})},
        /* 8 */ {"queenie - intro", "song.mp3", zinf({})},
        /* 9 */ {"Übermut - Öl", "/m/Öl/x.mp3", zinf({{1, "Öl und Ärger"}})},
        // Folding of the display name: a-z and ä ö ü only; neighbours of the letters stay.
        /* 10 */ {"abcdefghijklmnopqrstuvwxyz`{ äöüß é", "x.mp3", zinf({{1, "Sonder"}})},
    };
    return z;
}

// One case: a mode letter, a search word and the expected list, each entry an album name, the
// number of rows it collects and its first index row.
struct Fall {
    char modus;
    const char *wort;
    std::vector<Albumzeile> alben;
};

// Every expected list is in code-unit name order (ABBA before Abba, Öl last), whatever the row
// counts. For example, v "best" merges rows 2 and 3 under "Best Of" with 2 rows because their disc
// folders CD2 and Disc 1 have that same parent. l "gold" lists Gold with rows 4 and 5, whose tag
// albums Abba and ABBA do not match. The words "@" and "[" must find nothing: a fold that shifted
// ` and { by the case distance would turn them into those two characters.
const Fall faelle[] = {
    // "t": tag albums holding BEST in any case, under their stored text; Best Of and Best of are two albums.
    {'t', "best", {{"Best Of", 1, 3}, {"Best of", 1, 2}, {"Die Bestie in Menschengestalt", 1, 6}}},
    // The word is not trimmed: " best" must follow a blank inside the trimmed name.
    {'t', " best", {{"Die Bestie in Menschengestalt", 1, 6}}},
    {'t', "abba", {{"ABBA", 1, 5}, {"Abba", 1, 4}}},
    {'t', "ä", {{"Öl und Ärger", 1, 9}}},
    {'t', "gold", {}},
    {'t',
     "*",
     {{"A Night at the Opera", 2, 0},
      {"ABBA", 1, 5},
      {"Abba", 1, 4},
      {"Best Of", 1, 3},
      {"Best of", 1, 2},
      {"Die Bestie in Menschengestalt", 1, 6},
      {"Sonder", 1, 10},
      {"Öl und Ärger", 1, 9}}},
    // "v": the disc folder's parent (Windows and POSIX paths alike).
    {'v', "best", {{"Best Of", 2, 2}, {"Die Bestie in Menschengestalt", 1, 6}}},
    {'v', "ärzte", {}},
    {'v', "KILLERS", {{"Live Killers", 1, 7}}},
    {'v',
     "*",
     {{"A Night at the Opera", 2, 0},
      {"Best Of", 2, 2},
      {"Die Bestie in Menschengestalt", 1, 6},
      {"Gold", 2, 4},
      {"Live Killers", 1, 7},
      {"Öl", 1, 9}}},
    // "l": the tag album first; a row whose tag album does not match counts under a matching folder.
    {'l', "gold", {{"Gold", 2, 4}}},
    {'l', "best", {{"Best Of", 1, 3}, {"Best of", 1, 2}, {"Die Bestie in Menschengestalt", 1, 6}}},
    {'l', "opera", {{"A Night at the Opera", 2, 0}}},
    {'l', "öl", {{"Öl und Ärger", 1, 9}}},
    {'l',
     "*",
     {{"A Night at the Opera", 2, 0},
      {"ABBA", 1, 5},
      {"Abba", 1, 4},
      {"Best Of", 1, 3},
      {"Best of", 1, 2},
      {"Die Bestie in Menschengestalt", 1, 6},
      {"Live Killers", 1, 7},
      {"Sonder", 1, 10},
      {"Öl und Ärger", 1, 9}}},
    // "a": display names; the tag album, else the folder album; a row without either is never listed.
    {'a', "queen", {{"A Night at the Opera", 2, 0}, {"Live Killers", 1, 7}}},
    {'a', "ÄRZTE", {{"Die Bestie in Menschengestalt", 1, 6}}},
    {'a', "intro", {}},
    {'a',
     "*",
     {{"A Night at the Opera", 2, 0},
      {"ABBA", 1, 5},
      {"Abba", 1, 4},
      {"Best Of", 1, 3},
      {"Best of", 1, 2},
      {"Die Bestie in Menschengestalt", 1, 6},
      {"Live Killers", 1, 7},
      {"Sonder", 1, 10},
      {"Öl und Ärger", 1, 9}}},
    {'a', "zzz", {}},
    {'a', "xyz`{", {{"Sonder", 1, 10}}},
    {'a', "@", {}},
    {'a', "[", {}},
    {'a', "äöüß", {{"Sonder", 1, 10}}},
    {'a', "é", {{"Sonder", 1, 10}}},
    {'a', "É", {}},
    {'t', "sonder", {{"Sonder", 1, 10}}},
    {'v', "sonder", {}},
};

// Reads the grid back as Albumzeile values and skips rows with an empty name, so the single empty
// row of an empty result becomes an empty list; columns 1 and 2 must hold decimal numbers, or
// stoll throws.
std::vector<Albumzeile> aus_grid(const kk::db::TdynGrid &g) {
    std::vector<Albumzeile> out;
    for (std::int64_t r = 0; r < g.rowcount(); ++r) {
        if (g.getcell(0, r).empty())
            continue;
        out.push_back({g.getcell(0, r), std::stoll(g.getcell(1, r)), std::stoll(g.getcell(2, r))});
    }
    return out;
}

// Turns a list into one string, so that a mismatch shows both lists whole in the failure message.
std::string text_von(const std::vector<Albumzeile> &a) {
    std::string s;
    for (const auto &z : a)
        s += "[" + z.name + "|" + std::to_string(z.anzahl) + "|" + std::to_string(z.indexzeile) + "]";
    return s;
}

class Alben : public ::testing::Test {
protected:
    void SetUp() override {
        // The history starts as suchbegriff_anzahl empty entries; the history tests rely on this
        // size staying fixed.
        u.konfig.FSuchbegriffListeAlb.assign(kk::app::suchbegriff_anzahl, "");
        u.index_schreiben("Musik", beispielzeilen());
        u.oeffnen({"Musik"});
    }
    SuchUmgebung u;
    // Declared after u, so u and all the members it passes in are constructed before the search
    // object takes them.
    TAlbensuche s{u.bestand, u.liste, u.konfig, u.anpassung, u.dialogs};
};

} // namespace

TEST_F(Alben, CasesPerMode) {
    for (const auto &f : faelle) {
        SCOPED_TRACE(std::string(1, f.modus) + " \"" + f.wort + "\"");
        s.modus_setzen(f.modus);
        const std::string label = s.Albensuche(f.wort);
        EXPECT_EQ(text_von(aus_grid(s.grid())), text_von(f.alben));
        // The label depends only on the number of albums found, so it is compared with anzahl_text
        // of the expected size.
        EXPECT_EQ(label, anzahl_text(static_cast<std::int64_t>(f.alben.size())));
        // The reference gives the same.
        EXPECT_EQ(text_von(albensuche_referenz(u.db, f.modus, f.wort)), text_von(f.alben));
        // An empty result is one empty row.
        if (f.alben.empty()) {
            EXPECT_EQ(s.grid().rowcount(), 1);
            EXPECT_TRUE(s.liste_leer());
        }
    }
    // None of the cases, including those that find nothing, raises a dialog.
    EXPECT_TRUE(u.dialogs.texts().empty());
}

TEST_F(Alben, ListLayoutAndLabel) {
    EXPECT_EQ(s.grid().colcount(), 3);
    EXPECT_EQ(s.grid().invisiblecols(), 1);
    // Before any search, the label already shows zero albums.
    EXPECT_EQ(s.count_label(), "=> 0 Alben");
    s.modus_setzen('t');
    // A non-zero count ends in a blank that the zero form lacks; the first row holds name, count
    // and index row as text.
    EXPECT_EQ(s.Albensuche("best"), "=> 3 Alben ");
    EXPECT_EQ(s.grid().getcell(0, 0), "Best Of");
    EXPECT_EQ(s.grid().getcell(1, 0), "1");
    EXPECT_EQ(s.grid().getcell(2, 0), "3");
    EXPECT_EQ(s.Albensuche("nichts da"), "=> 0 Alben");
    EXPECT_EQ(s.count_label(), "=> 0 Alben");
}

TEST_F(Alben, ThreeAndOneFilesListTheBiggerAlbumFirstByName) {
    u.index_schreiben("XY", {{"1", "/a/X/1.mp3", zinf({{1, "X"}})},
                             {"2", "/a/Y/1.mp3", zinf({{1, "Y"}})},
                             {"3", "/a/X/2.mp3", zinf({{1, "X"}})},
                             {"4", "/a/X/3.mp3", zinf({{1, "X"}})}});
    u.oeffnen({"XY"});
    s.modus_setzen('t');
    s.Albensuche("*");
    // X collects rows 0, 2 and 3 and keeps row 0 as its index row; Y has row 1 only.
    EXPECT_EQ(text_von(aus_grid(s.grid())), text_von({{"X", 3, 0}, {"Y", 1, 1}}));
}

TEST_F(Alben, ModeComesFromAndGoesToTheSettings) {
    u.konfig.Suchalbum = "v";
    EXPECT_EQ(s.modus(), 'v');
    u.konfig.Suchalbum = "";
    // An empty or unknown stored mode falls back to 't'.
    EXPECT_EQ(s.modus(), 't');
    u.konfig.Suchalbum = "q";
    EXPECT_EQ(s.modus(), 't');
    s.modus_setzen('a');
    EXPECT_EQ(u.konfig.Suchalbum, "a");
    // An unknown letter is ignored and leaves the stored mode at "a".
    s.modus_setzen('x');
    EXPECT_EQ(u.konfig.Suchalbum, "a");
    ASSERT_EQ(albenmodi().size(), 4u);
    EXPECT_STREQ(albenmodi()[0].caption, "Album");
    EXPECT_STREQ(albenmodi()[2].klick_log, "Albenexplorer.check_Auto_Mouseup");
    EXPECT_STREQ(albenmodi()[3].hint, "Einzugebender Suchbegriff bezeiht sich auf den Titel und Artist");
}

TEST_F(Alben, HistoryKeepsOneEntryAtTheFrontAndNeverAnEmptyOne) {
    s.Albensuche("best");
    s.Albensuche("abba");
    s.Albensuche("best");
    auto &h = u.konfig.FSuchbegriffListeAlb;
    // The history keeps its fixed length of 50: a repeated word moves to the front instead of
    // being added a second time.
    ASSERT_EQ(h.size(), 50u);
    EXPECT_EQ(h[0], "best");
    EXPECT_EQ(h[1], "abba");
    EXPECT_EQ(std::count(h.begin(), h.end(), "best"), 1);
    // The search box shows only the non-empty entries, newest first.
    EXPECT_EQ(s.suchbegriffbox_eintraege(), (std::vector<std::string>{"best", "abba"}));
    // A radio click on an empty box: the list is emptied, the history stays as it was.
    const auto vorher = h;
    EXPECT_EQ(s.Albensuche(""), "=> 0 Alben");
    EXPECT_EQ(s.Albensuche("   "), "=> 0 Alben"); // searched (a blank word), never remembered
    EXPECT_EQ(h, vorher);
    EXPECT_TRUE(s.liste_leer());
    // The full history drops its oldest entry.
    for (int i = 0; i < 60; ++i)
        s.Albensuche("w" + std::to_string(i));
    // Sixty new words push out best, abba and w0 to w9, leaving w59 at position 0 down to w10 at
    // position 49.
    EXPECT_EQ(h.size(), 50u);
    EXPECT_EQ(h[0], "w59");
    EXPECT_EQ(h[49], "w10");
}

TEST_F(Alben, EmptyTextStopsBeforeTheIndexIsTouched) {
    int pausen = 0;
    // The hook returns a handle that pauses the reader for as long as it lives; an empty search
    // must return before calling it.
    s.lesepause = [&] {
        ++pausen;
        return std::shared_ptr<void>();
    };
    s.Albensuche("");
    EXPECT_EQ(pausen, 0);
    EXPECT_TRUE(u.anzeige.calls.empty());
}

TEST_F(Alben, PausesTheReaderWhileItReadsAndShowsBusy) {
    int pausen = 0, freigaben = 0;
    s.lesepause = [&] {
        ++pausen;
        // The deleter counts the release of the handle; one pause and one release show the pause
        // lasts only for the search.
        return std::shared_ptr<void>(nullptr, [&](void *) { ++freigaben; });
    };
    s.Albensuche("best");
    EXPECT_EQ(pausen, 1);
    EXPECT_EQ(freigaben, 1);
    // The busy display is switched on and off exactly once around the search.
    EXPECT_EQ(u.anzeige.calls, (std::vector<std::string>{"busy on", "busy off"}));
    EXPECT_GE(u.anzeige.busy_steps, 0);
}

TEST_F(Alben, LoadsTheChosenIndexWhenNoneIsOpen) {
    // With no index open, the search loads the entry chosen in cbindexwahl, here entry 0, before
    // it searches.
    u.db.db_done();
    u.bestand.indexliste_fuellen(false);
    u.bestand.cbindexwahl.select(0);
    s.modus_setzen('t');
    EXPECT_EQ(s.Albensuche("abba"), "=> 2 Alben ");
    EXPECT_TRUE(u.bestand.index_offen());
}

TEST_F(Alben, NoIndexWarnsAndEmptiesTheLists) {
    s.Albensuche("best");
    ASSERT_FALSE(s.liste_leer());
    u.db.db_done();
    // The chooser holds only the no-index entry, so there is nothing to load.
    u.bestand.cbindexwahl.items = {kk::indexing::kein_index_eintrag};
    u.bestand.cbindexwahl.select(0);
    bool geleert = false;
    u.bestand.ergebnisgitter_leeren = [&] { geleert = true; };
    EXPECT_EQ(s.Albensuche("best"), "=> 0 Alben");
    EXPECT_TRUE(geleert);
    EXPECT_TRUE(s.liste_leer());
    EXPECT_FALSE(u.bestand.index_offen());
    // The old result is cleared, the result grid is emptied through its hook, and one warning is
    // shown.
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Warning), std::vector<std::string>{"Kein Index geladen!"});
    // The please-wait panel is off before the warning shows.
    EXPECT_EQ(u.anzeige.calls.back(), "busy off");
}

// A table built once stays current until a column it reads changes: the path, the subfields and,
// for mode a only, the display name.
TEST_F(Alben, TableIsRemadeOnlyWhenItsColumnsChange) {
    Albentabelle t;
    t.aktualisieren(u.db);
    EXPECT_TRUE(t.aktuell(u.db));
    EXPECT_EQ(t.zeilen(), 11);
    // Column 2 is not read by the table, so changing it leaves the table current.
    u.db.setcell(2, 0, "frei");
    EXPECT_TRUE(t.aktuell(u.db));
    // Column 3 holds the subfields; row 4's tag album becomes "Abba Gold", so the table is out of
    // date until it is refreshed.
    u.db.setcell(3, 4, zinf({{1, "Abba Gold"}}));
    EXPECT_FALSE(t.aktuell(u.db));
    t.aktualisieren(u.db);
    EXPECT_EQ(text_von(t.suchen('t', "abba")), text_von({{"ABBA", 1, 5}, {"Abba Gold", 1, 4}}));
    // A new path changes row 5's folder album, which v mode then finds as Platin.
    u.db.setcell(1, 5, "/x/Platin/02.mp3");
    EXPECT_FALSE(t.aktuell(u.db));
    t.aktualisieren(u.db);
    EXPECT_EQ(text_von(t.suchen('v', "platin")), text_von({{"Platin", 1, 5}}));
    // The display names count for mode "a" only; without them mode "a" finds nothing.
    u.db.setcell(0, 5, "Platinum Hit");
    EXPECT_TRUE(t.aktuell(u.db));
    EXPECT_TRUE(t.aktuell(u.db, 't'));
    // The table was built without display names, so a change in column 0 makes it out of date for
    // mode a only, even after a refresh for t.
    EXPECT_FALSE(t.aktuell(u.db, 'a'));
    t.aktualisieren(u.db, 't');
    EXPECT_FALSE(t.aktuell(u.db, 'a'));
    t.aktualisieren(u.db, 'a');
    EXPECT_TRUE(t.aktuell(u.db, 'a'));
    // Row 5's display name now contains Platinum, and in mode a the row is counted under its tag
    // album ABBA.
    EXPECT_EQ(text_von(t.suchen('a', "platinum")), text_von({{"ABBA", 1, 5}}));
    Albentabelle ohne;
    ohne.aktualisieren(u.db, 'v');
    EXPECT_TRUE(ohne.suchen('a', "*").empty());
    // Built for v, the table still gives the 8 tag albums of the t "*" case, but nothing in mode
    // a.
    EXPECT_EQ(ohne.suchen('t', "*").size(), 8u);
    // Through the search object: the change shows without anything else.
    u.db.setcell(3, 9, zinf({{1, "Neu"}}));
    s.modus_setzen('t');
    s.Albensuche("neu");
    EXPECT_EQ(text_von(aus_grid(s.grid())), text_von({{"Neu", 1, 9}}));
}

TEST_F(Alben, RemovedRowsAreNeverListedAndTheirNumbersDoNothing) {
    s.modus_setzen('t');
    s.Albensuche("abba");
    // Row 4 (Abba) is the second entry of the t "abba" list.
    ASSERT_EQ(s.indexzeile(1), std::optional<std::int64_t>(4));
    u.db.set_sync_policy(kk::db::SyncPolicy::Batched);
    ASSERT_TRUE(u.db.db_delrow(4));
    // Once row 4 is deleted, every accessor for that list entry returns nullopt instead of
    // pointing at a removed row, and shows no dialog.
    EXPECT_EQ(s.indexzeile(1), std::nullopt);
    EXPECT_EQ(s.dateipfad(1), std::nullopt);
    EXPECT_EQ(s.ordner(1), std::nullopt);
    EXPECT_EQ(s.cover(1), std::nullopt);
    EXPECT_TRUE(u.dialogs.texts().empty());
    s.Albensuche("abba");
    // ABBA keeps index row 5, so deleting a row does not renumber the rows after it.
    EXPECT_EQ(text_von(aus_grid(s.grid())), text_von({{"ABBA", 1, 5}}));
    for (char m : {'t', 'v', 'l', 'a'}) {
        s.modus_setzen(m);
        s.Albensuche("*");
        EXPECT_EQ(text_von(aus_grid(s.grid())), text_von(albensuche_referenz(u.db, m, "*")));
        for (const auto &z : aus_grid(s.grid()))
            EXPECT_NE(z.indexzeile, 4);
    }
}

TEST_F(Alben, HiddenRowNumbersOutsideTheIndexDoNothing) {
    s.modus_setzen('t');
    s.Albensuche("abba");
    auto &g = s.grid();
    // The hidden column holds the index row as text; empty, non-decimal, negative or fractional
    // text, 11 (the row count, so one past the last row) and a huge number are all rejected.
    for (const char *falsch : {"", "abc", "12x", "-1", "11", "999999999999", " ", "0x1", "1.5"}) {
        g.setcell(2, 0, falsch);
        EXPECT_EQ(s.indexzeile(0), std::nullopt) << falsch;
        EXPECT_EQ(s.ordner(0), std::nullopt);
        EXPECT_FALSE(s.ordner_oeffnen(0));
    }
    g.setcell(2, 0, "9");
    // A plain decimal inside the index is accepted, even if it is not the row the list entry came
    // from.
    EXPECT_EQ(s.indexzeile(0), std::optional<std::int64_t>(9));
    // Rows outside the list and an empty album name: nothing.
    EXPECT_EQ(s.albumname(-1), "");
    EXPECT_EQ(s.albumname(5), "");
    EXPECT_EQ(s.indexzeile(5), std::nullopt);
    g.setcell(0, 0, "");
    // A list entry with an empty name has no index row either.
    EXPECT_EQ(s.indexzeile(0), std::nullopt);
    EXPECT_TRUE(u.dialogs.texts().empty());
}

TEST_F(Alben, FolderOfAnAlbum) {
    s.modus_setzen('v');
    s.Albensuche("best");
    EXPECT_EQ(s.albumname(0), "Best Of");
    EXPECT_EQ(s.dateipfad(0), std::optional<std::string>("D:\\Musik\\Best Of\\CD2\\01.mp3"));
    // The folder is the album's first file path without its file name, keeping the path's own
    // separator: backslashes for row 2, slashes for row 6.
    EXPECT_EQ(s.ordner(0), std::optional<std::string>("D:\\Musik\\Best Of\\CD2"));
    EXPECT_EQ(s.ordner(1), std::optional<std::string>("/home/u/Musik/Die Ärzte/Die Bestie in Menschengestalt"));
}

TEST_F(Alben, FolderOfAWebIndexIsTheDownloadFolder) {
    u.index_schreiben("Web", {{"Web 1", "http://server/musik/Netz/01.mp3", zinf({{1, "Netz"}})}});
    u.oeffnen({"Web"});
    u.konfig.DOWNLOADDIR = "/home/u/Downloads/";
    s.Albensuche("netz");
    // For a row whose path is an http URL, the folder is the configured DOWNLOADDIR instead of a
    // part of the URL.
    EXPECT_EQ(s.ordner(0), std::optional<std::string>("/home/u/Downloads/"));
}

TEST_F(Alben, CoverOrItsMessage) {
    namespace fs = std::filesystem;
    const fs::path musik = fs::path(u.ordner()) / "musik";
    fs::create_directories(musik / "Mit Cover");
    fs::create_directories(musik / "Ohne Cover");
    // Only the "Mit Cover" folder gets a folder.jpg; the other folder stays empty.
    std::ofstream(musik / "Mit Cover" / "folder.jpg") << "JPEG";
    u.index_schreiben("Cover", {{"a", (musik / "Mit Cover" / "01.mp3").string(), zinf({{1, "Mit"}})},
                                {"b", (musik / "Ohne Cover" / "01.mp3").string(), zinf({{1, "Ohne"}})}});
    u.oeffnen({"Cover"});
    s.modus_setzen('t');
    s.Albensuche("*");
    // "Mit" sorts before "Ohne", so the album with the cover is at position 0.
    ASSERT_EQ(s.albumname(0), "Mit");
    EXPECT_EQ(s.cover(0), std::optional<std::string>((musik / "Mit Cover" / "folder.jpg").string()));
    EXPECT_EQ(s.coverdatei(0), (musik / "Mit Cover" / "folder.jpg").string());
    EXPECT_TRUE(u.dialogs.texts().empty());
    EXPECT_EQ(s.cover(1), std::nullopt);
    EXPECT_EQ(s.coverdatei(1), "");
    // For the album without a cover, the two calls together leave exactly one information, naming
    // the folder that was searched.
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
              std::vector<std::string>{"Im Ordner " + (musik / "Ohne Cover").string() + " liegt kein Cover!"});
}

TEST_F(Alben, StoebernAsksLoadsAllAndOpensOverAllRows) {
    s.modus_setzen('t');
    // An empty list, answered No: nothing.
    u.dialogs.answer(kk::ui::Answer::No);
    // An empty list asks the question first; answered No, stoebern returns false and leaves the
    // list empty.
    EXPECT_FALSE(s.stoebern());
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Question), std::vector<std::string>{std::string(stoebern_frage)});
    EXPECT_TRUE(s.liste_leer());
    // Yes runs "Alle".
    u.dialogs.answer(kk::ui::Answer::Yes);
    bool alle = false;
    // Answered Yes, the callback given to stoebern is run in place of the default "Alle"; here it
    // performs the "*" search.
    EXPECT_TRUE(s.stoebern([&] {
        alle = true;
        s.Albensuche("*");
    }));
    EXPECT_TRUE(alle);
    // The eight t-mode albums of the sample rows are listed.
    EXPECT_EQ(s.grid().rowcount(), 8);
    // A filled list opens without a question.
    u.dialogs.clear();
    // With a filled list, stoebern returns true without asking.
    EXPECT_TRUE(s.stoebern());
    EXPECT_TRUE(u.dialogs.texts().empty());
}

TEST_F(Alben, StoebernWithoutAnyAlbum) {
    u.index_schreiben("Leer", {{"x", "x.mp3", zinf({})}});
    u.oeffnen({"Leer"});
    u.dialogs.answer(kk::ui::Answer::Yes);
    // Answered Yes without a callback, the default runs a "*" search, which is remembered in the
    // history; since it finds no album, stoebern reports this and returns false.
    EXPECT_FALSE(s.stoebern());
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
              std::vector<std::string>{"Keine Alben in der Liste, bitte führen Sie die Suche manuell aus!"});
    EXPECT_EQ(u.konfig.FSuchbegriffListeAlb[0], "*");
}

TEST_F(Alben, CellsNotInMemoryAreReadFromTheFile) {
    for (int modus : {0, 5}) {
        // The index is opened in each of the two modes, and a fresh table must give each case's
        // expected list from either one.
        u.oeffnen({"Musik"}, modus);
        for (const auto &f : faelle) {
            Albentabelle t;
            t.aktualisieren(u.db);
            EXPECT_EQ(text_von(t.suchen(f.modus, f.wort)), text_von(f.alben)) << modus << f.modus << f.wort;
        }
    }
}

TEST(Utf16Vergleich, OrdersByCodeUnits) {
    // Upper-case B comes before lower-case b; "Zorn" comes before "Ärger" because Ä lies above all
    // ASCII letters.
    EXPECT_LT(utf16_vergleich("ABBA", "Abba"), 0);
    EXPECT_LT(utf16_vergleich("Abba", "Abbas"), 0);
    EXPECT_EQ(utf16_vergleich("Ärger", "Ärger"), 0);
    EXPECT_LT(utf16_vergleich("Zorn", "Ärger"), 0);
    // U+1D11E (a surrogate pair) sorts before U+FB01 in UTF-16, after it by code point.
    EXPECT_LT(utf16_vergleich("\xF0\x9D\x84\x9E", "\xEF\xAC\x81"), 0);
    EXPECT_GT(utf16_vergleich("\xEF\xAC\x81", "\xF0\x9D\x84\x9E"), 0);
    // ... but after U+D7FF and everything below.
    EXPECT_GT(utf16_vergleich("\xF0\x9D\x84\x9E", "\xED\x9F\xBF"), 0);
    EXPECT_LT(utf16_vergleich("\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9F"), 0);
    // Broken bytes: a total order consistent with equality.
    EXPECT_NE(utf16_vergleich("a\xFF", "a\xFE"), 0);
    EXPECT_EQ(utf16_vergleich("a\xFF", "a\xFF"), 0);
    EXPECT_EQ(utf16_vergleich("", ""), 0);
    EXPECT_LT(utf16_vergleich("", "a"), 0);
}

TEST(Grossbuchstaben, FastFoldEqualsThePlainOne) {
    // Every byte next to every interesting byte, at every offset of an eight-byte word, and random texts.
    const std::string besondere = "aAzZ`{@[\xC3\xA4\xB6\xBC\x84\x96\x9C\xC2\xE2\xF0 ";
    // Prefixes of 0 to 9 'q' bytes move each triple across every offset of an eight-byte word.
    for (std::size_t vor = 0; vor < 10; ++vor)
        for (char x : besondere)
            for (char y : besondere)
                for (char z : besondere) {
                    const std::string t = std::string(vor, 'q') + x + y + z + "ende text";
                    ASSERT_EQ(grossbuchstaben_schnell(t), kk::media::grossbuchstaben(t)) << t;
                }
    // A fixed seed makes a failing random text reproducible.
    std::mt19937 rng(7);
    for (int k = 0; k < 20000; ++k) {
        std::string t(rng() % 40, ' ');
        for (char &c : t) {
            const unsigned r = rng() % 10;
            // About 40 percent lower-case letters, 30 percent bytes from the special set and 30
            // percent arbitrary bytes, including invalid UTF-8.
            c = r < 4   ? static_cast<char>('a' + rng() % 26)
                : r < 7 ? besondere[rng() % besondere.size()]
                        : static_cast<char>(rng() % 256);
        }
        ASSERT_EQ(grossbuchstaben_schnell(t), kk::media::grossbuchstaben(t));
    }
    EXPECT_EQ(grossbuchstaben_schnell("Märchen über Ärzte, schön!"), "MÄRCHEN ÜBER ÄRZTE, SCHÖN!");
}

TEST(AnzahlText, Forms) {
    EXPECT_EQ(anzahl_text(0), "=> 0 Alben");
    // Only zero lacks the trailing blank; there is no singular form, so 1 also gives "Alben".
    EXPECT_EQ(anzahl_text(1), "=> 1 Alben ");
    EXPECT_EQ(anzahl_text(80000), "=> 80000 Alben ");
}

// --- Generated rows against the reference ----------------------------------------------------------------------

namespace {

// Rows as an index build would give them: albums folder by folder, with case variants, umlauts, padding, disc
// folders, Windows, UNC and POSIX paths, web paths, rows without any album, and characters above U+FFFF.
class Erzeuger {
public:
    explicit Erzeuger(unsigned seed) : rng_(seed) {}
    // Rows come in folder groups of 1 to 14 files that share one album name and one folder, until
    // n rows exist; the last group is cut short at n.
    std::vector<Zeile> zeilen(int n) {
        std::vector<Zeile> out;
        while (static_cast<int>(out.size()) < n) {
            // One album in three gets a number from 0 to 39 appended, which gives near-duplicates
            // such as "Best of 2" and "Best of 2 7".
            const std::string album = wahl(alben_) + (zahl(3) == 0 ? " " + std::to_string(zahl(40)) : "");
            const std::string ordner =
                wurzel() + wahl(kuenstler_) + sep_ + ordnername(album) + (zahl(6) == 0 ? sep_ + wahl(discs_) : "");
            const int titel = 1 + zahl(14);
            // tagart chooses the tag form for the whole group: 0 to 5 the plain album, 6 padded
            // with blanks, 7 the upper-case fold, 8 and 9 none.
            const int tagart = zahl(10);
            for (int t = 0; t < titel && static_cast<int>(out.size()) < n; ++t)
                out.push_back(zeile(album, ordner, t, tagart));
        }
        return out;
    }
    Zeile zeile(const std::string &album, const std::string &ordner, int t, int tagart) {
        std::string tag;
        if (tagart < 6)
            tag = album;
        else if (tagart == 6)
            tag = "  " + album + " ";
        else if (tagart == 7)
            tag = grossvariante(album);
        // 8, 9: no tag album
        std::string anzeige = wahl(kuenstler_) + " - " + wahl(titel_);
        // About one display name in twenty is blanks only.
        if (zahl(20) == 0)
            anzeige = "  ";
        // The file name is joined with the separator left in sep_ by the last wurzel call;
        // subfields 2 and 9 get filler values.
        return {anzeige, ordner + sep_ + std::to_string(t) + ".mp3",
                zinf({{1, tag}, {2, "03:0" + std::to_string(zahl(10))}, {9, std::to_string(zahl(6))}})};
    }
    std::string wahl(const std::vector<std::string> &v) {
        return v[static_cast<std::size_t>(zahl(static_cast<int>(v.size())))];
    }
    // n must be positive, because the remainder by zero is undefined.
    int zahl(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

private:
    // Picks one of five roots and records its separator in sep_: drive and UNC roots use
    // backslashes, the web, empty and POSIX roots use slashes.
    std::string wurzel() {
        switch (zahl(5)) {
        case 0:
            sep_ = "\\";
            return "D:\\Musik\\";
        case 1:
            sep_ = "\\";
            return "\\\\nas\\Musik\\";
        case 2:
            sep_ = "/";
            return "http://server/musik/";
        case 3:
            sep_ = "/";
            return "";
        default:
            sep_ = "/";
            return "/home/u/Musik/";
        }
    }
    std::string ordnername(const std::string &album) { return zahl(4) == 0 ? wahl(alben_) : album; }
    // Upper-case variant made with the same fold as the code under test.
    static std::string grossvariante(const std::string &s) { return kk::media::grossbuchstaben(s); }

    std::mt19937 rng_;
    std::string sep_ = "/";
    // Pairs that differ only in case or umlaut, names that contain other names, and characters
    // outside the Basic Multilingual Plane, all feeding the case and ordering rules.
    const std::vector<std::string> alben_ = {
        "Abba",  "ABBA",      "Best of",    "Best Of",         "Gold",        "Ärger",  "Über alles", "Öl",
        "ärger", "A Night",   "Live",       "Queen Live",      "CD Sammlung", "Disc",   "𝄞 Musik",    "ﬁne",
        "Zorn",  "zorn",      "Die Bestie", "Bestie",          "Lieder",      "lieder", "x",          "Ω",
        "Ära",   "Best of 2", "Killers",    "Hits (Remaster)", "Hits",        "ääh",    "ÄÄH",        "queen"};
    const std::vector<std::string> kuenstler_ = {"Queen", "Abba",  "Die Ärzte", "Öl", "queenie",
                                                 "Björk", "AC/DC", "Sigur Rós", "𝄞",  "Ärzte"};
    const std::vector<std::string> titel_ = {"Intro", "Bohemian", "Gold", "ärger", "Best",
                                             "Live",  "Outro",    "Über", "Ende",  "Waterloo"};
    const std::vector<std::string> discs_ = {"CD1", "CD2", "Disc 1", "DISK2", "cd3", "Cdx"};
};

// All words after loading; a few after each change (the reference is slow under the sanitizers).
const std::vector<std::string> &woerter(bool alle) {
    static const std::vector<std::string> w = {"*", "best", "ä", "queen", "a",     " best", "ÄÄH",
                                               "𝄞", "cd",   "ﬁ", "zz",    "live ", "/",     "-"};
    // Without alle, only the first four words are used: "*", "best", "ä" and "queen".
    static const std::vector<std::string> wenige(w.begin(), w.begin() + 4);
    return alle ? w : wenige;
}

// A fresh table is built from db and compared entry by entry with the reference for every mode and
// word; ASSERT stops at the first difference and names the stage, the mode, the word and the
// position.
void vergleichen(kk::db::TDbDynGrid &db, const char *wann, bool alle = false) {
    Albentabelle t;
    t.aktualisieren(db);
    for (char m : {'t', 'v', 'l', 'a'})
        for (const auto &w : woerter(alle)) {
            const auto ref = albensuche_referenz(db, m, w);
            const auto ist = t.suchen(m, w);
            ASSERT_EQ(ist.size(), ref.size()) << wann << " " << m << " \"" << w << "\"";
            for (std::size_t i = 0; i < ref.size(); ++i)
                ASSERT_EQ(ist[i], ref[i])
                    << wann << " " << m << " \"" << w << "\" row " << i << ": " << ist[i].name << " / " << ref[i].name;
        }
}

} // namespace

TEST(AlbenReferenz, GeneratedRowsGiveTheReferenceResult) {
    SuchUmgebung u;
    // A fixed seed, so the 20000 rows are the same on every run.
    Erzeuger e(20240611);
    u.index_schreiben("Gross", e.zeilen(20000));
    u.oeffnen({"Gross"});
    ASSERT_EQ(u.db.rowcount(), 20000);
    vergleichen(u.db, "geladen", true);

    // Rows change, come and go; the same table object is brought up to date.
    Albentabelle t;
    // Built before the changes, so that its check for being current can be tested after them.
    t.aktualisieren(u.db);
    u.db.set_sync_policy(kk::db::SyncPolicy::Batched);
    for (int i = 0; i < 150; ++i) {
        // Random rows are overwritten with one of four album names under /neu, skipping rows
        // db_checkrow rejects; column 2 is written empty.
        const auto r = static_cast<std::int64_t>(e.zahl(20000));
        if (!u.db.db_checkrow(r))
            continue;
        const Zeile z =
            e.zeile(e.wahl({"Neu", "Best of", "ABBA", "Öl"}), "/neu/" + std::to_string(i % 7), i, e.zahl(10));
        ASSERT_TRUE(u.db.db_updaterow(r, {z.name, z.pfad, "", z.zinf}));
    }
    // The earlier table sees the updates and reports itself out of date.
    EXPECT_FALSE(t.aktuell(u.db));
    vergleichen(u.db, "geändert");
    for (const auto &z : e.zeilen(300))
        ASSERT_GE(u.db.db_addrow({z.name, z.pfad, "", z.zinf}), 0);
    vergleichen(u.db, "hinzugefügt");
    int weg = 0;
    for (int i = 0; i < 400; ++i) {
        const auto r = static_cast<std::int64_t>(e.zahl(static_cast<int>(u.db.rowcount())));
        if (u.db.db_checkrow(r) && u.db.db_delrow(r))
            ++weg;
    }
    // At least 300 of the 400 attempts must actually delete a row, so the deleted stage is really
    // tested.
    EXPECT_GT(weg, 300);
    vergleichen(u.db, "gelöscht");
    // Cells changed in memory only.
    for (int i = 0; i < 50; ++i) {
        const auto r = static_cast<std::int64_t>(e.zahl(static_cast<int>(u.db.rowcount())));
        if (!u.db.db_checkrow(r))
            continue;
        // setcell changes the tag album, the display name and the path only in memory, and the
        // reference and table must still agree.
        u.db.setcell(3, r, zinf({{1, i % 2 ? "Ärger" : "ärger"}}));
        u.db.setcell(0, r, "Queen " + std::to_string(i));
        u.db.setcell(1, r, "E:\\Neu\\CD" + std::to_string(i % 3) + "\\x.mp3");
    }
    vergleichen(u.db, "Zellen");
    // A refresh makes the same table current again after all the changes.
    t.aktualisieren(u.db);
    EXPECT_TRUE(t.aktuell(u.db));
}
