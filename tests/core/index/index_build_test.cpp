#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <fstream>

#include "db/subfields.h"
#include "index/index_record.h"
#include "index_test_util.h"
#include "platform/datetime.h"
#include "platform/files.h"

namespace kk::indexing {
namespace {

namespace fs = std::filesystem;
using testing::IndexUmgebung;
using ui::MessageKind;

std::string meldung(int entfernt, int aktualisiert, int hinzugefuegt) {
    return "Index wurde erstellt/aktualisiert\n\rentfernte Dateien: " + std::to_string(entfernt) +
           "\n\raktualisierte Dateien: " + std::to_string(aktualisiert) +
           "\n\rhinzugefügte Dateien: " + std::to_string(hinzugefuegt);
}

void mtime_setzen(const std::string &datei, std::int64_t sekunden) {
    struct timeval tv[2] = {{static_cast<time_t>(sekunden), 0}, {static_cast<time_t>(sekunden), 0}};
    ASSERT_EQ(::utimes(datei.c_str(), tv), 0);
}

std::vector<std::string> namen(const std::vector<db::dbrowdata> &zeilen) {
    std::vector<std::string> out;
    for (const auto &z : zeilen)
        out.push_back(z[0]);
    std::sort(out.begin(), out.end());
    return out;
}

const db::dbrowdata *zeile_von(const std::vector<db::dbrowdata> &zeilen, const std::string &pfad) {
    for (const auto &z : zeilen)
        if (z[1] == pfad)
            return &z;
    return nullptr;
}

struct BuildTest : ::testing::Test {
    IndexUmgebung u;
    testing::Scratch medien{"medien"};
    std::string ordner() const { return medien.str() + "/"; }
    Rverzliste liste() const { return {{ordner(), true, true, true}}; }
    std::string letzte_meldung() {
        auto t = u.dialogs.texts_of(MessageKind::Information);
        return t.empty() ? std::string() : t.back();
    }
};

TEST_F(BuildTest, FullBuildWritesRowsByTheRecordRules) {
    const std::string remix = medien.copy("remix.mp3", "Band/remix.mp3");
    medien.copy("unknown_artist.mp3", "Band/unknown_artist.mp3");
    medien.copy("notag.mp3", "notag.mp3");
    medien.copy("wav_stereo.wav", "Sub/wav_stereo.wav");
    const std::string cue = medien.copy("cue/album.cue", "Live/album.cue");
    medien.copy("cue/keine_audio.cue", "Live/keine_audio.cue");
    std::ofstream(medien.path() / "notiz.txt") << "kein Medium";

    ASSERT_TRUE(u.bauen("Musik", false, liste()));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 6) + "\n\r\n\rDauer: ")) << letzte_meldung();
    EXPECT_TRUE(letzte_meldung().ends_with("/ Min.)\n\r")) << letzte_meldung();
    EXPECT_FALSE(u.bestand.index_offen());
    EXPECT_FALSE(u.fortschritt.sichtbar); // nothing logged: the window closed

    const auto zeilen = u.zeilen("Musik");
    EXPECT_EQ(namen(zeilen),
              (std::vector<std::string>{" - Café ohne Sänger [CUE 07:00:10]", "Band - Song (Remix)",
                                        "Queen - Daten [CUE 03:12:40]", "Queen - Intro [CUE 00:00:00]", "album [CUE]",
                                        "keine_audio [CUE]", "notag", "unknown_artist", "wav_stereo"}));
    const auto *z = zeile_von(zeilen, remix);
    ASSERT_TRUE(z);
    EXPECT_EQ((*z)[2], "");
    EXPECT_EQ(db::getsubfield((*z)[3], 1), "Album Zwei");
    EXPECT_EQ(db::split_subfields((*z)[3]).size(), 17u);
    // Track rows point to the sheet and have no subfields; they come before the sheet's own row.
    int cue_zeilen = 0;
    for (const auto &r : zeilen)
        if (r[1] == cue) {
            ++cue_zeilen;
            EXPECT_EQ(r[3], "");
        }
    EXPECT_EQ(cue_zeilen, 4);

    // The index file has the content type and column settings of an index.
    db::TDbDynGrid leser("Leser", u.dialogs);
    ASSERT_TRUE(leser.db_init(u.bestand.indexverzeichnis(), {"Musik"}, 5));
    EXPECT_EQ(leser.ContentType(), "#MEDIAINDEX");
    EXPECT_EQ(leser.colcount(), 4);
    EXPECT_EQ(leser.indexeinstellungen(), index_spalteneinstellungen());
}

