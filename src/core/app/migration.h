// Taking over the index files of the predecessor product on the first start of a new version.
#pragma once

#include <string>

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

// The predecessor's data folder name.
inline constexpr const char *vorgaenger_name = "Hoerfix";

// Copies every file of the predecessor's "<data folder>/index/" into "<datenpfad>/index/". A file that already
// exists in the target is never overwritten; a file that cannot be copied is skipped. Nothing happens when the
// predecessor's folder is not found (it is never created) or `datenpfad` is empty or missing. When the copy
// cannot be done at all the user is told to copy the files by hand. Returns the number of files copied.
int alte_indexdateien_uebernehmen(const std::string &datenpfad, ui::Dialogs &dialogs);

} // namespace kk::app
