// The cell store: replaced cells' bytes are reused (after the grace period) without ever touching a live cell.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "db/cell_arena.h"

namespace kk::db {
namespace {

// A column of cells over one arena, replaced as the grids replace them, beside the texts they must hold.
struct Spalte {
    explicit Spalte(std::size_t n) : refs(n), soll(n) {}
    CellArena arena;
    CellColumn refs;
    std::vector<std::string> soll;
    void setzen(std::size_t r, const std::string &text) {
        const std::uint64_t neu = arena.store(text);
        arena.release(refs.get(r));
        refs.set(r, neu);
        soll[r] = text;
    }
    std::uint64_t lebend() const {
        std::uint64_t n = 0;
        for (const auto &t : soll)
            n += t.size();
        return n;
    }
    // Every cell reads back its own text, and every byte handed out is either a live text or garbage.
    void pruefen(const std::string &wann) const {
        for (std::size_t r = 0; r < soll.size(); ++r)
            ASSERT_EQ(arena.view(refs.get(r)), soll[r]) << wann << ", row " << r;
        ASSERT_EQ(arena.bytes_used(), lebend() + arena.garbage()) << wann;
    }
};

std::string text(std::mt19937 &zufall, std::size_t laenge) {
    std::string t(laenge, ' ');
    for (auto &c : t)
        c = static_cast<char>('a' + zufall() % 26);
    return t;
}

TEST(CellArena, EveryKindOfReplacementReadsBackAndLeavesTheOtherCellsAlone) {
    Spalte s(64);
    s.arena.set_grace(std::chrono::seconds(0));
    std::mt19937 zufall(7);
    // Each row walks through a sequence of lengths: longer, shorter, empty, the same, across the small/large
    // border of the free lists, and far beyond it.
    const std::vector<std::vector<std::size_t>> folgen = {
        {5, 50, 3, 0, 3, 3},      {300, 10, 256, 257, 255, 0}, {0, 0, 1, 0, 1},
        {100000, 20, 100000, 40}, {1, 2, 4, 8, 16, 32, 64},    {2000, 1999, 2001, 7, 0, 2000},
    };
    for (int runde = 0; runde < 40; ++runde) {
        for (std::size_t r = 0; r < s.soll.size(); ++r) {
            const auto &folge = folgen[(r + runde / 7) % folgen.size()];
            s.setzen(r, text(zufall, folge[static_cast<std::size_t>(runde) % folge.size()]));
        }
        s.pruefen("round " + std::to_string(runde));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_LT(s.arena.garbage(), s.arena.bytes_reserved());
    // Clearing gives the chunks back and forgets the free pieces with them.
    s.arena.clear();
    for (std::size_t r = 0; r < s.soll.size(); ++r)
        s.refs.set(r, CellArena::empty_ref);
    EXPECT_EQ(s.arena.garbage(), 0u);
    for (int runde = 0; runde < 3; ++runde)
        for (std::size_t r = 0; r < s.soll.size(); ++r)
            s.setzen(r, text(zufall, 1 + (r * 37 + static_cast<std::size_t>(runde)) % 400));
    s.pruefen("after clearing");
}

TEST(CellArena, RewritingEveryCellManyTimesKeepsTheArenaBounded) {
    Spalte s(2000);
    s.arena.set_grace(std::chrono::seconds(0));
    std::mt19937 zufall(11);
    auto laenge = [&] { return zufall() % 50 == 0 ? 300 + zufall() % 3000 : zufall() % 120; };
    for (std::size_t r = 0; r < s.soll.size(); ++r)
        s.setzen(r, text(zufall, laenge()));
    std::uint64_t groesste = 0;
    for (int runde = 0; runde < 100; ++runde) {
        for (std::size_t r = 0; r < s.soll.size(); ++r)
            s.setzen(r, text(zufall, laenge()));
        groesste = std::max(groesste, s.arena.bytes_used());
    }
    s.pruefen("after 200 000 replacements");
    // Without reuse this would be about 100 times the live texts; free pieces that no text fits stay behind.
    EXPECT_LE(groesste, s.lebend() * 3 / 2) << "live " << s.lebend();
}

TEST(CellArena, ReleasedBytesStayUntouchedForTheGracePeriod) {
    Spalte s(2);
    s.arena.set_grace(std::chrono::hours(1));
    s.setzen(0, "alter Text");
    const std::uint64_t alt = s.refs.get(0);
    s.setzen(0, "neuer Text");
    for (int i = 0; i < 1000; ++i)
        s.setzen(1, std::string(10, static_cast<char>('A' + i % 26)));
    // A reader that took the old reference before the swap still reads the old text.
    EXPECT_EQ(s.arena.view(alt), "alter Text");
    EXPECT_EQ(s.arena.garbage(), 1000u * 10);
    s.pruefen("within the grace period");

    // Once the grace period is over the space is used again: the store stops growing.
    s.arena.set_grace(std::chrono::seconds(0));
    for (int i = 0; i < 4; ++i)
        s.setzen(1, std::string(10, 'x'));
    const std::uint64_t garbage = s.arena.garbage();
    const std::uint64_t reserviert = s.arena.bytes_reserved();
    for (int i = 0; i < 100000; ++i)
        s.setzen(1, std::string(10, static_cast<char>('a' + i % 26)));
    EXPECT_LE(s.arena.garbage(), garbage);
    EXPECT_EQ(s.arena.bytes_reserved(), reserviert);
    s.pruefen("after the grace period");
}

} // namespace
} // namespace kk::db

TEST(CellColumn, ALazyColumnHoldsItsFillUntilACellIsSet) {
    kk::db::CellColumn c(4);
    c.set(1, 77);
    c.fill_lazily(5, kk::db::CellArena::placeholder_ref);
    for (std::size_t r = 0; r < 5; ++r)
        EXPECT_EQ(c.get(r), kk::db::CellArena::placeholder_ref);
    c.set(3, 42); // the first set takes memory; every other cell keeps the fill
    EXPECT_EQ(c.get(3), 42u);
    EXPECT_EQ(c.get(0), kk::db::CellArena::placeholder_ref);
    EXPECT_EQ(c.get(4), kk::db::CellArena::placeholder_ref);
    // Growing keeps what the cells hold; the new cells are empty.
    kk::db::CellColumn d;
    d.fill_lazily(2, kk::db::CellArena::placeholder_ref);
    d.resize(4);
    EXPECT_EQ(d.get(1), kk::db::CellArena::placeholder_ref);
    EXPECT_EQ(d.get(2), kk::db::CellArena::empty_ref);
    kk::db::CellColumn e = std::move(c);
    EXPECT_EQ(e.get(3), 42u);
    EXPECT_EQ(e.get(2), kk::db::CellArena::placeholder_ref);
}