TEST_F(BuildTest, QuickUpdateOfChangedDeletedRenamedAndUnchangedFiles) {
    const std::string a = medien.copy("remix.mp3", "a.mp3");
    const std::string b = medien.copy("notag.mp3", "b.mp3");
    const std::string c = medien.copy("other_song.mp3", "c.mp3");
    const std::string d = medien.copy("track0.mp3", "d.mp3");
    const std::string cue = medien.copy("cue/album.cue", "album.cue");
    ASSERT_TRUE(u.bauen("Q", false, liste()));
    // Play statistics kept only in the index.
    {
        ASSERT_TRUE(u.db.db_init(u.bestand.indexverzeichnis(), {"Q"}, 9));
        const std::int64_t r = u.db.indexof(c, 1);
        ASSERT_GE(r, 0);
        db::dbrowdata z;
        ASSERT_TRUE(u.db.db_getrow(r, z));
        db::setsubfield(z[3], 16, "7");
        ASSERT_TRUE(u.db.db_updaterow(r, z));
        u.db.db_done();
    }

    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("Q", true, liste()));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 0) + "\n\r\n\rDauer: ")) << letzte_meldung();
    EXPECT_TRUE(letzte_meldung().ends_with(" Min.\n\r\n\r")) << letzte_meldung(); // no rate in a quick update

    // c changes its content (other tag) and its time by two hours; b is deleted; d is renamed; a keeps all.
    const auto t_c = *platform::file_mtime(c);
    medien.copy("unknown_artist.mp3", "c.mp3");
    mtime_setzen(c, t_c + 7200);
    fs::remove(b);
    const std::string d_neu = ordner() + "d_neu.mp3";
    fs::rename(d, d_neu);
    fs::remove(cue);

    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("Q", true, liste()));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(1 + 1 + 4, 1, 1) + "\n\r\n\r")) << letzte_meldung();
    const auto zeilen = u.zeilen("Q");
    EXPECT_EQ(namen(zeilen), (std::vector<std::string>{"Band - Song (Remix)", "Nullnummer", "c"}));
    const auto *zc = zeile_von(zeilen, c);
    ASSERT_TRUE(zc);
    EXPECT_EQ(db::getsubfield((*zc)[3], 16), "7"); // the play count survives the refresh
    EXPECT_EQ(db::getsubfield((*zc)[3], 1), "");   // the new file has no album
    EXPECT_EQ(db::getsubfield((*zc)[3], 11), platform::format_datetime(platform::local_from_unix(t_c + 7200)));
}

TEST_F(BuildTest, OneHourToleranceAndCueSheetsAreNeverRefreshed) {
    const std::string a = medien.copy("remix.mp3", "a.mp3");
    const std::string b = medien.copy("notag.mp3", "b.mp3");
    const std::string cue = medien.copy("cue/album.cue", "album.cue");
    ASSERT_TRUE(u.bauen("T", false, liste()));
    const auto t_a = *platform::file_mtime(a);
    const auto t_b = *platform::file_mtime(b);
    mtime_setzen(a, t_a + 3600); // summer time: same file
    mtime_setzen(b, t_b - 3601); // more than an hour: refreshed
    mtime_setzen(cue, t_b + 9999);
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("T", true, liste()));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 1, 0))) << letzte_meldung();
    EXPECT_EQ(u.zeilen("T").size(), 2u + 4u);
}

TEST_F(BuildTest, QuickUpdateWithoutIndexFileIsAFullBuildAndNoPathGetsTwoRows) {
    medien.copy("notag.mp3", "x/a.mp3");
    medien.copy("notag.mp3", "b.mp3");
    // Nested folders, one given twice with another spelling: each file once.
    const Rverzliste doppelt{
        {ordner(), true, true, true}, {ordner() + "x/", true, true, true}, {ordner() + "x", true, true, true}};
    ASSERT_TRUE(u.bauen("D", true, doppelt));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 2))) << letzte_meldung();
    // A full build shows its rate; a build under 0.1 minutes counts as 0.1. Decimal commas.
    EXPECT_TRUE(letzte_meldung().ends_with(" Min.\n\r(   20,00/ Min.)\n\r")) << letzte_meldung();
    EXPECT_NE(letzte_meldung().find("Dauer:     0,"), std::string::npos) << letzte_meldung();
    EXPECT_EQ(u.zeilen("D").size(), 2u);
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("D", true, doppelt));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 0))) << letzte_meldung();
    EXPECT_EQ(u.zeilen("D").size(), 2u);
}

