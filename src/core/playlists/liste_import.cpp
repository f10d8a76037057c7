/*
 * Turns the lines of list files into file paths or match values and uses them either to import a
 * playlist or to mark rows of the current search result. Every line goes through one Zeilenleser,
 * which takes the whole line, the text between two markers, or numbered columns split by a
 * separator with an optional quote character; the presets fill that reader for known list formats.
 * The ANSI import resolves relative values against the list's folder, and the UTF-8 import applies
 * replacement and slash options first. Marking compares the prepared values with the upper-cased
 * texts of the result rows: by file name through a map keyed by the last path part, or by title
 * and artist words through a trigram index built on first use. Found and not-found values are
 * collected for the closing message and the report file.
 */
#include "playlists/liste_import.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "db/text_file.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "playlists/m3u.h"
#include "search/ergebnisliste.h"
#include "ui/display.h"

namespace kk::playlists {

namespace pf = kk::platform;
namespace md = kk::media;

namespace {

bool ist_trenner(char c) {
    return c == '/' || c == '\\';
}

// Bytes of one character of well-formed UTF-8, told by its first byte.
std::size_t zeichenlaenge(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Any byte below 0xE0, continuation bytes included, counts as two, so even invalid input moves
    // forward by at least one byte; callers clamp the length to what is left.
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The first character of a (well-formed) text, or nothing.
std::string_view erstes_zeichen(std::string_view s) {
    // Clamped to the text's size, so a sequence cut off at the end yields only the bytes that are
    // there.
    return s.empty() ? s : s.substr(0, std::min(zeichenlaenge(s[0]), s.size()));
}

// Text from the line reader's controls or a list line; bytes that are not UTF-8 are Windows-1252.
std::string als_text(std::string_view s) {
    return pf::ansi_to_utf8(s);
}

// "TAB" in any ASCII letter case gives a tab; otherwise the first character of the decoded
// setting. An empty setting gives an empty separator, and spalten_lesen then splits nothing.
std::string trenner_von(std::string_view trenner) {
    if (pf::iequals_ascii(trenner, "TAB"))
        return "\t";
    return std::string(erstes_zeichen(als_text(trenner)));
}

// Trimmed like the program trims, except that the column separator stays when it is itself a blank or a control
// character: "\tb\tc" has an empty first column, and "a\t\t" two empty columns at its end.
std::string_view spalten_trimmen(std::string_view s, std::string_view trenner) {
    // Only a one-byte separator at or below 0x20, such as a tab, is kept at the edges; a separator
    // like "|" is trimmed as usual.
    const bool halten = trenner.size() == 1 && static_cast<unsigned char>(trenner[0]) <= 0x20;
    auto weg = [&](char c) { return static_cast<unsigned char>(c) <= 0x20 && !(halten && c == trenner[0]); };
    std::size_t a = 0, e = s.size();
    while (a < e && weg(s[a]))
        ++a;
    while (e > a && weg(s[e - 1]))
        --e;
    return s.substr(a, e - a);
}

// The value runs from just after the first start marker to the first end marker; for example, with
// "=" and "|", "1=C:\a.mp3|x" gives C:\a.mp3. A missing marker gives an empty value. The line must
// not be empty when an end marker is set, because zeile[0] is read; zeileauswerten only passes
// trimmed, non-empty lines.
std::string ausschnitt_lesen(std::string_view zeile, const Zeilenleser &leser) {
    std::size_t anfang = 0, ende = zeile.size();
    const std::string von = als_text(leser.von), bis = als_text(leser.bis);
    const std::string_view v = erstes_zeichen(von), b = erstes_zeichen(bis);
    if (!v.empty()) {
        const std::size_t p = zeile.find(v);
        // A marker that is the line's last character starts nothing.
        if (p == std::string_view::npos || p + v.size() >= zeile.size())
            return {};
        anfang = p + v.size();
    }
    if (!b.empty()) {
        // The end marker is looked for from the line's second character on, not from the start of the value:
        // with the same character for both, "'a'" gives a.
        const std::size_t q = zeile.find(b, zeichenlaenge(zeile[0]));
        if (q == std::string_view::npos)
            return {};
        ende = q;
    }
    // An end marker that lies before the start marker gives nothing: "a|b=c" with "=" and "|" has
    // start 4 and end 1.
    if (ende < anfang)
        return {};
    return pf::trim_copy(zeile.substr(anfang, ende - anfang));
}

// Columns are counted from 1, so a column number of 0 never matches. Non-empty values of the two
// chosen columns are joined in field order with a blank between them; for example, with "|" and
// columns 3 and 4, "1|Idx|C:\a.mp3|A - T" gives "C:\a.mp3 A - T". While a quote is open,
// separators stay part of the field, so with "," and "\"" the line "\"a,b\",c" gives a,b for
// column 1.
std::string spalten_lesen(std::string_view ganze_zeile, const Zeilenleser &leser) {
    const std::string trenner = trenner_von(leser.trenner);
    const std::string tz_text = als_text(leser.tz);
    const std::string_view tz = erstes_zeichen(tz_text);
    const std::string_view zeile = spalten_trimmen(ganze_zeile, trenner);
    std::string wert, feld;
    std::int64_t spalte = 0;
    bool in_text = false;
    auto feld_ende = [&] {
        const std::string_view f = pf::trim(feld);
        ++spalte;
        if (!f.empty()) {
            // When spalte1 and spalte2 are equal, the field is appended twice.
            if (spalte == leser.spalte1)
                wert.append(f).push_back(' ');
            if (spalte == leser.spalte2)
                wert.append(f).push_back(' ');
        }
        feld.clear();
    };
    for (std::size_t i = 0; i < zeile.size();) {
        const std::string_view z = zeile.substr(i, std::min(zeichenlaenge(zeile[i]), zeile.size() - i));
        i += z.size();
        if (!tz.empty() && z == tz) {
            // The quote character becomes a blank that trimming removes.
            feld.push_back(' ');
            in_text = !in_text;
        } else if (!in_text && !trenner.empty() && z == trenner) {
            feld_ende();
        } else {
            feld.append(z);
        }
    }
    // The line counts as closed by a separator; one that ends it already (outside quotes or not) closes nothing more.
    if (trenner.empty() || !zeile.ends_with(trenner))
        feld_ende();
    return pf::trim_copy(wert);
}

// Replaces every non-overlapping occurrence from left to right. `von` must not be empty, since an
// empty search would match at the same place forever; the caller in utf8_zeile_pfad checks this.
std::string ersetzen(std::string_view s, std::string_view von, std::string_view nach) {
    std::string out;
    std::size_t start = 0, p;
    while ((p = s.find(von, start)) != std::string_view::npos) {
        out.append(s.substr(start, p - start)).append(nach);
        start = p + von.size();
    }
    out.append(s.substr(start));
    return out;
}

// The lines of a list read as ANSI text: a UTF-8 mark skipped, any line end, each line decoded on its own.
std::optional<std::vector<std::string>> ansi_zeilen(const std::string &datei, std::string &fehler,
                                                    Lesehinweise *hinweise = nullptr) {
    // On failure, `fehler` gets the reader's reason wrapped by einlesefehler and the result is
    // empty; `hinweise` is passed on to the reader.
    std::vector<std::string> zeilen;
    std::string err;
    if (!ansi_zeilen_lesen(
            datei, [&](std::string &&z) { zeilen.push_back(std::move(z)); }, err, hinweise)) {
        fehler = einlesefehler(err);
        return std::nullopt;
    }
    return zeilen;
}

// The upper-cased part after the last "/" or "\".
std::string_view letzter_teil(std::string_view p) {
    // Without any separator the whole text is returned. Callers pass texts that are already
    // upper-cased.
    const std::size_t t = p.find_last_of("/\\");
    return t == std::string_view::npos ? p : p.substr(t + 1);
}

// A list value names a row's file when it ends the path there: the whole path, or a tail that begins at a folder
// separator ("A.MP3" names "…\A.MP3", never "…\BA.MP3").
bool endet_pfad(std::string_view pfad, std::string_view wert) {
    // Example: the path "C:\M\A.MP3" and the value "A.MP3" match, because the character before the
    // tail, at index 10 - 5 - 1 = 4, is "\"; with "C:\M\BA.MP3" that character is "B", so they do
    // not.
    if (wert.empty() || !pfad.ends_with(wert))
        return false;
    if (wert.size() == pfad.size() || ist_trenner(wert.front()))
        return true;
    return ist_trenner(pfad[pfad.size() - wert.size() - 1]);
}

// "Titel und Artist": digits, the letters a-z in both cases, Ä Ö Ü ä ö ü ß stay; every other character is a blank.
std::string nur_wortzeichen(std::string_view s) {
    // Every other character becomes exactly one blank, whatever its byte count: "AC/DC – X" turns
    // into "AC DC   X", with the three-byte dash as one blank.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = std::min(zeichenlaenge(s[i]), s.size() - i);
        const std::string_view z = s.substr(i, n);
        i += n;
        const bool bleibt = (n == 1 && ((z[0] >= '0' && z[0] <= '9') || pf::is_ascii_letter(z[0]))) || z == "Ä" ||
                            z == "Ö" || z == "Ü" || z == "ä" || z == "ö" || z == "ü" || z == "ß";
        if (bleibt)
            out.append(z);
        else
            out.push_back(' ');
    }
    return out;
}

// Splits on blanks only; runs of blanks give no empty words. The views point into `s`, which must
// outlive the result.
std::vector<std::string_view> woerter(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        const std::size_t e = std::min(s.find(' ', i), s.size());
        if (e > i)
            out.push_back(s.substr(i, e - i));
        i = e;
    }
    return out;
}

// Packs the three bytes into 24 bits, first byte highest, so different pieces always get different
// keys. The caller must guarantee three readable bytes at `p`.
std::uint32_t trigramm(const char *p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2]));
}

} // namespace

