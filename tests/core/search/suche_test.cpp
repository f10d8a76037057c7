/*
 * Tests the search against a small index: the fixture writes ten rows under the name "musik" and
 * opens it, each search passes a source, method and media letter with a text, and the test
 * compares the display names in the result list. The case table faelle drives the main test and is
 * replayed in two more memory modes. Further tests check the grid cells and count label, the year
 * and genre prompts, the hit limit, the album text source, the search history, the criteria list
 * and adding hits one at a time. Messages recorded by u.dialogs show what a search reported.
 */
#include <gtest/gtest.h>

#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;
using kk::ui::MessageKind;

namespace {

// Each row is a display name, a path and info fields built by zinf from number/text pairs; its
// place in this vector is its index row, which the grid's third column later shows ("The Beatles -
// Help" is row 0, "Help" row 8). In the cases, media 'a' never returns the .avi or .txt row, while
// 'o' and 'l' return the .avi row.
const std::vector<Zeile> &beispielzeilen() {
    // The 'w' cases bear out the keys: "Wertung" compares field 9, "Gruppe" field 10, "Genre"
    // field 8 and "Jahr" field 14; field 1 is the album text for source 'a'.
    static const std::vector<Zeile> z = {
        {"The Beatles - Help", "/m/Beatles/Help/01.mp3",
         zinf({{1, "Help!"}, {2, "02:19"}, {8, "Rock"}, {9, "4"}, {10, "Party"}, {14, "1965"}})},
        {"Rolling Stones - Angie", "/m/Stones/Goats/02.mp3",
         zinf({{1, "Goats Head Soup"}, {8, "Rock"}, {9, "3"}, {10, "Rock/Party"}, {14, "1973"}})},
        {"la la land", "/m/x/la.flac", zinf({{9, "5"}, {10, " party "}, {14, "1980"}})},
        {"la vie", "/m/x/vie.ogg", zinf({{9, "1"}, {10, "Partymix"}, {14, "198"}})},
        {"Video clip Beatles", "/m/v/clip.avi", zinf({{9, "5"}, {10, "Party"}, {14, "1985"}})},
        {"Märchen über Ärzte", "/m/Die Ärzte/ärzte.mp3", zinf({{1, "Übel"}, {8, "Pop"}, {14, "1989"}})},
        {"Schmidt Band", "/m/s/s.mp3", zinf({{14, "19801"}})},
        {"CUE Album", "/m/c/album.cue", zinf({})},
        {"Help", "/m/h/help.mp3", zinf({{8, "Pop/Rock"}})},
        {"readme", "/m/t/readme.txt", zinf({})},
    };
    // Built once and returned by reference, so every SetUp writes identical rows.
    return z;
}

// One case: source, method and media letter, the search text, and the expected names in index
// order.
struct Fall {
    char quelle, verfahren, medien;
    const char *text;
    std::vector<std::string> treffer;
};

// Cases on the rows above; the hits in index order.
const Fall faelle[] = {
    {'t',
     'g',
     'a',
     "*",
     {"The Beatles - Help", "Rolling Stones - Angie", "la la land", "la vie", "Märchen über Ärzte", "Schmidt Band",
      "CUE Album", "Help"}},
    {'t', 'u', 'v', "*", {"Video clip Beatles"}},
    {'t',
     'o',
     'l',
     "*",
     {"The Beatles - Help", "Rolling Stones - Angie", "la la land", "la vie", "Video clip Beatles",
      "Märchen über Ärzte", "Schmidt Band", "CUE Album", "Help"}},
    {'t', 'g', 'a', "beatles", {"The Beatles - Help"}},
    {'t', 'g', 'l', "BEATLES", {"The Beatles - Help", "Video clip Beatles"}},
    {'t', 'g', 'a', "help ", {}},          // the wrapped field ends with a quote, not a blank
    {'t', 'g', 'a', "\"help\"", {"Help"}}, // a quoted word: the whole field
    {'t', 'g', 'a', "\"la", {"la la land", "la vie"}},
    {'t', 'g', 'a', "märchen ÜBER", {"Märchen über Ärzte"}},
    {'t', 'u', 'a', "la la", {"la la land"}}, // a word used twice must occur twice
    {'t',
     'u',
     'a',
     "a a", // one-character words are not used up
     {"The Beatles - Help", "Rolling Stones - Angie", "la la land", "la vie", "Schmidt Band", "CUE Album"}},
    {'t', 'u', 'a', "help the", {"The Beatles - Help"}},
    {'t', 'u', 'a', "beatles  help", {"The Beatles - Help"}},
    {'t', 'o', 'a', "beatles stones", {"The Beatles - Help", "Rolling Stones - Angie"}},
    {'t', 'o', 'a', "zzz", {}},
    {'t', 'n', 'a', "Schmitt", {"Schmidt Band"}},
    {'t', 'n', 'a', "Baetles", {}},
    {'t', 'n', 'a', "--", {}}, // no letter or digit: nothing is similar
    {'a', 'g', 'a', "help!", {"The Beatles - Help"}},
    {'a', 'g', 'a', "\"goats", {"Rolling Stones - Angie"}},
    {'g', 'g', 'a', "rock", {"The Beatles - Help", "Rolling Stones - Angie", "Help"}},
    {'g', 'g', 'a', "\"rock\"", {"The Beatles - Help", "Rolling Stones - Angie"}},
    {'l', 'g', 'a', "übel", {"Märchen über Ärzte"}},
    {'l', 'u', 'a', "help rock", {"The Beatles - Help", "Help"}},
    {'l', 'g', 'a', "\"help\" \"", {"Help"}}, // display name, then the album text field
    {'w', 'g', 'a', "Wertung mind.: 3", {"The Beatles - Help", "Rolling Stones - Angie", "la la land"}},
    {'w',
     'g',
     'l',
     "Wertung mind.: 3",
     {"The Beatles - Help", "Rolling Stones - Angie", "la la land", "Video clip Beatles"}},
    {'w', 'g', 'a', "Wertung genau: 1", {"la vie"}},
    {'w', 'g', 'a', "Gruppe:Party", {"The Beatles - Help", "Rolling Stones - Angie", "la la land"}},
    {'w', 'g', 'a', "Genre: Rock", {"The Beatles - Help", "Rolling Stones - Angie", "Help"}},
    {'w', 'g', 'a', "Genre: Pop", {"Märchen über Ärzte", "Help"}},
    {'w', 'g', 'a', "irgendwas", {}},
    {'w', 'g', 'a', "Jahr: 19xx", {"The Beatles - Help", "Rolling Stones - Angie", "la la land", "Märchen über Ärzte"}},
};

} // namespace

