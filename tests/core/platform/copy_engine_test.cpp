// The copy engine: what arrives, what is refused, and that nothing is left behind when a copy fails or stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/files.h"

using namespace kk::platform;
namespace fs = std::filesystem;

namespace {

// Tests the copy and move functions of the platform layer on real files in a scratch folder with
// quelle and ziel, and on /dev/shm when that folder lies on another file system. The fixture
// builds the folders in SetUp. TearDown clears both test hooks, the write fault and the place
// fallback, so that one test's injection cannot reach the next. Most checks end by listing a
// folder with inhalt(), which would show any temporary file that a failed, stopped or refused
// transfer left there. Seeded generators make each run copy the same bytes.
std::string zufallsdaten(std::size_t n, unsigned saat) {
    std::mt19937 z(saat);
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(z());
    return s;
}

// A failing stat adds a failure and hands back a zeroed struct.
struct stat status(const std::string &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
}

// Every name in a folder, hidden ones included.
std::vector<std::string> inhalt(const fs::path &ordner) {
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(ordner))
        v.push_back(e.path().filename().string());
    // Sorted, so comparisons do not depend on the order of the directory entries.
    std::sort(v.begin(), v.end());
    return v;
}

class CopyEngine : public testing::Test {
protected:
    // Removes leftovers of an earlier run first, so that they cannot show up in inhalt().
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("kk_engine_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "quelle");
        fs::create_directories(dir_ / "ziel");
    }
    void TearDown() override {
        set_copy_write_fault_for_tests({});
        set_place_fallback_for_tests(0);
        fs::remove_all(dir_);
        if (!shm_.empty())
            fs::remove_all(shm_);
    }
    std::string q(const std::string &name) const { return (dir_ / "quelle" / name).string(); }
    std::string z(const std::string &name) const { return (dir_ / "ziel" / name).string(); }
    std::string datei(const std::string &name, const std::string &daten) {
        EXPECT_TRUE(write_file(q(name), daten));
        return q(name);
    }
    // A folder on another file system than the test folder, or empty when there is none.
    fs::path fremdes_dateisystem() {
        if (!fs::is_directory("/dev/shm"))
            return {};
        shm_ = fs::path("/dev/shm") / ("kk_engine_" + std::to_string(::getpid()));
        fs::create_directories(shm_);
        // Equal st_dev means one file system. shm_ stays set even then, so TearDown still removes
        // the folder.
        if (status(shm_.string()).st_dev == status(dir_.string()).st_dev)
            return {};
        return shm_;
    }

    fs::path dir_, shm_;
};

TEST_F(CopyEngine, CopyKeepsBytesModeAndTimesAndLeavesNoTemporaryFile) {
    // Several steps of the adaptive loop, an odd tail, and an empty file.
    const std::string daten = zufallsdaten(5 * 1024 * 1024 + 123, 1);
    // 5 MiB + 123 gives 5,242,903 bytes.
    const std::string von = datei("a.mp3", daten);
    ::chmod(von.c_str(), 0640);
    // Access time 1,000,000,000 s + 5 ns, modification time 1234567890.987654321 s; only the
    // modification time is checked, down to the nanosecond.
    const struct timespec zeiten[2] = {{1000000000, 5}, {1234567890, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, von.c_str(), zeiten, 0), 0);
    std::vector<std::uint64_t> gemeldet;
    TransferOptions o;
    // Each report must carry the full size as its total; answering true lets the copy go on.
    o.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, daten.size());
        gemeldet.push_back(done);
        return true;
    };
    const TransferResult r = copy_file_checked(von, z("a.mp3"), o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, daten.size());
    EXPECT_EQ(read_file(z("a.mp3")), daten);
    const struct stat st = status(z("a.mp3"));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(r.target.size, daten.size());
    // At least two reports, never decreasing.
    EXPECT_GE(gemeldet.size(), 2u);
    EXPECT_TRUE(std::is_sorted(gemeldet.begin(), gemeldet.end()));
    // Only the final name is in the target folder, with no temporary file beside it.
    EXPECT_EQ(inhalt(dir_ / "ziel"), std::vector<std::string>{"a.mp3"});

    // Bits the umask (usually 022) would take away are kept too.
    const std::string leer = datei("leer.mp3", "");
    ::chmod(leer.c_str(), 0666);
    const TransferResult r_leer = copy_file_checked(leer, z("leer.mp3"));
    ASSERT_TRUE(r_leer.ok()) << r_leer.error;
    EXPECT_EQ(file_size(z("leer.mp3")), 0u);
    // 0666 arrives whole, although the umask would have cleared the write bits for group and
    // others.
    EXPECT_EQ(status(z("leer.mp3")).st_mode & 07777, 0666u);
}

