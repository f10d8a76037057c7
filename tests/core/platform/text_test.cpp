/*
 * Tests text conversions between Windows-1252, UTF-8 and UTF-16 in both byte orders. It also
 * covers UTF-8 validation, trimming and ASCII-only case helpers, and the number and message
 * formatters. ansi_to_utf8 keeps valid UTF-8 as it is and reads any other text as Windows-1252.
 * dezimal always writes a decimal comma whatever the C locale says, and mit_wert and mit_zahl fill
 * only the first matching placeholder.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

using namespace kk::platform;

TEST(Text, Cp1252RoundTripsEveryDefinedByte) {
    // Every byte value except 0 goes in, undefined ones included, and each must survive the round
    // trip.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string utf8 = cp1252_to_utf8(all);
    EXPECT_TRUE(is_valid_utf8(utf8));
    bool lossless = false;
    // '?' replaces characters that have no Windows-1252 byte, and the third argument tells whether
    // any replacement was needed.
    EXPECT_EQ(utf8_to_cp1252(utf8, '?', &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Text, Cp1252SpecialCharacters) {
    EXPECT_EQ(cp1252_to_utf8("\x80\x84\x93\x94\x9f"), "€„“”Ÿ");
    EXPECT_EQ(cp1252_to_utf8("\xc4\xd6\xdc\xe4\xf6\xfc\xdf"), "ÄÖÜäöüß");
    // Undefined bytes map to the C1 control of the same number, as Windows does.
    EXPECT_EQ(cp1252_to_utf8("\x81"), "\xc2\x81");
}

TEST(Text, Utf8ToCp1252ReportsLoss) {
    bool lossless = true;
    // The arrow has no byte, so it becomes '?' and lossless turns false.
    EXPECT_EQ(utf8_to_cp1252("a→b", '?', &lossless), "a?b");
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(fits_cp1252("Größe €"));
    // fits_cp1252 answers the same question without building the converted text.
    EXPECT_FALSE(fits_cp1252("Łódź"));
}

TEST(Text, AnsiReadRule) {
    EXPECT_EQ(ansi_to_utf8("Gr\xc3\xb6\xc3\x9f"
                           "e"),
              "Größe"); // valid UTF-8 stays
    // These bytes are not valid UTF-8, so the whole text is read as Windows-1252.
    EXPECT_EQ(ansi_to_utf8("Gr\xf6\xdf"
                           "e"),
              "Größe"); // otherwise Windows-1252
    // Plain ASCII is valid UTF-8 and passes unchanged.
    EXPECT_EQ(ansi_to_utf8("plain"), "plain");
}

TEST(Text, Utf8Validation) {
    struct Case {
        const char *bytes;
        bool valid;
    } cases[] = {
        {"abc", true},
        {"\xc3\xa4", true},
        {"\xc3", false},
        {"\xc0\x80", false},
        {"\xe0\x80\x80", false},
        {"\xed\xa0\x80", false},
        {"\xf0\x9f\x8e\xb5", true},
        {"\xf4\x90\x80\x80", false},
        {"\xff", false},
        {"\xe2\x82\xac", true},
    };
    // Each invalid case breaks a different UTF-8 rule, and the valid ones cover sequences of one
    // to four bytes.
    for (const auto &c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, Utf16BothByteOrders) {
    EXPECT_EQ(utf8_to_utf16le_bytes("Ä"), std::string("\xc4\x00", 2));
    EXPECT_EQ(utf8_to_utf16be_bytes("Ä"), std::string("\x00\xc4", 2));
    // The four bytes form one surrogate pair, which decodes to a single code point above U+FFFF.
    EXPECT_EQ(utf16le_bytes_to_utf8(std::string("\x3c\xd8\xb5\xdf", 4)), "🎵");
    EXPECT_EQ(utf16be_bytes_to_utf8(std::string("\xd8\x3c\xdf\xb5", 4)), "🎵");
    // A lone surrogate and an odd trailing byte do not break decoding.
    EXPECT_EQ(utf16le_bytes_to_utf8(std::string("\x00\xd8\x41\x00\x42", 5)), "\xef\xbf\xbd"
                                                                             "A");
    // The count is in UTF-16 units: one for "a", two for the surrogate pair and one for "ä".
    EXPECT_EQ(utf16_length("a🎵ä"), 4u);
}

TEST(Text, TrimAndAsciiCase) {
    EXPECT_EQ(trim("  \t x y \r\n"), "x y");
    EXPECT_EQ(trim(""), "");
    // Only ASCII letters change, and the umlauts stay as they are.
    EXPECT_EQ(ascii_upper("abcÄä.mp3"), "ABCÄä.MP3");
    EXPECT_TRUE(iequals_ascii("KONFIG", "konfig"));
    EXPECT_FALSE(iequals_ascii("KONFIG", "konfi"));
}

TEST(Text, DezimalWithGermanCommaWhateverTheCLocale) {
    struct Fall {
        double wert;
        // stellen is the number of digits after the comma, and breite is the smallest width,
        // padded with blanks on the left and never cut.
        int stellen, breite;
        const char *text;
    } faelle[] = {
        {0.03, 2, 0, "0,03"},
        {2.0, 1, 0, "2,0"},
        {1234567.891, 2, 0, "1234567,89"}, // no thousands separators, as "%.2f"
        {0.03, 2, 8, "    0,03"},
        {123456789.5, 2, 8, "123456789,50"},
        {1200.4, 0, 0, "1200"},
        {-1.5, 1, 0, "-1,5"},
        {0.125, 2, 0, "0,12"},
        {1.0 / 3, 3, 0, "0,333"},
    };
    // Rounding follows "%.2f", so 0.125 gives 0,12.
    for (const auto &f : faelle)
        EXPECT_EQ(dezimal(f.wert, f.stellen, f.breite), f.text) << f.wert;
}

TEST(Text, MessageTextsTakeTheirValueOnce) {
    // Only the first place holder is filled, and a value that itself holds "%s" is not filled again.
    EXPECT_EQ(mit_wert("Datei %s existiert nicht!", "/m/a b.mp3"), "Datei /m/a b.mp3 existiert nicht!");
    EXPECT_EQ(mit_wert("%s und %s", "%s"), "%s und %s");
    EXPECT_EQ(mit_wert("ohne Platzhalter", "x"), "ohne Platzhalter");
    EXPECT_EQ(mit_wert("Ordner %s", ""), "Ordner ");
    EXPECT_EQ(mit_zahl("Es sind %d Dateie(n) ausgewählt.", 12), "Es sind 12 Dateie(n) ausgewählt.");
    // mit_zahl fills only %d, so a %s is left in place.
    EXPECT_EQ(mit_zahl("Status %d bei %s", -1), "Status -1 bei %s");
}