// Every test starts with "musik" written and open; u holds the list, search, dialogs and index
// shared by the calls.
class Suche : public ::testing::Test {
protected:
    void SetUp() override {
        u.index_schreiben("musik", beispielzeilen());
        u.oeffnen({"musik"});
    }
    // Clears the list first so hits from an earlier call do not pile up; the album source is fixed
    // to 't'.
    std::vector<std::string> suchen(char quelle, char verfahren, char medien, const std::string &text) {
        u.liste.leeren();
        u.suche.suche(text, {quelle, verfahren, medien, 't', {}});
        return u.namen();
    }
    SuchUmgebung u;
};

// SCOPED_TRACE labels a failure with the three letters and the text; the last check shows that no
// case reached the hit limit or asked for input.
TEST_F(Suche, SourcesMethodsAndFilters) {
    for (const auto &f : faelle) {
        SCOPED_TRACE(std::string(1, f.quelle) + f.verfahren + f.medien + " \"" + f.text + "\"");
        EXPECT_EQ(suchen(f.quelle, f.verfahren, f.medien, f.text), f.treffer);
    }
    EXPECT_TRUE(u.dialogs.entries().empty());
}

// "help" matches rows 0 and 8; column 0 holds the name behind two leading blanks, column 1 is
// empty and column 2 is the index row as text.
TEST_F(Suche, ResultRowsHoldMarkFieldAndIndexRow) {
    suchen('t', 'g', 'a', "help");
    kk::db::TdynGrid &g = u.liste.grid();
    ASSERT_EQ(g.rowcount(), 2);
    EXPECT_EQ(g.getcell(0, 0), "  The Beatles - Help");
    EXPECT_EQ(g.getcell(1, 0), "");
    EXPECT_EQ(g.getcell(2, 0), "0");
    EXPECT_EQ(g.getcell(0, 1), "  Help");
    EXPECT_EQ(g.getcell(2, 1), "8");
    EXPECT_EQ(u.liste.count_label(), "2 Dat.");
    // No hit: one empty row.
    suchen('t', 'g', 'a', "nichts davon");
    EXPECT_EQ(g.rowcount(), 1);
    EXPECT_EQ(g.getcell(0, 0), "");
    EXPECT_EQ(u.liste.count_label(), "0 Dat.");
    // Quoted, only the row whose whole field is "Help" remains, so the label falls to "1 Dat.".
    suchen('t', 'g', 'a', "\"help\"");
    EXPECT_EQ(u.liste.count_label(), "1 Dat.");
}