// The line is decoded before anything else. Column mode takes priority over the section mode and
// gets the untrimmed decoded text, because spalten_trimmen decides whether a blank separator at
// the edges is kept; the other two modes work on the trimmed text.
std::string zeileauswerten(std::string_view zeile, const Zeilenleser &leser) {
    const std::string text = als_text(zeile);
    const std::string_view getrimmt = pf::trim(text);
    if (getrimmt.empty())
        return {};
    if (leser.spalten)
        return spalten_lesen(text, leser);
    if (!leser.ausschnitt)
        return std::string(getrimmt);
    return ausschnitt_lesen(getrimmt, leser);
}

// ---- Presets ----

namespace {

// Switches on column mode and leaves the section settings of `bisher` as they are; zeileauswerten
// ignores them while column mode is on.
Zeilenleser spalten(Zeilenleser z, const char *trenner, const char *tz, int s1, int s2) {
    z.spalten = true;
    z.trenner = trenner;
    z.tz = tz;
    z.spalte1 = s1;
    z.spalte2 = s2;
    return z;
}

Zeilenleser grp_zeile(Zeilenleser z) {
    // Column mode has to be switched off here, or it would take priority over the section.
    z.spalten = false;
    z.ausschnitt = true;
    z.von = "=";
    z.bis = "|";
    return z;
}

struct Presetname {
    Preset p;
    const char *name;
};
// Used in both directions: preset_aus_name compares these lower-case names ignoring ASCII letter
// case, and presetname returns them.
constexpr Presetname presetnamen[] = {{Preset::Datenexportdatei, "datenexport"},
                                      {Preset::ExcelTab, "excel"},
                                      {Preset::BpmLst, "lst"},
                                      {Preset::BpmGrp, "grp"},
                                      {Preset::Csv, "csv"}};

} // namespace

