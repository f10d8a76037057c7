// "copy": the hits of a search copied or moved into a folder, the index following moved files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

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

// Splits the output into lines and sorts them, so a check does not depend on the order the hits
// are printed in.
std::vector<std::string> sortierte_zeilen(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string z; std::getline(in, z);)
        v.push_back(z);
    std::sort(v.begin(), v.end());
    return v;
}

struct CliCopyTest : ::testing::Test {
    CliCopyTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder per process id and test name, so parallel runs and test cases never share
        // files; remove_all clears remains of an earlier run.
        root = fs::path(::testing::TempDir()) / ("kk_cli_copy_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "data/index");
        fs::create_directories(root / "musik");
        fs::create_directories(root / "ziel");
        // Any dialog text the setup did not expect fails the test.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
        // Three files, two of them by "Band", one with a line break in its name.
        std::vector<kk::db::dbrowdata> zeilen = {{"Band - Eins", datei("eins.mp3"), "", ""},
                                                 {"Band - Zwei", datei("zwei\nZeilen.mp3"), "", ""},
                                                 {"Andere - Drei", datei("drei.mp3"), "", ""}};
        // Writes musik.db directly through the database layer before any CLI run, each row with
        // its title first and the file's path second.
        kk::db::TDbDynGrid w("Schreiber", dialogs);
        const std::string ordner = (root / "data/index/").string();
        EXPECT_TRUE(w.db_createfile(ordner + "musik.db", 4, kk::indexing::index_spalteneinstellungen(),
                                    kk::indexing::index_inhaltstyp, {}));
        EXPECT_TRUE(w.db_init(ordner, {"musik"}, 9));
        for (const auto &z : zeilen)
            EXPECT_GE(w.db_addrow(z), 0);
        w.db_done();
    }
    ~CliCopyTest() override {
        // The injected copy fault is cleared so it cannot carry over into the next test.
        kk::platform::set_copy_write_fault_for_tests({});
        fs::remove_all(root);
    }
    // Each file holds "Inhalt " + its name, so checks can tell a copy from an older target file by
    // its bytes.
    std::string datei(const std::string &name) {
        const std::string p = (root / "musik" / name).string();
        EXPECT_TRUE(kk::platform::write_file(p, "Inhalt " + name));
        return p;
    }
    CliRun run(std::vector<std::string> args) {
        // Runs the CLI inside this process, with root/data as its data folder.
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "data").string());
    }
    std::string musik(const std::string &f) const { return (root / "musik" / f).string(); }
    std::string ziel(const std::string &f) const { return (root / "ziel" / f).string(); }

    fs::path root;
    kk::ui::RecordingDialogs dialogs;
};

TEST_F(CliCopyTest, WrongUsage) {
    // A missing --to, a --to without a value and an unknown option all end in kUsage, and nothing
    // reaches the target folder.
    CliRun r = run({"copy", "Band"});
    EXPECT_EQ(r.status, kUsage);
    EXPECT_EQ(r.err, "Fehler: copy: --to ORDNER fehlt\n"
                     "Aufruf: klangkiste-cli [--data VERZEICHNIS] [--yes] copy [Suchoptionen wie search] [--move] "
                     "--to ORDNER SUCHTEXT\n");
    r = run({"copy", "--to"});
    EXPECT_EQ(r.status, kUsage);
    r = run({"copy", "--bogus", "--to", ziel(""), "Band"});
    EXPECT_EQ(r.status, kUsage);
    EXPECT_TRUE(r.err.starts_with("Fehler: copy: Unbekannte Option: --bogus\n")) << r.err;
    EXPECT_TRUE(fs::is_empty(root / "ziel"));
}

