// Similarity of short texts for the search method "ähnlich": a character-overlap percentage (more than 80) and an
// adjacent-pair percentage (more than 66.66), both on the letters and digits of the texts only.
//
// Both measures work on 8-bit texts of at most 255 characters in Windows-1252; the counted characters (0-9, A-Z,
// a-z, Ä Ö Ü ß ä ö ü) are the same code points there as in Unicode. Matched positions are overwritten with the used
// mark (byte 127) in working copies, so a position takes part in at most one match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kk::search {

inline constexpr unsigned char vgl_benutzt = 127;
inline constexpr std::size_t vgl_maxlaenge = 255;

// True for a counted character (a Windows-1252 byte).
bool vgl_gezaehlt(unsigned char c);

// The counted characters of a UTF-8 text as Windows-1252 bytes, in order (everything else dropped).
std::string vgl_zeichenfolge(std::string_view utf8);

// Character overlap in percent; `a` and `b` are UTF-8 texts.
double vgl_zeichen(std::string_view a, std::string_view b, bool reihenfolge);
// Adjacent-pair similarity above 66.66 percent; UTF-8 texts.
bool vgl_paare(std::string_view a, std::string_view b);
// The window test: `heuhaufen` the upper-cased, quote-wrapped text of a row, `nadel` the search text reduced to
// counted characters (both UTF-8). Plain form: every window is built and measured.
bool fenster_aehnlich(std::string_view heuhaufen, std::string_view nadel);

// The same window test prepared once per search: windows are slid over the row with running character counts, and
// the pair test runs only for windows whose overlap is above 80. Same result as fenster_aehnlich.
class Aehnlichkeitsnadel {
public:
    explicit Aehnlichkeitsnadel(std::string_view nadel_utf8);
    bool leer() const { return nadel_.empty(); }
    // `heuhaufen` is UTF-8; only its counted characters matter.
    bool passt(std::string_view heuhaufen) const;

private:
    bool fenster_pruefen(const unsigned char *w, std::size_t n) const;
    std::string nadel_; // Windows-1252, counted characters only, at most 255
    std::array<std::uint32_t, 256> nadel_anzahl_{};
    mutable std::string folge_;                       // counted characters of the current row
    mutable std::array<std::uint32_t, 256> anzahl_{}; // window counts; all zero between calls
};

} // namespace kk::search
