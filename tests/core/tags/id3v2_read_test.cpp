#include <gtest/gtest.h>

#include <vector>

#include "tag_test_util.h"
#include "tags/advanced_tag.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

// A JPEG-like picture of `n` bytes.
std::string jpeg(std::size_t n) {
    std::string s = "\xFF\xD8\xFF\xE0"s;
    while (s.size() < n)
        s += static_cast<char>('a' + s.size() % 26);
    return s;
}

class Id3v2Read : public ::testing::Test {
protected:
    // Writes tag + audio and reads it.
    bool laden(const std::string &tagbytes, bool binaer = true) {
        datei_ = dir_.neu("t.mp3", tagbytes + audio());
        return tag_.loadfromfile(datei_, binaer);
    }
    TempDir dir_;
    std::string datei_;
    TAdvancedTag tag_;
};

TEST_F(Id3v2Read, SmallFilesAndFilesWithoutTag) {
    std::string klein = dir_.neu("klein.mp3", tag(3, frame23("TIT2", text0("x"))) + std::string(300, 'a'));
    EXPECT_FALSE(tag_.loadfromfile(klein, true));
    EXPECT_EQ(tag_.Error(), klein + " < 512 (loadfromfileid3v2)");
    ASSERT_TRUE(tag_.loadfromfile(fixture("plain.mp3"), true));
    EXPECT_FALSE(tag_.TagPresent());
    EXPECT_EQ(tag_.TagSize(), 0);
    EXPECT_EQ(tag_.TagTyp(), RTagtyp::tt_id3v2);
}

TEST_F(Id3v2Read, Genres) {
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"(17)", "Rock"}, {"(9)", "Metal"}, {"(200)", "(200)"}, {"(17)Rock", "Rock"},
        {"Rock", "Rock"}, {"(1", "(1"},     {"()", "()"}};
    for (auto &[roh, soll] : faelle) {
        ASSERT_TRUE(laden(tag(3, frame23("TCON", text0(roh)))));
        EXPECT_EQ(tag_.Genre(), soll) << roh;
    }
}

TEST_F(Id3v2Read, Comments) {
    // The program's own Unicode form: encoding 1, language, one zero byte, BOM, text.
    ASSERT_TRUE(laden(tag(3, frame23("COMM", "\x01"
                                             "deu\0\xFF\xFE"
                                             "A\0b\0c\0"s))));
    EXPECT_EQ(tag_.Comment(), "Abc");
    // Windows Media Player's form: an empty description with its own BOM.
    ASSERT_TRUE(laden(tag(3, frame23("COMM", "\x01"
                                             "eng\xFF\xFE\0\0\xFF\xFE"
                                             "x\0"s))));
    EXPECT_EQ(tag_.Comment(), "x");
    // A described comment is not the comment of the file; it is kept as a raw frame.
    ASSERT_TRUE(laden(tag(3, frame23("COMM", "\0engiTunNORM\0 0000"s) + frame23("COMM", "\0eng\0Echt"s) +
                                 frame23("COMM", "\0engNotiz\0Sp\xE4ter"s))));
    EXPECT_EQ(tag_.Comment(), "Echt");
    ASSERT_EQ(tag_.moretags().size(), 2u);
    EXPECT_EQ(tag_.moretags()[1].framewertString, "Später");
}

TEST_F(Id3v2Read, PicturesAndTheFramesBehindThem) {
    std::string bild = jpeg(20000);
    std::string apic = "\x01image/jpeg\0\x03\xFF\xFE"
                       "f\0r\0o\0n\0t\0\0\0"s +
                       bild;
    ASSERT_TRUE(laden(tag(4, frame24("APIC", apic) + frame24("TIT2", "\x03Nach dem Bild"))));
    EXPECT_EQ(tag_.Title(), "Nach dem Bild");
    ASSERT_EQ(tag_.Covers().size(), 1u);
    EXPECT_EQ(tag_.Covers()[0].CoverStream, bild);
    EXPECT_EQ(tag_.Covers()[0].CoverMime, "image/jpeg");
    EXPECT_EQ(tag_.Covers()[0].CoverTypeText, "Cover (front)");
    // Without binary objects: no covers and neither APIC nor GEOB kept.
    ASSERT_TRUE(
        laden(tag(3, frame23("APIC", "\0image/png\0\x04\0"s + jpeg(300)) +
                         frame23("GEOB", "\0app/x\0\0\0"s + std::string(200, 'g')) + frame23("TIT2", text0("T"))),
              false));
    EXPECT_TRUE(tag_.Covers().empty());
    EXPECT_TRUE(tag_.moretags().empty());
    EXPECT_EQ(tag_.Title(), "T");
    // An APIC below 100 bytes or without picture bytes gives no cover.
    ASSERT_TRUE(laden(tag(3, frame23("APIC", "\0image/png\0\x03\0"s + jpeg(50)) +
                                 frame23("APIC", "\0image/png\0\x03"s + std::string(120, 'd')))));
    EXPECT_TRUE(tag_.Covers().empty());
}

