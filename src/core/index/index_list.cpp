/*
 * Manages the named indexes of one data folder. It works out the index folder, which is either the
 * local data folder or a configured network folder, and maps each trimmed name to its ".db" and
 * ".ini" files in any letter case. It fills the main window's choice from the ".db" files found
 * there and opens the chosen index, or all of them, into the shared database object.
 * gewaehlter_name matches positions in cbindexwahl.items against indexnamenliste, so
 * indexliste_fuellen must fill both lists before a choice counts. Only an opened single chosen
 * index leaves its file, name and groups remembered. The ".ini" file keeps the folder list under
 * the numbered keys Verz1, Verz2 and onward.
 */
#include "index/index_list.h"

#include <unistd.h>

#include <algorithm>

#include "app/ini_file.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;

// Needs more than three characters, so a file named just ".db" yields no empty index name. The
// comparison ignores case: for "Musik.DB" (8 characters) the last three, ".DB", match.
bool endet_mit_db(const std::string &name) {
    return name.size() > 3 && pf::iequals_ascii(std::string_view(name).substr(name.size() - 3), ".db");
}

} // namespace

Indexbestand::Indexbestand(db::TDbDynGrid &db, const app::Konfig &konfig, std::string datenpfad, ui::Dialogs &dialogs)
    : db_(db), konfig_(konfig), datenpfad_(std::move(datenpfad)), dialogs_(dialogs) {}

std::string Indexbestand::indexverzeichnis() const {
    // The local choice, <datenpfad>/index/ with a trailing separator, is also the fallback when
    // the network setting is on but empty.
    const std::string lokal = pf::include_trailing_separator(pf::path_join(datenpfad_, "index"));
    if (!konfig_.indexausnetzwerkladen)
        return lokal;
    const std::string netz = pf::trim_copy(konfig_.indexausnetzwerk);
    if (netz.empty()) {
        dialogs_.warning("Achtung: Sie haben die lokale Indexverwaltung deaktivert aber keinen Indexpfad angegeben. "
                         "Bitte prüfen Sie die Konfiguration!");
        return lokal;
    }
    const std::string ordner = pf::include_trailing_separator(netz);
    // A missing network folder is still returned after the warning, so listing or opening indexes
    // there simply finds nothing.
    if (!pf::folder_exists(ordner))
        dialogs_.warning("Achtung: Sie haben die lokale Indexverwaltung deaktivert aber einen ungültigen Indexpfad "
                         "angegeben. Bitte prüfen Sie die Konfiguration!");
    return ordner;
}

namespace {
// The file of that name in the folder, whatever the letter case of its name on disk (".db" and ".DB", ".ini"
// and ".INI" name the same file); the name as given when there is none.
std::string datei_im_ordner(const std::string &ordner, const std::string &datei) {
    // The exact name is tried first so the folder is listed only when it is absent. The scan then
    // takes the first case-insensitive match in listing order.
    if (pf::path_exists(ordner + datei))
        return ordner + datei;
    for (const auto &n : pf::list_files(ordner))
        if (pf::iequals_ascii(n, datei))
            return ordner + n;
    return ordner + datei;
}
} // namespace

