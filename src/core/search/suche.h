// The search: a full scan of the open index (or of all indexes) in row order that copies matching rows into the
// result list. Sources: "t" display name, "a" album text, "g" genre, "l" all three, "w" extended criteria. Methods:
// "g" the whole text as one substring, "u" every word, "o" any word, "n" similarity. Media filter: "a" audio and
// CUE, "v" video, "l" all three lists.
//
// The haystack is the folded field (see faltung.h) wrapped as blank, double quote, text, double quote, blank, so a
// search text that begins or ends with a double quote matches only at a field's start or end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "search/ergebnisliste.h"
#include "search/faltkopie.h"
#include "search/suchcache.h"

namespace kk::indexing {
class Indexbestand;
}

namespace kk::search {

inline constexpr std::int64_t trefferlimit = 500000;
inline constexpr std::size_t suchhistorie_max = 50;

struct Sucheinstellungen {
    char quelle = 't';    // "Suchquelle"
    char verfahren = 'g'; // "Suchverfahren"
    char medien = 'a';    // "Suchenach"
    char album = 't';     // "Suchalbum": what the album text of a row is
    Faltung faltung;      // how letters are made equal
};
// The four letters of the settings (the first character of each; defaults where a setting is empty) and the
// folding of letters.
Sucheinstellungen sucheinstellungen(const app::Konfig &k);

// Puts a search text on top of the history: an entry equal to its trimmed form (without regard to case) goes,
// the text itself goes in front, the list keeps at most 50 entries.
void suchbegriff_merken(std::vector<std::string> &historie, const std::string &text);
// The entries of the search box's list: for "w" the extended criteria, otherwise the non-empty history entries.
std::vector<std::string> suchbegriffbox_eintraege(char quelle, const std::vector<std::string> &historie,
                                                  const std::vector<std::string> &gruppenliste);
// The search box: an editable combo box for the ordinary sources, a pick-only list for "w".
struct Suchbox {
    bool nur_auswahl = false;
    std::string text;
    std::vector<std::string> liste;
};
// After a change of source: the list is refilled; the text survives a change between the ordinary sources and is
// dropped when entering or leaving "weitere".
void suchverfahrenhandling(Suchbox &box, char quelle, const std::vector<std::string> &historie,
                           const std::vector<std::string> &gruppenliste);

// The extended criteria, in list order.
std::vector<std::string> erweiterte_kriterien(const std::vector<std::string> &gruppenliste);

// The media list a filter letter asks for.
std::string medienliste(char medien);

class TSuche {
public:
    explicit TSuche(TErgebnisliste &liste);
    TErgebnisliste &liste() { return liste_; }

    // Scans every row of the open database and appends the hits. `historie` (may be null) takes the text for the
    // sources other than "w". Returns false when a prompt was cancelled (the list is then empty).
    bool suche(const std::string &text, const Sucheinstellungen &e, std::vector<std::string> *historie = nullptr);
    // Applies the hit limit and the media filter and appends one hit; false ends the search.
    bool treffer_hinzufuegen(std::int64_t zeile);

    // Prepares the search texts of a source for the open index ahead of the first search (after loading an
    // index); a search does it itself when they are missing or out of date.
    void vorbereiten(const Sucheinstellungen &e);
    // Gives back the memory of the prepared search texts (they are made again by the next search).
    void vorbereitung_freigeben();
    // The search cache the open index was opened from (null when it was read): while the table is as it was
    // opened, the search takes its folded texts and extensions from there.
    void cache_setzen(std::shared_ptr<const Suchcache> cache) { cache_ = std::move(cache); }
    const std::shared_ptr<const Suchcache> &cache() const { return cache_; }
    // The prepared folded copy (for writing the search cache).
    const detail::Faltkopie &faltkopie() const { return faltkopie_; }
    // The hit limit (tests lower it).
    std::int64_t limit = trefferlimit;

private:
    // The scan collects its hits and writes them into the list in one go (before a message and at the end).
    bool treffer_sammeln(std::int64_t zeile);
    void gesammelte_uebertragen();
    bool medien_passt(std::string_view pfad);
    // True while the open table is the one the cache describes, unchanged.
    bool cache_passt() const;
    // Takes the cache's folded copy for a source when the own one is not up to date.
    void cache_block_nehmen(const Sucheinstellungen &e);

    TErgebnisliste &liste_;
    std::string medienliste_;
    std::string endung_;
    std::vector<std::int64_t> gesammelt_;
    detail::Faltkopie faltkopie_;
    // The media filter's answer per row (0 not known yet, 1 passes, 2 does not), for one media list and paths.
    std::vector<std::uint8_t> medien_merk_;
    std::string medien_merk_liste_;
    std::uint64_t medien_merk_stempel_ = 0;
    std::shared_ptr<const Suchcache> cache_;
};

// Opens the chosen index (or all): from its search cache when that belongs to the file and holds what the search
// needs, otherwise by loading it, after which the cache is written for the next time. False when it could not be
// opened (after the load's warnings).
bool index_oeffnen(TSuche &suche, indexing::Indexbestand &bestand, const app::Konfig &konfig);

// What Enter in the search box runs after the thread was stopped: opens the chosen index (or all) when none is
// open, searches when the text is not empty, and asks to create an index when there is none. `index_erstellen`
// opens the creation window (may be empty). Returns the hit counter label.
std::string suche_starten(TSuche &suche, indexing::Indexbestand &bestand, app::Konfig &konfig, const std::string &text,
                          const std::function<void()> &index_erstellen = {});

} // namespace kk::search