TEST_F(Suche, YearAndGenrePromptsAskOnce) {
    // The answer is queued before the search; with media 'l', "198*" takes 1980, 1985 and 1989 but
    // not "198" or "19801".
    u.dialogs.answer_text("198*");
    EXPECT_EQ(suchen('w', 'g', 'l', "Jahr: <Eingabe>"),
              (std::vector<std::string>{"la la land", "Video clip Beatles", "Märchen über Ärzte"}));
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Input),
              std::vector<std::string>{"Suche\nBitte 4-stelliges Jahr eingeben: (198* möglich)"});
    u.dialogs.clear();
    // Blanks around the answer and its case do not matter: " pop " finds "Pop" and "Pop/Rock".
    u.dialogs.answer_text(" pop ");
    EXPECT_EQ(suchen('w', 'g', 'a', "Genre: <Eingabe>"), (std::vector<std::string>{"Märchen über Ärzte", "Help"}));
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Input),
              std::vector<std::string>{"Suche\nBitte geben Sie das gesuchte Genre ein:"});
    // Cancel: an empty result at once.
    u.dialogs.answer_text(std::nullopt);
    EXPECT_FALSE(u.suche.suche("Jahr: <Eingabe>", {'w', 'g', 'a', 't', {}}));
    EXPECT_EQ(u.liste.grid().rowcount(), 1);
    EXPECT_EQ(u.liste.grid().getcell(0, 0), "");
}

TEST_F(Suche, HitLimitKeepsTheFirstHitsAndTellsSo) {
    // "*" with media 'l' matches nine rows; only the first three are kept, and one information
    // message names the limit.
    u.suche.limit = 3;
    EXPECT_EQ(suchen('t', 'g', 'l', "*"),
              (std::vector<std::string>{"The Beatles - Help", "Rolling Stones - Angie", "la la land"}));
    EXPECT_EQ(u.liste.grid().rowcount(), 3);
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
              std::vector<std::string>{"Die Suche ergab über 3 Treffer, bitte schränken Sie die Suchbedingung ein!"});
    // The limit is tested before the media filter: a further row that the filter would drop still ends it.
    u.dialogs.clear();
    u.suche.limit = 2;
    // Rows 0 and 1 fill the limit of 2; row 4 also matches "beatles" but is video, yet reaching it
    // still raises the message.
    EXPECT_EQ(suchen('t', 'o', 'a', "beatles stones").size(), 2u);
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information).size(), 1u);
    // Exactly at the limit with no further match: no message.
    u.dialogs.clear();
    u.suche.limit = 1;
    EXPECT_EQ(suchen('t', 'g', 'a', "\"help\"").size(), 1u);
    EXPECT_TRUE(u.dialogs.entries().empty());
}

