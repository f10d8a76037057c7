/*
 * Checks path helpers that handle drive and UNC paths as well as POSIX paths. The form of a path
 * decides its separator, and the splitting, joining, extension and root functions follow that
 * separator. mount_point_of and is_mount_point read a table in mountinfo format, either from a
 * given file or from the running system, and map a path to the folder it is mounted under.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/paths.h"

using namespace kk::platform;

TEST(Paths, FormsAndSeparators) {
    struct Case {
        const char *path;
        PathForm form;
        char sep;
    } cases[] = {
        {"D:\\Musik\\a.mp3", PathForm::Drive, '\\'},       {"d:", PathForm::Drive, '\\'},
        {"\\\\server\\share\\x.mp3", PathForm::Unc, '\\'}, {"/home/u/Musik/a.mp3", PathForm::Posix, '/'},
        {"relative/a.mp3", PathForm::Posix, '/'},          {"", PathForm::Posix, '/'},
    };
    // Only a letter and a colon at the start make a Drive path, and only a double backslash at the
    // start makes a Unc path; relative and empty texts count as Posix.
    for (const auto &c : cases) {
        EXPECT_EQ(path_form(c.path), c.form) << c.path;
        EXPECT_EQ(path_separator(c.path), c.sep) << c.path;
    }
}

TEST(Paths, SplittingOnBothForms) {
    EXPECT_EQ(extract_file_name("D:\\Musik\\Best Of\\CD2\\01.mp3"), "01.mp3");
    EXPECT_EQ(extract_file_name("/home/u/Musik/Best Of/CD2/01.mp3"), "01.mp3");
    EXPECT_EQ(extract_file_dir("D:\\Musik\\Best Of\\CD2\\01.mp3"), "D:\\Musik\\Best Of\\CD2");
    EXPECT_EQ(extract_file_dir("/home/u/01.mp3"), "/home/u");
    // A root keeps its separator, so "/01.mp3" gives "/" and "C:\01.mp3" gives "C:\" rather than
    // an empty text or a bare drive.
    EXPECT_EQ(extract_file_dir("/01.mp3"), "/");
    EXPECT_EQ(extract_file_dir("C:\\01.mp3"), "C:\\");
    EXPECT_EQ(extract_file_path("/home/u/01.mp3"), "/home/u/");
    // On Linux a backslash is an ordinary character of a name.
    EXPECT_EQ(extract_file_name("/home/u/a\\b.mp3"), "a\\b.mp3");
    // Only the last dot counts, and the letter case is kept.
    EXPECT_EQ(extract_file_ext("/x/y.tar.GZ"), ".GZ");
    // A dot in a folder name does not make an extension.
    EXPECT_EQ(extract_file_ext("/x.d/noext"), "");
    EXPECT_EQ(change_file_ext("/a/b.mp3", ".cue"), "/a/b.cue");
    EXPECT_EQ(path_join("D:\\Musik", "a.mp3"), "D:\\Musik\\a.mp3");
    // Separators where the two parts meet are merged into one.
    EXPECT_EQ(path_join("/data/", "/index"), "/data/index");
    EXPECT_EQ(include_trailing_separator("/data"), "/data/");
    // A drive root loses its backslash, but the POSIX root stays "/" so that it still names a
    // folder.
    EXPECT_EQ(exclude_trailing_separator("E:\\"), "E:");
    EXPECT_EQ(exclude_trailing_separator("/"), "/");
}

TEST(Paths, RootsOfEveryForm) {
    EXPECT_EQ(path_root("D:\\Musik\\a.mp3"), "D:\\");
    EXPECT_EQ(path_root("\\\\nas\\musik\\rock\\a.mp3"), "\\\\nas\\musik\\");
    // A UNC root is server plus share, and the closing separator is added even when the path ends
    // at the share.
    EXPECT_EQ(path_root("\\\\nas\\musik"), "\\\\nas\\musik\\");
}

TEST(Paths, MountPointFromMountinfo) {
    std::string file = testing::TempDir() + "mountinfo";
    {
        std::ofstream out(file);
        // The fifth field is the mount point, and a blank in it is written as \040.
        out << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
               "30 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
               "31 22 0:40 / /media/usb rw - vfat /dev/sdc1 rw\n";
    }
    EXPECT_EQ(mount_point_of("/home/u/a.mp3", file), "/");
    EXPECT_EQ(mount_point_of("/media/usb stick/Musik/a.mp3", file), "/media/usb stick/");
    // Every mount point returned ends in a separator.
    EXPECT_EQ(mount_point_of("/media/usb/a.mp3", file), "/media/usb/");
    // Matching is done by whole path components: /media/usb does not contain /media/usbx, so the
    // longest match is /.
    EXPECT_EQ(mount_point_of("/media/usbx/a.mp3", file), "/");
    EXPECT_EQ(mount_point_of("relative", file), "");
    EXPECT_TRUE(is_mount_point("/media/usb/", file));
    EXPECT_FALSE(is_mount_point("/media", file));
    std::remove(file.c_str());
}

TEST(Paths, RealMountinfoHasRoot) {
    // Without a table file, the table of the running system is read.
    EXPECT_FALSE(mount_point_of("/").empty());
}
