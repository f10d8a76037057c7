// Text encodings: UTF-8 (the program's own), UTF-16 in both byte orders and Windows-1252 ("ANSI").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kk::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD each.
std::u16string utf8_to_utf16(std::string_view utf8);
// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view utf16);

// Number of UTF-16 code units the UTF-8 text has: what the program calls its length in characters.
std::size_t utf16_length(std::string_view utf8);

// Windows-1252 bytes to UTF-8. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to U+0081 etc., as Windows does.
std::string cp1252_to_utf8(std::string_view bytes);
// UTF-8 to Windows-1252; a character it cannot hold becomes `replacement`, and *lossless turns false.
std::string utf8_to_cp1252(std::string_view utf8, char replacement = '?', bool *lossless = nullptr);
// True when every character of the UTF-8 text exists in Windows-1252.
bool fits_cp1252(std::string_view utf8);

// "A"-"Z" and "a"-"z" only.
inline bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The "ANSI" read rule: bytes that form valid UTF-8 are taken as UTF-8, anything else as Windows-1252.
std::string ansi_to_utf8(std::string_view bytes);

// ISO-8859-1: every byte is the character of that number, and back (characters above 255 keep their low byte).
std::string latin1_to_utf8(std::string_view bytes);
std::string utf8_to_latin1_low_bytes(std::string_view utf8);

// UTF-16 byte forms without byte-order mark.
std::string utf8_to_utf16le_bytes(std::string_view utf8);
std::string utf8_to_utf16be_bytes(std::string_view utf8);
// An odd last byte is ignored.
std::string utf16le_bytes_to_utf8(std::string_view bytes);
std::string utf16be_bytes_to_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string &out, char32_t cp);

// Trims blanks and control characters up to U+0020 at both ends, as the program's Trim does.
std::string_view trim(std::string_view s);
std::string trim_copy(std::string_view s);

// ASCII-only case folding for names the system compares without case (file extensions, INI keys).
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

// A number for display in the user's German conventions: `stellen` decimals after a decimal comma, no thousands
// separators, padded with leading blanks to `breite` characters (as "%8.2f" pads). Independent of the C locale.
std::string dezimal(double wert, int stellen, int breite = 0);

// A message text with its first "%s" replaced by `wert` ("%d" and a number for `mit_zahl`); a text without the place
// holder comes back unchanged.
std::string mit_wert(std::string_view text, std::string_view wert);
std::string mit_zahl(std::string_view text, long long zahl);

} // namespace kk::platform
