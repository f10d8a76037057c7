#include "playlists/m3u.h"

#include <algorithm>

#include "media/bytes_text.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::playlists {

namespace pf = kk::platform;
namespace md = kk::media;

namespace {

bool buchstabe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "scheme://…": a letter, then letters, digits, "+", "-" or ".", then "://".
bool hat_schema(std::string_view p) {
    const std::size_t d = p.find("://");
    if (d == std::string_view::npos || d == 0 || !buchstabe(p[0]))
        return false;
    return std::all_of(p.begin(), p.begin() + static_cast<long>(d), [](char c) {
        return buchstabe(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

int hexwert(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "file:///home/u/a%20b.mp3" (or "file://localhost/…") becomes "/home/u/a b.mp3"; nullopt for anything else.
std::optional<std::string> dateilink(std::string_view p) {
    if (p.size() < 8 || pf::ascii_lower(p.substr(0, 7)) != "file://")
        return std::nullopt;
    std::string_view rest = p.substr(7);
    if (pf::ascii_lower(rest.substr(0, std::min<std::size_t>(rest.size(), 10))) == "localhost/")
        rest.remove_prefix(9);
    if (rest.empty() || rest[0] != '/')
        return std::nullopt; // a link to another host is no path here
    std::string out;
    out.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexwert(rest[i + 1]) >= 0 && hexwert(rest[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexwert(rest[i + 1]) * 16 + hexwert(rest[i + 2])));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    // A line end or another control character in a path cannot stand in a list line: the link stays a link.
    if (std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::nullopt;
    return out;
}

// A relative path in the list's folder, in the folder's own separator.
std::string im_ordner(std::string_view ordner, std::string_view relativ) {
    const char trenner = pf::path_separator(ordner);
    std::string r(relativ);
    std::replace(r.begin(), r.end(), trenner == '/' ? '\\' : '/', trenner);
    return pf::path_join(ordner, r);
}

} // namespace

bool istabsolut(std::string_view pfad) {
    if (pfad.starts_with('/'))
        return true;
    if (pfad.size() < 3)
        return false;
    if (buchstabe(pfad[0]) && pfad[1] == ':')
        return true;
    return pfad.starts_with("\\\\") || hat_schema(pfad);
}

std::optional<std::vector<M3uEintrag>> m3u_auswerten(std::string_view bytes, std::string_view ordner,
                                                     std::string &fehler) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::vector<M3uEintrag> out;
    bool kopf = false;
    std::optional<std::string> titel;
    while (!bytes.empty()) {
        const std::size_t ende = bytes.find_first_of("\r\n");
        const std::string_view roh = bytes.substr(0, ende);
        if (ende == std::string_view::npos) {
            bytes = {};
        } else {
            // CR LF, LF or a lone CR end a line.
            const std::size_t weiter =
                bytes[ende] == '\r' && ende + 1 < bytes.size() && bytes[ende + 1] == '\n' ? ende + 2 : ende + 1;
            bytes.remove_prefix(weiter);
        }
        const std::string zeile = pf::trim_copy(md::bytes_zu_text(roh, md::CP_ANSI));
        if (!kopf) {
            if (pf::ascii_upper(zeile) != "#EXTM3U") {
                fehler = text_ungueltige_playliste;
                return std::nullopt;
            }
            kopf = true;
            continue;
        }
        if (zeile.empty())
            continue;
        if (zeile.size() >= 7 && pf::ascii_upper(std::string_view(zeile).substr(0, 7)) == "#EXTINF") {
            const std::size_t komma = zeile.find(',');
            titel =
                komma == std::string::npos ? std::string() : pf::trim_copy(std::string_view(zeile).substr(komma + 1));
            continue;
        }
        if (zeile[0] == '#')
            continue;
        M3uEintrag e;
        if (auto p = dateilink(zeile))
            e.pfad = *p;
        else if (istabsolut(zeile))
            e.pfad = zeile;
        else
            e.pfad = im_ordner(ordner, zeile);
        if (titel) {
            const std::size_t strich = titel->find('|');
            e.titel = pf::trim_copy(std::string_view(*titel).substr(0, strich));
            if (strich != std::string::npos)
                e.zweiter = pf::trim_copy(std::string_view(*titel).substr(strich + 1));
        }
        // Without a title the file's name stands for it (the extension dropped, however long).
        if (e.titel.empty())
            e.titel = md::dateiname_ohne_endung(md::dateiname_ohne_pfad(e.pfad));
        titel.reset();
        out.push_back(std::move(e));
    }
    if (!kopf) {
        fehler = text_ungueltige_playliste;
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<M3uEintrag>> m3u_lesen(const std::string &datei, std::string &fehler) {
    std::string err;
    auto bytes = pf::read_file(datei, &err);
    if (!bytes) {
        fehler = err;
        return std::nullopt;
    }
    return m3u_auswerten(*bytes, pf::extract_file_dir(datei), fehler);
}

std::string m3u_text(const std::vector<M3uEintrag> &eintraege) {
    std::string out = "#EXTM3U\r\n";
    for (const M3uEintrag &e : eintraege) {
        const std::string pfad = pf::trim_copy(e.pfad);
        if (pfad.empty())
            continue;
        std::string titel = e.titel;
        std::replace(titel.begin(), titel.end(), '|', ' ');
        out += "#EXTINF:0," + pf::trim_copy(pf::trim_copy(titel) + " | " + e.zweiter) + "\r\n";
        out += pfad + "\r\n";
    }
    return out;
}

bool m3u_schreiben(const std::string &datei, const std::vector<M3uEintrag> &eintraege, std::string &fehler) {
    return pf::write_file_atomic(datei, m3u_text(eintraege), &fehler);
}

} // namespace kk::playlists
