// The search cache: searches from it equal searches over the loaded index, and a cache that does not belong to
// the index file's present bytes (or is broken) is never used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "search/suchcache.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;

namespace {

const char *const woerter[] = {"Müller", "la",      "band",    "Ärzte",    "über",  "Straße", "été",
                               "café",   "Петрова", "σοφια",   "rock",     "party", "live",   "köln",
                               "zwölf",  "ton",     "MUELLER", "istanbul", "x",     "Ω"};
const char *const endungen[] = {".mp3", ".MP3", ".ogg", ".flac", ".avi", ".mkv", ".cue", "", ". mp3 ", ".txt"};

std::vector<Zeile> erzeugen(int n, unsigned saat) {
    std::mt19937 z(saat);
    auto zahl = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(z); };
    auto text = [&](int max) {
        std::string s;
        for (int i = 0, k = 1 + zahl(max); i < k; ++i)
            s += (i ? " " : "") + std::string(woerter[zahl(std::size(woerter))]);
        return s;
    };
    std::vector<Zeile> zeilen;
    for (int i = 0; i < n; ++i)
        zeilen.push_back({text(4),
                          "/m/" + text(1) + (zahl(4) ? "/" : ".d/") + text(1) + endungen[zahl(std::size(endungen))],
                          zinf({{1, text(2)}, {8, zahl(3) ? text(1) : "Pop/Rock"}, {10, zahl(2) ? "Party" : "Auto"}})});
    return zeilen;
}

struct Fall {
    char quelle, verfahren, medien;
    std::string text;
};
const std::vector<Fall> faelle = {{'t', 'g', 'a', "müller"},    {'t', 'u', 'l', "la band"},  {'t', 'o', 'v', "köln x"},
                                  {'t', 'n', 'l', "muller"},    {'t', 'g', 'a', "*"},        {'a', 'g', 'l', "ärzte"},
                                  {'a', 'u', 'a', "live köln"}, {'g', 'g', 'l', "pop/rock"}, {'l', 'o', 'a', "zwölf Ω"},
                                  {'l', 'g', 'v', "\"la"}};

// Hits as row numbers and names.
using Treffer = std::vector<std::pair<std::int64_t, std::string>>;

class Cache : public SuchUmgebung {
public:
    Cache() {
        index_schreiben("gen", erzeugen(600, 17));
        konfig.AKTUELL = "gen";
        bestand.indexliste_fuellen(true);
    }
    std::string dbdatei() { return bestand.indexverzeichnis() + "gen.db"; }
    std::string cachedatei() { return bestand.indexverzeichnis() + "gen.suchcache"; }

    // Opens the index as a search in the main window does, for this source.
    void oeffnen_fuer(char quelle) {
        konfig.Suchquelle = std::string(1, quelle);
        bestand.index_schliessen();
        ASSERT_TRUE(index_oeffnen(suche, bestand, konfig));
    }
    Treffer suchen(const Fall &f) {
        liste.leeren();
        EXPECT_TRUE(suche.suche(f.text, {f.quelle, f.verfahren, f.medien, 't', {}}));
        Treffer t;
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            if (!liste.grid().getcell(2, r).empty())
                t.emplace_back(std::stoll(liste.grid().getcell(2, r)), anzeigetext(liste.grid().getcell(0, r)));
        return t;
    }
    // The hits of every case over the index loaded from the file as it is now.
    std::vector<Treffer> erwartet() {
        bestand.index_schliessen();
        suche.cache_setzen(nullptr);
        db.db_init(bestand.indexverzeichnis(), {"gen"}, 9);
        std::vector<Treffer> out;
        for (const auto &f : faelle)
            out.push_back(suchen(f));
        bestand.index_schliessen();
        return out;
    }
    // Every case opened the way the program opens it; `aus_cache` says whether each came from the cache.
    void vergleichen(const std::vector<Treffer> &soll, std::optional<bool> aus_cache, const std::string &wann) {
        for (std::size_t i = 0; i < faelle.size(); ++i) {
            oeffnen_fuer(faelle[i].quelle);
            if (aus_cache)
                EXPECT_EQ(db.aus_geruest(), *aus_cache) << wann << " " << faelle[i].text;
            EXPECT_EQ(suchen(faelle[i]), soll[i]) << wann << " " << faelle[i].quelle << " " << faelle[i].text;
        }
    }
    // A cache with the folded texts of every source.
    void cache_fuer_alle_quellen() {
        std::filesystem::remove(cachedatei());
        for (char q : {'t', 'a', 'g', 'l'})
            oeffnen_fuer(q);
        bestand.index_schliessen();
    }
};

void byte_kippen(const std::string &datei, std::uint64_t pos) {
    std::fstream f(datei, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(pos));
    char c = 0;
    f.get(c);
    f.seekp(static_cast<std::streamoff>(pos));
    f.put(static_cast<char>(c ^ 0x20));
}

} // namespace

