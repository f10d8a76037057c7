// The user playlist over a real scratch folder: filling, removing, saving and loading, playing through a recorded
// player, dragging, searching, repairing through an index, copying and sizes.
#include "playlists/userplayliste.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../search/search_test_util.h"
#include "index/progress.h"
#include "platform/files.h"
#include "player/player.h"

namespace kk::playlists {
namespace {

namespace fs = std::filesystem;
using kk::search::testing::SuchUmgebung;
using Kind = ui::MessageKind;

// Creates the parent folders first, so nested paths work, and writes in binary mode, so the text
// lands byte for byte with no line-end translation.
void schreiben(const fs::path &p, const std::string &inhalt) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << inhalt;
}

// A missing or unreadable file yields the text "<fehlt>", so a failed comparison shows the absence
// instead of an empty string.
std::string lesen(const fs::path &p) {
    return platform::read_file(p.string()).value_or("<fehlt>");
}

// One recorded launch; a document opened through dokument_oeffnen is recorded with an empty
// programm and the document as its only argument.
struct Aufruf {
    std::string programm;
    std::vector<std::string> argumente;
};

// The members are built in declaration order, u before umgebung and liste, which both take parts
// of u in the constructor; moving u below them would hand them unbuilt objects.
class Userplayliste : public ::testing::Test {
protected:
    Userplayliste() : umgebung(u.db, u.konfig, u.dialogs, "1.0"), liste(u.konfig, u.dialogs, umgebung, u.ordner()) {
        u.konfig.Log = false;
        // The player path names a real file in the scratch folder; the launcher is replaced below,
        // so this script is never run.
        u.konfig.MP3PLAYER = u.ordner() + "/player";
        schreiben(u.konfig.MP3PLAYER, "#!/bin/sh\n");
        // With the standard player off, the tests expect launches to name the configured
        // MP3PLAYER.
        u.konfig.STANDARDPLAYER = false;
        // Both shell hooks only record and report success, so nothing starts and every play
        // request can be checked through aufrufe.
        umgebung.shell.programm_starten = [this](const std::string &p, const std::vector<std::string> &a) {
            aufrufe.push_back({p, a});
            return true;
        };
        umgebung.shell.dokument_oeffnen = [this](const std::string &d) {
            aufrufe.push_back({"", {d}});
            return true;
        };
    }
    // Creates a real file under "musik" in the scratch folder and returns its path, for tests that
    // need files to exist on disk.
    std::string datei(const std::string &name, const std::string &inhalt = "x") {
        const fs::path p = fs::path(u.ordner()) / "musik" / name;
        schreiben(p, inhalt);
        return p.string();
    }
    // Reads column c of every grid row; the tests use column 0 for the title (shown with two
    // leading spaces), 1 for the duration and 2 for the path.
    std::vector<std::string> spalte(int c) {
        std::vector<std::string> v;
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            v.push_back(liste.grid().getcell(c, r));
        return v;
    }

