/*
 * Tests for finding and preparing the data folder and the file helpers around it. The data folder
 * is searched under APPDATA first, then under ALLUSERSPROFILE/Anwendungsdaten, falling back to
 * XDG_DATA_HOME when APPDATA is unset. Existing writable folders are preferred over creating one,
 * and creation happens only when allowed. `ScopedEnv` sets and restores the variables per test,
 * and read-only /proc stands for a folder nothing can be written to.
 */
#include "app/syspfadutil.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_util.h"

namespace kk::app {
namespace {

using test::ScopedEnv;
using test::TempDir;
using ui::MessageKind;

// /proc exists but nothing can be written there, not even by root: the stand-in for a read-only folder.
constexpr const char *schreibgeschuetzt = "/proc";

class DatenpfadTest : public ::testing::Test {
protected:
    TempDir appdata, allusers;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
};

// An existing folder is taken even when creation is allowed, so the missing APPDATA candidate is
// not created over an existing all-users one.
TEST_F(DatenpfadTest, ExistingAppdataFolderWinsOverAllUsersFolder) {
    ScopedEnv a("APPDATA", appdata.path()), b("ALLUSERSPROFILE", allusers.path());
    ASSERT_TRUE(platform::make_folders(appdata / "Klangkiste"));
    ASSERT_TRUE(platform::make_folders(allusers / "Anwendungsdaten/Klangkiste"));
    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", false, dialogs), appdata / "Klangkiste");
    // Only the all-users folder present: it is found without creating anything.
    ASSERT_TRUE(std::filesystem::remove(appdata / "Klangkiste"));
    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", true, dialogs), allusers / "Anwendungsdaten/Klangkiste");
    EXPECT_FALSE(platform::path_exists(appdata / "Klangkiste"));
    EXPECT_TRUE(dialogs.entries().empty());
}

// The trailing slash in APPDATA does not change the candidate path. Without permission to create,
// nothing is made and the result is empty; with it, only the APPDATA candidate is created.
TEST_F(DatenpfadTest, CreatesAppdataCandidateOnlyWhenAllowed) {
    ScopedEnv a("APPDATA", appdata.path() + "/"), b("ALLUSERSPROFILE", allusers.path());
    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", false, dialogs), "");
    EXPECT_FALSE(platform::path_exists(appdata / "Klangkiste"));
    EXPECT_FALSE(platform::path_exists(allusers / "Anwendungsdaten"));

    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", true, dialogs), appdata / "Klangkiste");
    EXPECT_TRUE(platform::folder_exists(appdata / "Klangkiste"));
    EXPECT_FALSE(platform::path_exists(allusers / "Anwendungsdaten"));
}

// Nothing can be created under a read-only APPDATA, so the all-users candidate is created instead.
TEST_F(DatenpfadTest, ReadOnlyAppdataFallsBackToAllUsersCandidate) {
    ScopedEnv a("APPDATA", schreibgeschuetzt), b("ALLUSERSPROFILE", allusers.path());
    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", true, dialogs), allusers / "Anwendungsdaten/Klangkiste");
    EXPECT_TRUE(platform::folder_exists(allusers / "Anwendungsdaten/Klangkiste"));
}

// /proc/self exists, so an APPDATA candidate that exists but cannot be written must be passed over
// for the existing all-users folder.
TEST_F(DatenpfadTest, ExistingButReadOnlyDataFolderIsSkipped) {
    // "/proc/self" exists and cannot be written: a data folder named "self" under a read-only base.
    ScopedEnv a("APPDATA", schreibgeschuetzt), b("ALLUSERSPROFILE", allusers.path());
    ASSERT_TRUE(platform::make_folders(allusers / "Anwendungsdaten/self"));
    EXPECT_EQ(datenpfad_ermitteln("self", false, dialogs), allusers / "Anwendungsdaten/self");
}

// With APPDATA unset, `appdata_pfad` takes XDG_DATA_HOME.
TEST_F(DatenpfadTest, UnsetVariablesUseXdgDataHomeAndNoUsableFolderGivesEmpty) {
    ScopedEnv a("APPDATA", std::nullopt), b("ALLUSERSPROFILE", schreibgeschuetzt), x("XDG_DATA_HOME", appdata.path());
    EXPECT_EQ(appdata_pfad(), appdata.path());
    EXPECT_EQ(datenpfad_ermitteln("Klangkiste", true, dialogs), appdata / "Klangkiste");

    // An APPDATA naming a missing folder makes `appdata_pfad` empty, and with the all-users base
    // read-only no candidate remains.
    ScopedEnv c("APPDATA", appdata / "fehlt");
    EXPECT_EQ(appdata_pfad(), "");
    EXPECT_EQ(datenpfad_ermitteln("Neu", true, dialogs), "");
}

// When creation fails, the warning starts with the full candidate path, and the result is empty.
TEST_F(DatenpfadTest, FailedCreationWarnsWithTheCandidate) {
    // The base is writable but a file already stands where the nested candidate's parent would go.
    ScopedEnv a("APPDATA", appdata.path()), b("ALLUSERSPROFILE", schreibgeschuetzt);
    test::write_bytes(appdata / "blockiert", "x");
    EXPECT_EQ(datenpfad_ermitteln("blockiert/Klangkiste", true, dialogs), "");
    ASSERT_EQ(dialogs.entries().size(), 1u);
    EXPECT_EQ(dialogs.entries()[0],
              (ui::RecordingDialogs::Entry{MessageKind::Warning,
                                           appdata / "blockiert/Klangkiste" +
                                               "\n\rFehler: Verzeichnisstuktur konnte nicht angelegt werden!"}));
}

// The write test creates a probe file and removes it again. It fails for an empty, missing or
// read-only folder.
TEST(Schreibtest, LeavesNoFileBehindAndFailsWhereNothingCanBeWritten) {
    TempDir d;
    EXPECT_TRUE(schreibtest(d.path()));
    EXPECT_FALSE(platform::path_exists(d / "schreibtest.debug"));
    EXPECT_FALSE(schreibtest(""));
    EXPECT_FALSE(schreibtest(d / "fehlt"));
    EXPECT_FALSE(schreibtest(schreibgeschuetzt));
}

// Repeating the creation of an existing folder still succeeds. A file in the path makes creation
// fail.
TEST(VerzeichnisAnlegen, CreatesAllMissingParents) {
    TempDir d;
    EXPECT_FALSE(verzeichnis_anlegen(""));
    EXPECT_TRUE(verzeichnis_anlegen(d / "a/b/c"));
    EXPECT_TRUE(platform::folder_exists(d / "a/b/c"));
    EXPECT_TRUE(verzeichnis_anlegen(d / "a/b/c"));
    test::write_bytes(d / "datei", "");
    EXPECT_FALSE(verzeichnis_anlegen(d / "datei/x"));
}

TEST(SystemOrdner, ProgramFoldersAndAppPackageRule) {
    EXPECT_EQ(programme_pfad(), "/usr/bin");
    EXPECT_FALSE(programmpfad().empty());
    EXPECT_EQ(programmpfad().back() == '/', false);
    // Matching "WindowsApps" ignores case and works with either path separator. The test binary
    // itself is not inside such a folder.
    EXPECT_TRUE(ist_uwp_pfad("C:\\Program Files\\WindowsApps\\Klangkiste_1.0"));
    EXPECT_TRUE(ist_uwp_pfad("/opt/windowsapps/kk"));
    EXPECT_FALSE(ist_uwp_pfad("/usr/bin"));
    EXPECT_FALSE(ist_uwp_installation());
}

// Only plain files are copied: files already in the target keep their content and subfolders are
// skipped. A missing target is not created.
TEST(DateienKopieren, CopiesEveryFileButNeverOverwrites) {
    TempDir quelle, ziel;
    test::write_bytes(quelle / "a.db", "neu a");
    test::write_bytes(quelle / "b.db", "neu b");
    ASSERT_TRUE(platform::make_folder(quelle / "unterordner"));
    test::write_bytes(ziel / "a.db", "alt a");
    dateien_kopieren(quelle.path(), ziel.path());
    EXPECT_EQ(test::read_bytes(ziel / "a.db"), "alt a");
    EXPECT_EQ(test::read_bytes(ziel / "b.db"), "neu b");
    EXPECT_FALSE(platform::path_exists(ziel / "unterordner"));
    // A missing target folder copies nothing.
    dateien_kopieren(quelle.path(), ziel / "fehlt");
    EXPECT_FALSE(platform::path_exists(ziel / "fehlt"));
}

TEST(Dateigroesse, SizeOrMinusOne) {
    TempDir d;
    test::write_bytes(d / "x", std::string(1234, 'x'));
    EXPECT_EQ(dateigroesse(d / "x"), 1234);
    EXPECT_EQ(dateigroesse(d / "fehlt"), -1);
}

// The remembered folder outlives a single call, so it is cleared before and after each test to
// keep tests apart.
class VerzeichnisWaehlenTest : public ::testing::Test {
protected:
    void SetUp() override { gemerktes_verzeichnis_loeschen(); }
    void TearDown() override { gemerktes_verzeichnis_loeschen(); }
    TempDir d;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
};

// Scripted answers are used in order. The invalid path triggers an error and a second prompt, and
// the accepted folder gains a trailing slash in both the caller's text and the remembered folder.
TEST_F(VerzeichnisWaehlenTest, RejectsInvalidTextAndRemembersTheChoice) {
    dialogs.answer_text(d / "gibtsnicht");
    dialogs.answer_text(d.path());
    std::string pfad = "vom Aufrufer";
    EXPECT_TRUE(verzeichnis_waehlen(pfad, dialogs));
    EXPECT_EQ(pfad, d.path() + "/");
    EXPECT_EQ(gemerktes_verzeichnis(), d.path() + "/");
    EXPECT_EQ(dialogs.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                     {MessageKind::Folder, "Bitte Verzeichnis wählen"},
                                     {MessageKind::Error, "\"" + d / "gibtsnicht" + "\" ist ein ungültiger Pfad"},
                                     {MessageKind::Folder, "Bitte Verzeichnis wählen"}}));

    // Cancel empties the text and keeps the remembered folder.
    dialogs.answer_text(std::nullopt);
    EXPECT_FALSE(verzeichnis_waehlen(pfad, dialogs));
    EXPECT_EQ(pfad, "");
    EXPECT_EQ(gemerktes_verzeichnis(), d.path() + "/");
}

} // namespace
} // namespace kk::app
