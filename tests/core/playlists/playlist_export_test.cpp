// The playlist export: CSV, M3U in Windows-1252 and M3U in UTF-8 for network players, byte for byte; the link
// encoding; the entries the ANSI format cannot hold; a failed write that keeps the older file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "db/dyngrid.h"
#include "platform/files.h"
#include "playlists/playlist_export.h"
#include "ui/recording_dialogs.h"

namespace fs = std::filesystem;
using namespace kk::playlists;

namespace {

using Zeilen = std::vector<std::array<std::string, 3>>;

class PlaylistExport : public ::testing::Test {
protected:
    // dialogs is declared before liste, so it is already constructed when liste's constructor
    // receives it; swapping the two member declarations would hand liste an unconstructed object.
    PlaylistExport() : liste("Playliste", dialogs) {
        // Any text that reaches on_unexpected becomes a test failure naming that text, so an
        // export that raises a question shows up in the test result.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
        // Three columns, as fuellen and the exports use them: display text, second text (a
        // duration such as "3:35"), path.
        liste.setcolcount(3);
        liste.clearlikestringgrid();
    }
    // Runs after every test; the folder is removed only if ordner() was called, since ordner_
    // stays empty otherwise.
    ~PlaylistExport() override {
        // The export reads the list and never complains about it.
        EXPECT_TRUE(dialogs.entries().empty()) << dialogs.last_text();
        if (!ordner_.empty())
            fs::remove_all(ordner_);
    }

    // The list as the playlist holds it: display texts with two blanks in front.
    void fuellen(const Zeilen &zeilen) {
        // Cleared before the row count is set, because a test may call fuellen more than once, as
        // the options test does.
        liste.clearlikestringgrid();
        liste.setrowcount(static_cast<std::int64_t>(zeilen.size()));
        for (std::size_t r = 0; r < zeilen.size(); ++r)
            for (int c = 0; c < 3; ++c)
                liste.setcell(c, static_cast<std::int64_t>(r), zeilen[r][static_cast<std::size_t>(c)]);
    }

    // Creates the folder on first use, named after the process id so parallel test processes do
    // not share it; a leftover folder of the same name is removed first.
    fs::path ordner() {
        if (ordner_.empty()) {
            ordner_ = fs::path(::testing::TempDir()) / ("kk_plexport_" + std::to_string(::getpid()));
            fs::remove_all(ordner_);
            fs::create_directories(ordner_);
        }
        return ordner_;
    }

