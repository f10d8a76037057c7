// The album flow's geometry and tile ring as pure functions in integers: sizes are rounded to the
// nearest integer with halves to even, computed exactly from integer fractions (no floating point). The window
// (Talbflow) places its tiles where these say; positions are in window coordinates (the window covers the work
// area of its monitor, so the work area's left edge is x = 0).
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace kk::albums::flow {

inline constexpr const char *aufruffehler_text = "Albflow Aufruffehler";
inline constexpr const char *fenster_titel = "Albenauswahl";
inline constexpr const char *warte_eintrag = "(einen Moment bitte...)";
inline constexpr const char *titel_leer = "- -";
inline constexpr const char *titel_suffix = " Titel"; // placeholder text and hint: track count + " Titel"
inline constexpr int keytimer_ms = 10;
inline constexpr int movetimer_ms = 100;
inline constexpr int teilschritte = 5;
// A tile's album tag: no album assigned yet / album outside the range.
inline constexpr std::int64_t unbelegt = INT_MAX;
inline constexpr std::int64_t ausserhalb = -1;

// zaehler / nenner rounded to the nearest integer, halves to even (nenner != 0; any signs).
std::int64_t runden(std::int64_t zaehler, std::int64_t nenner);

// One row of tiles.
struct Reihe {
    int groesse = 0; // edge of the square tile (E or M)
    int abstand = 0; // gap (fihabstand or fivabstand)
    int schritt = 0; // groesse + abstand
    int anzahl = 0;  // number of tiles
    int oben = 0;    // top edge
    int links0 = 0;  // left edge of tile 0; tile k lies at links0 + k * schritt
    int links(int k) const { return links0 + k * schritt; }
};

// Background row for a window of breite × hoehe: E = round(H × 0.3), gap = round(E × 0.1),
// count = round(W ÷ (E + gap)) + 3, top = round(H ÷ 4 − E ÷ 2), first left edge −(E + gap).
Reihe hintergrundreihe(int breite, int hoehe);
// Cover row: M = round(H × 0.6), gap = round(M × 0.1), S = M + gap, count = round(W ÷ S) + 3,
// top = round(H ÷ 2 − M ÷ 2); the first left edge starts at round(arbeitsbreite ÷ 2 − M ÷ 2) and moves left by S
// until it is ≤ −S (at least one whole step left of the work area's left edge). arbeitsbreite ≤ 0: = breite.
// Example 1920 × 1080: M 648, gap 65, S 713, 6 tiles at −790, −77, 636, 1349, 2062, 2775, top 216.
Reihe coverreihe(int breite, int hoehe, int arbeitsbreite = 0);

// Tile k's album row at the start: min + ((k − 1) mod n), n = max − min + 1 (for min 0:
// (k + max) mod (max + 1)): tile 0 the last album, tile 1 the first, … . max < min: ausserhalb.
std::int64_t startalbum(int k, std::int64_t min, std::int64_t max);
// The album after / before one in the ring min … max (after max comes min, before min comes max).
std::int64_t naechstes_album(std::int64_t album, std::int64_t min, std::int64_t max);
std::int64_t voriges_album(std::int64_t album, std::int64_t min, std::int64_t max);

// The move of one step.
enum class Richtung {
    rueckwaerts, // albflow_rueckwearts: covers move left by S, background right by its step
    vorwaerts,   // albflow_vorwarts: covers move right, background left
};

// A tile: its left edge and its album tag (cover row), or only its edge (background row).
struct Kachel {
    int links = 0;
    std::int64_t album = unbelegt;
};

// The cover tiles at the start (positions of `reihe`, albums by startalbum).
std::vector<Kachel> coverkacheln(const Reihe &reihe, std::int64_t min, std::int64_t max);
// The background tiles at the start (album tags unbelegt).
std::vector<Kachel> hintergrundkacheln(const Reihe &reihe);

// One step of the cover row (the target state; the animation runs between the old and these positions):
// every tile moves by −S (rueckwaerts) or +S (vorwaerts); first the outermost tile on the side the row moves
// towards is put one step beyond the other end and given the album after the rightmost assigned tile's
// (rueckwaerts) or before the leftmost assigned tile's (vorwaerts). Returns the index of the wrapped tile (it
// shows the placeholder until its cover is loaded), -1 for an empty row. Afterwards every `links` is the tile's
// target; the animation starts each tile from target − move, the wrapped one too (see `umbruch_start`).
int schritt_cover(std::vector<Kachel> &kacheln, Richtung r, int schritt, std::int64_t min, std::int64_t max);
// The same for the background row (moves the opposite way; albums untouched).
int schritt_hintergrund(std::vector<Kachel> &kacheln, Richtung r, int schritt);
// Where a wrapped tile starts its animation: its target minus the move (target + S for rueckwaerts).
int umbruch_start(int ziel, Richtung r, int schritt, bool cover);

// The animation of one move by `weg` pixels (negative: left): the offset of sub-steps 1 … 4 is round(weg ÷ 5)
// each; in sub-step 5 the covers go to their exact target (weg − 4 × round(weg ÷ 5)) while the background tiles
// move round(weg ÷ 5) once more. teilschritt in 1 … 5; the result is the offset of that sub-step alone.
int teilschritt_versatz(int weg, int teilschritt, bool exaktes_ende);

// The centre tile: among the tiles whose right edge (links + groesse) lies right of the window's horizontal
// centre (2 × (links + groesse) > breite), the one with the smallest left edge; -1 when none.
int mittelkachel(const std::vector<Kachel> &kacheln, int groesse, int fensterbreite);

// A tile's texts from its album row: the placeholder's second line anzahl + " Titel" (anzahl = column 1 as it
// stands), and the hint: name, "\n\r", anzahl, " Titel".
std::string titel_text(const std::string &anzahl);
std::string kachel_hinweis(const std::string &name, const std::string &anzahl);

// Browse picture: a mouse-down at x in its right half (x ≥ half its width, i.e. 2 × x ≥ bildbreite) gives
// rueckwaerts, else vorwaerts.
Richtung blaettern(int x, int bildbreite);

} // namespace kk::albums::flow