// Every setting of `bisher` that a preset does not name is kept.
Zeilenleser importpreset(Preset p, Zeilenleser bisher) {
    switch (p) {
    case Preset::Datenexportdatei:
        // The data export writes record number, index name, path, shown name: the path is the third field.
        return spalten(bisher, "|", "", 3, 0);
    case Preset::ExcelTab:
        return spalten(bisher, "TAB", "", 1, 0);
    case Preset::BpmLst:
        return spalten(bisher, "|", "", 1, 0);
    case Preset::Csv:
        return spalten(bisher, ",", "\"", 1, 0);
    case Preset::BpmGrp:
        bisher.spalte2 = 0;
        return grp_zeile(bisher);
    }
    // Reached only for a value outside the enumeration, which leaves the reader unchanged.
    return bisher;
}

const char *identifikationsname(Identifikation i) {
    switch (i) {
    case Identifikation::DateinameWieInDatei:
        return "Dateiname (wie in Datei)";
    case Identifikation::DateinameOhnePfad:
        return "Dateiname (ggf. Pfadangabe ignorieren)";
    case Identifikation::TitelUndArtist:
        return "Titel und Artist";
    }
    return "";
}

// The identification mode follows the flag alone. With titles, the BPM list, BPM group and CSV
// presets join two columns into one value, for example columns 3 and 4 of a BPM list; the data
// export uses only its fourth column.
Markierungspreset markierungspreset(Preset p, bool titel_und_artist, Zeilenleser bisher) {
    const bool ta = titel_und_artist;
    Markierungspreset m{bisher, ta ? Identifikation::TitelUndArtist : Identifikation::DateinameWieInDatei};
    switch (p) {
    case Preset::Datenexportdatei:
        // Path in the third field, the shown name ("Artist - Titel") in the fourth.
        m.leser = spalten(bisher, "|", "", ta ? 4 : 3, 0);
        break;
    case Preset::BpmLst:
        m.leser = ta ? spalten(bisher, "|", "", 3, 4) : spalten(bisher, "|", "", 1, 0);
        break;
    case Preset::BpmGrp:
        m.leser = ta ? spalten(bisher, "|", "", 3, 4) : grp_zeile(bisher);
        break;
    case Preset::ExcelTab:
        m.leser = spalten(bisher, "TAB", "", 1, ta ? 2 : 0);
        break;
    case Preset::Csv:
        m.leser = ta ? spalten(bisher, ",", "\"", 2, 3) : spalten(bisher, ",", "\"", 1, 0);
        break;
    }
    return m;
}

