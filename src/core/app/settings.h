// The settings record and its file "Klangkiste.INI" in the data folder, section KONFIG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ini_file.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

// Count of remembered search terms of the main window and of the album explorer each.
constexpr int suchbegriff_anzahl = 50;
constexpr const char *konfig_sektion = "KONFIG";

// One field per key of section KONFIG, with its default. Paths that depend on the data folder are filled by
// `konfig_vorgaben`.
struct Konfig {
    std::int32_t INSTDATUM = 0;
    std::string PROGVERS;
    std::string userid;
    std::int32_t UCOUNT = 0;
    bool debugstart = false;
    bool sortaufsteigend = true;
    bool ALBENEXPLORER = true;
    bool USERPLAYLISTE = false;
    std::int32_t userplaylistemode = 0;
    std::int32_t userplaylistesavepos = 0;
    std::string indexausnetzwerk;
    bool indexausnetzwerkladen = false;
    bool DOPPELKLICKMP3STARTEN = true;
    std::string STYLENAME = "Windows";
    bool SUCHEEINGABELOESCHEN = false;
    // The four one-character keys hold one character (UTF-8).
    std::string Suchalbum = "t";
    std::string Suchverfahren = "g";
    std::string Suchquelle = "t";
    std::string Suchenach = "a";
    bool SUCHEINALLENLISTEN = false;
    // How the search makes letters equal: "Groß-/Kleinschreibung in allen Sprachen ignorieren", "Akzente
    // ignorieren", "ä = ae, ö = oe, ü = ue, ß = ss".
    bool SUCHEALLESPRACHEN = true;
    bool SUCHEAKZENTE = false;
    bool SUCHEUMLAUTE = false;
    bool Zusatzinfosladen = true;
    std::int32_t AlsEigeneSpalte = 1;
    std::int32_t Spaltenposition = 200;
    std::int32_t stroredabfragepos = 1;
    std::string zinfauswahl = "12HF";
    std::string zinfbreiten;
    bool Log = false;
    std::string Logdatei;
    std::string MP3PLAYER;
    bool STANDARDPLAYER = false;
    std::string VIDEOPLAYER;
    bool VIDEOPLAYERGETRENNT = false;
    // In memory with one blank appended when MP3PLAYERPARAMETERADDSPACE is set.
    std::string MP3PLAYERPARAMETERADD = "-e";
    bool MP3PLAYERPARAMETERADDSPACE = true;
    std::int32_t wartezeit_add = 100;
    std::string AKTUELL;
    std::string DOWNLOADDIR;
    std::string MP3PLAYERPRE;
    std::string FASTCOPY_Ziel;
    bool FASTCOPY_aktiv = false;
    bool ausMP3Indexloeschenfrage = true;
    bool listefettdrucken = false;
    bool listegrossdrucken = false;
    bool dpiscaling = true;
    std::int32_t indexmemmode = 9;
    bool cuedateienlesen = true;
    std::string zusaetzlicheaudiodateien;
    std::string zusaetzlichevideodateien;
    std::string sitext_vorn;
    std::string sitext_hinten;
    std::string streaminfdatei;
    bool streaminfdateiaktiv = false;
    bool STARTTRAY = false;
    std::string Bildeditor;
    std::string coveroptdatei;

    bool neue_programmversion = false;
    // suchbegriff1 … suchbegriff50 and suchbegriff_alb1 … suchbegriff_alb50, in number order.
    std::vector<std::string> FSuchbegriffListe;
    std::vector<std::string> FSuchbegriffListeAlb;
};

// The settings record with every default; the path defaults are formed from the data folder.
Konfig konfig_vorgaben(const std::string &datenpfad);

// datenpfad + "/Klangkiste.INI"
std::string konfigdatei(const std::string &datenpfad);

// A new anonymous user identifier: 25 letters "A" to "Y".
std::string neue_userid();

// Minimum size of the main window that loading the settings sets.
constexpr int hauptfenster_min_hoehe = 400;
constexpr int hauptfenster_min_breite = 680;

// Reads the settings file into `k` (starting from the defaults): a missing file is created empty; on the first
// start of a version PROGVERS, INSTDATUM and STYLENAME are written at once, a missing userid is generated and
// written, and UCOUNT is counted up and written. False only when an existing file cannot be read; a file that
// cannot be created or written gives the defaults.
bool konfig_laden(Konfig &k, const std::string &datenpfad, const std::string &programmversion,
                  std::string *fehler = nullptr);
// The same on an INI already in memory (no file is touched); for tests of single keys.
void konfig_aus_ini(Konfig &k, IniFile &ini, const std::string &programmversion);

// Writes every saved key of the record into the file (other sections and keys stay as they are). The caller
// puts into the record first what the windows hold: AKTUELL (index selector), SUCHEINALLENLISTEN (check box),
// userplaylistesavepos (playlist row), ALBENEXPLORER and USERPLAYLISTE (open windows).
bool konfig_speichern(const Konfig &k, const std::string &datenpfad, std::string *fehler = nullptr);
void konfig_in_ini(const Konfig &k, IniFile &ini);

enum class Wiederherstellung {
    Abgebrochen,   // the user did not confirm
    Beenden,       // the old file was moved away: the program ends now without saving anything
    Fehlgeschlagen // the file could not be moved: the program goes on with its settings
};
// Restores the default configuration: moves the file to a backup name with a time stamp and writes a new file
// that holds only the user identifier.
Wiederherstellung konfig_wiederherstellen(const Konfig &k, const std::string &datenpfad, kk::ui::Dialogs &dialogs);

// Day number of today (days since 30 December 1899).
std::int32_t heute_tagesnummer();

} // namespace kk::app