TEST_F(BuildTest, FileListedTwiceIsWrittenOnceAndOldDuplicateRowsGo) {
    const std::string a = medien.copy("notag.mp3", "a.mp3");
    // The list as a window that read the same folders twice leaves it.
    auto doppelt_fuellen = [&] {
        u.erstellung.speicher_freigeben();
        u.erstellung.verzliste_aktuell.verz_hinzufuegen(ordner(), true, true, true);
        u.erstellung.ie_Dateien.setrowcount(2);
        u.erstellung.ie_Dateien.setcell(0, 0, a);
        u.erstellung.ie_Dateien.setcell(0, 1, a);
    };
    doppelt_fuellen();
    ASSERT_TRUE(u.erstellung.index_erstellen("Z", false, {}, {}));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 1))) << letzte_meldung();
    doppelt_fuellen();
    u.dialogs.clear();
    ASSERT_TRUE(u.erstellung.index_erstellen("Z", true, {}, {}));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 0))) << letzte_meldung();
    ASSERT_EQ(u.zeilen("Z").size(), 1u);

    // An index that already holds two rows for one file keeps the first at the next quick update.
    {
        db::TDbDynGrid db("Schreiber", u.dialogs);
        ASSERT_TRUE(db.db_init(u.bestand.indexverzeichnis(), {"Z"}, 9));
        ASSERT_GE(db.db_addrow(u.zeilen("Z")[0]), 0);
        db.db_done();
    }
    ASSERT_EQ(u.zeilen("Z").size(), 2u);
    doppelt_fuellen();
    u.dialogs.clear();
    ASSERT_TRUE(u.erstellung.index_erstellen("Z", true, {}, {}));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(1, 0, 0))) << letzte_meldung();
    EXPECT_EQ(u.zeilen("Z").size(), 1u);
}

TEST(Verzliste, AFolderIsListedOnceWhateverItsTrailingSeparator) {
    Verzliste l;
    EXPECT_TRUE(l.verz_hinzufuegen("/m/Musik/", true, true, true));
    EXPECT_FALSE(l.verz_hinzufuegen("/m/Musik", false, true, false));
    EXPECT_TRUE(l.verz_vorhanden(" /m/Musik "));
    EXPECT_FALSE(l.verz_vorhanden("/m/Musik/Rock"));
    EXPECT_TRUE(l.verz_hinzufuegen("/m/Musik/Rock", true, true, true));
    EXPECT_EQ(l.liste().size(), 2u);
    l.verzliste_setzen({{"/a/", true, true, true}, {"/b/", true, true, true}, {"/a", false, false, true}});
    EXPECT_EQ(l.liste(), (Rverzliste{{"/a/", true, true, true}, {"/b/", true, true, true}}));
}

TEST_F(BuildTest, FilesDifferingOnlyInCaseAreTwoFiles) {
    medien.copy("notag.mp3", "a.mp3");
    ASSERT_TRUE(u.bauen("C", false, liste()));
    medien.copy("remix.mp3", "A.mp3");
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("C", true, liste()));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(0, 0, 1))) << letzte_meldung();
    EXPECT_EQ(namen(u.zeilen("C")), (std::vector<std::string>{"Band - Song (Remix)", "a"}));
}

TEST_F(BuildTest, UnreadableFileIsLoggedAndSkipped) {
    medien.copy("notag.mp3", "gut.mp3");
    platform::write_file(ordner() + "kurz.mp3", "ID3"); // too short for the tag readers
    ASSERT_TRUE(u.bauen("F", false, liste()));
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Information)[0].starts_with(meldung(0, 0, 1)));
    ASSERT_EQ(u.fortschritt.log_memo.size(), 3u);
    EXPECT_EQ(u.fortschritt.log_memo[0], ordner() + "kurz.mp3");
    EXPECT_TRUE(u.fortschritt.log_memo[1].starts_with(">Exception beim Einlesen: Fehler beim Laden des Tag "))
        << u.fortschritt.log_memo[1];
    // The window stays open for reading, and the user is told so.
    EXPECT_TRUE(u.fortschritt.sichtbar);
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information).back(),
              "Bitte Lesen Sie die aufgetretenen Meldungen und schließen Sie dann das Fenster!");
    EXPECT_EQ(namen(u.zeilen("F")), (std::vector<std::string>{"gut"}));
}

