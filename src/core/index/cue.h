// CUE sheets: the few commands the index needs (the sheet's FILE, TITLE, PERFORMER; per audio TRACK its TITLE,
// PERFORMER and the time of its last INDEX line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kk::indexing {

struct Rcueentry {
    std::string title;
    std::string artist;
    std::string index; // as written in the sheet, e.g. "03:25:40"
    friend bool operator==(const Rcueentry &, const Rcueentry &) = default;
};

struct Rcue {
    std::string cuedatei;
    std::string imgdatei; // the FILE of the sheet, made absolute
    std::string title;
    std::string artist;
    std::vector<Rcueentry> entrys;
};

// Reads the sheet; true when it holds at least one audio track. A missing or unreadable file gives false.
bool cue_lesen(const std::string &datei, Rcue &cue);

// The same on the sheet's bytes already in memory (`datei` only names the sheet and its folder).
bool cue_auswerten(std::string_view bytes, const std::string &datei, Rcue &cue);

// Largest sheet read; real sheets are a few kilobytes.
inline constexpr std::size_t cue_max_bytes = 4 * 1024 * 1024;

} // namespace kk::indexing
