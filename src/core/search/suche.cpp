/*
 * Runs a text search over the open index table and writes the hits to the result grid. Settings
 * come from the configuration as single letters, and the box's entries come from the history or,
 * for the extended criteria ('w'), from a fixed list that suche() parses back. suche() takes one
 * of two paths. Over a folded copy of the whole source (Faltkopie, filled from the Suchcache where
 * it fits), one needle finds candidate rows. Otherwise each row's haystack is built after a quick
 * byte test. Hits are filtered by media type through the per-row marks in medien_merk_, gathered
 * in gesammelt_ and written to the grid in bulk, and the search stops once the grid would exceed
 * `limit`. index_oeffnen opens the index from its cache when the cache belongs to the file's
 * bytes; otherwise it loads the index and then writes a cache for the next start.
 */
#include "search/suche.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

#include "db/subfields.h"
#include "index/index_list.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/faltkopie.h"
#include "search/text_util.h"
#include "search/vgl.h"
#include "tags/simple_tag.h"
#include "ui/dialogs.h"

namespace kk::search {
namespace {

namespace pf = kk::platform;
using detail::falten_anhaengen;
using detail::subfeld;

// The mark written once per UTF-16 unit over words found by the slow "und" path, so a later word
// cannot match text an earlier word already used.
constexpr const char *fragezeichen_umgekehrt = "\xC2\xBF"; // "¿"

// The first byte of a configuration text, or the default when the text is empty; for example, an
// empty Suchquelle gives 't'.
char buchstabe(const std::string &s, char vorgabe) {
    return s.empty() ? vorgabe : s[0];
}

// A cell of the open index without a copy; a cell that is not in memory is read from the file into `puffer`.
std::string_view zelle(db::TDbDynGrid &db, std::int64_t c, std::int64_t r, std::string &puffer) {
    // `puffer` is overwritten on each fallback read, so a returned view stays valid only until the
    // next call that uses the same buffer.
    const std::string_view v = db.cell_view(c, r);
    if (v.empty() && db.cell_is_placeholder(c, r)) {
        puffer = db.getcell(c, r);
        return puffer;
    }
    return v;
}

// A quick test before the haystack is built: one ASCII byte the folded needle holds (not a blank or double quote,
// which the wrapping adds) must occur in the raw field, as itself or, for a letter, in either case. 0 when the
// needle has no such byte. `ohne_s_k`: "S" and "K" do not count (other letters fold to them).
char vorfilter_zeichen(std::string_view nadel, bool ohne_s_k) {
    // The position in this string is the rank, and a lower rank wins: Q is 1 and E is 26. A digit
    // or punctuation byte gets rank 0, so it beats every letter. For "ABBA" the pick is B (10
    // against 24); for "R2D2" it is the first '2'.
    static const char rang[] = "QXJZYVKWFBPGHMUDCLOSTRIANE";
    char bestes = 0;
    int bester_rang = 100;
    for (char c : nadel) {
        // Non-ASCII bytes, blanks, quotes and lower-case letters never become the test byte; only
        // upper-case letters, digits and other ASCII punctuation can.
        if (static_cast<unsigned char>(c) >= 0x80 || c == ' ' || c == '"' || (c >= 'a' && c <= 'z'))
            continue;
        if (ohne_s_k && (c == 'S' || c == 'K'))
            continue;
        const char *p = (c >= 'A' && c <= 'Z') ? std::strchr(rang, c) : nullptr;
        const int r = p ? static_cast<int>(p - rang) + 1 : 0; // digits and punctuation are rarest
        if (r < bester_rang) {
            bester_rang = r;
            bestes = c;
        }
    }
    return bestes;
}

// 0 means there is no test byte, so every field passes. An empty field holds nothing. A letter
// also counts in lower case, because `| 0x20` turns 'B' into 'b'.
bool kann_enthalten(std::string_view feld, char c) {
    if (c == 0)
        return true;
    if (feld.empty())
        return false;
    if (std::memchr(feld.data(), c, feld.size()))
        return true;
    return c >= 'A' && c <= 'Z' && std::memchr(feld.data(), c | 0x20, feld.size());
}

enum class Kriterium { Keins, WertungGenau, WertungMind, Gruppe, Jahr };

// Both sides are trimmed. Without a '/', the whole field must equal the value. With one, each
// slash-separated part is trimmed and compared on its own: "ROCK / POP" matches "POP" through its
// second part, while an empty field never matches.
bool gruppe_passt(std::string_view h, std::string_view wert) {
    h = pf::trim(h);
    if (h.empty())
        return false;
    wert = pf::trim(wert);
    if (h.find('/') == std::string_view::npos)
        return h == wert;
    std::size_t start = 0;
    while (true) {
        const std::size_t p = h.find('/', start);
        const std::string_view teil = h.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        if (pf::trim(teil) == wert)
            return true;
        if (p == std::string_view::npos)
            return false;
        start = p + 1;
    }
}

// The two texts are compared in UTF-16 units and must have the same length. A '*', 'x' or 'X' in
// the value matches any unit at its place, so "198*" matches "1987" but not "198" or "19875".
bool jahr_passt(std::string_view h, std::string_view wert) {
    const std::u16string a = pf::utf8_to_utf16(h), m = pf::utf8_to_utf16(wert);
    if (a.size() != m.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (m[i] != u'*' && m[i] != u'x' && m[i] != u'X' && m[i] != a[i])
            return false;
    return true;
}

} // namespace

// Each setting is the first letter of its configuration text, with a default when the text is
// empty; the folding comes from three switches.
Sucheinstellungen sucheinstellungen(const app::Konfig &k) {
    return {buchstabe(k.Suchquelle, 't'), buchstabe(k.Suchverfahren, 'g'), buchstabe(k.Suchenach, 'a'),
            buchstabe(k.Suchalbum, 't'), Faltung{k.SUCHEALLESPRACHEN, k.SUCHEAKZENTE, k.SUCHEUMLAUTE}};
}

// An earlier entry that is equal after trimming and upper-casing is removed, and the text goes to
// the front as typed. The list is then cut to suchhistorie_max. Searching " abc" when "ABC" is
// already listed leaves only " abc", now first.
void suchbegriff_merken(std::vector<std::string> &historie, const std::string &text) {
    const std::string gesucht = media::grossbuchstaben(pf::trim(text));
    for (auto it = historie.begin(); it != historie.end(); ++it)
        if (media::grossbuchstaben(pf::trim(*it)) == gesucht) {
            historie.erase(it);
            break;
        }
    historie.insert(historie.begin(), text);
    while (historie.size() > suchhistorie_max)
        historie.pop_back();
}

// The entries come in this order: four "mind." ratings, five exact ratings, the year prompt, the
// index's groups, the genre prompt, then the known genres. suche() recognises these label texts
// after folding, so their wording must match the labels there.
std::vector<std::string> erweiterte_kriterien(const std::vector<std::string> &gruppenliste) {
    std::vector<std::string> l;
    for (int i = 1; i <= 4; ++i)
        l.push_back("Wertung mind.: " + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        l.push_back("Wertung genau: " + std::to_string(i));
    l.push_back("Jahr: <Eingabe>");
    for (const auto &g : gruppenliste)
        l.push_back("Gruppe:" + g);
    l.push_back("Genre: <Eingabe>");
    for (const auto &g : tags::genre_tabelle())
        l.push_back("Genre: " + g);
    return l;
}

// For 'w' the fixed criteria are offered; for any other source it is the history with its empty
// entries left out.
std::vector<std::string> suchbegriffbox_eintraege(char quelle, const std::vector<std::string> &historie,
                                                  const std::vector<std::string> &gruppenliste) {
    if (quelle == 'w')
        return erweiterte_kriterien(gruppenliste);
    std::vector<std::string> l;
    for (const auto &h : historie)
        if (!h.empty())
            l.push_back(h);
    return l;
}

// Switching between free text and choice-only clears the typed text, so text from one mode is not
// kept as input in the other. The list is rebuilt on every call.
void suchverfahrenhandling(Suchbox &box, char quelle, const std::vector<std::string> &historie,
                           const std::vector<std::string> &gruppenliste) {
    box.liste.clear();
    const bool weitere = quelle == 'w';
    if (box.nur_auswahl != weitere) {
        box.nur_auswahl = weitere;
        box.text.clear();
    }
    box.liste = suchbegriffbox_eintraege(quelle, historie, gruppenliste);
}

// 'v' gives video types only, 'l' gives audio, video and cue, and any other letter gives audio and
// cue. medien_passt looks for ".ext," entries in the result.
std::string medienliste(char medien) {
    switch (medien) {
    case 'v':
        return media::videotypen();
    case 'l':
        return media::audiotypen() + media::videotypen() + media::typen_cue();
    default:
        return media::audiotypen() + media::typen_cue();
    }
}

TSuche::TSuche(TErgebnisliste &liste) : liste_(liste) {}

// The extension after the last dot is trimmed and folded, then looked up as ".ext,". An empty
// media list lets every path pass, and a path without a dot fails against a non-empty list.
bool TSuche::medien_passt(std::string_view pfad) {
    if (medienliste_.empty())
        return true;
    const std::size_t punkt = pfad.rfind('.');
    if (punkt == std::string_view::npos)
        return false;
    endung_.assign(1, '.');
    falten_anhaengen(endung_, pf::trim(pfad.substr(punkt + 1)));
    endung_.push_back(',');
    return medienliste_.find(endung_) != std::string::npos;
}

// The grid always keeps one empty last row, which takes the next hit. Past `limit`, that row is
// dropped, the user is told, and false stops the search. A hit that fails the media test is
// skipped but still returns true.
bool TSuche::treffer_hinzufuegen(std::int64_t zeile) {
    db::TdynGrid &g = liste_.grid();
    db::TDbDynGrid &db = liste_.db();
    if (g.rowcount() > limit) {
        g.setrowcount(g.rowcount() - 1);
        liste_.dialogs().information("Die Suche ergab über " + std::to_string(limit) +
                                     " Treffer, bitte schränken Sie die Suchbedingung ein!");
        return false;
    }
    std::string puffer;
    if (!medien_passt(zelle(db, 1, zeile, puffer)))
        return true;
    const std::int64_t letzte = g.rowcount() - 1;
    std::string spalte0(unmarkiert_feld);
    spalte0 += zelle(db, 0, zeile, puffer);
    g.setcell(0, letzte, spalte0);
    g.setcell(2, letzte, std::to_string(zeile));
    g.setrowcount(letzte + 2);
    return true;
}

bool TSuche::treffer_sammeln(std::int64_t zeile) {
    db::TdynGrid &g = liste_.grid();
    // The hits gathered so far count toward the limit. They are written out before the empty last
    // row is dropped, so none of them is lost.
    if (g.rowcount() + static_cast<std::int64_t>(gesammelt_.size()) > limit) {
        gesammelte_uebertragen();
        g.setrowcount(g.rowcount() - 1);
        liste_.dialogs().information("Die Suche ergab über " + std::to_string(limit) +
                                     " Treffer, bitte schränken Sie die Suchbedingung ein!");
        return false;
    }
    // Requires medien_merk_ to hold one entry per row, which suche() arranges. 0 means not yet
    // tested, 1 means the path fits, 2 means it does not; each path is read from the file at most
    // once.
    std::uint8_t &merk = medien_merk_[static_cast<std::size_t>(zeile)];
    if (merk == 0) {
        std::string puffer;
        merk = medien_passt(zelle(liste_.db(), 1, zeile, puffer)) ? 1 : 2;
    }
    if (merk == 1)
        gesammelt_.push_back(zeile);
    return true;
}

// The cache's data serves only a table that was built from the cache's row infos, has not changed
// since loading, and has as many rows as the cache.
bool TSuche::cache_passt() const {
    const db::TDbDynGrid &db = liste_.db();
    return cache_ && db.aus_geruest() && db.change_total() == db.ladestand() &&
           static_cast<std::size_t>(db.rowcount()) == cache_->geruest().zeilen.size();
}

void TSuche::cache_block_nehmen(const Sucheinstellungen &e) {
    db::TDbDynGrid &db = liste_.db();
    // The block's text and row starts point into the cache's bytes, and the cache's shared pointer
    // is handed along with them. Nothing is taken when the folded copy is already current.
    if (e.quelle == 'w' || !cache_passt() || faltkopie_.aktuell(db, e.quelle, e.album, e.faltung))
        return;
    if (const auto b = cache_->block(e.quelle, e.album, e.faltung))
        faltkopie_.uebernehmen(db, e.quelle, e.album, e.faltung, b->text, b->start, db.rowcount(), b->haeufigkeit,
                               cache_);
}

// The cache block is taken before the update, so that a copy the cache already holds is found
// current.
void TSuche::vorbereiten(const Sucheinstellungen &e) {
    cache_block_nehmen(e);
    if (e.quelle != 'w')
        faltkopie_.aktualisieren(liste_.db(), e.quelle, e.album, e.faltung);
}

// The swap gives back the marks' memory, not only their contents. Clearing the list they were made
// for forces suche() to rebuild them next time.
void TSuche::vorbereitung_freigeben() {
    faltkopie_.freigeben();
    cache_.reset();
    std::vector<std::uint8_t>().swap(medien_merk_);
    medien_merk_liste_.clear();
}

// With one empty row and three hits, `erste` is 0 and the row count becomes 4. Rows 0 to 2 get the
// hits, and row 3 stays as the empty last row.
void TSuche::gesammelte_uebertragen() {
    if (gesammelt_.empty())
        return;
    db::TdynGrid &g = liste_.grid();
    db::TDbDynGrid &db = liste_.db();
    const std::int64_t erste = g.rowcount() - 1; // the empty last row takes the first hit
    const auto anzahl = static_cast<std::int64_t>(gesammelt_.size());
    g.setrowcount(erste + anzahl + 1);
    std::string puffer;
    const std::size_t feld = std::char_traits<char>::length(unmarkiert_feld);
    g.fill_cells(0, erste, anzahl, [&](std::int64_t i, std::string &zelle0) {
        if (i + 16 < anzahl) // the names of later hits are fetched ahead, as the grid does with its cells
            __builtin_prefetch(db.cell_view(0, gesammelt_[static_cast<std::size_t>(i + 16)]).data());
        const std::string_view name = zelle(db, 0, gesammelt_[static_cast<std::size_t>(i)], puffer);
        zelle0.reserve(feld + name.size());
        zelle0.append(unmarkiert_feld, feld);
        zelle0.append(name);
    });
    g.fill_cells(2, erste, anzahl, [&](std::int64_t i, std::string &zelle2) {
        // 24 bytes are enough for any 64-bit row number: at most 20 digits and a sign.
        char ziffern[24];
        const auto [ende, fehler] =
            std::to_chars(ziffern, ziffern + sizeof ziffern, gesammelt_[static_cast<std::size_t>(i)]);
        zelle2.assign(ziffern, ende);
    });
    gesammelt_.clear();
}

// Returns false only when the user cancels the value prompt of an extended criterion. Reaching the
// limit still returns true, with the hits so far shown.
bool TSuche::suche(const std::string &text, const Sucheinstellungen &e, std::vector<std::string> *historie) {
    db::TDbDynGrid &db = liste_.db();
    ui::Dialogs &dialogs = liste_.dialogs();
    medienliste_ = medienliste(e.medien);
    const std::uint64_t pfadstempel = db.change_stamp(1);
    // The marks are made anew when the media choice, the path column's change stamp or the row
    // count differs from when they were made.
    if (medien_merk_liste_ != medienliste_ || medien_merk_stempel_ != pfadstempel ||
        medien_merk_.size() != static_cast<std::size_t>(db.rowcount())) {
        medien_merk_.assign(static_cast<std::size_t>(db.rowcount()), 0);
        medien_merk_liste_ = medienliste_;
        medien_merk_stempel_ = pfadstempel;
        // From the cache: the answer per extension instead of a look at every hit's path in the file.
        if (cache_passt() && cache_->endung_je_zeile().size() == medien_merk_.size()) {
            // Each extension is tested once, not once per row. For the extensions {"mp3","avi"}
            // and a video-only list, je_endung becomes {2,1}, and every row just copies its
            // extension's answer.
            std::vector<std::uint8_t> je_endung(cache_->endungen().size());
            for (std::size_t i = 0; i < je_endung.size(); ++i)
                je_endung[i] = medien_passt("." + cache_->endungen()[i]) ? 1 : 2;
            // "" has no dot, so it gets the same answer a path without a dot gets.
            const std::uint8_t ohne = medien_passt("") ? 1 : 2;
            const auto ids = cache_->endung_je_zeile();
            for (std::size_t r = 0; r < ids.size(); ++r)
                medien_merk_[r] = ids[r] == Suchcache::keine_endung ? ohne : je_endung[ids[r]];
        }
    }
    cache_block_nehmen(e);
    // Extended criteria are choices from the list, not typed terms, so they are not kept in the
    // history.
    if (e.quelle != 'w' && historie)
        suchbegriff_merken(*historie, text);

    const std::string nadel = falten(text, e.faltung);
    std::vector<std::string> woerter;
    media::woerter_zerlegen(nadel, woerter); // folding again changes nothing
    std::size_t wortzahl = 0;
    // The words end at the first empty entry; entries after it are not searched.
    while (wortzahl < woerter.size() && !woerter[wortzahl].empty())
        ++wortzahl;
    std::vector<bool> ueberschreiben(wortzahl);
    std::vector<detail::Suchnadel> wortnadeln;
    for (std::size_t i = 0; i < wortzahl; ++i)
        wortnadeln.emplace_back(woerter[i]);
    const detail::Suchnadel genau(nadel);
    gesammelt_.clear();
    // The quick test: the needle (for "und" every word, for "oder" some word) needs its byte in one of the raw
    // fields the haystack is built from. Not for album texts taken from the folder name.
    std::vector<char> vorfilter;
    bool vorfilter_alle = true;
    // Without accents or with the umlaut rule, an ASCII letter may come from any other letter: no quick test.
    const bool ascii_treu = !e.faltung.akzente && !e.faltung.umlaute;
    const bool s_k = e.faltung.alle_sprachen; // "ſ" folds to "S", the Kelvin sign to "K"
    // There is no quick test for "*", for extended criteria, or for album sources unless the album
    // choice is 't'.
    if (ascii_treu && nadel != "*" && e.quelle != 'w' && ((e.quelle != 'a' && e.quelle != 'l') || e.album == 't')) {
        // For "g" one byte of the whole needle must be present, and for "und" the byte of every
        // word must be. For "oder" the byte of some word is enough, but a single word without a
        // usable byte rules the test out, because that word could match any row.
        if (e.verfahren == 'g') {
            if (const char c = vorfilter_zeichen(nadel, s_k))
                vorfilter.push_back(c);
        } else if (e.verfahren == 'u') {
            for (std::size_t i = 0; i < wortzahl; ++i)
                if (const char c = vorfilter_zeichen(woerter[i], s_k))
                    vorfilter.push_back(c);
        } else if (e.verfahren == 'o') {
            vorfilter_alle = false;
            for (std::size_t i = 0; i < wortzahl; ++i) {
                const char c = vorfilter_zeichen(woerter[i], s_k);
                if (!c) {
                    vorfilter.clear();
                    break;
                }
                vorfilter.push_back(c);
            }
        }
    }

    // Found words are overwritten with "¿" per character; a byte no word can hold does the same job as long as no
    // word holds "¿" itself (and every word is well-formed), so the fast path keeps the text's length.
    bool schnell_und = true;
    for (std::size_t i = 0; i < wortzahl; ++i) {
        // Only words of two or more UTF-16 units are overwritten once found; a one-character word
        // leaves the text as it was.
        ueberschreiben[i] = pf::utf16_length(woerter[i]) >= 2;
        if (!pf::is_valid_utf8(woerter[i]) || woerter[i].find(fragezeichen_umgekehrt) != std::string::npos)
            schnell_und = false;
    }
    std::string nadel_aehnlich;
    // The similarity needle keeps the ASCII bytes vgl_gezaehlt counts, plus two-byte UTF-8 letters
    // led by 0xC3, whose code point is the second byte + 0x40 (C3 89 gives 0xC9). All other bytes
    // are dropped.
    for (std::size_t i = 0; i < nadel.size();) {
        const auto c = static_cast<unsigned char>(nadel[i]);
        if (c < 0x80) {
            if (vgl_gezaehlt(c))
                nadel_aehnlich.push_back(static_cast<char>(c));
            ++i;
        } else if (c == 0xC3 && i + 1 < nadel.size() &&
                   vgl_gezaehlt(static_cast<unsigned char>(static_cast<unsigned char>(nadel[i + 1]) + 0x40)) &&
                   static_cast<unsigned char>(nadel[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(nadel[i + 1]) <= 0xBF) {
            nadel_aehnlich.append(nadel, i, 2);
            i += 2;
        } else {
            ++i;
        }
    }
    const Aehnlichkeitsnadel aehnlich(nadel_aehnlich);

    // Extended criteria.
    Kriterium kriterium = Kriterium::Keins;
    std::string wert;
    bool eingabe_offen = false;
    const char *eingabe_frage = nullptr;
    int kriterium_subfeld = 0;
    // The folded text up to and including the first ':' names the criterion, and the rest,
    // trimmed, is the value. When several labels occur, the last one in the table wins. "Wertung
    // mind.: 3" selects subfield 9 of column 3, and a row matches when that number is at least 3.
    if (e.quelle == 'w') {
        const std::string gross = falten(text, e.faltung);
        const std::size_t dp = gross.find(':');
        const std::string krit = pf::trim_copy(dp == std::string::npos ? gross : gross.substr(0, dp + 1));
        wert = dp == std::string::npos ? std::string() : pf::trim_copy(gross.substr(dp + 1));
        struct Label {
            const char *text;
            Kriterium k;
            int subfeld;
            const char *frage;
        };
        const Label labels[] = {{"Wertung genau:", Kriterium::WertungGenau, 9, nullptr},
                                {"Wertung mind.:", Kriterium::WertungMind, 9, nullptr},
                                {"Gruppe:", Kriterium::Gruppe, 10, nullptr},
                                {"Genre:", Kriterium::Gruppe, 8, "Bitte geben Sie das gesuchte Genre ein:"},
                                {"Jahr:", Kriterium::Jahr, 14, "Bitte 4-stelliges Jahr eingeben: (198* möglich)"}};
        for (const auto &l : labels)
            if (krit.find(media::grossbuchstaben(l.text)) != std::string::npos) {
                kriterium = l.k;
                kriterium_subfeld = l.subfeld;
                eingabe_frage = l.frage;
            }
        // A label that has a question and the value "<Eingabe>" asks the user for the value once,
        // at the first row.
        eingabe_offen = eingabe_frage && wert == media::grossbuchstaben("<Eingabe>");
    }

    const std::int64_t n = db.rowcount();
    const bool alles = nadel == "*";
    std::string h, p3, albumpuffer;
    h.reserve(1024);

    // The test of one row's haystack (folded and wrapped); "und" overwrites the words it finds in `h`.
    auto passt = [&](std::string &h) {
        switch (e.verfahren) {
        case 'u': {
            for (std::size_t w = 0; w < wortzahl; ++w) {
                const std::string &wort = woerter[w];
                if (schnell_und) {
                    // Overwriting with 0xFF keeps the text's length, so positions found by later
                    // words still refer to the same bytes.
                    const std::size_t p = wortnadeln[w].finden(h);
                    if (p == std::string::npos)
                        return false;
                    if (ueberschreiben[w])
                        std::memset(h.data() + p, 0xFF, wort.size());
                } else {
                    const std::size_t p = h.find(wort);
                    if (p == std::string::npos)
                        return false;
                    if (ueberschreiben[w]) {
                        std::string ersatz;
                        // One "¿" is written per UTF-16 unit of the word, so the haystack's byte
                        // length may change here.
                        for (std::size_t k = pf::utf16_length(wort); k > 0; --k)
                            ersatz += fragezeichen_umgekehrt;
                        h.replace(p, wort.size(), ersatz);
                    }
                }
            }
            return true;
        }
        case 'o':
            for (std::size_t w = 0; w < wortzahl; ++w)
                if (wortnadeln[w].finden(h) != std::string::npos)
                    return true;
            return false;
        // 'n' tests similarity with the filtered needle; any other method looks for the whole
        // folded needle.
        case 'n':
            return aehnlich.passt(h);
        default:
            return genau.finden(h) != std::string::npos;
        }
    };

    // The fast path needs a folded copy that is current for this source, album choice and folding
    // and covers every row of the table.
    if (e.quelle != 'w' && faltkopie_.aktualisieren(db, e.quelle, e.album, e.faltung) && faltkopie_.zeilen() == n) {
        // Over the prepared copy: the rows holding one needle are found in a run over the whole block; they are
        // hits, or candidates for the full test where one needle does not decide.
        const detail::Faltkopie &k = faltkopie_;
        // Alle: every row is a hit. Keine: no row is. Jede: every row gets the full test. Nadel:
        // the rows holding one needle, each fully tested when `pruefen` is set. Eine: the rows
        // holding any of the needles.
        enum class Art { Alle, Keine, Jede, Nadel, Eine };
        Art art = Art::Nadel;
        std::vector<detail::Blocknadel> nadeln;
        bool pruefen = false;
        if (alles) {
            art = Art::Alle;
        } else if (e.verfahren == 'n') {
            art = Art::Jede;
        } else if (e.verfahren == 'o') {
            art = wortzahl == 0 ? Art::Keine : Art::Eine;
            for (std::size_t w = 0; w < wortzahl; ++w)
                nadeln.emplace_back(woerter[w], k.haeufigkeit());
        } else if (e.verfahren == 'u') {
            if (wortzahl == 0) {
                art = Art::Alle;
            } else {
                // Every word must be in the row as it is, except that without the quick overwrite a later word
                // may match the marks put in for an earlier one: then only the first word is certain.
                std::size_t beste = 0;
                std::uint32_t seltenheit = UINT32_MAX;
                // The rarest word by the block's byte counts becomes the needle. Without the quick
                // overwrite, only the first word is considered.
                for (std::size_t w = 0; w < (schnell_und ? wortzahl : 1); ++w) {
                    detail::Blocknadel b(woerter[w], k.haeufigkeit());
                    if (b.seltenheit() < seltenheit) {
                        seltenheit = b.seltenheit();
                        beste = w;
                    }
                }
                nadeln.emplace_back(woerter[beste], k.haeufigkeit());
                pruefen = wortzahl > 1;
            }
        } else if (nadel.empty()) {
            art = Art::Alle;
        } else {
            nadeln.emplace_back(nadel, k.haeufigkeit());
        }
        std::vector<std::uint8_t> markiert;
        // Work goes in steps of 16384 rows, each preceded by a busy step, so the display is kept
        // informed during long runs.
        constexpr std::int64_t abschnitt = 0x4000;
        for (std::int64_t von = 0; von < n; von += abschnitt) {
            liste_.display().busy_step();
            const std::int64_t bis = std::min(n, von + abschnitt);
            switch (art) {
            case Art::Keine:
                break;
            case Art::Alle:
                for (std::int64_t r = von; r < bis; ++r)
                    if (!treffer_sammeln(r))
                        return true;
                break;
            case Art::Jede:
                for (std::int64_t r = von; r < bis; ++r) {
                    h.assign(k.zeile(r));
                    if (passt(h) && !treffer_sammeln(r))
                        return true;
                }
                break;
            case Art::Nadel: {
                const bool weiter = k.zeilen_mit(nadeln[0], von, bis, [&](std::int64_t r) {
                    if (pruefen) {
                        h.assign(k.zeile(r));
                        if (!passt(h))
                            return true;
                    }
                    return treffer_sammeln(r);
                });
                if (!weiter)
                    return true;
                break;
            }
            case Art::Eine:
                // The marks are per step, so rows found by several words are still collected once,
                // in row order.
                markiert.assign(static_cast<std::size_t>(bis - von), 0);
                for (const auto &b : nadeln)
                    k.zeilen_mit(b, von, bis, [&](std::int64_t r) {
                        markiert[static_cast<std::size_t>(r - von)] = 1;
                        return true;
                    });
                for (std::int64_t r = von; r < bis; ++r)
                    if (markiert[static_cast<std::size_t>(r - von)] && !treffer_sammeln(r))
                        return true;
                break;
            }
        }
        gesammelte_uebertragen();
        db::TdynGrid &g = liste_.grid();
        // This drops the empty last row, unless it is the grid's only row.
        if (g.rowcount() > 1)
            g.setrowcount(g.rowcount() - 1);
        return true;
    }

    for (std::int64_t r = 0; r < n; ++r) {
        if ((r & 0x3FFF) == 0)
            liste_.display().busy_step();
        if (e.quelle == 'w') {
            if (kriterium == Kriterium::Keins)
                continue;
            // The value prompt is shown at the first row only. A cancel empties the list and makes
            // suche() return false.
            if (eingabe_offen) {
                auto antwort = dialogs.input("Suche", eingabe_frage, "");
                if (!antwort) {
                    gesammelt_.clear();
                    liste_.leeren();
                    return false;
                }
                wert = pf::trim_copy(falten(*antwort, e.faltung));
                eingabe_offen = false;
            }
            h.clear();
            search::falten_anhaengen(h, subfeld(zelle(db, 3, r, p3), kriterium_subfeld), e.faltung);
            bool treffer = false;
            switch (kriterium) {
            case Kriterium::WertungGenau:
                // The row's rating and the value are both read as integers, with 0 when there is
                // none.
                treffer = detail::ganzzahl_oder_0(h) == detail::ganzzahl_oder_0(wert);
                break;
            case Kriterium::WertungMind:
                treffer = detail::ganzzahl_oder_0(h) >= detail::ganzzahl_oder_0(wert);
                break;
            case Kriterium::Gruppe:
                treffer = gruppe_passt(h, wert);
                break;
            case Kriterium::Jahr:
                treffer = jahr_passt(h, wert);
                break;
            case Kriterium::Keins:
                break;
            }
            if (treffer && !treffer_sammeln(r))
                return true;
            continue;
        }

        // The quick test looks at the raw fields the haystack is built from: the name for 't' and
        // 'l' (and for unknown letters), subfield 1 for 'a' and 'l', and subfield 8 for 'g' and
        // 'l'.
        if (!vorfilter.empty()) {
            std::string_view felder[3];
            std::size_t feldzahl = 0;
            std::string p0;
            // The display name for "t", "l" and a letter no source has: the haystack is the name then, too.
            if (e.quelle != 'a' && e.quelle != 'g')
                felder[feldzahl++] = zelle(db, 0, r, p0);
            if (e.quelle != 't') {
                const std::string_view z3 = zelle(db, 3, r, p3); // fetched once: a reload reuses the buffer
                if (e.quelle == 'a' || e.quelle == 'l')
                    felder[feldzahl++] = subfeld(z3, 1);
                if (e.quelle == 'g' || e.quelle == 'l')
                    felder[feldzahl++] = subfeld(z3, 8);
            }
            auto drin = [&](char c) {
                for (std::size_t f = 0; f < feldzahl; ++f)
                    if (kann_enthalten(felder[f], c))
                        return true;
                return false;
            };
            // For "und" and "g", a missing byte rules the row out; for "oder", one present byte
            // lets it through. Example: "und" with bytes {B,Q} skips a row that holds no Q in any
            // of its fields.
            bool moeglich = vorfilter_alle;
            for (char c : vorfilter) {
                if (drin(c) != vorfilter_alle) {
                    moeglich = !vorfilter_alle;
                    break;
                }
            }
            if (!moeglich)
                continue;
        }
        h.clear();
        // The row's haystack is built and folded only for rows that passed the quick test.
        detail::heuhaufen_anhaengen(h, db, r, e.quelle, e.album, p3, albumpuffer, false, e.faltung);
        if ((alles || passt(h)) && !treffer_sammeln(r))
            return true;
    }
    gesammelte_uebertragen();
    db::TdynGrid &g = liste_.grid();
    if (g.rowcount() > 1)
        g.setrowcount(g.rowcount() - 1);
    return true;
}

// Returns false only when loading the index fails.
bool index_oeffnen(TSuche &suche, indexing::Indexbestand &bestand, const app::Konfig &konfig) {
    const Sucheinstellungen e = sucheinstellungen(konfig);
    suche.cache_setzen(nullptr);
    // One index, and a cache that belongs to its bytes and holds the folded texts this search needs: the index
    // is opened from the cache (its cells are read from the file when asked for).
    if (!konfig.SUCHEINALLENLISTEN && e.quelle != 'w') {
        std::shared_ptr<const Suchcache> cache;
        // The cache is offered as the table's frame only when it also holds the folded texts this
        // search needs; otherwise the index is loaded normally.
        const bool offen = bestand.index_aus_geruest([&](const std::string &pfad) -> const db::TDbDynGrid::Geruest * {
            cache = Suchcache::oeffnen_und_pruefen(pfad);
            return cache && cache->hat_block(e.quelle, e.album, e.faltung) ? &cache->geruest() : nullptr;
        });
        if (offen) {
            // The texts are checked once the table has its copy of the row infos (so the two are not in memory
            // at once), while the index file is still being hashed; a broken block or other bytes mean loading
            // after all.
            cache->geruest_kopiert();
            // The block is checked first, then the wait for the file's hash. If either fails, the
            // table opened from the cache is closed and loaded from the file.
            if (cache->block(e.quelle, e.album, e.faltung) && cache->bestaetigt()) {
                bestand.gruppen_des_index_setzen(cache->gruppen());
                suche.cache_setzen(std::move(cache));
                return true;
            }
            bestand.index_schliessen();
        }
    }
    if (!bestand.index_laden(konfig.SUCHEINALLENLISTEN))
        return false;
    // After a load the cache is made (or given this source's texts) for the next start.
    const std::string &datei = bestand.geoeffnete_datei();
    // The hash of the load's bytes is what the new cache is tied to. Without it, or without a file
    // name, nothing is written.
    const auto hash = bestand.db().ladehash(0);
    if (datei.empty() || !hash || e.quelle == 'w')
        return true;
    suche.vorbereiten(e);
    // The cache is written only when the folded copy is current for this source and folding.
    if (!suche.faltkopie().aktuell(bestand.db(), e.quelle, e.album, e.faltung))
        return true;
    const auto alt = Suchcache::oeffnen(datei, *hash);
    // The cache is written only when there is none yet or it lacks this block. The old cache goes
    // along, so that blocks of other sources are kept.
    if (!alt || !alt->block(e.quelle, e.album, e.faltung))
        Suchcache::schreiben(datei, bestand.db(), &suche.faltkopie(), bestand.gruppen_des_index(), alt.get());
    return true;
}

std::string suche_starten(TSuche &suche, indexing::Indexbestand &bestand, app::Konfig &konfig, const std::string &text,
                          const std::function<void()> &index_erstellen) {
    TErgebnisliste &liste = suche.liste();
    const indexing::Indexwahl &wahl = bestand.cbindexwahl;
    // A search needs an index choice whose text does not start with '#'. Otherwise a non-empty
    // text leads to the offer to build an index.
    if (!wahl.items.empty() && !wahl.text.starts_with("#")) {
        liste.leeren();
        // When opening fails, the list, the result grid and the index are all cleared, so no
        // half-opened state remains.
        if (!bestand.index_offen() && !index_oeffnen(suche, bestand, konfig)) {
            liste.leeren();
            if (bestand.ergebnisgitter_leeren)
                bestand.ergebnisgitter_leeren();
            bestand.index_schliessen();
            return liste.count_label();
        }
        if (!text.empty())
            suche.suche(text, sucheinstellungen(konfig), &konfig.FSuchbegriffListe);
    } else if (!text.empty()) {
        if (bestand.dialogs().question("Es ist zur Zeit kein Index geladen,\n\r"
                                       "möchten Sie jetzt Ihre Datenträger nach Mediendateien durchsuchen lassen?") &&
            index_erstellen)
            index_erstellen();
    }
    return liste.count_label();
}

} // namespace kk::search
