/*
 * Reads and rebuilds the header object of an ASF file. `header_lesen` checks the header's size,
 * walks its child objects and the header extension's children with `Leser`, keeps every object's
 * GUID and bytes in `Header`, and turns the five content slots, the extended descriptors and the
 * metadata records into one flat list of `Attribut`; it then puts derived values from the file
 * properties in front of that list. `finden`, `setzen` and `loeschen` edit that list.
 * `header_schreiben` writes the stored objects back in their order, rebuilds those that hold
 * attributes from the list, appends such objects when the file had none, and patches the sizes and
 * the object count last.
 */
#include "tags/asf_file.h"

#include <algorithm>
#include <array>

#include "media/byte_cursor.h"
#include "platform/text.h"

namespace kk::tags::asf {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

// "75B22630-668E-11CF-A6D9-00AA0062CE6C" as stored: the first three groups little-endian.
std::string guid(std::string_view text) {
    // Hex digit to value: digits by subtraction, letters after folding to upper case with `&
    // 0xDF`; the text is assumed well formed.
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c & 0xDF) - 'A' + 10; };
    std::string roh;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-')
            continue;
        // Two hex characters make one byte; `++i` skips the second of the pair, and dashes are
        // skipped by the `continue`.
        roh.push_back(static_cast<char>(hex(text[i]) * 16 + hex(text[i + 1])));
        ++i;
    }
    // Reverses the first three groups (4, 2 and 2 bytes) into the stored byte order: text
    // 00112233-4455-6677-8899-AABBCCDDEEFF becomes bytes 33 22 11 00 55 44 77 66 88 99 AA .. FF.
    std::reverse(roh.begin(), roh.begin() + 4);
    std::reverse(roh.begin() + 4, roh.begin() + 6);
    std::reverse(roh.begin() + 6, roh.begin() + 8);
    return roh;
}

// Each GUID is converted once and kept in a function-local static, so comparisons later cost no
// parsing.
const std::string &g_header() {
    static const std::string g = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const std::string &g_dateieigenschaften() {
    static const std::string g = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
    return g;
}
const std::string &g_stream() {
    static const std::string g = guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
    return g;
}
const std::string &g_inhalt() {
    static const std::string g = guid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const std::string &g_erweitert() {
    static const std::string g = guid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
    return g;
}
const std::string &g_ext() {
    static const std::string g = guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
    return g;
}
const std::string &g_metadaten() {
    static const std::string g = guid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
    return g;
}
const std::string &g_bibliothek() {
    static const std::string g = guid("44231C94-9498-49D1-A141-1D134E457054");
    return g;
}
const std::string &g_audio() {
    static const std::string g = guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}
const std::string &g_video() {
    static const std::string g = guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}
const std::string &g_ext_reserviert() {
    static const std::string g = guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
    return g;
}

// The slot order of the content description object; the index into this array is the slot index in
// both reading and writing.
constexpr std::array<const char *, 5> inhalt_namen = {"Title", "Author", "Copyright", "Description", "Rating"};

// Headers above this size are not read (pictures of a few megabytes fit many times).
constexpr std::uint64_t max_header = 64u << 20;

// These keep only the low bytes, least significant first: le16(0x1234) gives bytes 34 12, and le32
// and le64 are built from two halves each.
std::string le16(std::uint64_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8)};
}
std::string le32(std::uint64_t n) {
    return le16(n) + le16(n >> 16);
}
std::string le64(std::uint64_t n) {
    return le32(n) + le32(n >> 32);
}

// UTF-16LE plus a two-byte zero terminator, which the stored name lengths count.
std::string name_bytes(std::string_view name) {
    return pf::utf8_to_utf16le_bytes(name) + std::string(2, '\0');
}

bool ist_inhalt_name(std::string_view name) {
    for (const char *n : inhalt_namen)
        if (pf::iequals_ascii(name, n))
            return true;
    return false;
}

