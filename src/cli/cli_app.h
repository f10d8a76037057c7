// The command-line program as a function, so tests run its commands in-process.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli_dialogs.h"

namespace kk::cli {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Context {
    std::string data_folder; // the data folder in use, without trailing separator
    CliDialogs &dialogs;
    std::ostream &out;
    std::ostream &err;
};

using CommandFn = std::function<int(Context &, const std::vector<std::string> &args)>;

struct Command {
    std::string usage; // one line for the help text
    CommandFn run;
    std::string hilfe; // what the command and its options do, shown below the synopsis by "help COMMAND"
};

// The table of commands by their first word; subsystems add their own.
std::map<std::string, Command> &commands();

// Wrong usage: the line "Fehler: <was>" and the synopsis of the command; returns kUsage.
int falscher_aufruf(std::ostream &err, const std::string &was, const std::string &synopsis);

// The help of one command as "help COMMAND" and "COMMAND --help" print it: the synopsis, then what it does.
void befehlshilfe(std::ostream &out, const std::string &name);

// The exit status of a build or a command ended by Ctrl+C (128 + SIGINT, as a shell reports it).
constexpr int kInterrupted = 130;

int run_cli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace kk::cli
