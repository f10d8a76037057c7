/*
 * Collects media file paths from folders. Tsubdirectory works through a growing folder queue,
 * filters files by an extension list, and skips subfolders whose names are excluded. Meanwhile it
 * updates caption, status and spinner fields for a front end and pumps events now and then.
 * verz_einlesen builds the filter, runs a scan, and appends newly found paths to column 0 of a
 * grid before clearing the scanner. Verzliste keeps configured folders unique by their trimmed
 * path with a trailing separator. abbrechenClick clears sichtbar, which both scanning loops check,
 * so a cancel stops the scan at the next entry or folder.
 */
#include "index/scanner.h"

#include <cerrno>
#include <chrono>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

#include "app/debug_log.h"
#include "media/file_types.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;

// These are the default names of folders that are never entered. Entries enclosed in percent signs
// are environment variable names, resolved once when the scanner is constructed.
constexpr std::array<const char *, ausgeschlossene_ordner_anzahl> ausgeschlossen_vorgabe = {"%ALLUSERSPROFILE%",
                                                                                            "%APPDATA%",
                                                                                            "%PROGRAMDATA%",
                                                                                            "%PROGRAMFILES%",
                                                                                            "%PROGRAMFILES(x86)%",
                                                                                            "%PROGRAMW6432%",
                                                                                            "%SYSTEMROOT%",
                                                                                            "%WINDIR%",
                                                                                            "System Volume Information",
                                                                                            "Recycled",
                                                                                            "$Recycle.Bin",
                                                                                            "Recycler",
                                                                                            "Recycle",
                                                                                            "Windows",
                                                                                            "Windows NT",
                                                                                            "Programme",
                                                                                            "Program Files (x86)",
                                                                                            "Program Files",
                                                                                            "ProgramData",
                                                                                            "Program Data",
                                                                                            "Recovery",
                                                                                            "Perflog",
                                                                                            "Perflogs",
                                                                                            "Config.Msi",
                                                                                            "ElevatedDiagnostics"};

// An entry "%NAME%" becomes the variable's value without trailing separator and without a drive "X:\".
std::string ausschluss_aus_umgebung(const std::string &eintrag) {
    // Example: "%WINDIR%" with value "C:\X\" loses the trailing backslash and then the drive,
    // giving "X". An unset or empty variable keeps the literal entry, which then matches only a
    // folder with that exact name.
    if (eintrag.size() < 3 || eintrag.front() != '%' || eintrag.back() != '%')
        return eintrag;
    const std::string name = eintrag.substr(1, eintrag.size() - 2);
    auto wert = pf::env(name.c_str());
    if (!wert || wert->empty())
        return eintrag;
    std::string w = *wert;
    // A slash is removed only when more than one character is left, so "/" stays "/". A lone
    // backslash leaves an empty value, and the literal entry is returned.
    if (!w.empty() && (w.back() == '\\' || (w.size() > 1 && w.back() == '/')))
        w.pop_back();
    if (w.size() > 3 && w[1] == ':' && w[2] == '\\')
        w.erase(0, 3);
    return w.empty() ? eintrag : w;
}

// The spinner advances, and events are pumped, whenever this many seconds have passed within one
// folder listing.
constexpr double spinner_takt = 0.432; // seconds between spinner steps and message-loop runs in a folder
const std::array<const char *, 4> spinner_bilder = {"---", " /", "---", " \\"};

// The first "%s" becomes a and the next one becomes b. The search resumes after the inserted a, so
// a "%s" inside a is not replaced. Text without placeholders is returned unchanged.
std::string ersetzt(std::string text, const std::string &a, const std::string &b = {}) {
    auto p = text.find("%s");
    if (p != std::string::npos) {
        text.replace(p, 2, a);
        p = text.find("%s", p + a.size());
        if (p != std::string::npos)
            text.replace(p, 2, b);
    }
    return text;
}

} // namespace