TEST_F(Id3v2Read, OwnPrivateFrameAndPopm) {
    ASSERT_TRUE(laden(tag(3, frame23("PRIV", "\0HOERFIX\xA1"
                                             "4\xA1Party;Auto"s))));
    EXPECT_EQ(tag_.v_rating(), 4);
    EXPECT_EQ(tag_.v_groups(), "Party;Auto");
    ASSERT_TRUE(laden(tag(3, frame23("PRIV", "\0HOERFIX\xA1x\xA1Nur Gruppen"s))));
    EXPECT_EQ(tag_.v_rating(), 0);
    EXPECT_EQ(tag_.v_groups(), "Nur Gruppen");
    ASSERT_TRUE(laden(tag(3, frame23("PRIV", "WM/Fremd\0\x01\x02"s))));
    EXPECT_EQ(tag_.moretags().size(), 1u);
    const std::vector<std::pair<unsigned char, int>> skala = {{1, 1}, {64, 2}, {128, 3}, {196, 4}, {255, 5}, {100, 0}};
    for (auto [byte, rating] : skala) {
        ASSERT_TRUE(laden(tag(3, frame23("POPM", "a@b\0"s + static_cast<char>(byte) + "\0\0\0\x05"s))));
        EXPECT_EQ(tag_.v_rating(), rating) << int(byte);
    }
    ASSERT_TRUE(laden(tag(3, frame23("POSS", "\x02\x00\x01\x00\x00"s))));
    EXPECT_EQ(tag_.v_synchpos(), 65536);
}

TEST_F(Id3v2Read, Version22) {
    ASSERT_TRUE(tag_.loadfromfile(fixture("v22.mp3"), true)) << tag_.Error();
    EXPECT_EQ(tag_.TagVers(), 2);
    EXPECT_EQ(tag_.Title(), "Alt und gut");
    EXPECT_EQ(tag_.Artist(), "Version Zwei");
    EXPECT_EQ(tag_.Album(), "Zwo");
    EXPECT_EQ(tag_.Genre(), "Blues");
    EXPECT_EQ(tag_.Comment(), "Kommentar 2.2");
    EXPECT_TRUE(tag_.moretags().empty());
}

// Tags other programs legitimately write: an extended header, unsynchronisation, a data-length indicator.
TEST_F(Id3v2Read, ExtendedHeaderIsSkipped) {
    std::string ext23 = be32(6) + "\0\0\0\0\0\0"s;
    ASSERT_TRUE(laden(tag(3, ext23 + frame23("TIT2", text0("Hinter dem Kopf")), 16, 0x40)));
    EXPECT_EQ(tag_.Title(), "Hinter dem Kopf");
    std::string ext24 = synchsafe(6) + "\x01\0"s;
    ASSERT_TRUE(laden(tag(4, ext24 + frame24("TIT2", "\x03Vier"), 16, 0x40)));
    EXPECT_EQ(tag_.Title(), "Vier");
    // The flag without an extended header: frames follow at once.
    ASSERT_TRUE(laden(tag(3, frame23("TIT2", text0("Ohne")), 16, 0x40)));
    EXPECT_EQ(tag_.Title(), "Ohne");
}

