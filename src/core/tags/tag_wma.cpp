/*
 * Reads and rewrites the named attributes of an ASF header for the tag editor. header_holen reads
 * the whole header object through a read callback, so the same code serves an open file and the
 * rewrite's source; asf::header_lesen parses it. attribute_auswerten maps attributes onto fields
 * through `tabelle` plus special cases for rating and track, and everything else becomes a raw
 * frame. On save, attribute_setzen edits the parsed header and header_schreiben serialises it. The
 * new header is followed by the unchanged data part, and the result is checked by reading it back
 * before the rewrite is completed.
 */
#include "tags/tag_wma.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "media/byte_cursor.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::tags {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

// 64 MiB (64 × 2^20 bytes). A header declaring more is refused before any buffer of that size is
// allocated.
constexpr std::uint64_t max_header = 64u << 20;

// String attributes and their fields, in the order a save writes them. The first name is the one written.
struct Zeile {
    const char *name;
    const char *auch; // read as well
    std::string RAdvancedTags::*feld;
};
const Zeile tabelle[] = {
    {"Author", nullptr, &RAdvancedTags::Artist},        {"Title", nullptr, &RAdvancedTags::Title},
    {"WM/Genre", nullptr, &RAdvancedTags::genre},       {"Copyright", "WM/Publisher", &RAdvancedTags::copyright},
    {"WM/Composer", nullptr, &RAdvancedTags::composer}, {"Description", nullptr, &RAdvancedTags::comment},
    {"WM/AuthorURL", nullptr, &RAdvancedTags::url},     {"WM/BeatsPerMinute", "WM/BPM", &RAdvancedTags::bpm},
    {"WM/EncodedBy", nullptr, &RAdvancedTags::encoder}, {"WM/OriginalArtist", nullptr, &RAdvancedTags::orgartist},
    {"WM/AlbumTitle", nullptr, &RAdvancedTags::Album},  {"WM/Year", nullptr, &RAdvancedTags::Year},
};
constexpr const char *rating_name = "Rating";
constexpr const char *track_name = "WM/TrackNumber";
constexpr const char *skala_name = "WM/SharedUserRating";
// Indexed by the rating 1 to 5. Reading matches only these exact values, e.g. 50 gives rating 3
// and 60 gives nothing. Index 0 is never used by either direction.
constexpr std::uint32_t skala[] = {0, 1, 25, 50, 75, 99};

std::string fehlertext_oeffnen(const std::string &filename) {
    return filename + " konnte nicht geöffnet werden!";
}

// Four bytes, least significant first, as the dword value of an attribute. Example: 25 gives 19 00
// 00 00.
std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// "HOERFIX¡<rating>¡<groups>", counted in characters.
bool eigenes_rating(const std::string &text, RAdvancedTags &t) {
    // In UTF-16 the one-character separator occupies a single position, so "HOERFIX" is 0 to 6,
    // the separator 7, the rating digit 8, the second separator 9 and the groups start at 10.
    std::u16string s = pf::utf8_to_utf16(text);
    // At least 9 units are needed so that s[8] exists. Any other text is not the program's own
    // form, and the caller then keeps it as a raw frame.
    if (s.size() < 9 || s.compare(0, 7, u"HOERFIX") != 0)
        return false;
    // Only one digit is read. A non-digit at position 8 leaves v_rating unchanged and still counts
    // as the own form. Example: "HOERFIX¡3¡Rock/Pop" gives rating 3 and groups "Rock/Pop".
    if (s[8] >= u'0' && s[8] <= u'9')
        t.v_rating = s[8] - u'0';
    t.v_groups = s.size() > 10 ? pf::utf16_to_utf8(s.substr(10)) : std::string();
    return true;
}

