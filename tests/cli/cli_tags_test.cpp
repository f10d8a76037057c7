// "tags" with changes: every format's fields through the tag editor's logic, read back by mutagen; what a format
// cannot hold fails for that file alone and leaves it byte for byte; removing and renaming only with --yes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../common/mutagen.h"
#include "cli_app.h"
#include "cli_test_util.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using kk::cli::kFailed;
using kk::cli::kOk;
using kk::cli::testhilfe::CliRun;

namespace {

// Absolute path of a fixture: KK_TEST_DATA, then the fixture folder, then the file name, joined
// with '/'.
std::string daten(const std::string &ordner, const std::string &name) {
    return std::string(KK_TEST_DATA) + "/" + ordner + "/" + name;
}

// Whole file as one string, for byte-for-byte before/after comparisons; a missing or unreadable
// file gives "", so it would compare equal to an empty file.
std::string lesen(const fs::path &p) {
    return kk::platform::read_file(p.string()).value_or("");
}

// mutagen's view of a file, "KEY=value" lines; the ID3 dumper for MP3, the other for the rest.
kk::testing_common::MutagenWerte mutagen(const fs::path &datei) {
    // Only the extension decides: ".mp3" goes to the ID3 dump script under tags, every other
    // extension to the one under tags_formats.
    const bool mp3 = datei.extension() == ".mp3";
    return kk::testing_common::mutagen(
        mp3 ? daten("tags", "make_fixtures.py") : daten("tags_formats", "make_fixtures.py"), datei.string());
}

// Each test gets its own root under the gtest temp dir, named from the process id and the test
// name, so concurrent runs and separate tests never share files; m holds the copied media, d is
// the data folder handed to every CLI run.
struct CliTagsTest : ::testing::Test {
    CliTagsTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / ("kk_cli_tags_" + std::to_string(::getpid()) + info->name());
        // Clears whatever an earlier crashed run with the same pid and test name left behind, so
        // create_directories starts from nothing.
        fs::remove_all(root);
        fs::create_directories(root / "m");
    }
    ~CliTagsTest() override { fs::remove_all(root); }
    // Copies a fixture into m under a new name; copy_file with default options throws if the
    // target exists, so each new name can be used only once per test.
    fs::path kopie(const std::string &ordner, const std::string &name, const std::string &neu) {
        fs::copy_file(daten(ordner, name), root / "m" / neu);
        return root / "m" / neu;
    }
    // Every run goes through run_in_process with root/d, so "--data root/d" is put in front of the
    // given arguments.
    CliRun run(std::vector<std::string> args) {
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "d").string());
    }
    fs::path root;
};