TEST_F(CopyEngine, NeverOverwritesAndTellsTheSameFileByDeviceAndInode) {
    const std::string von = datei("a.mp3", "neu");
    ASSERT_TRUE(write_file(z("a.mp3"), "alt"));
    // An existing target is refused with TargetExists, its path is named in the error, and its old
    // bytes are kept.
    TransferResult r = copy_file_checked(von, z("a.mp3"));
    EXPECT_EQ(r.status, TransferStatus::TargetExists);
    EXPECT_NE(r.error.find(z("a.mp3")), std::string::npos);
    EXPECT_EQ(read_file(z("a.mp3")), "alt");
    // A move refuses the same way and leaves the source as it was.
    EXPECT_EQ(move_file_start(von, z("a.mp3")).status, TransferStatus::TargetExists);
    EXPECT_EQ(read_file(von), "neu");

    // A dangling link holds its name too.
    fs::create_symlink(dir_ / "nirgends", z("link.mp3"));
    // A symlink that points nowhere still counts as an existing target.
    EXPECT_EQ(copy_file_checked(von, z("link.mp3")).status, TransferStatus::TargetExists);

    // One file reached by two paths: through a linked folder, and by a second hard link with another name case.
    fs::create_directory_symlink(dir_ / "quelle", dir_ / "umweg");
    const std::string zweiter = (dir_ / "umweg" / "a.mp3").string();
    // The target is the source itself, reached through the linked folder, so both copy and move
    // answer SameFile.
    EXPECT_EQ(copy_file_checked(von, zweiter).status, TransferStatus::SameFile);
    EXPECT_EQ(move_file_start(von, zweiter).status, TransferStatus::SameFile);
    // The hard link has its own name but the same device and inode, so it is still SameFile.
    ASSERT_EQ(::link(von.c_str(), q("A.MP3").c_str()), 0);
    EXPECT_EQ(copy_file_checked(von, q("A.MP3")).status, TransferStatus::SameFile);
    EXPECT_TRUE(same_file(von, zweiter));
    EXPECT_FALSE(same_file(von, z("a.mp3")));
    EXPECT_EQ(read_file(von), "neu");
    // No refusal above created or removed anything.
    EXPECT_EQ(inhalt(dir_ / "quelle"), (std::vector<std::string>{"A.MP3", "a.mp3"}));
    EXPECT_EQ(inhalt(dir_ / "ziel"), (std::vector<std::string>{"a.mp3", "link.mp3"}));

    // Missing source, missing folder, a folder as source.
    EXPECT_EQ(copy_file_checked(q("fehlt.mp3"), z("x.mp3")).status, TransferStatus::Failed);
    // The error names the folder that is missing.
    const TransferResult ohne_ordner = copy_file_checked(von, (dir_ / "gibtsnicht" / "a.mp3").string());
    EXPECT_EQ(ohne_ordner.status, TransferStatus::Failed);
    EXPECT_NE(ohne_ordner.error.find("gibtsnicht"), std::string::npos);
    EXPECT_EQ(copy_file_checked((dir_ / "quelle").string(), z("ordner")).status, TransferStatus::Failed);
}