    kk::ui::RecordingDialogs dialogs;
    kk::db::TdynGrid liste;

private:
    fs::path ordner_;
};

// Lengths by path; anything else counts as unreadable.
Spielzeit laengen(std::map<std::string, double> tabelle) {
    // The map is moved into the lambda's capture, so the returned Spielzeit owns its table and
    // outlives the argument; a path not in the table gives 0.0, which the exports write as length
    // 0.
    return [tabelle = std::move(tabelle)](const std::string &pfad) {
        const auto it = tabelle.find(pfad);
        return it == tabelle.end() ? 0.0 : it->second;
    };
}

TEST_F(PlaylistExport, EmptyList) {
    std::vector<std::string> nd;
    // The cleared grid still exports as one CSV row of three empty quoted fields after the UTF-8
    // mark, while the M3U forms give only their header lines.
    EXPECT_EQ(exportcsv(liste), "\xEF\xBB\xBF\"\",\"\",\"\"\r\n");
    EXPECT_EQ(exportm3uansi(liste, laengen({}), nd), "#EXTM3U\r\n");
    EXPECT_EQ(exportm3uutf8(liste, Exportoptionen{}, laengen({}), nd), "\xEF\xBB\xBF#EXTM3U\r\n");
    // The Squeezebox preset puts the "#CURTRACK 0" line before "#EXTM3U", even with no entries.
    EXPECT_EQ(exportm3uutf8(liste, squeezebox_voreinstellung(), laengen({}), nd),
              "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n");
    EXPECT_TRUE(nd.empty());
}

// Cells are trimmed before their double quotes become blanks, so a quote at either end leaves a blank.
TEST_F(PlaylistExport, CsvKeepsEveryRowAndBlanksDoubleQuotes) {
    fuellen({{"  Band - Song", "3:35  ", "/musik/a, b.mp3"},
             {"", "", ""},
             {"  Er sagte \"Hallo\"", " \"x\" ", " /musik/Grüße €.mp3 "},
             {"  Zwei\nZeilen", "", "/musik/c.mp3"}});
    // Row three traced: " \"x\" " trims to "\"x\"" and then becomes " x "; the title loses its two
    // leading blanks; "a, b" keeps its comma inside the quotes, and the newline of row four stays
    // inside its field.
    EXPECT_EQ(exportcsv(liste), "\xEF\xBB\xBF"
                                "\"Band - Song\",\"3:35\",\"/musik/a, b.mp3\"\r\n"
                                "\"\",\"\",\"\"\r\n"
                                "\"Er sagte  Hallo \",\" x \",\"/musik/Grüße €.mp3\"\r\n"
                                "\"Zwei\nZeilen\",\"\",\"/musik/c.mp3\"\r\n");
}

TEST_F(PlaylistExport, M3uAnsiInWindows1252WithTruncatedLengths) {
    fuellen({{"  Grüße", "3:35", "/musik/Grüße.mp3"},
             {"", "", "/musik/ohne Titel.mp3"},
             {"  leerer Pfad", "", "   "},
             {"  unlesbar", "", "/musik/kaputt.mp3"},
             {"  negativ", "", "/musik/neg.mp3"},
             {"  kein Wert", "", "/musik/nan.mp3"},
             {"  Zwei\r\nZeilen", "", "/musik/z.mp3"}});
    std::vector<std::string> nd;
    // Lengths are truncated rather than rounded (215.9 gives 215); a negative, a NaN and a missing
    // length each give 0.
    const std::string text = exportm3uansi(liste,
                                           laengen({{"/musik/Grüße.mp3", 215.9},
                                                    {"/musik/neg.mp3", -3.5},
                                                    {"/musik/nan.mp3", std::numeric_limits<double>::quiet_NaN()}}),
                                           nd);
    // A row without a title gets no EXTINF line, a path of blanks drops the row, and the CR LF
    // inside a title becomes two blanks.
    EXPECT_EQ(text, "#EXTM3U\r\n"
                    "#EXTINF:215,Gr\xFC\xDF"
                    "e\r\n/musik/Gr\xFC\xDF"
                    "e.mp3\r\n"
                    "/musik/ohne Titel.mp3\r\n"
                    "#EXTINF:0,unlesbar\r\n/musik/kaputt.mp3\r\n"
                    "#EXTINF:0,negativ\r\n/musik/neg.mp3\r\n"
                    "#EXTINF:0,kein Wert\r\n/musik/nan.mp3\r\n"
                    "#EXTINF:0,Zwei  Zeilen\r\n/musik/z.mp3\r\n");
    // Every character here exists in Windows-1252, so no entry is named.
    EXPECT_TRUE(nd.empty());
}

// A character Windows-1252 lacks becomes "?", as the format has it, and every entry concerned is named.
TEST_F(PlaylistExport, M3uAnsiNamesTheEntriesWrittenWithQuestionMarks) {
    fuellen({{"  Ωmega", "", "/musik/omega.mp3"},
             {"  Lied", "", "/musik/日本/lied.mp3"},
             {"  € und Ä", "", "/musik/ok €.mp3"},
             {"", "", "/musik/ohne Titel ∞.mp3"},
             {"  Umbruch", "", "/musik/a\nb.mp3"}});
    std::vector<std::string> nd;
    EXPECT_EQ(exportm3uansi(liste, laengen({}), nd), "#EXTM3U\r\n"
                                                     "#EXTINF:0,?mega\r\n/musik/omega.mp3\r\n"
                                                     "#EXTINF:0,Lied\r\n/musik/?"
                                                     "?/lied.mp3\r\n"
                                                     "#EXTINF:0,\x80 und \xC4\r\n/musik/ok \x80.mp3\r\n"
                                                     "/musik/ohne Titel ?.mp3\r\n"
                                                     "#EXTINF:0,Umbruch\r\n/musik/a?b.mp3\r\n");
    const std::vector<std::string> erwartet = {"/musik/omega.mp3", "/musik/日本/lied.mp3", "/musik/ohne Titel ∞.mp3",
                                               "/musik/a\nb.mp3"};
    // Entries are named by their original path in row order, also when only the title lost
    // characters (the Ωmega row); the € und Ä row is absent because Windows-1252 holds both.
    EXPECT_EQ(nd, erwartet);
    // The heading is followed by one path per "\n\r", and a newline inside a path is shown as
    // backslash and n.
    EXPECT_EQ(
        text_nicht_darstellbar(Exportformat::M3uAnsi, nd),
        "Folgende Einträge enthalten Zeichen, die im ANSI-Format nicht darstellbar sind (als \"?\" "
        "geschrieben):\n\r/musik/omega.mp3\n\r/musik/日本/lied.mp3\n\r/musik/ohne Titel ∞.mp3\n\r/musik/a\\nb.mp3");
}

TEST_F(PlaylistExport, M3uUtf8SqueezeboxPreset) {
    const Exportoptionen preset = squeezebox_voreinstellung();
    EXPECT_EQ(preset.format, Exportformat::M3uUtf8);
    EXPECT_TRUE(preset.cb_curtrack && preset.cb_Replace && preset.cb_ConvertLinux && preset.cb_exturl);
    EXPECT_EQ(preset.cb_replacefrom, "e:\\");
    EXPECT_EQ(preset.cb_replaceto, "/media/usb0/");
    EXPECT_EQ(std::string(text_squeezebox_hinweis), "Bitte Pfadkonvertierung entsprechend Ihrer Playliste anpassen.");

    fuellen({{"  Band - Song", "3:35", "E:\\Musik\\a b.mp3"}});
    std::vector<std::string> gefragt;
    // Records every path it is asked for, so the test can check what the length was looked up
    // from.
    const Spielzeit laenge = [&gefragt](const std::string &pfad) {
        gefragt.push_back(pfad);
        return 215.9;
    };
    struct Fall {
        std::string von;
        std::string erwartet;
    };
    const std::vector<Fall> faelle = {
        {"E:\\", "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n#EXTURL:file:///media/usb0/Musik/a%20b.mp3\r\n"
                 "#EXTINF:215,Band - Song\r\n/media/usb0/Musik/a b.mp3\r\n"},
        // The replacement minds the case: the preset's "e:\" leaves the drive.
        {"e:\\", "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n#EXTURL:file://E:/Musik/a%20b.mp3\r\n"
                 "#EXTINF:215,Band - Song\r\nE:/Musik/a b.mp3\r\n"},
        // Nothing to look for: nothing replaced.
        {"", "\xEF\xBB\xBF#CURTRACK 0\r\n#EXTM3U\r\n#EXTURL:file://E:/Musik/a%20b.mp3\r\n"
             "#EXTINF:215,Band - Song\r\nE:/Musik/a b.mp3\r\n"},
    };
    for (const Fall &f : faelle) {
        // Each case starts from the preset and changes only the text to look for.
        Exportoptionen o = preset;
        o.cb_replacefrom = f.von;
        std::vector<std::string> nd;
        EXPECT_EQ(exportm3uutf8(liste, o, laenge, nd), f.erwartet) << f.von;
        EXPECT_TRUE(nd.empty());
    }
    // The length comes from the path as the list holds it.
    EXPECT_EQ(gefragt, std::vector<std::string>(3, "E:\\Musik\\a b.mp3"));
}

TEST_F(PlaylistExport, M3uUtf8OptionsOneByOne) {
    // Row one has blanks around its path, row two no title, row three an empty path, row four a CR
    // LF inside its path.
    fuellen({{"  Grüße Ω", "", "  D:\\Musik\\Grüße Ω\\a.mp3 "},
             {"", "", "D:\\Musik\\weg.mp3"},
             {"  leer", "", ""},
             {"  Umbruch", "", "/m/a\r\nb.mp3"}});
    // The length is found under the trimmed path, so trimming happens before the lookup.
    const Spielzeit laenge = laengen({{"D:\\Musik\\Grüße Ω\\a.mp3", 60.0}});
    std::vector<std::string> nd;
    // No option: the paths as they are, UTF-8.
    EXPECT_EQ(exportm3uutf8(liste, Exportoptionen{}, laenge, nd),
              "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:60,Grüße Ω\r\nD:\\Musik\\Grüße Ω\\a.mp3\r\nD:\\Musik\\weg.mp3\r\n"
              "#EXTINF:0,Umbruch\r\n/m/a??b.mp3\r\n");
    EXPECT_EQ(nd, std::vector<std::string>{"/m/a\r\nb.mp3"});
    EXPECT_EQ(text_nicht_darstellbar(Exportformat::M3uUtf8, nd),
              "Folgende Einträge enthalten Zeilenumbrüche, die in einer Playliste nicht darstellbar sind (als \"?\" "
              "geschrieben):\n\r/m/a\\r\\nb.mp3");
    // Replacing every place; a path replaced away is left out; the link carries the line break.
    Exportoptionen o;
    o.cb_Replace = true;
    o.cb_replacefrom = "\\Musik\\weg.mp3";
    o.cb_replaceto = "";
    o.cb_exturl = true;
    // The second path holds the text to look for twice; both places go, leaving "D:x", and row one
    // is left with "D:".
    fuellen({{"  a", "", "D:\\Musik\\weg.mp3"}, {"  b", "", "D:\\Musik\\weg.mp3\\Musik\\weg.mp3x"}});
    EXPECT_EQ(exportm3uutf8(liste, o, laenge, nd), "\xEF\xBB\xBF#EXTM3U\r\n#EXTURL:file://D:\r\n#EXTINF:0,a\r\nD:\r\n"
                                                   "#EXTURL:file://D:x\r\n#EXTINF:0,b\r\nD:x\r\n");
    o.cb_replacefrom = "D:\\Musik\\weg.mp3";
    fuellen({{"  a", "", "D:\\Musik\\weg.mp3"}, {"  b", "", "/m/a\nb.mp3"}});
    // Row one is replaced away entirely and left out; row two's link carries the newline as %0A
    // while its path line shows "?".
    EXPECT_EQ(exportm3uutf8(liste, o, laenge, nd),
              "\xEF\xBB\xBF#EXTM3U\r\n#EXTURL:file:///m/a%0Ab.mp3\r\n#EXTINF:0,b\r\n/m/a?b.mp3\r\n");
}

TEST(Linkprozentkodieren, BytesOutsidePrintableAsciiAreEscaped) {
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"file:///a b.mp3", "file:///a%20b.mp3"},
        {"ü", "%C3%BC"},
        {"#%&?=+:;,'\"", "#%&?=+:;,'\""},
        {"€", "%E2%82%AC"},
        {std::string("\t\x01\x7F!~", 5), "%09%01\x7F!~"},
        {std::string("\x00", 1), "%00"},
        {"\xFF", "%FF"},
        {"", ""},
    };
    for (const auto &[text, link] : faelle)
        EXPECT_EQ(linkprozentkodieren(text), link) << text;
}

