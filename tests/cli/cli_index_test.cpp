/*
 * Tests the index commands (create, update, list, delete) and the file commands info and tags by
 * running the command line in process. Each test gets its own folder under the test temp dir,
 * holding a "musik" tree of three fixture files: Album/remix.mp3, notag.mp3 and Album/album.cue.
 * That is why the counts below come out as they do. The data folder root/data is not created by
 * the fixture; the commands have to cope with its absence. Expected texts are compared byte for
 * byte on stdout and stderr, so any change in wording or layout breaks these tests.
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

// KK_TEST_DATA is set by the build to the test data root; fixtures live in its "index" subfolder.
std::string fixture(const std::string &name) {
    return std::string(KK_TEST_DATA) + "/index/" + name;
}

struct CliIndexTest : ::testing::Test {
    CliIndexTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / ("kk_cli_index_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "musik/Album");
        fs::copy_file(fixture("remix.mp3"), root / "musik/Album/remix.mp3");
        fs::copy_file(fixture("notag.mp3"), root / "musik/notag.mp3");
        fs::copy_file(fixture("cue/album.cue"), root / "musik/Album/album.cue");
    }
    ~CliIndexTest() override { fs::remove_all(root); }
    CliRun run(std::vector<std::string> args) {
        // The data folder is root/data, which does not exist yet; "index list" on it still
        // succeeds with empty output.
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "data").string());
    }
    std::string musik() const { return (root / "musik").string(); }
    fs::path root;
};

TEST_F(CliIndexTest, CreateListUpdateDelete) {
    CliRun r = run({"index", "list"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.out, "");

    // Three files added: the two MP3s and the cue sheet.
    r = run({"index", "create", "Meine Musik", musik()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_TRUE(r.err.starts_with("Information: Index wurde erstellt/aktualisiert | entfernte Dateien: 0 | "
                                  "aktualisierte Dateien: 0 | hinzugefügte Dateien: 3 |  | Dauer: "))
        << r.err;
    // The folder list is stored for the index, absolute and with trailing separator.
    auto ini = kk::platform::read_file((root / "data/index/Meine Musik.ini").string());
    ASSERT_TRUE(ini);
    // The folder is stored as key Verz1 with a trailing "/" and CRLF line endings.
    EXPECT_NE(ini->find("Verz1=" + musik() + "/\r\n"), std::string::npos) << *ini;

    fs::copy_file(fixture("other_song.mp3"), root / "musik/neu.mp3");
    fs::remove(root / "musik/notag.mp3");
    // One new file and one deleted file since creation give removed 1 and added 1; remix.mp3 is
    // unchanged, so none are updated.
    r = run({"index", "update", "Meine Musik"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_TRUE(r.err.starts_with("Information: Index wurde erstellt/aktualisiert | entfernte Dateien: 1 | "
                                  "aktualisierte Dateien: 0 | hinzugefügte Dateien: 1 |  | Dauer: "))
        << r.err;

    r = run({"index", "list"});
    EXPECT_EQ(r.out, "Meine Musik\n");

    // Deleting asks; without --yes the answer is No.
    r = run({"index", "delete", "Meine Musik"});
    // The question is printed on stderr and answered No, so the command fails and the files stay.
    EXPECT_EQ(r.status, kFailed);
    EXPECT_TRUE(r.err.starts_with("Frage: Nicht im Index gespeicherte Informationen gehen dabei verloren, | "))
        << r.err;
    EXPECT_TRUE(fs::exists(root / "data/index/Meine Musik.db"));
    std::ostringstream out, err;
    // run_cli is called directly to pass --yes, which answers the question with Yes.
    EXPECT_EQ(run_cli({"--data", (root / "data").string(), "--yes", "index", "delete", "Meine Musik"}, out, err), kOk);
    EXPECT_FALSE(fs::exists(root / "data/index/Meine Musik.db"));
    EXPECT_FALSE(fs::exists(root / "data/index/Meine Musik.ini"));
    // A second delete fails because the index is gone.
    EXPECT_EQ(run({"index", "delete", "Meine Musik"}).status, kFailed);
}

TEST_F(CliIndexTest, CreateOptionsAndFailures) {
    // Without subfolders only notag.mp3 at the top level is found, so 1 is added.
    CliRun r = run({"index", "create", "A", musik(), "--no-subdirs"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_NE(r.err.find("hinzugefügte Dateien: 1 |"), std::string::npos) << r.err;
    // Without cue sheets remix.mp3 and notag.mp3 remain, so 2 are added.
    r = run({"index", "create", "B", musik(), "--no-cue"});
    EXPECT_NE(r.err.find("hinzugefügte Dateien: 2 |"), std::string::npos) << r.err;
    r = run({"index", "create", "C", musik(), "--video-only", "--no-cue"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Es wurden keine Dateien gewählt\n");
    // A missing start folder gives its own warning, followed by the general "no files" warning.
    r = run({"index", "create", "D", (root / "fehlt").string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err,
              "Warnung: Übergebenes Startverzeichnis muss existieren!\nWarnung: Es wurden keine Dateien gewählt\n");
    r = run({"index", "update", "Unbekannt"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Warnung: Es wurden keine Verzeichnisliste gewählt!\n");
    // Wrong usage.
    EXPECT_EQ(run({"index"}).status, kUsage);
    EXPECT_EQ(run({"index", "create", "X"}).status, kUsage);
    // --audio-only and --video-only exclude each other.
    EXPECT_EQ(run({"index", "create", "X", musik(), "--audio-only", "--video-only"}).status, kUsage);
    EXPECT_EQ(run({"index", "create", "X", musik(), "--bogus"}).status, kUsage);
    EXPECT_EQ(run({"index", "frobnicate"}).status, kUsage);
}

TEST_F(CliIndexTest, InfoShowsDisplayNameAndSubfields) {
    CliRun r = run({"info", fixture("remix.mp3")});
    EXPECT_EQ(r.status, kOk) << r.err;
    // Each field with its number and name.
    EXPECT_TRUE(r.out.starts_with("Anzeigename: Band - Song (Remix)\n1 Album: Album Zwei\n2 Spieldauer: 00:00\n"
                                  "3 MPEG-Version: Version 2\n4 MPEG-Layer: Layer 3\n5 Kanäle: Single channel\n"
                                  "6 Samplingrate: 22050 Hz\n7 Bitrate: 32 kBit\n8 Genre: \n9 Wertung: \n"
                                  "10 Gruppen: \n11 Dateidatum: "))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\n12 Tracknummer: 3\n13 BPM: \n14 Jahr: 2001\n15 zuletzt gespielt: \n"
                                "16 Abspielzähler: \n17 Sync-Position: \n"))
        << r.out;

    r = run({"info", "--json", fixture("tab_value.mp3")});
    EXPECT_EQ(r.status, kOk);
    EXPECT_TRUE(r.out.starts_with("{\"anzeigename\": \"Band - Tab\", \"zinf\": [\"Links Rechts\", \"00:00\", "))
        << r.out;
    EXPECT_TRUE(r.out.ends_with(", \"\", \"\", \"\", \"\"]}\n")) << r.out;

    r = run({"info", "--json", fixture("cue/album.cue")});
    // A cue sheet gets "[CUE]" after its display name, and all 17 subfields are empty.
    EXPECT_EQ(r.out,
              "{\"anzeigename\": \"album [CUE]\", \"zinf\": [\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", "
              "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"]}\n");

    // A video: length, bit rate, rate and channels in the row, size, frame rate and codecs after it.
    const std::string video = std::string(KK_TEST_DATA) + "/media/video.mkv";
    r = run({"info", video});
    EXPECT_EQ(r.status, kOk) << r.err;
    // For a video, field 5 reads "1 Channels" and the MPEG fields 3 and 4 stay empty.
    EXPECT_NE(r.out.find("\n2 Spieldauer: 00:01\n3 MPEG-Version: \n4 MPEG-Layer: \n5 Kanäle: 1 Channels\n"
                         "6 Samplingrate: 44100 Hz\n7 Bitrate: "),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\n17 Sync-Position: \nBildgröße: 64 × 48\nBildrate: 10 Bilder/s\nVideocodec: h264\n"
                                "Audiocodec: vorbis\n"))
        << r.out;
    r = run({"info", "--json", video});
    // In JSON the stream facts go into a separate "stream" object after the zinf array.
    EXPECT_TRUE(r.out.ends_with("\"], \"stream\": {\"Bildgröße\": \"64 × 48\", \"Bildrate\": \"10 Bilder/s\", "
                                "\"Videocodec\": \"h264\", \"Audiocodec\": \"vorbis\"}}\n"))
        << r.out;

    r = run({"info", (root / "fehlt.mp3").string()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Fehler: " + (root / "fehlt.mp3").string() + " Datei wurde nicht gefunden\n");
    // info without a file is a usage error, not a failure.
    EXPECT_EQ(run({"info"}).status, kUsage);
}

TEST_F(CliIndexTest, TagsShowsTheAdvancedTagAndId3v1) {
    CliRun r = run({"tags", fixture("remix.mp3")});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_NE(r.out.find("Tag: tt_id3v2 Version 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nTitle: Song (Remix)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nID3v1: vorhanden\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nID3v1 Title: Song\n"), std::string::npos) << r.out;

    r = run({"tags", "--json", fixture("notag.mp3")});
    EXPECT_EQ(r.status, kOk);
    // A file without tags still reports a tag object, with "vorhanden" false, and all seven ID3v1
    // fields empty.
    EXPECT_TRUE(r.out.starts_with("{\"tag\": {\"typ\": ")) << r.out;
    EXPECT_NE(r.out.find("\"vorhanden\": false"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\"id3v1\": {\"vorhanden\": false, \"felder\": {\"Track\": \"\", \"Title\": \"\", "
                                "\"Artist\": \"\", \"Album\": \"\", \"Year\": \"\", \"Genre\": \"\", \"Comment\": "
                                "\"\"}}}\n"))
        << r.out;
}

} // namespace