// Names are passed as raw bytes: spaces, UTF-8, "#", a newline, the bytes E9 and FF that are not
// valid UTF-8, a name of 254 bytes and a leading space.
TEST_F(CopyEngine, NamesAreBytes) {
    const std::string namen[] = {
        "mit Leerzeichen .mp3",           "Grüße aus Köln.mp3",           "#1 # Hit.mp3",  "zwei\nZeilen.mp3",
        std::string("lat\xE9in\xFF.mp3"), std::string(250, 'x') + ".mp3", " führend.flac",
    };
    for (const std::string &n : namen) {
        const std::string von = datei(n, "inhalt von " + n);
        const TransferResult r = copy_file_checked(von, z(n));
        ASSERT_TRUE(r.ok()) << n << ": " << r.error;
        EXPECT_EQ(read_file(z(n)), "inhalt von " + n);
        ASSERT_TRUE(remove_file(z(n)));
        // Within one file system the move is a rename, so renamed is set and the source is gone.
        const TransferResult m = move_file_no_overwrite(von, z(n));
        ASSERT_TRUE(m.ok()) << n << ": " << m.error;
        EXPECT_TRUE(m.renamed);
        EXPECT_FALSE(path_exists(von));
        EXPECT_EQ(read_file(z(n)), "inhalt von " + n);
    }
    EXPECT_TRUE(inhalt(dir_ / "quelle").empty());
    EXPECT_EQ(inhalt(dir_ / "ziel").size(), std::size(namen));
}

TEST_F(CopyEngine, AFailedWriteLeavesTheSourceAndNothingElse) {
    const std::string daten = zufallsdaten(3 * 1024 * 1024, 2);
    const std::string von = datei("a.flac", daten);
    const fs::path shm = fremdes_dateisystem();
    struct Fall {
        int err;
        std::uint64_t nach;
    };
    // Three cases: EIO on the first write, EIO at byte 1,500,000, and ENOSPC at byte 2,097,159 (2
    // MiB + 7).
    for (const Fall f : {Fall{EIO, 0}, Fall{EIO, 1500000}, Fall{ENOSPC, 2 * 1024 * 1024 + 7}}) {
        // A copy on the disk, and a move to another file system (a rename on one writes nothing).
        for (const fs::path &ordner : {dir_ / "ziel", shm}) {
            if (ordner.empty())
                continue;
            const std::string nach = (ordner / "a.flac").string();
            // Writes that end before f.nach pass with 0. The write that reaches f.nach is cut to
            // end there and fails. Example: f.nach 1,500,000 and a write at offset 1,048,576 of
            // 1,048,576 bytes gives n = 451,424 and EIO, so r.bytes is 1,500,000.
            set_copy_write_fault_for_tests([&](const std::string &to, std::uint64_t off, std::size_t &n) {
                EXPECT_EQ(to, nach);
                if (off + n < f.nach)
                    return 0;
                n = static_cast<std::size_t>(f.nach - off);
                return f.err;
            });
            // Only the move to /dev/shm has to copy; a move on the same disk would be a rename and
            // never reach the hook.
            const bool verschieben = ordner == shm;
            const TransferResult r = verschieben ? move_file_no_overwrite(von, nach, {}) : copy_file_checked(von, nach);
            EXPECT_EQ(r.status, TransferStatus::Failed);
            // The error reads as the target path, ": " and the text for the errno.
            EXPECT_EQ(r.error, nach + ": " + error_text(f.err));
            EXPECT_EQ(r.bytes, f.nach);
            EXPECT_EQ(read_file(von), daten);
            // No partial or temporary file is left where the write failed.
            EXPECT_TRUE(inhalt(ordner).empty()) << nach << " after " << f.nach;
        }
    }
    set_copy_write_fault_for_tests({});
    EXPECT_TRUE(copy_file_checked(von, z("a.flac")).ok());
    // The copy just made occupies the target, so copying without overwrite fails.
    EXPECT_FALSE(copy_file_no_overwrite(von, z("a.flac")));
}

