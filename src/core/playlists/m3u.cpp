#include "playlists/m3u.h"

#include <algorithm>
#include <cstring>

#include "media/bytes_text.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::playlists {

namespace pf = kk::platform;
namespace md = kk::media;

namespace {

// "scheme://…": a letter, then letters, digits, "+", "-" or ".", then "://".
bool hat_schema(std::string_view p) {
    const std::size_t d = p.find("://");
    if (d == std::string_view::npos || d == 0 || !pf::is_ascii_letter(p[0]))
        return false;
    return std::all_of(p.begin(), p.begin() + static_cast<long>(d), [](char c) {
        return pf::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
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

} // namespace

std::string im_ordner(std::string_view ordner, std::string_view relativ) {
    const char trenner = pf::path_separator(ordner);
    std::string r(relativ);
    std::replace(r.begin(), r.end(), trenner == '/' ? '\\' : '/', trenner);
    return pf::path_join(ordner, r);
}

bool istabsolut(std::string_view pfad) {
    if (pfad.starts_with('/'))
        return true;
    if (pfad.size() < 3)
        return false;
    if (pf::is_ascii_letter(pfad[0]) && pfad[1] == ':')
        return true;
    return pfad.starts_with("\\\\") || hat_schema(pfad);
}

namespace {

// Splits blocks of bytes into lines; a CR at the end of a block waits for the next one (it may be a CR LF).
class Zeilenteiler {
public:
    explicit Zeilenteiler(const Zeilenempfaenger &zeile) : zeile_(zeile) {}

    void daten(std::string_view block, bool letzter) {
        std::string_view b = block;
        if (!rest_.empty()) {
            rest_.append(block);
            b = rest_;
        }
        if (anfang_) {
            if (b.size() < 3 && !letzter && std::string_view("\xEF\xBB\xBF").starts_with(b)) {
                behalten(b);
                return;
            }
            anfang_ = false;
            if (b.starts_with("\xEF\xBB\xBF"))
                b.remove_prefix(3);
        }
        while (!b.empty()) {
            // Two searches per line, not one per byte.
            const char *a = b.data();
            const auto *lf = static_cast<const char *>(std::memchr(a, '\n', b.size()));
            const std::size_t bis_lf = lf ? static_cast<std::size_t>(lf - a) : b.size();
            const auto *cr = static_cast<const char *>(std::memchr(a, '\r', bis_lf));
            const std::size_t ende = cr ? static_cast<std::size_t>(cr - a) : bis_lf;
            if (!letzter && (ende == b.size() || (b[ende] == '\r' && ende + 1 == b.size())))
                break; // the line goes on in the next block
            zeile_(pf::ansi_to_utf8(b.substr(0, ende)));
            if (ende == b.size()) {
                b = {};
                break;
            }
            b.remove_prefix(b[ende] == '\r' && ende + 1 < b.size() && b[ende + 1] == '\n' ? ende + 2 : ende + 1);
        }
        behalten(b);
    }

private:
    void behalten(std::string_view b) {
        // `b` may point into rest_ itself.
        std::string neu(b);
        rest_.swap(neu);
    }

    const Zeilenempfaenger &zeile_;
    std::string rest_;
    bool anfang_ = true;
};

// Turns the lines of a list into entries.
class M3uLeser {
public:
    explicit M3uLeser(std::string_view ordner) : ordner_(ordner) {}

    void zeile(std::string &&roh) {
        if (ungueltig_)
            return;
        const std::string zeile = pf::trim_copy(roh);
        if (!kopf_) {
            if (pf::ascii_upper(zeile) != "#EXTM3U")
                ungueltig_ = true;
            kopf_ = true;
            return;
        }
        if (zeile.empty())
            return;
        if (zeile.size() >= 7 && pf::ascii_upper(std::string_view(zeile).substr(0, 7)) == "#EXTINF") {
            const std::size_t komma = zeile.find(',');
            titel_ =
                komma == std::string::npos ? std::string() : pf::trim_copy(std::string_view(zeile).substr(komma + 1));
            return;
        }
        if (zeile[0] == '#')
            return;
        M3uEintrag e;
        if (auto p = dateilink(zeile))
            e.pfad = std::move(*p);
        else if (istabsolut(zeile))
            e.pfad = zeile;
        else
            e.pfad = im_ordner(ordner_, zeile);
        if (titel_) {
            const std::size_t strich = titel_->find('|');
            e.titel = pf::trim_copy(std::string_view(*titel_).substr(0, strich));
            if (strich != std::string::npos)
                e.zweiter = pf::trim_copy(std::string_view(*titel_).substr(strich + 1));
        }
        // Without a title the file's name stands for it (the extension dropped, however long).
        if (e.titel.empty())
            e.titel = md::dateiname_ohne_endung(md::dateiname_ohne_pfad(e.pfad));
        titel_.reset();
        eintraege_.push_back(std::move(e));
    }

    std::optional<std::vector<M3uEintrag>> ergebnis(std::string &fehler) {
        if (!kopf_ || ungueltig_) {
            fehler = text_ungueltige_playliste;
            return std::nullopt;
        }
        return std::move(eintraege_);
    }

private:
    std::string_view ordner_;
    bool kopf_ = false, ungueltig_ = false;
    std::optional<std::string> titel_;
    std::vector<M3uEintrag> eintraege_;
};

} // namespace

void ansi_zeilen_zerlegen(std::string_view bytes, const Zeilenempfaenger &zeile) {
    Zeilenteiler(zeile).daten(bytes, true);
}

bool ansi_zeilen_lesen(const std::string &datei, const Zeilenempfaenger &zeile, std::string &fehler) {
    pf::FileHandle f = pf::open_regular(datei, &fehler);
    if (!f.valid())
        return false;
    Zeilenteiler teiler(zeile);
    std::string block(1 << 16, '\0');
    std::uint64_t pos = 0;
    for (;;) {
        const long long n = f.read_at(pos, block.data(), block.size());
        if (n < 0) {
            fehler = datei + ": " + pf::error_text(errno);
            return false;
        }
        teiler.daten(std::string_view(block.data(), static_cast<std::size_t>(n)), n == 0);
        if (n == 0)
            return true;
        pos += static_cast<std::uint64_t>(n);
    }
}

std::optional<std::vector<M3uEintrag>> m3u_auswerten(std::string_view bytes, std::string_view ordner,
                                                     std::string &fehler) {
    M3uLeser leser(ordner);
    ansi_zeilen_zerlegen(bytes, [&](std::string &&z) { leser.zeile(std::move(z)); });
    return leser.ergebnis(fehler);
}

std::optional<std::vector<M3uEintrag>> m3u_lesen(const std::string &datei, std::string &fehler) {
    M3uLeser leser(pf::extract_file_dir(datei));
    if (!ansi_zeilen_lesen(
            datei, [&](std::string &&z) { leser.zeile(std::move(z)); }, fehler))
        return std::nullopt;
    return leser.ergebnis(fehler);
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