TEST(Suchcache, SearchesFromTheCacheEqualSearchesOverTheLoadedIndex) {
    Cache u;
    const auto soll = u.erwartet();
    EXPECT_FALSE(fs::exists(u.cachedatei()));
    // The first open of each source loads the index and adds that source to the cache, the next one uses it.
    u.vergleichen(soll, std::nullopt, "erstes Öffnen");
    ASSERT_TRUE(fs::exists(u.cachedatei()));
    u.vergleichen(soll, true, "aus dem Cache");
    auto gruppen = u.bestand.gruppenliste;
    std::sort(gruppen.begin(), gruppen.end());
    EXPECT_EQ(gruppen, (std::vector<std::string>{"Auto", "Party"}));

    // A row changed while the index is open from the cache is found by its new text, and written for good.
    u.oeffnen_fuer('t');
    ASSERT_TRUE(u.db.aus_geruest());
    kk::db::dbrowdata z;
    ASSERT_TRUE(u.db.db_getrow(4, z));
    z[0] = "Neuer Name zwölf";
    z[1] = "/m/neu/lied.mp3";
    ASSERT_TRUE(u.db.db_updaterow(4, z));
    const auto neu = u.suchen({'t', 'g', 'l', "neuer name"});
    ASSERT_EQ(neu.size(), 1u);
    EXPECT_EQ(neu[0], (std::pair<std::int64_t, std::string>{4, "Neuer Name zwölf"}));
    u.vergleichen(u.erwartet(), std::nullopt, "nach der Änderung");

    // Deleting the index deletes its cache.
    u.bestand.index_schliessen();
    u.dialogs.answer(kk::ui::Answer::Yes);
    u.bestand.index_loeschen("gen");
    EXPECT_FALSE(fs::exists(u.dbdatei()));
    EXPECT_FALSE(fs::exists(u.cachedatei()));
}

TEST(Suchcache, MemoryModesKeepWorking) {
    for (int modus : {5, 0}) {
        Cache u;
        u.konfig.indexmemmode = modus;
        const auto soll = u.erwartet();
        u.vergleichen(soll, std::nullopt, "Modus " + std::to_string(modus));
        u.vergleichen(soll, std::nullopt, "Modus " + std::to_string(modus) + " wieder");
    }
}

TEST(Suchcache, ACacheThatDoesNotBelongIsNeverUsed) {
    struct Verderben {
        const char *was;
        std::function<void(Cache &)> tun;
    };
    const std::vector<Verderben> arten = {
        {"die Indexdatei von einem anderen Programm umgeschrieben, gleiche Größe und Zeit",
         [](Cache &u) {
             const auto zeit = fs::last_write_time(u.dbdatei());
             std::ifstream in(u.dbdatei(), std::ios::binary);
             std::string b((std::istreambuf_iterator<char>(in)), {});
             const auto p = b.find("Müller");
             ASSERT_NE(p, std::string::npos);
             b.replace(p, 6, "Mxller");
             std::ofstream(u.dbdatei(), std::ios::binary | std::ios::trunc) << b;
             fs::last_write_time(u.dbdatei(), zeit);
         }},
        {"eine Zeile angehängt",
         [](Cache &u) {
             kk::db::TDbDynGrid w("w", u.dialogs);
             ASSERT_TRUE(w.db_init(u.bestand.indexverzeichnis(), {"gen"}, 9));
             ASSERT_GE(w.db_addrow({"Müller neu", "/m/neu.mp3", "", zinf({{1, "la"}})}), 0);
             w.db_done();
         }},
        {"ein Datensatz gelöscht",
         [](Cache &u) {
             kk::db::TDbDynGrid w("w", u.dialogs);
             ASSERT_TRUE(w.db_init(u.bestand.indexverzeichnis(), {"gen"}, 9));
             ASSERT_TRUE(w.db_delrow(5));
             w.db_done();
         }},
        {"der Kopf der Indexdatei geändert", [](Cache &u) { byte_kippen(u.dbdatei(), 100); }},
        {"der Cache gekürzt", [](Cache &u) { fs::resize_file(u.cachedatei(), fs::file_size(u.cachedatei()) / 2); }},
        {"der Cache leer", [](Cache &u) { fs::resize_file(u.cachedatei(), 0); }},
        {"ein Byte im Kopf des Caches", [](Cache &u) { byte_kippen(u.cachedatei(), 20); }},
        {"ein Byte in der Abschnittstabelle", [](Cache &u) { byte_kippen(u.cachedatei(), 64 + 8); }},
        {"ein Byte in den Zeilen", [](Cache &u) { byte_kippen(u.cachedatei(), 1024); }},
        {"ein Byte in den Suchtexten",
         [](Cache &u) { byte_kippen(u.cachedatei(), fs::file_size(u.cachedatei()) - 40); }},
        {"der Cache eines anderen Index",
         [](Cache &u) {
             u.index_schreiben("anders", erzeugen(600, 99));
             u.konfig.AKTUELL = "anders";
             u.bestand.indexliste_fuellen(true);
             u.cache_fuer_alle_quellen();
             fs::copy_file(u.bestand.indexverzeichnis() + "anders.suchcache", u.cachedatei(),
                           fs::copy_options::overwrite_existing);
             u.konfig.AKTUELL = "gen";
             u.bestand.indexliste_fuellen(true);
         }},
    };
    for (const auto &a : arten) {
        SCOPED_TRACE(a.was);
        Cache u;
        u.cache_fuer_alle_quellen();
        ASSERT_TRUE(fs::exists(u.cachedatei()));
        a.tun(u);
        const auto soll = u.erwartet();
        u.oeffnen_fuer(faelle[0].quelle);
        EXPECT_FALSE(u.db.aus_geruest());
        EXPECT_EQ(u.suchen(faelle[0]), soll[0]);
        u.vergleichen(soll, std::nullopt, std::string(a.was) + ": erstes Öffnen");
        // The cache made anew after those loads serves the next searches.
        u.vergleichen(soll, true, std::string(a.was) + ": danach");
    }
}

