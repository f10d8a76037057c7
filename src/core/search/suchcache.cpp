/*
 * Keeps a cache file beside an index's .db file, so a search can start from stored row tables,
 * free slots, groups, file extensions and folded text blocks. oeffnen_mit maps the file read-only
 * and checks the header and section table by checksum. It then ties the cache to the index by size
 * and content hash, either at once or on a background thread whose answer bestaetigt delivers,
 * checks every row against the index size and hands out spans into the mapping. Section checksums
 * are checked on first use and remembered in geprueft_. schreiben builds a new file from a loaded
 * index and a folded copy, carries over folded blocks of an older cache for the same content, and
 * replaces the old file by renaming a temporary one.
 */
#include "search/suchcache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/files.h"
#include "platform/regular_open.h"
#include "platform/text.h"
#include "search/faltkopie.h"

namespace kk::search {

namespace {

namespace pf = kk::platform;

// File layout (little-endian, every section starts 8-aligned):
//   0   "KKSUCHE1"
//   8   u32 version, u32 section count
//   16  u64 size, u64 hash low, u64 hash high of the index file's bytes
//   40  u64 rows
//   48  u64 reserved (0)
//   56  u64 XXH3-64 of bytes 0..55 and the section table
//   64  section table: per section u32 kind, u32 key, u64 offset, u64 length, u64 XXH3-64 of its bytes
constexpr char magie[8] = {'K', 'K', 'S', 'U', 'C', 'H', 'E', '1'};
constexpr std::uint32_t version = 1;
// Size of the header; the section table starts right after it.
constexpr std::size_t kopfgroesse = 64;
// One table entry: u32 kind and u32 key, then three u64, 4 + 4 + 8 + 8 + 8 bytes.
constexpr std::size_t eintragsgroesse = 32;
// Upper bound on the sections read, which also keeps the count times the entry size from
// overflowing.
constexpr std::uint32_t max_abschnitte = 64;
constexpr std::size_t max_bloecke = 4; // folded copies kept per index

enum Art : std::uint32_t {
    Zeilen = 1,    // RowInfo per row
    Frei = 2,      // i64 highest record number, then FreeSlot per entry
    Gruppen = 3,   // u32 count, then per group u32 length and bytes
    Endungen = 4,  // u16 per row, padded to 8, u32 count, then per extension u32 length and bytes
    Faltblock = 5, // u32 byte counts [256], u64 row starts [rows + 1], the text
};

static_assert(sizeof(db::RowInfo) == 24 && sizeof(db::FreeSlot) == 24);

template <class T> T lesen(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> void anhaengen(std::string &s, T v) {
    s.append(reinterpret_cast<const char *>(&v), sizeof v);
}
void auffuellen(std::string &s) {
    // Pads to the next multiple of 8: a size of 13 gets 3 zero bytes, a size of 16 none.
    s.append((8 - s.size() % 8) % 8, '\0');
}

// Texts as u32 length and bytes; false when they run past the end.
bool texte_lesen(const char *&p, const char *ende, std::vector<std::string> &out) {
    // p is moved past everything read, so a caller can read on behind the texts; each length is
    // checked against ende before its bytes are taken.
    if (ende - p < 4)
        return false;
    const auto n = lesen<std::uint32_t>(p);
    p += 4;
    out.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (ende - p < 4)
            return false;
        const auto l = lesen<std::uint32_t>(p);
        p += 4;
        // Compared as 64 bits, so a large u32 length cannot wrap the test on the remaining space.
        if (static_cast<std::uint64_t>(ende - p) < l)
            return false;
        out.emplace_back(p, l);
        p += l;
    }
    return true;
}
void texte_anhaengen(std::string &s, const std::vector<std::string> &t) {
    anhaengen(s, static_cast<std::uint32_t>(t.size()));
    for (const auto &x : t) {
        anhaengen(s, static_cast<std::uint32_t>(x.size()));
        s += x;
    }
}

// XXH3-64 of pieces one after another; 0 when no state could be had (no cache then checks out).
std::uint64_t pruefsumme(std::span<const std::span<const char>> stuecke) {
    // A streaming state lets a section made of several pieces be hashed without joining them; the
    // result equals the hash of the pieces laid end to end, which is what pruefen later reads back
    // from the file.
    XXH3_state_t *z = XXH3_createState();
    if (!z)
        return 0;
    XXH3_64bits_reset(z);
    for (const auto &s : stuecke)
        XXH3_64bits_update(z, s.data(), s.size());
    const std::uint64_t summe = XXH3_64bits_digest(z);
    XXH3_freeState(z);
    return summe;
}

// The text the media filter looks at: after the last dot of the path, trimmed; none without a dot.
std::optional<std::string_view> endung_von(std::string_view pfad) {
    const std::size_t punkt = pfad.rfind('.');
    if (punkt == std::string_view::npos)
        return std::nullopt;
    // Example: "Musik/Lied.MP3 " gives "MP3"; only the text after the last dot anywhere in the
    // path counts.
    return pf::trim(pfad.substr(punkt + 1));
}

} // namespace

std::string Suchcache::pfad(const std::string &dbdatei) {
    std::string p = dbdatei;
    // ".db" at the end, in any ASCII case, is replaced: "x.DB" and "x" both give "x.suchcache".
    if (p.size() > 3 && pf::iequals_ascii(std::string_view(p).substr(p.size() - 3), ".db"))
        p.resize(p.size() - 3);
    return p + ".suchcache";
}

std::uint32_t Suchcache::schluessel(char quelle, char album, const Faltung &faltung) {
    // detail::quelle_ordnen may change both values before they are packed: quelle in byte 0, album
    // in byte 1, the three options in bits 16 to 18. alle_sprachen with umlaute gives f = 5, which
    // adds 0x50000.
    detail::quelle_ordnen(quelle, album);
    const std::uint32_t f =
        (faltung.alle_sprachen ? 1u : 0u) | (faltung.akzente ? 2u : 0u) | (faltung.umlaute ? 4u : 0u);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(quelle)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(album)) << 8 | f << 16;
}

