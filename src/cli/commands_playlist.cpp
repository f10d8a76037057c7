// The commands "playlist …" on the user playlist of the data folder (UserPlaylists/Default.m3u): show, add, load,
// save, check against the index, import foreign lists, export for other players; and "mark", which marks the hits
// of a search that a list file names.
//
// Every playlist command loads the default list first; one that changes it saves it again (through a temporary
// file that replaces the old list only when complete). A list that cannot be read is never replaced.
#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>

#include "cli_app.h"
#include "cli_util.h"
#include "media/file_types.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "playlists/liste_import.h"
#include "playlists/m3u.h"
#include "playlists/playlist_export.h"
#include "playlists/userplayliste.h"
#include "search/ergebnisliste.h"

namespace kk::cli {
namespace {

namespace pf = kk::platform;
namespace pl = kk::playlists;
namespace se = kk::search;

// These usage texts are what falscher_aufruf prints after a wrong call. The ones for playlist
// subcommands are also joined by playlist_aufruf into the usage of the playlist command as a
// whole.
constexpr const char *aufruf_show = "playlist show [--json]";
constexpr const char *aufruf_add = "playlist add DATEI...";
constexpr const char *aufruf_load = "playlist load [--append] LISTE";
constexpr const char *aufruf_save = "playlist save [--force] DATEI";
constexpr const char *aufruf_check = "playlist check [--index NAME | --all]";
constexpr const char *aufruf_import =
    "playlist import [--utf8 [--replace VON NACH] [--linux] [--squeezebox]] [--preset datenexport|excel|lst|grp|csv] "
    "[--lines | --cut VON BIS | --columns N --separator TAB|ZEICHEN --quote ZEICHEN] LISTE";
constexpr const char *aufruf_export = "playlist export --format csv|m3u|m3u8 --out DATEI [--force] [--squeezebox] "
                                      "[--curtrack] [--replace VON NACH] [--linux] [--exturl]";
constexpr const char *aufruf_mark =
    "mark [Suchoptionen wie search] [--json] [--by pfad|datei|titel] [--all-matches] [--no-exist-check] "
    "[--preset datenexport|excel|lst|grp|csv] [--lines | --cut VON BIS | --columns N[,M] --separator TAB|ZEICHEN "
    "--quote ZEICHEN] [--report] LISTE SUCHTEXT";

// A file named on the command line as the program stores it: absolute, since a list's relative paths are read
// against the list's own folder.
std::string absolut(const std::string &pfad) {
    // A path that is empty or already starts with '/' is returned as it is. Any other path is
    // resolved against the current working directory. For example, "lists/a.m3u" run in /tmp
    // becomes "/tmp/lists/a.m3u".
    if (pfad.empty() || pfad.front() == '/')
        return pfad;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(pfad, ec);
    // If std::filesystem::absolute fails, the text given is kept rather than dropped. The later
    // load or save then reports the problem for that path.
    return ec ? pfad : p.string();
}

bool zwei_werte_lesen(const std::vector<std::string> &args, std::size_t &i, std::string &a, std::string &b,
                      std::ostream &err) {
    // The option at args[i] needs both args[i+1] and args[i+2]. So i + 2 must be below
    // args.size(). For example, with args {"--cut", "a"}, i = 0 gives 2 >= 2 and fails.
    if (i + 2 >= args.size()) {
        err << args[i] << " braucht zwei Werte";
        return false;
    }
    // On success, i is left on the second value. The caller's loop then steps past it with its own
    // ++i.
    a = args[++i];
    b = args[++i];
    return true;
}

// ---- The line-reading options of both import windows ----

struct Leseroptionen {
    // An empty preset means none was named. preset_fuer then falls back to what the list's
    // extension suggests.
    std::optional<pl::Preset> preset;
    bool ganze_zeilen = false;
    // These are the from and to texts of --cut, kept as given.
    std::optional<std::pair<std::string, std::string>> ausschnitt;
    // These are the column numbers from --columns; 0 means no column, as the error text says.
    // leseroption always sets both together, so spalte2 has a value whenever spalte1 has one.
    std::optional<int> spalte1, spalte2;
    // trenner is the --separator value, which is never empty. tz is the --quote value, which may
    // be empty.
    std::optional<std::string> trenner, tz;
};

// One line-reading option at args[i] (see WeitereOption); `zwei_spalten`: "--columns N,M" is allowed.
int leseroption(const std::vector<std::string> &args, std::size_t &i, std::ostream &err, Leseroptionen &o,
                bool zwei_spalten) {
    // The return value follows the WeitereOption rule. It is 1 when the option (and its values)
    // was consumed, -1 with the reason written to err, and 0 when args[i] is not a line-reading
    // option, so the caller can try its own.
    const std::string &a = args[i];
    std::string w, w2;
    if (a == "--preset") {
        if (!wert_lesen(args, i, w, err))
            return -1;
        // preset_aus_name gives an empty optional for an unknown name. That is what turns an
        // unknown name into the error below.
        o.preset = pl::preset_aus_name(w);
        if (!o.preset) {
            err << "--preset: datenexport, excel, lst, grp oder csv";
            return -1;
        }
    } else if (a == "--lines") {
        o.ganze_zeilen = true;
    } else if (a == "--cut") {
        if (!zwei_werte_lesen(args, i, w, w2, err))
            return -1;
        o.ausschnitt = {w, w2};
    } else if (a == "--columns") {
        if (!wert_lesen(args, i, w, err))
            return -1;
        // zahl accepts only a whole, non-negative decimal number. "3" passes. "3x" fails because
        // from_chars stops before the end. "-1" fails the n >= 0 test. A value too big for int
        // fails through ec.
        auto zahl = [](std::string_view t, int &n) {
            const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            return ec == std::errc() && p == t.data() + t.size() && n >= 0;
        };
        const std::size_t komma = w.find(',');
        int n1 = 0, n2 = 0;
        // Without a comma, n2 stays 0. A comma is accepted only with zwei_spalten. For example,
        // "2,5" gives n1 = 2 and n2 = 5, while "2," fails because an empty text is no number.
        const bool ok = komma == std::string::npos ? zahl(w, n1)
                                                   : zwei_spalten && zahl(std::string_view(w).substr(0, komma), n1) &&
                                                         zahl(std::string_view(w).substr(komma + 1), n2);
        if (!ok) {
            err << (zwei_spalten ? "--columns: eine Spaltennummer N oder zwei N,M (ab 1, 0 = keine)"
                                 : "--columns: eine Spaltennummer (ab 1, 0 = keine)");
            return -1;
        }
        // Both columns are always stored together. leser_anwenden relies on this when it
        // dereferences spalte2 whenever spalte1 is set.
        o.spalte1 = n1;
        o.spalte2 = n2;
    } else if (a == "--separator") {
        if (!wert_lesen(args, i, w, err))
            return -1;
        // An empty separator is rejected here. An empty --quote is let through.
        if (w.empty()) {
            err << "--separator: TAB oder ein Zeichen";
            return -1;
        }
        o.trenner = w;
    } else if (a == "--quote") {
        if (!wert_lesen(args, i, w, err))
            return -1;
        o.tz = w;
    } else {
        return 0;
    }
    return 1;
}

bool leseroptionen_pruefen(const Leseroptionen &o, std::ostream &err) {
    // This counts how many of the three reading modes were asked for. The column group counts
    // once, however many of its options are given, and --preset does not count at all. For
    // example, "--lines --cut a b" gives 2 and is refused, while "--columns 2 --separator ;" gives
    // 1.
    const int arten = int(o.ganze_zeilen) + int(o.ausschnitt.has_value()) +
                      int(o.spalte1 || o.trenner || o.tz); // whole lines, a cut, columns
    if (arten > 1) {
        err << "--lines, --cut und --columns/--separator/--quote schließen sich aus";
        return false;
    }
    return true;
}

// The options given on top of the preset's settings.
pl::Zeilenleser leser_anwenden(pl::Zeilenleser z, const Leseroptionen &o) {
    // Each block overrides only what its mode needs and keeps the rest of the preset's reader.
    // Because leseroptionen_pruefen allows one mode only, at most one of the three blocks runs for
    // a checked set of options.
    if (o.ganze_zeilen) {
        z.spalten = false;
        z.ausschnitt = false;
    }
    if (o.ausschnitt) {
        z.spalten = false;
        z.ausschnitt = true;
        z.von = o.ausschnitt->first;
        z.bis = o.ausschnitt->second;
    }
    // --separator or --quote alone switches to columns but keeps the preset's column numbers. Only
    // --columns replaces them.
    if (o.spalte1 || o.trenner || o.tz) {
        z.spalten = true;
        if (o.spalte1) {
            z.spalte1 = *o.spalte1;
            z.spalte2 = *o.spalte2;
        }
        if (o.trenner)
            z.trenner = *o.trenner;
        if (o.tz)
            z.tz = *o.tz;
    }
    return z;
}

// The preset named, else the one the list's extension suggests.
std::optional<pl::Preset> preset_fuer(const Leseroptionen &o, const std::string &liste) {
    // A preset named with --preset wins. Otherwise dateityperkennenpreset judges by the list file.
    // When neither gives a preset, callers keep a default Zeilenleser.
    return o.preset ? o.preset : pl::dateityperkennenpreset(liste);
}

// ---- The default list ----

// The settings and the session over the data folder, with the default list loaded.
struct Playlistlauf {
    // `aendernd`: the command writes the default list, which it may only while no other process holds it.
    explicit Playlistlauf(Context &ctx, bool aendernd = false)
        : ctx(ctx), cli(ctx.data_folder, ctx.dialogs, "Indexdb"), liste(cli.session.playliste()), aendernd(aendernd) {}

