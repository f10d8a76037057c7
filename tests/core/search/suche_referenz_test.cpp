// The scan against a plain implementation of the search rules on generated indexes.
#include <gtest/gtest.h>

#include <random>

#include "db/subfields.h"
#include "platform/text.h"
#include "search/vgl.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;
namespace media = kk::media;
namespace pf = kk::platform;

namespace {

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
    std::vector<std::int64_t> treffer;
    const std::string nadel = media::grossbuchstaben(text);
    std::vector<std::string> woerter;
    media::woerter_zerlegen(text, woerter);
    std::string nadel_n;
    for (char16_t c : pf::utf8_to_utf16(nadel))
        if (c < 0x100 && vgl_gezaehlt(static_cast<unsigned char>(c)))
            pf::append_utf8(nadel_n, c);
    const std::string liste = medienliste(e.medien);

    std::string krit, wert;
    if (e.quelle == 'w') {
        const std::string g = media::grossbuchstaben(text);
        const auto dp = g.find(':');
        krit = pf::trim_copy(g.substr(0, dp == std::string::npos ? g.size() : dp + 1));
        wert = dp == std::string::npos ? "" : pf::trim_copy(g.substr(dp + 1));
        if (wert == "<EINGABE>")
            wert = pf::trim_copy(media::grossbuchstaben(eingabe));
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
            for (auto [label, a, f] : {std::tuple{"WERTUNG GENAU:", "=", 9}, {"WERTUNG MIND.:", ">", 9},
                                       {"GRUPPE:", "g", 10}, {"GENRE:", "g", 8}, {"JAHR:", "j", 14}})
                if (krit.find(label) != std::string::npos) {
                    art = a;
                    feld = f;
                }
            const std::string h = media::grossbuchstaben(sf(feld));
            if (art == "=")
                passt = zahl(h) == zahl(wert);
            else if (art == ">")
                passt = zahl(h) >= zahl(wert);
            else if (art == "g" && !h.empty()) {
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
                const auto a = pf::utf8_to_utf16(h), m = pf::utf8_to_utf16(wert);
                passt = a.size() == m.size();
                for (std::size_t i = 0; passt && i < a.size(); ++i)
                    passt = m[i] == u'*' || m[i] == u'X' || m[i] == u'x' || m[i] == a[i];
            }
        } else {
            std::string album;
            const std::string verz = media::albumname(z[1]);
            if (e.album == 't')
                album = sf(1);
            else if (e.album == 'v')
                album = verz;
            else
                album = "\"" + sf(1) + "\" \"" + verz + "\"";
            std::string h;
            switch (e.quelle) {
            case 't': h = z[0]; break;
            case 'a': h = album; break;
            case 'g': h = sf(8); break;
            default: h = "\"" + z[0] + "\" \"" + album + "\" \"" + sf(8) + "\""; break;
            }
            h = " \"" + media::grossbuchstaben(h) + "\" ";
            if (nadel == "*") {
                passt = true;
            } else if (e.verfahren == 'g') {
                passt = h.find(nadel) != std::string::npos;
            } else if (e.verfahren == 'o') {
                for (std::size_t i = 0; i < woerter.size() && !woerter[i].empty(); ++i)
                    passt = passt || h.find(woerter[i]) != std::string::npos;
            } else if (e.verfahren == 'u') {
                passt = true;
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
        if (passt && media::dateityp_in_liste(z[1], liste))
            treffer.push_back(r);
    }
    return treffer;
}

const char *const woerter[] = {"Müller", "Beatles", "Ärzte", "Öl", "über", "la", "LA", "Straße", "Schmidt",
                               "Band", "Live", "Help!", "(Remix)", "Rock", "Pop", "Party", "mix", "a", "ÄÖÜ",
                               "\"Zitat\"", "Café", "Ü2", "1999", "¿", "Smile 😀", "-", "", "Jazz"};
const char *const endungen[] = {".mp3", ".MP3", ".flac", ".ogg", ".wav", ".avi", ".mkv", ".cue", ".txt", ".mp3(D)",
                                ".Wma", ""};

struct Generator {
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
        if (zahl(4) == 0)
            s = media::grossbuchstaben(s);
        return s;
    }
    Zeile zeile() {
        const std::string gruppen[] = {"", "Party", "Rock/Party", " party ", "Partymix", "/", "Auto/ Party /x"};
        const std::string jahre[] = {"", "1980", "1989", "198", "19801", "2001", "19x0"};
        std::string ordner = "/m/" + wort() + "/" + (zahl(3) ? wort() : "CD1") + "/";
        if (zahl(5) == 0)
            ordner = "D:\\Musik\\" + wort() + "\\";
        return {text(4), ordner + wort() + endungen[zahl(std::size(endungen))],
                zinf({{1, text(2)}, {8, zahl(3) ? wort() : "Pop/Rock"}, {9, std::to_string(zahl(7) - 1)},
                      {10, gruppen[zahl(std::size(gruppen))]}, {14, jahre[zahl(std::size(jahre))]}})};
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

    std::vector<std::string> texte = {"*", "la la", "a a", "\"la", "la\"", "müller ärzte", "MUELLER",
                                      "Schmitt band", "¿ über", "😀", "--", "la\"  \"la", "\" \"", "ä", ""};
    for (int i = 0; i < 4; ++i)
        texte.push_back(g.text(3));
    long gesamt = 0;
    for (char quelle : {'t', 'a', 'g', 'l'})
        for (char verfahren : {'g', 'u', 'o', 'n'})
            for (char medien : {'a', 'v', 'l'})
                for (char album : {'t', 'v', 'a'}) {
                    if (album != 't' && quelle != 'a' && quelle != 'l')
                        continue;
                    // The filter is independent of source and method: every filter with one method, otherwise "l".
                    if (medien != 'l' && (verfahren != 'g' || album != 't'))
                        continue;
                    for (const auto &t : texte) {
                        const Sucheinstellungen e{quelle, verfahren, medien, album};
                        u.liste.leeren();
                        u.suche.suche(t, e);
                        std::vector<std::int64_t> schnell;
                        for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                            if (!u.liste.grid().getcell(2, r).empty())
                                schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
                        ASSERT_EQ(schnell, referenz(u.db, t, e, ""))
                            << quelle << verfahren << medien << album << " \"" << t << "\"";
                        gesamt += static_cast<long>(schnell.size());
                    }
                }
    EXPECT_GT(gesamt, 3000);

    // After changes to names, paths, albums and the number of rows the next search sees them.
    auto vergleichen = [&](const char *wann) {
        for (char quelle : {'t', 'a', 'g', 'l'})
            for (char verfahren : {'g', 'u', 'o'})
                for (const std::string t : {"müller", "la band", "NEU", "*"}) {
                    const Sucheinstellungen e{quelle, verfahren, 'a', 't'};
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
    u.suche.vorbereiten({'l', 'g', 'a', 't'}); // prepared before the last change
    ASSERT_TRUE(u.db.db_delrow(7));
    vergleichen("Zeilen ");

    // Extended criteria, every entry of the list.
    for (const auto &k : erweiterte_kriterien({"Party", "Auto", "x"}))
        for (char medien : {'a', 'l'}) {
            if (k.find("<Eingabe>") != std::string::npos)
                u.dialogs.answer_text(k.starts_with("Jahr") ? "198*" : "pop/rock");
            u.liste.leeren();
            u.suche.suche(k, {'w', 'g', medien, 't'});
            std::vector<std::int64_t> schnell;
            for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
                if (!u.liste.grid().getcell(2, r).empty())
                    schnell.push_back(std::stoll(u.liste.grid().getcell(2, r)));
            ASSERT_EQ(schnell, referenz(u.db, k, {'w', 'g', medien, 't'}, k.starts_with("Jahr") ? "198*" : "pop/rock"))
                << k;
        }
}