TEST_F(CopyEngine, AbortStopsWithinAFile) {
    const std::string daten = zufallsdaten(16 * 1024 * 1024, 3);
    const std::string von = datei("gross.wav", daten);
    int aufrufe = 0;
    TransferOptions o;
    // Answers true once and false the second time; every report must lie below the total, so the
    // stop comes before the file is complete.
    o.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_LT(done, total);
        return ++aufrufe < 2;
    };
    const TransferResult r = copy_file_checked(von, z("gross.wav"), o);
    EXPECT_EQ(r.status, TransferStatus::Aborted);
    // Exactly two calls: the copy stops at the first false answer.
    EXPECT_EQ(aufrufe, 2);
    EXPECT_LT(r.bytes, daten.size());
    // The stopped copy leaves nothing in the target folder.
    EXPECT_TRUE(inhalt(dir_ / "ziel").empty());
    EXPECT_EQ(read_file(von), daten);
}

TEST_F(CopyEngine, MoveAcrossFileSystems) {
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string daten = zufallsdaten(2 * 1024 * 1024 + 5, 4);
    const std::string von = datei("Grüße #1.mp3", daten);
    // Modification time 1600000000.123456789 s, checked on the copy down to the nanosecond.
    const struct timespec zeiten[2] = {{1000, 0}, {1600000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, von.c_str(), zeiten, 0), 0);
    const std::string nach = (shm / "Grüße #1.mp3").string();
    EXPECT_FALSE(same_file_system(von, nach));
    EXPECT_TRUE(same_file_system(von, z("neu.mp3")));

    // First half: a copy, the source still there.
    const TransferResult r = move_file_start(von, nach);
    ASSERT_TRUE(r.ok()) << r.error;
    // Across file systems the move starts as a copy, not a rename.
    EXPECT_FALSE(r.renamed);
    EXPECT_TRUE(file_exists(von));
    EXPECT_EQ(read_file(nach), daten);
    EXPECT_EQ(status(nach).st_mtim.tv_nsec, 123456789);
    // Flushes the copy before finish_move, which takes the identities of source and target that
    // move_file_start recorded.
    ASSERT_TRUE(sync_file_system(nach));
    EXPECT_EQ(finish_move(von, r.source, nach, r.target), TransferStatus::Ok);
    EXPECT_FALSE(path_exists(von));
    EXPECT_EQ(inhalt(shm), std::vector<std::string>{"Grüße #1.mp3"});

    // The whole move back in one call, waited for with the progress callback.
    int aufrufe = 0;
    TransferOptions o;
    // Always answers true and only counts the calls.
    o.progress = [&](std::uint64_t, std::uint64_t) { return ++aufrufe > 0; };
    const TransferResult zurueck = move_file_no_overwrite(nach, von, o);
    ASSERT_TRUE(zurueck.ok()) << zurueck.error;
    EXPECT_FALSE(path_exists(nach));
    EXPECT_EQ(read_file(von), daten);
    EXPECT_GE(aufrufe, 1);
}