TEST_F(PlaylistExport, ExportWritesTheChosenFormatThroughATemporaryFile) {
    fuellen({{"  Grüße", "1:00", "/musik/Grüße.mp3"}, {"  Ω", "", "/musik/Ω.mp3"}});
    const std::string datei = (ordner() / "export €.m3u").string();
    const Spielzeit laenge = laengen({{"/musik/Grüße.mp3", 60.2}});
    std::string fehler;
    // nd starts filled, so the first call shows that exportieren empties it.
    std::vector<std::string> nd{"alt"};

    Exportoptionen o;
    // The default options export CSV: the file equals exportcsv's text.
    ASSERT_TRUE(exportieren(liste, datei, o, fehler, nd, laenge)) << fehler;
    EXPECT_EQ(*kk::platform::read_file(datei), exportcsv(liste));
    EXPECT_TRUE(nd.empty());

    o.format = Exportformat::M3uAnsi;
    ASSERT_TRUE(exportieren(liste, datei, o, fehler, nd, laenge)) << fehler;
    // 60.2 s truncates to 60, and the Ω title and path each become "?".
    EXPECT_EQ(*kk::platform::read_file(datei), "#EXTM3U\r\n#EXTINF:60,Gr\xFC\xDF"
                                               "e\r\n/musik/Gr\xFC\xDF"
                                               "e.mp3\r\n#EXTINF:0,?\r\n/musik/?.mp3\r\n");
    EXPECT_EQ(nd, std::vector<std::string>{"/musik/Ω.mp3"});

    o = squeezebox_voreinstellung();
    // UTF-8 can hold Ω, so nd is emptied again.
    ASSERT_TRUE(exportieren(liste, datei, o, fehler, nd, laenge)) << fehler;
    std::vector<std::string> nd3;
    EXPECT_EQ(*kk::platform::read_file(datei), exportm3uutf8(liste, o, laenge, nd3));
    EXPECT_TRUE(nd.empty());
    // Only the export itself in the folder: no temporary file stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::string(text_playliste_exportiert), "Playliste exportiert");
    EXPECT_EQ(std::string(text_exportdatei_ueberschreiben),
              "Playlistendatei existiert bereits, wollen Sie die Datei überschreiben?");
}

