/*
 * Exercises the file helpers inside a fresh folder for each process. The areas are folder creation
 * and listing, renames and copies that refuse to overwrite unless asked, and atomic replacement
 * that keeps the permission bits and leaves no temporary file behind. The FileHandle wrapper is
 * checked for positioned reads and writes, sync, truncation and moves. Failing calls can fill an
 * optional error string that names the path involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/files.h"

using namespace kk::platform;
namespace fs = std::filesystem;

class Files : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test binaries that run at the same time apart, and
        // remove_all first clears what an earlier run with the same id left.
        dir_ = fs::path(testing::TempDir()) / ("kk_files_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string p(const std::string &name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(Files, MakeFoldersAndList) {
    // An empty path is refused, not taken as the current folder.
    EXPECT_FALSE(make_folders(""));
    EXPECT_TRUE(make_folders(p("a/b/c/")));
    EXPECT_TRUE(folder_exists(p("a/b/c")));
    ASSERT_TRUE(write_file(p("a/z.txt"), "z"));
    ASSERT_TRUE(write_file(p("a/y.txt"), "yy"));
    // Only names are listed, sorted, so y.txt comes before z.txt although it was written later;
    // the subfolder b does not appear.
    EXPECT_EQ(list_files(p("a")), (std::vector<std::string>{"y.txt", "z.txt"}));
    EXPECT_EQ(file_size(p("a/y.txt")), 2u);
    EXPECT_FALSE(file_size(p("missing")).has_value());
}

TEST_F(Files, RenameAndCopyRefuseExistingTargets) {
    ASSERT_TRUE(write_file(p("src"), "new"));
    ASSERT_TRUE(write_file(p("dst"), "old"));
    std::string error;
    // With overwrite false the existing target keeps its content, and the error text names the
    // target.
    EXPECT_FALSE(rename_file(p("src"), p("dst"), false, &error));
    EXPECT_NE(error.find("dst"), std::string::npos);
    EXPECT_EQ(read_file(p("dst")), "old");
    EXPECT_FALSE(copy_file_no_overwrite(p("src"), p("dst")));
    EXPECT_EQ(read_file(p("dst")), "old");
    EXPECT_TRUE(copy_file_no_overwrite(p("src"), p("copy")));
    EXPECT_EQ(read_file(p("copy")), "new");
    EXPECT_TRUE(rename_file(p("src"), p("moved"), false));
    EXPECT_FALSE(file_exists(p("src")));
    EXPECT_TRUE(rename_file(p("moved"), p("dst"), true));
    EXPECT_EQ(read_file(p("dst")), "new");
}

TEST_F(Files, AtomicWriteKeepsModeAndLeavesNoTemp) {
    ASSERT_TRUE(write_file(p("f"), "old"));
    ::chmod(p("f").c_str(), 0640);
    ASSERT_TRUE(write_file_atomic(p("f"), "new content"));
    EXPECT_EQ(read_file(p("f")), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(p("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only "f" is left in the folder, so no temporary file from the atomic write remains.
    EXPECT_EQ(list_files(dir_.string()), std::vector<std::string>{"f"});
    std::string error;
    EXPECT_FALSE(write_file_atomic(p("nofolder/f"), "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Files, HandleReadsAndWritesAtOffsets) {
    std::string error;
    FileHandle missing = FileHandle::open(p("none"), FileHandle::Mode::Read, &error);
    EXPECT_FALSE(missing.valid());
    EXPECT_NE(error.find("none"), std::string::npos);
    FileHandle f = FileHandle::open(p("h"), FileHandle::Mode::ReadWriteCreate);
    ASSERT_TRUE(f.valid());
    // Writing at offset 4 into an empty file makes it 8 bytes long.
    ASSERT_TRUE(f.write_at(4, "abcd", 4));
    EXPECT_EQ(f.size(), 8u);
    char buf[16] = {};
    // A read that runs past the end returns the short count: from offset 6 only 2 of the 16 bytes
    // asked for exist.
    EXPECT_EQ(f.read_at(6, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_TRUE(f.datasync());
    FileHandle moved = std::move(f);
    // After the move only the new handle is valid.
    EXPECT_FALSE(f.valid());
    EXPECT_TRUE(moved.truncate(2));
    EXPECT_EQ(moved.size(), 2u);
}
