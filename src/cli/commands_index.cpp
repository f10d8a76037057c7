// The commands of the index subsystem: "index list|create|update|delete" and "info".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "app/settings.h"
#include "cli_app.h"
#include "cli_util.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "index/index_build.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "index/progress.h"
#include "index/scanner.h"
#include "media/file_types.h"
#include "media/mediainfo.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::cli {
namespace {

namespace ix = kk::indexing;
namespace pf = kk::platform;

// Everything one index command needs, built on the data folder.
struct Umgebung {
    explicit Umgebung(Context &ctx)
        : cli(ctx.data_folder, ctx.dialogs), konfig(cli.konfig), bestand(cli.session.indexbestand()),
          fortschritt(cli.pumpe), erstellung(bestand, fortschritt, cli.pumpe) {}
    CliSession cli;
    app::Konfig &konfig;
    ix::Indexbestand &bestand;
    ix::Tstatusframe fortschritt;
    ix::TIndexerstellung erstellung;
};

// The synopses of the commands, shown with a usage error.
constexpr const char *aufruf_list = "index list";
constexpr const char *aufruf_create = "index create NAME VERZ… [--no-subdirs] [--audio-only|--video-only] [--no-cue]";
constexpr const char *aufruf_update = "index update NAME [VERZ…] [--no-subdirs] [--audio-only|--video-only] [--no-cue]";
constexpr const char *aufruf_delete = "index delete NAME";
constexpr const char *aufruf_info = "info [--json] DATEI";

struct Ordneroptionen {
    bool unterverz = true, audio = true, video = true, cue = true;
    std::vector<std::string> ordner;
};

// Parses DIR… and the folder options; false with the reason on a wrong option.
bool ordner_lesen(const std::vector<std::string> &args, std::size_t ab, Ordneroptionen &o, std::string &fehler) {
    for (std::size_t i = ab; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--no-subdirs")
            o.unterverz = false;
        else if (a == "--audio-only")
            o.video = false;
        else if (a == "--video-only")
            o.audio = false;
        else if (a == "--no-cue")
            o.cue = false;
        else if (a.rfind("--", 0) == 0) {
            fehler = "Unbekannte Option: " + a;
            return false;
        } else
            o.ordner.push_back(a);
    }
    if (!o.audio && !o.video) {
        fehler = "--audio-only und --video-only schließen sich aus";
        return false;
    }
    return true;
}

// A folder as the creation window takes it: absolute, with trailing separator.
std::string ordner_absolut(const std::string &ordner) {
    std::string p = pf::trim_copy(ordner);
    if (!p.empty() && p.front() != '/' && pf::path_form(p) == pf::PathForm::Posix) {
        std::error_code ec;
        p = std::filesystem::absolute(p, ec).lexically_normal().string();
    }
    return pf::include_trailing_separator(p);
}

// Progress on a terminal: one line, rewritten at most every quarter second.
void fortschritt_anzeigen(Context &ctx, ix::Tstatusframe &f) {
    if (&ctx.err != &std::cerr || !::isatty(STDERR_FILENO))
        return;
    auto letzte = std::make_shared<std::chrono::steady_clock::time_point>();
    f.on_change = [&f, &ctx, letzte] {
        const auto jetzt = std::chrono::steady_clock::now();
        if (jetzt - *letzte < std::chrono::milliseconds(250))
            return;
        *letzte = jetzt;
        std::string datei = f.aktuelledatei;
        if (pf::utf16_length(datei) > 50)
            datei = "…" + datei.substr(datei.size() - 45);
        ctx.err << "\r\x1b[K" << f.zahl_verarbeitet << "/" << f.zahl_ges << "  " << f.zahlstat_dpm << " Dateien/Min.  "
                << datei << std::flush;
    };
}

int bauen(Context &ctx, const std::string &name_roh, bool schnell, const ix::Rverzliste &liste, bool cue) {
    Umgebung u(ctx);
    const std::string name = pf::trim_copy(name_roh);
    if (liste.empty()) {
        ctx.dialogs.warning("Es wurden keine Verzeichnisliste gewählt!");
        return kFailed;
    }
    ix::TIndexerstellung &e = u.erstellung;
    e.speicher_freigeben();
    for (const auto &v : liste) {
        ix::verz_einlesen(e.scanner, e.ie_Dateien, v.verz, v.bUnterverz, cue, v.bVideo, v.bAudio);
        e.verzliste_aktuell.verz_hinzufuegen(v.verz, v.bUnterverz, v.bAudio, v.bVideo);
    }
    if (ix::dateiliste_anzahl(e.ie_Dateien) == 0) {
        ctx.dialogs.warning("Es wurden keine Dateien gewählt");
        e.speicher_freigeben();
        return kFailed;
    }
    // The folder list is written when it changed (an update with the stored folders leaves the file alone).
    ix::Rverzliste gespeichert;
    u.bestand.indexkonfig_lesen(name, gespeichert);
    if (gespeichert != e.verzliste_aktuell.liste() &&
        !u.bestand.indexkonfig_schreiben(name, e.verzliste_aktuell.liste()))
        ctx.dialogs.warning("Indexkonfiguration konnte nicht abgelegt werden (dies ist kein kritischer Fehler, "
                            "sondern nur ein Hinweis)");
    fortschritt_anzeigen(ctx, u.fortschritt);
    ix::Tstatusframe &f = u.fortschritt;
    const bool ok =
        e.index_erstellen(name, schnell, ix::ignorewoerter_vorgabe(), [&f](const std::string &s) { f.setaktion(s); });
    if (f.on_change)
        ctx.err << "\r\x1b[K" << std::flush;
    // The messages the progress window would keep open for reading.
    for (std::size_t i = 0; i + 1 < f.log_memo.size(); i += 3)
        ctx.err << f.log_memo[i] << '\n' << f.log_memo[i + 1] << '\n';
    e.speicher_freigeben();
    return ok ? kOk : kFailed;
}

// Refuses a name that is no index name; true when it can be used.
bool name_pruefen(Context &ctx, const std::string &name) {
    const std::string fehler = ix::indexname_fehler(pf::trim(name));
    if (!fehler.empty())
        ctx.dialogs.error(fehler);
    return fehler.empty();
}

int index_befehl(Context &ctx, const std::vector<std::string> &args) {
    const std::string &alle = commands()["index"].usage;
    if (args.empty())
        return falscher_aufruf(ctx.err, "index: Unterbefehl fehlt (list, create, update, delete)", alle);
    const std::string &sub = args[0];
    if (sub == "list") {
        if (args.size() != 1)
            return falscher_aufruf(ctx.err, "index list: überzähliges Argument: " + args[1], aufruf_list);
        Umgebung u(ctx);
        u.bestand.indexliste_fuellen(false);
        for (const auto &n : u.bestand.indexnamenliste)
            ctx.out << n << '\n';
        return kOk;
    }
    if (sub == "create" || sub == "update") {
        const std::string synopsis = sub == "create" ? aufruf_create : aufruf_update;
        if (args.size() < 2 || args[1].rfind("--", 0) == 0)
            return falscher_aufruf(ctx.err, "index " + sub + ": NAME fehlt", synopsis);
        Ordneroptionen o;
        std::string fehler;
        if (!ordner_lesen(args, 2, o, fehler))
            return falscher_aufruf(ctx.err, "index " + sub + ": " + fehler, synopsis);
        if (sub == "create" && o.ordner.empty())
            return falscher_aufruf(ctx.err, "index create: VERZEICHNIS fehlt", synopsis);
        if (!name_pruefen(ctx, args[1]))
            return kFailed;
        ix::Rverzliste liste;
        for (const auto &d : o.ordner)
            liste.push_back({ordner_absolut(d), o.unterverz, o.audio, o.video});
        CliSession cli(ctx.data_folder, ctx.dialogs);
        const bool cue = o.cue && cli.konfig.cuedateienlesen;
        ix::Indexbestand &b = cli.session.indexbestand();
        if (liste.empty())
            b.indexkonfig_lesen(args[1], liste);
        // Building anew loses what only the index holds (ratings, play counts): as in the creation window, ask.
        if (sub == "create" && pf::file_exists(b.indexdatei(args[1])) &&
            !ctx.dialogs.question_destructive("Wollen Sie den alten Index überschreiben?")) {
            ctx.dialogs.error("Der Index \"" + pf::trim_copy(args[1]) +
                              "\" besteht bereits und wurde nicht überschrieben (zum Überschreiben --yes angeben).");
            return kFailed;
        }
        return bauen(ctx, args[1], sub == "update", liste, cue);
    }
    if (sub == "delete") {
        if (args.size() < 2)
            return falscher_aufruf(ctx.err, "index delete: NAME fehlt", aufruf_delete);
        if (args.size() > 2)
            return falscher_aufruf(ctx.err, "index delete: überzähliges Argument: " + args[2], aufruf_delete);
        if (!name_pruefen(ctx, args[1]))
            return kFailed;
        Umgebung u(ctx);
        const std::string name = pf::trim_copy(args[1]);
        const std::string datei = u.bestand.indexdatei(name);
        if (!pf::file_exists(datei)) {
            ctx.dialogs.warning("Index \"" + name + "\" existiert nicht");
            return kFailed;
        }
        if (db::TDbDynGrid::gesperrt(datei)) {
            ctx.dialogs.error("Der Index \"" + name +
                              "\" wird von einem anderen Prozess benutzt "
                              "(Schreibzugriff blockiert); er kann jetzt nicht gelöscht werden.");
            return kFailed;
        }
        u.bestand.index_loeschen(name);
        if (pf::path_exists(datei)) {
            ctx.dialogs.error("Der Index \"" + name + "\" wurde nicht gelöscht (zum Löschen --yes angeben).");
            return kFailed;
        }
        return kOk;
    }
    return falscher_aufruf(ctx.err, "index: unbekannter Unterbefehl " + sub, alle);
}

// "[--json] FILE"; false with the reason on wrong arguments.
bool datei_argument(const std::vector<std::string> &args, bool &als_json, std::string &datei, std::string &fehler) {
    als_json = false;
    datei.clear();
    bool gegeben = false;
    for (const auto &a : args) {
        if (a == "--json") {
            als_json = true;
        } else if (a.rfind("--", 0) == 0) {
            fehler = "Unbekannte Option: " + a;
            return false;
        } else if (gegeben) {
            fehler = "überzähliges Argument: " + a;
            return false;
        } else {
            datei = a;
            gegeben = true;
        }
    }
    if (datei.empty())
        fehler = "DATEI fehlt";
    return !datei.empty();
}

int info_befehl(Context &ctx, const std::vector<std::string> &args) {
    bool als_json = false;
    std::string datei, grund;
    if (!datei_argument(args, als_json, datei, grund))
        return falscher_aufruf(ctx.err, "info: " + grund, aufruf_info);
    konfig_lesen(ctx.data_folder);
    if (!pf::file_exists(datei)) {
        ctx.dialogs.error(datei + " Datei wurde nicht gefunden");
        return kFailed;
    }
    std::string name, zinf, fehler;
    if (media::dateityp_in_liste(datei, media::typen_cue())) {
        name = ix::cue_anzeigename(datei);
        zinf = db::createsubfieldstring(ix::zinf_anzahl);
    } else {
        ix::Tagwerte werte;
        if (!ix::zinf_und_tags_lesen(datei, false, false, fehler, zinf, werte, {})) {
            ctx.dialogs.error(fehler);
            return kFailed;
        }
        name = ix::anzeigename(datei, werte.title, werte.artist, ix::ignorewoerter_vorgabe());
    }
    std::vector<std::string_view> teile = db::split_subfields(zinf);
    teile.resize(ix::zinf_anzahl);
    // The stream facts the row has no room for (video size, frame rate, codecs).
    media::RHeaderinf h;
    media::TMediaInfo::ReadFrameHeader(datei, false, true, {}, h);
    const auto zusatz = media::stream_zusatzfakten(h);
    if (als_json) {
        ctx.out << "{\"anzeigename\": " << json(name) << ", \"zinf\": [";
        for (std::size_t i = 0; i < teile.size(); ++i)
            ctx.out << (i ? ", " : "") << json(teile[i]);
        ctx.out << "]";
        if (!zusatz.empty()) {
            ctx.out << ", \"stream\": {";
            for (std::size_t i = 0; i < zusatz.size(); ++i)
                ctx.out << (i ? ", " : "") << json(zusatz[i].first) << ": " << json(zusatz[i].second);
            ctx.out << "}";
        }
        ctx.out << "}\n";
    } else {
        ctx.out << "Anzeigename: " << name << '\n';
        for (std::size_t i = 0; i < teile.size(); ++i)
            ctx.out << i + 1 << ": " << teile[i] << '\n';
        for (const auto &[bez, wert] : zusatz)
            ctx.out << bez << ": " << wert << '\n';
    }
    return kOk;
}

// Registered when the program starts.
const bool registriert = [] {
    commands()["index"] = {
        std::string(aufruf_list) + " | " + aufruf_create + " | " + aufruf_update + " | " + aufruf_delete, index_befehl};
    commands()["info"] = {aufruf_info, info_befehl};
    return true;
}();

} // namespace
} // namespace kk::cli
