/*
 * Connects the settings struct Konfig to its dialog. formular_aus_konfig fills the form,
 * konfig_fenster_speichern copies it back, checks it and writes the file, and
 * konfig_fenster_schliessen reports settings that take effect only after a restart. Spaltenwahl
 * keeps the extra-info columns as two lists, available and selected, and turns the selection back
 * into the code string and comma-separated widths stored in Konfig. A text file of tab-separated
 * lines holds start values per program; it is read whole and rewritten whole on each access.
 */
#include "app/konfig_fenster.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "app/debug_log.h"
#include "app/ini_file.h"
#include "platform/files.h"
#include "platform/regular_open.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::app {

namespace pf = kk::platform;

KonfigFormular formular_aus_konfig(const Konfig &k, const std::string &sprache) {
    KonfigFormular f;
    // Any language other than "EN" is shown as "DE".
    f.sprache = sprache == "EN" ? "EN" : "DE";
    f.starttray = k.STARTTRAY;
    f.indexausnetzwerkladen = k.indexausnetzwerkladen;
    f.indexausnetzwerk = k.indexausnetzwerk;
    f.debugstart = k.debugstart;
    f.log = k.Log;
    f.logdatei = k.Logdatei;
    f.fastcopy_aktiv = k.FASTCOPY_aktiv;
    f.fastcopy_ziel = k.FASTCOPY_Ziel;
    f.ausMP3Indexloeschenfrage = k.ausMP3Indexloeschenfrage;
    // On the way back, true is stored as 5 and false as 9, so a stored 3 shows as true and returns
    // as 5.
    f.index_wenigspeicher = k.indexmemmode < 9;
    f.cover_filter = !k.coveroptdatei.empty();
    f.coveroptdatei = k.coveroptdatei;
    f.eingabeloeschen = k.SUCHEEINGABELOESCHEN;
    f.zusatzinfosladen = k.Zusatzinfosladen;
    f.als_eigene_spalte = std::clamp(k.AlsEigeneSpalte, 0, 2);
    f.zinfauswahl = k.zinfauswahl;
    f.zinfbreiten = k.zinfbreiten;
    f.doppelklick_starten = k.DOPPELKLICKMP3STARTEN;
    f.stylename = k.STYLENAME;
    f.listefettdrucken = k.listefettdrucken;
    f.listegrossdrucken = k.listegrossdrucken;
    f.dpiscaling = k.dpiscaling;
    f.standardplayer = k.STANDARDPLAYER;
    f.mp3player = k.MP3PLAYER;
    f.parameter_add = pf::trim_copy(k.MP3PLAYERPARAMETERADD);
    f.parameter_add_leerzeichen = k.MP3PLAYERPARAMETERADDSPACE;
    // A negative stored wait time is shown as 0.
    f.wartezeit_add = std::to_string(std::max(k.wartezeit_add, 0));
    f.videos_getrennt = k.VIDEOPLAYERGETRENNT;
    f.videoplayer = k.VIDEOPLAYER;
    f.mp3playerpre = k.MP3PLAYERPRE;
    f.downloaddir = k.DOWNLOADDIR;
    f.audiotypen = k.zusaetzlicheaudiodateien;
    f.videotypen = k.zusaetzlichevideodateien;
    f.cue = k.cuedateienlesen;
    f.sitext_vorn = k.sitext_vorn;
    f.sitext_hinten = k.sitext_hinten;
    f.streaminfdatei = k.streaminfdatei;
    f.streaminfdateiaktiv = k.streaminfdateiaktiv;
    return f;
}

// Strips one trailing '/' or '\' but keeps a one-character path: "/" stays, "C:\Musik\" becomes
// "C:\Musik".
std::string ohne_trenner(std::string pfad) {
    if (pfad.size() > 1 && (pfad.back() == '/' || pfad.back() == '\\'))
        pfad.pop_back();
    return pfad;
}

std::string nur_ziffern(const std::string &text) {
    std::string r;
    for (char c : text)
        if (c >= '0' && c <= '9')
            r += c;
    return r;
}

