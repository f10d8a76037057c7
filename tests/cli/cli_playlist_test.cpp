// The "playlist" commands on the default list of the data folder and "mark" on the hits of a search.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "../common/subfelder.h"
#include "cli_app.h"
#include "cli_test_util.h"
#include "cli_util.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "playlists/userplayliste.h"
#include "ui/recording_dialogs.h"

using namespace kk::cli;
namespace fs = std::filesystem;

namespace {

using kk::cli::testhilfe::CliRun;
using kk::testing_common::zinf;

std::string bytes(const fs::path &p) {
    return kk::platform::read_file(p.string()).value_or("<fehlt>");
}

void schreiben(const fs::path &p, const std::string &inhalt) {
    ASSERT_TRUE(kk::platform::write_file(p.string(), inhalt));
}

std::vector<std::string> zeilen(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string z; std::getline(in, z);)
        v.push_back(z);
    return v;
}

struct CliPlaylistTest : ::testing::Test {
    CliPlaylistTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / ("kk_cli_playlist_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "data/index");
        fs::create_directories(root / "musik");
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
        // Tags: remix.mp3 "Band" / "Song (Remix)", other_song.mp3 "Andere Band" / "Anderes Lied", notag.mp3 none.
        for (const char *f : {"remix.mp3", "other_song.mp3", "notag.mp3"})
            fs::copy_file(std::string(KK_TEST_DATA) + "/index/" + f, root / "musik" / f);
    }
    ~CliPlaylistTest() override {
        ::umount2((root / "data/UserPlaylists").c_str(), MNT_DETACH); // a tmpfs left by a failed check
        fs::remove_all(root);
    }
    CliRun run(std::vector<std::string> args) {
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "data").string());
    }
    std::string musik(const std::string &f) const { return (root / "musik" / f).string(); }
    fs::path standard() const { return root / "data/UserPlaylists/Default.m3u"; }
    // An index of (name, path, subfields) rows.
    void index(const std::string &name, const std::vector<kk::db::dbrowdata> &zeilen) {
        kk::db::TDbDynGrid w("Schreiber", dialogs);
        const std::string ordner = (root / "data/index/").string();
        ASSERT_TRUE(w.db_createfile(ordner + name + ".db", 4, kk::indexing::index_spalteneinstellungen(),
                                    kk::indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(ordner, {name}, 9));
        for (auto z : zeilen) {
            z.insert(z.begin() + 2, "");
            ASSERT_GE(w.db_addrow(z), 0);
        }
        w.db_done();
    }
    // A default list of the given entries, as the program writes it.
    void liste(const std::string &inhalt) {
        fs::create_directories(standard().parent_path());
        schreiben(standard(), inhalt);
    }
    fs::path root;
    kk::ui::RecordingDialogs dialogs;
};

// ---- show, add, load, save ----