// A writer killed at random moments while it rewrites the cache again and again: whatever it leaves, every search
// after it is right.
TEST(Suchcache, KilledWritersNeverLeaveAWrongSearch) {
    Cache u;
    u.index_schreiben("gross", erzeugen(8000, 5));
    u.konfig.AKTUELL = "gross";
    u.bestand.indexliste_fuellen(true);
    const std::string datei = u.bestand.indexverzeichnis() + "gross.db";
    // What the searches find, and a loaded table whose cache the writers write.
    u.bestand.index_schliessen();
    ASSERT_TRUE(u.db.db_init(u.bestand.indexverzeichnis(), {"gross"}, 9));
    std::vector<Treffer> soll;
    for (const auto &f : faelle)
        soll.push_back(u.suchen(f));
    std::vector<char> quellen = {'t', 'a', 'g', 'l'};
    std::mt19937 z(3);
    int aus_cache = 0, falsch = 0;
    for (int kill = 0; kill < 300; ++kill) {
        const char quelle = quellen[static_cast<std::size_t>(kill) % quellen.size()];
        int bereit[2];
        ASSERT_EQ(::pipe(bereit), 0);
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            ::alarm(10);
            u.suche.vorbereiten({quelle, 'g', 'a', 't', {}});
            const char c = 1;
            if (::write(bereit[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                Suchcache::schreiben(datei, u.db, &u.suche.faltkopie(), {"Party", "Auto"});
        }
        // Killed while it writes: a few writes' time after it has its texts ready.
        char c = 0;
        ASSERT_EQ(::read(bereit[0], &c, 1), 1);
        ::close(bereit[0]);
        ::close(bereit[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 25000)(z)));
        ::kill(kind, SIGKILL);
        ::waitpid(kind, nullptr, 0);
        // The check runs in a second table, as another start of the program would.
        kk::db::TDbDynGrid andere("andere", u.dialogs);
        andere.set_lesemodus_melden(false);
        TErgebnisliste l2(andere, u.anpassung, u.dialogs, u.anzeige);
        TSuche s2(l2);
        const auto cache = Suchcache::oeffnen(datei);
        for (std::size_t i = 0; i < faelle.size(); ++i) {
            const Fall &f = faelle[i];
            if (!cache || !cache->block(f.quelle, 't', {}) || f.text == "*")
                continue;
            ASSERT_TRUE(andere.db_init_geruest(u.bestand.indexverzeichnis(), "gross",
                                               [&](const std::string &) { return &cache->geruest(); }));
            s2.cache_setzen(cache);
            l2.leeren();
            s2.suche(f.text, {f.quelle, f.verfahren, f.medien, 't', {}});
            Treffer t;
            for (std::int64_t r = 0; r < l2.grid().rowcount(); ++r)
                if (!l2.grid().getcell(2, r).empty())
                    t.emplace_back(std::stoll(l2.grid().getcell(2, r)), anzeigetext(l2.grid().getcell(0, r)));
            falsch += t != soll[i];
            ++aus_cache;
            andere.db_done();
        }
    }
    EXPECT_EQ(falsch, 0);
    // Many kills left a usable cache behind (how many depends on the machine's speed).
    std::printf("%d Suchen aus einem Cache nach 300 Abbrüchen\n", aus_cache);
    EXPECT_GT(aus_cache, 30);
}
