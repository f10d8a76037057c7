// The commands of the search subsystem: "search" and "export".
#include <sstream>

#include "cli_app.h"
#include "cli_util.h"
#include "search/ergebnisliste.h"
#include "search/suchexport.h"
#include "search/zinf.h"

namespace kk::cli {
namespace {

namespace se = kk::search;

// The options of "export" beside those of the search.
struct Exportziel {
    // Both stay empty unless their option is given, and export_befehl refuses the call when either
    // one is still empty after parsing.
    std::string format, ziel;
    se::Exportoptionen export_opt;
};

// Builds the extra-option callback that suchoptionen_lesen calls for arguments it does not know.
// The lambda captures o by reference, so the Exportziel must outlive the parse. It returns 1 when
// args[i] was one of these options, 0 when it is not, and -1 after a reason was written to err.
// Options that carry a value read it through wert_lesen, which takes i by reference.
WeitereOption exportoptionen(Exportziel &o) {
    return [&o](const std::vector<std::string> &args, std::size_t &i, std::ostream &err) {
        const std::string &a = args[i];
        if (a == "--format") {
            if (!wert_lesen(args, i, o.format, err))
                return -1;
            // Only these four names pass. The mapping in export_befehl relies on this check,
            // because it turns any name that is not m3u, m3u8 or csv into Text.
            if (o.format != "text" && o.format != "m3u" && o.format != "m3u8" && o.format != "csv") {
                err << "--format: text, m3u, m3u8 oder csv";
                return -1;
            }
        } else if (a == "--out") {
            if (!wert_lesen(args, i, o.ziel, err))
                return -1;
        } else if (a == "--folder-lines") {
            o.export_opt.te_pfadausgabe = true;
        } else if (a == "--file-list") {
            // A file list replaces the title list, so the title switch is turned off and the file
            // switch is turned on together.
            o.export_opt.te_titelliste = false;
            o.export_opt.te_dateiliste = true;
        } else if (a == "--drive-to") {
            // Each valued option stores its text and turns on the switch that belongs to it in one
            // step.
            if (!wert_lesen(args, i, o.export_opt.e_lwkonv, err))
                return -1;
            o.export_opt.se_Korrektur_pfad = true;
        } else if (a == "--slashes") {
            o.export_opt.se_korrektur_schraegstrich = true;
        } else if (a == "--apostrophe") {
            if (!wert_lesen(args, i, o.export_opt.e_ersetzen2, err))
                return -1;
            o.export_opt.se_ersetzen2 = true;
        } else if (a == "--quote") {
            if (!wert_lesen(args, i, o.export_opt.e_ersetzen1, err))
                return -1;
            o.export_opt.se_ersetzen1 = true;
        } else {
            // 0 gives the argument back to the search option parser.
            return 0;
        }
        return 1;
    };
}

// Parses the search options, opens the search, picks the index, runs the search and prints the
// hits, in that order. Bad options and a failed index choice both come back as a call error with
// the usage; a failed search returns kFailed without the usage.
int search_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    std::ostringstream grund;
    if (!suchoptionen_lesen(args, true, o, grund))
        return falscher_aufruf(ctx.err, "search: " + grund.str(), commands()["search"].usage);
    Suchlauf s(ctx.data_folder, ctx.dialogs, o);
    s.db.set_lesemodus_melden(false); // a search never writes: another process holding the index is no matter
    // Choosing the index can fail with a reason in grund. That reason is shown the same way as a
    // bad option.
    if (!standardindex_waehlen(s, o, grund))
        return falscher_aufruf(ctx.err, "search: " + grund.str(), commands()["search"].usage);
    if (!suchen(ctx.dialogs, s, o))
        return kFailed;
    // als_json chooses between the JSON and the line-per-hit output.
    treffer_ausgeben(ctx.out, s, o.als_json);
    return kOk;
}

int export_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    Exportziel e_opt;
    std::ostringstream grund;
    // Unlike search, this call passes false and adds the export options through the callback.
    bool ok = suchoptionen_lesen(args, false, o, grund, exportoptionen(e_opt));
    // The required options are checked only after a successful parse, so grund holds a single
    // reason.
    if (ok && (e_opt.format.empty() || e_opt.ziel.empty())) {
        grund << "--format und --out sind nötig";
        ok = false;
    }
    if (!ok)
        return falscher_aufruf(ctx.err, "export: " + grund.str(), commands()["export"].usage);
    Suchlauf s(ctx.data_folder, ctx.dialogs, o);
    s.db.set_lesemodus_melden(false);
    if (!standardindex_waehlen(s, o, grund))
        return falscher_aufruf(ctx.err, "export: " + grund.str(), commands()["export"].usage);
    if (!suchen(ctx.dialogs, s, o))
        return kFailed;
    // The information column as the main window's thread fills it.
    if (s.konfig.Zusatzinfosladen)
        for (std::int64_t r = 0; r < s.liste.trefferzahl(); ++r) {
            std::string info;
            if (se::rowinf(s.liste, s.konfig, r, false, info))
                se::zinf_zeile_setzen(s.liste, s.konfig, r, info);
        }
    // An empty hit list ends with a message and kFailed, so no empty file is written.
    if (s.liste.trefferzahl() == 0) {
        ctx.dialogs.information("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!");
        return kFailed;
    }
    // The last argument is true when AlsEigeneSpalte is 1 or more.
    se::Texportliste e(s.liste, s.dialogs, s.konfig.AlsEigeneSpalte >= 1);
    e.optionen = e_opt.export_opt;
    e.Dateiname = e_opt.ziel;
    // For example "csv" maps to Daten and "m3u8" maps to M3u8. "text" falls through to Text.
    const se::Exportformat f = e_opt.format == "m3u"    ? se::Exportformat::M3u
                               : e_opt.format == "m3u8" ? se::Exportformat::M3u8
                               : e_opt.format == "csv"  ? se::Exportformat::Daten
                                                        : se::Exportformat::Text;
    return e.exportieren(f) ? kOk : kFailed;
}

