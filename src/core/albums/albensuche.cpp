/*
 * Searches the index grid for albums by tag album, folder album, both, or display name, and lists
 * each matching album once with its row count and first row, in UTF-16 order. albensuche_referenz
 * does this row by row. Albentabelle builds a table once per change stamp: interned distinct
 * names, upper-cased into one NUL-separated block and ranked in UTF-16 order, plus name ids per
 * row. A search then scans that block for the word and picks the results by rank. aktualisieren
 * must run for the mode in use before suchen or suchen_in; mode 'a' also needs the display-name
 * block that it builds. TAlbensuche wraps this for the album explorer: it keeps the search
 * history, opens the index, refreshes the table, fills its three-column grid and maps a grid row
 * back to an index row, file path, folder or cover.
 */
#include "albums/albensuche.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "app/debug_log.h"
#include "app/os_api.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/faltkopie.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "ui/dialogs.h"
#include "ui/display.h"

namespace kk::albums {

namespace pf = kk::platform;

namespace {

// --- Texts of a row ---------------------------------------------------------------------------------------------

// 0x80 in every byte of w equal to b, 0 elsewhere (exact, no borrow between bytes).
inline std::uint64_t gleich(std::uint64_t w, unsigned char b) {
    constexpr std::uint64_t eins = 0x0101010101010101ull, sieben = 0x7F7F7F7F7F7F7F7Full;
    // t has a zero byte exactly where w holds b.
    const std::uint64_t t = w ^ (eins * b);
    // For each byte of t, adding 0x7F to its low seven bits sets the high bit unless those bits
    // are zero; t adds its own high bit and 0x7F fills the rest. Only a zero byte therefore ends
    // as 0x7F, which the complement turns into 0x80. Example: 0x00 gives 0x7F, then 0x80; 0x05
    // gives 0x84 | 0x7F = 0xFF, then 0. The sum never exceeds 0xFE, so no carry reaches the next
    // byte.
    return ~(((t & sieben) + sieben) | t | sieben);
}

// Appends grossbuchstaben(text) (a-z, ä ö ü; the byte after C3 is never folded as a letter). Eight bytes
// at a time where the rule is plain: every C3 of the word has its follower in the word and is no follower itself
// (always so in valid UTF-8); other words go byte by byte as grossbuchstaben does.
void gross_anhaengen(std::string &out, std::string_view text) {
    // The text is copied first and folded in place, so the bytes already in out stay untouched and
    // only the part from basis on changes.
    const std::size_t basis = out.size();
    out.append(text);
    char *p = out.data() + basis;
    const std::size_t n = text.size();
    constexpr std::uint64_t eins = 0x0101010101010101ull, hoch = 0x8080808080808080ull, sieben = 0x7F7F7F7F7F7F7F7Full;
    std::size_t i = 0;
    while (i < n) {
        // The word path takes bytes in memory order as low-to-high bits, so it runs on
        // little-endian hosts only; elsewhere every byte goes through the byte loop.
        if constexpr (std::endian::native == std::endian::little) {
            // A tail shorter than eight bytes always takes the byte loop.
            if (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                // Bytes below 0x80: the high bit of b + (0x80 - 'a') says b >= 'a', of b + (0x80 - 'z' - 1) b > 'z'.
                const std::uint64_t w7 = w & sieben;
                // Example: 'm' (0x6D) gives 0x6D + 0x1F = 0x8C with the high bit set, and 0x6D +
                // 0x05 = 0x72 with it clear, so it counts as lower case; 'A' (0x41) gives 0x60 and
                // does not. The ~w term drops bytes whose own high bit is set, since their low
                // seven bits could look like letters.
                std::uint64_t klein = (w7 + (0x80 - 'a') * eins) & ~(w7 + (0x80 - 'z' - 1) * eins) & ~w & hoch;
                // A word of plain ASCII holds no C3, so only letters change. Each marked byte is
                // at least 0x61, so subtracting 0x20 never borrows from a neighbour.
                if ((w & hoch) == 0) {
                    w -= klein >> 2; // 0x20 where a lower-case letter is
                    std::memcpy(p + i, &w, 8);
                    i += 8;
                    continue;
                }
                const std::uint64_t c3 = gleich(w, 0xC3);
                // The word path is taken only when no C3 sits in the last byte, whose follower
                // would lie in the next word, and no C3 directly follows another C3, since that
                // one would be a follower and not a lead byte. Any other word goes to the byte
                // loop.
                if ((c3 >> 56) == 0 && (c3 & (c3 << 8)) == 0) {
                    const std::uint64_t folge = c3 << 8; // the byte after each C3
                    // A follower byte is never folded as a letter; the byte loop behaves the same,
                    // because it skips the byte after a C3.
                    klein &= ~folge;
                    // Only the followers A4, B6 and BC are lowered by 0x20, which gives the
                    // upper-case forms of ä, ö and ü; every other C3 pair stays as it is.
                    const std::uint64_t umlaut = folge & (gleich(w, 0xA4) | gleich(w, 0xB6) | gleich(w, 0xBC));
                    w -= (klein | umlaut) >> 2;
                    std::memcpy(p + i, &w, 8);
                    i += 8;
                    continue;
                }
            }
        }
        // The byte loop covers at most one word and then returns to the word path. A C3 at the end
        // of the word can carry i one byte past bis, because its follower is handled together with
        // it.
        const std::size_t bis = std::min(n, i + 8);
        while (i < bis) {
            const char c = p[i];
            if (c >= 'a' && c <= 'z') {
                p[i] = static_cast<char>(c - 'a' + 'A');
            } else if (c == '\xC3' && i + 1 < n) {
                // A C3 in the last byte of the text has no follower and is left unchanged.
                char &f = p[i + 1];
                if (f == '\xA4' || f == '\xB6' || f == '\xBC')
                    f = static_cast<char>(static_cast<unsigned char>(f) - 0x20);
                ++i;
            }
            ++i;
        }
    }
}

using search::detail::subfeld;

// A row that the index holds (not removed, not being created).
bool zeile_lebt(const db::TDbDynGrid &db, std::int64_t r) {
    // Negative and out-of-range rows are never live. A row with empty rowinfo or with state 'C' or
    // 'D' is skipped by every builder and search here.
    if (r < 0 || r >= db.rowcount())
        return false;
    const db::RowInfo &ri = db.rowinfo(r);
    return !ri.empty() && ri.state != 'C' && ri.state != 'D';
}

// Reads cells of one row without copies; a cell not in memory is read from its file into a buffer of its own.
class Zellen {
public:
    // The column count is read once, at construction; a column at or past it gives an empty view.
    explicit Zellen(db::TDbDynGrid &db) : db_(db), spalten_(db.colcount()) {}
    std::string_view zelle(std::int64_t c, std::int64_t r, std::string &puffer) {
        if (c >= spalten_)
            return {};
        std::string_view v = db_.cell_view(c, r);
        // An empty view of a placeholder cell means its text is not in memory, so getcell loads it
        // into puffer. The returned view is valid only until puffer is reused, which is why each
        // column needs its own buffer.
        if (v.empty() && db_.cell_is_placeholder(c, r)) {
            puffer = db_.getcell(c, r);
            v = puffer;
        }
        return v;
    }

private:
    db::TDbDynGrid &db_;
    std::int64_t spalten_;
};

// The folder part of a path through its last "/" or "\" (any form), or empty when the key is not safe to share:
// two paths with the same key of at least two bytes have the same form and the same folder (dateiverzeichnis).
std::string_view ordnerschluessel(std::string_view pfad) {
    std::size_t p = pfad.size();
    // Walks back to just after the last separator, so the key includes the separator: "a/b.mp3"
    // gives "a/".
    while (p > 0 && pfad[p - 1] != '/' && pfad[p - 1] != '\\')
        --p;
    // "x.mp3" (p = 0) and "/x" (p = 1) both give an empty key, and an empty key is never treated
    // as matching the previous row.
    if (p < 2)
        return {};
    return pfad.substr(0, p);
}

// The plain substring test: an empty word never matches.
bool enthaelt(std::string_view heu, std::string_view wort) {
    return !wort.empty() && heu.find(wort) != std::string_view::npos;
}

// --- UTF-16 order ------------------------------------------------------------------------------------------------

// One token of a UTF-8 text: a valid character gives its code point, any other byte 0x110000 + byte.
struct Token {
    // wert holds the code point, or 0x110000 plus the byte for a bad byte; bad bytes thus sort
    // after every character, and two different bad bytes stay different.
    std::uint32_t wert;
    // The number of bytes consumed; a bad byte consumes 1.
    std::size_t laenge;
};

Token token(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return {c, 1};
    const Token fehler{0x110000u + c, 1};
    std::size_t n;
    std::uint32_t cp;
    // C0 and C1 are left out because they could only start overlong two-byte forms; F5 and above
    // cannot start a character.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return fehler;
    }
    // A sequence cut off by the end of the text counts as a bad first byte, and the next token
    // starts one byte later.
    if (i + n > s.size())
        return fehler;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return fehler;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong three- and four-byte forms, points above U+10FFFF and encoded surrogates are
    // rejected, so each valid character has exactly one byte form.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return fehler;
    return {cp, n};
}

// The first UTF-16 code unit of a code point (tokens of bad bytes sort after every character).
std::uint32_t erste_einheit(std::uint32_t cp) {
    // Points above U+FFFF map to their high surrogate. For example, U+1F600 gives 0xF600 >> 10 =
    // 0x3D, so 0xD83D, which sorts before U+FFFD (0xFFFD); this is where UTF-16 order differs from
    // code point order.
    if (cp >= 0x110000)
        return cp;
    if (cp >= 0x10000)
        return 0xD800 + ((cp - 0x10000) >> 10);
    return cp;
}

} // namespace

