/*
 * Checks how zinf subfield strings become display text through buildinfbyconfig, one config letter
 * per shown item, and how column widths are found for those letters. The ZinfThread fixture runs
 * Ttimerthread_inf over a result list of three rows: one with stored subfields, one readable file
 * without them, and one missing file. It checks the filled column, the subfields written back into
 * the index, the inline mode without an own column, and stopping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/subfields.h"
#include "search/zinf.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;

// Each letter maps to one item or to part of the path. For example, '4' shows item 3 and '3' shows
// item 5. '0' is the folder above the file's folder, and 'A' and 'B' split the path into folder
// and name. '9' is the index name, and an unknown letter such as 'Z' gives empty text.
TEST(Zinf, EveryItemOfTheTable) {
    const std::string z = zinf({{1, "Help!"},
                                {2, "03:25"},
                                {3, "MPEG 1"},
                                {4, "Layer 3"},
                                {5, "Joint Stereo"},
                                {6, "44100 Hz"},
                                {7, " 192 kBit/s "},
                                {8, "Rock"},
                                {9, "4"},
                                {10, "Party"},
                                {11, "01.02.2024 10:00:00"},
                                {12, "7"},
                                {13, "95,5"},
                                {14, "1965"},
                                {15, "02.03.2024 11:00:00"},
                                {16, "12"},
                                {17, "1500"}});
    const std::string pfad = "/m/Beatles/CD1/01 help.mp3";
    struct Fall {
        char tag;
        const char *text;
    };
    // Some items are reshaped on the way: " 192 kBit/s " becomes "192", the first date keeps only
    // its day, 7 becomes "07", and 4 becomes "+4" or four stars. "95,5" becomes "095.5 BPM".
    const Fall faelle[] = {
        {'0', "Beatles"},
        {'1', "MP3"},
        {'2', "03:25"},
        {'3', "Joint Stereo"},
        {'4', "MPEG 1"},
        {'5', "44100 Hz"},
        {'6', "Layer 3"},
        {'7', "192"},
        {'8', "01.02.2024"},
        {'9', "musik"},
        {'A', "/m/Beatles/CD1"},
        {'B', "01 help.mp3"},
        {'C', "07"},
        {'D', "Help!"},
        {'E', "Rock"},
        {'F', "Party"},
        {'G', "+4"},
        {'H', "* * * *"},
        {'I', "095.5 BPM"},
        {'J', "1965"},
        {'K', "02.03.2024 11:00:00"},
        {'L', "12x"},
        {'M', "1500"},
        {'Z', ""},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(buildinfbyconfig(pfad, "musik", z, std::string(1, f.tag)), f.text) << f.tag;
    // This is 23 entries, the same count as the letters 0 to 9 and A to M that give text above.
    EXPECT_EQ(rowinfselection().size(), 23u);
    EXPECT_EQ(defaultcolwith('0'), 60);
    EXPECT_EQ(defaultcolwith('L'), 20);
    EXPECT_EQ(defaultcolwith('x'), 45);
    // The width list pairs with the letters in order. '1' has an empty entry and gets its default
    // of 25, and '2' takes 30. 'H' falls back to 50, and 'F', whose entry "abc" is no number,
    // falls back to 45.
    EXPECT_EQ(spaltenbreiten(",30,,abc", "12HF"), (std::vector<int>{25, 30, 50, 45}));
}

TEST(Zinf, ComposedLinesAndEmptyValues) {
    const std::string pfad = "D:\\Musik\\a.mp3";
    // Items are joined with "¿". Inside this line the stars are followed by a space before the
    // separator, unlike the 'H' text on its own.
    EXPECT_EQ(buildinfbyconfig(pfad, "i", zinf({{2, "03:25"}, {9, "4"}, {10, "Party"}}), "12HF"),
              "MP3¿03:25¿* * * * ¿Party");
    // With no items the rating reads "unbew.", and 'G', 'F' and 'L' read "- -".
    EXPECT_EQ(buildinfbyconfig(pfad, "i", zinf({}), "HGFL"), "unbew.¿- -¿- -¿- -");
    EXPECT_EQ(buildinfbyconfig(pfad, "i", zinf({{10, "/"}, {9, "x"}, {12, "-"}}), "FHC"), "- -¿unbew.¿-");
    EXPECT_EQ(buildinfbyconfig(pfad, "i", zinf({{9, "7"}}), "2H2"), "¿¿"); // empty items keep their separators
    struct Bpm {
        const char *wert, *text;
    };
    // A value under 100 is padded to three digits before the point, and a comma becomes a point.
    // 1234.5 stays as it is, and an empty value gives no text at all.
    for (const auto &b : {Bpm{"128", "128 BPM"}, Bpm{"95", "095 BPM"}, Bpm{"95,5", "095.5 BPM"}, Bpm{"", ""},
                          Bpm{"1234.5", "1234.5 BPM"}})
        EXPECT_EQ(buildinfbyconfig(pfad, "i", zinf({{13, b.wert}}), "I"), b.text) << b.wert;
}

class ZinfThread : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string mp3 = u.ordner() + "/remix.mp3";
        std::filesystem::copy_file(std::string(KK_TEST_DATA) + "/index/remix.mp3", mp3);
        // The copied mp3 is the only row the thread can read from disk; "fehlt" points at a path
        // that does not exist.
        u.index_schreiben(
            "musik",
            {{"mit", "/m/a.mp3", zinf({{2, "03:25"}, {9, "2"}})}, {"ohne", mp3, ""}, {"fehlt", "/m/nicht/da.mp3", ""}});
        u.oeffnen({"musik"});
        u.suche.suche("*", {'t', 'g', 'l', 't', {}});
        // Only item 2 and the rating are shown, so each filled cell has the form length¿stars.
        u.konfig.zinfauswahl = "2H";
    }
    void laufen_lassen() {
        Ttimerthread_inf t(u.liste, u.konfig, main, pumpe);
        t.timerthread_inf_starten();
        // Polls every 5 ms for at most 2000 rounds, about 10 seconds, before the result is judged.
        for (int i = 0; i < 2000 && !t.fertig(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(t.fertig());
        EXPECT_FALSE(t.laeuft());
        t.timerthread_inf_stoppen();
        // The display must see exactly these three calls, in this order, whatever rows the thread
        // filled.
        EXPECT_EQ(u.anzeige.calls, (std::vector<std::string>{"fit columns", "running on", "running off"}));
    }
    SuchUmgebung u;
    kk::ui::DirectMainThread main;
    kk::ui::NullEventPump pumpe;
};

TEST_F(ZinfThread, FillsColumnOneAndStoresSubfieldsReadFromTheFile) {
    laufen_lassen();
    kk::db::TdynGrid &g = u.liste.grid();
    // Row 0 comes straight from its stored subfields: 03:25, and rating 2 shown as two stars.
    EXPECT_EQ(g.getcell(1, 0), "03:25¿* *");
    // Read from the file and written back into the index row.
    EXPECT_NE(g.getcell(1, 1), "");
    EXPECT_FALSE(kk::db::getsubfield(u.db.getcell(3, 1), 2).empty());
    // The shown text must equal what the stored subfields format to, so the column and the index
    // row agree.
    EXPECT_EQ(g.getcell(1, 1), buildinfbyconfig("", "", u.db.getcell(3, 1), "2H"));
    // A file that cannot be read: the row keeps its empty column.
    EXPECT_EQ(g.getcell(1, 2), "¿unbew.");
    EXPECT_EQ(u.db.getcell(3, 2), "");
}

TEST_F(ZinfThread, AppendsToTheDisplayTextWithoutOwnColumn) {
    u.konfig.AlsEigeneSpalte = 0;
    laufen_lassen();
    // Without an own column, the info follows the name in column 0 and column 1 stays empty.
    EXPECT_EQ(u.liste.grid().getcell(0, 0), "  mit 03:25¿* *");
    EXPECT_EQ(u.liste.grid().getcell(1, 0), "");
}

TEST_F(ZinfThread, StopsOnRequestAndIsOffWhenSwitchedOff) {
    u.konfig.Zusatzinfosladen = false;
    // With loading switched off, starting does not run the thread at all.
    Ttimerthread_inf aus(u.liste, u.konfig, main, pumpe);
    aus.timerthread_inf_starten();
    EXPECT_FALSE(aus.laeuft());
    u.konfig.Zusatzinfosladen = true;
    Ttimerthread_inf t(u.liste, u.konfig, main, pumpe);
    u.anzeige.is_blocked = true; // a modal window: ends after the first row
    t.timerthread_inf_starten();
    t.timerthread_inf_stoppen();
    EXPECT_TRUE(t.fertig());
    // Row 2 stays empty because the thread stopped before reaching it.
    EXPECT_EQ(u.liste.grid().getcell(1, 2), "");
}