// The header of an open file: its size from the first 30 bytes, then the whole object.
bool header_holen(const std::function<long long(void *, std::size_t, std::uint64_t)> &lesen, std::uint64_t dateigroesse,
                  asf::Header &h, std::string &fehler) {
    char erste[30];
    if (lesen(erste, 30, 0) != 30) {
        fehler = "kein ASF-Kopf";
        return false;
    }
    // Yields 0 when the first 30 bytes are not an ASF header object, and otherwise the header
    // object's declared total size.
    std::uint64_t groesse = asf::header_groesse(std::string_view(erste, 30));
    // A size beyond the file or beyond max_header is reported as damaged, not as a missing header.
    if (groesse == 0 || groesse > dateigroesse || groesse > max_header) {
        fehler = groesse == 0 ? "kein ASF-Kopf" : "ASF-Kopf beschädigt (Objektgröße)";
        return false;
    }
    // The whole object is read again from offset 0, so the parser gets the first 30 bytes as well.
    std::string daten(static_cast<std::size_t>(groesse), '\0');
    if (lesen(daten.data(), daten.size(), 0) != static_cast<long long>(daten.size())) {
        fehler = pf::error_text(EIO);
        return false;
    }
    return asf::header_lesen(daten, dateigroesse, h, fehler);
}

} // namespace

// Names are compared upper-cased, so "Duration" and "DURATION" get the same formatting.
std::string TAdvancedWMA::wert_text(const asf::Attribut &a) {
    std::string name = pf::ascii_upper(a.name);
    char buf[64];
    std::uint64_t n = asf::wert_als_zahl(a.wert);
    switch (a.typ) {
    case asf::t_string:
        return asf::wert_als_text(a.wert);
    case asf::t_bool:
        return n ? "Ja" : "Nein";
    case asf::t_dword:
        n &= 0xFFFFFFFFu;
        if (name == "BITRATE") {
            // Bits per second divided by 1024, e.g. 131072 gives " 128 kBit" (%3.0f pads to three
            // characters).
            std::snprintf(buf, sizeof buf, "%3.0f kBit", static_cast<double>(n) / 1024);
            return buf;
        }
        return std::to_string(n);
    case asf::t_qword:
        if (name == "FILESIZE") {
            return platform::dezimal(static_cast<double>(n) / 1048576, 2, 3) + " MB";
        }
        if (name == "DURATION") {
            // The value counts units of 100 ns, so division by 10,000,000 gives seconds. Example:
            // 1,850,000,000 gives 185 s and "3:05", and 3725 s gives "1:02:05".
            std::uint64_t s = n / 10000000;
            if (s < 3600)
                std::snprintf(buf, sizeof buf, "%d:%2.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
            else
                std::snprintf(buf, sizeof buf, "%llu:%2.2d:%2.2d", static_cast<unsigned long long>(s / 3600),
                              static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
            return buf;
        }
        return std::to_string(n);
    case asf::t_word:
        return std::to_string(n & 0xFFFF);
    default: // bytes and GUIDs have no text
        return {};
    }
}

void TAdvancedWMA::attribute_auswerten(TAdvancedDatahandler &dh, const asf::Header &h) {
    RAdvancedTags &t = dh.fTags;
    // Every attribute of every header object is visited in the parser's order, so a later
    // attribute of the same name overwrites an earlier field value.
    for (const asf::Attribut &a : h.attribute) {
        if (a.name.empty() || a.wert.empty())
            continue;
        std::string name = pf::ascii_upper(a.name);
        std::string text = wert_text(a);
        bool gesetzt = false;
        if (a.typ == asf::t_string) {
            // The loop does not stop at a match: a field whose two names both occur gets the value
            // of whichever comes later.
            for (const Zeile &z : tabelle)
                if (pf::iequals_ascii(name, z.name) || (z.auch && pf::iequals_ascii(name, z.auch))) {
                    t.*z.feld = text;
                    gesetzt = true;
                }
            // The result of the own-form check replaces `gesetzt`, so a Rating text in another
            // form becomes a raw frame.
            if (name == "RATING")
                gesetzt = eigenes_rating(text, t);
            // Many taggers store the track number as a string.
            if (name == "WM/TRACKNUMBER") {
                t.Track = text;
                gesetzt = true;
            }
        } else if (a.typ == asf::t_dword && name == "WM/TRACKNUMBER") {
            t.Track = text;
            gesetzt = true;
        } else if (a.typ == asf::t_dword && name == "WM/SHAREDUSERRATING") {
            // Only the five exact scale values set a rating; any other number leaves the attribute
            // as a raw frame.
            for (int r = 1; r <= 5; ++r)
                if ((asf::wert_als_zahl(a.wert) & 0xFFFFFFFFu) == skala[r]) {
                    t.v_rating = r;
                    gesetzt = true;
                }
        }
        // The raw frame keeps the upper-cased name, the display text and the value's length in
        // bytes.
        if (!gesetzt) {
            RAdvancedRawTag raw;
            raw.frametype = RTagtyp::tt_wma;
            raw.framename = name;
            raw.framewertString = text;
            raw.DebugFrameLen = static_cast<std::int32_t>(a.wert.size());
            dh.fMoreTags.push_back(std::move(raw));
        }
    }
}

bool TAdvancedWMA::loadfromfile_wma(const std::string &filename, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    // lesen_vorbereiten resets the handler for a read of this tag type; the overload called below
    // does the same again.
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_wma verabeitung)";
    auto f = md::BoundedFile::open(filename);
    if (!f) {
        dh.fError = fehlertext_oeffnen(filename) + suffix;
        return false;
    }
    return loadfromfile_wma(filename, *f, tagtyp_);
}

bool TAdvancedWMA::loadfromfile_wma(const std::string &filename, const md::BoundedFile &f, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_wma verabeitung)";
    asf::Header h;
    std::string fehler;
    // The callback reads `n` bytes at offset `o` of the open file and returns the count read,
    // which header_holen compares with what it asked for.
    if (!header_holen([&](void *p, std::size_t n, std::uint64_t o) { return f.read_into(o, p, n); }, f.size(), h,
                      fehler)) {
        dh.fError = fehlertext_oeffnen(filename) + suffix;
        return false;
    }
    // The tag counts as present as soon as the header parses, even when it holds no attribute.
    dh.ftagpresent = true;
    attribute_auswerten(dh, h);
    return true;
}

