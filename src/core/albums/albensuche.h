// The album explorer's logic: the album search over the open index in four modes, its history, the
// album list "Albenexplorer_ERG" and the data of the list's commands. Qt-free; the windows (TAlbenExplorer,
// Talbflow) sit on top of it.
//
// The search does not scan the index row by row: per open index it keeps an album table (`Albentabelle`) that holds,
// for every row, its tag album and folder album as ids into a table of distinct names (stored text and upper-cased
// text), made once and remade when column 1 or 3 of the database has changed (change_stamp), and for mode "a" the
// upper-cased display names in one block (made on first use, remade when column 0 has changed). A
// search upper-cases the word once, tests every distinct name once, counts the rows per matching name and orders
// the matches by a rank precomputed per name. The result equals the plain row-by-row algorithm (see
// `albensuche_referenz`, kept for the tests and the benchmark), with these rules fixed:
//  - names are compared by UTF-16 code units; equal names are one album;
//  - the index row of an album row (column 2) is the smallest row number of the album (a stable sort's first row);
//  - a row whose album name is empty is never listed, in mode "a" too; a removed row is never listed.
//
// The additional-information thread may rewrite index rows: the search must not run while it reads. The core
// does not know the thread; the caller sets `lesepause` (the session: a ThreadPause with "Thread 01:21
// stoppen"), which the search calls just before it reads the index and releases on every way out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "db/dyngrid.h"

namespace kk::db {
class TDbDynGrid;
}
namespace kk::indexing {
class Indexbestand;
}
namespace kk::search {
class TErgebnisliste;
class TIndexanpassung;
} // namespace kk::search
namespace kk::ui {
class Dialogs;
class Display;
} // namespace kk::ui

namespace kk::albums {

// --- Texts -------------------------------------------------------------------------------------------------
inline constexpr const char *kein_index_text = "Kein Index geladen!";
inline constexpr const char *kein_cover_text = "Im Ordner %s liegt kein Cover!"; // %s: the file's folder
inline constexpr const char *stoebern_frage =
    "Sie haben noch keine Alben zum Durchblättern in der Liste, wollen Sie alle laden?";
inline constexpr const char *stoebern_leer_text = "Keine Alben in der Liste, bitte führen Sie die Suche manuell aus!";
inline constexpr const char *stoebern_log = "ALB Flow gestartet";
inline constexpr const char *formclose_log = "Formclose Albenexplorer";
inline constexpr const char *fenster_titel = "Albenexplorer";
inline constexpr const char *alle_hint = "alle Alben anzeigen (kann je nach Rechnerleistung etwas Zeit benötigen)";
inline constexpr const char *liste_hint =
    "Suchergebniss der Albensuche mit Anzahl der Suchtreffer. Doppelklick zum Anzeigen der zugehörigen Titel, "
    "rechte Maustaste für mehr Optionen";
inline constexpr const char *menue_zeigen = "Dateien dieses Albums zeigen";
inline constexpr const char *menue_playliste = "Dateien dieses Albums zur Playliste hinzufügen";
inline constexpr const char *menue_verzeichnis = "Verzeichnis im Explorer öffnen";
inline constexpr const char *menue_cover = "Cover anzeigen";
inline constexpr const char *grid_name = "Albenexplorer_ERG";

// The four search modes ("Suchalbum"), in the order the explorer lists its radio buttons.
struct Albenmodus {
    char buchstabe;        // 't', 'v', 'l', 'a'
    const char *knopf;     // rbTagAlbum, rbPath, rbAll, rbTagTitelArtist
    const char *caption;   // "Album", "Verzeichnis", "alle", "Titel/Artist"
    const char *hint;      // the radio button's hint
    const char *klick_log; // the action-log line of a click on it
};
const std::vector<Albenmodus> &albenmodi();
// The mode of the settings: the first character of "Suchalbum" when it is one of the four letters, else 't'.
char albsuchmodus(const app::Konfig &k);

// The count label: "=> " + n + " Alben " (trailing blank); "=> 0 Alben" for none.
std::string anzahl_text(std::int64_t alben);

// One row of the album list.
struct Albumzeile {
    std::string name;             // column 0: the album name as stored (trimmed)
    std::int64_t anzahl = 0;      // column 1: number of files
    std::int64_t indexzeile = -1; // column 2: the smallest index row number of the album
    friend bool operator==(const Albumzeile &, const Albumzeile &) = default;
};

// Orders two UTF-8 texts as their UTF-16 code units compare (<0, 0, >0). Equals byte order except that
// characters above U+FFFF sort before U+E000…U+FFFF.
int utf16_vergleich(std::string_view a, std::string_view b);

// grossbuchstaben as the table computes it, eight bytes at a time (the same result for any bytes).
std::string grossbuchstaben_schnell(std::string_view text);

// The plain algorithm, row by row over the open database: fold and test every row, stable sort of the
// working list, grouping (the test reference and the benchmark's floor):
// `suchwort` is the raw input text (upper-cased here, not trimmed). Rows removed from the index are skipped.
std::vector<Albumzeile> albensuche_referenz(db::TDbDynGrid &db, char modus, std::string_view suchwort);

// --- The album table of one open index ----------------------------------------------------------------------
class Albentabelle {
public:
    Albentabelle();
    ~Albentabelle();
    Albentabelle(Albentabelle &&) noexcept;
    Albentabelle &operator=(Albentabelle &&) noexcept;