// Holds references to the caller's header and error text; `audio` and `video` gather over all
// stream objects seen while walking the objects.
struct Leser {
    Header &h;
    std::string &fehler;
    bool audio = false, video = false;

    // Always returns false, so callers can `return kaputt(...)` to fail and record the reason in
    // one step.
    bool kaputt(const std::string &was) {
        fehler = "ASF-Kopf beschädigt (" + was + ")";
        return false;
    }

    bool inhalt(md::ByteCursor c) {
        // All five lengths come first and all five strings after them, so the lengths must be read
        // before any string.
        std::array<std::uint16_t, 5> laengen{};
        for (auto &l : laengen) {
            auto v = c.u16le();
            if (!v)
                return kaputt("Content Description");
            l = *v;
        }
        for (std::size_t i = 0; i < 5; ++i) {
            auto w = c.bytes(laengen[i]);
            if (!w)
                return kaputt("Content Description");
            // An empty slot makes no attribute, so it is not brought back on writing unless it is
            // set again.
            if (!w->empty())
                h.attribute.push_back({inhalt_namen[i], t_string, std::string(*w), 0, 0, Ort::inhalt});
        }
        return true;
    }

    bool erweitert(md::ByteCursor c) {
        // Each read below runs only if the previous one succeeded, so one check of the last value
        // covers a record cut short anywhere.
        auto anzahl = c.u16le();
        if (!anzahl)
            return kaputt("Extended Content Description");
        for (unsigned i = 0; i < *anzahl; ++i) {
            auto nl = c.u16le();
            auto name = nl ? c.bytes(*nl) : std::nullopt;
            auto typ = name ? c.u16le() : std::nullopt;
            auto wl = typ ? c.u16le() : std::nullopt;
            auto wert = wl ? c.bytes(*wl) : std::nullopt;
            if (!wert)
                return kaputt("Extended Content Description");
            // The name is turned into UTF-8 text; the value keeps its stored bytes.
            h.attribute.push_back({wert_als_text(*name), *typ, std::string(*wert), 0, 0, Ort::erweitert});
        }
        return true;
    }

    bool metadaten(md::ByteCursor c, Ort ort) {
        auto anzahl = c.u16le();
        if (!anzahl)
            return kaputt("Metadata");
        for (unsigned i = 0; i < *anzahl; ++i) {
            // The record order differs from the extended descriptors: both lengths come before the
            // name, which holds a 32-bit value length.
            auto sprache = c.u16le();
            auto stream = sprache ? c.u16le() : std::nullopt;
            auto nl = stream ? c.u16le() : std::nullopt;
            auto typ = nl ? c.u16le() : std::nullopt;
            auto wl = typ ? c.u32le() : std::nullopt;
            auto name = wl ? c.bytes(*nl) : std::nullopt;
            auto wert = name ? c.bytes(*wl) : std::nullopt;
            if (!wert)
                return kaputt("Metadata");
            // The language index is kept only for library records; for plain metadata records that
            // field is stored as 0.
            h.attribute.push_back({wert_als_text(*name), *typ, std::string(*wert), *stream,
                                   ort == Ort::bibliothek ? *sprache : std::uint16_t{0}, ort});
        }
        return true;
    }

