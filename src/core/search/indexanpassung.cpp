/*
 * Finds the root of drive, share and Linux paths and swaps it for another root, turning the
 * separators when the new root is of the other form. TIndexanpassung keeps the settings of one
 * index at a time in aktuell and reads and writes them through the configuration file that
 * konfigdatei_ names. doindexanpassung reloads those settings whenever the index name changes,
 * then applies the index's adaptation type to one path.
 */
#include "search/indexanpassung.h"

#include "app/ini_file.h"
#include "media/file_types.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::search {
namespace {

namespace pf = kk::platform;

bool ist_netzpfad(std::string_view p) {
    // Only the first two characters decide: a leading "\\" marks a share, a colon in second place
    // a drive.
    return p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
}
bool ist_laufwerkpfad(std::string_view p) {
    return p.size() >= 2 && p[1] == ':';
}
bool ist_windowspfad(std::string_view p) {
    return ist_netzpfad(p) || ist_laufwerkpfad(p);
}

// Position just behind the n-th "\" (npos when there are fewer).
std::size_t hinter_backslash(std::string_view p, int n) {
    // Example: in "\\Srv\Fr\x" the fourth "\" sits at 8, so n = 4 gives 9, the end of the share
    // root.
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] == '\\' && --n == 0)
            return i + 1;
    return std::string_view::npos;
}

// A trailing separator of the text's own form: "\" for Windows forms, "/" for Linux paths.
std::string mit_trenner(std::string_view p) {
    std::string s(p);
    const char t = ist_windowspfad(s) ? '\\' : '/';
    // A Windows text already ending in "/" keeps it; an empty text counts as a Linux one and
    // becomes "/".
    if (s.empty() || (s.back() != t && !(t == '\\' && s.back() == '/')))
        s.push_back(t);
    return s;
}

// The root of a Linux path that may not be mounted here: its mount point when that is more than "/", else the
// removable-medium folder it names.
std::string linux_wurzel(std::string_view p, const std::string &mountinfo) {
    if (p.empty() || p.front() != '/')
        return {};
    std::string mp = pf::mount_point_of(p, mountinfo);
    // A mount point counts only when the path really starts with it, and never when it is "/"
    // alone, which would match every path.
    if (mp.size() > 1 && p.substr(0, mp.size()) == mp)
        return mp;
    // Keeps the path up to and including its n-th "/" after the leading one: "/media/user/stick/a"
    // with n = 3 ends at 17 and gives "/media/user/stick/"; too few components give an empty text,
    // so the path stays unchanged.
    auto komponenten = [&p](std::size_t n) -> std::string {
        std::size_t pos = 0;
        for (std::size_t k = 0; k < n; ++k) {
            pos = p.find('/', pos + 1);
            if (pos == std::string_view::npos)
                return {};
        }
        return std::string(p.substr(0, pos + 1));
    };
    if (p.starts_with("/media/"))
        return komponenten(3);
    if (p.starts_with("/run/media/"))
        return komponenten(4);
    if (p.starts_with("/mnt/"))
        return komponenten(2);
    return {};
}

} // namespace

std::string pfadwurzel(std::string_view pfad, const std::string &mountinfo) {
    std::string p = pf::trim_copy(pfad);
    if (!ist_windowspfad(p)) {
        if (!p.empty() && p.front() == '/') {
            std::string mp = pf::mount_point_of(p, mountinfo);
            if (!mp.empty())
                return mp;
        }
        return pf::utf16_length(p) >= 2 ? mit_trenner(p) : p;
    }
    // Appending "\" gives a bare drive "D:" or share "\\Srv\Fr" the separator that the roots below
    // include; "D:\Musik\a.mp3" yields "D:\".
    if (pf::utf16_length(p) >= 2 && p.back() != '\\')
        p.push_back('\\');
    if (ist_netzpfad(p)) {
        const std::size_t e = hinter_backslash(p, 4);
        // A share without a fourth "\" (such as "\\Srv\") is returned whole.
        return e == std::string::npos ? p : p.substr(0, e);
    }
    return p.substr(0, 3);
}

std::string wurzel_ersetzen(std::string_view pfad, std::string_view neuewurzel, const std::string &mountinfo) {
    std::string p = pf::trim_copy(pfad);
    std::string w = pf::trim_copy(neuewurzel);
    if (pf::utf16_length(p) <= 4 || w.empty())
        return p;
    w = mit_trenner(w);
    std::string rest;
    if (ist_netzpfad(p)) {
        const std::size_t e = hinter_backslash(p, 4);
        if (e == std::string::npos)
            return p;
        rest = p.substr(e);
    } else if (ist_laufwerkpfad(p)) {
        // A drive root is taken as exactly three characters, "X:\".
        rest = p.substr(3);
    } else {
        const std::string alt = linux_wurzel(p, mountinfo);
        if (alt.empty())
            return p;
        rest = p.substr(alt.size());
    }
    // Example: "D:\Musik\a.mp3" with the new root "/media/user/stick" becomes
    // "/media/user/stick/Musik/a.mp3"; with "E:" it becomes "E:\Musik\a.mp3".
    const bool neu_windows = ist_windowspfad(w);
    if (!neu_windows && ist_windowspfad(p))
        for (char &c : rest)
            c = c == '\\' ? '/' : c;
    if (neu_windows && !ist_windowspfad(p))
        for (char &c : rest)
            c = c == '/' ? '\\' : c;
    return w + rest;
}

