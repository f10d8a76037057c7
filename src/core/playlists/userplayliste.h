// The user playlist: one list of media files the user assembles from hits, drops and playlist files, shown in its
// own window under the main window. As a playlist its entries stay after playing; as a wait list an entry leaves
// the list once it has been handed to the player. It lives across runs in <data folder>/UserPlaylists/Default.m3u.
//
// The list is a grid of three columns: 0 the display text (two blanks and the title), 1 the second text shown
// beside it, 2 the file's path. An empty list is one row of empty cells. The current row is the view's cursor;
// the highlight row is the entry played last.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "db/dyngrid.h"
#include "db/grid_observer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "playlists/m3u.h"

namespace kk::app {
struct Konfig;
}
namespace kk::indexing {
class Indexbestand;
}
namespace kk::search {
class TIndexanpassung;
}
namespace kk::player {
struct Playerumgebung;
}
namespace kk::ui {
class Dialogs;
class StatusLog;
class EventPump;
} // namespace kk::ui

namespace kk::playlists {

inline constexpr const char *text_keine_datei = "Keine Datei gewählt/in Liste!";
inline constexpr const char *text_datei_fehlt = "Datei %s existiert nicht!";
inline constexpr const char *text_playliste_fehlt = "Playlistendatei existiert nicht!";
inline constexpr const char *text_nicht_geladen = "Playliste wurde nicht geladen!";
inline constexpr const char *text_nicht_gespeichert = "Playliste wurde nicht gespeichert!";
inline constexpr const char *text_alle_entfernen = "Wollen Sie wirklich alle Dateien aus der Playliste entfernen?";
inline constexpr const char *text_loeschen_frage = "Wollen Sie die Playliste %s löschen?";
inline constexpr const char *text_loeschen_fehler = "Fehler beim Löschen der Playliste!";
inline constexpr const char *text_keine_treffer = "Keine (weiteren) Treffer!";
inline constexpr const char *text_zwischenablage_frage =
    "Wollen Sie alle Dateien der Playliste in die Zwischenablage einfügen? (sonst wird nur die aktuell markierte "
    "kopiert)";
inline constexpr const char *text_nicht_gefunden = "Datei '%s' nicht gefunden!";
inline constexpr const char *playliste_filter = "Playliste (*.m3u)|*.m3u";
// Another process (the desktop program) holds the default list.
inline constexpr const char *text_playliste_gehalten =
    "Die Playliste wird gerade vom Programmfenster benutzt und kann jetzt nicht geändert werden (das Fenster "
    "speichert beim Beenden seine eigenen Einträge). Bitte die Playliste im Programm bearbeiten oder das Programm "
    "zuerst beenden.";
inline constexpr const char *text_playliste_neuer =
    "Das Programmfenster hält neuere Einträge als die Datei; sie werden erst beim Beenden des Programms gespeichert.";

// Appending at the end: the row number callers pass as `r`.
inline constexpr std::int64_t ans_ende = std::numeric_limits<std::int32_t>::max();

using platform::mit_wert;

// The outcome of "Playliste überprüfen / reparieren".
struct Pruefergebnis {
    std::int64_t fehlerhaft = 0, korrigiert = 0;
    // The report file when entries stayed broken (empty otherwise).
    std::string bericht;
};

class Tuserplayliste {
public:
    // `datenpfad`: the data folder (with or without trailing "/"); `umgebung`: what plays and counts plays.
    Tuserplayliste(app::Konfig &konfig, ui::Dialogs &dialogs, player::Playerumgebung &umgebung, std::string datenpfad);
    Tuserplayliste(const Tuserplayliste &) = delete;
    Tuserplayliste &operator=(const Tuserplayliste &) = delete;

    db::TdynGrid &grid() { return grid_; }
    const db::TdynGrid &grid() const { return grid_; }

    // The view's cursor (the list's own when no view is bound); -1 when none.
    std::int64_t zeile() const;
    void setzeile(std::int64_t r);
    // Binds a view (its cursor becomes the current row) or, with null, the list's own cursor again.
    void ansicht(db::GridObserver *view);
    std::int64_t highlight() const { return grid_.highlightrow(); }

    bool leer() const;
    // Number of entries: the rows, one less when the last row is empty.
    std::int64_t anzahl() const;
    // The count label under the list: "<n> Dat.".
    std::string zaehltext() const { return std::to_string(anzahl()) + " Dat."; }
    // The entries in order (rows with an empty path included).
    std::vector<M3uEintrag> eintraege() const;

    // 0 playlist, 1 wait list (any other stored value counts as 0).
    bool warteliste() const;