// The extension is taken after the last dot of the file name, then trimmed and upper-cased, so
// "a.txt" gives ExcelTab. The data export preset is never chosen from an extension.
std::optional<Preset> dateityperkennenpreset(std::string_view datei) {
    const std::string_view name = pf::extract_file_name(datei);
    const std::size_t punkt = name.rfind('.');
    if (punkt == std::string_view::npos)
        return std::nullopt;
    const std::string endung = md::grossbuchstaben(pf::trim(name.substr(punkt)));
    if (endung == ".LST")
        return Preset::BpmLst;
    if (endung == ".GRP")
        return Preset::BpmGrp;
    if (endung == ".CSV")
        return Preset::Csv;
    if (endung == ".TXT")
        return Preset::ExcelTab;
    return std::nullopt;
}

// The name is trimmed before comparison; an unknown name gives nothing.
std::optional<Preset> preset_aus_name(std::string_view name) {
    for (const Presetname &n : presetnamen)
        if (pf::iequals_ascii(pf::trim(name), n.name))
            return n.p;
    return std::nullopt;
}

const char *presetname(Preset p) {
    for (const Presetname &n : presetnamen)
        if (n.p == p)
            return n.name;
    // An empty text for a preset without a name in the table.
    return "";
}

// ---- Playlist import ----

std::string fortschrittstext(std::int64_t zeile) {
    return "verarbeite...(" + std::to_string(zeile) + ")";
}

std::string einlesefehler(std::string_view meldung) {
    return std::string(text_fehler_einlesen) + " " + std::string(meldung) + "!";
}

std::optional<std::vector<std::string>> import_ansi(const std::string &datei, const Zeilenleser &leser,
                                                    std::string &fehler, const Fortschritt &fortschritt,
                                                    Lesehinweise *hinweise) {
    const auto zeilen = ansi_zeilen(datei, fehler, hinweise);
    if (!zeilen)
        return std::nullopt;
    std::vector<std::string> dateien;
    std::int64_t nummer = 0;
    for (const std::string &zeile : *zeilen) {
        if (++nummer % 6 == 0 && fortschritt)
            fortschritt(fortschrittstext(nummer));
        if (pf::trim(zeile).empty())
            continue;
        std::string wert = zeileauswerten(zeile, leser);
        if (wert.empty() || wert[0] == '#' || wert[0] == '[')
            continue;
        // A relative name means the list's folder, not wherever the playlist is stored later.
        dateien.push_back(istabsolut(wert) ? std::move(wert) : im_ordner(pf::extract_file_dir(datei), wert));
    }
    return dateien;
}

Utf8Importoptionen squeezebox_preset() {
    return {true, "/media/usb0/", "e:\\", true};
}

