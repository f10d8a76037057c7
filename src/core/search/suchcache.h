// The search cache: a disposable file beside an index file ("Name.suchcache" beside "Name.db") that lets a search
// start without reading the index. It holds what a load of the index file gives the search (the row infos, the
// free slots, the groups, each row's file name extension) and the folded search texts of one or more sources.
//
// It is used only when it provably belongs to the exact bytes of the index file: it carries the size and a 128-bit
// XXH3 hash of the bytes the load it was made from read, and the whole index file is hashed again before it is
// trusted. Every part of it carries its own checksum, so a cache cut short, garbled or half written (it is written
// under a temporary name and renamed, but not flushed) is found out and ignored. It is never needed: without it
// the index is loaded as always, and a cache that does not fit is made anew after that load.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbdyngrid.h"
#include "search/faltung.h"

namespace kk::search {

namespace detail {
class Faltkopie;
}

class Suchcache {
public:
    // "…/Name.db" → "…/Name.suchcache".
    static std::string pfad(const std::string &dbdatei);

    // Opens the cache of an index file and checks it against the file's present bytes; null when there is none
    // or it does not belong (then it is left for the next write to replace).
    static std::shared_ptr<const Suchcache> oeffnen(const std::string &dbdatei);
    // The same, but the index file is hashed on a thread of its own meanwhile: nothing of the cache may be
    // trusted before bestaetigt() says it belongs.
    static std::shared_ptr<const Suchcache> oeffnen_und_pruefen(const std::string &dbdatei);
    // Waits for the check of oeffnen_und_pruefen (true at once for the other ways of opening).
    bool bestaetigt() const;
    // The same for bytes whose hash is known already (a load just read them): the index file is not read again.
    static std::shared_ptr<const Suchcache> oeffnen(const std::string &dbdatei,
                                                    const db::TDbDynGrid::Inhaltshash &inhalt);

    // Writes the cache of a table loaded from exactly this one file and unchanged since: `kopie` (may be null)
    // is the folded copy of one source made from it; folded copies of other sources are taken over from `alt`
    // when it belongs to the same bytes. Nothing is written (false) when the table does not provably hold what
    // the file holds.
    static bool schreiben(const std::string &dbdatei, const db::TDbDynGrid &db, const detail::Faltkopie *kopie,
                          const std::vector<std::string> &gruppen, const Suchcache *alt = nullptr);

    ~Suchcache();
    Suchcache(const Suchcache &) = delete;
    Suchcache &operator=(const Suchcache &) = delete;

    const db::TDbDynGrid::Inhaltshash &inhalt() const { return inhalt_; }
    const db::TDbDynGrid::Geruest &geruest() const { return geruest_; }
    // The table has copied the row infos: their pages are given back (read again from the file if needed).
    void geruest_kopiert() const;
    const std::vector<std::string> &gruppen() const { return gruppen_; }

    // The folded copy of a source, album choice and folding, when the cache holds it (checked before it is
    // handed out).
    struct Block {
        std::string_view text;
        const std::uint64_t *start = nullptr; // rows + 1
        std::array<std::uint32_t, 256> haeufigkeit{};
    };
    std::optional<Block> block(char quelle, char album, const Faltung &faltung) const;
    bool hat_block(char quelle, char album, const Faltung &faltung) const;

    // Each row's file name extension as an index into `endungen()` (trimmed text after the last dot of the path);
    // keine_endung where the path has no dot. Empty when the cache does not hold them.
    static constexpr std::uint16_t keine_endung = 0xFFFF;
    std::span<const std::uint16_t> endung_je_zeile() const { return endung_je_zeile_; }
    const std::vector<std::string> &endungen() const { return endungen_; }

    // The key of a folded copy in the file.
    static std::uint32_t schluessel(char quelle, char album, const Faltung &faltung);

private:
    Suchcache() = default;
    static std::shared_ptr<const Suchcache> oeffnen_mit(const std::string &dbdatei,
                                                        const db::TDbDynGrid::Inhaltshash *bekannt, bool nebenher);
    struct Abschnitt {
        std::uint32_t art = 0, schluessel = 0;
        std::uint64_t offset = 0, laenge = 0, pruef = 0;
    };
    std::span<const char> bytes(const Abschnitt &a) const;
    bool pruefen(const Abschnitt &a) const;

    const char *daten_ = nullptr;
    std::size_t groesse_ = 0;
    db::TDbDynGrid::Inhaltshash inhalt_;
    std::uint64_t zeilen_ = 0;
    std::vector<Abschnitt> abschnitte_;
    mutable std::vector<std::int8_t> geprueft_; // per section: 0 not yet, 1 sound, -1 broken
    mutable std::future<bool> gehoert_;         // the check of the index file's bytes, when it runs on its own
    mutable std::optional<bool> gehoert_ergebnis_;
    db::TDbDynGrid::Geruest geruest_;
    std::vector<std::string> gruppen_;
    std::span<const std::uint16_t> endung_je_zeile_;
    std::vector<std::string> endungen_;
};

} // namespace kk::search
