// The folders the first start proposes for the first index: the user's music folder and the media that are
// mounted where the desktop mounts removable media.
#pragma once

#include <string>
#include <vector>

namespace kk::indexing {

struct Vorschlagsquellen {
    std::string home;        // empty: the user's home folder
    std::string config_home; // empty: $XDG_CONFIG_HOME (default <home>/.config)
    std::string mountinfo = "/proc/self/mountinfo";
    std::vector<std::string> medienorte{"/media", "/run/media"};
};

// The music folder: XDG_MUSIC_DIR of <config_home>/user-dirs.dirs when that names an existing folder other than
// the home folder itself, else <home>/Music or <home>/Musik when one exists. Empty when none.
std::string musikordner(const Vorschlagsquellen &q = {});

// The music folder first, then every mount point below a media place that is an existing folder, each once and
// none inside another one; each with trailing "/".
std::vector<std::string> erststart_ordner(const Vorschlagsquellen &q = {});

} // namespace kk::indexing