std::string grossbuchstaben_schnell(std::string_view text) {
    std::string s;
    gross_anhaengen(s, text);
    return s;
}

int utf16_vergleich(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        // Equal ASCII bytes are skipped without decoding; every other pair is compared as whole
        // tokens.
        if (x == y && x < 0x80) {
            ++i;
            ++j;
            continue;
        }
        const Token s = token(a, i), t = token(b, j);
        if (s.wert != t.wert) {
            const std::uint32_t e1 = erste_einheit(s.wert), e2 = erste_einheit(t.wert);
            if (e1 != e2)
                return e1 < e2 ? -1 : 1;
            // Two characters above U+FFFF with the same high surrogate: their low surrogates order as the points.
            return s.wert < t.wert ? -1 : 1;
        }
        // Equal tokens advance each side by its own length.
        i += s.laenge;
        j += t.laenge;
    }
    // When one text is a prefix of the other, the longer one sorts after it; identical texts give
    // 0.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// --- Modes and texts -------------------------------------------------------------------------------------------------

const std::vector<Albenmodus> &albenmodi() {
    // The letters here are the same four that gueltiger_modus accepts.
    static const std::vector<Albenmodus> modi = {
        {'t', "rbTagAlbum", "Album", "Einzugebender Suchbegriff bezeiht sich auf den Albumnamen",
         "Albenexplorer.check_TagAlbum_Mouseup"},
        {'v', "rbPath", "Verzeichnis", "Einzugebender Suchbegriff bezeiht sich auf den Verzeichnisnamen",
         "Albenexplorer.check_Verz_Mouseup"},
        {'l', "rbAll", "alle", "Einzugebender Suchbegriff bezeiht sich auf den Verzeichnisnamen und den Albennamen",
         "Albenexplorer.check_Auto_Mouseup"},
        {'a', "rbTagTitelArtist", "Titel/Artist", "Einzugebender Suchbegriff bezeiht sich auf den Titel und Artist",
         "Albenexplorer.check_TagTitelArtist_Mouseup"},
    };
    return modi;
}