// oeffnen's second argument picks the memory mode; reopening in modes 5 and 0 must give the hits
// of faelle. Prompting cases are skipped, as they would need a queued answer.
TEST_F(Suche, ReducedMemoryModesGiveTheSameHits) {
    for (int modus : {5, 0}) {
        SCOPED_TRACE(modus);
        u.oeffnen({"musik"}, modus);
        for (const auto &f : faelle) {
            if (f.quelle == 'w' && std::string(f.text).find("Eingabe") != std::string::npos)
                continue;
            EXPECT_EQ(suchen(f.quelle, f.verfahren, f.medien, f.text), f.treffer) << f.text;
        }
    }
}

TEST_F(Suche, UnknownSourceLetterSearchesTheNameInEveryMemoryMode) {
    // A settings file may hold a letter no source has; the haystack is the display name then, with or without the
    // prepared copy.
    for (int modus : {9, 0}) {
        SCOPED_TRACE(modus);
        u.oeffnen({"musik"}, modus);
        EXPECT_EQ(suchen('x', 'g', 'a', "help"), suchen('t', 'g', 'a', "help"));
        // Method 'u' still needs both words in the name, as in the 't' source.
        EXPECT_EQ(suchen('x', 'u', 'a', "beatles help"), (std::vector<std::string>{"The Beatles - Help"}));
    }
}

TEST_F(Suche, AlbumTextFollowsTheAlbumExplorersSource) {
    // album is passed as the fourth search option; with source 'a' it chooses what the album text
    // is: 't' the album field ("Help!"), 'v' the folder name ("Help" from /m/Beatles/Help), while
    // 'a' and 'l' take both, as the two quoted words show.
    struct AlbumFall {
        char album;
        const char *text;
        std::vector<std::string> treffer;
    };
    const AlbumFall rows[] = {
        {'t', "help!", {"The Beatles - Help"}},
        {'v', "\"help\"", {"The Beatles - Help"}}, // the folder's name
        {'v', "help!", {}},
        {'a', "\"help!\" \"help\"", {"The Beatles - Help"}},
        {'l', "\"übel\" \"die ärzte\"", {"Märchen über Ärzte"}},
    };
    for (const auto &f : rows) {
        // The list is cleared by hand because suchen fixes the album letter to 't'.
        u.liste.leeren();
        u.suche.suche(f.text, {'a', 'g', 'a', f.album, {}});
        EXPECT_EQ(u.namen(), f.treffer) << f.album << " " << f.text;
    }
}

TEST(SuchHistorie, NewestFirstAtMostFifty) {
    // The history starts with fifty empty slots and keeps that size; a new term goes to the front.
    std::vector<std::string> h(50, "");
    suchbegriff_merken(h, "Beatles");
    suchbegriff_merken(h, "stones");
    // " BEATLES " displaces "Beatles", so a repeat differing only in case and outer blanks
    // replaces the earlier entry, stored as typed.
    suchbegriff_merken(h, " BEATLES ");
    ASSERT_EQ(h.size(), 50u);
    EXPECT_EQ(h[0], " BEATLES ");
    EXPECT_EQ(h[1], "stones");
    EXPECT_EQ(h[2], "");
    // After sixty more terms, t0 to t9 have fallen off the end: t59 is first and t10 last.
    for (int i = 0; i < 60; ++i)
        suchbegriff_merken(h, "t" + std::to_string(i));
    EXPECT_EQ(h.size(), 50u);
    EXPECT_EQ(h[0], "t59");
    EXPECT_EQ(h[49], "t10");
    // Empty history entries are not offered in the box.
    EXPECT_EQ(suchbegriffbox_eintraege('t', {"a", "", "b"}, {}), (std::vector<std::string>{"a", "b"}));
}

