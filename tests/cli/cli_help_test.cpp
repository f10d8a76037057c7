// The command line explains itself: the help of every command, what each search letter and sort number means, "--"
// ending the options, and which index a search without --index or --all uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../common/subfelder.h"
#include "cli_app.h"
#include "cli_progress.h"
#include "cli_test_util.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "search/ergebnisliste.h"
#include "ui/recording_dialogs.h"

using namespace kk::cli;
namespace fs = std::filesystem;
using kk::cli::testhilfe::CliRun;
using kk::cli::testhilfe::run_in_process;

namespace {

struct CliHelpTest : ::testing::Test {
    CliHelpTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id plus test name keep parallel runs and separate tests apart; remove_all clears
        // leftovers from an aborted run before the folders are made.
        root = fs::path(::testing::TempDir()) / ("kk_cli_help_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "data/index");
        // Any dialog the recorder reports as unexpected becomes a test failure instead of passing
        // silently.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
    }
    ~CliHelpTest() override { fs::remove_all(root); }
    // ASSERT_* in this void helper only returns from the helper; the calling test goes on and
    // fails later on its own checks.
    void index_schreiben(const std::string &name, const std::string &anzeigename, const std::string &pfad) {
        kk::db::TDbDynGrid w("Schreiber", dialogs);
        const std::string ordner = (root / "data/index/").string();
        ASSERT_TRUE(w.db_createfile(ordner + name + ".db", 4, kk::indexing::index_spalteneinstellungen(),
                                    kk::indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(ordner, {name}, 9));
        // One row: display name, path, an empty third field and the subfields, where field 2 (the
        // playing time, as "info" numbers it) is "01:00", which reappears in the expected search
        // lines.
        ASSERT_GE(w.db_addrow({anzeigename, pfad, "", kk::testing_common::zinf({{2, "01:00"}})}), 0);
        w.db_done();
    }
    void aktuell(const std::string &name) {
        // Writes the desktop program's settings file with CRLF line endings; its AKTUELL key is
        // the remembered index a search falls back to.
        kk::platform::write_file((root / "data/Klangkiste.INI").string(), "[KONFIG]\r\nAKTUELL=" + name + "\r\n");
    }
    // Every run uses root/data as its data folder, so the indexes written above are the only ones
    // it sees.
    CliRun run(std::vector<std::string> args) { return run_in_process(std::move(args), (root / "data").string()); }
    fs::path root;
    kk::ui::RecordingDialogs dialogs;
};

} // namespace

TEST(CliHelp, HelpCommandAndOptionPrintTheSameAndTouchNothing) {
    // This folder is removed and never created, so its absence at the end proves that help touches
    // no data folder.
    const fs::path leer = fs::path(testing::TempDir()) / ("kk_cli_help_leer_" + std::to_string(::getpid()));
    fs::remove_all(leer);
    for (const auto &[name, cmd] : commands()) {
        SCOPED_TRACE(name);
        const CliRun ueber_help = run_in_process({"help", name}, leer.string());
        // "--help" counts wherever it stands among the options, also after a subcommand or another option.
        const CliRun ueber_option = run_in_process({name, "x", "--help"}, leer.string());
        EXPECT_EQ(ueber_help.status, kOk);
        EXPECT_EQ(ueber_option.status, kOk);
        EXPECT_EQ(ueber_help.out, ueber_option.out);
        EXPECT_EQ(ueber_help.err, "");
        EXPECT_TRUE(
            ueber_help.out.starts_with("Aufruf: klangkiste-cli [--data VERZEICHNIS] [--yes] " + cmd.usage + "\n\n"))
            << ueber_help.out;
        EXPECT_FALSE(cmd.hilfe.empty());
    }
    // Help needs no data folder: none is made.
    EXPECT_FALSE(fs::exists(leer));

    // No data folder is given here, so the default one is used; the unknown name must fail before
    // any command runs.
    const CliRun falsch = run_in_process({"help", "frobnicate"});
    EXPECT_EQ(falsch.status, kUsage);
    EXPECT_TRUE(falsch.err.starts_with("Fehler: Unbekannter Befehl: frobnicate\nAufruf: ")) << falsch.err;
    // Help takes exactly one command name; a second one is a usage error.
    EXPECT_EQ(run_in_process({"help", "info", "tags"}).status, kUsage);
    EXPECT_EQ(run_in_process({"help"}).out, run_in_process({"--help"}).out);
}

TEST(CliHelp, EverySearchLetterAndSortNumberIsExplained) {
    const std::string hilfe = run_in_process({"--help"}).out;
    // The texts include the exact column spacing of the help, so realigning the help output breaks
    // these checks.
    for (const char *erklaert : {"--mode B       Suchverfahren: g genau", "u und", "o oder", "n ähnlich", "--source B",
                                 "t Titel/Artist", "a Album", "g Genre", "l alle", "w weitere Kriterien",
                                 "--media B      welche Dateien: a Audio, v Video, l alle",
                                 "130 mit Strg+C abgebrochen", "--                  beendet die Optionen"})
        EXPECT_NE(hilfe.find(erklaert), std::string::npos) << erklaert;
    // Each sort number from 1 to sortierarten must appear as "n name" both in the general help and
    // in the help of "search".
    for (int n = 1; n <= kk::search::sortierarten; ++n) {
        const std::string eintrag = std::to_string(n) + " " + kk::search::sortiername(n);
        EXPECT_NE(hilfe.find(eintrag), std::string::npos) << eintrag;
        EXPECT_NE(run_in_process({"help", "search"}).out.find(eintrag), std::string::npos) << eintrag;
    }
    // Every command appears in the overview.
    for (const auto &[name, cmd] : commands())
        EXPECT_NE(hilfe.find("  " + cmd.usage + "\n"), std::string::npos) << name;
}

// After "--" an argument is an operand even when it looks like an option, "--help" included.
TEST_F(CliHelpTest, DoubleDashEndsTheOptionsEverywhere) {
    index_schreiben("Minus", "--all --json", "/m/strich.mp3");
    // After "--", "--all" and "--json" are the search text. The row's display name contains that
    // text, and the plain tab-separated output shows that --json was not applied.
    CliRun r = run({"search", "--index", "Minus", "--", "--all", "--json"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "--all --json\t/m/strich.mp3\tminus\tMP3 | 01:00 | unbew. | - -\n");
    // With one index present, no --index is needed; "--help" is searched for, finds nothing and
    // prints no help.
    r = run({"search", "--", "--help"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "");
    // The index notice goes to stderr, keeping stdout for hits only.
    EXPECT_EQ(r.err, "Information: Suche im Index \"Minus\"\n");

    const std::string datei = (root / "--json").string();
    struct Fall {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Fall faelle[] = {
        {{"info", "--", "--json"}, kFailed, "Fehler: --json Datei wurde nicht gefunden\n"},
        {{"tags", "--", "--json"}, kFailed, ""},
        {{"index", "delete", "--", "--x"}, kFailed, "Warnung: Index \"--x\" existiert nicht\n"},
        {{"index", "create", "--", "--name"}, kUsage, ""},
        {{"--", "index", "list"}, kOk, ""},
        {{"playlist", "add", "--", "--fehlt.mp3"}, kFailed, ""},
        {{"playlist", "show", "--"}, kOk, ""},
        {{"index", "list", "--"}, kOk, ""},
        {{"playlist", "export", "--", "--out"}, kUsage, ""},
        // The first operand of mark is the list, even after "--".
        {{"mark", "--index", "Minus", "--", "--liste.txt", "a"}, kFailed, ""},
    };
    // An empty err in a case means only the status is checked for that case.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.args[0] + " " + f.args[1]);
        r = run(f.args);
        EXPECT_EQ(r.status, f.status) << r.err;
        if (!f.err.empty())
            EXPECT_EQ(r.err, f.err);
        // None of the cases may report an unknown option: every dash word after "--" has to count
        // as an operand.
        EXPECT_EQ(r.err.find("Unbekannte Option"), std::string::npos) << r.err;
    }
    // "--name" was taken as the index name, so the folder operand is what is missing.
    EXPECT_TRUE(run({"index", "create", "--", "--name"}).err.starts_with("Fehler: index create: VERZEICHNIS fehlt"));
    EXPECT_NE(run({"playlist", "add", "--", "--fehlt.mp3"}).err.find("--fehlt.mp3"), std::string::npos);
    // Taken as the list, "--liste.txt" leaves no search text.
    EXPECT_TRUE(run({"mark", "--", "--liste.txt"}).err.starts_with("Fehler: mark: SUCHTEXT fehlt\n"));
}

TEST_F(CliHelpTest, SearchWithoutIndexUsesTheRememberedThenTheOnlyOne) {
    index_schreiben("Rock", "Band - Lied", "/m/rock/lied.mp3");
    // The only index, named.
    CliRun r = run({"search", "lied"});
    EXPECT_EQ(r.status, kOk) << r.err;
    // Even the implicit choice is announced on stderr, naming the index used.
    EXPECT_EQ(r.err, "Information: Suche im Index \"Rock\"\n");
    EXPECT_EQ(r.out, "Band - Lied\t/m/rock/lied.mp3\trock\tMP3 | 01:00 | unbew. | - -\n");

    // Several and none remembered: no guess (the alphabetically first would be "Jazz").
    index_schreiben("Jazz", "Band - Lied", "/m/jazz/lied.mp3");
    // The INI file was never written, so two indexes without a remembered one is a usage error.
    r = run({"search", "lied"});
    EXPECT_EQ(r.status, kUsage);
    EXPECT_TRUE(r.err.starts_with("Fehler: search: Es gibt mehrere Indexe und keiner ist gewählt: --index NAME "
                                  "oder --all angeben\nAufruf: "))
        << r.err;
    EXPECT_EQ(r.out, "");

    // The one the desktop program remembers, in any letter case; a remembered index that is gone counts as none.
    aktuell("ROCK");
    // "ROCK" finds the index "Rock": the remembered name is matched regardless of letter case.
    r = run({"search", "lied"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "Information: Suche im Index \"Rock\"\n");
    EXPECT_EQ(r.out, "Band - Lied\t/m/rock/lied.mp3\trock\tMP3 | 01:00 | unbew. | - -\n");
    aktuell("Pop");
    // "Pop" names no existing index, so the case falls back to the ambiguous one and fails again.
    EXPECT_EQ(run({"search", "lied"}).status, kUsage);

    // --index and --all say it themselves: no line.
    r = run({"search", "--all", "lied"});
    EXPECT_EQ(r.err, "");
    // Both rows have equal length ("rock"/"jazz" and "/m/rock/"/"/m/jazz/" have the same number of
    // characters), so two hits give exactly twice the length of one line.
    EXPECT_EQ(r.out.size(),
              2 * std::string("Band - Lied\t/m/rock/lied.mp3\trock\tMP3 | 01:00 | unbew. | - -\n").size());
}

TEST(CliProgress, LineFitsTheTerminalAndCutsTheFolderAtItsFront) {
    // The fourth value acts as elapsed seconds: 250 files in 10 s gives 25 Dateien/s, and the
    // remaining 750 at 25/s gives Rest 00:00:30.
    Fortschrittsstand s{"Einlesen", 250, 1000, 10, "/musik/Künstler/Ein sehr langes Album/"};
    const std::string breit = fortschrittszeile(s, 200);
    EXPECT_EQ(breit, "Einlesen 250/1000  25 Dateien/s  Rest 00:00:30  /musik/Künstler/Ein sehr langes Album/");
    // Narrower terminals: the folder loses its front, then the line its end; the last column stays free.
    EXPECT_EQ(fortschrittszeile(s, 70), "Einlesen 250/1000  25 Dateien/s  Rest 00:00:30  …n sehr langes Album/");
    // spalten counts display columns; the "…" takes one, so the width of 70 leaves 69.
    EXPECT_EQ(spalten(fortschrittszeile(s, 70)), 69u);
    // At 20 columns the folder is dropped and the line is cut to 19 columns, trailing spaces
    // included.
    EXPECT_EQ(fortschrittszeile(s, 20), "Einlesen 250/1000  ");
    EXPECT_EQ(fortschrittszeile(s, 1), "");
    EXPECT_EQ(fortschrittszeile(s, 0), "");
    // Before the first file and while the walk counts.
    EXPECT_EQ(fortschrittszeile({"Einlesen", 0, 1000, 0, ""}, 80), "Einlesen 0/1000  -- Dateien/s  Rest --:--:--");
    // A total of 0 means the folder walk is still counting: only the count and the folder are
    // shown, with no rate and no rest.
    EXPECT_EQ(fortschrittszeile({"Lese Verzeichnisse", 42, 0, 1, "/m/"}, 80), "Lese Verzeichnisse 42 Dateien  /m/");
    // 5 files in 2 s gives 2,5 (decimal comma) Dateien/s; the 5 left at that rate take 00:00:02.
    EXPECT_EQ(fortschrittszeile({"Einlesen", 5, 10, 2, ""}, 80), "Einlesen 5/10  2,5 Dateien/s  Rest 00:00:02");
}