    // --- Filling ---
    // Inserts an entry at row `r` (appends when r is beyond the last row); `setpos` makes it current. A first
    // character "×" (the result list's mark) of `inf` becomes a blank; an empty `inf` is replaced by the file name.
    bool addfile(const std::string &datei, const std::string &inf, const std::string &inf2, std::int64_t r,
                 bool setpos);
    // Many entries at the end in one go (loading, imports).
    void anhaengen(std::vector<M3uEintrag> eintraege);
    // One file with its title from its tags ("artist - title") and its second text from the stream facts.
    void dateihinzufuegen(const std::string &datei, bool setpos);
    // Dropped files in the order given: playlists (".m3u", ".m3u8") are appended, other files added and made
    // current.
    void dateien_ablegen(const std::vector<std::string> &dateien);
    void eintragentfernen(std::int64_t zeile);
    void leeren();
    // "Alle Dateien aus der Playliste entfernen" (asks first).
    void alle_entfernen();

    // --- Files ---
    std::string defaultdatei() const;
    std::string playlistordner() const;
    // Appends the entries of an M3U file (with `leeren` the list is replaced, but only once the file has proved
    // readable). False when the file is missing (with `meldung` the user is told) or no playlist.
    bool playlisteladen(const std::string &datei, bool meldung, bool leeren = false);
    // Writes the list; false when the user declines to overwrite or the file cannot be written (old file kept).
    bool playlistespeichern(const std::string &datei, bool nachfragen);
    void defaultladen();
    bool defaultspeichern();

    // --- One writer at a time ---
    // The desktop program holds the default list while it runs (it saves its own entries at the end): other
    // processes must not change the file meanwhile. Taken by the window; true when this process now holds it.
    bool default_halten();
    struct Halter {
        bool gehalten = false; // another process holds the default list
        bool neuer = false;    // and holds entries the file does not have yet
    };
    // Asked by the command-line program.
    Halter default_gehalten() const;
    // Deletes a playlist file after asking.
    bool playlisteloeschen(const std::string &datei);

    // --- Playing ---
    void abspielen(std::int64_t playrow);
    // The current row becomes the highlight row and plays (double click, Enter, "Absp.").
    void abspielen_aktuell();
    void vorherige();
    void naechste();
    void vorhoeren();

    // --- Reordering by dragging ---
    void ziehen_beginnen();
    void ziehen_beenden() { ziehen_ = false; }
    bool zieht() const { return ziehen_; }
    // The pointer is over row `r` while dragging: the dragged entry swaps with it.
    void ziehen_ueber(std::int64_t r);
    // A double click ends dragging and suppresses the next start.
    void doppelklick();
    // Swaps two rows (the highlight follows its entry).
    void tauschen(std::int64_t a, std::int64_t b);

    // --- Other commands ---
    // F3: asks for a word and moves the cursor to the next entry holding it.
    void upsuche();
    void suchtext_vergessen() { suchtext_.clear(); }
    // Checks every entry's file and repairs missing ones by file name through the index (loaded when needed).
    std::optional<Pruefergebnis> ueberpruefen(indexing::Indexbestand &bestand, search::TIndexanpassung &anpassung,
                                              const std::function<void()> &ergebnislisten_leeren);
    // Copies the listed files into `ziel`, logging into `log`; `abgebrochen` says the user closed the log window.
    void dateien_kopieren(const std::string &ziel, ui::StatusLog &log, const std::function<bool()> &abgebrochen,
                          ui::EventPump &pumpe);
    // The paths of all existing files (the clipboard's "all"), in order.
    std::vector<std::string> vorhandene_dateien() const;
    // Sum of the existing files' sizes in MiB, rounded half to even.
    std::int64_t groesse_mb() const;
    // The current entry's path when the list has a current entry; the user is told otherwise.
    std::optional<std::string> aktuelle_datei();

    // The column widths of the window for grid width `breite`.
    static std::pair<int, int> spaltenbreiten(int breite, int spaltenposition);

    // The tag editor for one file (set by the front end).
    std::function<void(const std::string &datei)> tageditor;

private:
    // Forwards the cursor when no view is bound.
    class Cursor final : public db::GridObserver {
    public:
        void rows_changed(std::int64_t, std::int64_t) override {}
        void row_count_changed(std::int64_t, std::int64_t) override {}
        void reset() override {}
        std::int64_t current_row() const override { return row; }
        void set_current_row(std::int64_t r) override { row = r; }
        std::int64_t row = -1;
    };
    std::string ohne_markierung(std::string inf, const std::string &datei) const;
    // The entry as a dropped file becomes: title from tags, second text from the stream facts.
    M3uEintrag eintrag_aus_datei(const std::string &datei) const;

    app::Konfig &konfig_;
    ui::Dialogs &dialogs_;
    player::Playerumgebung &umgebung_;
    std::string datenpfad_;
    Cursor cursor_;
    db::TdynGrid grid_;
    bool ziehen_ = false, kein_ziehen_ = false;
    std::int64_t gezogen_ = -1;
    std::string suchtext_;
    bool von_vorn_ = false;
    // The default list was there but could not be read: an empty list does not replace it.
    bool default_unlesbar_ = false;
    // The entries changed since the default list was last read or written (told to the holder's lock file).
    void veraendert();
    void gespeichert();
    std::string sperrdatei() const;
    platform::FileHandle sperre_;
    bool ungespeichert_ = false;
};

} // namespace kk::playlists
