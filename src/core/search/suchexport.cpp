/*
 * Builds each export layout as one text from the result list's grid, row by row, and exportieren
 * writes it. Before writing, exportieren checks the target, resets the skip counter and converts
 * every layout except M3U8 to Windows-1252. Path texts go through exportwert for the optional
 * rewrites and through pfad_tragbar, which drops and counts a row it cannot write. Shown texts are
 * flattened to one line so that a row never spans lines.
 */
#include "search/suchexport.h"

#include "app/os_api.h"
#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/text_util.h"
#include "ui/dialogs.h"

namespace kk::search {
namespace {

namespace pf = kk::platform;
constexpr const char *zeilenende = "\r\n";

// A shown text on one line: its line breaks become blanks.
std::string einzeilig(std::string s) {
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

} // namespace

// For the Windows-1252 layouts a path must also be valid UTF-8 whose characters all exist in
// Windows-1252. Each dropped row raises its own warning, with control characters escaped.
bool Texportliste::pfad_tragbar(const std::string &pfad, bool utf8) {
    if (pfad.find_first_of("\r\n") == std::string::npos && (utf8 || (pf::is_valid_utf8(pfad) && pf::fits_cp1252(pfad))))
        return true;
    ++ausgelassen;
    dialogs_.warning("Der Pfad kann in diesem Format nicht geschrieben werden und wurde ausgelassen:\n\r" +
                     pf::escape_control(pfad));
    return false;
}

Texportliste::Texportliste(TErgebnisliste &liste, ui::Dialogs &dialogs, bool eigene_spalte)
    : programmversion(app::GetAppVersionStr(false)), liste_(liste), dialogs_(dialogs), eigene_spalte_(eigene_spalte) {}

std::string Texportliste::exportwert(const std::string &text, bool pfadkorrektur, bool ersetzen) const {
    std::string s = text;
    if (pfadkorrektur) {
        const std::size_t dp = s.find(':');
        // Only the first colon counts. With the default prefix, "C:\Musik\a.mp3" keeps
        // ":\Musik\a.mp3"; the colon turns into a blank, the trim removes it, and the result is
        // "\\Computername\Pfad\Musik\a.mp3".
        if (optionen.se_Korrektur_pfad && dp != std::string::npos) {
            std::string rest = s.substr(dp);
            rest[0] = ' ';
            s = optionen.e_lwkonv + pf::trim_copy(rest);
        }
        if (optionen.se_korrektur_schraegstrich)
            for (char &c : s)
                c = c == '\\' ? '/' : c;
    }
    if (ersetzen) {
        // The apostrophe is replaced before the grave accent, so the apostrophes that the default
        // "''" brings in for a grave accent are not doubled again.
        if (optionen.se_ersetzen2) {
            s = detail::ersetzen(s, "'", optionen.e_ersetzen2);
            s = detail::ersetzen(s, "`", optionen.e_ersetzen2);
        }
        if (optionen.se_ersetzen1)
            s = detail::ersetzen(s, "\"", optionen.e_ersetzen1);
    }
    return s;
}

bool Texportliste::ueberschreibenpruefen() {
    // Both a declined question and a failed delete leave the file in place, so the result is
    // false.
    if (pf::path_exists(Dateiname) && dialogs_.question_destructive("Wollen Sie die vorhandene Datei überschreiben?") &&
        !pf::remove_file(Dateiname))
        dialogs_.warning("Datei konnte nicht gelöscht werden!");
    return !pf::path_exists(Dateiname);
}

std::string Texportliste::textexport() {
    const pf::LocalDateTime jetzt = pf::now_local();
    const std::string zeit = pf::format_datetime(jetzt);
    std::string out;
    auto zeile = [&out](const std::string &z) { out += z + zeilenende; };
    zeile("");
    zeile("Liste - Klangkiste Ver. " + programmversion);
    zeile("");
    zeile("Datum: " + zeit.substr(0, 10));
    zeile("Zeit: " + zeit.substr(11));
    zeile("");
    db::TdynGrid &g = liste_.grid();
    bool ordner_gesetzt = false;
    std::string ordner;
    for (std::int64_t r = 0; r < g.rowcount(); ++r) {
        // A row is skipped for its path only when the path is written, as a folder line or in a
        // file-only list. The check looks at the raw path, not at the exportwert form.
        if ((optionen.te_pfadausgabe || (!optionen.te_titelliste && optionen.te_dateiliste)) &&
            !pfad_tragbar(liste_.lesedaten(0, r), false))
            continue;
        if (optionen.te_pfadausgabe) {
            const std::string o = media::dateiverzeichnis(liste_.lesedaten(0, r));
            // ordner_gesetzt makes the first written row always open a folder block, even when its
            // folder text is empty.
            if (!ordner_gesetzt || o != ordner) {
                zeile("");
                zeile("=> " + o);
                ordner = o;
                ordner_gesetzt = true;
            }
        }
        // The title list wins when both list options are set.
        if (optionen.te_titelliste) {
            std::string t = g.getcell(0, r);
            if (eigene_spalte_)
                t += " " + detail::ersetzen(g.getcell(1, r), "\xC2\xBF", ", ");
            zeile(einzeilig(t));
        } else if (optionen.te_dateiliste) {
            zeile(liste_.lesedaten(0, r));
        }
    }
    return out;
}

std::string Texportliste::m3u(bool utf8) {
    const char *ende = utf8 ? "\n" : zeilenende;
    std::string out = std::string("#EXTM3U") + ende;
    db::TdynGrid &g = liste_.grid();
    for (std::int64_t r = 0; r < g.rowcount(); ++r) {
        // A row with an empty first cell is left out before its path is looked at, so it is
        // neither written nor counted.
        if (g.getcell(0, r).empty())
            continue;
        const std::string pfad = exportwert(liste_.lesedaten(0, r), true, true);
        if (pfad_tragbar(pfad, utf8))
            out += pfad + ende;
    }
    return out;
}

std::string Texportliste::m3uexport() {
    return m3u(false);
}

std::string Texportliste::m3u8export() {
    return m3u(true);
}

std::string Texportliste::datenexport() {
    std::string out;
    db::TdynGrid &g = liste_.grid();
    for (std::int64_t r = 0; r < g.rowcount(); ++r) {
        if (g.getcell(0, r).empty())
            continue;
        const std::string pfad = pf::trim_copy(exportwert(liste_.lesedaten(0, r), true, true));
        if (!pfad_tragbar(pfad, false))
            continue;
        std::string rec = liste_.lesedaten(3, r);
        // An empty column 3 is written as -1. The record joins that value, data column 1, the
        // corrected path, the shown title with only the quote replacements and the shown second
        // column.
        if (rec.empty())
            rec = "-1";
        out += pf::trim_copy(rec) + "|" + pf::trim_copy(liste_.lesedaten(1, r)) + "|" + pfad + "|" +
               einzeilig(pf::trim_copy(exportwert(g.getcell(0, r), false, true))) + "|" +
               einzeilig(pf::trim_copy(g.getcell(1, r))) + zeilenende;
    }
    return out;
}

bool Texportliste::exportieren(Exportformat format) {
    if (Dateiname.empty()) {
        dialogs_.warning("Bitte erst eine Zieldatei wählen!");
        return false;
    }
    if (!ueberschreibenpruefen())
        return false;
    // Reset here so that the final message counts only this export's left-out paths.
    ausgelassen = 0;
    const std::string inhalt = format == Exportformat::Text   ? textexport()
                               : format == Exportformat::M3u  ? m3uexport()
                               : format == Exportformat::M3u8 ? m3u8export()
                                                              : datenexport();
    std::string fehler;
    // M3U8 keeps the exact bytes. Other layouts get "?" for characters that Windows-1252 lacks.
    if (!pf::write_file(Dateiname, format == Exportformat::M3u8 ? inhalt : pf::utf8_to_cp1252(inhalt, '?'), &fehler)) {
        dialogs_.warning("Fehler bei Export!\n\r" + fehler);
        return false;
    }
    dialogs_.information(ausgelassen > 0 ? "      Fertig!\n\rausgelassene Einträge: " + std::to_string(ausgelassen)
                                         : std::string("      Fertig!"));
    return true;
}

} // namespace kk::search
