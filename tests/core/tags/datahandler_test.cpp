/*
 * Tests the helpers of TAdvancedDatahandler: temporary names for rewriting a file, the size text
 * for a tag, covers read from picture files with the type taken from their bytes, and copying
 * audio data in pieces with progress reports. The copy test begins a SichereNeuschreibung, copies
 * into it, checks the copied range and then discards the rewrite, leaving only the source file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/datetime.h"
#include "tag_test_util.h"
#include "tags/datahandler.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

TEST(Datahandler, TmpNameIsHiddenOursAndFreshEachTime) {
    char pid[16];
    // The process id appears in the name in hexadecimal: a pid of 6699 shows as 1a2b.
    std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
    for (const auto &[quelle, anfang] :
         std::vector<std::pair<std::string, std::string>>{{"/musik/Lied.mp3", "/musik/.Lied.mp3."},
                                                          {"/musik/a.b/Lied", "/musik/a.b/.Lied."},
                                                          {"Lied.mp3", "./.Lied.mp3."}}) {
        const std::string n = TAdvancedDatahandler::FIO_createtmpfilename(quelle);
        // The name is the source name hidden with a leading dot in the same folder, followed by
        // the pid and a dash. A bare file name gets the folder "./".
        EXPECT_TRUE(n.starts_with(anfang + pid + "-")) << n;
        EXPECT_TRUE(n.ends_with(".kktmp")) << n;
        // Two calls for the same source must give different names.
        EXPECT_NE(n, TAdvancedDatahandler::FIO_createtmpfilename(quelle));
    }
}

TEST(Datahandler, Tagbeschreibung) {
    // Sizes up to 1024 show in bytes, larger ones in kB with two decimals and a comma, and sizes
    // above 1048576 in MB. So 4096 is 4,00 kB, 1025 rounds to 1,00 kB, and 1048576 is still
    // 1024,00 kB. Version 1 of id3v1 reads ID3v1.1, an unsupported tag reads "-", and a size of 0
    // drops the bracket.
    const std::vector<std::tuple<RTagtyp, int, int, std::string>> faelle = {
        {RTagtyp::tt_unsupported, 3, 100, "-"},
        {RTagtyp::tt_id3v1, 1, 128, "ID3v1.1 (128 Bytes)"},
        {RTagtyp::tt_id3v2, 3, 4096, "ID3v2.3 (4,00 kB)"},
        {RTagtyp::tt_id3v2, 3, 1024, "ID3v2.3 (1024 Bytes)"},
        {RTagtyp::tt_id3v2, 4, 1025, "ID3v2.4 (1,00 kB)"},
        {RTagtyp::tt_flac, 0, 1048576, "Flac (1024,00 kB)"},
        {RTagtyp::tt_wma, 0, 1048577, "WMA (1,00 MB)"},
        {RTagtyp::tt_vorbis, 0, 0, "Vorbis"},
    };
    for (auto &[typ, vers, size, text] : faelle)
        EXPECT_EQ(tagbeschreibung(typ, static_cast<std::uint8_t>(vers), size), text);
}

TEST(Datahandler, CoverFromFileTakesTheMimeTypeFromTheBytes) {
    TempDir d;
    TAdvancedDatahandler dh;
    std::string png = "\x89PNG\r\n\x1A\n" + std::string(40, 'p');
    // The upper-case extension does not matter. Picture type 3 gets the text "Cover (front)" and
    // type 25 gets "Other".
    ASSERT_TRUE(dh.SetCoverFromFile(d.neu("cover.PNG", png), 3));
    ASSERT_TRUE(dh.SetCoverFromFile(d.neu("cover.gif", "GIF89a...."), 25));
    ASSERT_TRUE(dh.SetCoverFromFile(d.neu("c.jpeg", "\xFF\xD8\xFF\xE0"), 4));
    ASSERT_TRUE(dh.SetCoverFromFile(d.neu("scan.tif", std::string("II*\0", 4) + "rest"), 3));
    // A PNG named .jpg is a PNG.
    ASSERT_TRUE(dh.SetCoverFromFile(d.neu("falsch.jpg", png), 3));
    ASSERT_EQ(dh.fCovers.size(), 5u);
    EXPECT_EQ(dh.fCovers[0].CoverMime, "image/png");
    EXPECT_EQ(dh.fCovers[0].CoverTypeText, "Cover (front)");
    // The stored stream is the file's bytes unchanged.
    EXPECT_EQ(dh.fCovers[0].CoverStream, png);
    EXPECT_EQ(dh.fCovers[1].CoverMime, "image/gif");
    EXPECT_EQ(dh.fCovers[1].CoverTypeText, "Other");
    EXPECT_EQ(dh.fCovers[2].CoverMime, "image/jpeg");
    EXPECT_EQ(dh.fCovers[3].CoverMime, "image/tiff");
    EXPECT_EQ(dh.fCovers[4].CoverMime, "image/png");
    // Missing files and bytes that are no picture add nothing.
    EXPECT_FALSE(dh.SetCoverFromFile(d.datei("fehlt.png"), 3));
    EXPECT_FALSE(dh.SetCoverFromFile(d.neu("text.png", "kein Bild"), 3));
    EXPECT_EQ(dh.fCovers.size(), 5u);
}

TEST(Datahandler, CoverInstanceTrustsTheBytesOverTheMimeType) {
    TAdvancedDatahandler dh;
    // The stored mime type says jpeg but the bytes start like a PNG; the second cover has no
    // bytes.
    dh.fCovers.push_back({3, "Cover (front)", "\x89PNG\r\n\x1A\nrest", "image/jpeg"});
    dh.fCovers.push_back({3, "Cover (front)", "", "image/png"});
    std::string bytes, format;
    ASSERT_TRUE(dh.GetNewCoverInstance(0, bytes, format));
    EXPECT_EQ(format, "image/png");
    // A cover with no bytes, an index past the end and a negative index all fail.
    EXPECT_FALSE(dh.GetNewCoverInstance(1, bytes, format));
    EXPECT_FALSE(dh.GetNewCoverInstance(2, bytes, format));
    EXPECT_FALSE(dh.GetNewCoverInstance(-1, bytes, format));
}

TEST(Datahandler, CopyGoesInPiecesAndReportsTheTotal) {
    TempDir d;
    // Twelve million bytes whose values change with position, so a piece copied to the wrong place
    // would show.
    std::string inhalt(12000000, '\0');
    for (std::size_t i = 0; i < inhalt.size(); ++i)
        inhalt[i] = static_cast<char>(i * 7 + i / 251);
    std::string quelle = d.neu("gross.mp3", inhalt);
    TAdvancedDatahandler dh;
    SichereNeuschreibung rw(dh.dateiops());
    ASSERT_TRUE(rw.beginnen(quelle, TAdvancedDatahandler::FIO_createtmpfilename));
    std::vector<std::tuple<long long, long long, std::string>> calls;
    // Copies from offset 1000 to the end. The progress callback receives the total, the count done
    // and the text.
    ASSERT_TRUE(dh.FIO_copyfiledata(
        rw, "(copy data)", [&](long long t, long long n, const std::string &s) { calls.emplace_back(t, n, s); }, 1000,
        0));
    // 12000000 minus the 1000 skipped bytes gives 11999000 written.
    EXPECT_EQ(rw.geschrieben(), 11999000u);
    ASSERT_EQ(calls.size(), 4u);
    // There are four calls in all: a start report of 0/0, one with the total, then reports whose
    // done count grows by 5242881 each time.
    EXPECT_EQ(calls[0], std::make_tuple(0LL, 0LL, std::string("(copy data)")));
    EXPECT_EQ(calls[1], std::make_tuple(12000000LL, 0LL, std::string("(copy data)")));
    EXPECT_EQ(calls[2], std::make_tuple(12000000LL, 5242881LL, std::string("(copy data)")));
    EXPECT_EQ(calls[3], std::make_tuple(12000000LL, 10485762LL, std::string("(copy data)")));
    EXPECT_TRUE(rw.bereich_gleich(0, 1000, 11999000));
    rw.verwerfen();
    // Discarding removes the temporary file, so only the source is left.
    EXPECT_EQ(d.anzahl_dateien(), 1u);
}

} // namespace
} // namespace kk::tags
