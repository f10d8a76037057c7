/*
 * Tests DebugLog, which keeps a ring of the last five actions and, once Debug_Init has run,
 * rewrites a snapshot file debug.tmp in the given folder on each Debug_Log call. The fixture
 * builds the expected snapshot bytes: the start line, the last action, the ring slots, an (EOF)
 * marker and two NUL bytes. It also builds a ring line stamped by a fixed clock and the running
 * counter. Debug_Done closes the file and can delete it, debug_dump returns the snapshot up to its
 * first NUL, and start failures are reported through the recording dialogs.
 */
#include "app/debug_log.h"

#include <thread>

#include <gtest/gtest.h>

#include "test_util.h"

namespace kk::app {
namespace {

using test::TempDir;
using namespace std::string_literals;

class DebugLogTest : public ::testing::Test {
protected:
    // Debug_Init writes to debug.tmp inside the folder it is given, with or without a trailing
    // slash.
    std::string datei() const { return dir / "debug.tmp"; }
    // The snapshot bytes for a start line, the last action and five ring slots.
    static std::string snapshot(const std::string &start, const std::string &letzte,
                                const std::vector<std::string> &ring) {
        // Unused ring slots appear as "-". The trailing NUL bytes need the std::string literal,
        // because a plain char literal would end before them.
        std::string s = start + "\r\nletzte aktion: " + letzte + "\r\n->letzte Aktionen\r\n";
        for (const auto &r : ring)
            s += r + "\r\n";
        return s + "<-letzte Aktionen\r\n(EOF)\0\0"s;
    }
    // The timestamp comes from the fixed clock uhr, so expected lines differ only in the counter n
    // and the text.
    static std::string zeile(int n, const std::string &text) {
        return "07.03.2024 09:05:00 (" + std::to_string(n) + ")> " + text;
    }