TEST_F(CliPlaylistTest, AddShowSaveAndLoadRoundTrip) {
    CliRun r = run({"playlist", "show"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "0 Dat.\n");

    r = run({"playlist", "add", musik("remix.mp3"), musik("notag.mp3")});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "");
    r = run({"playlist", "show"});
    EXPECT_EQ(r.status, kOk) << r.err;
    const auto z = zeilen(r.out);
    ASSERT_EQ(z.size(), 2u) << r.out;
    // The title from the tags, else the file name; the second text from the stream facts.
    EXPECT_TRUE(z[0].starts_with("Band - Song (Remix)\tMP3")) << z[0];
    EXPECT_TRUE(z[0].ends_with("\t" + musik("remix.mp3"))) << z[0];
    EXPECT_TRUE(z[1].starts_with("notag\tMP3")) << z[1];
    EXPECT_EQ(r.err, "2 Dat.\n");
    const std::string standardliste = bytes(standard());
    EXPECT_TRUE(standardliste.starts_with("#EXTM3U\r\n#EXTINF:0,Band - Song (Remix) | MP3")) << standardliste;

    // save: a new file, then an existing one only with --force (or --yes); the old file stays on No.
    const fs::path kopie = root / "kopie.m3u";
    r = run({"playlist", "save", kopie.string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(bytes(kopie), standardliste);
    schreiben(kopie, "alt");
    r = run({"playlist", "save", kopie.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Frage: Playlistendatei existiert bereits, wollen Sie die Datei überschreiben?\n"
                     "Warnung: Playliste wurde nicht gespeichert!\n");
    EXPECT_EQ(bytes(kopie), "alt");
    EXPECT_EQ(run({"playlist", "save", "--force", kopie.string()}).status, kOk);
    EXPECT_EQ(bytes(kopie), standardliste);

    // load replaces, --append appends; a playlist given to add is appended too.
    r = run({"playlist", "add", musik("other_song.mp3")});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(run({"playlist", "show"}).err, "3 Dat.\n");
    r = run({"playlist", "load", kopie.string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(bytes(standard()), standardliste);
    EXPECT_EQ(run({"playlist", "load", "--append", kopie.string()}).status, kOk);
    EXPECT_EQ(run({"playlist", "add", kopie.string()}).status, kOk);
    r = run({"playlist", "show"});
    EXPECT_EQ(r.err, "6 Dat.\n");
    EXPECT_EQ(zeilen(r.out)[4], z[0]);

    // A file named relative to the working folder is stored with its full path.
    const fs::path vorher = fs::current_path();
    fs::current_path(root / "musik");
    r = run({"playlist", "add", "notag.mp3"});
    fs::current_path(vorher);
    EXPECT_EQ(r.status, kOk) << r.err;
    r = run({"playlist", "show"});
    EXPECT_EQ(r.err, "7 Dat.\n");
    EXPECT_TRUE(r.out.ends_with("\t" + musik("notag.mp3") + "\n")) << r.out;

    r = run({"playlist", "show", "--json"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_TRUE(r.out.starts_with("{\"eintraege\": [\n {\"titel\": \"Band - Song (Remix)\", \"zweiter\": \"MP3"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("], \"anzahl\": 7, \"zaehltext\": \"7 Dat.\"}\n")) << r.out;
}

// Entries whose texts hold "|", tabs or line breaks: the list keeps one entry per line, and show escapes them.
TEST_F(CliPlaylistTest, ShowKeepsOneLinePerEntry) {
    liste("#EXTM3U\r\n#EXTINF:0,Eins\tZwei | 3:20\r\n/m/a\\b.mp3\r\n/m/ohne titel.flac\r\n");
    CliRun r = run({"playlist", "show"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "Eins\\tZwei\t3:20\t/m/a\\b.mp3\nohne titel\t\t/m/ohne titel.flac\n");
    EXPECT_EQ(r.err, "2 Dat.\n");
}

// Whatever fails, the default list stays as it was and the command says why.
TEST_F(CliPlaylistTest, FailuresLeaveTheListAndSayWhy) {
    const std::string vorher = "#EXTM3U\r\n#EXTINF:0,Alt |\r\n/m/alt.mp3\r\n";
    liste(vorher);
    schreiben(root / "kaputt.m3u", "kein Kopf\r\n/m/x.mp3\r\n");
    const std::string fehlt = (root / "fehlt.m3u").string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } faelle[] = {
        {{"playlist", "add", musik("fehlt.mp3")}, "Warnung: Datei " + musik("fehlt.mp3") + " existiert nicht!\n"},
        // A later bad file undoes nothing: nothing is saved.
        {{"playlist", "add", musik("remix.mp3"), fehlt},
         "Warnung: Playlistendatei existiert nicht!\nWarnung: Playliste wurde nicht geladen!\n"},
        {{"playlist", "load", fehlt},
         "Warnung: Playlistendatei existiert nicht!\nWarnung: Playliste wurde nicht geladen!\n"},
        {{"playlist", "load", (root / "kaputt.m3u").string()},
         "Fehler: Ungültige Playlistendatei!\nWarnung: Playliste wurde nicht geladen!\n"},
        {{"playlist", "import", fehlt}, ""},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.args[1] + " " + f.args.back());
        CliRun r = run(f.args);
        EXPECT_EQ(r.status, kFailed);
        if (!f.err.empty())
            EXPECT_EQ(r.err, f.err);
        else
            EXPECT_TRUE(r.err.starts_with("Warnung: Beim Einlesen ist ein Fehler passiert: ")) << r.err;
        EXPECT_EQ(bytes(standard()), vorher);
    }

    // A default list that cannot be read is never replaced, whatever the command.
    liste("kein Kopf\r\n/m/x.mp3\r\n");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"playlist", "show"}, {"playlist", "add", musik("remix.mp3")}}) {
        CliRun r = run(args);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.err, "Fehler: Ungültige Playlistendatei!\nWarnung: Playliste wurde nicht geladen!\n");
        EXPECT_EQ(bytes(standard()), "kein Kopf\r\n/m/x.mp3\r\n");
    }
    fs::remove(standard());
    fs::create_directory(standard());
    CliRun r = run({"playlist", "add", musik("remix.mp3")});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Fehler: Die Playlistendatei " + standard().string() +
                         " ist keine Datei!\nWarnung: Playliste wurde nicht geladen!\n");
    EXPECT_TRUE(fs::is_directory(standard()));
}

// A write that fails (a folder stands where the file should go, the disk is full) is an error; nothing half-written
// is left behind and an older file stays.
TEST_F(CliPlaylistTest, WriteFailuresAreErrors) {
    liste("#EXTM3U\r\n#EXTINF:0,Alt |\r\n/m/alt.mp3\r\n");
    const fs::path ordner = root / "ordner.m3u";
    fs::create_directory(ordner);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"playlist", "save", "--force", ordner.string()},
          {"playlist", "export", "--format", "csv", "--force", "--out", ordner.string()}}) {
        SCOPED_TRACE(args[1]);
        CliRun r = run(args);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_TRUE(r.err.starts_with("Fehler: " + ordner.string() + ": ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nWarnung: Playliste wurde nicht gespeichert!\n")) << r.err;
        EXPECT_TRUE(fs::is_directory(ordner));
        EXPECT_TRUE(fs::is_empty(ordner));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3); // no temporary file

    // The default list on a full disk: a tmpfs of one page holds the old list but not a longer one.
    const fs::path up = root / "data/UserPlaylists";
    fs::remove_all(up);
    fs::create_directories(up);
    if (::geteuid() != 0 || ::mount("tmpfs", up.c_str(), "tmpfs", 0, "size=4k") != 0) {
        std::cout << "tmpfs cannot be mounted here; the full disk was not tried\n";
        return;
    }
    liste("#EXTM3U\r\n#EXTINF:0,Alt |\r\n/m/alt.mp3\r\n");
    std::string lang = "#EXTM3U\r\n";
    for (int i = 0; i < 200; ++i)
        lang += "/m/ein recht langer Name für Lied Nummer " + std::to_string(i) + ".mp3\r\n";
    schreiben(root / "lang.m3u", lang);
    CliRun r = run({"playlist", "load", "--append", (root / "lang.m3u").string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_TRUE(r.err.starts_with("Fehler: " + standard().string() + ".")) << r.err;
    EXPECT_TRUE(r.err.ends_with("No space left on device\nWarnung: Playliste wurde nicht gespeichert!\n")) << r.err;
    EXPECT_EQ(bytes(standard()), "#EXTM3U\r\n#EXTINF:0,Alt |\r\n/m/alt.mp3\r\n");
    // No temporary file: the list and the lock file of the one-writer rule.
    std::vector<std::string> namen;
    for (const auto &e : fs::directory_iterator(up))
        namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{".Default.m3u.sperre", "Default.m3u"}));
    EXPECT_EQ(::umount(up.c_str()), 0);
}

