// Handing result rows and files to the configured external players: play, add to the player's list, pre-listen;
// the missing-file and missing-medium messages with the offer to remove the entry from the index; play statistics
// in the index row and the play log; files of web indexes and their download folder.
//
// Players are started with an argument vector, never through a shell: the player's path, then the configured
// parameter text split into arguments by shell-like quoting (no expansion), then the file as one argument of its
// own. A parameter text that does not end with a blank is joined to the file: its last word and the path become
// one argument, which is what a player on the original platform saw for `/ADD"C:\a.mp3"`. A relative path is
// handed over as "./" + path, so that neither a leading "-" (an option) nor a leading "scheme:" (a link, for
// xdg-open) can change what the path means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kk::ui {
class Dialogs;
}
namespace kk::app {
struct Konfig;
}
namespace kk::db {
class TDbDynGrid;
}
namespace kk::search {
class TErgebnisliste;
}

namespace kk::player {

// The program's texts.
inline constexpr const char *text_player_fehlt =
    "Der Player wurde nicht richtig konfiguriert oder konnte nicht gefunden werden. Bitte prüfen Sie die "
    "Konfiguration!";
inline constexpr const char *text_preplayer_fehlt =
    "Der Pre-Player wurde nicht richtig konfiguriert oder konnte nicht gefunden werden. Bitte prüfen Sie die "
    "Konfiguration!";
inline constexpr const char *text_entfernen_frage = "Wollen Sie diesen Eintrag aus dem Index entfernen?";
inline constexpr const char *text_entfernen_fehler = "Fehler beim Entfernen des Eintrags aus dem Index";
inline constexpr const char *text_statistik_fehler = "Fehler in Log/Statistikfunktion:";
inline constexpr const char *text_hinzufuegen_fehler = "Fehler beim Hinzufügen zur Playliste!";
inline constexpr const char *text_link_fehler = "Fehler bei umkodierung des Links!";

// Subfields of index column 3 that the statistics write.
inline constexpr int subfeld_zuletzt_gespielt = 15;
inline constexpr int subfeld_abspielzaehler = 16;

// How programs and documents are started. The defaults hand the program and its arguments, or "xdg-open" and the
// document, to app::starten (so app::set_starter_for_tests records them too); tests may put recorders in here. Results
// are not reported to the user: a player that fails to start is not an error of ours.
struct Shell {
    std::function<bool(const std::string &programm, const std::vector<std::string> &argumente)> programm_starten;
    // Opens a document or a link with the desktop's default program.
    std::function<bool(const std::string &dokument)> dokument_oeffnen;
};
Shell standard_shell();

// The argument vector after the player's path for `parameter` and `datei` (see the top of this file).
std::vector<std::string> player_argumente(const std::string &parameter, const std::string &datei);
// `datei` as it may be handed to another program: a relative path gets "./" in front.
std::string als_argument(const std::string &datei);

// The link percent-encoded for the browser: "&", "*", "=", "_", "-" to ":", "?" to "Z" and "a" to "z" stay,
// every other character becomes "%XX" of its code (a character above U+00FF: "%XX" of each of its UTF-8 bytes).
// Never fails on valid or invalid UTF-8; `dialogs` gets "Fehler bei umkodierung des Links!" should it ever throw.
std::string linkkodieren(const std::string &link, ui::Dialogs *dialogs = nullptr);

// True when `datei` can be played now: an ordinary path (trimmed), or an "ftp://" / "http://" link (any letter
// case) whose file lies in `downloadverzeichnis` already — then `datei` becomes that local path. Otherwise the
// encoded link is opened in the browser (the download), and the result is false. Only http, https and ftp links
// ever reach the browser; "https://…" counts as an ordinary path here (so it meets the missing-file message).
bool dateibereitstellen(std::string &datei, const std::string &downloadverzeichnis,
                        const Shell &shell = standard_shell());

// Decimal row number of the first index row whose column 1 equals `datei` exactly; empty when there is none.
std::string indexzeilesuchen(db::TDbDynGrid &db, const std::string &datei);

// What the hand-over and the statistics need. TPlayerstarter holds one; the playlist can use it too.
struct Playerumgebung {
    Playerumgebung(db::TDbDynGrid &db_, app::Konfig &konfig_, ui::Dialogs &dialogs_, std::string programmversion_)
        : db(db_), konfig(konfig_), dialogs(dialogs_), programmversion(std::move(programmversion_)) {}