namespace {
bool gueltiger_modus(char m) {
    return m == 't' || m == 'v' || m == 'l' || m == 'a';
}
} // namespace

char albsuchmodus(const app::Konfig &k) {
    // An empty setting or an unknown first letter falls back to 't'. Only the first character
    // counts, so "tx" reads as 't'.
    return !k.Suchalbum.empty() && gueltiger_modus(k.Suchalbum[0]) ? k.Suchalbum[0] : 't';
}

std::string anzahl_text(std::int64_t alben) {
    // Zero and negative counts give the text without a trailing space; a count of 3 gives "=> 3
    // Alben ", with one.
    if (alben <= 0)
        return "=> 0 Alben";
    return "=> " + std::to_string(alben) + " Alben ";
}

// --- Reference
// ---------------------------------------------------------------------------------------------------------

std::vector<Albumzeile> albensuche_referenz(db::TDbDynGrid &db, char modus, std::string_view suchwort) {
    // The word and each name are upper-cased by media::grossbuchstaben; the name is then trimmed,
    // the word is not.
    const std::string wort = media::grossbuchstaben(suchwort);
    // With "*", every name that is non-empty after trimming matches.
    const bool alles = wort == "*";
    // The test on one name (stored text, trimmed).
    auto passt = [&](std::string_view name) {
        if (name.empty())
            return false;
        const std::string g = std::string(pf::trim(media::grossbuchstaben(name)));
        return !g.empty() && (alles || enthaelt(g, wort));
    };
    struct Arbeitszeile {
        std::string name;
        std::int64_t zeile;
    };
    std::vector<Arbeitszeile> arbeit;
    for (std::int64_t r = 0; r < db.rowcount(); ++r) {
        if (!zeile_lebt(db, r))
            continue;
        // A grid with too few columns gives empty text, so that row finds no name.
        const std::string z3 = db.colcount() > 3 ? db.getcell(3, r) : std::string();
        const std::string tag(pf::trim(db::getsubfield(z3, 1)));
        auto verz = [&]() {
            return std::string(pf::trim(media::albumname(db.colcount() > 1 ? db.getcell(1, r) : std::string())));
        };
        switch (modus) {
        case 't':
            if (passt(tag))
                arbeit.push_back({tag, r});
            break;
        case 'v': {
            const std::string v = verz();
            if (passt(v))
                arbeit.push_back({v, r});
            break;
        }
        case 'l': {
            // In mode 'l' the tag album wins; the folder album is tried only when the tag does not
            // match.
            if (passt(tag)) {
                arbeit.push_back({tag, r});
            } else {
                const std::string v = verz();
                if (passt(v))
                    arbeit.push_back({v, r});
            }
            break;
        }
        case 'a': {
            const std::string z0 = db.colcount() > 0 ? db.getcell(0, r) : std::string();
            // In mode 'a', column 0 is tested, and the row counts for its tag album, or for its
            // folder album when it has no tag.
            if (passt(pf::trim(z0))) {
                const std::string name = tag.empty() ? verz() : tag;
                if (!name.empty())
                    arbeit.push_back({name, r});
            }
            break;
        }
        default:
            break;
        }
    }
    // The sort is stable, so the rows of one name keep their row order and the row stored for each
    // group is its lowest. Equal names end up side by side, which the grouping below relies on.
    std::stable_sort(arbeit.begin(), arbeit.end(),
                     [](const Arbeitszeile &x, const Arbeitszeile &y) { return utf16_vergleich(x.name, y.name) < 0; });
    std::vector<Albumzeile> out;
    for (auto &a : arbeit) {
        if (!out.empty() && out.back().name == a.name) {
            ++out.back().anzahl;
        } else {
            out.push_back({std::move(a.name), 1, a.zeile});
        }
    }
    return out;
}

// --- The album table
// ---------------------------------------------------------------------------------------------------

struct Albentabelle::Daten {
    // Where it was made from (the album part from columns 1 and 3).
    const db::TDbDynGrid *db = nullptr;
    // The change stamps of columns sp_datei and sp_zinf at build time; aktuell compares them with
    // the grid's current stamps.
    std::array<std::uint64_t, 2> stempel{};
    std::int64_t rows = 0;

    // Distinct names; id 0 is the empty name. Stored text and upper-cased text (each name followed by NUL in
    // `gross`, so one block run finds every name holding the word).
    std::string text;
    // Name id spans text_start[id] to text_start[id+1]; the two leading zeros make id 0 the empty
    // name.
    std::vector<std::uint32_t> text_start{0, 0};
    // gross starts with the NUL that ends id 0. Entry id therefore spans gross_start[id] to
    // gross_start[id+1] - 1, the layout that eintraege_mit expects.
    std::string gross{std::string(1, '\0')};
    std::vector<std::uint64_t> gross_start{0, 1};
    // Sampled byte counts of gross, passed to the needle.
    std::array<std::uint32_t, 256> gross_haeufigkeit{};
    // rang[0] and nach_rang[0] stay 0, because id 0 is left out of the sort.
    std::vector<std::uint32_t> rang;      // id -> position in UTF-16 order
    std::vector<std::uint32_t> nach_rang; // position -> id
    // Rows per name as tag album / as folder album, and the first such row.
    std::vector<std::uint32_t> anzahl_t, anzahl_v, erste_t, erste_v;

    // Per row.
    std::vector<std::uint32_t> tag, verz;
    // Upper-cased, trimmed display names, each followed by NUL; made from column 0 for mode "a" only.
    struct Anzeige {
        const db::TDbDynGrid *db = nullptr;
        // Holds only the display column's stamp, so this block can stay current while the album
        // table is rebuilt, and the other way round.
        std::uint64_t stempel = 0;
        std::int64_t rows = 0;
        std::string text;
        // Same layout as gross: entry r spans start[r] to start[r+1] - 1, with one entry per grid
        // row; a dead row holds only its NUL.
        std::vector<std::uint64_t> start{0};
        std::array<std::uint32_t, 256> haeufigkeit{};
    };
    std::unique_ptr<Anzeige> anzeige;