// Returns the path a UTF-8 list line names, or nothing when the line is blank, starts with "#", or
// does not look like a path. For example, replacing "/media/usb0/" with "e:\" turns
// "/media/usb0/Musik/a.mp3" into "e:\Musik/a.mp3", which is no longer a POSIX path, so the slash
// conversion then yields "e:\Musik\a.mp3".
std::optional<std::string> utf8_zeile_pfad(std::string_view zeile, const Utf8Importoptionen &optionen,
                                           std::string_view ordner) {
    std::string p = pf::trim_copy(zeile);
    if (p.empty() || p[0] == '#')
        return std::nullopt;
    if (optionen.c1_Replace && !optionen.c1_replacefrom.empty())
        p = ersetzen(p, optionen.c1_replacefrom, optionen.c1_replaceto);
    // "Linux" paths of a list made for Windows: once the replacement gave a drive or a server, its "/" become "\".
    // A path that is still a Linux path keeps them, so the option does no harm to a list of this system.
    if (optionen.c1_ConvertLinux && pf::path_form(p) != pf::PathForm::Posix)
        std::replace(p.begin(), p.end(), '/', '\\');
    // The length is counted in UTF-16 units, so a two-character line such as "ab" gives no path.
    if (pf::utf16_length(p) < 3)
        return std::nullopt;
    if (istabsolut(p))
        return p;
    // "\Musik\a.mp3" lies below the list's folder, and so does a relative path ("Musik/a.mp3").
    if (p[0] == '\\' || pf::is_ascii_letter(p[0]))
        return im_ordner(ordner, p);
    return std::nullopt;
}

std::optional<std::vector<std::string>> import_utf8(const std::string &datei, const Utf8Importoptionen &optionen,
                                                    std::string &fehler, Lesehinweise *hinweise) {
    // A view into `datei`, which outlives the loop.
    const std::string_view ordner = pf::extract_file_dir(datei);
    std::vector<std::string> dateien;
    try {
        db::TTextFileReader leser(datei);
        Lesehinweise gezaehlt;
        while (!leser.EndOfFile()) {
            bool zu_lang = false;
            // Lines that are too long and lines containing a NUL byte are only counted for
            // `hinweise`; they add no path.
            const std::string zeile = leser.ReadLine(max_zeilenlaenge, &zu_lang);
            if (zu_lang)
                ++gezaehlt.zu_lang;
            else if (zeile.find('\0') != std::string::npos)
                ++gezaehlt.mit_nul;
            else if (auto p = utf8_zeile_pfad(zeile, optionen, ordner))
                dateien.push_back(std::move(*p));
        }
        // `hinweise` is filled only when the whole file has been read; on an exception it stays as
        // it was.
        if (hinweise)
            *hinweise = gezaehlt;
    } catch (const std::exception &e) {
        const std::string kodierung =
            "Datei " + datei + " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!";
        // The reader's encoding message is passed on unchanged; any other exception text is
        // wrapped by einlesefehler.
        fehler = e.what() == kodierung ? kodierung : einlesefehler(e.what());
        return std::nullopt;
    }
    return dateien;
}

// ---- Marking the search result ----

// Rows by the three-byte pieces of their texts: the rows that can hold a word are those holding its rarest piece.
// Built in two passes (count, then fill) so it takes one number per piece and row and nothing more.
struct TListenmarkierer::Trigrammindex {
    // Used three ways: as the mark of a free slot, as the "not found" result, and as the "no row
    // yet" value in the constructor.
    static constexpr std::uint32_t leer = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> schluessel; // open addressing; `leer` marks a free slot
    std::vector<std::uint32_t> nummer;     // the piece's number for each used slot
    std::vector<std::uint32_t> anfang;     // per piece number: where its rows start in `zeilen` (one more at the end)
    std::vector<std::uint32_t> zeilen;
    std::uint32_t anzahl = 0;
    int bits = 0;

    // Multiplicative hashing that keeps the top `bits` bits of the product. `bits` must be above
    // zero, because a shift by 32 is undefined; the constructor's first call to wachsen sets it to
    // 12.
    std::size_t platz(std::uint32_t k) const { return (k * 0x9E3779B1u) >> (32 - bits); }