// A pump that closes the progress window on its n-th run.
struct AbbruchPumpe : ui::EventPump {
    Tstatusframe *f = nullptr;
    int bis = 0;
    void process_events() override {
        if (--bis == 0)
            f->schliessenClick();
    }
};

TEST_F(BuildTest, AbortDuringTheAddPassKeepsTheRowsWritten) {
    for (int i = 0; i < 6; ++i)
        medien.copy("notag.mp3", "f" + std::to_string(i) + ".mp3");
    AbbruchPumpe pumpe;
    double jetzt = 0;
    Tstatusframe fortschritt(pumpe, [&] { return jetzt += 1; }); // every pos runs the message loop
    TIndexerstellung erstellung(u.bestand, fortschritt, pumpe);
    pumpe.f = &fortschritt;
    // forcehandle, the check pass's report of the new file's one empty row, then the add pass's reports 1, 2, 3:
    // closed during the third file's report, which still counts (the window was open when it began).
    pumpe.bis = 5;
    verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, ordner(), true, true, true, true);
    EXPECT_FALSE(erstellung.index_erstellen("Ab", false, ignorewoerter_vorgabe(), {}));
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
              (std::vector<std::string>{"Index erstellen/aktualisieren abgebrochen\n\rDer neue Index ist "
                                        "unvollständig: er enthält nur die bis dahin eingelesenen Dateien."}));
    EXPECT_EQ(fortschritt.caption, "Einlesen abgebrochen");
    EXPECT_FALSE(u.bestand.index_offen());
    EXPECT_EQ(dateiliste_anzahl(erstellung.ie_Dateien), 0); // memory freed
    EXPECT_EQ(u.zeilen("Ab").size(), 3u);
}

// A full rebuild over an existing index, cancelled at any moment (the first report, in the middle, at the last
// file) or ended by a full disk, leaves the old index byte for byte and nothing beside it; one that completes
// replaces it.
TEST_F(BuildTest, CancelledOrFailedRebuildKeepsTheOldIndex) {
    for (int i = 0; i < 5; ++i)
        medien.copy("notag.mp3", "alt" + std::to_string(i) + ".mp3");
    ASSERT_TRUE(u.bauen("Alt", false, liste()));
    const std::string datei = u.bestand.indexdatei("Alt");
    const std::string vorher = platform::read_file(datei).value();
    for (int i = 0; i < 4; ++i)
        medien.copy("notag.mp3", "neu" + std::to_string(i) + ".mp3");
    auto ordnerinhalt = [&] {
        std::vector<std::string> n;
        for (const auto &e : fs::directory_iterator(u.bestand.indexverzeichnis()))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };
    const auto inhalt_vorher = ordnerinhalt();
    const std::string erhalten = "\n\rDer bisherige Index ist unverändert erhalten.";
    // The window's pump runs at forcehandle, at the check pass's one report and at each of the nine files; a close
    // is noticed at the next report, so 10 stops at the last file.
    for (int bis : {1, 2, 6, 10}) {
        SCOPED_TRACE(bis);
        u.dialogs.clear();
        AbbruchPumpe pumpe;
        double jetzt = 0;
        Tstatusframe fortschritt(pumpe, [&] { return jetzt += 1; });
        TIndexerstellung erstellung(u.bestand, fortschritt, pumpe);
        pumpe.f = &fortschritt;
        pumpe.bis = bis;
        verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, ordner(), true, true, true, true);
        EXPECT_FALSE(erstellung.index_erstellen("Alt", false, ignorewoerter_vorgabe(), {}));
        EXPECT_EQ(u.dialogs.texts_of(MessageKind::Information),
                  (std::vector<std::string>{"Index erstellen/aktualisieren abgebrochen" + erhalten}));
        EXPECT_EQ(platform::read_file(datei).value(), vorher);
        EXPECT_EQ(ordnerinhalt(), inhalt_vorher);
    }
    u.dialogs.clear();
    db::set_write_fault_for_tests([](const std::string &p, std::uint64_t off, std::size_t n) {
        return p.find(".neuaufbau") != std::string::npos && off + n > 1500 ? ENOSPC : 0;
    });
    EXPECT_FALSE(u.bauen("Alt", false, liste()));
    db::set_write_fault_for_tests({});
    ASSERT_EQ(u.dialogs.texts_of(MessageKind::Error).size(), 1u);
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Error)[0].ends_with(erhalten))
        << u.dialogs.texts_of(MessageKind::Error)[0];
    EXPECT_EQ(platform::read_file(datei).value(), vorher);
    EXPECT_EQ(ordnerinhalt(), inhalt_vorher);

    // Another process holding the old index: refused, nothing touched.
    u.dialogs.clear();
    {
        db::TDbDynGrid halter("Halter", u.dialogs);
        ASSERT_TRUE(halter.db_init(u.bestand.indexverzeichnis(), {"Alt"}, 9));
        EXPECT_FALSE(u.bauen("Alt", false, liste()));
        halter.db_done();
    }
    EXPECT_EQ(u.dialogs.texts_of(MessageKind::Error).size(), 1u);
    EXPECT_EQ(platform::read_file(datei).value(), vorher);

    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("Alt", false, liste()));
    EXPECT_EQ(u.zeilen("Alt").size(), 9u);
    EXPECT_EQ(ordnerinhalt(), inhalt_vorher);
}

