/*
 * Tests for program start-up and support mail. The first group checks the command-line reader. The
 * `StartTest` fixture then drives `programm_starten` against temporary program, data and lock
 * folders, and checks the result, the folders and INI it creates, the single-instance rule and the
 * fatal dialogs. The last group checks mail encoding, the feedback and exception texts, and hands
 * the mail link to a recording starter instead of a real desktop opener. Every dialog is recorded,
 * and `Streng` fails the test on any question that was not scripted.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/debug_log.h"
#include "platform/paths.h"
#include "test_util.h"

namespace kk::app {
namespace {

using test::TempDir;
using ui::MessageKind;

// A switch is matched after trimming spaces and ignoring case, either bare or with exactly one
// leading slash. "-TRAY", "//TRAY" and "TRAYX" match nothing. Empty and unknown arguments are
// ignored, but any argument at all still sets `argumente_vorhanden`.
TEST(Befehlszeile, SwitchesPlainOrWithOneSlashInAnyCase) {
    struct Fall {
        std::vector<std::string> args;
        bool onecore, readpath, tray, noindex;
    } faelle[] = {
        {{"TRAY"}, false, false, true, false},
        {{"/tray"}, false, false, true, false},
        {{"  /TrAy  "}, false, false, true, false},
        {{"-TRAY"}, false, false, false, false},
        {{"//TRAY"}, false, false, false, false},
        {{"TRAYX"}, false, false, false, false},
        {{"/onecore", "Readpath", "", "unbekannt", "NOINDEX"}, true, true, false, true},
    };
    for (const auto &f : faelle) {
        const Befehlszeile b = befehlszeile_lesen(f.args);
        EXPECT_EQ(b.onecore, f.onecore) << f.args[0];
        EXPECT_EQ(b.readpath, f.readpath) << f.args[0];
        EXPECT_EQ(b.tray, f.tray) << f.args[0];
        EXPECT_EQ(b.noindex, f.noindex) << f.args[0];
        EXPECT_TRUE(b.argumente_vorhanden);
    }
    EXPECT_FALSE(befehlszeile_lesen({}).argumente_vorhanden);
    // The value after "--data" is taken as the folder even though it starts with a slash, so it is
    // not read as a switch. The following "tray" is still recognised.
    EXPECT_EQ(befehlszeile_lesen({"--data", "/x y", "tray"}).datenordner, "/x y");
    EXPECT_TRUE(befehlszeile_lesen({"--data", "/x y", "tray"}).tray);
    EXPECT_EQ(befehlszeile_lesen({"--data=rel"}).datenordner, "rel");
    // A trailing "--data" with no value leaves the data folder unset rather than empty.
    EXPECT_EQ(befehlszeile_lesen({"--data"}).datenordner, std::nullopt);
    // Upper-casing covers non-ASCII text too. Umlauts become capitals, while ß, É and é come back
    // unchanged.
    EXPECT_EQ(grossbuchstaben_schalter("äöüß/readpath Éé"), "ÄÖÜß/READPATH Éé");
}

// Only one trailing separator is dropped, and the root "/" is kept whole.
TEST(Befehlszeile, StartFolderLosesOneTrailingSeparator) {
    EXPECT_EQ(startpfad_normalisieren("/opt/klangkiste/"), "/opt/klangkiste");
    EXPECT_EQ(startpfad_normalisieren("/opt/klangkiste"), "/opt/klangkiste");
    EXPECT_EQ(startpfad_normalisieren("/"), "/");
}

class StartTest : public ::testing::Test {
protected:
    // Each start points at the fixture's empty program file and its own lock folder. The two
    // install folders, with trailing slashes, do not exist until a test creates them.
    StartupOptions optionen(std::vector<std::string> args) {
        StartupOptions o;
        o.args = std::move(args);
        o.programmdatei = programm / "bin/klangkiste";
        o.sperrordner = sperren.path();
        o.installordner = {programm / "fehlt1/", programm / "fehlt2/"};
        return o;
    }
    // The program file must exist before any start, because the start path is derived from its
    // folder, "bin".
    void SetUp() override {
        ASSERT_TRUE(platform::make_folders(programm / "bin"));
        test::write_bytes(programm / "bin/klangkiste", "");
    }

    TempDir programm, daten, sperren;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
};

// A first start in a new data folder returns it without the trailing slash. It creates the three
// subfolders and the INI, counts one start and flags a new program version. `Programmdatum` is
// checked only for its 10-character length.
TEST_F(StartTest, StartWithDataFolderBuildsTheStructure) {
    auto s = programm_starten(optionen({"--data", daten / "neu/kk/"}), dialogs);
    ASSERT_TRUE(s);
    EXPECT_TRUE(dialogs.entries().empty());
    EXPECT_EQ(s->Datenpfad, daten / "neu/kk");
    EXPECT_EQ(s->Startpfad, programm / "bin");
    EXPECT_EQ(s->Programmversion, "1.00");
    EXPECT_EQ(s->Programmdatum.size(), 10u);
    EXPECT_EQ(s->caption, "Klangkiste Lite Ver. 1.00");
    EXPECT_TRUE(s->sichtbarer_start);
    EXPECT_FALSE(s->starttray);
    EXPECT_FALSE(s->noindex);
    EXPECT_EQ(s->konfig.UCOUNT, 1);
    EXPECT_TRUE(s->konfig.neue_programmversion);
    for (const char *unter : {"index", "UserPlaylists", "download"})
        EXPECT_TRUE(platform::folder_exists(daten / "neu/kk/" + unter)) << unter;
    EXPECT_TRUE(platform::file_exists(daten / "neu/kk/Klangkiste.INI"));
    EXPECT_EQ(debug_startzeile(*s), "Klangkiste 1.00 RP: " + programm / "bin" + " WP: " + daten / "neu/kk");
    // The mail sender data is taken from the started state: same user id, one start and zero days.
    const MailAbsender absender = mail_absender(*s);
    EXPECT_EQ(absender.userid, s->konfig.userid);
    EXPECT_EQ(absender.starts, 1);
    EXPECT_EQ(absender.tage, 0);
}

// With no arguments the data folder comes from APPDATA. ALLUSERSPROFILE points at read-only /proc
// so it cannot be chosen.
TEST_F(StartTest, DataFolderFromTheEnvironmentWithoutArguments) {
    test::ScopedEnv a("APPDATA", daten.path()), b("ALLUSERSPROFILE", "/proc");
    auto s = programm_starten(optionen({}), dialogs);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Datenpfad, daten / "Klangkiste");
}

// The switch sets both `starttray` and a hidden start.
TEST_F(StartTest, TrayFromSwitchOrSettingStartsHidden) {
    auto s = programm_starten(optionen({"/TRAY", "noindex", "--data", daten.path()}), dialogs);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->starttray);
    EXPECT_TRUE(s->noindex);
    EXPECT_FALSE(s->sichtbarer_start);
    s.reset();

    // The INI setting STARTTRAY=1 also hides the window, yet `starttray` stays false. That flag
    // reflects only the switch.
    test::write_bytes(daten / "Klangkiste.INI", "[KONFIG]\r\nSTARTTRAY=1\r\n");
    s = programm_starten(optionen({"--data", daten.path()}), dialogs);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->starttray);
    EXPECT_FALSE(s->sichtbarer_start);
}

// With both install folders missing, READPATH falls back to the program folder. Once both exist
// the last one wins, with its trailing slash removed, and `readpath_ordner` then lists three
// entries.
TEST_F(StartTest, ReadpathTakesTheLastInstallFolderThatExists) {
    auto o = optionen({"READPATH", "--data", daten.path()});
    auto s = programm_starten(o, dialogs);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Startpfad, programm / "bin");
    s.reset();

    ASSERT_TRUE(platform::make_folder(programm / "fehlt1"));
    ASSERT_TRUE(platform::make_folder(programm / "fehlt2"));
    s = programm_starten(o, dialogs);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Startpfad, programm / "fehlt2");
    EXPECT_EQ(readpath_ordner().size(), 3u);
}

// The first instance holds an activation channel with an open descriptor. A second start is
// refused and must leave the INI byte for byte as it was.
TEST_F(StartTest, SecondStartInTheSameDataFolderBringsTheFirstForward) {
    auto erste = programm_starten(optionen({"--data", daten.path()}), dialogs);
    ASSERT_TRUE(erste);
    ASSERT_TRUE(erste->aktivierung);
    EXPECT_GE(erste->aktivierung->fd(), 0);
    const std::string ini_vorher = test::read_bytes(daten / "Klangkiste.INI");

    // Another spelling of the same folder: the first instance is asked to come forward, quietly.
    EXPECT_FALSE(programm_starten(optionen({"--data", daten.path() + "/"}), dialogs));
    EXPECT_TRUE(dialogs.entries().empty());
    // The second start delivered exactly the platform's activation request to the first instance.
    EXPECT_EQ(erste->aktivierung->accept_request(), std::string(platform::activation_request));
    // Nothing was written by the second copy.
    EXPECT_EQ(test::read_bytes(daten / "Klangkiste.INI"), ini_vorher);

    // When the first one cannot be reached, the second says so.
    erste->aktivierung.reset();
    EXPECT_FALSE(programm_starten(optionen({"--data", daten.path()}), dialogs));
    EXPECT_EQ(dialogs.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                     {MessageKind::Warning, "Anwendung \"klangkiste\" läuft bereits!"}}));
    EXPECT_EQ(test::read_bytes(daten / "Klangkiste.INI"), ini_vorher);

    // Another data folder runs beside it.
    TempDir andere;
    auto zweite = programm_starten(optionen({"--data", andere.path()}), dialogs);
    ASSERT_TRUE(zweite);
    EXPECT_EQ(zweite->Datenpfad, andere.path());

    // A program file of another name is not detected.
    test::write_bytes(programm / "bin/klangkiste2", "");
    auto o = optionen({"--data", daten.path()});
    o.programmdatei = programm / "bin/klangkiste2";
    EXPECT_TRUE(programm_starten(o, dialogs));

    // After the first instance ended, a new one starts.
    erste.reset();
    EXPECT_TRUE(programm_starten(optionen({"--data", daten.path()}), dialogs));
}

// Each fatal check shows one dialog and makes the start return nothing, so three dialogs are
// recorded in all. /proc/klangkiste cannot be created, and the message then shows an empty data
// path.
TEST_F(StartTest, FatalChecksEndTheStart) {
    // No usable data folder.
    EXPECT_FALSE(programm_starten(optionen({"--data", "/proc/klangkiste"}), dialogs));
    EXPECT_EQ(dialogs.last_text(), "Interner Fehler: Es konnte kein Datenpfad gefunden/erzeugt werden!\n\r"
                                   "Startpfad:" +
                                       programm / "bin" +
                                       "\n\rDatenpfad:\n\r\n\r"
                                       "Sollte dieses Problem permanent auftreten, wenden Sie sich bitte an den "
                                       "technischen Support!");

    // A file where a subfolder must go.
    test::write_bytes(daten / "UserPlaylists", "");
    EXPECT_FALSE(programm_starten(optionen({"--data", daten.path()}), dialogs));
    EXPECT_EQ(dialogs.last_text(),
              "Fehler: Verzeichnisstuktur konnte nicht angelegt werden\n\rDatenpfad: " + daten.path());
    // Subfolders are made in order and creation stops at the first failure. "index" exists, the
    // blocked "UserPlaylists" fails and "download" is never tried.
    EXPECT_TRUE(platform::folder_exists(daten / "index"));
    EXPECT_FALSE(platform::path_exists(daten / "download"));

    // Settings that cannot be read.
    ASSERT_TRUE(platform::remove_file(daten / "UserPlaylists"));
    // A folder named like the INI makes the settings unreadable.
    ASSERT_TRUE(platform::make_folder(daten / "Klangkiste.INI"));
    EXPECT_FALSE(programm_starten(optionen({"--data", daten.path()}), dialogs));
    EXPECT_EQ(dialogs.last_text(),
              "Die Konfigurationsdatei konnte nicht gelesen/geschreiben werden,\n\rProgramm wird beendet!");
    EXPECT_EQ(dialogs.entries().size(), 3u);
}

// Space, %, CR, LF, tab, & and # are percent-encoded, while ä, ?, = and / pass through as they
// are. The body in the link is encoded the same way.
TEST(SupportMail, EncodingAndLink) {
    EXPECT_EQ(mail_kodieren("a b%c\r\nä\tx&y#z?=/"), "a%20b%25c%0D%0Aä%09x%26y%23z?=/");
    EXPECT_EQ(mailto_link("s@x.invalid", "Feedback", "Hallo Welt"),
              "mailto:s@x.invalid?subject=Feedback&body=Hallo%20Welt");
    EXPECT_EQ(support_adresse(), "support@klangkiste.invalid");
}

// A report made only of spaces and line breaks counts as none. The user line is "ABC_U7_D12": the
// fifth argument, 12, follows D and the sixth, 7, follows U.
TEST(SupportMail, BodyCarriesAReportOnlyWhenThereIsOne) {
    int major = 0, minor = 0;
    std::string os;
    GetOSVersion(major, minor, os);
    const std::string kopf = "<Ihre Nachricht>\r\n\r\n------------------------------------------\r\n"
                             "Betriebssystem: " +
                             os +
                             "\r\nProgrammversion: Klangkiste 1.00\r\n"
                             "User: ABC_U7_D12\r\n";
    EXPECT_EQ(feedbackmail_text("Klangkiste", "1.00", "ABC", " \r\n ", 12, 7), kopf);
    EXPECT_EQ(feedbackmail_text("Klangkiste", "1.00", "ABC", "Bericht", 12, 7), kopf + "\r\nReport:\r\nBericht");
}

// While the recorder lives, starting a program records a job instead. A successful send passes the
// mailto link to xdg-open with an empty third field.
TEST(SupportMail, SendingHandsTheLinkToTheDesktop) {
    test::RecordingStarter starter;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
    EXPECT_TRUE(mailsenden("s@x.invalid", "Feedback", "a b", dialogs));
    ASSERT_EQ(starter.auftraege.size(), 1u);
    EXPECT_EQ(starter.auftraege[0], (StartAuftrag{"xdg-open", {"mailto:s@x.invalid?subject=Feedback&body=a%20b"}, ""}));

    // A failing starter's error text is shown as a warning and the send returns false.
    test::RecordingStarter scheitert(false, "xdg-open: nicht gefunden");
    EXPECT_FALSE(mailsenden("s@x.invalid", "Feedback", "a b", dialogs));
    EXPECT_EQ(dialogs.entries(),
              (std::vector<ui::RecordingDialogs::Entry>{{MessageKind::Warning, "xdg-open: nicht gefunden"}}));
}

// The report has the active window line first, then one line per visible window. Invisible
// "frmkonfig" is left out, and a window without a control shows only its name. Lines end in
// "\n\r".
TEST(AppExceptionTest, ReportNamesActiveAndVisibleWindows) {
    FensterZustand fenster;
    fenster.aktives_fenster = FensterInfo{"Mainform", ControlInfo{"E_suche", "QLineEdit"}, true};
    fenster.fenster = {{"Mainform", ControlInfo{"E_suche", "QLineEdit"}, true},
                       {"AlbenExplorer", std::nullopt, true},
                       {"frmkonfig", ControlInfo{"B_ok", "QPushButton"}, false}};
    EXPECT_EQ(exception_bericht("Zugriffsverletzung", "DUMP", fenster),
              "Exception: Zugriffsverletzung\n\r\n\rDUMP\n\r\n\r"
              "Active Form: Mainform Aktive Control: E_suche [QLineEdit]\n\r\n\r"
              "Mainform Aktive Control: E_suche [QLineEdit]\n\r"
              "AlbenExplorer\n\r"
              "\n\r");
}

TEST(AppExceptionTest, AsksAndSendsOnlyOnYes) {
    test::RecordingStarter starter;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
    MailAbsender absender;
    absender.version = "1.00";
    absender.userid = "ABC";
    const std::string frage = "Es ist folgendes Problem aufgetreten: \n\rkaputt\n\r\n\r\n\r"
                              "Wollen Sie das Problem zur allgemeinen Programmverbesserung an die Entwicklung "
                              "schicken?";
    // Answering No sends nothing, but the question is still asked, which is why both answers add
    // to the two texts checked at the end.
    dialogs.answer(ui::Answer::No);
    AppException("kaputt", {}, absender, dialogs);
    EXPECT_TRUE(starter.auftraege.empty());

    dialogs.answer(ui::Answer::Yes);
    AppException("kaputt", {}, absender, dialogs);
    ASSERT_EQ(starter.auftraege.size(), 1u);
    const std::string link = starter.auftraege[0].argumente.at(0);
    // The body's opening "<Ihre Nachricht>" is not percent-encoded.
    EXPECT_EQ(link.rfind("mailto:support@klangkiste.invalid?subject=ExceptionReport&body=%3CIhre", 0),
              std::string::npos);
    EXPECT_EQ(link.rfind("mailto:support@klangkiste.invalid?subject=ExceptionReport&body=<Ihre%20Nachricht>", 0), 0u);
    // The report follows with the state of the action log.
    EXPECT_NE(link.find("Report:%0D%0AException:%20kaputt%0A%0D%0A%0Ddebugdump%20fehler:%20debug%20nicht%20aktiv!"),
              std::string::npos)
        << link;
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{frage, frage}));
}

} // namespace
} // namespace kk::app
