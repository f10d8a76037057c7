// Lists written by other software (plain or column-based text, CSV, tab-separated spreadsheet output, the .LST and
// .GRP lists of DJ software) read in two ways: as the user playlist's new content, or as marks on the rows of the
// current search result that the list names.
//
// One rule takes the value out of a line (`zeileauswerten`): the whole line, a cut between two marker characters,
// or one or two columns split at a separator with an optional quote character. Positions count characters, not
// bytes. The importers read the whole file first and hand back what they found, so a list that cannot be read
// leaves the playlist as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "playlists/m3u.h"

namespace kk::search {
class TErgebnisliste;
}

namespace kk::playlists {

// How a value is taken out of a line (the controls of both import windows).
struct Zeilenleser {
    bool spalten = false;        // false: "ganze Zeilen lesen"; true: "die Datei ist Spaltenbasierend"
    bool ausschnitt = false;     // "Ausschnitt " (whole lines only)
    std::string von, bis;        // markers of the cut; only the first character counts, empty = line start / end
    std::string trenner = "TAB"; // "TAB" in any letter case is the tab, otherwise the first character
    std::string tz;              // quote character ("Texterkennungszeichen"), empty = none
    int spalte1 = 1;             // columns counted from 1; 0 takes none
    int spalte2 = 0;
    friend bool operator==(const Zeilenleser &, const Zeilenleser &) = default;
};

// The value of one line: trimmed, valid UTF-8 (bytes that are not UTF-8 are read as Windows-1252).
std::string zeileauswerten(std::string_view zeile, const Zeilenleser &leser);

// ---- Presets ----

// The five preset buttons of both windows.
enum class Preset { Datenexportdatei, ExcelTab, BpmLst, Csv, BpmGrp };

// The settings of a playlist-import preset, applied to `bisher` (what the preset does not set stays).
Zeilenleser importpreset(Preset p, Zeilenleser bisher = {});

// How the marking import finds a list value among the result rows.
enum class Identifikation { DateinameWieInDatei, DateinameOhnePfad, TitelUndArtist };
const char *identifikationsname(Identifikation i); // the radio button's caption

struct Markierungspreset {
    Zeilenleser leser;
    Identifikation identifikation;
};
// A marking-import preset; `titel_und_artist` is the answer to text_preset_frage (Yes = by title and artist).
Markierungspreset markierungspreset(Preset p, bool titel_und_artist, Zeilenleser bisher = {});

// The question a marking preset button asks first (Yes/No).
inline constexpr const char *text_preset_frage =
    "Dateien markieren aus Dateiliste - Voreinstellung:\r\n"
    "\r\n"
    "Wollen Sie die Dateien der Liste über Titel und Artist im Suchergebnis zu identifizieren?\r\n"
    "Wählen Sie Nein, wenn Sie die Dateien über die Dateinamen im Suchergebnis identifizieren.\r\n"
    "(funktioniert nur wenn die Datei- und Pfadangaben in der Liste mit Ihrem System übereinstimmen)";

// The preset a list file's extension suggests: ".LST", ".GRP", ".CSV", and ".TXT" for tab-separated text.
std::optional<Preset> dateityperkennenpreset(std::string_view datei);

// Names for the command line: datenexport, excel, lst, grp, csv (any letter case).
std::optional<Preset> preset_aus_name(std::string_view name);
const char *presetname(Preset p);

// ---- Playlist import ----

// Reports the caption of the start button while a list is read ("verarbeite...(6)", every sixth line).
using Fortschritt = std::function<void(const std::string &beschriftung)>;
std::string fortschrittstext(std::int64_t zeile);

inline constexpr const char *text_fehler_einlesen = "Beim Einlesen ist ein Fehler passiert:";
// text_fehler_einlesen + " " + message + "!"
std::string einlesefehler(std::string_view meldung);

// "Universal (Ansi)": every line (valid UTF-8 as UTF-8, else Windows-1252; any line end) through zeileauswerten;
// a value that does not begin with "#" or "[" is a file to add. nullopt with the warning text when the file
// cannot be read.
// Lines left out (too long, holding NUL) are counted in *hinweise (see playlists/m3u.h).
std::optional<std::vector<std::string>> import_ansi(const std::string &datei, const Zeilenleser &leser,
                                                    std::string &fehler, const Fortschritt &fortschritt = {},
                                                    Lesehinweise *hinweise = nullptr);

// "Universal (UTF8)": the settings of its tab.
struct Utf8Importoptionen {
    bool c1_Replace = false; // "Pfad ersetzen"
    std::string c1_replacefrom;
    std::string c1_replaceto;
    bool c1_ConvertLinux = false;
    friend bool operator==(const Utf8Importoptionen &, const Utf8Importoptionen &) = default;
};
// The "Squeezebox" preset; the window then shows text_squeezebox_hinweis.
Utf8Importoptionen squeezebox_preset();

// The path one line of a UTF-8 list stands for, or nullopt for a line that names none. `ordner` is the folder of
// the list file. After the replacement, the Linux option gives a drive or UNC path "\" for every "/"; absolute
// paths stay as they are, a line beginning with a single "\" or with a letter is taken in the list's folder.
std::optional<std::string> utf8_zeile_pfad(std::string_view zeile, const Utf8Importoptionen &optionen,
                                           std::string_view ordner);
// Reads the list with the program's UTF-8 text reader (a file without byte-order mark is refused with its
// message). nullopt with the message when it cannot be read.
std::optional<std::vector<std::string>> import_utf8(const std::string &datei, const Utf8Importoptionen &optionen,
                                                    std::string &fehler, Lesehinweise *hinweise = nullptr);

// ---- Marking the search result ----

struct Markieroptionen {
    Identifikation identifikation = Identifikation::DateinameWieInDatei;
    bool c_nurjeeine = true;          // at most one row per list value
    bool c_pruefenobexistiert = true; // "Titel und Artist" marks only files that exist
};

// Marks result rows for list values. It reads every row's path (file-name identification) or shown text ("Titel
// und Artist") once, when first needed, and keeps an index over them, so a value reaches its candidate rows without
// visiting the others; the outcome is that of visiting the rows from the last to the first. Build one per run: the
// result list must not change while it lives.
class TListenmarkierer {
public:
    TListenmarkierer(search::TErgebnisliste &liste, Markieroptionen optionen);
    ~TListenmarkierer();
    TListenmarkierer(const TListenmarkierer &) = delete;
    TListenmarkierer &operator=(const TListenmarkierer &) = delete;