Tsubdirectory::Tsubdirectory(ui::Dialogs &dialogs, ui::EventPump &pump) : dialogs_(dialogs), pump_(pump) {
    for (std::size_t i = 0; i < ausgeschlossen_.size(); ++i)
        ausgeschlossen_[i] = ausschluss_aus_umgebung(ausgeschlossen_vorgabe[i]);
}

void Tsubdirectory::clear() {
    sd_dateien.clear();
    sd_verzeichnisse.clear();
}

void Tsubdirectory::abbrechenClick() {
    // Clearing sichtbar stops both the folder loop and the entry loop at their next check.
    sichtbar = false;
    geaendert();
}

void Tsubdirectory::pumpen() {
    // The fields are reported before pumping, so the front end paints the current state.
    geaendert();
    pump_.process_events();
}

void Tsubdirectory::Leseverzeichnis(const std::string &verz_in, const std::string &scanextfilter, bool unterverz,
                                    bool /*leereverzentfernen*/, bool debugaktiv) {
    clear();
    // An empty start folder leaves both lists cleared and shows nothing.
    if (verz_in.empty())
        return;
    const std::string verz = pf::include_trailing_separator(verz_in);
    caption = "Lese Verzeichnisse";
    aktuellesverzeichnis = verz;
    statuslabel = "Verzeichnisscanner wird gestartet...";
    button = "abbrechen";
    Log.clear();
    sichtbar = true;
    geaendert();
    // For a missing start folder, a warning is shown and the window stays visible with its start
    // fields.
    if (!pf::folder_exists(verz)) {
        dialogs_.warning("Übergebenes Startverzeichnis muss existieren!");
        return;
    }
    // The filter is trimmed and upper-cased once here, and then passed to dateityp_in_liste for
    // every file.
    const std::string filter = pf::ascii_upper(pf::trim(scanextfilter));
    sd_verzeichnisse.push_back(verz);
    // ordner_lesen appends subfolders while this index loop runs, so folders are read in
    // breadth-first order. The path is copied at the next line because push_back can reallocate
    // the vector.
    for (std::size_t i = 0; i < sd_verzeichnisse.size(); ++i) {
        if (!sichtbar)
            break;
        const std::string ordner = sd_verzeichnisse[i];
        aktuellesverzeichnis = ordner;
        if (!ordner.empty()) {
            try {
                ordner_lesen(ordner, filter, unterverz, debugaktiv);
            } catch (const std::exception &e) {
                Log.push_back("Exception \"" + ordner + "\"\n\r" + e.what());
            }
        }
        // Besides the timed pumping inside a listing, events are pumped after every fourth folder.
        if ((i + 1) % 4 == 0)
            pumpen();
        // Without subfolders, only the start folder is read.
        if (!unterverz)
            break;
    }
    caption = "Lese Verzeichnisse (abgeschlossen)";
    aktuellesverzeichnis = "--";
    statuslabel = "--";
    // Log entries keep the window open with a "schließen" button and an information dialog;
    // otherwise the window is hidden.
    if (!Log.empty()) {
        button = "schließen";
        geaendert();
        dialogs_.information("Verzeichnisse und Dateien wurden erfasst.\n\rAufgrund von Berechtigungsbeschränkungen "
                             "nicht eingelesene Verzeichnisse werden angezeigt!");
    } else {
        sichtbar = false;
        geaendert();
    }
}

namespace {

// An open folder listing; closed on every way out.
struct Ordnerliste {
    // The listing is closed by the destructor. Copying is deleted so the handle cannot be closed
    // twice.
    explicit Ordnerliste(const std::string &ordner) : d(::opendir(ordner.c_str())) {}
    ~Ordnerliste() {
        if (d)
            ::closedir(d);
    }
    Ordnerliste(const Ordnerliste &) = delete;
    Ordnerliste &operator=(const Ordnerliste &) = delete;
    DIR *d;
};

enum class Art { Datei, Ordner, Sonstiges };

// The kind of an entry itself: links are never followed; sockets, FIFOs and devices are "other".
Art art_von(const struct dirent *e, const std::string &pfad) {
    // Links report DT_LNK and fall into "other", so links are never followed. For DT_UNKNOWN,
    // lstat, which does not follow links either, decides the kind.
    switch (e->d_type) {
    case DT_REG:
        return Art::Datei;
    case DT_DIR:
        return Art::Ordner;
    case DT_UNKNOWN: {
        struct stat st {};
        if (::lstat(pfad.c_str(), &st) != 0)
            return Art::Sonstiges;
        if (S_ISREG(st.st_mode))
            return Art::Datei;
        if (S_ISDIR(st.st_mode))
            return Art::Ordner;
        return Art::Sonstiges;
    }
    default:
        return Art::Sonstiges;
    }
}

std::string fehlertext(int err) {
    return pf::error_text(err) + " (" + std::to_string(err) + ")";
}

} // namespace

