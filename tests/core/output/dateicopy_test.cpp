// Copying and moving hits: the window's state, the run's log, the index following moved files (also several rows
// of one file and under a drive adaptation), failures, aborts, and the fast copy.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/settings.h"
#include "output_test_util.h"
#include "platform/paths.h"
#include "search/indexanpassung.h"

using namespace kk::output;
using namespace kk::output::testhilfe;
using kk::ui::Answer;
using kk::ui::MessageKind;
namespace pf = kk::platform;

namespace {

// Every name in a folder, hidden ones included.
std::vector<std::string> inhalt(const fs::path &ordner) {
    // Names are sorted because directory_iterator yields them in no fixed order, so the tests can
    // compare them with literal lists.
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(ordner))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// A linear search, used where a log line must appear but its position among the other lines is not
// fixed.
bool enthaelt(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Each test gets one TDateicopy and one recording copy window on top of the OutputTest fixture's
// index, list, configuration, dialogs and pump.
class DateicopyTest : public OutputTest {
protected:
    // Built from members of the OutputTest base, which are initialised before this member.
    TDateicopy kopie{liste(), konfig, dialogs, pumpe};
    // Collects the log lines, the progress maximum and positions, and the visibility of the run.
    // Tests reset it with `fenster = {}` between runs so that later checks see only the last run.
    TestKopierfenster fenster;

    // Runs "Starten" for all shown rows into `ordner` (answering Yes), moving or copying.
    std::optional<Kopierbilanz> alle(const fs::path &ordner, bool verschieben,
                                     Kopierauswahl a = Kopierauswahl::AlleAngezeigten) {
        // The mode is set before the selection and the folder, so a move also switches on index
        // adjustment before the run starts.
        kopie.verschieben_setzen(verschieben);
        kopie.auswahl_setzen(a);
        kopie.verzeichnis = ordner.string();
        // The queued Yes is taken by the confirmation question that starten asks, "Wollen Sie die
        // Datei(en) verschieben/kopieren?".
        dialogs.answer(Answer::Yes);
        return kopie.starten(fenster);
    }
    // The lines between the three head lines and the two end lines.
    std::vector<std::string> dateizeilen() const {
        const auto &z = fenster.zeilen;
        EXPECT_GE(z.size(), 5u);
        // Returns nothing when the window has too few lines, so the slicing below cannot leave the
        // vector. The EXPECT above has already recorded the failure.
        if (z.size() < 5)
            return {};
        EXPECT_EQ(std::vector<std::string>(z.begin(), z.begin() + 3),
                  (std::vector<std::string>{"Dateien Kopieren/Verschieben", " ", " "}));
        EXPECT_EQ(z[z.size() - 2], "");
        EXPECT_TRUE(z.back().starts_with("*** Kopiervorgang beendet: ")) << z.back();
        // Example: three head lines, two file lines, "" and the end line give seven lines, and
        // elements 3 and 4 are returned.
        return {z.begin() + 3, z.end() - 2};
    }
};

TEST_F(DateicopyTest, OpeningNeedsAHitAndSetsTheWindowBack) {
    // Counts the calls of the thread_stoppen hook, which oeffnen runs only once it has hits to
    // offer.
    int gestoppt = 0;
    kopie.thread_stoppen = [&] { ++gestoppt; };
    // With an empty index oeffnen refuses, shows the "no search" text and leaves the thread
    // running.
    EXPECT_FALSE(kopie.oeffnen());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kk::search::text_keine_suche});
    EXPECT_EQ(gestoppt, 0);

    index({{"a", datei(quelle("a.mp3"), "a")}, {"b", datei(quelle("b.mp3"), "b")}, {"c", datei(quelle("c.mp3"), "c")}});
    // Move mode and "all shown" are set before opening so the test can check that oeffnen resets
    // them to the current row and copying, with both index flags off.
    kopie.verschieben_setzen(true);
    kopie.auswahl_setzen(Kopierauswahl::AlleAngezeigten);
    ASSERT_TRUE(kopie.oeffnen());
    EXPECT_EQ(gestoppt, 1);
    EXPECT_EQ(kopie.auswahl, Kopierauswahl::NurAktuelle);
    EXPECT_FALSE(kopie.verschieben || kopie.index_anpassen || kopie.index_anpassen_aktiv);
    EXPECT_EQ(kopie.label, "Eine Datei ausgewählt.");
    markieren("a");
    markieren("c");
    // The label counts the chosen rows: two marked ones, then all three shown ones.
    kopie.auswahl_setzen(Kopierauswahl::AlleMarkierten);
    EXPECT_EQ(kopie.label, "Es sind 2 Dateie(n) ausgewählt.");
    kopie.auswahl_setzen(Kopierauswahl::AlleAngezeigten);
    EXPECT_EQ(kopie.label, "Es sind 3 Dateie(n) ausgewählt.");
    // Switching to moving turns index adjustment on and makes its option available.
    kopie.verschieben_setzen(true);
    EXPECT_TRUE(kopie.index_anpassen && kopie.index_anpassen_aktiv);