TEST_F(Id3v2Read, UnsynchronisationIsUndone) {
    // 2.3: the whole tag; FF E0 became FF 00 E0 and FF 00 became FF 00 00.
    std::string bild = "\xFF\xD8\xFF\xE0\xFF\x00"s + std::string(150, 'b');
    std::string plain = frame23("TIT2", "\0\xFF\xFF"s) + frame23("APIC", "\0image/jpeg\0\x03\0"s + bild);
    std::string u;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        u += plain[i];
        if (static_cast<unsigned char>(plain[i]) == 0xFF &&
            (i + 1 == plain.size() || static_cast<unsigned char>(plain[i + 1]) >= 0xE0 || plain[i + 1] == 0))
            u += '\0';
    }
    ASSERT_NE(u, plain);
    ASSERT_TRUE(laden(tag(3, u, 16, 0x80)));
    EXPECT_EQ(tag_.Title(), "ÿÿ");
    ASSERT_EQ(tag_.Covers().size(), 1u);
    EXPECT_EQ(tag_.Covers()[0].CoverStream, bild);
    // 2.4: per frame, with a data-length indicator in front.
    std::string roh = "\0\xFF\xFF"s;
    std::string inhalt = synchsafe(3) + "\0\xFF\0\xFF"s;
    ASSERT_TRUE(laden(tag(4, frame24("TIT2", inhalt, "\0\x03"s) + frame24("TALB", "\x03"
                                                                                  "A"s))));
    EXPECT_EQ(tag_.Title(), "ÿÿ");
    EXPECT_EQ(tag_.Album(), "A");
}

TEST_F(Id3v2Read, FixturesWithExtendedHeaderAndUnsynchronisation) {
    ASSERT_TRUE(tag_.loadfromfile(fixture("v23_unsync_ext.mp3"), true)) << tag_.Error();
    EXPECT_EQ(tag_.Title(), "ÿÿ Unsync ÿ");
    EXPECT_EQ(tag_.Artist(), "Erweitert");
    EXPECT_EQ(tag_.v_rating(), 1);
    ASSERT_EQ(tag_.Covers().size(), 1u);
    EXPECT_TRUE(tag_.Covers()[0].CoverStream.starts_with("\xFF\xD8\xFF"));
    ASSERT_TRUE(tag_.loadfromfile(fixture("v24_unsync_dli.mp3"), true)) << tag_.Error();
    EXPECT_EQ(tag_.Title(), "ÿ Datenlänge ÿ");
    EXPECT_EQ(tag_.Comment(), "Fünfter");
    EXPECT_EQ(tag_.Year(), "2020");
    ASSERT_EQ(tag_.Covers().size(), 1u);
    EXPECT_TRUE(tag_.Covers()[0].CoverStream.starts_with("\xFF\xD8\xFF"));
}

// Broken tags: the specified error or an empty value, never a crash or a read beyond the data.
TEST_F(Id3v2Read, BrokenTags) {
    // A frame size beyond the tag: the frame is skipped and the walk ends.
    ASSERT_TRUE(laden(tag(3, frame23("TIT2", text0("Gut")) + "TALB" + be32(100000) + "\0\0\0Kaputt"s)));
    EXPECT_EQ(tag_.Title(), "Gut");
    EXPECT_EQ(tag_.Album(), "");
    // A tag size beyond the file: what the file holds is read (a save refuses such a file).
    std::string gross = "ID3\x03\0\0"s + synchsafe(200000000) + frame23("TIT2", text0("Kurz"));
    ASSERT_TRUE(laden(gross));
    EXPECT_EQ(tag_.Title(), "Kurz");
    EXPECT_EQ(tag_.Error(), "");
    // Zero-size frames are stepped over.
    ASSERT_TRUE(laden(tag(3, frame23("TPE1", "") + frame23("TXXX", "") + frame23("TIT2", text0("Danach")))));
    EXPECT_EQ(tag_.Title(), "Danach");
    // A truncated frame header at the end of the tag.
    ASSERT_TRUE(laden(tag(3, frame23("TIT2", text0("Vorn")) + "TAL"s, 0)));
    EXPECT_EQ(tag_.Title(), "Vorn");
    // A synchsafe size with high bits set uses the low seven bits of each byte.
    std::string hoch = "ID3\x03\0\0\x80\x80\x81\x80"s + frame23("TIT2", text0("Hoch")) + std::string(200, '\0');
    ASSERT_TRUE(laden(hoch));
    EXPECT_EQ(tag_.TagSize(), 128 + 10);
    EXPECT_EQ(tag_.Title(), "Hoch");
    // A size of zero.
    EXPECT_FALSE(laden("ID3\x03\0\0\0\0\0\0"s));
    EXPECT_EQ(tag_.Error(), "id3v2 header len error [<10Bytes] (loadfromfileid3v2)");
    // Ids of junk and frames of every size: no crash.
    ASSERT_TRUE(laden(tag(4, "\xFF\xFF\xFF\xFF\x7F\x7F\x7F\x7F\0\0"s + std::string(30, '\xFF'))));
}

} // namespace
} // namespace kk::tags