    // False after the message when the default list is there but cannot be read, or when the command would change
    // a list the desktop program holds.
    bool laden() {
        // Only commands that change the list try to hold it. Read-only commands go on in every
        // case and only warn when default_gehalten reports the flag neuer.
        if (aendernd) {
            // Held until the command ends: the window cannot load the list in between and later save over it.
            // A folder that cannot hold the lock file is no reason to refuse: the save says what is wrong.
            if (!liste.default_halten() && liste.default_gehalten().gehalten) {
                ctx.dialogs.error(pl::text_playliste_gehalten);
                return false;
            }
        } else if (liste.default_gehalten().neuer) {
            ctx.dialogs.warning(pl::text_playliste_neuer);
        }
        // The list is emptied before loading. So when the default file does not exist, the command
        // works on an empty list and laden returns true.
        liste.leeren();
        const std::string datei = liste.defaultdatei();
        // path_exists but not file_exists means something other than a file stands at that path.
        // It gets its own error. Both that case and a failed load end in the same warning and
        // false, so the caller stops without saving.
        if (!pf::path_exists(datei))
            return true;
        if (!pf::file_exists(datei))
            ctx.dialogs.error(pl::mit_wert("Die Playlistendatei %s ist keine Datei!", datei));
        else if (liste.playlisteladen(datei, true, true))
            return true;
        ctx.dialogs.warning(pl::text_nicht_geladen);
        return false;
    }

