/*
 * Builds and searches a folded copy of every row's searchable text, kept as one contiguous block
 * with a table of row start offsets. `heuhaufen_anhaengen` appends one row's haystack.
 * `Faltkopie::aktualisieren` calls it for each row to build the block, or `uebernehmen` adopts a
 * block made earlier. Column change stamps decide when the block must be rebuilt.
 * `Blocknadel::finden` locates a needle using two of its rarest bytes, with AVX2, SSE2 or plain
 * loops. `zeile_von` maps each hit's byte offset back to its row.
 */
#include "search/faltkopie.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// On x86_64 both the AVX2 and the SSE2 paths are compiled; AVX2 is only used after the runtime
// check in `mit_avx2`, and the SSE2 and scalar loops finish the positions it leaves.
#define KK_FALTKOPIE_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "db/dbdyngrid.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/text_util.h"

namespace kk::search::detail {

namespace pf = kk::platform;

// Skips `index - 1` tabs; for "a\tb\tc", index 2 gives "b", and index 4 gives an empty view
// because the third tab is not found.
std::string_view subfeld(std::string_view feld, int index) {
    std::size_t start = 0;
    for (int i = 1; i < index; ++i) {
        const std::size_t p = feld.find('\t', start);
        if (p == std::string_view::npos)
            return {};
        start = p + 1;
    }
    if (start >= feld.size())
        return {};
    std::size_t ende = feld.find('\t', start);
    if (ende == std::string_view::npos)
        ende = feld.size();
    return pf::trim(feld.substr(start, ende - start));
}

// Each haystack is wrapped as ` "…" `. Source 'l' nests three quoted parts inside that wrapping.
bool heuhaufen_anhaengen(std::string &h, db::TDbDynGrid &db, std::int64_t r, char quelle, char album,
                         std::string &puffer, std::string &albumtext, bool nur_speicher, const Faltung &faltung) {
    // A cell without a copy; one that is not in memory is read from the file into `p`.
    auto zelle = [&](std::int64_t c, std::string &p, std::string_view &v) {
        v = db.cell_view(c, r);
        // An empty view of a placeholder cell means its text is not loaded; a real empty cell
        // stays empty and is not read.
        if (v.empty() && db.cell_is_placeholder(c, r)) {
            if (nur_speicher)
                return false;
            // `v` then points into `p`, so the caller's `puffer` must live as long as `z3` is used
            // by `album_anhaengen`.
            p = db.getcell(c, r);
            v = p;
        }
        return true;
    };
    // Declared outside the lambda so that `album_anhaengen` sees the column 3 view read in the
    // switch below.
    std::string_view z3;
    auto album_anhaengen = [&]() {
        const std::string_view sf1 = subfeld(z3, 1);
        // Album 't' needs only subfield 1 of column 3; the other choices also read column 1 and
        // derive a name from it with `media::albumname`.
        if (album == 't') {
            search::falten_anhaengen(h, sf1, faltung);
            return true;
        }
        std::string p1;
        std::string_view z1;
        if (!zelle(1, p1, z1))
            return false;
        const std::string verz = media::albumname(z1);
        if (album == 'v') {
            search::falten_anhaengen(h, verz, faltung);
        } else {
            // Any other album letter appends both names, each in double quotes.
            albumtext.assign(1, '"');
            albumtext += sf1;
            albumtext += "\" \"";
            albumtext += verz;
            albumtext += "\"";
            search::falten_anhaengen(h, albumtext, faltung);
        }
        return true;
    };
    h += " \"";
    // 'a' is the album text, 'g' is subfield 8 of column 3, 'l' combines name, album and subfield
    // 8, and anything else is the display name in column 0.
    switch (quelle) {
    case 'a':
        if (!zelle(3, puffer, z3) || !album_anhaengen())
            return false;
        break;
    case 'g':
        if (!zelle(3, puffer, z3))
            return false;
        search::falten_anhaengen(h, subfeld(z3, 8), faltung);
        break;
    case 'l': {
        std::string_view z0;
        std::string p0;
        if (!zelle(0, p0, z0) || !zelle(3, puffer, z3))
            return false;
        h += '"';
        search::falten_anhaengen(h, z0, faltung);
        h += "\" \"";
        if (!album_anhaengen())
            return false;
        h += "\" \"";
        search::falten_anhaengen(h, subfeld(z3, 8), faltung);
        h += '"';
        break;
    }
    default: {
        std::string_view z0;
        if (!zelle(0, puffer, z0))
            return false;
        search::falten_anhaengen(h, z0, faltung);
        break;
    }
    }
    h += "\" ";
    return true;
}

// `pos1_` becomes the first position with the lowest count. For "xqz" with counts x=5, q=1, z=5,
// `pos1_` is 1, `pos2_` is 2 (the later of the tie) and `seltenheit_` is 1.
Blocknadel::Blocknadel(std::string text, const std::array<std::uint32_t, 256> &haeufigkeit) : text_(std::move(text)) {
    const std::size_t m = text_.size();
    auto h = [&](std::size_t i) { return haeufigkeit[static_cast<unsigned char>(text_[i])]; };
    // The rarest byte, then the rarest at another position (the later one on a tie, for a wider span).
    for (std::size_t i = 1; i < m; ++i)
        if (h(i) < h(pos1_))
            pos1_ = i;
    // The second scan must start at a position other than `pos1_`; for a one-byte needle both stay
    // 0.
    pos2_ = pos1_ == 0 ? (m > 1 ? 1 : 0) : 0;
    for (std::size_t i = 0; i < m; ++i)
        if (i != pos1_ && h(i) <= h(pos2_))
            pos2_ = i;
    // Keeps `pos2_` as the larger offset, which the load bounds in `finden` rely on.
    if (pos2_ < pos1_)
        std::swap(pos1_, pos2_);
    seltenheit_ = m ? std::min(h(pos1_), h(pos2_)) : 0;
}

#if defined(KK_FALTKOPIE_AVX2)
namespace {

// Thirty-two start positions at once where the processor has AVX2; returns where the caller goes on.
__attribute__((target("avx2"))) const char *finden_avx2(const char *p, const char *letzter, const char *t,
                                                        std::size_t m, std::size_t pos1, std::size_t pos2,
                                                        const char *&fund) {
    const __m256i b1 = _mm256_set1_epi8(t[pos1]), b2 = _mm256_set1_epi8(t[pos2]);
    // The furthest byte read is p + 31 + pos2_, and this stays below `ende` because letzter = ende
    // - m and pos2_ < m.
    while (p + 31 <= letzter) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + pos1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + pos2));
        auto maske = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, b1), _mm256_cmpeq_epi8(b, b2))));
        // Bits are taken lowest first, so the first full match found is the leftmost.
        while (maske) {
            const int bit = __builtin_ctz(maske);
            if (std::memcmp(p + bit, t, m) == 0) {
                fund = p + bit;
                // Returns the start of the current block; the caller sees the hit through `fund`
                // and otherwise goes on from the returned `p` with fewer than 32 positions left.
                return p;
            }
            maske &= maske - 1;
        }
        p += 32;
    }
    return p;
}

