/*
 * Tests TSimpleTag, the ID3v1 reader and writer. It covers the genre table and its sorted list,
 * reading a tag another tool wrote, and refusing short, missing and non-mp3 files. It also checks
 * the byte layout of a written block, and that kill keeps a 128-byte block with its fields
 * emptied.
 */
#include <gtest/gtest.h>

#include "tag_test_util.h"
#include "tags/simple_tag.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

TEST(Id3v1, GenreTable) {
    // Genre numbers index this table; 147 is the last, so the sorted list has 148 names.
    const auto &g = genre_tabelle();
    EXPECT_EQ(g[0], "Blues");
    EXPECT_EQ(g[12], "Other");
    EXPECT_EQ(g[17], "Rock");
    EXPECT_EQ(g[79], "Hard Rock");
    EXPECT_EQ(g[80], "Folk");
    EXPECT_EQ(g[123], "A capella");
    EXPECT_EQ(g[137], "Heavy Metal");
    EXPECT_EQ(g[147], "Synthpop");
    auto s = sortierte_genres();
    ASSERT_EQ(s.size(), 148u);
    EXPECT_EQ(s.front(), "A capella");
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
}

TEST(Id3v1, ReadsWhatMutagenWrote) {
    TSimpleTag t;
    ASSERT_TRUE(t.loadfromfile(fixture("v1_only.mp3"))) << t.error();
    EXPECT_TRUE(t.tagPresent());
    EXPECT_EQ(t.tagTyp(), RTagtyp::tt_id3v1);
    EXPECT_EQ(t.tagSize(), 128);
    const RSimpleTags &f = t.supportedtags();
    EXPECT_EQ(f.Title, "Nur Eins");
    EXPECT_EQ(f.Artist, "Alte Schule");
    EXPECT_EQ(f.Album, "Hundertachtundzwanzig");
    EXPECT_EQ(f.Year, "1998");
    EXPECT_EQ(f.comment, "Kurz");
    EXPECT_EQ(f.Track, "11");
    EXPECT_EQ(f.genre, "Hard Rock");
}

TEST(Id3v1, ErrorsAndUnsupportedFiles) {
    TempDir d;
    TSimpleTag t;
    std::string klein = d.neu("klein.mp3", std::string(150, 'x'));
    EXPECT_FALSE(t.loadfromfile(klein));
    // Files of 200 bytes or less are refused with this text.
    EXPECT_EQ(t.error(), klein + " <= 200 Bytes! (loadfromfileid3v1)");
    EXPECT_FALSE(t.loadfromfile(d.datei("fehlt.mp3")));
    EXPECT_EQ(t.error(), d.datei("fehlt.mp3") + " Datei nicht gefunden");
    std::string wav = d.neu("a.wav", std::string(1000, 'x') + "TAG" + std::string(125, 'y'));
    // A wav file loads without error, but its trailing TAG block is not taken as a tag. Saving to
    // it fails and leaves its 1128 bytes: 1000 plus 3 plus 125.
    EXPECT_TRUE(t.loadfromfile(wav));
    EXPECT_FALSE(t.tagPresent());
    EXPECT_FALSE(t.savetofile(wav));
    EXPECT_EQ(lesen(wav).size(), 1128u);
    std::string ohne = d.kopie("plain.mp3", "ohne.mp3");
    ASSERT_TRUE(t.loadfromfile(ohne));
    EXPECT_FALSE(t.tagPresent());
    EXPECT_EQ(t.supportedtags().Title, "");
}

TEST(Id3v1, WritePositionAndFieldRules) {
    TempDir d;
    std::string a = audio();
    // One file ends in 128 zero bytes; the other has no block at all.
    std::string mit_nullen = d.neu("nullen.mp3", a + std::string(128, '\0'));
    std::string ohne = d.neu("ohne.mp3", a);
    TSimpleTag t;
    t.supportedtags() = {"3/12", std::string(35, 'T'), "Künstler", "Album", "2001", "rock", "Ein Kommentar"};
    ASSERT_TRUE(t.savetofile(mit_nullen)) << t.error();
    ASSERT_TRUE(t.savetofile(ohne)) << t.error();
    // Both files grow to exactly the audio plus 128 bytes, so the zero block is written over
    // rather than kept.
    EXPECT_EQ(lesen(mit_nullen).size(), a.size() + 128);
    EXPECT_EQ(lesen(ohne).size(), a.size() + 128);
    std::string block = lesen(ohne).substr(a.size());
    // The title starts at offset 3 and is cut from 35 to 30 characters. The artist follows at
    // offset 33, with its ü as one byte and zero padding after it.
    EXPECT_EQ(block.substr(3, 30), std::string(30, 'T'));
    EXPECT_EQ(block.substr(33, 9), "K\xFCnstler\0"s);
    // Byte 126 holds the track, 3 from "3/12". Byte 127 holds the genre: "rock" is matched as
    // Rock, number 17.
    EXPECT_EQ(static_cast<unsigned char>(block[126]), 3);
    EXPECT_EQ(static_cast<unsigned char>(block[127]), 17);
    EXPECT_EQ(lesen(ohne).substr(0, a.size()), a);

    TSimpleTag r;
    ASSERT_TRUE(r.loadfromfile(ohne));
    EXPECT_EQ(r.supportedtags().genre, "Rock");
    EXPECT_EQ(r.supportedtags().Artist, "Künstler");
    EXPECT_EQ(r.supportedtags().Track, "3");

    // A second save overwrites the block in place; an unknown genre is 255 and reads back empty; a character
    // Windows-1252 lacks becomes "?".
    t.supportedtags() = {"300", "日本", "", "", "", "Keine Ahnung", ""};
    ASSERT_TRUE(t.savetofile(ohne));
    EXPECT_EQ(lesen(ohne).size(), a.size() + 128);
    ASSERT_TRUE(r.loadfromfile(ohne));
    EXPECT_EQ(r.supportedtags().genre, "");
    EXPECT_EQ(r.supportedtags().Title, "??");
    // Track 300 does not fit in one byte and reads back as 0.
    EXPECT_EQ(r.supportedtags().Track, "0");
    EXPECT_EQ(static_cast<unsigned char>(lesen(ohne).back()), 255);
}

TEST(Id3v1, KillLeavesAnEmptyBlock) {
    TempDir d;
    std::string f = d.kopie("v1_only.mp3", "a.mp3");
    auto vorher = lesen(f).size();
    TSimpleTag t;
    ASSERT_TRUE(t.kill(f)) << t.error();
    // The file keeps its size because the block stays, only emptied.
    EXPECT_EQ(lesen(f).size(), vorher);
    ASSERT_TRUE(t.loadfromfile(f));
    EXPECT_TRUE(t.tagPresent());
    // Only the track reads "0"; every other field is empty.
    EXPECT_EQ(t.supportedtags(), (RSimpleTags{"0", "", "", "", "", "", ""}));
    // No temporary file is left beside the tagged one.
    EXPECT_EQ(d.anzahl_dateien(), 1u);
}

} // namespace
} // namespace kk::tags