    // No, an empty folder, a folder that is not there: nothing runs, the window stays.
    bool geschlossen = false;
    // Recorded so the test can check that no failed start closes the dialog.
    kopie.schliessen = [&] { geschlossen = true; };
    dialogs.clear();
    dialogs.answer(Answer::No);
    EXPECT_FALSE(kopie.starten(fenster));
    // A folder of blanks with Yes also stops, and according to the recorded texts it shows no
    // message of its own after the question.
    kopie.verzeichnis = "  ";
    dialogs.answer(Answer::Yes);
    EXPECT_FALSE(kopie.starten(fenster));
    kopie.verschieben_setzen(false);
    // A missing folder in copy mode gives the copy question followed by the "does not exist"
    // message, the fourth recorded text.
    kopie.verzeichnis = (root / "gibtsnicht").string();
    dialogs.answer(Answer::Yes);
    EXPECT_FALSE(kopie.starten(fenster));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Wollen Sie die Datei(en) verschieben?",
                                        "Wollen Sie die Datei(en) verschieben?", "Wollen Sie die Datei(en) kopieren?",
                                        "Das angegebene Zielverzeichnis existiert nicht!"}));
    EXPECT_FALSE(geschlossen || fenster.gezeigt);
    EXPECT_TRUE(inhalt(root / "ziel").empty());
}

