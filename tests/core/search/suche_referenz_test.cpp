// The scan against a plain implementation of the search rules on generated indexes.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "db/subfields.h"
#include "platform/text.h"
#include "search/faltkopie.h"
#include "search/faltung.h"
#include "search/vgl.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;
namespace media = kk::media;
namespace pf = kk::platform;

namespace {

// Parses the whole trimmed text as an integer and gives 0 otherwise: " 5 " gives 5, "19x0" gives 0
// because n stops at 2 of 4, and empty or overflowing text throws, which is caught as 0.
std::int64_t zahl(const std::string &s) {
    try {
        std::size_t n = 0;
        const long long v = std::stoll(pf::trim_copy(s), &n);
        return n == pf::trim(s).size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// The search as written down, one row at a time with copies everywhere.
std::vector<std::int64_t> referenz(kk::db::TDbDynGrid &db, const std::string &text, const Sucheinstellungen &e,
                                   const std::string &eingabe) {
    // Row numbers are collected in rising order, the same order the result grid lists them in, so
    // the vectors can be compared directly.
    std::vector<std::int64_t> treffer;
    // Haystack, needle, words and extended values all go through the same folding chosen by
    // e.faltung.
    auto gross = [&e](const std::string &t) { return falten(t, e.faltung); };
    const std::string nadel = gross(text);
    std::vector<std::string> woerter;
    media::woerter_zerlegen(nadel, woerter);
    std::string nadel_n;
    // The needle for the similarity method keeps only UTF-16 units below 0x100 that vgl_gezaehlt
    // counts; every other character is dropped.
    for (char16_t c : pf::utf8_to_utf16(nadel))
        if (c < 0x100 && vgl_gezaehlt(static_cast<unsigned char>(c)))
            pf::append_utf8(nadel_n, c);
    const std::string liste = medienliste(e.medien);

    std::string krit, wert;
    // Extended criteria look like "LABEL: value". krit keeps the colon, and the value is trimmed;
    // the "<EINGABE>" placeholder is compared after folding and replaced by the folded input.
    if (e.quelle == 'w') {
        const std::string g = gross(text);
        const auto dp = g.find(':');
        krit = pf::trim_copy(g.substr(0, dp == std::string::npos ? g.size() : dp + 1));
        wert = dp == std::string::npos ? "" : pf::trim_copy(g.substr(dp + 1));
        if (wert == "<EINGABE>")
            wert = pf::trim_copy(gross(eingabe));
    }
    for (std::int64_t r = 0; r < db.rowcount(); ++r) {
        kk::db::dbrowdata z;
        if (!db.db_getrow(r, z)) // a deleted row: its cells are empty
            z.assign(4, std::string());
        auto sf = [&](int i) { return kk::db::getsubfield(z[3], i); };
        bool passt = false;
        if (e.quelle == 'w') {
            std::string art;
            int feld = 0;
            // Each label found overwrites art and feld, so the last one in the list wins. Subfield
            // 9 is a number compared exactly or as a minimum, 10 and 8 are slash lists, and 14 is
            // a year pattern.
            for (auto [label, a, f] : {std::tuple{"WERTUNG GENAU:", "=", 9},
                                       {"WERTUNG MIND.:", ">", 9},
                                       {"GRUPPE:", "g", 10},
                                       {"GENRE:", "g", 8},
                                       {"JAHR:", "j", 14}})
                if (krit.find(label) != std::string::npos) {
                    art = a;
                    feld = f;
                }
            const std::string h = gross(sf(feld));
            // Non-numbers count as 0, so an empty rating matches "= 0" and ">= 0".
            if (art == "=")
                passt = zahl(h) == zahl(wert);
            else if (art == ">")
                passt = zahl(h) >= zahl(wert);
            else if (art == "g" && !h.empty()) {
                // A trailing "/" is added, so every part, including the last, is cut and trimmed:
                // "AUTO/ PARTY /X" gives AUTO, PARTY, X. "PARTYMIX" never matches PARTY, and an
                // empty field matches nothing.
                std::vector<std::string> teile;
                std::string t;
                for (char c : h + "/") {
                    if (c == '/') {
                        teile.push_back(pf::trim_copy(t));
                        t.clear();
                    } else {
                        t += c;
                    }
                }
                for (const auto &teil : teile)
                    passt = passt || teil == pf::trim_copy(wert);
            } else if (art == "j") {
                // Equal length is required, and '*', 'X' or 'x' in the value matches any unit:
                // "198*" matches 1980 and 1989 but not 198 or 19801.
                const auto a = pf::utf8_to_utf16(h), m = pf::utf8_to_utf16(wert);
                passt = a.size() == m.size();
                for (std::size_t i = 0; passt && i < a.size(); ++i)
                    passt = m[i] == u'*' || m[i] == u'X' || m[i] == u'x' || m[i] == a[i];
            }
        } else {
            // 't' takes the album subfield, 'v' the folder name from the path, and any other
            // setting both in quotes.
            std::string album;
            const std::string verz = media::albumname(z[1]);
            if (e.album == 't')
                album = sf(1);
            else if (e.album == 'v')
                album = verz;
            else
                album = "\"" + sf(1) + "\" \"" + verz + "\"";
            std::string h;
            // The source chooses the haystack: the name, the album, the genre, or, for other
            // sources, all three quoted.
            switch (e.quelle) {
            case 't':
                h = z[0];
                break;
            case 'a':
                h = album;
                break;
            case 'g':
                h = sf(8);
                break;
            default:
                h = "\"" + z[0] + "\" \"" + album + "\" \"" + sf(8) + "\"";
                break;
            }
            // The quotes and spaces around it let a needle such as "\"la" match a text that begins
            // with la, and "la\"" one that ends with it.
            h = " \"" + gross(h) + "\" ";
            // A needle of just "*" takes every row, though the media filter below still applies.
            if (nadel == "*") {
                passt = true;
            } else if (e.verfahren == 'g') {
                passt = h.find(nadel) != std::string::npos;
            } else if (e.verfahren == 'o') {
                // Any word matching is enough; the loop stops at the first empty word.
                for (std::size_t i = 0; i < woerter.size() && !woerter[i].empty(); ++i)
                    passt = passt || h.find(woerter[i]) != std::string::npos;
            } else if (e.verfahren == 'u') {
                passt = true;
                // Every word must occur. A match of two or more UTF-16 units is overwritten with
                // as many "¿", so "la la" needs two separate la. A one-unit word is not consumed,
                // so "a a" is satisfied by a single a.
                for (std::size_t i = 0; passt && i < woerter.size() && !woerter[i].empty(); ++i) {
                    const auto p = h.find(woerter[i]);
                    if (p == std::string::npos) {
                        passt = false;
                    } else if (pf::utf16_length(woerter[i]) >= 2) {
                        std::string ersatz;
                        for (std::size_t k = 0; k < pf::utf16_length(woerter[i]); ++k)
                            ersatz += "\xC2\xBF";
                        h.replace(p, woerter[i].size(), ersatz);
                    }
                }
            } else {
                passt = fenster_aehnlich(h, nadel_n);
            }
        }
        // The media filter checks the path against the list for every source and method.
        if (passt && media::dateityp_in_liste(z[1], liste))
            treffer.push_back(r);
    }
    return treffer;
}

// The word pool mixes case, precomposed and combining accents, long s, the Kelvin sign, dotted and
// dotless i, Greek, Cyrillic, an emoji, quotes and an empty word, so that every folding flag
// changes something.
const char *const woerter[] = {"Müller", "Beatles",    "Ärzte",   "Öl",      "über",     "la",         "LA",
                               "Straße", "Schmidt",    "Band",    "Live",    "Help!",    "(Remix)",    "Rock",
                               "Pop",    "Party",      "mix",     "a",       "ÄÖÜ",      "\"Zitat\"",  "Café",
                               "Ü2",     "1999",       "¿",       "Smile 😀", "-",        "",           "Jazz",
                               "Été",    "été",        "Петрова", "ПЕТРОВА", "İstanbul", "ısık",       "STRASSE",
                               "GROẞ",   "Σοφία",      "ΣΟΦΙΑ",   "naïve",   "Ångström", "Cafe\u0301", "Mu\u0308ller",
                               "ſchön",  "\u212Aelvin"};
const char *const endungen[] = {".mp3", ".MP3", ".flac", ".ogg",    ".wav", ".avi",
                                ".mkv", ".cue", ".txt",  ".mp3(D)", ".Wma", ""};

struct Generator {
    // A fixed seed makes the generated index the same on every run.
    std::mt19937 zufall{20261216};
    int zahl(int n) { return std::uniform_int_distribution<int>(0, n - 1)(zufall); }
    std::string wort() { return woerter[zahl(std::size(woerter))]; }
    std::string text(int max) {
        std::string s;
        const int n = 1 + zahl(max);
        for (int i = 0; i < n; ++i) {
            if (i)
                s += zahl(5) ? " " : (zahl(2) ? "  " : " - ");
            s += wort();
        }
        // About one text in four is uppercased before it is stored.
        if (zahl(4) == 0)
            s = media::grossbuchstaben(s);
        return s;
    }
    Zeile zeile() {
        // Groups and years sit on the edges the reference checks: spaces around parts, a bare "/",
        // "Partymix" against Party, and years too short, too long or containing x.
        const std::string gruppen[] = {"", "Party", "Rock/Party", " party ", "Partymix", "/", "Auto/ Party /x"};
        const std::string jahre[] = {"", "1980", "1989", "198", "19801", "2001", "19x0"};
        std::string ordner = "/m/" + wort() + "/" + (zahl(3) ? wort() : "CD1") + "/";
        // One path in five uses a backslash folder, which the media filter and album name must
        // also handle.
        if (zahl(5) == 0)
            ordner = "D:\\Musik\\" + wort() + "\\";
        return {text(4), ordner + wort() + endungen[zahl(std::size(endungen))],
                zinf({{1, text(2)},
                      {8, zahl(3) ? wort() : "Pop/Rock"},
                      {9, std::to_string(zahl(7) - 1)},
                      {10, gruppen[zahl(std::size(gruppen))]},
                      {14, jahre[zahl(std::size(jahre))]}})};
    }
};

} // namespace

TEST(SucheReferenz, FastScanEqualsThePlainRulesOnGeneratedIndexes) {
    SuchUmgebung u;
    Generator g;
    std::vector<Zeile> zeilen;
    for (int i = 0; i < 400; ++i)
        zeilen.push_back(g.zeile());
    zeilen.push_back({"*", "/m/stern.mp3", zinf({})});
    u.index_schreiben("gen", zeilen);
    u.oeffnen({"gen"}, 9);

    std::vector<std::string> texte = {
        "*",    "la la",      "a a",   "\"la", "la\"", "müller ärzte", "MUELLER", "Schmitt band", "¿ über",  "😀",
        "--",   "la\"  \"la", "\" \"", "ä",    "",     "été",          "петрова", "istanbul",     "strasse", "σοφια",
        "cafe", "ks",         "muller"};
    for (int i = 0; i < 4; ++i)
        texte.push_back(g.text(3));
    long gesamt = 0;
    // The three bits of f are the three Faltung flags, so all 8 combinations run.
    for (int f = 0; f < 8; ++f)
        for (char quelle : {'t', 'a', 'g', 'l'})
            for (char verfahren : {'g', 'u', 'o', 'n'})
                for (char medien : {'a', 'v', 'l'})
                    for (char album : {'t', 'v', 'a'}) {
                        // The album setting only changes the 'a' and 'l' sources, so the others
                        // run with 't' alone.
                        if (album != 't' && quelle != 'a' && quelle != 'l')
                            continue;
                        // The filter is independent of source and method: every filter with one method, otherwise "l".
                        if (medien != 'l' && (verfahren != 'g' || album != 't'))
                            continue;
                        for (const auto &t : texte) {
                            const Sucheinstellungen e{quelle, verfahren, medien, album,
                                                      Faltung{(f & 1) != 0, (f & 2) != 0, (f & 4) != 0}};
                            u.liste.leeren();
                            u.suche.suche(t, e);
                            std::vector<std::int64_t> schnell;
                            for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                                if (!u.liste.grid().getcell(2, r).empty())
                                    schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
                            ASSERT_EQ(schnell, referenz(u.db, t, e, ""))
                                << quelle << verfahren << medien << album << f << " \"" << t << "\"";
                            gesamt += static_cast<long>(schnell.size());
                        }
                    }
    // The run must also find a lot, not just agree on empty results.
    EXPECT_GT(gesamt, 8 * 3000);

    // After changes to names, paths, albums and the number of rows the next search sees them.
    auto vergleichen = [&](const char *wann) {
        // The same reference runs after each change to the open index.
        for (char quelle : {'t', 'a', 'g', 'l'})
            for (char verfahren : {'g', 'u', 'o'})
                for (const std::string t : {"müller", "la band", "NEU", "*"}) {
                    const Sucheinstellungen e{quelle, verfahren, 'a', 't', {}};
                    u.liste.leeren();
                    u.suche.suche(t, e);
                    std::vector<std::int64_t> schnell;
                    for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                        if (!u.liste.grid().getcell(2, r).empty())
                            schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
                    ASSERT_EQ(schnell, referenz(u.db, t, e, "")) << wann << quelle << verfahren << " \"" << t << "\"";
                }
    };
    vergleichen("vorher ");
    kk::db::dbrowdata z;
    ASSERT_TRUE(u.db.db_getrow(3, z));
    z[0] = "Neu Müller";
    ASSERT_TRUE(u.db.db_updaterow(3, z));
    vergleichen("Name ");
    ASSERT_TRUE(u.db.db_getrow(5, z));
    z[1] = "/m/neu/lied.avi";
    z[3] = zinf({{1, "Neu la Band"}, {8, "Neu"}});
    ASSERT_TRUE(u.db.db_updaterow(5, z));
    vergleichen("Pfad und Album ");
    ASSERT_GE(u.db.db_addrow({"Müller neu", "/m/x/neu.mp3", "", zinf({{1, "la band"}})}), 0);
    // The search is prepared before the delete, so the next search must notice a row that vanished
    // after it was prepared.
    u.suche.vorbereiten({'l', 'g', 'a', 't', {}}); // prepared before the last change
    ASSERT_TRUE(u.db.db_delrow(7));
    vergleichen("Zeilen ");

    // Extended criteria, every entry of the list.
    for (const auto &k : erweiterte_kriterien({"Party", "Auto", "x"}))
        for (char medien : {'a', 'l'}) {
            // Criteria containing <Eingabe> ask for text: a year pattern for Jahr, otherwise a
            // genre or group. The reference is given the same answer.
            if (k.find("<Eingabe>") != std::string::npos)
                u.dialogs.answer_text(k.starts_with("Jahr") ? "198*" : "pop/rock");
            u.liste.leeren();
            u.suche.suche(k, {'w', 'g', medien, 't', {}});
            std::vector<std::int64_t> schnell;
            for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                if (!u.liste.grid().getcell(2, r).empty())
                    schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
            ASSERT_EQ(schnell,
                      referenz(u.db, k, {'w', 'g', medien, 't', {}}, k.starts_with("Jahr") ? "198*" : "pop/rock"))
                << k;
        }
}

TEST(SucheReferenz, BlockSearchFindsWhatFindFinds) {
    // Blocks of every length around the widths compared at once, needles of 1 to 40 bytes from a small alphabet
    // (so there are many near misses), each start offset: the first occurrence as std::string_view::find has it.
    std::mt19937 zufall(7);
    // 'A' occurs twice, and with the two bytes of a UTF-8 letter, a quote and a space this gives
    // many near misses.
    const char alphabet[] = "AAB\"\xC3\x84 ";
    auto text = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += alphabet[zufall() % (sizeof alphabet - 1)];
        return s;
    };
    // The weights count per occurrence, so 'A' gets 18 and each other byte 1; Blocknadel is built
    // from the needle and these weights.
    std::array<std::uint32_t, 256> haeufigkeit{};
    for (unsigned char c : std::string(alphabet))
        haeufigkeit[c] += c == 'A' ? 9 : 1;
    long gefunden = 0;
    // The lengths include 0 and values around 16, 32 and 64, so partial blocks and block edges are
    // tested.
    for (std::size_t laenge : {0, 1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 257}) {
        for (int runde = 0; runde < 30; ++runde) {
            const std::string block = text(laenge);
            const std::size_t m = 1 + zufall() % 40;
            std::string nadel = text(m);
            if (runde % 3 == 0 && laenge >= m) // taken from the block: often found, also at its very end
                nadel = block.substr(runde % 2 ? laenge - m : zufall() % (laenge - m + 1), m);
            const kk::search::detail::Blocknadel b(nadel, haeufigkeit);
            // Start offsets step by 1 + laenge/8 up to laenge itself, which is an empty range that
            // must give nullptr.
            for (std::size_t von = 0; von <= laenge; von += 1 + laenge / 8) {
                const char *f = b.finden(block.data() + von, block.data() + laenge);
                const std::size_t erwartet = std::string_view(block).find(nadel, von);
                ASSERT_EQ(f ? static_cast<std::size_t>(f - block.data()) : std::string_view::npos, erwartet)
                    << laenge << " \"" << nadel << "\" ab " << von;
                gefunden += f != nullptr;
            }
        }
    }
    EXPECT_GT(gefunden, 200);
}

TEST(SucheReferenz, RowByRowScanWithItsQuickTestFoldsAlike) {
    // Memory mode 0 keeps the names on disk: no prepared copy, the quick byte test runs before each row. Names a
    // quick test on raw bytes would miss: "ſ" and the Kelvin sign fold to S and K, accents and umlauts to ASCII.
    SuchUmgebung u;
    Generator g;
    std::vector<Zeile> zeilen;
    for (int i = 0; i < 150; ++i)
        zeilen.push_back(g.zeile());
    // These rows are found only when folding treats ſ, the Kelvin sign, accents and umlauts as
    // their ASCII forms.
    for (const char *n : {"ſchön", "\u212Aelvin", "Café", "Müller", "Straße", "İstanbul", "Петрова", "Σοφία"})
        zeilen.push_back({n, "/m/a/x.mp3", zinf({{1, n}, {8, n}})});
    u.index_schreiben("gen", zeilen);
    // Mode 0 is opened, so every search goes through the row-by-row path.
    u.oeffnen({"gen"}, 0);
    long gesamt = 0;
    for (int f = 0; f < 8; ++f)
        for (char quelle : {'t', 'a', 'g', 'l'})
            for (char verfahren : {'g', 'u', 'o'})
                for (const std::string t : {"schön", "kelvin", "cafe", "mueller", "strasse", "istanbul", "петрова",
                                            "σοφια", "la band", "MÜLLER"}) {
                    const Sucheinstellungen e{quelle, verfahren, 'l', 't',
                                              Faltung{(f & 1) != 0, (f & 2) != 0, (f & 4) != 0}};
                    u.liste.leeren();
                    u.suche.suche(t, e);
                    std::vector<std::int64_t> schnell;
                    for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                        if (!u.liste.grid().getcell(2, r).empty())
                            schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
                    ASSERT_EQ(schnell, referenz(u.db, t, e, "")) << quelle << verfahren << f << " \"" << t << "\"";
                    gesamt += static_cast<long>(schnell.size());
                }
    EXPECT_GT(gesamt, 100);
}