    // Open-addressing hash of the names (0 = free slot).
    std::vector<std::uint32_t> hash;

    // Counts id 0 as well, which namen() subtracts.
    std::size_t namenzahl() const { return text_start.size() - 1; }
    std::string_view name(std::uint32_t id) const {
        return {text.data() + text_start[id], text_start[id + 1] - text_start[id]};
    }

    static std::uint64_t hashwert(std::string_view s) {
        // For each byte, an xor and then a multiply; the final fold mixes high bits into the low
        // bits that the mask keeps.
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        return h ^ (h >> 29);
    }
    void hash_einfuegen(std::uint32_t id) {
        // The size is a power of two (1024, then doubled), so the mask replaces a modulo. Linear
        // probing always reaches a free slot, because the table is kept at most half full.
        const std::size_t maske = hash.size() - 1;
        std::size_t i = hashwert(name(id)) & maske;
        while (hash[i] != 0)
            i = (i + 1) & maske;
        hash[i] = id;
    }
    std::uint32_t intern(std::string_view s) {
        if (s.empty())
            return 0;
        // Regrows when one more name would fill more than half the slots; the first call, with an
        // empty hash, allocates 1024 slots. Existing ids are reinserted because their slots depend
        // on the size.
        if ((namenzahl() + 1) * 2 > hash.size()) {
            hash.assign(std::max<std::size_t>(1024, hash.size() * 2), 0);
            for (std::uint32_t id = 1; id < namenzahl(); ++id)
                hash_einfuegen(id);
        }
        const std::size_t maske = hash.size() - 1;
        std::size_t i = hashwert(s) & maske;
        // Reaching a free slot means the name is new, and it goes into that slot.
        while (hash[i] != 0) {
            if (name(hash[i]) == s)
                return hash[i];
            i = (i + 1) & maske;
        }
        // The new id is the count before appending, so ids are dense and follow the order of first
        // appearance.
        const auto id = static_cast<std::uint32_t>(namenzahl());
        text.append(s);
        text_start.push_back(static_cast<std::uint32_t>(text.size()));
        // Each name is appended to text and to gross together, so one id indexes both blocks
        // alike.
        gross_anhaengen(gross, s);
        gross.push_back('\0');
        gross_start.push_back(gross.size());
        hash[i] = id;
        return id;
    }
};

Albentabelle::Albentabelle() = default;
Albentabelle::~Albentabelle() = default;
Albentabelle::Albentabelle(Albentabelle &&) noexcept = default;
Albentabelle &Albentabelle::operator=(Albentabelle &&) noexcept = default;

namespace {
void haeufigkeit_zaehlen(const std::string &block, std::array<std::uint32_t, 256> &h) {
    // Counts every schritt-th byte. Above 2^22 bytes the step grows so that about 2^22 samples are
    // taken; 10,000,000 bytes gives a step of 2.
    h.fill(0);
    // A sample is enough to pick the rare bytes of a needle.
    const std::size_t schritt = block.size() > (1u << 22) ? block.size() / (1u << 22) : 1;
    for (std::size_t i = 0; i < block.size(); i += schritt)
        ++h[static_cast<unsigned char>(block[i])];
}

std::array<std::uint64_t, 2> stempel_von(const db::TDbDynGrid &db) {
    // The album table depends only on these two columns.
    return {db.change_stamp(indexing::sp_datei), db.change_stamp(indexing::sp_zinf)};
}

bool anzeige_aktuell(const Albentabelle::Daten::Anzeige *a, const db::TDbDynGrid &db) {
    // A null block, another grid, a changed row count or a changed display stamp all count as
    // stale.
    return a && a->db == &db && a->rows == db.rowcount() && a->stempel == db.change_stamp(indexing::sp_anzeigename);
}

// The display names of every row, upper-cased and trimmed, one block.
std::unique_ptr<Albentabelle::Daten::Anzeige> anzeige_machen(db::TDbDynGrid &db) {
    auto a = std::make_unique<Albentabelle::Daten::Anzeige>();
    a->db = &db;
    a->stempel = db.change_stamp(indexing::sp_anzeigename);
    const std::int64_t n = db.rowcount();
    a->rows = n;
    const auto un = static_cast<std::size_t>(n);
    a->start.assign(un + 1, 0);
    // The room, from a sample of rows: memory reserved but not written costs nothing.
    {
        std::size_t summe = 0, proben = 0;
        // Samples about a thousand evenly spaced rows. The reserve adds half again plus 8 bytes
        // per row, plus 4096, so filling rarely reallocates.
        for (std::int64_t r = 0; r < n; r += std::max<std::int64_t>(1, n / 1000), ++proben)
            summe += db.cell_view(indexing::sp_anzeigename, r).size() + 1;
        const std::size_t schaetzung = proben ? summe / proben : 0;
        a->text.reserve(un * (schaetzung + schaetzung / 2 + 8) + 4096);
    }
    Zellen zellen(db);
    std::string p0;
    for (std::int64_t r = 0; r < n; ++r) {
        // A dead row gets no text, only its NUL, so entry r always belongs to row r.
        if (zeile_lebt(db, r))
            gross_anhaengen(a->text, pf::trim(zellen.zelle(indexing::sp_anzeigename, r, p0)));
        a->text.push_back('\0');
        a->start[static_cast<std::size_t>(r) + 1] = a->text.size();
    }
    haeufigkeit_zaehlen(a->text, a->haeufigkeit);
    return a;
}

// Every entry of a NUL-separated block (entry k spans [start[k], start[k+1] - 1)) that holds `wort`, ascending.
template <class F>
void eintraege_mit(const std::string &block, const std::vector<std::uint64_t> &start,
                   const std::array<std::uint32_t, 256> &haeufigkeit, const std::string &wort, F &&treffer) {
    // Needs a non-empty word and at least one entry.
    if (wort.empty() || start.size() < 2)
        return;
    // Built from the word and the byte counts; finden returns the next match from p, or null when
    // there is none.
    const search::detail::Blocknadel nadel(wort, haeufigkeit);
    const char *basis = block.data();
    const char *p = basis;
    const char *ende = basis + block.size();
    std::size_t k = 0;
    const std::size_t letzte = start.size() - 1;
    while (p < ende) {
        const char *f = nadel.finden(p, ende);
        if (!f)
            break;
        const auto pos = static_cast<std::uint64_t>(f - basis);
        // For a hit past entry k, the search gallops with doubling steps until start[hi+1] exceeds
        // pos, then runs upper_bound over k to hi. For example, start {0,4,9,15} with pos 10 gives
        // k = 2.
        if (pos >= start[k + 1]) {
            // Gallop, then search: hits are usually near.
            std::size_t hi = k + 1;
            std::size_t schritt = 1;
            while (hi < letzte && start[hi + 1] <= pos) {
                k = hi;
                hi = std::min(letzte, hi + schritt);
                schritt *= 2;
            }
            k = static_cast<std::size_t>(std::upper_bound(start.begin() + static_cast<std::ptrdiff_t>(k),
                                                          start.begin() + static_cast<std::ptrdiff_t>(hi) + 1, pos) -
                                         start.begin()) -
                1;
        }
        if (pos + wort.size() < start[k + 1]) { // the entry's NUL stays outside
            // After a hit the scan jumps to the start of the next entry, so each entry is reported
            // once, in ascending order.
            treffer(k);
            ++k;
            if (k >= letzte)
                break;
            p = basis + start[k];
        } else {
            // A hit that does not end inside its entry resumes the scan one byte after it.
            p = f + 1;
        }
    }
}
} // namespace

