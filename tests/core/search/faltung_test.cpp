// Folding of letters for the search: which names count as equal under each combination of the three settings.
#include <gtest/gtest.h>

#include "media/file_types.h"
#include "search/faltung.h"

namespace kk::search {
namespace {

Faltung kombination(int f) {
    return Faltung{(f & 1) != 0, (f & 2) != 0, (f & 4) != 0};
}

TEST(Faltung, NamesOfEveryAlphabetUnderEverySetting) {
    // `gleich`: one character per combination f = 0..7 (bit 1 every language, bit 2 accents off, bit 4 umlaut
    // rule), "1" where both texts fold to the same.
    struct Fall {
        const char *a, *b, *gleich;
    };
    const Fall faelle[] = {
        //                                       f: 01234567
        {"Müller", "MÜLLER", "11111111"},   // the old rule holds in every setting
        {"été", "ÉTÉ", "01110111"},         // Latin beyond a-z (or without accents)
        {"été", "ete", "00110011"},         // accents
        {"Café", "Cafe\u0301", "00110011"}, // a composed letter and a separate mark
        {"Åsa", "asa", "00110011"},         // accent and case
        {"Peña", "PENA", "00110011"},
        {"Ørsted", "orsted", "00110011"},   // a stroke, no decomposition
        {"петрова", "Петрова", "01010101"}, // Cyrillic
        {"ЁЛКА", "елка", "00010001"},
        {"Σοφία", "ΣΟΦΊΑ", "01010101"}, // Greek
        {"σοφία", "ΣΟΦΙΑ", "00010001"},
        {"ς", "Σ", "01010101"},               // final sigma folds to sigma
        {"İstanbul", "istanbul", "00110011"}, // Turkish dotted capital I: no simple folding, I + dot above
        {"İstanbul", "ISTANBUL", "00110011"},
        {"ısık", "ISIK", "00000000"},      // dotless i is a letter of its own
        {"Straße", "STRASSE", "00001111"}, // ß = ss only by the umlaut rule
        {"straße", "STRAẞE", "01011111"},  // capital sharp s folds to ß
        {"Müller", "Mueller", "00001111"},
        {"Müller", "Muller", "00000000"},        // ä, ö, ü keep their dots without the umlaut rule
        {"Mu\u0308ller", "Mueller", "00000011"}, // a separate diaeresis on u
        {"Mu\u0308ller", "Muller", "00000000"},
        {"Ärger", "aerger", "00001111"},
        {"ſchön", "SCHÖN", "01010101"},        // long s
        {"\u212Aelvin", "kelvin", "01010101"}, // Kelvin sign
        {"ǅemal", "ǆemal", "01010101"},        // title case digraph
        {"中文", "中文", "11111111"},
    };
    for (const auto &fall : faelle)
        for (int f = 0; f < 8; ++f) {
            const Faltung fa = kombination(f);
            const std::string x = falten(fall.a, fa), y = falten(fall.b, fa);
            EXPECT_EQ(x == y, fall.gleich[f] == '1')
                << fall.a << " / " << fall.b << " f=" << f << ": \"" << x << "\" \"" << y << "\"";
            // Folding is stable: the prepared copy and a needle folded twice stay comparable.
            EXPECT_EQ(falten(x, fa), x) << fall.a << " f=" << f;
        }
}

TEST(Faltung, OffIsTheOldRuleAndBrokenBytesPass) {
    const Faltung aus{false, false, false};
    for (const char *t : {"Müller été ÄÖÜ äöü ß", "abc XYZ 123", "\xC3", "a\xFF\xC3\x28z", "\xED\xA0\x80x"})
        EXPECT_EQ(falten(t, aus), media::grossbuchstaben(t)) << t;
    // Bytes that are no UTF-8 pass unchanged with every setting; ASCII letters always come out upper case.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(falten("a\xFF\xC3\x28z\xED\xA0\x80", kombination(f)), "A\xFF\xC3\x28Z\xED\xA0\x80") << f;
        EXPECT_EQ(falten("hello, world!", kombination(f)), "HELLO, WORLD!") << f;
    }
}

} // namespace
} // namespace kk::search
