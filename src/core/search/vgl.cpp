/*
 * Measures how alike two texts are by their counted characters: digits, ASCII letters and the
 * seven listed bytes above 0x7F. zeichen_8bit gives the share of the longer text's counted
 * characters that the shorter one matches. paare_8bit tells whether more than two thirds of the
 * shorter text's character pairs recur in the longer one. Both mark consumed bytes with
 * vgl_benutzt so that no byte is used twice. fenster_aehnlich runs both tests on every window of a
 * haystack, converting each window. Aehnlichkeitsnadel prepares the needle once, rejects a row by
 * character counts and slides a window with running counts, running the pair test only where the
 * share passes 80.
 */
#include "search/vgl.h"

#include <vector>

#include "platform/text.h"

namespace kk::search {
namespace {

namespace pf = kk::platform;

// The 8-bit working copy: Windows-1252, at most 255 characters.
std::string kurztext(std::string_view utf8) {
    std::string s = pf::utf8_to_cp1252(utf8, '?');
    if (s.size() > vgl_maxlaenge)
        s.resize(vgl_maxlaenge);
    return s;
}

std::size_t gezaehlte(const std::string &s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += vgl_gezaehlt(c) ? 1 : 0;
    return n;
}

double zeichen_8bit(std::string a, std::string b, bool reihenfolge) {
    std::size_t na = gezaehlte(a), nb = gezaehlte(b);
    // a becomes the text with fewer counted characters, and the share is taken of the larger
    // count. For example, "ABC" against "ABCD" matches 3 of 4, which gives 75.
    if (nb < na) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    std::size_t treffer = 0, start = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        if (!vgl_gezaehlt(c))
            continue;
        for (std::size_t j = start; j < b.size(); ++j) {
            if (static_cast<unsigned char>(b[j]) == c) {
                b[j] = static_cast<char>(vgl_benutzt);
                a[i] = static_cast<char>(vgl_benutzt);
                ++treffer;
                // With reihenfolge, the next search in b starts at the last matched position, so
                // matches must keep their order.
                if (reihenfolge)
                    start = j;
                break;
            }
        }
    }
    if (na == 0 || nb == 0)
        return 0.0;
    return static_cast<double>(treffer * 100) / static_cast<double>(nb);
}

// `k` and `l` are the working copies with the used mark appended; `lk`, `ll` their lengths without it.
bool paare_8bit(unsigned char *k, std::size_t lk, unsigned char *l, std::size_t ll) {
    std::size_t paare = 0, gefunden = 0;
    // Each counted character of k starts one pair with the byte after it. A match marks both start
    // bytes, so each k[i] and each start in l serves at most one pair. The mark appended after the
    // last byte keeps the final pair from ever matching.
    for (std::size_t i = 0; i < lk; ++i) {
        if (!vgl_gezaehlt(k[i]))
            continue;
        ++paare;
        bool treffer = false;
        for (std::size_t j = 0; j < ll; ++j) {
            if (k[i] == vgl_benutzt || k[i + 1] == vgl_benutzt || l[j] == vgl_benutzt || l[j + 1] == vgl_benutzt)
                continue;
            if (k[i] == l[j] && k[i + 1] == l[j + 1]) {
                l[j] = vgl_benutzt;
                k[i] = vgl_benutzt;
                treffer = true;
            }
        }
        if (treffer)
            ++gefunden;
    }
    if (paare < 2)
        return false;
    // The divisor is one less than the number of pairs. For example, "ABC" against itself matches
    // AB and BC: 2 of 2 gives 100.
    return static_cast<double>(gefunden * 100) / static_cast<double>(paare - 1) > 66.66;
}

// Appends the Windows-1252 byte of a counted character that starts at s[i] (UTF-8) and returns the bytes it took;
// 0 when the byte at s[i] starts no counted character.
inline std::size_t gezaehltes_zeichen(std::string_view s, std::size_t i, unsigned char &out) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        if (vgl_gezaehlt(c)) {
            out = c;
            return 1;
        }
        return 0;
    }
    // A lead byte 0xC3 followed by a continuation byte maps to a byte from 0xC0 up by adding 0x40,
    // so C3 A4 gives E4. Any other byte gives 0 and the caller steps one byte on; continuation
    // bytes give 0 as well, since none is below 0x80 or equal to 0xC3.
    if (c == 0xC3 && i + 1 < s.size()) {
        const auto n = static_cast<unsigned char>(s[i + 1]);
        const unsigned char z = static_cast<unsigned char>(n + 0x40);
        if (n >= 0x80 && n <= 0xBF && vgl_gezaehlt(z)) {
            out = z;
            return 2;
        }
    }
    return 0;
}

} // namespace

bool vgl_gezaehlt(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xC4 || c == 0xD6 ||
           c == 0xDC || c == 0xDF || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

std::string vgl_zeichenfolge(std::string_view utf8) {
    std::string out;
    // Unlike kurztext, characters outside the counted set are dropped, not replaced, and the
    // result is not shortened.
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char z = 0;
        const std::size_t n = gezaehltes_zeichen(utf8, i, z);
        if (n) {
            out.push_back(static_cast<char>(z));
            i += n;
        } else {
            ++i;
        }
    }
    return out;
}

double vgl_zeichen(std::string_view a, std::string_view b, bool reihenfolge) {
    return zeichen_8bit(kurztext(a), kurztext(b), reihenfolge);
}