    // Writes the default list; the status of the command.
    int speichern() {
        // This gives the exit status directly, so callers can end with `return p.speichern();`.
        if (liste.defaultspeichern())
            return kOk;
        ctx.dialogs.warning(pl::text_nicht_gespeichert);
        return kFailed;
    }

    // The declaration order matters: liste is initialised from cli.session. So cli must be
    // declared, and thereby constructed, before liste, and liste stays valid only as long as this
    // object lives.
    Context &ctx;
    CliSession cli;
    pl::Tuserplayliste &liste;
    bool aendernd;
};

// ---- playlist show ----

int show(Context &ctx, const std::vector<std::string> &args) {
    // optionsende recognises the end-of-options marker. After it, even "--json" is an unexpected
    // argument, since show takes no operands.
    bool als_json = false, ende = false;
    for (const std::string &a : args) {
        if (optionsende(a, ende))
            continue;
        if (!ende && a == "--json")
            als_json = true;
        else
            return falscher_aufruf(ctx.err, "playlist show: unerwartetes Argument: " + a, aufruf_show);
    }
    // show only reads the list, so it neither takes nor checks the hold.
    Playlistlauf p(ctx);
    if (!p.laden())
        return kFailed;
    const std::vector<pl::M3uEintrag> eintraege = p.liste.eintraege();
    if (als_json) {
        ctx.out << "{\"eintraege\": [";
        for (std::size_t i = 0; i < eintraege.size(); ++i) {
            const pl::M3uEintrag &e = eintraege[i];
            // The first entry is opened with "\n " and later ones with ",\n ". Two entries
            // therefore come out as "[\n {...},\n {...}\n]", and an empty list as "[]".
            ctx.out << (i ? ",\n " : "\n ") << "{\"titel\": " << json(e.titel) << ", \"zweiter\": " << json(e.zweiter)
                    << ", \"pfad\": " << json(e.pfad) << "}";
        }
        ctx.out << (eintraege.empty() ? "" : "\n") << "], \"anzahl\": " << p.liste.anzahl()
                << ", \"zaehltext\": " << json(p.liste.zaehltext()) << "}\n";
        return kOk;
    }
    // Title, second text, path: one line per entry, control characters escaped; the count on stderr.
    for (const pl::M3uEintrag &e : eintraege)
        ctx.out << pf::escape_control(e.titel) << '\t' << pf::escape_control(e.zweiter) << '\t'
                << pf::escape_control(e.pfad) << '\n';
    // The count text goes to stderr. This keeps stdout to exactly one tab-separated line per
    // entry.
    ctx.err << p.liste.zaehltext() << '\n';
    return kOk;
}

// ---- playlist add ----

bool ist_playliste(const std::string &datei) {
    // The extension is trimmed and upper-cased before the comparison. So "a.m3u8" and "a.M3u "
    // both count as playlists.
    const std::string ext = media::grossbuchstaben(pf::trim_copy(pf::extract_file_ext(datei)));
    return ext == ".M3U" || ext == ".M3U8";
}

int add(Context &ctx, const std::vector<std::string> &args) {
    std::vector<std::string> dateien;
    bool ende = false;
    for (const std::string &a : args) {
        if (optionsende(a, ende))
            continue;
        // rfind("--", 0) == 0 tests whether a starts with "--". After the end marker, such words
        // are taken as file names instead.
        if (!ende && a.rfind("--", 0) == 0)
            return falscher_aufruf(ctx.err, "playlist add: Unbekannte Option: " + a, aufruf_add);
        dateien.push_back(a);
    }
    // All arguments are checked before Playlistlauf exists. A wrong call therefore never opens the
    // session or holds the list.
    if (dateien.empty())
        return falscher_aufruf(ctx.err, "playlist add: DATEI fehlt", aufruf_add);
    Playlistlauf p(ctx, true);
    if (!p.laden())
        return kFailed;
    // All or nothing: a file that cannot be added leaves the list as it was.
    for (const std::string &arg : dateien) {
        const std::string datei = absolut(arg);
        if (ist_playliste(datei)) {
            // A nested .m3u or .m3u8 is read through playlisteladen rather than added as one
            // entry.
            if (!p.liste.playlisteladen(datei, true)) {
                ctx.dialogs.warning(pl::text_nicht_geladen);
                return kFailed;
            }
        } else if (!pf::file_exists(datei)) {
            ctx.dialogs.warning(pl::mit_wert(pl::text_datei_fehlt, datei));
            return kFailed;
        } else {
            p.liste.dateihinzufuegen(datei, false);
        }
    }
    return p.speichern();
}

// ---- playlist load ----

// The arguments "[SCHALTER] DATEI" of load and save: `gesetzt` when `schalter` is given, the file, if any, in `datei`
// (`was` names it in the messages); false with the reason on an unknown option or a second file.
bool schalter_und_datei(const std::vector<std::string> &args, const std::string &schalter, const std::string &was,
                        bool &gesetzt, std::optional<std::string> &datei, std::ostream &err) {
    // The switch may come anywhere and more than once. After "--", even the switch text counts as
    // the file. For example, "--append a.m3u b.m3u" fails with "nur eine LISTE".
    bool ende = false;
    for (const std::string &a : args) {
        if (optionsende(a, ende))
            continue;
        if (!ende && a == schalter) {
            gesetzt = true;
        } else if (!ende && a.rfind("--", 0) == 0) {
            err << "Unbekannte Option: " << a;
            return false;
        } else if (datei) {
            err << "nur eine " << was;
            return false;
        } else {
            // An empty word is stored as the file too. save rejects it afterwards; load passes it
            // to absolut unchanged.
            datei = a;
        }
    }
    return true;
}

int load(Context &ctx, const std::vector<std::string> &args) {
    bool anhaengen = false;
    std::optional<std::string> datei;
    std::ostringstream grund;
    if (!schalter_und_datei(args, "--append", "LISTE", anhaengen, datei, grund))
        return falscher_aufruf(ctx.err, "playlist load: " + grund.str(), aufruf_load);
    if (!datei)
        return falscher_aufruf(ctx.err, "playlist load: LISTE fehlt", aufruf_load);
    Playlistlauf p(ctx, true);
    if (!p.laden())
        return kFailed;
    // anhaengen is inverted into the third argument. Without --append, the loaded list takes the
    // place of the current one; with it, the list is added behind.
    if (!p.liste.playlisteladen(absolut(*datei), true, !anhaengen)) {
        ctx.dialogs.warning(pl::text_nicht_geladen);
        return kFailed;
    }
    return p.speichern();
}

// ---- playlist save ----

int save(Context &ctx, const std::vector<std::string> &args) {
    bool erzwingen = false;
    std::optional<std::string> datei;
    std::ostringstream grund;
    if (!schalter_und_datei(args, "--force", "DATEI", erzwingen, datei, grund))
        return falscher_aufruf(ctx.err, "playlist save: " + grund.str(), aufruf_save);
    if (!datei || datei->empty())
        return falscher_aufruf(ctx.err, "playlist save: DATEI fehlt", aufruf_save);
    // save writes another file, not the default list, so it runs without holding the list.
    Playlistlauf p(ctx);
    if (!p.laden())
        return kFailed;
    // Without --force an existing file is only replaced when the question is answered Yes (--yes).
    if (!p.liste.playlistespeichern(absolut(*datei), !erzwingen)) {
        ctx.dialogs.warning(pl::text_nicht_gespeichert);
        return kFailed;
    }
    return kOk;
}

// ---- playlist check ----

int check(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    bool ende = false;
    // This is an index loop because --index consumes its value: wert_lesen moves i onto it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::ostringstream grund;
        std::string w;
        if (optionsende(args[i], ende))
            continue;
        if (ende) {
            return falscher_aufruf(ctx.err, "playlist check: unerwartetes Argument: " + args[i], aufruf_check);
        } else if (args[i] == "--all") {
            o.alle = true;
        } else if (args[i] == "--index") {
            if (!wert_lesen(args, i, w, grund))
                return falscher_aufruf(ctx.err, "playlist check: " + grund.str(), aufruf_check);
            o.index = w;
        } else {
            return falscher_aufruf(ctx.err, "playlist check: unerwartetes Argument: " + args[i], aufruf_check);
        }
    }
    // This is checked after the loop, so the order of --index and --all does not matter.
    if (o.index && o.alle)
        return falscher_aufruf(ctx.err, "playlist check: --index und --all schließen sich aus", aufruf_check);
    // The list is held because a check that corrects entries saves the list at the end.
    Playlistlauf p(ctx, true);
    if (!p.laden())
        return kFailed;
    session::Session &s = p.cli.session;
    s.db().set_lesemodus_melden(false); // the check only reads the index
    // The index is chosen by o (one named index, or all) against the configuration. A false result
    // ends the command before the list is examined.
    if (!index_waehlen(ctx.dialogs, s.indexbestand(), p.cli.konfig, o))
        return kFailed;
    // The callback empties the session's result list. When it is called is up to ueberpruefen.
    const auto erg = p.liste.ueberpruefen(s.indexbestand(), s.anpassung(), [&s] { s.ergebnisliste().leeren(); });
    if (!erg)
        return kFailed;
    ctx.out << "Fehlerhaft: " << erg->fehlerhaft << '\n' << "Korrigiert: " << erg->korrigiert << '\n';
    if (!erg->bericht.empty())
        ctx.out << "Bericht: " << pf::escape_control(erg->bericht) << '\n';
    // The list is written only when something was corrected. For example, fehlerhaft 3 with
    // korrigiert 0 returns kOk and leaves the list file untouched.
    return erg->korrigiert > 0 ? p.speichern() : kOk;
}

// ---- playlist import ----

int import_befehl(Context &ctx, const std::vector<std::string> &args) {
    Leseroptionen lo;
    bool utf8 = false, squeezebox = false, linux_pfade = false;
    std::optional<std::pair<std::string, std::string>> ersetzen;
    std::optional<std::string> datei;
    std::ostringstream grund;
    bool ende = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string von, nach;
        if (optionsende(a, ende))
            continue;
        // After "--", every word is the list name, even one starting with "--". A second one is
        // refused as in the branch below.
        if (ende) {
            if (datei)
                return falscher_aufruf(ctx.err, "playlist import: nur eine LISTE", aufruf_import);
            datei = a;
        } else if (a == "--utf8") {
            utf8 = true;
        } else if (a == "--squeezebox") {
            squeezebox = true;
        } else if (a == "--linux") {
            linux_pfade = true;
        } else if (a == "--replace") {
            if (!zwei_werte_lesen(args, i, von, nach, grund))
                return falscher_aufruf(ctx.err, "playlist import: " + grund.str(), aufruf_import);
            ersetzen = {von, nach};
        } else if (const int n = leseroption(args, i, grund, lo, false); n != 0) {
            if (n < 0)
                return falscher_aufruf(ctx.err, "playlist import: " + grund.str(), aufruf_import);
        } else if (a.rfind("--", 0) == 0) {
            return falscher_aufruf(ctx.err, "playlist import: Unbekannte Option: " + a, aufruf_import);
        } else if (datei) {
            return falscher_aufruf(ctx.err, "playlist import: nur eine LISTE", aufruf_import);
        } else {
            datei = a;
        }
    }
    if (!datei)
        return falscher_aufruf(ctx.err, "playlist import: LISTE fehlt", aufruf_import);
    if (!leseroptionen_pruefen(lo, grund))
        return falscher_aufruf(ctx.err, "playlist import: " + grund.str(), aufruf_import);
    // This is true when any line-reading option was given, --preset included.
    const bool leseroptionen = lo.preset || lo.ganze_zeilen || lo.ausschnitt || lo.spalte1 || lo.trenner || lo.tz;
    // The two import modes take separate options: --utf8 uses Utf8Importoptionen, the others a
    // Zeilenleser. Options of one mode are refused in the other. For example, "--utf8 --lines" and
    // "--linux" without --utf8 are both wrong calls.
    if (utf8 && leseroptionen)
        return falscher_aufruf(ctx.err,
                               "playlist import: --preset, --lines, --cut, --columns, --separator und --quote "
                               "gelten nicht für --utf8",
                               aufruf_import);
    if (!utf8 && (squeezebox || linux_pfade || ersetzen))
        return falscher_aufruf(ctx.err, "playlist import: --replace, --linux und --squeezebox gelten nur mit --utf8",
                               aufruf_import);
    const std::string liste = absolut(*datei);
    Playlistlauf p(ctx, true);
    if (!p.laden())
        return kFailed;
    // The whole list is read before the playlist changes: a list that cannot be read leaves it as it was.
    std::string fehler;
    std::optional<std::vector<std::string>> dateien;
    pl::Lesehinweise hinweise;
    if (utf8) {
        pl::Utf8Importoptionen u;
        // The Squeezebox preset replaces u as a whole. It must therefore come before --replace and
        // --linux, which are set on top of it. The hint appears only when no --replace was given.
        if (squeezebox) {
            u = pl::squeezebox_preset();
            if (!ersetzen)
                ctx.dialogs.information(pl::text_squeezebox_hinweis);
        }
        if (ersetzen) {
            u.c1_Replace = true;
            u.c1_replacefrom = ersetzen->first;
            u.c1_replaceto = ersetzen->second;
        }
        if (linux_pfade)
            u.c1_ConvertLinux = true;
        dateien = pl::import_utf8(liste, u, fehler, &hinweise);
    } else {
        // The order is default reader, then preset, then the options given. So an option on the
        // command line overrides the same setting of the preset.
        pl::Zeilenleser z;
        if (const auto preset = preset_fuer(lo, liste))
            z = pl::importpreset(*preset, z);
        dateien = pl::import_ansi(liste, leser_anwenden(z, lo), fehler, {}, &hinweise);
    }
    // Reading hints are shown even when the import failed. They come before the failure message.
    if (const std::string h = pl::lesehinweis_text(liste, hinweise); !h.empty())
        ctx.dialogs.warning(h);
    if (!dateien) {
        ctx.dialogs.warning(fehler);
        return kFailed;
    }
    // The list is cleared only after the whole file was read. import replaces the playlist's
    // contents rather than appending.
    p.liste.leeren();
    for (const std::string &d : *dateien)
        p.liste.dateihinzufuegen(d, false);
    return p.speichern();
}

