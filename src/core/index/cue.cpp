#include "index/cue.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;

// Tokens of one trimmed line: a blank outside double quotes ends a token (two blanks give an empty one), quotes
// stay in the token.
std::vector<std::string> zerlegen(std::string_view zeile) {
    std::vector<std::string> tokens;
    std::string token;
    bool in_quotes = false;
    for (char c : zeile) {
        if (c == '"')
            in_quotes = !in_quotes;
        if (c == ' ' && !in_quotes) {
            tokens.push_back(std::move(token));
            token.clear();
        } else {
            token += c;
        }
    }
    // The line is given one trailing blank, so the last token always ends here.
    tokens.push_back(std::move(token));
    return tokens;
}

// A value without its enclosing quotes; a quoted value of two characters or fewer keeps them.
std::string unquote(std::string_view wert) {
    std::string s = pf::trim_copy(wert);
    if (pf::utf16_length(s) > 2) {
        if (s.front() == '"')
            s.front() = ' ';
        if (s.back() == '"')
            s.back() = ' ';
    }
    return pf::trim_copy(s);
}

// A FILE name that names no absolute path is relative to the sheet's folder. Sheets written on Windows name
// absolute files as "X:\…" or "\\server\…"; here a name beginning with "/" is absolute too.
bool ist_absolut(std::string_view pfad) {
    if (pfad.empty())
        return false;
    if (pfad.front() == '/')
        return true;
    return pf::path_form(pfad) != pf::PathForm::Posix;
}

} // namespace

bool cue_auswerten(std::string_view bytes, const std::string &datei, Rcue &cue) {
    cue = Rcue{};
    cue.cuedatei = datei;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::size_t tracks = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t ende = bytes.find('\n', pos);
        if (ende == std::string_view::npos)
            ende = bytes.size();
        std::string zeile = pf::trim_copy(pf::ansi_to_utf8(bytes.substr(pos, ende - pos)));
        pos = ende + 1;
        if (zeile.empty())
            continue;
        zeile += ' ';
        const std::vector<std::string> t = zerlegen(zeile);
        const std::string kw = pf::ascii_upper(pf::trim(t[0]));
        if (kw == "TRACK") {
            if (t.size() >= 3 && pf::ascii_upper(pf::trim(t[2])) == "AUDIO") {
                cue.entrys.emplace_back();
                ++tracks;
            }
            continue;
        }
        if (tracks == 0) {
            if (t.size() < 2)
                continue;
            if (kw == "PERFORMER")
                cue.artist = unquote(t[1]);
            else if (kw == "TITLE")
                cue.title = unquote(t[1]);
            else if (kw == "FILE")
                cue.imgdatei = unquote(t[1]);
        } else {
            Rcueentry &e = cue.entrys.back();
            if (kw == "PERFORMER" && t.size() >= 2)
                e.artist = unquote(t[1]);
            else if (kw == "TITLE" && t.size() >= 2)
                e.title = unquote(t[1]);
            else if (kw == "INDEX" && t.size() >= 3)
                e.index = unquote(t[2]);
        }
    }
    if (!cue.imgdatei.empty() && !ist_absolut(cue.imgdatei))
        cue.imgdatei = pf::path_join(pf::extract_file_path(datei), cue.imgdatei);
    return tracks > 0;
}

bool cue_lesen(const std::string &datei, Rcue &cue) {
    cue = Rcue{};
    cue.cuedatei = datei;
    if (!pf::file_exists(datei))
        return false;
    auto size = pf::file_size(datei);
    if (!size || *size > cue_max_bytes)
        return false;
    auto bytes = pf::read_regular_file(datei);
    if (!bytes)
        return false;
    return cue_auswerten(*bytes, datei, cue);
}

} // namespace kk::indexing
