#include <gtest/gtest.h>

#include "index/cue.h"
#include "index_test_util.h"

namespace kk::indexing {

void PrintTo(const Rcueentry &e, std::ostream *os) {
    *os << "{" << e.title << "|" << e.artist << "|" << e.index << "}";
}

namespace {

TEST(CueLesen, SheetWithAudioTracksDataTrackAndAnsiText) {
    Rcue cue;
    const std::string datei = testing::fixture("cue/album.cue");
    ASSERT_TRUE(cue_lesen(datei, cue));
    EXPECT_EQ(cue.cuedatei, datei);
    EXPECT_EQ(cue.imgdatei, testing::fixture("cue/album.flac"));
    EXPECT_EQ(cue.title, "Live Album");
    EXPECT_EQ(cue.artist, "Queen");
    ASSERT_EQ(cue.entrys.size(), 3u); // TRACK 03 DATA makes no track
    EXPECT_EQ(cue.entrys[0], (Rcueentry{"Intro", "Queen", "00:00:00"}));
    // The later INDEX line wins; the lines of the DATA track are credited to the audio track before it.
    EXPECT_EQ(cue.entrys[1], (Rcueentry{"Daten", "Queen", "03:12:40"}));
    // The fourth track has no PERFORMER and does not inherit the sheet's; Windows-1252 bytes are read as such.
    EXPECT_EQ(cue.entrys[2], (Rcueentry{"Café ohne Sänger", "", "07:00:10"}));
}

TEST(CueLesen, NoAudioTrackOrNoFileGivesFalse) {
    Rcue cue;
    EXPECT_FALSE(cue_lesen(testing::fixture("cue/keine_audio.cue"), cue));
    EXPECT_TRUE(cue.entrys.empty());
    EXPECT_FALSE(cue_lesen(testing::fixture("cue/fehlt.cue"), cue));
    EXPECT_EQ(cue.cuedatei, testing::fixture("cue/fehlt.cue"));
}

TEST(CueAuswerten, TokensQuotesAndPaths) {
    struct Fall {
        const char *text;
        std::string img;
        std::vector<Rcueentry> tracks;
    };
    const Fall faelle[] = {
        // Absolute FILE names stay; relative ones go into the sheet's folder.
        {"FILE \"/musik/a.flac\" WAVE\nTRACK 01 AUDIO\nTITLE x\n", "/musik/a.flac", {{"x", "", ""}}},
        {"FILE \"D:\\Musik\\a.flac\" WAVE\nTRACK 1 AUDIO\n", "D:\\Musik\\a.flac", {{"", "", ""}}},
        {"FILE b.wav WAVE\ntrack 01 audio\n", "/cue/b.wav", {{"", "", ""}}},
        // A quoted value of two characters or fewer keeps its quotes; an empty second token is empty.
        {"TRACK 01 AUDIO\nTITLE \"\"\nPERFORMER  Band\n", "", {{"\"\"", "", ""}}},
        // Blanks inside quotes keep a title one token.
        {"TRACK 01 AUDIO\nTITLE \"Another One  Bites\" x\n", "", {{"Another One  Bites", "", ""}}},
        // Lines before the first track and unknown commands do not make tracks; FILE after a track is ignored.
        {"\xEF\xBB\xBFTITLE Kopf\nREM x\nTRACK 01 AUDIO\nFILE \"z.wav\" WAVE\nINDEX 01\n", "", {{"", "", ""}}},
        // TRACK with too few tokens or another type.
        {"TRACK 01\nTRACK 02 MODE1/2352\n", "", {}},
    };
    for (const auto &f : faelle) {
        Rcue cue;
        const bool ok = cue_auswerten(f.text, "/cue/s.cue", cue);
        EXPECT_EQ(ok, !f.tracks.empty()) << f.text;
        EXPECT_EQ(cue.imgdatei, f.img) << f.text;
        EXPECT_EQ(cue.entrys, f.tracks) << f.text;
    }
}

} // namespace
} // namespace kk::indexing