bool vgl_paare(std::string_view a, std::string_view b) {
    std::string sa = kurztext(a), sb = kurztext(b);
    // k is the shorter copy by bytes, and sa on a tie.
    std::string &k = sb.size() < sa.size() ? sb : sa;
    std::string &l = sb.size() < sa.size() ? sa : sb;
    const std::size_t lk = k.size(), ll = l.size();
    k.push_back(static_cast<char>(vgl_benutzt));
    l.push_back(static_cast<char>(vgl_benutzt));
    return paare_8bit(reinterpret_cast<unsigned char *>(k.data()), lk, reinterpret_cast<unsigned char *>(l.data()), ll);
}

bool fenster_aehnlich(std::string_view heuhaufen, std::string_view nadel) {
    const std::u16string h = pf::utf8_to_utf16(heuhaufen);
    const std::size_t nadellaenge = pf::utf16_length(nadel);
    bool aehnlich = false;
    // Every start position is tried, even after a match. A window takes counted characters below
    // U+0100 until it has as many as the needle has UTF-16 units.
    for (std::size_t p = 0; p < h.size(); ++p) {
        std::u16string fenster;
        for (std::size_t q = p; q < h.size() && fenster.size() < nadellaenge; ++q)
            if (h[q] < 0x100 && vgl_gezaehlt(static_cast<unsigned char>(h[q])))
                fenster.push_back(h[q]);
        const std::string f = pf::utf16_to_utf8(fenster);
        if (vgl_zeichen(f, nadel, false) > 80 && vgl_paare(f, nadel))
            aehnlich = true;
    }
    return aehnlich;
}

Aehnlichkeitsnadel::Aehnlichkeitsnadel(std::string_view nadel_utf8) {
    nadel_ = vgl_zeichenfolge(nadel_utf8);
    // Cut to vgl_maxlaenge so that the needle and its mark fit fenster_pruefen's fixed buffers.
    if (nadel_.size() > vgl_maxlaenge)
        nadel_.resize(vgl_maxlaenge);
    for (unsigned char c : nadel_)
        ++nadel_anzahl_[c];
}

bool Aehnlichkeitsnadel::fenster_pruefen(const unsigned char *w, std::size_t n) const {
    // The window is never longer than the needle, so it is the shorter text of the pair test.
    unsigned char k[vgl_maxlaenge + 1], l[vgl_maxlaenge + 1];
    for (std::size_t i = 0; i < n; ++i)
        k[i] = w[i];
    k[n] = vgl_benutzt;
    for (std::size_t i = 0; i < nadel_.size(); ++i)
        l[i] = static_cast<unsigned char>(nadel_[i]);
    l[nadel_.size()] = vgl_benutzt;
    return paare_8bit(k, n, l, nadel_.size());
}

bool Aehnlichkeitsnadel::passt(std::string_view heuhaufen) const {
    const std::size_t nb = nadel_.size();
    if (nb == 0)
        return false;
    folge_.clear();
    for (std::size_t i = 0; i < heuhaufen.size();) {
        unsigned char z = 0;
        const std::size_t n = gezaehltes_zeichen(heuhaufen, i, z);
        if (n) {
            folge_.push_back(static_cast<char>(z));
            i += n;
        } else {
            ++i;
        }
    }
    const auto *s = reinterpret_cast<const unsigned char *>(folge_.data());
    const std::size_t ns = folge_.size();
    // No window can share more characters with the needle than the whole row does.
    std::array<std::uint32_t, 256> &anzahl = anzahl_;
    auto zuruecksetzen = [&] {
        for (std::size_t i = 0; i < ns; ++i)
            anzahl[s[i]] = 0;
    };
    std::size_t gemeinsam = 0;
    // Each character counts only up to the needle's number of it. For example, needle "AAB"
    // against row "AAAB" gives 3, because the third A is not counted.
    for (std::size_t i = 0; i < ns; ++i)
        if (anzahl[s[i]]++ < nadel_anzahl_[s[i]])
            ++gemeinsam;
    auto ueber80 = [nb](std::size_t treffer) {
        return static_cast<double>(treffer * 100) / static_cast<double>(nb) > 80;
    };
    // Only the entries this row touched are cleared, on both return paths, so the next call starts
    // from zeros.
    zuruecksetzen();
    if (!ueber80(gemeinsam))
        return false;
    // Slide: window [i, i + nb) clipped at the row's end, counts kept up to date.
    gemeinsam = 0;
    std::size_t ende = 0;
    bool aehnlich = false;
    for (std::size_t i = 0; i < ns && !aehnlich; ++i) {
        // The window grows to nb characters or to the row's end, so windows near the end are
        // shorter.
        while (ende < ns && ende - i < nb) {
            if (anzahl[s[ende]]++ < nadel_anzahl_[s[ende]])
                ++gemeinsam;
            ++ende;
        }
        if (ueber80(gemeinsam) && fenster_pruefen(s + i, ende - i))
            aehnlich = true;
        // The character leaving the window was counted exactly when its count after the decrement
        // is below the needle's.
        if (--anzahl[s[i]] < nadel_anzahl_[s[i]])
            --gemeinsam;
    }
    zuruecksetzen();
    return aehnlich;
}

} // namespace kk::search