// Each case runs "tags" with its options and the copy's path last, expects exactly one
// "gespeichert" line, then looks up every expected key in mutagen's dump. Field names match
// without regard to case (title, ARTIST, Comment), and an empty value as in "Comment=" removes the
// field, so its key is expected to be absent.
TEST_F(CliTagsTest, SetPerFormatReadBackByMutagen) {
    struct Fall {
        std::string ordner, datei;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> erwartet; // mutagen key, value
    };
    const std::vector<Fall> faelle = {
        {"tags",
         "v23_latin1.mp3",
         {"--set", "title=Neuer Titel", "--set", "ARTIST=Böse Onkelz", "--set", "Comment=", "--set-v1", "album=Kurz",
          "--rating", "5"},
         {{"Title", "Neuer Titel"},
          {"Artist", "Böse Onkelz"},
          {"POPM", "Windows Media Player 9 Series:255"},
          {"v1.Album", "Kurz"},
          {"comment", "<fehlt>"}}},
        {"tags",
         "plain.mp3",
         {"--set", "Title=Ωμέγα", "--groups", "Party/Auto", "--ansi"},
         {{"Title", "Ωμέγα"}, {"PRIV", ":484f4552464958a130a150617274792f4175746f"}}},
        {"tags_formats",
         "mutagen.flac",
         {"--set", "Title=Flac neu", "--set", "Year=2001"},
         {{"vc.TITLE", "Flac neu"}, {"vc.DATE", "2001"}}},
        {"tags_formats",
         "mutagen.wma",
         {"--set", "Title=Wma neu", "--rating", "3", "--overwrite"},
         {{"asf.Title", "0:Wma neu"}, {"asf.WM/SharedUserRating", "3:50"}}},
    };
    for (const Fall &f : faelle) {
        // The cases use four different fixtures, so the x_ names never collide and kopie never
        // meets an existing target.
        const fs::path p = kopie(f.ordner, f.datei, "x_" + f.datei);
        std::vector<std::string> args = {"tags"};
        args.insert(args.end(), f.args.begin(), f.args.end());
        args.push_back(p.string());
        CliRun r = run(args);
        EXPECT_EQ(r.status, kOk) << f.datei << r.err;
        EXPECT_EQ(r.out, p.string() + ": gespeichert\n");
        const auto w = mutagen(p);
        for (const auto &[k, v] : f.erwartet) {
            auto it = w.find(k);
            // A key mutagen did not print compares as "<fehlt>", so an absent field can be
            // expected just like a value.
            EXPECT_EQ(it == w.end() ? "<fehlt>" : it->second, v) << f.datei << " " << k;
        }
    }
}

TEST_F(CliTagsTest, OneFailingFileOfManyIsLeftAlone) {
    const fs::path mp3 = kopie("tags", "v23_latin1.mp3", "a.mp3");
    const fs::path ogg = kopie("tags_formats", "vorbis.ogg", "b.ogg");
    const fs::path flac = kopie("tags_formats", "mutagen.flac", "c.flac");
    // Both files are read before the run so that the checks below can prove the failed files were
    // not rewritten at all.
    const std::string ogg_vorher = lesen(ogg), flac_vorher = lesen(flac);
    // Anything on Ogg (read-only), a rating on FLAC (its tag has none): those two fail, the MP3 is written.
    CliRun r = run({"tags", "--set", "Rating=2", mp3.string(), ogg.string(), flac.string()});
    // One failing file makes the whole call kFailed, while the MP3 is still written and reported
    // on stdout; the two errors appear on stderr in argument order.
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.out, mp3.string() + ": gespeichert\n");
    EXPECT_EQ(r.err, "Fehler: " + ogg.string() + ": das Format kann diesen Tag nicht schreiben\nFehler: " +
                         flac.string() + ": das Format kann keine Bewertung und Gruppen speichern\n");
    EXPECT_EQ(lesen(ogg), ogg_vorher);
    EXPECT_EQ(lesen(flac), flac_vorher);
    // Rating 2 reads back as 64 in the POPM frame, next to 255 for rating 5 in the per-format
    // test.
    EXPECT_EQ(mutagen(mp3).find("POPM")->second, "Windows Media Player 9 Series:64");
    // A missing file among them.
    r = run({"tags", "--set", "Title=x", (root / "m" / "fehlt.mp3").string(), mp3.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.out, mp3.string() + ": gespeichert\n");
}

TEST_F(CliTagsTest, FormatsWithoutAWriterRefuseEveryChange) {
    const fs::path m4a = kopie("tags_formats", "mutagen.m4a", "a.m4a");
    const std::string vorher = lesen(m4a);
    const std::string bild = daten("albums", "blau.png");
    const std::vector<std::vector<std::string>> aenderungen = {
        {"--set", "Title=x"}, {"--set-v1", "Title=x"}, {"--rating", "3"},     {"--groups", "A/B"},
        {"--from-filename"},  {"--covers-clear"},      {"--cover-add", bild}, {"--remove-tag"}};
    // --yes goes in front of every change, so a refusal cannot come from a missing confirmation;
    // that is also why --remove-tag can be among them.
    for (const auto &aenderung : aenderungen) {
        SCOPED_TRACE(aenderung[0]);
        std::vector<std::string> args = {"--yes", "tags"};
        args.insert(args.end(), aenderung.begin(), aenderung.end());
        args.push_back(m4a.string());
        const CliRun r = run(args);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.err, "Fehler: " + m4a.string() + ": das Format kann diesen Tag nicht schreiben\n");
        EXPECT_EQ(lesen(m4a), vorher);
    }
    // Only a.m4a remains in m after all eight refusals, so none of them leaves a temporary or
    // backup file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "m"), fs::directory_iterator()), 1);
}