// ---- playlist export ----

int export_befehl(Context &ctx, const std::vector<std::string> &args) {
    std::optional<pl::Exportformat> format;
    std::string ziel;
    bool erzwingen = false, squeezebox = false, curtrack = false, linux_pfade = false, exturl = false;
    std::optional<std::pair<std::string, std::string>> ersetzen;
    std::ostringstream grund;
    auto falsch = [&](const std::string &was) {
        return falscher_aufruf(ctx.err, "playlist export: " + was, aufruf_export);
    };
    bool ende = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string w, w2;
        if (optionsende(a, ende))
            continue;
        // export takes no operands, so every word after "--" is refused.
        if (ende) {
            return falsch("unerwartetes Argument: " + a);
        } else if (a == "--format") {
            if (!wert_lesen(args, i, w, grund))
                return falsch(grund.str());
            // The format names map as follows: m3u is M3uAnsi and m3u8 is M3uUtf8. Any other value
            // is a wrong call.
            if (w == "csv")
                format = pl::Exportformat::Csv;
            else if (w == "m3u")
                format = pl::Exportformat::M3uAnsi;
            else if (w == "m3u8")
                format = pl::Exportformat::M3uUtf8;
            else
                return falsch("--format: csv, m3u oder m3u8");
        } else if (a == "--out") {
            if (!wert_lesen(args, i, ziel, grund))
                return falsch(grund.str());
        } else if (a == "--replace") {
            if (!zwei_werte_lesen(args, i, w, w2, grund))
                return falsch(grund.str());
            ersetzen = {w, w2};
        } else if (a == "--force") {
            erzwingen = true;
        } else if (a == "--squeezebox") {
            squeezebox = true;
        } else if (a == "--curtrack") {
            curtrack = true;
        } else if (a == "--linux") {
            linux_pfade = true;
        } else if (a == "--exturl") {
            exturl = true;
        } else if (a.rfind("--", 0) == 0) {
            return falsch("Unbekannte Option: " + a);
        } else {
            return falsch("unerwartetes Argument: " + a);
        }
    }
    // The preset first (it chooses the UTF-8 format), then what is given beside it.
    pl::Exportoptionen opt = squeezebox ? pl::squeezebox_voreinstellung() : pl::Exportoptionen{};
    // With --squeezebox, --format may be left out, since the preset chooses the format. Without
    // it, --format is required.
    if (format)
        opt.format = *format;
    else if (!squeezebox)
        return falsch("--format fehlt");
    if (ziel.empty())
        return falsch("--out fehlt");
    // This is checked after the preset, against the resulting format. For example, "--squeezebox
    // --format csv" leaves opt.format at Csv and is refused.
    if (opt.format != pl::Exportformat::M3uUtf8 && (curtrack || ersetzen || linux_pfade || exturl || squeezebox))
        return falsch("--squeezebox, --curtrack, --replace, --linux und --exturl gelten nur für --format m3u8");
    // The command-line flags are OR-ed onto the preset's. A flag the preset turns on cannot be
    // turned off here.
    opt.cb_curtrack = opt.cb_curtrack || curtrack;
    opt.cb_ConvertLinux = opt.cb_ConvertLinux || linux_pfade;
    opt.cb_exturl = opt.cb_exturl || exturl;
    if (ersetzen) {
        opt.cb_Replace = true;
        opt.cb_replacefrom = ersetzen->first;
        opt.cb_replaceto = ersetzen->second;
    } else if (squeezebox) {
        ctx.dialogs.information(pl::text_squeezebox_hinweis);
    }
    // export only reads the default list, so no hold is taken.
    Playlistlauf p(ctx);
    if (!p.laden())
        return kFailed;
    const std::string datei = absolut(ziel);
    // An existing target is replaced only with --force or when the question is answered Yes. When
    // no file exists at the path, nothing is asked.
    if (!erzwingen && pf::path_exists(datei) && !ctx.dialogs.question(pl::text_exportdatei_ueberschreiben)) {
        ctx.dialogs.warning(pl::text_nicht_gespeichert);
        return kFailed;
    }
    std::string fehler;
    std::vector<std::string> nicht_darstellbar;
    // The export works from the list's grid. On failure, the reason comes as an error, followed by
    // the same not-saved warning as a refused overwrite.
    if (!pl::exportieren(p.liste.grid(), datei, opt, fehler, nicht_darstellbar)) {
        ctx.dialogs.error(fehler);
        ctx.dialogs.warning(pl::text_nicht_gespeichert);
        return kFailed;
    }
    ctx.dialogs.information(pl::text_playliste_exportiert);
    // The file was written; characters it could not hold are only reported.
    if (!nicht_darstellbar.empty())
        ctx.dialogs.warning(pl::text_nicht_darstellbar(opt.format, nicht_darstellbar));
    return kOk;
}

