// Moving text between the program's UTF-8 strings and the byte forms tag formats store, and the fixed-width
// integers of those formats.
//
// Bytes are std::string used as a byte array (`Bytes`); texts are UTF-8 std::string. None of these operations
// fails towards the caller: a conversion that cannot be done gives an empty result, and every access to a
// caller's buffer is limited to what the buffer holds.
//
// Code page numbers: 0 = the system's ANSI code page (Windows-1252 here), 1200 = UTF-16 little-endian,
// 1201 = UTF-16 big-endian, 1252 = Windows-1252, 28591 = ISO-8859-1, 65001 = UTF-8. Other numbers are not known.
// Decoding "ANSI" (0 or 1252) takes bytes that form valid UTF-8 as UTF-8 and anything else as Windows-1252, so
// tags written by programs that put UTF-8 into single-byte fields read correctly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kk::media {

using Bytes = std::string;

inline constexpr int CP_ANSI = 0;
inline constexpr int CP_UTF16LE = 1200;
inline constexpr int CP_UTF16BE = 1201;
inline constexpr int CP_WINDOWS1252 = 1252;
inline constexpr int CP_LATIN1 = 28591;
inline constexpr int CP_UTF8 = 65001;

// Text to bytes in a code page, with that encoding's byte-order mark in front when `mit_bom` (UTF-16 and
// UTF-8 only). Characters Windows-1252 cannot hold become "?". An unknown code page gives no bytes.
Bytes text_zu_bytes(std::string_view text, int CodePage, bool mit_bom);
// Bytes to text. CodePage <= 0: a leading BOM (UTF-8, UTF-16 LE or BE) names the encoding and is skipped,
// without BOM the bytes are ANSI. CodePage > 0: the bytes are decoded as they are (a BOM becomes U+FEFF).
std::string bytes_zu_text(std::string_view bytes, int CodePage);
// bytes_zu_text of `laenge` bytes from `start`, limited to the buffer; empty for a negative start or length <= 0.
std::string puffer_zu_text(std::string_view puffer, long long start, long long laenge, int CodePage);
// Each byte becomes the character of that number (frame ids, chunk ids, markers).
std::string puffer_zu_latin1(std::string_view puffer, long long start, long long laenge);
// Each character becomes one byte: its number modulo 256.
Bytes text_zu_latin1_bytes(std::string_view text);

// Writes the text in the ANSI code page into `puffer` at `pos`: exactly `laenge` bytes (the converted length when
// `laenge` <= 0), cut or filled with `fuellbyte`; `pos` moves past them. The buffer grows when the bytes reach
// beyond its end. A negative `pos` gives false; an empty text writes nothing and gives true.
bool text_in_puffer(std::string_view text, Bytes &puffer, long long &pos, std::uint8_t fuellbyte, long long laenge);
// The same for bytes that are already converted.
bool ansi_in_puffer(std::string_view bytes, Bytes &puffer, long long &pos, std::uint8_t fuellbyte, long long laenge);

// `laenge` bytes from `start`, limited to the buffer; empty for a negative start or length <= 0.
Bytes puffer_kopieren(std::string_view puffer, long long start, long long laenge);
Bytes bytes_verbinden(std::string_view vorne, std::string_view hinten);
// wo 0: `wert` in front of the bytes; wo 1: behind them. Any other `wo` returns the bytes unchanged.
Bytes byte_anfuegen(std::uint8_t wert, std::string_view bytes, int wo);

// b0 * 2^24 + b1 * 2^16 + b2 * 2^8 + b3 with the top bit cleared (31 bits). Pass the bytes in reverse order to
// read a little-endian value.
std::int32_t be32_lesen(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
Bytes be32_bytes(std::uint32_t n);
std::int32_t be16_lesen(std::uint8_t b0, std::uint8_t b1);
// The ID3v2 synchsafe integer: the low 7 bits of each byte, most significant first.
std::int32_t synchsafe_lesen(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// The low 28 bits of n as a synchsafe integer (every byte below 128).
Bytes synchsafe_bytes(std::uint32_t n);

} // namespace kk::media
