// The one data model all tag formats are read into and written from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kk::tags {

enum class RTagtyp : std::uint8_t {
    tt_unsupported,
    tt_id3v1,
    tt_id3v2,
    tt_vorbis,
    tt_flac,
    tt_wma,
    tt_midi,
    tt_wav,
    tt_mp4
};

// The standard fields. Texts are UTF-8.
struct RAdvancedTags {
    std::string Track;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string genre;
    std::string comment;
    std::string orgartist;
    std::string composer;
    std::string url;
    std::string copyright;
    std::string encoder;
    std::string bpm;
    std::string v_groups;        // the user's groups, "/" between names
    std::int32_t v_rating = 0;   // 0 (none) to 5
    std::int32_t v_synchpos = 0; // milliseconds
    friend bool operator==(const RAdvancedTags &, const RAdvancedTags &) = default;
};

// How several values of one field are shown and indexed: "A; B".
inline constexpr const char *mehrfach_trenner = "; ";

// A field that held several values when it was read (a Vorbis field repeated, an ID3v2 text frame holding values
// separated by NUL). The field shows them joined; while it still shows exactly that, they are written back as
// separate values.
struct RMehrfachwert {
    std::string RAdvancedTags::*feld = nullptr;
    std::vector<std::string> werte;
    friend bool operator==(const RMehrfachwert &, const RMehrfachwert &) = default;
};
using RMehrfachwerte = std::vector<RMehrfachwert>;

// The values joined for display.
std::string mehrfach_verbinden(const std::vector<std::string> &werte);

// A frame that was read but not mapped to a standard field; written back as read.
struct RAdvancedRawTag {
    RTagtyp frametype = RTagtyp::tt_unsupported;
    std::string framename;
    std::string frameflags; // bytes as stored (two for ID3v2)
    bool frameiscompressedorencryped = false;
    std::string framewertraw; // content bytes as stored
    std::string framewertString;
    std::int32_t DebugFrameOffset = 0;
    std::int32_t DebugFrameLen = -1;
    friend bool operator==(const RAdvancedRawTag &, const RAdvancedRawTag &) = default;
};
using RAdvancedRawTags = std::vector<RAdvancedRawTag>;

// One embedded picture: the picture file's bytes as stored, decoded only on demand.
struct RCover {
    std::uint8_t CoverType = 3; // 255 marks an entry being cleared
    std::string CoverTypeText;
    std::string CoverStream; // the picture file's bytes
    std::string CoverMime;
    friend bool operator==(const RCover &, const RCover &) = default;
};
using RCovers = std::vector<RCover>;

// Progress of a rewrite: (total, done, text).
using PcbTagUserProcess = std::function<void(long long total, long long done, const std::string &text)>;

// The name of an APIC picture type; "Other" above 20.
const std::string &cover_typ_text(unsigned typ);
inline constexpr std::uint8_t standard_cover_typ = 3; // "Cover (front)"

} // namespace kk::tags
