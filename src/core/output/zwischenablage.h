// Files of the search result on the clipboard, as file managers exchange them (copy only): which files the choice
// window's answer puts there, and the bytes of each clipboard format for those paths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/player.h"

namespace kk::search {
class TErgebnisliste;
}

namespace kk::output {

// The menu entry of the main window, and the choice window (`Tzwischenablagewahl`): its caption and its three
// check boxes, used as buttons.
inline constexpr const char *text_menue_zwischenablage = "Datei(en) in die Zwischenablage kopieren";
inline constexpr const char *text_zwischenablagewahl_caption = "Datei(en) in die Zwischenablage kopieren";
inline constexpr const char *text_zw_aktuelle = "nur die aktuelle Datei";
inline constexpr const char *text_zw_markierte = "alle markierten Dateien";
inline constexpr const char *text_zw_gezeigte = "alle gezeigten Dateien";

// The answers of `Tzwischenablagewahl.anzeigen`.
inline constexpr int zw_aktuelle = 1;
inline constexpr int zw_markierte = 2;
inline constexpr int zw_gezeigte = 3;
inline constexpr int zw_keine = -1; // closed without a choice

// The number the action log gives the stop of the additional-information thread for the clipboard.
inline constexpr int thread_anlass_zwischenablage = 1;

// The clipboard formats.
inline constexpr const char *mime_uri_list = "text/uri-list";
inline constexpr const char *mime_gnome = "x-special/gnome-copied-files";
inline constexpr const char *mime_kde_cut = "application/x-kde-cutselection";
inline constexpr const char *mime_text = "text/plain";

// "file://" + the path's bytes percent-encoded (all but letters, digits, "-", ".", "_", "~" and "/"), so any
// name survives, also one that is not UTF-8. A relative path is taken from the current folder.
std::string datei_url(std::string_view pfad);

struct Zwischenablagedaten {
    std::string uri_list; // the links, each line ended by CR LF
    std::string gnome;    // "copy", then one link per line, no line end after the last (Nautilus refuses empty lines)
    std::string kde_cut;  // "0": copied, not cut
    std::string text;     // the paths, one per line
};
Zwischenablagedaten zwischenablage_daten(const std::vector<std::string> &pfade);

// "Datei(en) in die Zwischenablage kopieren" of the main window: which files go to the clipboard, in list order.
// `thread_stoppen` stops the additional-information thread ("Thread 01:1 stoppen"); `wahl` shows the choice
// window and gives its answer. nullopt: the clipboard stays as it is (no hit, no choice, nothing found, or a
// web file whose download was started instead).
std::optional<std::vector<std::string>> zwischenablage_dateien(search::TErgebnisliste &liste,
                                                               const std::string &downloadverzeichnis,
                                                               const std::function<void()> &thread_stoppen,
                                                               const std::function<int()> &wahl,
                                                               const player::Shell &shell = player::standard_shell());

} // namespace kk::output
