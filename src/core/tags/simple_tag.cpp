/*
 * Reads, builds and writes the 128-byte ID3v1 block in the last bytes of an audio file, and maps
 * genre numbers to names. Loading checks the file type with tagsupport, reads the final 128 bytes
 * and, if they begin with "TAG", decodes them through block_lesen into fTags. Saving repeats the
 * type check; schreiben then copies the file up to the tag position into a temporary file via
 * SichereNeuschreibung, appends the block from block_bauen and verifies it before completing the
 * rewrite. Every load starts with cleanup, so no field from an earlier file survives.
 */
#include "tags/simple_tag.h"

#include <algorithm>

#include "media/byte_cursor.h"
#include "media/bytes_text.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/datahandler.h"

namespace kk::tags {

namespace pf = kk::platform;
namespace md = kk::media;

// Built once on first call as a function-local static. Each name's position is the number stored
// in the genre byte, because block_lesen and block_bauen index the table directly, so the order
// must not change.
const std::array<std::string, genre_anzahl> &genre_tabelle() {
    static const std::array<std::string, genre_anzahl> t = {"Blues",
                                                            "Classic Rock",
                                                            "Country",
                                                            "Dance",
                                                            "Disco",
                                                            "Funk",
                                                            "Grunge",
                                                            "Hip-Hop",
                                                            "Jazz",
                                                            "Metal",
                                                            "New Age",
                                                            "Oldies",
                                                            "Other",
                                                            "Pop",
                                                            "R&B",
                                                            "Rap",
                                                            "Reggae",
                                                            "Rock",
                                                            "Techno",
                                                            "Industrial",
                                                            "Alternative",
                                                            "Ska",
                                                            "Death Metal",
                                                            "Pranks",
                                                            "Soundtrack",
                                                            "Euro-Techno",
                                                            "Ambient",
                                                            "Trip-Hop",
                                                            "Vocal",
                                                            "Jazz+Funk",
                                                            "Fusion",
                                                            "Trance",
                                                            "Classical",
                                                            "Instrumental",
                                                            "Acid",
                                                            "House",
                                                            "Game",
                                                            "Sound Clip",
                                                            "Gospel",
                                                            "Noise",
                                                            "AlternRock",
                                                            "Bass",
                                                            "Soul",
                                                            "Punk",
                                                            "Space",
                                                            "Meditative",
                                                            "Instrumental Pop",
                                                            "Instrumental Rock",
                                                            "Ethnic",
                                                            "Gothic",
                                                            "Darkwave",
                                                            "Techno-Industrial",
                                                            "Electronic",
                                                            "Pop-Folk",
                                                            "Eurodance",
                                                            "Dream",
                                                            "Southern Rock",
                                                            "Comedy",
                                                            "Cult",
                                                            "Gangsta",
                                                            "Top 40",
                                                            "Christian Rap",
                                                            "Pop/Funk",
                                                            "Jungle",
                                                            "Native American",
                                                            "Cabaret",
                                                            "New Wave",
                                                            "Psychadelic",
                                                            "Rave",
                                                            "Showtunes",
                                                            "Trailer",
                                                            "Lo-Fi",
                                                            "Tribal",
                                                            "Acid Punk",
                                                            "Acid Jazz",
                                                            "Polka",
                                                            "Retro",
                                                            "Musical",
                                                            "Rock & Roll",
                                                            "Hard Rock",
                                                            "Folk",
                                                            "Folk-Rock",
                                                            "National Folk",
                                                            "Swing",
                                                            "Fast Fusion",
                                                            "Bebob",
                                                            "Latin",
                                                            "Revival",
                                                            "Celtic",
                                                            "Bluegrass",
                                                            "Avantgarde",
                                                            "Gothic Rock",
                                                            "Progressive Rock",
                                                            "Psychedelic Rock",
                                                            "Symphonic Rock",
                                                            "Slow Rock",
                                                            "Big Band",
                                                            "Chorus",
                                                            "Easy Listening",
                                                            "Acoustic",
                                                            "Humour",
                                                            "Speech",
                                                            "Chanson",
                                                            "Opera",
                                                            "Chamber Music",
                                                            "Sonata",
                                                            "Symphony",
                                                            "Booty Bass",
                                                            "Primus",
                                                            "Porn Groove",
                                                            "Satire",
                                                            "Slow Jam",
                                                            "Club",
                                                            "Tango",
                                                            "Samba",
                                                            "Folklore",
                                                            "Ballad",
                                                            "Power Ballad",
                                                            "Rhythmic Soul",
                                                            "Freestyle",
                                                            "Duet",
                                                            "Punk Rock",
                                                            "Drum Solo",
                                                            "A capella",
                                                            "Euro-House",
                                                            "Dance Hall",
                                                            "Goa",
                                                            "Drum & Bass",
                                                            "Club-House",
                                                            "Hardcore",
                                                            "Terror",
                                                            "Indie",
                                                            "BritPop",
                                                            "Negerpunk",
                                                            "Polsk Punk",
                                                            "Beat",
                                                            "Christian Gangsta Rap",
                                                            "Heavy Metal",
                                                            "Black Metal",
                                                            "Crossover",
                                                            "Contemporary Christian",
                                                            "Christian Rock",
                                                            "Merengue",
                                                            "Salsa",
                                                            "Thrash Metal",
                                                            "Anime",
                                                            "JPop",
                                                            "Synthpop"};
    return t;
}

// A sorted copy using std::string ordering; the table itself keeps number order because the genre
// byte indexes it.
std::vector<std::string> sortierte_genres() {
    std::vector<std::string> v(genre_tabelle().begin(), genre_tabelle().end());
    std::sort(v.begin(), v.end());
    return v;
}

// Only texts of three or more characters starting with "(" are decoded. A fully bracketed number
// of one to three digits maps to the table: "(17)" gives inner "17", n = 17, and
// genre_tabelle()[17]. "(200)" stays because 200 is not below genre_anzahl, and "(abc)" or
// "(1234)" stay because the digit check fails. The three-digit limit also keeps stoi far from
// overflow.
std::string tcon_genre(const std::string &text) {
    if (text.size() < 3 || text.front() != '(')
        return text;
    if (text.back() == ')') {
        std::string_view inner(text.data() + 1, text.size() - 2);
        if (inner.empty() || inner.size() > 3 ||
            !std::all_of(inner.begin(), inner.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return text;
        int n = std::stoi(std::string(inner));
        return n < genre_anzahl ? genre_tabelle()[static_cast<std::size_t>(n)] : text;
    }
    // When the text does not end in ")", the name is the text after the first ")", trimmed: "(79)
    // Hard Rock" gives "Hard Rock". Without any ")" the text is returned unchanged.
    auto zu = text.find(')');
    if (zu == std::string::npos)
        return text;
    return pf::trim_copy(std::string_view(text).substr(zu + 1));
}

// Restores the constructor's state: no error, unsupported type, version and size 0, no tag present
// and all seven text fields empty.
void TSimpleTag::cleanup() {
    fError.clear();
    ftagtyp = RTagtyp::tt_unsupported;
    ftagvers = 0;
    ftagsize = 0;
    ftagpresent = false;
    fTags = {};
}

// Both answers come from the file name and the media type lists alone; the file's content is not
// inspected.
void TSimpleTag::tagsupport(const std::string &filename, bool &supportread, bool &supportwrite) {
    bool ja = md::dateityp_in_liste(filename, md::typen_mp3()) || md::dateityp_in_liste(filename, md::typen_mp2()) ||
              md::dateityp_in_liste(filename, md::typen_aiff()) || md::dateityp_in_liste(filename, md::typen_aac());
    supportread = ja;
    // An MP4 file (.m4a) ends in its own boxes: a block appended to it would damage it.
    supportwrite = ja && !md::dateityp_in_liste(filename, md::typen_mp4());
}

// Precondition: block holds at least 128 bytes, since bytes 126 and 127 are indexed directly. The
// track is the raw byte as decimal, so a zero byte gives "0" rather than an empty text. A genre
// byte of 148 or more, including the 255 that block_bauen writes for none, leaves genre empty.
void TSimpleTag::block_lesen(std::string_view block) {
    auto feld = [&](std::size_t off, std::size_t len) {
        return pf::trim_copy(md::bytes_zu_text(block.substr(off, len), md::CP_ANSI));
    };
    fTags.Title = feld(3, 30);
    fTags.Artist = feld(33, 30);
    fTags.Album = feld(63, 30);
    fTags.Year = feld(93, 4);
    fTags.comment = feld(97, 28);
    fTags.Track = std::to_string(static_cast<std::uint8_t>(block[126]));
    auto g = static_cast<std::uint8_t>(block[127]);
    fTags.genre = g < genre_anzahl ? genre_tabelle()[g] : std::string();
}

// Returns false only for a missing, unopenable or unreadable file. A type without read support
// returns true with tagPresent false and tagTyp unsupported, so callers must check tagPresent, not
// the result.
bool TSimpleTag::loadfromfile(const std::string &filename) {
    fError.clear();
    cleanup();
    if (!pf::file_exists(filename)) {
        fError = filename + " Datei nicht gefunden";
        return false;
    }
    bool r = false, w = false;
    tagsupport(filename, r, w);
    if (!r)
        return true;
    // The file was found to be a regular file above: opened directly, it is not looked up a second time.
    std::string err;
    auto f = md::BoundedFile::wrap(pf::FileHandle::open(filename, pf::FileHandle::Mode::Read, &err));
    if (!f) {
        fError = err + " (loadfromfileid3v1)";
        return false;
    }
    return lesen(filename, *f);
}

// Same as the other overload without the existence check; the caller's open file is read in place.
bool TSimpleTag::loadfromfile(const std::string &filename, const md::BoundedFile &file) {
    fError.clear();
    cleanup();
    bool r = false, w = false;
    tagsupport(filename, r, w);
    if (!r)
        return true;
    return lesen(filename, file);
}

// The type, version and size are set before any check, so even a failing or tagless file reports
// ID3v1; only ftagpresent tells whether a block was found.
bool TSimpleTag::lesen(const std::string &filename, const md::BoundedFile &f) {
    ftagtyp = RTagtyp::tt_id3v1;
    ftagvers = 1;
    ftagsize = 128;
    ftagpresent = false;
    // Rejecting files of 200 bytes or less also keeps f.size() - 128 from wrapping.
    if (f.size() <= 200) {
        fError = filename + " <= 200 Bytes!" + " (loadfromfileid3v1)";
        return false;
    }
    auto block = f.read_exact(f.size() - 128, 128);
    if (!block) {
        fError = filename + ": " + pf::error_text(EIO) + " (loadfromfileid3v1)";
        return false;
    }
    // No "TAG" signature means the file has no ID3v1 block, which is not an error.
    if (!block->starts_with("TAG"))
        return true;
    ftagpresent = true;
    block_lesen(*block);
    return true;
}

// Starts from 128 zero bytes, so every byte not written below, including byte 125, stays zero.
std::string TSimpleTag::block_bauen() const {
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    // Copies at most len bytes of the converted text to off. The replaced count equals the
    // inserted length, so the block stays 128 bytes. A 5-byte title fills bytes 3 to 7 and leaves
    // 25 zeros; a 40-byte title is cut to its first 30 bytes.
    auto feld = [&](const std::string &text, std::size_t off, std::size_t len) {
        std::string bytes = md::text_zu_bytes(text, md::CP_ANSI, false);
        b.replace(off, std::min(len, bytes.size()), bytes.substr(0, len));
    };
    feld(fTags.Title, 3, 30);
    feld(fTags.Artist, 33, 30);
    feld(fTags.Album, 63, 30);
    feld(fTags.Year, 93, 4);
    feld(fTags.comment, 97, 28);
    // The track number: the leading digits of the text; 256 and above cannot be stored and give 0.
    std::string track = pf::trim_copy(fTags.Track);
    // Digits are read up to the first non-digit: "7/12" gives 7 and "abc" gives 0. Once n passes
    // 1000 the loop stops before multiplying again, so unsigned long cannot overflow. "99999999"
    // stops at 9999, which is stored as 0.
    unsigned long n = 0;
    for (char c : track) {
        if (c < '0' || c > '9' || n > 1000)
            break;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    b[126] = static_cast<char>(n < 256 ? n : 0);
    // Matching ignores case and surrounding spaces: " rock " becomes "ROCK" and matches index 17.
    // An empty or unknown name keeps 255. The loop does not break, so if several entries matched,
    // the highest index would win.
    std::uint8_t genre = 255;
    std::string g = pf::ascii_upper(pf::trim(fTags.genre));
    if (!g.empty())
        for (int i = 0; i < genre_anzahl; ++i)
            if (pf::ascii_upper(genre_tabelle()[static_cast<std::size_t>(i)]) == g)
                genre = static_cast<std::uint8_t>(i);
    b[127] = static_cast<char>(genre);
    return b;
}

// The rewrite is opened first so its source size and reads are available. The size, the container
// header and the old tail are then checked before anything is copied. Every return before
// abschliessen leaves the rewrite uncompleted, with fError set.
bool TSimpleTag::schreiben(const std::string &filename) {
    SichereNeuschreibung rw(*ops_, hardlinks_);
    if (!rw.beginnen(filename, TAdvancedDatahandler::FIO_createtmpfilename)) {
        fError = rw.fehler() + " (savetofile)";
        return false;
    }
    if (rw.quellgroesse() <= 200) {
        fError = filename + " <= 200 Bytes!" + " (savetofile)";
        return false;
    }
    // The first 12 bytes go to fremder_container, and a match refuses the file with
    // text_format_schreibt_nicht. A short read skips this check rather than failing.
    std::string kopf(12, '\0');
    if (rw.quelle_lesen(kopf.data(), kopf.size(), 0) == 12 && fremder_container(kopf)) {
        fError = filename + ": " + text_format_schreibt_nicht + " (savetofile)";
        return false;
    }
    std::string alt(128, '\0');
    if (rw.quelle_lesen(alt.data(), 128, rw.quellgroesse() - 128) != 128) {
        fError = filename + ": " + pf::error_text(EIO) + " (savetofile)";
        return false;
    }
    // An old tag, or 128 zero bytes left by a program that blanked one, is overwritten; otherwise appended.
    bool ueberschreiben = alt.starts_with("TAG") || alt == std::string(128, '\0');
    // pos is where the new block starts. For a 5,000,000-byte file with an old tag it is 4,999,872
    // and the size stays the same; without one it is 5,000,000 and the file grows to 5,000,128.
    std::uint64_t pos = ueberschreiben ? rw.quellgroesse() - 128 : rw.quellgroesse();
    std::string block = block_bauen();
    std::string puffer;
    // Copies source bytes 0 to pos into the temporary file through a 1 MiB buffer, then appends
    // the block; either failure aborts with the rewrite's own error text.
    if (!rw.kopieren(0, pos, puffer, 1 << 20, nullptr, {}, static_cast<long long>(pos)) ||
        !rw.anfuegen(block.data(), block.size())) {
        fError = rw.fehler() + " (savetofile)";
        return false;
    }
    // Before completion, the callback reads back the 128 bytes at pos from the temporary file and
    // compares them with the block, and checks the first pos bytes with bereich_gleich. Returning
    // false with a reason in warum makes abschliessen report failure.
    bool ok = rw.abschliessen([&](const std::string &tmp, std::string &warum) {
        std::string zurueck;
        if (!rw.tmp_lesen(zurueck, pos, 128) || zurueck != block || !rw.bereich_gleich(0, 0, pos)) {
            warum = tmp + ": Die neue Datei liest sich nicht wie geschrieben";
            return false;
        }
        return true;
    });
    if (!ok) {
        fError = rw.fehler() + " (savetofile)";
        return false;
    }
    return true;
}

// Missing files and types without write support are refused before any rewrite; the fields written
// are those currently in supportedtags().
bool TSimpleTag::savetofile(const std::string &filename) {
    fError.clear();
    if (!pf::file_exists(filename)) {
        fError = filename + " Datei nicht gefunden";
        return false;
    }
    bool r = false, w = false;
    tagsupport(filename, r, w);
    if (!w) {
        fError = filename + ": " + text_format_schreibt_nicht;
        return false;
    }
    return schreiben(filename);
}

// Does not shorten the file: after cleanup empties every field, savetofile writes a block with
// empty texts, track 0 and genre 255 at the old tag's place, or appends one if there was none. The
// loaded fields are lost even if the write fails.
bool TSimpleTag::kill(const std::string &filename) {
    fError.clear();
    if (!pf::file_exists(filename)) {
        fError = filename + " Datei nicht gefunden";
        return false;
    }
    bool r = false, w = false;
    tagsupport(filename, r, w);
    if (!w) {
        fError = filename + ": " + text_format_schreibt_nicht;
        return false;
    }
    cleanup();
    return savetofile(filename);
}

} // namespace kk::tags
