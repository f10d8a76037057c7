/*
 * Tests Texportliste, which writes the search result list as plain text, data lines, M3U or M3U8.
 * One test converts single values under the path and quote options; a fixture fixes the clock and
 * fills the list from five index rows so the layouts can be compared byte for byte. Further tests
 * check the messages around the target file and how each format treats paths it cannot hold.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/datetime.h"
#include "platform/files.h"
#include "search/suchexport.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;
using kk::ui::MessageKind;

TEST(Suchexport, ValueConversion) {
    SuchUmgebung u;
    // Each case resets the options and sets only the four it names.
    Texportliste e(u.liste, u.dialogs, true);
    struct Fall {
        bool laufwerk, schraeg, apostroph, zitat;
        const char *text, *ergebnis;
    };
    // Path correction replaces everything up to the first colon with the share prefix, as "C:" and
    // "http:" show; paths without a colon stay as they are; the slash option also turns
    // backslashes into slashes. ersetzen2 doubles both ' and `, ersetzen1 doubles ".
    const Fall faelle[] = {
        {false, false, false, false, "C:\\Musik\\a'b\".mp3", "C:\\Musik\\a'b\".mp3"},
        {true, false, false, false, "C:\\Musik\\a.mp3", "\\\\Computername\\Pfad\\Musik\\a.mp3"},
        {true, true, false, false, "D:\\Musik\\a.mp3", "//Computername/Pfad/Musik/a.mp3"},
        {true, false, false, false, "/m/a.mp3", "/m/a.mp3"},
        {true, false, false, false, "http://host/a.mp3", "\\\\Computername\\Pfad//host/a.mp3"},
        {false, false, true, false, "Rock 'n` Roll", "Rock ''n'' Roll"},
        {false, false, false, true, "Der \"Hit\"", "Der \"\"Hit\"\""},
    };
    for (const auto &f : faelle) {
        e.optionen = {};
        e.optionen.se_Korrektur_pfad = f.laufwerk;
        e.optionen.se_korrektur_schraegstrich = f.schraeg;
        e.optionen.se_ersetzen2 = f.apostroph;
        e.optionen.se_ersetzen1 = f.zitat;
        EXPECT_EQ(e.exportwert(f.text, true, true), f.ergebnis) << f.text;
    }
    e.optionen.se_Korrektur_pfad = true;
    // With the second argument false the path option is ignored.
    EXPECT_EQ(e.exportwert("C:\\x", false, true), "C:\\x"); // no path correction asked for
}

class SuchexportListe : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock makes the header's date and time known: 05.03.2024 and 07:08:09.
        kk::platform::set_clock_for_tests([] { return kk::platform::LocalDateTime{2024, 3, 5, 7, 8, 9, 0}; });
        u.index_schreiben("musik", {{"a1", "/m/A/1.mp3", zinf({})},
                                    {"b1", "/m/B/1.mp3", zinf({})},
                                    {"a2", "/m/A/2.mp3", zinf({})},
                                    {"x", "/m/x.txt", zinf({})},
                                    {"a3", "/m/A/3.mp3", zinf({})}});
        u.oeffnen({"musik"});
        // With media 'a' the .txt row drops out, leaving a1, b1, a2, a3; setting column 1 of the
        // first row tests how that column is printed.
        u.suche.suche("*", {'t', 'g', 'a', 't', {}});
        u.liste.grid().setcell(1, 0, "MP3¿3:00");
    }
    void TearDown() override { kk::platform::set_clock_for_tests({}); }
    SuchUmgebung u;
};

TEST_F(SuchexportListe, TextLayoutWithFolderLines) {
    Texportliste e(u.liste, u.dialogs, true);
    e.programmversion = "1.00";
    const std::string kopf = "\r\nListe - Klangkiste Ver. 1.00\r\n\r\nDatum: 05.03.2024\r\nZeit: 07:08:09\r\n\r\n";
    // Column 1 text "MP3¿3:00" is printed as "MP3, 3:00" after the name; rows with empty column 1
    // keep a trailing blank.
    EXPECT_EQ(e.textexport(), kopf + "  a1 MP3, 3:00\r\n  b1 \r\n  a2 \r\n  a3 \r\n");
    e.optionen.te_pfadausgabe = true;
    e.optionen.te_titelliste = false;
    // With folder lines on, each change of folder prints "=> folder" before the paths.
    e.optionen.te_dateiliste = true;
    // An unsorted list: a folder that comes back gets a second folder line.
    EXPECT_EQ(e.textexport(), kopf + "\r\n=> /m/A\r\n/m/A/1.mp3\r\n\r\n=> /m/B\r\n/m/B/1.mp3\r\n\r\n=> /m/A\r\n"
                                     "/m/A/2.mp3\r\n/m/A/3.mp3\r\n");
    e.optionen.te_pfadausgabe = false;
    e.optionen.te_dateiliste = false;
    EXPECT_EQ(e.textexport(), kopf);
    // An exporter built with false prints names only, with no column-1 text and no trailing blank.
    Texportliste ohne(u.liste, u.dialogs, false);
    ohne.programmversion = "1.00";
    EXPECT_EQ(ohne.textexport(), kopf + "  a1\r\n  b1\r\n  a2\r\n  a3\r\n");
}

TEST_F(SuchexportListe, DataLayoutNamesTheRowsIndexEntry) {
    Texportliste e(u.liste, u.dialogs, true);
    u.liste.suchergebnis_sortieren(1, false); // list rows no longer match index rows
    std::string erwartet;
    // Each expected line is built from the index row in column 2, giving record number, index
    // name, path, display text and column 1; this holds after sorting only if the export reads
    // column 2 and not the list position.
    for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r) {
        std::string dname;
        std::int64_t rec = -1;
        u.db.db_getrecinf(std::stoll(u.liste.grid().getcell(2, r)), dname, rec);
        erwartet += std::to_string(rec) + "|" + dname + "|" + u.liste.lesedaten(0, r) + "|" +
                    anzeigetext(u.liste.grid().getcell(0, r)) + "|" + u.liste.grid().getcell(1, r) + "\r\n";
    }
    EXPECT_EQ(e.datenexport(), erwartet);
    EXPECT_NE(erwartet.find("|musik|/m/A/3.mp3|a3|\r\n"), std::string::npos);
}

TEST_F(SuchexportListe, TargetChecksAndMessages) {
    Texportliste e(u.liste, u.dialogs, true);
    // Without a file name nothing is written and the user is told to choose one.
    EXPECT_FALSE(e.exportieren(Exportformat::M3u));
    EXPECT_EQ(u.dialogs.texts(), std::vector<std::string>{"Bitte erst eine Zieldatei wählen!"});
    u.dialogs.clear();
    e.Dateiname = u.ordner() + "/liste.m3u";
    ASSERT_TRUE(e.exportieren(Exportformat::M3u));
    EXPECT_EQ(kk::platform::read_file(e.Dateiname).value_or(""),
              "#EXTM3U\r\n/m/A/1.mp3\r\n/m/B/1.mp3\r\n/m/A/2.mp3\r\n/m/A/3.mp3\r\n");
    EXPECT_EQ(u.dialogs.texts(), std::vector<std::string>{"      Fertig!"});
    u.dialogs.clear();
    // The file now exists, so the export asks to overwrite; No cancels it.
    u.dialogs.answer(kk::ui::Answer::No);
    EXPECT_FALSE(e.exportieren(Exportformat::Daten));
    EXPECT_EQ(u.dialogs.texts(), std::vector<std::string>{"Wollen Sie die vorhandene Datei überschreiben?"});
    u.dialogs.clear();
    // A missing folder fails with one message starting "Fehler bei Export!".
    e.Dateiname = u.ordner() + "/fehlt/liste.m3u";
    EXPECT_FALSE(e.exportieren(Exportformat::M3u));
    ASSERT_EQ(u.dialogs.texts().size(), 1u);
    EXPECT_TRUE(u.dialogs.texts()[0].starts_with("Fehler bei Export!\n\r")) << u.dialogs.texts()[0];
}

// Paths as Linux allows them: M3U8 carries their exact bytes; the Windows-1252 formats leave out what they cannot
// carry (naming it) and count it; no export splits a name over two lines.
TEST(Suchexport, PathsAFormatCannotCarry) {
    SuchUmgebung u;
    // A line feed, a carriage return, a byte that is not valid UTF-8, a euro sign and CJK
    // characters.
    const std::vector<std::string> pfade = {"/m/neue\nzeile.mp3", "/m/wagen\rruecklauf.mp3", "/m/kaputt\xff.mp3",
                                            "/m/preis€.mp3", "/m/日本.mp3"};
    std::vector<Zeile> zeilen;
    for (std::size_t i = 0; i < pfade.size(); ++i)
        zeilen.push_back({"t" + std::to_string(i), "/m/platz" + std::to_string(i) + ".mp3", zinf({})});
    u.index_schreiben("musik", zeilen);
    u.oeffnen({"musik"});
    // The paths as the list holds them (the index itself cannot store every one of them).
    for (std::size_t i = 0; i < pfade.size(); ++i)
        u.db.setcell(kk::indexing::sp_datei, static_cast<std::int64_t>(i), pfade[i]);
    u.suche.suche("*", {'t', 'g', 'a', 't'});
    ASSERT_EQ(u.liste.trefferzahl(), 5);
    const std::string weg = "Der Pfad kann in diesem Format nicht geschrieben werden und wurde ausgelassen:\n\r";
    struct Fall {
        Exportformat format;
        std::string inhalt;
        std::vector<std::string> ausgelassen;
    };
    // M3U8 uses LF and keeps every byte except line breaks; M3U uses CRLF, writes the euro sign as
    // the single byte 0x80 and drops the rest. Warnings show line breaks as \n and \r and the bad
    // byte as \377.
    const Fall faelle[] = {
        {Exportformat::M3u8,
         "#EXTM3U\n/m/kaputt\xff.mp3\n/m/preis€.mp3\n/m/日本.mp3\n",
         {"/m/neue\\nzeile.mp3", "/m/wagen\\rruecklauf.mp3"}},
        {Exportformat::M3u,
         "#EXTM3U\r\n/m/preis\x80.mp3\r\n",
         {"/m/neue\\nzeile.mp3", "/m/wagen\\rruecklauf.mp3", "/m/kaputt\\377.mp3", "/m/日本.mp3"}},
    };
    for (const auto &f : faelle) {
        u.dialogs.clear();
        Texportliste e(u.liste, u.dialogs, false);
        e.Dateiname = u.ordner() + "/liste";
        // Removing the file avoids the overwrite question.
        kk::platform::remove_file(e.Dateiname);
        ASSERT_TRUE(e.exportieren(f.format));
        EXPECT_EQ(kk::platform::read_file(e.Dateiname).value_or(""), f.inhalt);
        std::vector<std::string> warnungen;
        for (const auto &p : f.ausgelassen)
            warnungen.push_back(weg + p);
        EXPECT_EQ(u.dialogs.texts_of(MessageKind::Warning), warnungen);
        EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
                  std::vector<std::string>{"      Fertig!\n\rausgelassene Einträge: " +
                                           std::to_string(f.ausgelassen.size())});
    }
    // The data layout and the file list of the text layout leave out the same paths.
    Texportliste e(u.liste, u.dialogs, false);
    const std::string daten = e.datenexport();
    // Only the euro path is left, as one line, and the returned string keeps it in UTF-8.
    EXPECT_EQ(std::count(daten.begin(), daten.end(), '\n'), 1) << daten;
    EXPECT_NE(daten.find("|/m/preis€.mp3|"), std::string::npos) << daten;
    e.optionen.te_titelliste = false;
    e.optionen.te_dateiliste = true;
    EXPECT_TRUE(e.textexport().ends_with("\r\n\r\n/m/preis€.mp3\r\n")) << e.textexport();
}
