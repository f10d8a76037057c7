// The searchable text of every row of the open index, built once the way the scan builds it per row (folded,
// wrapped in blanks and double quotes) and kept in one block, row after row, so that a search is a run over
// contiguous bytes instead of a fold per row. It is rebuilt when a column it was made from has changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/faltung.h"

namespace kk::db {
class TDbDynGrid;
}

namespace kk::search::detail {

// The source and album choice a haystack is made for: a letter no source has searches the display name, and only
// the sources "a" and "l" have an album choice.
void quelle_ordnen(char &quelle, char &album);

// A needle prepared for runs over a block: two of its byte positions, those whose bytes are rarest in the block,
// are compared sixteen candidate positions at a time before the whole needle is.
class Blocknadel {
public:
    Blocknadel(std::string text, const std::array<std::uint32_t, 256> &haeufigkeit);
    // The first occurrence in [anfang, ende), or nullptr.
    const char *finden(const char *anfang, const char *ende) const;
    std::size_t laenge() const { return text_.size(); }
    // How often the rarer of the two bytes occurs in the block (a guess from a sample): smaller is more selective.
    std::uint32_t seltenheit() const { return seltenheit_; }

private:
    std::string text_;
    std::size_t pos1_ = 0, pos2_ = 0;
    std::uint32_t seltenheit_ = 0;
};

class Faltkopie {
public:
    // Brings the copy up to date for a source ("t", "a", "g" or "l"), an album choice and a folding of letters;
    // false when the texts it needs are not all in memory (the scan then works row by row).
    bool aktualisieren(db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung = {});
    void freigeben();
    // Takes a block made earlier for the open index as it is now (from the search cache): `text` and `start`
    // (rows + 1 ascending offsets, the first 0, the last the text's length) stay valid while `halter` lives. It
    // counts as made from the columns' present state.
    void uebernehmen(db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung, std::string_view text,
                     const std::uint64_t *start, std::int64_t zeilen, const std::array<std::uint32_t, 256> &haeufigkeit,
                     std::shared_ptr<const void> halter);
    // Whether the copy is up to date for that source, album choice and folding (without making it).
    bool aktuell(const db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung) const;

    std::int64_t zeilen() const { return zeilen_; }
    // The haystack of row r, as the scan would build it.
    std::string_view zeile(std::int64_t r) const {
        return {tp_ + sp_[static_cast<std::size_t>(r)],
                sp_[static_cast<std::size_t>(r) + 1] - sp_[static_cast<std::size_t>(r)]};
    }
    // The whole block and the row starts, for the search cache.
    std::string_view block() const { return {tp_, zeilen_ ? sp_[static_cast<std::size_t>(zeilen_)] : 0}; }
    const std::uint64_t *starts() const { return sp_; }
    char quelle() const { return quelle_; }
    char album() const { return album_; }
    const Faltung &faltung() const { return faltung_; }
    const std::array<std::uint32_t, 256> &haeufigkeit() const { return haeufigkeit_; }

    // Every row from `von` to before `bis` whose haystack holds the needle, ascending; `treffer(r)` returning
    // false ends the run (and the function returns false).
    template <class F> bool zeilen_mit(const Blocknadel &nadel, std::int64_t von, std::int64_t bis, F &&treffer) const {
        const char *basis = tp_;
        const char *p = basis + sp_[static_cast<std::size_t>(von)];
        const char *ende = basis + sp_[static_cast<std::size_t>(bis)];
        std::int64_t r = von;
        while (p < ende) {
            const char *f = nadel.finden(p, ende);
            if (!f)
                break;
            const std::uint64_t pos = static_cast<std::uint64_t>(f - basis);
            r = zeile_von(pos, r);
            if (pos + nadel.laenge() <= sp_[static_cast<std::size_t>(r) + 1]) {
                if (!treffer(r))
                    return false;
                ++r;
                p = basis + sp_[static_cast<std::size_t>(r)];
            } else {
                p = f + 1; // reaches into the next row
            }
        }
        return true;
    }

private:
    // The row holding byte `pos`, searched onwards from row `ab` (which starts at or before it).
    std::int64_t zeile_von(std::uint64_t pos, std::int64_t ab) const;
    // The stamps of the columns a source reads, and which of them it needs.
    static std::array<std::uint64_t, 3> stempel_von(const db::TDbDynGrid &db);
    // Made (or tried) for this table, source, album choice and folding, and its columns unchanged since.
    bool gleich(const db::TDbDynGrid &db, char quelle, char album, const Faltung &faltung) const;
    void zeiger_setzen();

    std::string text_;
    std::vector<std::uint64_t> start_; // rows + 1 entries
    // What the search reads: the own text and starts above, or a block taken over.
    const char *tp_ = nullptr;
    const std::uint64_t *sp_ = nullptr;
    std::int64_t zeilen_ = 0;
    std::shared_ptr<const void> halter_;
    std::array<std::uint32_t, 256> haeufigkeit_{};
    const db::TDbDynGrid *db_ = nullptr;
    char quelle_ = 0, album_ = 0;
    Faltung faltung_;
    bool moeglich_ = false;
    std::array<std::uint64_t, 3> stempel_{}; // change stamps of columns 0, 1 and 3
};

// Appends the haystack of row r for a source, album choice and folding, as the scan builds it. `puffer` and
// `album` are scratch texts; false when a cell it needs is not in memory and `nur_speicher` is set.
bool heuhaufen_anhaengen(std::string &h, db::TDbDynGrid &db, std::int64_t r, char quelle, char album,
                         std::string &puffer, std::string &albumtext, bool nur_speicher, const Faltung &faltung);

// Piece `index` (from 1) of a subfield text, trimmed, as getsubfield gives it but without a copy.
std::string_view subfeld(std::string_view feld, int index);

} // namespace kk::search::detail
