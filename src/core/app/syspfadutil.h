// Where the program keeps its data and where it finds installed programs, plus small folder services.
// Paths the program composes use "/" as separator.
#pragma once

#include <cstdint>
#include <string>

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

// The per-user base folder: $APPDATA when set, else $XDG_DATA_HOME (default ~/.local/share). Without trailing
// separator; empty when it names no existing folder.
std::string appdata_pfad();
// The all-users base folder: $ALLUSERSPROFILE when set, else /var/lib. Same form.
std::string allusersprofile_pfad();
// Folder where programs are installed ("/usr/bin").
std::string programme_pfad();
// Folder of the running program file, without trailing separator.
std::string programmpfad();
// True when the program runs from an app-package folder (a path containing "WindowsApps").
bool ist_uwp_installation();
bool ist_uwp_pfad(const std::string &pfad);

// True when the folder exists and a test file "schreibtest.debug" can be written there; the file is removed again.
bool schreibtest(const std::string &verzeichnis);
// Creates the folder with all missing parents; true when it exists afterwards. False for an empty text.
bool verzeichnis_anlegen(const std::string &verzeichnis);

// The data folder for `name`: an existing writable folder under the per-user base, then under the all-users base
// (+ "/Anwendungsdaten"); when none exists and `anlegen` is true, the first candidate whose base is writable is
// created. Empty when none is usable.
std::string datenpfad_ermitteln(const std::string &name, bool anlegen, kk::ui::Dialogs &dialogs);

// Copies every file of folder `quelle` into folder `ziel`; existing targets are kept, failures are skipped.
void dateien_kopieren(const std::string &quelle, const std::string &ziel);
// Size in bytes; -1 when it cannot be determined.
std::int64_t dateigroesse(const std::string &datei);

// The folder dialog. `pfad` is replaced by the remembered folder, the dialog starts there (when it still
// exists); on OK `pfad` is the chosen folder with trailing "/", it is remembered and the result is true; on cancel
// `pfad` is empty and the result false. A chosen text that names no folder is rejected and the dialog asked again.
bool verzeichnis_waehlen(std::string &pfad, kk::ui::Dialogs &dialogs);
// The remembered folder of the folder dialog (empty at start).
std::string gemerktes_verzeichnis();
void gemerktes_verzeichnis_loeschen();

} // namespace kk::app