TEST_F(CliPlaylistTest, WrongUse) {
    const std::vector<std::vector<std::string>> faelle = {
        {"playlist"},
        {"playlist", "spielen"},
        {"playlist", "show", "x"},
        {"playlist", "add"},
        {"playlist", "load"},
        {"playlist", "load", "a.m3u", "b.m3u"},
        {"playlist", "save"},
        {"playlist", "check", "--index", "a", "--all"},
        {"playlist", "import"},
        {"playlist", "import", "--utf8", "--columns", "2", "l.txt"},
        {"playlist", "import", "--linux", "l.txt"},
        {"playlist", "import", "--columns", "1,2", "l.txt"},
        {"playlist", "import", "--cut", "=", "|", "--columns", "2", "l.txt"},
        {"playlist", "import", "--preset", "xls", "l.txt"},
        {"playlist", "export", "--out", "x.m3u"},
        {"playlist", "export", "--format", "pls", "--out", "x.pls"},
        {"playlist", "export", "--format", "m3u"},
        {"playlist", "export", "--format", "csv", "--curtrack", "--out", "x.csv"},
        {"mark", "liste.txt"},
        {"mark", "--by", "name", "liste.txt", "a"},
        {"mark", "--columns", "a", "liste.txt", "a"},
    };
    for (const auto &args : faelle) {
        CliRun r = run(args);
        EXPECT_EQ(r.status, kUsage) << ::testing::PrintToString(args);
        EXPECT_TRUE(r.err.starts_with("Fehler: ")) << r.err;
        EXPECT_NE(r.err.find("Aufruf: klangkiste-cli"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(standard()));
}

// ---- export ----

TEST_F(CliPlaylistTest, ExportFormats) {
    liste("#EXTM3U\r\n#EXTINF:0,Band - \"Song\" | 3:20\r\nE:\\Musik\\a b.mp3\r\n"
          "#EXTINF:0,Łódź |\r\n/m/Łódź.mp3\r\n");
    const fs::path ziel = root / "aus.txt";
    const struct {
        std::vector<std::string> optionen;
        std::string bytes;
        std::string err;
    } faelle[] = {
        {{"--format", "csv"},
         "\xEF\xBB\xBF\"Band -  Song \",\"3:20\",\"E:\\Musik\\a b.mp3\"\r\n\"Łódź\",\"\",\"/m/Łódź.mp3\"\r\n",
         "Information: Playliste exportiert\n"},
        // Windows-1252 has no "Ł": written as "?", and the entry is named; the file counts as written.
        {{"--format", "m3u"},
         "#EXTM3U\r\n#EXTINF:0,Band - \"Song\"\r\nE:\\Musik\\a b.mp3\r\n#EXTINF:0,?\xF3"
         "d?\r\n/m/?\xF3"
         "d?.mp3\r\n",
         "Information: Playliste exportiert\nWarnung: Folgende Einträge enthalten Zeichen, die im ANSI-Format nicht "
         "darstellbar sind (als \"?\" geschrieben): | /m/Łódź.mp3\n"},
        {{"--format", "m3u8", "--curtrack", "--exturl", "--linux", "--replace", "E:\\", "/media/usb0/"},
         "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n#EXTURL:file:///media/usb0/Musik/a%20b.mp3\r\n"
         "#EXTINF:0,Band - \"Song\"\r\n/media/usb0/Musik/a b.mp3\r\n"
         "#EXTURL:file:///m/%C5%81%C3%B3d%C5%BA.mp3\r\n#EXTINF:0,Łódź\r\n/m/Łódź.mp3\r\n",
         "Information: Playliste exportiert\n"},
        // The preset replaces "e:\" (letter case counts), so the drive stays.
        {{"--squeezebox"},
         "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n#EXTURL:file://E:/Musik/a%20b.mp3\r\n"
         "#EXTINF:0,Band - \"Song\"\r\nE:/Musik/a b.mp3\r\n"
         "#EXTURL:file:///m/%C5%81%C3%B3d%C5%BA.mp3\r\n#EXTINF:0,Łódź\r\n/m/Łódź.mp3\r\n",
         "Information: Bitte Pfadkonvertierung entsprechend Ihrer Playliste anpassen.\n"
         "Information: Playliste exportiert\n"},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.optionen[0] + (f.optionen.size() > 1 ? " " + f.optionen[1] : ""));
        std::vector<std::string> args = {"playlist", "export", "--force", "--out", ziel.string()};
        args.insert(args.end(), f.optionen.begin(), f.optionen.end());
        CliRun r = run(args);
        EXPECT_EQ(r.status, kOk) << r.err;
        EXPECT_EQ(bytes(ziel), f.bytes);
        EXPECT_EQ(r.err, f.err);
    }
    // An existing target without --force: asked, and No keeps it.
    CliRun r = run({"playlist", "export", "--format", "csv", "--out", ziel.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Frage: Playlistendatei existiert bereits, wollen Sie die Datei überschreiben?\n"
                     "Warnung: Playliste wurde nicht gespeichert!\n");
    EXPECT_EQ(bytes(ziel), faelle[3].bytes);
    // The playing time comes from the file.
    liste("#EXTM3U\r\n#EXTINF:0,Remix |\r\n" + musik("remix.mp3") + "\r\n");
    EXPECT_EQ(run({"--yes", "playlist", "export", "--format", "m3u", "--out", ziel.string()}).status, kOk);
    EXPECT_EQ(bytes(ziel), "#EXTM3U\r\n#EXTINF:0,Remix\r\n" + musik("remix.mp3") + "\r\n");
}

// ---- check ----

TEST_F(CliPlaylistTest, CheckRepairsThroughTheIndex) {
    fs::create_directories(root / "musik/neu");
    fs::copy_file(musik("remix.mp3"), root / "musik/neu/remix.mp3");
    index("Rock", {{"Band - Song (Remix)", musik("neu/remix.mp3"), zinf({{2, "00:00"}})},
                   {"Weg", "/gibt/es/nicht/weg.mp3", zinf({})}});
    liste("#EXTM3U\r\n#EXTINF:0,Remix |\r\n/alt/remix.mp3\r\n#EXTINF:0,Da |\r\n" + musik("notag.mp3") +
          "\r\n#EXTINF:0,Weg | x\r\n/alt/weg.mp3\r\n");
    CliRun r = run({"playlist", "check", "--index", "rock"});
    EXPECT_EQ(r.status, kOk) << r.err;
    const std::string bericht = (root / "data/playlistreport.txt").string();
    EXPECT_EQ(r.out, "Fehlerhaft: 2\nKorrigiert: 1\nBericht: " + bericht + "\n");
    EXPECT_EQ(r.err, "Information: Funktion wurde ausgeführt! | 2 fehlerhafte Dateiverweise wurden gefunden. | 1 "
                     "davon konnten korrigiert werden.\n");
    EXPECT_EQ(bytes(bericht),
              "\xEF\xBB\xBF"
              "Folgende Playlisteneinträge konnten nicht korrigiert werden:\r\n\r\nWeg\tx\t/alt/weg.mp3\t\r\n");
    EXPECT_EQ(bytes(standard()), "#EXTM3U\r\n#EXTINF:0,Remix |\r\n" + musik("neu/remix.mp3") +
                                     "\r\n#EXTINF:0,Da |\r\n" + musik("notag.mp3") +
                                     "\r\n#EXTINF:0,Weg | x\r\n/alt/weg.mp3\r\n");

    r = run({"playlist", "check", "--index", "Pop"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Index \"Pop\" existiert nicht\n");
    fs::remove_all(root / "data/index");
    r = run({"playlist", "check", "--all"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Kein Index geladen!\n");
}

// ---- import ----

// The desktop program and the command line on one data folder: while the window holds the default list, every
// command that would change it fails and says why (the file stays as it was), and "show" says when the window
// holds entries the file does not have yet. Once the window has saved and ended, the commands work again.
TEST_F(CliPlaylistTest, WhileTheWindowHoldsTheListCommandsDoNotChangeIt) {
    liste("#EXTM3U\r\n#EXTINF:0,Alt |\r\n" + musik("notag.mp3") + "\r\n");
    schreiben(root / "andere.m3u", "#EXTM3U\r\n" + musik("remix.mp3") + "\r\n");
    schreiben(root / "liste.txt", musik("remix.mp3") + "\r\n");
    const std::string vorher = bytes(standard());
    kk::ui::RecordingDialogs fensterdialoge;
    auto fenster = std::make_unique<kk::cli::CliSession>((root / "data").string(), fensterdialoge);
    kk::playlists::Tuserplayliste &pl = fenster->session.playliste();
    ASSERT_TRUE(pl.default_halten());
    pl.defaultladen();

    CliRun r = run({"playlist", "show"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "1 Dat.\n"); // nothing newer in the window yet
    pl.dateihinzufuegen(musik("other_song.mp3"), false);
    r = run({"playlist", "show"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "Warnung: " + std::string(kk::playlists::text_playliste_neuer) + "\n1 Dat.\n");

    const std::vector<std::vector<std::string>> aendernd = {
        {"playlist", "add", musik("remix.mp3")},
        {"playlist", "load", (root / "andere.m3u").string()},
        {"playlist", "import", (root / "liste.txt").string()},
        {"playlist", "check"},
    };
    for (const auto &befehl : aendernd) {
        SCOPED_TRACE(befehl[1]);
        r = run(befehl);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.err, "Fehler: " + std::string(kk::playlists::text_playliste_gehalten) + "\n");
        EXPECT_EQ(bytes(standard()), vorher);
    }

    // The window ends: its entries are saved, the list is free again.
    ASSERT_TRUE(pl.defaultspeichern());
    fenster.reset();
    r = run({"playlist", "add", musik("remix.mp3")});
    EXPECT_EQ(r.status, kOk) << r.err;
    r = run({"playlist", "show"});
    EXPECT_EQ(zeilen(r.out).size(), 3u) << r.out;
    EXPECT_EQ(r.err, "3 Dat.\n");
}

TEST_F(CliPlaylistTest, ImportReplacesTheListOnlyOnceTheListIsRead) {
    liste("#EXTM3U\r\n#EXTINF:0,Alt |\r\n/m/alt.mp3\r\n");
    auto pfade = [&] {
        std::vector<std::string> v;
        for (const std::string &z : zeilen(run({"playlist", "show"}).out))
            v.push_back(z.substr(0, z.find('\t')) + "=" + z.substr(z.rfind('\t') + 1));
        return v;
    };
    const std::string remix = musik("remix.mp3"), other = musik("other_song.mp3");
    const struct {
        std::string datei, inhalt;
        std::vector<std::string> optionen;
    } faelle[] = {
        // The extension chooses the preset: .grp cuts from "=" to "|", .csv takes quoted column 1.
        {"set.grp", "[Gruppe]\r\nTitel=" + remix + "|120\r\nohne Gleichheitszeichen\r\nX=" + other + "|90\r\n", {}},
        {"liste.csv", "\"" + remix + "\",\"a, b\"\n\"" + other + "\",\"c\"\n", {}},
        // Explicit options win over the extension's preset.
        {"liste.txt",
         "1;" + remix + ";x\r\n1;#kommentar\r\n2;" + other + "\r\n",
         {"--separator", ";", "--columns", "2"}},
        {"liste.lst", "a " + remix + " | b\nc " + other + " | d\n", {"--cut", " ", "|"}},
        {"gruppe.txt", "Titel=" + remix + "|120\r\nX=" + other + "|90\r\n", {"--preset", "grp"}},
        {"liste.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n/x/remix.mp3\r\n\r\n/x/other_song.mp3\r\n",
         {"--utf8", "--replace", "/x/", (root / "musik").string() + "/"}},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.datei);
        schreiben(root / f.datei, f.inhalt);
        std::vector<std::string> args = {"playlist", "import"};
        args.insert(args.end(), f.optionen.begin(), f.optionen.end());
        args.push_back((root / f.datei).string());
        CliRun r = run(args);
        EXPECT_EQ(r.status, kOk) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(pfade(),
                  (std::vector<std::string>{"Band - Song (Remix)=" + remix, "Andere Band - Anderes Lied=" + other}));
    }
    // A UTF-8 list without its mark is refused, and the playlist stays.
    const std::string vorher = bytes(standard());
    schreiben(root / "ohne.m3u8", "/x/remix.mp3\r\n");
    CliRun r = run({"playlist", "import", "--utf8", (root / "ohne.m3u8").string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Datei " + (root / "ohne.m3u8").string() +
                         " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!\n");
    EXPECT_EQ(bytes(standard()), vorher);
    // The Squeezebox preset maps its player's paths back onto a Windows drive.
    schreiben(root / "sb.m3u8", "\xEF\xBB\xBF/media/usb0/Musik/a.mp3\r\n");
    r = run({"playlist", "import", "--utf8", "--squeezebox", (root / "sb.m3u8").string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "Information: Bitte Pfadkonvertierung entsprechend Ihrer Playliste anpassen.\n");
    EXPECT_EQ(pfade(), (std::vector<std::string>{"a=e:\\Musik\\a.mp3"}));
}

// ---- mark ----

struct CliMarkTest : CliPlaylistTest {
    CliMarkTest() {
        fs::create_directories(root / "musik/zwei");
        fs::copy_file(musik("remix.mp3"), root / "musik/zwei/remix.mp3");
        index("Rock", {{"Band - Song (Remix)", musik("remix.mp3"), zinf({{2, "00:01"}})},
                       {"Andere Band - Anderes Lied", musik("other_song.mp3"), zinf({{2, "00:02"}})},
                       {"Band - Song (Remix)", musik("zwei/remix.mp3"), zinf({{2, "00:03"}})},
                       {"Band - Song (Live)", "/fehlt/live.mp3", zinf({{2, "00:04"}})}});
        alle = zeilen(run({"search", "--index", "Rock", "*"}).out);
    }
    // The lines "search" prints for the hits of these index rows.
    std::string treffer(std::initializer_list<int> nummern) {
        std::string s;
        for (int n : nummern)
            s += alle.at(static_cast<std::size_t>(n)) + "\n";
        return s;
    }
    std::vector<std::string> alle;
};

TEST_F(CliMarkTest, MarksTheHitsTheListNamesByEachIdentification) {
    ASSERT_EQ(alle.size(), 4u);
    const std::string liste = (root / "liste.lst").string(); // the options given override the ".lst" preset
    const struct {
        std::string inhalt;
        std::vector<std::string> optionen;
        std::string treffer, meldung;
    } faelle[] = {
        // The whole path; one hit per line, the last row first.
        {musik("remix.mp3") + "\n/nirgends/x.mp3\n", {"--lines", "--by", "pfad"}, "0", "1 / 2 Dateien gefunden, 1"},
        // Only the file name counts; without --all-matches the last row holding it.
        {"D:\\Anderswo\\remix.mp3\n", {"--lines", "--by", "datei"}, "2", "1 / 1 Dateien gefunden, 1"},
        {"D:\\Anderswo\\remix.mp3\nOTHER_SONG.MP3\n",
         {"--lines", "--by", "datei", "--all-matches"},
         "012",
         "2 / 2 Dateien gefunden, 3"},
        // Title and artist: every word of the line in the shown name, in any order; only existing files.
        {"song band\nAndere - Lied\n",
         {"--lines", "--by", "titel", "--all-matches"},
         "012",
         "2 / 2 Dateien gefunden, 3"},
        {"Live Band\n", {"--lines", "--by", "titel"}, "", "0 / 1 Dateien gefunden, 0"},
        {"Live Band\n", {"--lines", "--by", "titel", "--no-exist-check"}, "3", "1 / 1 Dateien gefunden, 1"},
        // Columns: the second field of "|"-separated lines.
        {"x|" + musik("other_song.mp3") + "|y\n",
         {"--separator", "|", "--columns", "2"},
         "1",
         "1 / 1 Dateien gefunden, 1"},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.inhalt);
        schreiben(liste, f.inhalt);
        std::vector<std::string> args = {"mark", "--index", "Rock"};
        args.insert(args.end(), f.optionen.begin(), f.optionen.end());
        args.insert(args.end(), {liste, "*"});
        CliRun r = run(args);
        EXPECT_EQ(r.status, kOk) << r.err;
        std::string erwartet;
        for (char c : f.treffer)
            erwartet += alle.at(static_cast<std::size_t>(c - '0')) + "\n";
        EXPECT_EQ(r.out, erwartet);
        EXPECT_EQ(r.err, "Information: Es wurden " + f.meldung + " Einträge temporär im Suchergebnis markiert!\n");
    }
}

TEST_F(CliMarkTest, PresetsReportAndFailures) {
    // A ".txt" list is tab-separated; by title the preset takes columns 1 and 2.
    const std::string liste = (root / "liste.txt").string();
    schreiben(liste, "Andere Band\tAnderes Lied\r\nNiemand\tNichts\r\n");
    CliRun r = run({"mark", "--index", "Rock", "--by", "titel", "--report", liste, "*"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, treffer({1}));
    const std::string bericht = (root / "data/markierungsimport.txt").string();
    EXPECT_EQ(r.err, "Information: Es wurden 1 / 2 Dateien gefunden, 1 Einträge temporär im Suchergebnis markiert!\n"
                     "Information: Gespeichert als " +
                         bericht + "\n");
    const std::string strich(41, '=');
    EXPECT_EQ(bytes(bericht), "gefunden im aktuellen Suchergebnis:\r\n" + strich +
                                  "\r\n\r\nANDERE BAND ANDERES LIED\r\nnicht gefunden im aktuellen Suchergebnis:\r\n" +
                                  strich + "\r\n\r\nNIEMAND NICHTS\r\n");
    // The same search with --json lists the marked hit as search does.
    r = run({"mark", "--index", "Rock", "--json", "--by", "titel", liste, "anderes"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, run({"search", "--index", "Rock", "--json", "anderes"}).out);

    r = run({"mark", "--index", "Rock", (root / "fehlt.txt").string(), "*"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Information: Bitte existierende Eingabedatei auswählen!\n");
    r = run({"mark", "--index", "Rock", liste, "nichts"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Information: Sie müssen zuerst über die Suchfunktion Mediendateien suchen!\n");
    r = run({"mark", "--index", "Pop", liste, "*"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Index \"Pop\" existiert nicht\n");
}

} // namespace
