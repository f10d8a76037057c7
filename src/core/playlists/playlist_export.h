// Export of the user playlist for other software, in three formats:
//
// 1 CSV: UTF-8 with byte-order mark, CR LF. One line per list row, empty rows included, no header:
//   "display text","second text","path" — each cell trimmed, a double quote in it replaced by a blank.
// 2 M3U "ANSI" for ordinary media players: Windows-1252, CR LF. "#EXTM3U", then per row with a path
//   "#EXTINF:<seconds>,<display text>" (only when the display text is not empty) and the path. A character
//   Windows-1252 lacks is written as "?"; the entries concerned are reported so that the user learns of it.
// 3 M3U UTF-8 for network players on Linux: UTF-8 with byte-order mark, CR LF. Optionally "#CURTRACK 0" first,
//   then "#EXTM3U"; per row the path after the rewrites (replace a text, "\" to "/"), optionally a file link
//   "#EXTURL:file://…" before the title line; the playing time is read from the path as the list holds it.
//
// Every export is written through a temporary file in the target folder that replaces the target only when it is
// complete, so a failure leaves an older file as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/m3u.h"

namespace kk::db {
class TdynGrid;
}

namespace kk::playlists {

inline constexpr const char *text_playliste_exportiert = "Playliste exportiert";
// Asked by the caller before an existing target is replaced.
inline constexpr const char *text_exportdatei_ueberschreiben = text_ueberschreiben;
// Heads the list of entries that the ANSI format could not hold exactly.
inline constexpr const char *text_ansi_nicht_darstellbar =
    "Folgende Einträge enthalten Zeichen, die im ANSI-Format nicht darstellbar sind (als \"?\" geschrieben):";
// The same for the UTF-8 format, which cannot hold a line break in a path.
inline constexpr const char *text_utf8_nicht_darstellbar =
    "Folgende Einträge enthalten Zeilenumbrüche, die in einer Playliste nicht darstellbar sind (als \"?\" "
    "geschrieben):";

enum class Exportformat { Csv = 1, M3uAnsi = 2, M3uUtf8 = 3 };

// The choices of the export window; nothing of it is kept in the settings.
struct Exportoptionen {
    Exportformat format = Exportformat::Csv;
    // Format 3 only:
    bool cb_curtrack = false;     // begin with "#CURTRACK 0"
    bool cb_Replace = false;      // replace cb_replacefrom by cb_replaceto in every path (exact case, all places)
    std::string cb_replacefrom;   // "Von:"
    std::string cb_replaceto;     // "Nach:"
    bool cb_ConvertLinux = false; // "\" becomes "/"
    bool cb_exturl = false;       // a file link line per entry
};

// The Squeezebox preset: format 3 with every option on, "e:\" replaced by "/media/usb0/".
Exportoptionen squeezebox_voreinstellung();

// Playing time of a file in seconds; 0 when it cannot be told.
using Spielzeit = std::function<double(const std::string &pfad)>;
// The stream facts' playing time of a file; 0 for anything that is no readable media file.
double spielzeit_lesen(const std::string &pfad);

// A text as a link: its UTF-8 bytes below 33 or above 127 as "%" and two capital hex digits, all others as they
// are ("#", "%" and "&" included).
std::string linkprozentkodieren(std::string_view text);

// The bytes of each format for the list (columns 0 display text, 1 second text, 2 path).
std::string exportcsv(const db::TdynGrid &liste);
// `nicht_darstellbar` receives the path of every entry written with "?" in place of a character.
std::string exportm3uansi(const db::TdynGrid &liste, const Spielzeit &spielzeit,
                          std::vector<std::string> &nicht_darstellbar);
std::string exportm3uutf8(const db::TdynGrid &liste, const Exportoptionen &optionen, const Spielzeit &spielzeit,
                          std::vector<std::string> &nicht_darstellbar);

// Writes the chosen format to `datei`, replacing it. False with the reason when it cannot be written (an older
// file then stays as it was). `nicht_darstellbar` receives the paths of the entries written with "?"; the caller
// warns with `text_nicht_darstellbar`.
bool exportieren(const db::TdynGrid &liste, const std::string &datei, const Exportoptionen &optionen,
                 std::string &fehler, std::vector<std::string> &nicht_darstellbar,
                 const Spielzeit &spielzeit = spielzeit_lesen);

// The warning naming the entries of `nicht_darstellbar`, one path a line.
std::string text_nicht_darstellbar(Exportformat format, const std::vector<std::string> &pfade);

} // namespace kk::playlists