bool Albentabelle::aktuell(const db::TDbDynGrid &db, char modus) const {
    // The table is stale when never built, built from another grid, or when the row count or
    // either album column's stamp has changed.
    if (!d_ || d_->db != &db || d_->rows != db.rowcount() || d_->stempel != stempel_von(db))
        return false;
    // Modes other than 'a' do not need the display block.
    return modus != 'a' || anzeige_aktuell(d_->anzeige.get(), db);
}

void Albentabelle::freigeben() {
    d_.reset();
}

std::int64_t Albentabelle::zeilen() const {
    return d_ ? d_->rows : 0;
}

std::int64_t Albentabelle::namen() const {
    return d_ ? static_cast<std::int64_t>(d_->namenzahl()) - 1 : 0;
}

void Albentabelle::aktualisieren(db::TDbDynGrid &db, char modus) {
    if (aktuell(db, modus))
        return;
    // The album columns are unchanged but mode 'a' lacks current display names, so only that block
    // is rebuilt; names, ids and ranks are kept.
    if (aktuell(db, 't')) {
        d_->anzeige = anzeige_machen(db);
        return;
    }
    // The new table is built aside and swapped in at the end, so d_ keeps the old table until
    // then.
    auto d = std::make_unique<Daten>();
    d->db = &db;
    d->stempel = stempel_von(db);
    const std::int64_t n = db.rowcount();
    d->rows = n;
    const auto un = static_cast<std::size_t>(n);
    d->tag.assign(un, 0);
    d->verz.assign(un, 0);
    d->text_start.reserve(1024);
    d->gross_start.reserve(1024);

    Zellen zellen(db);
    std::string p1, p3;
    std::string vorher_tag, vorher_ordner; // the previous row's tag album and folder key
    std::uint32_t vorher_tag_id = 0, vorher_verz_id = 0;
    bool vorher_gueltig = false;
    for (std::int64_t r = 0; r < n; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        if (zeile_lebt(db, r)) {
            // Tag album: subfield 1 of column 3.
            const std::string_view t = subfeld(zellen.zelle(indexing::sp_zinf, r, p3), 1);
            // Consecutive live rows with the same tag text reuse the previous id without a hash
            // lookup. vorher_gueltig is false only before the first live row.
            if (vorher_gueltig && t == vorher_tag) {
                d->tag[ur] = vorher_tag_id;
            } else {
                vorher_tag_id = d->intern(t);
                vorher_tag.assign(t);
                d->tag[ur] = vorher_tag_id;
            }
            // Folder album: albumname of column 1, shared by the rows of one folder.
            const std::string_view pfad = zellen.zelle(indexing::sp_datei, r, p1);
            const std::string_view schluessel = ordnerschluessel(pfad);
            // Rows with the same non-empty folder key share a folder, and so the same albumname,
            // so the id is reused; an empty key always recomputes the name.
            if (vorher_gueltig && !schluessel.empty() && schluessel == vorher_ordner) {
                d->verz[ur] = vorher_verz_id;
            } else {
                vorher_verz_id = d->intern(pf::trim(media::albumname(pfad)));
                vorher_ordner.assign(schluessel);
                d->verz[ur] = vorher_verz_id;
            }
            vorher_gueltig = true;
        }
    }
    // Lookups are needed only while interning, so the hash memory is released here.
    d->hash.clear();
    d->hash.shrink_to_fit();

    // Counts and first rows per name and role.
    const std::size_t nn = d->namenzahl();
    d->anzahl_t.assign(nn, 0);
    d->anzahl_v.assign(nn, 0);
    d->erste_t.assign(nn, 0);
    d->erste_v.assign(nn, 0);
    for (std::size_t r = 0; r < un; ++r) {
        const std::uint32_t t = d->tag[r], v = d->verz[r];
        // The post-increment reads 0 at a name's first row. Rows run upward, so each erste value
        // is the lowest row. Id 0 is skipped and its counts stay 0.
        if (t && d->anzahl_t[t]++ == 0)
            d->erste_t[t] = static_cast<std::uint32_t>(r);
        if (v && d->anzahl_v[v]++ == 0)
            d->erste_v[v] = static_cast<std::uint32_t>(r);
    }

    // UTF-16 order of the names, once.
    d->nach_rang.resize(nn);
    for (std::size_t i = 0; i < nn; ++i)
        d->nach_rang[i] = static_cast<std::uint32_t>(i);
    // Id 0 stays at position 0. Distinct names never compare equal, because distinct byte
    // sequences give distinct tokens, so the order is fixed even though std::sort is not stable.
    std::sort(d->nach_rang.begin() + 1, d->nach_rang.end(),
              [&](std::uint32_t x, std::uint32_t y) { return utf16_vergleich(d->name(x), d->name(y)) < 0; });
    d->rang.assign(nn, 0);
    for (std::size_t i = 0; i < nn; ++i)
        d->rang[d->nach_rang[i]] = static_cast<std::uint32_t>(i);

    haeufigkeit_zaehlen(d->gross, d->gross_haeufigkeit);
    // The display names survive a change of the album columns.
    if (d_ && anzeige_aktuell(d_->anzeige.get(), db))
        d->anzeige = std::move(d_->anzeige);
    d_ = std::move(d);
    // In mode 'a', the display block is then built unless a current one was carried over.
    if (modus == 'a' && !anzeige_aktuell(d_->anzeige.get(), db))
        d_->anzeige = anzeige_machen(db);
}