    // Marks the rows that match one list value and records it as found or not found. False when nothing matched
    // (also for a value that is empty once prepared, which is not recorded).
    bool eintragmarkieren(std::string_view wert);

    // The value as it is compared (and recorded): upper-cased, for "Dateiname (ggf. Pfadangabe ignorieren)" only
    // the file name, for "Titel und Artist" every character but digits and letters a blank.
    std::string wert_vorbereiten(std::string_view wert) const;

    const std::vector<std::string> &gefunden() const { return gefunden_; }
    const std::vector<std::string> &nichtgefunden() const { return nichtgefunden_; }
    std::int64_t markiert() const { return markiert_; } // every hit, also on a row marked before

private:
    struct Trigrammindex;
    void pfade_lesen();
    void texte_lesen();
    void markieren(std::int64_t zeile);
    bool dateiname_markieren(const std::string &wert);
    bool titel_markieren(const std::string &wert);

    search::TErgebnisliste &liste_;
    Markieroptionen optionen_;
    std::int64_t zeilen_ = 0;
    // Per row: the upper-cased trimmed path or shown text.
    std::vector<std::string> texte_;
    bool gelesen_ = false;
    // File-name identification: rows by the upper-cased last part of their path, ascending.
    std::unordered_map<std::string_view, std::vector<std::int64_t>> nach_name_;
    std::unique_ptr<Trigrammindex> trigramme_;
    std::vector<std::string> gefunden_, nichtgefunden_;
    std::int64_t markiert_ = 0;
};

inline constexpr const char *text_eingabedatei_waehlen = "Bitte Eingabedatei auswählen!";
inline constexpr const char *text_eingabedatei_existiert = "Bitte existierende Eingabedatei auswählen!";
inline constexpr const char *text_liste_ablegen =
    "Wollen Sie die Liste der gefundenen und nicht gefundenen Titel ablegen?";
inline constexpr const char *text_gespeichert_als = "Gespeichert als";

// The information to show before a run, or nullopt when the list file can be read.
std::optional<std::string> eingabedatei_pruefen(const std::string &datei);

struct Markierungslauf {
    std::int64_t gefunden = 0; // list values found
    std::int64_t zeilen = 0;   // lines read
    std::int64_t markiert = 0; // rows marked
    std::vector<std::string> gefundenliste, nichtgefundenliste;
};
// The whole run from a list file: every line (read as for import_ansi) through zeileauswerten and
// eintragmarkieren. nullopt with the warning text when the file cannot be read; then nothing is marked.
std::optional<Markierungslauf> markierungsimport(const std::string &datei, const Zeilenleser &leser,
                                                 const Markieroptionen &optionen, search::TErgebnisliste &liste,
                                                 std::string &fehler, const Fortschritt &fortschritt = {});
// "Es wurden %d / %d Dateien gefunden, %d Einträge temporär im Suchergebnis markiert!"
std::string markierungsmeldung(const Markierungslauf &lauf);

// The report of found and not-found values, CR LF line ends.
std::string markierungsbericht_text(const std::vector<std::string> &gefunden,
                                    const std::vector<std::string> &nichtgefunden);
// Writes the report as <datenpfad>/markierungsimport.txt in UTF-8 (the old one replaced only by a complete new
// one); the path, or nullopt with the reason.
std::optional<std::string> markierungsbericht(const std::string &datenpfad, const Markierungslauf &lauf,
                                              std::string &fehler);

} // namespace kk::playlists