    // Linear probing that wraps with the mask of the power-of-two table. It always stops, because
    // einfuegen keeps the table at most half full, so a free slot is always reached.
    std::uint32_t finden(std::uint32_t k) const {
        for (std::size_t i = platz(k);; i = (i + 1) & (schluessel.size() - 1)) {
            if (schluessel[i] == k)
                return nummer[i];
            if (schluessel[i] == leer)
                return leer;
        }
    }

    // Piece numbers are dense, starting at 0 in the order the pieces are first seen. With 4096
    // slots, the table grows before the 2049th piece is inserted, because (2048 + 1) * 2 > 4096.
    std::uint32_t einfuegen(std::uint32_t k) {
        if ((anzahl + 1) * 2 > schluessel.size())
            wachsen();
        std::size_t i = platz(k);
        for (; schluessel[i] != leer; i = (i + 1) & (schluessel.size() - 1))
            if (schluessel[i] == k)
                return nummer[i];
        schluessel[i] = k;
        nummer[i] = anzahl;
        return anzahl++;
    }

    // The first call makes 4096 slots; each later call doubles the table and re-inserts every key
    // with its old number, so numbers already handed out stay valid.
    void wachsen() {
        const auto alt_s = std::move(schluessel);
        const auto alt_n = std::move(nummer);
        bits = bits == 0 ? 12 : bits + 1;
        schluessel.assign(std::size_t{1} << bits, leer);
        nummer.assign(schluessel.size(), 0);
        for (std::size_t j = 0; j < alt_s.size(); ++j) {
            if (alt_s[j] == leer)
                continue;
            std::size_t i = platz(alt_s[j]);
            while (schluessel[i] != leer)
                i = (i + 1) & (schluessel.size() - 1);
            schluessel[i] = alt_s[j];
            nummer[i] = alt_n[j];
        }
    }

    // The first pass numbers every piece and counts the rows holding it; the second pass turns
    // those counts into start offsets and writes the row numbers. For example, counts 2 and 1 give
    // the offsets 0, 2, 3. Rows are visited in ascending order, so each piece's rows come out
    // ascending.
    explicit Trigrammindex(const std::vector<std::string> &texte) {
        wachsen();
        std::vector<std::uint32_t> zahl, zuletzt;
        for (int durchgang = 0; durchgang < 2; ++durchgang) {
            if (durchgang == 1) {
                anfang.assign(anzahl + 1, 0);
                for (std::uint32_t i = 0; i < anzahl; ++i)
                    anfang[i + 1] = anfang[i] + zahl[i];
                zeilen.resize(anfang[anzahl]);
                zahl.assign(anzahl, 0);
            }
            zuletzt.assign(anzahl, leer);
            for (std::size_t r = 0; r < texte.size(); ++r) {
                const std::string &t = texte[r];
                const auto zeile = static_cast<std::uint32_t>(r);
                for (std::size_t i = 0; i + 3 <= t.size(); ++i) {
                    const std::uint32_t n =
                        durchgang == 0 ? einfuegen(trigramm(t.data() + i)) : finden(trigramm(t.data() + i));
                    // The vectors grow only in the first pass. In the second pass, finden always
                    // finds the piece, because the first pass inserted every piece of the same
                    // texts.
                    if (n >= zuletzt.size()) {
                        zuletzt.resize(n + 1, leer);
                        zahl.resize(n + 1, 0);
                    }
                    // A piece that occurs twice in one row, like "AAA" in "AAAA", is counted and
                    // stored once for that row.
                    if (zuletzt[n] == zeile)
                        continue;
                    zuletzt[n] = zeile;
                    if (durchgang == 1)
                        zeilen[anfang[n] + zahl[n]] = zeile;
                    ++zahl[n];
                }
            }
        }
    }

    // The rows that hold this piece, ascending.
    std::pair<const std::uint32_t *, const std::uint32_t *> mit(const char *p) const {
        const std::uint32_t n = finden(trigramm(p));
        if (n == leer)
            return {nullptr, nullptr};
        return {zeilen.data() + anfang[n], zeilen.data() + anfang[n + 1]};
    }
};

// The row count is fixed at construction; the row texts are read only when the first value is
// marked.
TListenmarkierer::TListenmarkierer(search::TErgebnisliste &liste, Markieroptionen optionen)
    : liste_(liste), optionen_(optionen), zeilen_(liste.trefferzahl()) {}

TListenmarkierer::~TListenmarkierer() = default;

