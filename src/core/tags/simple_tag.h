// The 128-byte ID3v1 tag at the end of MPEG and related audio files.
//
//   offset  length  content
//        0       3  "TAG"
//        3      30  title
//       33      30  artist
//       63      30  album
//       93       4  year
//       97      28  comment
//      125       1  zero
//      126       1  track number (0 to 255)
//      127       1  genre number (255 for none)
//
// Texts are Windows-1252, cut to the field and padded with zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/datei_ops.h"
#include "tags/tag_types.h"

namespace kk::media {
class BoundedFile;
}

namespace kk::tags {

inline constexpr int genre_anzahl = 148;
// The published ID3v1 genre list with the Winamp extensions: 0 "Blues" to 147 "Synthpop".
const std::array<std::string, genre_anzahl> &genre_tabelle();
// The genre list sorted by byte order.
std::vector<std::string> sortierte_genres();
// "(17)" becomes "Rock", "(17)Rock" becomes "Rock"; anything else stays.
std::string tcon_genre(const std::string &text);

class TSimpleBaseTag {
public:
    const std::string &error() const { return fError; }
    RTagtyp tagTyp() const { return ftagtyp; }
    std::uint8_t tagVers() const { return ftagvers; }
    std::int32_t tagSize() const { return ftagsize; }
    bool tagPresent() const { return ftagpresent; }

protected:
    std::string fError;
    RTagtyp ftagtyp = RTagtyp::tt_unsupported;
    std::uint8_t ftagvers = 0;
    std::int32_t ftagsize = 0;
    bool ftagpresent = false;
};

struct RSimpleTags {
    std::string Track, Title, Artist, Album, Year, genre, comment;
    friend bool operator==(const RSimpleTags &, const RSimpleTags &) = default;
};

class TSimpleTag : public TSimpleBaseTag {
public:
    TSimpleTag() { cleanup(); }

    void cleanup();
    static void tagsupport(const std::string &filename, bool &supportread, bool &supportwrite);
    bool loadfromfile(const std::string &filename);
    // The same from a file the caller has open under that name (other readers may share it).
    bool loadfromfile(const std::string &filename, const kk::media::BoundedFile &file);
    bool savetofile(const std::string &filename);
    bool kill(const std::string &filename);

    RSimpleTags &supportedtags() { return fTags; }
    const RSimpleTags &supportedtags() const { return fTags; }

    // Decodes a 128-byte block that begins with "TAG" into the fields.
    void block_lesen(std::string_view block);
    // The 128-byte block for the current fields.
    std::string block_bauen() const;

    void set_dateiops(DateiOps *ops) { ops_ = ops ? ops : &DateiOps::standard(); }
    // What a rewrite does with a file that has further names; unless set, it refuses.
    void set_hardlinks(HardlinkWahl w) { hardlinks_ = w; }

private:
    bool schreiben(const std::string &filename);
    bool lesen(const std::string &filename, const kk::media::BoundedFile &file);
    RSimpleTags fTags;
    DateiOps *ops_ = &DateiOps::standard();
    HardlinkWahl hardlinks_ = HardlinkWahl::Fragen;
};

} // namespace kk::tags