// The lambda runs once, while this file's namespace-scope variables are initialised. It puts
// usage, handler and help text for both commands into commands().
const bool registriert = [] {
    commands()["search"] = {"search [--index NAME | --all] [--mode g|u|o|n] [--source t|a|g|l|w] [--media a|v|l] "
                            "[--sort N] [--desc] [--shuffle] [--json] [--input TEXT] SUCHTEXT",
                            search_befehl,
                            "Sucht wie das Hauptfenster und gibt je Treffer eine Zeile aus: Name, Pfad, Index und\n"
                            "Zusatzinformation, durch TAB getrennt (Steuerzeichen als \\n, \\t, … wie ls -b);\n"
                            "mit --json ein JSON-Feld mit name, path, index, row und den 17 Feldern zinf.\n\n" +
                                suchoptionen_hilfe()};
    commands()["export"] = {
        "export [Suchoptionen] --format text|m3u|m3u8|csv --out DATEI [--folder-lines] [--file-list] "
        "[--drive-to PRÄFIX] [--slashes] [--apostrophe TEXT] [--quote TEXT] SUCHTEXT",
        export_befehl,
        "Exportiert die Treffer einer Suche in eine Datei:\n"
        "  --format F          text (Titelliste), m3u und csv in Windows-1252, m3u8 in UTF-8 mit den\n"
        "                      genauen Pfadbytes\n"
        "  --out DATEI         die Zieldatei (eine vorhandene wird nur mit --yes überschrieben)\n"
        "  --folder-lines      (text) eine Zeile je Verzeichnis vor seinen Dateien\n"
        "  --file-list         (text) Dateipfade statt Titel\n"
        "  --drive-to PRÄFIX   ersetzt das Laufwerk der Pfade durch PRÄFIX\n"
        "  --slashes           schreibt / statt \\ in die Pfade\n"
        "  --apostrophe TEXT   ersetzt ' durch TEXT\n"
        "  --quote TEXT        ersetzt \" durch TEXT\n\n" +
            suchoptionen_hilfe()};
    // The value only exists so that the registering lambda runs.
    return true;
}();

} // namespace
} // namespace kk::cli