Suchcache::~Suchcache() {
    // The mapping was made read-only, and munmap takes a non-const pointer.
    if (daten_)
        ::munmap(const_cast<char *>(daten_), groesse_);
}

std::span<const char> Suchcache::bytes(const Abschnitt &a) const {
    // Only valid for sections that oeffnen_mit found to lie inside the mapping.
    return {daten_ + a.offset, static_cast<std::size_t>(a.laenge)};
}

bool Suchcache::pruefen(const Abschnitt &a) const {
    // a must be an element of abschnitte_, its index found by address; 0 means not checked yet, 1
    // matching, -1 not, so each section is hashed at most once.
    const auto i = static_cast<std::size_t>(&a - abschnitte_.data());
    if (geprueft_[i] == 0)
        geprueft_[i] = pruefsumme(std::array{bytes(a)}) == a.pruef ? 1 : -1;
    return geprueft_[i] == 1;
}

std::shared_ptr<const Suchcache> Suchcache::oeffnen(const std::string &dbdatei) {
    return oeffnen_mit(dbdatei, nullptr, false);
}

std::shared_ptr<const Suchcache> Suchcache::oeffnen(const std::string &dbdatei,
                                                    const db::TDbDynGrid::Inhaltshash &inhalt) {
    return oeffnen_mit(dbdatei, &inhalt, false);
}

std::shared_ptr<const Suchcache> Suchcache::oeffnen_und_pruefen(const std::string &dbdatei) {
    return oeffnen_mit(dbdatei, nullptr, true);
}

bool Suchcache::bestaetigt() const {
    // Without a background check (hash passed in, or checked at once) the cache counts as
    // confirmed; otherwise the first call waits for the thread and keeps its answer, because a
    // future can be read only once.
    if (!gehoert_ergebnis_)
        gehoert_ergebnis_ = gehoert_.valid() ? gehoert_.get() : true;
    return *gehoert_ergebnis_;
}