TEST_F(CopyEngine, AMovedSourceIsDeletedOnlyWhenUnchangedAndTheCopyStillThere) {
    const fs::path shm = fremdes_dateisystem();
    if (shm.empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string daten = zufallsdaten(4 * 1024 * 1024, 5);
    const std::string von = datei("a.mp3", daten);
    const std::string nach = (shm / "a.mp3").string();

    // Written to while it is copied (the tag editor saving it, say): the copy goes, the source stays as it is now.
    bool geschrieben = false;
    TransferOptions o;
    // The first report writes "TAG" at offset 10 of the source while it is being copied.
    o.progress = [&](std::uint64_t, std::uint64_t) {
        if (!geschrieben) {
            geschrieben = true;
            FileHandle f = FileHandle::open(von, FileHandle::Mode::ReadWrite);
            EXPECT_TRUE(f.write_at(10, "TAG", 3));
        }
        return true;
    };
    TransferResult r = move_file_no_overwrite(von, nach, o);
    // A source changed during the copy gives SourceChanged, its path is in the error, and the copy
    // is removed.
    EXPECT_EQ(r.status, TransferStatus::SourceChanged);
    EXPECT_NE(r.error.find(von), std::string::npos);
    EXPECT_FALSE(path_exists(nach));
    std::string jetzt = daten;
    jetzt.replace(10, 3, "TAG");
    EXPECT_EQ(read_file(von), jetzt);

    // The copy taken away before the source is deleted: the source stays.
    r = move_file_start(von, nach);
    ASSERT_TRUE(r.ok());
    // Replaces the copy with another file of other contents, so the target no longer matches what
    // move_file_start recorded.
    ASSERT_TRUE(remove_file(nach));
    ASSERT_TRUE(write_file(nach, "fremd"));
    // finish_move fails and keeps both the source and the foreign file.
    EXPECT_EQ(finish_move(von, r.source, nach, r.target), TransferStatus::Failed);
    EXPECT_EQ(read_file(von), jetzt);
    EXPECT_EQ(read_file(nach), "fremd");
}

TEST_F(CopyEngine, FallbacksWithoutNoReplaceRenameOrLinks) {
    for (int stufe : {1, 2}) {
        // For each of the two fallback levels, copying, refusing an occupied target and renaming
        // must still work.
        set_place_fallback_for_tests(stufe);
        const std::string name = "f" + std::to_string(stufe) + ".mp3";
        const std::string von = datei(name, "x");
        ASSERT_TRUE(copy_file_checked(von, z(name)).ok()) << stufe;
        EXPECT_EQ(read_file(z(name)), "x");
        ASSERT_TRUE(write_file(q("belegt"), "alt"));
        // The occupied target keeps "alt"; the refusal overwrites nothing.
        EXPECT_EQ(move_file_start(von, q("belegt")).status, TransferStatus::TargetExists);
        EXPECT_EQ(read_file(q("belegt")), "alt");
        const TransferResult m = move_file_start(von, z("m" + name));
        ASSERT_TRUE(m.ok() && m.renamed) << stufe;
        EXPECT_FALSE(path_exists(von));
    }
    // Only the four expected names are there, with no temporary files.
    EXPECT_EQ(inhalt(dir_ / "ziel"), (std::vector<std::string>{"f1.mp3", "f2.mp3", "mf1.mp3", "mf2.mp3"}));
}

TEST_F(CopyEngine, AtomicCopyReplacesOnlyWhenComplete) {
    const std::string von = datei("a.m3u", "neu");
    ASSERT_TRUE(write_file(z("a.m3u"), "alt"));
    // Every write is cut to one byte and fails with EIO.
    set_copy_write_fault_for_tests([](const std::string &, std::uint64_t, std::size_t &n) {
        n = 1;
        return EIO;
    });
    std::string fehler;
    // The failed atomic copy names the file in its error and keeps the old target.
    EXPECT_FALSE(copy_file_atomic(von, z("a.m3u"), &fehler));
    EXPECT_NE(fehler.find("a.m3u"), std::string::npos);
    EXPECT_EQ(read_file(z("a.m3u")), "alt");
    set_copy_write_fault_for_tests({});
    // Without the fault the copy replaces the old contents.
    EXPECT_TRUE(copy_file_atomic(von, z("a.m3u")));
    EXPECT_EQ(read_file(z("a.m3u")), "neu");
    // The replacement leaves no temporary file beside the target.
    EXPECT_EQ(inhalt(dir_ / "ziel"), std::vector<std::string>{"a.m3u"});
}

} // namespace