TEST_F(DateicopyTest, CopyingLogsEveryFileAndNeverOverwrites) {
    index({{"a", datei(quelle("a.mp3"), "A")}, {"b", datei(quelle("b.mp3"), "B")}, {"c", datei(quelle("c.mp3"), "C")}});
    // An existing b.mp3 in the target makes b's copy fail with EEXIST instead of overwriting it.
    datei(ziel("b.mp3"), "alt");
    bool geschlossen = false;
    kopie.schliessen = [&] { geschlossen = true; };
    // A successful start closes the dialog and shows the copy window.
    const auto bilanz = alle(root / "ziel", false);
    ASSERT_TRUE(bilanz);
    EXPECT_TRUE(geschlossen && fenster.gezeigt);
    EXPECT_EQ(bilanz->uebertragen, 2);
    EXPECT_EQ(bilanz->fehler, 1);
    std::vector<std::string> erwartet;
    // The expected log follows the list's display order, which the run also uses, not the order in
    // which the rows went into the index. Column 0 holds the path.
    for (std::int64_t r = 0; r < 3; ++r) {
        const std::string p = liste().lesedaten(0, r);
        if (p == quelle("b.mp3")) {
            // A failure takes two lines: the source after the "Fehler" prefix, then the target
            // with the system's EEXIST text, indented by two blanks.
            erwartet.push_back("Fehler beim Kopieren der Datei:" + p);
            erwartet.push_back("  " + ziel("b.mp3") + ": " + pf::error_text(EEXIST));
        } else {
            erwartet.push_back(p);
        }
    }
    EXPECT_EQ(dateizeilen(), erwartet);
    // The maximum is the number of files, and the position advances by one per file from 0.
    EXPECT_EQ(fenster.maximum, 3);
    EXPECT_EQ(fenster.positionen, (std::vector<long long>{0, 1, 2, 3}));
    EXPECT_EQ(pf::read_file(ziel("a.mp3")), "A");
    EXPECT_EQ(pf::read_file(ziel("b.mp3")), "alt");
    EXPECT_EQ(inhalt(root / "ziel"), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(inhalt(root / "quelle"), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    // A copy leaves the index as it was.
    EXPECT_EQ(pfad_von("a"), quelle("a.mp3"));

    // Only the current row: the bar jumps to its end.
    fenster = {};
    anzeige.row = zeile_von("a");
    // The target is the source's own folder, so nothing is copied and the single line reports the
    // file as already there.
    ASSERT_TRUE(alle(root / "quelle", false, Kopierauswahl::NurAktuelle));
    EXPECT_EQ(dateizeilen(), std::vector<std::string>{"Datei befindet sich schon im Zielordner:" + quelle("a.mp3")});
    EXPECT_EQ(fenster.positionen, (std::vector<long long>{0, 3}));
}

// Many hits into one folder where names clash (with files there and among the hits): every file that does not
// arrive is named with its reason, and the end line counts both kinds, for a copy and for a move.
TEST_F(DateicopyTest, EveryFileNotCopiedIsNamedAndCounted) {
    std::vector<std::pair<std::string, std::string>> zeilen;
    // Eight distinct names, t0 to t7, in the source folder.
    for (int i = 0; i < 8; ++i) {
        const std::string n = "t" + std::to_string(i);
        zeilen.push_back({n, datei(quelle(n + ".mp3"), n)});
    }
    // Three more under names the first ones use (other folders), two names already in the target.
    for (int i = 0; i < 3; ++i)
        zeilen.push_back({"z" + std::to_string(i), datei(quelle("cd2/t" + std::to_string(i) + ".mp3"), "zwei")});
    // Eleven rows. t6 and t7 clash with files already in the target, and the three cd2 files clash
    // with t0 to t2 among the hits, so 11 − 5 = 6 arrive.
    index(zeilen);
    datei(ziel("t6.mp3"), "alt");
    datei(ziel("t7.mp3"), "alt");
    // The copy and the move each use their own folder holding its own t6 and t7, so the files the
    // copy leaves behind cannot affect the move's counts.
    for (bool verschieben : {false, true}) {
        SCOPED_TRACE(verschieben);
        fenster = {};
        dialogs.clear();
        const fs::path zielordner = root / (verschieben ? "ziel_v" : "ziel");
        fs::create_directories(zielordner);
        if (verschieben) {
            datei((zielordner / "t6.mp3").string(), "alt");
            datei((zielordner / "t7.mp3").string(), "alt");
        }
        const auto bilanz = alle(zielordner, verschieben);
        ASSERT_TRUE(bilanz);
        EXPECT_EQ(bilanz->uebertragen, 6);
        // nicht_uebertragen() gives 5 here, the five EEXIST clashes.
        EXPECT_EQ(bilanz->nicht_uebertragen(), 5);
        const auto z = dateizeilen();
        // Counts the reason blocks and checks that each header line is followed by its EEXIST
        // line, so the log names every file that was not transferred.
        std::int64_t gruende = 0;
        for (std::size_t i = 0; i < z.size(); ++i)
            if (z[i].starts_with("Fehler beim Kopieren der Datei:")) {
                ++gruende;
                // Makes sure the reason line exists before it is indexed.
                ASSERT_LT(i + 1, z.size());
                EXPECT_TRUE(z[i + 1].ends_with(": " + pf::error_text(EEXIST))) << z[i + 1];
            }
        EXPECT_EQ(gruende, 5);
        EXPECT_EQ(fenster.zeilen.back(), verschieben
                                             ? "*** Kopiervorgang beendet: 6 Datei(en) verschoben, 5 nicht verschoben"
                                             : "*** Kopiervorgang beendet: 6 Datei(en) kopiert, 5 nicht kopiert");
        // The pause button is hidden once the run has ended, whether it copied or moved.
        EXPECT_FALSE(fenster.pause_sichtbar());
    }
    // The summary text for 5 files in copy mode points the user to the window's log.
    EXPECT_EQ(nicht_uebertragen_text(false, 5),
              "5 Datei(en) wurden nicht kopiert. Die Gründe stehen im Protokoll des Statusfensters.");
}

TEST_F(DateicopyTest, MovingPointsEveryRowOfAFileAtItsNewPlaceOnce) {
    // A CUE sheet with a row of its own and one per track, and one file reached through a linked folder too.
    const std::string cue = datei(quelle("album.cue"), "FILE \"album.flac\" WAVE\n");
    const std::string x = datei(quelle("x.mp3"), "X");
    // umweg links to the source folder, so the row "x umweg" reaches x.mp3 through a second path.
    fs::create_directory_symlink(root / "quelle", root / "umweg");
    index({{"album [CUE]", cue},
           {"Band - Eins [CUE 00:00:00]", cue},
           {"Band - Zwei [CUE 03:10:00]", cue},
           {"x", x},
           {"x umweg", (root / "umweg" / "x.mp3").string()},
           {"y", datei(quelle("y.mp3"), "Y")}});
    // Three files move, album.cue, x.mp3 and y.mp3, but six rows are adjusted: all three CUE rows
    // and both paths to x.
    const auto bilanz = alle(root / "ziel", true);
    ASSERT_TRUE(bilanz);
    EXPECT_EQ(bilanz->uebertragen, 3);
    EXPECT_EQ(bilanz->fehler, 0);
    EXPECT_EQ(bilanz->index_angepasst, 6);
    // One log line per moved file, not per row.
    EXPECT_EQ(dateizeilen().size(), 3u);
    EXPECT_EQ(inhalt(root / "ziel"), (std::vector<std::string>{"album.cue", "x.mp3", "y.mp3"}));
    EXPECT_TRUE(inhalt(root / "quelle").empty());
    // Read back from the index file.
    suchen();
    for (const char *n : {"album [CUE]", "Band - Eins [CUE 00:00:00]", "Band - Zwei [CUE 03:10:00]"})
        EXPECT_EQ(pfad_von(n), ziel("album.cue")) << n;
    EXPECT_EQ(pfad_von("x"), ziel("x.mp3"));
    // The row reached through the linked folder now holds the plain target path as well.
    EXPECT_EQ(pfad_von("x umweg"), ziel("x.mp3"));
    EXPECT_EQ(pfad_von("y"), ziel("y.mp3"));

    // Moving them into the folder they are in changes nothing.
    fenster = {};
    const auto nochmal = alle(root / "ziel", true);
    ASSERT_TRUE(nochmal);
    // A second move into the same folder counts all three files as already there and leaves the
    // folder as it was.
    EXPECT_EQ(nochmal->schon_da, 3);
    for (const std::string &z : dateizeilen())
        EXPECT_TRUE(z.starts_with("Datei befindet sich schon im Zielordner:")) << z;
    EXPECT_EQ(inhalt(root / "ziel"), (std::vector<std::string>{"album.cue", "x.mp3", "y.mp3"}));
}

TEST_F(DateicopyTest, MovingAcrossFileSystemsDeletesEachSourceAfterTheSync) {
    // Tests that need a second file system skip when /dev/shm cannot be used.
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    // 3 MiB, so that the copy across file systems reports progress while it runs.
    const std::string gross(3 * 1024 * 1024, 'g');
    // Two rows name "a b.mp3", so one file must adjust two rows. The name with umlauts, a blank
    // and '#' is also carried through the index.
    index({{"a", datei(quelle("a b.mp3"), gross)},
           {"a zweite Zeile", quelle("a b.mp3")},
           {"c", datei(quelle("Grüße #3.ogg"), "C")}});
    // Where a killed process would stop: the index file on disk already names the copy for every row of the source
    // about to go (read by a second reader, as the next start would).
    int geprueft = 0;
    // Runs once per file just before its source is deleted. A separate reader opens the index
    // folder and checks that no row's column 1 still holds the source path.
    kopie.vor_quelle_loeschen_fuer_tests = [&](const std::string &q) {
        ++geprueft;
        kk::ui::RecordingDialogs d;
        kk::db::TDbDynGrid leser("Leser", d);
        ASSERT_TRUE(leser.db_init(session.indexbestand().indexverzeichnis(), {"musik"}, 9));
        for (std::int64_t r = 0; r < leser.rowcount(); ++r) {
            kk::db::dbrowdata z;
            ASSERT_TRUE(leser.db_getrow(r, z));
            EXPECT_NE(z[1], q) << "row " << r << " still names the source";
        }
        leser.db_done();
    };
    const auto bilanz = alle(shm, true);
    ASSERT_TRUE(bilanz);
    // Two files, two checks: the hook runs per file, not per row.
    EXPECT_EQ(geprueft, 2);
    EXPECT_EQ(bilanz->uebertragen, 2);
    // Three rows are adjusted: both rows of "a b.mp3" and the row of the .ogg file.
    EXPECT_EQ(bilanz->index_angepasst, 3);
    auto zeilen = dateizeilen();
    // Sorted because the test does not rely on the order of the two lines.
    std::sort(zeilen.begin(), zeilen.end());
    EXPECT_EQ(zeilen, (std::vector<std::string>{quelle("Grüße #3.ogg"), quelle("a b.mp3")}));
    EXPECT_TRUE(inhalt(root / "quelle").empty());
    EXPECT_EQ(inhalt(shm), (std::vector<std::string>{"Grüße #3.ogg", "a b.mp3"}));
    EXPECT_EQ(pf::read_file((shm / "a b.mp3").string()), gross);
    EXPECT_GT(fenster.fortschritte, 0);
    suchen();
    EXPECT_EQ(pfad_von("a"), (shm / "a b.mp3").string());
    EXPECT_EQ(pfad_von("a zweite Zeile"), (shm / "a b.mp3").string());
    EXPECT_EQ(pfad_von("c"), (shm / "Grüße #3.ogg").string());
}

TEST_F(DateicopyTest, NamesAreKeptByteForByteAndReadBack) {
    // Two blanks in a row, umlauts, '#' and an embedded newline must all reach the target and the
    // index unchanged.
    const std::vector<std::string> namen = {"mit  zwei Blanks.mp3", "Ärger über Öl.flac", "#1 Hit #.mp3",
                                            "zwei\nZeilen.mp3"};
    std::vector<std::pair<std::string, std::string>> zeilen;
    for (std::size_t i = 0; i < namen.size(); ++i)
        zeilen.push_back({"n" + std::to_string(i), datei(quelle(namen[i]), namen[i])});
    index(zeilen);
    ASSERT_TRUE(alle(root / "ziel", true));
    EXPECT_EQ(dateizeilen().size(), namen.size());
    suchen();
    for (std::size_t i = 0; i < namen.size(); ++i) {
        EXPECT_EQ(pfad_von("n" + std::to_string(i)), ziel(namen[i]));
        // Each file's content is its own name, so a swap between two files would show here.
        EXPECT_EQ(pf::read_file(ziel(namen[i])), namen[i]);
    }

    // A folder whose name is not UTF-8: the files go there, but the index cannot name them and keeps its rows.
    const fs::path latin = root / std::string("lat\xE9in");
    fs::create_directories(latin);
    fenster = {};
    const auto bilanz = alle(latin, true);
    ASSERT_TRUE(bilanz);
    EXPECT_EQ(bilanz->uebertragen, 4);
    // All four files move, but none of the four rows is adjusted. Each gets an "Index nicht
    // angepasst:" line naming the new path, and the stored path stays the one from the first move.
    EXPECT_EQ(bilanz->index_nicht_angepasst, 4);
    for (std::size_t i = 0; i < namen.size(); ++i) {
        EXPECT_TRUE(enthaelt(fenster.zeilen, "Index nicht angepasst:" + (latin / namen[i]).string()));
        EXPECT_EQ(pf::read_file((latin / namen[i]).string()), namen[i]);
        EXPECT_EQ(gespeichert("n" + std::to_string(i)), ziel(namen[i]));
    }
}

TEST_F(DateicopyTest, TheIndexStoresTheFormItsDriveAdaptationReadsBack) {
    // Index made on Windows, adapted at run time: D:\ is the folder "laufwerk" here.
    const fs::path lw = root / "laufwerk";
    const std::string mountinfo = (root / "mountinfo").string();
    // A mountinfo file of its own, listing the root file system and /dev/shm, so the adaptation
    // does not depend on the machine's mounts.
    std::ofstream(mountinfo) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                "30 22 0:25 / /dev/shm rw shared:5 - tmpfs tmpfs rw\n";
    datei((lw / "Musik" / "a.mp3").string(), "A");
    datei((lw / "Musik" / "b.mp3").string(), "B");
    // The index stores Windows paths. Without the adaptation these could not be found here.
    index({{"a", "D:\\Musik\\a.mp3"}, {"b", "D:\\Musik\\b.mp3"}});
    kk::search::TIndexanpassung &anp = session.anpassung();
    anp.mountinfo = mountinfo;
    anp.aktuell = {"musik", 1, lw.string(), {}};
    // Stored so that suchen applies it when reading the index.
    ASSERT_TRUE(anp.anpassung_speichern());
    suchen();
    ASSERT_EQ(pfad_von("a"), (lw / "Musik" / "a.mp3").string());

    fs::create_directories(lw / "Neu");
    anzeige.row = zeile_von("a");
    ASSERT_TRUE(alle(lw / "Neu", true, Kopierauswahl::NurAktuelle));
    // After the move the index stores the new place in its Windows form, D:\Neu\a.mp3, which the
    // adaptation translates back on reading.
    EXPECT_EQ(gespeichert("a"), "D:\\Neu\\a.mp3");
    suchen();
    EXPECT_EQ(pfad_von("a"), (lw / "Neu" / "a.mp3").string());
    EXPECT_EQ(pf::read_file((lw / "Neu" / "a.mp3").string()), "A");

    // A place the adaptation cannot express: the file moves, its row stays and the log says so.
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    fenster = {};
    anzeige.row = zeile_von("b");
    // /dev/shm lies outside the folder that stands for D:\, so the new place has no Windows form.
    const auto bilanz = alle(shm, true, Kopierauswahl::NurAktuelle);
    ASSERT_TRUE(bilanz);
    EXPECT_EQ(bilanz->index_nicht_angepasst, 1);
    // The row is pointed (here: tried) before the source goes, so its line comes first.
    EXPECT_EQ(dateizeilen(), (std::vector<std::string>{"Index nicht angepasst:" + (shm / "b.mp3").string(),
                                                       (lw / "Musik" / "b.mp3").string()}));
    // The row keeps its old Windows path, although the file now lives on /dev/shm.
    EXPECT_EQ(gespeichert("b"), "D:\\Musik\\b.mp3");
    EXPECT_TRUE(pf::file_exists((shm / "b.mp3").string()));
}

TEST_F(DateicopyTest, AFailingWriteSpoilsOnlyItsOwnFile) {
    // 70000 bytes per file, well past the 1000-byte point where the fault below strikes.
    index({{"a", datei(quelle("a.mp3"), std::string(70000, 'a'))},
           {"b", datei(quelle("b.mp3"), std::string(70000, 'b'))},
           {"c", datei(quelle("c.mp3"), std::string(70000, 'c'))}});
    const std::string b_ziel = ziel("b.mp3");
    // Only writes to b's target that reach byte 1000 fail: the write is shortened to end at 1000
    // and EIO is reported. Example: off 0, n 65536 gives n = 1000 and EIO. Returning 0 lets every
    // other write pass.
    pf::set_copy_write_fault_for_tests([&](const std::string &to, std::uint64_t off, std::size_t &n) {
        if (to != b_ziel || off + n < 1000)
            return 0;
        n = 1000 - off;
        return EIO;
    });
    const auto bilanz = alle(root / "ziel", false);
    ASSERT_TRUE(bilanz);
    EXPECT_EQ(bilanz->fehler, 1);
    const auto z = dateizeilen();
    EXPECT_TRUE(enthaelt(z, "Fehler beim Kopieren der Datei:" + quelle("b.mp3")));
    EXPECT_TRUE(enthaelt(z, "  " + b_ziel + ": " + pf::error_text(EIO)));
    // b's partial copy is not left in the target, while a and c arrive.
    EXPECT_EQ(inhalt(root / "ziel"), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    // The source of the failed copy is unchanged.
    EXPECT_EQ(pf::read_file(quelle("b.mp3")), std::string(70000, 'b'));

    // A full disk during a move to another file system: the source and its row stay, nothing is left there.
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    // Every write stops at byte 4096 and reports ENOSPC. Example: off 0, n 65536 gives n = 4096;
    // off 4096 gives n = 0.
    pf::set_copy_write_fault_for_tests([](const std::string &, std::uint64_t off, std::size_t &n) {
        n = std::min<std::size_t>(n, 4096 - std::min<std::uint64_t>(off, 4096));
        return ENOSPC;
    });
    fenster = {};
    anzeige.row = zeile_von("b");
    ASSERT_TRUE(alle(shm, true, Kopierauswahl::NurAktuelle));
    EXPECT_EQ(dateizeilen(),
              (std::vector<std::string>{"Fehler beim Kopieren der Datei:" + quelle("b.mp3"),
                                        "  " + (shm / "b.mp3").string() + ": " + pf::error_text(ENOSPC)}));
    // The failed move leaves nothing on the other file system.
    EXPECT_TRUE(inhalt(shm).empty());
    EXPECT_EQ(pf::read_file(quelle("b.mp3")), std::string(70000, 'b'));
    // Because the copy failed, the row still names the source.
    EXPECT_EQ(gespeichert("b"), quelle("b.mp3"));
}

TEST_F(DateicopyTest, TooLittleRoomAsksFirst) {
    index({{"a", datei(quelle("a.mp3"), std::string(100, 'a'))}, {"b", datei(quelle("b.mp3"), "b")}});
    std::string gefragt;
    // Records which folder is asked about and reports 50 bytes free, less than the 101 bytes of a
    // and b together.
    kopie.freier_platz = [&](const std::string &ordner) -> std::optional<std::uint64_t> {
        gefragt = ordner;
        return 50;
    };
    bool geschlossen = false;
    kopie.schliessen = [&] { geschlossen = true; };
    kopie.auswahl_setzen(Kopierauswahl::AlleAngezeigten);
    kopie.verzeichnis = (root / "ziel").string();
    // kopierenstarten is called directly, so the room question is the only recorded text. No makes
    // it return false before anything is copied.
    dialogs.answer(Answer::No);
    EXPECT_FALSE(kopie.kopierenstarten(fenster));
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Im Zielverzeichnis ist nicht genug Platz frei, trotzdem starten?"});
    // The folder is passed with a trailing slash.
    EXPECT_EQ(gefragt, (root / "ziel").string() + "/");
    EXPECT_FALSE(geschlossen || fenster.gezeigt);
    EXPECT_TRUE(inhalt(root / "ziel").empty());
    dialogs.answer(Answer::Yes);
    // Yes starts the run despite the low room, and both files are copied.
    EXPECT_TRUE(kopie.kopierenstarten(fenster));
    EXPECT_EQ(inhalt(root / "ziel").size(), 2u);

    // A move on one file system needs no room: no question.
    dialogs.clear();
    // Moving within one file system skips the room question, although freier_platz still reports
    // 50 bytes.
    kopie.verschieben_setzen(true);
    kopie.verzeichnis = (root / "ziel2").string();
    fs::create_directories(root / "ziel2");
    EXPECT_TRUE(kopie.kopierenstarten(fenster));
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(DateicopyTest, ClosingTheWindowStopsWithinAFile) {
    // 16 MiB, so progress is reported while this file is only partly copied.
    const std::string gross(16 * 1024 * 1024, 'g');
    index({{"a", datei(quelle("a.mp3"), "A")},
           {"gross", datei(quelle("gross.wav"), gross)},
           {"c", datei(quelle("c.mp3"), "C")}});
    // All three rows are marked, so the selection "all marked" takes every file.
    for (const char *n : {"a", "gross", "c"})
        markieren(n);
    // Closes the window at the first progress report of the big file that is not yet complete,
    // which aborts the run in the middle of that file.
    fenster.bei_fortschritt = [&](std::uint64_t kopiert, std::uint64_t gesamt) {
        if (gesamt == gross.size() && kopiert < gesamt)
            fenster.schliessen();
    };
    const auto bilanz = alle(root / "ziel", false, Kopierauswahl::AlleMarkierten);
    ASSERT_TRUE(bilanz);
    EXPECT_TRUE(bilanz->abgebrochen);
    const auto &z = fenster.zeilen;
    ASSERT_GE(z.size(), 4u);
    // The big file's row equals the number of files copied before it, and that is the count in the
    // end line.
    const std::int64_t vorher = zeile_von("gross");
    EXPECT_EQ(std::vector<std::string>(z.end() - 5, z.end()),
              (std::vector<std::string>{
                  "Nicht kopiert (Vorgang abgebrochen):" + quelle("gross.wav"), "", "*** Vorgang abgebrochen", "",
                  "*** Kopiervorgang beendet: " + std::to_string(vorher) + " Datei(en) kopiert, 1 nicht kopiert"}));
    // The plain source path, which marks a successful copy in the log, never appears for the big
    // file.
    EXPECT_FALSE(enthaelt(z, quelle("gross.wav")));
    // Nothing after the big file was touched, and nothing of it is left.
    const std::int64_t g = zeile_von("gross");
    for (std::int64_t r = 0; r < 3; ++r) {
        const std::string name(pf::extract_file_name(liste().lesedaten(0, r)));
        // Only the files in rows above the big file exist in the target. The big file and the
        // files after it do not.
        EXPECT_EQ(pf::file_exists(ziel(name)), r < g) << name;
    }
    // No name starting with a dot remains in the target after the abort.
    for (const std::string &n : inhalt(root / "ziel"))
        EXPECT_NE(n.front(), '.') << n;
}

TEST_F(DateicopyTest, AMovedSourceThatChangesMeanwhileStays) {
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    // 4 MiB, so progress is reported before the copy is finished.
    const std::string a = datei(quelle("a.mp3"), std::string(4 * 1024 * 1024, 'a'));
    index({{"a", a}});
    fenster.bei_fortschritt = [&](std::uint64_t, std::uint64_t) {
        // At the first progress report the source's first three bytes are overwritten, so the
        // source changes during the move.
        if (fenster.fortschritte == 1) {
            pf::FileHandle f = pf::FileHandle::open(a, pf::FileHandle::Mode::ReadWrite);
            EXPECT_TRUE(f.write_at(0, "ID3", 3));
        }
    };
    const auto bilanz = alle(shm, true);
    ASSERT_TRUE(bilanz);
    EXPECT_EQ(bilanz->fehler, 1);
    // The change is reported as a copy error with its own reason line, not as a system error text.
    EXPECT_EQ(dateizeilen(), (std::vector<std::string>{"Fehler beim Kopieren der Datei:" + a,
                                                       "  Die Datei wurde während des Verschiebens verändert."}));
    EXPECT_TRUE(inhalt(shm).empty());
    // The source stays with its change: "ID3" followed by the original 'a' bytes.
    EXPECT_EQ(pf::read_file(a)->substr(0, 4), "ID3a");
    // The row still names the source.
    EXPECT_EQ(gespeichert("a"), a);
}

TEST_F(DateicopyTest, PauseHoldsTheRunUntilResumed) {
    index({{"a", datei(quelle("a.mp3"), std::string(3 * 1024 * 1024, 'a'))}});
    // The window's logic, its pause button pressed during the file and released by the user a few pumps later.
    struct Pumpe final : kk::ui::EventPump {
        TKopierstatus *status = nullptr;
        int aufrufe = 0, pausiert_bei = 0;
        void process_events() override {
            ++aufrufe;
            if (aufrufe == 1) {
                status->pauseClick();
                // The button text is padded with blanks to a fixed width.
                EXPECT_EQ(status->pause_text, "Weiter     ");
                pausiert_bei = aufrufe;
            } else if (status->pausiert() && aufrufe == pausiert_bei + 3) {
                status->pauseClick();
                EXPECT_EQ(status->pause_text, "Pause      ");
            }
        }
    } p;
    TKopierstatus status;
    p.status = &status;
    // Before a run the pause button is not offered, so the click changes nothing.
    status.pauseClick(); // not offered yet: nothing happens
    EXPECT_FALSE(status.pausiert());
    // A TDateicopy of its own, so that this pump is used instead of the fixture's.
    TDateicopy k(liste(), konfig, dialogs, p);
    k.auswahl_setzen(Kopierauswahl::AlleAngezeigten);
    k.verzeichnis = (root / "ziel").string();
    ASSERT_TRUE(k.kopierenstarten(status));
    // At least four pumps: the pause at the first and the release three pumps later. This shows
    // the run waited while paused.
    EXPECT_GE(p.aufrufe, 4);
    // The window stays visible after the run, and its pause button is hidden.
    EXPECT_TRUE(status.sichtbar);
    EXPECT_FALSE(status.pause_sichtbar);
    EXPECT_EQ(status.dlg.zeilen.back(), "*** Kopiervorgang beendet: 1 Datei(en) kopiert, 0 nicht kopiert");
    EXPECT_TRUE(pf::file_exists(ziel("a.mp3")));
}

TEST_F(DateicopyTest, OneFileAtATime) {
    const std::string a = datei(quelle("a.mp3"), "A");
    // A log of its own, filled directly by dateiuebertragen.
    kk::indexing::TStatusdlg log;
    EXPECT_TRUE(kopie.dateiuebertragen(a, ziel("a.mp3"), false, "musik", log));
    // The second copy to the same name fails with EEXIST instead of overwriting.
    EXPECT_FALSE(kopie.dateiuebertragen(a, ziel("a.mp3"), false, "musik", log));
    // Moving a file onto its own path does nothing and reports the file as already in place.
    EXPECT_FALSE(kopie.dateiuebertragen(a, a, true, "musik", log));
    EXPECT_TRUE(kopie.dateiuebertragen(a, ziel("b.mp3"), true, "musik", log));
    // The move removed the source.
    EXPECT_FALSE(pf::path_exists(a));
    // The log starts with an empty line. A success adds the source path, a failure adds two lines,
    // and "already there" adds one line.
    EXPECT_EQ(log.zeilen, (std::vector<std::string>{"", a, "Fehler beim Kopieren der Datei:" + a,
                                                    "  " + ziel("a.mp3") + ": " + pf::error_text(EEXIST),
                                                    "Datei befindet sich schon im Zielordner:" + a, a}));
}

TEST_F(DateicopyTest, FastCopy) {
    const std::string a = datei(quelle("a.mp3"), "A");
    konfig.FASTCOPY_Ziel = (root / "ziel").string();
    // Fast copy is off, so it refuses with an information message.
    EXPECT_FALSE(schnellkopieren(liste(), konfig));
    konfig.FASTCOPY_aktiv = true;
    // Switched on, but with no hits it refuses with the second message.
    EXPECT_FALSE(schnellkopieren(liste(), konfig));
    index({{"a", a}});
    konfig.FASTCOPY_Ziel = "E:\\";
    // A target that does not exist here gives the third message.
    EXPECT_FALSE(schnellkopieren(liste(), konfig));
    konfig.FASTCOPY_Ziel = (root / "ziel").string() + "/";
    // A target with a trailing slash is accepted and the file is copied.
    EXPECT_TRUE(schnellkopieren(liste(), konfig, &pumpe));
    EXPECT_EQ(pf::read_file(ziel("a.mp3")), "A");
    // a.mp3 now exists in the target, so the copy fails with a warning naming the target.
    EXPECT_FALSE(schnellkopieren(liste(), konfig));
    EXPECT_EQ(
        dialogs.entries(),
        (std::vector<kk::ui::RecordingDialogs::Entry>{
            {MessageKind::Information,
             "Schnellkopierfunktion ist nicht aktiv, bitte sehen Sie in der Konfiguration nach!"},
            {MessageKind::Information, "Schnellkopierfunktion:\n\rSie müssen zuerst über die Suchfunktion "
                                       "Mediendateien suchen bevor Sie diese kopieren können!"},
            {MessageKind::Information, "Schnellkopierfunktion:\n\rDas angegebene Zielverzeichnis existiert nicht!"},
            {MessageKind::Warning, "Fehler beim kopieren der Datei nach " + ziel("a.mp3")}}));
    // The busy indicator is switched on and off in pairs, twice each.
    EXPECT_EQ(anzeige.count("busy on"), 2);
    EXPECT_EQ(anzeige.count("busy off"), 2);
    EXPECT_EQ(inhalt(root / "ziel"), std::vector<std::string>{"a.mp3"});
}

} // namespace
