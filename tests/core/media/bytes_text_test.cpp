/*
 * Checks conversion between UTF-8 text and Bytes in several code pages, with and without a
 * byte-order mark. It also covers reading text out of a buffer window, writing text into a buffer
 * at a moving position, and the big-endian and synchsafe integer helpers. The cases show the
 * failure rules: an unknown code page gives an empty result, an unmappable character becomes '?',
 * malformed UTF-8 becomes U+FFFD, and out-of-range windows give empty text.
 */
#include "media/bytes_text.h"

#include <gtest/gtest.h>

namespace kk::media {
namespace {

// Casting through char lets values above 127 be stored.
Bytes b(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<char>(x));
    return out;
}

struct EncodeCase {
    const char *text;
    int code_page;
    bool bom;
    Bytes expected;
};

TEST(BytesText, TextZuBytesEncodesInTheCodePage) {
    // 1200 writes BOM FF FE before C4 00, and 1201 reverses both. For 1252, € maps to 0x80;
    // characters missing from a code page turn into '?'. U+1D11E becomes the surrogate pair D834
    // DD1E, written little-endian.
    const EncodeCase cases[] = {
        {"Ä", 1200, true, b({0xFF, 0xFE, 0xC4, 0x00})},
        {"Ä", 1201, true, b({0xFE, 0xFF, 0x00, 0xC4})},
        {"Ä", 65001, true, b({0xEF, 0xBB, 0xBF, 0xC3, 0x84})},
        {"Ä", 65001, false, b({0xC3, 0x84})},
        {"Ä€", 1252, true, b({0xC4, 0x80})}, // no BOM for a single-byte code page
        {"Ä€", 0, false, b({0xC4, 0x80})},   // 0 is the system's ANSI code page
        {"Aж", 1252, false, b({0x41, '?'})},
        {"Ä€", 28591, false, b({0xC4, '?'})},
        {"𝄞", 1200, false, b({0x34, 0xD8, 0x1E, 0xDD})},
        {"", 1200, true, Bytes()},
        {"A", 437, false, Bytes()}, // unknown code page: an empty result, no failure
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_zu_bytes(c.text, c.code_page, c.bom), c.expected) << c.text << " " << c.code_page;
}

struct DecodeCase {
    Bytes bytes;
    int code_page;
    const char *expected;
};

TEST(BytesText, BytesZuTextDetectsBomOrDecodesAsTold) {
    // With code page 0 or -1, a BOM chooses the decoding. Without one, valid UTF-8 wins and
    // anything else falls back to Windows-1252. An explicit code page keeps the BOM as text. In
    // 28591, 0x80 decodes to U+0080, written as C2 80.
    const DecodeCase cases[] = {
        {b({0xFF, 0xFE, 0x41, 0x00}), 0, "A"},
        {b({0xEF, 0xBB, 0xBF, 0x41}), 0, "A"},
        {b({0xFE, 0xFF, 0x00, 0x41}), 0, "A"},
        {b({0xFE, 0xFF, 0x00, 0x41}), -1, "A"},
        {b({0x41, 0x42}), 0, "AB"},
        {b({0x41, 0x42}), 1252, "AB"},
        {b({0xFE, 0xFF, 0x00, 0x41}), 1201,
         "\xEF\xBB\xBF"
         "A"},                             // the BOM stays as U+FEFF
        {b({0xC4, 0x80}), 0, "Ā"},         // C4 80 happens to be valid UTF-8
        {b({0xC4, 0x41, 0x80}), 0, "ÄA€"}, // not UTF-8: Windows-1252
        {b({0xC4, 0x41, 0x80}), 1252, "ÄA€"},
        {b({0xC3, 0x84}), 0, "Ä"}, // valid UTF-8 is taken as UTF-8
        {b({0xC4, 0x80}), 28591, "Ä\xC2\x80"},
        {b({0xC3, 0x28}), 65001, "\xEF\xBF\xBD("}, // malformed UTF-8 becomes U+FFFD
        {b({0x41, 0x00, 0x42}), 1200, "A"},        // an odd last byte is dropped
        {b({0x41}), 437, ""},
        {Bytes(), 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bytes_zu_text(c.bytes, c.code_page), c.expected) << c.code_page;
}

TEST(BytesText, BufferWindowsStayInsideTheBuffer) {
    const Bytes puffer = b({'T', 'A', 'G', 0xC4, 'x'});
    // 0xC4 is not valid UTF-8 on its own here, so code page 0 decodes it through the fallback as
    // Ä.
    EXPECT_EQ(puffer_zu_text(puffer, 1, 3, 0), "AGÄ");
    // A length running past the end is cut to the bytes left (2 here). A negative start, zero
    // length or start at the end gives empty.
    EXPECT_EQ(puffer_zu_text(puffer, 3, 100, 0), "Äx");
    EXPECT_EQ(puffer_zu_text(puffer, -1, 3, 0), "");
    EXPECT_EQ(puffer_zu_text(puffer, 0, 0, 0), "");
    EXPECT_EQ(puffer_zu_text(puffer, 5, 1, 0), "");
    EXPECT_EQ(puffer_zu_latin1(puffer, 0, 3), "TAG");
    EXPECT_EQ(puffer_zu_latin1(puffer, 3, 9), "Äx");
    EXPECT_EQ(puffer_zu_latin1(puffer, 99, 1), "");
    EXPECT_EQ(puffer_kopieren(puffer, 2, 2), b({'G', 0xC4}));
    EXPECT_EQ(puffer_kopieren(puffer, 4, 1000), "x");
    EXPECT_EQ(puffer_kopieren(puffer, -2, 3), "");
    EXPECT_EQ(puffer_kopieren(puffer, 1, -1), "");
    EXPECT_EQ(text_zu_latin1_bytes("TÄ€"), b({'T', 0xC4, 0xAC})); // U+20AC modulo 256
}

TEST(BytesText, TextInPufferCutsFillsAndAdvances) {
    Bytes puffer(40, 'z');
    long long pos = 3;
    // The 35 chars are cut to 30, written from pos 3, and pos becomes 33. The bytes around them
    // stay: 3 + 30 + 7 = 40.
    EXPECT_TRUE(text_in_puffer(std::string(35, 'a'), puffer, pos, 0, 30));
    EXPECT_EQ(pos, 33);
    EXPECT_EQ(puffer, "zzz" + std::string(30, 'a') + "zzzzzzz");

    pos = 0;
    // "Ä" is one byte in the ANSI page, so three fill bytes 0x20 pad it to length 4. The fifth
    // byte still holds 'a' from the write before.
    EXPECT_TRUE(text_in_puffer("Ä", puffer, pos, 0x20, 4));
    EXPECT_EQ(puffer.substr(0, 5), b({0xC4, ' ', ' ', ' ', 'a'}));
    EXPECT_EQ(pos, 4);

    pos = 10;
    EXPECT_TRUE(text_in_puffer("", puffer, pos, 0, 30));
    EXPECT_EQ(pos, 10);

    pos = -1;
    // A negative position fails and is left unchanged.
    EXPECT_FALSE(text_in_puffer("abc", puffer, pos, 0, 3));
    EXPECT_EQ(pos, -1);

    // Length 0: the converted length; the buffer grows to hold bytes beyond its end.
    Bytes small;
    pos = 2;
    EXPECT_TRUE(ansi_in_puffer("xyz", small, pos, 0, 0));
    // The two bytes before pos 2 are filled with zeros.
    EXPECT_EQ(small, b({0, 0, 'x', 'y', 'z'}));
    EXPECT_EQ(pos, 5);
}

TEST(BytesText, JoinAndAppend) {
    EXPECT_EQ(bytes_verbinden(b({0xFF, 0xFE}), "A"), b({0xFF, 0xFE, 'A'}));
    // The third argument chooses the placement: 0 puts the byte in front, 1 after, and 7 returns
    // the text alone.
    EXPECT_EQ(byte_anfuegen(3, "abc", 0), b({3, 'a', 'b', 'c'}));
    EXPECT_EQ(byte_anfuegen(0, "abc", 1), b({'a', 'b', 'c', 0}));
    EXPECT_EQ(byte_anfuegen(0, "abc", 7), "abc");
}

TEST(BytesText, Integers) {
    // All bytes 0xFF give 0x7FFFFFFF, never a negative value.
    EXPECT_EQ(be32_lesen(255, 255, 255, 255), 2147483647);
    EXPECT_EQ(be32_lesen(0, 1, 2, 3), 0x010203);
    EXPECT_EQ(be32_lesen(0x2C, 0x01, 0, 0), 0x2C010000);
    EXPECT_EQ(be32_bytes(0x01020304u), b({1, 2, 3, 4}));
    EXPECT_EQ(be16_lesen(0x12, 0x34), 0x1234);
    EXPECT_EQ(synchsafe_lesen(0, 0, 2, 1), 257);
    EXPECT_EQ(synchsafe_lesen(0xFF, 0xFF, 0xFF, 0xFF), 0x0FFFFFFF);
    // 257 = 2 × 128 + 1. Input above 28 bits gives 7F in every byte.
    EXPECT_EQ(synchsafe_bytes(257), b({0, 0, 2, 1}));
    EXPECT_EQ(synchsafe_bytes(0xFFFFFFFFu), b({0x7F, 0x7F, 0x7F, 0x7F}));
    // Round trips across the 127/128 step, where a second byte is first used, up to the 28-bit
    // maximum.
    for (std::uint32_t n : {0u, 127u, 128u, 300000u, 0x0FFFFFFFu}) {
        Bytes s = synchsafe_bytes(n);
        EXPECT_EQ(synchsafe_lesen(s[0], s[1], s[2], s[3]), static_cast<std::int32_t>(n));
    }
}

} // namespace
} // namespace kk::media
