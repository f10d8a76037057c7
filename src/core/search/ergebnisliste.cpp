/*
 * Runs the result list of a search: a three-column grid whose column 0 holds the display text
 * (optionally marked) and whose column 2 holds a row number into the index grid `db_`, which
 * supplies the path (column 1), record info and a subfield text (column 3). `referenz` turns a
 * result row into that index row, and `lesedaten`, the row read, write and delete calls, sorting
 * and the total length all go through it, warning through `dialogs_` on failure. The `detail`
 * helpers parse integers, fold text to upper case, search with a skip table and compare UTF-8 in
 * UTF-16 order. Sorting builds one key per row, sorts row numbers along with the keys and reorders
 * the grid once.
 */
#include "search/ergebnisliste.h"

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "app/debug_log.h"
#include "db/subfields.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/text_util.h"
#include "ui/dialogs.h"

namespace kk::search {

namespace pf = kk::platform;
using detail::auffuellen;

namespace detail {

// Accepts surrounding blanks, an optional sign, then "$" or "0x"/"0X" for hex, else decimal;
// example "-$1F" gives 31, negated to -31. False on empty text, other characters or a magnitude
// above INT64_MAX, and `wert` is then left unchanged.
bool ganzzahl(std::string_view s, std::int64_t &wert) {
    s = pf::trim(s);
    if (s.empty())
        return false;
    bool negativ = false;
    std::size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negativ = s[0] == '-';
        ++i;
    }
    int basis = 10;
    if (i < s.size() && s[i] == '$') {
        basis = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        basis = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "+" or "0x", is rejected.
    if (i >= s.size())
        return false;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (basis == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (basis == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * static_cast<std::uint64_t>(basis) + static_cast<std::uint64_t>(d);
        if (v > static_cast<std::uint64_t>(INT64_MAX))
            return false;
    }
    wert = negativ ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

// Anything `ganzzahl` rejects, such as "" or "abc", becomes 0.
std::int64_t ganzzahl_oder_0(std::string_view s) {
    std::int64_t v = 0;
    return ganzzahl(s, v) ? v : 0;
}

// Appends `s` to `out` with ASCII a–z upper-cased and ä ö ü (C3 A4, C3 B6, C3 BC) turned into Ä Ö
// Ü (C3 84, C3 96, C3 9C); every other byte is copied. `out` grows once, then is written in place.
void falten_anhaengen(std::string &out, std::string_view s) {
    const std::size_t basis = out.size();
    const std::size_t n = s.size();
    out.resize(basis + n);
    char *p = out.data() + basis;
    const char *q = s.data();
    constexpr std::uint64_t eins = 0x0101010101010101ULL, hoch = 0x8080808080808080ULL;
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, q + i, 8);
            // Eight bytes at once: ASCII "a" to "z" lose the bit 0x20 (bytes from 0x80 on are left alone).
            const std::uint64_t h7 = w & ~hoch;
            // With bit 7 cleared, adding 0x1F sets bit 7 exactly when a byte is at least "a", and
            // adding 0x05 sets it when the byte is above "z"; no byte exceeds 0x7F, so no carry
            // crosses bytes. Example "q" (0x71): 0x90 has bit 7, 0x76 does not, so 0x80 is kept,
            // shifted to 0x20 and XORed into 0x51, "Q".
            const std::uint64_t klein = (h7 + (0x80 - 'a') * eins) & ~(h7 + (0x80 - 'z' - 1) * eins) & ~w & hoch;
            const std::uint64_t f = w ^ (klein >> 2);
            std::memcpy(p + i, &f, 8);
            // All eight bytes are ASCII, so the block is finished.
            if ((w & hoch) == 0) {
                i += 8;
                continue;
            }
            // The byte after each C3 lead keeps its value, except that ä ö ü become Ä Ö Ü.
            const std::size_t ende = i + 8;
            // The block was already copied with its non-ASCII bytes unchanged; only the byte after
            // each C3 is rewritten.
            std::size_t j = i;
            while (j < ende) {
                // A C3 as the last byte of `s` has no following byte and stays as copied.
                if (q[j] == '\xC3' && j + 1 < n) {
                    char folge = q[j + 1];
                    if (folge == '\xA4' || folge == '\xB6' || folge == '\xBC')
                        folge = static_cast<char>(static_cast<unsigned char>(folge) - 0x20);
                    p[j + 1] = folge;
                    j += 2;
                } else {
                    ++j;
                }
            }
            // A C3 at the block's last byte makes `j` one past the block, so the next eight-byte
            // copy starts after the rewritten byte and cannot overwrite it.
            i = j;
            continue;
        }
        // Fewer than eight bytes remain: one byte at a time with the same rules.
        const char c = q[i];
        if (c >= 'a' && c <= 'z') {
            p[i] = static_cast<char>(c - 32);
        } else if (c == '\xC3' && i + 1 < n) {
            p[i] = c;
            char f = q[i + 1];
            if (f == '\xA4' || f == '\xB6' || f == '\xBC')
                f = static_cast<char>(static_cast<unsigned char>(f) - 0x20);
            p[i + 1] = f;
            // Steps over the following byte already written.
            ++i;
        } else {
            p[i] = c;
        }
        ++i;
    }
}

// Builds a Horspool shift table: every byte shifts by the needle length, capped at 255 to fit a
// byte, and each needle byte except the last shifts by its distance from the needle's end. Example
// "abcab": a 1, b 3, c 2. The cap only shortens shifts, so no match is skipped.
Suchnadel::Suchnadel(std::string text) : text_(std::move(text)) {
    const std::size_t m = text_.size();
    for (auto &s : sprung_)
        s = static_cast<std::uint8_t>(std::min<std::size_t>(m, 255));
    for (std::size_t i = 0; i + 1 < m; ++i)
        sprung_[static_cast<unsigned char>(text_[i])] =
            static_cast<std::uint8_t>(std::min<std::size_t>(m - 1 - i, 255));
}

// Returns the first offset of the needle in `h` or npos; an empty needle matches at 0.
std::size_t Suchnadel::finden(std::string_view h) const {
    const std::size_t m = text_.size();
    if (m == 0)
        return 0;
    if (m > h.size())
        return std::string_view::npos;
    const char *t = text_.data();
    if (m == 1) {
        const void *p = std::memchr(h.data(), t[0], h.size());
        return p ? static_cast<std::size_t>(static_cast<const char *>(p) - h.data()) : std::string_view::npos;
    }
    const char letzt = t[m - 1];
    // Each window is tested by its last byte first, then the rest by memcmp, and moves by the
    // table entry of its last byte. Example "abcab" in "xxabcab": at 0 the last byte "c" shifts by
    // 2; at 2 the window matches, giving 2.
    for (std::size_t i = 0; i + m <= h.size();) {
        const char c = h[i + m - 1];
        if (c == letzt && std::memcmp(h.data() + i, t, m - 1) == 0)
            return i;
        i += sprung_[static_cast<unsigned char>(c)];
    }
    return std::string_view::npos;
}

// Byte order of UTF-8 matches code-point order, but UTF-16 puts four-byte characters (surrogate
// pairs) below U+E000..U+FFFF, so at the first differing byte a lead of F0 or more sorts before a
// lead of EE or EF.
int utf16_vergleich(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        // A four-byte character is a surrogate pair in UTF-16, below U+E000..U+FFFF (lead bytes EE, EF).
        if (x >= 0xF0 && (y == 0xEE || y == 0xEF))
            return -1;
        if (y >= 0xF0 && (x == 0xEE || x == 0xEF))
            return 1;
        return x < y ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Left-pads with "0" to `breite` UTF-16 units so numbers compare right as text: "7" with width 3
// gives "007"; longer texts are unchanged.
std::string auffuellen(std::string s, std::size_t breite) {
    const std::size_t laenge = pf::utf16_length(s);
    if (laenge < breite)
        s.insert(0, breite - laenge, '0');
    return s;
}

// Replaces every non-overlapping occurrence of `from`, scanning left to right.
std::string ersetzen(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0, p;
    while ((p = s.find(from, start)) != std::string_view::npos) {
        out.append(s.substr(start, p - start));
        out.append(to);
        start = p + from.size();
    }
    out.append(s.substr(start));
    return out;
}

} // namespace detail

namespace {

// Indexed by sort kind minus 1; kinds 1 to 16 match the cases of `sortierschluessel`.
const char *const sortiernamen[sortierarten] = {
    "nach Name",    "nach Albenname", "nach Länge",        "nach Samplingrate", "nach Bitrate", "nach Verzeichnis",
    "nach Wertung", "nach Gruppe",    "nach Datum",        "nach Track Nr.",    "nach Genre",   "nach Dateityp",
    "nach BPM",     "nach Jahr",      "nach zl. gespielt", "nach Abspielzähler"};

// Keeps only the digits, so "44100 Hz" becomes "44100" before zero-padding.
std::string nur_ziffern(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9')
            out.push_back(c);
    return out;
}

} // namespace

// Kinds outside 1..`sortierarten`, such as 0 for shuffling, give an empty name.
const char *sortiername(int art) {
    return art >= 1 && art <= sortierarten ? sortiernamen[art - 1] : "";
}

bool ist_markiert(std::string_view spalte0) {
    return spalte0.starts_with(markiert_zeichen);
}

// Drops the first two bytes when the text starts with the mark or the unmarked field; other text
// is returned as is.
std::string anzeigetext(std::string_view spalte0) {
    if (ist_markiert(spalte0))
        return std::string(spalte0.substr(2));
    if (spalte0.starts_with(unmarkiert_feld))
        return std::string(spalte0.substr(2));
    return std::string(spalte0);
}

// A row is a hit when it lies in the grid and its column 0 is not blank; otherwise the user is
// told.
bool TErgebnisliste::treffer_pruefen(std::int64_t zeile) {
    if (zeile < 0 || zeile >= grid_.rowcount() || pf::trim(grid_.cell_view(0, zeile)).empty()) {
        dialogs_.information(text_keine_suche);
        return false;
    }
    return true;
}

// Starts as one empty row, the form of an empty list that `trefferzahl` counts as 0, with no
// highlight.
TErgebnisliste::TErgebnisliste(db::TDbDynGrid &db, TIndexanpassung &anpassung, ui::Dialogs &dialogs,
                               ui::Display &display)
    : db_(db), anpassung_(anpassung), dialogs_(dialogs), display_(display), grid_("main_ergebnisgrid", dialogs) {
    grid_.setcolcount(3);
    grid_.setinvisiblecols(1);
    grid_.setrowcount(1);
    grid_.sethighlightrow(-1);
}

void TErgebnisliste::leeren() {
    grid_.clearlikestringgrid();
}

std::int64_t TErgebnisliste::trefferzahl() const {
    const std::int64_t n = grid_.rowcount();
    // A single blank row is the empty list.
    if (n == 1 && pf::trim(grid_.getcell(0, 0)).empty())
        return 0;
    return n;
}

std::string TErgebnisliste::count_label() const {
    const std::int64_t n = grid_.rowcount();
    if (n >= 2)
        return std::to_string(n) + " Dat.";
    if (n == 1)
        return pf::trim(grid_.getcell(0, 0)).empty() ? "0 Dat." : "1 Dat.";
    return "";
}

// Parses column 2 of the result row into `r`; each failure warns with the caller's name `wer`. The
// range of `r` in the index is left to the caller.
bool TErgebnisliste::referenz(std::int64_t zeile, const char *wer, std::int64_t &r) {
    const std::string prefix = std::string("Interner Fehler: ") + wer + " ";
    if (zeile < 0 || zeile >= grid_.rowcount()) {
        dialogs_.warning(prefix + "maingridrow außerhalb Bereich!");
        return false;
    }
    const std::string ref = grid_.getcell(2, zeile);
    if (ref.empty()) {
        dialogs_.warning(prefix + "ref feld von maingridrow leer!");
        return false;
    }
    if (!detail::ganzzahl(ref, r)) {
        dialogs_.warning(prefix + "ref feld von maingridrow ungültig!");
        return false;
    }
    return true;
}

// The path comes from index column 1; the adjustment uses the record's name from `db_getrecinf`
// and is used only when `doindexanpassung` reports true.
std::string TErgebnisliste::angepasster_pfad(std::int64_t indexzeile) {
    std::string pfad = db_.getcell(1, indexzeile);
    std::string dname;
    std::int64_t rec = -1;
    db_.db_getrecinf(indexzeile, dname, rec);
    std::string angepasst = pfad;
    if (anpassung_.doindexanpassung(angepasst, dname))
        return angepasst;
    return pfad;
}

// The same checks as `lesedaten` mode 0 but silent: any failure gives nullopt.
std::optional<std::string> TErgebnisliste::pfad_ohne_meldung(std::int64_t zeile) {
    std::int64_t r = -1;
    if (zeile < 0 || zeile >= grid_.rowcount() || !detail::ganzzahl(grid_.getcell(2, zeile), r) || r < 0 ||
        r >= db_.rowcount() || db_.colcount() <= 3)
        return std::nullopt;
    return angepasster_pfad(r);
}

// Mode 0 gives the adjusted path, 1 the record's name, 2 index column 3 (the text `getsubfield`
// splits), 3 the record number as text.
std::string TErgebnisliste::lesedaten(int modus, std::int64_t zeile) {
    std::int64_t r = -1;
    if (!referenz(zeile, "lesedaten()", r))
        return {};
    auto ladefehler = [this] {
        dialogs_.warning("Interner Fehler: lesedaten() Fehler beim laden der Daten");
        return std::string();
    };
    if (r < 0 || r >= db_.rowcount() || db_.colcount() <= 3)
        return ladefehler();
    switch (modus) {
    case 0:
        return angepasster_pfad(r);
    case 1:
    case 3: {
        std::string dname;
        std::int64_t rec = -1;
        // A failed record lookup is an error only for mode 3; mode 1 then returns `dname` as the
        // call left it.
        if (!db_.db_getrecinf(r, dname, rec) && modus == 3)
            return ladefehler();
        return modus == 1 ? dname : std::to_string(rec);
    }
    case 2:
        return db_.getcell(3, r);
    default:
        dialogs_.warning("Interner Fehler: lesedaten() ungültige Spaltennummer übergeben");
        return {};
    }
}

bool TErgebnisliste::lesedaten_row(std::int64_t zeile, db::dbrowdata &daten) {
    std::int64_t r = -1;
    if (!referenz(zeile, "lesedaten()", r))
        return false;
    if (r < 0 || !db_.db_getrow(r, daten)) {
        dialogs_.warning("Interner Fehler: lesedaten() Fehler beim laden der Daten");
        return false;
    }
    return true;
}

bool TErgebnisliste::scheibedaten_row(std::int64_t zeile, const db::dbrowdata &daten) {
    std::int64_t r = -1;
    if (!referenz(zeile, "scheibedaten_row()", r))
        return false;
    if (r < 0 || !db_.db_updaterow(r, daten)) {
        dialogs_.warning("Interner Fehler: scheibedaten_row() Fehler bei db_updaterow");
        return false;
    }
    return true;
}

bool TErgebnisliste::loeschedaten_row(std::int64_t zeile) {
    std::int64_t r = -1;
    if (!referenz(zeile, "scheibedaten_row()", r))
        return false;
    if (r < 0 || !db_.db_delrow(r)) {
        dialogs_.warning("Interner Fehler: loeschedaten_row() Fehler bei db_delrow");
        return false;
    }
    return true;
}

// Works on the rows between `r1` and `r2` in either order, doing nothing when either is out of
// range. Blank rows are skipped; unmarked rows get the mark, and marked rows lose it only with
// `auchdeselektieren`.
void TErgebnisliste::gridselect(std::int64_t r1, std::int64_t r2, bool auchdeselektieren) {
    const std::int64_t n = grid_.rowcount();
    if (r1 < 0 || r2 < 0 || r1 >= n || r2 >= n)
        return;
    const std::int64_t von = std::min(r1, r2), bis = std::max(r1, r2);
    for (std::int64_t r = von; r <= bis; ++r) {
        const std::string alt = grid_.getcell(0, r);
        const std::string_view getrimmt = pf::trim(alt);
        if (getrimmt.empty())
            continue;
        std::string neu;
        if (!ist_markiert(getrimmt)) {
            neu = std::string(markiert_zeichen) + std::string(getrimmt);
        } else if (auchdeselektieren) {
            // The mark's character becomes a blank; trimmed, the unmarked field goes in front.
            neu = std::string(unmarkiert_feld) + pf::trim_copy(getrimmt.substr(2));
        } else {
            continue;
        }
        // Writes only changed cells.
        if (neu != alt)
            grid_.setcell(0, r, neu);
    }
}

void TErgebnisliste::griddeselectall() {
    for (std::int64_t r = 0; r < grid_.rowcount(); ++r) {
        const std::string alt = grid_.getcell(0, r);
        if (ist_markiert(pf::trim(alt)))
            gridselect(r, r, true);
    }
}

// Searches forward from the row after `zeile` (from 0 when `zeile` is negative), skipping
// `ausser`; on a hit it moves the grid's cursor there, otherwise `zeile` stays.
bool TErgebnisliste::naechste_markierte(std::int64_t &zeile, std::int64_t ausser) {
    for (std::int64_t r = std::max<std::int64_t>(zeile + 1, 0); r < grid_.rowcount(); ++r) {
        if (r != ausser && ist_markiert(pf::trim(grid_.getcell(0, r)))) {
            zeile = r;
            grid_.setrow(r);
            return true;
        }
    }
    return false;
}

// Builds the text key for sort kind `art`; numeric fields are zero-padded so text order is numeric
// order, and the key is upper-cased at the end.
std::string TErgebnisliste::sortierschluessel(int art, std::int64_t zeile) {
    std::string k;
    // Each call reads the row's column 3 again through `lesedaten`, so an invalid row warns there.
    auto sf = [&](int i) { return db::getsubfield(lesedaten(2, zeile), i); };
    switch (art) {
    case 1:
        k = pf::trim_copy(grid_.getcell(0, zeile));
        break;
    case 2:
        k = sf(1);
        break;
    case 3:
        // A length "3:25" becomes "0000003:25".
        k = auffuellen(sf(2), 10);
        break;
    case 4:
        k = auffuellen(nur_ziffern(sf(6)), 10);
        break;
    case 5:
        k = auffuellen(nur_ziffern(sf(7)), 10);
        break;
    case 6:
        k = media::dateiverzeichnis(lesedaten(0, zeile));
        break;
    case 7:
        k = sf(9);
        break;
    case 8:
        k = sf(10);
        break;
    // Only the first word counts; "dd.mm.yyyy" becomes "yyyy-mm-dd" so text order is date order.
    case 9: {
        std::string d = sf(11);
        d = pf::trim_copy(std::string_view(d).substr(0, d.find(' ')));
        if (d.size() == 10 && d[2] == '.' && d[5] == '.')
            d = d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
        k = d;
        break;
    }
    case 10:
        k = auffuellen(sf(12), 3);
        break;
    case 11:
        k = sf(8);
        break;
    // The extension from the last "." on, dot included; no dot gives an empty key.
    case 12: {
        const std::string p = lesedaten(0, zeile);
        const std::size_t punkt = p.rfind('.');
        k = punkt == std::string::npos ? std::string() : pf::trim_copy(std::string_view(p).substr(punkt));
        break;
    }
    case 13:
        k = auffuellen(sf(13), 3);
        break;
    case 14:
        k = sf(14);
        break;
    case 15:
        k = sf(15);
        break;
    case 16:
        k = sf(16);
        break;
    default:
        break;
    }
    return media::grossbuchstaben(k);
}

namespace {

// The quicksort of the sort command over keys and row order together: the middle row's key is the pivot of one
// partition step; the smaller side is sorted by recursion, the larger in the loop, so depth stays logarithmic.
void quicksort(std::vector<std::string_view> &k, std::vector<std::int64_t> &zeilen, std::int64_t first,
               std::int64_t last, bool auf) {
    while (first < last) {
        // The pivot is copied as a view before any swap, so it keeps its value when its slot
        // moves.
        const std::string_view pivot = k[static_cast<std::size_t>((first + last) / 2)];
        std::int64_t i = first, j = last;
        auto kl = [&](std::int64_t x) { return k[static_cast<std::size_t>(x)]; };
        // With `auf` false both comparisons are reversed, giving descending order.
        do {
            if (auf) {
                while (detail::utf16_vergleich(kl(i), pivot) < 0)
                    ++i;
                while (detail::utf16_vergleich(pivot, kl(j)) < 0)
                    --j;
            } else {
                while (detail::utf16_vergleich(kl(i), pivot) > 0)
                    ++i;
                while (detail::utf16_vergleich(pivot, kl(j)) > 0)
                    --j;
            }
            // Keys equal to the pivot are swapped too, so `i` and `j` keep moving when many keys
            // are equal.
            if (i <= j) {
                std::swap(k[static_cast<std::size_t>(i)], k[static_cast<std::size_t>(j)]);
                std::swap(zeilen[static_cast<std::size_t>(i)], zeilen[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - first < last - i) {
            if (first < j)
                quicksort(k, zeilen, first, j, auf);
            first = i;
        } else {
            if (i < last)
                quicksort(k, zeilen, i, last, auf);
            last = j;
        }
    }
}

} // namespace

// Kind below 1 shuffles, other kinds sort by key. Refused for fewer than two rows or while
// `thread_liest` reports reading.
void TErgebnisliste::suchergebnis_sortieren(int art, bool aufsteigend) {
    const std::int64_t n = grid_.rowcount();
    if (n <= 1) {
        dialogs_.warning("Sortieren ist erst ab mind. zwei Einträgen im Suchergebnis möglich!");
        return;
    }
    if (thread_liest && thread_liest()) {
        dialogs_.warning(text_nicht_alle_gelesen);
        return;
    }
    grid_.sethighlightrow(-1);
    app::Debug_Log("Einträge in Suchergebnis sortieren\n\r" + count_label() +
                   " -> Sortiere nach:" + std::to_string(art));
    display_.busy(true);
    if (art < 1) {
        // Seeded from the clock, so each shuffle differs.
        std::mt19937_64 zufall(
            static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<std::int64_t> wahl(0, n - 2);
        // The swaps are made on row numbers; the rows move once at the end.
        std::vector<std::int64_t> zeilen(static_cast<std::size_t>(n));
        for (std::int64_t r = 0; r < n; ++r)
            zeilen[static_cast<std::size_t>(r)] = r;
        for (std::int64_t i = 0; i <= n - 2; ++i)
            std::swap(zeilen[static_cast<std::size_t>(i)], zeilen[static_cast<std::size_t>(wahl(zufall))]);
        grid_.reorder_rows(zeilen);
    } else {
        // The keys one after another in one text; the sort moves row numbers and views, and the rows move once
        // at the end.
        std::string schluessel;
        std::vector<std::size_t> ende(static_cast<std::size_t>(n));
        std::vector<std::int64_t> zeilen(static_cast<std::size_t>(n));
        for (std::int64_t r = 0; r < n; ++r) {
            // Kind 1 folds the trimmed column 0 straight into the buffer instead of building a key
            // text per row.
            if (art == 1)
                detail::falten_anhaengen(schluessel, pf::trim(grid_.cell_view(0, r)));
            else
                schluessel += sortierschluessel(art, r);
            ende[static_cast<std::size_t>(r)] = schluessel.size();
            zeilen[static_cast<std::size_t>(r)] = r;
        }
        std::vector<std::string_view> k(static_cast<std::size_t>(n));
        // Views are made only after the buffer is complete, as appending can reallocate and would
        // leave earlier views dangling.
        for (std::size_t r = 0, anfang = 0; r < k.size(); anfang = ende[r++])
            k[r] = std::string_view(schluessel).substr(anfang, ende[r] - anfang);
        quicksort(k, zeilen, 0, n - 1, aufsteigend);
        grid_.reorder_rows(zeilen);
    }
    grid_.sethighlightrow(-1);
    display_.busy(false);
}

std::string TErgebnisliste::gesamtlaenge() {
    if (thread_liest && thread_liest()) {
        dialogs_.warning(text_nicht_alle_gelesen);
        return {};
    }
    if (!zusatzinfosladen) {
        dialogs_.warning("Das einlesen der Zusatzinformationen wurde in der Konfiguration deaktiviert!");
        return {};
    }
    std::int64_t summe = 0;
    for (std::int64_t r = 0; r < grid_.rowcount(); ++r) {
        const std::string t = db::getsubfield(lesedaten(2, r), 2);
        if (t == "??" || pf::utf16_length(t) <= 2)
            continue;
        const std::size_t dp = t.find(':');
        const std::string_view min = std::string_view(t).substr(0, dp);
        std::string_view sek;
        if (dp != std::string::npos) {
            sek = std::string_view(t).substr(dp + 1);
            sek = sek.substr(0, sek.find(':'));
        }
        summe += detail::ganzzahl_oder_0(min) * 60 + detail::ganzzahl_oder_0(sek);
    }
    // Example "3:25" and "61:40": 205 + 3700 = 3905 seconds, giving "1 Stunden, 5 Minuten, 5
    // Sekunden"; zero hours or minutes are left out.
    const std::int64_t h = summe / 3600, m = (summe - h * 3600) / 60, s = summe - h * 3600 - m * 60;
    std::string text;
    if (h > 0)
        text += std::to_string(h) + " Stunden, ";
    if (m > 0)
        text += std::to_string(m) + " Minuten, ";
    return text + std::to_string(s) + " Sekunden";
}

} // namespace kk::search