TEST_F(CliTagsTest, AFileWithFurtherNamesNeedsTheCallersChoice) {
    const fs::path a = kopie("tags", "v23_latin1.mp3", "a.mp3");
    const fs::path b = root / "m" / "b.mp3";
    // b becomes a second name for the same file, which gives a a link count of 2 and triggers the
    // hard-link check.
    fs::create_hard_link(a, b);
    const std::string vorher = lesen(a);
    CliRun r = run({"tags", "--set", "Title=Neu", a.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Fehler: " + a.string() +
                         ": hat weitere Namen (harte Verknüpfungen); --hardlinks=alle ändert die Datei unter allen "
                         "Namen, --hardlinks=trennen gibt diesem Namen eine eigene Kopie\n");
    EXPECT_EQ(lesen(a), vorher);

    // alle writes through the shared file, so b shows the new title and the two names stay linked
    // with a count of 2.
    r = run({"tags", "--hardlinks=alle", "--set", "Title=Alle", a.string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(mutagen(b).find("Title")->second, "Alle");
    EXPECT_EQ(fs::hard_link_count(a), 2u);

    // The separate-argument form "--hardlinks trennen" is accepted too; a gets its own copy with
    // the new title, while b keeps "Alle" and is left as the only name of the old file.
    r = run({"tags", "--hardlinks", "trennen", "--set", "Title=Eigen", a.string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(mutagen(a).find("Title")->second, "Eigen");
    EXPECT_EQ(mutagen(b).find("Title")->second, "Alle");
    EXPECT_EQ(fs::hard_link_count(b), 1u);

    // An unknown --hardlinks value is a usage error of the whole call, not a failure of one file.
    EXPECT_EQ(run({"tags", "--hardlinks=beide", "--set", "Title=x", a.string()}).status, kk::cli::kUsage);
}

TEST_F(CliTagsTest, RemovingAndRenamingNeedYes) {
    const fs::path mp3 = kopie("tags", "v23_latin1.mp3", "alt.mp3");
    const std::string vorher = lesen(mp3);
    // Without --yes, both the tag removal and the rename fail and leave the file as it was.
    CliRun r = run({"tags", "--remove-tag", mp3.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(lesen(mp3), vorher);
    r = run({"tags", "--rename-from-tags", mp3.string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_TRUE(fs::exists(mp3));
    // --dry-run says what would be written and writes nothing.
    r = run({"tags", "--dry-run", "--from-filename", mp3.string()});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, mp3.string() + ": würde schreiben: Anzeigename \"alt\", Gruppen \"\", Bewertung 4\n");
    EXPECT_EQ(lesen(mp3), vorher);
    // With --yes: renamed from the tags, then the tags removed.
    r = run({"--yes", "tags", "--rename-from-tags", mp3.string()});
    // The new name is built from the fixture's tags as artist, " - ", title, in the same folder;
    // the old name must be gone afterwards.
    const fs::path neu = root / "m" / "Die Ärzte - Grüße aus Köln.mp3";
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, neu.string() + ": gespeichert\n");
    EXPECT_FALSE(fs::exists(mp3));
    r = run({"--yes", "tags", "--remove-tag", neu.string()});
    EXPECT_EQ(r.status, kOk) << r.err;
    // count is used instead of find: after the removal Title must be absent, and find would give
    // end().
    EXPECT_EQ(mutagen(neu).count("Title"), 0u);
}

} // namespace