std::string indexname_fehler(std::string_view name) {
    if (name.empty())
        return "Sie müssen einen Indexnamen angeben!";
    // Casting to unsigned char keeps bytes of 0x80 and above, such as UTF-8 letters, from being
    // taken as control characters. Only bytes below 0x20 and DEL are refused.
    const bool steuerzeichen = std::any_of(name.begin(), name.end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
    if (name == "." || name == ".." || steuerzeichen || name.find_first_of("/\\") != std::string_view::npos)
        return "Ungültiger Indexname \"" + pf::escape_control(name) +
               "\": ein Indexname darf weder \"/\" noch \"\\\" noch Steuerzeichen enthalten und nicht \".\" oder "
               "\"..\" sein.";
    return {};
}

std::string Indexbestand::indexdatei(const std::string &indexname) const {
    // The name is trimmed before the check, so " Jazz " and "Jazz" lead to the same file.
    const std::string name = pf::trim_copy(indexname);
    if (!indexname_fehler(name).empty())
        return {};
    return datei_im_ordner(indexverzeichnis(), name + db::TDbDynGrid::getdbfileext());
}

std::string Indexbestand::konfigdatei(const std::string &indexname) const {
    const std::string name = pf::trim_copy(indexname);
    if (!indexname_fehler(name).empty())
        return {};
    return datei_im_ordner(indexverzeichnis(), name + ".ini");
}

int Indexbestand::speichermodus() const {
    const int m = konfig_.indexmemmode;
    // Any other configured value, for example 7, becomes 9.
    return m == 0 || m == 5 || m == 9 ? m : 9;
}

void Indexbestand::indexliste_fuellen(bool letzteswaehlen) {
    indexnamenliste.clear();
    // Drops the three-character extension and trims, so "Rock .db" lists as "Rock".
    for (const auto &n : pf::list_files(indexverzeichnis()))
        if (endet_mit_db(n))
            indexnamenliste.push_back(pf::trim_copy(std::string_view(n).substr(0, n.size() - 3)));

    // The text shown before refilling is selected again only if an entry matches it exactly.
    // Otherwise the selection stays at -1 with empty text.
    const std::string vorher = cbindexwahl.text;
    cbindexwahl.items.clear();
    cbindexwahl.select(-1);
    for (const auto &n : indexnamenliste)
        cbindexwahl.items.push_back(pf::trim_copy(n));
    for (std::size_t i = 0; i < cbindexwahl.items.size(); ++i)
        if (cbindexwahl.items[i] == vorher) {
            cbindexwahl.select(static_cast<int>(i));
            break;
        }
    if (letzteswaehlen && !konfig_.AKTUELL.empty()) {
        const std::string gesucht = media::grossbuchstaben(pf::trim(konfig_.AKTUELL));
        // Matches the remembered name ignoring case and surrounding blanks. There is no break, so
        // when several entries match, the last one stays selected.
        for (std::size_t i = 0; i < cbindexwahl.items.size(); ++i)
            if (media::grossbuchstaben(pf::trim(cbindexwahl.items[i])) == gesucht)
                cbindexwahl.select(static_cast<int>(i));
    }
    // Indexes made by the command line leave nothing remembered: a single one is the obvious choice.
    if (letzteswaehlen && pf::trim(konfig_.AKTUELL).empty() && cbindexwahl.itemindex < 0 &&
        cbindexwahl.items.size() == 1)
        cbindexwahl.select(0);
    // The placeholder starts with "#", and it sits at index 0 while indexnamenliste is empty.
    // gewaehlter_name therefore never reports it as a choice.
    if (cbindexwahl.items.empty()) {
        cbindexwahl.items.push_back(kein_index_eintrag);
        cbindexwahl.select(0);
    }
}

std::string Indexbestand::gewaehlter_name() const {
    // The index must lie within both lists, because indexnamenliste and items are filled in the
    // same order and only positions that exist in both are real indexes.
    if (cbindexwahl.itemindex >= 0 && cbindexwahl.itemindex < static_cast<int>(indexnamenliste.size()) &&
        cbindexwahl.itemindex < static_cast<int>(cbindexwahl.items.size())) {
        std::string t = pf::trim_copy(cbindexwahl.items[static_cast<std::size_t>(cbindexwahl.itemindex)]);
        if (!t.empty() && t.front() != '#')
            return t;
    }
    return {};
}

void Indexbestand::gruppen_uebernehmen(const std::vector<std::string> &gruppen) {
    // Compares in upper case, so a group already listed under another letter case is not added
    // again. The first spelling is kept and new groups are appended in the given order.
    for (const auto &g : gruppen) {
        const std::string gross = media::grossbuchstaben(g);
        if (std::none_of(gruppenliste.begin(), gruppenliste.end(),
                         [&](const std::string &x) { return media::grossbuchstaben(x) == gross; }))
            gruppenliste.push_back(g);
    }
}

bool Indexbestand::index_laden(bool alle) {
    if (ergebnisgitter_leeren)
        ergebnisgitter_leeren();
    // The current database is closed and the remembered state cleared before anything else, so a
    // load that returns false leaves nothing open.
    db_.db_done();
    geoeffnete_datei_.clear();
    geoeffneter_name_.clear();
    gruppen_des_index_.clear();
    db::Rdnamen namen;
    auto nehmen = [&namen](const std::string &n) {
        const std::string t = pf::trim_copy(n);
        if (!t.empty() && t.front() != '#')
            namen.push_back(t);
    };
    if (alle) {
        indexliste_fuellen(false);
        for (const auto &n : indexnamenliste)
            nehmen(n);
    } else if (const std::string n = gewaehlter_name(); !n.empty()) {
        namen.push_back(n);
    }
    if (namen.empty())
        return false;
    // On failure, db_ names the index it could not load in lower case. That name is dropped and
    // the rest are opened again. In single mode, when the reported name is not among those tried,
    // or when it is the last one left, the load ends with a warning and false.
    while (!db_.db_init(indexverzeichnis(), namen, speichermodus())) {
        // Searching all indexes, one that cannot be opened is named and left out; the others are searched.
        const auto weg = std::find_if(namen.begin(), namen.end(), [this](const std::string &n) {
            return pf::ascii_lower(n) == db_.nicht_geladen();
        });
        if (!alle || weg == namen.end() || namen.size() == 1) {
            dialogs_.warning("Fehler bei db init");
            return false;
        }
        dialogs_.warning("Der Index \"" + *weg + "\" konnte nicht geöffnet werden und wird bei der Suche übergangen.");
        namen.erase(weg);
    }
    db_.setupdateonsetcell(false);
    // Groups are gathered from the zinf column of every row. The loop stops when the grid has too
    // few columns to hold that column.
    for (std::int64_t r = 0; r < db_.rowcount(); ++r) {
        if (db_.colcount() <= sp_zinf)
            break;
        gruppen_sammeln(db_.getcell(sp_zinf, r), gruppen_des_index_);
    }
    gruppen_uebernehmen(gruppen_des_index_);
    // With all indexes open, the groups have already been merged into gruppenliste, but the
    // per-index list is emptied. Only a single chosen index keeps its file, name and groups.
    if (namen.size() == 1 && !alle) {
        geoeffnete_datei_ = indexdatei(namen.front());
        geoeffneter_name_ = namen.front();
    } else
        gruppen_des_index_.clear();
    return true;
}

void Indexbestand::gruppen_des_index_setzen(std::vector<std::string> gruppen) {
    gruppen_des_index_ = std::move(gruppen);
    gruppen_uebernehmen(gruppen_des_index_);
}

bool Indexbestand::index_aus_geruest(
    const std::function<const db::TDbDynGrid::Geruest *(const std::string &path)> &pruefen) {
    const std::string name = gewaehlter_name();
    // The name is checked before anything is cleared, so an invalid or missing choice leaves the
    // open index and its state untouched. Groups are not collected here; the caller supplies them
    // through gruppen_des_index_setzen.
    if (name.empty() || indexdatei(name).empty())
        return false;
    if (ergebnisgitter_leeren)
        ergebnisgitter_leeren();
    geoeffnete_datei_.clear();
    geoeffneter_name_.clear();
    gruppen_des_index_.clear();
    if (!db_.db_init_geruest(indexverzeichnis(), name, pruefen))
        return false;
    db_.setupdateonsetcell(false);
    geoeffnete_datei_ = indexdatei(name);
    geoeffneter_name_ = name;
    return true;
}

void Indexbestand::index_schliessen() {
    geoeffnete_datei_.clear();
    geoeffneter_name_.clear();
    gruppen_des_index_.clear();
    db_.db_done();
}

bool Indexbestand::indexkonfig_lesen(const std::string &indexname, Rverzliste &verzliste) const {
    verzliste.clear();
    bool vorhanden = false;
    const std::string datei = konfigdatei(indexname);
    auto ini = datei.empty() ? std::nullopt : app::IniFile::laden(datei, &vorhanden);
    if (!ini || !vorhanden)
        return false;
    // Keys are read from Verz1 upward and stop at the first empty one, so a gap ends the list even
    // when higher keys exist.
    for (int i = 1; i <= indexkonfig_max; ++i) {
        const std::string schluessel = "Verz" + std::to_string(i);
        std::string pfad = pf::trim_copy(ini->read_string(indexkonfig_sektion, schluessel, ""));
        if (pfad.empty())
            break;
        bool alte_form = false;
        // Example: "!/musik" becomes "/musik/" with subfolders forced on, whatever the Unterverz
        // key says.
        if (pfad.front() == '!') {
            // The older form: a leading "!" meant "with subfolders".
            pfad.front() = ' ';
            pfad = pf::trim_copy(pfad);
            alte_form = true;
            // A lone "!" names no folder; taken as one it would be the file system's root.
            if (pfad.empty())
                break;
        }
        Rverz v;
        v.verz = pf::include_trailing_separator(pfad);
        // Any flag missing from the file defaults to true.
        v.bUnterverz = alte_form || ini->read_bool(indexkonfig_sektion, schluessel + "Unterverz", true);
        v.bAudio = ini->read_bool(indexkonfig_sektion, schluessel + "Audio", true);
        v.bVideo = ini->read_bool(indexkonfig_sektion, schluessel + "Video", true);
        verzliste.push_back(std::move(v));
    }
    return !verzliste.empty();
}

bool Indexbestand::indexkonfig_schreiben(const std::string &indexname, const Rverzliste &verzliste) const {
    const std::string datei = konfigdatei(indexname);
    if (datei.empty())
        return false;
    auto geladen = app::IniFile::laden(datei);
    app::IniFile ini;
    // Other sections of an existing file are kept. Only the INDEXKONFIG keys are deleted, so a
    // shorter list leaves no stale higher Verz keys behind for indexkonfig_lesen to pick up.
    if (geladen) {
        ini = std::move(*geladen);
        for (const auto &k : ini.keys(indexkonfig_sektion))
            ini.delete_key(indexkonfig_sektion, k);
    } else {
        // An unreadable file cannot be cleaned; it is replaced by one that holds only the folder list.
        dialogs_.warning("Fehler beim entfernen der alten Konfiguration für diesen Index!");
    }
    for (std::size_t i = 0; i < verzliste.size(); ++i) {
        // Keys are numbered from 1, matching the reader's loop.
        const std::string schluessel = "Verz" + std::to_string(i + 1);
        ini.write_string(indexkonfig_sektion, schluessel, verzliste[i].verz);
        ini.write_bool(indexkonfig_sektion, schluessel + "Unterverz", verzliste[i].bUnterverz);
        ini.write_bool(indexkonfig_sektion, schluessel + "Audio", verzliste[i].bAudio);
        ini.write_bool(indexkonfig_sektion, schluessel + "Video", verzliste[i].bVideo);
    }
    return ini.speichern(datei);
}

void Indexbestand::index_loeschen(const std::string &indexname) {
    const std::string name = pf::trim_copy(indexname);
    // An empty name ends without a message, while an unusable name is reported as an error before
    // any question is asked.
    if (name.empty())
        return;
    if (const std::string fehler = indexname_fehler(name); !fehler.empty()) {
        dialogs_.error(fehler);
        return;
    }
    const std::string frage =
        platform::mit_wert("Nicht im Index gespeicherte Informationen gehen dabei verloren,\n\r"
                           "Sie sollten vorher ein Backup über die Indexverwaltung erstellen!\n\r\n\r"
                           "Wollen Sie den Index \"%s\" wirklich löschen?",
                           name);
    if (!dialogs_.question_destructive(frage))
        return;
    // The search cache goes with the index (it is worthless without it, and a later index of that name must not
    // meet it; it could not be used for it anyway).
    const std::string index = indexdatei(name);
    if (!index.empty())
        ::unlink((index.substr(0, index.size() - 3) + ".suchcache").c_str());
    for (const std::string &datei : {index, konfigdatei(name)}) {
        // Each file is removed only if present, and a failure for one does not stop the attempt on
        // the other.
        if (pf::path_exists(datei) && !pf::remove_file(datei))
            dialogs_.warning("Fehler beim Löschen der Datei " + datei);
    }
}

} // namespace kk::indexing
