/*
 * Converts text between UTF-8, UTF-16 (as units or as bytes in either order), Windows-1252 and
 * Latin-1, and adds ASCII-only trimming, case helpers, German-style number formatting and
 * placeholder substitution. Every UTF-8 reader goes through decode_utf8, which yields U+FFFD for
 * each malformed byte and moves on. So conversions never fail, though they may replace characters.
 * UTF-16 is turned into code points by for_each_utf16_unit_pair, and append_utf8 writes code
 * points out.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kk::platform {
namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 controls of the same number, as Windows does.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int cp1252_byte_for(char32_t cp) {
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point; anything else is searched
    // in the table and maps to 0x80 plus its index, or -1 when Windows-1252 has no byte for it.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Decodes one code point at s[i]; advances i. Malformed input gives U+FFFD and advances by one byte.
char32_t decode_utf8(std::string_view s, std::size_t &i, bool *ok) {
    auto b = static_cast<unsigned char>(s[i]);
    // ok is only ever cleared, never set, so a caller starts it at true and can collect several
    // decodes into one flag.
    auto bad = [&]() -> char32_t {
        if (ok)
            *ok = false;
        ++i;
        return 0xFFFD;
    };
    if (b < 0x80) {
        ++i;
        return b;
    }
    int len;
    char32_t cp;
    // Lead bytes C0, C1 and F5 and above, as well as stray continuation bytes, fall through to
    // bad.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return bad();
    }
    // A sequence cut off by the end of the text is malformed; only its first byte is consumed.
    if (i + len > s.size())
        return bad();
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return bad();
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, surrogates and values above U+10FFFF.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return bad();
    i += len;
    return cp;
}

template <typename Fn> void for_each_utf16_unit_pair(std::u16string_view u, Fn &&fn) {
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a surrogate without its
        // partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        fn(c);
    }
}

std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
    std::u16string u;
    u.reserve(bytes.size() / 2);
    // An odd last byte has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        u.push_back(big_endian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a));
    }
    return utf16_to_utf8(u);
}

std::string utf8_to_utf16_bytes(std::string_view utf8, bool big_endian) {
    std::u16string u = utf8_to_utf16(utf8);
    std::string out;
    out.reserve(u.size() * 2);
    for (char16_t c : u) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        if (big_endian) {
            out.push_back(hi);
            out.push_back(lo);
        } else {
            out.push_back(lo);
            out.push_back(hi);
        }
    }
    return out;
}

bool is_trim_char(char c) {
    // Every byte up to the space counts, so control characters are trimmed too; UTF-8 sequence
    // bytes are 0x80 or above and stay.
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

void append_utf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    bool ok = true;
    for (std::size_t i = 0; i < bytes.size() && ok;) {
        // The first malformed sequence clears ok and ends the loop.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        decode_utf8(bytes, i, &ok);
    }
    return ok;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so the input length bounds the result.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = decode_utf8(utf8, i, nullptr);
        // Code points above U+FFFF become a surrogate pair; each malformed byte arrives as U+FFFD
        // and takes one unit.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for_each_utf16_unit_pair(utf16, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            ++n;
            continue;
        }
        // Counts what utf8_to_utf16 would produce without building it; a malformed byte counts as
        // one unit.
        n += decode_utf8(utf8, i, nullptr) >= 0x10000 ? 2 : 1;
    }
    return n;
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else if (b < 0xA0)
            append_utf8(out, kCp1252High[b - 0x80]);
        else
            append_utf8(out, b);
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view utf8, char replacement, bool *lossless) {
    std::string out;
    out.reserve(utf8.size());
    if (lossless)
        *lossless = true;
    for (std::size_t i = 0; i < utf8.size();) {
        bool ok = true;
        char32_t cp = decode_utf8(utf8, i, &ok);
        // Malformed UTF-8 and code points Windows-1252 lacks both become the replacement and clear
        // *lossless.
        int b = ok ? cp1252_byte_for(cp) : -1;
        if (b < 0) {
            out.push_back(replacement);
            if (lossless)
                *lossless = false;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

bool fits_cp1252(std::string_view utf8) {
    bool lossless = true;
    utf8_to_cp1252(utf8, '?', &lossless);
    return lossless;
}

std::string ansi_to_utf8(std::string_view bytes) {
    // One malformed sequence makes the whole text count as Windows-1252, including parts that were
    // valid UTF-8.
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return cp1252_to_utf8(bytes);
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Latin-1 bytes are the code points U+0000..U+00FF, so each byte is written as its own code
    // point.
    for (char ch : bytes)
        append_utf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string utf8_to_latin1_low_bytes(std::string_view utf8) {
    std::u16string u = utf8_to_utf16(utf8);
    std::string out;
    out.reserve(u.size());
    // Keeps the low eight bits of each UTF-16 unit: U+00E9 gives 0xE9, U+0141 gives 0x41, and a
    // character above U+FFFF gives two bytes from its surrogates.
    for (char16_t c : u)
        out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

std::string utf8_to_utf16le_bytes(std::string_view utf8) {
    return utf8_to_utf16_bytes(utf8, false);
}
std::string utf8_to_utf16be_bytes(std::string_view utf8) {
    return utf8_to_utf16_bytes(utf8, true);
}
std::string utf16le_bytes_to_utf8(std::string_view bytes) {
    return utf16_bytes_to_utf8(bytes, false);
}
std::string utf16be_bytes_to_utf8(std::string_view bytes) {
    return utf16_bytes_to_utf8(bytes, true);
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    // The result is a view into s and lives only as long as the text behind it.
    while (b < e && is_trim_char(s[b]))
        ++b;
    while (e > b && is_trim_char(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string trim_copy(std::string_view s) {
    return std::string(trim(s));
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded; bytes from 0x80 up must match exactly.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string dezimal(double wert, int stellen, int breite) {
    if (!std::isfinite(wert))
        return std::isnan(wert) ? "NAN" : (wert < 0 ? "-INF" : "INF");
    // 400 bytes hold the 309 integer digits of the largest double plus sign, point and 18
    // decimals.
    char buf[400];
    const auto [ende, fehler] =
        std::to_chars(buf, buf + sizeof buf, wert, std::chars_format::fixed, std::clamp(stellen, 0, 18));
    std::string t = fehler == std::errc() ? std::string(buf, ende) : std::string("0");
    for (char &c : t)
        if (c == '.')
            c = ',';
    // Width only pads on the left; a longer text is never cut.
    if (breite > 0 && t.size() < static_cast<std::size_t>(breite))
        t.insert(0, static_cast<std::size_t>(breite) - t.size(), ' ');
    return t;
}

namespace {

std::string eingesetzt(std::string_view text, std::string_view platzhalter, std::string_view wert) {
    std::string s(text);
    const auto p = s.find(platzhalter);
    // Only the first occurrence is replaced: mit_zahl("%d von %d", 3) gives "3 von %d"; without
    // the placeholder, the text comes back unchanged.
    if (p != std::string::npos)
        s.replace(p, platzhalter.size(), wert);
    return s;
}

} // namespace

std::string mit_wert(std::string_view text, std::string_view wert) {
    return eingesetzt(text, "%s", wert);
}

std::string mit_zahl(std::string_view text, long long zahl) {
    return eingesetzt(text, "%d", std::to_string(zahl));
}

} // namespace kk::platform
