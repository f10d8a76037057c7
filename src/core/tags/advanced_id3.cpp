#include "tags/advanced_id3.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "media/byte_cursor.h"
#include "media/bytes_text.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::tags {

namespace pf = kk::platform;
namespace md = kk::media;

namespace {

// The most a tag can hold: its size is a 28-bit synchsafe number.
constexpr std::size_t max_tagbau = 0x0FFFFFFF;

std::uint8_t byte_at(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

bool ist_binaer(std::string_view id) {
    static constexpr std::string_view binaer[] = {"UFID", "MCDI", "SYTC", "APIC", "GEOB",
                                                  "AENC", "COMR", "ENCR", "GRID", "SIGN"};
    for (auto b : binaer)
        if (id == b)
            return true;
    return false;
}

// Text in the frame's encoding. Encoding 1 is UTF-16 with byte-order mark; a text without one is taken as
// little-endian, as the programs that omit it write.
std::string text_decodieren(std::uint8_t enc, std::string_view b) {
    switch (enc) {
    case 0:
        return md::bytes_zu_text(b, md::CP_ANSI);
    case 1:
        if (b.starts_with("\xFF\xFE") || b.starts_with("\xFE\xFF"))
            return md::bytes_zu_text(b, md::CP_ANSI);
        return md::bytes_zu_text(b, md::CP_UTF16LE);
    case 2:
        return md::bytes_zu_text(b, md::CP_UTF16BE);
    case 3:
        return md::bytes_zu_text(b, md::CP_UTF8);
    default:
        return {};
    }
}

// The end of a terminated string from `start`: one zero byte, or for UTF-16 two on a two-byte boundary.
// Returns the string's length and sets `weiter` behind the terminator (the end of the data when there is none).
std::size_t string_ende(std::string_view d, std::size_t start, std::uint8_t enc, std::size_t &weiter) {
    if (enc == 1 || enc == 2) {
        for (std::size_t i = start; i + 1 < d.size(); i += 2)
            if (d[i] == 0 && d[i + 1] == 0) {
                weiter = i + 2;
                return i - start;
            }
    } else {
        auto z = d.find('\0', start);
        if (z != std::string_view::npos) {
            weiter = z + 1;
            return z - start;
        }
    }
    weiter = d.size();
    return d.size() - std::min(start, d.size());
}

// The values of a text frame: strings separated by the encoding's terminator (ID3v2.4 holds several artists that
// way, and so do programs writing 2.3), each decoded and trimmed; empty ones are dropped. A UTF-16 string without
// a byte-order mark of its own follows the one before it.
std::vector<std::string> textwerte(std::uint8_t enc, std::string_view b) {
    std::vector<std::string> werte;
    bool grossendian = false;
    for (std::size_t start = 0; start < b.size();) {
        std::size_t weiter = 0;
        const std::string_view s = b.substr(start, string_ende(b, start, enc, weiter));
        std::string w;
        if (enc == 1 && s.starts_with("\xFE\xFF"))
            grossendian = true;
        else if (enc == 1 && s.starts_with("\xFF\xFE"))
            grossendian = false;
        else if (enc == 1 && grossendian)
            w = md::bytes_zu_text(s, md::CP_UTF16BE);
        if (w.empty())
            w = text_decodieren(enc, s);
        w = pf::trim_copy(w);
        if (!w.empty())
            werte.push_back(std::move(w));
        start = std::max(weiter, start + 1);
    }
    return werte;
}

// A comment (or a WXXX link) behind its description; `beschreibung` gets the description. Comments written
// in the program's Unicode mode by older versions carry one zero byte as the empty description, followed
// directly by the text's byte-order mark; that form is recognised first.
std::string beschriebener_text(std::string_view d, std::size_t desc_start, bool ist_url, std::string &beschreibung) {
    if (d.size() <= desc_start) {
        beschreibung.clear();
        return {};
    }
    std::uint8_t enc = byte_at(d, 0);
    std::size_t text_start = 0;
    if ((enc == 1 || enc == 2) && d[desc_start] == 0 && d.size() >= desc_start + 3 &&
        (d.substr(desc_start + 1, 2) == "\xFF\xFE" || d.substr(desc_start + 1, 2) == "\xFE\xFF")) {
        beschreibung.clear();
        text_start = desc_start + 1;
    } else {
        std::size_t n = string_ende(d, desc_start, enc, text_start);
        beschreibung = pf::trim_copy(text_decodieren(enc, d.substr(desc_start, n)));
    }
    std::string_view rest = d.substr(std::min(text_start, d.size()));
    if (ist_url)
        return pf::trim_copy(md::bytes_zu_text(rest, md::CP_ANSI));
    return pf::trim_copy(text_decodieren(enc, rest));
}

enum class Art { Text, Genre, Kommentar, Url, Poss, Popm, Priv, Apic };
struct Ziel {
    Art art;
    std::string RAdvancedTags::*feld = nullptr;
};

const std::unordered_map<std::string_view, Ziel> &rahmentabelle() {
    using T = RAdvancedTags;
    static const std::unordered_map<std::string_view, Ziel> t = {
        {"TIT2", {Art::Text, &T::Title}},
        {"TT2", {Art::Text, &T::Title}},
        {"TPE1", {Art::Text, &T::Artist}},
        {"TP1", {Art::Text, &T::Artist}},
        {"TALB", {Art::Text, &T::Album}},
        {"TAL", {Art::Text, &T::Album}},
        {"TYER", {Art::Text, &T::Year}},
        {"TYE", {Art::Text, &T::Year}},
        // 2.4 has no TYER: its recording time holds the year.
        {"TDRC", {Art::Text, &T::Year}},
        {"TCON", {Art::Genre, &T::genre}},
        {"TCO", {Art::Genre, &T::genre}},
        {"TRCK", {Art::Text, &T::Track}},
        {"TRK", {Art::Text, &T::Track}},
        {"TOPE", {Art::Text, &T::orgartist}},
        {"TOA", {Art::Text, &T::orgartist}},
        {"TCOM", {Art::Text, &T::composer}},
        {"TCM", {Art::Text, &T::composer}},
        {"WXXX", {Art::Url, &T::url}},
        {"WXX", {Art::Url, &T::url}},
        {"WOAR", {Art::Text, &T::url}},
        {"COMM", {Art::Kommentar, &T::comment}},
        {"COM", {Art::Kommentar, &T::comment}},
        {"TCOP", {Art::Text, &T::copyright}},
        {"WCP", {Art::Text, &T::copyright}},
        {"TENC", {Art::Text, &T::encoder}},
        {"TEN", {Art::Text, &T::encoder}},
        {"TBPM", {Art::Text, &T::bpm}},
        {"POSS", {Art::Poss}},
        {"POPM", {Art::Popm}},
        {"PRIV", {Art::Priv}},
        {"APIC", {Art::Apic}},
    };
    return t;
}

int popm_bewertung(std::uint8_t b) {
    switch (b) {
    case 1:
        return 1;
    case 64:
        return 2;
    case 128:
        return 3;
    case 196:
        return 4;
    case 255:
        return 5;
    default:
        return 0;
    }
}

// "HOERFIX¡<rating>¡<groups>", counted in characters as the program always did.
bool priv_auswerten(const std::string &text, RAdvancedTags &tags) {
    std::u16string t = pf::utf8_to_utf16(text);
    if (t.size() <= 8 || t.compare(0, 7, u"HOERFIX") != 0)
        return false;
    if (t[8] >= u'0' && t[8] <= u'9')
        tags.v_rating = t[8] - u'0';
    if (t.size() > 10)
        tags.v_groups = pf::utf16_to_utf8(t.substr(10));
    return true;
}

bool apic_auswerten(std::string_view d, RCovers &covers) {
    if (d.size() < 100)
        return false;
    std::uint8_t enc = byte_at(d, 0);
    std::size_t p = 1;
    auto z = d.find('\0', p);
    if (z == std::string_view::npos || z + 2 > d.size())
        return false;
    std::string mime = pf::latin1_to_utf8(d.substr(p, z - p));
    p = z + 1;
    std::uint8_t typ = byte_at(d, p);
    ++p;
    std::size_t weiter = 0;
    string_ende(d, p, enc, weiter);
    if (weiter >= d.size())
        return false;
    RCover c;
    c.CoverType = typ;
    c.CoverTypeText = cover_typ_text(typ);
    c.CoverStream = std::string(d.substr(weiter));
    c.CoverMime = std::move(mime);
    covers.push_back(std::move(c));
    return true;
}

// Maps one frame; false when it is not one of ours (it is then kept as a raw frame).
bool abbilden(TAdvancedDatahandler &dh, std::string_view id, std::string_view daten, const std::string &text,
              std::vector<std::string> werte) {
    auto it = rahmentabelle().find(id);
    if (it == rahmentabelle().end())
        return false;
    RAdvancedTags &tags = dh.fTags;
    const Ziel &z = it->second;
    switch (z.art) {
    case Art::Text:
        if (werte.size() > 1)
            dh.mehrfach_setzen(z.feld, std::move(werte));
        else
            tags.*z.feld = text;
        return true;
    case Art::Kommentar:
    case Art::Url:
        tags.*z.feld = text;
        return true;
    case Art::Genre:
        if (werte.size() > 1) {
            for (std::string &w : werte)
                w = w.size() >= 3 ? tcon_genre(w) : w;
            dh.mehrfach_setzen(z.feld, std::move(werte));
        } else
            tags.*z.feld = text.size() >= 3 ? tcon_genre(text) : text;
        return true;
    case Art::Poss:
        if (daten.size() != 5 || daten[0] != 2)
            return false;
        tags.v_synchpos = md::be32_lesen(byte_at(daten, 1), byte_at(daten, 2), byte_at(daten, 3), byte_at(daten, 4));
        return true;
    case Art::Popm: {
        if (daten.size() <= 1)
            return false;
        auto nul = daten.find('\0');
        if (nul == std::string_view::npos || nul + 1 >= daten.size())
            return false;
        tags.v_rating = popm_bewertung(byte_at(daten, nul + 1));
        return true;
    }
    case Art::Priv:
        return priv_auswerten(text, tags);
    case Art::Apic:
        return apic_auswerten(daten, dh.fCovers);
    }
    return false;
}

// 2.4 flag bytes in the layout of 2.3 (status 0x40/0x20/0x10 -> 0x80/0x40/0x20; format compression 0x08 -> 0x80,
// encryption 0x04 -> 0x40, grouping 0x40 -> 0x20), so a kept frame means the same in the tag the program writes.
std::string flags_24_zu_23(std::uint8_t s, std::uint8_t f) {
    std::uint8_t s3 = static_cast<std::uint8_t>((s & 0x70) << 1);
    std::uint8_t f3 =
        static_cast<std::uint8_t>(((f & 0x08) ? 0x80 : 0) | ((f & 0x04) ? 0x40 : 0) | ((f & 0x40) ? 0x20 : 0));
    return {static_cast<char>(s3), static_cast<char>(f3)};
}

} // namespace

bool fremder_container(std::string_view kopf) {
    return (kopf.size() >= 8 && kopf.substr(4, 4) == "ftyp") || kopf.starts_with("OggS") || kopf.starts_with("fLaC") ||
           kopf.starts_with("\x30\x26\xB2\x75\x8E\x66\xCF\x11");
}

bool einzelbyte_sicher(const std::string &text) {
    bool hoch = false;
    for (char16_t u : pf::utf8_to_utf16(text)) {
        // Above 255 there is no byte for it; 128 to 159 read back as Windows-1252 characters.
        if (u > 0xFF || (u >= 0x80 && u < 0xA0))
            return false;
        hoch = hoch || u >= 0x80;
    }
    if (!hoch)
        return true;
    // Bytes above 127 that happen to form UTF-8, or begin like a byte-order mark, would be read otherwise.
    std::string b = md::text_zu_bytes(text, md::CP_LATIN1, false);
    return !pf::is_valid_utf8(b) && !b.starts_with("\xFF\xFE") && !b.starts_with("\xFE\xFF") &&
           !b.starts_with("\xEF\xBB\xBF");
}

std::string unsync_aufheben(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        out.push_back(b[i]);
        if (byte_at(b, i) == 0xFF && i + 1 < b.size() && b[i + 1] == 0)
            ++i;
    }
    return out;
}