void Tsubdirectory::ordner_lesen(const std::string &ordner_in, const std::string &filter, bool unterverz,
                                 bool debugaktiv) {
    const std::string ordner = pf::include_trailing_separator(ordner_in);
    Ordnerliste liste(ordner);
    // A folder that cannot be opened is logged with the errno text, and the scan goes on with the
    // next folder.
    if (!liste.d) {
        Log.push_back(ersetzt("Hinweis \"%s\" wird nicht erfasst.", ordner) + fehlertext(errno));
        return;
    }
    statuslabel = "Dateien und Unterverzeichnisse werden ermittelt...";
    int status = 1;
    std::string name;
    auto takt = std::chrono::steady_clock::now();
    try {
        while (sichtbar) {
            // readdir returns null both at the end and on error, so errno is cleared first and
            // only a non-zero value counts as an error. name still holds the last entry read, for
            // the message.
            errno = 0;
            const struct dirent *e = ::readdir(liste.d);
            if (!e) {
                const int err = errno;
                if (err != 0 && err != ENOENT)
                    Log.push_back("Fehler beim Lesen nach \"" + name + "\" in \"" + ordner + "\": " + fehlertext(err));
                break;
            }
            name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string pfad = ordner + name;
            const Art art = art_von(e, pfad);
            if (art == Art::Datei) {
                // An empty filter accepts every regular file.
                if (filter.empty() || media::dateityp_in_liste(name, filter))
                    sd_dateien.push_back(pfad);
            } else if (art == Art::Ordner && unterverz) {
                bool ausgeschlossen = false;
                // Subfolders are matched against the excluded names by entry name only, ignoring
                // ASCII case, and only when subfolders are read.
                for (const auto &a : ausgeschlossen_)
                    if (pf::iequals_ascii(name, a)) {
                        ausgeschlossen = true;
                        break;
                    }
                if (!ausgeschlossen)
                    sd_verzeichnisse.push_back(pfad);
                else if (debugaktiv)
                    Log.push_back(ersetzt("Hinweis: \"%s\" in \"%s\" wird nicht erfasst (ausgeschlossen wegen Namen)",
                                          name, ordner));
            }
            const auto jetzt = std::chrono::steady_clock::now();
            // spinner_ keeps counting across folders, so the spinner continues where the previous
            // folder left it.
            if (std::chrono::duration<double>(jetzt - takt).count() >= spinner_takt) {
                takt = jetzt;
                p_status = spinner_bilder[static_cast<std::size_t>(spinner_++ % 4)];
                pumpen();
            }
        }
        status = 99;
    } catch (const std::exception &ex) {
        const std::string t = platform::mit_zahl("Fehler beim Einlesen (Status %d ) von \"%s\" bei \"%s\"", status);
        // The status number and the folder and entry names go into the message. The folder's
        // partial results are kept.
        Log.push_back(ersetzt(t, ordner, name) + "\n\r" + ex.what());
    }
    p_status = " ";
}

namespace {
std::string verz_schluessel(const std::string &pfad) {
    // Trimming and a trailing separator make " /m" and "/m/" the same key.
    return pf::include_trailing_separator(pf::trim(pfad));
}
} // namespace

bool Verzliste::verz_vorhanden(const std::string &pfad) const {
    const std::string gesucht = verz_schluessel(pfad);
    for (const auto &v : liste_)
        if (verz_schluessel(v.verz) == gesucht)
            return true;
    return false;
}

