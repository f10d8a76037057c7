/*
 * Checks the folder scanner Tsubdirectory and the helpers that pass its results into a file-list
 * grid. Leseverzeichnis walks a folder tree and collects matching files in sd_dateien. It records
 * skipped folders in Log and leaves the window state in sichtbar, button and caption. The fixture
 * gives every scanner a RecordingDialogs and an event pump, and any dialog a test does not expect
 * fails it. Later tests feed the found files through verz_einlesen and verzliste_einlesen into a
 * TdynGrid, and check that Verzliste compares folder texts exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "index/scanner.h"
#include "index_test_util.h"
#include "media/file_types.h"
#include "platform/files.h"

namespace kk::indexing {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;
using ui::MessageKind;

// Creates the parent folders first, because the stream does not create them. Each file gets one
// byte so that it is not empty.
void datei(const fs::path &p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Strips the scratch root and the separator after it. For example, with root "/tmp/scan" (9
// chars), substr(10) of "/tmp/scan/a.mp3" gives "a.mp3". Every path must start with the root plus
// one character. The result is sorted, so comparisons ignore walk order; order is checked
// separately.
std::vector<std::string> relativ(const std::vector<std::string> &pfade, const Scratch &s) {
    std::vector<std::string> out;
    for (const auto &p : pfade)
        out.push_back(p.substr(s.str().size() + 1));
    std::sort(out.begin(), out.end());
    return out;
}

struct ScannerTest : ::testing::Test {
    ScannerTest() {
        // Unexpected dialogs become test failures instead of being silently recorded.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
    }
    ui::RecordingDialogs dialogs;
    ui::NullEventPump pumpe;
    // Declared after dialogs and pumpe, so both are already constructed when the scanner takes
    // them, since members initialize in declaration order.
    Tsubdirectory scanner{dialogs, pumpe};
};

TEST_F(ScannerTest, WalksBreadthFirstAndSkipsExcludedLinksAndSpecialFiles) {
    Scratch s("scan");
    const fs::path r = s.path();
    datei(r / "a.mp3");
    datei(r / ".versteckt.mp3");
    datei(r / "notiz.txt");
    datei(r / "Album/01.MP3");
    datei(r / "Album/CD1/02.flac");
    datei(r / "$RECYCLE.BIN/weg.mp3");
    datei(r / "program files/weg.mp3");
    fs::create_directory_symlink(r / "Album", r / "Verweis");
    fs::create_symlink(r / "a.mp3", r / "link.mp3");
    // mkfifo returns 0 on success; a failure stops the test before the scan.
    ASSERT_EQ(::mkfifo((r / "fifo.mp3").c_str(), 0600), 0);

    scanner.Leseverzeichnis(s.str(), media::audiotypen(), true, false, true);
    EXPECT_EQ(relativ(scanner.sd_dateien, s),
              (std::vector<std::string>{".versteckt.mp3", "Album/01.MP3", "Album/CD1/02.flac", "a.mp3"}));
    // Breadth-first: the start folder's files come before those of its subfolders.
    ASSERT_EQ(scanner.sd_dateien.size(), 4u);
    // sd_dateien itself is unsorted, so the last entry coming from the deepest folder shows the
    // walk order.
    EXPECT_TRUE(scanner.sd_dateien[3].ends_with("CD1/02.flac"));
    // With debug on, the excluded names are logged, and the log keeps the window open with a note.
    ASSERT_EQ(scanner.Log.size(), 2u);
    // Only the $RECYCLE.BIN note is matched by text; the parent folder appears with a trailing
    // slash.
    EXPECT_NE(std::find(scanner.Log.begin(), scanner.Log.end(),
                        "Hinweis: \"$RECYCLE.BIN\" in \"" + s.str() +
                            "/\" wird nicht erfasst (ausgeschlossen wegen "
                            "Namen)"),
              scanner.Log.end());
    EXPECT_TRUE(scanner.sichtbar);
    EXPECT_EQ(scanner.button, "schließen");
    EXPECT_EQ(scanner.caption, "Lese Verzeichnisse (abgeschlossen)");
    // The \n\r pair is compared literally, in that order.
    EXPECT_EQ(dialogs.texts_of(MessageKind::Information),
              (std::vector<std::string>{"Verzeichnisse und Dateien wurden erfasst.\n\rAufgrund von "
                                        "Berechtigungsbeschränkungen nicht eingelesene Verzeichnisse werden "
                                        "angezeigt!"}));
}

TEST_F(ScannerTest, WithoutSubfoldersOnlyTheStartFolder) {
    Scratch s("flach");
    datei(s.path() / "a.mp3");
    datei(s.path() / "Sub/b.mp3");
    // An empty type list still yields a.mp3, so it does not filter every file out; Sub/b.mp3 stays
    // unread.
    scanner.Leseverzeichnis(s.str(), "", false, false, false);
    EXPECT_EQ(relativ(scanner.sd_dateien, s), (std::vector<std::string>{"a.mp3"}));
    EXPECT_FALSE(scanner.sichtbar); // nothing logged: the window closes
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(ScannerTest, MissingStartFolderWarns) {
    scanner.Leseverzeichnis("/nicht/vorhanden", "", true, false, false);
    EXPECT_TRUE(scanner.sd_dateien.empty());
    EXPECT_EQ(dialogs.texts_of(MessageKind::Warning),
              (std::vector<std::string>{"Übergebenes Startverzeichnis muss existieren!"}));
}

TEST_F(ScannerTest, UnreadableFolderIsLoggedAndTheWalkGoesOn) {
    // Removing all permissions does not keep root out, so the case cannot be produced as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    Scratch s("zu");
    datei(s.path() / "zu/a.mp3");
    datei(s.path() / "offen/b.mp3");
    fs::permissions(s.path() / "zu", fs::perms::none);
    scanner.Leseverzeichnis(s.str(), "", true, false, false);
    // Permissions are restored before any assertion can stop the test, so the scratch folder can
    // still be removed.
    fs::permissions(s.path() / "zu", fs::perms::owner_all);
    EXPECT_EQ(relativ(scanner.sd_dateien, s), (std::vector<std::string>{"offen/b.mp3"}));
    ASSERT_EQ(scanner.Log.size(), 1u);
    EXPECT_TRUE(scanner.Log[0].starts_with("Hinweis \"" + s.str() + "/zu/\" wird nicht erfasst.")) << scanner.Log[0];
}

// A pump that closes the scanner window when it runs.
struct SchliessendePumpe : ui::EventPump {
    // Set after construction (the scanner needs the pump in its constructor). process_events
    // dereferences it unchecked, so it must be set before the walk starts.
    Tsubdirectory *scanner = nullptr;
    void process_events() override { scanner->abbrechenClick(); }
};

TEST(Scanner, ClosingTheWindowEndsTheWalkAndKeepsWhatWasFound) {
    Scratch s("abbruch");
    // i / 3 spreads the files as three per folder over d0 to d3, leaving none in the start folder.
    // Stopping after d2 therefore gives 3 × 3 = 9.
    for (int i = 0; i < 12; ++i)
        datei(s.path() / ("d" + std::to_string(i / 3)) / ("f" + std::to_string(i) + ".mp3"));
    ui::RecordingDialogs dialogs;
    SchliessendePumpe pumpe;
    Tsubdirectory scanner(dialogs, pumpe);
    pumpe.scanner = &scanner;
    scanner.Leseverzeichnis(s.str(), "", true, false, false);
    // The pump runs after the fourth folder: the start folder and three subfolders were read.
    EXPECT_EQ(scanner.sd_dateien.size(), 9u);

    // The files found so far reach the build's file list.
    db::TdynGrid liste("ie_Dateien", dialogs);
    dateiliste_leeren(liste);
    verz_einlesen(scanner, liste, s.str(), true, false, true, true);
    EXPECT_EQ(dateiliste_anzahl(liste), 9);
    // verz_einlesen leaves sd_dateien empty once its entries are in the list.
    EXPECT_TRUE(scanner.sd_dateien.empty());
}

TEST_F(ScannerTest, FolderEntriesFillTheFileListByKind) {
    Scratch s("arten");
    datei(s.path() / "a.mp3");
    datei(s.path() / "v.mkv");
    datei(s.path() / "s.cue");
    db::TdynGrid liste("ie_Dateien", dialogs);
    dateiliste_leeren(liste);
    EXPECT_EQ(dateiliste_anzahl(liste), 0);
    struct Fall {
        bool audio, video, cue;
        std::vector<std::string> erwartet;
    };
    // The struct lists audio, video, cue, but verz_einlesen takes cue, video, audio (see the call
    // below).
    const Fall faelle[] = {
        {true, true, true, {"a.mp3", "s.cue", "v.mkv"}},
        {true, false, false, {"a.mp3"}},
        {false, true, false, {"v.mkv"}},
        {false, false, true, {"s.cue"}}, // neither kind but CUE: only the sheets
    };
    for (const auto &f : faelle) {
        dateiliste_leeren(liste);
        verz_einlesen(scanner, liste, s.str(), true, f.cue, f.video, f.audio);
        std::vector<std::string> pfade;
        // Column 0 of each row holds the full path.
        for (std::int64_t r = 0; r < liste.rowcount(); ++r)
            pfade.push_back(liste.getcell(0, r));
        EXPECT_EQ(relativ(pfade, s), f.erwartet);
    }
    // Several entries append to the list.
    dateiliste_leeren(liste);
    // Two entries for the same folder with different flags each add one file. The count of 2 shows
    // that the second entry appends rather than replaces.
    verzliste_einlesen(scanner, liste, false, {{s.str(), true, true, false}, {s.str(), true, false, true}});
    EXPECT_EQ(dateiliste_anzahl(liste), 2);
}

TEST(Verzliste, ExactTextComparison) {
    Verzliste v;
    v.verz_hinzufuegen("/m/a/", true, true, false);
    EXPECT_TRUE(v.verz_vorhanden("/m/a/"));
    // Case differs, so no match: the lookup is a plain text comparison.
    EXPECT_FALSE(v.verz_vorhanden("/M/A/"));
    EXPECT_EQ(v.verzliste_holen(), (Rverzliste{{"/m/a/", true, true, false}}));
    v.verzliste_leeren();
    EXPECT_TRUE(v.liste().empty());
}

} // namespace
} // namespace kk::indexing
