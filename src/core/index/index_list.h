// The named indexes: where their files lie, the list of them with the main window's choice, opening the chosen
// index (or all of them) into the one database object, and the small per-index file that remembers the folders
// an index was built from.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "db/dbdyngrid.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::indexing {

// One folder of an index: path with trailing separator, and which files are taken from it.
struct Rverz {
    std::string verz;
    bool bUnterverz = true;
    bool bAudio = true;
    bool bVideo = true;
    friend bool operator==(const Rverz &, const Rverz &) = default;
};
using Rverzliste = std::vector<Rverz>;

inline constexpr const char *kein_index_eintrag = "# Kein Index geladen, bitte erstellen oder laden !";
inline constexpr const char *indexkonfig_sektion = "INDEXKONFIG";
inline constexpr int indexkonfig_max = 1000;

// Why a (trimmed) index name cannot be used, empty when it can. An index name becomes a file name in the index
// folder: it must not be empty, ".", ".." or hold a path separator ("/" or "\\") or a control character.
std::string indexname_fehler(std::string_view name);

// The index choice of the main window (an editable drop-down list): its entries, the selected one and its text.
struct Indexwahl {
    std::vector<std::string> items;
    int itemindex = -1;
    std::string text;
    void select(int i) {
        itemindex = i;
        text = i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)] : std::string();
    }
};

// The indexes of one data folder and the database object they are opened into. The program holds one.
class Indexbestand {
public:
    // `datenpfad` is the data folder; `konfig` the settings as they stand (read at every use).
    Indexbestand(db::TDbDynGrid &db, const app::Konfig &konfig, std::string datenpfad, ui::Dialogs &dialogs);

    // The index folder with trailing separator (the configured network folder when that is switched on).
    std::string indexverzeichnis() const;
    // folder + name + ".db" and folder + name + ".ini" (any letter case); empty for a name that is no file name of
    // the index folder (see indexname_fehler), so no path made from a name ever leads out of it.
    std::string indexdatei(const std::string &indexname) const;
    std::string konfigdatei(const std::string &indexname) const;

    void indexliste_fuellen(bool letzteswaehlen);
    bool index_laden(bool alle);
    // Opens the chosen index (not all) from a skeleton, as db::TDbDynGrid::db_init_geruest does. False, with
    // nothing said, when `pruefen` has none.
    bool index_aus_geruest(const std::function<const db::TDbDynGrid::Geruest *(const std::string &path)> &pruefen);
    // The groups of the rows of the index opened from a skeleton, in the order a load finds them.
    void gruppen_des_index_setzen(std::vector<std::string> gruppen);
    // The file of the one index that is open, and the groups its rows hold in the order they were found; empty
    // when none or all are open.
    const std::string &geoeffnete_datei() const { return geoeffnete_datei_; }
    const std::string &geoeffneter_name() const { return geoeffneter_name_; }
    const std::vector<std::string> &gruppen_des_index() const { return gruppen_des_index_; }
    void index_schliessen();
    bool index_offen() const { return db_.db_getmode() > 0; }

    bool indexkonfig_lesen(const std::string &indexname, Rverzliste &verzliste) const;
    bool indexkonfig_schreiben(const std::string &indexname, const Rverzliste &verzliste) const;
    void index_loeschen(const std::string &indexname);

    // The memory mode of the setting "indexmemmode": 0, 5 or 9 (9 for anything else).
    int speichermodus() const;

    db::TDbDynGrid &db() { return db_; }
    ui::Dialogs &dialogs() { return dialogs_; }
    const app::Konfig &konfig() const { return konfig_; }
    const std::string &datenpfad() const { return datenpfad_; }

    std::vector<std::string> indexnamenliste;
    Indexwahl cbindexwahl;
    std::vector<std::string> gruppenliste;
    // Clears the main and the album explorer's result grids; set by the front end.
    std::function<void()> ergebnisgitter_leeren;

private:
    // The name chosen in the index box, trimmed; empty when none is.
    std::string gewaehlter_name() const;
    void gruppen_uebernehmen(const std::vector<std::string> &gruppen);

    db::TDbDynGrid &db_;
    std::string geoeffnete_datei_, geoeffneter_name_;
    std::vector<std::string> gruppen_des_index_;
    const app::Konfig &konfig_;
    std::string datenpfad_;
    ui::Dialogs &dialogs_;
};

} // namespace kk::indexing
