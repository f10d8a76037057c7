// The commands of the search subsystem: "search" and "export".
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "app/settings.h"
#include "cli_app.h"
#include "cli_util.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/escape.h"
#include "platform/system.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "search/suchexport.h"
#include "search/text_util.h"
#include "search/zinf.h"

namespace kk::cli {
namespace {

namespace pf = kk::platform;
namespace se = kk::search;

// The dialogs of the command with the answer of "--input" for the search prompts.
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
    // export
    std::string format, ziel;
    se::Exportoptionen export_opt;
};

// Parses the search options (and with `exportieren` those of the export); false with the reason on a wrong one.
bool optionen_lesen(const std::vector<std::string> &args, bool exportieren, Suchoptionen &o, std::ostream &err) {
    auto buchstabe = [&](const std::string &name, const std::string &wert, const char *erlaubt,
                         std::optional<char> &ziel) {
        if (wert.size() != 1 || std::string_view(erlaubt).find(wert[0]) == std::string_view::npos) {
            err << name << ": erlaubt ist eines von " << erlaubt;
            return false;
        }
        ziel = wert[0];
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto wert = [&](std::string &w) {
            if (i + 1 >= args.size()) {
                err << a << " braucht einen Wert";
                return false;
            }
            w = args[++i];
            return true;
        };
        std::string w;
        if (a == "--all") {
            o.alle = true;
        } else if (a == "--desc") {
            o.absteigend = true;
        } else if (a == "--shuffle") {
            o.mischen = true;
        } else if (a == "--json" && !exportieren) {
            o.als_json = true;
        } else if (a == "--index") {
            if (!wert(w))
                return false;
            o.index = w;
        } else if (a == "--input") {
            if (!wert(w))
                return false;
            o.eingabe = w;
        } else if (a == "--mode") {
            if (!wert(w) || !buchstabe(a, w, "guon", o.verfahren))
                return false;
        } else if (a == "--source") {
            if (!wert(w) || !buchstabe(a, w, "taglw", o.quelle))
                return false;
        } else if (a == "--media") {
            if (!wert(w) || !buchstabe(a, w, "avl", o.medien))
                return false;
        } else if (a == "--sort") {
            if (!wert(w))
                return false;
            o.sortierung = std::atoi(w.c_str());
            if (o.sortierung < 1 || o.sortierung > se::sortierarten) {
                err << "--sort: 1 bis 16";
                return false;
            }
        } else if (exportieren && a == "--format") {
            if (!wert(o.format))
                return false;
            if (o.format != "text" && o.format != "m3u" && o.format != "m3u8" && o.format != "csv") {
                err << "--format: text, m3u, m3u8 oder csv";
                return false;
            }
        } else if (exportieren && a == "--out") {
            if (!wert(o.ziel))
                return false;
        } else if (exportieren && a == "--folder-lines") {
            o.export_opt.te_pfadausgabe = true;
        } else if (exportieren && a == "--file-list") {
            o.export_opt.te_titelliste = false;
            o.export_opt.te_dateiliste = true;
        } else if (exportieren && a == "--drive-to") {
            if (!wert(o.export_opt.e_lwkonv))
                return false;
            o.export_opt.se_Korrektur_pfad = true;
        } else if (exportieren && a == "--slashes") {
            o.export_opt.se_korrektur_schraegstrich = true;
        } else if (exportieren && a == "--apostrophe") {
            if (!wert(o.export_opt.e_ersetzen2))
                return false;
            o.export_opt.se_ersetzen2 = true;
        } else if (exportieren && a == "--quote") {
            if (!wert(o.export_opt.e_ersetzen1))
                return false;
            o.export_opt.se_ersetzen1 = true;
        } else if (a.rfind("--", 0) == 0) {
            err << "Unbekannte Option: " << a;
            return false;
        } else {
            o.text += (o.text_gegeben ? " " : "") + a;
            o.text_gegeben = true;
        }
    }
    if (o.index && o.alle) {
        err << "--index und --all schließen sich aus";
        return false;
    }
    if (!o.text_gegeben) {
        err << "SUCHTEXT fehlt";
        return false;
    }
    if (exportieren && (o.format.empty() || o.ziel.empty())) {
        err << "--format und --out sind nötig";
        return false;
    }
    return true;
}

// Everything one search needs, built on the data folder.
struct Suchlauf {
    Suchlauf(Context &ctx, const Suchoptionen &o)
        : dialogs(ctx.dialogs, o.eingabe), cli(ctx.data_folder, dialogs, "Indexdb"), konfig(cli.konfig),
          db(cli.session.db()), bestand(cli.session.indexbestand()), liste(cli.session.ergebnisliste()),
          suche(cli.session.suche()) {}
    EingabeDialogs dialogs;
    CliSession cli;
    app::Konfig &konfig;
    db::TDbDynGrid &db;
    indexing::Indexbestand &bestand;
    se::TErgebnisliste &liste;
    se::TSuche &suche;
};

// Runs the search as Enter in the main window's search box does; false when no index could be opened.
bool suchen(Context &ctx, Suchlauf &s, const Suchoptionen &o) {
    app::Konfig &k = s.konfig;
    if (o.verfahren)
        k.Suchverfahren = std::string(1, *o.verfahren);
    if (o.quelle)
        k.Suchquelle = std::string(1, *o.quelle);
    if (o.medien)
        k.Suchenach = std::string(1, *o.medien);
    if (o.alle)
        k.SUCHEINALLENLISTEN = true;
    if (o.index)
        k.SUCHEINALLENLISTEN = false;
    indexing::Indexwahl &wahl = s.bestand.cbindexwahl;
    s.bestand.indexliste_fuellen(true);
    if (o.index) {
        const std::string gesucht = media::grossbuchstaben(pf::trim(*o.index));
        int gefunden = -1;
        for (std::size_t i = 0; i < s.bestand.indexnamenliste.size(); ++i)
            if (media::grossbuchstaben(s.bestand.indexnamenliste[i]) == gesucht)
                gefunden = static_cast<int>(i);
        if (gefunden < 0) {
            ctx.dialogs.warning("Index \"" + pf::trim_copy(*o.index) + "\" existiert nicht");
            return false;
        }
        wahl.select(gefunden);
    } else if (wahl.itemindex < 0 && !s.bestand.indexnamenliste.empty()) {
        wahl.select(0); // no remembered choice: the first index, as a fresh main window shows it
    }
    se::suche_starten(s.suche, s.bestand, k, o.text);
    if (!s.bestand.index_offen())
        return false;
    if (o.mischen)
        s.liste.suchergebnis_sortieren(0, true);
    else if (o.sortierung > 0)
        s.liste.suchergebnis_sortieren(o.sortierung, !o.absteigend);
    return true;
}

int search_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    std::ostringstream grund;
    if (!optionen_lesen(args, false, o, grund))
        return falscher_aufruf(ctx.err, "search: " + grund.str(), commands()["search"].usage);
    Suchlauf s(ctx, o);
    s.db.set_lesemodus_melden(false); // a search never writes: another process holding the index is no matter
    if (!suchen(ctx, s, o))
        return kFailed;
    se::TErgebnisliste &l = s.liste;
    const std::int64_t n = l.trefferzahl();
    if (o.als_json)
        ctx.out << "[";
    for (std::int64_t r = 0; r < n; ++r) {
        std::string info;
        if (s.konfig.Zusatzinfosladen)
            se::rowinf(l, s.konfig, r, false, info);
        const std::string name = se::anzeigetext(l.grid().getcell(0, r));
        const std::string pfad = l.lesedaten(0, r);
        const std::string index = l.lesedaten(1, r);
        if (o.als_json) {
            const std::string zinf = l.lesedaten(2, r);
            std::vector<std::string_view> teile = db::split_subfields(zinf);
            teile.resize(indexing::zinf_anzahl);
            ctx.out << (r ? ",\n " : "\n ") << "{\"name\": " << json(name) << ", \"path\": " << json(pfad)
                    << ", \"index\": " << json(index) << ", \"row\": " << l.grid().getcell(2, r) << ", \"zinf\": [";
            for (std::size_t i = 0; i < teile.size(); ++i)
                ctx.out << (i ? ", " : "") << json(pf::trim(teile[i]));
            ctx.out << "]}";
        } else {
            // Control characters in a name are escaped (as `ls -b` does): one hit stays one line.
            ctx.out << pf::escape_control(name) << '\t' << pf::escape_control(pfad) << '\t' << pf::escape_control(index)
                    << '\t' << pf::escape_control(se::detail::ersetzen(info, se::zinf_trenner, " | ")) << '\n';
        }
    }
    if (o.als_json)
        ctx.out << (n ? "\n]\n" : "]\n");
    return kOk;
}

