/*
 * Checks that read_regular_file and open_regular accept only regular files, also when reached
 * through a symlink. FIFOs, folders, devices, links to them and missing paths are refused without
 * hanging. For an existing path that is not a regular file the error text is "<path>: keine
 * reguläre Datei". For an accepted file, open_regular fills a RegularOpenInfo with its size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/regular_open.h"

namespace {

using namespace kk::platform;
namespace fs = std::filesystem;

// Only a regular file is opened, and nothing else makes the open (or the read) wait or run on: a FIFO without a
// writer, a folder, a device, links to them.
TEST(RegularOpen, AcceptsOnlyRegularFilesWithoutBlocking) {
    const fs::path dir = fs::path(testing::TempDir()) / ("kk_regular_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string fifo = (dir / "fifo.m3u").string();
    // Opening a FIFO that has no writer for reading would block, so this case shows the check does
    // not wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "ordner.ini");
    // The link leads to a device that never ends, so a read that followed it would run on.
    fs::create_symlink("/dev/zero", dir / "null.db");
    fs::create_symlink(fifo, dir / "zur_fifo.m3u");
    ASSERT_TRUE(write_file((dir / "echt.txt").string(), "Inhalt"));
    fs::create_symlink(dir / "echt.txt", dir / "zur_datei.txt");

    struct Fall {
        std::string pfad;
        std::optional<std::string> inhalt; // none: refused
    };
    const Fall faelle[] = {
        {fifo, std::nullopt},
        {(dir / "ordner.ini").string(), std::nullopt},
        {"/dev/null", std::nullopt},
        {(dir / "null.db").string(), std::nullopt},
        {(dir / "zur_fifo.m3u").string(), std::nullopt},
        {(dir / "fehlt.txt").string(), std::nullopt},
        {(dir / "echt.txt").string(), "Inhalt"},
        {(dir / "zur_datei.txt").string(), "Inhalt"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.pfad);
        std::string fehler;
        EXPECT_EQ(read_regular_file(f.pfad, &fehler), f.inhalt);
        RegularOpenInfo info;
        FileHandle h = open_regular(f.pfad, nullptr, &info, true);
        EXPECT_EQ(h.valid(), f.inhalt.has_value());
        if (f.inhalt) {
            // The size reported equals the length of the content, here 6 bytes for "Inhalt".
            EXPECT_EQ(info.size, f.inhalt->size());
            EXPECT_TRUE(fehler.empty());
        } else if (fs::exists(f.pfad)) {
            EXPECT_EQ(fehler, f.pfad + ": keine reguläre Datei");
        }
    }
    fs::remove_all(dir);
}

} // namespace
