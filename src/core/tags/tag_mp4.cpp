/*
 * Reads the metadata items under an MP4 file's moov/udta/meta/ilst boxes into the data handler.
 * Each item's content is read up to a cap, and daten_lesen splits out its data boxes. als_text
 * turns the first of them into text, and the item type picks the target: a mapped text field,
 * year, numeric genre, track, tempo or cover pictures. Any other item becomes a raw entry in
 * fMoreTags.
 */
#include "tags/tag_mp4.h"

#include "media/mp4_boxes.h"
#include "platform/text.h"
#include "tags/simple_tag.h"

namespace kk::tags {

namespace md = kk::media;

namespace {

// An item's text content is short; pictures are the large ones.
constexpr std::uint64_t max_text = 1u << 20;
constexpr std::uint64_t max_bild = 16u << 20;

// One data box: typ holds the low 24 bits of its first word, and wert holds the bytes after its
// first eight.
struct Daten {
    std::uint32_t typ = 0;
    std::string wert;
};

// The "data" boxes (and for freeform items the "mean" and "name" texts) of one item's content.
std::vector<Daten> daten_lesen(std::string_view inhalt, std::string &mean, std::string &name) {
    // Stops at the first box whose size is below 8 or runs past the content; a data box too short
    // for its eight header bytes is skipped.
    std::vector<Daten> out;
    md::ByteCursor c(inhalt);
    while (c.remaining() >= 8) {
        const std::uint32_t groesse = *c.u32be();
        const std::string_view typ = *c.bytes(4);
        if (groesse < 8 || groesse - 8 > c.remaining())
            break;
        md::ByteCursor b = *c.take(groesse - 8);
        if (typ == "data") {
            const auto t = b.u32be();
            if (!t || !b.skip(4))
                continue;
            out.push_back({*t & 0xFFFFFF, std::string(b.rest())});
        } else if ((typ == "mean" || typ == "name") && b.skip(4)) {
            (typ == "mean" ? mean : name) = std::string(b.rest());
        }
    }
    return out;
}

// Type 1 is returned as is. Type 2 is read as big-endian UTF-16, dropping a trailing odd byte.
// Types 0 and 21 are a signed big-endian integer of one to eight bytes: 00 78 gives "120", and FF
// FE gives -1 * 256 + 254 = "-2". Other types, and integers that are empty or too long, give an
// empty text.
std::string als_text(const Daten &d) {
    switch (d.typ) {
    case 1:
        return d.wert;
    case 2: {
        std::u16string u;
        for (std::size_t i = 0; i + 1 < d.wert.size(); i += 2)
            u.push_back(static_cast<char16_t>((static_cast<std::uint8_t>(d.wert[i]) << 8) |
                                              static_cast<std::uint8_t>(d.wert[i + 1])));
        return kk::platform::utf16_to_utf8(u);
    }
    case 0:
    case 21: {
        if (d.wert.empty() || d.wert.size() > 8)
            return {};
        std::int64_t v = static_cast<std::int8_t>(d.wert[0]); // signed
        for (std::size_t i = 1; i < d.wert.size(); ++i)
            v = v * 256 + static_cast<std::uint8_t>(d.wert[i]);
        return std::to_string(v);
    }
    default:
        return {};
    }
}

// trkn and disk: 16 reserved bits, number 16, total 16: "3" or "3/12".
std::string nummer(const std::string &w) {
    // Bytes 00 00 00 03 00 0C give "3/12". A missing or zero total gives "3", and a missing or
    // zero number gives an empty text.
    md::ByteCursor c(w);
    const auto n = c.skip(2) ? c.u16be() : std::nullopt;
    const auto gesamt = c.u16be();
    if (!n || *n == 0)
        return {};
    return std::to_string(*n) + (gesamt && *gesamt > 0 ? "/" + std::to_string(*gesamt) : "");
}

std::string bild_mime(std::uint32_t typ, std::string_view bytes) {
    if (typ == 13)
        return "image/jpeg";
    if (typ == 14)
        return "image/png";
    if (typ == 27)
        return "image/bmp";
    return bildformat_erkennen(bytes);
}

} // namespace

bool TAdvancedMP4::loadfromfile_mp4(const std::string &filename, bool readbinaryobjects, RTagtyp tagtyp_) {
    auto f = md::BoundedFile::open(filename);
    if (!f) {
        dh_.lesen_vorbereiten(tagtyp_);
        dh_.fError = filename + " konnte nicht geöffnet werden! (loadfromfile_mp4 verarbeitung)";
        return false;
    }
    return loadfromfile_mp4(filename, *f, readbinaryobjects, tagtyp_);
}

bool TAdvancedMP4::loadfromfile_mp4(const std::string &filename, const md::BoundedFile &f, bool readbinaryobjects,
                                    RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    const std::string suffix = " (loadfromfile_mp4 verarbeitung)";
    auto oben = md::mp4_boxen(f, 0, f.size());
    if (!oben) {
        dh.lesen_vorbereiten(tagtyp_);
        dh.fError = filename + " konnte nicht gelesen werden!" + suffix;
        return false;
    }
    // Not an MP4 file (an .m4a holding MPEG frames): what another reader found stays.
    if (!md::mp4_finden(*oben, "moov") || !(oben->front().typ == "ftyp" || oben->front().typ == "moov"))
        return true;
    // Earlier results are reset only from here on; an MP4 without ilst returns true with no tag
    // present.
    dh.lesen_vorbereiten(tagtyp_);
    auto ilst = md::mp4_pfad(f, {"moov", "udta", "meta", "ilst"});
    if (!ilst)
        return true; // no metadata
    auto items = md::mp4_kinder(f, *ilst);
    if (!items) {
        dh.fError = filename + " konnte nicht gelesen werden!" + suffix;
        return false;
    }
    dh.ftagpresent = true;
    // The tag size is the ilst box length, clipped to INT32_MAX.
    dh.ftagsize = static_cast<std::int32_t>(std::min<std::uint64_t>(ilst->laenge, INT32_MAX));
    RAdvancedTags &t = dh.fTags;
    struct Feld {
        std::string_view typ;
        std::string RAdvancedTags::*feld;
    };
    static const Feld felder[] = {
        {"\xA9nam", &RAdvancedTags::Title},
        {"\xA9"
         "ART",
         &RAdvancedTags::Artist},
        {"\xA9"
         "alb",
         &RAdvancedTags::Album},
        {"\xA9"
         "gen",
         &RAdvancedTags::genre},
        {"\xA9"
         "cmt",
         &RAdvancedTags::comment},
        {"\xA9wrt", &RAdvancedTags::composer},
        {"cprt", &RAdvancedTags::copyright},
        {"\xA9too", &RAdvancedTags::encoder},
    };
    // Only an item's first data box fills a text field. A cover item adds one RCover per data box,
    // its MIME type taken from the data type or else from the bytes.
    for (const md::Mp4Box &item : *items) {
        const bool bild = item.typ == "covr";
        if (bild && !readbinaryobjects)
            continue;
        auto inhalt = f.read_exact(item.inhalt, std::min(item.laenge, bild ? max_bild : max_text));
        if (!inhalt)
            continue; // an item beyond the cap or cut off
        std::string mean, name;
        const std::vector<Daten> daten = daten_lesen(*inhalt, mean, name);
        if (daten.empty())
            continue;
        const Daten &d = daten.front();
        const std::string text = als_text(d);
        bool gesetzt = false;
        for (const Feld &fd : felder)
            if (item.typ == fd.typ) {
                t.*fd.feld = text;
                gesetzt = true;
            }
        if (item.typ == "\xA9"
                        "day") {
            t.Year = text.substr(0, 4);
            gesetzt = true;
        } else if (item.typ == "gnre") {
            const auto &genres = genre_tabelle();
            const long n = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
            // gnre holds a 1-based number: 18 gives genre_tabelle()[17]. It is used only while
            // genre is empty, so a text genre item seen earlier wins and one seen later overwrites
            // it. Out-of-range numbers set nothing but still count as handled.
            if (n >= 1 && static_cast<std::size_t>(n) <= genres.size() && t.genre.empty())
                t.genre = genres[static_cast<std::size_t>(n - 1)];
            gesetzt = true;
        } else if (item.typ == "trkn") {
            t.Track = nummer(d.wert);
            gesetzt = true;
        } else if (item.typ == "tmpo") {
            t.bpm = text;
            gesetzt = true;
        } else if (bild) {
            for (const Daten &b : daten) {
                RCover cover;
                cover.CoverType = standard_cover_typ;
                cover.CoverTypeText = cover_typ_text(cover.CoverType);
                cover.CoverStream = b.wert;
                cover.CoverMime = bild_mime(b.typ, b.wert);
                dh.fCovers.push_back(std::move(cover));
            }
            gesetzt = true;
        }
        // Unhandled items are kept raw. Freeform items are named "mean:name", others by their type
        // bytes read as Latin-1, and disk is formatted like trkn.
        if (!gesetzt) {
            RAdvancedRawTag raw;
            raw.frametype = RTagtyp::tt_mp4;
            raw.framename = item.typ == "----" ? mean + ":" + name : kk::platform::latin1_to_utf8(item.typ);
            raw.framewertString = item.typ == "disk" ? nummer(d.wert) : text;
            raw.framewertraw = d.wert;
            raw.DebugFrameOffset = static_cast<std::int32_t>(std::min<std::uint64_t>(item.inhalt, INT32_MAX));
            raw.DebugFrameLen = static_cast<std::int32_t>(d.wert.size());
            dh.fMoreTags.push_back(std::move(raw));
        }
    }
    return true;
}

} // namespace kk::tags
