/*
 * Exercises the command-line search and export commands end to end, running them in-process
 * against a temporary data directory. For each test, the fixture creates a fresh directory and
 * writes two small indexes, Rock and Jazz, through TDbDynGrid. Tests may add more indexes or INI
 * files before calling run. Each run returns a status, stdout and stderr, which the tests compare
 * as exact text. A dialog that the recorder does not expect while writing becomes a test failure
 * rather than a block.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "../common/subfelder.h"
#include "cli_app.h"
#include "cli_test_util.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk::cli;
namespace fs = std::filesystem;

namespace {

using kk::cli::testhilfe::CliRun;

using kk::testing_common::zinf;

struct CliSearchTest : ::testing::Test {
    CliSearchTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id plus the test name keeps concurrent test processes and separate tests in
        // distinct directories, and remove_all clears anything left by an earlier aborted run.
        root = fs::path(::testing::TempDir()) / ("kk_cli_search_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "data/index");
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
        // zinf maps field numbers to values: field n appears at position n-1 of the JSON zinf
        // array, so "Party" in field 10 lands at index 9. Only the Rock rows carry years, and the
        // quoted Live clip is the one non-audio row.
        schreiben("Rock",
                  {{"The Beatles - Help", "D:\\Musik\\Beatles\\help.mp3",
                    zinf({{1, "Help!"}, {2, "02:19"}, {9, "4"}, {10, "Party"}, {14, "1965"}})},
                   {"Rolling Stones - Angie", "/m/Stones/angie.mp3", zinf({{2, "04:31"}, {9, "2"}, {14, "1973"}})},
                   {"Beatles \"Live\" - Clip", "/m/v/clip.avi", zinf({{2, "03:00"}})}});
        schreiben("Jazz", {{"Miles Davis - So What", "/m/jazz/so what.flac", zinf({{2, "09:22"}, {9, "5"}})}});
    }
    ~CliSearchTest() override { fs::remove_all(root); }
    void schreiben(const std::string &name, const std::vector<kk::db::dbrowdata> &zeilen) {
        kk::db::TDbDynGrid w("Schreiber", dialogs);
        const std::string ordner = (root / "data/index/").string();
        ASSERT_TRUE(w.db_createfile(ordner + name + ".db", 4, kk::indexing::index_spalteneinstellungen(),
                                    kk::indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(ordner, {name}, 9));
        for (auto z : zeilen) {
            // Each row here is given as name, path and info, and an empty entry is inserted at
            // position 2 before the row is stored, so the info moves to the fourth slot.
            z.insert(z.begin() + 2, "");
            ASSERT_GE(w.db_addrow(z), 0);
        }
        w.db_done();
    }
    CliRun run(std::vector<std::string> args) {
        // The CLI gets only the data directory and finds the indexes under its index subfolder.
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "data").string());
    }
    fs::path root;
    kk::ui::RecordingDialogs dialogs;
};

} // namespace

TEST_F(CliSearchTest, HitsAsLinesWithTheConfiguredInformation) {
    CliRun r = run({"search", "--index", "rock", "beatles"});
    EXPECT_EQ(r.status, kOk) << r.err;
    // Each hit is one tab-separated line: name, path, lowercased index name, then the info as
    // type, time, a star per rating point and field 10, or "- -" when that field is empty.
    EXPECT_EQ(r.out, "The Beatles - Help\tD:\\Musik\\Beatles\\help.mp3\trock\tMP3 | 02:19 | * * * *  | Party\n");
    EXPECT_EQ(r.err, "");
    r = run({"search", "--index", "Rock", "--media", "l", "--mode", "u", "beatles", "\"live\""});
    EXPECT_EQ(r.out, "Beatles \"Live\" - Clip\t/m/v/clip.avi\trock\tAVI | 03:00 | unbew. | - -\n");
    // In mode o one matching word suffices, so three rows from both indexes match. The result
    // order 09:22, 04:31, 02:19 is descending play time.
    r = run({"search", "--all", "--mode", "o", "--sort", "3", "--desc", "beatles angie davis"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, "Miles Davis - So What\t/m/jazz/so what.flac\tjazz\tFLAC | 09:22 | * * * * *  | - -\n"
                     "Rolling Stones - Angie\t/m/Stones/angie.mp3\trock\tMP3 | 04:31 | * *  | - -\n"
                     "The Beatles - Help\tD:\\Musik\\Beatles\\help.mp3\trock\tMP3 | 02:19 | * * * *  | Party\n");
    // A query with no hits still ends with kOk and prints nothing.
    r = run({"search", "--index", "Rock", "nichts"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, "");
}

// Control characters in names are escaped as `ls -b` does: one hit stays one line.
TEST_F(CliSearchTest, ControlCharactersInNamesAreEscaped) {
    // The name contains a newline, and the path contains a tab and a CR LF pair.
    schreiben("Seltsam", {{"Zeile\neins", "/m/tab\there\r\n.mp3", zinf({{2, "01:00"}})}});
    CliRun r = run({"search", "--index", "Seltsam", "zeile"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "Zeile\\neins\t/m/tab\\there\\r\\n.mp3\tseltsam\tMP3 | 01:00 | unbew. | - -\n");
}

TEST_F(CliSearchTest, JsonAndExtendedCriteria) {
    // The rating criterion keeps ratings of at least 4: Miles Davis with 5 and Help with 4. Angie,
    // rated 2, is dropped.
    CliRun r = run({"search", "--all", "--json", "--source", "w", "Wertung mind.: 4"});
    EXPECT_EQ(r.status, kOk) << r.err;
    // Indexes in the order of the index list; the index name as the engine's record information gives it.
    EXPECT_EQ(r.out,
              "[\n {\"name\": \"Miles Davis - So What\", \"path\": \"/m/jazz/so what.flac\", \"index\": \"jazz\", "
              "\"row\": 0, \"zinf\": [\"\", \"09:22\", \"\", \"\", \"\", \"\", \"\", \"\", \"5\", \"\", \"\", "
              "\"\", \"\", \"\", \"\", \"\", \"\"]},\n"
              " {\"name\": \"The Beatles - Help\", \"path\": \"D:\\\\Musik\\\\Beatles\\\\help.mp3\", "
              "\"index\": \"rock\", \"row\": 1, \"zinf\": [\"Help!\", \"02:19\", \"\", \"\", \"\", \"\", \"\", "
              "\"\", \"4\", \"Party\", \"\", \"\", \"\", \"1965\", \"\", \"\", \"\"]}\n]\n");
    // --input answers the year prompt. 197* matches Angie's 1973 but not Help's 1965.
    r = run({"search", "--index", "Rock", "--source", "w", "--input", "197*", "Jahr: <Eingabe>"});
    EXPECT_EQ(r.out, "Rolling Stones - Angie\t/m/Stones/angie.mp3\trock\tMP3 | 04:31 | * *  | - -\n");
    // Without --input the prompt is cancelled: no hits.
    r = run({"search", "--index", "Rock", "--source", "w", "Jahr: <Eingabe>"});
    EXPECT_EQ(r.out, "");
    // The prompt text is still written to stderr even though it goes unanswered.
    EXPECT_NE(r.err.find("Bitte 4-stelliges Jahr eingeben: (198* möglich)"), std::string::npos);
    r = run({"search", "--json", "--index", "Rock", "nichts"});
    EXPECT_EQ(r.out, "[]\n");
}

TEST_F(CliSearchTest, PathAdaptationOfTheIndexApplies) {
    // The static drive adaptation replaces the D: prefix with /media/neu and turns backslashes
    // into slashes in the printed path.
    kk::platform::write_file((root / "data/index/Rock.INI").string(),
                             "[INDEXANPASSUNG]\r\nanptyp=1\r\nstatisch_laufw=/media/neu\r\n");
    CliRun r = run({"search", "--index", "Rock", "help"});
    EXPECT_EQ(r.out, "The Beatles - Help\t/media/neu/Musik/Beatles/help.mp3\trock\tMP3 | 02:19 | * * * *  | Party\n");
}

TEST_F(CliSearchTest, WrongUseAndMissingIndexes) {
    // Usage errors are a missing query, an unknown mode, sort column 17 and --all combined with
    // --index.
    EXPECT_EQ(run({"search"}).status, kUsage);
    EXPECT_EQ(run({"search", "--mode", "x", "a"}).status, kUsage);
    EXPECT_EQ(run({"search", "--sort", "17", "a"}).status, kUsage);
    EXPECT_EQ(run({"search", "--all", "--index", "Rock", "a"}).status, kUsage);
    CliRun r = run({"search", "--index", "Pop", "a"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Index \"Pop\" existiert nicht\n");
    // With the index folder gone, the offer to scan drives is declined, so the search fails after
    // printing the question.
    fs::remove_all(root / "data/index");
    r = run({"search", "a"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Frage: Es ist zur Zeit kein Index geladen, | möchten Sie jetzt Ihre Datenträger nach "
                     "Mediendateien durchsuchen lassen?\n");
}

TEST_F(CliSearchTest, ExportLayouts) {
    const std::string ziel = (root / "liste.m3u").string();
    // --drive-to replaces the D: drive with the UNC prefix, and --slashes makes it forward
    // slashes. The other paths pass through unchanged, with Jazz listed first.
    CliRun r = run({"export", "--all", "--media", "l", "--format", "m3u", "--out", ziel, "--drive-to",
                    "\\\\Computername\\Pfad", "--slashes", "*"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "Information:       Fertig!\n");
    EXPECT_EQ(kk::platform::read_file(ziel).value_or(""),
              "#EXTM3U\r\n/m/jazz/so what.flac\r\n//Computername/Pfad/Musik/Beatles/help.mp3\r\n"
              "/m/Stones/angie.mp3\r\n/m/v/clip.avi\r\n");
    // An existing target is kept when the question is answered No.
    r = run({"export", "--all", "--format", "csv", "--out", ziel, "*"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Frage: Wollen Sie die vorhandene Datei überschreiben?\n");
    // --yes answers the overwrite question. --quote turns each double quote in a name into two
    // single quotes, and the leading numbers 1 and 3 leave a gap where Angie did not match.
    r = run({"--yes", "export", "--index", "Rock", "--media", "l", "--format", "csv", "--out", ziel, "--quote", "''",
             "beatles"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(kk::platform::read_file(ziel).value_or(""),
              "1|rock|D:\\Musik\\Beatles\\help.mp3|The Beatles - Help|MP3\xBF"
              "02:19\xBF* * * * \xBFParty\r\n"
              "3|rock|/m/v/clip.avi|Beatles ''Live'' - Clip|AVI\xBF"
              "03:00\xBFunbew.\xBF- -\r\n");
    const std::string text = (root / "liste.txt").string();
    r = run({"export", "--index", "Jazz", "--format", "text", "--out", text, "--file-list", "*"});
    EXPECT_EQ(r.status, kOk) << r.err;
    const std::string t = kk::platform::read_file(text).value_or("");
    // Only the start, the end and the date line are checked, because the version and date text
    // vary from run to run.
    EXPECT_TRUE(t.starts_with("\r\nListe - Klangkiste Ver. ")) << t;
    EXPECT_TRUE(t.ends_with("\r\n\r\n/m/jazz/so what.flac\r\n")) << t;
    EXPECT_NE(t.find("\r\nDatum: "), std::string::npos);
}