// The medium of some rows is not there: their rows stay.
TEST_F(BuildTest, QuickUpdateKeepsRowsOfAnAbsentMedium) {
    // Three "media": a removable one under a mount area, one behind an empty mount folder, and a plain folder.
    const std::string usb = medien.copy("remix.mp3", "media/user/USB/Album/a.mp3");
    const std::string nas = medien.copy("notag.mp3", "mnt/nas/Musik/b.mp3");
    const std::string weg = medien.copy("other_song.mp3", "home/Musik/Album/c.mp3");
    const std::string bleibt = medien.copy("track0.mp3", "home/Musik/d.mp3");
    u.erstellung.medienorte = {ordner() + "media/"};
    const Rverzliste ordnerliste{{ordner() + "media/user/USB/", true, true, true},
                                 {ordner() + "mnt/", true, true, true},
                                 {ordner() + "home/", true, true, true}};
    ASSERT_TRUE(u.bauen("M", false, ordnerliste));
    ASSERT_EQ(u.zeilen("M").size(), 4u);

    // The stick is unplugged (its mount folder gone), the share unmounted (its folder left empty), and an
    // album folder deleted from the disk that is there.
    fs::remove_all(medien.path() / "media/user/USB");
    fs::remove_all(medien.path() / "mnt/nas/Musik");
    fs::remove_all(medien.path() / "home/Musik/Album");
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("M", true, ordnerliste));
    EXPECT_TRUE(letzte_meldung().starts_with(meldung(1, 0, 0) +
                                             "\n\rbehaltene Einträge (Verzeichnis nicht erreichbar): 2\n\r\n\r"))
        << letzte_meldung();
    std::vector<std::string> pfade;
    for (const auto &z : u.zeilen("M"))
        pfade.push_back(z[1]);
    std::sort(pfade.begin(), pfade.end());
    std::vector<std::string> erwartet{bleibt, nas, usb};
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(pfade, erwartet);
    EXPECT_EQ(u.erstellung.zaehler.behalten, 2);
    (void)weg;

    // Rows of a configured folder that does not exist at all are kept even outside any mount area.
    u.erstellung.medienorte.clear();
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("M", true, ordnerliste));
    EXPECT_EQ(u.erstellung.zaehler.behalten, 2);
    EXPECT_EQ(u.zeilen("M").size(), 3u);
}

TEST_F(BuildTest, WindowsPathsOfAnIndexMadeElsewhereAreKept) {
    medien.copy("notag.mp3", "a.mp3");
    ASSERT_TRUE(u.bauen("W", false, liste()));
    ASSERT_TRUE(u.db.db_init(u.bestand.indexverzeichnis(), {"W"}, 9));
    ASSERT_GE(u.db.db_addrow({"alt", "D:\\Musik\\alt.mp3", "", ""}), 0);
    ASSERT_GE(u.db.db_addrow({"netz", "\\\\NAS\\Musik\\n.mp3", "", ""}), 0);
    u.db.db_done();
    u.dialogs.clear();
    ASSERT_TRUE(u.bauen("W", true, liste()));
    EXPECT_EQ(u.erstellung.zaehler.behalten, 2);
    EXPECT_EQ(u.zeilen("W").size(), 3u);
}

