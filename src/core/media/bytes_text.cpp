/*
 * Converts between the program's UTF-8 strings and the byte encodings tag formats use, and packs
 * and unpacks their fixed-width integers. Every read from a caller's buffer first goes through
 * window, which cuts the requested range to the buffer, and only then reaches bytes_zu_text or the
 * Latin-1 decoder. Encoding goes through text_zu_bytes. text_in_puffer converts to Windows-1252
 * and hands the bytes to ansi_in_puffer, which writes a fixed-width field and advances the
 * caller's position. The functions share no state.
 */
#include "media/bytes_text.h"

#include <algorithm>

#include "platform/text.h"

namespace kk::media {

namespace pf = kk::platform;

namespace {

// Malformed UTF-8 becomes U+FFFD per bad sequence, as a decoder that does not stop on errors does.
std::string clean_utf8(std::string_view bytes) {
    // Valid input is copied as it is; only invalid input pays for the round trip through UTF-16.
    if (pf::is_valid_utf8(bytes))
        return std::string(bytes);
    return pf::utf16_to_utf8(pf::utf8_to_utf16(bytes));
}

// The window [start, start + laenge) cut to the buffer; empty for a negative start or a length <= 0.
std::string_view window(std::string_view puffer, long long start, long long laenge) {
    // start is rejected when negative before the unsigned cast, so the cast never wraps. Example:
    // a 10-byte buffer with start 8 and laenge 5 gives n = min(5, 2) = 2, the last two bytes;
    // start 10 gives an empty view.
    if (start < 0 || laenge <= 0 || static_cast<unsigned long long>(start) >= puffer.size())
        return {};
    auto s = static_cast<std::size_t>(start);
    auto n = std::min<unsigned long long>(static_cast<unsigned long long>(laenge), puffer.size() - s);
    return puffer.substr(s, static_cast<std::size_t>(n));
}

} // namespace

Bytes text_zu_bytes(std::string_view text, int CodePage, bool mit_bom) {
    if (text.empty())
        return {};
    // 0 and 1252 therefore share one branch.
    if (CodePage == CP_ANSI)
        CodePage = CP_WINDOWS1252;
    switch (CodePage) {
    case CP_UTF16LE:
        return (mit_bom ? Bytes("\xFF\xFE") : Bytes()) + pf::utf8_to_utf16le_bytes(text);
    case CP_UTF16BE:
        return (mit_bom ? Bytes("\xFE\xFF") : Bytes()) + pf::utf8_to_utf16be_bytes(text);
    case CP_UTF8:
        return (mit_bom ? Bytes("\xEF\xBB\xBF") : Bytes()) + clean_utf8(text);
    case CP_WINDOWS1252:
        return pf::utf8_to_cp1252(text, '?');
    case CP_LATIN1: {
        // Characters above 255 cannot be held; they become "?" as in any single-byte code page.
        std::u16string units = pf::utf8_to_utf16(text);
        Bytes out;
        out.reserve(units.size());
        // Works on UTF-16 units, so a character beyond U+FFFF, held as a surrogate pair, becomes
        // two "?" bytes.
        for (char16_t u : units)
            out.push_back(u < 256 ? static_cast<char>(u) : '?');
        return out;
    }
    default:
        return {};
    }
}

std::string bytes_zu_text(std::string_view bytes, int CodePage) {
    if (bytes.empty())
        return {};
    if (CodePage <= 0) {
        // The UTF-8 mark is tested first, and each mark is cut off before its bytes are decoded.
        if (bytes.starts_with("\xEF\xBB\xBF"))
            return clean_utf8(bytes.substr(3));
        if (bytes.starts_with("\xFF\xFE"))
            return pf::utf16le_bytes_to_utf8(bytes.substr(2));
        if (bytes.starts_with("\xFE\xFF"))
            return pf::utf16be_bytes_to_utf8(bytes.substr(2));
        return pf::ansi_to_utf8(bytes);
    }
    switch (CodePage) {
    case CP_UTF16LE:
        return pf::utf16le_bytes_to_utf8(bytes);
    case CP_UTF16BE:
        return pf::utf16be_bytes_to_utf8(bytes);
    case CP_UTF8:
        return clean_utf8(bytes);
    case CP_WINDOWS1252:
        return pf::ansi_to_utf8(bytes);
    case CP_LATIN1:
        return pf::latin1_to_utf8(bytes);
    default:
        return {};
    }
}

std::string puffer_zu_text(std::string_view puffer, long long start, long long laenge, int CodePage) {
    return bytes_zu_text(window(puffer, start, laenge), CodePage);
}

std::string puffer_zu_latin1(std::string_view puffer, long long start, long long laenge) {
    return pf::latin1_to_utf8(window(puffer, start, laenge));
}

Bytes text_zu_latin1_bytes(std::string_view text) {
    std::u16string units = pf::utf8_to_utf16(text);
    Bytes out;
    out.reserve(units.size());
    for (char16_t u : units)
        out.push_back(static_cast<char>(u & 0xFF));
    return out;
}

bool ansi_in_puffer(std::string_view bytes, Bytes &puffer, long long &pos, std::uint8_t fuellbyte, long long laenge) {
    if (pos < 0)
        return false;
    if (bytes.empty())
        return true;
    // Example: pos 4 in a 6-byte buffer, bytes "ABC", laenge 5: the buffer grows to 9, "ABC" lands
    // at 4 to 6, fill bytes at 7 and 8, and pos becomes 9. With laenge 2 only "AB" is written.
    std::size_t n = laenge <= 0 ? bytes.size() : static_cast<std::size_t>(laenge);
    auto at = static_cast<std::size_t>(pos);
    // The buffer only grows; one that is already long enough keeps its bytes after the field.
    if (puffer.size() < at + n)
        puffer.resize(at + n, '\0');
    std::size_t copied = std::min(n, bytes.size());
    std::copy_n(bytes.data(), copied, puffer.begin() + static_cast<std::ptrdiff_t>(at));
    std::fill_n(puffer.begin() + static_cast<std::ptrdiff_t>(at + copied), n - copied, static_cast<char>(fuellbyte));
    pos += static_cast<long long>(n);
    return true;
}

bool text_in_puffer(std::string_view text, Bytes &puffer, long long &pos, std::uint8_t fuellbyte, long long laenge) {
    // Both checks come before the conversion, so a negative pos or an empty text costs no
    // conversion.
    if (pos < 0)
        return false;
    if (text.empty())
        return true;
    return ansi_in_puffer(text_zu_bytes(text, CP_ANSI, false), puffer, pos, fuellbyte, laenge);
}

Bytes puffer_kopieren(std::string_view puffer, long long start, long long laenge) {
    return Bytes(window(puffer, start, laenge));
}

Bytes bytes_verbinden(std::string_view vorne, std::string_view hinten) {
    Bytes out;
    out.reserve(vorne.size() + hinten.size());
    out.append(vorne);
    out.append(hinten);
    return out;
}

Bytes byte_anfuegen(std::uint8_t wert, std::string_view bytes, int wo) {
    Bytes out;
    if (wo == 0)
        out.push_back(static_cast<char>(wert));
    out.append(bytes);
    if (wo == 1)
        out.push_back(static_cast<char>(wert));
    return out;
}

std::int32_t be32_lesen(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    std::uint32_t v = (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
    // Example: 80 00 00 01 reads as 1, because the top bit is masked off.
    return static_cast<std::int32_t>(v & 0x7FFFFFFFu);
}

Bytes be32_bytes(std::uint32_t n) {
    Bytes out(4, '\0');
    // Each cast to char keeps the low 8 bits: 0x01020304 gives 01 02 03 04.
    out[0] = static_cast<char>(n >> 24);
    out[1] = static_cast<char>(n >> 16);
    out[2] = static_cast<char>(n >> 8);
    out[3] = static_cast<char>(n);
    return out;
}

std::int32_t be16_lesen(std::uint8_t b0, std::uint8_t b1) {
    return (std::int32_t(b0) << 8) | b1;
}

std::int32_t synchsafe_lesen(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    // Example: 00 00 02 01 gives 2 * 128 + 1 = 257; the largest value is 2^28 - 1.
    return (std::int32_t(b0 & 0x7F) << 21) | (std::int32_t(b1 & 0x7F) << 14) | (std::int32_t(b2 & 0x7F) << 7) |
           std::int32_t(b3 & 0x7F);
}

Bytes synchsafe_bytes(std::uint32_t n) {
    Bytes out(4, '\0');
    // 257 gives 00 00 02 01 again; bits above the 28th are dropped.
    out[0] = static_cast<char>((n >> 21) & 0x7F);
    out[1] = static_cast<char>((n >> 14) & 0x7F);
    out[2] = static_cast<char>((n >> 7) & 0x7F);
    out[3] = static_cast<char>(n & 0x7F);
    return out;
}

} // namespace kk::media