void TAdvancedID3::tag_auswerten(TAdvancedDatahandler &dh, std::string_view kopf, std::string_view rumpf,
                                 bool readbinaryobjects) {
    const std::uint8_t vers = byte_at(kopf, 3);
    const std::uint8_t flags = byte_at(kopf, 5);
    const std::int64_t tagsize = dh.ftagsize;
    std::string entsynct;
    // Unsynchronisation of the whole tag (2.2 and 2.3); 2.4 marks it per frame.
    if (vers < 4 && (flags & 0x80)) {
        entsynct = unsync_aufheben(rumpf);
        rumpf = entsynct;
    }
    std::size_t pos = 0;
    if (vers >= 3 && (flags & 0x40) && rumpf.size() >= 4) {
        // Some taggers set the flag without writing the header: a frame id there means there is none.
        bool rahmen_id = true;
        for (std::size_t i = 0; i < 4; ++i) {
            char c = rumpf[i];
            rahmen_id = rahmen_id && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        if (!rahmen_id) {
            std::uint64_t n =
                vers == 3
                    ? 4ull + md::be32_lesen(byte_at(rumpf, 0), byte_at(rumpf, 1), byte_at(rumpf, 2), byte_at(rumpf, 3))
                    : static_cast<std::uint64_t>(md::synchsafe_lesen(byte_at(rumpf, 0), byte_at(rumpf, 1),
                                                                     byte_at(rumpf, 2), byte_at(rumpf, 3)));
            pos = n <= rumpf.size() ? static_cast<std::size_t>(n) : rumpf.size();
        }
    }
    const std::size_t hl = vers == 2 ? 6 : 10;
    dh.fMoreTags.clear();
    while (pos + hl <= rumpf.size()) {
        std::string id =
            pf::ascii_upper(pf::trim(md::puffer_zu_latin1(rumpf, static_cast<long long>(pos), vers == 2 ? 3 : 4)));
        if (id.empty())
            break;
        std::uint64_t size;
        std::uint8_t fl0 = 0, fl1 = 0;
        bool komprimiert = false;
        if (vers == 2) {
            size = md::be32_lesen(0, byte_at(rumpf, pos + 3), byte_at(rumpf, pos + 4), byte_at(rumpf, pos + 5));
        } else {
            if (vers == 4)
                size = md::synchsafe_lesen(byte_at(rumpf, pos + 4), byte_at(rumpf, pos + 5), byte_at(rumpf, pos + 6),
                                           byte_at(rumpf, pos + 7));
            else
                size = md::be32_lesen(byte_at(rumpf, pos + 4), byte_at(rumpf, pos + 5), byte_at(rumpf, pos + 6),
                                      byte_at(rumpf, pos + 7));
            fl0 = byte_at(rumpf, pos + 8);
            fl1 = byte_at(rumpf, pos + 9);
            komprimiert = vers == 4 ? (fl1 & 0x0C) != 0 : (fl1 & 0xC0) != 0;
        }
        if (size < 1) {
            pos += hl;
            continue;
        }
        const std::size_t c = pos + hl;
        const std::size_t naechster = c + static_cast<std::size_t>(std::min<std::uint64_t>(size, rumpf.size()));
        bool binaer = ist_binaer(id);
        bool passt = size <= rumpf.size() - c && tagsize >= static_cast<std::int64_t>(pos + size + 9) &&
                     (!binaer || readbinaryobjects);
        if (!passt) {
            if (size > rumpf.size() - c)
                break;
            pos = naechster;
            continue;
        }
        std::string_view gespeichert = rumpf.substr(c, static_cast<std::size_t>(size));
        std::string daten(gespeichert);
        std::string flagbytes;
        if (vers == 4) {
            flagbytes = flags_24_zu_23(fl0, fl1);
            std::string_view inhalt = gespeichert;
            if ((fl1 & 0x40) && !komprimiert && !inhalt.empty())
                inhalt.remove_prefix(1); // a group byte; the grouping flag is dropped with it below
            std::string dli;
            if ((fl1 & 0x01) && inhalt.size() >= 4) {
                if (komprimiert) // 2.3 keeps the decompressed size as a plain number
                    dli = md::be32_bytes(static_cast<std::uint32_t>(md::synchsafe_lesen(
                        byte_at(inhalt, 0), byte_at(inhalt, 1), byte_at(inhalt, 2), byte_at(inhalt, 3))));
                inhalt.remove_prefix(4);
            }
            daten = dli + ((fl1 & 0x02) || (flags & 0x80) ? unsync_aufheben(inhalt) : std::string(inhalt));
            if ((fl1 & 0x40) && !komprimiert)
                flagbytes[1] = static_cast<char>(flagbytes[1] & ~0x20);
        } else if (vers == 3) {
            flagbytes = {static_cast<char>(fl0), static_cast<char>(fl1)};
        }
        std::string text;
        std::vector<std::string> werte;
        if (!binaer && !komprimiert && !daten.empty()) {
            std::uint8_t enc = byte_at(daten, 0);
            std::string beschreibung;
            if (id == "COMM" || id == "COM")
                text = beschriebener_text(daten, 4, false, beschreibung);
            else if (id == "WXXX" || id == "WXX")
                text = beschriebener_text(daten, 1, true, beschreibung);
            else if (enc <= 3) {
                werte = textwerte(enc, std::string_view(daten).substr(1));
                text = mehrfach_verbinden(werte);
            } else
                text = pf::trim_copy(md::bytes_zu_text(daten, md::CP_ANSI));
            // Only the comment without description is the file's comment; described ones (players keep their
            // own data there) stay raw frames.
            if ((id == "COMM" || id == "COM") && !beschreibung.empty()) {
                if (vers > 2 && id.size() == 4)
                    dh.fMoreTags.push_back({RTagtyp::tt_id3v2, id, flagbytes, komprimiert, daten, text,
                                            static_cast<std::int32_t>(pos + 10), static_cast<std::int32_t>(size)});
                pos = naechster;
                continue;
            }
        }
        bool abgebildet = !komprimiert && abbilden(dh, id, daten, text, std::move(werte));
        if (!abgebildet && vers > 2 && id.size() == 4)
            dh.fMoreTags.push_back({RTagtyp::tt_id3v2, id, flagbytes, komprimiert, std::move(daten), std::move(text),
                                    static_cast<std::int32_t>(pos + 10), static_cast<std::int32_t>(size)});
        pos = naechster;
    }
}

namespace {

// Steps after the file is open: `groesse` is the file's size, `lesen` reads from it (returns the count or -1).
bool tag_laden(TAdvancedDatahandler &dh, const std::string &filename, std::uint64_t groesse,
               const std::function<long long(std::uint64_t, void *, std::size_t)> &lesen, bool readbinaryobjects) {
    if (groesse <= 512) {
        dh.fError = filename + " < " + "512" + " (loadfromfileid3v2)";
        return false;
    }
    std::string kopf(10, '\0');
    if (lesen(0, kopf.data(), 10) != 10) {
        dh.fError = filename + ": " + pf::error_text(EIO) + " (loadfromfileid3v2)";
        return false;
    }
    if (!kopf.starts_with("ID3"))
        return true;
    dh.ftagpresent = true;
    dh.ftagvers = byte_at(kopf, 3);
    std::int64_t tagsize =
        md::synchsafe_lesen(byte_at(kopf, 6), byte_at(kopf, 7), byte_at(kopf, 8), byte_at(kopf, 9)) + 10;
    dh.ftagsize = static_cast<std::int32_t>(tagsize);
    if (tagsize <= 10) {
        dh.fError = "id3v2 header len error [<10Bytes] (loadfromfileid3v2)";
        return false;
    }
    // The tag in one read, whole (its header cannot claim more than 256 MB), never more than the file holds.
    std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(dh.ftagsize - 10), groesse - 10);
    // The buffer only grows, so reading many files allocates and clears it once.
    if (dh.bufRW.size() < n)
        dh.bufRW.resize(static_cast<std::size_t>(n));
    long long r = lesen(10, dh.bufRW.data(), static_cast<std::size_t>(n));
    if (r < 0) {
        dh.fError = filename + ": " + pf::error_text(EIO) + " (loadfromfileid3v2)";
        return false;
    }
    TAdvancedID3::tag_auswerten(dh, kopf, std::string_view(dh.bufRW.data(), static_cast<std::size_t>(r)),
                                readbinaryobjects);
    // A rare big tag does not keep its memory for the files read after it.
    if (dh.bufRW.size() > puffergroesse)
        std::string().swap(dh.bufRW);
    return true;
}

} // namespace

