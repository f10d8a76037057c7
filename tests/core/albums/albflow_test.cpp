// The album flow's geometry and tile ring.
#include <gtest/gtest.h>

#include <algorithm>

#include "albums/albflow.h"

using namespace kk::albums::flow;

namespace {

// Albums of the tiles from left to right.
std::vector<std::int64_t> von_links(std::vector<Kachel> k) {
    // Sorting a copy by left edge lets the tests compare album order while schritt_cover keeps
    // each tile at its vector index and only changes its position.
    std::sort(k.begin(), k.end(), [](const Kachel &a, const Kachel &b) { return a.links < b.links; });
    std::vector<std::int64_t> out;
    for (const auto &t : k)
        out.push_back(t.album);
    return out;
}

// Only the sorted left edges: a step must leave this set unchanged, since tiles trade places
// around the ring.
std::vector<int> positionen(std::vector<Kachel> k) {
    std::vector<int> out;
    for (const auto &t : k)
        out.push_back(t.links);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// runden(a, b) rounds a / b to the nearest integer and sends exact halves to the even one: 5/2 =
// 2.5 gives 2, 7/2 = 3.5 gives 4, −713/5 = −142.6 gives −143, and a negative divisor, 10/−4 =
// −2.5, gives −2.
TEST(Runden, HalvesToEven) {
    EXPECT_EQ(runden(5, 2), 2);
    EXPECT_EQ(runden(7, 2), 4);
    EXPECT_EQ(runden(3, 2), 2);
    EXPECT_EQ(runden(-5, 2), -2);
    EXPECT_EQ(runden(-7, 2), -4);
    EXPECT_EQ(runden(-3, 10), 0);
    EXPECT_EQ(runden(13, 10), 1);
    EXPECT_EQ(runden(15, 10), 2);
    EXPECT_EQ(runden(25, 10), 2);
    EXPECT_EQ(runden(26, 10), 3);
    EXPECT_EQ(runden(-713, 5), -143);
    EXPECT_EQ(runden(3225, 10), 322); // 1075 × 0.3
    EXPECT_EQ(runden(645, 10), 64);
    EXPECT_EQ(runden(10, -4), -2);
    EXPECT_EQ(runden(0, 7), 0);
}

// The expected cover values are a size of 0.6 × 1080 = 648, a gap of a tenth of that, 64.8,
// rounded to 65, and their sum 713 as the step. The top is half the height minus half the size.
// Left edges follow links(0) + i × 713, so links(5) = −790 + 3565 = 2775.
TEST(Albflow, FullHdLayout) {
    const Reihe c = coverreihe(1920, 1080);
    EXPECT_EQ(c.groesse, 648);
    EXPECT_EQ(c.abstand, 65);
    EXPECT_EQ(c.schritt, 713);
    EXPECT_EQ(c.anzahl, 6); // round(1920 / 713) + 3
    EXPECT_EQ(c.oben, 216);
    EXPECT_EQ(c.links(0), -790);
    EXPECT_EQ(c.links(1), -77);
    EXPECT_EQ(c.links(2), 636); // centred: 960 − 324
    EXPECT_EQ(c.links(5), 2775);

    // The background row uses half the cover size, 324, and a gap of 32.4 rounded to 32. Its top
    // is a quarter of the height minus half the tile, and its first tile lies exactly one step
    // left of zero.
    const Reihe h = hintergrundreihe(1920, 1080);
    EXPECT_EQ(h.groesse, 324);
    EXPECT_EQ(h.abstand, 32);
    EXPECT_EQ(h.schritt, 356);
    EXPECT_EQ(h.anzahl, 8); // round(5.39) + 3
    EXPECT_EQ(h.oben, 108); // 270 − 162
    EXPECT_EQ(h.links(0), -356);
    EXPECT_EQ(h.links(1), 0);
}

// A height of 1075 produces exact halves: 0.3 × 1075 = 322.5 and 645 / 10 = 64.5 both round down
// to the even value, so the step is 645 + 64 = 709.
TEST(Albflow, HalvesRoundToEven) {
    const Reihe h = hintergrundreihe(1600, 1075);
    EXPECT_EQ(h.groesse, 322); // 322.5
    EXPECT_EQ(h.abstand, 32);
    const Reihe c = coverreihe(1600, 1075);
    EXPECT_EQ(c.groesse, 645);
    EXPECT_EQ(c.abstand, 64); // 64.5
    EXPECT_EQ(c.schritt, 709);
    EXPECT_EQ(c.oben, 215);                     // 537.5 − 322.5
    // A third-tile edge of 478 puts links(0) at 478 − 1418 = −940, which lies between −2 × 709 and
    // −709, as the next two checks demand.
    EXPECT_EQ(c.links(0) + 2 * c.schritt, 478); // round((1600 − 645) / 2) = round(477.5)
    EXPECT_LE(c.links(0), -c.schritt);
    EXPECT_GT(c.links(0) + c.schritt, -c.schritt);
}

// For each listed size, the first tile starts at least one step and less than two steps left of
// zero, some tile is exactly centred, and the last tile's right edge reaches the window width.
TEST(Albflow, FirstCoverLiesAtLeastOneStepLeft) {
    for (int w : {640, 800, 1024, 1366, 1920, 2560, 3840})
        for (int h : {480, 600, 768, 1080, 1440, 2160}) {
            const Reihe c = coverreihe(w, h);
            EXPECT_LE(c.links(0), -c.schritt) << w << "x" << h;
            EXPECT_GT(c.links(0), -2 * c.schritt) << w << "x" << h;
            // One tile is centred on the work area.
            const int mitte = static_cast<int>(runden(w - c.groesse, 2));
            EXPECT_EQ((mitte - c.links(0)) % c.schritt, 0);
            // The row reaches beyond the right edge.
            EXPECT_GE(c.links(c.anzahl - 1) + c.groesse, w) << w << "x" << h;
        }
    // A window narrower than its work area centres on the work area.
    EXPECT_EQ(coverreihe(1000, 1080, 1920).links(2), 636);
}

// With albums 0 to 2 on six tiles, tile 1 starts with album 0 and the others count on and wrap, so
// the leftmost shows 2, the album before 0.
TEST(Albflow, RingOfThreeAlbumsOnSixTiles) {
    Reihe r = coverreihe(1920, 1080);
    ASSERT_EQ(r.anzahl, 6);
    std::vector<Kachel> k = coverkacheln(r, 0, 2);
    const std::vector<std::int64_t> start = {2, 0, 1, 2, 0, 1};
    EXPECT_EQ(von_links(k), start);
    const auto startpos = positionen(k);

    // A step each way returns to the same assignment.
    const int u1 = schritt_cover(k, Richtung::rueckwaerts, r.schritt, 0, 2);
    EXPECT_EQ(u1, 0); // the leftmost went to the right end
    EXPECT_EQ(k[0].links, 2775);
    EXPECT_EQ(k[0].album, 2); // after album 1 of the rightmost tile
    EXPECT_EQ(positionen(k), startpos);
    EXPECT_EQ(von_links(k), (std::vector<std::int64_t>{0, 1, 2, 0, 1, 2}));
    // The forward step undoes this: the rightmost tile, again index 0, returns to −790 and takes
    // the album before the leftmost, 2.
    const int u2 = schritt_cover(k, Richtung::vorwaerts, r.schritt, 0, 2);
    EXPECT_EQ(u2, 0);
    EXPECT_EQ(von_links(k), start);
    EXPECT_EQ(positionen(k), startpos);
    EXPECT_EQ(k[0].links, -790);

    // And the other way round.
    schritt_cover(k, Richtung::vorwaerts, r.schritt, 0, 2);
    EXPECT_EQ(von_links(k), (std::vector<std::int64_t>{1, 2, 0, 1, 2, 0}));
    schritt_cover(k, Richtung::rueckwaerts, r.schritt, 0, 2);
    EXPECT_EQ(von_links(k), start);
}

// With ten albums, 0 to 9, each backward step brings the next album to the centre tile found by
// mittelkachel, so after i steps it shows (1 + i) mod 10 and wraps from 9 to 0 at i = 9.
TEST(Albflow, RingWalksAllAlbums) {
    const Reihe r = coverreihe(1920, 1080);
    std::vector<Kachel> k = coverkacheln(r, 0, 9);
    EXPECT_EQ(von_links(k), (std::vector<std::int64_t>{9, 0, 1, 2, 3, 4}));
    // Twelve steps forward through the covers: the centre tile shows 1, 2, …, wrapping after the last album.
    for (int i = 1; i <= 12; ++i) {
        schritt_cover(k, Richtung::rueckwaerts, r.schritt, 0, 9);
        const int m = mittelkachel(k, r.groesse, 1920);
        ASSERT_GE(m, 0);
        EXPECT_EQ(k[static_cast<std::size_t>(m)].album, (1 + i) % 10);
    }
    // Twelve forward steps exactly reverse the twelve backward ones and restore the starting
    // order.
    for (int i = 0; i < 12; ++i)
        schritt_cover(k, Richtung::vorwaerts, r.schritt, 0, 9);
    EXPECT_EQ(von_links(k), (std::vector<std::int64_t>{9, 0, 1, 2, 3, 4}));
}

// A range of a single album, 0 to 0, leaves album 0 on every tile, whichever way the steps go.
TEST(Albflow, SingleAlbumFillsEveryTile) {
    const Reihe r = coverreihe(1280, 1024);
    std::vector<Kachel> k = coverkacheln(r, 0, 0);
    for (const auto &t : k)
        EXPECT_EQ(t.album, 0);
    for (int i = 0; i < 5; ++i) {
        schritt_cover(k, i % 2 ? Richtung::vorwaerts : Richtung::rueckwaerts, r.schritt, 0, 0);
        for (const auto &t : k)
            EXPECT_EQ(t.album, 0);
    }
}

TEST(Albflow, RangesAndTags) {
    // startalbum(i, from, to) gives tile i the album from + (i − 1), counted around the range:
    // tile 0 gets the last album, and tile 7 of 0..4 gets (7 − 1) mod 5 = 1. An empty range, 1 to
    // 0, yields ausserhalb.
    EXPECT_EQ(startalbum(0, 0, 4), 4);
    EXPECT_EQ(startalbum(1, 0, 4), 0);
    EXPECT_EQ(startalbum(7, 0, 4), 1);
    EXPECT_EQ(startalbum(0, 3, 5), 5);
    EXPECT_EQ(startalbum(1, 3, 5), 3);
    EXPECT_EQ(startalbum(0, 1, 0), ausserhalb);
    EXPECT_EQ(naechstes_album(4, 0, 4), 0);
    EXPECT_EQ(naechstes_album(2, 0, 4), 3);
    EXPECT_EQ(voriges_album(0, 0, 4), 4);
    EXPECT_EQ(voriges_album(3, 0, 4), 2);
    // Unassigned tiles are skipped when the neighbour is looked up.
    std::vector<Kachel> k = {{0, 3}, {10, 4}, {20, unbelegt}};
    // The tiles at 0, 10 and 20 each move left by 10, and the leftmost wraps by three steps, −10 +
    // 30 = 20. Its album follows 4, taken from the last assigned tile rather than from the
    // unbelegt one.
    const int u = schritt_cover(k, Richtung::rueckwaerts, 10, 0, 4);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(k[0].album, 0); // after 4
    EXPECT_EQ(k[0].links, 20);
    std::vector<Kachel> leer;
    // An empty row has no tile to move, which is reported as −1.
    EXPECT_EQ(schritt_cover(leer, Richtung::vorwaerts, 10, 0, 4), -1);
}

TEST(Albflow, BackgroundMovesTheOtherWay) {
    const Reihe h = hintergrundreihe(1920, 1080);
    std::vector<Kachel> k = hintergrundkacheln(h);
    const auto start = positionen(k);
    // The same step turns the background the opposite way: every tile moves right by 356 and the
    // rightmost wraps to −356.
    const int u = schritt_hintergrund(k, Richtung::rueckwaerts, h.schritt);
    // Covers go left, so the background goes right: its rightmost tile wraps to the left end.
    EXPECT_EQ(u, h.anzahl - 1);
    EXPECT_EQ(k[static_cast<std::size_t>(u)].links, -356);
    EXPECT_EQ(positionen(k), start);
    EXPECT_EQ(k[0].links, 0);
    // umbruch_start gives a place one more step out, past the edge where the wrapped tile now
    // sits. Traced: −356 − 356 = −712; 2775 + 713 = 3488 for a backward cover step; −790 − 713 =
    // −1503 for a forward one.
    EXPECT_EQ(umbruch_start(k[static_cast<std::size_t>(u)].links, Richtung::rueckwaerts, h.schritt, false), -712);
    EXPECT_EQ(umbruch_start(2775, Richtung::rueckwaerts, 713, true), 3488);
    EXPECT_EQ(umbruch_start(-790, Richtung::vorwaerts, 713, true), -1503);
}

TEST(Albflow, SubSteps) {
    // Covers: four fifths rounded, the last one exact.
    int summe = 0;
    // Each of the first four fifths is runden(−713, 5) = −143, and the fifth takes the remainder,
    // −713 + 572 = −141, so the five add up to the full step.
    for (int i = 1; i <= 5; ++i)
        summe += teilschritt_versatz(-713, i, true);
    EXPECT_EQ(summe, -713);
    EXPECT_EQ(teilschritt_versatz(-713, 1, true), -143);
    EXPECT_EQ(teilschritt_versatz(-713, 5, true), -141);
    // Background: five equal parts (71.2 → 71).
    summe = 0;
    // Without an exact last part, each fifth is 356 / 5 = 71.2 rounded to 71, so the sum, 355,
    // falls one short of the step.
    for (int i = 1; i <= 5; ++i)
        summe += teilschritt_versatz(356, i, false);
    EXPECT_EQ(summe, 355);
    EXPECT_EQ(teilschritt_versatz(322 + 32, 5, false), 71); // 70.8
}

TEST(Albflow, CentreTile) {
    const Reihe r = coverreihe(1920, 1080);
    const auto k = coverkacheln(r, 0, 9);
    // In the 1920 layout, the tile at 636 spans 636 to 1284 and holds the centre 960, so index 2,
    // with album 1, is the centre tile.
    EXPECT_EQ(mittelkachel(k, r.groesse, 1920), 2);
    EXPECT_EQ(k[2].album, 1);
    // Right edge exactly on the centre does not count.
    const std::vector<Kachel> g = {{0, 1}, {312, 2}, {960, 3}};
    // The tile at 312 spans 312 to 960 and ends on the centre, so the tile starting at 960 is
    // chosen; starting the second tile at 313 makes it cover 960.
    EXPECT_EQ(mittelkachel(g, 648, 1920), 2);
    const std::vector<Kachel> h = {{0, 1}, {313, 2}};
    EXPECT_EQ(mittelkachel(h, 648, 1920), 1);
    // No tiles, or no tile covering the centre, give −1.
    EXPECT_EQ(mittelkachel({}, 648, 1920), -1);
    EXPECT_EQ(mittelkachel({{0, 1}}, 100, 1920), -1);
}

TEST(Albflow, BrowsePictureHalves) {
    // A point counts as the left half when twice its value is below the width. So 132 of 265 is
    // left and goes forward, 133 is right and goes back, and with the even width 264 the point 132
    // already falls in the right half.
    EXPECT_EQ(blaettern(0, 265), Richtung::vorwaerts);
    EXPECT_EQ(blaettern(132, 265), Richtung::vorwaerts);
    EXPECT_EQ(blaettern(133, 265), Richtung::rueckwaerts);
    EXPECT_EQ(blaettern(264, 265), Richtung::rueckwaerts);
    EXPECT_EQ(blaettern(132, 264), Richtung::rueckwaerts);
}

TEST(Albflow, TileTexts) {
    // The hint puts the name and the title count on separate lines, joined by \n\r in that order.
    EXPECT_EQ(titel_text("12"), "12 Titel");
    EXPECT_EQ(kachel_hinweis("Best Of", "12"), "Best Of\n\r12 Titel");
}