    // True when the table was made from the database as it is now: the albums from columns 1 and 3 and, for mode
    // "a", the display names from column 0 (same texts, same shape; see TDbDynGridBase::change_stamp).
    bool aktuell(const db::TDbDynGrid &db, char modus = 't') const;
    // Brings the table up to date with the open database for a mode: the albums (tag and folder album per row,
    // distinct names, their order) are remade when column 1 or 3 or the shape changed; the upper-cased display
    // names, which only mode "a" reads, are made on its first use and remade when column 0 changed. A cell not in
    // memory is read from its file.
    void aktualisieren(db::TDbDynGrid &db, char modus = 'a');
    // Gives the memory back (made again by the next search).
    void freigeben();

    // The albums for a mode and an input text (upper-cased here, not trimmed), sorted; the same as
    // albensuche_referenz on the database the table was made from (for mode "a" after aktualisieren with "a";
    // without the display names it finds nothing). `schritt` (may be empty) is called now and then
    // for a busy animation.
    std::vector<Albumzeile> suchen(char modus, std::string_view suchwort,
                                   const std::function<void()> &schritt = {}) const;
    // The same, straight into a list grid (3 columns; one empty row when there is no album); returns the number of
    // albums, and in `treffer` (may be null) the number of matching index rows (the row-by-row search's working rows).
    std::int64_t suchen_in(db::TdynGrid &grid, char modus, std::string_view suchwort,
                           const std::function<void()> &schritt = {}, std::int64_t *treffer = nullptr) const;

    std::int64_t zeilen() const; // index rows in the table
    std::int64_t namen() const;  // distinct album names (tag and folder)

    struct Daten;

private:
    std::unique_ptr<Daten> d_;
};

// --- The album search with its list ---------------------------------------------------------------------------
class TAlbensuche {
public:
    // The database is `bestand.db()`; the busy animation is `ergebnisliste.display()` (the main window's
    // please-wait panel). `konfig` holds the mode ("Suchalbum"), the history (FSuchbegriffListeAlb), the index
    // choice (SUCHEINALLENLISTEN), "coveroptdatei" and "DOWNLOADDIR".
    TAlbensuche(indexing::Indexbestand &bestand, search::TErgebnisliste &ergebnisliste, app::Konfig &konfig,
                search::TIndexanpassung &anpassung, ui::Dialogs &dialogs);
    ~TAlbensuche();
    TAlbensuche(const TAlbensuche &) = delete;
    TAlbensuche &operator=(const TAlbensuche &) = delete;