// ---- The command table ----

struct Unterbefehl {
    const char *name;
    const char *aufruf;
    // run receives the arguments behind the subcommand's name.
    int (*run)(Context &, const std::vector<std::string> &);
};

// This order is the order of the lines in the playlist usage text.
constexpr Unterbefehl unterbefehle[] = {
    {"show", aufruf_show, show},
    {"add", aufruf_add, add},
    {"load", aufruf_load, load},
    {"save", aufruf_save, save},
    {"check", aufruf_check, check},
    {"import", aufruf_import, import_befehl},
    {"export", aufruf_export, export_befehl},
};

// The usage lines are joined with "\n  " after the first. This gives "playlist show [--json]\n
// playlist add DATEI..." and so on.
std::string playlist_aufruf() {
    std::string s;
    for (const Unterbefehl &u : unterbefehle)
        s += (s.empty() ? "" : "\n  ") + std::string(u.aufruf);
    return s;
}

// Only an exact match of the first argument selects a subcommand. The rest is copied into a new
// vector for it. A missing or unknown name prints the joined usage.
int playlist_befehl(Context &ctx, const std::vector<std::string> &args) {
    if (args.empty())
        return falscher_aufruf(ctx.err, "playlist: UNTERBEFEHL fehlt", playlist_aufruf());
    for (const Unterbefehl &u : unterbefehle)
        if (args[0] == u.name)
            return u.run(ctx, std::vector<std::string>(args.begin() + 1, args.end()));
    return falscher_aufruf(ctx.err, "playlist: Unbekannter Unterbefehl: " + args[0], playlist_aufruf());
}