    TempDir dir;
    ui::RecordingDialogs dialogs;
    test::Streng streng{dialogs};
    test::FixedClock uhr{{2024, 3, 7, 9, 5, 0, 0}};
    DebugLog log;
};

TEST_F(DebugLogTest, InactiveRingWritesNothing) {
    log.Debug_Log("B_Play");
    EXPECT_FALSE(log.debug_aktiv());
    EXPECT_EQ(log.debug_dump(), "debugdump fehler: debug nicht aktiv!");
    EXPECT_FALSE(platform::path_exists(datei()));
}

TEST_F(DebugLogTest, ThreeActionsFillTheFirstSlots) {
    ASSERT_TRUE(log.Debug_Init("Klangkiste 1.00 RP: /usr/bin WP: /daten", dir.path(), dialogs));
    EXPECT_TRUE(log.debug_aktiv());
    // Nothing is written before the first action.
    EXPECT_EQ(test::read_bytes(datei()), "");
    log.Debug_Log("B_Play");
    log.Debug_Log("Index Init");
    log.Debug_Log("B_prev");
    const std::string erwartet = snapshot("Klangkiste 1.00 RP: /usr/bin WP: /daten", "B_prev",
                                          {zeile(1, "B_Play"), zeile(2, "Index Init"), zeile(3, "B_prev"), "-", "-"});
    EXPECT_EQ(test::read_bytes(datei()), erwartet);
    // The dump ends where a NUL follows.
    EXPECT_EQ(log.debug_dump(), erwartet.substr(0, erwartet.size() - 2));
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(DebugLogTest, RingListsSlotsInSlotOrder) {
    ASSERT_TRUE(log.Debug_Init("S", dir.path(), dialogs));
    for (int i = 1; i <= 7; ++i)
        log.Debug_Log("A" + std::to_string(i));
    // Seven actions fill five slots: A6 and A7 overwrite slots 0 and 1, so the ring is listed by
    // slot, not by age.
    EXPECT_EQ(test::read_bytes(datei()),
              snapshot("S", "A7", {zeile(6, "A6"), zeile(7, "A7"), zeile(3, "A3"), zeile(4, "A4"), zeile(5, "A5")}));
}

TEST_F(DebugLogTest, CharactersAreStoredAsTheLowByteOfTheirCode) {
    ASSERT_TRUE(log.Debug_Init("Start ä", dir.path(), dialogs));
    // ä = U+00E4, € = U+20AC (low byte AC = "¬"), Ł = U+0141 (low byte 41 = "A").
    log.Debug_Log("Größe €Ł");
    const std::string bytes = test::read_bytes(datei());
    // The start line is six ASCII bytes plus one byte for ä, then CR LF, nine bytes in all.
    EXPECT_EQ(bytes.substr(0, 9), "Start \xE4\r\n");
    EXPECT_NE(bytes.find("> Gr\xF6\xDF"
                         "e \xAC"
                         "A\r\n"),
              std::string::npos);
    // debug_dump turns each stored byte back into the character with that code, so € comes back as
    // ¬ and Ł as A.
    EXPECT_NE(log.debug_dump().find("> Größe ¬A\r\n"), std::string::npos);
}

TEST_F(DebugLogTest, LongSnapshotIsCutAt10240Bytes) {
    ASSERT_TRUE(log.Debug_Init(std::string(20000, 'x'), dir.path(), dialogs));
    log.Debug_Log("B_Play");
    const std::string bytes = test::read_bytes(datei());
    // The 20000-byte start line fills the 10240-byte limit before any line break or NUL is
    // written, so the dump finds no NUL and returns everything.
    EXPECT_EQ(bytes, std::string(10240, 'x'));
    EXPECT_EQ(log.debug_dump(), std::string(10240, 'x'));
}

TEST_F(DebugLogTest, OlderLongerFileIsNotTruncatedAndTheDumpStopsAtTheNul) {
    test::write_bytes(datei(), std::string(5000, 'y'));
    ASSERT_TRUE(log.Debug_Init("S", dir.path(), dialogs));
    // Debug_Init leaves an existing file's bytes in place; the first action overwrites only the
    // front.
    EXPECT_EQ(test::read_bytes(datei()).size(), 5000u);
    log.Debug_Log("B_Play");
    const std::string neu = snapshot("S", "B_Play", {zeile(1, "B_Play"), "-", "-", "-", "-"});
    const std::string bytes = test::read_bytes(datei());
    ASSERT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(bytes.substr(0, neu.size()), neu);
    EXPECT_EQ(bytes.substr(neu.size()), std::string(5000 - neu.size(), 'y'));
    EXPECT_EQ(log.debug_dump(), neu.substr(0, neu.size() - 2));
}

// From 2147483645 the counter goes to 2147483646 and then 0, never reaching the int maximum. The
// slots still fill from the first one, because they follow the calls since Debug_Init rather than
// the counter.
TEST_F(DebugLogTest, CounterWrapsToZeroBeforeTheLimit) {
    ASSERT_TRUE(log.Debug_Init("S", dir.path(), dialogs));
    log.set_zaehler_for_tests(2147483645);
    log.Debug_Log("a");
    log.Debug_Log("b");
    log.Debug_Log("c");
    EXPECT_EQ(test::read_bytes(datei()),
              snapshot("S", "c", {zeile(2147483646, "a"), zeile(0, "b"), zeile(1, "c"), "-", "-"}));
}

TEST_F(DebugLogTest, DoneClosesAndDeletesAndInitStartsAfresh) {
    ASSERT_TRUE(log.Debug_Init("S", dir.path(), dialogs));
    log.Debug_Log("a");
    // Debug_Done(false) closes the file but keeps it on disk and still reports the log as active;
    // later actions are dropped.
    ASSERT_TRUE(log.Debug_Done(false, dialogs));
    EXPECT_TRUE(platform::path_exists(datei()));
    EXPECT_TRUE(log.debug_aktiv());
    EXPECT_EQ(log.debug_dump(), "debugdump fehler: debugdatei nicht offen!");
    log.Debug_Log("nach dem Schließen"); // dropped
    EXPECT_EQ(test::read_bytes(datei()), snapshot("S", "a", {zeile(1, "a"), "-", "-", "-", "-"}));

    // A second start resets counter and ring and reopens the same file.
    ASSERT_TRUE(log.Debug_Init("T", dir.path() + "/", dialogs));
    log.Debug_Log("b");
    EXPECT_EQ(test::read_bytes(datei()), snapshot("T", "b", {zeile(1, "b"), "-", "-", "-", "-"}));
    // Debug_Done(true) also removes the file, and no dialog is raised anywhere in this sequence.
    ASSERT_TRUE(log.Debug_Done(true, dialogs));
    EXPECT_FALSE(platform::path_exists(datei()));
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(DebugLogTest, StartFailures) {
    // An empty folder fails without a dialog, while a missing folder fails with one warning that
    // adds details after the fixed heading.
    EXPECT_FALSE(log.Debug_Init("S", "", dialogs));
    EXPECT_FALSE(log.debug_aktiv());
    EXPECT_TRUE(dialogs.entries().empty());

    EXPECT_FALSE(log.Debug_Init("S", dir / "fehlt", dialogs));
    EXPECT_FALSE(log.debug_aktiv());
    ASSERT_EQ(dialogs.entries().size(), 1u);
    EXPECT_EQ(dialogs.entries()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(dialogs.entries()[0].text.rfind("Debug_Init Fehler!\r", 0), 0u);
    EXPECT_GT(dialogs.entries()[0].text.size(), std::string("Debug_Init Fehler!\r").size());
}

// Four threads of 250 calls each make 1000 actions, so the next one must be number 1001 if no
// increment was lost.
TEST_F(DebugLogTest, ConcurrentLoggingKeepsTheCount) {
    ASSERT_TRUE(log.Debug_Init("S", dir.path(), dialogs));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 250; ++i)
                log.Debug_Log("x");
        });
    for (auto &t : threads)
        t.join();
    log.Debug_Log("letzte");
    EXPECT_NE(log.debug_dump().find("(1001)> letzte"), std::string::npos);
}

} // namespace
} // namespace kk::app
