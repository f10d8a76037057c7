// The one class through which the program reads, writes and removes the tag of a media file, whatever its
// format: it owns the data handler and the format objects and picks the format by the file's extension.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tags/advanced_id3.h"
#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedTag;

// A change refused because the file's format has no writer for it (the file stays as it was).
inline constexpr const char *text_format_schreibt_nicht = "das Format kann diesen Tag nicht schreiben";

// One row of the format table: the extension lists it serves, the tag kind, and what it can do. Readers,
// writers and removers are operations on the facade; an empty one means "not supported".
struct Tagformat {
    std::vector<std::string (*)()> listen;
    RTagtyp typ = RTagtyp::tt_unsupported;
    bool (*lesen)(TAdvancedTag &, const std::string &filename, bool readbinaryobjects) = nullptr;
    bool (*schreiben)(TAdvancedTag &, const std::string &filename, bool keintag, const PcbTagUserProcess &cb,
                      bool writeunicode) = nullptr;
    bool covers = false;
    bool rating = false;
    // The reader for a file the caller has open; empty when the format reads only by name.
    bool (*lesen_offen)(TAdvancedTag &, const std::string &filename, const kk::media::BoundedFile &f,
                        bool readbinaryobjects) = nullptr;
};

// The format table in the order formats are tried.
const std::vector<Tagformat> &tagformate();

class TAdvancedTag {
public:
    TAdvancedTag();
    virtual ~TAdvancedTag();
    TAdvancedTag(const TAdvancedTag &) = delete;
    TAdvancedTag &operator=(const TAdvancedTag &) = delete;

    // True when the file's advanced tag is an ID3v2 tag the program rewrites (MP3 and its kin).
    static bool schreibt_id3v2(const std::string &filename);
    static void tagsupport(const std::string &filename, bool &supportread, bool &supportwrite, bool &supportcover,
                           bool &supportrating);
    void cleanup(bool keepmoretags);
    bool loadfromfile(const std::string &filename, bool readbinaryobjects);
    // The same from a file the caller has open under that name (other readers may share it).
    bool loadfromfile(const std::string &filename, const kk::media::BoundedFile &f, bool readbinaryobjects);
    bool savetofile(const std::string &filename, const PcbTagUserProcess &userprocesspointer, bool writeunicode);
    bool kill(const std::string &filename, const PcbTagUserProcess &userprocesspointer);
    // For an MP3: the next savetofile writes this ID3v1 block (128 bytes, or empty for none) in the same rewrite.
    void id3v1_mitschreiben(std::optional<std::string> block) { fID3.id3v1_mitschreiben(std::move(block)); }

    void ClearCovers() { dh_.ClearCovers(); }
    bool GetNewCoverInstance(int i, std::string &bytes, std::string &format) const {
        return dh_.GetNewCoverInstance(i, bytes, format);
    }
    bool SetCoverFromFile(const std::string &f, std::uint8_t typ) { return dh_.SetCoverFromFile(f, typ); }

    const std::string &Error() const { return dh_.fError; }
    RTagtyp TagTyp() const { return dh_.ftagtyp; }
    std::uint8_t TagVers() const { return dh_.ftagvers; }
    std::int32_t TagSize() const { return dh_.ftagsize; }
    bool TagPresent() const { return dh_.ftagpresent; }
    // The data handler's own arrays, not copies.
    RCovers &Covers() { return dh_.fCovers; }
    const RAdvancedRawTags &moretags() const { return dh_.fMoreTags; }

    // The fields, readable and writable.
    std::string &Track() { return dh_.fTags.Track; }
    std::string &Title() { return dh_.fTags.Title; }
    std::string &Artist() { return dh_.fTags.Artist; }
    std::string &Album() { return dh_.fTags.Album; }
    std::string &Year() { return dh_.fTags.Year; }
    std::string &Genre() { return dh_.fTags.genre; }
    std::string &Comment() { return dh_.fTags.comment; }
    std::string &OrgArtist() { return dh_.fTags.orgartist; }
    std::string &Composer() { return dh_.fTags.composer; }
    std::string &Url() { return dh_.fTags.url; }
    std::string &Copyright() { return dh_.fTags.copyright; }
    std::string &Encoder() { return dh_.fTags.encoder; }
    std::string &Bpm() { return dh_.fTags.bpm; }
    std::string &v_groups() { return dh_.fTags.v_groups; }
    std::int32_t &v_rating() { return dh_.fTags.v_rating; }
    std::int32_t &v_synchpos() { return dh_.fTags.v_synchpos; }
    RAdvancedTags supportedtags() const { return dh_.fTags; }
    void set_supportedtags(const RAdvancedTags &t) { dh_.fTags = t; }

    TAdvancedDatahandler &datahandler() { return dh_; }
    TAdvancedID3 &id3() { return fID3; }
    // The file operations rewrites go through (tests inject failures here).
    void set_dateiops(DateiOps *ops) { dh_.set_dateiops(ops); }
    // What a rewrite does with a file that has further names (hard links); unless set, it refuses.
    void set_hardlinks(HardlinkWahl w) { dh_.fHardlinks = w; }

private:
    TAdvancedDatahandler dh_;
    TAdvancedID3 fID3;
};

} // namespace kk::tags
