#include <gtest/gtest.h>

#include <random>

#include "search/vgl.h"

using namespace kk::search;

namespace {

struct FensterFall {
    const char *fenster, *nadel;
    double zeichen; // expected overlap, -1 to skip
    bool paare;
    bool aehnlich;
};

const FensterFall faelle[] = {
    {"BEATLES", "BEATLES", 100.0, true, true},
    {"BAETLES", "BEATLES", 100.0, false, false},       // 3 of 6 pairs: 50
    {"SCHMIDT", "SCHMITT", 6 * 100.0 / 7, true, true}, // pairs 4 of 6: 66.67
    {"WOLFF", "WOLFE", 80.0, true, false},             // overlap exactly 80 is not above
    {"MUELLER", "MULLER", 6 * 100.0 / 7, true, true},  // pairs 4 of 5
    {"AB", "ABCDEFGHIJ", 20.0, true, false},           // overlap against the larger count
    {"", "BEATLES", 0.0, false, false},
    {"ÄRZTE", "ÄRZTE", 100.0, true, true},
};

} // namespace

TEST(Vgl, MeasuresOfTheKnownPairs) {
    for (const auto &f : faelle) {
        SCOPED_TRACE(std::string(f.fenster) + " / " + f.nadel);
        EXPECT_DOUBLE_EQ(vgl_zeichen(f.fenster, f.nadel, false), f.zeichen);
        EXPECT_EQ(vgl_paare(f.fenster, f.nadel), f.paare);
        EXPECT_EQ(vgl_zeichen(f.fenster, f.nadel, false) > 80 && vgl_paare(f.fenster, f.nadel), f.aehnlich);
    }
}

TEST(Vgl, OrderMattersOnlyWhenAskedFor) {
    EXPECT_DOUBLE_EQ(vgl_zeichen("ABC", "CBA", false), 100.0);
    // With order the search start follows each hit: C, then nothing behind it for B and A.
    EXPECT_NEAR(vgl_zeichen("ABC", "CBA", true), 100.0 / 3, 1e-9);
    // Blanks and punctuation never count.
    EXPECT_DOUBLE_EQ(vgl_zeichen("A-B C", "ABC", false), 100.0);
}

TEST(Vgl, WindowTestOverARow) {
    struct Fall {
        const char *heuhaufen, *nadel;
        bool aehnlich;
    };
    const Fall rows[] = {
        {" \"THE BEATLES - HELP\" ", "BEATLES", true},
        {" \"THE BAETLES\" ", "BEATLES", false},
        {" \"FRANK SCHMIDT BAND\" ", "SCHMITT", true},
        {" \"AB\" ", "ABCDEFGH", false},
        {" \"ABC\" ", "", false},
        {" \"MÜLLER & SÖHNE\" ", "MULLER", false}, // Ü is not U
        {" \"MUELLER\" ", "MULLER", false},        // windows are as long as the needle: MUELLE, UELLER
    };
    for (const auto &f : rows) {
        SCOPED_TRACE(f.heuhaufen);
        EXPECT_EQ(fenster_aehnlich(f.heuhaufen, f.nadel), f.aehnlich);
        EXPECT_EQ(Aehnlichkeitsnadel(f.nadel).passt(f.heuhaufen), f.aehnlich);
    }
}

// The sliding form with its pre-checks gives the result of the plain window test on random rows.
TEST(Vgl, FastWindowTestEqualsThePlainOne) {
    std::mt19937 zufall(4711);
    const char *const zeichen[] = {"A", "B", "E", "L", "S", "T", "R", "1", " ", "-", "Ä", "Ö", "Ü", "ß", "\"", "é"};
    auto text = [&](int min, int max) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(min, max)(zufall);
        for (int i = 0; i < n; ++i)
            s += zeichen[std::uniform_int_distribution<int>(0, 15)(zufall)];
        return s;
    };
    int aehnliche = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string h = " \"" + text(0, 30) + "\" ";
        const std::string nadel = vgl_zeichenfolge(text(1, 8));
        std::string nadel_utf8;
        for (unsigned char c : nadel)
            nadel_utf8 +=
                c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string{'\xC3', static_cast<char>(c - 0x40)};
        const bool erwartet = fenster_aehnlich(h, nadel_utf8);
        aehnliche += erwartet;
        ASSERT_EQ(Aehnlichkeitsnadel(nadel_utf8).passt(h), erwartet) << h << " / " << nadel_utf8;
    }
    EXPECT_GT(aehnliche, 20);
}

TEST(Vgl, LongTextsAreCutAt255Characters) {
    const std::string lang(300, 'A');
    // Both cut to 255: equal.
    EXPECT_DOUBLE_EQ(vgl_zeichen(lang, std::string(256, 'A'), false), 100.0);
    EXPECT_EQ(Aehnlichkeitsnadel(lang).passt(" \"" + std::string(260, 'A') + "\" "),
              fenster_aehnlich(" \"" + std::string(260, 'A') + "\" ", lang));
}

#include "media/file_types.h"
#include "search/text_util.h"

// The eight-byte folding gives exactly the program's case folding, also on broken UTF-8.
TEST(Falten, EqualsGrossbuchstabenOnRandomBytes) {
    std::mt19937 zufall(99);
    const char bausteine[] = {'a',    'z',    'A',    '{',    '`',    '@',    'm', ' ',
                              '\xC3', '\xA4', '\xB6', '\xBC', '\x84', '\x80', 'q', '\xFF'};
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(0, 40)(zufall);
        for (int k = 0; k < n; ++k)
            s += bausteine[std::uniform_int_distribution<int>(0, 15)(zufall)];
        std::string out = "x";
        kk::search::detail::falten_anhaengen(out, s);
        ASSERT_EQ(out, "x" + kk::media::grossbuchstaben(s)) << s;
    }
    kk::search::detail::Suchnadel nadel("ABA");
    EXPECT_EQ(nadel.finden("XXABABA"), 2u);
    EXPECT_EQ(nadel.finden("AB"), std::string_view::npos);
    EXPECT_EQ(kk::search::detail::Suchnadel("").finden("x"), 0u);
}
