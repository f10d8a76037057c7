// The running program and system, and handing documents and programs to the desktop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace kk::app {

// Program version: long form "1.00.00.01" (major.minor.release.build, all but the first with two digits), short
// form "1.00" plus a letter for a release other than 0 (1 = "a").
std::string GetAppVersionStr(bool lang);
std::string version_als_text(const platform::VersionNumbers &v, bool lang);

// Operating-system description in the form "<system> <major>.<minor> [<name>]". Always true; when the system
// cannot be asked the text says so.
bool GetOSVersion(int &major, int &minor, std::string &text);
// Whether the program runs under a compatibility layer of another system; never on Linux.
bool IsWine();

// Wraps the text in double quotes unless it is empty or already begins or ends with one.
std::string in_anfuehrungszeichen(const std::string &text);

// What is handed to the system to start: a program with its arguments, never a shell command line.
struct StartAuftrag {
    std::string programm;
    std::vector<std::string> argumente;
    std::string verzeichnis;
    friend bool operator==(const StartAuftrag &, const StartAuftrag &) = default;
};
// Starts the order; false with *fehler when it cannot be started. Tests replace it to record the orders.
using Starter = std::function<bool(const StartAuftrag &, std::string *fehler)>;
void set_starter_for_tests(Starter starter);
bool starten(const StartAuftrag &auftrag, std::string *fehler = nullptr);

// Result codes of shell_ausfuehren: above 32 is success, as the Windows shell counts.
constexpr int SHELL_OK = 42;
constexpr int SHELL_DATEI_FEHLT = 2;      // document or program not found
constexpr int SHELL_KEINE_ZUORDNUNG = 31; // verb not supported or nothing could be started
constexpr int SHELL_LEERER_AUFRUF = 2147483647;

// With parameters, `datei` naming a program (an executable file in a program format, ELF or "#!" script, or a
// name found on PATH) is started with the parameter text split into arguments by shell-like quoting without any
// expansion. Without parameters, and for any other file, folder or link, `datei` is opened with the desktop's
// default program (xdg-open) and never run itself. Verb "open" only (in any letter case). Quotes around `datei`
// and `verzeichnis` are removed. Returns SHELL_OK or one of the error codes above.
int shell_ausfuehren(const std::string &verb, const std::string &datei, const std::string &parameter,
                     const std::string &verzeichnis = {});
// The same with an argument vector, for callers that have the arguments apart already.
int shell_ausfuehren_argumente(const std::string &verb, const std::string &datei,
                               const std::vector<std::string> &argumente, const std::string &verzeichnis = {});

// Lets the user choose the program that opens a file: the desktop's own chooser is reached through xdg-open.
bool oeffnen_mit(const std::string &datei);

} // namespace kk::app
