/*
 * Tests the folder suggestions of a first start. musikordner takes the music folder from an XDG
 * user-dirs file and falls back to ~/Music, then ~/Musik; erststart_ordner adds mounted media
 * found in a mountinfo file under the configured media roots. The fixture points the home folder,
 * the mountinfo file and both media roots into a scratch folder, so the machine's own setup plays
 * no part.
 */
#include "index/ordnervorschlag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "index_test_util.h"

namespace kk::indexing {
namespace {

namespace fs = std::filesystem;

struct VorschlagTest : ::testing::Test {
    testing::Scratch scratch{"vorschlag"};
    std::string home = scratch.str() + "/home";
    Vorschlagsquellen q;
    void SetUp() override {
        fs::create_directories(home + "/.config");
        q.home = home;
        // The mountinfo file is not created here; the tests write it when they need it.
        q.mountinfo = scratch.str() + "/mountinfo";
        q.medienorte = {scratch.str() + "/media", scratch.str() + "/run/media"};
    }
    // Each call replaces the whole user-dirs file.
    void user_dirs(const std::string &text) { std::ofstream(home + "/.config/user-dirs.dirs") << text; }
    void ordner(const std::string &pfad) { fs::create_directories(pfad); }
};

TEST_F(VorschlagTest, MusicFolderFromTheUserDirsFile) {
    const std::string abs = scratch.str() + "/abs olut";
    ordner(home + "/Meine Musik");
    ordner(home + "/Die \"Beste\"");
    ordner(home + "/Music");
    ordner(abs);
    struct Fall {
        // $HOME is expanded, blanks before the name and around "=" are allowed, a trailing slash
        // is dropped, and escaped quotes are unescaped.
        std::string datei, erwartet;
    } faelle[] = {
        {"# kommentar\nXDG_MUSIC_DIR=\"$HOME/Meine Musik\"\n", home + "/Meine Musik"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_MUSIC_DIR = \"" + abs + "/\"\n", abs},
        {"XDG_MUSIC_DIR=\"$HOME/Die \\\"Beste\\\"\"\n", home + "/Die \"Beste\""},
        {"XDG_MUSIC_DIR=\"$HOME/Meine Musik\"\nXDG_MUSIC_DIR=\"" + abs + "\"\n", abs}, // the last line counts
        // Switched off (the home folder), missing, unquoted, relative, or another variable: ~/Music.
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", home + "/Music"},
        {"XDG_MUSIC_DIR=\"$HOME/fehlt\"\n", home + "/Music"},
        {"XDG_MUSIC_DIR=$HOME/Meine Musik\n", home + "/Music"},
        {"XDG_MUSIC_DIR=\"Meine Musik\"\n", home + "/Music"},
        {"XDG_MUSIC_DIR=\"$HOMEX/Meine Musik\"\n", home + "/Music"},
        {"XDG_MUSIC_DIRS=\"$HOME/Meine Musik\"\n", home + "/Music"},
    };
    for (const auto &f : faelle) {
        user_dirs(f.datei);
        // Each case rewrites the file, and the folders it names exist from above, except "fehlt".
        EXPECT_EQ(musikordner(q), f.erwartet) << f.datei;
    }
    // Without the file: ~/Music, else ~/Musik, else none.
    fs::remove(home + "/.config/user-dirs.dirs");
    // Without a user-dirs file, ~/Music is chosen while it exists.
    EXPECT_EQ(musikordner(q), home + "/Music");
    fs::remove(home + "/Music");
    ordner(home + "/Musik");
    EXPECT_EQ(musikordner(q), home + "/Musik");
    fs::remove(home + "/Musik");
    // With neither folder present the result is an empty string.
    EXPECT_EQ(musikordner(q), "");
    // $XDG_CONFIG_HOME elsewhere.
    fs::create_directories(scratch.str() + "/cfg");
    std::ofstream(scratch.str() + "/cfg/user-dirs.dirs") << "XDG_MUSIC_DIR=\"" + abs + "\"\n";
    // With config_home set, the user-dirs file is read from there instead of home/.config.
    q.config_home = scratch.str() + "/cfg";
    EXPECT_EQ(musikordner(q), abs);
}

TEST_F(VorschlagTest, MusicFolderAndMountedMediaEachOnce) {
    const std::string s = scratch.str();
    ordner(home + "/Musik");
    for (const char *p : {"/media/USB", "/media/Mein Stick", "/run/media/u/Platte/innen", "/anders/x", "/media/u2"})
        ordner(s + p);
    // The mount point is the fifth field, and "\040" stands for a blank in it.
    std::ofstream(q.mountinfo) << "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "21 20 8:17 / " +
                                      s +
                                      "/media/USB rw,nosuid - vfat /dev/sdb1 rw\n"
                                      "22 20 8:18 / " +
                                      s +
                                      "/media/Mein\\040Stick rw - vfat /dev/sdb2 rw\n"
                                      "23 20 8:19 / " +
                                      s +
                                      "/media/fehlt rw - vfat /dev/sdb3 rw\n"
                                      "24 20 8:20 / " +
                                      s +
                                      "/run/media/u/Platte rw - ext4 /dev/sdc1 rw\n"
                                      "25 24 8:21 / " +
                                      s +
                                      "/run/media/u/Platte/innen rw - ext4 /dev/sdc2 rw\n"
                                      "26 20 8:22 / " +
                                      s +
                                      "/anders/x rw - ext4 /dev/sdd1 rw\n"
                                      "27 20 0:5 / " +
                                      s +
                                      "/media rw - tmpfs tmpfs rw\n"
                                      "28 20 8:17 / " +
                                      s + "/media/USB rw - vfat /dev/sdb1 rw\n";
    // Each result ends with a slash and appears once, the music folder first. The repeated USB
    // line, the missing "fehlt", the inner mount below Platte, the mount outside both media roots
    // and the media root itself are all left out.
    EXPECT_EQ(erststart_ordner(q), (std::vector<std::string>{home + "/Musik/", s + "/media/USB/",
                                                             s + "/media/Mein Stick/", s + "/run/media/u/Platte/"}));

    // A medium that holds the music folder stands for it.
    ordner(s + "/media/u2/Musik");
    q.home = s + "/media/u2";
    std::ofstream(q.mountinfo) << "21 20 8:17 / " + s + "/media/u2 rw - vfat /dev/sdb1 rw\n";
    // The music folder lies inside the mounted medium, so only the medium is proposed.
    EXPECT_EQ(erststart_ordner(q), (std::vector<std::string>{s + "/media/u2/"}));
    // Nothing to propose.
    q.home = home;
    fs::remove(home + "/Musik");
    fs::remove(q.mountinfo);
    // With no music folder and no mountinfo file the list is empty.
    EXPECT_TRUE(erststart_ordner(q).empty());
}

} // namespace
} // namespace kk::indexing
