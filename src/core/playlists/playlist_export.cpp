/*
 * Builds the bytes of the three export formats from the rows of a TdynGrid and writes the chosen
 * one to a file. Every format reads its rows through zeile_lesen, which trims the first three
 * columns. The two M3U formats skip rows without a path, write "#EXTINF" only when the display
 * text is set, and collect in `nicht_darstellbar` the paths that could not be written exactly.
 * exportieren clears that vector, picks the builder by format and hands its bytes to
 * write_file_atomic; playing times come from the Spielzeit callback, which defaults to
 * spielzeit_lesen.
 */
#include "playlists/playlist_export.h"

#include <cmath>
#include <cstdint>

#include "db/dyngrid.h"
#include "media/mediainfo.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::playlists {

namespace pf = kk::platform;

namespace {

constexpr const char *zeilenende = "\r\n";
constexpr const char *utf8_marke = "\xEF\xBB\xBF";

struct Zeile {
    std::string anzeige; // column 0, trimmed
    std::string zweiter; // column 1, trimmed
    std::string pfad;    // column 2, trimmed
};

// A column the grid lacks reads as an empty string, so a grid with fewer than three columns gives
// rows without a path, which the M3U builders skip.
Zeile zeile_lesen(const db::TdynGrid &liste, std::int64_t r) {
    auto zelle = [&](std::int64_t c) {
        return c < liste.colcount() ? pf::trim_copy(liste.getcell(c, r)) : std::string();
    };
    return {zelle(0), zelle(1), zelle(2)};
}

// "%d" of a playing time: whole seconds, cut off; nothing sensible (negative, not a number) counts as 0.
long long ganze_sekunden(double t) {
    // The negated comparison is also true for NaN, so NaN, zero and negative times all give 0.
    if (!(t > 0))
        return 0;
    // Clamping keeps the cast from overflowing: 3.9 gives 3, and 1e12 gives 2147483647.
    if (t >= 2147483647.0)
        return 2147483647;
    return static_cast<long long>(std::trunc(t));
}

bool hat_zeilenumbruch(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A line break would end the list line early; in a title it is only a blank.
std::string titel_einzeilig(std::string s) {
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// In a path a line break becomes "?", the character the warning texts name; the caller reports the
// entry.
std::string pfad_einzeilig(std::string s) {
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = '?';
    return s;
}

// Every occurrence, left to right, without looking again at what was put in; an empty pattern changes nothing.
std::string alle_ersetzen(const std::string &s, const std::string &von, const std::string &nach) {
    if (von.empty())
        return s;
    std::string out;
    std::size_t pos = 0;
    // pos moves past each hit, so inserted text is never searched again: replacing "a" by "aa" in
    // "aa" finds the hits at 0 and 1 and gives "aaaa".
    for (std::size_t fund; (fund = s.find(von, pos)) != std::string::npos; pos = fund + von.size())
        out.append(s, pos, fund - pos).append(nach);
    out.append(s, pos);
    return out;
}

// The seconds come first and the title follows the comma; a line break in the title becomes a
// blank, so the entry stays on one line.
std::string extinf(long long sekunden, const std::string &titel) {
    return "#EXTINF:" + std::to_string(sekunden) + "," + titel_einzeilig(titel) + zeilenende;
}

} // namespace

// cb_replacefrom is matched with its exact case, so a path starting with "E:\" keeps its prefix
// under this preset.
Exportoptionen squeezebox_voreinstellung() {
    Exportoptionen o;
    o.format = Exportformat::M3uUtf8;
    o.cb_curtrack = true;
    o.cb_Replace = true;
    o.cb_replacefrom = "e:\\";
    o.cb_replaceto = "/media/usb0/";
    o.cb_ConvertLinux = true;
    o.cb_exturl = true;
    return o;
}

double spielzeit_lesen(const std::string &pfad) {
    // Only regular files: a link of a stream or a FIFO is never opened.
    if (pfad.empty() || !pf::file_exists(pfad))
        return 0;
    // An exception from the header reader gives 0, as does a header that is read but does not set
    // FormatReadOk.
    try {
        media::RHeaderinf h;
        if (media::TMediaInfo::ReadFrameHeader(pfad, false, false, {}, h) && h.FormatReadOk)
            return h.TimeSec;
    } catch (const std::exception &) {
    }
    return 0;
}

std::string linkprozentkodieren(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes above 127 are encoded one by one, so a two-byte UTF-8 character gives two escapes
        // ("ü" gives "%C3%BC"), and a space (32) gives "%20".
        if (b < 33 || b > 127) {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string exportcsv(const db::TdynGrid &liste) {
    // A double quote in a cell becomes a blank, so no field ever needs escaping; every grid row is
    // written, empty rows included.
    auto feld = [](std::string s) {
        for (char &c : s)
            if (c == '"')
                c = ' ';
        return "\"" + s + "\"";
    };
    std::string out = utf8_marke;
    for (std::int64_t r = 0; r < liste.rowcount(); ++r) {
        const Zeile z = zeile_lesen(liste, r);
        out += feld(z.anzeige) + "," + feld(z.zweiter) + "," + feld(z.pfad) + zeilenende;
    }
    return out;
}

std::string exportm3uansi(const db::TdynGrid &liste, const Spielzeit &spielzeit,
                          std::vector<std::string> &nicht_darstellbar) {
    nicht_darstellbar.clear();
    // The text is built in UTF-8 and converted to Windows-1252 only at the end, where each
    // character that code page lacks becomes '?'.
    std::string text = std::string("#EXTM3U") + zeilenende;
    for (std::int64_t r = 0; r < liste.rowcount(); ++r) {
        const Zeile z = zeile_lesen(liste, r);
        if (z.pfad.empty())
            continue;
        // An entry counts as exact only when its path has no line break and fits Windows-1252; the
        // display text is checked only when it is written. A line break in the title is not
        // counted, because it becomes a blank.
        bool genau = !hat_zeilenumbruch(z.pfad) && pf::fits_cp1252(z.pfad);
        if (!z.anzeige.empty()) {
            genau = genau && pf::fits_cp1252(z.anzeige);
            text += extinf(ganze_sekunden(spielzeit ? spielzeit(z.pfad) : 0), z.anzeige);
        }
        text += pfad_einzeilig(z.pfad) + zeilenende;
        if (!genau)
            nicht_darstellbar.push_back(z.pfad);
    }
    return pf::utf8_to_cp1252(text, '?');
}

std::string exportm3uutf8(const db::TdynGrid &liste, const Exportoptionen &optionen, const Spielzeit &spielzeit,
                          std::vector<std::string> &nicht_darstellbar) {
    nicht_darstellbar.clear();
    std::string out = utf8_marke;
    // The "#CURTRACK 0" line, when chosen, precedes "#EXTM3U".
    if (optionen.cb_curtrack)
        out += std::string("#CURTRACK ") + "0" + zeilenende;
    out += std::string("#EXTM3U") + zeilenende;
    for (std::int64_t r = 0; r < liste.rowcount(); ++r) {
        const Zeile z = zeile_lesen(liste, r);
        std::string pfad = z.pfad;
        // The text is replaced before backslashes are converted, so cb_replacefrom is matched
        // against the original separators: the preset turns "e:\Musik\a.mp3" into
        // "/media/usb0/Musik\a.mp3" and then "/media/usb0/Musik/a.mp3".
        if (optionen.cb_Replace)
            pfad = alle_ersetzen(pfad, optionen.cb_replacefrom, optionen.cb_replaceto);
        if (optionen.cb_ConvertLinux)
            for (char &c : pfad)
                if (c == '\\')
                    c = '/';
        // Tested after the rewrites, so a path that the replacement empties is skipped too.
        if (pfad.empty())
            continue;
        if (optionen.cb_exturl)
            out += "#EXTURL:" + linkprozentkodieren("file://" + pfad) + zeilenende;
        // The length comes from the file as the list names it, not from the rewritten path.
        if (!z.anzeige.empty())
            out += extinf(ganze_sekunden(spielzeit ? spielzeit(z.pfad) : 0), z.anzeige);
        // UTF-8 holds every character, so only a line break is reported here, under the path as
        // the list holds it.
        if (hat_zeilenumbruch(pfad))
            nicht_darstellbar.push_back(z.pfad);
        out += pfad_einzeilig(pfad) + zeilenende;
    }
    return out;
}

bool exportieren(const db::TdynGrid &liste, const std::string &datei, const Exportoptionen &optionen,
                 std::string &fehler, std::vector<std::string> &nicht_darstellbar, const Spielzeit &spielzeit) {
    // Cleared first, so even a failure before any builder runs leaves no stale entries.
    nicht_darstellbar.clear();
    if (datei.empty()) {
        fehler = "Kein Dateiname angegeben.";
        return false;
    }
    std::string inhalt;
    switch (optionen.format) {
    // A format value outside the three enumerators ends here without writing anything.
    default:
        fehler = "Unbekanntes Exportformat.";
        return false;
    case Exportformat::Csv:
        inhalt = exportcsv(liste);
        break;
    case Exportformat::M3uAnsi:
        inhalt = exportm3uansi(liste, spielzeit, nicht_darstellbar);
        break;
    case Exportformat::M3uUtf8:
        inhalt = exportm3uutf8(liste, optionen, spielzeit, nicht_darstellbar);
        break;
    }
    std::string grund;
    if (!pf::write_file_atomic(datei, inhalt, &grund)) {
        fehler = grund;
        return false;
    }
    return true;
}

std::string text_nicht_darstellbar(Exportformat format, const std::vector<std::string> &pfade) {
    // Every format other than M3uUtf8 gets the ANSI heading; each path follows on its own line
    // after escape_control.
    std::string out = format == Exportformat::M3uUtf8 ? text_utf8_nicht_darstellbar : text_ansi_nicht_darstellbar;
    for (const std::string &p : pfade)
        out += "\n\r" + pf::escape_control(p);
    return out;
}

} // namespace kk::playlists