    // Child objects of `c` into `liste`; those that hold attributes are read into h.attribute.
    bool objekte(md::ByteCursor c, std::vector<Header::Objekt> &liste, bool in_ext) {
        // Each child needs a 16-byte GUID and a size that is at least its own 24-byte head and
        // fits in what remains of the parent. E.g. a size of 20, or 1000 with 500 bytes left,
        // marks the header as damaged.
        while (!c.at_end()) {
            auto g = c.bytes(16);
            auto groesse = g ? c.u64le() : std::nullopt;
            if (!groesse || *groesse < 24 || *groesse - 24 > c.remaining())
                return kaputt("Objektgröße");
            // Advances `c` past the whole child, so a sub-reader that stops early cannot leave the
            // walk misaligned.
            auto inhalt_ = c.take(static_cast<std::size_t>(*groesse - 24));
            std::string gs(*g);
            liste.push_back({gs, {}});
            bool ok = true;
            // Attribute objects are read into `h.attribute` and their bytes are not kept, since
            // writing rebuilds them. Content and extended objects count only at top level,
            // metadata objects only inside the extension.
            if (!in_ext && gs == g_inhalt())
                ok = inhalt(*inhalt_);
            else if (!in_ext && gs == g_erweitert())
                ok = erweitert(*inhalt_);
            else if (in_ext && gs == g_metadaten())
                ok = metadaten(*inhalt_, Ort::metadaten);
            else if (in_ext && gs == g_bibliothek())
                ok = metadaten(*inhalt_, Ort::bibliothek);
            else if (!in_ext && gs == g_ext() && !h.hat_ext) {
                // Only the first header extension is opened; a later one falls to the raw branch
                // below. Its 18-byte lead is kept for rewriting, and its data size must match the
                // bytes left exactly.
                auto vorspann = inhalt_->bytes(18);
                auto laenge = vorspann ? inhalt_->u32le() : std::nullopt;
                if (!laenge || *laenge != inhalt_->remaining())
                    return kaputt("Header Extension");
                h.hat_ext = true;
                h.ext_vorspann = std::string(*vorspann);
                ok = objekte(*inhalt_, h.ext_objekte, true);
            } else {
                // Every other object is kept byte for byte so that writing can copy it back
                // unchanged.
                liste.back().inhalt = std::string(inhalt_->all());
                if (!in_ext && gs == g_stream()) {
                    // A stream object's first 16 bytes give its type, compared with the audio and
                    // video GUIDs.
                    auto typ = inhalt_->bytes(16);
                    audio = audio || (typ && *typ == g_audio());
                    video = video || (typ && *typ == g_video());
                }
            }
            if (!ok)
                return false;
        }
        return true;
    }
};

void abgeleitete(Header &h, bool audio, bool video) {
    std::vector<Attribut> a;
    auto zahl = [&](const char *name, std::uint16_t typ, std::uint64_t n) {
        std::string w = typ == t_qword ? le64(n) : le32(n);
        a.push_back({name, typ, w, 0, 0, Ort::abgeleitet});
    };
    // Only the first file properties object is used. Fields are taken at fixed offsets: file id
    // skipped, size, creation date skipped, duration, send duration and packet count skipped,
    // preroll, flags, min and max packet size skipped, bit rate.
    for (const Header::Objekt &o : h.objekte)
        if (o.guid == g_dateieigenschaften()) {
            md::ByteCursor c(o.inhalt);
            c.skip(16);
            auto groesse = c.u64le();
            c.skip(16);
            auto dauer = c.u64le();
            c.skip(8);
            auto preroll = c.u64le();
            auto flags = c.u32le();
            c.skip(8);
            auto bitrate = c.u32le();
            // The bit rate is the last field read, so if it is missing none of the file property
            // values are added.
            if (!bitrate)
                break;
            // The playing time counts from the end of the preroll.
            std::uint64_t vorlauf = *preroll > UINT64_MAX / 10000 ? UINT64_MAX : *preroll * 10000;
            zahl("Duration", t_qword, *dauer > vorlauf ? *dauer - vorlauf : 0);
            zahl("Bitrate", t_dword, *bitrate);
            zahl("Seekable", t_bool, (*flags & 2) ? 1 : 0);
            zahl("Broadcast", t_bool, (*flags & 1) ? 1 : 0);
            zahl("FileSize", t_qword, *groesse);
            break;
        }
    // Audio and video flags are added even when no file properties object was found.
    zahl("HasAudio", t_bool, audio ? 1 : 0);
    zahl("HasVideo", t_bool, video ? 1 : 0);
    // Placed before the read attributes; `passt` skips derived entries, so the editor functions
    // never find or remove them.
    h.attribute.insert(h.attribute.begin(), a.begin(), a.end());
}