// Takes the trimmed, upper-cased path of every row and groups the row numbers by their last path
// part, so a lookup only checks rows with the same file name. Row numbers in each group are
// ascending.
void TListenmarkierer::pfade_lesen() {
    texte_.reserve(static_cast<std::size_t>(zeilen_));
    for (std::int64_t r = 0; r < zeilen_; ++r)
        texte_.push_back(md::grossbuchstaben(pf::trim(liste_.lesedaten(0, r))));
    for (std::size_t r = 0; r < texte_.size(); ++r)
        nach_name_[letzter_teil(texte_[r])].push_back(static_cast<std::int64_t>(r));
    gelesen_ = true;
}

// In title mode the texts come from the grid's cell in column 0 rather than from lesedaten, and no
// name map is built.
void TListenmarkierer::texte_lesen() {
    texte_.reserve(static_cast<std::size_t>(zeilen_));
    for (std::int64_t r = 0; r < zeilen_; ++r)
        texte_.push_back(md::grossbuchstaben(pf::trim(liste_.grid().getcell(0, r))));
    gelesen_ = true;
}

// The value is upper-cased so that it compares with the upper-cased row texts; for example, "AC/DC
// - Thunder" in title mode becomes the words AC, DC and THUNDER.
std::string TListenmarkierer::wert_vorbereiten(std::string_view wert) const {
    std::string w = pf::trim_copy(md::grossbuchstaben(pf::trim(wert)));
    if (optionen_.identifikation == Identifikation::DateinameOhnePfad)
        w = md::dateiname_ohne_pfad(w);
    else if (optionen_.identifikation == Identifikation::TitelUndArtist)
        w = nur_wortzeichen(w);
    return pf::trim_copy(w);
}

// The counter counts markings, not rows, so a row marked for two values counts twice.
void TListenmarkierer::markieren(std::int64_t zeile) {
    liste_.display().select_row(zeile);
    liste_.gridselect(zeile, zeile, false);
    ++markiert_;
}

// Walks the group from its last row to its first, so when only one match per value is wanted, the
// row that comes last in the list is the one marked.
bool TListenmarkierer::dateiname_markieren(const std::string &wert) {
    const auto it = nach_name_.find(letzter_teil(wert));
    if (it == nach_name_.end())
        return false;
    bool treffer = false;
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
        if (!endet_pfad(texte_[static_cast<std::size_t>(*r)], wert))
            continue;
        markieren(*r);
        treffer = true;
        if (optionen_.c_nurjeeine)
            break;
    }
    return treffer;
}

// A row matches when every word occurs anywhere in its text, even inside a longer word. The
// trigram index is built only when some word has at least three bytes. When the rarest piece is in
// no row, both pointers are null, the candidate range is empty, and nothing matches.
bool TListenmarkierer::titel_markieren(const std::string &wert) {
    const std::vector<std::string_view> w = woerter(wert);
    // The candidates: the rows holding the rarest three-byte piece of any word; all rows when every word is
    // shorter than that.
    const std::uint32_t *von = nullptr, *bis = nullptr;
    bool eingegrenzt = false;
    for (std::string_view wort : w) {
        for (std::size_t i = 0; i + 3 <= wort.size(); ++i) {
            if (!trigramme_)
                trigramme_ = std::make_unique<Trigrammindex>(texte_);
            const auto [a, e] = trigramme_->mit(wort.data() + i);
            // The difference of the pointers is the number of rows holding the piece, so the piece
            // with the fewest rows wins.
            if (!eingegrenzt || e - a < bis - von) {
                von = a;
                bis = e;
                eingegrenzt = true;
            }
        }
    }
    bool treffer = false;
    auto pruefen = [&](std::int64_t r) {
        const std::string_view t = texte_[static_cast<std::size_t>(r)];
        for (std::string_view wort : w)
            if (t.find(wort) == std::string_view::npos)
                return false;
        // The existence check uses the row's real path from lesedaten, not the upper-cased text.
        if (optionen_.c_pruefenobexistiert && !pf::file_exists(liste_.lesedaten(0, r)))
            return false;
        markieren(r);
        liste_.display().repaint_list();
        treffer = true;
        return true;
    };
    if (eingegrenzt) {
        for (const std::uint32_t *r = bis; r != von;)
            if (pruefen(*--r) && optionen_.c_nurjeeine)
                break;
    } else {
        for (std::int64_t r = zeilen_ - 1; r >= 0; --r)
            if (pruefen(r) && optionen_.c_nurjeeine)
                break;
    }
    return treffer;
}

