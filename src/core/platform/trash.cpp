#include "platform/trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/datetime.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kk::platform {
namespace {

struct Ziel {
    std::string ordner; // the trash folder
    std::string topdir; // the medium's top folder; empty for the home trash (its Path is absolute)
};

std::string fehlertext(int err) {
    return std::strerror(err);
}

// The file with its folder resolved (links in the folder followed, the file itself not).
std::string kanonisch(const std::string &datei) {
    const std::string ordner(extract_file_dir(datei));
    const std::string name(extract_file_name(datei));
    if (name.empty() || name == "." || name == "..")
        return {};
    char *r = ::realpath(ordner.empty() ? "." : ordner.c_str(), nullptr);
    if (!r)
        return {};
    std::string out = path_join(r, name);
    std::free(r);
    return out;
}

// The device of the folder, or of its nearest existing ancestor while it is not made yet.
std::optional<dev_t> geraet_von(std::string pfad) {
    for (;;) {
        struct stat st {};
        if (::stat(pfad.c_str(), &st) == 0)
            return st.st_dev;
        const std::string oben = exclude_trailing_separator(extract_file_dir(exclude_trailing_separator(pfad)));
        if (oben.empty() || oben == pfad)
            return std::nullopt;
        pfad = oben;
    }
}

// A folder of ours: a real folder (not a link) owned by this user.
bool eigener_ordner(const std::string &pfad) {
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           ::access(pfad.c_str(), W_OK | X_OK) == 0;
}

// Whether the trash folder with files/ and info/ is there or could be made, without making anything.
bool brauchbar(const std::string &ordner) {
    struct stat st {};
    if (::lstat(ordner.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // Made on first use: the nearest existing folder above must take it.
        std::string oben = exclude_trailing_separator(extract_file_dir(ordner));
        while (::stat(oben.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            const std::string weiter = exclude_trailing_separator(extract_file_dir(oben));
            if (weiter == oben)
                return false;
            oben = weiter;
        }
        return S_ISDIR(st.st_mode) && ::access(oben.c_str(), W_OK | X_OK) == 0;
    }
    if (!eigener_ordner(ordner))
        return false;
    for (const char *unter : {"files", "info"}) {
        const std::string p = path_join(ordner, unter);
        if (::lstat(p.c_str(), &st) != 0 ? errno != ENOENT : !eigener_ordner(p))
            return false;
    }
    return true;
}

bool ordner_machen(const std::string &pfad, mode_t modus) {
    return ::mkdir(pfad.c_str(), modus) == 0 || errno == EEXIST;
}

// Makes the trash folder and its two subfolders; the error text when that fails.
std::string anlegen(const std::string &ordner, bool mit_oberen) {
    if (mit_oberen) {
        const std::string oben(extract_file_dir(exclude_trailing_separator(ordner)));
        if (!folder_exists(oben) && !make_folders(oben))
            return "Der Ordner \"" + oben + "\" konnte nicht angelegt werden.";
    }
    for (const std::string &p : {ordner, path_join(ordner, "files"), path_join(ordner, "info")}) {
        if (!ordner_machen(p, 0700))
            return "Der Papierkorb \"" + ordner + "\" konnte nicht angelegt werden: " + fehlertext(errno);
        if (!eigener_ordner(p))
            return "Der Papierkorb \"" + ordner + "\" kann nicht benutzt werden.";
    }
    return {};
}

std::optional<Ziel> ziel_finden(const std::string &datei, const TrashOptions &o, std::string &kanon) {
    kanon = kanonisch(datei);
    struct stat st {};
    if (kanon.empty() || ::lstat(kanon.c_str(), &st) != 0)
        return std::nullopt;
    const std::string heim = path_join(o.data_home.empty() ? xdg_data_home() : o.data_home, "Trash");
    if (const auto g = geraet_von(heim); g && *g == st.st_dev)
        return Ziel{heim, {}};

    std::string top = mount_point_of(kanon, o.mountinfo);
    if (top.empty())
        return std::nullopt;
    top = exclude_trailing_separator(top);
    // A medium's trash must lie on the file's own file system: renaming never crosses one.
    struct stat ts {};
    if (::stat(top.c_str(), &ts) != 0 || ts.st_dev != st.st_dev)
        return std::nullopt;
    const std::string uid = std::to_string(::getuid());
    const std::string gemeinsam = path_join(top, ".Trash");
    struct stat gs {};
    // The shared folder is only used when it is a real folder with the sticky bit (so no user can remove
    // another user's part), and when this user's part in it is usable.
    if (::lstat(gemeinsam.c_str(), &gs) == 0 && S_ISDIR(gs.st_mode) && (gs.st_mode & S_ISVTX) &&
        brauchbar(path_join(gemeinsam, uid)))
        return Ziel{path_join(gemeinsam, uid), top};
    return Ziel{path_join(top, ".Trash-" + uid), top};
}

std::string loeschdatum() {
    const LocalDateTime t = now_local();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// "Lied.mp3", "Lied (2).mp3", "Lied (3).mp3", …
std::string kandidat(const std::string &name, int n) {
    if (n == 1)
        return name;
    std::string ext(extract_file_ext(name));
    if (ext.size() == name.size())
        ext.clear(); // ".versteckt" has no extension
    return name.substr(0, name.size() - ext.size()) + " (" + std::to_string(n) + ")" + ext;
}

bool alles_schreiben(int fd, const std::string &text) {
    for (std::size_t geschrieben = 0; geschrieben < text.size();) {
        const ssize_t n = ::write(fd, text.data() + geschrieben, text.size() - geschrieben);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        geschrieben += static_cast<std::size_t>(n);
    }
    return true;
}

// rename(2) that never replaces a file that appeared meanwhile (where the file system can tell).
int umbenennen(const std::string &von, const std::string &nach) {
    if (::renameat2(AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    if (::lstat(nach.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(von.c_str(), nach.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::string trash_path_encode(const std::string &path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string trash_folder_for(const std::string &file, const TrashOptions &options) {
    std::string kanon;
    const auto z = ziel_finden(file, options, kanon);
    return z ? z->ordner : std::string();
}

bool can_trash(const std::string &file, const TrashOptions &options) {
    std::string kanon;
    const auto z = ziel_finden(file, options, kanon);
    return z && brauchbar(z->ordner);
}

TrashResult move_to_trash(const std::string &file, const TrashOptions &options) {
    TrashResult r;
    std::string kanon;
    const auto z = ziel_finden(file, options, kanon);
    if (!z) {
        struct stat st {};
        r.error = kanon.empty() || ::lstat(kanon.c_str(), &st) != 0
                      ? "Die Datei \"" + file + "\" existiert nicht."
                      : "Für die Datei \"" + file + "\" gibt es keinen Papierkorb.";
        return r;
    }
    if (r.error = anlegen(z->ordner, z->topdir.empty()); !r.error.empty())
        return r;

    // The home trash keeps absolute paths, a medium's trash paths relative to the medium's top folder.
    std::string pfad = kanon;
    if (!z->topdir.empty())
        pfad = kanon.substr(z->topdir == "/" ? 1 : z->topdir.size() + 1);
    const std::string info = "[Trash Info]\nPath=" + trash_path_encode(pfad) + "\nDeletionDate=" + loeschdatum() + "\n";
    const std::string name(extract_file_name(kanon));
    for (int n = 1; n <= 10000; ++n) {
        const std::string k = kandidat(name, n);
        const std::string infodatei = path_join(path_join(z->ordner, "info"), k + ".trashinfo");
        const std::string ziel = path_join(path_join(z->ordner, "files"), k);
        // The info file reserves the name: whoever makes it exclusively owns the name in files/.
        const int fd = ::open(infodatei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            r.error =
                "Die Papierkorb-Information für \"" + file + "\" konnte nicht angelegt werden: " + fehlertext(errno);
            return r;
        }
        struct stat st {};
        if (::lstat(ziel.c_str(), &st) == 0) {
            ::close(fd);
            ::unlink(infodatei.c_str());
            continue;
        }
        const bool geschrieben = alles_schreiben(fd, info) && ::fsync(fd) == 0;
        const int schreibfehler = errno;
        ::close(fd);
        if (!geschrieben) {
            ::unlink(infodatei.c_str());
            r.error = "Die Papierkorb-Information für \"" + file +
                      "\" konnte nicht geschrieben werden: " + fehlertext(schreibfehler);
            return r;
        }
        const int err = umbenennen(kanon, ziel);
        if (err != 0) {
            ::unlink(infodatei.c_str());
            if (err == EEXIST)
                continue;
            r.error = "Die Datei \"" + file + "\" konnte nicht in den Papierkorb verschoben werden: " + fehlertext(err);
            return r;
        }
        r.ok = true;
        r.trashed = ziel;
        return r;
    }
    r.error = "Die Datei \"" + file + "\" konnte nicht in den Papierkorb verschoben werden.";
    return r;
}

} // namespace kk::platform
