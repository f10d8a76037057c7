/*
 * Loads and saves the Konfig record in the INI file of the data folder. The table eintraege pairs
 * each key with a member pointer, and eintrag_lesen and eintrag_schreiben pick the INI call by the
 * pointer's type, so a new key needs only a table row. konfig_laden starts from konfig_vorgaben,
 * lets konfig_aus_ini read and also update the file (version, id, start count), then writes it
 * back. konfig_speichern rereads the file and lays the record over it. konfig_wiederherstellen
 * moves the file aside and leaves one that holds only the user id.
 */
#include "app/settings.h"

#include <cstdio>
#include <limits>
#include <random>
#include <variant>

#include "app/debug_log.h"
#include "app/syspfadutil.h"
#include "platform/datetime.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::app {

namespace {

// A one-character key: the first character (not byte) of the value.
struct Zeichen {
    // Reading stores only the first character. Writing stores the whole member as it stands.
    std::string Konfig::*feld;
};

using Feld = std::variant<bool Konfig::*, std::int32_t Konfig::*, std::string Konfig::*, Zeichen>;

// The alternative held in `feld` decides whether the key is read and written as bool, integer,
// string or single character.
struct Eintrag {
    const char *name;
    Feld feld;
};

// The keys read in step 6 of loading and written by saving, in the order of the file.
const Eintrag eintraege[] = {
    {"sortaufsteigend", &Konfig::sortaufsteigend},
    {"ALBENEXPLORER", &Konfig::ALBENEXPLORER},
    {"USERPLAYLISTE", &Konfig::USERPLAYLISTE},
    {"userplaylistemode", &Konfig::userplaylistemode},
    {"userplaylistesavepos", &Konfig::userplaylistesavepos},
    {"indexausnetzwerk", &Konfig::indexausnetzwerk},
    {"indexausnetzwerkladen", &Konfig::indexausnetzwerkladen},
    {"DOPPELKLICKMP3STARTEN", &Konfig::DOPPELKLICKMP3STARTEN},
    {"STYLENAME", &Konfig::STYLENAME},
    {"SUCHEEINGABELOESCHEN", &Konfig::SUCHEEINGABELOESCHEN},
    {"Suchalbum", Zeichen{&Konfig::Suchalbum}},
    {"Suchverfahren", Zeichen{&Konfig::Suchverfahren}},
    {"Suchquelle", Zeichen{&Konfig::Suchquelle}},
    {"Suchenach", Zeichen{&Konfig::Suchenach}},
    {"SUCHEINALLENLISTEN", &Konfig::SUCHEINALLENLISTEN},
    {"SUCHEALLESPRACHEN", &Konfig::SUCHEALLESPRACHEN},
    {"SUCHEAKZENTE", &Konfig::SUCHEAKZENTE},
    {"SUCHEUMLAUTE", &Konfig::SUCHEUMLAUTE},
    {"Zusatzinfosladen", &Konfig::Zusatzinfosladen},
    {"AlsEigeneSpalte", &Konfig::AlsEigeneSpalte},
    {"Spaltenposition", &Konfig::Spaltenposition},
    {"stroredabfragepos", &Konfig::stroredabfragepos},
    {"zinfauswahl", &Konfig::zinfauswahl},
    {"zinfbreiten", &Konfig::zinfbreiten},
    {"Log", &Konfig::Log},
    {"Logdatei", &Konfig::Logdatei},
    {"MP3PLAYER", &Konfig::MP3PLAYER},
    {"STANDARDPLAYER", &Konfig::STANDARDPLAYER},
    {"VIDEOPLAYER", &Konfig::VIDEOPLAYER},
    {"VIDEOPLAYERGETRENNT", &Konfig::VIDEOPLAYERGETRENNT},
    {"MP3PLAYERPARAMETERADD", &Konfig::MP3PLAYERPARAMETERADD},
    {"MP3PLAYERPARAMETERADDSPACE", &Konfig::MP3PLAYERPARAMETERADDSPACE},
    {"wartezeit_add", &Konfig::wartezeit_add},
    {"AKTUELL", &Konfig::AKTUELL},
    {"DOWNLOADDIR", &Konfig::DOWNLOADDIR},
    {"MP3PLAYERPRE", &Konfig::MP3PLAYERPRE},
    {"FASTCOPY_Ziel", &Konfig::FASTCOPY_Ziel},
    {"FASTCOPY_aktiv", &Konfig::FASTCOPY_aktiv},
    {"ausMP3Indexloeschenfrage", &Konfig::ausMP3Indexloeschenfrage},
    {"listefettdrucken", &Konfig::listefettdrucken},
    {"listegrossdrucken", &Konfig::listegrossdrucken},
    {"dpiscaling", &Konfig::dpiscaling},
    {"indexmemmode", &Konfig::indexmemmode},
    {"cuedateienlesen", &Konfig::cuedateienlesen},
    {"zusaetzlicheaudiodateien", &Konfig::zusaetzlicheaudiodateien},
    {"zusaetzlichevideodateien", &Konfig::zusaetzlichevideodateien},
    {"sitext_vorn", &Konfig::sitext_vorn},
    {"sitext_hinten", &Konfig::sitext_hinten},
    {"streaminfdatei", &Konfig::streaminfdatei},
    {"streaminfdateiaktiv", &Konfig::streaminfdateiaktiv},
    {"STARTTRAY", &Konfig::STARTTRAY},
    {"Bildeditor", &Konfig::Bildeditor},
    {"coveroptdatei", &Konfig::coveroptdatei},
};

// Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with the first
// byte. For example, a two-byte letter followed by "B" gives n = 2 and keeps the letter whole. An
// empty string gives an empty string.
std::string erstes_zeichen(const std::string &s) {
    if (s.empty())
        return s;
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

// For example, (true, 3) gives "suchbegriff_alb3" and (false, 12) gives "suchbegriff12".
std::string suchbegriff_schluessel(bool album, int nummer) {
    return (album ? "suchbegriff_alb" : "suchbegriff") + std::to_string(nummer);
}

// Each typed read passes the member's current value as the default, so a missing key keeps the
// value from konfig_vorgaben. A one-character key changes its member only when the file holds a
// non-empty value.
void eintrag_lesen(Konfig &k, const IniFile &ini, const Eintrag &e) {
    std::visit(
        [&](auto feld) {
            using T = decltype(feld);
            if constexpr (std::is_same_v<T, bool Konfig::*>)
                k.*feld = ini.read_bool(konfig_sektion, e.name, k.*feld);
            else if constexpr (std::is_same_v<T, std::int32_t Konfig::*>)
                k.*feld = ini.read_integer(konfig_sektion, e.name, k.*feld);
            else if constexpr (std::is_same_v<T, std::string Konfig::*>)
                k.*feld = ini.read_string(konfig_sektion, e.name, k.*feld);
            else if (auto w = erstes_zeichen(ini.read_string(konfig_sektion, e.name, {})); !w.empty())
                k.*(feld.feld) = w;
        },
        e.feld);
}

// Every table key is written on each save, including those whose value equals the default.
void eintrag_schreiben(const Konfig &k, IniFile &ini, const Eintrag &e) {
    std::visit(
        [&](auto feld) {
            using T = decltype(feld);
            if constexpr (std::is_same_v<T, bool Konfig::*>)
                ini.write_bool(konfig_sektion, e.name, k.*feld);
            else if constexpr (std::is_same_v<T, std::int32_t Konfig::*>)
                ini.write_integer(konfig_sektion, e.name, k.*feld);
            else if constexpr (std::is_same_v<T, std::string Konfig::*>)
                ini.write_string(konfig_sektion, e.name, k.*feld);
            else
                ini.write_string(konfig_sektion, e.name, k.*(feld.feld));
        },
        e.feld);
}

// USER is used unless it is empty or contains "/". Otherwise the last part of the home folder's
// path is used.
std::string benutzername() {
    if (auto u = platform::env("USER"); u && !u->empty() && u->find('/') == std::string::npos)
        return *u;
    return std::string(platform::extract_file_name(platform::home_folder()));
}

} // namespace

std::int32_t heute_tagesnummer() {
    auto t = platform::now_local();
    return static_cast<std::int32_t>(platform::day_number(t.year, t.month, t.day));
}

// With USER set to "user", FASTCOPY_Ziel becomes "/media/user/". Both search-term lists start as
// suchbegriff_anzahl empty strings, matching the size konfig_aus_ini gives them.
Konfig konfig_vorgaben(const std::string &datenpfad) {
    Konfig k;
    k.Logdatei = platform::path_join(datenpfad, "Klangkiste.log");
    k.MP3PLAYER = platform::path_join(programme_pfad(), "audacious");
    k.VIDEOPLAYER = platform::path_join(programme_pfad(), "vlc");
    k.MP3PLAYERPRE = platform::path_join(programme_pfad(), "vlc");
    k.DOWNLOADDIR = platform::path_join(datenpfad, "download");
    // Where removable media appear on a Linux desktop, the counterpart of drive E:.
    k.FASTCOPY_Ziel = "/media/" + benutzername() + "/";
    k.FSuchbegriffListe.assign(suchbegriff_anzahl, std::string());
    k.FSuchbegriffListeAlb.assign(suchbegriff_anzahl, std::string());
    return k;
}

std::string konfigdatei(const std::string &datenpfad) {
    return platform::path_join(datenpfad, "Klangkiste.INI");
}

// Each of the 25 letters is drawn from 'A' through 'Y'. Every thread seeds its own generator once
// from random_device.
std::string neue_userid() {
    thread_local std::mt19937 zufall{std::random_device{}()};
    std::uniform_int_distribution<int> buchstabe(0, 24);
    std::string id;
    for (int i = 0; i < 25; ++i)
        id.push_back(static_cast<char>('A' + buchstabe(zufall)));
    return id;
}

// Writes into `ini` while reading: version and date, a missing user id, and the start count. The
// caller must save `ini` for these to last.
void konfig_aus_ini(Konfig &k, IniFile &ini, const std::string &programmversion) {
    // First start of this version: remembered at once, and the style goes back to the default.
    k.INSTDATUM = ini.read_integer(konfig_sektion, "INSTDATUM", 0);
    k.PROGVERS = ini.read_string(konfig_sektion, "PROGVERS", "");
    const std::string version = platform::trim_copy(programmversion);
    k.neue_programmversion = false;
    if (k.INSTDATUM == 0 || platform::trim_copy(k.PROGVERS) != version) {
        k.PROGVERS = version;
        k.INSTDATUM = heute_tagesnummer();
        ini.write_string(konfig_sektion, "PROGVERS", k.PROGVERS);
        ini.write_integer(konfig_sektion, "INSTDATUM", k.INSTDATUM);
        // This is written before the table loop below, so on a first start STYLENAME is read back
        // as "Windows" whatever the file held.
        ini.write_string(konfig_sektion, "STYLENAME", "Windows");
        k.neue_programmversion = true;
    }

    k.userid = ini.read_string(konfig_sektion, "userid", "");
    if (k.userid.empty()) {
        k.userid = neue_userid();
        ini.write_string(konfig_sektion, "userid", k.userid);
    }

    k.UCOUNT = ini.read_integer(konfig_sektion, "UCOUNT", 0);
    // Counts starts, and stops at the largest int32 so the increment cannot overflow.
    if (k.UCOUNT < std::numeric_limits<std::int32_t>::max())
        ++k.UCOUNT;
    ini.write_integer(konfig_sektion, "UCOUNT", k.UCOUNT);

    k.debugstart = ini.read_bool(konfig_sektion, "debugstart", false);

    for (const auto &e : eintraege) {
        if (std::string_view(e.name) == "STANDARDPLAYER")
            k.STANDARDPLAYER = !platform::file_exists(k.MP3PLAYER);
        eintrag_lesen(k, ini, e);
    }
    // For example, "-e" becomes "-e " when the space switch is on.
    if (k.MP3PLAYERPARAMETERADDSPACE)
        k.MP3PLAYERPARAMETERADD += " ";
    // Only 0, 5 and 9 are kept. Any other stored value, such as 3, becomes 9.
    if (k.indexmemmode != 9 && k.indexmemmode != 5 && k.indexmemmode != 0)
        k.indexmemmode = 9;

    // Each list is rebuilt from keys 1 to suchbegriff_anzahl. Missing keys give empty strings, so
    // both lists always have exactly suchbegriff_anzahl entries.
    k.FSuchbegriffListe.clear();
    k.FSuchbegriffListeAlb.clear();
    for (int i = 1; i <= suchbegriff_anzahl; ++i)
        k.FSuchbegriffListe.push_back(ini.read_string(konfig_sektion, suchbegriff_schluessel(false, i), ""));
    for (int i = 1; i <= suchbegriff_anzahl; ++i)
        k.FSuchbegriffListeAlb.push_back(ini.read_string(konfig_sektion, suchbegriff_schluessel(true, i), ""));
}

// Returns false only when the file yields no IniFile, and `k` then keeps the defaults. A missing
// file is created empty first. If that creation fails, the save below is skipped.
bool konfig_laden(Konfig &k, const std::string &datenpfad, const std::string &programmversion, std::string *fehler) {
    k = konfig_vorgaben(datenpfad);
    const std::string pfad = konfigdatei(datenpfad);
    bool vorhanden = false;
    auto ini = IniFile::laden(pfad, &vorhanden, fehler);
    // An existing file that cannot be read must not be replaced by defaults at the next save.
    if (!ini)
        return false;
    if (!vorhanden)
        platform::write_file(pfad, "");
    konfig_aus_ini(k, *ini, programmversion);
    // Repeated sections are never read (the first counts); they are not carried along.
    ini->doppelte_sektionen_entfernen();
    // A file that cannot be written leaves the values of this start in memory only.
    if (platform::file_exists(pfad))
        ini->speichern(pfad);
    return true;
}

void konfig_in_ini(const Konfig &k, IniFile &ini) {
    // The id already in the file wins, and the record's id is written only when the file has none.
    if (ini.read_string(konfig_sektion, "userid", "").empty() && !k.userid.empty())
        ini.write_string(konfig_sektion, "userid", k.userid);
    ini.write_integer(konfig_sektion, "UCOUNT", k.UCOUNT);
    ini.write_bool(konfig_sektion, "debugstart", k.debugstart);
    for (const auto &e : eintraege)
        eintrag_schreiben(k, ini, e);
    // A shorter list is padded with empty strings. Entries past suchbegriff_anzahl are not
    // written.
    for (int i = 1; i <= suchbegriff_anzahl; ++i) {
        const auto n = static_cast<std::size_t>(i - 1);
        ini.write_string(konfig_sektion, suchbegriff_schluessel(false, i),
                         n < k.FSuchbegriffListe.size() ? k.FSuchbegriffListe[n] : std::string());
    }
    for (int i = 1; i <= suchbegriff_anzahl; ++i) {
        const auto n = static_cast<std::size_t>(i - 1);
        ini.write_string(konfig_sektion, suchbegriff_schluessel(true, i),
                         n < k.FSuchbegriffListeAlb.size() ? k.FSuchbegriffListeAlb[n] : std::string());
    }
}

// PROGVERS and INSTDATUM are not part of the record written here, so the file keeps the values
// konfig_aus_ini stored. A file that cannot be loaded returns false before anything is written.
bool konfig_speichern(const Konfig &k, const std::string &datenpfad, std::string *fehler) {
    const std::string pfad = konfigdatei(datenpfad);
    // Read afresh: the placement sections and keys of others are kept as they are in the file now.
    auto ini = IniFile::laden(pfad, nullptr, fehler);
    if (!ini)
        return false;
    konfig_in_ini(k, *ini);
    ini->doppelte_sektionen_entfernen();
    return ini->speichern(pfad, fehler);
}

Wiederherstellung konfig_wiederherstellen(const Konfig &k, const std::string &datenpfad, kk::ui::Dialogs &dialogs) {
    Debug_Log("Std.Konfig wiederherstellen");
    if (!dialogs.confirm("Achtung: Ihre aktuelle Konfiguration wird jetzt gelöscht!"))
        return Wiederherstellung::Abgebrochen;
    const auto t = platform::now_local();
    char zeit[64];
    // The backup name ends in year-month-day_hour_minute_second, giving each restore its own file.
    std::snprintf(zeit, sizeof zeit, "%04d-%02d-%02d_%02d_%02d_%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string pfad = konfigdatei(datenpfad);
    const std::string sicherung = platform::path_join(datenpfad, std::string("Klangkiste.inibackup_") + zeit);
    // When the move fails, nothing new is written and the old file stays in place.
    if (!platform::rename_file(pfad, sicherung, false)) {
        dialogs.error("Fehler beim Löschen der Konfigurationsdatei\n\rBitte Anwendung schließen und Datei manuell "
                      "löschen");
        return Wiederherstellung::Fehlgeschlagen;
    }
    // The new file holds only the user id, so the next load sees INSTDATUM 0, treats it as a first
    // start, and keeps the id.
    IniFile neu;
    neu.write_string(konfig_sektion, "userid", k.userid);
    neu.speichern(pfad);
    dialogs.information("Konfiguration wurde entfernt, Startkonfiguration wird wiederhergestellt!\n\r\n\rBitte "
                        "Anwendung neu starten!");
    // Beenden tells the caller the program must end, since the record in memory no longer matches
    // the file.
    return Wiederherstellung::Beenden;
}

} // namespace kk::app
