/*
 * Drives program start-up and the reporting of unhandled errors. programm_starten runs the steps
 * in a fixed order: it reads the command line, picks the data folder, takes the single-instance
 * lock for that folder, applies the ONECORE, READPATH, TRAY and NOINDEX switches, creates the data
 * subfolders and loads the settings. Any failure shows a warning and returns nullopt. The error
 * path goes from AppException through exception_bericht and feedbackmail to mailsenden. mailsenden
 * encodes subject and body with mail_kodieren into a mailto link and opens it with xdg-open.
 */
#include "app/startup.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/debug_log.h"
#include "app/os_api.h"
#include "app/syspfadutil.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

#ifndef KK_SUPPORT_MAIL
#define KK_SUPPORT_MAIL "support@klangkiste.invalid"
#endif

namespace kk::app {

namespace {

constexpr const char *produktname = "Klangkiste";
constexpr const char *zeilenumbruch = "\n\r"; // line break inside composed messages

std::string absoluter_ordner(const std::string &ordner) {
    std::error_code ec;
    // If the path cannot be made absolute, the folder is returned exactly as given.
    auto p = std::filesystem::absolute(ordner, ec);
    if (ec)
        return ordner;
    std::string s = p.lexically_normal().string();
    // The size check keeps a root of one character, such as "/", from being stripped to an empty
    // string.
    return s.size() > 1 ? platform::exclude_trailing_separator(s) : s;
}

std::string control_text(const std::optional<ControlInfo> &c) {
    if (!c)
        return {};
    // With no control known, the window line shows only the window name.
    return " Aktive Control: " + c->name + " [" + c->klasse + "]";
}

} // namespace

std::string grossbuchstaben_schalter(const std::string &text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        char &c = out[i];
        // Only ASCII letters are shifted by 32, for example "/tray" becomes "/TRAY". Other single
        // bytes stay unchanged.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < out.size()) {
            // ä ö ü (C3 A4, C3 B6, C3 BC) to Ä Ö Ü (C3 84, C3 96, C3 9C)
            auto n = static_cast<unsigned char>(out[i + 1]);
            if (n == 0xA4 || n == 0xB6 || n == 0xBC)
                out[i + 1] = static_cast<char>(n - 0x20);
            // Both bytes of every two-byte sequence that starts with C3 are consumed. Already
            // upper-case Ä, Ö and Ü therefore pass through unchanged.
            ++i;
        }
    }
    return out;
}

Befehlszeile befehlszeile_lesen(const std::vector<std::string> &args) {
    Befehlszeile b;
    b.argumente_vorhanden = !args.empty();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = platform::trim_copy(args[i]);
        if (arg.empty())
            continue;
        if (arg == "--data") {
            // A trailing "--data" with no value is ignored, and datenordner stays unset.
            if (i + 1 < args.size())
                b.datenordner = args[++i];
            continue;
        }
        if (arg.rfind("--data=", 0) == 0) {
            // "--data=" with nothing after it sets an empty folder. programm_starten then ends the
            // start with the data-folder warning.
            b.datenordner = arg.substr(7);
            continue;
        }
        std::string s = grossbuchstaben_schalter(arg);
        // arg was trimmed and is not empty, so front() is valid. "/TRAY" and "TRAY" both match.
        // Unknown switches are ignored.
        if (s.front() == '/')
            s.erase(0, 1);
        if (s == "ONECORE")
            b.onecore = true;
        else if (s == "READPATH")
            b.readpath = true;
        else if (s == "TRAY")
            b.tray = true;
        else if (s == "NOINDEX")
            b.noindex = true;
    }
    return b;
}

std::string startpfad_normalisieren(const std::string &pfad) {
    // Only one separator is removed, so "a//" becomes "a/". A single "/" stays.
    if (pfad.size() > 1 && pfad.back() == platform::native_separator)
        return pfad.substr(0, pfad.size() - 1);
    return pfad;
}

std::vector<std::string> readpath_ordner() {
    return {"/usr/lib/klangkiste/", "/usr/local/lib/klangkiste/", "/opt/klangkiste/"};
}

bool startoncemutex_pruefen(platform::SingleInstanceLock &sperre, platform::ActivationListener *aktivierung,
                            const std::string &programmdatei, const std::string &datenpfad,
                            const std::string &sperrordner, kk::ui::Dialogs &dialogs) {
    // An empty file name skips the check, and the caller treats the run as the first instance.
    const std::string name = platform::trim_copy(platform::extract_file_name(programmdatei));
    if (name.empty())
        return true;
    // The lock name combines the program name with the data folder. Starts with different data
    // folders therefore do not block each other.
    if (sperre.acquire(platform::instance_name(name, datenpfad), sperrordner)) {
        if (aktivierung)
            aktivierung->listen(sperre.socket_path());
        return true;
    }
    // A second start that reached the first one ends without any message.
    if (platform::send_activation(sperre.socket_path()))
        return false;
    char text[1024];
    // snprintf truncates very long names to fit the 1024-byte buffer.
    std::snprintf(text, sizeof text, "Anwendung \"%s\" läuft bereits!", name.c_str());
    dialogs.warning(text);
    return false;
}