bool TAdvancedWMA::attribute_setzen(const TAdvancedDatahandler &dh, asf::Header &h) {
    const RAdvancedTags &t = dh.fTags;
    // An empty value removes the attribute instead of writing an empty string. Removal itself
    // cannot fail here.
    auto text = [&](const char *name, const std::string &wert) {
        if (wert.empty()) {
            asf::loeschen(h, name);
            return true;
        }
        return asf::setzen(h, name, asf::t_string, asf::string_wert(wert));
    };
    // Rows are written in table order, and the first one that cannot be set stops the rest.
    for (const Zeile &z : tabelle)
        if (!text(z.name, t.*z.feld))
            return false;
    // The own-form rating text is always non-empty, so it is always written. Example: rating 0 and
    // no groups give "HOERFIX¡0¡".
    if (!text(rating_name, "HOERFIX\xC2\xA1" + std::to_string(t.v_rating) + "\xC2\xA1" + t.v_groups))
        return false;
    if (t.Track.empty())
        asf::loeschen(h, track_name);
    else if (t.Track.find_first_not_of("0123456789") == std::string::npos && t.Track.size() <= 9) {
        std::uint32_t n = static_cast<std::uint32_t>(std::stoul(t.Track));
        // Track "0" removes the attribute rather than storing a zero.
        if (n == 0)
            asf::loeschen(h, track_name);
        else if (!asf::setzen(h, track_name, asf::t_dword, le32(n)))
            return false;
    }
    // Ratings outside 1 to 5 remove the shared rating, while the own-form text above still carries
    // the value.
    if (t.v_rating >= 1 && t.v_rating <= 5) {
        if (!asf::setzen(h, skala_name, asf::t_dword, le32(skala[t.v_rating])))
            return false;
    } else
        asf::loeschen(h, skala_name);
    return true;
}

