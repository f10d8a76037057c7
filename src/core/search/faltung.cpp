/*
 * Folds UTF-8 text for comparison under the options of a Faltung. Direct 65536-entry tables answer
 * fold, base letter and mark questions for the Basic Multilingual Plane, and binary search over
 * the generated pairs answers them above it. falten_anhaengen hands the all-off case and every
 * ASCII run to detail::falten_anhaengen, decodes the rest, and applies in turn the simple fold,
 * accent removal, umlaut expansion and the old upper-casing before writing UTF-8 again.
 */
#include "search/faltung.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/text.h"
#include "search/text_util.h"

namespace kk::search {

namespace {

#include "search/faltung_tabelle.inc"

// The Basic Multilingual Plane as direct tables (built once from the generated pairs); the few code points above
// it by binary search.
struct Tabellen {
    std::array<char16_t, 0x10000> faltung{};
    std::array<char16_t, 0x10000> basis{};
    std::array<std::uint64_t, 0x10000 / 64> marke{};

    // Every entry starts as the identity, so a code point without a pair maps to itself; pairs
    // with either side above 0xFFFF are not put in the tables, and marks are kept as one bit per
    // code point, 64 to a word.
    Tabellen() {
        for (std::uint32_t c = 0; c < 0x10000; ++c)
            faltung[c] = basis[c] = static_cast<char16_t>(c);
        for (const auto &p : einfache_faltung)
            if (p[0] < 0x10000 && p[1] < 0x10000)
                faltung[p[0]] = static_cast<char16_t>(p[1]);
        for (const auto &p : grundbuchstabe)
            if (p[0] < 0x10000 && p[1] < 0x10000)
                basis[p[0]] = static_cast<char16_t>(p[1]);
        for (const auto &r : nonspacing_marken)
            for (std::uint32_t c = r[0]; c <= r[1] && c < 0x10000; ++c)
                marke[c / 64] |= std::uint64_t{1} << (c % 64);
    }
};

const Tabellen &tabellen() {
    // The function-local static builds the tables once, on first use, even with several threads;
    // the roughly 264 KiB live on the heap.
    static const auto t = std::make_unique<Tabellen>();
    return *t;
}

// lower_bound needs the pairs ordered by their first value; a code point without a pair comes back
// unchanged.
template <std::size_t N> std::uint32_t nachschlagen(const std::uint32_t (&paare)[N][2], std::uint32_t c) {
    const auto *it = std::lower_bound(std::begin(paare), std::end(paare), c,
                                      [](const std::uint32_t(&p)[2], std::uint32_t v) { return p[0] < v; });
    return it != std::end(paare) && (*it)[0] == c ? (*it)[1] : c;
}

std::uint32_t einfach_gefaltet(const Tabellen &t, std::uint32_t c) {
    return c < 0x10000 ? t.faltung[c] : nachschlagen(einfache_faltung, c);
}

std::uint32_t grund(const Tabellen &t, std::uint32_t c) {
    return c < 0x10000 ? t.basis[c] : nachschlagen(grundbuchstabe, c);
}

bool ist_marke(const Tabellen &t, std::uint32_t c) {
    if (c < 0x10000)
        return (t.marke[c / 64] >> (c % 64)) & 1;
    for (const auto &r : nonspacing_marken)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

// One code point from UTF-8 at s[i]; 0 bytes used for a byte that starts no well-formed sequence.
std::size_t dekodieren(std::string_view s, std::size_t i, std::uint32_t &c) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 upward are refused outright. Example: C3 A4 gives n = 2 and c
    // = 0x03, then (0x03 << 6) | 0x24 = 0xE4.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto f = static_cast<unsigned char>(s[i + k]);
        if ((f & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (f & 0x3F);
    }
    // Overlong three- and four-byte forms, values past 0x10FFFF and UTF-16 surrogates count as
    // malformed too; E0 80 80 decodes to 0 and is refused.
    const bool zu_lang = (n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF));
    if (zu_lang || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// The old rule on one code point: "a"-"z" and "ä", "ö", "ü" to upper case.
std::uint32_t alt(std::uint32_t c) {
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c == 0xE4 || c == 0xF6 || c == 0xFC)
        return c - 0x20;
    return c;
}

bool ist_umlaut(std::uint32_t c) {
    return c == 0xC4 || c == 0xD6 || c == 0xDC || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

} // namespace

void falten_anhaengen(std::string &out, std::string_view s, const Faltung &f) {
    // With all options off the whole text takes the old rule's path.
    if (f.nur_alt()) {
        detail::falten_anhaengen(out, s);
        return;
    }
    const Tabellen &t = tabellen();
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            // A run of ASCII goes through the old rule's word-at-a-time folding.
            std::size_t ende = i + 1;
            while (ende < s.size() && static_cast<unsigned char>(s[ende]) < 0x80)
                ++ende;
            detail::falten_anhaengen(out, s.substr(i, ende - i));
            i = ende;
            continue;
        }
        std::uint32_t c = 0;
        const std::size_t n = dekodieren(s, i, c);
        if (n == 0) {
            // A malformed byte is copied as it is and decoding restarts at the very next byte.
            out.push_back(s[i++]);
            continue;
        }
        i += n;
        if (f.alle_sprachen)
            c = einfach_gefaltet(t, c);
        if (f.akzente) {
            // Marks are dropped unless the byte already written is A, O or U; ASCII letters come
            // out upper case, so that last output byte is enough to see the letter the mark
            // belongs to.
            if (ist_marke(t, c)) {
                // A diaeresis written apart stays on a, o, u (or becomes "e" with the umlaut rule).
                const bool auf_aou =
                    c == 0x0308 && !out.empty() && (out.back() == 'A' || out.back() == 'O' || out.back() == 'U');
                if (!auf_aou)
                    continue;
                if (f.umlaute) {
                    // The pair then becomes "UE", just as a precomposed "ü" does below.
                    out.push_back('E');
                    continue;
                }
            } else if (!ist_umlaut(c)) {
                // Folding again after taking the base letter lets a base taken from an upper-case
                // form match its lower-case partner; ä, ö and ü skip this step so the umlaut rule
                // still sees them.
                c = grund(t, c);
                if (f.alle_sprachen)
                    c = einfach_gefaltet(t, c);
            }
        }
        if (f.umlaute) {
            const char *ersatz = nullptr;
            // alt turns ä, ö, ü into Ä, Ö, Ü, so one case covers both forms: 0xFC becomes 0xDC and
            // appends "UE".
            switch (alt(c)) {
            case 0xC4:
                ersatz = "AE";
                break;
            case 0xD6:
                ersatz = "OE";
                break;
            case 0xDC:
                ersatz = "UE";
                break;
            case 0xDF:
            case 0x1E9E:
                ersatz = "SS";
                break;
            default:
                break;
            }
            if (ersatz) {
                out += ersatz;
                continue;
            }
        }
        // Everything else gets only the old upper-casing (a-z, ä, ö, ü) and is written back as
        // UTF-8.
        platform::append_utf8(out, alt(c));
    }
}

std::string falten(std::string_view s, const Faltung &f) {
    std::string out;
    falten_anhaengen(out, s, f);
    return out;
}

} // namespace kk::search
