// Byte layout of database files, revision C.
//
//   offset  len  content
//   0       3    "#DB"
//   3       12   0x00
//   15      1    revision letter "C"
//   16      1    0x00
//   17      10   DC: record count (deleted records included), decimal, zero-padded
//   27      1    0x00
//   28      10   CC: column count, decimal, zero-padded
//   38      1    0x00
//   39      60   one byte per column: "1" keep in memory, "0" load on demand; then 0x00
//   99      1    0x00
//   100     60   content type, one byte per character, 0x00-padded
//   160     1    0x00
//   161     ..   content parameters: each line + CR LF, then 0x00; 0x00 up to offset 1023
//
// Then for every record: 0x02, record. A record is fields each ended by 0x05: the head "NNNNNNNNNN" TAB flag
// ("0" live, "1" deleted), then per column the UTF-8 byte-order mark and the cell text. A slot runs from the byte
// after 0x02 to the next 0x02 or the end of the file; 0x00 inside a slot is padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kk::db::dbformat {

inline constexpr std::size_t header_size = 1024;
inline constexpr char stx = '\x02';
inline constexpr char enq = '\x05';
inline constexpr std::size_t dc_offset = 17;
inline constexpr std::size_t head_size = 12; // number, TAB, flag
inline constexpr std::size_t flag_offset = 11;

struct Header {
    char revision = 'C';
    std::int64_t dc = 0;
    std::int64_t cc = 0;
    std::vector<bool> settings;
    std::string content_type;
    std::vector<std::string> parameters;
};

std::string ten_digits(std::int64_t n);
// True when the text is exactly 10 decimal digits.
bool parse_ten_digits(std::string_view text, std::int64_t &n);

// Builds the 1024-byte header; throws DbError "Zu viele Parameter angegeben!" when the parameters do not fit.
std::string build_header(std::int64_t cc, const std::vector<bool> &settings, const std::string &ctype,
                         const std::vector<std::string> &parameters);
// Checks and reads a header part (the bytes before the first 0x02); throws DbError with the message of the check
// that failed.
Header parse_header(std::string_view part);

// The bytes of a record (no separator before it).
std::string encode_record(std::int64_t number, char flag, const std::vector<std::string> &values);
// A column field as stored: with byte-order mark UTF-8, otherwise ANSI.
std::string decode_field(std::string_view field);
// The decoded field: a view of `field` when it needs no change, otherwise of `scratch`.
std::string_view decode_field_view(std::string_view field, std::string &scratch);
// Appends a decoded field to `out`.
void decode_field_into(std::string_view field, std::string &out);

struct RecordHead {
    std::int64_t number = 0;
    bool deleted = false;
};
// Checks a record head field; throws DbError "Lesefehler(Pos) bei ..." / "Lesefehler(LoeschFlag) bei ...".
RecordHead parse_head(std::string_view head, std::int64_t ordinal);

} // namespace kk::db::dbformat
