// The index build: turns the build's file list into an index file, either anew or, in the quick update, by
// removing rows of vanished files, refreshing rows whose file time changed by more than an hour, and adding
// files that are not yet indexed.
//
// A quick update never removes the rows of a medium that is not there. A row is kept (and counted as kept) when
//   - its path is of a Windows form (drive or UNC): such a path cannot be reached on this system at all;
//   - it lies in a folder of the index's folder list that does not exist;
//   - its file and the file's folder are missing, and the nearest folder above them that exists is not itself
//     a mount point but is empty (an empty mount folder without its medium) or is one of the places where
//     removable and network media are mounted (/media, /media/<name>, /run/media/<name>, /mnt).
// Rows of files that are gone from a folder that is there are removed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/dyngrid.h"
#include "index/index_list.h"
#include "index/progress.h"
#include "index/scanner.h"
#include "index/vorauslesen.h"
#include "media/mediainfo.h"

namespace kk::ui {
class EventPump;
}

namespace kk::indexing {

// What the per-file work needs: the ignore words for display names and the status of long MPEG scans.
struct Aufbaukontext {
    std::vector<std::string> ignorewoerter;
    media::PcbStatus cb_status;
};

struct Aufbauzaehler {
    std::int64_t entfernt = 0;
    std::int64_t aktualisiert = 0;
    std::int64_t hinzugefuegt = 0;
    std::int64_t behalten = 0;    // rows kept because their folder or medium could not be reached
    std::int64_t uebergangen = 0; // files left out because the index cannot store their names
};

class TIndexerstellung {
public:
    TIndexerstellung(Indexbestand &bestand, Tstatusframe &fortschritt, ui::EventPump &pump);

    bool index_erstellen(const std::string &indexname, bool schnell, const std::vector<std::string> &ignorewoerter,
                         const media::PcbStatus &cb_status);
    // dateizeit: the file's modification time when the caller has just asked for it (saves asking again).
    // offen: the file, when the caller has just opened it (its modification time is then taken from it).
    bool zeile_fuellen(db::dbrowdata &zeile, bool cueauswerten, const Aufbaukontext &kontext,
                       std::optional<std::int64_t> dateizeit = std::nullopt, media::BoundedFile *offen = nullptr);
    void speicher_freigeben();

    // True when a missing file's row must be kept: its folder or medium cannot be reached (see above).
    bool unerreichbar(const std::string &pfad);

    Tsubdirectory scanner;
    db::TdynGrid ie_Dateien;
    Verzliste verzliste_aktuell;
    Aufbauzaehler zaehler; // of the last build

    // Where removable media are mounted (for tests; defaults to /media, /run/media, /mnt).
    std::vector<std::string> medienorte{"/media/", "/run/media/", "/mnt/"};
    std::string mountinfo = "/proc/self/mountinfo";

    // Whether the add pass reads the next files ahead (see index/vorauslesen.h); off only in tests that compare.
    bool vorauslesen = true;
    // Files read ahead by the last build.
    std::int64_t vorausgelesen = 0;
    // Test aid: called on a reader thread after a file was read ahead.
    Vorauslesen::Gelesen nach_vorauslesen_fuer_tests;

private:
    void pruefdurchlauf(const Aufbaukontext &kontext);
    void hinzufuegedurchlauf(const Aufbaukontext &kontext);
    void warten_solange_pausiert();
    // Ends the build when a write to the index file has failed.
    void schreibfehler_pruefen();
    std::string zaehler_text() const;
    bool medium_fehlt(const std::string &ordner);

    Indexbestand &bestand_;
    Tstatusframe &fortschritt_;
    ui::EventPump &pump_;
    std::vector<std::string> fehlende_ordner_;
    std::map<std::string, bool> medium_fehlt_cache_;
    // Paths that have a row after this run (kept, refreshed or added): a path is never written twice.
    std::unordered_set<std::string> geschrieben_;
};

} // namespace kk::indexing