    SuchUmgebung u;
    player::Playerumgebung umgebung;
    Tuserplayliste liste;
    std::vector<Aufruf> aufrufe;
};

TEST_F(Userplayliste, AddingInsertsAppendsAndTitlesEveryEntry) {
    EXPECT_TRUE(liste.leer());
    EXPECT_EQ(liste.zaehltext(), "0 Dat.");
    // An entry without a title in an empty list is titled with its file name, so the next entry appends.
    liste.addfile("/m/Band - Eins.mp3", "", "", 7, false);
    // The leading bytes and trailing blank of this title are dropped: the cell holds "  Zwei".
    liste.addfile("/m/zwei.mp3", "\xC3\x97 Zwei ", "3:20", ans_ende, true);
    // Position 1 inserts before row 1, giving Eins, Drei, Zwei; position 99 lies past the end, so
    // Vier appends.
    liste.addfile("/m/drei.mp3", "Drei", "", 1, false);
    liste.addfile("/m/vier.mp3", "Vier", "", 99, false);
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  Band - Eins", "  Drei", "  Zwei", "  Vier"}));
    EXPECT_EQ(spalte(1), (std::vector<std::string>{"", "", "3:20", ""}));
    EXPECT_EQ(spalte(2), (std::vector<std::string>{"/m/Band - Eins.mp3", "/m/drei.mp3", "/m/zwei.mp3", "/m/vier.mp3"}));
    EXPECT_EQ(liste.zeile(), 1); // the entry added with setpos, before the insertion moved it
    EXPECT_EQ(liste.zaehltext(), "4 Dat.");
}

TEST_F(Userplayliste, RemovingMovesRowsAndTheHighlight) {
    for (const char *n : {"a", "b", "c", "d"})
        liste.addfile(std::string("/m/") + n + ".mp3", n, "", ans_ende, false);
    // Row 3 holds d; removing b above it shifts d to row 2 and the highlight follows it, while
    // removing the highlighted row itself clears the highlight to -1.
    liste.grid().sethighlightrow(3);
    liste.eintragentfernen(1);
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  a", "  c", "  d"}));
    EXPECT_EQ(liste.highlight(), 2);
    liste.eintragentfernen(2);
    EXPECT_EQ(liste.highlight(), -1);
    // Row -1 changes nothing; the two removals at row 0 empty the list, yet the grid keeps one
    // blank row, which counts as empty.
    liste.eintragentfernen(-1);
    liste.eintragentfernen(0);
    liste.eintragentfernen(0);
    EXPECT_EQ(liste.grid().rowcount(), 1);
    EXPECT_TRUE(liste.leer());
    EXPECT_EQ(liste.zaehltext(), "0 Dat.");
}

TEST_F(Userplayliste, SavedListLoadsBackIntoTheSameColumns) {
    liste.addfile("/m/ä €.mp3", "Song", "3:20", ans_ende, false);
    liste.addfile("/m/b.mp3", "A|B", "", ans_ende, false);
    const std::string datei = u.ordner() + "/liste.m3u";
    ASSERT_TRUE(liste.playlistespeichern(datei, true));
    // Each entry is written as "#EXTINF:0,title | duration" plus its path, with CRLF line ends; a
    // "|" inside a title becomes a blank, so "A|B" with no duration is saved as "A B |".
    EXPECT_EQ(lesen(datei), "#EXTM3U\r\n#EXTINF:0,Song | 3:20\r\n/m/ä €.mp3\r\n#EXTINF:0,A B |\r\n/m/b.mp3\r\n");

    // Asked before overwriting; "Nein" keeps the file.
    u.dialogs.answer(ui::Answer::No);
    // The file now exists, so saving asks first; the No answer makes the save return false.
    EXPECT_FALSE(liste.playlistespeichern(datei, true));
    EXPECT_EQ(u.dialogs.last_text(), text_ueberschreiben);

    liste.leeren();
    // Loading splits "title | duration" back into columns 0 and 1 and sets the current row to 0.
    ASSERT_TRUE(liste.playlisteladen(datei, true));
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  Song", "  A B"}));
    EXPECT_EQ(spalte(1), (std::vector<std::string>{"3:20", ""}));
    EXPECT_EQ(liste.zeile(), 0);
    // Loading appends.
    ASSERT_TRUE(liste.playlisteladen(datei, true));
    EXPECT_EQ(liste.anzahl(), 4);
}

TEST_F(Userplayliste, AFailedLoadKeepsTheList) {
    liste.addfile("/m/a.mp3", "A", "", ans_ende, false);
    // This file lacks the "#EXTM3U" header, so it is rejected with an error, while a missing file
    // only gives a warning; neither touches the list.
    schreiben(fs::path(u.ordner()) / "kaputt.m3u", "keine Liste\n/m/b.mp3\n");
    EXPECT_FALSE(liste.playlisteladen(u.ordner() + "/kaputt.m3u", true, true));
    EXPECT_FALSE(liste.playlisteladen(u.ordner() + "/fehlt.m3u", true, true));
    EXPECT_EQ(u.dialogs.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                       {Kind::Error, "Ungültige Playlistendatei!"},
                                       {Kind::Warning, "Playlistendatei existiert nicht!"},
                                   }));
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  A"}));
}

