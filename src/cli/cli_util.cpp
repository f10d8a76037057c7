/*
 * Shared by the command files, these helpers read the data folder's settings, build a session on
 * them, parse the search options, choose an index, run a search and print its hits. A search
 * command calls them in order. suchoptionen_lesen fills a Suchoptionen, and standardindex_waehlen
 * may then fix `o.index`. suchen copies the option letters into the Konfig that Suchlauf shares
 * with the session, calls index_waehlen, starts the search and sorts the hits. treffer_ausgeben
 * then reads the rows of the session's result list.
 */
#include "cli_util.h"

#include <cstdio>
#include <cstdlib>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "db/subfields.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/escape.h"
#include "platform/system.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/text_util.h"
#include "search/zinf.h"

namespace kk::cli {

// Starts from the defaults for the data folder and overlays the INI file only when it loaded and
// actually exists. If the file is absent, the defaults stand unchanged.
app::Konfig konfig_lesen(const std::string &datenpfad) {
    app::Konfig k = app::konfig_vorgaben(datenpfad);
    bool vorhanden = false;
    if (auto ini = app::IniFile::laden(app::konfigdatei(datenpfad), &vorhanden); ini && vorhanden)
        app::konfig_aus_ini(k, *ini, app::GetAppVersionStr(false));
    // The search term list is padded with empty entries up to suchbegriff_anzahl. It is only
    // grown, never cut.
    if (k.FSuchbegriffListe.size() < app::suchbegriff_anzahl)
        k.FSuchbegriffListe.resize(app::suchbegriff_anzahl);
    // Sets the media file-type lists from the extra audio and video types of these settings, so
    // type checks made later follow the settings.
    media::dateitypen_setzen(k.zusaetzlicheaudiodateien, k.zusaetzlichevideodateien, "");
    return k;
}

// The member order in the class matters: konfig, pumpe and hauptthread are declared before
// session, so they are already built when their references are handed to it.
CliSession::CliSession(const std::string &datenpfad, ui::Dialogs &dialogs, const std::string &db_name)
    : konfig(konfig_lesen(datenpfad)),
      session(konfig, {datenpfad, platform::program_folder(), app::GetAppVersionStr(false), db_name}, dialogs, pumpe,
              hauptthread) {}

// Quotes and escapes byte by byte. Bytes from 0x80 upward are copied unchanged, so UTF-8 passes
// through without being checked.
std::string json(std::string_view s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            r += "\\\"";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                r += buf;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

// Example: for args {"--index"} with i at 0, there is no next argument, so the message is "--index
// braucht einen Wert" and `i` stays put.
bool wert_lesen(const std::vector<std::string> &args, std::size_t &i, std::string &w, std::ostream &err) {
    if (i + 1 >= args.size()) {
        err << args[i] << " braucht einen Wert";
        return false;
    }
    w = args[++i];
    return true;
}

namespace {
namespace pf = kk::platform;
namespace se = kk::search;
} // namespace

std::string suchoptionen_hilfe() {
    std::string t =
        "Suchoptionen (search, export, copy, mark); ohne Angabe gilt die Einstellung des Programms:\n"
        "  --index NAME   sucht im Index NAME. Ohne --index und --all suchen search und export im Index, den\n"
        "                 das Programm zuletzt gewählt hat, sonst im einzigen (eine Zeile \"Information\"\n"
        "                 nennt ihn); copy und mark dann im ersten\n"
        "  --all          sucht in allen Indexen\n"
        "  --mode B       Suchverfahren: g genau (der ganze Text als ein Stück), u und (jedes Wort muss\n"
        "                 vorkommen), o oder (mindestens ein Wort), n ähnlich (unscharf)\n"
        "  --source B     worin gesucht wird: t Titel/Artist (der Anzeigename), a Album, g Genre,\n"
        "                 l alle (Anzeigename, Album und Genre), w weitere Kriterien (SUCHTEXT ist ein\n"
        "                 Kriterium wie \"Wertung mind.: 4\" oder \"Jahr: <Eingabe>\")\n"
        "  --media B      welche Dateien: a Audio, v Video, l alle\n"
        "  --sort N       sortiert die Treffer:";
    for (int n = 1; n <= se::sortierarten; ++n)
        t += (n % 4 == 1 ? "\n                 " : ", ") + std::to_string(n) + " " + se::sortiername(n);
    t += "\n"
         "  --desc         sortiert absteigend\n"
         "  --shuffle      mischt die Treffer\n"
         "  --input TEXT   die Antwort auf die Eingabe, die ein Kriterium mit <Eingabe> erfragt\n";
    return t;
}

const char *const meldungen_hilfe =
    "Meldungen stehen auf stderr, je eine Zeile \"ART: Text\" (Information, Warnung, Fehler, Frage).\n"
    "Rückfragen werden mit Nein beantwortet, mit --yes mit Ja.\n"
    "Exit-Status: 0 Erfolg, 1 fehlgeschlagen, 2 falscher Aufruf, 130 mit Strg+C abgebrochen.\n";

// Options may appear anywhere among the words. Each value-taking option consumes the next argument
// through wert_lesen. The first wrong argument stops parsing with its reason in `err`.
bool suchoptionen_lesen(const std::vector<std::string> &args, bool mit_json, Suchoptionen &o, std::ostream &err,
                        const WeitereOption &weitere, const Operand &operand) {
    // Accepts exactly one character from `erlaubt`. For example, "--mode x" or "--mode gu" gives
    // "--mode: erlaubt ist eines von guon".
    auto buchstabe = [&](const std::string &name, const std::string &wert, const char *erlaubt,
                         std::optional<char> &ziel) {
        if (wert.size() != 1 || std::string_view(erlaubt).find(wert[0]) == std::string_view::npos) {
            err << name << ": erlaubt ist eines von " << erlaubt;
            return false;
        }
        ziel = wert[0];
        return true;
    };
    bool ende = false;
    // Words join the search text with single spaces, so "foo" "bar" gives "foo bar". Even an empty
    // argument sets text_gegeben.
    auto wort = [&](const std::string &a) {
        if (operand && operand(a))
            return;
        o.text += (o.text_gegeben ? " " : "") + a;
        o.text_gegeben = true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string w;
        if (optionsende(a, ende))
            continue;
        if (ende) {
            wort(a);
        } else if (a == "--all") {
            o.alle = true;
        } else if (a == "--desc") {
            o.absteigend = true;
        } else if (a == "--shuffle") {
            o.mischen = true;
        } else if (a == "--json" && mit_json) {
            o.als_json = true;
        } else if (a == "--index") {
            if (!wert_lesen(args, i, w, err))
                return false;
            o.index = w;
        } else if (a == "--input") {
            if (!wert_lesen(args, i, w, err))
                return false;
            o.eingabe = w;
        } else if (a == "--mode") {
            if (!wert_lesen(args, i, w, err) || !buchstabe(a, w, "guon", o.verfahren))
                return false;
        } else if (a == "--source") {
            if (!wert_lesen(args, i, w, err) || !buchstabe(a, w, "taglw", o.quelle))
                return false;
        } else if (a == "--media") {
            if (!wert_lesen(args, i, w, err) || !buchstabe(a, w, "avl", o.medien))
                return false;
        } else if (a == "--sort") {
            if (!wert_lesen(args, i, w, err))
                return false;
            // atoi yields 0 for non-numeric text such as "abc", so that value is rejected by the
            // range check below.
            o.sortierung = std::atoi(w.c_str());
            if (o.sortierung < 1 || o.sortierung > se::sortierarten) {
                err << "--sort: 1 bis 16";
                return false;
            }
        } else if (const int genommen = weitere ? weitere(args, i, err) : 0; genommen != 0) {
            if (genommen < 0)
                return false;
        } else if (a.rfind("--", 0) == 0) {
            err << "Unbekannte Option: " << a;
            return false;
        } else {
            wort(a);
        }
    }
    // Both checks run only after all arguments are read, so the order of the options does not
    // matter.
    if (o.index && o.alle) {
        err << "--index und --all schließen sich aus";
        return false;
    }
    if (!o.text_gegeben) {
        err << "SUCHTEXT fehlt";
        return false;
    }
    return true;
}

// "--all" and "--index" set the setting for searching all lists. With neither option, the stored
// setting stays as it is.
bool index_waehlen(ui::Dialogs &dialogs, indexing::Indexbestand &bestand, app::Konfig &k, const Suchoptionen &o) {
    if (o.alle)
        k.SUCHEINALLENLISTEN = true;
    if (o.index)
        k.SUCHEINALLENLISTEN = false;
    indexing::Indexwahl &wahl = bestand.cbindexwahl;
    bestand.indexliste_fuellen(true);
    // The comparison trims the requested name and ignores case on both sides. If several list
    // entries match, the last one wins.
    if (o.index) {
        const std::string gesucht = media::grossbuchstaben(pf::trim(*o.index));
        int gefunden = -1;
        for (std::size_t i = 0; i < bestand.indexnamenliste.size(); ++i)
            if (media::grossbuchstaben(bestand.indexnamenliste[i]) == gesucht)
                gefunden = static_cast<int>(i);
        if (gefunden < 0) {
            dialogs.warning("Index \"" + pf::trim_copy(*o.index) + "\" existiert nicht");
            return false;
        }
        wahl.select(gefunden);
    } else if (wahl.itemindex < 0 && !bestand.indexnamenliste.empty()) {
        wahl.select(0); // no remembered choice: the first index, as a fresh main window shows it
    }
    return true;
}

// The fixed name goes into `o.index`, so the later index_waehlen takes the explicit "--index"
// path.
bool standardindex_waehlen(Suchlauf &s, Suchoptionen &o, std::ostream &err) {
    if (o.index || o.alle)
        return true;
    indexing::Indexbestand &b = s.bestand;
    b.indexliste_fuellen(true); // selects the remembered index, or the only one
    if (b.indexnamenliste.empty())
        return true;
    // An item index outside the name list means nothing is selected, which only happens with
    // several indexes and no remembered choice.
    const int gewaehlt = b.cbindexwahl.itemindex;
    if (gewaehlt < 0 || gewaehlt >= static_cast<int>(b.indexnamenliste.size())) {
        err << "Es gibt mehrere Indexe und keiner ist gewählt: --index NAME oder --all angeben";
        return false;
    }
    o.index = b.indexnamenliste[static_cast<std::size_t>(gewaehlt)];
    s.dialogs.information("Suche im Index \"" + *o.index + "\"");
    return true;
}

// Only the letters actually given replace the stored search method, source and media kind, each as
// a one-character string.
bool suchen(ui::Dialogs &dialogs, Suchlauf &s, const Suchoptionen &o) {
    app::Konfig &k = s.konfig;
    if (o.verfahren)
        k.Suchverfahren = std::string(1, *o.verfahren);
    if (o.quelle)
        k.Suchquelle = std::string(1, *o.quelle);
    if (o.medien)
        k.Suchenach = std::string(1, *o.medien);
    if (!index_waehlen(dialogs, s.bestand, k, o))
        return false;
    se::suche_starten(s.suche, s.bestand, k, o.text);
    // The search runs first. It is reported as failed only when no index ended up open, so an
    // empty hit list still counts as success.
    if (!s.bestand.index_offen())
        return false;
    // "--shuffle" takes precedence over "--sort". It is passed as sort kind 0 with the flag set.
    if (o.mischen)
        s.liste.suchergebnis_sortieren(0, true);
    else if (o.sortierung > 0)
        s.liste.suchergebnis_sortieren(o.sortierung, !o.absteigend);
    return true;
}

// Rows come from the result list: the grid's first cell gives the shown name, data columns 0 to 2
// give the path, the index name and the additional information. `ausgegeben` counts the rows
// actually printed, so separators depend only on rows that passed `auswahl`.
void treffer_ausgeben(std::ostream &out, Suchlauf &s, bool als_json,
                      const std::function<bool(std::int64_t zeile)> &auswahl) {
    se::TErgebnisliste &l = s.liste;
    const std::int64_t n = l.trefferzahl();
    std::int64_t ausgegeben = 0;
    if (als_json)
        out << "[";
    for (std::int64_t r = 0; r < n; ++r) {
        if (auswahl && !auswahl(r))
            continue;
        std::string info;
        // The information field is filled only when the settings ask for extra info to be loaded;
        // otherwise it stays empty.
        if (s.konfig.Zusatzinfosladen)
            se::rowinf(l, s.konfig, r, false, info);
        const std::string name = se::anzeigetext(l.grid().getcell(0, r));
        const std::string pfad = l.lesedaten(0, r);
        const std::string index = l.lesedaten(1, r);
        if (als_json) {
            const std::string zinf = l.lesedaten(2, r);
            std::vector<std::string_view> teile = db::split_subfields(zinf);
            // This pads with empty fields, or cuts extras, so every JSON object carries exactly
            // zinf_anzahl entries.
            teile.resize(indexing::zinf_anzahl);
            out << (ausgegeben ? ",\n " : "\n ") << "{\"name\": " << json(name) << ", \"path\": " << json(pfad)
                << ", \"index\": " << json(index) << ", \"row\": " << l.grid().getcell(2, r) << ", \"zinf\": [";
            for (std::size_t i = 0; i < teile.size(); ++i)
                out << (i ? ", " : "") << json(pf::trim(teile[i]));
            out << "]}";
        } else {
            // Control characters in a name are escaped (as `ls -b` does): one hit stays one line.
            out << pf::escape_control(name) << '\t' << pf::escape_control(pfad) << '\t' << pf::escape_control(index)
                << '\t' << pf::escape_control(se::detail::ersetzen(info, se::zinf_trenner, " | ")) << '\n';
        }
        ++ausgegeben;
    }
    // With no rows printed, the output is "[]" followed by a newline.
    if (als_json)
        out << (ausgegeben ? "\n]\n" : "]\n");
}

} // namespace kk::cli
