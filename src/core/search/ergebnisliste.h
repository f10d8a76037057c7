// The result list: per hit the mark field with the display text (column 0), the additional information (column 1)
// and the number of the index row it stands for (column 2, invisible). Every command reaches the index row through
// the accessors here, which pass stored paths through the runtime path adaptation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/dbdyngrid.h"
#include "db/dyngrid.h"
#include "search/indexanpassung.h"
#include "ui/display.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::search {

inline constexpr const char *text_keine_suche = "Sie müssen zuerst über die Suchfunktion Mediendateien suchen!";

inline constexpr const char *markiert_zeichen = "\xC3\x97"; // "×"
inline constexpr const char *unmarkiert_feld = "  ";
inline constexpr int sortierarten = 16;
inline constexpr const char *text_nicht_alle_gelesen =
    "Es wurden noch nicht alle Dateien eingelesen, bitte versuchen Sie es später noch einmal!";

// The names of the sort orders 1 to 16, in menu order (index 0 is order 1).
const char *sortiername(int art);

// True when column 0 holds a marked row.
bool ist_markiert(std::string_view spalte0);
// The display text of column 0 without the mark field.
std::string anzeigetext(std::string_view spalte0);

class TErgebnisliste {
public:
    TErgebnisliste(db::TDbDynGrid &db, TIndexanpassung &anpassung, ui::Dialogs &dialogs,
                   ui::Display &display = ui::null_display());

    db::TdynGrid &grid() { return grid_; }
    db::TDbDynGrid &db() { return db_; }
    ui::Dialogs &dialogs() { return dialogs_; }
    TIndexanpassung &anpassung() { return anpassung_; }
    ui::Display &display() { return display_; }

    // True when `zeile` is a hit; otherwise tells the user to search first and returns false. Every command on a
    // hit starts with it.
    bool treffer_pruefen(std::int64_t zeile);

    // Clears the list to its one empty row.
    void leeren();
    // Rows that count as hits: all but a single empty row.
    std::int64_t trefferzahl() const;

    // modus 0 adapted path, 1 index name, 2 subfields, 3 record number in its file.
    std::string lesedaten(int modus, std::int64_t zeile);
    // The adapted path of a hit for showing it (the status line); nullopt without a word when the row has none.
    std::optional<std::string> pfad_ohne_meldung(std::int64_t zeile);
    bool lesedaten_row(std::int64_t zeile, db::dbrowdata &daten);
    bool scheibedaten_row(std::int64_t zeile, const db::dbrowdata &daten);
    bool loeschedaten_row(std::int64_t zeile);

    void gridselect(std::int64_t r1, std::int64_t r2, bool auchdeselektieren);
    void griddeselectall();
    bool naechste_markierte(std::int64_t &zeile, std::int64_t ausser);

    // art 1 to 16 sorts, below 1 shuffles.
    void suchergebnis_sortieren(int art, bool aufsteigend);
    std::string gesamtlaenge();
    // The hit counter label: "N Dat.".
    std::string count_label() const;

    // The sort key of one row for order `art` (upper-cased).
    std::string sortierschluessel(int art, std::int64_t zeile);

    // Set by the owner of the additional-information thread: true while it is still reading.
    std::function<bool()> thread_liest;
    // The setting "Zusatzinfosladen".
    bool zusatzinfosladen = true;
    // The row of the last left click or Up/Down release; -1 at start.
    std::int64_t markieranker = -1;

private:
    // The checks common to the accessors: false after a warning, else the index row number in `r`.
    bool referenz(std::int64_t zeile, const char *wer, std::int64_t &r);
    // The path of index row `indexzeile` after the runtime adaptation of its index.
    std::string angepasster_pfad(std::int64_t indexzeile);

    db::TDbDynGrid &db_;
    TIndexanpassung &anpassung_;
    ui::Dialogs &dialogs_;
    ui::Display &display_;
    db::TdynGrid grid_;
};

} // namespace kk::search
