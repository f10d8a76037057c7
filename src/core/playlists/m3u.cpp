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

// Splits blocks of bytes into lines in one pass over them: a line's bytes are looked at once however many blocks
// it spans, and a line longer than max_zeilenlaenge is dropped as it arrives (never held whole). A CR at the end
// of a block may be the first half of a CR LF. A list that starts with a UTF-16 byte-order mark is turned into
// UTF-8 block by block first. Lines holding a NUL byte are dropped: no path or title can hold one.
class Zeilenteiler {
public:
    Zeilenteiler(const Zeilenempfaenger &zeile, Lesehinweise *hinweise) : zeile_(zeile), hinweise_(hinweise) {}

    void daten(std::string_view b, bool letzter) {
        if (anfang_) {
            const std::size_t n = std::min(b.size(), 3 - kopf_.size());
            kopf_.append(b.substr(0, n));
            b.remove_prefix(n);
            if (kopf_.size() < 3 && !letzter)
                return;
            anfang_ = false;
            std::string k;
            k.swap(kopf_);
            std::string_view kv = k;
            if (kv.starts_with("\xEF\xBB\xBF")) {
                kv.remove_prefix(3);
            } else if (kv.starts_with("\xFF\xFE") || kv.starts_with("\xFE\xFF")) {
                utf16_ = kv[0] == '\xFF' ? 1 : 2;
                kv.remove_prefix(2);
            }
            umwandeln(kv, false);
        }
        umwandeln(b, letzter);
    }

private:
    void umwandeln(std::string_view b, bool letzter) {
        if (utf16_ == 0) {
            teilen(b, letzter);
            return;
        }
        rest16_.append(b);
        std::size_t n = rest16_.size() & ~std::size_t{1};
        // A high surrogate waits for its partner in the next block.
        if (!letzter && n >= 2) {
            const auto a = static_cast<unsigned char>(rest16_[n - 2]), z = static_cast<unsigned char>(rest16_[n - 1]);
            const unsigned einheit = utf16_ == 1 ? (z << 8 | a) : (a << 8 | z);
            if (einheit >= 0xD800 && einheit <= 0xDBFF)
                n -= 2;
        }
        const std::string_view teil = std::string_view(rest16_).substr(0, n);
        const std::string utf8 = utf16_ == 1 ? pf::utf16le_bytes_to_utf8(teil) : pf::utf16be_bytes_to_utf8(teil);
        rest16_.erase(0, n);
        teilen(utf8, letzter);
    }

    void teilen(std::string_view b, bool letzter) {
        while (!b.empty()) {
            if (cr_offen_) {
                cr_offen_ = false;
                if (b[0] == '\n') {
                    b.remove_prefix(1);
                    continue;
                }
            }
            // Two searches per line, not one per byte.
            const char *a = b.data();
            const auto *lf = static_cast<const char *>(std::memchr(a, '\n', b.size()));
            const std::size_t bis_lf = lf ? static_cast<std::size_t>(lf - a) : b.size();
            const auto *cr = static_cast<const char *>(std::memchr(a, '\r', bis_lf));
            const std::size_t ende = cr ? static_cast<std::size_t>(cr - a) : bis_lf;
            const std::string_view stueck = b.substr(0, ende);
            if (ende == b.size()) {
                anhaengen(stueck); // the line goes on in the next block
                break;
            }
            if (zeile_puffer_.empty() && !offen_)
                zeile_beenden(stueck); // the whole line lies in this block
            else {
                anhaengen(stueck);
                zeile_beenden(zeile_puffer_);
            }
            if (b[ende] == '\r' && ende + 1 == b.size())
                cr_offen_ = true;
            b.remove_prefix(b[ende] == '\r' && ende + 1 < b.size() && b[ende + 1] == '\n' ? ende + 2 : ende + 1);
        }
        if (letzter && offen_)
            zeile_beenden(zeile_puffer_);
    }

    void anhaengen(std::string_view s) {
        offen_ = true;
        if (ueberlang_)
            return;
        if (zeile_puffer_.size() + s.size() > max_zeilenlaenge) {
            ueberlang_ = true;
            std::string().swap(zeile_puffer_);
            return;
        }
        zeile_puffer_.append(s);
    }

    void zeile_beenden(std::string_view z) {
        if (ueberlang_ || z.size() > max_zeilenlaenge) {
            if (hinweise_)
                ++hinweise_->zu_lang;
        } else if (z.find('\0') != std::string_view::npos) {
            if (hinweise_)
                ++hinweise_->mit_nul;
        } else {
            zeile_(pf::ansi_to_utf8(z));
        }
        zeile_puffer_.clear();
        ueberlang_ = false;
        offen_ = false;
    }

    const Zeilenempfaenger &zeile_;
    Lesehinweise *hinweise_;
    std::string kopf_;         // the first bytes, until the byte-order mark is known
    std::string rest16_;       // UTF-16 bytes not yet turned into UTF-8
    std::string zeile_puffer_; // a line that spans blocks
    bool anfang_ = true;
    int utf16_ = 0; // 1 little endian, 2 big endian
    bool cr_offen_ = false;
    bool offen_ = false; // bytes of a line not yet ended
    bool ueberlang_ = false;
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

std::string lesehinweis_text(const std::string &datei, const Lesehinweise &h) {
    std::string text;
    if (h.zu_lang > 0)
        text += std::to_string(h.zu_lang) + " Zeile(n) länger als " + std::to_string(max_zeilenlaenge) +
                " Bytes (länger, als ein Pfad sein kann)";
    if (h.mit_nul > 0)
        text += std::string(text.empty() ? "" : "\n\r") + std::to_string(h.mit_nul) + " Zeile(n) mit NUL-Zeichen";
    if (text.empty())
        return text;
    return "Die Datei " + datei + " enthält Zeilen, die übergangen wurden:\n\r" + text;
}

void ansi_zeilen_zerlegen(std::string_view bytes, const Zeilenempfaenger &zeile, Lesehinweise *hinweise) {
    Zeilenteiler(zeile, hinweise).daten(bytes, true);
}

bool ansi_zeilen_lesen(const std::string &datei, const Zeilenempfaenger &zeile, std::string &fehler,
                       Lesehinweise *hinweise) {
    pf::FileHandle f = pf::open_regular(datei, &fehler);
    if (!f.valid())
        return false;
    Zeilenteiler teiler(zeile, hinweise);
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

std::optional<std::vector<M3uEintrag>> m3u_lesen(const std::string &datei, std::string &fehler,
                                                 Lesehinweise *hinweise) {
    M3uLeser leser(pf::extract_file_dir(datei));
    if (!ansi_zeilen_lesen(
            datei, [&](std::string &&z) { leser.zeile(std::move(z)); }, fehler, hinweise))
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