    db::TDbDynGrid &db;
    app::Konfig &konfig;
    ui::Dialogs &dialogs;
    std::string programmversion;
    Shell shell = standard_shell();
    // The result list whose entries the removal offer removes (its display searches again and selects the row
    // after a removal); null: no offer.
    search::TErgebnisliste *liste = nullptr;
    // Counts removals from the index (so a batch knows that the result rows changed under it).
    std::int64_t entfernungen = 0;
    // Told the display text of every file handed to the player to be played (not added or pre-listened).
    std::function<void(const std::string &anzeigetext)> gespielt;
};

// Counts a play: subfield 15 of index column 3 = now, subfield 16 = count + 1, in the row `zeilenref` (decimal
// text; empty: found by `indexzeilesuchen`), then one line in the play log when "Log" is on. Failures are shown
// as "Fehler in Log/Statistikfunktion: " + reason; the play goes on.
void logstatistik(Playerumgebung &u, const std::string &anzeigetext, const std::string &datei, std::string zeilenref);

// Hands `datei` to `player` (a path; empty: the desktop's default program) with `parameter`. A CUE sheet is
// handed over as its image file. A missing file asks for the medium named by `indexname`; when it stays missing
// and `zeile` >= 0 is a result row, offers to remove that row's entry from the index.
void playerstarten(Playerumgebung &u, const std::string &player, const std::string &parameter, std::string datei,
                   const std::string &indexname, std::int64_t zeile);

// The player for playing `datei`: empty (the desktop's default program) with "STANDARDPLAYER", the video player for
// a video file when "VIDEOPLAYERGETRENNT", else "MP3PLAYER".
std::string player_fuer(const app::Konfig &k, const std::string &datei);

// Pre-listens with the pre-listen player ("MP3PLAYERPRE").
void vorhoeren(Playerumgebung &u, const std::string &datei, const std::string &indexname, std::int64_t zeile);

// The player commands of the main window. The window owns one, fills the hooks and calls the handlers; it stops
// the additional-information thread before each handler, as for every command that may change the index.
class TPlayerstarter {
public:
    TPlayerstarter(search::TErgebnisliste &liste, app::Konfig &konfig, ui::Dialogs &dialogs,
                   std::string programmversion);

    // The current row, the wait panel and repeating the search come from the result list's display.
    // --- Hooks of the user playlist window (optional) ---
    // Visible?, and append a file with its two texts. Default: not visible.
    std::function<bool()> playlist_sichtbar;
    std::function<void(const std::string &datei, const std::string &inf, const std::string &inf2)> playlist_addfile;
    // Waits between the files of a batch add. Default: sleeps.
    std::function<void(int ms)> pause_ms;

    // --- Handlers ---
    // Plays result row `playrow` (double click / Enter / "Abspielen", the previous and next buttons).
    void Abspielen(std::int64_t playrow);
    // Adds the current row: to the playlist window when it is visible, else to "MP3PLAYER" with the add parameter.
    void zu_playlist();
    // Keys "<" and ">": the current row to "MP3PLAYER" with the add parameter; no statistics.
    void mit_addparameter();
    // Adds all marked rows, or all shown rows.
    void alle_zu_playlist(bool alle_gezeigten);
    // Pre-listens to the current row (key "-").
    void vorhoeren_zeile();

    // The same steps for files that do not come from the result list (the playlist: `indexname` "Playliste", no
    // row).
    void playerstarten(const std::string &player, const std::string &parameter, const std::string &datei,
                       const std::string &indexname, std::int64_t zeile);
    void vorhoeren(const std::string &datei, const std::string &indexname, std::int64_t zeile);

    Playerumgebung &umgebung() { return umgebung_; }

private:
    // False (after the message) when row `zeile`'s column 0 is empty.
    // The checks every row command starts with: a result row, its adapted path and index name, the file reachable
    // now. False when the command ends here (a message has been shown or a download started).
    bool zeile_bereitstellen(std::int64_t zeile, std::string &datei, std::string &indexname);
    std::int64_t zeile_jetzt();

    search::TErgebnisliste &liste_;
    Playerumgebung umgebung_;
};

} // namespace kk::player
