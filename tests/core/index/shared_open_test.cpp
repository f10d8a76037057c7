// The index reads every file once and hands the open file to the ID3v1 reader, the tag facade and the stream
// reader. What they read that way must be exactly what each of them reads when it opens the file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "index_test_util.h"
#include "media/byte_cursor.h"
#include "media/mediainfo.h"
#include "platform/files.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::indexing::testing {
namespace {

namespace md = kk::media;
namespace tg = kk::tags;

std::string bytes_of(const std::string &pfad) {
    auto d = platform::read_file(pfad);
    return d ? *d : std::string();
}

// Everything a reader leaves behind, as text, so that two reads can be compared at once.
std::string zustand(bool ok, const tg::TSimpleTag &t) {
    const tg::RSimpleTags &s = t.supportedtags();
    std::ostringstream o;
    o << ok << '|' << t.error() << '|' << static_cast<int>(t.tagTyp()) << '|' << int(t.tagVers()) << '|' << t.tagSize()
      << '|' << t.tagPresent() << '|' << s.Title << '|' << s.Artist << '|' << s.Album << '|' << s.Year << '|' << s.genre
      << '|' << s.comment << '|' << s.Track;
    return o.str();
}

std::string zustand(bool ok, tg::TAdvancedTag &t) {
    std::ostringstream o;
    o << ok << '|' << t.Error() << '|' << static_cast<int>(t.TagTyp()) << '|' << int(t.TagVers()) << '|' << t.TagSize()
      << '|' << t.TagPresent();
    const tg::RAdvancedTags a = t.supportedtags();
    for (const std::string *f : {&a.Track, &a.Title, &a.Artist, &a.Album, &a.Year, &a.genre, &a.comment, &a.orgartist,
                                 &a.composer, &a.url, &a.copyright, &a.encoder, &a.bpm, &a.v_groups})
        o << '|' << *f;
    o << '|' << a.v_rating << '|' << a.v_synchpos;
    for (const auto &r : t.moretags())
        o << "|raw " << r.framename << '=' << r.framewertString << '@' << r.DebugFrameOffset << '+' << r.DebugFrameLen;
    for (const auto &c : t.Covers())
        o << "|cover " << int(c.CoverType) << ' ' << c.CoverMime << ' ' << std::hash<std::string>{}(c.CoverStream);
    return o.str();
}

std::string zustand(bool ok, const md::RHeaderinf &h) {
    std::ostringstream o;
    o.precision(17);
    o << ok << '|' << static_cast<int>(h.Format) << '|' << h.FormatReadOk << '|' << h.TimeSec << '|' << h.isScan << '|'
      << h.isVBR;
    const md::RHeaderInfMpeg &m = h.Mpeg;
    o << "|mpeg " << m.headerposfirst << ' ' << m.headerreadcount << ' ' << m.framegr << ' ' << m.framezeit << ' '
      << m.vers << ' ' << m.layer << ' ' << m.prot << ' ' << m.bitrate << ' ' << m.samplingrate << ' ' << m.padding
      << ' ' << m.channels << ' ' << m.channelmode << ' ' << m.modeextension << ' ' << m.emphasis;
    for (auto b : m.headerbuffirst)
        o << ' ' << int(b);
    for (auto b : m.headerbuflastread)
        o << ' ' << int(b);
    const md::RHeaderInfFLAC &f = h.Flac;
    o << "|flac " << f.datapos << ' ' << f.minBlockSize << ' ' << f.maxBlockSize << ' ' << f.minFrameSize << ' '
      << f.maxFrameSize << ' ' << f.samlingRate << ' ' << f.channels << ' ' << f.bitsPerSample << ' '
      << f.totalNumberOfSamples;
    const md::RWaveFormatEx &w = h.Wave.WaveFormatEx;
    o << "|wav " << h.Wave.datapos << ' ' << w.wFormatTag << ' ' << w.nChannels << ' ' << w.nSamplesPerSec << ' '
      << w.nAvgBytesPerSec << ' ' << w.nBlockAlign << ' ' << w.wBitsPerSample;
    return o.str();
}

// The three readers on `pfad` as each opens the file itself, and on one shared open file of which the first
// `kopf` bytes are kept in memory.
void vergleichen(const std::string &pfad, std::size_t kopf) {
    SCOPED_TRACE(pfad + " (kopf " + std::to_string(kopf) + ")");
    auto f = md::BoundedFile::open_regular(pfad);
    ASSERT_TRUE(f.has_value());
    f->keep_head(kopf);
    EXPECT_EQ(f->head_kept(), std::min<std::uint64_t>(kopf, f->size()));

    tg::TSimpleTag v1_alt, v1_neu;
    const bool a1 = v1_alt.loadfromfile(pfad);
    const bool n1 = v1_neu.loadfromfile(pfad, *f);
    EXPECT_EQ(zustand(a1, v1_alt), zustand(n1, v1_neu));

    for (bool bilder : {false, true}) {
        tg::TAdvancedTag alt, neu;
        const bool a2 = alt.loadfromfile(pfad, bilder);
        const bool n2 = neu.loadfromfile(pfad, *f, bilder);
        EXPECT_EQ(zustand(a2, alt), zustand(n2, neu));
    }

    md::RHeaderinf ha, hn;
    const bool a3 = md::TMediaInfo::ReadFrameHeader(pfad, false, false, {}, ha);
    const bool n3 = md::TMediaInfo::ReadFrameHeader(pfad, *f, false, false, {}, hn);
    EXPECT_EQ(zustand(a3, ha), zustand(n3, hn));
}

// Every media fixture of the project, and cut and renamed copies of them, read both ways.
TEST(GeteilteDatei, LesenWieMitEigenerDatei) {
    Scratch s("geteilt");
    std::vector<std::string> dateien;
    for (const char *ordner : {"index", "media", "tags", "tags_formats"})
        for (const auto &e : fs::directory_iterator(std::string(KK_TEST_DATA) + "/" + ordner))
            if (e.is_regular_file() && e.path().extension() != ".sh" && e.path().extension() != ".py")
                dateien.push_back(e.path().string());
    ASSERT_GT(dateien.size(), 30u);
    // Copies cut short (tag or frames running past the end, a file under the readers' minimum sizes) and under
    // other extensions (a reader meeting bytes of another format).
    int n = 0;
    for (const std::string &d : std::vector<std::string>(dateien)) {
        const std::string b = bytes_of(d);
        const std::string ext = fs::path(d).extension().string();
        for (std::size_t laenge : {std::size_t{150}, std::size_t{600}, b.size() / 3})
            if (laenge < b.size()) {
                const std::string p = s.str() + "/kurz" + std::to_string(n++) + ext;
                ASSERT_TRUE(platform::write_file(p, b.substr(0, laenge)));
                dateien.push_back(p);
            }
        for (const char *andere : {".mp3", ".flac", ".ogg", ".wav", ".wma", ".mid", ".aac"})
            if (ext != andere) {
                const std::string p = s.str() + "/anders" + std::to_string(n++) + andere;
                ASSERT_TRUE(platform::write_file(p, b));
                dateien.push_back(p);
            }
    }
    for (const std::string &d : dateien)
        for (std::size_t kopf : {std::size_t{0}, std::size_t{7}, std::size_t{300}, std::size_t{16384}})
            vergleichen(d, kopf);
    // The index record from a file the build has opened, and from the name alone.
    for (const std::string &d : dateien) {
        SCOPED_TRACE(d);
        auto f = md::BoundedFile::open_regular(d);
        ASSERT_TRUE(f.has_value());
        std::string fehler_a, zinf_a, fehler_n, zinf_n;
        Tagwerte wa, wn;
        const bool a = zinf_und_tags_lesen(d, false, false, fehler_a, zinf_a, wa, {});
        const bool n = zinf_und_tags_lesen(d, *f, false, false, fehler_n, zinf_n, wn, {});
        EXPECT_EQ(a, n);
        EXPECT_EQ(fehler_a, fehler_n);
        EXPECT_EQ(zinf_a, zinf_n);
        EXPECT_EQ(wa.title + '|' + wa.artist + '|' + wa.album + '|' + wa.year + '|' + wa.genre + '|' + wa.comment +
                      '|' + wa.track,
                  wn.title + '|' + wn.artist + '|' + wn.album + '|' + wn.year + '|' + wn.genre + '|' + wn.comment +
                      '|' + wn.track);
    }
}

// What cannot be opened as a regular file is left to the readers, which report it as before; nothing blocks.
TEST(GeteilteDatei, KeineRegulaereDatei) {
    Scratch s("keine");
    const std::string fifo = s.str() + "/rohr.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string ordner = s.str() + "/ordner.mp3";
    fs::create_directories(ordner);
    const std::string fehlt = s.str() + "/fehlt.mp3";
    std::string err;
    for (const std::string &p : {fifo, ordner, fehlt}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(md::BoundedFile::open_regular(p, &err).has_value());
        EXPECT_NE(err.find(p), std::string::npos);
        std::string fehler, zinf;
        EXPECT_FALSE(zinf_lesen(p, false, false, fehler, zinf, {}));
        EXPECT_EQ(fehler, "Fehler beim Laden des Tag " + p + " Datei nicht gefunden");
    }
}

} // namespace
} // namespace kk::indexing::testing
