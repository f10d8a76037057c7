// Files on the clipboard the way file managers exchange them: file links ("text/uri-list"), GNOME's
// "x-special/gnome-copied-files" (so Nautilus and its relatives paste them as a copy) and the paths as text.
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace kk::gui {

// The clipboard data for these files (the caller owns it).
QMimeData *dateien_als_mime(const std::vector<std::string> &dateien);
// Puts the files on the clipboard; nothing happens for an empty list.
void dateien_in_zwischenablage(const std::vector<std::string> &dateien);

} // namespace kk::gui
