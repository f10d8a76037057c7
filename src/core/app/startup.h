// Program start-up as the front ends (the Qt program and the command-line program) share it: single instance,
// command line, start and data folders, the data folder's structure, the settings, the caption and whether the
// start is visible; and the report of unhandled errors as a support mail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/system.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

// The switches of the command line. A switch counts in its plain form and with one leading "/", in any letter
// case; "--data DIR" (or "--data=DIR") names the data folder to use.
struct Befehlszeile {
    bool onecore = false;
    bool readpath = false;
    bool tray = false;
    bool noindex = false;
    std::optional<std::string> datenordner;
    bool argumente_vorhanden = false; // at least one argument was given
};
Befehlszeile befehlszeile_lesen(const std::vector<std::string> &args);

// The program's case folding for names: "a" to "z" and "ä", "ö", "ü" to upper case; everything else stays.
std::string grossbuchstaben_schalter(const std::string &text);

// Start folder after a command line was given: one trailing separator removed (the root stays "/"). The program
// composes its paths with "/", so no separator is changed.
std::string startpfad_normalisieren(const std::string &pfad);

// Install folders tested by READPATH, in this order; the last one that exists wins.
std::vector<std::string> readpath_ordner();

// What the start-up needs from outside; the defaults are the running program's own.
struct StartupOptions {
    std::vector<std::string> args;          // the arguments without the program name
    std::string programmdatei;              // default: the running program file
    std::vector<std::string> installordner; // default: readpath_ordner()
    std::string sperrordner;                // folder of the single-instance lock; default: the runtime folder
    bool einzelinstanz = true;              // enforce the single instance
};

struct StartupState {
    std::string Startpfad;
    std::string Datenpfad;
    std::string Programmversion;
    std::string Programmdatum; // "dd.mm.yyyy" of the program file, empty when unknown
    bool starttray = false;
    bool noindex = false;
    bool sichtbarer_start = true;
    std::string caption; // "Klangkiste Lite Ver. " + version
    Konfig konfig;
    // Held for the process's lifetime; released when the state is destroyed.
    std::shared_ptr<platform::SingleInstanceLock> instanzsperre;
    // Where a second start in the same data folder asks this one to come to the front: the front end watches
    // its fd() and, when readable, calls accept_request(); a line equal to platform::activation_request means
    // "show the main window". Null when the single instance is not enforced or the socket cannot be made.
    std::shared_ptr<platform::ActivationListener> aktivierung;
};

// Single-instance check, one instance per data folder: true when this is the first instance in `datenpfad` (the
// lock is then held by `sperre`, and `aktivierung`, when given, listens for later starts). The name is the
// program file's name; an empty name skips the check. A second instance asks the first one to come to the front
// and ends quietly; when the first one cannot be reached it shows "Anwendung \"<name>\" läuft bereits!".
bool startoncemutex_pruefen(platform::SingleInstanceLock &sperre, platform::ActivationListener *aktivierung,
                            const std::string &programmdatei, const std::string &datenpfad,
                            const std::string &sperrordner, kk::ui::Dialogs &dialogs);

// The whole start-up. nullopt means: terminate now without saving anything (the reason was shown).
std::optional<StartupState> programm_starten(const StartupOptions &optionen, kk::ui::Dialogs &dialogs);

// The first line of the action log of this run: "Klangkiste <version> RP: <start folder> WP: <data folder>".
std::string debug_startzeile(const StartupState &s);

// --- Reports of unhandled errors and the support mail ---

struct ControlInfo {
    std::string name, klasse;
};
struct FensterInfo {
    std::string name;
    std::optional<ControlInfo> aktive_control;
    bool sichtbar = true;
};
// What the front end knows about its windows when an error arrives.
struct FensterZustand {
    std::optional<FensterInfo> aktives_fenster;
    std::vector<FensterInfo> fenster; // every window of the application
};

// Who sends: the version and the counters of the settings.
struct MailAbsender {
    std::string produkt = "Klangkiste";
    std::string version;
    std::string userid;
    std::int32_t starts = 0; // UCOUNT
    std::int64_t tage = 0;   // days since INSTDATUM
};
MailAbsender mail_absender(const StartupState &s);

// The report text of an unhandled error.
std::string exception_bericht(const std::string &meldung, const std::string &dump, const FensterZustand &fenster);
// The handler for unhandled errors: logs, asks, and on Yes sends the report as a support mail.
void AppException(const std::string &meldung, const FensterZustand &fenster, const MailAbsender &absender,
                  kk::ui::Dialogs &dialogs);

// The body of the support mail.
std::string feedbackmail_text(const std::string &produkt, const std::string &version, const std::string &userid,
                              const std::string &report, std::int64_t tage, std::int32_t starts);
bool feedbackmail(const std::string &produkt, const std::string &version, const std::string &userid,
                  const std::string &report, const std::string &betreff, std::int64_t tage, std::int32_t starts,
                  kk::ui::Dialogs &dialogs);
// Encodes subject and body into a "mailto:" link and hands it to the desktop.
bool mailsenden(const std::string &empfaenger, const std::string &betreff, const std::string &text,
                kk::ui::Dialogs &dialogs);
std::string mail_kodieren(const std::string &text);
std::string mailto_link(const std::string &empfaenger, const std::string &betreff, const std::string &text);
// The support address of this build.
std::string support_adresse();

} // namespace kk::app
