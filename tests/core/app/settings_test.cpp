/*
 * Checks loading and saving the settings record Konfig in a data folder's INI file, including a
 * file written by the Windows program. Loading writes back at once. It counts the start, sets the
 * version and install day on a new version, and creates a missing file. Saving merges the record's
 * keys into the existing file and keeps other sections and keys untouched. The fixed clock makes
 * the install day and the backup name predictable, and restoring defaults moves the file to a
 * timestamped backup after confirmation.
 */
#include "app/settings.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "test_util.h"

namespace kk::app {
namespace {

using test::TempDir;
using ui::MessageKind;

const std::string fixture = std::string(KK_TEST_DATA) + "/app/Klangkiste_windows.INI";

class KonfigTest : public ::testing::Test {
protected:
    std::string datei() const { return konfigdatei(dir.path()); }
    // Every call is a fresh start, so a second call reads what the first one wrote and counts on.
    Konfig laden(const std::string &version = "1.00") {
        Konfig k;
        EXPECT_TRUE(konfig_laden(k, dir.path(), version));
        return k;
    }
    IniFile datei_ini() const { return IniFile::parse(test::read_bytes(datei())); }

    TempDir dir;
    test::FixedClock uhr{{2024, 3, 7, 9, 5, 0, 0}};
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
};

// The install day value expected for the fixed clock's date.
constexpr std::int32_t tag_2024_03_07 = 45358;

TEST_F(KonfigTest, MissingFileIsCreatedAndYieldsDefaults) {
    EXPECT_EQ(datei(), dir.path() + "/Klangkiste.INI");
    const Konfig k = laden();
    // Without a file the start counts as a new version: INSTDATUM is the clock's day, PROGVERS is
    // the given version, and UCOUNT starts at 1.
    EXPECT_TRUE(k.neue_programmversion);
    EXPECT_EQ(k.INSTDATUM, tag_2024_03_07);
    EXPECT_EQ(k.PROGVERS, "1.00");
    EXPECT_EQ(k.UCOUNT, 1);
    ASSERT_EQ(k.userid.size(), 25u);
    // The identifier is 25 letters, each between A and Y.
    EXPECT_TRUE(std::all_of(k.userid.begin(), k.userid.end(), [](char c) { return c >= 'A' && c <= 'Y'; }));
    EXPECT_EQ(k.STYLENAME, "Windows");
    EXPECT_TRUE(k.sortaufsteigend);
    EXPECT_TRUE(k.ALBENEXPLORER);
    EXPECT_EQ(k.Suchalbum, "t");
    EXPECT_EQ(k.Suchverfahren, "g");
    EXPECT_EQ(k.Suchquelle, "t");
    EXPECT_EQ(k.Suchenach, "a");
    EXPECT_EQ(k.AlsEigeneSpalte, 1);
    EXPECT_EQ(k.Spaltenposition, 200);
    EXPECT_EQ(k.zinfauswahl, "12HF");
    // Paths in the defaults are derived from the data folder.
    EXPECT_EQ(k.Logdatei, dir.path() + "/Klangkiste.log");
    EXPECT_EQ(k.DOWNLOADDIR, dir.path() + "/download");
    EXPECT_EQ(k.MP3PLAYER, "/usr/bin/audacious");
    EXPECT_EQ(k.VIDEOPLAYER, "/usr/bin/vlc");
    EXPECT_EQ(k.MP3PLAYERPRE, "/usr/bin/vlc");
    EXPECT_EQ(k.MP3PLAYERPARAMETERADD, "-e ");
    EXPECT_EQ(k.wartezeit_add, 100);
    EXPECT_EQ(k.indexmemmode, 9);
    EXPECT_EQ(k.FSuchbegriffListe, std::vector<std::string>(50));
    EXPECT_EQ(k.FSuchbegriffListeAlb, std::vector<std::string>(50));

    // Written at once during loading.
    const auto ini = datei_ini();
    EXPECT_EQ(ini.lesen("KONFIG", "PROGVERS"), "1.00");
    EXPECT_EQ(ini.lesen("KONFIG", "INSTDATUM"), std::to_string(tag_2024_03_07));
    EXPECT_EQ(ini.lesen("KONFIG", "STYLENAME"), "Windows");
    EXPECT_EQ(ini.lesen("KONFIG", "userid"), k.userid);
    EXPECT_EQ(ini.lesen("KONFIG", "UCOUNT"), "1");
    // Keys left at their default, such as debugstart, are not written at all.
    EXPECT_EQ(ini.lesen("KONFIG", "debugstart"), std::nullopt);

    // The next start counts on and keeps the identifier.
    const Konfig zweiter = laden();
    EXPECT_FALSE(zweiter.neue_programmversion);
    EXPECT_EQ(zweiter.UCOUNT, 2);
    EXPECT_EQ(zweiter.userid, k.userid);
    // A fresh call to neue_userid produces a different identifier.
    EXPECT_NE(neue_userid(), k.userid);
}

TEST_F(KonfigTest, WindowsFileLoadsIntact) {
    test::write_bytes(datei(), test::read_bytes(fixture));
    // The fixture stores UCOUNT=17, so this load reports 18.
    const Konfig k = laden();
    EXPECT_FALSE(k.neue_programmversion);
    EXPECT_EQ(k.INSTDATUM, 45358);
    EXPECT_EQ(k.PROGVERS, "1.00");
    EXPECT_EQ(k.STYLENAME, "Carbon");
    EXPECT_EQ(k.userid, "KXABYQWERTPLMNBVCXYUIOPAS");
    EXPECT_EQ(k.UCOUNT, 18);
    EXPECT_TRUE(k.debugstart);
    EXPECT_FALSE(k.sortaufsteigend);
    EXPECT_FALSE(k.ALBENEXPLORER);
    EXPECT_TRUE(k.USERPLAYLISTE);
    EXPECT_EQ(k.userplaylistemode, 1);
    EXPECT_EQ(k.userplaylistesavepos, 3);
    EXPECT_EQ(k.indexausnetzwerk, "\\\\nas\\Musik\\Index für alle");
    EXPECT_TRUE(k.indexausnetzwerkladen);
    EXPECT_FALSE(k.DOPPELKLICKMP3STARTEN);
    EXPECT_TRUE(k.SUCHEEINGABELOESCHEN);
    EXPECT_EQ(k.Suchalbum, "v");
    EXPECT_EQ(k.Suchverfahren, "n");
    EXPECT_EQ(k.Suchquelle, "w");
    EXPECT_EQ(k.Suchenach, "l");
    EXPECT_TRUE(k.SUCHEINALLENLISTEN);
    EXPECT_FALSE(k.Zusatzinfosladen);
    EXPECT_EQ(k.AlsEigeneSpalte, 2);
    EXPECT_EQ(k.Spaltenposition, 321);
    EXPECT_EQ(k.stroredabfragepos, 4);
    EXPECT_EQ(k.zinfauswahl, "12HFAB");
    EXPECT_EQ(k.zinfbreiten, "80;60;45;120");
    EXPECT_TRUE(k.Log);
    EXPECT_EQ(k.Logdatei, "C:\\Users\\Jürgen\\AppData\\Roaming\\Klangkiste\\Klangkiste.log");
    EXPECT_EQ(k.MP3PLAYER, "C:\\Program Files (x86)\\Winamp\\Winamp.EXE");
    EXPECT_FALSE(k.STANDARDPLAYER);
    EXPECT_EQ(k.VIDEOPLAYER, "C:\\Program Files (x86)\\VideoLAN\\VLC\\vlc.exe");
    EXPECT_TRUE(k.VIDEOPLAYERGETRENNT);
    EXPECT_EQ(k.MP3PLAYERPARAMETERADD, "/ADD ");
    EXPECT_TRUE(k.MP3PLAYERPARAMETERADDSPACE);
    EXPECT_EQ(k.wartezeit_add, 250);
    EXPECT_EQ(k.AKTUELL, "Hörbücher & Märchen");
    EXPECT_EQ(k.DOWNLOADDIR, "C:\\Users\\Jürgen\\AppData\\Roaming\\Klangkiste\\download");
    EXPECT_EQ(k.MP3PLAYERPRE, "C:\\Program Files (x86)\\Winamp_Pre\\Winamp.EXE");
    EXPECT_EQ(k.FASTCOPY_Ziel, "E:\\");
    EXPECT_TRUE(k.FASTCOPY_aktiv);
    EXPECT_FALSE(k.ausMP3Indexloeschenfrage);
    EXPECT_TRUE(k.listefettdrucken);
    EXPECT_TRUE(k.listegrossdrucken);
    EXPECT_FALSE(k.dpiscaling);
    EXPECT_EQ(k.indexmemmode, 5);
    EXPECT_FALSE(k.cuedateienlesen);
    EXPECT_EQ(k.zusaetzlicheaudiodateien, ".MKA,.OPUS,");
    EXPECT_EQ(k.zusaetzlichevideodateien, ".M2TS,");
    EXPECT_EQ(k.sitext_vorn, "Jetzt läuft:");
    EXPECT_EQ(k.sitext_hinten, "«Radio Süd» – 5 €");
    EXPECT_EQ(k.streaminfdatei, "C:\\Stream\\titel.txt");
    EXPECT_TRUE(k.streaminfdateiaktiv);
    EXPECT_FALSE(k.STARTTRAY);
    EXPECT_EQ(k.Bildeditor, "C:\\Windows\\system32\\mspaint.exe");
    EXPECT_EQ(k.coveroptdatei, "folder.jpg");
    ASSERT_EQ(k.FSuchbegriffListe.size(), 50u);
    EXPECT_EQ(k.FSuchbegriffListe[0], "Grönemeyer");
    EXPECT_EQ(k.FSuchbegriffListe[1], "Die Ärzte");
    EXPECT_EQ(k.FSuchbegriffListe[2], "Straße");
    EXPECT_EQ(k.FSuchbegriffListe[3], "");
    EXPECT_EQ(k.FSuchbegriffListe[49], "Ende");
    ASSERT_EQ(k.FSuchbegriffListeAlb.size(), 50u);
    EXPECT_EQ(k.FSuchbegriffListeAlb[0], "Weiße Rose");
    EXPECT_EQ(k.FSuchbegriffListeAlb[6], "Überall");

    EXPECT_TRUE(k.SUCHEINALLENLISTEN);
    EXPECT_EQ(k.Suchquelle, "w");
    EXPECT_EQ(k.Suchverfahren, "n");
    EXPECT_EQ(k.Suchenach, "l");
}

TEST_F(KonfigTest, SavingTheWindowsFileLosesNothing) {
    const std::string original = test::read_bytes(fixture);
    test::write_bytes(datei(), original);
    const Konfig k = laden();
    // Loading changed only the start counter; saving the record unchanged changes nothing more.
    std::string erwartet = original;
    // The only change loading made was replacing the 9 characters "UCOUNT=17" with "UCOUNT=18".
    const auto pos = erwartet.find("UCOUNT=17");
    ASSERT_NE(pos, std::string::npos);
    erwartet.replace(pos, 9, "UCOUNT=18");
    EXPECT_EQ(test::read_bytes(datei()), erwartet);
    // Saving the unchanged record keeps every existing byte and appends its three missing keys
    // with CRLF line ends.
    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    // Our own keys, which the Windows program does not know, come after its last one.
    EXPECT_EQ(test::read_bytes(datei()), erwartet + "SUCHEALLESPRACHEN=1\r\nSUCHEAKZENTE=0\r\nSUCHEUMLAUTE=0\r\n");
}

TEST_F(KonfigTest, CharacterOutsideWindows1252SurvivesSaving) {
    test::write_bytes(datei(), test::read_bytes(fixture));
    Konfig k = laden();
    // Characters beyond the Windows code page must round-trip without disturbing the fixture's
    // other texts or sections.
    k.FSuchbegriffListe[4] = "Łódź → Kraków";
    k.AKTUELL = "Index ✓";
    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    const Konfig zurueck = laden();
    EXPECT_EQ(zurueck.FSuchbegriffListe[4], "Łódź → Kraków");
    EXPECT_EQ(zurueck.AKTUELL, "Index ✓");
    EXPECT_EQ(zurueck.sitext_hinten, "«Radio Süd» – 5 €");
    EXPECT_EQ(zurueck.FSuchbegriffListe[0], "Grönemeyer");
    // The window section from the fixture is still present after saving.
    EXPECT_EQ(IniFile::parse(test::read_bytes(datei())).lesen("FORM_Tmainform", "Width"), "1024");
}

TEST_F(KonfigTest, NewVersionResetsTheStyle) {
    test::write_bytes(datei(), "[KONFIG]\r\nPROGVERS= 1.00 \r\nINSTDATUM=40000\r\nSTYLENAME=Carbon\r\n");
    // The blanks around " 1.00 " do not matter, so the version matches and the style stays.
    EXPECT_EQ(laden("1.00").STYLENAME, "Carbon");
    // A different version resets the style to "Windows" and records the new version and the
    // clock's day.
    const Konfig k = laden("1.01a");
    EXPECT_TRUE(k.neue_programmversion);
    EXPECT_EQ(k.STYLENAME, "Windows");
    EXPECT_EQ(k.PROGVERS, "1.01a");
    EXPECT_EQ(k.INSTDATUM, tag_2024_03_07);
    // INSTDATUM 0 counts as a first start too.
    test::write_bytes(datei(), "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=0\r\nSTYLENAME=Carbon\r\n");
    EXPECT_TRUE(laden("1.00").neue_programmversion);
}

TEST_F(KonfigTest, SingleKeyRules) {
    struct Fall {
        const char *zeilen;
        std::function<void(const Konfig &)> pruefen;
    } faelle[] = {
        {"indexmemmode=5", [](const Konfig &k) { EXPECT_EQ(k.indexmemmode, 5); }},
        {"indexmemmode=0", [](const Konfig &k) { EXPECT_EQ(k.indexmemmode, 0); }},
        {"indexmemmode=7", [](const Konfig &k) { EXPECT_EQ(k.indexmemmode, 9); }},
        {"indexmemmode=-3", [](const Konfig &k) { EXPECT_EQ(k.indexmemmode, 9); }},
        {"indexmemmode=viel", [](const Konfig &k) { EXPECT_EQ(k.indexmemmode, 9); }},
        {"MP3PLAYERPARAMETERADD=  /ADD  \r\nMP3PLAYERPARAMETERADDSPACE=0",
         [](const Konfig &k) { EXPECT_EQ(k.MP3PLAYERPARAMETERADD, "/ADD"); }},
        {"Suchquelle=xyz\r\nSuchverfahren=\r\nSuchalbum=ärger",
         [](const Konfig &k) {
             EXPECT_EQ(k.Suchquelle, "x");
             EXPECT_EQ(k.Suchverfahren, "g");
             EXPECT_EQ(k.Suchalbum, "ä");
         }},
        {"MP3PLAYER=/gibt/es/nicht", [](const Konfig &k) { EXPECT_TRUE(k.STANDARDPLAYER); }},
        {"MP3PLAYER=/bin/sh", [](const Konfig &k) { EXPECT_FALSE(k.STANDARDPLAYER); }},
        {"MP3PLAYER=/gibt/es/nicht\r\nSTANDARDPLAYER=0", [](const Konfig &k) { EXPECT_FALSE(k.STANDARDPLAYER); }},
        {"sortaufsteigend=nein\r\nLog=2\r\nUCOUNT=x",
         [](const Konfig &k) {
             EXPECT_TRUE(k.sortaufsteigend);
             EXPECT_TRUE(k.Log);
             EXPECT_EQ(k.UCOUNT, 1);
         }},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.zeilen);
        // Each case is a KONFIG section built from its lines and applied over the defaults.
        auto ini = IniFile::parse(std::string("[KONFIG]\r\n") + f.zeilen + "\r\n");
        Konfig k = konfig_vorgaben(dir.path());
        konfig_aus_ini(k, ini, "1.00");
        f.pruefen(k);
    }
}

TEST_F(KonfigTest, AddParameterBlankIsNotStoredTwice) {
    Konfig k = laden();
    k.MP3PLAYERPARAMETERADD = "/ADD ";
    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    // The blank is not written to the file, and loading adds it back.
    EXPECT_EQ(datei_ini().lesen("KONFIG", "MP3PLAYERPARAMETERADD"), "/ADD");
    EXPECT_EQ(laden().MP3PLAYERPARAMETERADD, "/ADD ");
}

TEST_F(KonfigTest, SavingWritesAllFiftyTermsAndKeepsOtherSections) {
    Konfig k = laden();
    k.FSuchbegriffListe = {"eins", "zwei"};
    k.FSuchbegriffListeAlb = {"alb"};
    // Another writer (the window placement) changed the file after loading.
    auto ini = datei_ini();
    // Changes by another writer after loading must survive the next save.
    ini.write_integer("FORM_Tmainform", "Left", 5);
    ini.write_string("KONFIG", "suchbegriff3", "alt");
    ASSERT_TRUE(ini.speichern(datei()));

    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    const auto gespeichert = datei_ini();
    EXPECT_EQ(gespeichert.lesen("FORM_Tmainform", "Left"), "5");
    EXPECT_EQ(gespeichert.lesen("KONFIG", "suchbegriff2"), "zwei");
    // The record holds only two terms, so the stale "alt" is overwritten with empty text.
    EXPECT_EQ(gespeichert.lesen("KONFIG", "suchbegriff3"), "");
    EXPECT_EQ(gespeichert.lesen("KONFIG", "suchbegriff50"), "");
    EXPECT_EQ(gespeichert.lesen("KONFIG", "suchbegriff_alb1"), "alb");
    EXPECT_EQ(gespeichert.lesen("KONFIG", "suchbegriff_alb50"), "");
    // Five settings of the test, the fifty terms of each history, the three letter-folding switches.
    EXPECT_EQ(gespeichert.keys("KONFIG").size(), 5u + 50u + 100u + 3u);
}

TEST_F(KonfigTest, SavingNeverReplacesAnExistingUserid) {
    Konfig k = laden();
    const std::string id = k.userid;
    k.userid = "ANDERE";
    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    // Saving keeps the identifier already in the file, whatever the record holds.
    EXPECT_EQ(datei_ini().lesen("KONFIG", "userid"), id);
}

TEST_F(KonfigTest, UnreadableFileFailsAndIsNotReplaced) {
    // A folder in place of the file makes both loading and saving fail, and the folder stays.
    ASSERT_TRUE(platform::make_folder(datei()));
    Konfig k;
    EXPECT_FALSE(konfig_laden(k, dir.path(), "1.00"));
    EXPECT_FALSE(konfig_speichern(konfig_vorgaben(dir.path()), dir.path()));
    EXPECT_TRUE(platform::folder_exists(datei()));
}

TEST_F(KonfigTest, FileThatCannotBeCreatedGivesDefaults) {
    Konfig k;
    // Loading still succeeds from a missing folder, giving defaults and creating nothing.
    EXPECT_TRUE(konfig_laden(k, dir / "fehlt", "1.00"));
    EXPECT_EQ(k.UCOUNT, 1);
    EXPECT_EQ(k.userid.size(), 25u);
    EXPECT_FALSE(platform::path_exists(dir / "fehlt"));
}

TEST_F(KonfigTest, RestoringDefaultsKeepsTheUseridAndABackup) {
    test::write_bytes(datei(), test::read_bytes(fixture));
    const Konfig k = laden();
    const std::string vorher = test::read_bytes(datei());

    // Aborting the confirmation leaves the file byte-identical.
    dialogs.answer(ui::Answer::Abort);
    EXPECT_EQ(konfig_wiederherstellen(k, dir.path(), dialogs), Wiederherstellung::Abgebrochen);
    EXPECT_EQ(test::read_bytes(datei()), vorher);

    dialogs.answer(ui::Answer::Ok);
    // After two confirmations the file is moved to a backup named with the clock's time. A new
    // file then holds only the identifier.
    EXPECT_EQ(konfig_wiederherstellen(k, dir.path(), dialogs), Wiederherstellung::Beenden);
    EXPECT_EQ(test::read_bytes(dir / "Klangkiste.inibackup_2024-03-07_09_05_00"), vorher);
    EXPECT_EQ(test::read_bytes(datei()), "[KONFIG]\r\nuserid=KXABYQWERTPLMNBVCXYUIOPAS\r\n");
    EXPECT_EQ(dialogs.entries(),
              (std::vector<ui::RecordingDialogs::Entry>{
                  {MessageKind::Confirmation, "Achtung: Ihre aktuelle Konfiguration wird jetzt gelöscht!"},
                  {MessageKind::Confirmation, "Achtung: Ihre aktuelle Konfiguration wird jetzt gelöscht!"},
                  {MessageKind::Information, "Konfiguration wurde entfernt, Startkonfiguration wird "
                                             "wiederhergestellt!\n\r\n\rBitte Anwendung neu starten!"}}));

    // Within the same second the backup name is taken: the file cannot be moved.
    dialogs.clear();
    dialogs.answer(ui::Answer::Ok);
    // The backup name from the first restore exists, so the move fails and the file keeps the
    // identifier.
    EXPECT_EQ(konfig_wiederherstellen(k, dir.path(), dialogs), Wiederherstellung::Fehlgeschlagen);
    EXPECT_EQ(dialogs.last_text(),
              "Fehler beim Löschen der Konfigurationsdatei\n\rBitte Anwendung schließen und Datei manuell löschen");
    EXPECT_EQ(test::read_bytes(datei()), "[KONFIG]\r\nuserid=KXABYQWERTPLMNBVCXYUIOPAS\r\n");
}

// A settings file with its sections repeated: the first of each counts, and neither loading nor saving carries
// the repeats along.
TEST_F(KonfigTest, RepeatedSectionsAreReadOnceAndNotWrittenBack) {
    Konfig k = laden();
    std::string bytes = test::read_bytes(datei());
    // The file as loaded plus one window section with LEFT=5.
    const std::string ein_satz = bytes + "[FORM_Tmainform]\r\nLEFT=5\r\n";
    bytes = ein_satz;
    // 2000 repeats of both sections follow, each with different values.
    for (int i = 0; i < 2000; ++i)
        bytes += "[KONFIG]\r\nUCOUNT=99\r\n[FORM_Tmainform]\r\nLEFT=6\r\n";
    test::write_bytes(datei(), bytes);
    k = laden();
    EXPECT_LT(k.UCOUNT, 99); // the first section's count, not a repeat's
    // Loading rewrote the file without the repeats, so it stays within 100 bytes of the single
    // set.
    EXPECT_LT(test::read_bytes(datei()).size(), ein_satz.size() + 100);
    EXPECT_EQ(datei_ini().lesen("FORM_Tmainform", "LEFT"), "5");

    // One repeat appended before saving is dropped as well, leaving the two sections once each in
    // their first order.
    test::write_bytes(datei(), test::read_bytes(datei()) + "[KONFIG]\r\nUCOUNT=99\r\n");
    ASSERT_TRUE(konfig_speichern(k, dir.path()));
    EXPECT_EQ(datei_ini().sections(), (std::vector<std::string>{"KONFIG", "FORM_Tmainform"}));
    EXPECT_EQ(test::read_bytes(datei()).find("UCOUNT=99"), std::string::npos);
}

} // namespace
} // namespace kk::app
