// What an index row holds and how it is composed from a media file: the display name, the 17 subfields of the
// additional information, the rows of a CUE sheet, and the merge rules for refreshing a row.
//
// Columns: 0 display name, 1 full path of the file (of the sheet for CUE rows), 2 unused, 3 the subfields
//   1 album, 2 playing time, 3 MPEG version, 4 layer, 5 channel mode, 6 sampling rate, 7 bit rate, 8 genre,
//   9 rating, 10 groups, 11 file date, 12 track, 13 BPM, 14 year, 15 last played, 16 play count, 17 sync position
// each followed by a TAB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "index/cue.h"
#include "media/mediainfo.h"

namespace kk::indexing {

inline constexpr int index_spaltenzahl = 4;
inline constexpr int sp_anzeigename = 0;
inline constexpr int sp_datei = 1;
inline constexpr int sp_frei = 2;
inline constexpr int sp_zinf = 3;
inline constexpr int zinf_anzahl = 17;
inline constexpr int zinf_album = 1;
inline constexpr int zinf_dateidatum = 11;
inline constexpr int zinf_gruppen = 10;
inline constexpr int zinf_spielzahl = 16;
inline constexpr const char *index_inhaltstyp = "#MEDIAINDEX";

// Only column 0 stays in memory in every memory mode.
db::Rindexeinstellungen index_spalteneinstellungen();

// The twelve ignore words as the program starts with them.
std::vector<std::string> ignorewoerter_vorgabe();

// Artist and title (both trimmed) composed to "artist - title", or the one that is there, trimmed.
std::string anzeigename_zusammensetzen(std::string_view title, std::string_view artist);
// True when a non-empty ignore word occurs in the name (both case-folded).
bool anzeigename_abgelehnt(std::string_view name, const std::vector<std::string> &ignorewoerter);
// The display name of a media file (not a CUE sheet): the composed name when it is usable, else the file name
// without folder and extension.
std::string anzeigename(std::string_view datei, std::string_view title, std::string_view artist,
                        const std::vector<std::string> &ignorewoerter);

// The seven values of the simple tag fields by tag precedence.
struct Tagwerte {
    std::string title, artist, album, year, genre, comment, track;
};

// Reads the seven values by tag precedence (one caller at a time). `fehler` is empty on success.
void tagslesen(const std::string &datei, Tagwerte &werte, std::string &fehler);

// Builds the 17 subfields of one media file (not a CUE sheet). Calls are serialised.
bool zinf_lesen(const std::string &datei, bool doalwaysframescan, bool donotframescan, std::string &fehler,
                std::string &zinf, const media::PcbStatus &cb_status);

// Both at once with one pass over the tags, as the build needs them: the subfields and the values that
// `tagslesen` would give. Same results and error texts as the two calls. dateizeit: the file's modification
// time when the caller has just asked for it; otherwise it is asked here.
bool zinf_und_tags_lesen(const std::string &datei, bool doalwaysframescan, bool donotframescan, std::string &fehler,
                         std::string &zinf, Tagwerte &werte, const media::PcbStatus &cb_status,
                         std::optional<std::int64_t> dateizeit = std::nullopt);
// The same from the file the caller has just opened under that name (its modification time is the one from
// opening, else dateizeit); the readers are given it instead of each opening the file again.
bool zinf_und_tags_lesen(const std::string &datei, media::BoundedFile &offen, bool doalwaysframescan,
                         bool donotframescan, std::string &fehler, std::string &zinf, Tagwerte &werte,
                         const media::PcbStatus &cb_status, std::optional<std::int64_t> dateizeit = std::nullopt);

// The merge rules for a row's stored subfields and freshly read ones.
db::mergesubfieldsrules zinf_mergeregeln(bool tagsvorrang);

// The rows of a CUE sheet: one per track (display name "artist - title [CUE index]") and the sheet's own row.
db::dbrowdata cue_trackzeile(const std::string &cuedatei, const Rcueentry &track);
std::string cue_anzeigename(std::string_view cuedatei);

// Appends the groups of one row's subfield text that are not yet in the list (compared without case).
void gruppen_sammeln(std::string_view zinf, std::vector<std::string> &gruppenliste);

} // namespace kk::indexing