TEST_F(PlaylistExport, AFailedWriteKeepsTheOlderFileAndSaysWhy) {
    fuellen({{"  a", "", "/musik/a.mp3"}});
    std::string fehler;
    std::vector<std::string> nd;
    // A folder that does not exist.
    const std::string fehlt = (ordner() / "fehlt" / "liste.m3u").string();
    // The error names the folder that does not exist, and exportieren does not create it.
    EXPECT_FALSE(exportieren(liste, fehlt, Exportoptionen{}, fehler, nd, laengen({})));
    EXPECT_NE(fehler.find(fs::path(fehlt).parent_path().string()), std::string::npos) << fehler;
    EXPECT_FALSE(fs::exists(fs::path(fehlt).parent_path()));

    // A target whose name leaves no room for the temporary file's longer name: the older export stays.
    const std::string lang = (ordner() / (std::string(250, 'x') + ".csv")).string();
    ASSERT_TRUE(kk::platform::write_file(lang, "alt"));
    fehler.clear();
    EXPECT_FALSE(exportieren(liste, lang, Exportoptionen{}, fehler, nd, laengen({})));
    EXPECT_FALSE(fehler.empty());
    EXPECT_EQ(*kk::platform::read_file(lang), "alt");

    // A folder standing under the target's name stays a folder.
    const fs::path besetzt = ordner() / "besetzt.m3u";
    fs::create_directories(besetzt / "inhalt");
    fehler.clear();
    EXPECT_FALSE(exportieren(liste, besetzt.string(), squeezebox_voreinstellung(), fehler, nd, laengen({})));
    EXPECT_FALSE(fehler.empty());
    EXPECT_TRUE(fs::exists(besetzt / "inhalt"));
    // Only the long CSV and the occupied folder stand in the folder: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner()), fs::directory_iterator()), 2);

    fehler.clear();
    // An empty file name fails with a message, not silently.
    EXPECT_FALSE(exportieren(liste, "", Exportoptionen{}, fehler, nd, laengen({})));
    EXPECT_FALSE(fehler.empty());
}

