#include "app/os_api.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::app {

namespace {

std::mutex starter_mutex;
Starter starter_fuer_tests;

std::string zwei_stellen(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string ohne_anfuehrungszeichen(const std::string &s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// "scheme:" of two or more characters (so "C:\…" stays a path): a letter, then letters, digits, "+", "-", ".".
bool ist_link(const std::string &s) {
    auto schema_zeichen = [](char c, bool erstes) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalpha(u) || (!erstes && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
    };
    std::size_t i = 0;
    while (i < s.size() && schema_zeichen(s[i], i == 0))
        ++i;
    return i >= 2 && i < s.size() && s[i] == ':';
}

// An executable regular file in a program format: the executable bit alone does not make a program.
bool ist_programm(const std::string &pfad) {
    if (!platform::file_exists(pfad) || ::access(pfad.c_str(), X_OK) != 0)
        return false;
    auto f = platform::open_regular(pfad);
    if (!f.valid())
        return false;
    unsigned char kopf[4] = {};
    long long n = f.read_at(0, kopf, sizeof kopf);
    if (n >= 4 && kopf[0] == 0x7F && kopf[1] == 'E' && kopf[2] == 'L' && kopf[3] == 'F')
        return true;
    return n >= 2 && kopf[0] == '#' && kopf[1] == '!';
}

} // namespace

std::string version_als_text(const platform::VersionNumbers &v, bool lang) {
    if (lang)
        return std::to_string(v.major) + "." + zwei_stellen(v.minor) + "." + zwei_stellen(v.release) + "." +
               zwei_stellen(v.build);
    std::string s = std::to_string(v.major) + "." + zwei_stellen(v.minor);
    if (v.release != 0 && v.release > -96)
        platform::append_utf8(s, static_cast<char32_t>(96 + v.release));
    return s;
}

std::string GetAppVersionStr(bool lang) {
    return version_als_text(platform::program_version(), lang);
}

bool GetOSVersion(int &major, int &minor, std::string &text) {
    major = 0;
    minor = 0;
    text.clear();
    platform::OsVersion v;
    if (!platform::os_version(v)) {
        text = "Linux Version nicht ermittelbar";
        return true;
    }
    major = v.major;
    minor = v.minor;
    text = v.text;
    if (IsWine())
        text += " [WINE]";
    return true;
}

bool IsWine() {
    return false;
}

std::string in_anfuehrungszeichen(const std::string &text) {
    if (text.empty() || text.front() == '"' || text.back() == '"')
        return text;
    return "\"" + text + "\"";
}

void set_starter_for_tests(Starter starter) {
    std::lock_guard lock(starter_mutex);
    starter_fuer_tests = std::move(starter);
}

bool starten(const StartAuftrag &auftrag, std::string *fehler) {
    Starter s;
    {
        std::lock_guard lock(starter_mutex);
        s = starter_fuer_tests;
    }
    if (s)
        return s(auftrag, fehler);
    return platform::start_detached(auftrag.programm, auftrag.argumente, auftrag.verzeichnis, fehler);
}

int shell_ausfuehren(const std::string &verb, const std::string &datei, const std::string &parameter,
                     const std::string &verzeichnis) {
    return shell_ausfuehren_argumente(verb, datei, platform::split_arguments(parameter), verzeichnis);
}

int shell_ausfuehren_argumente(const std::string &verb, const std::string &datei,
                               const std::vector<std::string> &argumente, const std::string &verzeichnis) {
    if (verb.empty() || datei.empty())
        return SHELL_LEERER_AUFRUF;
    if (!platform::iequals_ascii(verb, "open"))
        return SHELL_KEINE_ZUORDNUNG;
    const std::string ziel = ohne_anfuehrungszeichen(datei);
    const std::string ordner = ohne_anfuehrungszeichen(verzeichnis);
    if (ziel.empty())
        return SHELL_DATEI_FEHLT;

    // Only a call with parameters starts a program: the file of a plain "open" is a document, even when it is
    // executable (files on FAT or NTFS media all are, and a media file may begin with "#!").
    if (!argumente.empty()) {
        std::string programm;
        if (ziel.find('/') == std::string::npos && !ist_link(ziel) && !platform::path_exists(ziel))
            programm = platform::find_program(ziel);
        else if (!ist_link(ziel) && ist_programm(ziel))
            programm = ziel;
        if (!programm.empty() && ist_programm(programm))
            return starten({programm, argumente, ordner}) ? SHELL_OK : SHELL_KEINE_ZUORDNUNG;
    }
    if (!ist_link(ziel) && !platform::path_exists(ziel))
        return SHELL_DATEI_FEHLT;

    // A document, folder or link: xdg-open takes exactly one argument; a name that begins with "-" must not be
    // taken for one of its options.
    std::string dokument = ziel;
    if (dokument.front() == '-')
        dokument = "./" + dokument;
    return starten({"xdg-open", {dokument}, ordner}) ? SHELL_OK : SHELL_KEINE_ZUORDNUNG;
}

bool oeffnen_mit(const std::string &datei) {
    if (datei.empty() || !platform::path_exists(datei))
        return false;
    // Never started as a program, even when it is one: the desktop decides what opens it.
    std::string dokument = datei.front() == '-' ? "./" + datei : datei;
    return starten({"xdg-open", {dokument}, {}});
}

} // namespace kk::app
