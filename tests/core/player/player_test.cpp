/*
 * Tests how a result-list row becomes a call to a player program: link encoding, web links and the
 * download folder, argument splitting, player choice, the missing-medium dialog with removal from
 * the index, play statistics in the index subfields, the play log and batch adding to the
 * playlist. The Player fixture gives each test its own folder and wires the database, index set,
 * search adjustment, result list, search and starter together. It swaps program starting, desktop
 * opening and pauses for recorders in `aufrufe` and `pausen`. A test first calls index(), which
 * writes a fresh index file and lists every row, then finds rows with zeile_von. Where a real
 * process must start, StubPlayer supplies a shell script that records its arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/os_api.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/text.h"
#include "player/player.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

using namespace kk::player;
using kk::search::text_keine_suche;
using kk::ui::Answer;
using kk::ui::MessageKind;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, without newline translation; a file that cannot be opened
// gives an empty string.
std::string lesen(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and writes in binary mode; used for media files, index setups and the shell scripts
// alike.
void schreiben(const fs::path &p, const std::string &inhalt) {
    std::ofstream out(p, std::ios::binary);
    out << inhalt;
}

// What the launcher asked the system to start.
struct Aufruf {
    std::string programm; // empty: opened with the desktop's default program
    std::vector<std::string> argumente;
    // The defaulted equality compares program and argument list, so whole call sequences can be
    // checked with one EXPECT_EQ.
    friend bool operator==(const Aufruf &, const Aufruf &) = default;
};

// Lets gtest print a call readably on failure: the program in brackets and each argument in angle
// brackets, so blanks and empty arguments stay visible.
std::ostream &operator<<(std::ostream &os, const Aufruf &a) {
    os << "[" << a.programm << "]";
    for (const auto &s : a.argumente)
        os << " <" << s << ">";
    return os;
}

// A player program that keeps each argument it gets in a file of its own (1, 2, …) in folder "aufruf", which it
// moves into place at the end in one rename, so the test sees a call completely or not at all.
class StubPlayer {
public:
    // The program's own name contains a blank, so it only starts when its path reaches the system
    // as one unit. Each argument goes through printf '%s' into a numbered file, with no trailing
    // newline and no further interpretation. The temporary folder is named after the shell's PID.
    explicit StubPlayer(const fs::path &ordner) : ordner_(ordner), programm_(ordner / "stub player") {
        fs::create_directories(ordner_);
        schreiben(programm_, "#!/bin/sh\n"
                             "d='" +
                                 ordner_.string() +
                                 "/tmp.'$$\n"
                                 "mkdir \"$d\" || exit 1\n"
                                 "i=0\n"
                                 "for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$d/$i\"; done\n"
                                 "mv \"$d\" '" +
                                 ordner_.string() + "/aufruf'\n");
        ::chmod(programm_.c_str(), 0755);
    }
    // Full path to the script, blank included, for use as a player setting or a direct program
    // argument.
    std::string programm() const { return programm_.string(); }

    // The arguments of the next call; fails after a few seconds without one.
    std::vector<std::string> warten() {
        // The stub renames its finished folder to this name, so its existence marks one complete
        // call.
        const fs::path aufruf = ordner_ / "aufruf";
        // Polls every 10 ms and gives up after 20 seconds with a test failure and an empty list.
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(aufruf)) {
            if (std::chrono::steady_clock::now() > ende) {
                ADD_FAILURE() << "the stub player was not called";
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> args;
        // Reads files 1, 2, … until the first missing number, so the arguments keep their order.
        for (int i = 1; fs::exists(aufruf / std::to_string(i)); ++i)
            args.push_back(lesen(aufruf / std::to_string(i)));
        // Removed so the next call can move its folder here again; mv onto an existing folder
        // would put the new one inside it.
        fs::remove_all(aufruf);
        return args;
    }

private:
    fs::path ordner_;
    fs::path programm_;
};

// One index row: `name` goes to column 0 (the display text), `pfad` to column 1, `zinf` to column
// 3; column 2 is written empty.
struct Zeile {
    std::string name, pfad, zinf;
};

// A subfield string with zinf_anzahl empty fields, the starting state for the statistics fields.
std::string zinf_leer() {
    return kk::db::createsubfieldstring(kk::indexing::zinf_anzahl);
}

class Player : public ::testing::Test {
protected:
    // Members are built in declaration order, ordner_ first, so `bestand` can use it. The comma
    // expression wipes anything an earlier run left in the folder and recreates its "index"
    // subfolder before `bestand` sees the path. The folder name joins PID and test name, so
    // concurrent runs do not collide.
    Player()
        : ordner_(fs::path(::testing::TempDir()) / ("kk_player_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          konfig(kk::app::konfig_vorgaben("")), db("Indexdb", dialogs),
          bestand(db, konfig, (fs::remove_all(ordner_), fs::create_directories(ordner_ / "index"), ordner_.string()),
                  dialogs),
          anpassung([this](const std::string &n) { return bestand.konfigdatei(n); }, "/opt/kk/", dialogs),
          liste(db, anpassung, dialogs, anzeige), suche(liste), starter(liste, konfig, dialogs, "1.2.3") {
        // Any question a test has not scripted through dialogs.answer fails that test.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
        kk::media::dateitypen_setzen("", "", "");
        konfig.Log = false;
        konfig.Logdatei = (ordner_ / "Klangkiste.log").string();
        konfig.DOWNLOADDIR = (ordner_ / "download").string();
        // All three player settings point at one dummy script, written below, so checks that the
        // player exists pass; tests override them where the choice matters.
        konfig.MP3PLAYER = konfig.VIDEOPLAYER = konfig.MP3PLAYERPRE = (ordner_ / "player").string();
        konfig.STANDARDPLAYER = false;
        konfig.VIDEOPLAYERGETRENNT = false;
        // The trailing blank keeps "-e" a separate argument before the path (see PlayerArgumente).
        konfig.MP3PLAYERPARAMETERADD = "-e ";
        konfig.ausMP3Indexloeschenfrage = true;
        schreiben(ordner_ / "player", "#!/bin/sh\n");
        // Record instead of starting programs, unless a test uses the stub player.
        starter.umgebung().shell.programm_starten = [this](const std::string &p, const std::vector<std::string> &a) {
            aufrufe.push_back({p, a});
            return true;
        };
        // A desktop open is recorded with an empty program name, as Aufruf documents.
        starter.umgebung().shell.dokument_oeffnen = [this](const std::string &d) {
            aufrufe.push_back({"", {d}});
            return true;
        };
        // Lets a removal from the index re-run the same "*" search, as the real display would.
        anzeige.on_repeat_search = [this] { suchen(); };
        // Pauses are recorded, not slept, so batch tests run at once and can check the requested
        // waits.
        starter.pause_ms = [this](int ms) { pausen.push_back(ms); };
    }
    // Resets the test clock for later tests and closes the database before deleting its files; the
    // error_code overload keeps a failed cleanup from throwing out of the destructor.
    ~Player() override {
        kk::platform::set_clock_for_tests({});
        db.db_done();
        std::error_code ec;
        fs::remove_all(ordner_, ec);
    }

    std::string pfad(const std::string &name) const { return (ordner_ / name).string(); }
    // Creates the file with content "x" by default and returns its full path, ready for an index
    // row.
    std::string datei(const std::string &name, const std::string &inhalt = "x") const {
        schreiben(ordner_ / name, inhalt);
        return pfad(name);
    }

    // Writes index "liste" with these rows, opens it and lists every row.
    void index(const std::vector<Zeile> &zeilen) {
        // Closes the fixture's database first so the index file is not held open while it is
        // rewritten.
        db.db_done();
        {
            // A separate grid creates liste.db with the index column layout, adds the rows and
            // closes; the block ends its life before the fixture reopens the same file.
            kk::db::TDbDynGrid w("Schreiber", dialogs);
            const std::string d = bestand.indexverzeichnis() + "liste.db";
            ASSERT_TRUE(w.db_createfile(d, kk::indexing::index_spaltenzahl, kk::indexing::index_spalteneinstellungen(),
                                        kk::indexing::index_inhaltstyp, {}));
            ASSERT_TRUE(w.db_init(bestand.indexverzeichnis(), {"liste"}, 9));
            for (const auto &z : zeilen)
                ASSERT_GE(w.db_addrow({z.name, z.pfad, "", z.zinf}), 0);
            w.db_done();
        }
        // Reopens the rewritten index in the fixture's database and lists all rows through a
        // search.
        ASSERT_TRUE(db.db_init(bestand.indexverzeichnis(), {"liste"}, 9));
        suchen();
    }
    void suchen() {
        // Empties the result list first, then searches for "*", which lists every index row.
        liste.leeren();
        suche.suche("*", {'t', 'g', 'l', 't', {}});
    }
    // Row of the result list showing `name`.
    std::int64_t zeile_von(const std::string &name) {
        // Linear search comparing the display text of column 0; on no match it fails the test and
        // returns -1.
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            if (kk::search::anzeigetext(liste.grid().getcell(0, r)) == name)
                return r;
        ADD_FAILURE() << name << " not listed";
        return -1;
    }
    // Display names of the rows still in the index.
    std::vector<std::string> im_index() {
        // Rows the database no longer accepts through db_checkrow are skipped, so removed entries
        // drop out of the result.
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < db.rowcount(); ++r)
            if (db.db_checkrow(r))
                out.push_back(db.getcell(0, r));
        return out;
    }
    // Reads subfield `nr` of column 3 of an index row, not a list row; the tests use 16 for the
    // play count and 15 for the last play time.
    std::string subfeld(std::int64_t indexzeile, int nr) { return kk::db::getsubfield(db.getcell(3, indexzeile), nr); }

    fs::path ordner_;

public:
    // Public so helpers and hooks can reach them; their order is the order of construction, and
    // each depends only on those above it.
    kk::ui::RecordingDialogs dialogs;
    kk::ui::RecordingDisplay anzeige;
    kk::app::Konfig konfig;
    kk::db::TDbDynGrid db;
    kk::indexing::Indexbestand bestand;
    kk::search::TIndexanpassung anpassung;
    kk::search::TErgebnisliste liste;
    kk::search::TSuche suche;
    TPlayerstarter starter;

    std::vector<Aufruf> aufrufe;
    std::vector<int> pausen;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TEST(Linkkodieren, Table) {
    struct Fall {
        const char *link, *erwartet;
    };
    // Letters, digits and "&*=_-./:?@" stay as they are; every other byte up to U+00FF becomes %XX
    // in upper-case hex, "ü" as its one Latin-1 byte %FC. Example: "é\xC3\xBF" is é then ÿ, so
    // %E9%FF.
    const Fall faelle[] = {
        {"http://host/a b.mp3", "http://host/a%20b.mp3"},
        {"&*=_-./0123456789:?@ABCXYZabcxyz", "&*=_-./0123456789:?@ABCXYZabcxyz"},
        {"ftp://h/Müßig.mp3", "ftp://h/M%FC%DFig.mp3"},
        {"é\xC3\xBF", "%E9%FF"},
        {"%#+;<>[\\]^`{|}~\"'!$(),", "%25%23%2B%3B%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7E%22%27%21%24%28%29%2C"},
        {"\t\n\x7F", "%09%0A%7F"},
        // Above U+00FF: the bytes of the UTF-8 form; a stray byte as itself.
        {"€", "%E2%82%AC"},
        {"a\xFF"
         "b\xC3",
         "a%FFb%C3"},
        {"", ""},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(linkkodieren(f.link), f.erwartet) << f.link;
}

TEST_F(Player, DateibereitstellenTable) {
    // The download folder holds da.mp3, so an http link whose last name part is da.mp3 resolves to
    // this local copy.
    fs::create_directories(ordner_ / "download");
    datei("download/da.mp3");
    const std::string dl = (ordner_ / "download").string();
    struct Fall {
        std::string datei, downloadverzeichnis;
        bool ergebnis;
        std::string danach;    // `datei` afterwards
        std::string geoeffnet; // the link handed to the browser, or empty
    };
    // Local paths come back trimmed with true, and so do https and unknown schemes, unchanged. For
    // http and ftp in any case, the name after the last "/" or "\" is looked up in the download
    // folder: found gives the local path and true, otherwise the encoded link opens in the browser
    // and the call returns false with `datei` unchanged. A trailing "/" on the folder is not
    // doubled.
    const Fall faelle[] = {
        {"/m/a.mp3", dl, true, "/m/a.mp3", ""},
        {"  /m/a b.mp3 \t", dl, true, "/m/a b.mp3", ""},
        {"https://host/da.mp3", dl, true, "https://host/da.mp3", ""},
        {"httpx://host/da.mp3", dl, true, "httpx://host/da.mp3", ""},
        {"ftp://host/x.mp3", dl, false, "ftp://host/x.mp3", "ftp://host/x.mp3"},
        {"fTp://host/neu lied.mp3", dl, false, "fTp://host/neu lied.mp3", "fTp://host/neu%20lied.mp3"},
        {"HTTP://host/d/da.mp3", dl, true, dl + "/da.mp3", ""},
        {"http://host/d/da.mp3", dl + "/", true, dl + "/da.mp3", ""},
        {"http://host\\da.mp3", dl, true, dl + "/da.mp3", ""},
        // No name behind the last separator, or no usable download folder: always a download.
        {"http://host/", dl, false, "http://host/", "http://host/"},
        {"http://host/da.mp3", "d", false, "http://host/da.mp3", "http://host/da.mp3"},
    };
    for (const auto &f : faelle) {
        aufrufe.clear();
        std::string d = f.datei;
        // The starter's recording shell is passed, so a browser open lands in `aufrufe`.
        EXPECT_EQ(dateibereitstellen(d, f.downloadverzeichnis, starter.umgebung().shell), f.ergebnis) << f.datei;
        EXPECT_EQ(d, f.danach) << f.datei;
        std::vector<Aufruf> erwartet;
        if (!f.geoeffnet.empty())
            erwartet.push_back({"", {f.geoeffnet}});
        EXPECT_EQ(aufrufe, erwartet) << f.datei;
    }
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST(PlayerArgumente, ParameterAndPath) {
    struct Fall {
        const char *parameter, *datei;
        std::vector<std::string> args;
    };
    // The parameter is split into words like a shell line, quotes grouping, but nothing is
    // expanded, so "$(rm" stays a literal word. A blank-only parameter gives no words. A path not
    // starting with "/" gets "./" in front.
    const Fall faelle[] = {
        {"", "/m/a b.mp3", {"/m/a b.mp3"}},
        {"-e ", "/m/a.mp3", {"-e", "/m/a.mp3"}},
        // No blank after the parameter: its last word and the path are one argument.
        {"-e", "/m/a.mp3", {"-e/m/a.mp3"}},
        {"--enqueue 'x y' --add=", "/m/a.mp3", {"--enqueue", "x y", "--add=/m/a.mp3"}},
        {"  ", "/m/a.mp3", {"/m/a.mp3"}},
        {"$(rm -rf ~) ", "/m/$(x).mp3", {"$(rm", "-rf", "~)", "/m/$(x).mp3"}},
        // A relative path never looks like an option or a link.
        {"", "-rf.mp3", {"./-rf.mp3"}},
        {"-e ", "http:x.mp3", {"-e", "./http:x.mp3"}},
        {"", "C:\\m\\a.mp3", {"./C:\\m\\a.mp3"}},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(player_argumente(f.parameter, f.datei), f.args) << f.parameter << "|" << f.datei;
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(Player, HostileNamesReachTheRealPlayerAsOneArgument) {
    StubPlayer stub(ordner_ / "stub");
    // The real shell, so the stub script actually runs and each name must reach it as exactly one
    // argument.
    starter.umgebung().shell = standard_shell();
    konfig.MP3PLAYER = stub.programm();
    // Names with blanks, quotes, command substitution, a leading dash, a newline, non-ASCII
    // letters, a backslash, glob characters and shell operators.
    const std::vector<std::string> namen = {
        "a b  c.mp3",          "it's \"q\".mp3",  "$(touch boese).mp3", "-rf.mp3",
        "zeilen\numbruch.mp3", "Müßig Ärger.mp3", "back\\slash *?.mp3", "`id`;|&.mp3",
    };
    std::vector<Zeile> zeilen;
    for (const auto &n : namen)
        zeilen.push_back({"T" + std::to_string(zeilen.size()), datei(n), zinf_leer()});
    index(zeilen);
    for (std::size_t i = 0; i < namen.size(); ++i) {
        const std::int64_t r = zeile_von("T" + std::to_string(i));
        starter.Abspielen(r);
        EXPECT_EQ(stub.warten(), std::vector<std::string>{pfad(namen[i])}) << namen[i];
        anzeige.row = r;
        // zu_playlist takes the row from anzeige.row and puts the "-e" word from
        // MP3PLAYERPARAMETERADD before the path.
        starter.zu_playlist();
        EXPECT_EQ(stub.warten(), (std::vector<std::string>{"-e", pfad(namen[i])})) << namen[i];
    }
    konfig.MP3PLAYERPARAMETERADD = "--enqueue=";
    // No trailing blank in "--enqueue=", so it joins the path; anzeige.row still holds the last
    // row, hence the last name.
    starter.mit_addparameter();
    EXPECT_EQ(stub.warten(), std::vector<std::string>{"--enqueue=" + pfad(namen.back())});
    // Neither folder holds "boese", so "$(touch boese)" was never run by a shell.
    EXPECT_FALSE(fs::exists(ordner_ / "boese"));
    EXPECT_FALSE(fs::exists("boese"));
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, RelativePathWithLeadingDashIsNoOption) {
    StubPlayer stub(ordner_ / "stub");
    starter.umgebung().shell = standard_shell();
    datei("-v.mp3");
    const auto vorher = fs::current_path();
    fs::current_path(ordner_);
    // Row -1: not from the result list. The player runs with this folder as the working directory,
    // which is restored before the arguments are checked.
    starter.playerstarten(stub.programm(), "", "-v.mp3", "Playliste", -1);
    fs::current_path(vorher);
    EXPECT_EQ(stub.warten(), std::vector<std::string>{"./-v.mp3"});
}

TEST_F(Player, DefaultShellGoesThroughTheProgramStarter) {
    std::vector<kk::app::StartAuftrag> auftraege;
    // Catches starts below the shell layer, so standard_shell can be checked without starting a
    // process.
    kk::app::set_starter_for_tests([&](const kk::app::StartAuftrag &a, std::string *) {
        auftraege.push_back(a);
        return true;
    });
    starter.umgebung().shell = standard_shell();
    const std::string a = datei("-a.mp3");
    index({{"A", a, zinf_leer()}, {"W", "http://host/x y.mp3", zinf_leer()}});
    starter.Abspielen(zeile_von("A"));
    konfig.STANDARDPLAYER = true;
    starter.Abspielen(zeile_von("A"));
    starter.Abspielen(zeile_von("W"));
    // Cleared before the checks so a failing assertion cannot leave the hook set for later tests.
    kk::app::set_starter_for_tests({});
    // The absolute "-a.mp3" needs no "./"; the default program is xdg-open, and the web link
    // arrives encoded.
    EXPECT_EQ(auftraege,
              (std::vector<kk::app::StartAuftrag>{
                  {konfig.MP3PLAYER, {a}, ""}, {"xdg-open", {a}, ""}, {"xdg-open", {"http://host/x%20y.mp3"}, ""}}));
}

TEST_F(Player, PlayerChoice) {
    const std::string mp3 = datei("a.mp3"), mp4 = datei("b.mp4");
    // Distinct files for the two players, so each expected call shows which setting was used.
    konfig.MP3PLAYER = datei("audio");
    konfig.VIDEOPLAYER = datei("video");
    index({{"A", mp3, zinf_leer()}, {"B", mp4, zinf_leer()}});
    const std::int64_t ra = zeile_von("A"), rb = zeile_von("B");
    struct Fall {
        bool standard, getrennt;
        std::vector<Aufruf> erwartet; // play A, play B, add B
    };
    const Fall faelle[] = {
        {false, false, {{konfig.MP3PLAYER, {mp3}}, {konfig.MP3PLAYER, {mp4}}, {konfig.MP3PLAYER, {"-e", mp4}}}},
        {false, true, {{konfig.MP3PLAYER, {mp3}}, {konfig.VIDEOPLAYER, {mp4}}, {konfig.MP3PLAYER, {"-e", mp4}}}},
        // The desktop's default program plays; adding still goes to the audio player.
        {true, true, {{"", {mp3}}, {"", {mp4}}, {konfig.MP3PLAYER, {"-e", mp4}}}},
    };
    // Only plays count as "what is playing now" (the title published to other programs), not adding.
    std::vector<std::string> gespielt;
    // Receives the display text of each play, the title published to other programs.
    starter.umgebung().gespielt = [&](const std::string &anzeige) { gespielt.push_back(anzeige); };
    for (const auto &f : faelle) {
        aufrufe.clear();
        gespielt.clear();
        konfig.STANDARDPLAYER = f.standard;
        konfig.VIDEOPLAYERGETRENNT = f.getrennt;
        starter.Abspielen(ra);
        starter.Abspielen(rb);
        anzeige.row = rb;
        starter.zu_playlist();
        EXPECT_EQ(aufrufe, f.erwartet) << f.standard << f.getrennt;
        EXPECT_EQ(gespielt, (std::vector<std::string>{"A", "B"}));
    }
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, CueSheetIsPlayedAsItsImage) {
    fs::copy_file(fs::path(KK_TEST_DATA) / "index/cue/album.cue", ordner_ / "album.cue");
    // The player gets album.flac, the image copied next to the sheet; a sheet without audio is
    // handed over as itself.
    fs::copy_file(fs::path(KK_TEST_DATA) / "index/flac_stereo.flac", ordner_ / "album.flac");
    fs::copy_file(fs::path(KK_TEST_DATA) / "index/cue/keine_audio.cue", ordner_ / "keine_audio.cue");
    index({{"Intro", pfad("album.cue"), zinf_leer()}, {"Daten", pfad("keine_audio.cue"), zinf_leer()}});
    starter.Abspielen(zeile_von("Intro"));
    starter.Abspielen(zeile_von("Daten"));
    EXPECT_EQ(aufrufe, (std::vector<Aufruf>{{konfig.MP3PLAYER, {pfad("album.flac")}},
                                            {konfig.MP3PLAYER, {pfad("keine_audio.cue")}}}));
}

TEST_F(Player, MissingFileAsksForTheMediumAndOffersRemoval) {
    const std::string da = datei("da.mp3");
    index({{"A", da, zinf_leer()},
           {"B", pfad("weg1.mp3"), zinf_leer()},
           {"C", da, zinf_leer()},
           {"D", pfad("weg2.mp3"), zinf_leer()}});
    // For a name that is not path-like, the message shows the index name both as file and as
    // volume; each line break is written "\n\r".
    const std::string meldung = "Datei 'liste' nicht gefunden!\n\r\n\rBitte Datenträger 'liste' einlegen !";

    // No: nothing changes.
    dialogs.answer(Answer::No);
    starter.Abspielen(zeile_von("B"));
    EXPECT_EQ(dialogs.entries(),
              (std::vector<kk::ui::RecordingDialogs::Entry>{{MessageKind::Information, meldung},
                                                            {MessageKind::Question, text_entfernen_frage}}));
    EXPECT_EQ(im_index(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(aufrufe.empty());

    // Yes on a middle row: that row's entry goes, the search runs again, the same row number is selected.
    dialogs.clear();
    dialogs.answer(Answer::Yes);
    // Taken before removal: the search re-runs and the selection is checked against this row
    // number.
    const std::int64_t rb = zeile_von("B");
    starter.Abspielen(rb);
    EXPECT_EQ(im_index(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(anzeige.count("repeat search"), 1);
    EXPECT_EQ(anzeige.selected, std::vector<std::int64_t>{rb});
    EXPECT_EQ(liste.trefferzahl(), 3);

    // Yes on the last row: the row before it is selected.
    dialogs.clear();
    anzeige.selected.clear();
    dialogs.answer(Answer::Yes);
    const std::int64_t rd = zeile_von("D");
    // Guards the last-row case: after removal the selection moves one row up.
    ASSERT_EQ(rd, liste.grid().rowcount() - 1);
    starter.Abspielen(rd);
    EXPECT_EQ(im_index(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(anzeige.selected, std::vector<std::int64_t>{rd - 1});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{meldung, text_entfernen_frage}));

    // Switched off: only the message.
    dialogs.clear();
    konfig.ausMP3Indexloeschenfrage = false;
    // Called directly with row 0 and index "liste", with the removal offer switched off.
    starter.playerstarten(konfig.MP3PLAYER, "", pfad("weg1.mp3"), "liste", 0);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{meldung});

    // Not from the result list (no row): no offer; the volume is the last part of a path-like name.
    dialogs.clear();
    konfig.ausMP3Indexloeschenfrage = true;
    // The volume is the part after the last backslash of the index name.
    starter.playerstarten(konfig.MP3PLAYER, "", pfad("weg1.mp3"), "D:\\Index\\CD 12", -1);
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "Datei 'D:\\Index\\CD 12' nicht gefunden!\n\r\n\rBitte Datenträger 'CD 12' einlegen !"});
    EXPECT_TRUE(aufrufe.empty());
}

TEST_F(Player, SecureWebLinkIsAPathThatIsMissing) {
    // https is not a web link here (see DateibereitstellenTable), so it is checked as a path, is
    // missing, and gets the medium dialog.
    index({{"W", "https://host/lied.mp3", zinf_leer()}});
    dialogs.answer(Answer::No);
    starter.Abspielen(zeile_von("W"));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Datei 'liste' nicht gefunden!\n\r\n\rBitte Datenträger 'liste' einlegen !",
                                        text_entfernen_frage}));
    EXPECT_TRUE(aufrufe.empty());
}

TEST_F(Player, WebIndexEntryDownloadsOrPlaysTheLocalCopy) {
    index({{"W", "http://host/musik/lied 1.mp3", zinf_leer()}});
    // With no local copy the encoded link opens in the browser and no play is counted.
    starter.Abspielen(zeile_von("W"));
    EXPECT_EQ(aufrufe, (std::vector<Aufruf>{{"", {"http://host/musik/lied%201.mp3"}}}));
    EXPECT_EQ(subfeld(0, 16), ""); // nothing played yet
    aufrufe.clear();
    fs::create_directories(ordner_ / "download");
    const std::string lokal = datei("download/lied 1.mp3");
    // Now the download folder holds the name, so the copy plays and the index row's count goes to
    // "1".
    starter.Abspielen(zeile_von("W"));
    EXPECT_EQ(aufrufe, (std::vector<Aufruf>{{konfig.MP3PLAYER, {lokal}}}));
    EXPECT_EQ(subfeld(0, 16), "1");
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, MisconfiguredPlayers) {
    const std::string da = datei("da.mp3");
    index({{"A", da, zinf_leer()}});
    konfig.MP3PLAYER = pfad("gibtsnicht/player");
    // A missing player shows text_player_fehlt and starts nothing.
    starter.Abspielen(0);
    // Empty, blank and missing pre-listen players each give text_preplayer_fehlt.
    for (const char *pre : {"", "   ", "/gibtsnicht/vlc"}) {
        konfig.MP3PLAYERPRE = pre;
        starter.vorhoeren_zeile();
    }
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{text_player_fehlt, text_preplayer_fehlt, text_preplayer_fehlt,
                                                         text_preplayer_fehlt}));
    EXPECT_TRUE(aufrufe.empty());
    dialogs.clear();
    konfig.MP3PLAYERPRE = datei("pre");
    // With an existing pre-listen player the row's file is passed alone, without the add
    // parameter.
    starter.vorhoeren_zeile();
    EXPECT_EQ(aufrufe, (std::vector<Aufruf>{{konfig.MP3PLAYERPRE, {da}}}));
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, NoSearchResult) {
    index({});
    // An empty list makes each of the five commands show text_keine_suche; Abspielen(-1) ends
    // without a sixth message.
    starter.Abspielen(0);
    starter.zu_playlist();
    starter.mit_addparameter();
    starter.alle_zu_playlist(true);
    starter.vorhoeren_zeile();
    starter.Abspielen(-1); // ends silently
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(5, text_keine_suche));
    EXPECT_TRUE(aufrufe.empty());
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(Player, ThreePlaysCountThree) {
    // Three starting states for subfield 16: empty fields, no subfields at all, and a count that
    // is no number.
    std::string unsinn = zinf_leer();
    kk::db::setsubfield(unsinn, 16, "viel");
    index({{"A", datei("a.mp3"), zinf_leer()}, {"B", datei("b.mp3"), ""}, {"C", datei("c.mp3"), unsinn}});
    int sekunde = 0;
    // Fixed clock; only the seconds move, so the last play time shows the third play at i = 2,
    // second 20.
    kk::platform::set_clock_for_tests([&] { return kk::platform::LocalDateTime{2026, 12, 16, 11, 0, sekunde}; });
    for (const char *name : {"A", "B", "C"}) {
        for (int i = 0; i < 3; ++i) {
            sekunde = i * 10;
            starter.Abspielen(zeile_von(name));
        }
    }
    for (std::int64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(subfeld(r, 16), "3") << r;
        EXPECT_EQ(subfeld(r, 15), "16.12.2026 11:00:20") << r;
        // Even the row that started with no subfields now has all 17.
        EXPECT_EQ(kk::db::split_subfields(db.getcell(3, r)).size(), 17u) << r;
    }
    // Written to the index file, not only in memory.
    db.db_done();
    ASSERT_TRUE(db.db_init(bestand.indexverzeichnis(), {"liste"}, 9));
    EXPECT_EQ(subfeld(0, 16), "3");
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, StatisticsWithoutRowReferenceFindTheRowByPath) {
    const std::string a = datei("a.mp3");
    index({{"A", a, zinf_leer()}, {"A2", a, zinf_leer()}});
    auto &u = starter.umgebung();
    // Returns the first row whose path matches exactly, case included, as text; no match gives "".
    EXPECT_EQ(indexzeilesuchen(db, a), "0");
    EXPECT_EQ(indexzeilesuchen(db, pfad("A.MP3")), "");
    // An empty row reference finds row 0 by path; reference "1" counts row 1; "7" is out of range
    // and "x1" is no number, so both do nothing.
    logstatistik(u, "A", a, "");
    logstatistik(u, "A", pfad("A.mp3"), ""); // no exact match: nothing
    logstatistik(u, "A", a, "1");
    logstatistik(u, "A", a, "7");  // out of range: nothing
    logstatistik(u, "A", a, "x1"); // no number: nothing
    EXPECT_EQ(subfeld(0, 16), "1");
    EXPECT_EQ(subfeld(1, 16), "1");
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, PlayLogHeaderAndLines) {
    konfig.Log = true;
    const std::string a = datei("Ärger ü.mp3");
    index({{"Ärger € ü", a, zinf_leer()}});
    kk::platform::set_clock_for_tests([] { return kk::platform::LocalDateTime{2026, 12, 16, 9, 5, 7}; });
    starter.Abspielen(0);
    starter.Abspielen(0);
    // Ä, € and ü become 0xC4, 0x80 and 0xFC; each play appends the time, the display text and the
    // path in parentheses, ended by "\r\n".
    const std::string zeile = "16.12.2026 09:05:07> \xC4rger \x80 \xFC (" + pfad("\xC4rger \xFC.mp3") + ")\r\n";
    // The path itself is UTF-8 on disk; in the log it is written in the 8-bit code page like everything else.
    EXPECT_EQ(lesen(ordner_ / "Klangkiste.log"), "\r\nLogdatei - Klangkiste Ver. 1.2.3\r\n\r\n" + zeile + zeile);
    EXPECT_TRUE(dialogs.entries().empty());

    // A log that cannot be written: the warning, and the play goes on.
    konfig.Logdatei = pfad("fehlt/ordner/Klangkiste.log");
    aufrufe.clear();
    starter.Abspielen(0);
    ASSERT_EQ(dialogs.texts().size(), 1u);
    EXPECT_EQ(dialogs.texts()[0].rfind(std::string(text_statistik_fehler) + " ", 0), 0u) << dialogs.texts()[0];
    EXPECT_NE(dialogs.texts()[0].find("Klangkiste.log"), std::string::npos);
    EXPECT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(subfeld(0, 16), "3");
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(Player, BatchAddInListOrder) {
    index({{"A", datei("a.mp3"), zinf_leer()}, {"B", datei("b.mp3"), zinf_leer()}, {"C", datei("c.mp3"), zinf_leer()}});
    // C is selected before A and B not at all; the adds must still follow list order.
    liste.gridselect(zeile_von("C"), zeile_von("C"), false);
    liste.gridselect(zeile_von("A"), zeile_von("A"), false);
    konfig.wartezeit_add = 250;

    starter.alle_zu_playlist(false);
    std::vector<Aufruf> erwartet;
    for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r) {
        const std::string n = kk::search::anzeigetext(liste.grid().getcell(0, r));
        if (n != "B")
            erwartet.push_back({konfig.MP3PLAYER, {"-e", pfad(kk::platform::ascii_lower(n) + ".mp3")}});
    }
    EXPECT_EQ(aufrufe, erwartet);
    // One pause of wartezeit_add per added file, two files here.
    EXPECT_EQ(pausen, (std::vector<int>{250, 250}));
    EXPECT_EQ(anzeige.calls, (std::vector<std::string>{"busy on", "busy off"}));
    EXPECT_GE(anzeige.busy_steps, 3);

    aufrufe.clear();
    // true adds every listed row; adding counts as a play in the statistics, so A reaches 2 and B
    // 1.
    starter.alle_zu_playlist(true);
    EXPECT_EQ(aufrufe.size(), 3u);
    EXPECT_EQ(subfeld(0, 16), "2");
    EXPECT_EQ(subfeld(1, 16), "1");

    // Into the visible playlist window: no player, no pause; the row texts go along.
    aufrufe.clear();
    pausen.clear();
    std::vector<std::vector<std::string>> playlist;
    // With the playlist window visible, each file goes there with its row texts; no player starts
    // and nothing pauses.
    starter.playlist_sichtbar = [] { return true; };
    starter.playlist_addfile = [&](const std::string &d, const std::string &i1, const std::string &i2) {
        playlist.push_back({d, i1, i2});
    };
    starter.alle_zu_playlist(false);
    ASSERT_EQ(playlist.size(), 2u);
    EXPECT_EQ(playlist[0][0], erwartet[0].argumente[1]);
    // The second text is column 0 of the row whose path was added first.
    EXPECT_EQ(playlist[0][1], liste.grid().getcell(0, zeile_von(playlist[0][0] == pfad("a.mp3") ? "A" : "C")));
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_TRUE(pausen.empty());
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(Player, BatchAddStopsAtAnErrorAndHidesThePanel) {
    index({{"A", datei("a.mp3"), zinf_leer()}, {"B", datei("b.mp3"), zinf_leer()}});
    int n = 0;
    starter.playlist_sichtbar = [] { return true; };
    starter.playlist_addfile = [&](const std::string &, const std::string &, const std::string &) {
        // The first add throws, which ends the batch; B is never tried.
        if (++n == 1)
            throw std::runtime_error("Platte voll");
    };
    starter.alle_zu_playlist(true);
    EXPECT_EQ(n, 1);
    // The message joins a fixed text, "\n\r" and the exception's text; busy still ends.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Fehler beim Hinzufügen zur Playliste!\n\rPlatte voll"});
    EXPECT_EQ(anzeige.calls, (std::vector<std::string>{"busy on", "busy off"}));
}

TEST_F(Player, BatchAddGoesOnWithTheChosenRowsAfterARemoval) {
    index({{"A", pfad("weg.mp3"), zinf_leer()},
           {"B", datei("b.mp3"), zinf_leer()},
           {"C", pfad("weg2.mp3"), zinf_leer()},
           {"D", datei("d.mp3"), zinf_leer()}});
    // All four rows are selected, missing A first.
    liste.gridselect(0, liste.grid().rowcount() - 1, false);
    ASSERT_EQ(kk::search::anzeigetext(liste.grid().getcell(0, 0)), "A");
    dialogs.answer(Answer::Yes);
    starter.alle_zu_playlist(false);
    // The removal of A re-ran the search: C is still missing, but its old row number no longer names it in the
    // list, so there is no second offer.
    const std::string meldung = "Datei 'liste' nicht gefunden!\n\r\n\rBitte Datenträger 'liste' einlegen !";
    // The removal re-ran the search, so C is reported missing once more, now without a removal
    // offer.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{meldung, text_entfernen_frage, meldung}));
    EXPECT_EQ(aufrufe, (std::vector<Aufruf>{{konfig.MP3PLAYER, {"-e", pfad("b.mp3")}},
                                            {konfig.MP3PLAYER, {"-e", pfad("d.mp3")}}}));
    EXPECT_EQ(im_index(), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(anzeige.count("repeat search"), 1);
    EXPECT_EQ(liste.trefferzahl(), 3);
    for (std::int64_t r = 1; r < 4; ++r)
        EXPECT_EQ(subfeld(r, 16), "1") << db.getcell(0, r);
}
