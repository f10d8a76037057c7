/*
 * Runs the command-line program as a function: run_cli reads the global options (--version, --help
 * or -h, --yes, --data, "--") up to the first other word, which names a command looked up in the
 * table returned by commands(), or "help" for general or per-command help. A "--help" among the
 * command's own arguments prints only that command's help. Otherwise the data folder and its
 * subfolders are set up, and a Context holding the folder, the CliDialogs and both streams goes to
 * the command's run function, whose result is the exit status. Wrong usage prints a message and
 * the synopsis to err and returns kUsage.
 */
#include "cli_app.h"

#include "app/os_api.h"
#include "app/syspfadutil.h"
#include "cli_util.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kk::cli {
namespace {

// The shared start of every synopsis; print_usage, falscher_aufruf and befehlshilfe append the
// command part.
constexpr const char *aufruf = "Aufruf: klangkiste-cli [--data VERZEICHNIS] [--yes] ";

void print_usage(std::ostream &err) {
    err << aufruf
        << "BEFEHL …\n"
           "       klangkiste-cli --version\n"
           "       klangkiste-cli help [BEFEHL]\n";
    // One line per registered command, in the map's key order, which is alphabetical.
    for (const auto &[name, cmd] : commands())
        err << "  " << cmd.usage << '\n';
}

void print_help(std::ostream &out) {
    print_usage(out);
    out << "\nOptionen:\n"
           "  --data VERZEICHNIS  der Datenordner (Einstellungen, Indexe, Playlisten); wird angelegt, wenn er fehlt.\n"
           "                      Ohne --data: $XDG_DATA_HOME/Klangkiste (~/.local/share/Klangkiste)\n"
           "  --yes               beantwortet Rückfragen mit Ja (ohne --yes: Nein, Abbrechen)\n"
           "  --version           zeigt die Version\n"
           "  --help, -h          zeigt diese Hilfe; \"help BEFEHL\" oder \"BEFEHL --help\" die eines Befehls\n"
           "  --                  beendet die Optionen: was folgt, ist Argument, auch wenn es mit \"--\" beginnt\n\n"
        << suchoptionen_hilfe() << "\n"
        << meldungen_hilfe;
}

// The data folder: the one given with --data (created when missing), else the user's; with its subfolders.
std::string datenordner_festlegen(const std::string &given, kk::ui::Dialogs &dialogs) {
    // An empty argument means no --data was given; a given folder loses its trailing separator,
    // matching Context::data_folder.
    std::string folder = given.empty() ? kk::app::datenpfad_ermitteln("Klangkiste", true, dialogs)
                                       : kk::platform::exclude_trailing_separator(given);
    // An empty result makes run_cli return kFailed without running the command.
    if (folder.empty() || !kk::platform::make_folders(folder)) {
        dialogs.warning("Interner Fehler: Es konnte kein Datenpfad gefunden/erzeugt werden!\n\rDatenpfad:" + folder);
        return {};
    }
    // The first subfolder that cannot be made stops setup and returns an empty folder.
    for (const char *sub : {"index", "UserPlaylists", "download"}) {
        if (!kk::platform::make_folder(kk::platform::path_join(folder, sub))) {
            dialogs.warning(std::string("Fehler: Verzeichnisstuktur konnte nicht angelegt werden") +
                            "\n\rDatenpfad: " + folder);
            return {};
        }
    }
    return folder;
}

} // namespace

int falscher_aufruf(std::ostream &err, const std::string &was, const std::string &synopsis) {
    err << "Fehler: " << was << '\n' << aufruf << synopsis << '\n';
    return kUsage;
}

std::map<std::string, Command> &commands() {
    // A function-local static is constructed on first call, so it exists whenever any code reaches
    // it.
    static std::map<std::string, Command> table;
    return table;
}

int run_cli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    std::string data;
    bool yes = false;
    std::size_t i = 0;
    // The loop ends at the first word not starting with "--" (other than "-h"), or just after
    // "--"; i then indexes the command word.
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        // --version and --help act at once; options after them are not looked at.
        if (a == "--version") {
            out << kk::app::GetAppVersionStr(true) << '\n';
            return kOk;
        }
        if (a == "--help" || a == "-h") {
            print_help(out);
            return kOk;
        }
        if (a == "--yes") {
            yes = true;
        } else if (a == "--data") {
            // "--data" as the last word, or followed by an empty word, is a usage error.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "Fehler: --data braucht ein Verzeichnis\n";
                print_usage(err);
                return kUsage;
            }
            // A repeated --data keeps the last folder.
            data = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            err << "Fehler: Unbekannte Option: " << a << '\n';
            print_usage(err);
            return kUsage;
        } else {
            break;
        }
    }
    // Reached with no arguments, only options, or "--" as the last word.
    if (i >= args.size()) {
        err << "Fehler: BEFEHL fehlt\n";
        print_usage(err);
        return kUsage;
    }
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    if (args[i] == "help") {
        if (rest.empty()) {
            print_help(out);
            return kOk;
        }
        // "help" takes exactly one name, and it must be in the table.
        if (rest.size() > 1 || !commands().contains(rest[0])) {
            err << "Fehler: "
                << (rest.size() > 1 ? "help: überzähliges Argument: " + rest[1] : "Unbekannter Befehl: " + rest[0])
                << '\n';
            print_usage(err);
            return kUsage;
        }
        befehlshilfe(out, rest[0]);
        return kOk;
    }
    auto it = commands().find(args[i]);
    if (it == commands().end()) {
        err << "Fehler: Unbekannter Befehl: " << args[i] << '\n';
        print_usage(err);
        return kUsage;
    }
    // "--help" among the options of a command (before a "--") shows its help and does nothing else.
    for (const std::string &a : rest) {
        if (a == "--")
            break;
        if (a == "--help") {
            befehlshilfe(out, it->first);
            return kOk;
        }
    }
    // Dialogs and data folder are set up only now, so help and usage errors never create folders.
    CliDialogs dialogs(err, yes);
    std::string folder = datenordner_festlegen(data, dialogs);
    if (folder.empty())
        return kFailed;
    Context ctx{folder, dialogs, out, err};
    return it->second.run(ctx, rest);
}

void befehlshilfe(std::ostream &out, const std::string &name) {
    // at() throws for an unknown name; run_cli only passes names found in the table.
    const Command &cmd = commands().at(name);
    out << aufruf << cmd.usage << '\n';
    if (!cmd.hilfe.empty())
        out << '\n' << cmd.hilfe << (cmd.hilfe.ends_with('\n') ? "" : "\n");
}

} // namespace kk::cli
