// The program's M3U dialect: reading lists written by it and by other players, and writing its own.
//
// Read: ".m3u" and ".m3u8", a UTF-8 mark skipped, each line decoded by the ANSI rule (valid UTF-8 as UTF-8,
// anything else as Windows-1252), any line end. The first line must be "#EXTM3U". "#EXTINF:<duration>,<text>"
// gives the next entry's title: the text before the first "|" is the title, the text after it the second text
// (what the program wrote there). A path is absolute with a drive ("D:\…"), a UNC name ("\\server\…"), a "/" or
// a scheme ("http://…"); "file://" links become paths; other paths are relative to the list's folder, joined in
// that folder's separator. An entry without "#EXTINF" is titled with its file name without the extension.
//
// Written: "#EXTM3U", then per entry "#EXTINF:0,<title> | <second text>" and the path, lines ended by CR LF, in
// UTF-8 without a mark (Linux players read paths as UTF-8; nothing may be lost), through a temporary file that
// replaces the old list only when it is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kk::playlists {

inline constexpr const char *text_ungueltige_playliste = "Ungültige Playlistendatei!";
// Asked before an existing list file is replaced (saving and exporting).
inline constexpr const char *text_ueberschreiben =
    "Playlistendatei existiert bereits, wollen Sie die Datei überschreiben?";
// Shown after a "Squeezebox" preset was chosen (export and import alike).
inline constexpr const char *text_squeezebox_hinweis = "Bitte Pfadkonvertierung entsprechend Ihrer Playliste anpassen.";

struct M3uEintrag {
    std::string pfad;
    std::string titel;
    std::string zweiter; // the second text (after " | ")
    friend bool operator==(const M3uEintrag &, const M3uEintrag &) = default;
};

// True for a path that needs no folder in front (see above); otherwise false below three characters.
bool istabsolut(std::string_view pfad);
// A relative path in a list's folder, in that folder's own separator.
std::string im_ordner(std::string_view ordner, std::string_view relativ);

// The lines of a list as the program reads "ANSI" text: a UTF-8 mark at the start skipped, CR LF, LF or a lone CR
// end a line, each line decoded on its own (valid UTF-8 as UTF-8, anything else as Windows-1252). From bytes in
// memory, or from a file read in blocks (never whole); false with the reason when the file cannot be read.
// A list that starts with a UTF-16 byte-order mark is read as UTF-16. Lines longer than max_zeilenlaenge and lines
// holding a NUL byte are left out and counted in *hinweise.
using Zeilenempfaenger = std::function<void(std::string &&zeile)>;
// Longer than any path can be, with room for a title.
inline constexpr std::size_t max_zeilenlaenge = 64 * 1024;
struct Lesehinweise {
    std::int64_t zu_lang = 0;
    std::int64_t mit_nul = 0;
};
// The one warning about the lines left out, empty when none were.
std::string lesehinweis_text(const std::string &datei, const Lesehinweise &h);
void ansi_zeilen_zerlegen(std::string_view bytes, const Zeilenempfaenger &zeile, Lesehinweise *hinweise = nullptr);
bool ansi_zeilen_lesen(const std::string &datei, const Zeilenempfaenger &zeile, std::string &fehler,
                       Lesehinweise *hinweise = nullptr);

// The entries of a list held in memory; `ordner` is the folder of the list file for relative paths. nullopt with
// text_ungueltige_playliste when the first line is not "#EXTM3U".
std::optional<std::vector<M3uEintrag>> m3u_auswerten(std::string_view bytes, std::string_view ordner,
                                                     std::string &fehler);
// The same from a file; nullopt (with the reason) when it cannot be read or is no list.
std::optional<std::vector<M3uEintrag>> m3u_lesen(const std::string &datei, std::string &fehler,
                                                 Lesehinweise *hinweise = nullptr);

// The bytes of a list; entries with an empty path are left out.
std::string m3u_text(const std::vector<M3uEintrag> &eintraege);
// Writes the list; false (the old file kept) with the reason.
bool m3u_schreiben(const std::string &datei, const std::vector<M3uEintrag> &eintraege, std::string &fehler);

} // namespace kk::playlists