TEST_F(Userplayliste, DefaultListSurvivesARunAndAnUnreadableOneIsNotOverwritten) {
    liste.addfile("/m/a.mp3", "A", "", ans_ende, false);
    // The default list lives at UserPlaylists/Default.m3u under the folder, and a fresh list over
    // the same folder loads it.
    ASSERT_TRUE(liste.defaultspeichern());
    EXPECT_EQ(liste.defaultdatei(), u.ordner() + "/UserPlaylists/Default.m3u");
    Tuserplayliste zweite(u.konfig, u.dialogs, umgebung, u.ordner());
    zweite.defaultladen();
    EXPECT_EQ(zweite.grid().getcell(2, 0), "/m/a.mp3");

    // After the default file is corrupted, a new list loads nothing and then refuses to save, so
    // the unreadable file is not replaced by the empty list.
    schreiben(liste.defaultdatei(), "kaputt");
    Tuserplayliste dritte(u.konfig, u.dialogs, umgebung, u.ordner());
    dritte.defaultladen();
    EXPECT_TRUE(dritte.leer());
    EXPECT_FALSE(dritte.defaultspeichern());
    EXPECT_EQ(lesen(liste.defaultdatei()), "kaputt");
}

TEST_F(Userplayliste, AWriteFailureIsReportedAndNothingIsLost) {
    liste.addfile("/m/a.mp3", "A", "", ans_ende, false);
    // The target is a folder: the temporary file is written, the rename fails, the folder stays.
    fs::create_directories(fs::path(u.ordner()) / "ordner.m3u");
    EXPECT_FALSE(liste.playlistespeichern(u.ordner() + "/ordner.m3u", false));
    EXPECT_EQ(u.dialogs.texts_of(Kind::Error).size(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::path(u.ordner()) / "ordner.m3u"));
    // No temporary file may remain in the scratch folder after the failed rename.
    for (const auto &e : fs::directory_iterator(u.ordner()))
        EXPECT_NE(e.path().extension(), ".tmp") << "left behind: " << e.path();
    EXPECT_EQ(liste.anzahl(), 1);
}

TEST_F(Userplayliste, PlayingHandsTheFileToThePlayerAndTheWaitListDropsIt) {
    const std::string a = datei("a.mp3"), b = datei("b.mp3"), c = datei("c.mp3");
    for (const auto &d : {a, b, c})
        liste.addfile(d, fs::path(d).stem().string(), "", ans_ende, false);

    // Playing the current row passes its path as the only argument and highlights the row played.
    liste.setzeile(1);
    liste.abspielen_aktuell();
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].programm, u.konfig.MP3PLAYER);
    EXPECT_EQ(aufrufe[0].argumente, std::vector<std::string>{b});
    EXPECT_EQ(liste.highlight(), 1);
    // The first call plays c; the second, on the last row, launches nothing; vorherige then plays
    // b, for three launches in all.
    liste.naechste();
    liste.naechste(); // already on the last row
    liste.vorherige();
    ASSERT_EQ(aufrufe.size(), 3u);
    EXPECT_EQ(aufrufe[1].argumente, std::vector<std::string>{c});
    EXPECT_EQ(aufrufe[2].argumente, std::vector<std::string>{b});

    // In mode 1 a played entry leaves the list: c is played and dropped, the highlight clears, and
    // the following naechste and vorherige launch nothing, so the count stays at 4.
    u.konfig.userplaylistemode = 1;
    liste.setzeile(2);
    liste.abspielen_aktuell();
    EXPECT_EQ(aufrufe.back().argumente, std::vector<std::string>{c});
    EXPECT_EQ(spalte(2), (std::vector<std::string>{a, b}));
    EXPECT_EQ(liste.highlight(), -1);
    liste.naechste();
    liste.vorherige();
    EXPECT_EQ(aufrufe.size(), 4u);

    // A file missing on disk is reported and its row kept; an empty list gives its own message.
    fs::remove(a);
    liste.setzeile(0);
    liste.abspielen_aktuell();
    EXPECT_EQ(u.dialogs.last_text(), "Datei " + a + " existiert nicht!");
    EXPECT_EQ(spalte(2), (std::vector<std::string>{a, b})); // not played, not dropped
    liste.leeren();
    liste.abspielen_aktuell();
    EXPECT_EQ(u.dialogs.last_text(), "Keine Datei gewählt/in Liste!");
}

TEST_F(Userplayliste, DraggingCarriesTheEntryStepByStep) {
    for (const char *n : {"a", "b", "c", "d", "e"})
        liste.addfile(std::string("/m/") + n, n, "", ans_ende, false);
    liste.grid().sethighlightrow(0);
    liste.setzeile(0);
    // Each ziehen_ueber on the next row moves the entry one step, carrying a from row 0 to row 3;
    // rows 7 and -1 lie outside and are ignored, and once dragging ends, row 4 moves nothing.
    liste.ziehen_beginnen();
    for (int r : {0, 1, 2, 3, 7, -1})
        liste.ziehen_ueber(r);
    liste.ziehen_beenden();
    liste.ziehen_ueber(4);
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  b", "  c", "  d", "  a", "  e"}));
    EXPECT_EQ(liste.highlight(), 3);
    EXPECT_EQ(liste.zeile(), 3);
}