namespace {
// What a search hands to its consumer: per album (name id) the count and first row, in UTF-16 order.
struct Treffer {
    // The album ids of the hits, in UTF-16 order.
    std::vector<std::uint32_t> ids;
    // These point either into the table's per-role arrays (modes 't' and 'v') or into the vectors
    // below (modes 'l' and 'a'). A moved vector keeps its buffer, so the pointers stay valid while
    // the table lives.
    const std::uint32_t *anzahl = nullptr;
    const std::uint32_t *erste = nullptr;
    // The number of rows over all hits, which suchen_in reports.
    std::int64_t zeilen = 0;
    std::vector<std::uint32_t> anzahl_eigen, erste_eigen;
};
} // namespace

namespace {

Treffer suche_laufen(const Albentabelle::Daten &d, char modus, std::string_view suchwort,
                     const std::function<void()> &schritt) {
    Treffer t;
    const std::size_t nn = d.namenzahl();
    std::string wort;
    // The word gets the same folding as the names in gross, so matching is a byte substring search
    // on upper-cased text.
    gross_anhaengen(wort, suchwort);
    const bool alles = wort == "*";
    // An empty word or an unknown mode gives no hits, with null anzahl and erste; readers only
    // reach them through ids, which is empty in that case.
    if (wort.empty() || !gueltiger_modus(modus))
        return t;

    // Which names hold the word (every name when the word is "*").
    std::vector<std::uint8_t> passt;
    auto namen_testen = [&]() {
        passt.assign(nn, alles ? 1 : 0);
        // Id 0, the empty name, never matches, even for "*".
        passt[0] = 0;
        if (!alles)
            eintraege_mit(d.gross, d.gross_start, d.gross_haeufigkeit, wort, [&](std::size_t id) { passt[id] = 1; });
    };
    std::vector<std::uint32_t> kandidaten; // ids that may have rows, unordered
    if (modus == 't' || modus == 'v') {
        namen_testen();
        t.anzahl = modus == 't' ? d.anzahl_t.data() : d.anzahl_v.data();
        t.erste = modus == 't' ? d.erste_t.data() : d.erste_v.data();
        // Names with no row in the chosen role are skipped; a name seen only as a folder has
        // anzahl_t 0 in mode 't'.
        for (std::size_t id = 1; id < nn; ++id)
            if (passt[id] && t.anzahl[id] != 0) {
                kandidaten.push_back(static_cast<std::uint32_t>(id));
                t.zeilen += t.anzahl[id];
            }
    } else {
        t.anzahl_eigen.assign(nn, 0);
        t.erste_eigen.assign(nn, 0);
        // The first row counted for an id becomes its first row and adds the id to the candidates;
        // both branches below pass rows in ascending order.
        auto zaehlen = [&](std::uint32_t id, std::size_t r) {
            if (t.anzahl_eigen[id]++ == 0) {
                t.erste_eigen[id] = static_cast<std::uint32_t>(r);
                kandidaten.push_back(id);
            }
            ++t.zeilen;
        };
        const std::size_t n = d.tag.size();
        if (modus == 'l') {
            namen_testen();
            for (std::size_t r = 0; r < n; ++r) {
                // schritt is called on rows 0, 65,536, 131,072 and so on.
                if ((r & 0xFFFF) == 0 && schritt)
                    schritt();
                const std::uint32_t a = d.tag[r];
                // A tag match wins. Since passt[0] is 0, a row without a tag falls through to its
                // folder album.
                if (passt[a]) {
                    zaehlen(a, r);
                } else {
                    const std::uint32_t v = d.verz[r];
                    if (passt[v])
                        zaehlen(v, r);
                }
            }
        } else { // 'a': the display name decides, the album is the tag album, else the folder album
            auto zeile = [&](std::size_t r) {
                const std::uint32_t a = d.tag[r] ? d.tag[r] : d.verz[r];
                if (a)
                    zaehlen(a, r);
            };
            const Albentabelle::Daten::Anzeige *an = d.anzeige.get();
            // A block that is null or sized for another row count gives no hits.
            if (!an || an->start.size() != n + 1) {
                // Not made (aktualisieren with mode "a" makes it): nothing to search.
            } else if (alles) {
                for (std::size_t r = 0; r < n; ++r) {
                    if ((r & 0xFFFF) == 0 && schritt)
                        schritt();
                    // An entry longer than its NUL holds a name; dead rows and empty display names
                    // are skipped.
                    if (an->start[r + 1] - an->start[r] > 1)
                        zeile(r);
                }
            } else {
                if (schritt)
                    schritt();
                // Here the entry indices are row numbers, handed over in ascending order.
                eintraege_mit(an->text, an->start, an->haeufigkeit, wort, zeile);
            }
        }
        t.anzahl = t.anzahl_eigen.data();
        t.erste = t.erste_eigen.data();
    }

    // UTF-16 order: few albums are sorted by rank, many are picked in rank order.
    if (kandidaten.size() * 16 < nn) {
        std::sort(kandidaten.begin(), kandidaten.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return d.rang[x] < d.rang[y]; });
        t.ids = std::move(kandidaten);
    } else {
        std::vector<std::uint8_t> dabei(nn, 0);
        for (std::uint32_t id : kandidaten)
            dabei[id] = 1;
        t.ids.reserve(kandidaten.size());
        for (std::size_t i = 1; i < nn; ++i) {
            const std::uint32_t id = d.nach_rang[i];
            if (dabei[id])
                t.ids.push_back(id);
        }
    }
    return t;
}

} // namespace