bool TAdvancedWMA::savetofile_wma(const std::string &filename, bool /*keintag*/) {
    TAdvancedDatahandler &dh = dh_;
    dh.fError.clear();
    const std::string suffix = " (savetofile_wma verabeitung)";
    SichereNeuschreibung rw(dh.dateiops(), dh.fHardlinks);
    // The rewrite works on a temporary file; the original stays untouched until abschliessen.
    if (!rw.beginnen(filename, TAdvancedDatahandler::FIO_createtmpfilename)) {
        // When the file has further names, the rewrite's own error text is shown instead of the
        // generic open message.
        dh.fError = (rw.weitere_namen() ? rw.fehler() : fehlertext_oeffnen(filename)) + suffix;
        return false;
    }
    asf::Header h;
    std::string fehler;
    if (!header_holen([&](void *p, std::size_t n, std::uint64_t o) { return rw.quelle_lesen(p, n, o); },
                      rw.quellgroesse(), h, fehler)) {
        dh.fError = fehlertext_oeffnen(filename) + suffix;
        return false;
    }
    // A change that cannot be made stops the others; those made before it are written all the same.
    bool bearbeitet = attribute_setzen(dh, h);
    // Everything after the old header is the data part. Its length is passed to the header writer,
    // and it is later compared against the copy.
    const std::uint64_t datenteil = rw.quellgroesse() - h.groesse;
    std::string kopf;
    if (!asf::header_schreiben(h, datenteil, kopf, fehler)) {
        dh.fError = fehler + suffix;
        return false;
    }
    // The new header is appended first, then the source is copied from the end of the old header.
    if (!rw.anfuegen(kopf.data(), kopf.size()) ||
        !dh.FIO_copyfiledata(rw, "CopyAudioData", nullptr, static_cast<long long>(h.groesse), 0)) {
        dh.fError = rw.fehler() + suffix;
        return false;
    }
    // The callback checks the finished temporary file. Returning false with `warum` makes
    // abschliessen fail instead of replacing the original.
    bool ok = rw.abschliessen([&](const std::string &tmp, std::string &warum) {
        // The new header must read back with exactly the attributes meant, and the data part unchanged.
        std::string was;
        std::string zurueck;
        asf::Header neu;
        std::string f2;
        // The header bytes must read back identical and parse against the new file size (new
        // header plus unchanged data part).
        if (!rw.tmp_lesen(zurueck, 0, kopf.size()) || zurueck != kopf ||
            !asf::header_lesen(zurueck, kopf.size() + datenteil, neu, f2))
            was = "Header";
        else {
            // Attributes are compared separately for each header object, so an attribute that
            // moved to another object counts as a difference.
            for (auto ort : {asf::Ort::inhalt, asf::Ort::erweitert, asf::Ort::metadaten, asf::Ort::bibliothek}) {
                std::vector<asf::Attribut> a, b;
                for (const auto &x : h.attribute)
                    if (x.ort == ort)
                        a.push_back(x);
                for (const auto &x : neu.attribute)
                    if (x.ort == ort)
                        b.push_back(x);
                // The content description has a fixed order of its own.
                if (ort == asf::Ort::inhalt) {
                    auto nach_name = [](const asf::Attribut &x, const asf::Attribut &y) {
                        return pf::ascii_upper(x.name) < pf::ascii_upper(y.name);
                    };
                    std::sort(a.begin(), a.end(), nach_name);
                    std::sort(b.begin(), b.end(), nach_name);
                }
                if (a != b)
                    was = "Attribute";
            }
        }
        // The copied range of the temporary file, starting at the new header's end, must equal the
        // source's range starting at the old header's end.
        if (was.empty() && !rw.bereich_gleich(kopf.size(), h.groesse, datenteil))
            was = "Daten";
        if (!was.empty()) {
            warum = tmp + ": Die neue Datei liest sich nicht wie geschrieben (" + was + ")";
            return false;
        }
        return true;
    });
    if (!ok) {
        dh.fError = rw.fehler() + suffix;
        return false;
    }
    // The file has been rewritten with the edits that did succeed, but the call still reports
    // failure.
    if (!bearbeitet) {
        dh.fError = std::string("Bearbeiten fehlgeschlagen") + suffix;
        return false;
    }
    return true;
}

} // namespace kk::tags
