// The commands on hits of the result list that are more than a call into the player: deleting one file or all
// marked ones, the folder of a hit, the total playing time and opening a hit with another program. Each runs the
// same protocol: the thread paused for it, the no-result check, a web file made available, the action-log line,
// and after a change to the index the search repeated and the row chosen again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "session/session.h"
#include "ui/dialogs.h"

namespace kk::session {

inline constexpr const char *text_loeschen_frage = "Wollen Sie diese Datei wirklich löschen?";
inline constexpr const char *text_markierte_loeschen_frage = "Wollen Sie alle markierten Dateien wirklich löschen?";
// What deleting does on this desktop: the file goes to the trash where its medium has one.
inline constexpr const char *text_in_papierkorb = "Die Datei wird in den Papierkorb verschoben.";
inline constexpr const char *text_ohne_papierkorb =
    "Dieser Datenträger hat keinen Papierkorb: die Datei wird endgültig gelöscht!";
inline constexpr const char *text_markierte_papierkorb =
    "Die Dateien werden in den Papierkorb verschoben; auf Datenträgern ohne Papierkorb werden sie endgültig "
    "gelöscht.";
inline constexpr const char *text_eintrag_entfernen_fehler = "Fehler beim Entfernen des Eintrags aus dem Index";

// The status window the deletion of marked files writes into: its log, and whether the user has closed it.
class Statusfenster {
public:
    virtual ~Statusfenster() = default;
    virtual ui::StatusLog &log() = 0;
    virtual void zeigen() = 0;
    virtual bool offen() const = 0;
};

class RowCommands {
public:
    explicit RowCommands(Session &session) : s_(session) {}

    // "Datei löschen": the current hit's file and its index entry.
    void datei_loeschen();
    // "Alle markierten Dateien löschen", logged into `fenster`; closing it stops the run.
    void markierte_loeschen(Statusfenster &fenster);
    // The folder "Verzeichnis im Explorer öffnen" opens for the current hit (the download folder for a link);
    // nullopt when there is no hit.
    std::optional<std::string> verzeichnis_ziel();
    void verzeichnis_oeffnen();
    // "Spieldauer ausrechnen".
    void spieldauer_ausrechnen();
    // "Datei mit anderem Programm öffnen": `waehlen` asks for the program (nullopt: cancelled).
    void oeffnen_mit(const std::function<std::optional<std::string>(const std::string &datei)> &waehlen);

private:
    // The current row when it is a hit; otherwise the user is told to search first.
    std::optional<std::int64_t> treffer();
    std::string pfad(std::int64_t zeile);
    // A file of a web index is taken from the download folder (false: the download was started instead).
    bool bereitstellen(std::string &datei);
    // Moves the file to its trash, or deletes it where its medium has none (false when it is still there
    // afterwards: the user was told for `einzeln`, the log says so otherwise).
    bool datei_entfernen(const std::string &datei, bool einzeln, ui::StatusLog *log);
    bool eintrag_entfernen(std::int64_t zeile);
    // Searches again and puts the cursor back on row `zeile` (or the last row).
    void neu_suchen(std::int64_t zeile);

    Session &s_;
};

} // namespace kk::session