// Returns true when too long, so callers can chain it with `||` and return false with `fehler`
// naming the attribute.
bool zu_lang(std::size_t n, std::size_t max, std::string &fehler, const Attribut &a) {
    if (n <= max)
        return false;
    fehler = "Wert zu lang für sein Objekt: " + a.name;
    return true;
}

bool inhalt_bauen(const Header &h, std::string &out, std::string &fehler) {
    std::array<std::string, 5> werte;
    // Fills the five slots by name, case-insensitively; a later attribute of the same name
    // overwrites an earlier one, and missing names stay empty with length 0.
    for (const Attribut &a : h.attribute)
        if (a.ort == Ort::inhalt)
            for (std::size_t i = 0; i < 5; ++i)
                if (pf::iequals_ascii(a.name, inhalt_namen[i])) {
                    if (zu_lang(a.wert.size(), 0xFFFF, fehler, a))
                        return false;
                    werte[i] = a.wert;
                }
    // `out` is appended to, not assigned, so callers must pass it empty.
    for (const std::string &w : werte)
        out += le16(w.size());
    for (const std::string &w : werte)
        out += w;
    return true;
}

bool erweitert_bauen(const Header &h, std::string &out, std::string &fehler) {
    std::size_t anzahl = 0;
    std::string rumpf;
    for (const Attribut &a : h.attribute)
        if (a.ort == Ort::erweitert) {
            // The name with its terminator and the value must each fit a 16-bit length; the count
            // must fit 16 bits as well.
            std::string n = name_bytes(a.name);
            if (zu_lang(n.size(), 0xFFFF, fehler, a) || zu_lang(a.wert.size(), 0xFFFF, fehler, a))
                return false;
            rumpf += le16(n.size()) + n + le16(a.typ) + le16(a.wert.size()) + a.wert;
            ++anzahl;
        }
    if (anzahl > 0xFFFF) {
        fehler = "Zu viele Attribute";
        return false;
    }
    out = le16(anzahl) + rumpf;
    return true;
}

bool metadaten_bauen(const Header &h, Ort ort, std::string &out, std::string &fehler) {
    std::size_t anzahl = 0;
    std::string rumpf;
    for (const Attribut &a : h.attribute)
        if (a.ort == ort) {
            std::string n = name_bytes(a.name);
            if (zu_lang(n.size(), 0xFFFF, fehler, a) || zu_lang(a.wert.size(), 0xFFFFFFFFu, fehler, a))
                return false;
            // Same layout as the reader: language (library only), stream, name length, type,
            // 32-bit value length, name, value.
            rumpf += le16(ort == Ort::bibliothek ? a.sprache : 0) + le16(a.stream) + le16(n.size()) + le16(a.typ) +
                     le32(a.wert.size()) + n + a.wert;
            ++anzahl;
        }
    if (anzahl > 0xFFFF) {
        fehler = "Zu viele Attribute";
        return false;
    }
    out = le16(anzahl) + rumpf;
    return true;
}

bool hat(const Header &h, Ort ort) {
    return std::any_of(h.attribute.begin(), h.attribute.end(), [&](const Attribut &a) { return a.ort == ort; });
}

// Object head: GUID, then 64-bit size counting the 24-byte head itself.
void objekt(std::string &out, const std::string &g, const std::string &inhalt) {
    out += g + le64(24 + inhalt.size()) + inhalt;
}

} // namespace

std::string string_wert(std::string_view utf8) {
    return pf::utf8_to_utf16le_bytes(utf8) + std::string(2, '\0');
}

std::string wert_als_text(std::string_view w) {
    // An odd trailing byte is dropped before conversion, and trailing NULs are stripped
    // afterwards: stored bytes 41 00 00 00 give "A".
    std::string t = pf::utf16le_bytes_to_utf8(w.substr(0, w.size() & ~std::size_t{1}));
    while (!t.empty() && t.back() == '\0')
        t.pop_back();
    return t;
}

