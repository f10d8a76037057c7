// Export of the search result in three layouts: a readable text list with a header, an M3U playlist, and a data
// file of "|"-separated fields per row. The two special formats can rewrite paths on the way out (drive to a
// network prefix, "\" to "/") and replace quote characters. All three are Windows-1252 text with CR LF line ends;
// a fourth, M3U8, is the playlist as Linux players read it: the exact path bytes, LF line ends. A path a format
// cannot carry on one line (a line break in it; in Windows-1252 a character it lacks or bytes that are not UTF-8)
// is left out with a warning naming it, and counted in the final message.
#pragma once

#include <cstdint>
#include <string>

#include "search/ergebnisliste.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::search {

// The options of the export window (none is kept in the settings).
struct Exportoptionen {
    bool te_pfadausgabe = false; // a folder line whenever the folder changes
    bool te_titelliste = true;   // one line per row with the shown texts
    bool te_dateiliste = false;  // one line per row with the file path
    bool se_Korrektur_pfad = false;
    std::string e_lwkonv = "\\\\Computername\\Pfad";
    bool se_korrektur_schraegstrich = false;
    bool se_ersetzen2 = false; // apostrophe and grave accent
    std::string e_ersetzen2 = "''";
    bool se_ersetzen1 = false; // double quote
    std::string e_ersetzen1 = "\"\"";
};

enum class Exportformat { Text, M3u, Daten, M3u8 };

class Texportliste {
public:
    // `eigene_spalte`: the additional information is shown as a column of its own ("AlsEigeneSpalte" at least 1).
    Texportliste(TErgebnisliste &liste, ui::Dialogs &dialogs, bool eigene_spalte);

    std::string exportwert(const std::string &text, bool pfadkorrektur, bool ersetzen) const;
    // Asks before an existing target is deleted; true when the target does not exist (any more).
    bool ueberschreibenpruefen();
    // The layouts as UTF-8 text with CR LF line ends.
    std::string textexport();
    std::string m3uexport();
    std::string m3u8export();
    std::string datenexport();
    // What an export button does: checks the target, writes the layout, reports. True on success.
    bool exportieren(Exportformat format);

    Exportoptionen optionen;
    std::string Dateiname;
    std::string programmversion;
    std::int64_t ausgelassen = 0; // paths left out by the last export

private:
    bool pfad_tragbar(const std::string &pfad, bool utf8);
    std::string m3u(bool utf8);

    TErgebnisliste &liste_;
    ui::Dialogs &dialogs_;
    bool eigene_spalte_;
};

} // namespace kk::search