TEST(SuchHistorie, ExtendedCriteriaList) {
    // Four minimum ratings (0-3), five exact ratings (4-8), the year prompt (9), one line per
    // group (10-11), the genre prompt (12) and 148 genres from Blues to Synthpop.
    const auto l = erweiterte_kriterien({"Party", "Auto"});
    ASSERT_EQ(l.size(), 4u + 5u + 1u + 2u + 1u + 148u);
    EXPECT_EQ(l[0], "Wertung mind.: 1");
    EXPECT_EQ(l[3], "Wertung mind.: 4");
    EXPECT_EQ(l[4], "Wertung genau: 1");
    EXPECT_EQ(l[8], "Wertung genau: 5");
    EXPECT_EQ(l[9], "Jahr: <Eingabe>");
    EXPECT_EQ(l[10], "Gruppe:Party");
    EXPECT_EQ(l[12], "Genre: <Eingabe>");
    EXPECT_EQ(l[13], "Genre: Blues");
    EXPECT_EQ(l.back(), "Genre: Synthpop");
}

TEST_F(Suche, StartingASearchOpensTheChosenIndex) {
    // The index is closed first, so suche_starten must open the selected index itself; it returns
    // the count label and puts the term at the front of the history.
    u.db.db_done();
    u.bestand.indexliste_fuellen(false);
    u.bestand.cbindexwahl.select(0);
    u.konfig.Suchverfahren = "u";
    EXPECT_EQ(suche_starten(u.suche, u.bestand, u.konfig, "la"), "2 Dat.");
    EXPECT_TRUE(u.bestand.index_offen());
    EXPECT_EQ(u.konfig.FSuchbegriffListe[0], "la");
    // With no index: the question, answered No.
    u.bestand.cbindexwahl.items = {kk::indexing::kein_index_eintrag};
    u.bestand.cbindexwahl.select(0);
    u.dialogs.answer(kk::ui::Answer::No);
    bool erstellen = false;
    suche_starten(u.suche, u.bestand, u.konfig, "la", [&] { erstellen = true; });
    EXPECT_FALSE(erstellen);
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Question),
              std::vector<std::string>{"Es ist zur Zeit kein Index geladen,\n\rmöchten Sie jetzt Ihre Datenträger nach "
                                       "Mediendateien durchsuchen lassen?"});
}

TEST(SuchHistorie, ChangingTheSourceKeepsOrDropsTheText) {
    // Switching to 'g' keeps the text and lists the history without empties; 'w' makes the box
    // selection-only, clears the text and lists the criteria for the given groups; leaving 'w'
    // clears a criteria text.
    Suchbox box;
    box.text = "beatles";
    suchverfahrenhandling(box, 'g', {"a", ""}, {});
    EXPECT_EQ(box.text, "beatles");
    EXPECT_FALSE(box.nur_auswahl);
    EXPECT_EQ(box.liste, std::vector<std::string>{"a"});
    suchverfahrenhandling(box, 'w', {"a"}, {"Party"});
    EXPECT_TRUE(box.nur_auswahl);
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.liste, erweiterte_kriterien({"Party"}));
    box.text = "Gruppe:Party";
    suchverfahrenhandling(box, 't', {"a"}, {});
    EXPECT_FALSE(box.nur_auswahl);
    EXPECT_EQ(box.text, "");
}

TEST_F(Suche, SingleHitsAppendedOneByOne) {
    // treffer_hinzufuegen takes an index row and uses the filter and limit left by the last suche;
    // it returns true while below the limit.
    u.liste.leeren();
    u.suche.limit = 2;
    u.suche.suche("zzz", {'t', 'g', 'a', 't', {}}); // sets the audio filter, no hit: one empty row
    EXPECT_TRUE(u.suche.treffer_hinzufuegen(0));
    EXPECT_TRUE(u.suche.treffer_hinzufuegen(4)); // video: skipped by the filter
    EXPECT_TRUE(u.suche.treffer_hinzufuegen(8));
    EXPECT_EQ(u.liste.grid().rowcount(), 3); // two hits and the empty row for the next
    // A third hit passes the limit: false, the spare empty row goes, and one information message
    // is shown.
    EXPECT_FALSE(u.suche.treffer_hinzufuegen(1));
    EXPECT_EQ(u.namen(), (std::vector<std::string>{"The Beatles - Help", "Help"}));
    EXPECT_EQ(u.liste.grid().rowcount(), 2);
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information).size(), 1u);
}
