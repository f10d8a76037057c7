// The command "copy": copies (or moves) the hits of a search into a folder as the copy window does with "alle
// angezeigen Dateien", the index following moved files. Each file that arrived is printed as its source path;
// what went wrong is a warning on stderr. A file is never overwritten.
#include <sstream>

#include "cli_app.h"
#include "cli_util.h"
#include "output/dateicopy.h"
#include "platform/escape.h"
#include "search/ergebnisliste.h"

namespace kk::cli {
namespace {

namespace out = kk::output;
namespace pf = kk::platform;

constexpr const char *aufruf_copy = "copy [Suchoptionen wie search] [--move] --to ORDNER SUCHTEXT";

// The status window on the terminal: file lines on stdout, failures as warnings (a reason line below a failure
// goes into the same message), the head and end lines not at all.
class Terminalfenster final : public out::Kopierfenster, public ui::StatusLog {
public:
    explicit Terminalfenster(Context &ctx) : ctx_(ctx) {}
    ~Terminalfenster() override { melden(); }

    ui::StatusLog &log() override { return *this; }
    void zeigen() override {}
    bool offen() const override { return true; }
    void clear(bool) override {}
    void set_progress_max(long long) override {}
    void set_progress(long long) override {}
    void add_log(const std::string &zeile) override {
        if (zeile.starts_with("  ") && !meldung_.empty()) {
            meldung_ += "\n\r" + pf::escape_control(zeile.substr(2));
            return;
        }
        melden();
        if (zeile.empty() || zeile == " " || zeile == out::text_log_kopf || zeile.starts_with(out::text_log_beendet) ||
            zeile == out::text_log_abgebrochen)
            return;
        for (const char *fehler :
             {out::text_log_kopierfehler, out::text_log_loeschfehler, out::text_log_index_nicht_angepasst,
              out::text_log_nicht_bereit, out::text_log_nicht_fertig}) {
            if (zeile.starts_with(fehler)) {
                meldung_ = pf::escape_control(zeile);
                return;
            }
        }
        if (zeile.starts_with(out::text_log_schon_da))
            ctx_.dialogs.information(pf::escape_control(zeile));
        else
            ctx_.out << pf::escape_control(zeile) << '\n';
    }
    // The failure held back for a reason line.
    void melden() {
        if (!meldung_.empty())
            ctx_.dialogs.warning(meldung_);
        meldung_.clear();
    }

private:
    Context &ctx_;
    std::string meldung_;
};

int copy_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    bool verschieben = false;
    std::optional<std::string> ziel;
    const WeitereOption weitere = [&](const std::vector<std::string> &a, std::size_t &i, std::ostream &err) {
        if (a[i] == "--move") {
            verschieben = true;
            return 1;
        }
        if (a[i] == "--to") {
            std::string w;
            if (!wert_lesen(a, i, w, err))
                return -1;
            ziel = w;
            return 1;
        }
        return 0;
    };
    std::ostringstream grund;
    if (!suchoptionen_lesen(args, false, o, grund, weitere))
        return falscher_aufruf(ctx.err, "copy: " + grund.str(), aufruf_copy);
    if (!ziel || ziel->empty())
        return falscher_aufruf(ctx.err, "copy: --to ORDNER fehlt", aufruf_copy);

    Suchlauf s(ctx.data_folder, ctx.dialogs, o);
    // Only a move writes the index; a copy may read one another program holds.
    s.db.set_lesemodus_melden(verschieben);
    if (!suchen(ctx.dialogs, s, o))
        return kFailed;
    if (s.liste.trefferzahl() == 0) {
        ctx.dialogs.information(search::text_keine_suche);
        return kFailed;
    }
    out::TDateicopy kopie(s.liste, s.konfig, s.dialogs, s.cli.pumpe);
    kopie.verschieben_setzen(verschieben);
    kopie.auswahl_setzen(out::Kopierauswahl::AlleAngezeigten);
    kopie.verzeichnis = *ziel;
    std::optional<out::Kopierbilanz> bilanz;
    {
        Terminalfenster fenster(ctx);
        bilanz = kopie.kopierenstarten(fenster);
    }
    if (!bilanz)
        return kFailed;
    const bool indexfehler = verschieben && !s.db.schreibfehler().empty();
    return bilanz->fehler == 0 && bilanz->index_nicht_angepasst == 0 && !bilanz->abgebrochen && !indexfehler ? kOk
                                                                                                             : kFailed;
}

const bool registriert = [] {
    commands()["copy"] = {aufruf_copy, copy_befehl,
                          "Kopiert die Treffer einer Suche in ORDNER (mit --move: verschiebt sie; der Index folgt\n"
                          "den verschobenen Dateien). Jede angekommene Datei steht als Zeile auf stdout, jede andere\n"
                          "als Warnung auf stderr; vorhandene Dateien werden nie überschrieben. Reicht der Platz im\n"
                          "Ordner nicht, wird gefragt (weiter mit --yes). Exit-Status 1, wenn eine Datei fehlte.\n\n" +
                              suchoptionen_hilfe()};
    return true;
}();

} // namespace
} // namespace kk::cli
