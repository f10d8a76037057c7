// Small helpers the command files share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace kk::cli {

// The settings of the data folder and the session over them, built as the desktop program builds them; no event
// loop, no display.
class CliSession {
public:
    CliSession(const std::string &datenpfad, ui::Dialogs &dialogs, const std::string &db_name = "Backupgrid");

    app::Konfig konfig;
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    session::Session session;
};

// The settings of the data folder as they stand (the file is not touched), with the file-type lists set from them.
app::Konfig konfig_lesen(const std::string &datenpfad);

// A JSON string literal of UTF-8 text.
std::string json(std::string_view s);

// Takes the value after the option args[i], moving `i` onto it; false with the reason when there is none.
bool wert_lesen(const std::vector<std::string> &args, std::size_t &i, std::string &w, std::ostream &err);

// The help texts several commands share: the search options with what each letter and number means, and the
// contract of messages and exit statuses.
std::string suchoptionen_hilfe();
extern const char *const meldungen_hilfe;

// "--" ends the options: true for the first "--" (the caller skips it and sets `ende`); after it every argument
// is an operand, even one that begins with "--".
inline bool optionsende(const std::string &a, bool &ende) {
    if (ende || a != "--")
        return false;
    ende = true;
    return true;
}

// ---- Searching as "search" does (also for the commands that work on hits) ----

// The dialogs of a command with the answer of "--input" for the search prompts.
class EingabeDialogs final : public ui::Dialogs {
public:
    EingabeDialogs(ui::Dialogs &d, std::optional<std::string> eingabe) : d_(d), eingabe_(std::move(eingabe)) {}
    void information(const std::string &t) override { d_.information(t); }
    void warning(const std::string &t) override { d_.warning(t); }
    void error(const std::string &t) override { d_.error(t); }
    bool question(const std::string &t) override { return d_.question(t); }
    ui::Answer question_cancel(const std::string &t) override { return d_.question_cancel(t); }
    bool confirm(const std::string &t) override { return d_.confirm(t); }
    std::optional<std::string> input(const std::string &c, const std::string &p, const std::string &i) override {
        return eingabe_ ? eingabe_ : d_.input(c, p, i);
    }
    std::optional<std::string> choose_folder(const std::string &t, const std::string &s) override {
        return d_.choose_folder(t, s);
    }

private:
    ui::Dialogs &d_;
    std::optional<std::string> eingabe_;
};

struct Suchoptionen {
    std::optional<std::string> index;
    bool alle = false;
    std::optional<char> verfahren, quelle, medien;
    int sortierung = 0;
    bool absteigend = false, mischen = false, als_json = false;
    std::optional<std::string> eingabe;
    std::string text;
    bool text_gegeben = false;
};

// An argument the search options do not know, offered to the command before it counts as unknown or as a word of
// the search text: 1 when the command took it (`i` moved past its values), 0 when it is none of its own, -1 when
// it is wrong (the reason written to `err`).
using WeitereOption = std::function<int(const std::vector<std::string> &args, std::size_t &i, std::ostream &err)>;

// Parses the search options (with `mit_json` also "--json") and the words of the search text; false with the reason
// on a wrong one.
// A word that is no option (also every argument after "--") is first offered to `operand`; when it does not take
// it, it is a word of the search text.
using Operand = std::function<bool(const std::string &wort)>;
bool suchoptionen_lesen(const std::vector<std::string> &args, bool mit_json, Suchoptionen &o, std::ostream &err,
                        const WeitereOption &weitere = {}, const Operand &operand = {});

// Everything one search needs, built on the data folder.
struct Suchlauf {
    Suchlauf(const std::string &datenpfad, ui::Dialogs &d, const Suchoptionen &o)
        : dialogs(d, o.eingabe), cli(datenpfad, dialogs, "Indexdb"), konfig(cli.konfig), db(cli.session.db()),
          bestand(cli.session.indexbestand()), liste(cli.session.ergebnisliste()), suche(cli.session.suche()) {}
    EingabeDialogs dialogs;
    CliSession cli;
    app::Konfig &konfig;
    db::TDbDynGrid &db;
    indexing::Indexbestand &bestand;
    search::TErgebnisliste &liste;
    search::TSuche &suche;
};

// Chooses the index of "--index NAME" or "--all" (else the remembered one, else the first) as the main window's
// index box does; false after a warning when the named index does not exist.
bool index_waehlen(ui::Dialogs &dialogs, indexing::Indexbestand &bestand, app::Konfig &k, const Suchoptionen &o);

// Without "--index" and "--all": the index the desktop program remembers, else the only one, named in an
// "Information" line and put into `o.index`. With several indexes and none remembered the reason goes to `err` and
// the result is false. Nothing changes when there is no index at all (the search then says so itself).
bool standardindex_waehlen(Suchlauf &s, Suchoptionen &o, std::ostream &err);

// Runs the search as Enter in the main window's search box does; false when no index could be opened.
bool suchen(ui::Dialogs &dialogs, Suchlauf &s, const Suchoptionen &o);

// Prints hits as "search" does: a line per hit (name, path, index, information; TAB-separated, control characters
// escaped) or with `als_json` a JSON array. `auswahl` picks the rows (all when empty).
void treffer_ausgeben(std::ostream &out, Suchlauf &s, bool als_json,
                      const std::function<bool(std::int64_t zeile)> &auswahl = {});

} // namespace kk::cli
