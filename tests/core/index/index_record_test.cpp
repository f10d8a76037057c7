/*
 * Tests the helpers that turn one media file into index data: the display name from title, artist
 * and ignore words; the info string of 17 tab-ended subfields read from tags and stream facts; the
 * merge rules used when a stored row is refreshed; CUE rows; and the collecting of group names.
 * Subfields count from 1 in db::setsubfield and getsubfield but from 0 in the vector from teile,
 * so t[9] is subfield 10. The sample files come from the KK_TEST_DATA folder.
 */
#include <gtest/gtest.h>

#include "db/subfields.h"
#include "index/index_record.h"
#include "index_test_util.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "tags/advanced_tag.h"

namespace kk::indexing {
namespace {

using testing::fixture;

// Turns the parts into owned strings so the tests can index and compare them after zinf changes.
std::vector<std::string> teile(const std::string &zinf) {
    std::vector<std::string> out;
    for (auto t : db::split_subfields(zinf))
        out.emplace_back(t);
    return out;
}

TEST(Anzeigename, ComposedNameAndIgnoreWords) {
    const auto w = ignorewoerter_vorgabe();
    struct Fall {
        const char *title, *artist, *erwartet;
    };
    // Title and artist join as "artist - title" after trimming, and either one alone is used as it
    // is. Both empty, or an ignore word found in either of them, falls back to the file name
    // without folder and extension.
    const Fall faelle[] = {
        {"Song (Remix)", "Band", "Band - Song (Remix)"},
        {"  Nur Name ", "", "Nur Name"},
        {"", " Nur Band", "Nur Band"},
        {"", "", "01 datei"},
        {"Intro", "Various Artists", "01 datei"}, // "VARIOUS" occurs
        {"Theme", "Soundtrack", "01 datei"},      // "TRACK" occurs inside a word
        {"", "unknown", "01 datei"},
        {"Über", "Ärzte", "Ärzte - Über"},
        {"tITEL", "x", "01 datei"}, // case-folded comparison
    };
    for (const auto &f : faelle)
        EXPECT_EQ(anzeigename("/m/01 datei.mp3", f.title, f.artist, w), f.erwartet) << f.title << "|" << f.artist;
    // Empty ignore words reject nothing; a user's own word counts.
    EXPECT_EQ(anzeigename("/m/a.mp3", "Song", "Various", {"", ""}), "Various - Song");
    // The user's "bonus" matches "Bonus" regardless of case, so the name falls back to "a".
    EXPECT_EQ(anzeigename("/m/a.mp3", "Bonus", "Band", {"bonus"}), "a");
}

TEST(ZinfLesen, Mp3TagPrecedenceAndStreamFacts) {
    std::string fehler, zinf;
    ASSERT_TRUE(zinf_lesen(fixture("remix.mp3"), false, false, fehler, zinf, {})) << fehler;
    EXPECT_TRUE(fehler.empty());
    const auto t = teile(zinf);
    // Every subfield, the last included, ends with a tab, so 17 parts mean 17 tabs and a trailing
    // tab.
    ASSERT_EQ(t.size(), 17u);
    EXPECT_EQ(std::count(zinf.begin(), zinf.end(), '\t'), 17);
    EXPECT_EQ(zinf.back(), '\t');
    EXPECT_EQ(t[0], "Album Zwei"); // the multi-format tag beats ID3v1
    EXPECT_EQ(t[1], "00:00");
    EXPECT_EQ(t[2], "Version 2"); // 22050 Hz is MPEG-2
    EXPECT_EQ(t[3], "Layer 3");
    EXPECT_EQ(t[4], "Single channel");
    EXPECT_EQ(t[5], "22050 Hz");
    EXPECT_EQ(t[6], "32 kBit");
    EXPECT_EQ(t[11], "3");
    EXPECT_EQ(t[13], "2001");
    // The failure message names the subfield counted from 1.
    for (int i : {8, 9, 12, 14, 15, 16})
        EXPECT_EQ(t[static_cast<std::size_t>(i)], "") << i + 1;
    const auto mtime = platform::file_mtime(fixture("remix.mp3"));
    ASSERT_TRUE(mtime);
    // Subfield 11 holds the file's modification time, in local time and in the date format of
    // platform::format_datetime.
    EXPECT_EQ(t[10], platform::format_datetime(platform::local_from_unix(*mtime)));

    Tagwerte w;
    // tagslesen gives the raw tag values that anzeigename would combine.
    tagslesen(fixture("remix.mp3"), w, fehler);
    EXPECT_TRUE(fehler.empty());
    EXPECT_EQ(w.title, "Song (Remix)");
    EXPECT_EQ(w.artist, "Band");
    EXPECT_EQ(w.year, "2001");
}

TEST(ZinfLesen, WavFlacAndUntaggedFiles) {
    std::string fehler, zinf;
    ASSERT_TRUE(zinf_lesen(fixture("wav_stereo.wav"), false, false, fehler, zinf, {}));
    auto t = teile(zinf);
    EXPECT_EQ(t[1], "00:00");
    // A WAV file has no MPEG version or layer, so both stay empty.
    EXPECT_EQ(t[2], "");
    EXPECT_EQ(t[3], "");
    EXPECT_EQ(t[4], "2 Channels");
    EXPECT_EQ(t[5], "44100 Hz");
    // The rate of a WAV file is bytes per second divided by 1024: 176400 / 1024 = 172.27, shown as
    // 172.
    EXPECT_EQ(t[6], "172 kByte/sec"); // 176400 / 1024

    ASSERT_TRUE(zinf_lesen(fixture("flac_stereo.flac"), false, false, fehler, zinf, {}));
    t = teile(zinf);
    EXPECT_EQ(t[4], "2 Channels");
    // For FLAC the sample rate comes without " Hz" and the bit rate stays empty.
    EXPECT_EQ(t[5], "44100");
    EXPECT_EQ(t[6], "");

    ASSERT_TRUE(zinf_lesen(fixture("notag.mp3"), false, false, fehler, zinf, {}));
    t = teile(zinf);
    // Without a tag the album is empty, yet the stream facts are still read.
    EXPECT_EQ(t[0], "");
    EXPECT_EQ(t[3], "Layer 3");
}

TEST(ZinfLesen, ContainerFilesGetLengthRateChannelsAndBitRate) {
    struct Fall {
        const char *datei, *laenge, *kanaele, *rate;
    };
    const Fall faelle[] = {
        {"vorbis_stereo.ogg", "00:01", "2 Channels", "44100 Hz"}, {"opus_mono.opus", "00:00", "1 Channels", "48000 Hz"},
        {"wmav2.wma", "00:01", "2 Channels", "44100 Hz"},         {"alac.m4a", "00:00", "1 Channels", "22050 Hz"},
        {"adts.aac", "00:01", "2 Channels", "48000 Hz"},          {"pcm16.aiff", "00:00", "1 Channels", "22050 Hz"},
        {"video.webm", "00:01", "1 Channels", "48000 Hz"},
    };
    for (const auto &f : faelle) {
        std::string fehler, zinf;
        // These samples come from the shared media folder, not from the index fixtures.
        const std::string pfad = std::string(KK_TEST_DATA) + "/media/" + f.datei;
        ASSERT_TRUE(zinf_lesen(pfad, false, false, fehler, zinf, {})) << f.datei << ": " << fehler;
        const auto t = teile(zinf);
        EXPECT_EQ(t[1], f.laenge) << f.datei;
        EXPECT_EQ(t[2], "") << f.datei;
        EXPECT_EQ(t[4], f.kanaele) << f.datei;
        EXPECT_EQ(t[5], f.rate) << f.datei;
        // Only the unit is checked, as the bit rate number differs from file to file.
        EXPECT_TRUE(t[6].ends_with(" kBit")) << f.datei << ": " << t[6];
    }
}

TEST(ZinfLesen, TrackZeroIsMissingAndTabsBecomeBlanks) {
    std::string fehler, zinf;
    ASSERT_TRUE(zinf_lesen(fixture("track0.mp3"), false, false, fehler, zinf, {}));
    // A track number of 0 is stored as an empty subfield.
    EXPECT_EQ(teile(zinf)[11], "");

    ASSERT_TRUE(zinf_lesen(fixture("tab_value.mp3"), false, false, fehler, zinf, {}));
    const auto t = teile(zinf);
    ASSERT_EQ(t.size(), 17u);
    // A tab inside a tag value becomes a blank, so the value cannot split the string and the count
    // stays 17.
    EXPECT_EQ(t[0], "Links Rechts");
    EXPECT_EQ(t[7], "Rock Pop");
}

TEST(ZinfLesen, MissingFileFailsWithTheReadersText) {
    std::string fehler, zinf = "alt";
    // An empty path fails and empties zinf, which held "alt" before.
    EXPECT_FALSE(zinf_lesen("", false, false, fehler, zinf, {}));
    EXPECT_TRUE(zinf.empty());
    EXPECT_FALSE(zinf_lesen("/nicht/da.mp3", false, false, fehler, zinf, {}));
    // A missing file fails with the reader's error text in fehler.
    EXPECT_TRUE(fehler.starts_with("Fehler beim Laden des Tag ")) << fehler;
    Tagwerte w;
    tagslesen("/nicht/da.mp3", w, fehler);
    EXPECT_TRUE(fehler.starts_with("Fehler beim Laden des Tag ")) << fehler;
}

TEST(ZinfLesen, RatingGroupsBpmAndSyncFromTheTag) {
    testing::Scratch s("rating");
    // A copy is written, so the shared fixture stays unchanged.
    const std::string datei = s.copy("other_song.mp3", "r.mp3");
    {
        tags::TAdvancedTag tag;
        ASSERT_TRUE(tag.loadfromfile(datei, true));
        tag.v_rating() = 4;
        tag.v_groups() = "Party/Auto";
        tag.Bpm() = "128";
        tag.v_synchpos() = 1500;
        ASSERT_TRUE(tag.savetofile(datei, {}, false)) << tag.Error();
    }
    std::string fehler, zinf;
    ASSERT_TRUE(zinf_lesen(datei, false, false, fehler, zinf, {}));
    const auto t = teile(zinf);
    // Rating, groups, BPM and sync position land in subfields 9, 10, 13 and 17.
    EXPECT_EQ(t[8], "4");
    EXPECT_EQ(t[9], "Party/Auto");
    EXPECT_EQ(t[12], "128");
    EXPECT_EQ(t[16], "1500");
}

TEST(ZinfMergeregeln, PlayStatisticsSurviveAndTagsWin) {
    const auto r = zinf_mergeregeln(true);
    ASSERT_EQ(r.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_EQ(r[i], i == 14 || i == 15 ? 3 : 2) << i + 1;
    const auto r2 = zinf_mergeregeln(false);
    // With false, rating and groups (subfields 9 and 10) also get rule 3.
    EXPECT_EQ(r2[8], 3);
    EXPECT_EQ(r2[9], 3);

    // A stored row with a play count of 7 and rating 2, refreshed from a file rated 5 without statistics.
    std::string alt = db::createsubfieldstring(17), neu = db::createsubfieldstring(17), ergebnis;
    db::setsubfield(alt, 16, "7");
    db::setsubfield(alt, 15, "01.02.2020 10:00:00");
    db::setsubfield(alt, 9, "2");
    db::setsubfield(neu, 9, "5");
    // Traced: the new row has empty statistics but rating 5, so the result keeps the count 7 and
    // the date and takes rating 5 in place of 2.
    ASSERT_TRUE(db::mergesubfields(alt, neu, r, ergebnis, nullptr));
    EXPECT_EQ(db::getsubfield(ergebnis, 16), "7");
    EXPECT_EQ(db::getsubfield(ergebnis, 15), "01.02.2020 10:00:00");
    EXPECT_EQ(db::getsubfield(ergebnis, 9), "5");
    // An older row with fewer subfields grows to 17.
    ASSERT_TRUE(db::mergesubfields("a\tb\t", neu, r, ergebnis, nullptr));
    EXPECT_EQ(db::split_subfields(ergebnis).size(), 17u);
}

TEST(CueZeilen, TrackAndSheetRows) {
    const auto z = cue_trackzeile("/m/Album.cue", {"Intro", "Queen", "00:00:00"});
    // The display name is "artist - title [CUE start]", the path is the CUE file, and the two last
    // fields stay empty.
    EXPECT_EQ(z, (db::dbrowdata{"Queen - Intro [CUE 00:00:00]", "/m/Album.cue", "", ""}));
    // An empty artist still leaves the " - " before the title.
    EXPECT_EQ(cue_trackzeile("/m/A.cue", {"T", "", "01:00:00"})[0], " - T [CUE 01:00:00]");
    EXPECT_EQ(cue_anzeigename("/m/Album.cue"), "Album [CUE]");
}

TEST(Gruppen, DistinctTrimmedNamesWithoutCase) {
    std::vector<std::string> liste{"Party"};
    std::string zinf = db::createsubfieldstring(17);
    // Blanks around each part are trimmed and the empty part between "//" is dropped.
    db::setsubfield(zinf, 10, " party / Auto //Ärger");
    gruppen_sammeln(zinf, liste);
    db::setsubfield(zinf, 10, "AUTO/ärger/Neu");
    gruppen_sammeln(zinf, liste);
    // Names match regardless of case, umlauts included; the spelling already in the list is kept
    // and new names are appended in order.
    EXPECT_EQ(liste, (std::vector<std::string>{"Party", "Auto", "Ärger", "Neu"}));
}

} // namespace
} // namespace kk::indexing
