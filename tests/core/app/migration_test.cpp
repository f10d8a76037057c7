/*
 * Checks copying index files from the predecessor's data folder into the new data folder's index
 * folder. The fixture points APPDATA and ALLUSERSPROFILE at temporary folders and creates the old
 * index folder under APPDATA and the new index folder. It also turns any dialog a test does not
 * expect into a failure. Each call returns how many files it copied, and the tests compare the
 * target contents afterwards.
 */
#include "app/migration.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_util.h"

namespace kk::app {
namespace {

using test::ScopedEnv;
using test::TempDir;

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Turns any dialog the test did not ask for into a test failure.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
        ASSERT_TRUE(platform::make_folders(alt_index));
        ASSERT_TRUE(platform::make_folders(neu + "/index"));
    }
    TempDir appdata, allusers;
    ScopedEnv a{"APPDATA", appdata.path()}, b{"ALLUSERSPROFILE", allusers.path()};
    std::string alt_index = appdata / "Hoerfix/index";
    std::string neu = appdata / "Klangkiste";
    ui::RecordingDialogs dialogs;
};

TEST_F(MigrationTest, CopiesOldIndexFilesButNeverOverwrites) {
    ASSERT_TRUE(platform::write_file(alt_index + "/Rock.db", "alt-rock"));
    ASSERT_TRUE(platform::write_file(alt_index + "/Rock.INI", "[INDEXKONFIG]\r\n"));
    ASSERT_TRUE(platform::write_file(alt_index + "/Jazz.db", "alt-jazz"));
    ASSERT_TRUE(platform::make_folders(alt_index + "/unterordner"));
    ASSERT_TRUE(platform::write_file(neu + "/index/Jazz.db", "neu-jazz"));

    // Two files are copied, Rock.db and Rock.INI. Jazz.db already exists in the target and keeps
    // its content, and the subfolder is not carried over.
    EXPECT_EQ(alte_indexdateien_uebernehmen(neu, dialogs), 2);
    EXPECT_EQ(platform::read_file(neu + "/index/Rock.db").value_or(""), "alt-rock");
    EXPECT_EQ(platform::read_file(neu + "/index/Rock.INI").value_or(""), "[INDEXKONFIG]\r\n");
    EXPECT_EQ(platform::read_file(neu + "/index/Jazz.db").value_or(""), "neu-jazz");
    EXPECT_FALSE(platform::path_exists(neu + "/index/unterordner"));
    // A second start copies nothing more and changes nothing.
    ASSERT_TRUE(platform::write_file(neu + "/index/Rock.db", "neu-rock"));
    EXPECT_EQ(alte_indexdateien_uebernehmen(neu, dialogs), 0);
    EXPECT_EQ(platform::read_file(neu + "/index/Rock.db").value_or(""), "neu-rock");
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(MigrationTest, WithoutPredecessorOrDataFolderNothingHappens) {
    ASSERT_TRUE(platform::write_file(alt_index + "/Rock.db", "alt"));
    // An empty data folder, a missing data folder and then a missing predecessor folder each copy
    // nothing and stay silent.
    EXPECT_EQ(alte_indexdateien_uebernehmen("", dialogs), 0);
    EXPECT_EQ(alte_indexdateien_uebernehmen(appdata / "fehlt", dialogs), 0);
    std::filesystem::remove_all(appdata / "Hoerfix");
    EXPECT_EQ(alte_indexdateien_uebernehmen(neu, dialogs), 0);
    // The predecessor's folder is looked up, never created.
    EXPECT_FALSE(platform::path_exists(appdata / "Hoerfix"));
    EXPECT_FALSE(platform::path_exists(allusers / "Anwendungsdaten/Hoerfix"));
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(MigrationTest, UnusableTargetIsReported) {
    ASSERT_TRUE(platform::write_file(alt_index + "/Rock.db", "alt"));
    std::filesystem::remove_all(neu + "/index");
    // The target index path is made a plain file, so no copy can be placed in it.
    ASSERT_TRUE(platform::write_file(neu + "/index", "kein Ordner"));
    EXPECT_EQ(alte_indexdateien_uebernehmen(neu, dialogs), 0);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Leider konnten Ihre alten Indexdateien nicht kopiert werden, "
                                                        "bitte kopieren Sie diese manuell oder lesen Sie Ihre "
                                                        "Mediendateien neu ein!"});
    // The failure is reported once, and the file standing in the index path keeps its content.
    EXPECT_EQ(platform::read_file(neu + "/index").value_or(""), "kein Ordner");
}

} // namespace
} // namespace kk::app