std::shared_ptr<const Suchcache> Suchcache::oeffnen_mit(const std::string &dbdatei,
                                                        const db::TDbDynGrid::Inhaltshash *bekannt, bool nebenher) {
    const std::string cpfad = pfad(dbdatei);
    pf::FileHandle datei = pf::open_regular(cpfad);
    if (!datei.valid())
        return nullptr;
    const int fd = datei.fd();
    struct stat st {};
    // A file shorter than the header cannot hold a cache.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kopfgroesse))
        return nullptr;
    std::shared_ptr<Suchcache> c(new Suchcache);
    c->groesse_ = static_cast<std::size_t>(st.st_size);
    void *m = ::mmap(nullptr, c->groesse_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED)
        return nullptr;
    // The mapping stays after datei closes the descriptor on return; from here each nullptr return
    // drops c, whose destructor unmaps.
    c->daten_ = static_cast<const char *>(m);
    const char *d = c->daten_;
    if (std::memcmp(d, magie, sizeof magie) != 0 || lesen<std::uint32_t>(d + 8) != version)
        return nullptr;
    const auto anzahl = lesen<std::uint32_t>(d + 12);
    // At most max_abschnitte entries, so anzahl * 32 cannot overflow, and the whole table must fit
    // in the file.
    if (anzahl > max_abschnitte || kopfgroesse + anzahl * eintragsgroesse > c->groesse_)
        return nullptr;
    // The header checksum covers bytes 0 to 55 and the whole table, so a damaged offset or length
    // is caught before any section is used.
    if (pruefsumme(std::array{std::span<const char>(d, 56),
                              std::span<const char>(d + kopfgroesse, anzahl * eintragsgroesse)}) !=
        lesen<std::uint64_t>(d + 56))
        return nullptr;
    // Inhaltshash is built as low hash, high hash, size, from bytes 24, 32 and 16.
    c->inhalt_ = {lesen<std::uint64_t>(d + 24), lesen<std::uint64_t>(d + 32), lesen<std::uint64_t>(d + 16)};
    c->zeilen_ = lesen<std::uint64_t>(d + 40);
    for (std::uint32_t i = 0; i < anzahl; ++i) {
        const char *e = d + kopfgroesse + i * eintragsgroesse;
        Abschnitt a{lesen<std::uint32_t>(e), lesen<std::uint32_t>(e + 4), lesen<std::uint64_t>(e + 8),
                    lesen<std::uint64_t>(e + 16), lesen<std::uint64_t>(e + 24)};
        // Written as laenge > groesse_ - offset so the sum cannot overflow; 8-aligned offsets in a
        // page-aligned mapping let rows and slots be read in place.
        if (a.offset % 8 != 0 || a.offset > c->groesse_ || a.laenge > c->groesse_ - a.offset)
            return nullptr;
        c->abschnitte_.push_back(a);
    }
    c->geprueft_.assign(c->abschnitte_.size(), 0);

    // The index file: the same size, then the same bytes.
    if (bekannt) {
        if (!(*bekannt == c->inhalt_))
            return nullptr;
    } else {
        struct stat dst {};
        // The size test is cheap and rejects most stale caches before the whole index is hashed.
        if (::stat(dbdatei.c_str(), &dst) != 0 || static_cast<std::uint64_t>(dst.st_size) != c->inhalt_.groesse)
            return nullptr;
        // Captures by value so the check can outlive this call when it runs on another thread.
        auto pruefen = [dbdatei, inhalt = c->inhalt_] {
            const auto jetzt = db::TDbDynGrid::inhaltshash(dbdatei);
            return jetzt && *jetzt == inhalt;
        };
        if (nebenher) {
            // The cache is returned at once, and bestaetigt later tells whether it belonged to the
            // index.
            c->gehoert_ = std::async(std::launch::async, pruefen);
        } else if (!pruefen()) {
            return nullptr;
        }
    }

    auto finden = [&](std::uint32_t art) -> const Abschnitt * {
        // Only the first section of a kind counts; a bad checksum there gives null rather than a
        // later section.
        for (const auto &a : c->abschnitte_)
            if (a.art == art)
                return c->pruefen(a) ? &a : nullptr;
        return nullptr;
    };
    const Abschnitt *zeilen = finden(Zeilen);
    const Abschnitt *frei = finden(Frei);
    const Abschnitt *gruppen = finden(Gruppen);
    // Rows, free slots and groups are required; the row section must hold exactly 24 bytes per
    // row, the free section an i64 followed by whole slots.
    if (!zeilen || !frei || !gruppen || c->zeilen_ == 0 || zeilen->laenge != c->zeilen_ * sizeof(db::RowInfo) ||
        frei->laenge < 8 || (frei->laenge - 8) % sizeof(db::FreeSlot) != 0)
        return nullptr;
    const auto *ri = reinterpret_cast<const db::RowInfo *>(d + zeilen->offset);
    for (std::uint64_t r = 0; r < c->zeilen_; ++r) {
        const db::RowInfo &z = ri[r];
        // Rows with state 0 go unchecked; every other row must lie in file 0 within the index
        // file's size.
        if (z.state == 0)
            continue;
        if (z.file != 0 || z.offset < 0 || z.length < 0 ||
            static_cast<std::uint64_t>(z.offset) + static_cast<std::uint64_t>(z.length) > c->inhalt_.groesse)
            return nullptr;
    }
    const auto *fs = reinterpret_cast<const db::FreeSlot *>(d + frei->offset + 8);
    const std::size_t freizahl = (frei->laenge - 8) / sizeof(db::FreeSlot);
    // file -1 marks an unused slot; any other slot must be in file 0 with nonnegative offset and
    // length.
    for (std::size_t i = 0; i < freizahl; ++i)
        if (fs[i].file != -1 && (fs[i].file != 0 || fs[i].offset < 0 || fs[i].length < 0))
            return nullptr;
    c->geruest_.zeilen = {ri, static_cast<std::size_t>(c->zeilen_)};
    c->geruest_.frei = {fs, freizahl};
    c->geruest_.maxrec = lesen<std::int64_t>(d + frei->offset);
    const char *p = d + gruppen->offset;
    if (!texte_lesen(p, p + gruppen->laenge, c->gruppen_))
        return nullptr;
    // The extension section is optional: a damaged one is left out and the cache opens without it.
    if (const Abschnitt *e = finden(Endungen)) {
        // Example: 5 rows take 10 bytes of ids, padded to 16, and the extension texts begin behind
        // them.
        const std::uint64_t ids = c->zeilen_ * 2, nach_ids = (ids + 7) / 8 * 8;
        if (e->laenge >= nach_ids) {
            p = d + e->offset + nach_ids;
            std::vector<std::string> endungen;
            const auto *id = reinterpret_cast<const std::uint16_t *>(d + e->offset);
            // Each id must be keine_endung or index one of the texts read.
            if (texte_lesen(p, d + e->offset + e->laenge, endungen) &&
                std::all_of(id, id + c->zeilen_,
                            [&](std::uint16_t x) { return x == keine_endung || x < endungen.size(); })) {
                c->endung_je_zeile_ = {id, static_cast<std::size_t>(c->zeilen_)};
                c->endungen_ = std::move(endungen);
            }
        }
    }
    return c;
}

