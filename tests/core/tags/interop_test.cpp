// Interoperability with mutagen in both directions: files mutagen wrote read here with mutagen's values, and
// files written here read in mutagen with ours.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/process.h"
#include "tag_test_util.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

using Werte = std::map<std::string, std::string>;

// Writes each byte as two lowercase digits, high nibble first; for example A1 becomes "a1".
std::string hex(std::string_view b) {
    static const char *ziffern = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s += ziffern[c >> 4];
        s += ziffern[c & 15];
    }
    return s;
}

// What our reader holds, under the keys the fixture script uses.
Werte gelesen(const std::string &datei) {
    TAdvancedTag t;
    // A failed load is reported, but the map is still filled from whatever the object holds.
    EXPECT_TRUE(t.loadfromfile(datei, true)) << t.Error();
    Werte w = {{"Title", t.Title()},
               {"Artist", t.Artist()},
               {"Album", t.Album()},
               {"Year", t.Year()},
               {"genre", t.Genre()},
               {"Track", t.Track()},
               {"comment", t.Comment()},
               {"composer", t.Composer()},
               {"orgartist", t.OrgArtist()},
               {"encoder", t.Encoder()},
               {"v_rating", std::to_string(t.v_rating())},
               {"covers", std::to_string(t.Covers().size())}};
    // If several TXXX frames exist, the last one overwrites the earlier ones.
    for (const auto &r : t.moretags())
        if (r.framename == "TXXX")
            w["TXXX"] = r.framewertString;
    TSimpleTag v1;
    EXPECT_TRUE(v1.loadfromfile(datei));
    // The v1 keys only appear when an ID3v1 tag is present; otherwise a lookup by operator[]
    // yields an empty string.
    if (v1.tagPresent()) {
        const RSimpleTags &s = v1.supportedtags();
        w.insert({{"v1.Title", s.Title},
                  {"v1.Artist", s.Artist},
                  {"v1.Album", s.Album},
                  {"v1.Year", s.Year},
                  {"v1.comment", s.comment},
                  {"v1.Track", s.Track},
                  {"v1.genre", s.genre}});
    }
    return w;
}

// What mutagen reads, one "KEY=value" line each (first value of a key wins).
Werte mutagen(const std::string &datei) {
    std::string out, err;
    // Runs the fixture script's dump mode. A nonzero exit fails the test and shows its stderr.
    int rc = platform::run_and_capture("/usr/bin/python3", {fixture("make_fixtures.py"), "dump", datei}, &out, &err);
    EXPECT_EQ(rc, 0) << err;
    Werte w;
    std::istringstream in(out);
    for (std::string z; std::getline(in, z);) {
        // The line is split at the first '=', so a value may itself contain '='. Lines without '='
        // are ignored.
        auto eq = z.find('=');
        if (eq != std::string::npos)
            w.emplace(z.substr(0, eq), z.substr(eq + 1));
    }
    return w;
}

TEST(Interop, FilesMutagenWroteReadWithItsValues) {
    // Mirrors EXPECTED of make_fixtures.py, which checks the same values in mutagen.
    const std::map<std::string, Werte> erwartet = {
        {"v23_latin1.mp3",
         {{"Title", "Grüße aus Köln"},
          {"Artist", "Die Ärzte"},
          {"Album", "Jazz ist anders"},
          {"Year", "2007"},
          {"genre", "Rock"},
          {"Track", "3/12"},
          {"comment", "Kommentar eins"},
          {"composer", "Farin Urlaub"},
          {"v_rating", "4"},
          {"TXXX", "Stimmung; fröhlich"},
          {"covers", "1"}}},
        {"v23_utf16.mp3",
         {{"Title", "Ωμέγα – Ünïcödé"},
          {"Artist", "Björk"},
          {"Album", "Homogenic"},
          {"Year", "1997"},
          {"genre", "Electronic"},
          {"Track", "7"},
          {"comment", "Zweiter Kommentar"},
          {"orgartist", "Ursprung"},
          {"v_rating", "5"},
          {"covers", "2"}}},
        {"v24_utf8.mp3",
         {{"Title", "日本語のタイトル"},
          {"Artist", "Sigur Rós"},
          {"Album", "Ágætis byrjun"},
          {"Year", "1999"},
          {"genre", "Post-Rock"},
          {"Track", "2/10"},
          {"comment", "Dritter"},
          {"encoder", "LAME"},
          {"v_rating", "3"},
          {"covers", "1"}}},
        {"v24_utf16.mp3",
         {{"Title", "Ça plane pour moi"},
          {"Artist", "Plastic Bertrand"},
          {"Year", "1977"},
          {"genre", "Punk"},
          {"Track", "1"},
          {"comment", "Vierter"},
          {"v_rating", "2"},
          {"covers", "0"}}},
        {"v23_unsync_ext.mp3",
         {{"Title", "ÿÿ Unsync ÿ"},
          {"Artist", "Erweitert"},
          {"Album", "Kopf"},
          {"Year", "2011"},
          {"Track", "5"},
          {"v_rating", "1"},
          {"covers", "1"}}},
        {"v24_unsync_dli.mp3",
         {{"Title", "ÿ Datenlänge ÿ"},
          {"Artist", "Vier"},
          {"Album", "Rahmen"},
          {"Year", "2020"},
          {"Track", "9"},
          {"comment", "Fünfter"},
          {"covers", "1"}}},
        {"v22.mp3",
         {{"Title", "Alt und gut"},
          {"Artist", "Version Zwei"},
          {"Album", "Zwo"},
          {"Year", "1999"},
          {"genre", "Blues"},
          {"Track", "4"},
          {"comment", "Kommentar 2.2"}}},
        {"v1_only.mp3",
         {{"v1.Title", "Nur Eins"},
          {"v1.Artist", "Alte Schule"},
          {"v1.Album", "Hundertachtundzwanzig"},
          {"v1.Year", "1998"},
          {"v1.comment", "Kurz"},
          {"v1.Track", "11"},
          {"v1.genre", "Hard Rock"}}},
    };
    for (const auto &[datei, soll] : erwartet) {
        Werte ist = gelesen(fixture(datei));
        for (const auto &[k, v] : soll)
            EXPECT_EQ(ist[k], v) << datei << " " << k;
    }
}

