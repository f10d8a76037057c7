/*
 * Walks the box tree of MP4/QuickTime files with bounded reads. `mp4_boxen` lists the boxes of one
 * byte range. `mp4_kinder` applies it to a box's content, skipping the version and flags of
 * "meta". `mp4_pfad` descends from the top level by chaining these two with `mp4_finden`. Only
 * offsets and lengths are kept, so content is read later by whoever needs it.
 */
#include "media/mp4_boxes.h"

namespace kk::media {

namespace {
constexpr int max_boxen = 4096;
}

std::optional<std::vector<Mp4Box>> mp4_boxen(const BoundedFile &file, std::uint64_t von, std::uint64_t bis) {
    std::vector<Mp4Box> boxen;
    // The range end is clamped to the file size, so a parent that claims more than the file holds
    // is walked only as far as the file goes.
    bis = std::min(bis, file.size());
    std::uint64_t pos = von;
    while (pos < bis && bis - pos >= 8 && boxen.size() < max_boxen) {
        char kopf[16];
        // Up to 16 bytes are read (room for a 64-bit size), fewer when the range ends sooner.
        const long long gelesen = file.read_into(pos, kopf, std::min<std::uint64_t>(16, bis - pos));
        if (gelesen < 8)
            return gelesen < 0 ? std::nullopt : std::optional(boxen);
        ByteCursor c(kopf, static_cast<std::size_t>(gelesen));
        std::uint64_t groesse = *c.u32be();
        Mp4Box b;
        b.typ = std::string(*c.bytes(4));
        std::uint64_t kopfgroesse = 8;
        if (groesse == 1) {
            const auto gross = c.u64be();
            // A 64-bit size whose eight bytes were not all read ends the walk.
            if (!gross)
                break;
            groesse = *gross;
            kopfgroesse = 16;
        } else if (groesse == 0) {
            groesse = bis - pos;
        }
        // Example: a box at 0 of size 24 gives inhalt 8, laenge 16, and the next box starts at 24.
        if (groesse < kopfgroesse || groesse > bis - pos)
            break; // a damaged size: what lies behind cannot be found
        b.inhalt = pos + kopfgroesse;
        b.laenge = groesse - kopfgroesse;
        boxen.push_back(std::move(b));
        pos += groesse;
    }
    return boxen;
}

std::optional<std::vector<Mp4Box>> mp4_kinder(const BoundedFile &file, const Mp4Box &box) {
    const std::uint64_t versatz = box.typ == "meta" ? 4 : 0;
    // A "meta" box too short for its version and flags has no children.
    if (box.laenge < versatz)
        return std::vector<Mp4Box>{};
    return mp4_boxen(file, box.inhalt + versatz, box.ende());
}

const Mp4Box *mp4_finden(const std::vector<Mp4Box> &boxen, std::string_view typ) {
    for (const auto &b : boxen)
        if (b.typ == typ)
            return &b;
    return nullptr;
}

std::optional<Mp4Box> mp4_pfad(const BoundedFile &file, std::initializer_list<std::string_view> pfad) {
    std::optional<Mp4Box> aktuell;
    // Each step searches the children of the box found by the step before, starting with the whole
    // file. An empty path returns nullopt.
    for (std::string_view typ : pfad) {
        auto boxen = aktuell ? mp4_kinder(file, *aktuell) : mp4_boxen(file, 0, file.size());
        if (!boxen)
            return std::nullopt;
        const Mp4Box *b = mp4_finden(*boxen, typ);
        if (!b)
            return std::nullopt;
        aktuell = *b;
    }
    return aktuell;
}

} // namespace kk::media