TEST_F(CliCopyTest, CopiesTheHitsAndNeverOverwrites) {
    // A file already in the target folder is kept: the copy fails with EEXIST, the other hit is
    // still copied, and the run as a whole counts as failed.
    ASSERT_TRUE(kk::platform::write_file(ziel("eins.mp3"), "alt"));
    CliRun r = run({"copy", "--to", (root / "ziel").string(), "Band"});
    EXPECT_EQ(r.status, kFailed);
    // stdout lists the source of each copied file, the line break in its name printed as the two
    // characters "\n" so each hit stays on one output line.
    EXPECT_EQ(r.out, musik("zwei\\nZeilen.mp3") + "\n");
    EXPECT_EQ(r.err, "Warnung: Fehler beim Kopieren der Datei:" + musik("eins.mp3") + " | " + ziel("eins.mp3") + ": " +
                         kk::platform::error_text(EEXIST) + "\n");
    EXPECT_EQ(kk::platform::read_file(ziel("eins.mp3")), "alt");
    // The copied file keeps the real line break in its name.
    EXPECT_EQ(kk::platform::read_file(ziel("zwei\nZeilen.mp3")), "Inhalt zwei\nZeilen.mp3");
    // "Drei" does not match "Band" and is not copied.
    EXPECT_FALSE(fs::exists(ziel("drei.mp3")));

    // A file copied into its own folder stays as it is, and that is no failure.
    r = run({"copy", "--to", (root / "musik").string(), "Drei"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, "");
    // The skip is only reported as information on stderr, and stdout stays empty.
    EXPECT_EQ(r.err, "Information: Datei befindet sich schon im Zielordner:" + musik("drei.mp3") + "\n");

    // Nothing found, a folder that is not there.
    r = run({"copy", "--to", (root / "ziel").string(), "Niemand"});
    EXPECT_EQ(r.status, kFailed);
    // Nothing found is a failure with the same message the GUI shows.
    EXPECT_EQ(r.err, "Information: Sie müssen zuerst über die Suchfunktion Mediendateien suchen!\n");
    r = run({"copy", "--to", (root / "gibtsnicht").string(), "Band"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Das angegebene Zielverzeichnis existiert nicht!\n");
}

TEST_F(CliCopyTest, MoveTakesTheIndexAlong) {
    // Moving both "Band" hits succeeds without any message.
    CliRun r = run({"copy", "--move", "--to", (root / "ziel").string(), "Band"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.err, "");
    // Sorted, because the order of moved files is not checked.
    EXPECT_EQ(sortierte_zeilen(r.out), (std::vector<std::string>{musik("eins.mp3"), musik("zwei\\nZeilen.mp3")}));
    EXPECT_FALSE(fs::exists(musik("eins.mp3")));
    EXPECT_TRUE(fs::exists(ziel("zwei\nZeilen.mp3")));

    // The index names the new places.
    r = run({"search", "--json", "Band"});
    EXPECT_EQ(r.status, kOk) << r.err;
    // The index now holds the target paths; in JSON the line break appears as the escape \n.
    EXPECT_NE(r.out.find("\"" + ziel("eins.mp3") + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"" + ziel("zwei\\nZeilen.mp3") + "\""), std::string::npos) << r.out;
    // The old path appears nowhere in the search output.
    EXPECT_EQ(r.out.find(musik("eins.mp3")), std::string::npos) << r.out;
}

TEST_F(CliCopyTest, AFailedWriteLeavesSourceIndexAndNoRemains) {
    // Every write of the copy reports zero bytes written and ENOSPC, as on a disk that is full
    // from the start.
    kk::platform::set_copy_write_fault_for_tests([](const std::string &, std::uint64_t, std::size_t &n) {
        n = 0;
        return ENOSPC;
    });
    // The disk is full at the first byte.
    CliRun r = run({"copy", "--to", (root / "ziel").string(), "Drei"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Warnung: Fehler beim Kopieren der Datei:" + musik("drei.mp3") + " | " + ziel("drei.mp3") + ": " +
                         kk::platform::error_text(ENOSPC) + "\n");
    // The partial target file is gone and the source keeps its content.
    EXPECT_TRUE(fs::is_empty(root / "ziel"));
    EXPECT_EQ(kk::platform::read_file(musik("drei.mp3")), "Inhalt drei.mp3");
}

} // namespace