std::optional<StartupState> programm_starten(const StartupOptions &optionen, kk::ui::Dialogs &dialogs) {
    StartupState s;
    const std::string programmdatei =
        optionen.programmdatei.empty() ? platform::program_file() : optionen.programmdatei;

    s.Startpfad = std::string(platform::extract_file_dir(programmdatei));
    s.Programmversion = GetAppVersionStr(false);
    // The version gets the suffix " UWP" when the start folder contains "windowsapps", in any
    // letter case.
    if (ist_uwp_pfad(s.Startpfad))
        s.Programmversion += " UWP";
    // Programmdatum stays empty when the file time cannot be read.
    if (auto zeit = platform::file_mtime(programmdatei))
        s.Programmdatum = platform::format_date(platform::local_from_unix(*zeit));

    const Befehlszeile b = befehlszeile_lesen(optionen.args);
    if (b.datenordner) {
        const std::string ordner = absoluter_ordner(*b.datenordner);
        // An explicit data folder is made absolute and created if needed. If it is empty or cannot
        // be created, Datenpfad becomes empty and the check below stops the start.
        s.Datenpfad = !b.datenordner->empty() && verzeichnis_anlegen(ordner) ? ordner : std::string();
    } else {
        s.Datenpfad = datenpfad_ermitteln(produktname, true, dialogs);
    }
    // The single instance belongs to the data folder: known only now.
    if (optionen.einzelinstanz && !s.Datenpfad.empty()) {
        s.instanzsperre = std::make_shared<platform::SingleInstanceLock>();
        s.aktivierung = std::make_shared<platform::ActivationListener>();
        if (!startoncemutex_pruefen(*s.instanzsperre, s.aktivierung.get(), programmdatei, s.Datenpfad,
                                    optionen.sperrordner, dialogs))
            return std::nullopt;
        // The listener is dropped when its socket could not be opened, so the front end sees null
        // instead of an invalid fd.
        if (s.aktivierung->fd() < 0)
            s.aktivierung.reset();
    }
    if (b.onecore && !platform::bind_to_first_processor())
        dialogs.warning("Fehler beim Ausführen der Prozessorzuordnung");
    if (b.readpath) {
        const auto kandidaten = optionen.installordner.empty() ? readpath_ordner() : optionen.installordner;
        // The loop keeps overwriting Startpfad, so the last existing candidate wins.
        for (const auto &ordner : kandidaten)
            if (platform::folder_exists(ordner))
                s.Startpfad = ordner.size() > 1 ? platform::exclude_trailing_separator(ordner) : ordner;
    }
    s.starttray = b.tray;
    s.noindex = b.noindex;
    // The start folder is normalised only when at least one argument was given.
    if (b.argumente_vorhanden)
        s.Startpfad = startpfad_normalisieren(s.Startpfad);

    if (s.Startpfad.empty() || s.Datenpfad.empty()) {
        dialogs.warning(std::string("Interner Fehler: Es konnte kein Datenpfad gefunden/erzeugt werden!") +
                        zeilenumbruch + "Startpfad:" + s.Startpfad + zeilenumbruch + "Datenpfad:" + s.Datenpfad +
                        zeilenumbruch + zeilenumbruch +
                        "Sollte dieses Problem permanent auftreten, wenden Sie sich bitte an den technischen "
                        "Support!");
        return std::nullopt;
    }

    // Missing subfolders are created in this order, and the first failure aborts the start.
    for (const char *unterordner : {"index", "UserPlaylists", "download"}) {
        const std::string pfad = platform::path_join(s.Datenpfad, unterordner);
        if (!platform::folder_exists(pfad) && !platform::make_folder(pfad)) {
            dialogs.warning(std::string("Fehler: Verzeichnisstuktur konnte nicht angelegt werden") + zeilenumbruch +
                            "Datenpfad:" + " " + s.Datenpfad);
            return std::nullopt;
        }
    }

    s.caption = std::string(produktname) + " Lite Ver. " + s.Programmversion;

    // konfig_laden fails only when an existing file cannot be read.
    if (!konfig_laden(s.konfig, s.Datenpfad, s.Programmversion)) {
        dialogs.warning(std::string("Die Konfigurationsdatei konnte nicht gelesen/geschreiben werden,") +
                        zeilenumbruch + "Programm wird beendet!");
        return std::nullopt;
    }
    // Either the TRAY switch or the STARTTRAY setting makes the start invisible.
    s.sichtbarer_start = !(s.konfig.STARTTRAY || s.starttray);
    return s;
}

std::string debug_startzeile(const StartupState &s) {
    return std::string(produktname) + " " + s.Programmversion + " RP: " + s.Startpfad + " WP: " + s.Datenpfad;
}