// A value that is empty after preparation is recorded in neither list. The lists keep the
// prepared, upper-cased form of each value.
bool TListenmarkierer::eintragmarkieren(std::string_view wert) {
    std::string w = wert_vorbereiten(wert);
    if (w.empty())
        return false;
    const bool titel = optionen_.identifikation == Identifikation::TitelUndArtist;
    if (!gelesen_) {
        if (titel)
            texte_lesen();
        else
            pfade_lesen();
    }
    const bool treffer = titel ? titel_markieren(w) : dateiname_markieren(w);
    (treffer ? gefunden_ : nichtgefunden_).push_back(std::move(w));
    return treffer;
}

// Returns the message to show, or nothing when the file name is set and the file exists.
std::optional<std::string> eingabedatei_pruefen(const std::string &datei) {
    if (pf::trim(datei).empty())
        return std::string(text_eingabedatei_waehlen);
    if (!pf::file_exists(datei))
        return std::string(text_eingabedatei_existiert);
    return std::nullopt;
}

// `zeilen` counts every line of the file, blank ones included. `gefunden` is the number of values
// with at least one hit, while `markiert` counts markings and can be larger. On a read error,
// `fehler` is set and nothing is returned.
std::optional<Markierungslauf> markierungsimport(const std::string &datei, const Zeilenleser &leser,
                                                 const Markieroptionen &optionen, search::TErgebnisliste &liste,
                                                 std::string &fehler, const Fortschritt &fortschritt) {
    const auto zeilen = ansi_zeilen(datei, fehler);
    if (!zeilen)
        return std::nullopt;
    TListenmarkierer markierer(liste, optionen);
    Markierungslauf lauf;
    for (const std::string &zeile : *zeilen) {
        if (++lauf.zeilen % 6 == 0 && fortschritt)
            fortschritt(fortschrittstext(lauf.zeilen));
        if (pf::trim(zeile).empty())
            continue;
        const std::string wert = zeileauswerten(zeile, leser);
        if (!wert.empty())
            markierer.eintragmarkieren(wert);
    }
    lauf.gefundenliste = markierer.gefunden();
    lauf.nichtgefundenliste = markierer.nichtgefunden();
    lauf.gefunden = static_cast<std::int64_t>(lauf.gefundenliste.size());
    lauf.markiert = markierer.markiert();
    return lauf;
}

// With 3 found, 10 lines and 4 marked, the text is "Es wurden 3 / 10 Dateien gefunden, 4 Einträge
// temporär im Suchergebnis markiert!".
std::string markierungsmeldung(const Markierungslauf &lauf) {
    return "Es wurden " + std::to_string(lauf.gefunden) + " / " + std::to_string(lauf.zeilen) + " Dateien gefunden, " +
           std::to_string(lauf.markiert) + " Einträge temporär im Suchergebnis markiert!";
}

// Lines end in CRLF, and each heading is underlined with 41 "=" characters.
std::string markierungsbericht_text(const std::vector<std::string> &gefunden,
                                    const std::vector<std::string> &nichtgefunden) {
    const std::string strich(41, '=');
    std::string out = "gefunden im aktuellen Suchergebnis:\r\n" + strich + "\r\n\r\n";
    for (const std::string &w : gefunden)
        out += w + "\r\n";
    out += "nicht gefunden im aktuellen Suchergebnis:\r\n" + strich + "\r\n\r\n";
    for (const std::string &w : nichtgefunden)
        out += w + "\r\n";
    return out;
}

// Writes the report to "markierungsimport.txt" in the data folder through write_file_atomic and
// returns its path; on failure, `fehler` holds the reason from that call.
std::optional<std::string> markierungsbericht(const std::string &datenpfad, const Markierungslauf &lauf,
                                              std::string &fehler) {
    const std::string pfad = pf::path_join(datenpfad, "markierungsimport.txt");
    if (!pf::write_file_atomic(pfad, markierungsbericht_text(lauf.gefundenliste, lauf.nichtgefundenliste), &fehler))
        return std::nullopt;
    return pfad;
}

} // namespace kk::playlists