// ---- mark ----

int mark_befehl(Context &ctx, const std::vector<std::string> &args) {
    Suchoptionen o;
    Leseroptionen lo;
    std::optional<pl::Identifikation> identifikation;
    pl::Markieroptionen mo;
    bool bericht = false;
    std::optional<std::string> liste;
    // suchoptionen_lesen passes options it does not know itself to this lambda. The return values
    // follow the same 1 / -1 / 0 rule as leseroption.
    const WeitereOption weitere = [&](const std::vector<std::string> &a, std::size_t &i, std::ostream &err) {
        if (a[i] == "--by") {
            std::string w;
            if (!wert_lesen(a, i, w, err))
                return -1;
            if (w == "pfad")
                identifikation = pl::Identifikation::DateinameWieInDatei;
            else if (w == "datei")
                identifikation = pl::Identifikation::DateinameOhnePfad;
            else if (w == "titel")
                identifikation = pl::Identifikation::TitelUndArtist;
            else {
                err << "--by: pfad, datei oder titel";
                return -1;
            }
            return 1;
        }
        if (a[i] == "--all-matches") {
            // --all-matches clears mo.c_nurjeeine, so every matching hit per list line is marked,
            // as the help text says.
            mo.c_nurjeeine = false;
            return 1;
        }
        if (a[i] == "--no-exist-check") {
            mo.c_pruefenobexistiert = false;
            return 1;
        }
        if (a[i] == "--report") {
            bericht = true;
            return 1;
        }
        // zwei_spalten is true here, so mark accepts "--columns N,M", unlike import.
        if (const int n = leseroption(a, i, err, lo, true); n != 0)
            return n;
        return 0;
    };
    // The first word that is no option names the list; the others make the search text.
    const Operand erstes_wort = [&liste](const std::string &wort) {
        // Once liste is set, returning false leaves every later word to suchoptionen_lesen.
        if (liste)
            return false;
        liste = wort;
        return true;
    };
    std::ostringstream grund;
    // leseroptionen_pruefen runs only when parsing succeeded. Both write their reason into grund.
    if (!suchoptionen_lesen(args, true, o, grund, weitere, erstes_wort) || !leseroptionen_pruefen(lo, grund))
        return falscher_aufruf(ctx.err, "mark: " + grund.str(), aufruf_mark);
    if (!liste)
        return falscher_aufruf(ctx.err, "mark: LISTE fehlt", aufruf_mark);

    const std::string datei = absolut(*liste);
    // A list file that cannot be used ends the command with an information message, before any
    // search runs.
    if (const auto meldung = pl::eingabedatei_pruefen(datei)) {
        ctx.dialogs.information(*meldung);
        return kFailed;
    }
    // The preset the list suggests, answered as --by says (by file name without it), then the options given.
    pl::Zeilenleser z;
    // The fallback is set before the preset so markierungspreset learns whether title matching was
    // chosen. An explicit --by then wins over the preset's own identification. Without --by, the
    // preset's choice is used.
    mo.identifikation = identifikation.value_or(pl::Identifikation::DateinameWieInDatei);
    if (const auto preset = preset_fuer(lo, datei)) {
        const pl::Markierungspreset m =
            pl::markierungspreset(*preset, mo.identifikation == pl::Identifikation::TitelUndArtist, z);
        z = m.leser;
        mo.identifikation = identifikation.value_or(m.identifikation);
    }
    // The options given are applied last, after the preset's reader.
    z = leser_anwenden(z, lo);

    Suchlauf s(ctx.data_folder, ctx.dialogs, o);
    // Like check, mark only reads the index.
    s.db.set_lesemodus_melden(false);
    if (!suchen(ctx.dialogs, s, o))
        return kFailed;
    // Without hits, the list file is never read.
    if (s.liste.trefferzahl() == 0) {
        ctx.dialogs.information(se::text_keine_suche);
        return kFailed;
    }
    std::string fehler;
    // markierungsimport marks rows of s.liste. An empty result carries the reason in fehler, and
    // then no hits are printed.
    const auto lauf = pl::markierungsimport(datei, z, mo, s.liste, fehler);
    if (!lauf) {
        ctx.dialogs.warning(fehler);
        return kFailed;
    }
    treffer_ausgeben(ctx.out, s, o.als_json,
                     [&s](std::int64_t r) { return se::ist_markiert(s.liste.grid().cell_view(0, r)); });
    ctx.dialogs.information(pl::markierungsmeldung(*lauf));
    if (bericht) {
        // A failed report ends in kFailed, even though the marks were already made and printed.
        const auto pfad = pl::markierungsbericht(ctx.data_folder, *lauf, fehler);
        if (!pfad) {
            ctx.dialogs.error(fehler);
            return kFailed;
        }
        ctx.dialogs.information(std::string(pl::text_gespeichert_als) + " " + *pfad);
    }
    return kOk;
}

