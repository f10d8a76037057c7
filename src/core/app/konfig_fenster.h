// What the settings window stores: its controls as one record, the checks and warnings on "Konfig speichern",
// the column chooser of the additional information, and the per-user start values (interface language) that are
// kept outside the settings file because they are needed before it can be found.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

// The controls of the settings window, page by page. Texts are as the edits hold them.
struct KonfigFormular {
    // "Start"
    std::string sprache = "DE"; // "DE" or "EN"
    bool starttray = false;
    bool indexausnetzwerkladen = false;
    std::string indexausnetzwerk;
    bool debugstart = false;
    // "Allgemein"
    bool log = false;
    std::string logdatei;
    bool fastcopy_aktiv = false;
    std::string fastcopy_ziel;
    bool ausMP3Indexloeschenfrage = true;
    bool index_wenigspeicher = false;
    bool cover_filter = false; // "nur folgender Dateiname:"
    std::string coveroptdatei;
    // "Sucheinstellungen"
    bool eingabeloeschen = false;
    bool zusatzinfosladen = true;
    int als_eigene_spalte = 1;
    std::string zinfauswahl;
    std::string zinfbreiten;
    bool doppelklick_starten = true;
    // "Design"
    std::string stylename = "Windows";
    bool listefettdrucken = false;
    bool listegrossdrucken = false;
    bool dpiscaling = true;
    // "Player"
    bool standardplayer = false;
    std::string mp3player;
    std::string parameter_add;
    bool parameter_add_leerzeichen = true;
    std::string wartezeit_add;
    bool videos_getrennt = false;
    std::string videoplayer;
    // "Pre-Player"
    std::string mp3playerpre;
    // "Web-Index"
    std::string downloaddir;
    // "Dateitypen"
    std::string audiotypen;
    std::string videotypen;
    bool cue = true;
    // "Streaminfo"
    std::string sitext_vorn;
    std::string sitext_hinten;
    std::string streaminfdatei;
    bool streaminfdateiaktiv = false;
};

// The controls as the settings record fills them when the window opens.
KonfigFormular formular_aus_konfig(const Konfig &k, const std::string &sprache);

// One trailing "/" or "\" removed; a root ("/") stays as it is.
std::string ohne_trenner(std::string pfad);
// Only the digits of `text` (what a number field lets through).
std::string nur_ziffern(const std::string &text);
// A number field's value; an empty field gives 0, one too large the largest value.
std::int32_t ziffern_wert(const std::string &text);

// What storing needs besides the record. Every hook has a working default.
struct KonfigUmgebung {
    std::string datenpfad;
    // The language stored when the window opened and the one this run shows.
    std::string sprache_gespeichert = "DE";
    std::string sprache_wirksam = "DE";
    std::function<bool(const std::string &)> ordner_da; // default: the folder exists
    std::function<bool(const std::string &kuerzel, std::string *fehler)> sprache_schreiben; // default: nothing
    std::function<bool(const Konfig &, std::string *fehler)> datei_schreiben;               // default: konfig_speichern
};

enum class Speichern {
    Gespeichert, // the file is written: apply the settings and close
    Offen        // a check failed: the window stays open
};

// "Konfig speichern": advisory warnings, the controls into the record (the type texts in `f` are trimmed), the
// language, the checks that keep the window open, then the settings file.
Speichern konfig_fenster_speichern(KonfigFormular &f, Konfig &k, const KonfigUmgebung &u, kk::ui::Dialogs &dialogs);

// Closing the window: the note when the chosen style or the scaling switch differ from those in effect.
void konfig_fenster_schliessen(const Konfig &k, const std::string &stil_aktiv, bool dpiscaling_aktiv,
                               kk::ui::Dialogs &dialogs);

// The column chooser of the additional information: the fields not shown (sorted by label) and the shown ones in
// their order, each with a width.
struct Spaltenfeld {
    std::string bez;
    char code = 0;
    int breite = 0;
    int vorgabe = 0;
};

class Spaltenwahl {
public:
    // `felder` with their default widths; the choice and widths as the settings hold them.
    Spaltenwahl(std::vector<Spaltenfeld> felder, const std::string &zinfauswahl, const std::string &zinfbreiten);

    const std::vector<Spaltenfeld> &verfuegbar() const { return verfuegbar_; }
    const std::vector<Spaltenfeld> &auswahl() const { return auswahl_; }

    // An available field to the end of the shown list, with its default width.
    void hinzufuegen(std::size_t i);
    // A shown field back to the available list.
    void entfernen(std::size_t i);
    // Moves a shown field one place; false at the end of the list.
    bool hoch(std::size_t i);
    bool runter(std::size_t i);
    void breite_setzen(std::size_t i, int breite);

    std::string zinfauswahl() const;
    std::string zinfbreiten() const;

private:
    void sortieren();
    std::vector<Spaltenfeld> verfuegbar_;
    std::vector<Spaltenfeld> auswahl_;
};

// --- Start values per user, keyed by the program file ---
// The file beside the user's other settings (`config_home` is $XDG_CONFIG_HOME or ~/.config).
std::string startwerte_datei(const std::string &config_home);
// The value of `schluessel` for the program file `programm`; empty when none is stored.
std::string startwert_lesen(const std::string &datei, const std::string &programm, const std::string &schluessel);
// Stores the value; an empty value removes the entry. Other programs' and keys' entries stay.
bool startwert_schreiben(const std::string &datei, const std::string &programm, const std::string &schluessel,
                         const std::string &wert, std::string *fehler = nullptr);
inline constexpr const char *startwert_sprache = "Sprache";

// The scaling switch as the settings file in `datenpfad` holds it (true when there is none): read before the
// application object exists.
bool dpiscaling_beim_start(const std::string &datenpfad);

} // namespace kk::app
