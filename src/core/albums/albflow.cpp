/*
 * Computes the album flow's row layouts and steps its tile rings, all in integers. runden gives
 * exact round-half-to-even division for every size; hintergrundreihe and coverreihe build a Reihe,
 * coverkacheln and hintergrundkacheln place the first tiles, and schritt_cover and
 * schritt_hintergrund move a row one step through the shared wrap helper verschieben. Album rows
 * run as a ring min … max; an empty range yields ausserhalb.
 */
#include "albums/albflow.h"

#include <algorithm>

namespace kk::albums::flow {

std::int64_t runden(std::int64_t zaehler, std::int64_t nenner) {
    // Makes the divisor positive so the floor correction below only has to handle a negative
    // remainder.
    if (nenner < 0) {
        zaehler = -zaehler;
        nenner = -nenner;
    }
    // Floor division, then the remainder decides: more than half up, exactly half to the even neighbour.
    std::int64_t q = zaehler / nenner;
    std::int64_t r = zaehler % nenner;
    // C++ division truncates toward zero, so this turns it into floor division: -7 / 2 gives q -3,
    // r -1, corrected to q -4, r 1; then 2 × 1 equals 2 and q is even, so -3.5 rounds to -4.
    if (r < 0) {
        r += nenner;
        --q;
    }
    const std::int64_t doppelt = 2 * r;
    if (doppelt > nenner || (doppelt == nenner && (q & 1) != 0))
        ++q;
    return q;
}

namespace {
int i(std::int64_t v) {
    return static_cast<int>(v);
}
} // namespace

Reihe hintergrundreihe(int breite, int hoehe) {
    Reihe r;
    // Example 1080 × 1920: E 324, gap round(32.4) = 32, step 356, count round(5.39) + 3 = 8, top
    // round(432 ÷ 4) = 108, links0 -356.
    r.groesse = i(runden(std::int64_t{hoehe} * 3, 10));
    r.abstand = i(runden(r.groesse, 10));
    r.schritt = r.groesse + r.abstand;
    // A very low window can round both size and gap to 0; the guard avoids dividing by zero and
    // falls back to 3 tiles.
    r.anzahl = r.schritt > 0 ? i(runden(breite, r.schritt)) + 3 : 3;
    // H ÷ 4 − E ÷ 2 = (H − 2E) ÷ 4
    r.oben = i(runden(std::int64_t{hoehe} - 2 * std::int64_t{r.groesse}, 4));
    r.links0 = -r.schritt;
    return r;
}

Reihe coverreihe(int breite, int hoehe, int arbeitsbreite) {
    if (arbeitsbreite <= 0)
        arbeitsbreite = breite;
    Reihe r;
    r.groesse = i(runden(std::int64_t{hoehe} * 6, 10));
    r.abstand = i(runden(r.groesse, 10));
    r.schritt = r.groesse + r.abstand;
    r.anzahl = r.schritt > 0 ? i(runden(breite, r.schritt)) + 3 : 3;
    r.oben = i(runden(std::int64_t{hoehe} - r.groesse, 2));
    std::int64_t links = runden(std::int64_t{arbeitsbreite} - r.groesse, 2);
    if (r.schritt > 0) {
        // Move left by whole steps until at least one whole step lies left of the work area's edge (x = 0).
        if (links > -r.schritt) {
            const std::int64_t schritte = (links + r.schritt + r.schritt - 1) / r.schritt; // ceil((links + S) / S)
            links -= schritte * r.schritt;
        }
    }
    r.links0 = i(links);
    return r;
}

std::int64_t startalbum(int k, std::int64_t min, std::int64_t max) {
    if (max < min)
        return ausserhalb;
    const std::int64_t n = max - min + 1;
    // For k 0 the remainder is negative and is lifted by n: with min 0 and max 9, tile 0 gets 9
    // and tile 1 gets 0.
    std::int64_t m = (std::int64_t{k} - 1) % n;
    if (m < 0)
        m += n;
    return min + m;
}

std::int64_t naechstes_album(std::int64_t album, std::int64_t min, std::int64_t max) {
    if (max < min)
        return ausserhalb;
    // The last album and any value outside the range, such as an unassigned tag, continue at min.
    if (album < min || album >= max)
        return min;
    return album + 1;
}

std::int64_t voriges_album(std::int64_t album, std::int64_t min, std::int64_t max) {
    if (max < min)
        return ausserhalb;
    if (album <= min || album > max)
        return max;
    return album - 1;
}

std::vector<Kachel> coverkacheln(const Reihe &reihe, std::int64_t min, std::int64_t max) {
    std::vector<Kachel> out(static_cast<std::size_t>(std::max(0, reihe.anzahl)));
    for (int k = 0; k < reihe.anzahl; ++k)
        out[static_cast<std::size_t>(k)] = {reihe.links(k), startalbum(k, min, max)};
    return out;
}

std::vector<Kachel> hintergrundkacheln(const Reihe &reihe) {
    std::vector<Kachel> out(static_cast<std::size_t>(std::max(0, reihe.anzahl)));
    for (int k = 0; k < reihe.anzahl; ++k)
        out[static_cast<std::size_t>(k)] = {reihe.links(k), unbelegt};
    return out;
}

namespace {
bool belegt(std::int64_t a) {
    return a != unbelegt && a != ausserhalb;
}

// Moves the whole row by `weg` and wraps: the outermost tile on the side the row moves to goes to the other end.
int verschieben(std::vector<Kachel> &k, int weg, int schritt) {
    if (k.empty())
        return -1;
    // Positions are compared, not indices, because after wraps the vector order no longer follows
    // the screen order.
    auto links_min =
        std::min_element(k.begin(), k.end(), [](const Kachel &a, const Kachel &b) { return a.links < b.links; });
    auto links_max =
        std::max_element(k.begin(), k.end(), [](const Kachel &a, const Kachel &b) { return a.links < b.links; });
    int umbruch;
    // With tiles at -790 … 2775 and S 713, a left move sends -790 to 3488; after the shift by -713
    // the row again covers -790 … 2775.
    if (weg < 0) {
        umbruch = static_cast<int>(links_min - k.begin());
        const int ganz_rechts = links_max->links;
        k[static_cast<std::size_t>(umbruch)].links = ganz_rechts + schritt;
    } else {
        umbruch = static_cast<int>(links_max - k.begin());
        const int ganz_links = links_min->links;
        k[static_cast<std::size_t>(umbruch)].links = ganz_links - schritt;
    }
    for (auto &t : k)
        t.links += weg;
    return umbruch;
}
} // namespace

int schritt_cover(std::vector<Kachel> &kacheln, Richtung r, int schritt, std::int64_t min, std::int64_t max) {
    if (kacheln.empty())
        return -1;
    // The album next to the wrapped tile's new place, looked up before it moves.
    std::int64_t album = ausserhalb;
    const Kachel *nachbar = nullptr;
    // Moving back takes the rightmost assigned tile, moving forward the leftmost; tiles tagged
    // unbelegt or ausserhalb are skipped. With none assigned the ring starts at min or max.
    for (const auto &t : kacheln) {
        if (!belegt(t.album))
            continue;
        if (!nachbar || (r == Richtung::rueckwaerts ? t.links > nachbar->links : t.links < nachbar->links))
            nachbar = &t;
    }
    if (nachbar)
        album = r == Richtung::rueckwaerts ? naechstes_album(nachbar->album, min, max)
                                           : voriges_album(nachbar->album, min, max);
    else if (max >= min)
        album = r == Richtung::rueckwaerts ? min : max;
    const int weg = r == Richtung::rueckwaerts ? -schritt : schritt;
    const int u = verschieben(kacheln, weg, schritt);
    kacheln[static_cast<std::size_t>(u)].album = album;
    return u;
}

int schritt_hintergrund(std::vector<Kachel> &kacheln, Richtung r, int schritt) {
    const int weg = r == Richtung::rueckwaerts ? schritt : -schritt;
    return verschieben(kacheln, weg, schritt);
}

int umbruch_start(int ziel, Richtung r, int schritt, bool cover) {
    // The covers move by -S backwards, the background by -S forwards; e.g. a cover wrapped
    // backwards to 2775 starts at 3488.
    const int weg = (r == Richtung::rueckwaerts) == cover ? -schritt : schritt;
    return ziel - weg;
}

int teilschritt_versatz(int weg, int teilschritt, bool exaktes_ende) {
    // For weg -713: round(-142.6) = -143 for sub-steps 1–4, and the exact fifth sub-step gives
    // -713 + 572 = -141; without it the total is -715.
    const int teil = static_cast<int>(runden(weg, teilschritte));
    if (teilschritt == teilschritte && exaktes_ende)
        return weg - (teilschritte - 1) * teil;
    return teil;
}

int mittelkachel(const std::vector<Kachel> &kacheln, int groesse, int fensterbreite) {
    int beste = -1;
    for (std::size_t k = 0; k < kacheln.size(); ++k) {
        // 64-bit sum so doubling cannot overflow int. Example width 1920, size 648: the tile at
        // -77 ends at 571 (1142 ≤ 1920), so the one at 636 is chosen.
        const std::int64_t rechts = std::int64_t{kacheln[k].links} + groesse;
        if (2 * rechts <= fensterbreite)
            continue;
        if (beste < 0 || kacheln[k].links < kacheln[static_cast<std::size_t>(beste)].links)
            beste = static_cast<int>(k);
    }
    return beste;
}

std::string titel_text(const std::string &anzahl) {
    return anzahl + titel_suffix;
}

std::string kachel_hinweis(const std::string &name, const std::string &anzahl) {
    return name + "\n\r" + titel_text(anzahl);
}

Richtung blaettern(int x, int bildbreite) {
    // At exactly half the picture (x 324 of 648) the click counts as right half.
    return 2 * std::int64_t{x} >= bildbreite ? Richtung::rueckwaerts : Richtung::vorwaerts;
}

} // namespace kk::albums::flow
