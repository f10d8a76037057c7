// The folder scanner: walks chosen folders breadth-first and collects their media files into a flat list, the
// input of the index build. Excluded folder names (system and recycle-bin folders) are not entered; symbolic
// links are neither followed nor listed; sockets, FIFOs and devices are skipped; folders that cannot be read
// are logged and the walk goes on.
//
// The scanner is also the logic of a small window ("Lese Verzeichnisse"): its texts are kept here for a front
// end to show, and closing the window (`abbrechenClick`) ends a running walk at its next check.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "db/dyngrid.h"
#include "index/index_list.h"

namespace kk::ui {
class Dialogs;
class EventPump;
} // namespace kk::ui

namespace kk::indexing {

inline constexpr std::size_t ausgeschlossene_ordner_anzahl = 25;

class Tsubdirectory {
public:
    Tsubdirectory(ui::Dialogs &dialogs, ui::EventPump &pump);

    void Leseverzeichnis(const std::string &verz, const std::string &scanextfilter, bool unterverz,
                         bool leereverzentfernen, bool debugaktiv);
    void clear();
    void abbrechenClick();
    ui::Dialogs &dialogs() { return dialogs_; }

    // The files found by the last walk, and the folder queue.
    std::vector<std::string> sd_dateien;
    std::vector<std::string> sd_verzeichnisse;
    // Folder names that are never entered (after the environment variables were put in).
    const std::array<std::string, ausgeschlossene_ordner_anzahl> &ausgeschlossen() const { return ausgeschlossen_; }

    // The window's state.
    bool sichtbar = false;
    std::string caption;
    std::string aktuellesverzeichnis;
    std::string statuslabel;
    std::string p_status;
    std::string button;
    std::vector<std::string> Log;
    // Called whenever the shown state changed (a front end repaints).
    std::function<void()> on_change;

private:
    void ordner_lesen(const std::string &ordner, const std::string &filter, bool unterverz, bool debugaktiv);
    void pumpen();
    void geaendert() {
        if (on_change)
            on_change();
    }

    ui::Dialogs &dialogs_;
    ui::EventPump &pump_;
    std::array<std::string, ausgeschlossene_ordner_anzahl> ausgeschlossen_;
    int spinner_ = 0;
};

// The folder list the index creation window edits.
class Verzliste {
public:
    Rverzliste verzliste_holen() const { return liste_; }
    // A folder counts as listed whatever its trailing separator.
    bool verz_vorhanden(const std::string &pfad) const;
    // Adds the folder unless it is listed already; false when it was.
    bool verz_hinzufuegen(const std::string &pfad, bool unterverz, bool audio, bool video);
    void verzliste_leeren() { liste_.clear(); }
    // Takes the list over; a folder listed twice is kept once (its first entry).
    void verzliste_setzen(const Rverzliste &liste);
    const Rverzliste &liste() const { return liste_; }

private:
    Rverzliste liste_;
};

// The extension filter for a folder entry: audio and/or video lists, plus CUE sheets when asked.
std::string scanfilter(bool audio, bool video, bool cue);

// Scans one folder entry and appends its files to `zielliste` (one column, one path per row); a file the list
// holds already (a folder given twice, or a folder inside another one given with subfolders) is not appended again.
bool verz_einlesen(Tsubdirectory &scanner, db::TdynGrid &zielliste, const std::string &verz, bool unterverz, bool cue,
                   bool video, bool audio);
void verzliste_einlesen(Tsubdirectory &scanner, db::TdynGrid &zielliste, bool cue, const Rverzliste &liste);
// Empties the file list to one empty row.
void dateiliste_leeren(db::TdynGrid &liste);
// The number of files in the list (a single empty row counts as none).
std::int64_t dateiliste_anzahl(const db::TdynGrid &liste);

} // namespace kk::indexing
