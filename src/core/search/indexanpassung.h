// Runtime path adaptation: every file path read from an index is rewritten on the fly for the place where the
// media files now lie (another drive or share, the medium the program runs from, a web server); the index file
// itself is never changed. The settings of each index live in its configuration file, section INDEXANPASSUNG.
//
// Paths of both forms are handled: "D:\Musik\…" and "\\Server\Freigabe\…" keep "\" as their separator, Linux
// paths use "/". A Windows path whose root is exchanged for a Linux root gets "/" throughout.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kk::ui {
class Dialogs;
}

namespace kk::search {

struct Rwebeinst {
    std::string webroot;
    std::string internetadresse;
};

struct rindexanpassung {
    std::string indexname;
    int anptyp = 0; // 0 none, 1 fixed drive or share, 2 portable, 3 web index
    std::string statisch_laufw;
    Rwebeinst webeinst;
};

inline constexpr const char *anpassung_sektion = "INDEXANPASSUNG";

// The root of a path: "X:\" for a drive path, "\\Server\Freigabe\" for a share; for a Linux path the mount point
// that holds it, with trailing "/".
std::string pfadwurzel(std::string_view pfad, const std::string &mountinfo = "/proc/self/mountinfo");
// The path with its root replaced by `neuewurzel`; paths of four characters or fewer and an empty new root are
// left as they are. A Linux path's root is the mount point holding it, or for a path that is not mounted here the
// removable-medium folder it names (/media/USER/NAME/, /run/media/USER/NAME/, /mnt/NAME/); a Linux path with
// neither is left as it is.
std::string wurzel_ersetzen(std::string_view pfad, std::string_view neuewurzel,
                            const std::string &mountinfo = "/proc/self/mountinfo");

class TIndexanpassung {
public:
    // `konfigdatei` gives the configuration file of an index name; `startpfad` is the program folder.
    TIndexanpassung(std::function<std::string(const std::string &)> konfigdatei, std::string startpfad,
                    ui::Dialogs &dialogs);

    // Adapts one path of a row of index `indexname`; when true, `pfaddatei` (possibly unchanged) is to be used.
    bool doindexanpassung(std::string &pfaddatei, const std::string &indexname);
    void anpassung_laden(const std::string &indexname);
    bool anpassung_speichern();

    // The cached settings of the index last used.
    rindexanpassung aktuell;
    // While the management window is shown, paths are used as stored.
    bool verwaltung_offen = false;
    // The mount table read for Linux roots (tests point it at a file of their own).
    std::string mountinfo = "/proc/self/mountinfo";

private:
    std::function<std::string(const std::string &)> konfigdatei_;
    std::string startpfad_;
    ui::Dialogs &dialogs_;
};

} // namespace kk::search