bool TAdvancedID3::loadfromfile_id3v2(const std::string &filename, RTagtyp tagtyp_, bool readbinaryobjects) {
    dh_.lesen_vorbereiten(tagtyp_);
    std::string err;
    auto f = md::BoundedFile::open(filename, &err);
    if (!f) {
        dh_.fError = err + " (loadfromfileid3v2)";
        return false;
    }
    return loadfromfile_id3v2(filename, *f, tagtyp_, readbinaryobjects);
}

bool TAdvancedID3::loadfromfile_id3v2(const std::string &filename, const md::BoundedFile &f, RTagtyp tagtyp_,
                                      bool readbinaryobjects) {
    dh_.lesen_vorbereiten(tagtyp_);
    return tag_laden(
        dh_, filename, f.size(), [&](std::uint64_t off, void *buf, std::size_t n) { return f.read_into(off, buf, n); },
        readbinaryobjects);
}

bool TAdvancedID3::loadfrommemory_id3v2(TAdvancedDatahandler &dh, std::string_view datei, bool readbinaryobjects) {
    dh.lesen_vorbereiten(RTagtyp::tt_id3v2);
    return tag_laden(
        dh, "<speicher>", datei.size(),
        [&](std::uint64_t off, void *buf, std::size_t n) -> long long {
            if (off >= datei.size())
                return 0;
            std::size_t k = std::min<std::size_t>(n, datei.size() - static_cast<std::size_t>(off));
            std::memcpy(buf, datei.data() + off, k);
            return static_cast<long long>(k);
        },
        readbinaryobjects);
}

