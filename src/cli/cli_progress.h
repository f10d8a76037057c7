// The progress line of "index create" and "index update" on a terminal: one line on stderr, rewritten in place.
#pragma once

#include <cstddef>
#include <string>

namespace kk::cli {

struct Fortschrittsstand {
    std::string aktion;     // what runs ("Einlesen", "Prüfen", "Lese Verzeichnisse")
    long long erledigt = 0; // files done …
    long long gesamt = 0;   // … of this many (0 while the total is not known)
    double sekunden = 0;    // since the pass began
    std::string ordner;     // the folder being read
};

// The line for `breite` terminal columns: action, done of total, files per second, time left, then the folder,
// cut at its front ("…" and its end) so that the line never reaches the last column. No line breaks, no escapes.
std::string fortschrittszeile(const Fortschrittsstand &s, std::size_t breite);

// The width of the terminal on `fd` (COLUMNS, else 80, when it tells none).
std::size_t terminalbreite(int fd);

// The number of terminal columns UTF-8 text takes, one per character (control bytes and combining marks are not
// expected in folder names shown here; every other character counts one).
std::size_t spalten(const std::string &utf8);

} // namespace kk::cli
