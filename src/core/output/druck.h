// The printed list of the search result or of the user playlist, as data: for each page the texts and their
// places in real millimetres from the paper's top left corner. A front end asks the print dialog, calls
// `druckoptionen_erfragen`, builds the entries, lays them out for its paper and draws the texts (and the logo)
// where the layout says, in Arial 16 bold (title) and Arial 10 (everything else).
//
// The list is laid out for A4: a logo and the title at the top of the first page, entries from 25 mm down in steps
// of 4 mm, a new page (from 5 mm) once a line would start at 290 mm, and a footer with the number of titles (and
// the playing time for the search result) that moves to a new page as a whole when it would reach 290 mm. Other
// paper breaks 7 mm above its bottom; places are moved into the printable area where the printer cannot reach
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kk::ui {
class Dialogs;
}
namespace kk::db {
class TdynGrid;
}
namespace kk::search {
class TErgebnisliste;
}

namespace kk::output {

inline constexpr const char *text_menue_suchergebnis_drucken = "Suchergebnis drucken";
inline constexpr const char *text_menue_playliste_drucken = "Playliste drucken";
inline constexpr const char *text_druckerkonfiguration = "Druckerkonfiguration:";
inline constexpr const char *text_infospalte_frage = "Bitte Position für Infospalte eingeben (mm von links):";
inline constexpr const char *text_nummerieren_frage =
    "Sollen Dateien und Verzeichnisse durchnummeriert werden?\n\r\n\r(dies ist u.a. für einige mobile "
    "MP3Player/Autoradios nützlich)";
// The title of the print job.
inline constexpr const char *text_druckauftrag = "Listendruck";
// A print job that could not be finished.
inline constexpr const char *text_druckfehler = "Fehler beim Drucken!";
inline constexpr const char *text_titel_suchergebnis = "Klangkiste Suchergebnis";
inline constexpr const char *text_titel_playliste = "Klangkiste Playliste";
inline constexpr const char *text_anzahl_titel = "Anzahl der Titel:";
inline constexpr const char *text_spiellaenge = "Spiellänge:";

inline constexpr int infospalte_vorgabe = 150;
inline constexpr int infospalte_kleinste = 5;
inline constexpr int infospalte_groesste = 200;

// One line of the list.
struct Druckeintrag {
    std::string pfad;      // for the numbering by folder
    std::string haupttext; // left column
    std::string infotext;  // the information column
};

// The rows of the result list as shown (column 0 with its mark field, column 1, the adapted path); the rows of the
// playlist grid (columns 0, 1 and 2). A row without text and path (the one row of a cleared list) is no entry.
std::vector<Druckeintrag> druckeintraege_suchergebnis(search::TErgebnisliste &liste);
std::vector<Druckeintrag> druckeintraege_playliste(const db::TdynGrid &grid);

struct Druckoptionen {
    bool playliste = false;
    bool infospalte = true;                 // the information in a column of its own ("AlsEigeneSpalte" 1 or 2)
    int infospalte_mm = infospalte_vorgabe; // its left edge
    bool nummerieren = false;
    std::string spiellaenge; // the result list's total playing time (search result only)
};

// The questions after the print dialog: the position of the information column (only when it is a column of its
// own; asked again until it is a whole number from 5 to 200) and the numbering. nullopt: cancelled.
std::optional<Druckoptionen> druckoptionen_erfragen(ui::Dialogs &dialogs, bool playliste, int als_eigene_spalte);

// The numbering text of every entry: " " + folder number + "_" + file number, where the folder number counts the
// changes of folder from the top (a folder that comes back later counts anew) and the file number the entries
// since the last change.
std::vector<std::string> nummerierung(const std::vector<Druckeintrag> &eintraege);

// The paper and the part of it the printer reaches, in millimetres from the paper's top left corner.
struct Papier {
    double breite = 210, hoehe = 297;
    double links = 0, oben = 0, rechts = 210, unten = 297;
};

enum class Schrift { Titel, Eintrag }; // Arial 16 bold, Arial 10

struct Drucktext {
    double x = 0, y = 0; // top left of the text, mm
    std::string text;
    Schrift schrift = Schrift::Eintrag;
    friend bool operator==(const Drucktext &, const Drucktext &) = default;
};

// The print logo, stretched to this height with its width scaled by the same factor.
struct Drucklogo {
    double x = 5, y = 5, hoehe = 15;
};

struct Druckseite {
    std::optional<Drucklogo> logo; // the first page only
    std::vector<Drucktext> texte;
};

struct Drucklayout {
    std::vector<Druckseite> seiten;
};

// Places and sizes of the layout, mm.
inline constexpr double druck_rand = 5;
inline constexpr double druck_titel_x = 30;
inline constexpr double druck_erste_zeile = 25;
inline constexpr double druck_zeilenabstand = 4;
inline constexpr double druck_abstand_unten = 7;   // a line starts no nearer to the paper's bottom
inline constexpr double druck_zeilenhoehe = 3.528; // 10 point

Drucklayout listedrucken_layout(const std::vector<Druckeintrag> &eintraege, const Druckoptionen &optionen,
                                const Papier &papier = {});

} // namespace kk::output
