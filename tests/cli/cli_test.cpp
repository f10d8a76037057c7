/*
 * Checks the command-line front end's top-level behaviour in-process: the version line, exit
 * status kUsage with one "Fehler" line plus the command's synopsis for every malformed call, the
 * one-line message format of CliDialogs, and the creation of a missing data folder. Each test
 * drives run_cli through run_in_process and compares the status and the captured stdout and stderr
 * strings. The synopses for tags, search and export are taken from the commands() registry itself,
 * so those cases follow its usage text, while the index and info synopses are spelled out. The
 * data-folder test adds a throwaway command to that shared registry and removes it right after its
 * single run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli_app.h"
#include "cli_test_util.h"
#include "platform/files.h"

using namespace kk::cli;
namespace fs = std::filesystem;

namespace {

using kk::cli::testhilfe::CliRun;

// Runs without a data folder, so no "--data" is put in front of the arguments.
CliRun run(const std::vector<std::string> &args) {
    return kk::cli::testhilfe::run_in_process(args);
}

} // namespace

TEST(Cli, VersionPrintsTheLongVersion) {
    CliRun r = run({"--version"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, "1.00.00.01\n");
}

// No arguments, --data without its value, an unknown global option and an unknown command all end
// with kUsage.
TEST(Cli, WrongUsageExitsWithTwo) {
    EXPECT_EQ(run({}).status, kUsage);
    EXPECT_EQ(run({"--data"}).status, kUsage);
    EXPECT_EQ(run({"--bogus"}).status, kUsage);
    CliRun r = run({"no-such-command"});
    EXPECT_EQ(r.status, kUsage);
    // The unknown command gets its "Fehler" line followed directly by the general "Aufruf: "
    // synopsis.
    EXPECT_TRUE(r.err.starts_with("Fehler: Unbekannter Befehl: no-such-command\nAufruf: ")) << r.err;
}

// Every usage error names what is wrong in one "Fehler" line and shows the command's synopsis.
TEST(Cli, UsageErrorsSayWhatIsWrong) {
    // A data folder per process id, handed to every case so that commands needing it do not fail
    // for another reason; it is removed at the end of the test.
    const fs::path dir = fs::path(testing::TempDir()) / ("kk_cli_usage_" + std::to_string(::getpid()));
    // Common prefix of every synopsis line; the expected stderr is the "Fehler" line, this prefix
    // and the case's synopsis, each ending in a newline.
    const std::string aufruf = "Aufruf: klangkiste-cli [--data VERZEICHNIS] [--yes] ";
    struct Fall {
        std::vector<std::string> args;
        std::string fehler, synopsis;
    };
    // The index and info synopses are written out here, while those for tags, search and export
    // are taken from commands(), so only the error text is fixed for them.
    const Fall faelle[] = {
        {{"index", "list", "extra"}, "index list: überzähliges Argument: extra", "index list"},
        {{"index", "delete"}, "index delete: NAME fehlt", "index delete NAME"},
        {{"index", "delete", "a", "b"}, "index delete: überzähliges Argument: b", "index delete NAME"},
        {{"index", "update"},
         "index update: NAME fehlt",
         "index update NAME [VERZ…] [--no-subdirs] [--audio-only|--video-only] [--no-cue] [--quiet]"},
        {{"index", "create", "X"},
         "index create: VERZEICHNIS fehlt",
         "index create NAME VERZ… [--no-subdirs] [--audio-only|--video-only] [--no-cue] [--quiet]"},
        {{"index", "create", "X", "d", "--bogus"},
         "index create: Unbekannte Option: --bogus",
         "index create NAME VERZ… [--no-subdirs] [--audio-only|--video-only] [--no-cue] [--quiet]"},
        {{"info"}, "info: DATEI fehlt", "info [--json] DATEI"},
        {{"info", "--json"}, "info: DATEI fehlt", "info [--json] DATEI"},
        {{"info", "a", "b"}, "info: überzähliges Argument: b", "info [--json] DATEI"},
        {{"tags"}, "tags: DATEI fehlt", commands()["tags"].usage},
        {{"tags", "--json"}, "tags: DATEI fehlt", commands()["tags"].usage},
        {{"tags", "--xml", "a"}, "tags: Unbekannte Option: --xml", commands()["tags"].usage},
        {{"tags", "a", "b"}, "tags: überzähliges Argument: b", commands()["tags"].usage},
        {{"tags", "--set", "Titel", "a"}, "tags: --set braucht FELD=WERT", commands()["tags"].usage},
        {{"tags", "--set", "Farbe=rot", "a"}, "tags: unbekanntes Feld: Farbe", commands()["tags"].usage},
        {{"tags", "--set-v1", "Composer=x", "a"}, "tags: unbekanntes ID3v1-Feld: Composer", commands()["tags"].usage},
        {{"tags", "--rating", "6", "a"}, "tags: --rating braucht 1 bis 5", commands()["tags"].usage},
        {{"tags", "--rating", "2", "--merge", "--overwrite", "a"},
         "tags: --merge und --overwrite schließen sich aus",
         commands()["tags"].usage},
        {{"tags", "--overwrite", "--set", "Title=x", "a"},
         "tags: --merge und --overwrite gelten für --rating und --groups",
         commands()["tags"].usage},
        {{"tags", "--remove-tag", "--set", "Title=x", "a"},
         "tags: --remove-tag steht allein",
         commands()["tags"].usage},
        {{"tags", "--cover-add", "b.png:99", "a"}, "tags: Covertyp ist 0 bis 20", commands()["tags"].usage},
        {{"search"}, "search: SUCHTEXT fehlt", commands()["search"].usage},
        {{"search", "--sort", "99", "x"}, "search: --sort: 1 bis 16", commands()["search"].usage},
        {{"export", "x"}, "export: --format und --out sind nötig", commands()["export"].usage},
        {{"export", "--format", "pls", "--out", "f", "x"},
         "export: --format: text, m3u, m3u8 oder csv",
         commands()["export"].usage},
    };
    // Every case must produce stderr only: status kUsage, the exact two lines and an empty stdout.
    for (const auto &f : faelle) {
        CliRun r = kk::cli::testhilfe::run_in_process(f.args, dir.string());
        EXPECT_EQ(r.status, kUsage) << f.fehler;
        EXPECT_EQ(r.err, "Fehler: " + f.fehler + "\n" + aufruf + f.synopsis + "\n");
        EXPECT_EQ(r.out, "");
    }
    // An empty data folder is no data folder.
    CliRun r = run({"--data", "", "index", "list"});
    EXPECT_EQ(r.status, kUsage);
    // An empty --data value is rejected before any command runs, so the synopsis is the general
    // "BEFEHL …" one.
    EXPECT_TRUE(r.err.starts_with("Fehler: --data braucht ein Verzeichnis\n" + aufruf + "BEFEHL …\n")) << r.err;
    fs::remove_all(dir);
}

TEST(Cli, MessagesAreOneLineWithTheirKind) {
    std::ostringstream err;
    // Messages go to the given stream; the second argument decides how questions are answered,
    // false here.
    CliDialogs d(err, false);
    // The newline and carriage return between the two lines become one " | ", so the warning stays
    // on a single line.
    d.warning("Erste Zeile\n\rzweite Zeile");
    // Without the yes flag a question is written out and answered no.
    EXPECT_FALSE(d.question("Wirklich?"));
    d.information("fertig");
    d.error("kaputt");
    EXPECT_EQ(err.str(),
              "Warnung: Erste Zeile | zweite Zeile\nFrage: Wirklich?\nInformation: fertig\nFehler: kaputt\n");
    std::ostringstream err2;
    // With the yes flag, question and confirm both answer true.
    CliDialogs yes(err2, true);
    EXPECT_TRUE(yes.question("Wirklich?"));
    EXPECT_TRUE(yes.confirm("OK?"));
}

TEST(Cli, DataFolderIsCreatedWhenMissing) {
    // The data folder lies one level below a folder that does not exist, so the creation has to
    // make the parents too.
    fs::path dir = fs::path(testing::TempDir()) / ("kk_cli_data_" + std::to_string(::getpid())) / "sub";
    fs::remove_all(dir.parent_path());
    // A temporary command added to the shared commands() registry prints the data folder the
    // context received.
    commands()["test-echo-data"] = {"test-echo-data", [](Context &ctx, const std::vector<std::string> &) {
                                        ctx.out << ctx.data_folder << '\n';
                                        return kOk;
                                    }};
    CliRun r = run({"--data", dir.string(), "test-echo-data"});
    // The command is erased right after the run, before any check, so a failing expectation cannot
    // leave it in the registry for other tests.
    commands().erase("test-echo-data");
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, dir.string() + "\n");
    // Besides the folder itself, the subfolders index, UserPlaylists and download are created.
    EXPECT_TRUE(fs::is_directory(dir / "index"));
    EXPECT_TRUE(fs::is_directory(dir / "UserPlaylists"));
    EXPECT_TRUE(fs::is_directory(dir / "download"));
    fs::remove_all(dir.parent_path());
}