// Reads only the digits, so "-5" gives 5 and "1a2" gives 12. Text without digits gives 0, and the
// value saturates at the int32 maximum instead of overflowing.
std::int32_t ziffern_wert(const std::string &text) {
    std::int64_t v = 0;
    for (char c : nur_ziffern(text)) {
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

namespace {

// Inverse of formular_aus_konfig, with normalising: folder paths lose a trailing separator, the
// cover file is cleared when the filter is off, the column mode is clamped to 0..2 and the wait
// time keeps only its digits.
void formular_in_konfig(const KonfigFormular &f, Konfig &k) {
    k.STARTTRAY = f.starttray;
    k.indexausnetzwerkladen = f.indexausnetzwerkladen;
    k.indexausnetzwerk = f.indexausnetzwerk;
    k.debugstart = f.debugstart;
    k.Log = f.log;
    k.Logdatei = f.logdatei;
    k.FASTCOPY_aktiv = f.fastcopy_aktiv;
    k.FASTCOPY_Ziel = ohne_trenner(f.fastcopy_ziel);
    k.ausMP3Indexloeschenfrage = f.ausMP3Indexloeschenfrage;
    k.indexmemmode = f.index_wenigspeicher ? 5 : 9;
    k.coveroptdatei = f.cover_filter ? pf::trim_copy(f.coveroptdatei) : std::string();
    k.SUCHEEINGABELOESCHEN = f.eingabeloeschen;
    k.Zusatzinfosladen = f.zusatzinfosladen;
    k.AlsEigeneSpalte = std::clamp(f.als_eigene_spalte, 0, 2);
    k.zinfauswahl = f.zinfauswahl;
    k.zinfbreiten = f.zinfbreiten;
    k.DOPPELKLICKMP3STARTEN = f.doppelklick_starten;
    k.STYLENAME = f.stylename;
    k.listefettdrucken = f.listefettdrucken;
    k.listegrossdrucken = f.listegrossdrucken;
    k.dpiscaling = f.dpiscaling;
    k.STANDARDPLAYER = f.standardplayer;
    k.MP3PLAYER = f.mp3player;
    k.MP3PLAYERPARAMETERADDSPACE = f.parameter_add_leerzeichen;
    // The trailing blank lives both in the string and in its flag; formular_aus_konfig trims it
    // off again for display.
    k.MP3PLAYERPARAMETERADD = pf::trim_copy(f.parameter_add) + (f.parameter_add_leerzeichen ? " " : "");
    k.wartezeit_add = ziffern_wert(f.wartezeit_add);
    k.VIDEOPLAYERGETRENNT = f.videos_getrennt;
    k.VIDEOPLAYER = f.videoplayer;
    k.MP3PLAYERPRE = f.mp3playerpre;
    k.DOWNLOADDIR = ohne_trenner(f.downloaddir);
    k.zusaetzlicheaudiodateien = f.audiotypen;
    k.zusaetzlichevideodateien = f.videotypen;
    k.cuedateienlesen = f.cue;
    k.sitext_vorn = f.sitext_vorn;
    k.sitext_hinten = f.sitext_hinten;
    k.streaminfdatei = f.streaminfdatei;
    k.streaminfdateiaktiv = f.streaminfdateiaktiv;
}

} // namespace

Speichern konfig_fenster_speichern(KonfigFormular &f, Konfig &k, const KonfigUmgebung &u, kk::ui::Dialogs &dialogs) {
    Debug_Log("Konfig speichern");
    // These warnings do not stop saving; only the checks further down return Offen.
    if (!f.standardplayer) {
        if (pf::trim_copy(f.parameter_add).empty())
            dialogs.warning("Kein Parameter \"Datei Hinzufügen\" eingetragen");
        if (pf::trim_copy(f.mp3player).empty())
            dialogs.warning("Es wurde kein Player eingetragen");
    }
    if (f.videos_getrennt && pf::trim_copy(f.videoplayer).empty())
        dialogs.warning("Es wurde kein Videoplayer angegeben!");
    if (f.indexausnetzwerkladen && pf::trim_copy(f.indexausnetzwerk).empty())
        dialogs.warning("Wenn Sie den Index aus einem alternativen Pfad laden wollen, müssen Sie diesen angeben!");

    f.audiotypen = pf::trim_copy(f.audiotypen);
    f.videotypen = pf::trim_copy(f.videotypen);
    // The form is copied before any check, so k holds the new values even when the result is
    // Offen.
    formular_in_konfig(f, k);

    // The language is written separately, also before the checks. The restart notice comes only
    // when that write succeeded or no writer is set, and the choice differs from the language in
    // effect.
    if (f.sprache != u.sprache_gespeichert) {
        std::string fehler;
        if (u.sprache_schreiben && !u.sprache_schreiben(f.sprache, &fehler))
            dialogs.warning("Die Sprache konnte nicht gespeichert werden:\n\r" + fehler);
        else if (f.sprache != u.sprache_wirksam)
            dialogs.information("Sprache " + f.sprache +
                                " wurde eingestellt, bitte starten Sie die Anwendung neu damit die Änderung wirksam "
                                "wird");
    }

    // A folder check and a file writer given in u replace folder_exists and konfig_speichern with
    // u.datenpfad.
    const auto ordner_da = u.ordner_da ? u.ordner_da : [](const std::string &p) { return pf::folder_exists(p); };
    if (k.DOWNLOADDIR.empty()) {
        dialogs.warning("Es muss ein Downloadverzeichnis angegeben werden!");
        return Speichern::Offen;
    }
    if (!ordner_da(k.DOWNLOADDIR)) {
        dialogs.warning("Downloadverzeichnis existiert nicht!");
        return Speichern::Offen;
    }
    // Tested on the trimmed text: ".flac" passes, "flac" is refused.
    if (!f.audiotypen.empty() && f.audiotypen.front() != '.') {
        dialogs.warning("Audiotypenerweiterung muss mit einem \"Punkt\" beginnen!");
        return Speichern::Offen;
    }
    if (!f.videotypen.empty() && f.videotypen.front() != '.') {
        dialogs.warning("Videotypenerweiterung muss mit einem \"Punkt\" beginnen!");
        return Speichern::Offen;
    }

    std::string fehler;
    const bool ok = u.datei_schreiben ? u.datei_schreiben(k, &fehler) : konfig_speichern(k, u.datenpfad, &fehler);
    if (!ok) {
        Debug_Log("Exception: " + fehler);
        dialogs.warning("Die Konfigurationsdatei konnte nicht gelesen/geschreiben werden,\n\r" + fehler);
        return Speichern::Offen;
    }
    return Speichern::Gespeichert;
}

void konfig_fenster_schliessen(const Konfig &k, const std::string &stil_aktiv, bool dpiscaling_aktiv,
                               kk::ui::Dialogs &dialogs) {
    // Style and DPI scaling change only on restart, so the notice appears when either differs from
    // what is active.
    if (k.STYLENAME != stil_aktiv || k.dpiscaling != dpiscaling_aktiv)
        dialogs.information("Einige Einstellungen werden erst durch einen Neustart der Software übernommen!");
}

// ---------------------------------------------------------------------------------------------------------------
// Column chooser

Spaltenwahl::Spaltenwahl(std::vector<Spaltenfeld> felder, const std::string &zinfauswahl,
                         const std::string &zinfbreiten) {
    // Every field starts at its default width; stored widths override only selected fields.
    for (auto &feld : felder)
        feld.breite = feld.vorgabe;
    verfuegbar_ = std::move(felder);
    std::vector<std::string> breiten;
    std::string teil;
    std::istringstream in(zinfbreiten);
    while (breiten.size() < 50 && std::getline(in, teil, ','))
        breiten.push_back(pf::trim_copy(teil));
    // Each character of zinfauswahl is a field code, and pos counts every character, unknown or
    // repeated ones too, so widths stay aligned with the stored string. A found field leaves
    // verfuegbar_, so a repeated code finds nothing and is skipped.
    for (std::size_t pos = 0; pos < zinfauswahl.size(); ++pos) {
        auto it = std::find_if(verfuegbar_.begin(), verfuegbar_.end(),
                               [&](const Spaltenfeld &s) { return s.code == zinfauswahl[pos]; });
        if (it == verfuegbar_.end())
            continue;
        Spaltenfeld feld = *it;
        verfuegbar_.erase(it);
        // Example: zinfauswahl "AB" with zinfbreiten "120, 80" gives A width 120 and B width 80;
        // "x5" or an empty entry keeps the default.
        if (pos < breiten.size() && !breiten[pos].empty() && nur_ziffern(breiten[pos]) == breiten[pos])
            feld.breite = ziffern_wert(breiten[pos]);
        auswahl_.push_back(feld);
    }
    sortieren();
}

// The sort is stable and by label, so the available list stays alphabetical; the selection keeps
// the user's order.
void Spaltenwahl::sortieren() {
    std::stable_sort(verfuegbar_.begin(), verfuegbar_.end(),
                     [](const Spaltenfeld &a, const Spaltenfeld &b) { return a.bez < b.bez; });
}

// A newly chosen field starts at its default width at the end of the selection; erasing from the
// sorted list keeps it sorted.
void Spaltenwahl::hinzufuegen(std::size_t i) {
    if (i >= verfuegbar_.size())
        return;
    Spaltenfeld feld = verfuegbar_[i];
    feld.breite = feld.vorgabe;
    verfuegbar_.erase(verfuegbar_.begin() + static_cast<std::ptrdiff_t>(i));
    auswahl_.push_back(feld);
}

void Spaltenwahl::entfernen(std::size_t i) {
    if (i >= auswahl_.size())
        return;
    verfuegbar_.push_back(auswahl_[i]);
    auswahl_.erase(auswahl_.begin() + static_cast<std::ptrdiff_t>(i));
    sortieren();
}

bool Spaltenwahl::hoch(std::size_t i) {
    if (i == 0 || i >= auswahl_.size())
        return false;
    std::swap(auswahl_[i - 1], auswahl_[i]);
    return true;
}

bool Spaltenwahl::runter(std::size_t i) {
    // i+1 >= size covers both the last entry and any index beyond it.
    if (i + 1 >= auswahl_.size())
        return false;
    std::swap(auswahl_[i], auswahl_[i + 1]);
    return true;
}

void Spaltenwahl::breite_setzen(std::size_t i, int breite) {
    if (i < auswahl_.size() && breite > 0)
        auswahl_[i].breite = breite;
}

std::string Spaltenwahl::zinfauswahl() const {
    std::string r;
    for (const auto &s : auswahl_)
        r += s.code;
    return r;
}

std::string Spaltenwahl::zinfbreiten() const {
    std::string r;
    // Each width is followed by a comma, for example "120,80,"; the constructor's getline yields
    // no entry after the last comma.
    for (const auto &s : auswahl_)
        r += std::to_string(s.breite) + ",";
    return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Start values: one line per entry, "key TAB program file TAB value".

namespace {

struct Startzeile {
    std::string schluessel, programm, wert;
};

// A missing or unreadable file reads as empty.
std::vector<Startzeile> startwerte(const std::string &datei) {
    std::vector<Startzeile> r;
    std::istringstream in(pf::read_regular_file(datei).value_or(""));
    std::string zeile;
    while (std::getline(in, zeile)) {
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.pop_back();
        // Lines are split at the first and the last TAB, so a line needs at least two; the program
        // part is everything between them.
        const auto a = zeile.find('\t');
        const auto b = zeile.rfind('\t');
        if (a == std::string::npos || a == b)
            continue;
        r.push_back({zeile.substr(0, a), zeile.substr(a + 1, b - a - 1), zeile.substr(b + 1)});
    }
    return r;
}

} // namespace

std::string startwerte_datei(const std::string &config_home) {
    return config_home + "/Klangkiste/startwerte";
}

// The first line matching both key and program wins; the result is empty when none matches.
std::string startwert_lesen(const std::string &datei, const std::string &programm, const std::string &schluessel) {
    for (const auto &z : startwerte(datei))
        if (z.schluessel == schluessel && z.programm == programm)
            return pf::trim_copy(z.wert);
    return {};
}

bool startwert_schreiben(const std::string &datei, const std::string &programm, const std::string &schluessel,
                         const std::string &wert, std::string *fehler) {
    // A path with a line break or TAB cannot be a key of this file.
    if (programm.find_first_of("\t\r\n") != std::string::npos || wert.find_first_of("\t\r\n") != std::string::npos) {
        if (fehler)
            *fehler = "Ungültiger Programmpfad";
        return false;
    }
    std::string text;
    // The file is rebuilt whole: every other entry is kept, and the old entry for this key and
    // program is dropped.
    for (const auto &z : startwerte(datei))
        if (!(z.schluessel == schluessel && z.programm == programm))
            text += z.schluessel + "\t" + z.programm + "\t" + z.wert + "\n";
    // The new entry is appended; an empty value leaves the entry removed.
    if (!wert.empty())
        text += schluessel + "\t" + programm + "\t" + wert + "\n";
    // The folder part of the path is created when missing, before the atomic write.
    const std::string ordner = datei.substr(0, datei.rfind('/'));
    if (!ordner.empty() && !pf::folder_exists(ordner))
        pf::make_folders(ordner);
    return pf::write_file_atomic(datei, text, fehler);
}

bool dpiscaling_beim_start(const std::string &datenpfad) {
    // Scaling is on without a data path or when the file cannot be read; a missing file also gives
    // true through read_bool's default.
    if (datenpfad.empty())
        return true;
    auto ini = IniFile::laden(konfigdatei(datenpfad));
    return !ini || ini->read_bool(konfig_sektion, "dpiscaling", true);
}

} // namespace kk::app
