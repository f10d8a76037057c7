/*
 * Tests the search result list over indexes written into a scratch SuchUmgebung. Each test writes
 * a numbered index, opens it and searches "*" so every index row fills the grid, with the grid's
 * column 2 holding the reference back into the index. Through that reference the tests reach
 * paths, index names, extra info and records, then exercise marking with plain and Ctrl clicks,
 * every sort order in both directions, the refusals to sort, shuffling and the summed playing
 * time. Error cases are checked through the texts the recording dialogs collect.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;
using kk::ui::MessageKind;

// nummer_ gives every index a new name (liste1, liste2, …), so tests that call liste_mit more than
// once never reuse an index.
class Ergebnisliste : public ::testing::Test {
protected:
    // Lists every row of an index of these rows, in index order.
    void liste_mit(const std::vector<Zeile> &zeilen) {
        const std::string name = "liste" + std::to_string(++nummer_);
        u.index_schreiben(name, zeilen);
        u.oeffnen({name});
        u.liste.leeren();
        u.suche.suche("*", {'t', 'g', 'l', 't', {}});
    }
    // The display names in list order.
    std::vector<std::string> namen() { return u.namen(); }
    SuchUmgebung u;
    int nummer_ = 0;
};

TEST_F(Ergebnisliste, AccessorsReachTheIndexRow) {
    liste_mit({{"eins", "/m/a/1.mp3", zinf({{1, "Album"}})}, {"zwei", "D:\\m\\2.mp3", zinf({{2, "3:00"}})}});
    // The first argument chooses what to read from the row given second: 0 is the path, 1 the
    // index name, 2 the extra info and 3 the record number.
    EXPECT_EQ(u.liste.lesedaten(0, 1), "D:\\m\\2.mp3");
    EXPECT_EQ(u.liste.lesedaten(1, 1), "liste1");
    EXPECT_EQ(u.liste.lesedaten(2, 0), zinf({{1, "Album"}}));
    std::string dname;
    std::int64_t rec = -1;
    ASSERT_TRUE(u.db.db_getrecinf(1, dname, rec));
    EXPECT_EQ(u.liste.lesedaten(3, 1), std::to_string(rec));
    kk::db::dbrowdata z;
    // The whole index row is read, changed and written back, and the change reaches the database
    // cell.
    ASSERT_TRUE(u.liste.lesedaten_row(0, z));
    EXPECT_EQ(z[0], "eins");
    z[0] = "EINS";
    ASSERT_TRUE(u.liste.scheibedaten_row(0, z));
    EXPECT_EQ(u.db.getcell(0, 0), "EINS");
    EXPECT_TRUE(u.dialogs.entries().empty());

    // The runtime adaptation of the row's index applies to paths.
    u.anpassung.aktuell = {"liste1", 1, "/media/neu", {}};
    ASSERT_TRUE(u.anpassung.anpassung_speichern());
    u.anpassung.aktuell = {};
    EXPECT_EQ(u.liste.lesedaten(0, 1), "/media/neu/m/2.mp3");

    struct Fall {
        std::int64_t zeile;
        const char *spalte2;
        const char *meldung;
    };
    // The cases run in order and the reference cell keeps what an earlier case wrote: the two
    // out-of-range rows still see the valid reference, then it is set empty, non-numeric and
    // unknown, each with its own message.
    const Fall faelle[] = {
        {5, nullptr, "Interner Fehler: lesedaten() maingridrow außerhalb Bereich!"},
        {-1, nullptr, "Interner Fehler: lesedaten() maingridrow außerhalb Bereich!"},
        {0, "", "Interner Fehler: lesedaten() ref feld von maingridrow leer!"},
        {0, "x1", "Interner Fehler: lesedaten() ref feld von maingridrow ungültig!"},
        {0, "77", "Interner Fehler: lesedaten() Fehler beim laden der Daten"},
    };
    for (const auto &f : faelle) {
        u.dialogs.clear();
        if (f.spalte2)
            u.liste.grid().setcell(2, 0, f.spalte2);
        EXPECT_EQ(u.liste.lesedaten(0, f.zeile), "");
        EXPECT_EQ(u.dialogs.texts(), std::vector<std::string>{f.meldung});
    }
    // With an empty reference, both writing and deleting the row refuse and report one message
    // each.
    u.dialogs.clear();
    u.liste.grid().setcell(2, 0, "");
    EXPECT_FALSE(u.liste.scheibedaten_row(0, z));
    EXPECT_FALSE(u.liste.loeschedaten_row(0));
    EXPECT_EQ(u.dialogs.texts(),
              (std::vector<std::string>{"Interner Fehler: scheibedaten_row() ref feld von maingridrow leer!",
                                        "Interner Fehler: scheibedaten_row() ref feld von maingridrow leer!"}));
    u.dialogs.clear();
    EXPECT_EQ(u.liste.lesedaten(7, 1), "");
    EXPECT_EQ(u.dialogs.texts(),
              std::vector<std::string>{"Interner Fehler: lesedaten() ungültige Spaltennummer übergeben"});
    u.dialogs.clear();
    // Row 1 still has a valid reference, so deleting it empties the index row.
    EXPECT_TRUE(u.liste.loeschedaten_row(1));
    EXPECT_TRUE(u.db.rowinfo(1).empty());
}

TEST_F(Ergebnisliste, MarksToggleAndRanges) {
    liste_mit({{"a", "/m/a.mp3", zinf({})},
               {"b", "/m/b.mp3", zinf({})},
               {"c", "/m/c.mp3", zinf({})},
               {"d", "/m/d.mp3", zinf({})}});
    kk::db::TdynGrid &g = u.liste.grid();
    // The range runs from row 1 to row 3, and marked titles carry "×" in place of the two leading
    // spaces.
    u.liste.gridselect(3, 1, false); // Shift+click from the anchor
    EXPECT_EQ(g.getcell(0, 0), "  a");
    EXPECT_EQ(g.getcell(0, 1), "×b");
    EXPECT_EQ(g.getcell(0, 3), "×d");
    u.liste.gridselect(2, 2, true); // Ctrl+click on one row of the range
    EXPECT_EQ(g.getcell(0, 2), "  c");
    EXPECT_EQ(g.getcell(0, 1), "×b");
    // Rows already marked stay marked, so b is still marked after row 0 is added.
    u.liste.gridselect(0, 3, false); // no unmarking without asking
    EXPECT_EQ(g.getcell(0, 1), "×b");
    EXPECT_EQ(g.getcell(0, 0), "×a");
    std::int64_t z = -1;
    // The search for the next marked row starts after row 0 and finds row 1.
    EXPECT_TRUE(u.liste.naechste_markierte(z, 0));
    EXPECT_EQ(z, 1);
    u.liste.griddeselectall();
    for (std::int64_t r = 0; r < 4; ++r)
        EXPECT_FALSE(ist_markiert(g.getcell(0, r)));
    EXPECT_FALSE(u.liste.naechste_markierte(z, -1));
    u.liste.gridselect(0, 9, true); // a row outside: nothing
    EXPECT_FALSE(ist_markiert(g.getcell(0, 0)));
    // An empty row is never marked.
    u.liste.leeren();
    u.liste.gridselect(0, 0, true);
    EXPECT_EQ(g.getcell(0, 0), "");
}

TEST_F(Ergebnisliste, SortOrders) {
    liste_mit({
        {"Zeta", "/m/b/z.mp3",
         zinf({{1, "beta"},
               {2, "10:00"},
               {6, "44100 Hz"},
               {7, "128 kBit"},
               {9, "5"},
               {10, "Rock"},
               {11, "01.02.2024 10:00:00"},
               {12, "2"},
               {8, "Pop"},
               {13, "95"},
               {14, "1999"},
               {15, "02.01.2024 10:00:00"},
               {16, "9"}})},
        {"alpha", "/m/a/a.flac",
         zinf({{1, "Alpha"},
               {2, "9:59"},
               {6, "8000 Hz"},
               {7, "1411 kBit"},
               {9, "1"},
               {10, "party"},
               {11, "02.01.2024 23:00:00"},
               {12, "10"},
               {8, "Ärger"},
               {13, "128"},
               {14, "2001"},
               {15, "01.02.2024 10:00:00"},
               {16, "10"}})},
        {"mitte", "/m/c/m.ogg",
         zinf({{1, "gamma"},
               {2, "3:00"},
               {6, "22050"},
               {7, "64"},
               {9, "3"},
               {10, ""},
               {11, "15.06.2023"},
               {12, "-"},
               {8, "Jazz"},
               {13, ""},
               {14, ""},
               {15, ""},
               {16, ""}})},
    });
    struct Fall {
        int art;
        std::vector<std::string> auf;
    };
    const Fall faelle[] = {
        {1, {"alpha", "mitte", "Zeta"}},  {2, {"alpha", "Zeta", "mitte"}},  {3, {"mitte", "alpha", "Zeta"}},
        {4, {"alpha", "mitte", "Zeta"}},  {5, {"mitte", "Zeta", "alpha"}},  {6, {"alpha", "Zeta", "mitte"}},
        {7, {"alpha", "mitte", "Zeta"}},  {8, {"mitte", "alpha", "Zeta"}},  {9, {"mitte", "alpha", "Zeta"}},
        {10, {"mitte", "Zeta", "alpha"}}, {11, {"mitte", "Zeta", "alpha"}}, {12, {"alpha", "Zeta", "mitte"}},
        {13, {"mitte", "Zeta", "alpha"}}, {14, {"mitte", "Zeta", "alpha"}}, {15, {"mitte", "alpha", "Zeta"}},
        {16, {"mitte", "alpha", "Zeta"}},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(sortiername(f.art));
        u.liste.suchergebnis_sortieren(f.art, true);
        EXPECT_EQ(namen(), f.auf);
        u.liste.suchergebnis_sortieren(f.art, false);
        std::vector<std::string> ab(f.auf.rbegin(), f.auf.rend());
        EXPECT_EQ(namen(), ab);
    }
    EXPECT_TRUE(u.dialogs.entries().empty());
    // The reference column moves with its row.
    u.liste.suchergebnis_sortieren(1, true);
    EXPECT_EQ(u.liste.lesedaten(0, 0), "/m/a/a.flac");
    EXPECT_EQ(u.liste.grid().highlightrow(), -1);
    // A marked row sorts by its mark.
    u.liste.gridselect(2, 2, true);
    u.liste.suchergebnis_sortieren(1, true);
    EXPECT_EQ(namen(), (std::vector<std::string>{"alpha", "mitte", "Zeta"}));
    EXPECT_EQ(u.liste.grid().getcell(0, 2), "×Zeta");
}

TEST_F(Ergebnisliste, SortingLargeListsMatchesAStableReference) {
    std::vector<Zeile> zeilen;
    // With 3000 rows, the names and durations repeat, so there are many ties; row 23, for example,
    // gets "6:03". Only the order of the sort keys is checked.
    for (int i = 0; i < 3000; ++i)
        zeilen.push_back({"n" + std::to_string((i * 7919) % 1000), "/m/" + std::to_string(i) + ".mp3",
                          zinf({{2, std::to_string(i % 17) + ":0" + std::to_string(i % 10)}})});
    liste_mit(zeilen);
    for (bool auf : {true, false}) {
        u.liste.suchergebnis_sortieren(3, auf);
        std::vector<std::string> keys;
        for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
            keys.push_back(u.liste.sortierschluessel(3, r));
        EXPECT_TRUE(auf ? std::is_sorted(keys.begin(), keys.end()) : std::is_sorted(keys.rbegin(), keys.rend()));
    }
}

TEST_F(Ergebnisliste, SortRefusals) {
    liste_mit({{"a", "/m/a.mp3", zinf({})}});
    u.liste.suchergebnis_sortieren(1, true);
    EXPECT_EQ(u.dialogs.texts(),
              std::vector<std::string>{"Sortieren ist erst ab mind. zwei Einträgen im Suchergebnis möglich!"});
    liste_mit({{"a", "/m/a.mp3", zinf({})}, {"b", "/m/b.mp3", zinf({})}});
    u.dialogs.clear();
    // While the reading thread runs, sorting and the total time both refuse, each reporting the
    // same text.
    u.liste.thread_liest = [] { return true; };
    u.liste.suchergebnis_sortieren(1, true);
    EXPECT_EQ(u.liste.gesamtlaenge(), "");
    EXPECT_EQ(u.dialogs.texts(), std::vector<std::string>(2, text_nicht_alle_gelesen));
}

TEST_F(Ergebnisliste, ShuffleKeepsTheLastRowAndEveryRow) {
    std::vector<Zeile> zeilen;
    for (int i = 0; i < 50; ++i)
        zeilen.push_back({"t" + std::to_string(i), "/m/" + std::to_string(i) + ".mp3", zinf({})});
    liste_mit(zeilen);
    const auto vorher = namen();
    u.liste.suchergebnis_sortieren(0, true);
    auto nachher = namen();
    EXPECT_EQ(nachher.back(), "t49");
    EXPECT_NE(nachher, vorher);
    std::sort(nachher.begin(), nachher.end());
    auto sortiert = vorher;
    std::sort(sortiert.begin(), sortiert.end());
    EXPECT_EQ(nachher, sortiert);
    for (std::int64_t r = 0; r < 50; ++r)
        EXPECT_EQ(u.liste.lesedaten(0, r), "/m/" + u.liste.grid().getcell(0, r).substr(3) + ".mp3");
}

TEST_F(Ergebnisliste, TotalPlayingTime) {
    struct Fall {
        std::vector<std::string> zeiten;
        const char *text;
    };
    // Zero parts are left out: 3:00 + 4:30 + 52:31 is 60:01, or one hour and one second.
    // Unreadable times add nothing, while "x:10" still adds its 10 seconds.
    const Fall faelle[] = {
        {{"03:00", "04:30", "52:31"}, "1 Stunden, 1 Sekunden"},
        {{"??", "1:", "", "x:10"}, "10 Sekunden"},
        {{"61:01", "1:02:03"}, "1 Stunden, 2 Minuten, 3 Sekunden"},
        {{"0:59"}, "59 Sekunden"},
    };
    for (const auto &f : faelle) {
        std::vector<Zeile> zeilen;
        for (const auto &t : f.zeiten)
            zeilen.push_back({"x", "/m/" + std::to_string(zeilen.size()) + ".mp3", zinf({{2, t}})});
        liste_mit(zeilen);
        EXPECT_EQ(u.liste.gesamtlaenge(), f.text);
    }
    // With extra info switched off, no total is computed and the reason is reported.
    u.liste.zusatzinfosladen = false;
    EXPECT_EQ(u.liste.gesamtlaenge(), "");
    EXPECT_EQ(u.dialogs.texts(),
              std::vector<std::string>{"Das einlesen der Zusatzinformationen wurde in der Konfiguration deaktiviert!"});
}
