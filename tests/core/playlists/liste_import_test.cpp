// Foreign lists: the line rule with its presets, both playlist imports on small hand-made lists, and marking the
// search result from a list by file name or by title and artist.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>

#include "../search/search_test_util.h"
#include "platform/files.h"
#include "platform/text.h"
#include "playlists/liste_import.h"
#include "playlists/m3u.h"
#include "search/suchexport.h"

namespace fs = std::filesystem;
using namespace kk::playlists;
namespace pf = kk::platform;

namespace {

Zeilenleser ganz() {
    return {};
}
Zeilenleser cut(const char *von, const char *bis) {
    Zeilenleser z;
    z.ausschnitt = true;
    z.von = von;
    z.bis = bis;
    return z;
}
Zeilenleser sp(const char *trenner, const char *tz, int s1, int s2 = 0) {
    Zeilenleser z;
    z.spalten = true;
    z.trenner = trenner;
    z.tz = tz;
    z.spalte1 = s1;
    z.spalte2 = s2;
    return z;
}

TEST(Zeileauswerten, WholeLinesCutsAndColumns) {
    struct Fall {
        Zeilenleser leser;
        std::string zeile, wert;
    };
    const Fall faelle[] = {
        {ganz(), "  D:\\Musik\\a.mp3 \t", "D:\\Musik\\a.mp3"},
        {ganz(),
         "Gr\xFC\xDF"
         "e.mp3",
         "Grüße.mp3"}, // Windows-1252
        {ganz(), " \t ", ""},
        // A .GRP line; without the start marker, or with the marker as the last character, nothing.
        {importpreset(Preset::BpmGrp), "Titel=D:\\Musik\\a.mp3|120", "D:\\Musik\\a.mp3"},
        {importpreset(Preset::BpmGrp), "D:\\Musik\\a.mp3|120", ""},
        {importpreset(Preset::BpmGrp), "Titel=D:\\Musik\\a.mp3", ""},
        {cut("=", ""), "Titel=", ""},
        {cut("=", ""), "Titel= a b ", "a b"},
        {cut("=>", ""), "x=b", "b"}, // only the first character of a marker counts
        // The end marker is looked for from the line's second character, not from the start marker on.
        {cut("", "|"), "|abc|d", "|abc"},
        {cut("'", "'"), "'Lied'", "Lied"},
        {cut("=", "|"), "a|b=c", ""},
        {cut("=", "|"), "a=|b", ""},
        // Characters, not bytes: "é" is two bytes and the last character here.
        {cut("é", ""), "Aé", ""},
        {cut("é", ""), "éB", "B"},
        {cut("ä", "ö"), "xäLiedöy", "Lied"},
        // Columns: a comma inside quotes does not split; the quotes become blanks that trimming removes.
        {sp(",", "\"", 1, 2), "\"Artist\",\"Title, Part 2\",\"x.mp3\"", "Artist Title, Part 2"},
        {sp(",", "\"", 3), "\"Artist\",\"Title, Part 2\",\"x.mp3\"", "x.mp3"},
        // An empty first field counts, also when the separator is a tab at the start of the line.
        {sp("TAB", "", 2), "\tb\tc", "b"},
        {sp("tab", "", 1), "\tb\tc", ""},
        {sp("Tab", "", 3), "a\tb\tc\t", "c"},
        {sp("TAB", "", 3), "a\tb\t\t", ""},
        {sp("|", "", 2), "a||c", ""},
        // Several columns come in line order, whatever order they were chosen in.
        {sp("|", "", 3, 1), "a|b|c", "a c"},
        {sp("|", "", 0), "a|b|c", ""},
        {sp("|", "", 4), "a|b|c", ""},
        {sp(";", "", 2), " a ; b ;c", "b"},
        // Non-ASCII separators and quotes, one character each.
        {sp("§", "", 2), "eins§zwei§drei", "zwei"},
        {sp("→x", "«", 2), "a→«b→c«→d", "b→c"},
        {sp("Tabelle", "", 2), "aTb", "b"}, // not "TAB": its first character
        {sp("", "", 1), "a|b", "a|b"},      // no separator: the line is one column
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(zeileauswerten(f.zeile, f.leser), f.wert) << f.zeile;
}

TEST(Presets, ByExtensionByNameAndTheDataExportFields) {
    const std::pair<const char *, std::optional<Preset>> endungen[] = {
        {"/x/liste.lst", Preset::BpmLst}, {"C:\\x\\Liste.Grp ", Preset::BpmGrp},
        {"a.b.CSV", Preset::Csv},         {"/x/a.txt", Preset::ExcelTab},
        {"/x/a.m3u", std::nullopt},       {"/x.lst/liste", std::nullopt},
        {"liste", std::nullopt},
    };
    for (const auto &[datei, preset] : endungen)
        EXPECT_EQ(dateityperkennenpreset(datei), preset) << datei;
    for (Preset p : {Preset::Datenexportdatei, Preset::ExcelTab, Preset::BpmLst, Preset::Csv, Preset::BpmGrp})
        EXPECT_EQ(preset_aus_name(presetname(p)), p);
    EXPECT_EQ(preset_aus_name("EXCEL"), Preset::ExcelTab);
    EXPECT_EQ(preset_aus_name("m3u"), std::nullopt);

    // A line of the data export: record number, index name, path, shown name, additional information.
    const std::string daten = "17|Musik|/home/u/Musik/a.mp3|AC/DC - Thunder|3:20";
    EXPECT_EQ(zeileauswerten(daten, importpreset(Preset::Datenexportdatei)), "/home/u/Musik/a.mp3");
    EXPECT_EQ(zeileauswerten(daten, markierungspreset(Preset::Datenexportdatei, false).leser), "/home/u/Musik/a.mp3");
    EXPECT_EQ(zeileauswerten(daten, markierungspreset(Preset::Datenexportdatei, true).leser), "AC/DC - Thunder");

    struct Fall {
        Preset p;
        bool ja;
        std::string zeile, wert;
        Identifikation id;
    };
    using I = Identifikation;
    const Fall faelle[] = {
        {Preset::BpmLst, false, "D:\\a.mp3|x|AC/DC|Thunder", "D:\\a.mp3", I::DateinameWieInDatei},
        {Preset::BpmLst, true, "D:\\a.mp3|x|AC/DC|Thunder", "AC/DC Thunder", I::TitelUndArtist},
        {Preset::BpmGrp, false, "Titel=D:\\a.mp3|x|AC/DC|Thunder", "D:\\a.mp3", I::DateinameWieInDatei},
        {Preset::BpmGrp, true, "Titel=D:\\a.mp3|x|AC/DC|Thunder", "AC/DC Thunder", I::TitelUndArtist},
        {Preset::ExcelTab, false, "D:\\a.mp3\tThunder", "D:\\a.mp3", I::DateinameWieInDatei},
        {Preset::ExcelTab, true, "AC/DC\tThunder\tx", "AC/DC Thunder", I::TitelUndArtist},
        {Preset::Csv, false, "\"D:\\a.mp3\",\"AC/DC\",\"Thunder\"", "D:\\a.mp3", I::DateinameWieInDatei},
        {Preset::Csv, true, "\"D:\\a.mp3\",\"AC/DC\",\"Thunder\"", "AC/DC Thunder", I::TitelUndArtist},
    };
    for (const Fall &f : faelle) {
        const Markierungspreset m = markierungspreset(f.p, f.ja);
        EXPECT_EQ(m.identifikation, f.id) << presetname(f.p);
        EXPECT_EQ(zeileauswerten(f.zeile, m.leser), f.wert) << presetname(f.p) << " " << f.ja;
    }
    // The GRP preset answered No reads whole lines and leaves the columns as they were.
    Zeilenleser vorher = sp(";", "'", 7, 8);
    const Zeilenleser grp = markierungspreset(Preset::BpmGrp, false, vorher).leser;
    EXPECT_FALSE(grp.spalten);
    EXPECT_TRUE(grp.ausschnitt);
    EXPECT_EQ(std::make_pair(grp.spalte1, grp.spalte2), std::make_pair(7, 8));
    // The playlist import has no second column.
    EXPECT_EQ(importpreset(Preset::Csv, vorher).spalte2, 0);
}

// A scratch folder for list files.
class ListenOrdner : public ::testing::Test {
protected:
    ListenOrdner() {
        ordner_ = fs::path(::testing::TempDir()) / ("kk_liste_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(ordner_);
        fs::create_directories(ordner_);
    }
    ~ListenOrdner() override {
        std::error_code ec;
        fs::remove_all(ordner_, ec);
    }
    std::string datei(const std::string &name, const std::string &bytes) {
        const std::string p = (ordner_ / name).string();
        EXPECT_TRUE(pf::write_file(p, bytes));
        return p;
    }
    std::string ordner() const { return ordner_.string(); }
    fs::path ordner_;
};

using ImportAnsi = ListenOrdner;

TEST_F(ImportAnsi, ReadsAnyLineEndAndWindows1252AndSkipsCommentsAndSections) {
    const std::string p = datei("liste.grp", "[Gruppe]\r\n"
                                             "Titel=D:\\M\\gr\xFC\xDF"
                                             "e.mp3|120\r\n"
                                             "\r\n"
                                             "  \r"
                                             "Titel=/home/u/M/b.mp3|99\n"
                                             "kein Gleichheitszeichen\r\n"
                                             "Titel=#1|2\r\n"
                                             "Titel=[x]|3\r\n"
                                             "Titel=/home/u/M/c d.mp3|7\r\n"
                                             "Titel=Musik\\rel.mp3|1");
    std::vector<std::string> schritte;
    std::string fehler;
    const auto dateien =
        import_ansi(p, importpreset(Preset::BpmGrp), fehler, [&](const std::string &t) { schritte.push_back(t); });
    ASSERT_TRUE(dateien) << fehler;
    // A relative name lies in the list's folder.
    EXPECT_EQ(*dateien, (std::vector<std::string>{"D:\\M\\grüße.mp3", "/home/u/M/b.mp3", "/home/u/M/c d.mp3",
                                                  ordner() + "/Musik/rel.mp3"}));
    EXPECT_EQ(schritte, std::vector<std::string>{"verarbeite...(6)"});

    // A file that cannot be read gives the warning and no list, so the caller keeps its playlist.
    const std::string fehlt = ordner() + "/fehlt.txt";
    EXPECT_FALSE(import_ansi(fehlt, ganz(), fehler));
    EXPECT_EQ(fehler, "Beim Einlesen ist ein Fehler passiert: " + fehlt + ": " + pf::error_text(ENOENT) + "!");
}

using ImportUtf8 = ListenOrdner;

TEST_F(ImportUtf8, LineRules) {
    const Utf8Importoptionen aus;
    const Utf8Importoptionen squeeze = squeezebox_preset();
    EXPECT_EQ(squeeze, (Utf8Importoptionen{true, "/media/usb0/", "e:\\", true}));
    struct Fall {
        const char *zeile;
        Utf8Importoptionen optionen;
        std::optional<std::string> pfad;
    };
    const Fall faelle[] = {
        {"/home/u/a.mp3", aus, "/home/u/a.mp3"},
        {" D:\\M\\a.mp3 ", aus, "D:\\M\\a.mp3"},
        {"\\\\server\\share\\a.mp3", aus, "\\\\server\\share\\a.mp3"},
        {"http://radio/x", aus, "http://radio/x"},
        {"#EXTINF:0,x", aus, std::nullopt},
        {"", aus, std::nullopt},
        {"ab", aus, std::nullopt},
        {"1 - Lied.mp3", aus, std::nullopt},
        {"../oben.mp3", aus, std::nullopt},
        // Below the list's folder, in its separator.
        {"Musik/a.mp3", aus, "/listen/Musik/a.mp3"},
        {"Musik\\a.mp3", aus, "/listen/Musik/a.mp3"},
        {"\\Musik\\b.mp3", aus, "/listen/Musik/b.mp3"},
        {"Titel: Song", aus, "/listen/Titel: Song"},
        // The Squeezebox paths become the Windows drive; a list of this system stays as it is.
        {"/media/usb0/Musik/a.mp3", squeeze, "e:\\Musik\\a.mp3"},
        {"/home/u/Musik/a.mp3", squeeze, "/home/u/Musik/a.mp3"},
        {"D:/x/y.mp3", squeeze, "D:\\x\\y.mp3"},
        {"/media/usb0/", squeeze, "e:\\"},
        {"/media/usb0/Musik/a.mp3", Utf8Importoptionen{false, "/media/usb0/", "e:\\", false},
         "/media/usb0/Musik/a.mp3"},
        // Replacing is exact and case-sensitive, and replaces every occurrence.
        {"/Media/usb0/a.mp3", squeeze, "/Media/usb0/a.mp3"},
        {"/x/A/A/a.mp3", Utf8Importoptionen{true, "A/", "B/", false}, "/x/B/B/a.mp3"},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(utf8_zeile_pfad(f.zeile, f.optionen, "/listen"), f.pfad) << f.zeile;
}

TEST_F(ImportUtf8, NeedsTheByteOrderMark) {
    const std::string mit = datei("mit.m3u8", "\xEF\xBB\xBF#EXTM3U\r\n"
                                              "#EXTINF:1,x\r\n"
                                              "Grüße/a.mp3\r\n"
                                              "\\b.mp3\n"
                                              "/home/u/c.mp3");
    std::string fehler;
    const auto dateien = import_utf8(mit, {}, fehler);
    ASSERT_TRUE(dateien) << fehler;
    EXPECT_EQ(*dateien, (std::vector<std::string>{ordner() + "/Grüße/a.mp3", ordner() + "/b.mp3", "/home/u/c.mp3"}));

    const std::string ohne = datei("ohne.m3u", "/home/u/c.mp3\r\n");
    EXPECT_FALSE(import_utf8(ohne, {}, fehler));
    EXPECT_EQ(fehler, "Datei " + ohne + " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!");
    const std::string fehlt = ordner() + "/fehlt.m3u";
    EXPECT_FALSE(import_utf8(fehlt, {}, fehler));
    EXPECT_EQ(fehler, "Beim Einlesen ist ein Fehler passiert: " + fehlt + ": " + pf::error_text(ENOENT) + "!");
}

// A FIFO named like a list is refused at once by both imports and by the playlist reader (no writer ever comes).
TEST_F(ImportUtf8, AFifoIsRefusedWithoutWaiting) {
    const std::string fifo = ordner() + "/liste.m3u8";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string erwartet = "Beim Einlesen ist ein Fehler passiert: " + fifo + ": keine reguläre Datei!";
    std::string fehler;
    EXPECT_FALSE(import_utf8(fifo, {}, fehler));
    EXPECT_EQ(fehler, erwartet);
    EXPECT_FALSE(import_ansi(fifo, ganz(), fehler));
    EXPECT_EQ(fehler, erwartet);
    EXPECT_FALSE(m3u_lesen(fifo, fehler));
    EXPECT_EQ(fehler, fifo + ": keine reguläre Datei");
}

// ---- Marking ----

using kk::search::testing::SuchUmgebung;
using kk::search::testing::Zeile;

class Markieren : public ::testing::Test {
protected:
    // Lists every row of a new index of these rows, in index order.
    void liste_mit(const std::vector<Zeile> &zeilen) {
        const std::string name = "liste" + std::to_string(++nummer_);
        u.index_schreiben(name, zeilen);
        u.oeffnen({name});
        u.liste.leeren();
        u.suche.suche("*", {'t', 'g', 'l', 't', {}});
        ASSERT_EQ(u.liste.trefferzahl(), static_cast<std::int64_t>(zeilen.size()));
        u.anzeige.selected.clear();
    }
    // Rows 0 to 5; the files of rows 0 and 1 exist.
    void musik() {
        const std::string m = u.ordner() + "/m";
        fs::create_directories(m + "/rock");
        ASSERT_TRUE(pf::write_file(m + "/rock/Thunderstruck.mp3", "x"));
        ASSERT_TRUE(pf::write_file(m + "/rock/Thunder.mp3", "x"));
        liste_mit({{"AC/DC - Thunderstruck", m + "/rock/Thunderstruck.mp3", ""},
                   {"ACDC - Thunder", m + "/rock/Thunder.mp3", ""},
                   {"Beatles - Help", "/m/b/A.MP3", ""},
                   {"Other - BA", "/m/c/BA.mp3", ""},
                   {"Beatles - Help (Live)", "D:\\Live\\a.mp3", ""},
                   {"AC/DC - Thunder (Demo)", "/fehlt/Thunder.mp3", ""}});
    }
    std::vector<std::int64_t> markierte() {
        std::vector<std::int64_t> out;
        for (std::int64_t r = 0; r < u.liste.grid().rowcount(); ++r)
            if (kk::search::ist_markiert(u.liste.grid().getcell(0, r)))
                out.push_back(r);
        return out;
    }
    SuchUmgebung u;
    int nummer_ = 0;
};

TEST_F(Markieren, ByFileNameTheValueMustEndThePathAtAFolder) {
    musik();
    using V = std::vector<std::int64_t>;
    struct Fall {
        Identifikation id;
        bool nurjeeine;
        std::string wert;
        V zeilen; // the hits in the order they are marked
    };
    using I = Identifikation;
    const Fall faelle[] = {
        // "a.mp3" names "…\a.mp3" and "…/A.MP3", never "…/BA.mp3"; the rows are visited from the last.
        {I::DateinameWieInDatei, false, "a.mp3", {4, 2}},
        {I::DateinameWieInDatei, true, " a.mp3 ", {4}},
        {I::DateinameWieInDatei, false, "b/a.mp3", {2}},
        {I::DateinameWieInDatei, false, "/m/b/a.mp3", {2}},
        {I::DateinameWieInDatei, false, "\\Live\\A.mp3", {4}},
        {I::DateinameWieInDatei, false, "/m/b", {}},
        {I::DateinameWieInDatei, false, "C:\\Andere\\Thunder.mp3", {}},
        {I::DateinameWieInDatei, false, "thunder.mp3", {5, 1}},
        // Without the folder of the list's path.
        {I::DateinameOhnePfad, false, "C:\\Andere\\Thunder.mp3", {5, 1}},
        {I::DateinameOhnePfad, true, "/anderswo/a.mp3", {4}},
        {I::DateinameOhnePfad, false, "/anderswo/", {}},
    };
    for (const Fall &f : faelle) {
        u.liste.griddeselectall();
        u.anzeige.selected.clear();
        TListenmarkierer m(u.liste, {f.id, f.nurjeeine, true});
        EXPECT_EQ(m.eintragmarkieren(f.wert), !f.zeilen.empty()) << f.wert;
        EXPECT_EQ(u.anzeige.selected, f.zeilen) << f.wert;
        V sortiert = f.zeilen;
        std::sort(sortiert.begin(), sortiert.end());
        EXPECT_EQ(markierte(), sortiert) << f.wert;
        EXPECT_EQ(m.markiert(), static_cast<std::int64_t>(f.zeilen.size()));
    }
    EXPECT_TRUE(u.dialogs.entries().empty());
}

TEST_F(Markieren, ByTitleAndArtistEveryWordIsASubstring) {
    musik();
    using V = std::vector<std::int64_t>;
    struct Fall {
        bool nurjeeine, existiert;
        std::string wert;
        V zeilen;
    };
    const Fall faelle[] = {
        // AC, DC and THUNDER occur in "AC/DC - Thunderstruck" and in "ACDC - Thunder".
        {false, false, "AC/DC - Thunder", {5, 1, 0}},
        {true, false, "AC/DC - Thunder", {5}},
        // Only existing files: the last row's file is missing.
        {true, true, "AC/DC - Thunder", {1}},
        {false, true, "ac/dc - thunder", {1, 0}},
        {false, false, "Thunder - AC/DC", {5, 1, 0}},
        {false, false, "Help (Beatles)", {4, 2}},
        {false, false, "Live", {4}},
        {false, false, "DC", {5, 1, 0}},
        {false, false, "Thunderstorm", {}},
        {false, false, "Beatles - Helpless", {}},
    };
    for (const Fall &f : faelle) {
        u.liste.griddeselectall();
        u.anzeige.selected.clear();
        u.anzeige.calls.clear();
        TListenmarkierer m(u.liste, {Identifikation::TitelUndArtist, f.nurjeeine, f.existiert});
        EXPECT_EQ(m.eintragmarkieren(f.wert), !f.zeilen.empty()) << f.wert;
        EXPECT_EQ(u.anzeige.selected, f.zeilen) << f.wert;
        EXPECT_EQ(u.anzeige.count("repaint"), static_cast<int>(f.zeilen.size()));
    }
}

TEST_F(Markieren, FoundAndNotFoundListsAndTheReport) {
    musik();
    u.liste.gridselect(4, 4, false);
    TListenmarkierer m(u.liste, {Identifikation::DateinameWieInDatei, false, true});
    EXPECT_TRUE(m.eintragmarkieren("a.mp3"));
    EXPECT_FALSE(m.eintragmarkieren("Grüße.mp3"));
    EXPECT_FALSE(m.eintragmarkieren("   "));
    EXPECT_TRUE(m.eintragmarkieren("Thunder.mp3"));
    // A row marked before stays marked and counts again.
    EXPECT_EQ(markierte(), (std::vector<std::int64_t>{1, 2, 4, 5}));
    EXPECT_EQ(m.markiert(), 4);
    EXPECT_EQ(m.gefunden(), (std::vector<std::string>{"A.MP3", "THUNDER.MP3"}));
    EXPECT_EQ(m.nichtgefunden(), std::vector<std::string>{"GRÜßE.MP3"});
    EXPECT_EQ(markierungsbericht_text(m.gefunden(), m.nichtgefunden()), "gefunden im aktuellen Suchergebnis:\r\n"
                                                                        "=========================================\r\n"
                                                                        "\r\n"
                                                                        "A.MP3\r\n"
                                                                        "THUNDER.MP3\r\n"
                                                                        "nicht gefunden im aktuellen Suchergebnis:\r\n"
                                                                        "=========================================\r\n"
                                                                        "\r\n"
                                                                        "GRÜßE.MP3\r\n");
    // The value as compared under each identification.
    EXPECT_EQ(TListenmarkierer(u.liste, {Identifikation::TitelUndArtist}).wert_vorbereiten(" AC/DC - Grüße (Live) "),
              "AC DC   GRÜßE  LIVE");
    EXPECT_EQ(TListenmarkierer(u.liste, {Identifikation::DateinameOhnePfad}).wert_vorbereiten("D:\\Ä\\ä b.mp3"),
              "Ä B.MP3");
}

TEST_F(Markieren, ARunFromTheDataExportFindsEveryRow) {
    musik();
    // The program's own data export as the list: the Datenexportdatei presets read its path and its shown name.
    kk::search::Texportliste exp(u.liste, u.dialogs, false);
    exp.Dateiname = u.ordner() + "/export.txt";
    ASSERT_TRUE(exp.exportieren(kk::search::Exportformat::Daten));
    u.dialogs.clear();

    std::string fehler;
    const auto pfade = import_ansi(exp.Dateiname, importpreset(Preset::Datenexportdatei), fehler);
    ASSERT_TRUE(pfade) << fehler;
    std::vector<std::string> erwartet;
    for (std::int64_t r = 0; r < 6; ++r)
        erwartet.push_back(u.liste.lesedaten(0, r));
    EXPECT_EQ(*pfade, erwartet);

    std::vector<std::string> schritte;
    const auto lauf = markierungsimport(exp.Dateiname, markierungspreset(Preset::Datenexportdatei, false).leser,
                                        {Identifikation::DateinameWieInDatei, true, true}, u.liste, fehler,
                                        [&](const std::string &t) { schritte.push_back(t); });
    ASSERT_TRUE(lauf) << fehler;
    EXPECT_EQ(markierungsmeldung(*lauf), "Es wurden 6 / 6 Dateien gefunden, 6 Einträge temporär im Suchergebnis "
                                         "markiert!");
    EXPECT_EQ(schritte, std::vector<std::string>{"verarbeite...(6)"});
    EXPECT_EQ(markierte().size(), 6u);

    // By title and artist, existing files only: the first two rows; the files of the others are not there.
    u.liste.griddeselectall();
    const auto ta = markierungsimport(exp.Dateiname, markierungspreset(Preset::Datenexportdatei, true).leser,
                                      {Identifikation::TitelUndArtist, true, true}, u.liste, fehler);
    ASSERT_TRUE(ta) << fehler;
    EXPECT_EQ(markierungsmeldung(*ta), "Es wurden 2 / 6 Dateien gefunden, 2 Einträge temporär im Suchergebnis "
                                       "markiert!");
    EXPECT_EQ(ta->gefundenliste, (std::vector<std::string>{"AC DC   THUNDERSTRUCK", "ACDC   THUNDER"}));
    EXPECT_EQ(markierte(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_TRUE(u.dialogs.entries().empty());

    // The report lands in the data folder; a folder that is not there gives the reason.
    const auto bericht = markierungsbericht(u.ordner(), *ta, fehler);
    ASSERT_TRUE(bericht) << fehler;
    EXPECT_EQ(*bericht, u.ordner() + "/markierungsimport.txt");
    EXPECT_EQ(pf::read_file(*bericht), markierungsbericht_text(ta->gefundenliste, ta->nichtgefundenliste));
    EXPECT_FALSE(markierungsbericht(u.ordner() + "/fehlt", *ta, fehler));
    EXPECT_FALSE(fehler.empty());

    // Before a run: no file, a missing file; a file that cannot be read marks nothing.
    EXPECT_EQ(eingabedatei_pruefen(" "), std::string("Bitte Eingabedatei auswählen!"));
    EXPECT_EQ(eingabedatei_pruefen(u.ordner() + "/fehlt.txt"),
              std::string("Bitte existierende Eingabedatei auswählen!"));
    EXPECT_EQ(eingabedatei_pruefen(exp.Dateiname), std::nullopt);
    u.liste.griddeselectall();
    EXPECT_FALSE(markierungsimport(u.ordner(), ganz(), {}, u.liste, fehler));
    EXPECT_TRUE(fehler.starts_with("Beim Einlesen ist ein Fehler passiert: " + u.ordner() + ": ")) << fehler;
    EXPECT_TRUE(markierte().empty());
}

// The marker's indexes must give exactly what visiting every row from the last gives.
TEST_F(Markieren, IndexesGiveWhatVisitingEveryRowGives) {
    std::mt19937 zufall(7);
    const std::vector<std::string> silben = {"ac", "dc", "thu", "nder", "Ä", "ß", "be", "a", "lle",
                                             "s",  "/",  "\\",  ".mp3", " ", "-", "ü",  "x"};
    auto text = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += silben[zufall() % silben.size()];
        return s;
    };
    // Rows of a few syllables (the search lists audio files only); values made up, cut from paths, cut from names.
    std::vector<Zeile> zeilen;
    for (int i = 0; i < 400; ++i)
        zeilen.push_back({"n" + text(2 + static_cast<int>(zufall() % 6)),
                          "/" + text(1 + static_cast<int>(zufall() % 4)) + ".mp3", ""});
    liste_mit(zeilen);
    auto stueck = [&](const std::string &s) { return s.substr(zufall() % s.size()); };
    std::vector<std::string> werte;
    for (int i = 0; i < 300; ++i) {
        const Zeile &z = zeilen[zufall() % zeilen.size()];
        werte.push_back(i % 3 == 0   ? text(1 + static_cast<int>(zufall() % 4))
                        : i % 3 == 1 ? stueck(z.pfad)
                                     : stueck(z.name).substr(0, 6) + " " + text(1));
    }

    namespace md = kk::media;
    const std::int64_t n = u.liste.trefferzahl();
    std::vector<std::string> pfade, texte;
    for (std::int64_t r = 0; r < n; ++r) {
        pfade.push_back(md::grossbuchstaben(pf::trim(u.liste.lesedaten(0, r))));
        texte.push_back(" " + md::grossbuchstaben(pf::trim(u.liste.grid().getcell(0, r))) + " ");
    }
    // The rule itself, row by row.
    auto passt = [&](Identifikation id, const std::string &v, std::size_t r) {
        if (id == Identifikation::TitelUndArtist) {
            for (std::size_t i = 0; i < v.size();) {
                const std::size_t e = std::min(v.find(' ', i), v.size());
                if (e > i && texte[r].find(v.substr(i, e - i)) == std::string::npos)
                    return false;
                i = e + 1;
            }
            return true;
        }
        const std::string &p = pfade[r];
        auto trenner = [](char c) { return c == '/' || c == '\\'; };
        return p.ends_with(v) && (p.size() == v.size() || trenner(v[0]) || trenner(p[p.size() - v.size() - 1]));
    };
    for (Identifikation id :
         {Identifikation::DateinameWieInDatei, Identifikation::DateinameOhnePfad, Identifikation::TitelUndArtist}) {
        for (bool nurjeeine : {false, true}) {
            u.anzeige.selected.clear();
            TListenmarkierer m(u.liste, {id, nurjeeine, false});
            std::vector<std::int64_t> erwartet;
            std::vector<std::string> gefunden;
            for (const std::string &w : werte) {
                const std::string v = m.wert_vorbereiten(w);
                if (v.empty())
                    continue;
                bool treffer = false;
                for (std::int64_t r = n - 1; r >= 0; --r) {
                    if (passt(id, v, static_cast<std::size_t>(r))) {
                        erwartet.push_back(r);
                        treffer = true;
                        if (nurjeeine)
                            break;
                    }
                }
                if (treffer)
                    gefunden.push_back(v);
                m.eintragmarkieren(w);
            }
            EXPECT_EQ(u.anzeige.selected, erwartet) << static_cast<int>(id) << nurjeeine;
            EXPECT_EQ(m.gefunden(), gefunden);
            EXPECT_GT(erwartet.size(), 20u); // the table is not trivially empty
        }
    }
}

} // namespace
