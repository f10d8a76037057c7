/*
 * Tests the file-type lists and the file-name helpers. Built-in extension lists are upper-case
 * ".EXT," strings, extra types are added through dateitypen_setzen, and a file name's extension is
 * matched against such a list. Name helpers are checked on both path forms: UTF-8 upper-casing,
 * word splitting, path parts, name cleaning, album names from folder names and wildcard masks. The
 * extra types are global state, so the FileTypes fixture resets them around each test. CoverSearch
 * builds a fresh folder tree on disk for each test and checks which picture is found.
 */
#include "media/file_types.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"

namespace kk::media {
namespace {

// Resetting before and after keeps extras set in one test out of every other test.
class FileTypes : public ::testing::Test {
protected:
    void SetUp() override { dateitypen_setzen("", "", ""); }
    void TearDown() override { dateitypen_setzen("", "", ""); }
};

TEST_F(FileTypes, BuiltInLists) {
    EXPECT_EQ(typen_mp3(), ".MP3,.MP3(D),");
    EXPECT_EQ(typen_aac(), ".AAC,.M4A,");
    EXPECT_EQ(videotypen(), ".NSV,.MPG,.MPEG,.M2V,.AVI,.ASF,.WMV,.DIVX,.VIDX,.MKV,.MP4,.M4V,.MOV,.FLV,.WEBM,");
    EXPECT_EQ(bildtypen(), ".GIF,.PNG,.JPG,.JPEG,.BMP,.ICO,.EMF,.WMF,.TIF,.TIFF,");
    EXPECT_EQ(audiotypen(),
              ".MP3,.MP3(D),.MP2,.MP1,.AAC,.APL,.WMA,.MID,.MIDI,.RMI,.KAR,.MIZ,.MOD,.MDZ,.NST,.STM,.STZ,.S3M,.S3Z,.IT,"
              ".ITZ,.XM,.XMZ,.MTM,.ULT,.669,.FAR,.AMF,.OKT,.PTM,.OGG,.MP4,.M4A,.M4B,.M4P,.CDA,.WAV,.VOC,.AU,.SND,.AIF,"
              ".AIFF,.NSA,.AVR,.CAF,.HTK,.IFF,.MAT,.PAF,.PVF,.RAW,.SD2,.SDS,.SF,.W64,.FLAC,.OPOS,.OPUS,");
}

struct ListCase {
    const char *datei;
    std::string liste;
    bool erwartet;
};

TEST_F(FileTypes, DateitypInListe) {
    // A dot in a folder name is no extension. The "(D)" suffix matches in any case, and ".IT,"
    // does not match ".ITZ," or the other way round, so entries match whole.
    const ListCase cases[] = {
        {"Track.mp3", typen_mp3(), true},
        {"Track.MP3(D)", typen_mp3(), true},
        {"Track.mp3(d)", audiotypen(), true},
        {"Track", typen_mp3(), false},
        {"Track", "", true}, // an empty list accepts every file
        {"C:\\x.y\\Track", audiotypen(), false},
        {"/home/u/x.y/Track", audiotypen(), false},
        {"song.it", ".ITZ,", false},
        {"song.itz", ".IT,", false},
        {"song.it", audiotypen(), true},
        {"Video.mp4", audiotypen(), true},
        {"Video.mp4", videotypen(), true},
        {"Video.mp4", bildtypen(), false},
        {"a.flac", typen_flac(), true},
        {"a.mp3 ", typen_mp3(), true}, // the extension is trimmed
        {"Cover.JPEG", bildtypen(), true},
        {"liste.cue", audiotypen() + typen_cue(), true},
        {"x.", audiotypen(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateityp_in_liste(c.datei, c.liste), c.erwartet) << c.datei << " in " << c.liste;
}

// Extras are trimmed, upper-cased and comma-terminated. A second call replaces the earlier extras,
// and a blank argument leaves no extras for that list.
TEST_F(FileTypes, ExtrasAreNormalisedAndNeverPileUp) {
    dateitypen_setzen("  .ape,.wv  ", ".ts,", ".webp");
    EXPECT_TRUE(audiotypen().ends_with(".OPOS,.OPUS,.APE,.WV,"));
    EXPECT_TRUE(videotypen().ends_with(".WEBM,.TS,"));
    EXPECT_TRUE(bildtypen().ends_with(".TIFF,.WEBP,"));
    EXPECT_TRUE(dateityp_in_liste("x.ape", audiotypen()));
    EXPECT_TRUE(dateityp_in_liste("x.TS", videotypen()));

    dateitypen_setzen(".ape,", "   ", "");
    EXPECT_TRUE(audiotypen().ends_with(".OPOS,.OPUS,.APE,"));
    EXPECT_FALSE(dateityp_in_liste("x.wv", audiotypen()));
    EXPECT_FALSE(dateityp_in_liste("x.ts", videotypen()));
    EXPECT_FALSE(dateityp_in_liste("x.webp", bildtypen()));
}

TEST(FileNames, Grossbuchstaben) {
    // ASCII letters and ä, ö, ü are upper-cased; ß, é and ñ stay as they are.
    EXPECT_EQ(grossbuchstaben("abc xyz äöü ÄÖÜ ß é ñ 1"), "ABC XYZ ÄÖÜ ÄÖÜ ß é ñ 1");
    EXPECT_EQ(grossbuchstaben(""), "");
    // A lone lead byte at the end stays as it is.
    EXPECT_EQ(grossbuchstaben("a\xC3"), "A\xC3");
}

TEST(FileNames, WoerterZerlegen) {
    std::vector<std::string> w;
    // Words are split at spaces only and upper-cased. The result always has woerter_max entries,
    // with empty strings after the last word.
    woerter_zerlegen("  Die  Ärzte\tlive  ", w);
    ASSERT_EQ(w.size(), woerter_max);
    EXPECT_EQ(w[0], "DIE");
    EXPECT_EQ(w[1], "ÄRZTE\tLIVE"); // a tab is no separator
    EXPECT_EQ(w[2], "");

    woerter_zerlegen("", w);
    EXPECT_EQ(w[0], "");

    // 150 words overflow the list: w[98] still holds "W98", but the last slot w[99] stays empty
    // although words remain.
    std::string lang;
    for (int i = 0; i < 150; ++i)
        lang += "w" + std::to_string(i) + " ";
    woerter_zerlegen(lang, w);
    ASSERT_EQ(w.size(), woerter_max);
    EXPECT_EQ(w[98], "W98");
    EXPECT_EQ(w[99], ""); // the end mark always fits
}

struct NameCase {
    const char *pfad;
    const char *ohne_endung;
    const char *verzeichnis;
    const char *ohne_pfad;
};

TEST(FileNames, PartsOfBothPathForms) {
    // The directory keeps no trailing separator. A backslash inside a slash path such as "AC\DC"
    // is part of the folder name, a UNC prefix keeps both backslashes, a bare name gives an empty
    // directory, and a name without extension stays whole.
    const NameCase cases[] = {
        {"D:\\Musik\\Best Of\\01 Intro.mp3", "01 Intro", "D:\\Musik\\Best Of", "01 Intro.mp3"},
        {"/home/u/Musik/Best Of/01 Intro.mp3", "01 Intro", "/home/u/Musik/Best Of", "01 Intro.mp3"},
        {"\\\\server\\share\\a.b.flac", "a.b", "\\\\server\\share", "a.b.flac"},
        {"/home/u/AC\\DC/live.mp3", "live", "/home/u/AC\\DC", "live.mp3"},
        {"track.mp3", "track", "", "track.mp3"},
        {"/music/noext", "noext", "/music", "noext"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dateiname_ohne_endung(c.pfad), c.ohne_endung) << c.pfad;
        EXPECT_EQ(dateiverzeichnis(c.pfad), c.verzeichnis) << c.pfad;
        EXPECT_EQ(dateiname_ohne_pfad(c.pfad), c.ohne_pfad) << c.pfad;
    }
}

TEST(FileNames, GueltigerDateiname) {
    // ':' and '?' become the given character. With ' ' the outer dots vanish, while with '_' the
    // outer dots of "..." become '_' and the middle one stays. Control characters and tabs are
    // dropped and outer blanks trimmed.
    EXPECT_EQ(gueltiger_dateiname(".Titel: Wer? Ich.", ' '), "Titel  Wer  Ich");
    EXPECT_EQ(gueltiger_dateiname("a\"b*c/d<e>f\\g|h", '_'), "a_b_c_d_e_f_g_h");
    EXPECT_EQ(gueltiger_dateiname("  ab\x01\x1F"
                                  "c\t ",
                                  '_'),
              "abc");
    // Non-ASCII UTF-8 text passes through unchanged.
    EXPECT_EQ(gueltiger_dateiname("Ärger – 東京", '_'), "Ärger – 東京");
    EXPECT_EQ(gueltiger_dateiname("...", '_'), "_._");
}

struct AlbumCase {
    const char *datei;
    const char *album;
};

TEST(FileNames, Albumname) {
    // A folder whose name starts with CD, DISC or DISK in any case, with or without a number,
    // makes its parent the album. That is why "Discovery" and "CDs" give the folder above. Such a
    // folder at the root, or no folder at all, gives "", and blanks around a folder name are
    // trimmed.
    const AlbumCase cases[] = {
        {"D:\\Musik\\Best Of\\CD2\\01.mp3", "Best Of"},
        {"/home/u/Musik/Best Of/CD2/01.mp3", "Best Of"},
        {"D:\\Musik\\Best Of\\01.mp3", "Best Of"},
        {"D:\\Musik\\Discovery\\01.mp3", "Musik"}, // "Discovery" begins with DISC
        {"E:\\CD1\\01.mp3", ""},
        {"/CD1/01.mp3", ""},
        {"E:\\Album\\Disk 1\\01.mp3", "Album"},
        {"/media/u/Album/disc2/01.mp3", "Album"},
        {"/m/Album/cd/01.mp3", "Album"},
        {"/m/ Jazz /01.mp3", "Jazz"},
        {"/m/CDs/01.mp3", "m"},
        {"E:\\01.mp3", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(albumname(c.datei), c.album) << c.datei;
}

TEST(FileNames, MaskeMatchesWithoutCase) {
    // '*' matches any run and '?' exactly one character, case is ignored (Ä as well as A), and the
    // whole name must match. "*abd" must move past the earlier "abc" runs to match.
    EXPECT_TRUE(maske_passt("Cover.PNG", "*.png"));
    EXPECT_TRUE(maske_passt("folder.jpg", "FOLDER.JPG"));
    EXPECT_TRUE(maske_passt("front_01.jpg", "front_??.jpg"));
    EXPECT_TRUE(maske_passt("Äpfel.jpg", "äpfel*"));
    EXPECT_FALSE(maske_passt("cover.png.txt", "*.png"));
    EXPECT_FALSE(maske_passt("front_1.jpg", "front_??.jpg"));
    EXPECT_TRUE(maske_passt("a", "*"));
    EXPECT_TRUE(maske_passt("abcabcabd", "*abd"));
}

class CoverSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named after it, emptied first so files from an earlier run
        // cannot be found.
        root_ = std::filesystem::path(KK_BINARY_DIR) / "media_cover" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Album" / "CD1");
    }
    // Writes a file below root_ and returns its full path, the form the search results are
    // compared with.
    std::string datei(const std::filesystem::path &rel, std::string_view inhalt = "x") {
        std::string p = (root_ / rel).string();
        EXPECT_TRUE(kk::platform::write_file(p, inhalt));
        return p;
    }
    std::filesystem::path root_;
};

TEST_F(CoverSearch, PngBeatsJpgBeatsBmp) {
    // PNG beats JPG beats BMP, and the case of the extension does not matter. A blank mask acts
    // like no mask, and an empty or unknown folder gives "".
    const std::string ordner = (root_ / "Album").string();
    EXPECT_EQ(coverdatei_suchen(ordner, ""), "");
    std::string bmp = datei("Album/z.BMP");
    EXPECT_EQ(coverdatei_suchen(ordner, ""), bmp);
    std::string jpg = datei("Album/y.Jpg");
    EXPECT_EQ(coverdatei_suchen(ordner, "  "), jpg);
    std::string png = datei("Album/x.png");
    EXPECT_EQ(coverdatei_suchen(ordner, ""), png);
    EXPECT_EQ(coverdatei_suchen("", ""), "");
}

TEST_F(CoverSearch, MaskAndZeroByteFiles) {
    const std::string ordner = (root_ / "Album").string();
    std::string folder = datei("Album/Folder.JPG");
    datei("Album/a.png", "");
    // Only the first match of a pattern counts: the empty a.png makes the PNG try fail, the JPEG wins.
    datei("Album/b.png");
    // A trimmed mask still finds Folder.JPG in any case, and a mask that matches nothing gives ""
    // even though other pictures are there.
    EXPECT_EQ(coverdatei_suchen(ordner, ""), folder);
    EXPECT_EQ(coverdatei_suchen(ordner, " folder.jpg "), folder);
    EXPECT_EQ(coverdatei_suchen(ordner, "front.jpg"), "");
}

TEST_F(CoverSearch, DiscFolderFallsBackToTheParent) {
    // CD1 is a disc folder with no cover, so the parent Album folder is searched.
    std::string cover = datei("Album/cover.jpg");
    std::string track = (root_ / "Album" / "CD1" / "01.mp3").string();
    EXPECT_EQ(albumcover_suchen(track, ""), cover);
    EXPECT_EQ(albumname(track), "Album");
    // A cover of its own in the disc folder wins.
    std::string own = datei("Album/CD1/cd1.png");
    EXPECT_EQ(albumcover_suchen(track, ""), own);
    // Not a disc folder: no look at the parent.
    std::filesystem::create_directories(root_ / "Album" / "Live");
    // Live is no disc folder, so the parent's cover is not used. A path that does not exist gives
    // "".
    EXPECT_EQ(albumcover_suchen((root_ / "Album" / "Live" / "01.mp3").string(), ""), "");
    EXPECT_EQ(albumcover_suchen("E:\\Album\\CD1\\01.mp3", ""), "");
}

} // namespace
} // namespace kk::media