    // "Albenexplorer_ERG": column 0 album, column 1 count, column 2 (invisible) index row. One empty row when
    // empty. The window binds its view to it.
    db::TdynGrid &grid() { return grid_; }
    const db::TdynGrid &grid() const { return grid_; }

    // The mode letter; setzen writes "Suchalbum" (anything but the four letters is ignored).
    char modus() const;
    void modus_setzen(char m);

    // Called just before a search reads the index; the object it returns is released on every way out (the
    // session sets a ThreadPause of the additional-information thread). May stay empty (tests, CLI).
    std::function<std::shared_ptr<void>()> lesepause;

    // `Albensuche(suchtext)`: history (a text empty after trimming never enters it), lists emptied, an
    // empty text stops (label "=> 0 Alben"); opens the index when none is open (failure: lists emptied, index
    // display reset, warning "Kein Index geladen!"); searches and fills the list. Returns the count label.
    std::string Albensuche(const std::string &suchtext);
    // "Alle": the search with "*" (the window sets its input text to "*").
    std::string alle() { return Albensuche("*"); }
    // The count label as the last search left it.
    const std::string &count_label() const { return count_label_; }

    // The input box's drop-down list: all non-empty history entries, newest first.
    std::vector<std::string> suchbegriffbox_eintraege() const;

    // Drops the album list (lists emptied, label "=> 0 Alben"); e.g. when the index is closed.
    void leeren();
    // Gives back the album table's memory (it is made again by the next search).
    void tabelle_freigeben();

    // --- Data of the list's commands (album row = row of grid()) ---
    // Whether the list holds no album (no rows or one row with empty column 0).
    bool liste_leer() const;
    // Column 0 of an album row; empty for a row outside the list (a command then does nothing).
    std::string albumname(std::int64_t albumzeile) const;
    // The index row of an album row (column 2), or nullopt when that is no number, lies outside the index, or
    // names a removed row (folder and cover commands then do nothing).
    std::optional<std::int64_t> indexzeile(std::int64_t albumzeile) const;
    // The file path of that index row (column 1), passed through the runtime path adaptation.
    std::optional<std::string> dateipfad(std::int64_t albumzeile) const;
    // "Verzeichnis im Explorer öffnen": the folder to open (`dateiverzeichnis` of the path, or "DOWNLOADDIR" for a
    // web index whose folder begins with "HTTP://"), nullopt: nothing to do.
    std::optional<std::string> ordner(std::int64_t albumzeile) const;
    // Opens that folder with the desktop's file manager; false when there was nothing to open or it failed.
    bool ordner_oeffnen(std::int64_t albumzeile) const;
    // "Cover anzeigen": the cover file (`albumcover_suchen` with "coveroptdatei"); when there is none the
    // information "Im Ordner %s liegt kein Cover!" is shown here and nullopt returned; nullopt without a message
    // for an invalid row.
    std::optional<std::string> cover(std::int64_t albumzeile) const;
    // The cover file without a message (empty when none or the row is invalid); for the album flow's tiles.
    std::string coverdatei(std::int64_t albumzeile) const;
    // The main window's search text of `albumwaehlen`: double quote, album name, double quote.
    static std::string albumwaehlen_text(const std::string &albenname) { return "\"" + albenname + "\""; }

    // "Stöbern": when the list is empty asks stoebern_frage; Yes runs `alle_suchen` (the window's "Alle": sets its
    // input to "*" and searches; empty: alle()). Still empty: information stoebern_leer_text. Returns true (after
    // the log line "ALB Flow gestartet") when the flow is to be opened over album rows 0 to grid().rowcount() - 1.
    bool stoebern(const std::function<void()> &alle_suchen = {});

private:
    db::TDbDynGrid &db() const;

    indexing::Indexbestand &bestand_;
    search::TErgebnisliste &ergebnisliste_;
    app::Konfig &konfig_;
    search::TIndexanpassung &anpassung_;
    ui::Dialogs &dialogs_;
    db::TdynGrid grid_;
    Albentabelle tabelle_;
    std::string count_label_;
};

} // namespace kk::albums
