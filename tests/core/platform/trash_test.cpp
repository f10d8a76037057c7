/*
 * Tests moving files into a desktop trash that keeps a files folder and an info folder.
 * trash_folder_for picks the home trash under the data home for files on its own file system. On
 * another mount it picks either that user's folder inside a sticky shared .Trash or a .Trash-<uid>
 * folder. move_to_trash moves the file into files under a free name and writes a matching
 * .trashinfo into info. A fixed clock makes DeletionDate predictable, and TrashOptions can replace
 * the data home and the mount table.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/datetime.h"

namespace kk::platform {
namespace {

namespace fs = std::filesystem;

std::string lesen(const std::string &pfad) {
    std::ifstream in(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void schreiben(const std::string &pfad, const std::string &text) {
    // Parent folders are created first, so a test file can be placed at any depth.
    fs::create_directories(fs::path(pfad).parent_path());
    std::ofstream(pfad, std::ios::binary) << text;
}

// A fresh folder under `basis`, removed at the end.
struct Ordner {
    std::string pfad;
    // A base other than the temp folder lets MediumTest put a folder on another file system.
    explicit Ordner(const std::string &basis = testing::TempDir()) {
        std::string vorlage = (fs::path(basis) / "kk_trash_XXXXXX").string();
        if (::mkdtemp(vorlage.data()))
            pfad = vorlage;
    }
    ~Ordner() {
        std::error_code ec;
        // The error_code form keeps a failing removal from throwing out of the destructor.
        fs::remove_all(pfad, ec);
    }
    std::string operator/(const std::string &name) const { return pfad + "/" + name; }
};

struct Umgebung {
    const char *name;
    std::optional<std::string> vorher;
    // Sets an environment variable for the life of the object, then restores the old value or
    // removes the variable.
    Umgebung(const char *n, const std::string &wert) : name(n) {
        if (const char *v = std::getenv(n))
            vorher = v;
        ::setenv(n, wert.c_str(), 1);
    }
    ~Umgebung() {
        if (vorher)
            ::setenv(name, vorher->c_str(), 1);
        else
            ::unsetenv(name);
    }
};

struct TrashTest : ::testing::Test {
    void SetUp() override {
        set_clock_for_tests([] { return LocalDateTime{2026, 3, 4, 5, 6, 7, 0}; });
    }
    void TearDown() override { set_clock_for_tests({}); }
};

TEST_F(TrashTest, HomeTrashTakesFilesOfItsFileSystem) {
    Ordner o;
    // With XDG_DATA_HOME set, the home trash is that folder plus /Trash.
    Umgebung daten("XDG_DATA_HOME", o / "daten");
    const std::string lied = o / "Musik/Lied ä #1%.mp3";
    schreiben(lied, "klang");
    const std::string korb = o / "daten/Trash";
    EXPECT_EQ(trash_folder_for(lied), korb);
    EXPECT_TRUE(can_trash(lied));
    // Asking only inspects; the trash folders are made by the move.
    EXPECT_FALSE(fs::exists(o / "daten")); // asking makes nothing

    TrashResult r = move_to_trash(lied);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trashed, korb + "/files/Lied ä #1%.mp3");
    EXPECT_FALSE(fs::exists(lied));
    EXPECT_EQ(lesen(r.trashed), "klang");
    // Path holds the absolute path percent-encoded from its UTF-8 bytes, and DeletionDate is the
    // fixed local time without a zone.
    EXPECT_EQ(lesen(korb + "/info/Lied ä #1%.mp3.trashinfo"),
              "[Trash Info]\nPath=" + o.pfad +
                  "/Musik/Lied%20%C3%A4%20%231%25.mp3\nDeletionDate=2026-03-04T05:06:07\n");
    for (const char *unter : {"", "/files", "/info"}) {
        struct stat st {};
        ASSERT_EQ(::stat((korb + unter).c_str(), &st), 0);
        // The trash folder and both of its subfolders are made private to the user.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << unter;
    }

    // The same name again, and a name without extension: next free names; the info file reserves them.
    schreiben(lied, "zwei");
    // This empty info file reserves "(2)", so the next move lands on "(3)" although files holds no
    // "(2)"; the counter goes before the extension.
    schreiben(korb + "/info/Lied ä #1% (2).mp3.trashinfo", "");
    r = move_to_trash(lied);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trashed, korb + "/files/Lied ä #1% (3).mp3");
    schreiben(o / "Musik/.versteckt", "");
    schreiben(korb + "/files/.versteckt", "alt"); // a file without its info: not replaced
    r = move_to_trash(o / "Musik/.versteckt");
    ASSERT_TRUE(r.ok) << r.error;
    // Without an extension the counter goes at the end, and a name is taken by a file in files
    // even when that file has no info file.
    EXPECT_EQ(r.trashed, korb + "/files/.versteckt (2)");
    EXPECT_EQ(lesen(korb + "/files/.versteckt"), "alt");
    EXPECT_FALSE(fs::exists(korb + "/info/.versteckt.trashinfo"));
}

TEST_F(TrashTest, MissingFileOrUnusableTrashLeavesEverything) {
    Ordner o;
    TrashOptions opt;
    opt.data_home = o / "daten";
    EXPECT_FALSE(can_trash(o / "fehlt.mp3", opt));
    TrashResult r = move_to_trash(o / "fehlt.mp3", opt);
    EXPECT_FALSE(r.ok);
    // A missing file is reported with its path, and nothing is created.
    EXPECT_EQ(r.error, "Die Datei \"" + o / "fehlt.mp3" + "\" existiert nicht.");

    // A file where the trash's info folder must go.
    schreiben(o / "a.mp3", "x");
    // A plain file where the info folder must go makes this trash unusable, and the source file
    // stays where it is.
    schreiben(o / "daten/Trash/info", "");
    EXPECT_FALSE(can_trash(o / "a.mp3", opt));
    r = move_to_trash(o / "a.mp3", opt);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Der Papierkorb \"" + o / "daten/Trash" + "\" kann nicht benutzt werden.");
    EXPECT_EQ(lesen(o / "a.mp3"), "x");
}

TEST(TrashPath, PercentEncodingOfTheInfoPath) {
    // Letters, digits, "-_.~" and "/" stay as they are, and a blank becomes %20.
    EXPECT_EQ(trash_path_encode("/a/B-9_.~/x y"), "/a/B-9_.~/x%20y");
    // Non-ASCII text is encoded byte by byte from UTF-8, and reserved characters, % itself and the
    // backslash are escaped too.
    EXPECT_EQ(trash_path_encode("Ö?#%&+:\\"), "%C3%96%3F%23%25%26%2B%3A%5C");
}

// A medium is a folder on another file system than the data folder's (a memory file system), made its own
// mount point by a mount table written for the test.
struct MediumTest : TrashTest {
    Ordner heim;
    std::optional<Ordner> medium;
    TrashOptions opt;
    void SetUp() override {
        TrashTest::SetUp();
        struct stat a {
        }, b{};
        // The test is skipped when /dev/shm is missing or on the same device as the temp folder,
        // because only a second device brings the trash of a medium into play.
        if (::stat("/dev/shm", &b) != 0 || ::stat(heim.pfad.c_str(), &a) != 0 || a.st_dev == b.st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
        medium.emplace("/dev/shm");
        ASSERT_FALSE(medium->pfad.empty());
        opt.data_home = heim / "daten";
        // The table written next makes the medium folder its own mount point on top of /.
        opt.mountinfo = heim / "mountinfo";
        schreiben(opt.mountinfo, "20 1 0:1 / / rw - ext4 /dev/root rw\n"
                                 "21 20 0:2 / " +
                                     medium->pfad + " rw - tmpfs tmpfs rw\n");
        schreiben(*medium / "Alben/Lied.mp3", "klang");
    }
    std::string uid() const { return std::to_string(::getuid()); }
};

TEST_F(MediumTest, OwnTrashFolderPerUserWithRelativePaths) {
    const std::string korb = *medium / (".Trash-" + uid());
    // On a medium without a shared trash, the trash is the user's .Trash-<uid> at the medium's
    // top.
    EXPECT_EQ(trash_folder_for(*medium / "Alben/Lied.mp3", opt), korb);
    ASSERT_TRUE(can_trash(*medium / "Alben/Lied.mp3", opt));
    TrashResult r = move_to_trash(*medium / "Alben/Lied.mp3", opt);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trashed, korb + "/files/Lied.mp3");
    EXPECT_EQ(lesen(korb + "/info/Lied.mp3.trashinfo"),
              "[Trash Info]\nPath=Alben/Lied.mp3\nDeletionDate=2026-03-04T05:06:07\n");
    // The home trash is not created.
    EXPECT_FALSE(fs::exists(heim / "daten"));
}

TEST_F(MediumTest, SharedTrashOnlyWhenStickyAndNoLink) {
    const std::string datei = *medium / "Alben/Lied.mp3";
    const std::string gemeinsam = *medium / ".Trash";
    fs::create_directory(gemeinsam);
    ::chmod(gemeinsam.c_str(), 0777); // without the sticky bit: not used
    EXPECT_EQ(trash_folder_for(datei, opt), *medium / (".Trash-" + uid()));
    ::chmod(gemeinsam.c_str(), 01777);
    // With the sticky bit set, the user's folder inside the shared .Trash is used.
    EXPECT_EQ(trash_folder_for(datei, opt), gemeinsam + "/" + uid());
    TrashResult r = move_to_trash(datei, opt);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trashed, gemeinsam + "/" + uid() + "/files/Lied.mp3");

    // A link named ".Trash" is never followed.
    fs::remove_all(gemeinsam);
    schreiben(datei, "neu");
    fs::create_directory(*medium / "anderswo");
    ::chmod((*medium / "anderswo").c_str(), 01777);
    fs::create_directory_symlink(*medium / "anderswo", gemeinsam);
    // The link is not followed, so the per-user folder is used again.
    EXPECT_EQ(trash_folder_for(datei, opt), *medium / (".Trash-" + uid()));
}

TEST_F(MediumTest, NoTrashAcrossFileSystems) {
    const std::string datei = *medium / "Alben/Lied.mp3";
    // This user's trash folder cannot be made (a file holds its name): the file cannot go to the trash.
    schreiben(*medium / (".Trash-" + uid()), "");
    // The home trash is not used instead, because it lies on another file system.
    EXPECT_FALSE(can_trash(datei, opt));
    TrashResult r = move_to_trash(datei, opt);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(lesen(datei), "klang");

    // A mount table that does not know the medium: the root's trash would be on another file system.
    schreiben(opt.mountinfo, "20 1 0:1 / / rw - ext4 /dev/root rw\n");
    // An empty text means that no trash fits the file.
    EXPECT_EQ(trash_folder_for(datei, opt), "");
    EXPECT_FALSE(can_trash(datei, opt));
    r = move_to_trash(datei, opt);
    // The error text names the file, and the file keeps its content.
    EXPECT_EQ(r.error, "Für die Datei \"" + datei + "\" gibt es keinen Papierkorb.");
    EXPECT_EQ(lesen(datei), "klang");
}

} // namespace
} // namespace kk::platform