bool mit_avx2() {
    // The CPU check runs once; the function-local static makes its initialization thread-safe.
    static const bool ja = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return ja;
}

} // namespace
#endif

const char *Blocknadel::finden(const char *anfang, const char *ende) const {
    const std::size_t m = text_.size();
    // An empty needle matches at the start.
    if (m == 0)
        return anfang;
    if (static_cast<std::size_t>(ende - anfang) < m)
        return nullptr;
    const char *t = text_.data();
    // A one-byte needle needs no pair check, so `memchr` covers it.
    if (m == 1)
        return static_cast<const char *>(std::memchr(anfang, t[0], static_cast<std::size_t>(ende - anfang)));
    const char *letzter = ende - m; // the last start position
    const char *p = anfang;
#if defined(KK_FALTKOPIE_AVX2)
    if (mit_avx2()) {
        const char *fund = nullptr;
        p = finden_avx2(p, letzter, t, m, pos1_, pos2_, fund);
        if (fund)
            return fund;
    }
#endif
#if defined(__SSE2__)
    const __m128i b1 = _mm_set1_epi8(t[pos1_]), b2 = _mm_set1_epi8(t[pos2_]);
    // Sixteen start positions at once while the loads stay inside the block: the furthest byte read is
    // p + 15 + pos2_, and pos2_ < m.
    while (p + 15 <= letzter) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + pos1_));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + pos2_));
        unsigned maske =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b1), _mm_cmpeq_epi8(b, b2))));
        while (maske) {
            const int bit = __builtin_ctz(maske);
            if (std::memcmp(p + bit, t, m) == 0)
                return p + bit;
            maske &= maske - 1;
        }
        p += 16;
    }
#endif
    // The scalar tail handles the last positions and builds without SIMD, checking the two chosen
    // bytes before the full compare.
    for (; p <= letzter; ++p)
        if (p[pos1_] == t[pos1_] && p[pos2_] == t[pos2_] && std::memcmp(p, t, m) == 0)
            return p;
    return nullptr;
}

// Requires s[ab] <= pos. For starts 0,10,20,30,40 and pos 25 from row 0, `oben` grows 1, 2, 4,
// then `upper_bound` over 20,30,40 finds 30, giving row 2.
std::int64_t Faltkopie::zeile_von(std::uint64_t pos, std::int64_t ab) const {
    const auto *s = sp_;
    std::size_t r = static_cast<std::size_t>(ab);
    if (s[r + 1] > pos)
        return ab;
    // Galloping: hits close together cost a step or two, far apart a few more.
    std::size_t schritt = 1, unten = r + 1, oben;
    const auto letzte = static_cast<std::size_t>(zeilen_);
    while (true) {
        oben = std::min(r + schritt, letzte);
        // `oben == letzte` stops at the block end, which a hit position always lies before.
        if (s[oben] > pos || oben == letzte)
            break;
        unten = oben;
        schritt *= 2;
    }
    // The last row start at or before pos, between unten and oben.
    const auto it = std::upper_bound(s + unten, s + oben + 1, pos);
    return static_cast<std::int64_t>(it - s) - 1;
}