// The lambda runs once during static initialisation and enters both commands in commands(). The
// bool only carries its result.
const bool registriert = [] {
    // The playlist usage is built from the subcommand table, so a new table entry appears in it
    // without further change.
    commands()["playlist"] = {
        playlist_aufruf(), playlist_befehl,
        "Arbeitet auf der Playliste des Datenordners, wie sie der Player des Programms führt:\n"
        "  show       zeigt die Liste (mit --json als JSON)\n"
        "  add        fügt Dateien hinzu (eine .m3u/.m3u8 mit ihrem Inhalt); alles oder nichts\n"
        "  load       lädt eine Liste statt der jetzigen (--append: hängt sie an)\n"
        "  save       speichert die Liste (über eine vorhandene Datei nur mit --force oder --yes)\n"
        "  check      prüft, welche Einträge in einem Index stehen\n"
        "  import     liest eine Textliste (Voreinstellung, Zeilen, Ausschnitt oder Spalten) in die Liste\n"
        "  export     schreibt die Liste als csv, m3u (Windows-1252) oder m3u8 (UTF-8)\n"
        "    --replace VON NACH  ersetzt VON in den Pfaden durch NACH; --linux: / statt \\;\n"
        "    --squeezebox        Pfade für Squeezebox; --curtrack: nur der laufende Titel; --exturl: #EXTURL-Zeilen\n"};
    commands()["mark"] = {
        aufruf_mark, mark_befehl,
        "Markiert die Treffer einer Suche, die in der Liste LISTE stehen, und gibt sie aus wie search.\n"
        "  --by pfad|datei|titel   vergleicht den ganzen Pfad, nur den Dateinamen oder Titel und Artist\n"
        "  --all-matches           markiert alle passenden Treffer je Listenzeile, nicht nur den ersten\n"
        "  --no-exist-check        prüft nicht, ob die Dateien bestehen\n"
        "  --preset, --lines, --cut, --columns, --separator, --quote   wie die Liste zu lesen ist (wie import)\n"
        "  --report                meldet die Listenzeilen ohne Treffer\n\n" +
            suchoptionen_hilfe()};
    return true;
}();

} // namespace
} // namespace kk::cli