std::vector<Albumzeile> Albentabelle::suchen(char modus, std::string_view suchwort,
                                             const std::function<void()> &schritt) const {
    std::vector<Albumzeile> out;
    if (!d_)
        return out;
    const Treffer t = suche_laufen(*d_, modus, suchwort, schritt);
    out.reserve(t.ids.size());
    for (std::uint32_t id : t.ids)
        out.push_back({std::string(d_->name(id)), t.anzahl[id], t.erste[id]});
    return out;
}

std::int64_t Albentabelle::suchen_in(db::TdynGrid &grid, char modus, std::string_view suchwort,
                                     const std::function<void()> &schritt, std::int64_t *treffer) const {
    // Column 0 holds the album name, column 1 the row count and column 2 the first index row, the
    // last two as decimal text.
    if (grid.colcount() < 3)
        grid.setcolcount(3);
    // Without a table the grid is cleared and zero hits are reported.
    if (!d_) {
        grid.clearlikestringgrid();
        if (treffer)
            *treffer = 0;
        return 0;
    }
    const Treffer t = suche_laufen(*d_, modus, suchwort, schritt);
    if (treffer)
        *treffer = t.zeilen;
    const auto n = static_cast<std::int64_t>(t.ids.size());
    if (n == 0) {
        grid.clearlikestringgrid();
        return 0;
    }
    grid.setrowcount(n);
    const Daten &d = *d_;
    grid.fill_cells(0, 0, n,
                    [&](std::int64_t i, std::string &z) { z.assign(d.name(t.ids[static_cast<std::size_t>(i)])); });
    // 24 bytes hold any uint32 in decimal. Both fills share the buffer, and each cell is assigned
    // before the next conversion.
    char puffer[24];
    grid.fill_cells(1, 0, n, [&](std::int64_t i, std::string &z) {
        const auto e = std::to_chars(puffer, puffer + sizeof puffer, t.anzahl[t.ids[static_cast<std::size_t>(i)]]);
        z.assign(puffer, e.ptr);
    });
    grid.fill_cells(2, 0, n, [&](std::int64_t i, std::string &z) {
        // indexzeile parses this column back into an index row.
        const auto e = std::to_chars(puffer, puffer + sizeof puffer, t.erste[t.ids[static_cast<std::size_t>(i)]]);
        z.assign(puffer, e.ptr);
    });
    return n;
}

// --- TAlbensuche
// ---------------------------------------------------------------------------------------------------------

TAlbensuche::TAlbensuche(indexing::Indexbestand &bestand, search::TErgebnisliste &ergebnisliste, app::Konfig &konfig,
                         search::TIndexanpassung &anpassung, ui::Dialogs &dialogs)
    : bestand_(bestand), ergebnisliste_(ergebnisliste), konfig_(konfig), anpassung_(anpassung), dialogs_(dialogs),
      grid_(grid_name, dialogs), count_label_(anzahl_text(0)) {
    // The grid always has the three columns that suchen_in fills.
    grid_.setcolcount(3);
    grid_.setinvisiblecols(1);
    grid_.clearlikestringgrid();
}

TAlbensuche::~TAlbensuche() = default;

db::TDbDynGrid &TAlbensuche::db() const {
    return bestand_.db();
}

char TAlbensuche::modus() const {
    return albsuchmodus(konfig_);
}

void TAlbensuche::modus_setzen(char m) {
    // An unknown letter leaves the setting as it is.
    if (gueltiger_modus(m))
        konfig_.Suchalbum = std::string(1, m);
}

std::vector<std::string> TAlbensuche::suchbegriffbox_eintraege() const {
    std::vector<std::string> out;
    for (const auto &e : konfig_.FSuchbegriffListeAlb)
        if (!e.empty())
            out.push_back(e);
    return out;
}

void TAlbensuche::leeren() {
    grid_.clearlikestringgrid();
    count_label_ = anzahl_text(0);
}

void TAlbensuche::tabelle_freigeben() {
    tabelle_.freigeben();
}