TEST(Interop, FilesWeWriteReadInMutagen) {
    TempDir d;
    for (bool unicode : {false, true}) {
        // Each pass starts from a copy of the v24_utf8 fixture. Fields not set here, such as
        // Album, Year, Track, the encoder and the cover, must carry over from it.
        std::string f = d.kopie("v24_utf8.mp3", unicode ? "u.mp3" : "a.mp3");
        TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(f, true)) << t.Error();
        t.Title() = unicode ? "Ωμέγα Grüße" : "Grüße €";
        t.Artist() = "Künstler";
        t.Genre() = "Hard Rock";
        t.Comment() = "Ein Kommentar";
        t.Url() = "http://example.org/a";
        t.Composer() = "Komponist";
        t.v_rating() = 4;
        t.v_groups() = "Party/Auto";
        // Saving rewrites the 2.4 fixture as a 2.3 tag (checked below).
        ASSERT_TRUE(t.savetofile(f, nullptr, unicode)) << t.Error();
        TSimpleTag v1;
        v1.supportedtags() = {"7", "Titel Eins", "Künstler", "Album", "2003", "Hard Rock", "Kommentar"};
        // The ID3v1 tag is written after the ID3v2 save and must not disturb it.
        ASSERT_TRUE(v1.savetofile(f)) << v1.error();

        Werte m = mutagen(f);
        EXPECT_EQ(m["version"], "2.3");
        EXPECT_EQ(m["Title"], t.Title());
        EXPECT_EQ(m["Artist"], "Künstler");
        EXPECT_EQ(m["Album"], "Ágætis byrjun");
        EXPECT_EQ(m["Year"], "1999");
        EXPECT_EQ(m["genre"], "Hard Rock");
        EXPECT_EQ(m["Track"], "2/10");
        EXPECT_EQ(m["comment"], "Ein Kommentar");
        EXPECT_EQ(m["composer"], "Komponist");
        EXPECT_EQ(m["encoder"], "LAME");
        EXPECT_EQ(m["url"], "http://example.org/a");
        // Rating 4 is written as the POPM byte 196 under the fixed player address.
        EXPECT_EQ(m["POPM"], "Windows Media Player 9 Series:196");
        // The frame starts with a zero byte, so its owner string is empty and everything after it
        // is data.
        EXPECT_EQ(m["PRIV"], ":" + hex("HOERFIX\xA1"
                                       "4\xA1Party/Auto"s));
        EXPECT_EQ(m["covers"], "1");
        // The fixture's PNG cover is kept with its MIME type and picture type 3.
        EXPECT_TRUE(m["APIC"].starts_with("image/png:3:")) << m["APIC"];
        EXPECT_TRUE(m["APIC"].ends_with(":89504e47")) << m["APIC"];
        EXPECT_EQ(m["v1.Title"], "Titel Eins");
        EXPECT_EQ(m["v1.Artist"], "Künstler");
        EXPECT_EQ(m["v1.Track"], "7");
        EXPECT_EQ(m["v1.genre"], "Hard Rock");
        EXPECT_EQ(m["v1.comment"], "Kommentar");
        // And ours reads the same back.
        Werte w = gelesen(f);
        // Our reader must agree with mutagen on the values each side wrote.
        EXPECT_EQ(w["Title"], m["Title"]);
        EXPECT_EQ(w["v1.Title"], m["v1.Title"]);
        EXPECT_EQ(w["v_rating"], "4");
    }
}

} // namespace
} // namespace kk::tags
