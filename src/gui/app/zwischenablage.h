// Files on the clipboard and in drags the way file managers exchange them (copy only): file links
// ("text/uri-list"), GNOME's "x-special/gnome-copied-files", KDE's cut mark "0" and the paths as text; the bytes
// come from kk::output::zwischenablage_daten, so a name that is not UTF-8 arrives as it is. And the way back:
// the local files of a drop.
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace kk::gui {

// The clipboard or drag data for these files (the caller owns it).
QMimeData *dateien_als_mime(const std::vector<std::string> &dateien);
// Puts the files on the clipboard; nothing happens for an empty list.
void dateien_in_zwischenablage(const std::vector<std::string> &dateien);
// The local files of dropped or pasted data, in their order, with their path bytes as the links give them: from
// "text/uri-list" ("file:" links of this machine; comments and other links are left out), else from Qt's URLs.
std::vector<std::string> dateien_aus_mime(const QMimeData *daten);

} // namespace kk::gui
