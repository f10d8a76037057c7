// The commands of the index subsystem: "index list|create|update|delete" and "info".
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "app/settings.h"
#include "cli_app.h"
#include "cli_progress.h"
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
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::cli {
namespace {

namespace ix = kk::indexing;
namespace pf = kk::platform;

// Ctrl+C during a build: the handler only notes it; the build's message pump passes it on as the progress
// window's "Abbrechen", so the build ends the way it ends there (the rows written so far stay).
volatile std::sig_atomic_t unterbrochen = 0;
// Only sets the sig_atomic_t flag, which is all a signal handler can do here. The flag stays set
// until the next SigintWache clears it.
extern "C" void bei_sigint(int) {
    unterbrochen = 1;
}

// The build calls this pump while it works. When the flag is set, it presses the cancel button of
// whichever window is visible, so Ctrl+C takes the same path as a click would.
class Abbruchpumpe final : public ui::EventPump {
public:
    void process_events() override {
        if (!unterbrochen)
            return;
        if (fortschritt && fortschritt->sichtbar)
            fortschritt->schliessenClick();
        if (scanner && scanner->sichtbar)
            scanner->abbrechenClick();
    }
    // Both pointers are wired by Umgebung after construction and stay null until then, so the
    // visibility checks above are guarded.
    ix::Tstatusframe *fortschritt = nullptr;
    ix::Tsubdirectory *scanner = nullptr;
};

// SIGINT handled for the life of a build; the handler before is put back afterwards.
class SigintWache {
public:
    // The flag is cleared here so that a Ctrl+C from an earlier build in the same process cannot
    // cancel this one. The previous disposition is saved in `alt_`.
    SigintWache() {
        unterbrochen = 0;
        struct sigaction sa {};
        sa.sa_handler = bei_sigint;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &alt_);
    }
    // Puts back the handler saved at construction.
    ~SigintWache() { ::sigaction(SIGINT, &alt_, nullptr); }
    // Copying is disabled so that each guard restores the saved handler exactly once.
    SigintWache(const SigintWache &) = delete;
    SigintWache &operator=(const SigintWache &) = delete;

private:
    struct sigaction alt_ {};
};

// Everything one index command needs, built on the data folder.
struct Umgebung {
    // The member order is relied on: cli comes before the references into it, and pumpe and
    // fortschritt come before erstellung, which takes both. The pump gets its pointers only in the
    // body, once every member exists.
    explicit Umgebung(Context &ctx)
        : cli(ctx.data_folder, ctx.dialogs), konfig(cli.konfig), bestand(cli.session.indexbestand()),
          fortschritt(pumpe), erstellung(bestand, fortschritt, pumpe) {
        pumpe.fortschritt = &fortschritt;
        pumpe.scanner = &erstellung.scanner;
    }
    CliSession cli;
    app::Konfig &konfig;
    ix::Indexbestand &bestand;
    Abbruchpumpe pumpe;
    ix::Tstatusframe fortschritt;
    ix::TIndexerstellung erstellung;
};

// The synopses of the commands, shown with a usage error.
constexpr const char *aufruf_list = "index list";
// These synopses also make up the usage line of the "index" help, joined with " | ".
constexpr const char *aufruf_create =
    "index create NAME VERZ… [--no-subdirs] [--audio-only|--video-only] [--no-cue] [--quiet]";
constexpr const char *aufruf_update =
    "index update NAME [VERZ…] [--no-subdirs] [--audio-only|--video-only] [--no-cue] [--quiet]";
constexpr const char *aufruf_delete = "index delete NAME";
constexpr const char *aufruf_info = "info [--json] DATEI";

struct Ordneroptionen {
    // The defaults are subfolders, both media kinds and CUE files, with the progress line shown.
    // Each option only switches one of them off or turns quiet on.
    bool unterverz = true, audio = true, video = true, cue = true, still = false;
    std::vector<std::string> ordner;
};

// Parses NAME DIR… and the folder options (the first operand is the name, taken out of `o.ordner`); false with
// the reason on a wrong option.
bool ordner_lesen(const std::vector<std::string> &args, std::size_t ab, Ordneroptionen &o, std::string &fehler) {
    // Starts at `ab` so the subcommand is skipped, and options may sit between operands. For
    // example, "create Musik /srv/a --no-cue" gives ordner {"Musik", "/srv/a"} and cue false. The
    // both-kinds-off check runs after the loop.
    bool ende = false;
    for (std::size_t i = ab; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (optionsende(a, ende))
            continue;
        if (ende)
            o.ordner.push_back(a);
        else if (a == "--no-subdirs")
            o.unterverz = false;
        else if (a == "--audio-only")
            o.video = false;
        else if (a == "--video-only")
            o.audio = false;
        else if (a == "--no-cue")
            o.cue = false;
        else if (a == "--quiet")
            o.still = true;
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
    // Only a relative POSIX path is resolved against the working directory and normalized. For
    // example, "musik/../a" in /home/x becomes "/home/x/a/". Paths of any other form keep their
    // text apart from trimming and the trailing separator.
    std::string p = pf::trim_copy(ordner);
    if (!p.empty() && p.front() != '/' && pf::path_form(p) == pf::PathForm::Posix) {
        std::error_code ec;
        p = std::filesystem::absolute(p, ec).lexically_normal().string();
    }
    return pf::include_trailing_separator(p);
}

// The progress line on a terminal: the folder walk, then the passes of the build, redrawn at most four times a
// second; the final state stays on the screen.
class Fortschrittsanzeige {
public:
    // Holds references to the stream and the environment, so it must not outlive the Umgebung of
    // the build.
    Fortschrittsanzeige(std::ostream &err, Umgebung &u) : err_(err), u_(u) {}

    // During the walk, the count is the files of finished folders (dateien_) plus those of the
    // folder being read. After that, the build window's changes drive the line. The window's
    // cancel button reading "Schließen" marks the end of the build.
    void anschliessen() {
        ix::Tsubdirectory &sc = u_.erstellung.scanner;
        sc.on_change = [this, &sc] {
            Fortschrittsstand s{"Lese Verzeichnisse", 0, 0, 0, sc.aktuellesverzeichnis};
            s.erledigt = static_cast<long long>(dateien_ + sc.sd_dateien.size());
            zeichnen(s, false);
        };
        u_.fortschritt.on_change = [this] {
            // The build closes its window before its closing messages: the final state goes first.
            if (u_.fortschritt.abbruch_text == "Schließen")
                ende();
            else
                zeichnen(stand(), false);
        };
    }
    // A message line of the build begins on a line of its own; the next update draws the line again.
    void wegraeumen() {
        // "\r" returns to the first column and ESC[K erases to the end of the line. After ende()
        // nothing is erased, because the final line must stay on screen.
        if (!fertig_)
            err_ << "\r\x1b[K" << std::flush;
    }
    // After each folder of the walk: the files found so far.
    void ordner_gelesen(std::size_t dateien) { dateien_ = dateien; }
    // Runs once. The action is the window's own caption and the folder is dropped. The draw is
    // forced past the 250 ms limit, and the newline keeps the line visible.
    void ende() {
        if (fertig_)
            return;
        fertig_ = true;
        Fortschrittsstand s = stand();
        s.aktion = u_.fortschritt.caption;
        s.ordner.clear();
        zeichnen(s, true);
        err_ << '\n' << std::flush;
    }

private:
    using Uhr = std::chrono::steady_clock;

    // A maximum equal to groesste_zahl means the total is not known yet, so the count shows 0. A
    // new pass is detected when the caption switches to or from "prüfe", or when the position
    // falls back (say from 500 to 3). That restarts the clock for the rate and time left.
    Fortschrittsstand stand() {
        ix::Tstatusframe &f = u_.fortschritt;
        const bool pruefen = f.caption.starts_with("prüfe");
        const long long akt = f.bar_max == ix::Tstatusframe::groesste_zahl ? 0 : f.bar_pos;
        if (pruefen != pruefen_ || akt < letzt_) {
            // A new pass: its own rate and time left.
            pruefen_ = pruefen;
            pass_start_ = Uhr::now();
        }
        letzt_ = akt;
        // The total is passed only once at least one file is done, so the line treats it as
        // unknown before then.
        Fortschrittsstand s{pruefen ? "Prüfen" : "Einlesen",
                            akt,
                            akt > 0 ? f.bar_max : 0,
                            std::chrono::duration<double>(Uhr::now() - pass_start_).count(),
                            {}};
        return s;
    }
    // The folder of the file in hand (looked up only when the line is drawn).
    std::string ordner(const Fortschrittsstand &s) {
        // The count starts at 1 while rows start at 0, so row erledigt-1 is the file in hand. The
        // check pass reads the index table and the reading pass reads the scanned file list. A
        // count beyond the rows gives no folder.
        if (s.erledigt < 1)
            return {};
        std::string pfad;
        if (pruefen_) {
            db::TDbDynGrid &db = u_.bestand.db();
            if (s.erledigt <= db.rowcount())
                pfad = db.getcell(ix::sp_datei, s.erledigt - 1);
        } else if (s.erledigt <= u_.erstellung.ie_Dateien.rowcount()) {
            pfad = u_.erstellung.ie_Dateien.getcell(0, s.erledigt - 1);
        }
        // Keeps the text through the last '/', so "/a/b/c.mp3" gives "/a/b/". A path with no '/'
        // is kept whole.
        const std::size_t schnitt = pfad.find_last_of('/');
        return schnitt == std::string::npos ? pfad : pfad.substr(0, schnitt + 1);
    }
    // Unforced draws come at least 250 ms apart and stop once the end is drawn. The folder is
    // looked up only for a draw that actually happens. The width is read again on each draw, so
    // the line follows terminal resizes.
    void zeichnen(Fortschrittsstand s, bool immer) {
        const auto jetzt = Uhr::now();
        if (fertig_ && !immer)
            return;
        if (!immer && jetzt - gezeichnet_ < std::chrono::milliseconds(250))
            return;
        gezeichnet_ = jetzt;
        if (s.ordner.empty() && !immer)
            s.ordner = ordner(s);
        err_ << "\r\x1b[K" << pf::escape_control(fortschrittszeile(s, terminalbreite(STDERR_FILENO))) << std::flush;
    }

    std::ostream &err_;
    Umgebung &u_;
    // Files found in the folders already finished during the walk.
    std::size_t dateien_ = 0;
    bool fertig_ = false;
    bool pruefen_ = false;
    // The position at the previous draw, used to spot a new pass.
    long long letzt_ = 0;
    Uhr::time_point pass_start_ = Uhr::now();
    // Starts at the clock's zero, so the first update is always drawn.
    Uhr::time_point gezeichnet_{};
};

// The guard is built before anything else so SIGINT is caught for the whole build. `schnell` is
// true for an update. Every exit path after the walk begins frees the build's memory.
int bauen(Context &ctx, const std::string &name_roh, bool schnell, const ix::Rverzliste &liste, bool cue, bool still) {
    SigintWache wache;
    Umgebung u(ctx);
    const std::string name = pf::trim_copy(name_roh);
    if (liste.empty()) {
        ctx.dialogs.warning("Es wurden keine Verzeichnisliste gewählt!");
        return kFailed;
    }
    // Only a person watching a terminal gets the line; a pipe or a log file gets the messages alone.
    std::optional<Fortschrittsanzeige> anzeige;
    // The line is shown only when the messages go to the real stderr and that is a terminal.
    // Another stream, as with a test, gets only the messages.
    if (!still && &ctx.err == &std::cerr && ::isatty(STDERR_FILENO)) {
        anzeige.emplace(ctx.err, u);
        anzeige->anschliessen();
        // Before each message line, the dialogs erase the progress line.
        ctx.dialogs.vor_zeile = [&anzeige] {
            if (anzeige)
                anzeige->wegraeumen();
        };
    }
    // Loesen is declared after `anzeige`, so it is destroyed first and the hook never outlives the
    // object it captures.
    struct Loesen {
        CliDialogs &d;
        ~Loesen() { d.vor_zeile = nullptr; }
    } loesen{ctx.dialogs};
    ix::TIndexerstellung &e = u.erstellung;
    e.speicher_freigeben();
    // Each folder is read with its own options. The interrupt flag is checked only between
    // folders, after a walk has returned.
    for (const auto &v : liste) {
        ix::verz_einlesen(e.scanner, e.ie_Dateien, v.verz, v.bUnterverz, cue, v.bVideo, v.bAudio);
        if (unterbrochen) {
            if (anzeige)
                ctx.err << "\r\x1b[K" << std::flush;
            ctx.dialogs.information("Index erstellen/aktualisieren abgebrochen");
            e.speicher_freigeben();
            return kInterrupted;
        }
        if (anzeige)
            anzeige->ordner_gelesen(static_cast<std::size_t>(ix::dateiliste_anzahl(e.ie_Dateien)));
        // Only folders read in full are added, and this list is what gets stored for later
        // updates.
        e.verzliste_aktuell.verz_hinzufuegen(v.verz, v.bUnterverz, v.bAudio, v.bVideo);
    }
    if (ix::dateiliste_anzahl(e.ie_Dateien) == 0) {
        if (anzeige)
            ctx.err << "\r\x1b[K" << std::flush;
        ctx.dialogs.warning("Es wurden keine Dateien gewählt");
        e.speicher_freigeben();
        return kFailed;
    }
    // The folder list is written when it changed (an update with the stored folders leaves the file alone).
    ix::Rverzliste gespeichert;
    // A failed write only warns. The build continues either way.
    u.bestand.indexkonfig_lesen(name, gespeichert);
    if (gespeichert != e.verzliste_aktuell.liste() &&
        !u.bestand.indexkonfig_schreiben(name, e.verzliste_aktuell.liste()))
        ctx.dialogs.warning("Indexkonfiguration konnte nicht abgelegt werden (dies ist kein kritischer Fehler, "
                            "sondern nur ein Hinweis)");
    ix::Tstatusframe &f = u.fortschritt;
    const bool ok =
        e.index_erstellen(name, schnell, ix::ignorewoerter_vorgabe(), [&f](const std::string &s) { f.setaktion(s); });
    if (anzeige)
        anzeige->ende();
    // The messages the progress window would keep open for reading.
    for (std::size_t i = 0; i + 1 < f.log_memo.size(); i += 3)
        ctx.err << f.log_memo[i] << '\n' << f.log_memo[i + 1] << '\n';
    e.speicher_freigeben();
    // A successful build counts as success even if Ctrl+C came late. Only a failure with the flag
    // set reports an interruption.
    if (!ok && unterbrochen)
        return kInterrupted;
    return ok ? kOk : kFailed;
}

// Refuses a name that is no index name; true when it can be used.
bool name_pruefen(Context &ctx, const std::string &name) {
    // Checked after trimming. The error text comes from indexname_fehler, and an empty text means
    // the name is valid.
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
        // A single "--" after "list" is allowed; anything more is a usage error naming the first
        // extra argument.
        const std::size_t n = args.size() > 1 && args[1] == "--" ? 2 : 1;
        if (args.size() != n)
            return falscher_aufruf(ctx.err, "index list: überzähliges Argument: " + args[n], aufruf_list);
        Umgebung u(ctx);
        u.bestand.indexliste_fuellen(false);
        for (const auto &n : u.bestand.indexnamenliste)
            ctx.out << n << '\n';
        return kOk;
    }
    if (sub == "create" || sub == "update") {
        const std::string synopsis = sub == "create" ? aufruf_create : aufruf_update;
        Ordneroptionen o;
        std::string fehler;
        if (!ordner_lesen(args, 1, o, fehler))
            return falscher_aufruf(ctx.err, "index " + sub + ": " + fehler, synopsis);
        if (o.ordner.empty())
            return falscher_aufruf(ctx.err, "index " + sub + ": NAME fehlt", synopsis);
        // The first operand is NAME and the rest are folders. For update with no folders, the
        // stored folder list is read below. If that is empty too, bauen warns and fails.
        const std::string name = o.ordner.front();
        o.ordner.erase(o.ordner.begin());
        if (sub == "create" && o.ordner.empty())
            return falscher_aufruf(ctx.err, "index create: VERZEICHNIS fehlt", synopsis);
        if (!name_pruefen(ctx, name))
            return kFailed;
        ix::Rverzliste liste;
        for (const auto &d : o.ordner)
            liste.push_back({ordner_absolut(d), o.unterverz, o.audio, o.video});
        CliSession cli(ctx.data_folder, ctx.dialogs);
        // CUE files are read only when both the option and the settings allow it.
        const bool cue = o.cue && cli.konfig.cuedateienlesen;
        ix::Indexbestand &b = cli.session.indexbestand();
        if (liste.empty())
            b.indexkonfig_lesen(name, liste);
        // Building anew loses what only the index holds (ratings, play counts): as in the creation window, ask.
        if (sub == "create" && pf::file_exists(b.indexdatei(name)) &&
            !ctx.dialogs.question_destructive("Wollen Sie den alten Index überschreiben?")) {
            ctx.dialogs.error("Der Index \"" + pf::trim_copy(name) +
                              "\" besteht bereits und wurde nicht überschrieben (zum Überschreiben --yes angeben).");
            return kFailed;
        }
        return bauen(ctx, name, sub == "update", liste, cue, o.still);
    }
    if (sub == "delete") {
        std::vector<std::string> namen(args.begin() + 1, args.end());
        // Allows one leading "--", then requires exactly one name.
        if (!namen.empty() && namen.front() == "--")
            namen.erase(namen.begin());
        if (namen.empty())
            return falscher_aufruf(ctx.err, "index delete: NAME fehlt", aufruf_delete);
        if (namen.size() > 1)
            return falscher_aufruf(ctx.err, "index delete: überzähliges Argument: " + namen[1], aufruf_delete);
        if (!name_pruefen(ctx, namen[0]))
            return kFailed;
        Umgebung u(ctx);
        const std::string name = pf::trim_copy(namen[0]);
        const std::string datei = u.bestand.indexdatei(name);
        if (!pf::file_exists(datei)) {
            ctx.dialogs.warning("Index \"" + name + "\" existiert nicht");
            return kFailed;
        }
        // A lock held by another process is reported separately, before any attempt to delete.
        if (db::TDbDynGrid::gesperrt(datei)) {
            ctx.dialogs.error("Der Index \"" + name +
                              "\" wird von einem anderen Prozess benutzt "
                              "(Schreibzugriff blockiert); er kann jetzt nicht gelöscht werden.");
            return kFailed;
        }
        u.bestand.index_loeschen(name);
        // Success is judged by whether the file is gone afterwards, since index_loeschen can leave
        // it, for example when the confirmation is refused without --yes.
        if (pf::path_exists(datei)) {
            ctx.dialogs.error("Der Index \"" + name + "\" wurde nicht gelöscht (zum Löschen --yes angeben).");
            return kFailed;
        }
        return kOk;
    }
    return falscher_aufruf(ctx.err, "index: unbekannter Unterbefehl " + sub, alle);
}

// The names of the 17 fields of an index row's additional information, in their order.
constexpr const char *feldnamen[ix::zinf_anzahl] = {
    "Album",   "Spieldauer", "MPEG-Version",     "MPEG-Layer",    "Kanäle",       "Samplingrate",
    "Bitrate", "Genre",      "Wertung",          "Gruppen",       "Dateidatum",   "Tracknummer",
    "BPM",     "Jahr",       "zuletzt gespielt", "Abspielzähler", "Sync-Position"};

// "[--json] FILE"; false with the reason on wrong arguments.
bool datei_argument(const std::vector<std::string> &args, bool &als_json, std::string &datei, std::string &fehler) {
    // After "--", even "--json" or "--x" is taken as the file. A second file operand is an error.
    als_json = false;
    datei.clear();
    bool gegeben = false, ende = false;
    for (const auto &a : args) {
        if (optionsende(a, ende))
            continue;
        if (!ende && a == "--json") {
            als_json = true;
        } else if (!ende && a.rfind("--", 0) == 0) {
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
    // The settings are discarded; the call is made for its side effect of setting the file-type
    // lists, which the type check and tag reading below depend on.
    konfig_lesen(ctx.data_folder);
    if (!pf::file_exists(datei)) {
        ctx.dialogs.error(datei + " Datei wurde nicht gefunden");
        return kFailed;
    }
    std::string name, zinf, fehler;
    // A CUE file gets its display name from the sheet and a row of zinf_anzahl empty fields.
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
    // Resized to the 17 field names, so the listing below always has 17 lines.
    std::vector<std::string_view> teile = db::split_subfields(zinf);
    teile.resize(ix::zinf_anzahl);
    // The stream facts the row has no room for (video size, frame rate, codecs).
    media::RHeaderinf h;
    // The result of the header read is not checked. When it yields no extra facts, the "stream"
    // key is left out of the JSON and no extra lines are printed.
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
            ctx.out << i + 1 << " " << feldnamen[i] << ": " << teile[i] << '\n';
        for (const auto &[bez, wert] : zusatz)
            ctx.out << bez << ": " << wert << '\n';
    }
    return kOk;
}

// Registered when the program starts.
const bool registriert = [] {
    // Runs during static initialization, so both commands are in the table before main dispatches
    // any command.
    commands()["index"] = {
        std::string(aufruf_list) + " | " + aufruf_create + " | " + aufruf_update + " | " + aufruf_delete, index_befehl,
        "index list      die Namen der Indexe, einer je Zeile\n"
        "index create    erstellt den Index NAME aus den Verzeichnissen VERZ (über einen vorhandenen nur mit --yes)\n"
        "index update    schnelle Aktualisierung mit den angegebenen oder den gespeicherten Verzeichnissen\n"
        "index delete    löscht den Index NAME (nur mit --yes)\n"
        "  --no-subdirs    ohne Unterverzeichnisse\n"
        "  --audio-only    nur Audiodateien\n"
        "  --video-only    nur Videodateien\n"
        "  --no-cue        ohne CUE-Dateien\n"
        "  --quiet         ohne Fortschrittszeile\n"
        "Auf einem Terminal zeigt create/update eine Fortschrittszeile auf stderr (erledigt von gesamt, Dateien je\n"
        "Sekunde, Restzeit, aktuelles Verzeichnis). Strg+C bricht ab wie \"Abbrechen\" im Fenster: der Index\n"
        "behält, was bis dahin geschrieben wurde; Exit-Status 130.\n"};
    // A new indented line starts at every sixth field, so the 17 names print as lines of 6, 6 and
    // 5.
    std::string felder;
    for (int i = 0; i < ix::zinf_anzahl; ++i)
        felder += (i % 6 == 0 ? "\n  " : ", ") + std::to_string(i + 1) + " " + feldnamen[i];
    commands()["info"] = {aufruf_info, info_befehl,
                          "Liest DATEI wie der Indexaufbau und zeigt den Anzeigenamen und die 17 Felder, die ihre\n"
                          "Indexzeile bekäme, je Zeile \"NR NAME: WERT\"; dahinter Bildgröße, Bildrate und Codecs,\n"
                          "wo die Datei sie hat. Mit --json ein JSON-Objekt (anzeigename, zinf, stream).\n"
                          "Die Felder:" +
                              felder + "\n"};
    // The value only forces the lambda to run; nothing reads it.
    return true;
}();

} // namespace
} // namespace kk::cli
