// The cell store over a long session of edits: a table of ROWS media rows (7 columns of the index's kinds of
// text) is filled once as a load fills it, then REWRITES random cells are replaced by texts of their column's
// kind (tag edits, refreshed additional information), as the grids replace them. Reports the arena's bytes after
// the load and over the session, and the time per replacement.
//
//   arena_session [ROWS] [REWRITES]            (defaults 100000 and 1000000)
//
// The session runs twice: at full speed with the normal grace period (a burst far faster than any user: the
// bytes released in the last grace period wait), and with the grace period at zero (what the reuse itself
// leaves behind).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "db/cell_arena.h"

using kk::db::CellArena;
using kk::db::CellColumn;

namespace {

constexpr int spalten = 7;

std::string wort(std::mt19937 &g, std::size_t min, std::size_t max) {
    std::string w(min + g() % (max - min + 1), ' ');
    for (auto &c : w)
        c = static_cast<char>('a' + g() % 26);
    return w;
}

// Texts like the index's columns: display name, path, index fields, additional information, and short ones.
std::string zelle(std::mt19937 &g, int spalte) {
    switch (spalte) {
    case 0:
        return wort(g, 4, 20) + " - " + wort(g, 4, 30);
    case 1:
        return "/media/musik/" + wort(g, 4, 20) + "/" + wort(g, 4, 25) + "/" + wort(g, 5, 30) + ".mp3";
    case 2:
        return wort(g, 3, 12) + "\t" + wort(g, 3, 12) + "\t" + std::to_string(g() % 3000) + "\t";
    case 3: {
        std::string z;
        for (int i = 0; i < 12; ++i)
            z += (g() % 3 ? wort(g, 1, 14) : std::string()) + "\t";
        return z;
    }
    case 4:
        return std::to_string(g() % 100000);
    case 5:
        return g() % 4 ? std::string() : wort(g, 5, 60);
    default:
        return wort(g, 0, 8);
    }
}

struct Tabelle {
    CellArena arena;
    std::vector<CellColumn> spalten_;
    explicit Tabelle(std::size_t zeilen) {
        for (int c = 0; c < spalten; ++c)
            spalten_.emplace_back(zeilen);
    }
    void setzen(int c, std::size_t r, const std::string &text) {
        auto &col = spalten_[static_cast<std::size_t>(c)];
        const std::uint64_t neu = arena.store(text);
        arena.release(col.get(r));
        col.set(r, neu);
    }
};

double mb(std::uint64_t b) {
    return static_cast<double>(b) / (1024.0 * 1024.0);
}

void sitzung(std::size_t zeilen, std::size_t ersetzungen, std::chrono::steady_clock::duration grace, const char *name) {
    Tabelle t(zeilen);
    t.arena.set_grace(grace);
    std::mt19937 g(5);
    for (int c = 0; c < spalten; ++c)
        for (std::size_t r = 0; r < zeilen; ++r)
            t.setzen(c, r, zelle(g, c));
    const std::uint64_t frisch_res = t.arena.bytes_reserved(), frisch_used = t.arena.bytes_used();
    std::uint64_t max_res = frisch_res, max_used = frisch_used;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < ersetzungen; ++i) {
        const int c = static_cast<int>(g() % spalten);
        t.setzen(c, g() % zeilen, zelle(g, c));
        if (i % 1024 == 0) {
            max_res = std::max(max_res, t.arena.bytes_reserved());
            max_used = std::max(max_used, t.arena.bytes_used());
        }
    }
    const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: fresh load reserved %.1f MB (used %.1f MB); after %zu replacements reserved %.1f MB (%+.1f %%), "
                "used %.1f MB, garbage %.1f MB; peak reserved %.1f MB (%+.1f %%); %.0f ns per replacement\n",
                name, mb(frisch_res), mb(frisch_used), ersetzungen, mb(t.arena.bytes_reserved()),
                100.0 * (static_cast<double>(t.arena.bytes_reserved()) / static_cast<double>(frisch_res) - 1),
                mb(t.arena.bytes_used()), mb(t.arena.garbage()), mb(max_res),
                100.0 * (static_cast<double>(max_res) / static_cast<double>(frisch_res) - 1),
                sekunden * 1e9 / static_cast<double>(ersetzungen));
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t zeilen = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const std::size_t ersetzungen = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    sitzung(zeilen, ersetzungen, CellArena::standard_grace, "full speed, normal grace period");
    sitzung(zeilen, ersetzungen, std::chrono::steady_clock::duration::zero(), "grace period 0");
    return 0;
}