bool Verzliste::verz_hinzufuegen(const std::string &pfad, bool unterverz, bool audio, bool video) {
    // A folder already present is not added again, and false is returned.
    if (verz_vorhanden(pfad))
        return false;
    liste_.push_back(Rverz{pfad, unterverz, audio, video});
    return true;
}

// Duplicates in the given list are dropped, and the first occurrence keeps its flags.
void Verzliste::verzliste_setzen(const Rverzliste &liste) {
    liste_.clear();
    for (const auto &v : liste)
        verz_hinzufuegen(v.verz, v.bUnterverz, v.bAudio, v.bVideo);
}

// The type lists are concatenated in the order audio, video, cue. With all flags false the filter
// is empty, and ordner_lesen then accepts every file.
std::string scanfilter(bool audio, bool video, bool cue) {
    std::string filter;
    if (audio)
        filter += media::audiotypen();
    if (video)
        filter += media::videotypen();
    if (cue)
        filter += media::typen_cue();
    return filter;
}

bool verz_einlesen(Tsubdirectory &scanner, db::TdynGrid &zielliste, const std::string &verz, bool unterverz, bool cue,
                   bool video, bool audio) {
    const std::string filter = scanfilter(audio, video, cue);
    app::Debug_Log("Dateien u. Unterverzeichnisse einlesen");
    // An exception from the scan becomes a warning, and the files found so far are still copied.
    try {
        scanner.Leseverzeichnis(verz, filter, unterverz, false, app::debug_aktiv());
    } catch (const std::exception &e) {
        scanner.dialogs().warning(platform::mit_wert("Verzeichnis %s konnte nicht gelesen werden!", verz) + "\r" +
                                  e.what());
    }
    app::Debug_Log("Dateien u. Unterverzeichnisse kopieren [1]");
    if (zielliste.colcount() < 1)
        zielliste.setcolcount(1);
    // Paths already in column 0 are collected first, so each path is added once, including repeats
    // within this scan.
    std::unordered_set<std::string> vorhanden;
    for (std::int64_t r = 0; r < zielliste.rowcount(); ++r)
        vorhanden.insert(zielliste.getcell(0, r));
    for (const auto &d : scanner.sd_dateien) {
        if (d.empty() || pf::trim(d).empty() || !vorhanden.insert(d).second)
            continue;
        std::int64_t n = zielliste.rowcount();
        // A trailing empty row is reused. Example: after dateiliste_leeren the grid has one empty
        // row, and the first path fills it instead of adding a second row.
        if (n == 0 || !zielliste.getcell(0, n - 1).empty()) {
            zielliste.setrowcount(n + 1);
            n = zielliste.rowcount();
        }
        zielliste.setcell(0, n - 1, d);
    }
    app::Debug_Log("Dateien u. Unterverzeichnisse einlesen abschließen");
    // The scanner's lists are emptied once their paths have been copied.
    scanner.clear();
    return true;
}

void verzliste_einlesen(Tsubdirectory &scanner, db::TdynGrid &zielliste, bool cue, const Rverzliste &liste) {
    // Each folder is scanned with its own flags; only the cue setting is shared.
    for (const auto &v : liste)
        verz_einlesen(scanner, zielliste, v.verz, v.bUnterverz, cue, v.bVideo, v.bAudio);
}

void dateiliste_leeren(db::TdynGrid &liste) {
    // One column and one empty row are left, which dateiliste_anzahl counts as zero files.
    liste.clearall();
    liste.setcolcount(1);
    liste.setrowcount(1);
}

std::int64_t dateiliste_anzahl(const db::TdynGrid &liste) {
    const std::int64_t n = liste.rowcount();
    // A single row with a blank first cell counts as an empty list; otherwise the row count is
    // returned.
    if (n == 1 && liste.colcount() > 0 && pf::trim(liste.getcell(0, 0)).empty())
        return 0;
    return n;
}

} // namespace kk::indexing