void Suchcache::geruest_kopiert() const {
    // For use once the row table has been copied elsewhere: pages lying wholly inside it are
    // released and would be read from the file again if touched. The start is rounded up and the
    // end down, so pages shared with the header or the next section stay; with 4096-byte pages,
    // 10000 bytes of rows at address 5000 give 8192 to 12288, one page.
    const auto seite = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto anfang = reinterpret_cast<std::uintptr_t>(geruest_.zeilen.data());
    const auto von = (anfang + seite - 1) / seite * seite;
    const auto bis = (anfang + geruest_.zeilen.size_bytes()) / seite * seite;
    if (bis > von)
        ::madvise(reinterpret_cast<void *>(von), bis - von, MADV_DONTNEED);
}

bool Suchcache::hat_block(char quelle, char album, const Faltung &faltung) const {
    // Looks at the table only; the block's checksum is checked when block reads it.
    const std::uint32_t k = schluessel(quelle, album, faltung);
    return std::any_of(abschnitte_.begin(), abschnitte_.end(),
                       [&](const Abschnitt &a) { return a.art == Faltblock && a.schluessel == k; });
}

std::optional<Suchcache::Block> Suchcache::block(char quelle, char album, const Faltung &faltung) const {
    const std::uint32_t k = schluessel(quelle, album, faltung);
    for (const auto &a : abschnitte_) {
        if (a.art != Faltblock || a.schluessel != k)
            continue;
        // Head of a block: 256 u32 counts (1024 bytes) and rows + 1 u64 starts, then the text; 3
        // rows give a 1056-byte head.
        const std::uint64_t kopf = 1024 + (zeilen_ + 1) * 8;
        if (a.laenge < kopf || !pruefen(a))
            return std::nullopt;
        Block b;
        const char *p = daten_ + a.offset;
        // The counts are copied; start and text point into the mapping and stay valid only while
        // this Suchcache lives.
        std::memcpy(b.haeufigkeit.data(), p, 1024);
        b.start = reinterpret_cast<const std::uint64_t *>(p + 1024);
        b.text = std::string_view(p + kopf, static_cast<std::size_t>(a.laenge - kopf));
        // Starts must begin at 0, end at the text size and never decrease, so row r is
        // text[start[r], start[r+1]).
        if (b.start[0] != 0 || b.start[zeilen_] != b.text.size())
            return std::nullopt;
        for (std::uint64_t r = 0; r < zeilen_; ++r)
            if (b.start[r + 1] < b.start[r])
                return std::nullopt;
        return b;
    }
    return std::nullopt;
}