TEST_F(Userplayliste, SearchWrapsToRowZeroAndFindsItNextTime) {
    for (const char *n : {"Rock A", "Pop", "rock b"})
        liste.addfile("/m/x", n, "", ans_ende, false);
    liste.setzeile(0);
    // Answers the search dialog with t, searches, and returns the current row afterwards.
    auto suchen = [&](const char *t) {
        u.dialogs.answer_text(t);
        liste.upsuche();
        return liste.zeile();
    };
    // Matching ignores case: starting from row 0, "Pop" is skipped and "rock b" at row 2 is found.
    EXPECT_EQ(suchen("rock"), 2);
    // Past the last hit the search reports no more hits and sets row 0 without testing it; the
    // next search tests row 0 itself.
    EXPECT_EQ(suchen("rock"), 0);
    EXPECT_EQ(u.dialogs.last_text(), "Keine (weiteren) Treffer!");
    EXPECT_EQ(suchen("rock"), 0); // row 0 holds a hit too
    EXPECT_EQ(suchen("rock"), 2);
    // A cancelled dialog leaves the current row where it was.
    u.dialogs.answer_text(std::nullopt);
    liste.upsuche();
    EXPECT_EQ(liste.zeile(), 2);
}

TEST_F(Userplayliste, RepairFindsMovedFilesThroughTheIndexAdaptation) {
    // The index was made on Windows; its adaptation maps the drive onto the medium's folder here.
    const std::string medium = u.ordner() + "/medium/";
    schreiben(medium + "Musik/a.mp3", "a");
    schreiben(medium + "Musik/b.mp3", "b");
    // The index lists both files by Windows paths; the adaptation below places that drive under
    // the medium folder, where a.mp3 really exists.
    u.index_schreiben("alt", {{"A", "D:\\Musik\\a.mp3", ""}, {"B", "D:\\Musik\\b.mp3", ""}});
    u.anpassung.aktuell = {"alt", 1, medium, {}};
    ASSERT_TRUE(u.anpassung.anpassung_speichern());
    u.oeffnen({"alt"});

    const std::string da = datei("da.mp3");
    liste.addfile("/weg/Musik/a.mp3", "A", "", ans_ende, false);
    liste.addfile(da, "Da", "", ans_ende, false);
    liste.addfile("/weg/c.mp3", "C", "x", ans_ende, false);
    // Of the three entries, da exists and is not counted; a is missing but found through the
    // adapted index and rewritten, and c is found nowhere, so 2 are faulty and 1 is corrected.
    const auto erg = liste.ueberpruefen(u.bestand, u.anpassung, {});
    ASSERT_TRUE(erg);
    EXPECT_EQ(erg->fehlerhaft, 2);
    EXPECT_EQ(erg->korrigiert, 1);
    EXPECT_EQ(spalte(2), (std::vector<std::string>{medium + "Musik/a.mp3", da, "/weg/c.mp3"}));
    EXPECT_EQ(u.dialogs.last_text(), "Funktion wurde ausgeführt!\n\r2 fehlerhafte Dateiverweise wurden gefunden.\n\r"
                                     "1 davon konnten korrigiert werden.");
    EXPECT_EQ(erg->bericht, u.ordner() + "/playlistreport.txt");
    // The report starts with a UTF-8 byte order mark and lists each uncorrected entry as title,
    // duration and path, separated by tabs, with a trailing tab and CRLF.
    EXPECT_EQ(lesen(erg->bericht), "\xEF\xBB\xBF"
                                   "Folgende Playlisteneinträge konnten nicht korrigiert werden:\r\n\r\n"
                                   "C\tx\t/weg/c.mp3\t\r\n");
}

