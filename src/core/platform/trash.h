// The desktop's trash (the freedesktop.org trash, as file managers share it). A file on the file system of the
// user's data folder goes to $XDG_DATA_HOME/Trash; a file on another medium goes to that medium's own trash,
// $topdir/.Trash/$uid when the medium has a shared ".Trash" folder (sticky, not a link), else $topdir/.Trash-$uid.
// A file is only ever renamed into the trash, never copied: where no trash on its own file system can be used, it
// cannot be trashed.
#pragma once

#include <string>

namespace kk::platform {

struct TrashOptions {
    std::string data_home;                          // empty: $XDG_DATA_HOME (default ~/.local/share)
    std::string mountinfo = "/proc/self/mountinfo"; // where the mount points are read
};

// The trash folder (holding files/ and info/) that `file` would go to, whether it exists yet or not; empty when
// the file has none it can be renamed into.
std::string trash_folder_for(const std::string &file, const TrashOptions &options = {});

// Whether `file` can go to the trash (so a question can say otherwise that it will be deleted for good). Nothing
// is created.
bool can_trash(const std::string &file, const TrashOptions &options = {});

struct TrashResult {
    bool ok = false;
    std::string error;   // why not, for the user
    std::string trashed; // where the file lies now
};

// Moves `file` into its trash: the info file is written first (its name reserved exclusively), then the file is
// renamed next to it. On failure the file stays where it was.
TrashResult move_to_trash(const std::string &file, const TrashOptions &options = {});

// The trash info's Path form: bytes other than letters, digits, "-", "_", ".", "~" and "/" as "%XX".
std::string trash_path_encode(const std::string &path);

} // namespace kk::platform
