/*
 * Checks that saving through TAdvancedTag writes the expected ID3v2.3 bytes, switches to UTF-16
 * where a single-byte frame would lose text, carries raw frames and covers along, removes tags,
 * and leaves the original file alone whenever a step fails. Each test builds an MP3 from tag bytes
 * plus audio() inside the fixture's TempDir. It then saves and either parses the written frames
 * with rahmen or reloads the file into a second TAdvancedTag. The failure tests plug a FehlerOps
 * into set_dateiops, pick the failing step through its budget and refusal flags, and count the
 * files in the directory to show that no temporary file is left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "tag_test_util.h"
#include "tags/advanced_tag.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

class Id3v2Write : public ::testing::Test {
protected:
    // Each call writes the same name, lied.mp3; with no argument the file holds audio only.
    std::string neu(const std::string &tagbytes = {}) { return dir_.neu("lied.mp3", tagbytes + audio()); }
    // The frames of a 2.3 tag at the start of the file: id -> content, in order.
    static std::vector<std::pair<std::string, std::string>> rahmen(const std::string &datei) {
        std::string d = lesen(datei);
        std::vector<std::pair<std::string, std::string>> r;
        // A file that does not start with a tag yields an empty list.
        if (!d.starts_with("ID3"))
            return r;
        // The tag size is synchsafe: seven bits from each of bytes 6 to 9, plus the 10 header
        // bytes. For example, size bytes 00 00 01 00 give 128, so ende is 138.
        std::size_t ende = 10 + ((d[6] & 0x7F) << 21 | (d[7] & 0x7F) << 14 | (d[8] & 0x7F) << 7 | (d[9] & 0x7F));
        std::size_t p = 10;
        // The walk stops at padding, where the first id byte is zero, or when fewer than the 10
        // bytes of a frame header remain.
        while (p + 10 <= ende && d[p] != 0) {
            // The frame size is read as a plain big-endian 32-bit number, as in 2.3, so this
            // helper only suits 2.3 tags and not the synchsafe frame sizes of 2.4.
            std::size_t n = static_cast<unsigned char>(d[p + 4]) << 24 | static_cast<unsigned char>(d[p + 5]) << 16 |
                            static_cast<unsigned char>(d[p + 6]) << 8 | static_cast<unsigned char>(d[p + 7]);
            // The two flag bytes at p+8 are skipped; the content starts right after the 10-byte
            // frame header.
            r.emplace_back(d.substr(p, 4), d.substr(p + 10, n));
            p += 10 + n;
        }
        return r;
    }
    TempDir dir_;
    TAdvancedTag tag_;
};

TEST_F(Id3v2Write, OnlyATitleInAnsiMode) {
    std::string f = neu();
    tag_.Title() = "  Titel  ";
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false)) << tag_.Error();
    std::string d = lesen(f);
    // 10 bytes of tag header, 10 of frame header, 1 encoding byte, 5 for the trimmed "Titel", and
    // 41 bytes of padding.
    std::size_t laenge = 10 + 10 + 1 + 5 + 41;
    EXPECT_EQ(d.size(), laenge + audio().size());
    // The size in the header leaves out the 10 header bytes themselves.
    EXPECT_EQ(d.substr(0, 10), "ID3\x03\0\0"s + synchsafe(static_cast<std::uint32_t>(laenge - 10)));
    // The frame size 6 is the encoding byte 0 plus five Latin-1 characters; the surrounding spaces
    // are not written.
    EXPECT_EQ(d.substr(10, 16), "TIT2\0\0\0\x06\0\0\0Titel"s);
    EXPECT_EQ(d.substr(26, 41), std::string(41, '\0'));
    EXPECT_EQ(d.substr(laenge), audio());
    // Saving also trims the value held in memory.
    EXPECT_EQ(tag_.Title(), "Titel");
    // Only the song itself is left in the directory, so the temporary file is gone.
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);
}

TEST_F(Id3v2Write, UnicodeModeAndComment) {
    std::string f = neu();
    tag_.Title() = "Ä";
    tag_.Comment() = "Ü";
    tag_.Url() = "http://x.de/ä";
    ASSERT_TRUE(tag_.savetofile(f, nullptr, true)) << tag_.Error();
    auto r = rahmen(f);
    ASSERT_EQ(r.size(), 3u);
    // Unicode mode gives encoding 1, the little-endian BOM FF FE and then Ä as C4 00, with no
    // terminator.
    EXPECT_EQ(r[0], std::make_pair("TIT2"s, "\x01\xFF\xFE\xC4\0"s));
    EXPECT_EQ(r[1].first, "WOAR");
    // The URL goes into WOAR with ä as the single byte E4, even in Unicode mode.
    EXPECT_EQ(r[1].second, "http://x.de/\xE4");
    EXPECT_EQ(r[2].first, "COMM");
    // The empty description carries its byte-order mark too.
    EXPECT_EQ(r[2].second.substr(4), "\xFF\xFE\0\0\xFF\xFE\xDC\0"s);
    // A fresh object reads the file back, so nothing comes from the writer's own state.
    TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(f, true));
    EXPECT_EQ(t.Title(), "Ä");
    EXPECT_EQ(t.Comment(), "Ü");
    EXPECT_EQ(t.Url(), "http://x.de/ä");
}

// A single-byte frame is ISO-8859-1: a text it cannot hold, or whose bytes would read back as something else
// (UTF-8, a byte-order mark, Windows-1252 characters), goes into a UTF-16 frame instead of losing characters.
TEST_F(Id3v2Write, AnsiModeFallsBackToUtf16WhereSingleBytesWouldLose) {
    std::string f = neu();
    // € has no ISO-8859-1 byte, so this title must become UTF-16.
    tag_.Title() = "Grüße €";
    tag_.Artist() = "Künstler";
    // As single bytes this text would start with EF BB BF, which a reader takes for a UTF-8
    // byte-order mark.
    tag_.Album() = "ï»¿Album";
    // The single bytes C3 A4 are valid UTF-8, so they would read back as a different character.
    tag_.Composer() = "Ã¤";
    tag_.Comment() = "日本";
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false)) << tag_.Error();
    auto r = rahmen(f);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].second.substr(0, 3), "\x01\xFF\xFE"s);
    // Künstler fits ISO-8859-1: encoding 0 and ü as FC.
    EXPECT_EQ(r[1].second, "\0K\xFCnstler"s);
    EXPECT_EQ(r[2].second.substr(0, 1), "\x01");
    EXPECT_EQ(r[3].second.substr(0, 1), "\x01");
    // 1 encoding byte, 3 language bytes and a 4-byte empty description (BOM plus two zero bytes)
    // make the 8 bytes compared.
    EXPECT_EQ(r[4].second.substr(0, 8), "\x01" + TAdvancedID3::comm_sprache() + "\xFF\xFE\0\0"s);
    TAdvancedTag t;
    // Loading without binary objects still reads every text frame.
    ASSERT_TRUE(t.loadfromfile(f, false));
    EXPECT_EQ(t.Title(), "Grüße €");
    EXPECT_EQ(t.Album(), "ï»¿Album");
    EXPECT_EQ(t.Composer(), "Ã¤");
    EXPECT_EQ(t.Comment(), "日本");
}

TEST_F(Id3v2Write, RatingAndGroups) {
    std::string f = neu();
    tag_.v_groups() = "Party";
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false));
    auto r = rahmen(f);
    ASSERT_EQ(r.size(), 1u);
    // The PRIV layout is a zero byte, the name, A1, the rating digit (0 when unset), A1, then the
    // groups. With rating 0, no POPM frame is written.
    EXPECT_EQ(r[0], std::make_pair("PRIV"s, "\0HOERFIX\xA1"
                                            "0\xA1Party"s));
    tag_.v_groups() = "";
    tag_.v_rating() = 3;
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false));
    r = rahmen(f);
    ASSERT_EQ(r.size(), 2u);
    // Empty groups still leave the trailing A1 separator.
    EXPECT_EQ(r[0], std::make_pair("PRIV"s, "\0HOERFIX\xA1"
                                            "3\xA1"s));
    // Rating 3 becomes the POPM byte 0x80, which the read test's scale maps back to 3. The frame
    // has no play counter after it, and it follows PRIV.
    EXPECT_EQ(r[1], std::make_pair("POPM"s, "Windows Media Player 9 Series\0\x80"s));
}

TEST_F(Id3v2Write, CoversAndRawFrames) {
    // The TXXX frame carries flag bytes 40 00, so it can only come back as a raw frame.
    std::string f = neu(tag(3, frame23("TXXX", "\0Stimmung\0gut"s, "\x40\0"s) + frame23("TIT2", text0("Alt"))));
    ASSERT_TRUE(tag_.loadfromfile(f, true));
    ASSERT_EQ(tag_.moretags().size(), 1u);
    // A Vorbis-type entry in the raw frame list must not reach the ID3v2 tag (checked below).
    tag_.datahandler().fMoreTags.push_back({RTagtyp::tt_vorbis, "REPLAYGAIN", "", false, "REPLAYGAIN=1", "1", 0, 0});
    // This cover has no MIME type. 121 covers go in but 120 APIC frames come out, and the first
    // one read back is a back cover, so this one is dropped.
    tag_.Covers().push_back({3, "Cover (front)", "\xFF\xD8 ohne Mime"s, ""});
    for (int i = 0; i < 120; ++i)
        tag_.Covers().push_back(
            {4, "Cover (back)", "\xFF\xD8" + std::to_string(i) + std::string(200, 'j'), "image/jpeg"});
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false)) << tag_.Error();
    auto r = rahmen(f);
    std::size_t apic = 0;
    for (auto &[id, inhalt] : r)
        apic += id == "APIC";
    EXPECT_EQ(apic, 120u); // every picture: only the tag's size bounds them
    // Raw frames are written after everything else.
    EXPECT_EQ(r.back(), std::make_pair("TXXX"s, "\0Stimmung\0gut"s));
    // The flag bytes survive. The size 0x0D is 1 + 8 + 1 + 3 bytes of "\0Stimmung\0gut".
    EXPECT_EQ(lesen(f).find("TXXX\0\0\0\x0D\x40\0"s) != std::string::npos, true);
    EXPECT_EQ(lesen(f).find("REPLAYGAIN"), std::string::npos);
    TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(f, true));
    ASSERT_EQ(t.Covers().size(), 120u);
    EXPECT_EQ(t.Covers()[0].CoverStream, "\xFF\xD8"
                                         "0" +
                                             std::string(200, 'j'));
}

TEST_F(Id3v2Write, RemovingTheTag) {
    // 10 header bytes, a 12-byte frame and 4074 bytes of padding make a tag of exactly 4096 bytes.
    std::string mit = neu(tag(3, frame23("TIT2", text0("x")), 4096 - 10 - 12));
    ASSERT_EQ(lesen(mit).size(), audio().size() + 4096);
    ASSERT_TRUE(tag_.kill(mit, nullptr)) << tag_.Error();
    EXPECT_EQ(lesen(mit), audio());
    // A second kill on a file with no tag must not touch the file, so its modification time stays
    // the same.
    auto vorher = std::filesystem::last_write_time(mit);
    ASSERT_TRUE(tag_.kill(mit, nullptr));
    EXPECT_EQ(std::filesystem::last_write_time(mit), vorher);
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);
    // A 2.4 tag with a footer goes with its footer.
    std::string body = frame24("TIT2", "\x03Fuss") + std::string(10, '\0');
    // Flag 0x10 announces a footer. The footer "3DI" repeats the header, and the size counts
    // neither, so kill has to drop 10 + body + 10 bytes.
    std::string t24 = "ID3\x04\0\x10"s + synchsafe(static_cast<std::uint32_t>(body.size())) + body + "3DI\x04\0\x10"s +
                      synchsafe(static_cast<std::uint32_t>(body.size()));
    std::string fuss = dir_.neu("fuss.mp3", t24 + audio());
    ASSERT_TRUE(tag_.kill(fuss, nullptr)) << tag_.Error();
    EXPECT_EQ(lesen(fuss), audio());
}

TEST_F(Id3v2Write, RoundTripOfEveryField) {
    for (bool unicode : {false, true}) {
        std::string f = neu(tag(3, frame23("TIT2", text0("vorher")), 3000));
        // Every field that supportedtags compares is set, including a rating of 5 and a number
        // field of 123456.
        RAdvancedTags t{"3/12",      "Grüße €",   "Künstler", "Album",      "2001",
                        "Hard Rock", "Kommentar", "Original", "Komponist",  "http://example.org/",
                        "(C) 2001",  "LAME",      "120",      "Party/Auto", 5,
                        123456};
        if (unicode)
            t.Title = "日本語 Grüße";
        tag_.cleanup(false);
        tag_.set_supportedtags(t);
        tag_.Covers().push_back({3, "Cover (front)", "\x89PNG\r\n\x1A\n" + std::string(300, 'p'), "image/png"});
        std::vector<std::string> schritte;
        // The progress callback gets a phase name with each call. Repeated names are collapsed, so
        // only the order of the phases is compared.
        ASSERT_TRUE(tag_.savetofile(
            f,
            [&](long long, long long, const std::string &s) {
                if (schritte.empty() || schritte.back() != s)
                    schritte.push_back(s);
            },
            unicode))
            << tag_.Error();
        EXPECT_EQ(schritte, (std::vector<std::string>{"Preset", "tagcreate", "copydata", "(copy data)", "movefile"}));
        TAdvancedTag r;
        ASSERT_TRUE(r.loadfromfile(f, true)) << r.Error();
        EXPECT_EQ(r.supportedtags(), t) << unicode;
        ASSERT_EQ(r.Covers().size(), 1u);
        EXPECT_EQ(r.Covers()[0], tag_.Covers()[0]);
        // The audio must start exactly at TagSize, which includes the 10 header bytes.
        EXPECT_EQ(lesen(f).substr(static_cast<std::size_t>(r.TagSize())), audio());
    }
}

TEST_F(Id3v2Write, EveryFailureLeavesTheOriginalAndNoTemporaryFile) {
    std::string f = neu(tag(3, frame23("TIT2", text0("Original"))));
    const std::string original = lesen(f);
    tag_.Title() = "Neu";
    FehlerOps ops;
    tag_.set_dateiops(&ops);

    // The budget limits how many bytes the injected operations will write, so the save fails
    // during the copy.
    ops.budget = 1000; // the disk fills up while the audio is copied
    EXPECT_FALSE(tag_.savetofile(f, nullptr, false));
    EXPECT_EQ(tag_.Error(), "savtofileid3v2: Fehler beim kopieren der Daten (2)");
    // The original bytes stay unchanged and no temporary file remains after any of these failures.
    EXPECT_TRUE(lesen(f) == original);
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);

    ops.budget = 10; // not even the tag fits
    EXPECT_FALSE(tag_.savetofile(f, nullptr, false));
    EXPECT_TRUE(lesen(f) == original);
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);

    ops.budget = -1;
    // This time only the final rename is refused; the error names the temporary .kktmp file.
    ops.rename_verweigern = true;
    EXPECT_FALSE(tag_.savetofile(f, nullptr, false));
    EXPECT_TRUE(tag_.Error().starts_with("savtofileid3v2: " + f + " Fehler beim entfernen/überschreiben der Datei "))
        << tag_.Error();
    EXPECT_TRUE(tag_.Error().ends_with(".kktmp !"));
    EXPECT_TRUE(lesen(f) == original);
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);

    ops.rename_verweigern = false;
    // Refusing to create the temporary file must surface the system's error text.
    ops.anlegen_verweigern = true; // a folder we may not write in
    EXPECT_FALSE(tag_.savetofile(f, nullptr, false));
    EXPECT_TRUE(tag_.Error().find("Permission denied") != std::string::npos) << tag_.Error();
    EXPECT_TRUE(lesen(f) == original);
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);

    // A tag that claims more bytes than the file holds: nothing is written.
    tag_.set_dateiops(nullptr);
    // The header claims 100000 bytes, but only the audio follows it.
    std::string luege = dir_.neu("luege.mp3", "ID3\x03\0\0"s + synchsafe(100000) + audio());
    EXPECT_FALSE(tag_.savetofile(luege, nullptr, false));
    // The save is refused and the file keeps its size; the directory now holds two files.
    EXPECT_EQ(lesen(luege).size(), audio().size() + 10);
    EXPECT_EQ(dir_.anzahl_dateien(), 2u);

    std::string klein = dir_.neu("klein.mp3", std::string(500, 'k'));
    // Files under 512 bytes are refused before anything is written.
    EXPECT_FALSE(tag_.savetofile(klein, nullptr, false));
    EXPECT_EQ(tag_.Error(), "savtofileid3v2: " + klein + " < 512");
}

TEST_F(Id3v2Write, LinksAreFollowedAndPermissionsKept) {
    std::string f = neu();
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    std::string link = dir_.datei("link.mp3");
    std::filesystem::create_symlink(f, link);
    tag_.Title() = "Durch den Link";
    // The save goes through the link to its target, and the link stays a link to the same path.
    ASSERT_TRUE(tag_.savetofile(link, nullptr, false)) << tag_.Error();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), f);
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // The target keeps its mode 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    TAdvancedTag r;
    ASSERT_TRUE(r.loadfromfile(f, false));
    EXPECT_EQ(r.Title(), "Durch den Link");
    // A read-only file stays read-only.
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    tag_.Title() = "Nur lesbar";
    ASSERT_TRUE(tag_.savetofile(f, nullptr, false)) << tag_.Error();
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // The directory holds the file and the link, and nothing else.
    EXPECT_EQ(dir_.anzahl_dateien(), 2u);
}

} // namespace
} // namespace kk::tags