std::string TAlbensuche::Albensuche(const std::string &suchtext) {
    // 1. History: a text that is empty after trimming never enters it.
    if (!pf::trim(suchtext).empty())
        search::suchbegriff_merken(konfig_.FSuchbegriffListeAlb, suchtext);
    // 2.
    grid_.clearlikestringgrid();
    // An empty text ends with zero albums. A text of only spaces is still searched, but it is not
    // remembered.
    if (suchtext.empty()) {
        count_label_ = anzahl_text(0);
        return count_label_;
    }
    // 3.
    app::Debug_Log("Albenexplorer.Albensuche \"" + suchtext + "\"");
    ui::Display &anzeige = ergebnisliste_.display();
    struct Bitte {
        ui::Display &a;
        bool an = true;
        // Bitte keeps the display busy for the rest of the search. aus clears it only once, so the
        // early exit can clear it before its dialog and the destructor then does nothing.
        explicit Bitte(ui::Display &x) : a(x) { a.busy(true); }
        void aus() {
            if (an)
                a.busy(false);
            an = false;
        }
        ~Bitte() { aus(); }
    } bitte(anzeige);
    // The optional lesepause result is held until the function returns.
    const std::shared_ptr<void> pause = lesepause ? lesepause() : nullptr;
    // 4.
    if (!bestand_.index_offen() && !bestand_.index_laden(konfig_.SUCHEINALLENLISTEN)) {
        ergebnisliste_.leeren();
        if (bestand_.ergebnisgitter_leeren)
            bestand_.ergebnisgitter_leeren();
        grid_.clearlikestringgrid();
        bestand_.index_schliessen();
        tabelle_.freigeben();
        count_label_ = anzahl_text(0);
        bitte.aus();
        dialogs_.warning(kein_index_text);
        return count_label_;
    }
    // 5. to 8.
    auto schritt = [&anzeige]() { anzeige.busy_step(); };
    // The table is refreshed for the current mode before the search; in mode 'a' this also builds
    // the display names.
    tabelle_.aktualisieren(db(), modus());
    std::int64_t arbeitszeilen = 0;
    // The table orders while it groups; the log line stands where the row-by-row search sorts its working list.
    const std::int64_t n = tabelle_.suchen_in(grid_, modus(), suchtext, schritt, &arbeitszeilen);
    // Logged only when more than one index row matched.
    if (arbeitszeilen > 1)
        app::Debug_Log("Einträge in Albenexplorer sortieren\n\r" + count_label_);
    // 9.
    count_label_ = anzahl_text(n);
    return count_label_;
}

bool TAlbensuche::liste_leer() const {
    // A single row with an empty name cell also counts as empty.
    return grid_.rowcount() == 0 || (grid_.rowcount() == 1 && grid_.cell_view(0, 0).empty());
}

std::string TAlbensuche::albumname(std::int64_t albumzeile) const {
    if (albumzeile < 0 || albumzeile >= grid_.rowcount())
        return {};
    return grid_.getcell(0, albumzeile);
}

std::optional<std::int64_t> TAlbensuche::indexzeile(std::int64_t albumzeile) const {
    if (albumzeile < 0 || albumzeile >= grid_.rowcount() || grid_.cell_view(0, albumzeile).empty())
        return std::nullopt;
    // After trimming, column 2 must hold only a decimal number; empty text, leftover characters or
    // overflow give none.
    const std::string_view z = pf::trim(grid_.cell_view(2, albumzeile));
    std::int64_t r = -1;
    const auto e = std::from_chars(z.data(), z.data() + z.size(), r);
    if (z.empty() || e.ec != std::errc() || e.ptr != z.data() + z.size())
        return std::nullopt;
    const db::TDbDynGrid &d = db();
    // The row must still be live, because the grid can outlast changes to the index; a db_getmode
    // of 0 also gives none.
    if (d.db_getmode() == 0 || !zeile_lebt(d, r))
        return std::nullopt;
    return r;
}

std::optional<std::string> TAlbensuche::dateipfad(std::int64_t albumzeile) const {
    const auto r = indexzeile(albumzeile);
    if (!r)
        return std::nullopt;
    db::TDbDynGrid &d = db();
    const std::string pfad = d.getcell(indexing::sp_datei, *r);
    std::string dname;
    std::int64_t rec = -1;
    // dname from db_getrecinf is what doindexanpassung adjusts the path by.
    d.db_getrecinf(*r, dname, rec);
    // The stored path stays untouched, so when doindexanpassung returns false the path comes back
    // unchanged.
    std::string angepasst = pfad;
    if (anpassung_.doindexanpassung(angepasst, dname))
        return angepasst;
    return pfad;
}

std::optional<std::string> TAlbensuche::ordner(std::int64_t albumzeile) const {
    const auto pfad = dateipfad(albumzeile);
    if (!pfad)
        return std::nullopt;
    const std::string verz = media::dateiverzeichnis(*pfad);
    if (pf::ascii_upper(verz.substr(0, 7)) == "HTTP://")
        return konfig_.DOWNLOADDIR;
    return verz;
}

bool TAlbensuche::ordner_oeffnen(std::int64_t albumzeile) const {
    const auto verz = ordner(albumzeile);
    if (!verz || verz->empty())
        return false;
    // The quotes keep a folder with spaces together as one argument.
    return app::shell_ausfuehren("Open", "\"" + *verz + "\"", "") > 32;
}

std::optional<std::string> TAlbensuche::cover(std::int64_t albumzeile) const {
    const auto pfad = dateipfad(albumzeile);
    if (!pfad)
        return std::nullopt;
    std::string c = media::albumcover_suchen(*pfad, konfig_.coveroptdatei);
    // Unlike coverdatei, a missing cover shows a message naming the folder.
    if (c.empty()) {
        dialogs_.information(platform::mit_wert(kein_cover_text, media::dateiverzeichnis(*pfad)));
        return std::nullopt;
    }
    return c;
}

std::string TAlbensuche::coverdatei(std::int64_t albumzeile) const {
    const auto pfad = dateipfad(albumzeile);
    if (!pfad)
        return {};
    // The same cover search, but without a message; an invalid row or no cover gives an empty
    // string.
    return media::albumcover_suchen(*pfad, konfig_.coveroptdatei);
}

bool TAlbensuche::stoebern(const std::function<void()> &alle_suchen) {
    if (liste_leer()) {
        // For an empty list the user is asked first. On no nothing happens; on yes alle_suchen
        // runs, or alle() when none is given.
        if (!dialogs_.question(stoebern_frage))
            return false;
        if (alle_suchen)
            alle_suchen();
        else
            alle();
    }
    // A list still empty after searching everything gives an information message and false.
    if (liste_leer()) {
        dialogs_.information(stoebern_leer_text);
        return false;
    }
    app::Debug_Log(stoebern_log);
    return true;
}

} // namespace kk::albums
