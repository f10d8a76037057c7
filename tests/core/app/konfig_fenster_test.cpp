/*
 * Checks the settings window's save and close steps. The fixture builds a form from a settings
 * record whose folders point at a temporary folder, and each test edits that form and calls
 * speichern(). The tests then inspect three things: the written settings file, the record k, and
 * the dialogs recorded along the way. Because the record, form, environment and dialog recorder
 * live in the fixture, repeated saves within one test see each other's effects. The column chooser
 * Spaltenwahl and the per-program start values kept in their own file are covered as well.
 */
#include "app/konfig_fenster.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace kk::app {
namespace {

using test::TempDir;
using ui::MessageKind;

class KonfigFensterTest : public ::testing::Test {
protected:
    KonfigFensterTest() {
        // The download folder is set to the temporary folder because saving checks that it exists.
        // The form is built afterwards so that it starts out holding this existing folder.
        k = konfig_vorgaben(dir.path());
        k.DOWNLOADDIR = dir.path();
        f = formular_aus_konfig(k, "DE");
        // The environment's data path is the same folder that datei() and wert() read from, so
        // saves land where the tests look.
        u.datenpfad = dir.path();
    }
    // Saving copies the form into k and writes through u, reporting to dialogs. Gespeichert lets
    // the window close, and Offen keeps it open after a failed check or a failed write.
    Speichern speichern() { return konfig_fenster_speichern(f, k, u, dialogs); }
    IniFile datei() const { return IniFile::parse(test::read_bytes(konfigdatei(dir.path()))); }
    // The "<fehlt>" default tells a key missing from the file apart from a key stored empty.
    std::string wert(const char *key) const { return datei().read_string(konfig_sektion, key, "<fehlt>"); }