MailAbsender mail_absender(const StartupState &s) {
    MailAbsender a;
    a.version = s.Programmversion;
    a.userid = s.konfig.userid;
    a.starts = s.konfig.UCOUNT;
    // The 64-bit cast keeps the subtraction from overflowing. For example, today 45100 minus
    // INSTDATUM 45000 gives 100 days.
    a.tage = static_cast<std::int64_t>(heute_tagesnummer()) - s.konfig.INSTDATUM;
    return a;
}

std::string exception_bericht(const std::string &meldung, const std::string &dump, const FensterZustand &fenster) {
    std::string r = "Exception: " + meldung + zeilenumbruch + zeilenumbruch + dump + zeilenumbruch + zeilenumbruch;
    r += "Active Form: ";
    if (fenster.aktives_fenster)
        r += fenster.aktives_fenster->name + control_text(fenster.aktives_fenster->aktive_control);
    r += std::string(zeilenumbruch) + zeilenumbruch;
    for (const auto &f : fenster.fenster)
        if (f.sichtbar)
            r += f.name + control_text(f.aktive_control) + zeilenumbruch;
    r += zeilenumbruch;
    return r;
}

void AppException(const std::string &meldung, const FensterZustand &fenster, const MailAbsender &absender,
                  kk::ui::Dialogs &dialogs) {
    // A failing log write must not keep the user from being asked.
    try {
        Debug_Log("Appexception: " + meldung);
    } catch (...) {
    }
    if (!dialogs.question(std::string("Es ist folgendes Problem aufgetreten: ") + zeilenumbruch + meldung +
                          zeilenumbruch + zeilenumbruch + zeilenumbruch +
                          "Wollen Sie das Problem zur allgemeinen Programmverbesserung an die Entwicklung "
                          "schicken?"))
        return;
    // Any exception while building or sending the report is swallowed, so the error handler itself
    // never throws.
    try {
        const std::string bericht = exception_bericht(meldung, debug_dump(), fenster);
        feedbackmail(absender.produkt, absender.version, absender.userid, bericht, "ExceptionReport", absender.tage,
                     absender.starts, dialogs);
    } catch (...) {
    }
}

std::string feedbackmail_text(const std::string &produkt, const std::string &version, const std::string &userid,
                              const std::string &report, std::int64_t tage, std::int32_t starts) {
    int major = 0, minor = 0;
    std::string os;
    // If the OS version is unknown, the mail carries a fixed failure note instead.
    if (!GetOSVersion(major, minor, os))
        os = "GetOSVersion() failed";
    std::string t = "<Ihre Nachricht>\r\n\r\n------------------------------------------\r\n";
    t += "Betriebssystem: " + os + "\r\n";
    t += "Programmversion: " + produkt + " " + version + "\r\n";
    // For example, userid "X" with 12 starts and 100 days gives "X_U12_D100".
    t += "User: " + userid + "_U" + std::to_string(starts) + "_D" + std::to_string(tage) + "\r\n";
    // A report made only of whitespace is left out.
    if (!platform::trim(report).empty())
        t += "\r\nReport:\r\n" + report;
    return t;
}

bool feedbackmail(const std::string &produkt, const std::string &version, const std::string &userid,
                  const std::string &report, const std::string &betreff, std::int64_t tage, std::int32_t starts,
                  kk::ui::Dialogs &dialogs) {
    return mailsenden(support_adresse(), betreff, feedbackmail_text(produkt, version, userid, report, tage, starts),
                      dialogs);
}

std::string mail_kodieren(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Control characters, blanks and "%" as the mail link needs them; "&" and "#" as well, because a mail
        // program would otherwise end the body there ("Datei Drag&Drop start" is an action of the debug ring).
        if (b <= 32 || c == '%' || c == '&' || c == '#') {
            char buf[4];
            // For example, a blank becomes "%20", "&" becomes "%26" and a line feed becomes "%0A".
            // Four bytes hold the three characters and the NUL.
            std::snprintf(buf, sizeof buf, "%%%02X", b);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string mailto_link(const std::string &empfaenger, const std::string &betreff, const std::string &text) {
    // Only subject and body are encoded; the recipient is inserted as given.
    return "mailto:" + empfaenger + "?subject=" + mail_kodieren(betreff) + "&body=" + mail_kodieren(text);
}

bool mailsenden(const std::string &empfaenger, const std::string &betreff, const std::string &text,
                kk::ui::Dialogs &dialogs) {
    Debug_Log("E-Mail versenden");
    std::string fehler;
    // The error text from starten is shown when xdg-open cannot be run.
    if (!starten({"xdg-open", {mailto_link(empfaenger, betreff, text)}, {}}, &fehler)) {
        dialogs.warning(fehler);
        return false;
    }
    return true;
}

std::string support_adresse() {
    return KK_SUPPORT_MAIL;
}

} // namespace kk::app