std::uint64_t wert_als_zahl(std::string_view w) {
    std::uint64_t n = 0;
    // Little-endian over at most 8 bytes, built from the last byte down: bytes 01 02 give 0x0201 =
    // 513; an empty value gives 0.
    for (std::size_t i = std::min<std::size_t>(w.size(), 8); i > 0; --i)
        n = (n << 8) | static_cast<std::uint8_t>(w[i - 1]);
    return n;
}

std::uint64_t header_groesse(std::string_view erste30) {
    md::ByteCursor c(erste30);
    if (!c.match(g_header()))
        return 0;
    auto g = c.u64le();
    // A size below 30, the header's own fixed part, is treated as not a header.
    return g && *g >= 30 ? *g : 0;
}

bool header_lesen(std::string_view daten, std::uint64_t dateigroesse, Header &h, std::string &fehler) {
    // Reset first so a failed read leaves no attributes from an earlier header.
    h = Header{};
    Leser l{h, fehler};
    std::uint64_t groesse = header_groesse(daten);
    if (groesse == 0) {
        fehler = "kein ASF-Kopf";
        return false;
    }
    // The whole header must lie in `daten`, within the file, and under `max_header` before
    // anything is parsed.
    if (groesse > daten.size() || groesse > dateigroesse || groesse > max_header)
        return l.kaputt("Objektgröße");
    h.groesse = groesse;
    // Children start after GUID (16), size (8), count (4) and two reserved bytes; the stored count
    // is not used, since objects are walked by size.
    md::ByteCursor c(daten.substr(30, static_cast<std::size_t>(groesse) - 30));
    if (!l.objekte(c, h.objekte, false))
        return false;
    abgeleitete(h, l.audio, l.video);
    return true;
}

bool header_schreiben(const Header &h, std::uint64_t datenteil, std::string &out, std::string &fehler) {
    // Size and count are placeholders patched at offsets 16 and 24 once every object is written;
    // the two reserved bytes are fixed.
    out = g_header() + le64(0) + le32(0) + std::string("\x01\x02", 2);
    std::size_t anzahl = 0, dateigroesse_bei = 0;
    bool inhalt_da = false, erweitert_da = false, ext_da = false;
    // Rebuilds the extension's content: kept children in order, the first metadata and library
    // objects rebuilt from attributes, and those objects appended when missing but needed. A lead
    // that is not 18 bytes is replaced by the reserved GUID and field.
    auto ext_bauen = [&](std::string &inhalt) {
        std::string innen;
        bool md_da = false, bib_da = false;
        for (const Header::Objekt &o : h.ext_objekte) {
            std::string s = o.inhalt;
            // All attributes of a kind go into its first object; a second one would repeat them.
            if (o.guid == g_metadaten()) {
                if (md_da)
                    continue;
                md_da = true;
                if (!metadaten_bauen(h, Ort::metadaten, s, fehler))
                    return false;
            } else if (o.guid == g_bibliothek()) {
                if (bib_da)
                    continue;
                bib_da = true;
                if (!metadaten_bauen(h, Ort::bibliothek, s, fehler))
                    return false;
            }
            objekt(innen, o.guid, s);
        }
        std::string s;
        if (!md_da && hat(h, Ort::metadaten)) {
            if (!metadaten_bauen(h, Ort::metadaten, s, fehler))
                return false;
            objekt(innen, g_metadaten(), s);
        }
        if (!bib_da && hat(h, Ort::bibliothek)) {
            if (!metadaten_bauen(h, Ort::bibliothek, s, fehler))
                return false;
            objekt(innen, g_bibliothek(), s);
        }
        std::string vorspann = h.ext_vorspann.size() == 18 ? h.ext_vorspann : g_ext_reserviert() + le16(6);
        inhalt = vorspann + le32(innen.size()) + innen;
        return true;
    };
    for (const Header::Objekt &o : h.objekte) {
        std::string s = o.inhalt;
        if (o.guid == g_inhalt()) {
            if (inhalt_da)
                continue; // a second one would be read after the first: one is written
            inhalt_da = true;
            // `inhalt_bauen` appends, so the copied raw bytes must be dropped first.
            s.clear();
            if (!inhalt_bauen(h, s, fehler))
                return false;
        } else if (o.guid == g_erweitert()) {
            if (erweitert_da)
                continue;
            erweitert_da = true;
            if (!erweitert_bauen(h, s, fehler))
                return false;
        } else if (o.guid == g_ext() && !ext_da) {
            ext_da = true;
            if (!ext_bauen(s))
                return false;
        } else if (o.guid == g_dateieigenschaften() && s.size() >= 24 && dateigroesse_bei == 0)
            dateigroesse_bei = out.size() + 24 + 16;
        objekt(out, o.guid, s);
        ++anzahl;
    }
    std::string s;
    // An attribute kind with no object in the file gets a new object appended after the kept ones,
    // counted in `anzahl`.
    if (!inhalt_da && hat(h, Ort::inhalt)) {
        if (!inhalt_bauen(h, s, fehler))
            return false;
        objekt(out, g_inhalt(), s);
        ++anzahl;
    }
    if (!erweitert_da && hat(h, Ort::erweitert)) {
        if (!erweitert_bauen(h, s, fehler))
            return false;
        objekt(out, g_erweitert(), s);
        ++anzahl;
    }
    if (!ext_da && (hat(h, Ort::metadaten) || hat(h, Ort::bibliothek))) {
        if (!ext_bauen(s))
            return false;
        objekt(out, g_ext(), s);
        ++anzahl;
    }
    // Patched last, once `out` holds every object. The file size is then header length plus the
    // unchanged data part.
    out.replace(16, 8, le64(out.size()));
    out.replace(24, 4, le32(anzahl));
    if (dateigroesse_bei)
        out.replace(dateigroesse_bei, 8, le64(out.size() + datenteil));
    return true;
}