TEST_F(Userplayliste, CopyingNeverCopiesAFileOntoItself) {
    const std::string a = datei("a.mp3", "AAAA"), b = datei("b.mp3", "BB");
    liste.addfile(a, "A", "", ans_ende, false);
    liste.addfile("/weg/c.mp3", "C", "", ans_ende, false);
    liste.addfile(b, "B", "", ans_ende, false);
    const std::string ziel = u.ordner() + "/ziel";
    fs::create_directories(ziel);
    // An older file in the target is overwritten: b.mp3 ends up holding "BB", not "alt".
    schreiben(ziel + "/b.mp3", "alt");
    indexing::TStatusdlg log;
    ui::NullEventPump pumpe;
    liste.dateien_kopieren(ziel, log, {}, pumpe);
    EXPECT_EQ(log.zeilen,
              (std::vector<std::string>{"", "Dateien Kopieren/Verschieben", " ", " ", a,
                                        "Datei existiert nicht:/weg/c.mp3", b, "", "*** Kopiervorgang beendet"}));
    EXPECT_EQ(lesen(ziel + "/a.mp3"), "AAAA");
    EXPECT_EQ(lesen(ziel + "/b.mp3"), "BB");

    // Into the files' own folder: each is reported as a failure and stays whole.
    indexing::TStatusdlg log2;
    // The target is the files' own folder, so copying a.mp3 would hit its own source.
    liste.dateien_kopieren(fs::path(a).parent_path().string(), log2, {}, pumpe);
    EXPECT_EQ(log2.zeilen[4], "Fehler beim Kopieren: " + a);
    EXPECT_EQ(lesen(a), "AAAA");

    int n = 0;
    indexing::TStatusdlg log3;
    // The callback returns false on its first call and true on its second, so copying stops early
    // and the log ends with the abort line.
    liste.dateien_kopieren(
        ziel, log3, [&] { return ++n > 1; }, pumpe);
    EXPECT_EQ(log3.zeilen.back(), "*** Kopiervorgang abgebrochen");
}

TEST_F(Userplayliste, SizeRoundsHalvesToEven) {
    struct Fall {
        std::int64_t bytes;
        std::int64_t mb;
    };
    // Only existing files count, so /weg/x adds nothing; halves round to even: 1.5 MiB gives 2,
    // 2.5 gives 2, 3.5 gives 4.
    for (const Fall f : {Fall{3 * 512 * 1024, 2}, Fall{5 * 512 * 1024, 2}, Fall{7 * 512 * 1024, 4}, Fall{0, 0}}) {
        liste.leeren();
        const std::string d = datei("gross.bin", "");
        fs::resize_file(d, static_cast<std::uintmax_t>(f.bytes));
        liste.addfile(d, "G", "", ans_ende, false);
        liste.addfile("/weg/x", "X", "", ans_ende, false);
        EXPECT_EQ(liste.groesse_mb(), f.mb) << f.bytes;
    }
}

TEST_F(Userplayliste, DroppedFilesAreTitledFromTheirTagsAndListsAreAppended) {
    const std::string mp3 = datei("lied.mp3");
    // The tagged MP3 is titled from its tags, the m3u adds its own entry, and the untagged file is
    // titled with its file name without the extension.
    fs::copy_file(fs::path(KK_TEST_DATA) / "media/id3v2.mp3", mp3, fs::copy_options::overwrite_existing);
    const std::string ohne = datei("ohne Tags.xyz");
    schreiben(fs::path(u.ordner()) / "l.m3u", "#EXTM3U\n#EXTINF:5,Aus Liste\n/m/l.mp3\n");
    u.konfig.zinfauswahl = "1";
    liste.dateien_ablegen({mp3, u.ordner() + "/l.m3u", ohne});
    EXPECT_EQ(spalte(0), (std::vector<std::string>{"  Künstler - Titel", "  Aus Liste", "  ohne Tags"}));
    EXPECT_FALSE(liste.grid().getcell(1, 0).empty());
    EXPECT_EQ(liste.zeile(), 2);
}

TEST(UserplaylisteSpalten, NarrowGridsKeepFiftyPixelsForTheTitle) {
    // The title gets the width minus the second column but keeps at least 50 pixels: at 220 the
    // title gets 50 and the second column shrinks to 170.
    EXPECT_EQ(Tuserplayliste::spaltenbreiten(600, 200), (std::pair<int, int>{400, 200}));
    EXPECT_EQ(Tuserplayliste::spaltenbreiten(220, 200), (std::pair<int, int>{50, 170}));
}

} // namespace
} // namespace kk::playlists
