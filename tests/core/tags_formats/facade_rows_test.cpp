// The facade's rows for FLAC, Ogg, WMA/WMV, MIDI and WAV: what it offers, reading, saving and removing.
#include <gtest/gtest.h>

#include "formats_test_util.h"
#include "tags/advanced_tag.h"

namespace kk::tags::test::formate {
namespace {

// Each row gives the four flags tagsupport must set for a file name; the upper-case FLAC row shows
// the extension is matched regardless of case, and .txt gets none.
TEST(FacadeFormate, Unterstuetzung) {
    struct Fall {
        const char *datei;
        bool read, write, cover, rating;
    };
    const Fall faelle[] = {
        {"a.flac", true, true, true, false},  {"a.FLAC", true, true, true, false},
        {"a.wma", true, true, false, true},   {"a.wmv", true, true, false, true},
        {"a.ogg", true, false, false, false}, {"a.mid", true, false, false, false},
        {"a.wav", true, false, false, false}, {"a.txt", false, false, false, false},
    };
    for (const Fall &f : faelle) {
        // All four start false, so a flag the call leaves untouched counts as unsupported.
        bool r = false, w = false, c = false, ra = false;
        TAdvancedTag::tagsupport(f.datei, r, w, c, ra);
        // Comparing as vectors prints all four flags together when a row fails, tagged with its
        // file name.
        EXPECT_EQ((std::vector<bool>{r, w, c, ra}), (std::vector<bool>{f.read, f.write, f.cover, f.rating})) << f.datei;
    }
}

TEST(FacadeFormate, Lesen) {
    struct Fall {
        const char *datei;
        RTagtyp typ;
        std::string title;
    };
    const Fall faelle[] = {
        {"mutagen.flac", RTagtyp::tt_flac, "Grüße aus Köln"}, {"vorbis.ogg", RTagtyp::tt_vorbis, "Ogg Titel"},
        {"mutagen.wma", RTagtyp::tt_wma, "Mutagen Titel"},    {"text.mid", RTagtyp::tt_midi, "Für Elise"},
        {"ffmpeg.wav", RTagtyp::tt_wav, "WAV Titel"},
    };
    TAdvancedTag tag;
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.datei);
        // Resetting the title before each load shows that the load replaced the previous file's
        // value instead of keeping it.
        tag.Title() = "vom Vorgaenger";
        ASSERT_TRUE(tag.loadfromfile(fixture(f.datei), true)) << tag.Error();
        EXPECT_EQ(tag.TagTyp(), f.typ);
        EXPECT_TRUE(tag.TagPresent());
        EXPECT_EQ(tag.Title(), f.title);
    }
    // The last load was the WAV file, which has no pictures; the FLAC fixture carries two when
    // pictures are requested.
    EXPECT_EQ(tag.Covers().size(), 0u);
    ASSERT_TRUE(tag.loadfromfile(fixture("mutagen.flac"), true));
    EXPECT_EQ(tag.Covers().size(), 2u);
    // Pictures only when asked for (a save then keeps them as they are).
    ASSERT_TRUE(tag.loadfromfile(fixture("mutagen.flac"), false));
    EXPECT_EQ(tag.Covers().size(), 0u);
    // A damaged WMA file: false with the reader's text.
    TempDir dir;
    // A thousand 'x' bytes named .wma: the WMA reader must reject them.
    std::string p = dir.neu("kaputt.wma", std::string(1000, 'x'));
    EXPECT_FALSE(tag.loadfromfile(p, true));
    EXPECT_EQ(tag.Error(), p + " konnte nicht geöffnet werden! (loadfromfile_wma verabeitung)");
}

