/*
 * Encodes and decodes the revision C file layout: a fixed-size header with fields at fixed
 * offsets, and records. A record is a ten-digit number, a tab, a one-character flag and enq, then
 * each value preceded by the UTF-8 byte order mark and followed by enq. build_header and
 * parse_header are the two directions of the header layout; encode_record writes records, and
 * parse_head and the decode_field functions read their parts back. Field decoding picks a path per
 * field: marked fields are checked as UTF-8, and unmarked ones pass through as ASCII or are
 * converted from the ANSI code page.
 */
#include "db/dbformat.h"

#include <cstring>

#include "db/errors.h"
#include "platform/text.h"

namespace kk::db::dbformat {

// Right-aligned and zero-padded: 42 gives "0000000042"; 0, a negative value, or one with more than
// ten digits gives all zeros.
std::string ten_digits(std::int64_t n) {
    if (n < 0 || n > 9999999999LL)
        return "0000000000";
    std::string s(10, '0');
    for (int i = 9; i >= 0 && n > 0; --i, n /= 10)
        s[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
    return s;
}

// Requires exactly ten ASCII digits with no sign or blank; on failure n is left unchanged, and the
// maximum 9999999999 fits in int64.
bool parse_ten_digits(std::string_view text, std::int64_t &n) {
    if (text.size() != 10)
        return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    n = v;
    return true;
}

// An optional sign, then digits; the 18-character cap keeps v from overflowing, e.g. "-0000000005"
// gives -5, while "+" alone fails.
static bool parse_decimal(std::string_view text, std::int64_t &n) {
    if (text.empty() || text.size() > 18)
        return false;
    std::int64_t v = 0;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        i = 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    n = text[0] == '-' ? -v : v;
    return true;
}

// Layout: "#DB" at 0, 'C' at 15, a zeroed count at dc_offset, the column count at 28–37, one '0'
// or '1' per column from 39 (at most 60), the upper-cased type from 100 (at most 60 bytes), and
// CRLF-ended parameters from 161; everything else is zero.
std::string build_header(std::int64_t cc, const std::vector<bool> &settings, const std::string &ctype,
                         const std::vector<std::string> &parameters) {
    std::string h(header_size, '\0');
    std::memcpy(h.data(), "#DB", 3);
    h[15] = 'C';
    std::memcpy(h.data() + dc_offset, "0000000000", 10);
    const std::string ccs = ten_digits(cc);
    std::memcpy(h.data() + 28, ccs.data(), 10);
    for (std::size_t i = 0; i < settings.size() && i < 60; ++i)
        h[39 + i] = settings[i] ? '1' : '0';
    const std::string type = platform::utf8_to_latin1_low_bytes(platform::ascii_upper(platform::trim(ctype)));
    std::memcpy(h.data() + 100, type.data(), std::min<std::size_t>(type.size(), 60));
    std::string params;
    for (const auto &p : parameters) {
        params += platform::utf8_to_latin1_low_bytes(p);
        params += "\r\n";
    }
    // Leaves parameters at most 861 bytes including their CRLFs, so the area ends before byte
    // 1022.
    if (161 + params.size() >= 1023)
        throw DbError("Zu viele Parameter angegeben!");
    std::memcpy(h.data() + 161, params.data(), params.size());
    return h;
}

// Trims blanks and 0x00 at both ends.
static std::string_view trim_field(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Checks run in order: size, signature, revision; revisions below C get a conversion hint, and
// revisions above C are rejected.
Header parse_header(std::string_view part) {
    if (part.size() < 15)
        throw DbError("Header Ungültig (Size)");
    if (part.substr(0, 3) != "#DB")
        throw DbError("Dies ist keine gültige Datei! (HEADER)");
    if (part.size() < 16 || part[15] == '\0')
        throw DbError("Dies ist keine gültige Datei! (HEADER Rev)");
    const char rev = part[15];
    // The unsigned compare puts bytes of 0x80 and above after 'C', so they hit the
    // unknown-revision error.
    if (static_cast<unsigned char>(rev) < 'C')
        throw DbError("Es werden nur Dateien ab Revision C unterstützt, ältere Daten müsse für die Verwendung "
                      "konvertiert werden!");
    if (part.size() < header_size)
        throw DbError("Header Ungültig (Size)");
    if (static_cast<unsigned char>(rev) > 'C')
        throw DbError("Ungültige Dateirev: " + platform::latin1_to_utf8(std::string_view(&rev, 1)));
    Header h;
    h.revision = rev;
    const std::string dc = platform::ascii_upper(trim_field(part.substr(17, 10)));
    const std::string cc = platform::ascii_upper(trim_field(part.substr(28, 10)));
    const std::string settings = platform::ascii_upper(trim_field(part.substr(39, 60)));
    h.content_type = platform::ascii_upper(platform::latin1_to_utf8(trim_field(part.substr(100, 60))));
    // Count fields must be ten characters after trimming, so they are padded with zeros, not
    // blanks.
    if (dc.size() != 10 || cc.size() != 10 || settings.empty())
        throw DbError("Dies ist keine gültige Datei! (HEADER CC/Einst)");
    if (!parse_decimal(dc, h.dc))
        throw DbError("Dies ist keine für diesen Betriebsmodus gültige Datei! (DC)");
    if (!parse_decimal(cc, h.cc))
        throw DbError("Dies ist keine für diesen Betriebsmodus gültige Datei! (CC)");
    if (static_cast<std::int64_t>(settings.size()) != h.cc)
        throw DbError("Interner Fehler, Indexeinstellungsfehler");
    for (char c : settings)
        h.settings.push_back(c == '1');
    // The parameter area runs to the header end and is cut at the first zero byte; "A\r\nB\r\n"
    // gives {"A","B"} with no empty entry.
    std::string_view params = part.substr(161, header_size - 161);
    const std::size_t zero = params.find('\0');
    if (zero != std::string_view::npos)
        params = params.substr(0, zero);
    const std::string text = platform::latin1_to_utf8(params);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            h.parameters.push_back(text.substr(start));
            break;
        }
        h.parameters.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return h;
}

// Reserves an estimate of the final size: the head plus, per value, three mark bytes and the
// terminator; number 7, flag '0' and {"x"} give "0000000007\t0", enq, the mark, "x", enq.
std::string encode_record(std::int64_t number, char flag, const std::vector<std::string> &values) {
    std::size_t size = head_size + 1;
    for (const auto &v : values)
        size += v.size() + 4;
    std::string rec;
    rec.reserve(size);
    rec += ten_digits(number);
    rec += '\t';
    rec += flag;
    rec += enq;
    for (const auto &v : values) {
        rec += "\xEF\xBB\xBF";
        rec += v;
        rec += enq;
    }
    return rec;
}

namespace {

// ORs all bytes together, eight at a time, then tests the high bits; empty input counts as ASCII.
bool all_ascii(std::string_view s) {
    const char *p = s.data();
    std::size_t n = s.size();
    std::uint64_t acc = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        acc |= w;
    }
    for (; n > 0; ++p, --n)
        acc |= static_cast<unsigned char>(*p);
    return (acc & 0x8080808080808080ull) == 0;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF); ASCII runs are skipped word by word.
bool valid_utf8(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        // lo and hi narrow the second byte: E0 needs A0–BF (no overlong forms), ED needs 80–9F (no
        // surrogates), F0 needs 90–BF, and F4 needs 80–8F; C0, C1 and F5 and above match no
        // branch.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        // A sequence cut short at the end of the input fails here.
        if (end - p < len || p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i < len; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += len;
    }
    return true;
}

} // namespace

// The result views either field or scratch, so it stays valid only while both live and scratch is
// unchanged; marked invalid UTF-8 is sent through a UTF-16 round trip.
std::string_view decode_field_view(std::string_view field, std::string &scratch) {
    if (field.size() >= 3 && field.substr(0, 3) == "\xEF\xBB\xBF") {
        field.remove_prefix(3);
        if (valid_utf8(field))
            return field;
        scratch = platform::utf16_to_utf8(platform::utf8_to_utf16(field));
        return scratch;
    }
    if (all_ascii(field))
        return field;
    scratch = platform::ansi_to_utf8(field);
    return scratch;
}

// Appends to out rather than replacing it.
void decode_field_into(std::string_view field, std::string &out) {
    std::string scratch;
    out.append(decode_field_view(field, scratch));
}

std::string decode_field(std::string_view field) {
    std::string out;
    decode_field_into(field, out);
    return out;
}

// The head is the number, a tab, then the flag, each trimmed; text after a second tab is ignored,
// and ordinal only appears in error messages.
RecordHead parse_head(std::string_view head, std::int64_t ordinal) {
    const std::size_t tab = head.find('\t');
    const std::string_view first = trim_field(head.substr(0, tab));
    const std::string_view second =
        tab == std::string_view::npos ? std::string_view() : trim_field(head.substr(tab + 1));
    RecordHead h;
    if (!parse_ten_digits(first, h.number))
        throw DbError("Lesefehler(Pos) bei " + std::to_string(ordinal) + " (" + platform::ansi_to_utf8(first) + ")");
    std::string_view flag = second;
    const std::size_t tab2 = flag.find('\t');
    if (tab2 != std::string_view::npos)
        flag = trim_field(flag.substr(0, tab2));
    if (flag.size() != 1 || flag[0] < '0' || flag[0] > '9')
        throw DbError("Lesefehler(LoeschFlag) bei " + std::to_string(ordinal) + " (" + platform::ansi_to_utf8(flag) +
                      ")");
    h.deleted = flag[0] != '0';
    return h;
}

} // namespace kk::db::dbformat