void Faltkopie::freigeben() {
    // Swapping with empty objects releases the capacity, which `clear` would keep.
    std::string().swap(text_);
    std::vector<std::uint64_t>().swap(start_);
    halter_.reset();
    // Points `tp_` and `sp_` back at the now empty own storage, with zero rows.
    zeiger_setzen();
    db_ = nullptr;
    moeglich_ = false;
}

void Faltkopie::zeiger_setzen() {
    tp_ = text_.data();
    sp_ = start_.data();
    // `start_` holds one more entry than there are rows, the last being the text's end.
    zeilen_ = start_.empty() ? 0 : static_cast<std::int64_t>(start_.size() - 1);
}

std::array<std::uint64_t, 3> Faltkopie::stempel_von(const db::TDbDynGrid &db) {
    return {db.change_stamp(0), db.change_stamp(1), db.change_stamp(3)};
}

void quelle_ordnen(char &quelle, char &album) {
    if (quelle != 'a' && quelle != 'g' && quelle != 'l')
        quelle = 't';
    if (quelle == 't' || quelle == 'g')
        album = 't';
}

bool Faltkopie::gleich(const db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung) const {
    quelle_ordnen(quelle, album);
    const std::array<std::uint64_t, 3> stempel = stempel_von(db);
    // Only the stamps of the columns this source reads are compared; 'l' and 'a' with album 't' do
    // not read column 1.
    const bool braucht0 = quelle == 't' || quelle == 'l';
    const bool braucht1 = (quelle == 'a' || quelle == 'l') && album != 't';
    const bool braucht3 = quelle != 't';
    return db_ == &db && quelle_ == quelle && album_ == album && faltung_ == faltung &&
           (!braucht0 || stempel[0] == stempel_[0]) && (!braucht1 || stempel[1] == stempel_[1]) &&
           (!braucht3 || stempel[2] == stempel_[2]);
}

bool Faltkopie::aktuell(const db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung) const {
    // `gleich` also holds after a failed build, so `moeglich_` separates a usable copy from a
    // recorded failure.
    return moeglich_ && gleich(db, quelle, album, faltung);
}

void Faltkopie::uebernehmen(db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung, std::string_view text,
                            const std::uint64_t *start, std::int64_t zeilen,
                            const std::array<std::uint32_t, 256> &haeufigkeit, std::shared_ptr<const void> halter) {
    // Dropping the own storage first leaves `tp_` and `sp_` pointing only into the adopted block,
    // which `halter_` keeps alive.
    freigeben();
    quelle_ordnen(quelle, album);
    db_ = &db;
    quelle_ = quelle;
    album_ = album;
    faltung_ = faltung;
    stempel_ = stempel_von(db);
    halter_ = std::move(halter);
    tp_ = text.data();
    sp_ = start;
    zeilen_ = zeilen;
    haeufigkeit_ = haeufigkeit;
    moeglich_ = true;
}

bool Faltkopie::aktualisieren(db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung) {
    // Also when the last try found the texts not in memory: it is not tried again until something changed.
    if (gleich(db, quelle, album, faltung))
        return moeglich_;
    quelle_ordnen(quelle, album);
    // Made again in the memory it had: a rebuild after a change costs no fresh pages.
    text_.clear();
    start_.clear();
    halter_.reset();
    zeiger_setzen();
    moeglich_ = false;
    // The keys are recorded before building, so a failure is remembered too.
    db_ = &db;
    quelle_ = quelle;
    album_ = album;
    faltung_ = faltung;
    stempel_ = stempel_von(db);
    const std::int64_t n = db.rowcount();
    // Without column 3 the copy cannot be made; it stays unusable under the recorded keys.
    if (db.colcount() <= 3)
        return false;
    start_.reserve(static_cast<std::size_t>(n) + 1);
    start_.push_back(0);
    if (quelle == 't') { // the exact size: one allocation instead of growing by copies
        std::size_t groesse = 0;
        for (std::int64_t r = 0; r < n; ++r)
            groesse += db.cell_view(0, r).size() + 4;
        text_.reserve(groesse);
    }
    std::string puffer, albumtext;
    for (std::int64_t r = 0; r < n; ++r) {
        if (!heuhaufen_anhaengen(text_, db, r, quelle, album, puffer, albumtext, true, faltung)) {
            freigeben(); // not all in memory (memory modes 0 and 5): the copy would cost what they save
            // `freigeben` cleared `db_` but left the other keys and stamps, so `gleich` matches
            // and later calls return false at once until a column changes.
            db_ = &db;
            return false;
        }
        start_.push_back(text_.size());
    }
    // The pointers are taken only now, because appending to `text_` could have moved its data.
    zeiger_setzen();
    // Byte counts from a sample, for choosing the compared bytes of a needle.
    haeufigkeit_.fill(0);
    // Samples every 61st byte, so a 6100-byte block gives 100 counts.
    for (std::size_t i = 0; i < text_.size(); i += 61)
        ++haeufigkeit_[static_cast<unsigned char>(text_[i])];
    moeglich_ = true;
    return true;
}

} // namespace kk::search::detail