// Ogg, MIDI and WAV load, but saving and removing both fail and leave the copy byte for byte equal
// to its fixture.
TEST(FacadeFormate, SpeichernNurWoEinSchreiberIst) {
    TempDir dir;
    TAdvancedTag tag;
    for (const char *f : {"vorbis.ogg", "text.mid", "ffmpeg.wav"}) {
        std::string p = dir.kopie(f, f);
        ASSERT_TRUE(tag.loadfromfile(p, true));
        tag.Title() = "Neu";
        EXPECT_FALSE(tag.savetofile(p, nullptr, false)) << f;
        EXPECT_EQ(tag.Error(), p + ": das Format kann diesen Tag nicht schreiben") << f;
        EXPECT_FALSE(tag.kill(p, nullptr)) << f;
        EXPECT_EQ(lesen(p), lesen(fixture(f))) << f;
    }
    std::string p = dir.kopie("mutagen.flac", "s.flac");
    ASSERT_TRUE(tag.loadfromfile(p, true));
    tag.Album() = "Über die Fassade";
    std::vector<std::string> texte;
    // The progress callback collects each text it receives; "CopyAudioData" among them shows the
    // FLAC rewrite copied the audio part.
    ASSERT_TRUE(tag.savetofile(
        p, [&](long long, long long, const std::string &t) { texte.push_back(t); }, false))
        << tag.Error();
    EXPECT_NE(std::find(texte.begin(), texte.end(), "CopyAudioData"), texte.end());
    ASSERT_TRUE(tag.loadfromfile(p, true));
    EXPECT_EQ(tag.Album(), "Über die Fassade");
    // The covers loaded with pictures enabled survive the save unchanged: still two.
    EXPECT_EQ(tag.Covers().size(), 2u);

    p = dir.kopie("mutagen.wma", "s.wma");
    ASSERT_TRUE(tag.loadfromfile(p, true));
    // WMA is the row with rating support, so rating and groups must round-trip through save and
    // reload.
    tag.v_rating() = 5;
    tag.v_groups() = "Lieblinge";
    ASSERT_TRUE(tag.savetofile(p, nullptr, false)) << tag.Error();
    ASSERT_TRUE(tag.loadfromfile(p, true));
    EXPECT_EQ(tag.v_rating(), 5);
    EXPECT_EQ(tag.v_groups(), "Lieblinge");
}

// Removing: FLAC keeps its other blocks and gets an empty comment block and no pictures; WMA keeps only the
// own rating form.
TEST(FacadeFormate, Entfernen) {
    TempDir dir;
    TAdvancedTag tag;
    std::string p = dir.kopie("mutagen.flac", "k.flac");
    ASSERT_TRUE(tag.kill(p, nullptr)) << tag.Error();
    std::string err;
    // flac -s -t decodes and checks the stream, proving the audio survived the rewrite.
    EXPECT_TRUE(werkzeug("/usr/bin/flac", {"-s", "-t", p}, &err)) << err;
    auto m = mutagen(p);
    EXPECT_EQ(werte(m, "FEHLER"), std::vector<std::string>{});
    // Apart from errors, "length" must be the only key mutagen reports: no comments and no
    // pictures remain.
    for (const auto &[k, v] : m)
        EXPECT_TRUE(k == "length") << k << "=" << v;
    ASSERT_TRUE(tag.loadfromfile(p, true));
    // A tag is still present because an empty comment block stays behind, yet it holds no values.
    EXPECT_TRUE(tag.TagPresent());
    EXPECT_EQ(tag.supportedtags(), RAdvancedTags{});
    std::string d = lesen(p);
    // The vendor string followed by a zero little-endian comment count is that empty block.
    EXPECT_NE(d.find("reference tag_advanced_vorbis" + le32(0)), std::string::npos);

    p = dir.kopie("mutagen.wma", "k.wma");
    ASSERT_TRUE(tag.kill(p, nullptr)) << tag.Error();
    m = mutagen(p);
    // Only the rating in this program's own form is kept.
    EXPECT_EQ(werte(m, "asf.Rating"), std::vector<std::string>{"0:HOERFIX¡0¡"});
    for (const char *weg : {"asf.Title", "asf.Author", "asf.Description", "asf.WM/AlbumTitle", "asf.WM/TrackNumber",
                            "asf.WM/SharedUserRating", "asf.WM/Composer", "asf.WM/BeatsPerMinute"})
        EXPECT_EQ(werte(m, weg), std::vector<std::string>{}) << weg;
    // Stream attributes such as IsVBR are not tags and stay.
    EXPECT_EQ(werte(m, "asf.IsVBR"), std::vector<std::string>{"2:True"});
    // ffmpeg decodes the whole file to null output; any error makes the tool fail.
    EXPECT_TRUE(werkzeug("/usr/bin/ffmpeg", {"-v", "error", "-i", p, "-f", "null", "-"}, &err)) << err;
}

} // namespace
} // namespace kk::tags::test::formate