TIndexanpassung::TIndexanpassung(std::function<std::string(const std::string &)> konfigdatei, std::string startpfad,
                                 ui::Dialogs &dialogs)
    : konfigdatei_(std::move(konfigdatei)), startpfad_(std::move(startpfad)), dialogs_(dialogs) {}

void TIndexanpassung::anpassung_laden(const std::string &indexname) {
    // Reset first, so a missing or unreadable file leaves type 0 while the name is still recorded,
    // and the next call for the same index does not read again.
    aktuell = rindexanpassung{};
    aktuell.indexname = indexname;
    // An empty name is looked up under the text "<keiner>".
    const std::string name = pf::trim(indexname).empty() ? std::string("<keiner>") : indexname;
    bool vorhanden = false;
    auto ini = app::IniFile::laden(konfigdatei_(name), &vorhanden);
    if (!ini || !vorhanden)
        return;
    aktuell.anptyp = ini->read_integer(anpassung_sektion, "anptyp", 0);
    aktuell.statisch_laufw = ini->read_string(anpassung_sektion, "statisch_laufw", "");
    aktuell.webeinst.webroot = ini->read_string(anpassung_sektion, "web_webroot", "");
    aktuell.webeinst.internetadresse = ini->read_string(anpassung_sektion, "web_internetadresse", "");
}

bool TIndexanpassung::anpassung_speichern() {
    const std::string name = pf::trim_copy(aktuell.indexname);
    if (name.empty())
        return false;
    const std::string datei = konfigdatei_(name);
    bool vorhanden = false;
    // The file is read first and the four keys are set on the result before it is saved; only a
    // failed read or save gives false.
    auto ini = app::IniFile::laden(datei, &vorhanden);
    if (!ini)
        return false;
    ini->write_integer(anpassung_sektion, "anptyp", aktuell.anptyp);
    ini->write_string(anpassung_sektion, "statisch_laufw", aktuell.statisch_laufw);
    ini->write_string(anpassung_sektion, "web_webroot", aktuell.webeinst.webroot);
    ini->write_string(anpassung_sektion, "web_internetadresse", aktuell.webeinst.internetadresse);
    return ini->speichern(datei);
}

bool TIndexanpassung::doindexanpassung(std::string &pfaddatei, const std::string &indexname) {
    // While the management window is open the caller uses the stored path.
    if (verwaltung_offen)
        return false;
    pfaddatei = pf::trim_copy(pfaddatei);
    const std::string name = pf::trim_copy(indexname);
    if (pfaddatei.empty() || name.empty())
        return false;
    // Compared with the old upper-casing, so names that differ only in the case of ASCII letters
    // or ä, ö, ü share the cached settings.
    if (media::grossbuchstaben(name) != media::grossbuchstaben(pf::trim(aktuell.indexname)))
        anpassung_laden(name);
    switch (aktuell.anptyp) {
    case 1:
        pfaddatei = wurzel_ersetzen(pfaddatei, pf::trim(aktuell.statisch_laufw), mountinfo);
        return true;
    case 2: {
        // Type 2 takes the root of the program folder: started from "F:\Tools", "D:\Musik\a.mp3"
        // becomes "F:\Musik\a.mp3"; a folder shorter than three characters leaves the path as it
        // is.
        const std::string start = mit_trenner(pf::trim(startpfad_));
        if (pf::utf16_length(start) >= 3)
            pfaddatei = wurzel_ersetzen(pfaddatei, pfadwurzel(start, mountinfo), mountinfo);
        return true;
    }
    case 3: {
        std::string root = pf::trim_copy(aktuell.webeinst.webroot);
        std::string adresse = pf::trim_copy(aktuell.webeinst.internetadresse);
        if (root.empty() || adresse.empty()) {
            // Incomplete web settings are the only case in which the path must not be used.
            dialogs_.warning("Bitte füllen Sie alle Einstellung für den Webindex in der Indexverwaltung aus!");
            return false;
        }
        root = mit_trenner(root);
        // An address ending in "=" is left as it is, so the relative path goes straight after it.
        if (adresse.back() != '/' && adresse.back() != '=')
            adresse.push_back('/');
        // Only a path under the web root, compared with the old upper-casing, is rewritten: its
        // rest gets "/" separators and follows the address. Any other path passes unchanged.
        if (pfaddatei.size() > root.size() && media::grossbuchstaben(std::string_view(pfaddatei).substr(
                                                  0, root.size())) == media::grossbuchstaben(root)) {
            std::string rest = pfaddatei.substr(root.size());
            for (char &c : rest)
                c = c == '\\' ? '/' : c;
            pfaddatei = adresse + rest;
        }
        return true;
    }
    // Type 0 and unknown types use the path unchanged.
    default:
        return true;
    }
}

} // namespace kk::search
