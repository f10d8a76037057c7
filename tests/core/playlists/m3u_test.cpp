// The M3U dialect: lists of other players (relative, Windows and link paths, any line end, Windows-1252 or UTF-8
// with a mark), the program's own lists read back as written, and a failed write that keeps the old list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "playlists/m3u.h"

namespace fs = std::filesystem;
using namespace kk::playlists;

namespace {

TEST(M3u, AbsolutePaths) {
    const std::vector<std::pair<std::string, bool>> faelle = {
        {"D:\\Musik\\a.mp3", true},
        {"d:/x.mp3", true},
        {"\\\\server\\share\\a.mp3", true},
        {"/home/u/a.mp3", true},
        {"http://radio/x", true},
        {"rtsp+tcp://h/a", true},
        {"Musik\\a.mp3", false},
        {"..\\a.mp3", false},
        {"\\Musik\\a.mp3", false},
        {"Musik/a.mp3", false},
        {"a:", false},
        {"/h", true},
        {"1x://y", false},
    };
    for (const auto &[pfad, absolut] : faelle)
        EXPECT_EQ(istabsolut(pfad), absolut) << pfad;
}

TEST(M3u, ListsOfOtherPlayers) {
    // CR LF, LF and lone CR; a title with a duration; relative paths of both separators; links; no title.
    const std::string liste = "\xEF\xBB\xBF#EXTM3U\r\n"
                              "#EXTINF:215,Artist - Title\r\n"
                              "Musik\\a.mp3\n"
                              "#EXTINF:-1,\r"
                              "\\Musik\\b.mp3\r\n"
                              "Musik/c d.flac\r\n"
                              "../oben.ogg\r\n"
                              "#EXTINF:10,Radio\r\n"
                              "http://radio.example/stream\r\n"
                              "file:///home/u/L%C3%A4nge%20eins.mp3\r\n"
                              "# a comment\r\n"
                              "\r\n"
                              "D:\\Alt\\lied.name.mpeg\r\n";
    std::string fehler;
    const auto e = m3u_auswerten(liste, "/home/u/Listen", fehler);
    ASSERT_TRUE(e) << fehler;
    const std::vector<M3uEintrag> erwartet = {
        {"/home/u/Listen/Musik/a.mp3", "Artist - Title", ""}, {"/home/u/Listen/Musik/b.mp3", "b", ""},
        {"/home/u/Listen/Musik/c d.flac", "c d", ""},         {"/home/u/Listen/../oben.ogg", "oben", ""},
        {"http://radio.example/stream", "Radio", ""},         {"/home/u/Länge eins.mp3", "Länge eins", ""},
        {"D:\\Alt\\lied.name.mpeg", "lied.name", ""},
    };
    EXPECT_EQ(*e, erwartet);
    // A list of a Windows program in Windows-1252: "Grüße" in one byte per letter.
    const auto w = m3u_auswerten("#EXTM3U\r\n#EXTINF:0,Gr\xFC\xDF"
                                 "e | 3:20\r\nC:\\Musik\\gr\xFC\xDF"
                                 "e.mp3\r\n",
                                 "/x", fehler);
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, (std::vector<M3uEintrag>{{"C:\\Musik\\grüße.mp3", "Grüße", "3:20"}}));
    // No header, or nothing at all: not a list.
    for (const std::string &kein : {std::string("Musik/a.mp3\r\n"), std::string(), std::string("\xEF\xBB\xBF")}) {
        fehler.clear();
        EXPECT_FALSE(m3u_auswerten(kein, "/x", fehler));
        EXPECT_EQ(fehler, text_ungueltige_playliste);
    }
}

