#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_app.h"
#include "cli_test_util.h"
#include "platform/files.h"

using namespace kk::cli;
namespace fs = std::filesystem;

namespace {

using kk::cli::testhilfe::CliRun;

CliRun run(const std::vector<std::string> &args) { return kk::cli::testhilfe::run_in_process(args); }

} // namespace

TEST(Cli, VersionPrintsTheLongVersion) {
    CliRun r = run({"--version"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, "1.00.00.01\n");
}

TEST(Cli, WrongUsageExitsWithTwo) {
    EXPECT_EQ(run({}).status, kUsage);
    EXPECT_EQ(run({"--data"}).status, kUsage);
    EXPECT_EQ(run({"--bogus"}).status, kUsage);
    CliRun r = run({"no-such-command"});
    EXPECT_EQ(r.status, kUsage);
    EXPECT_NE(r.err.find("Unbekannter Befehl: no-such-command"), std::string::npos);
}

TEST(Cli, MessagesAreOneLineWithTheirKind) {
    std::ostringstream err;
    CliDialogs d(err, false);
    d.warning("Erste Zeile\n\rzweite Zeile");
    EXPECT_FALSE(d.question("Wirklich?"));
    d.information("fertig");
    d.error("kaputt");
    EXPECT_EQ(err.str(), "Warnung: Erste Zeile | zweite Zeile\nFrage: Wirklich?\nInformation: fertig\nFehler: kaputt\n");
    std::ostringstream err2;
    CliDialogs yes(err2, true);
    EXPECT_TRUE(yes.question("Wirklich?"));
    EXPECT_TRUE(yes.confirm("OK?"));
}

TEST(Cli, DataFolderIsCreatedWhenMissing) {
    fs::path dir = fs::path(testing::TempDir()) / ("kk_cli_data_" + std::to_string(::getpid())) / "sub";
    fs::remove_all(dir.parent_path());
    commands()["test-echo-data"] = {"test-echo-data", [](Context &ctx, const std::vector<std::string> &) {
                                        ctx.out << ctx.data_folder << '\n';
                                        return kOk;
                                    }};
    CliRun r = run({"--data", dir.string(), "test-echo-data"});
    commands().erase("test-echo-data");
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, dir.string() + "\n");
    EXPECT_TRUE(fs::is_directory(dir / "index"));
    EXPECT_TRUE(fs::is_directory(dir / "UserPlaylists"));
    EXPECT_TRUE(fs::is_directory(dir / "download"));
    fs::remove_all(dir.parent_path());
}