std::string TAdvancedID3::comm_sprache() {
    // The first three letters of the system language's own name, as the program always wrote them.
    static const std::pair<const char *, const char *> namen[] = {
        {"de", "deu"}, {"en", "eng"}, {"fr", "fra"}, {"es", "esp"}, {"it", "ita"}, {"nl", "ned"},
        {"pl", "pol"}, {"pt", "por"}, {"sv", "sve"}, {"da", "dan"}, {"fi", "suo"}, {"nb", "nor"}};
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(var);
        if (!v || !*v)
            continue;
        std::string s(v);
        for (auto &[kurz, lang] : namen)
            if (s.rfind(kurz, 0) == 0)
                return lang;
        break;
    }
    return "deu";
}

bool TAdvancedID3::createtagbuf(TAdvancedDatahandler &dh, std::string &tag, bool writeunicode) {
    RAdvancedTags &t = dh.fTags;
    for (std::string *f : {&t.Track, &t.Title, &t.Artist, &t.Album, &t.Year, &t.genre, &t.comment, &t.orgartist,
                           &t.composer, &t.url, &t.copyright, &t.encoder, &t.bpm})
        *f = pf::trim_copy(*f);
    // Single-byte frames are ISO-8859-1 by definition. A text that it cannot hold, or whose bytes would read
    // back as UTF-8, goes into a UTF-16 frame even in single-byte mode, so no character is lost or misread.
    auto kodiert = [&](const std::string &s) -> std::pair<char, std::string> {
        if (!writeunicode && einzelbyte_sicher(s))
            return {'\x00', md::text_zu_bytes(s, md::CP_LATIN1, false)};
        return {'\x01', md::text_zu_bytes(s, md::CP_UTF16LE, true)};
    };
    // The groups go into a private frame of one byte per character: a group it cannot hold would come back
    // mangled, so nothing is written.
    if (!einzelbyte_sicher(t.v_groups)) {
        std::string_view rest = t.v_groups;
        std::string gruppe(rest);
        while (!rest.empty()) {
            const std::size_t p = rest.find('/');
            const std::string g(rest.substr(0, p));
            if (!einzelbyte_sicher(g)) {
                gruppe = g;
                break;
            }
            rest = p == std::string_view::npos ? std::string_view{} : rest.substr(p + 1);
        }
        dh.fError = "Die Gruppe \"" + gruppe +
                    "\" enthält Zeichen, die ein MP3-Tag nicht speichern kann (nur Zeichen von Windows-1252)";
        return false;
    }
    tag.assign("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    int rahmen = 0;
    auto add = [&](std::string_view id, std::string_view flags, std::string_view inhalt) {
        if (id.size() != 4 || flags.size() != 2)
            return;
        // The frame header and the padding behind the last frame must fit too.
        if (tag.size() + 10 + inhalt.size() + 41 - 10 > max_tagbau)
            throw std::runtime_error("TagSize error " + std::string(id));
        tag += id;
        tag += md::be32_bytes(static_cast<std::uint32_t>(inhalt.size()));
        tag += flags;
        tag += inhalt;
        ++rahmen;
    };
    const std::string_view ohne("\x00\x00", 2);
    // A field read with several values keeps them as separate strings of one frame, each UTF-16 string with its
    // own byte-order mark.
    auto textrahmen = [&](std::string_view id, std::string RAdvancedTags::*feld) {
        const std::vector<std::string> werte = dh.werte_fuer(feld);
        bool einzelbyte = !writeunicode;
        for (const std::string &w : werte)
            einzelbyte = einzelbyte && einzelbyte_sicher(w);
        std::string inhalt(1, einzelbyte ? '\x00' : '\x01');
        for (std::size_t i = 0; i < werte.size(); ++i) {
            if (i > 0)
                inhalt.append(einzelbyte ? 1 : 2, '\0');
            inhalt += einzelbyte ? md::text_zu_bytes(werte[i], md::CP_LATIN1, false)
                                 : md::text_zu_bytes(werte[i], md::CP_UTF16LE, true);
        }
        if (!werte.empty())
            add(id, ohne, inhalt);
    };
    using T = RAdvancedTags;
    try {
        textrahmen("TIT2", &T::Title);
        textrahmen("TPE1", &T::Artist);
        textrahmen("TALB", &T::Album);
        textrahmen("TYER", &T::Year);
        textrahmen("TCON", &T::genre);
        textrahmen("TRCK", &T::Track);
        textrahmen("TOPE", &T::orgartist);
        textrahmen("TCOM", &T::composer);
        // A link frame has no encoding byte and is ISO-8859-1 by definition: written single-byte in both modes.
        if (!t.url.empty())
            add("WOAR", ohne, md::text_zu_bytes(t.url, md::CP_LATIN1, false));
        if (!t.comment.empty()) {
            auto [enc, bytes] = kodiert(t.comment);
            std::string inhalt(1, enc);
            std::string sprache = comm_sprache();
            if (sprache.size() >= 3)
                inhalt += sprache.substr(0, 3);
            // The empty description: in UTF-16 its byte-order mark too (readers such as ffmpeg skip a comment
            // whose description lacks one), then the terminator.
            inhalt += enc == '\x01' ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0');
            inhalt += bytes;
            add("COMM", ohne, inhalt);
        }
        textrahmen("TCOP", &T::copyright);
        textrahmen("TENC", &T::encoder);
        textrahmen("TBPM", &T::bpm);
        if ((t.v_rating >= 1 && t.v_rating <= 5) || !t.v_groups.empty()) {
            std::string inhalt("\0HOERFIX\xA1", 9);
            inhalt += std::to_string(t.v_rating);
            inhalt += '\xA1';
            inhalt += md::text_zu_latin1_bytes(t.v_groups);
            add("PRIV", ohne, inhalt);
        }
        if (t.v_rating >= 1 && t.v_rating <= 5) {
            static const char skala[] = {
                0, 1, 64, static_cast<char>(128), static_cast<char>(196), static_cast<char>(255)};
            std::string inhalt("Windows Media Player 9 Series");
            inhalt += '\0';
            inhalt += skala[t.v_rating];
            add("POPM", ohne, inhalt);
        }
        if (t.v_synchpos >= 1)
            add("POSS", ohne, "\x02" + md::be32_bytes(static_cast<std::uint32_t>(t.v_synchpos)));
        for (const RCover &c : dh.fCovers) {
            if (c.CoverStream.empty() || c.CoverMime.empty())
                continue;
            std::string inhalt(1, '\0');
            inhalt += md::text_zu_latin1_bytes(c.CoverMime);
            inhalt += '\0';
            inhalt += static_cast<char>(c.CoverType);
            inhalt += '\0';
            if (inhalt.size() + c.CoverStream.size() + tag.size() > max_tagbau)
                throw std::runtime_error("TagSize error APIC");
            inhalt += c.CoverStream;
            add("APIC", ohne, inhalt);
        }
        for (const RAdvancedRawTag &r : dh.fMoreTags)
            if (r.frametype == RTagtyp::tt_id3v2)
                add(md::text_zu_latin1_bytes(r.framename), r.frameflags, r.framewertraw);
    } catch (const std::exception &e) {
        dh.fError = std::string(e.what()) + " (createtagbuf)";
        tag.clear();
        return false;
    }
    if (rahmen == 0) {
        tag.clear();
        return true;
    }
    tag.append(41, '\0');
    std::string groesse = md::synchsafe_bytes(static_cast<std::uint32_t>(tag.size() - 10));
    tag.replace(6, 4, groesse);
    return true;
}

namespace {

// What our reader will find for a field: the text itself, except in a link frame, which holds single bytes.
std::string erwartet(const std::string &wert, bool link = false) {
    if (!link)
        return wert;
    return pf::trim_copy(md::bytes_zu_text(md::text_zu_bytes(wert, md::CP_LATIN1, false), md::CP_ANSI));
}

// Compares the tag read back from the new file with what the data handler meant to write; the name of the
// first field that differs, or empty.
} // namespace

std::string TAdvancedID3::rueckgelesen_abweichung(const TAdvancedDatahandler &soll, const TAdvancedDatahandler &ist) {
    const RAdvancedTags &a = soll.fTags, &b = ist.fTags;
    using T = RAdvancedTags;
    static const std::pair<std::string T::*, const char *> felder[] = {{&T::Track, "Track"},
                                                                       {&T::Title, "Title"},
                                                                       {&T::Artist, "Artist"},
                                                                       {&T::Album, "Album"},
                                                                       {&T::Year, "Year"},
                                                                       {&T::comment, "comment"},
                                                                       {&T::orgartist, "orgartist"},
                                                                       {&T::composer, "composer"},
                                                                       {&T::copyright, "copyright"},
                                                                       {&T::encoder, "encoder"},
                                                                       {&T::bpm, "bpm"}};
    for (auto &[f, name] : felder)
        if (erwartet(a.*f) != b.*f)
            return name;
    if (tcon_genre(a.genre) != b.genre && a.genre != b.genre)
        return "genre";
    if (erwartet(a.url, true) != b.url)
        return "url";
    if (a.v_rating >= 1 && a.v_rating <= 5 && a.v_rating != b.v_rating)
        return "v_rating";
    bool einfach = !a.v_groups.empty() && pf::trim(a.v_groups) == a.v_groups;
    for (char c : a.v_groups)
        einfach = einfach && static_cast<unsigned char>(c) < 0x80;
    if (einfach && a.v_groups != b.v_groups)
        return "v_groups";
    if (a.v_synchpos >= 1 && a.v_synchpos != b.v_synchpos)
        return "v_synchpos";
    std::size_t j = 0;
    for (const RCover &c : soll.fCovers) {
        if (c.CoverStream.empty() || c.CoverMime.empty())
            continue;
        // A picture frame below 100 bytes is not taken for a cover when read (it stays a raw frame).
        if (4 + md::text_zu_latin1_bytes(c.CoverMime).size() + c.CoverStream.size() < 100)
            continue;
        if (j >= ist.fCovers.size() || ist.fCovers[j].CoverStream != c.CoverStream ||
            ist.fCovers[j].CoverType != c.CoverType)
            return "APIC";
        ++j;
    }
    if (j != ist.fCovers.size())
        return "APIC";
    return {};
}

bool TAdvancedID3::savetofile_id3v2(const std::string &filename, bool keintag,
                                    const PcbTagUserProcess &userprocesspointer, bool writeunicode) {
    TAdvancedDatahandler &dh = dh_;
    auto schritt = [&](const char *s) {
        if (userprocesspointer)
            userprocesspointer(0, 0, s);
    };
    dh.fError.clear();
    schritt("Preset");
    const std::string prefix = "savtofileid3v2: ";
    SichereNeuschreibung rw(dh.dateiops(), dh.fHardlinks);
    // The size check comes first, before anything is created.
    {
        auto groesse = pf::file_size(filename);
        if (!groesse) {
            dh.fError = prefix + filename + ": " + pf::error_text(ENOENT);
            return false;
        }
        if (*groesse <= 512) {
            dh.fError = prefix + filename + " < " + "512";
            return false;
        }
    }
    std::string kopf(10, '\0');
    std::uint64_t alt = 0;
    {
        std::string err;
        auto f = md::BoundedFile::open(filename, &err);
        if (!f || f->read_into(0, kopf.data(), 10) != 10) {
            dh.fError = prefix + (f ? filename + ": " + pf::error_text(EIO) : err);
            return false;
        }
        if (kopf.starts_with("ID3")) {
            alt = static_cast<std::uint64_t>(
                      md::synchsafe_lesen(byte_at(kopf, 6), byte_at(kopf, 7), byte_at(kopf, 8), byte_at(kopf, 9))) +
                  10;
            if (alt <= 10)
                alt = 0;
            // A 2.4 tag may end in a 10-byte footer that belongs to the tag, not to the audio.
            else if (byte_at(kopf, 3) == 4 && (byte_at(kopf, 5) & 0x10))
                alt += 10;
            // A tag that claims more than the file holds leaves no way to tell where the audio begins: the file
            // is not touched.
            if (alt > f->size()) {
                dh.fError = prefix + "id3v2 header len error [>" + std::to_string(f->size()) + " Bytes]";
                return false;
            }
        }
        // Whatever the name says, a container of another format gets no ID3 tag in front: its readers would no
        // longer find it (an MP4 file named .mp3 or .aac, Ogg, FLAC, ASF).
        std::string inhalt(12, '\0');
        if (f->read_into(alt, inhalt.data(), inhalt.size()) == 12 && fremder_container(inhalt)) {
            dh.fError = prefix + filename + ": " + text_format_schreibt_nicht;
            return false;
        }
    }
    std::optional<std::string> v1;
    if (!keintag)
        v1.swap(id3v1_);
    id3v1_.reset();
    if (v1 && !v1->empty() && (v1->size() != 128 || !v1->starts_with("TAG"))) {
        dh.fError = prefix + "ID3v1 block";
        return false;
    }
    if (alt == 0 && keintag)
        return true;
    std::string tag;
    if (!keintag) {
        schritt("tagcreate");
        if (!createtagbuf(dh, tag, writeunicode)) {
            dh.fError = prefix + dh.fError;
            return false;
        }
    }
    if (!rw.beginnen(filename, TAdvancedDatahandler::FIO_createtmpfilename)) {
        dh.fError = prefix + rw.fehler();
        return false;
    }
    if (!rw.anfuegen(tag.data(), tag.size())) {
        dh.fError = prefix + "Fehler beim kopieren der Daten (2)";
        return false;
    }
    schritt("copydata");
    // With a new ID3v1 block the old one (the last 128 bytes when they begin with "TAG") stays behind.
    std::uint64_t audio_ende = rw.quellgroesse();
    if (v1 && audio_ende >= alt + 128) {
        char t[3];
        if (rw.quelle_lesen(t, 3, audio_ende - 128) == 3 && std::string_view(t, 3) == "TAG")
            audio_ende -= 128;
    }
    if ((audio_ende > alt && !dh.FIO_copyfiledata(rw, "(copy data)", userprocesspointer, static_cast<long long>(alt),
                                                  static_cast<long long>(audio_ende - alt))) ||
        (v1 && !rw.anfuegen(v1->data(), v1->size()))) {
        dh.fError = prefix + "Fehler beim kopieren der Daten (2)";
        return false;
    }
    schritt("movefile");
    bool ok = rw.abschliessen([&](const std::string &tmp, std::string &warum) {
        // The new file must read back as meant: the tag bytes as built, the fields as set, the audio unchanged.
        std::string zurueck;
        std::string was;
        if (!rw.tmp_lesen(zurueck, 0, tag.size()) || zurueck != tag)
            was = "Tag";
        else if (!rw.bereich_gleich(tag.size(), alt, audio_ende - alt))
            was = "Audio";
        else if (v1 && !v1->empty() &&
                 (!rw.tmp_lesen(zurueck, tag.size() + (audio_ende - alt), v1->size()) || zurueck != *v1))
            was = "ID3v1";
        else if (!tag.empty()) {
            TAdvancedDatahandler probe;
            probe.ftagsize = static_cast<std::int32_t>(tag.size());
            tag_auswerten(probe, std::string_view(tag).substr(0, 10), std::string_view(tag).substr(10), true);
            was = rueckgelesen_abweichung(dh, probe);
        }
        if (!was.empty()) {
            warum = tmp + ": Die neue Datei liest sich nicht wie geschrieben (" + was + ")";
            return false;
        }
        return true;
    });
    if (!ok) {
        dh.fError = prefix + rw.fehler();
        return false;
    }
    return true;
}

} // namespace kk::tags