// Without a length function the stream facts of the file give the length.
TEST_F(PlaylistExport, DefaultLengthComesFromTheStreamFacts) {
    const std::string mp3 = std::string(KK_TEST_DATA) + "/media/cbr128.mp3"; // 3.03 s
    const std::string kein_ton = (ordner() / "kein ton.mp3").string();
    ASSERT_TRUE(kk::platform::write_file(kein_ton, std::string(4096, 'x')));
    fs::create_directories(ordner() / "ordner.mp3");
    // The stream facts give about 3.03 s, so only the whole seconds are compared.
    EXPECT_EQ(std::trunc(spielzeit_lesen(mp3)), 3.0);
    // Text bytes, a folder, a missing file, a link and an empty path each give 0.
    for (const std::string &p : {kein_ton, (ordner() / "ordner.mp3").string(), (ordner() / "fehlt.mp3").string(),
                                 std::string("http://radio.example/x.mp3"), std::string()})
        EXPECT_EQ(spielzeit_lesen(p), 0.0) << p;

    fuellen({{"  Lied", "", mp3}, {"  Nichts", "", kein_ton}});
    const std::string datei = (ordner() / "liste.m3u").string();
    std::string fehler;
    std::vector<std::string> nd;
    Exportoptionen o;
    o.format = Exportformat::M3uAnsi;
    // No length function is passed, so the lengths come from the files themselves: 3 for the MP3
    // and 0 for the text file.
    ASSERT_TRUE(exportieren(liste, datei, o, fehler, nd)) << fehler;
    EXPECT_EQ(*kk::platform::read_file(datei),
              "#EXTM3U\r\n#EXTINF:3,Lied\r\n" + mp3 + "\r\n#EXTINF:0,Nichts\r\n" + kein_ton + "\r\n");
}

} // namespace