int export_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    std::ostringstream grund;
    if (!optionen_lesen(args, true, o, grund))
        return falscher_aufruf(ctx.err, "export: " + grund.str(), commands()["export"].usage);
    Suchlauf s(ctx, o);
    s.db.set_lesemodus_melden(false);
    if (!suchen(ctx, s, o))
        return kFailed;
    // The information column as the main window's thread fills it.
    if (s.konfig.Zusatzinfosladen)
        for (std::int64_t r = 0; r < s.liste.trefferzahl(); ++r) {
            std::string info;
            if (se::rowinf(s.liste, s.konfig, r, false, info))
                se::zinf_zeile_setzen(s.liste, s.konfig, r, info);
        }
    if (s.liste.trefferzahl() == 0) {
        ctx.dialogs.information("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!");
        return kFailed;
    }
    se::Texportliste e(s.liste, s.dialogs, s.konfig.AlsEigeneSpalte >= 1);
    e.optionen = o.export_opt;
    e.Dateiname = o.ziel;
    const se::Exportformat f = o.format == "m3u"    ? se::Exportformat::M3u
                               : o.format == "m3u8" ? se::Exportformat::M3u8
                               : o.format == "csv"  ? se::Exportformat::Daten
                                                    : se::Exportformat::Text;
    return e.exportieren(f) ? kOk : kFailed;
}

const bool registriert = [] {
    commands()["search"] = {"search [--index NAME | --all] [--mode g|u|o|n] [--source t|a|g|l|w] [--media a|v|l] "
                            "[--sort N] [--desc] [--shuffle] [--json] [--input TEXT] SUCHTEXT",
                            search_befehl};
    commands()["export"] = {
        "export [Suchoptionen] --format text|m3u|m3u8|csv --out DATEI [--folder-lines] [--file-list] "
        "[--drive-to PRÄFIX] [--slashes] [--apostrophe TEXT] [--quote TEXT] SUCHTEXT",
        export_befehl};
    return true;
}();

} // namespace
} // namespace kk::cli