TEST(M3u, OwnListsReadBackAsWrittenAndAFailedWriteLeavesWhatWasThere) {
    const fs::path ordner = fs::path(::testing::TempDir()) / ("kk_m3u_" + std::to_string(::getpid()));
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    const std::string datei = (ordner / "Default.m3u").string();
    const std::vector<M3uEintrag> liste = {
        {"/musik/Song.mp3", "Song", "3:20"},
        {"/musik/ohne.mp3", "Ohne zweiten", ""},
        {"/musik/€ und Ω.flac", "Titel | mit Strich", "x"},
        {"  ", "leerer Pfad", "fällt weg"},
    };
    std::string fehler;
    ASSERT_TRUE(m3u_schreiben(datei, liste, fehler)) << fehler;
    EXPECT_EQ(*kk::platform::read_file(datei), "#EXTM3U\r\n"
                                               "#EXTINF:0,Song | 3:20\r\n/musik/Song.mp3\r\n"
                                               "#EXTINF:0,Ohne zweiten |\r\n/musik/ohne.mp3\r\n"
                                               "#EXTINF:0,Titel   mit Strich | x\r\n/musik/€ und Ω.flac\r\n");
    const auto zurueck = m3u_lesen(datei, fehler);
    ASSERT_TRUE(zurueck) << fehler;
    EXPECT_EQ(*zurueck, (std::vector<M3uEintrag>{{"/musik/Song.mp3", "Song", "3:20"},
                                                 {"/musik/ohne.mp3", "Ohne zweiten", ""},
                                                 {"/musik/€ und Ω.flac", "Titel   mit Strich", "x"}}));
    // A list that cannot replace what stands under its name (here a folder) leaves that as it was and says why;
    // no temporary file stays behind.
    const fs::path besetzt = ordner / "besetzt.m3u";
    fs::create_directories(besetzt / "inhalt");
    fehler.clear();
    EXPECT_FALSE(m3u_schreiben(besetzt.string(), liste, fehler));
    EXPECT_FALSE(fehler.empty());
    EXPECT_TRUE(fs::exists(besetzt / "inhalt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()), 2);
    EXPECT_FALSE(m3u_lesen((ordner / "fehlt.m3u").string(), fehler));
    fs::remove_all(ordner);
}

// A file is read in blocks: lines, CR LF pairs and multi-byte characters that straddle a block's end read as they
// do from memory.
TEST(M3u, FilesReadInBlocksGiveTheSameLinesAsMemory) {
    const fs::path datei = fs::path(::testing::TempDir()) / ("kk_zeilen_" + std::to_string(::getpid()) + ".txt");
    std::string bytes = "\xEF\xBB\xBF";
    const char *enden[] = {"\r\n", "\n", "\r", "\r\r\n"};
    for (int i = 0; bytes.size() < 300000; ++i)
        bytes +=
            std::string(static_cast<std::size_t>(i * 7919 % 300), 'a' + i % 26) + (i % 2 ? "€" : "\xE9") + enden[i % 4];
    bytes += "ohne Ende";
    ASSERT_TRUE(kk::platform::write_file(datei.string(), bytes));
    std::vector<std::string> aus_datei, aus_speicher;
    std::string fehler;
    ASSERT_TRUE(ansi_zeilen_lesen(
        datei.string(), [&](std::string &&z) { aus_datei.push_back(z); }, fehler));
    ansi_zeilen_zerlegen(bytes, [&](std::string &&z) { aus_speicher.push_back(z); });
    EXPECT_EQ(aus_datei, aus_speicher);
    EXPECT_EQ(aus_speicher.back(), "ohne Ende");
    EXPECT_EQ(aus_speicher[0], "é"); // Windows-1252
    EXPECT_TRUE(aus_speicher[1].ends_with("€")) << aus_speicher[1];
    fs::remove(datei);
}

// Lines no path can fill: one longer than any path (here spanning several blocks of the file reader) is left out
// and counted, and so is a line holding a NUL; the lines around them stay. A list with a UTF-16 mark, in either
// byte order, reads as the same text (a character outside the BMP split across blocks included).
TEST(M3u, OverlongLinesAndNulAreLeftOutAndUtf16IsRecognised) {
    const fs::path datei = fs::path(::testing::TempDir()) / ("kk_lang_" + std::to_string(::getpid()) + ".m3u");
    std::string fehler;
    auto lesen = [&](const std::string &bytes, Lesehinweise &h) {
        EXPECT_TRUE(kk::platform::write_file(datei.string(), bytes));
        std::vector<std::string> zeilen;
        EXPECT_TRUE(ansi_zeilen_lesen(
            datei.string(), [&](std::string &&z) { zeilen.push_back(z); }, fehler, &h));
        return zeilen;
    };
    Lesehinweise h;
    const std::string lang(3 * max_zeilenlaenge, 'x');
    const std::string knapp(max_zeilenlaenge, 'y'); // the longest line kept, across a block's end
    EXPECT_EQ(
        lesen("#EXTM3U\r\n/a.mp3\r\n" + lang + std::string("\r\n/b\0c.mp3\n", 11) + knapp + "\r\n/d.mp3\r\n" + lang, h),
        (std::vector<std::string>{"#EXTM3U", "/a.mp3", knapp, "/d.mp3"}));
    EXPECT_EQ(h.zu_lang, 2);
    EXPECT_EQ(h.mit_nul, 1);
    EXPECT_EQ(lesehinweis_text("L", h), "Die Datei L enthält Zeilen, die übergangen wurden:\n\r2 Zeile(n) länger als "
                                        "65536 Bytes (länger, als ein Pfad sein kann)\n\r1 Zeile(n) mit NUL-Zeichen");
    EXPECT_EQ(lesehinweis_text("L", {}), "");

    // The playlist reader counts the same way.
    Lesehinweise m;
    const auto eintraege = m3u_lesen(datei.string(), fehler, &m);
    ASSERT_TRUE(eintraege);
    EXPECT_EQ(eintraege->size(), 3u);
    EXPECT_EQ(m.zu_lang, 2);

    std::u16string text = u"#EXTM3U\r\n/Grüße/a.mp3\r\n";
    while (text.size() < 32700)
        text += u"/x.mp3\n";
    // The high surrogate ends the first block of 65536 bytes (two of them the mark).
    text += std::u16string(32766 - text.size() - 2, u'z') + u"\n/";
    text += u"\U0001F3B5.mp3";
    for (bool le : {true, false}) {
        std::string bytes = le ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            bytes += le ? std::string{lo, hi} : std::string{hi, lo};
        }
        Lesehinweise u;
        const auto zeilen = lesen(bytes, u);
        ASSERT_GT(zeilen.size(), 2u);
        EXPECT_EQ(zeilen[1], "/Grüße/a.mp3");
        EXPECT_EQ(zeilen.back(), "/\U0001F3B5.mp3");
        EXPECT_EQ(u.mit_nul, 0);
    }
    fs::remove(datei);
}

} // namespace