    TempDir dir;
    Konfig k;
    KonfigFormular f;
    KonfigUmgebung u;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
};

// Controls that need translating into their keys, written and read back from the file.
TEST_F(KonfigFensterTest, ControlValuesBecomeKeys) {
    // Each case names one control change, the key it must reach and the exact text expected in the
    // file.
    struct Fall {
        const char *name;
        void (*setzen)(KonfigFormular &);
        const char *key;
        const char *erwartet;
    };
    const Fall faelle[] = {
        {"reduced memory", [](KonfigFormular &x) { x.index_wenigspeicher = true; }, "indexmemmode", "5"},
        {"normal memory", [](KonfigFormular &x) { x.index_wenigspeicher = false; }, "indexmemmode", "9"},
        {"cover file name trimmed",
         [](KonfigFormular &x) {
             x.cover_filter = true;
             x.coveroptdatei = "  folder.jpg ";
         },
         "coveroptdatei", "folder.jpg"},
        {"first picture drops the name",
         [](KonfigFormular &x) {
             // With the filter off the stored name is empty even though the control still holds
             // "folder.jpg".
             x.cover_filter = false;
             x.coveroptdatei = "folder.jpg";
         },
         "coveroptdatei", ""},
        {"add parameter with blank",
         [](KonfigFormular &x) {
             // The add parameter is trimmed for the file. The blank switch only affects the copy
             // kept in memory, as the checks after the loop show.
             x.parameter_add = " /ADD ";
             x.parameter_add_leerzeichen = true;
         },
         "MP3PLAYERPARAMETERADD", "/ADD"},
        {"fast copy target", [](KonfigFormular &x) { x.fastcopy_ziel = "E:\\Kopie\\"; }, "FASTCOPY_Ziel", "E:\\Kopie"},
        {"waiting time digits only", [](KonfigFormular &x) { x.wartezeit_add = "2a5"; }, "wartezeit_add", "25"},
        {"double click adds", [](KonfigFormular &x) { x.doppelklick_starten = false; }, "DOPPELKLICKMP3STARTEN", "0"},
        {"several columns", [](KonfigFormular &x) { x.als_eigene_spalte = 2; }, "AlsEigeneSpalte", "2"},
        {"style", [](KonfigFormular &x) { x.stylename = "Fusion Dunkel"; }, "STYLENAME", "Fusion Dunkel"},
        {"stream file active", [](KonfigFormular &x) { x.streaminfdateiaktiv = true; }, "streaminfdateiaktiv", "1"},
    };
    for (const Fall &c : faelle) {
        SCOPED_TRACE(c.name);
        // Each round rebuilds the form from k, which already holds earlier saves. This is harmless
        // because each case sets the control it checks.
        f = formular_aus_konfig(k, "DE");
        c.setzen(f);
        ASSERT_EQ(speichern(), Speichern::Gespeichert);
        EXPECT_EQ(wert(c.key), c.erwartet);
    }
    // The add parameter keeps its blank in memory and shows trimmed.
    EXPECT_EQ(k.MP3PLAYERPARAMETERADD, "/ADD ");
    EXPECT_EQ(formular_aus_konfig(k, "DE").parameter_add, "/ADD");
    // None of the eleven saves raised a dialog, so every case passed the checks silently.
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(KonfigFensterTest, TrailingSeparatorAndNumberFields) {
    // ohne_trenner drops one trailing separator but keeps a lone "/". For example, "/media/u/K//"
    // loses only its last slash.
    EXPECT_EQ(ohne_trenner("E:\\Kopie\\"), "E:\\Kopie");
    EXPECT_EQ(ohne_trenner("/media/u/K/"), "/media/u/K");
    EXPECT_EQ(ohne_trenner("/media/u/K//"), "/media/u/K/");
    EXPECT_EQ(ohne_trenner("/"), "/");
    EXPECT_EQ(ohne_trenner(""), "");
    // nur_ziffern keeps digits alone, so the sign, the blank and the letter vanish. ziffern_wert
    // gives 0 for empty text and caps large numbers at the int32 maximum.
    EXPECT_EQ(nur_ziffern("-1 2x3"), "123");
    EXPECT_EQ(ziffern_wert(""), 0);
    EXPECT_EQ(ziffern_wert("99999999999"), 2147483647);

    // A trailing slash typed into the form is stripped before it reaches the record.
    f.downloaddir = dir.path() + "/";
    ASSERT_EQ(speichern(), Speichern::Gespeichert);
    EXPECT_EQ(k.DOWNLOADDIR, dir.path());
}

TEST_F(KonfigFensterTest, AdvisoryWarningsDoNotStopStoring) {
    // Each empty field is paired with the switch that makes it matter. A blank-only player name
    // counts as none.
    f.standardplayer = false;
    f.mp3player = " ";
    f.parameter_add = "";
    f.videos_getrennt = true;
    f.videoplayer = "";
    f.indexausnetzwerkladen = true;
    f.indexausnetzwerk = "";
    EXPECT_EQ(speichern(), Speichern::Gespeichert);
    // All four warnings appear in this fixed order, and none of them keeps the window open.
    EXPECT_EQ(dialogs.texts_of(MessageKind::Warning),
              (std::vector<std::string>{
                  "Kein Parameter \"Datei Hinzufügen\" eingetragen", "Es wurde kein Player eingetragen",
                  "Es wurde kein Videoplayer angegeben!",
                  "Wenn Sie den Index aus einem alternativen Pfad laden wollen, müssen Sie diesen angeben!"}));

    // With the associated programs no player is needed.
    dialogs.clear();
    // With the three switches off, the same empty fields raise no warning at all.
    f.standardplayer = true;
    f.videos_getrennt = false;
    f.indexausnetzwerkladen = false;
    EXPECT_EQ(speichern(), Speichern::Gespeichert);
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(KonfigFensterTest, ChecksKeepTheWindowOpenWithValuesInTheRecord) {
    struct Fall {
        const char *name;
        std::string download, audio, video, warnung;
    };
    const std::string da = dir.path();
    const Fall faelle[] = {
        {"empty download folder", "", "", "", "Es muss ein Downloadverzeichnis angegeben werden!"},
        {"missing download folder", da + "/fehlt", "", "", "Downloadverzeichnis existiert nicht!"},
        {"audio without dot", da, "mp3x,", "", "Audiotypenerweiterung muss mit einem \"Punkt\" beginnen!"},
        {"video without dot", da, ".MP3X,", " mkv2,", "Videotypenerweiterung muss mit einem \"Punkt\" beginnen!"},
    };
    for (const Fall &c : faelle) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Fresh defaults for the existing folder da mean only the four fields set below differ
        // from a valid form.
        f = formular_aus_konfig(konfig_vorgaben(da), "DE");
        f.downloaddir = c.download;
        f.audiotypen = c.audio;
        f.videotypen = c.video;
        // A new player is set in every case to show that fields are copied into k before the check
        // that refuses to save.
        f.mp3player = "/usr/bin/neuer-player";
        EXPECT_EQ(speichern(), Speichern::Offen);
        // last_text is the newest dialog. The video list is only checked after the audio list
        // ".MP3X," has passed.
        EXPECT_EQ(dialogs.last_text(), c.warnung);
        // The player chosen before the check is in effect; the file was not written.
        EXPECT_EQ(k.MP3PLAYER, "/usr/bin/neuer-player");
        // The fixture never saved, so a file here could only come from this refused save.
        EXPECT_FALSE(platform::file_exists(konfigdatei(da)));
    }

    dialogs.clear();
    // After the loop, f still holds the video case's download folder. A blank video list is
    // accepted, and the audio list is trimmed.
    f.videotypen = "  ";
    f.audiotypen = " .MP3X, ";
    ASSERT_EQ(speichern(), Speichern::Gespeichert);
    // The trimmed list is written back into the form as well as into the file.
    EXPECT_EQ(f.audiotypen, ".MP3X,");
    EXPECT_EQ(wert("zusaetzlicheaudiodateien"), ".MP3X,");
}

TEST_F(KonfigFensterTest, FileThatCannotBeWrittenKeepsTheWindowOpen) {
    // The write hook fails with its own text, which the dialog appends to the fixed message after
    // a line break.
    u.datei_schreiben = [](const Konfig &, std::string *fehler) {
        *fehler = "Kein Speicherplatz auf dem Gerät";
        return false;
    };
    EXPECT_EQ(speichern(), Speichern::Offen);
    EXPECT_EQ(dialogs.last_text(),
              "Die Konfigurationsdatei konnte nicht gelesen/geschreiben werden,\n\rKein Speicherplatz auf dem Gerät");
}

TEST_F(KonfigFensterTest, LanguageIsWrittenWhenChangedAndAsksForARestart) {
    std::vector<std::string> geschrieben;
    // Records each language write instead of touching a file.
    u.sprache_schreiben = [&](const std::string &s, std::string *) {
        geschrieben.push_back(s);
        return true;
    };
    ASSERT_EQ(speichern(), Speichern::Gespeichert);
    // The form's language was unchanged, so nothing was written and no restart note appeared.
    EXPECT_TRUE(geschrieben.empty());

    f.sprache = "EN";
    ASSERT_EQ(speichern(), Speichern::Gespeichert);
    EXPECT_EQ(geschrieben, std::vector<std::string>{"EN"});
    EXPECT_EQ(dialogs.texts_of(MessageKind::Information),
              std::vector<std::string>{"Sprache EN wurde eingestellt, bitte starten Sie die Anwendung neu damit die "
                                       "Änderung wirksam wird"});

    // Back to the language in effect: written, no restart needed.
    dialogs.clear();
    // The stored language is now EN while the form was built with DE running. Choosing DE must
    // therefore be written, but it needs no restart.
    u.sprache_gespeichert = "EN";
    f.sprache = "DE";
    ASSERT_EQ(speichern(), Speichern::Gespeichert);
    EXPECT_EQ(geschrieben.back(), "DE");
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(KonfigFensterTest, RestartNoteOnClosing) {
    const char *hinweis = "Einige Einstellungen werden erst durch einen Neustart der Software übernommen!";
    k.STYLENAME = "Fusion";
    k.dpiscaling = true;
    // The note comes when the given style differs from k.STYLENAME or the given flag differs from
    // k.dpiscaling. Two of the three calls here qualify.
    konfig_fenster_schliessen(k, "Fusion", true, dialogs);
    EXPECT_TRUE(dialogs.entries().empty());
    konfig_fenster_schliessen(k, "Windows", true, dialogs);
    konfig_fenster_schliessen(k, "Fusion", false, dialogs);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{hinweis, hinweis}));
}

std::vector<Spaltenfeld> felder() {
    // Each field holds a label, a code letter, zero and a default width.
    return {{"Dauer", '1', 0, 45}, {"Bitrate", '2', 0, 50}, {"Album", 'H', 0, 120}, {"Genre", 'F', 0, 70}};
}

TEST(Spaltenwahl, FillsFromTheSettings) {
    // Widths by position; an empty or broken text gives the default.
    Spaltenwahl w(felder(), "F1Z2", "30,,x");
    ASSERT_EQ(w.auswahl().size(), 3u);
    EXPECT_EQ(w.zinfauswahl(), "F12");
    // Every width is followed by a comma, the last one included.
    EXPECT_EQ(w.zinfbreiten(), "30,45,50,");
    ASSERT_EQ(w.verfuegbar().size(), 1u);
    // Only the unselected field Album remains available.
    EXPECT_EQ(w.verfuegbar()[0].bez, "Album");
}

TEST(Spaltenwahl, MovingFieldsStoresCodesAndWidths) {
    Spaltenwahl w(felder(), "", "");
    // The available list is sorted by label: Album, Bitrate, Dauer, Genre.
    ASSERT_EQ(w.verfuegbar()[2].code, '1');
    // Dauer, code '1', moves to the selection. Bitrate then slides to index 1 of the available
    // list.
    w.hinzufuegen(2);
    ASSERT_EQ(w.verfuegbar()[1].code, '2');
    w.hinzufuegen(1);
    w.breite_setzen(0, 40);
    w.breite_setzen(1, 60);
    EXPECT_EQ(w.zinfauswahl(), "12");
    EXPECT_EQ(w.zinfbreiten(), "40,60,");

    // The first entry cannot move up and the last cannot move down. runter(0) swaps the pair,
    // giving "21" with widths 60 and 40.
    EXPECT_FALSE(w.hoch(0));
    EXPECT_TRUE(w.runter(0));
    EXPECT_FALSE(w.runter(1));
    EXPECT_EQ(w.zinfauswahl(), "21");
    // Back to the available list, sorted in; added again it has its default width.
    w.entfernen(1);
    EXPECT_EQ(w.verfuegbar()[1].bez, "Dauer");
    w.hinzufuegen(1);
    EXPECT_EQ(w.zinfbreiten(), "60,45,");
}

TEST(Startwerte, KeyedByProgramFileAndKey) {
    TempDir dir;
    // Start values live in their own file, keyed by both the program path and the key.
    const std::string datei = startwerte_datei(dir.path() + "/conf");
    EXPECT_EQ(startwert_lesen(datei, "/usr/bin/klangkiste", startwert_sprache), "");
    ASSERT_TRUE(startwert_schreiben(datei, "/usr/bin/klangkiste", startwert_sprache, "EN"));
    ASSERT_TRUE(startwert_schreiben(datei, "/opt/kk/klangkiste", startwert_sprache, "DE"));
    // Writing the same program and key again replaces the value, and the other program's entry is
    // left alone.
    ASSERT_TRUE(startwert_schreiben(datei, "/usr/bin/klangkiste", startwert_sprache, "DE"));
    EXPECT_EQ(startwert_lesen(datei, "/usr/bin/klangkiste", startwert_sprache), "DE");
    EXPECT_EQ(startwert_lesen(datei, "/opt/kk/klangkiste", startwert_sprache), "DE");
    EXPECT_EQ(startwert_lesen(datei, "/usr/bin/klangkiste", "andere"), "");
    // Removed by an empty value; the other program's entry stays.
    ASSERT_TRUE(startwert_schreiben(datei, "/usr/bin/klangkiste", startwert_sprache, ""));
    EXPECT_EQ(startwert_lesen(datei, "/usr/bin/klangkiste", startwert_sprache), "");
    EXPECT_EQ(startwert_lesen(datei, "/opt/kk/klangkiste", startwert_sprache), "DE");
    // A program path containing a line break is refused.
    EXPECT_FALSE(startwert_schreiben(datei, "/a\nb", startwert_sprache, "EN"));
}

TEST(Startwerte, ScalingSwitchBeforeStart) {
    TempDir dir;
    // Without a settings file the scaling switch counts as on. Otherwise the dpiscaling key from
    // the settings section decides.
    EXPECT_TRUE(dpiscaling_beim_start(dir.path()));
    IniFile ini;
    ini.write_bool(konfig_sektion, "dpiscaling", false);
    ASSERT_TRUE(ini.speichern(konfigdatei(dir.path())));
    EXPECT_FALSE(dpiscaling_beim_start(dir.path()));
}

} // namespace
} // namespace kk::app
