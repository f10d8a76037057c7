// Small text helpers shared by the search files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kk::search::detail {

// A whole text as a 32/64-bit integer the way the program reads numbers: optional blanks around, optional sign,
// decimal digits, or hexadecimal after "$" or "0x". False for anything else.
bool ganzzahl(std::string_view s, std::int64_t &wert);
// The number, or 0 when the text is none.
std::int64_t ganzzahl_oder_0(std::string_view s);

// Appends `s` case-folded exactly as media::grossbuchstaben does, without allocating.
void falten_anhaengen(std::string &out, std::string_view s);

// A search text prepared once for many haystacks (Horspool's shifts); finds the first occurrence like
// std::string_view::find.
class Suchnadel {
public:
    explicit Suchnadel(std::string text);
    std::size_t finden(std::string_view heuhaufen) const;
    const std::string &text() const { return text_; }

private:
    std::string text_;
    std::array<std::uint8_t, 256> sprung_{};
};

// Ordinal comparison by UTF-16 code units of two UTF-8 texts (differs from byte order only where a character
// above U+FFFF meets one from U+E000 to U+FFFF).
int utf16_vergleich(std::string_view a, std::string_view b);

// Puts "0" in front while the text has fewer than `breite` characters.
std::string auffuellen(std::string s, std::size_t breite);

// The text with every "from" replaced by "to".
std::string ersetzen(std::string_view s, std::string_view from, std::string_view to);

} // namespace kk::search::detail