TEST_F(BuildTest, UnreachableRule) {
    TIndexerstellung &e = u.erstellung;
    e.medienorte = {ordner() + "media/"};
    fs::create_directories(medien.path() / "media/user/Stick");
    fs::create_directories(medien.path() / "leer");
    fs::create_directories(medien.path() / "voll/x");
    struct Fall {
        std::string pfad;
        bool unerreichbar;
    };
    const Fall faelle[] = {
        {ordner() + "media/user/Weg/Album/a.mp3", true}, // below a mount area
        {ordner() + "media/Weg/a.mp3", true},            // the mount area itself
        {ordner() + "leer/Musik/a.mp3", true},           // an empty mount folder
        {ordner() + "voll/Album/a.mp3", false},          // a folder gone from a disk that is there
        {ordner() + "voll/a.mp3", false},                // the folder is there: the file is gone
        {ordner() + "media/user/Stick/a.mp3", false},    // the medium's folder is there
        {"C:\\Musik\\a.mp3", true},
        {"\\\\server\\share\\a.mp3", true},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(e.unerreichbar(f.pfad), f.unerreichbar) << f.pfad;
}

// A name the index cannot store as it is (bytes it turns into blanks, bytes that are not UTF-8) would give a row
// naming a path that is not there: such a file is left out, logged by its escaped name and counted.
TEST_F(BuildTest, NamesTheIndexCannotStoreAreLeftOutAndCounted) {
    medien.copy("notag.mp3", "gut.mp3");
    const struct {
        const char *name, *log;
    } faelle[] = {
        {"a\x01z.mp3", "a\\001z.mp3"},
        {"esc\x1b.mp3", "esc\\033.mp3"},
        {"bad\xff.mp3", "bad\\377.mp3"},
    };
    for (const auto &f : faelle)
        medien.copy("notag.mp3", f.name);
    ASSERT_TRUE(u.bauen("Namen", false, liste()));
    // The final message, then the request to read the logged messages.
    const auto infos = u.dialogs.texts_of(MessageKind::Information);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_TRUE(
        infos[0].starts_with(meldung(0, 0, 1) + "\n\rübergangene Dateien (Name im Index nicht speicherbar): 3\n\r"))
        << infos[0];
    EXPECT_EQ(infos[1], "Bitte Lesen Sie die aufgetretenen Meldungen und schließen Sie dann das Fenster!");
    const auto zeilen = u.zeilen("Namen");
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_EQ(zeilen[0][1], ordner() + "gut.mp3");
    for (const auto &f : faelle) {
        const auto &log = u.fortschritt.log_memo;
        EXPECT_NE(std::find(log.begin(), log.end(), ordner() + f.log), log.end()) << f.log;
    }
}

// A write that fails (a full disk) ends the build at once with one error naming the index and the cause; the
// index keeps every row written before, and an update every earlier row.
TEST_F(BuildTest, WriteFailureEndsTheBuildWithOneError) {
    for (int i = 0; i < 40; ++i)
        medien.copy("notag.mp3", "f" + std::to_string(100 + i) + ".mp3");
    db::set_write_fault_for_tests([](const std::string &p, std::uint64_t off, std::size_t n) {
        return p.ends_with(".db") && off + n > 6000 ? ENOSPC : 0;
    });
    EXPECT_FALSE(u.bauen("Voll", false, liste()));
    const auto fehler = u.dialogs.texts_of(MessageKind::Error);
    ASSERT_EQ(fehler.size(), 1u);
    const std::string datei = u.bestand.indexverzeichnis() + "Voll.db";
    const std::size_t n = u.zeilen("Voll").size();
    EXPECT_EQ(fehler[0], "Der Index \"Voll\" konnte nicht erstellt werden.\n\r" + datei +
                             ": No space left on device\n\rDer Index enthält, was bis dahin geschrieben wurde:\n\r" +
                             meldung(0, 0, static_cast<int>(n)).substr(35));
    EXPECT_GT(n, 5u);
    EXPECT_LT(n, 40u);
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Warning).empty());
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Information).empty());
    EXPECT_EQ(u.fortschritt.caption, "Einlesen abgebrochen");
    EXPECT_FALSE(u.bestand.index_offen());

    u.dialogs.clear();
    EXPECT_FALSE(u.bauen("Voll", true, liste()));
    ASSERT_EQ(u.dialogs.texts_of(MessageKind::Error).size(), 1u);
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Error)[0].starts_with(
        "Der Index \"Voll\" konnte nicht aktualisiert werden.\n\r" + datei + ": No space left on device\n\r"));
    EXPECT_EQ(u.zeilen("Voll").size(), n);
    db::set_write_fault_for_tests({});
}

} // namespace
} // namespace kk::indexing
