/*
 * Finds and checks the folders the program uses: base folders from environment variables with
 * fallbacks, the data folder, write tests and folder creation. datenpfad_ermitteln prefers the
 * per-user base over the all-users base. It accepts a folder only if schreibtest can write a probe
 * file there. verzeichnis_waehlen and the gemerkt functions share one remembered folder that a
 * mutex guards.
 */
#include "app/syspfadutil.h"

#include <mutex>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::app {

namespace {

// A base folder without trailing separator, or empty when it is no existing folder.
std::string vorhandener_ordner(const std::string &pfad) {
    if (pfad.empty())
        return {};
    // A root such as "/" is kept intact, and non-existing folders yield empty.
    std::string p = pfad.size() > 1 ? platform::exclude_trailing_separator(pfad) : pfad;
    return platform::folder_exists(p) ? p : std::string();
}

std::string basisordner(const char *variable, const std::string &ersatz) {
    // A set, non-empty variable takes precedence. Otherwise the fallback is used, for example
    // xdg_data_home when APPDATA is unset.
    auto wert = platform::env(variable);
    return vorhandener_ordner(wert && !wert->empty() ? *wert : ersatz);
}

std::mutex gemerkt_mutex;
// Guarded by gemerkt_mutex; holds a trailing separator when set.
std::string gemerkt; // remembered folder of the folder dialog

} // namespace

std::string appdata_pfad() {
    return basisordner("APPDATA", platform::xdg_data_home());
}

std::string allusersprofile_pfad() {
    return basisordner("ALLUSERSPROFILE", "/var/lib");
}

std::string programme_pfad() {
    return "/usr/bin";
}

std::string programmpfad() {
    return platform::program_folder();
}

bool ist_uwp_pfad(const std::string &pfad) {
    return platform::ascii_lower(pfad).find("windowsapps") != std::string::npos;
}

bool ist_uwp_installation() {
    return ist_uwp_pfad(programmpfad());
}

bool schreibtest(const std::string &verzeichnis) {
    if (verzeichnis.empty() || !platform::folder_exists(verzeichnis))
        return false;
    const std::string datei = platform::path_join(verzeichnis, "schreibtest.debug");
    bool ok = false;
    {
        auto f = platform::FileHandle::open(datei, platform::FileHandle::Mode::CreateTruncate);
        if (f.valid()) {
            const char nullen[16] = {};
            // The result is whether 16 zero bytes could be written. The probe file is removed
            // whether or not the write succeeded.
            ok = f.write_at(0, nullen, sizeof nullen);
        }
    }
    if (platform::path_exists(datei))
        platform::remove_file(datei);
    return ok;
}

bool verzeichnis_anlegen(const std::string &verzeichnis) {
    if (verzeichnis.empty())
        return false;
    if (platform::folder_exists(verzeichnis))
        return true;
    // The result of make_folders is not used; success is judged by whether the folder exists
    // afterwards.
    platform::make_folders(verzeichnis);
    return platform::folder_exists(verzeichnis);
}

std::string datenpfad_ermitteln(const std::string &name, bool anlegen, kk::ui::Dialogs &dialogs) {
    struct Kandidat {
        std::string basis, pfad;
    };
    Kandidat kandidaten[2];
    if (std::string b = appdata_pfad(); !b.empty())
        kandidaten[0] = {b, platform::path_join(b, name)};
    if (std::string b = allusersprofile_pfad(); !b.empty())
        kandidaten[1] = {b, platform::path_join(platform::path_join(b, "Anwendungsdaten"), name)};

    // The first pass accepts an already existing, writable folder, with the per-user candidate
    // first.
    for (const auto &k : kandidaten)
        if (!k.basis.empty() && platform::folder_exists(k.pfad) && schreibtest(k.pfad))
            return platform::exclude_trailing_separator(k.pfad);

    for (const auto &k : kandidaten) {
        if (k.basis.empty())
            continue;
        // A folder is created only when its base is writable and the path is missing. After a
        // failure, the candidate is still tested below.
        if (anlegen && schreibtest(k.basis) && !platform::path_exists(k.pfad)) {
            if (!verzeichnis_anlegen(k.pfad))
                dialogs.warning(k.pfad + "\n\rFehler: Verzeichnisstuktur konnte nicht angelegt werden!");
        }
        if (platform::folder_exists(k.pfad) && schreibtest(k.pfad))
            return platform::exclude_trailing_separator(k.pfad);
    }
    // Empty when neither candidate exists and is writable.
    return {};
}

void dateien_kopieren(const std::string &quelle, const std::string &ziel) {
    if (!platform::folder_exists(quelle) || !platform::folder_exists(ziel))
        return;
    for (const auto &name : platform::list_files(quelle))
        platform::copy_file_no_overwrite(platform::path_join(quelle, name), platform::path_join(ziel, name));
}

std::int64_t dateigroesse(const std::string &datei) {
    auto s = platform::file_size(datei);
    // -1 stands for an unknown size.
    return s ? static_cast<std::int64_t>(*s) : -1;
}

bool verzeichnis_waehlen(std::string &pfad, kk::ui::Dialogs &dialogs) {
    pfad = gemerktes_verzeichnis();
    // The dialog opens at the remembered folder only if that folder still exists.
    const std::string start = platform::folder_exists(pfad) ? pfad : std::string();
    for (;;) {
        auto wahl = dialogs.choose_folder("Bitte Verzeichnis wählen", start);
        // Cancelling, or an empty choice, clears pfad and forgets nothing.
        if (!wahl || wahl->empty()) {
            pfad.clear();
            return false;
        }
        if (!platform::folder_exists(*wahl)) {
            dialogs.error("\"" + *wahl + "\" ist ein ungültiger Pfad");
            continue;
        }
        // A valid choice gets a trailing separator and becomes the remembered folder.
        pfad = platform::include_trailing_separator(*wahl);
        std::lock_guard lock(gemerkt_mutex);
        gemerkt = pfad;
        return true;
    }
}

std::string gemerktes_verzeichnis() {
    std::lock_guard lock(gemerkt_mutex);
    return gemerkt;
}

void gemerktes_verzeichnis_loeschen() {
    std::lock_guard lock(gemerkt_mutex);
    gemerkt.clear();
}

} // namespace kk::app