bool Suchcache::schreiben(const std::string &dbdatei, const db::TDbDynGrid &db, const detail::Faltkopie *kopie,
                          const std::vector<std::string> &gruppen, const Suchcache *alt) {
    const auto hash = db.ladehash(0);
    // Written only for an index of one file with a known content hash, for which aus_geruest is
    // false, with every change loaded and at least one row.
    if (db.file_count() != 1 || !hash || db.aus_geruest() || db.change_total() != db.ladestand() || db.rowcount() <= 0)
        return false;
    const auto zeilen = static_cast<std::uint64_t>(db.rowcount());
    struct Teil {
        std::uint32_t art, schluessel;
        std::vector<std::span<const char>> stuecke;
    };
    std::vector<Teil> teile;
    std::vector<std::string> eigene; // bytes made here (kept alive until written)
    // The reserve keeps these strings in place: the spans in teile point at their bytes, and a
    // reallocation would move the buffers of short strings; four are added below.
    eigene.reserve(8);

    // The row section points at the index's own row table, without a copy.
    teile.push_back({Zeilen, 0, {{reinterpret_cast<const char *>(&db.rowinfo(0)), zeilen * sizeof(db::RowInfo)}}});
    std::string &frei = eigene.emplace_back();
    anhaengen(frei, db.maxrec(0));
    const auto slots = db.free_slots();
    frei.append(reinterpret_cast<const char *>(slots.data()), slots.size() * sizeof(db::FreeSlot));
    teile.push_back({Frei, 0, {frei}});
    std::string &gr = eigene.emplace_back();
    texte_anhaengen(gr, gruppen);
    teile.push_back({Gruppen, 0, {gr}});

    // Extensions: at most 65535 different ones (else the filter reads the paths).
    if (db.colcount() > 1) {
        std::string &en = eigene.emplace_back();
        en.reserve(zeilen * 2 + 8);
        std::unordered_map<std::string, std::uint16_t> ids;
        std::vector<std::string> tabelle;
        bool passt = true;
        for (std::uint64_t r = 0; r < zeilen && passt; ++r) {
            std::uint16_t id = keine_endung;
            // A placeholder cell means its text is not at hand, so no extension section is written
            // and the filter falls back to the paths.
            if (db.cell_is_placeholder(1, static_cast<std::int64_t>(r))) {
                passt = false;
                break;
            }
            if (const auto e = endung_von(db.cell_view(1, static_cast<std::int64_t>(r)))) {
                // Ids are handed out in order of first appearance and keyed by the exact text, so
                // "mp3" and "MP3" get different ids.
                auto [it, neu] = ids.try_emplace(std::string(*e), static_cast<std::uint16_t>(tabelle.size()));
                if (neu) {
                    if (tabelle.size() >= keine_endung) {
                        passt = false;
                        break;
                    }
                    tabelle.emplace_back(*e);
                }
                id = it->second;
            }
            anhaengen(en, id);
        }
        if (passt) {
            auffuellen(en);
            texte_anhaengen(en, tabelle);
            teile.push_back({Endungen, 0, {en}});
        }
    }

    std::vector<std::uint32_t> bloecke;
    std::string &kh = eigene.emplace_back();
    // The new folded block is written only when its row count matches the index.
    if (kopie && kopie->zeilen() == static_cast<std::int64_t>(zeilen)) {
        kh.append(reinterpret_cast<const char *>(kopie->haeufigkeit().data()), 1024);
        const std::uint32_t k = schluessel(kopie->quelle(), kopie->album(), kopie->faltung());
        teile.push_back({Faltblock,
                         k,
                         {kh,
                          {reinterpret_cast<const char *>(kopie->starts()), (zeilen + 1) * 8},
                          {kopie->block().data(), kopie->block().size()}}});
        bloecke.push_back(k);
    }
    // Old blocks are kept when the old cache has the same content hash and row count, the key is
    // not taken yet and the checksum holds, up to max_bloecke in all. The new block is listed
    // first, so it wins over an old one with the same key, and old bytes are read from alt's
    // mapping during the write.
    if (alt && alt->inhalt_ == *hash && alt->zeilen_ == zeilen)
        for (const auto &a : alt->abschnitte_)
            if (a.art == Faltblock && bloecke.size() < max_bloecke &&
                std::find(bloecke.begin(), bloecke.end(), a.schluessel) == bloecke.end() && alt->pruefen(a)) {
                teile.push_back({Faltblock, a.schluessel, {alt->bytes(a)}});
                bloecke.push_back(a.schluessel);
            }

    // The table, then the sections one after another.
    std::string kopf(kopfgroesse, '\0');
    std::memcpy(kopf.data(), magie, sizeof magie);
    auto setzen = [&](std::size_t at, auto v) { std::memcpy(kopf.data() + at, &v, sizeof v); };
    setzen(8, version);
    setzen(12, static_cast<std::uint32_t>(teile.size()));
    setzen(16, hash->groesse);
    setzen(24, hash->tief);
    setzen(32, hash->hoch);
    setzen(40, zeilen);
    // Sections follow the table at 8-aligned offsets, and each one's padding is kept in luecken:
    // 13 bytes at 160 end at 173, so the next starts at 176 after 3 zero bytes.
    std::uint64_t offset = kopfgroesse + teile.size() * eintragsgroesse;
    offset = (offset + 7) / 8 * 8;
    std::string tabelle;
    std::vector<std::uint64_t> luecken;
    for (const auto &t : teile) {
        std::uint64_t laenge = 0;
        for (const auto &st : t.stuecke)
            laenge += st.size();
        const std::uint64_t summe = pruefsumme(t.stuecke);
        anhaengen(tabelle, t.art);
        anhaengen(tabelle, t.schluessel);
        anhaengen(tabelle, offset);
        anhaengen(tabelle, laenge);
        anhaengen(tabelle, summe);
        const std::uint64_t ende = offset + laenge;
        offset = (ende + 7) / 8 * 8;
        luecken.push_back(offset - ende);
    }
    // The reserved bytes 48 to 55 stay zero from the string's construction and are covered by this
    // checksum.
    setzen(56, pruefsumme(std::array{std::span<const char>(kopf.data(), 56), std::span<const char>(tabelle)}));

    const std::string ziel = pfad(dbdatei);
    // One temporary name: a writer that died leaves nothing behind that the next one does not replace, and two
    // writing at once at worst leave a cache that its checksums reject.
    const std::string temp = ziel + ".neu";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    pf::FileHandle datei(fd);
    bool ok = true;
    std::uint64_t pos = 0;
    auto schreib = [&](const char *p, std::size_t n) {
        // After the first failed write the rest are skipped, while pos keeps counting.
        ok = ok && datei.write_at(pos, p, n);
        pos += n;
    };
    schreib(kopf.data(), kopf.size());
    schreib(tabelle.data(), tabelle.size());
    const std::string nullen(8, '\0');
    schreib(nullen.data(), (8 - pos % 8) % 8);
    for (std::size_t i = 0; i < teile.size() && ok; ++i) {
        for (const auto &s : teile[i].stuecke)
            schreib(s.data(), s.size());
        schreib(nullen.data(), static_cast<std::size_t>(luecken[i]));
    }
    datei.close();
    // rename replaces the old cache in one step, so readers see either the old file or the new
    // one; on any failure the temporary file is removed and false returned.
    if (!ok || ::rename(temp.c_str(), ziel.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace kk::search
