// The box tree of MP4 and QuickTime files, walked over the file with bounded reads.
//
// A box: size (32-bit BE, header included), type (4 characters); size 1 means a 64-bit size follows the type,
// size 0 that the box reaches to the end of its parent. Some boxes are "full boxes" whose content starts with a
// version (8) and flags (24); "meta" is one and holds further boxes behind them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/byte_cursor.h"

namespace kk::media {

struct Mp4Box {
    std::string typ;          // the four characters
    std::uint64_t inhalt = 0; // offset of the content (behind the header)
    std::uint64_t laenge = 0; // bytes of content
    std::uint64_t ende() const { return inhalt + laenge; }
};

// The boxes between `von` and `bis` of the file, in order. The walk stops before a box whose size is below its
// header's or reaches beyond `bis`, and after 4096 boxes. nullopt on a read error.
std::optional<std::vector<Mp4Box>> mp4_boxen(const BoundedFile &file, std::uint64_t von, std::uint64_t bis);
// The boxes inside `box` (for "meta" behind its version and flags).
std::optional<std::vector<Mp4Box>> mp4_kinder(const BoundedFile &file, const Mp4Box &box);
// The first box of that type in a list.
const Mp4Box *mp4_finden(const std::vector<Mp4Box> &boxen, std::string_view typ);
// The box at a path of types from the top level ("moov", "udta", "meta", "ilst"); nullopt when one is missing
// or on a read error.
std::optional<Mp4Box> mp4_pfad(const BoundedFile &file, std::initializer_list<std::string_view> pfad);

} // namespace kk::media
