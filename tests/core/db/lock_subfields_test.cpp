/*
 * Tests TExtCriticalSection, a lock that tracks whether it is active, throws AssertionFailure on
 * misuse, and can record lock events in a 100-slot ring log. Also tests the subfield helpers that
 * read, write, create and merge TAB-terminated subfields inside one string.
 */
#include <gtest/gtest.h>

#include <thread>

#include "db/ext_critical_section.h"
#include "db/subfields.h"
#include "ui/recording_dialogs.h"

using namespace kk::db;

TEST(ExtCriticalSection, EnterLeaveAndMisuse) {
    TExtCriticalSection cs("t");
    cs.Enter(0);
    EXPECT_TRUE(cs.IsActive());
    cs.Leave(0);
    // Acquire and Release pair up the same way as Enter and Leave.
    cs.Acquire(0);
    cs.Release(0);
    EXPECT_FALSE(cs.IsActive());
    // Calling Leave while the lock is inactive throws, and the exception reports a source name and
    // line.
    try {
        cs.Leave(0);
        FAIL();
    } catch (const AssertionFailure &e) {
        EXPECT_STREQ(e.what(), "TExtCriticalSection() not active!");
        EXPECT_EQ(e.source(), "_ShareCommunity\\synobj\\synobj_unit");
        EXPECT_EQ(e.line(), 132);
    }
    // A second Enter while the lock is already active throws instead of nesting.
    cs.Enter(0);
    try {
        cs.Enter(0);
        FAIL();
    } catch (const AssertionFailure &e) {
        EXPECT_STREQ(e.what(), "TExtCriticalSection() still active!");
        EXPECT_EQ(e.line(), 111);
    }
    // After the failed Enter the lock is held twice by the system lock but marked active once.
    EXPECT_TRUE(cs.IsActive());
}

TEST(ExtCriticalSection, SerialisesThreads) {
    TExtCriticalSection cs("t");
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            cs.Enter(0);
            ++counter;
            cs.Leave(0);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Each thread adds 20000 under the lock, so any lost update would leave the total below 40000.
    EXPECT_EQ(counter, 40000);
}

TEST(ExtCriticalSection, HistoryRing) {
    TExtCriticalSection cs("t");
    // Before anything is logged, the ring holds 100 empty slots, each ended by CR.
    EXPECT_EQ(cs.GetLog(), std::string(100, '\r'));
    std::vector<std::string> events;
    cs.setOnLog([&](const std::string &e) { events.push_back(e); });
    cs.setDoLog(true);
    cs.Enter(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "Enter (request)00000000");
    EXPECT_EQ(events[1], "Enter (done)00000000");
    // The argument appears as eight upper-case hex digits.
    cs.Leave(0xAB);
    EXPECT_EQ(events.back(), "Leave000000AB");
    // 101 events in all: the newest lands in slot 0, slots 1..99 hold events 2..100.
    while (events.size() < 101) {
        // Each TryEnter and Release logs events until 101 have been recorded; once that limit is
        // reached the Release is skipped, so no further event is logged.
        EXPECT_TRUE(cs.TryEnter(0));
        if (events.size() < 101)
            cs.Release(0);
    }
    ASSERT_EQ(events.size(), 101u);
    std::vector<std::string> slots;
    const std::string log = cs.GetLog();
    std::size_t start = 0;
    for (std::size_t p; (p = log.find('\r', start)) != std::string::npos; start = p + 1)
        slots.push_back(log.substr(start, p - start));
    ASSERT_EQ(slots.size(), 100u);
    // Each slot has a prefix ending in "> " before the event text, and the prefix's third
    // character is ':'.
    auto event_of = [](const std::string &slot) { return slot.substr(slot.find("> ") + 2); };
    EXPECT_EQ(event_of(slots[0]), events[100]);
    EXPECT_EQ(event_of(slots[1]), events[1]);
    EXPECT_EQ(event_of(slots[99]), events[99]);
    EXPECT_EQ(slots[0].substr(2, 1), ":");
}

TEST(Subfields, GetAndSet) {
    // Subfields are numbered from 1 and trimmed of blanks. Index 0, or an index past the last
    // subfield, gives an empty string, and text without a TAB counts as subfield 1.
    EXPECT_EQ(getsubfield("a\t b \t", 2), "b");
    EXPECT_EQ(getsubfield(" whole ", 1), "whole");
    EXPECT_EQ(getsubfield("whole", 2), "");
    EXPECT_EQ(getsubfield("a\tb\t", 0), "");
    EXPECT_EQ(getsubfield("", 1), "");
    std::string f = "a";
    // Setting subfield 3 of "a" adds empty subfields up to it, and every subfield ends with a TAB.
    EXPECT_TRUE(setsubfield(f, 3, "c"));
    EXPECT_EQ(f, "a\t\tc\t");
    // Values are stored as given, blanks included.
    EXPECT_TRUE(setsubfield(f, 2, " x "));
    EXPECT_EQ(f, "a\t x \tc\t");
    std::string empty;
    // An empty string cannot be set and stays empty; createsubfieldstring(3) gives three empty
    // subfields to set into.
    EXPECT_FALSE(setsubfield(empty, 1, "v"));
    EXPECT_EQ(empty, "");
    empty = createsubfieldstring(3);
    EXPECT_EQ(empty, "\t\t\t");
    EXPECT_TRUE(setsubfield(empty, 2, "v"));
    EXPECT_EQ(empty, "\tv\t\t");
    EXPECT_EQ(createsubfieldstring(0), "");
}

TEST(Subfields, MergeRules) {
    kk::ui::RecordingDialogs dialogs;
    std::string out;
    // Rule 3 keeps a unless a is empty: "a" wins over "", and "y" fills the empty one. The third
    // subfield has no rule and comes out empty.
    EXPECT_TRUE(mergesubfields("a\t\t", "\ty\tz\t", {3, 3}, out, &dialogs));
    EXPECT_EQ(out, "a\ty\t\t");
    // Rules 0 and 1 keep a and rule 2 takes b. Rule 3 prefers a and rule 4 prefers b, unless that
    // side is empty. Rule 7 gives an empty subfield.
    struct Case {
        int rule;
        const char *a, *b, *want;
    } cases[] = {{0, "a", "b", "a\t"}, {1, "a", "b", "a\t"}, {2, "a", "b", "b\t"}, {3, "", "b", "b\t"},
                 {3, "a", "b", "a\t"}, {4, "a", "", "a\t"},  {4, "a", "b", "b\t"}, {7, "a", "b", "\t"}};
    for (const auto &c : cases) {
        EXPECT_TRUE(mergesubfields(c.a, c.b, {static_cast<std::uint8_t>(c.rule)}, out, &dialogs));
        EXPECT_EQ(out, c.want) << c.rule << c.a << c.b;
    }
    // Two empty inputs fail, clear out and show one message.
    EXPECT_FALSE(mergesubfields("", "", {}, out, &dialogs));
    EXPECT_EQ(out, "");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"mergefields mit zwei leeren feldern nicht möglich!"});
}
