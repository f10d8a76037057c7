/*
 * Proposes folders for a first index. The music folder comes from the XDG_MUSIC_DIR entry of the
 * user-dirs file, with <home>/Music or <home>/Musik as fallbacks. Mount points below the media
 * places are then added. erststart_ordner passes each candidate through a helper that keeps every
 * entry unique and drops folders nested inside another entry, so the result has no overlaps and
 * each entry ends in a separator.
 */
#include "index/ordnervorschlag.h"

#include <sstream>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;

// The value of one line `XDG_MUSIC_DIR="$HOME/Musik"`: a quoted absolute path or one starting with "$HOME",
// backslash escaping the next character. Empty when the line is not of that form.
std::string benutzerordner_wert(std::string_view zeile, const std::string &home) {
    // Everything after the first '=' is the value. Example: `XDG_MUSIC_DIR="$HOME/Musik"` with
    // home "/home/u" gives "/home/u/Musik".
    const std::size_t gleich = zeile.find('=');
    if (gleich == std::string_view::npos)
        return {};
    std::string_view wert = pf::trim(zeile.substr(gleich + 1));
    if (wert.size() < 2 || wert.front() != '"')
        return {};
    std::string out;
    bool geschlossen = false;
    // Reading starts after the opening quote, and a backslash copies the next character literally,
    // so `\"` does not end the value. A value with no closing quote yields empty.
    for (std::size_t i = 1; i < wert.size(); ++i) {
        if (wert[i] == '\\' && i + 1 < wert.size()) {
            out.push_back(wert[++i]);
        } else if (wert[i] == '"') {
            geschlossen = true;
            break;
        } else {
            out.push_back(wert[i]);
        }
    }
    if (!geschlossen)
        return {};
    // "$HOME" is expanded only as a whole path component. "$HOMEX/a" stays as it is and is then
    // rejected below because it is not absolute.
    if (out.starts_with("$HOME") && (out.size() == 5 || out[5] == '/'))
        return home + out.substr(5);
    return !out.empty() && out.front() == '/' ? out : std::string();
}

// Appending the separator to both sides makes "/a" and "/a/" count as the same folder.
bool gleicher_ordner(const std::string &a, const std::string &b) {
    return pf::include_trailing_separator(a) == pf::include_trailing_separator(b);
}

// The test is strict, so a folder is not below itself. The trailing separator keeps "/media/usb2"
// from counting as below "/media/usb".
bool ist_unter(const std::string &pfad, const std::string &ordner) {
    const std::string o = pf::include_trailing_separator(ordner);
    return pfad.size() > o.size() && pfad.compare(0, o.size(), o) == 0;
}

} // namespace

std::string musikordner(const Vorschlagsquellen &q) {
    // The trailing separator is stripped so that `home + "/Music"` has a single slash.
    const std::string home = pf::exclude_trailing_separator(q.home.empty() ? pf::home_folder() : q.home);
    // An explicit config_home wins. If a home is given without one, <home>/.config is used instead
    // of the environment, so the given home is not mixed with the real user's settings.
    const std::string config =
        q.config_home.empty() ? (q.home.empty() ? pf::xdg_config_home() : home + "/.config") : q.config_home;
    // A missing or unreadable file reads as empty text, which leads straight to the fallbacks.
    std::istringstream in(pf::read_regular_file(pf::path_join(config, "user-dirs.dirs")).value_or(""));
    std::string zeile, ordner;
    while (std::getline(in, zeile)) {
        const std::string_view z = pf::trim(zeile);
        // substr(13) skips the 13 characters of "XDG_MUSIC_DIR". The '=' test rejects longer names
        // that share this prefix. A later malformed matching line resets the result to empty.
        if (z.starts_with("XDG_MUSIC_DIR") && pf::trim(z.substr(13)).starts_with("="))
            ordner = benutzerordner_wert(z, home); // the last line counts
    }
    // A user folder set to the home folder itself is switched off.
    if (!ordner.empty() && !gleicher_ordner(ordner, home) && pf::folder_exists(ordner))
        return pf::exclude_trailing_separator(ordner);
    // The fallbacks are tried in this order, and the first existing one is returned without a
    // trailing separator.
    for (const char *name : {"Music", "Musik"})
        if (pf::folder_exists(home + "/" + name))
            return home + "/" + name;
    return {};
}

std::vector<std::string> erststart_ordner(const Vorschlagsquellen &q) {
    std::vector<std::string> out;
    // A candidate equal to or inside an existing entry is skipped. Otherwise, entries inside the
    // candidate are removed before it is appended.
    auto nehmen = [&out](const std::string &ordner) {
        const std::string o = pf::include_trailing_separator(ordner);
        for (const auto &schon : out)
            if (o == schon || ist_unter(o, schon))
                return;
        // A medium that holds a folder proposed before takes its place.
        std::erase_if(out, [&o](const std::string &schon) { return ist_unter(schon, o); });
        out.push_back(o);
    };
    if (const std::string musik = musikordner(q); !musik.empty())
        nehmen(musik);
    // Only the first matching media place is used for each mount point, so a mount point is taken
    // once. Because ist_unter is strict, a media place such as "/media" itself is never proposed.
    for (const auto &m : pf::mount_points(q.mountinfo))
        for (const auto &ort : q.medienorte)
            if (ist_unter(m, ort) && pf::folder_exists(m)) {
                nehmen(m);
                break;
            }
    return out;
}

} // namespace kk::indexing
