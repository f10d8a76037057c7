// iTunes metadata of MP4 files: files tagged by mutagen read with the values written (covers included), through
// the facade as the index reads them, and crafted item lists (a numbered genre, broken boxes).
#include <gtest/gtest.h>

#include <fstream>

#include "formats_test_util.h"
#include "tags/advanced_tag.h"
#include "tags/tag_mp4.h"

namespace kk::tags::test::formate {
namespace {

TAdvancedDatahandler laden(const std::string &datei, bool bilder, bool *ok = nullptr) {
    TAdvancedDatahandler dh;
    const bool r = TAdvancedMP4(dh).loadfromfile_mp4(datei, bilder, RTagtyp::tt_mp4);
    if (ok)
        *ok = r;
    return dh;
}

TEST(Mp4Lesen, DateienVonMutagen) {
    bool ok = false;
    TAdvancedDatahandler dh = laden(fixture("mutagen.m4a"), true, &ok);
    ASSERT_TRUE(ok) << dh.fError;
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_EQ(dh.ftagtyp, RTagtyp::tt_mp4);
    RAdvancedTags t;
    t.Title = "Grüße aus Köln", t.Artist = "Die Ärzte", t.Album = "Jazz ist anders", t.Year = "2007";
    t.genre = "Punk", t.Track = "3/12", t.comment = "Ein Kommentar";
    EXPECT_TRUE(dh.fTags.encoder.starts_with("Lavf")); // the ffmpeg that made the file
    t.encoder = dh.fTags.encoder;
    EXPECT_EQ(dh.fTags, t);
    EXPECT_EQ(mehr(dh, "aART"), "Verschiedene");
    EXPECT_EQ(mehr(dh, "disk"), "1/2");
    EXPECT_EQ(mehr(dh, "com.apple.iTunes:MusicBrainz Album Id"), "0b3a5c2e");
    // The covers as mutagen reads them: their formats and sizes.
    const auto m = mutagen(fixture("mutagen.m4a"));
    const auto bilder = werte(m, "picture");
    ASSERT_EQ(dh.fCovers.size(), 2u);
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(dh.fCovers[0].CoverMime, "image/png");
    EXPECT_EQ(dh.fCovers[1].CoverMime, "image/jpeg");
    EXPECT_TRUE(bilder[0].starts_with("png:" + std::to_string(dh.fCovers[0].CoverStream.size()) + ":"));
    EXPECT_TRUE(bilder[1].starts_with("jpeg:" + std::to_string(dh.fCovers[1].CoverStream.size()) + ":"));
    EXPECT_EQ(bildformat_erkennen(dh.fCovers[0].CoverStream), "image/png");
    EXPECT_EQ(bildformat_erkennen(dh.fCovers[1].CoverStream), "image/jpeg");

    // Without binary objects (as the index reads) no covers are read.
    dh = laden(fixture("mutagen.m4a"), false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(dh.fCovers.empty());
    EXPECT_EQ(dh.fTags.Title, "Grüße aus Köln");

    dh = laden(fixture("hoerbuch.m4b"), true, &ok);
    ASSERT_TRUE(ok) << dh.fError;
    EXPECT_EQ(dh.fTags.Title, "Hörbuch");
    EXPECT_EQ(dh.fTags.Track, "4");
}

TEST(Mp4Lesen, DieFassadeLiestM4aM4bUndVideos) {
    // The facade's rows for .m4a run the ID3 reader too; the MP4 reader's values are what remains.
    TAdvancedTag tag;
    ASSERT_TRUE(tag.loadfromfile(fixture("mutagen.m4a"), true)) << tag.Error();
    EXPECT_TRUE(tag.TagPresent());
    EXPECT_EQ(tag.Title(), "Grüße aus Köln");
    EXPECT_EQ(tag.Album(), "Jazz ist anders");
    auto f = kk::media::BoundedFile::open(fixture("hoerbuch.m4b"));
    ASSERT_TRUE(f);
    ASSERT_TRUE(tag.loadfromfile(fixture("hoerbuch.m4b"), *f, false)) << tag.Error();
    EXPECT_EQ(tag.Title(), "Hörbuch");
    bool lesen = false, schreiben = true, cover = true, wertung = true;
    TAdvancedTag::tagsupport("x.m4b", lesen, schreiben, cover, wertung);
    EXPECT_TRUE(lesen);
    EXPECT_FALSE(schreiben); // writing MP4 metadata is not built yet
    // A video file without metadata: no tag, no error.
    ASSERT_TRUE(tag.loadfromfile(std::string(KK_TEST_DATA) + "/media/video.mp4", false)) << tag.Error();
    EXPECT_TRUE(tag.Title().empty());
}

std::string box(const std::string &typ, const std::string &inhalt) {
    return be32(8 + inhalt.size()) + typ + inhalt;
}
std::string daten(std::uint32_t typ, const std::string &wert) {
    return box("data", be32(typ) + be32(0) + wert);
}
std::string datei_mit(const std::string &ilst_inhalt) {
    return box("ftyp", "M4A " + be32(0)) +
           box("moov",
               box("udta", box("meta", be32(0) + box("hdlr", std::string(8, '\0') + "mdirappl" + std::string(9, '\0')) +
                                           box("ilst", ilst_inhalt))));
}

TEST(Mp4Lesen, GebauteListen) {
    TempDir dir;
    struct Fall {
        const char *name;
        std::string ilst;
        const char *titel, *genre, *track;
    };
    const Fall faelle[] = {
        // A numbered genre (ID3v1 number + 1), a UTF-16 title, a track of 0 (none).
        {"gnre",
         box("gnre", daten(0, std::string("\0\x12", 2))) + box("\xA9nam", daten(2, std::string("\0H\0i", 4))) +
             box("trkn", daten(0, std::string("\0\0\0\0\0\x05\0\0", 8))),
         "Hi", "Rock", ""},
        // An item whose size reaches beyond the list: it and what follows are not read.
        {"zu_gross",
         box("\xA9nam", daten(1, "Vorn")) + be32(0x7FFFFFFF) +
             "\xA9"
             "alb" +
             daten(1, "x"),
         "Vorn", "", ""},
        // A data box smaller than its header, an item of size 0 (to the end of the list).
        {"klein", box("\xA9nam", be32(4) + "data") + be32(0) + "\xA9gen" + daten(1, "Jazz"), "", "Jazz", ""},
        // A genre number beyond the table.
        {"gnre_gross", box("gnre", daten(0, std::string("\x7F\xFF", 2))), "", "", ""},
    };
    for (const auto &fall : faelle) {
        const std::string pfad = dir.neu(std::string(fall.name) + ".m4a", datei_mit(fall.ilst));
        bool ok = false;
        TAdvancedDatahandler dh = laden(pfad, true, &ok);
        EXPECT_TRUE(ok) << fall.name << ": " << dh.fError;
        EXPECT_EQ(dh.fTags.Title, fall.titel) << fall.name;
        EXPECT_EQ(dh.fTags.genre, fall.genre) << fall.name;
        EXPECT_EQ(dh.fTags.Track, fall.track) << fall.name;
    }
    // MPEG frames named .m4a: not MP4, the data handler stays as another reader left it.
    TAdvancedDatahandler dh;
    dh.fTags.Title = "von ID3";
    dh.ftagpresent = true;
    EXPECT_TRUE(TAdvancedMP4(dh).loadfromfile_mp4(fixture_aus("media", "cbr128.mp3"), true, RTagtyp::tt_mp4));
    EXPECT_EQ(dh.fTags.Title, "von ID3");
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_FALSE(TAdvancedMP4(dh).loadfromfile_mp4(dir.datei("fehlt.m4a"), true, RTagtyp::tt_mp4));
    EXPECT_EQ(dh.fError, dir.datei("fehlt.m4a") + " konnte nicht geöffnet werden! (loadfromfile_mp4 verarbeitung)");
}

} // namespace
} // namespace kk::tags::test::formate