namespace {

// Matches only the file's own attributes (stream 0), never derived ones, by name without regard to
// case.
bool passt(const Attribut &a, std::string_view name) {
    return a.ort != Ort::abgeleitet && a.stream == 0 && pf::iequals_ascii(a.name, name);
}

} // namespace

Attribut *finden(Header &h, std::string_view name) {
    for (Attribut &a : h.attribute)
        if (passt(a, name))
            return &a;
    return nullptr;
}

bool setzen(Header &h, std::string_view name, std::uint16_t typ, std::string wert) {
    Ort ort;
    Attribut *a = finden(h, name);
    // A content description slot holds only strings, so another type for a name found there is
    // refused.
    if (a && a->ort == Ort::inhalt && typ != t_string)
        return false;
    if (a)
        ort = a->ort;
    else if (ist_inhalt_name(name))
        ort = typ == t_string ? Ort::inhalt : Ort::erweitert;
    else
        ort = Ort::erweitert;
    // A value over 0xFFFF bytes does not fit a 16-bit length, so it moves to the library with its
    // 32-bit length; in the content description it is refused.
    if (wert.size() > 0xFFFF && ort != Ort::bibliothek) {
        if (ort == Ort::inhalt)
            return false;
        ort = Ort::bibliothek;
    }
    // The first of the name takes the value where it is, further ones of the name go (several writers store a
    // name twice, in the content description and again in the extended one): every reader then sees the
    // value just written.
    std::size_t i = a ? static_cast<std::size_t>(a - h.attribute.data()) : h.attribute.size();
    Attribut neu{a ? a->name : std::string(name), typ, std::move(wert), 0, a ? a->sprache : std::uint16_t{0}, ort};
    loeschen(h, name);
    i = std::min(i, h.attribute.size());
    h.attribute.insert(h.attribute.begin() + static_cast<std::ptrdiff_t>(i), std::move(neu));
    return true;
}

void loeschen(Header &h, std::string_view name) {
    // Every value of the name goes: otherwise an earlier one would show again.
    std::erase_if(h.attribute, [&](const Attribut &a) { return passt(a, name); });
}

} // namespace kk::tags::asf
