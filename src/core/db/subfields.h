// Several values in one cell: each value is followed by a TAB; values are numbered from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kk::ui {
class Dialogs;
}

namespace kk::db {

inline constexpr char subfield_separator = '\t';

// Per-position merge rules: 0/1 first text, 2 second, 3 first unless empty, 4 second unless empty, else empty.
using mergesubfieldsrules = std::vector<std::uint8_t>;

// The pieces of a subfield text (a missing final separator is supplied; pieces are not trimmed).
std::vector<std::string_view> split_subfields(std::string_view field);

// The trimmed piece `subindex` (from 1); empty when there is none.
std::string getsubfield(std::string_view field, long long subindex);
// Replaces piece `subindex`, adding empty pieces up to it; false (and no change) for an empty text or index < 1.
bool setsubfield(std::string &field, long long subindex, std::string_view wert);
// `subfields` empty pieces.
std::string createsubfieldstring(long long subfields);
// Merges position by position; both texts empty shows a warning (when `dialogs` is given) and gives false.
bool mergesubfields(std::string_view subfields1, std::string_view subfields2, const mergesubfieldsrules &rules,
                    std::string &subfields, ui::Dialogs *dialogs);

} // namespace kk::db
