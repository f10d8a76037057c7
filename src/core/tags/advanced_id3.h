// ID3v2 tags at the start of MPEG audio files: read in versions 2.2, 2.3 and 2.4, written as 2.3.
//
// Tag header (10 bytes at offset 0): "ID3", major version, revision, flags (0x80 unsynchronisation,
// 0x40 extended header, 0x10 footer in 2.4), size (synchsafe, without the header).
// Frame header, 2.3 and 2.4 (10 bytes): id (4 characters), content size (plain 31-bit in 2.3, synchsafe in 2.4),
// two flag bytes. In 2.4 the second flag byte may announce a group byte (0x40), a data-length indicator (0x01,
// four synchsafe bytes in front of the content) and per-frame unsynchronisation (0x02).
// Frame header, 2.2 (6 bytes): id (3 characters), content size (24 bits), no flags.
//
// Rating and groups are also kept in a private frame of the program's own: "PRIV" with an empty owner (one zero
// byte) followed by "HOERFIX" A1, the rating in decimal, A1 and the group list, one byte per character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedID3 {
public:
    explicit TAdvancedID3(TAdvancedDatahandler &dh) : dh_(dh) {}

    // Reads the tag into the data handler (whose fields and covers the caller has emptied). Binary frames
    // (pictures and the like) are read only when `readbinaryobjects`.
    bool loadfromfile_id3v2(const std::string &filename, RTagtyp tagtyp_, bool readbinaryobjects);
    // The same from a file the caller has open under that name.
    bool loadfromfile_id3v2(const std::string &filename, const kk::media::BoundedFile &f, RTagtyp tagtyp_,
                            bool readbinaryobjects);
    // Rewrites the file with a new 2.3 tag for the data handler's content (or without tag when `keintag`).
    bool savetofile_id3v2(const std::string &filename, bool keintag, const PcbTagUserProcess &userprocesspointer,
                          bool writeunicode);
    // The next save (not a removal) also replaces the ID3v1 block at the file's end with `block` (128 bytes, or
    // empty for none), so both tags change in one rewrite of the audio, together or not at all. Used once.
    void id3v1_mitschreiben(std::optional<std::string> block) { id3v1_ = std::move(block); }

    // The same for a whole file held in memory (for fuzzing).
    static bool loadfrommemory_id3v2(TAdvancedDatahandler &dh, std::string_view datei, bool readbinaryobjects);
    // Evaluates a tag held in memory: its 10-byte header and the bytes behind it (as many as were read).
    static void tag_auswerten(TAdvancedDatahandler &dh, std::string_view kopf, std::string_view rumpf,
                              bool readbinaryobjects);
    // Builds the tag for the data handler's content; an empty result means "no frame to write". False, with
    // dh.fError, when it would not fit.
    static bool createtagbuf(TAdvancedDatahandler &dh, std::string &tag, bool writeunicode);
    // After a save: the first field that reads back (`ist`) other than meant (`soll`), or empty.
    static std::string rueckgelesen_abweichung(const TAdvancedDatahandler &soll, const TAdvancedDatahandler &ist);
    // The language code the program writes into comments ("deu" on a German system).
    static std::string comm_sprache();

private:
    TAdvancedDatahandler &dh_;
    std::optional<std::string> id3v1_;
};

// True when the first 12 bytes of a file (behind any ID3v2 tag) begin a container of another format (MP4, Ogg,
// FLAC, ASF): no ID3 tag may be written into such a file.
bool fremder_container(std::string_view kopf);
// True when the text survives a single-byte (ISO-8859-1) frame and reads back as itself.
bool einzelbyte_sicher(const std::string &text);
// Undoes ID3v2 unsynchronisation: every FF 00 becomes FF.
std::string unsync_aufheben(std::string_view bytes);

} // namespace kk::tags
