#include "cli_app.h"

#include "app/os_api.h"
#include "app/syspfadutil.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kk::cli {
namespace {

constexpr const char *aufruf = "Aufruf: klangkiste-cli [--data VERZEICHNIS] [--yes] ";

void print_usage(std::ostream &err) {
    err << aufruf
        << "BEFEHL …\n"
           "       klangkiste-cli --version\n";
    for (const auto &[name, cmd] : commands())
        err << "  " << cmd.usage << '\n';
}

// The data folder: the one given with --data (created when missing), else the user's; with its subfolders.
std::string datenordner_festlegen(const std::string &given, kk::ui::Dialogs &dialogs) {
    std::string folder = given.empty() ? kk::app::datenpfad_ermitteln("Klangkiste", true, dialogs)
                                       : kk::platform::exclude_trailing_separator(given);
    if (folder.empty() || !kk::platform::make_folders(folder)) {
        dialogs.warning("Interner Fehler: Es konnte kein Datenpfad gefunden/erzeugt werden!\n\rDatenpfad:" + folder);
        return {};
    }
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
    static std::map<std::string, Command> table;
    return table;
}

int run_cli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    std::string data;
    bool yes = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--version") {
            out << kk::app::GetAppVersionStr(true) << '\n';
            return kOk;
        }
        if (a == "--help" || a == "-h") {
            print_usage(out);
            return kOk;
        }
        if (a == "--yes") {
            yes = true;
        } else if (a == "--data") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "Fehler: --data braucht ein Verzeichnis\n";
                print_usage(err);
                return kUsage;
            }
            data = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            err << "Fehler: Unbekannte Option: " << a << '\n';
            print_usage(err);
            return kUsage;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        err << "Fehler: BEFEHL fehlt\n";
        print_usage(err);
        return kUsage;
    }
    auto it = commands().find(args[i]);
    if (it == commands().end()) {
        err << "Fehler: Unbekannter Befehl: " << args[i] << '\n';
        print_usage(err);
        return kUsage;
    }
    CliDialogs dialogs(err, yes);
    std::string folder = datenordner_festlegen(data, dialogs);
    if (folder.empty())
        return kFailed;
    Context ctx{folder, dialogs, out, err};
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return it->second.run(ctx, rest);
}

} // namespace kk::cli
