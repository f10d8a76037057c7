// Playlists against other programs: lists written by totem-pl-parser and by Windows programs read with our M3U
// reader; our own lists and exports played by mpv, read back by totem-pl-parser and by Python's csv module.
// A test whose tool is missing is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dyngrid.h"
#include "platform/files.h"
#include "platform/process.h"
#include "playlists/m3u.h"
#include "playlists/playlist_export.h"
#include "ui/recording_dialogs.h"

namespace fs = std::filesystem;
namespace pf = kk::platform;
using namespace kk::playlists;

namespace {

// The folder of the checked-in lists; the expected paths below are joined to it, as root-relative
// and relative entries are resolved against the list's folder.
const std::string fixtures = std::string(KK_TEST_DATA) + "/playlists";
// A fixed interpreter path; each test that needs it first runs a probe and skips if that fails.
constexpr const char *python = "/usr/bin/python3";

// ---- Lists of other programs (tests/data/playlists, made by scripts/make_playlist_fixtures.py) ----

TEST(PlaylistFixtures, ListsOfOtherProgramsReadAsTheyMeantThem) {
    // totem-pl-parser wrote one playlist twice: "/" and LF, and in DOS form with "\", CR LF and a file link.
    const std::vector<M3uEintrag> totem = {
        {fixtures + "/Musik/Grüße aus €uropa.mp3", "Grüße aus Europa", ""},
        {fixtures + "/Live 2020/Zugabe (€ 5).flac", "Zugabe", ""},
        {"http://radio.example/stream?sender=1&format=mp3", "Radio Eins", ""},
        {"/media/musik/Außen vor.ogg", "Außen vor", ""},
        {fixtures + "/ohne titel.mp3", "ohne titel", ""},
    };
    const std::vector<std::pair<std::string, std::vector<M3uEintrag>>> faelle = {
        {"totem Grüße.m3u", totem},
        {"totem dos €.m3u", totem},
        // A Windows program's list in Windows-1252: drive and UNC paths stay, a root-relative path joins the folder.
        {"windows-1252 Übersicht.m3u",
         {{"D:\\Musik\\Die Ärzte\\Schrei nach Liebe.mp3", "Die Ärzte - Schrei nach Liebe", ""},
          {"\\\\server\\Freigabe\\Künstler\\5 € Lied.mp3", "5 € Lied", "3:20"},
          {fixtures + "/Musik/Grüße.mp3", "Grüße", ""},
          {fixtures + "/Musik/ohne Titel.wma", "ohne Titel", ""}}},
        {"utf8 mit Marke €.m3u8",
         {{fixtures + "/Ωmega/Lied €.opus", "Ωmega – „Zitat“", ""},
          {"/home/nutzer/Musik/Länge €.mp3", "Link", ""},
          {"https://example.org/live/stream.aac", "stream", ""}}},
    };
    // Each list is read with m3u_lesen and compared entry by entry, naming the file on failure.
    for (const auto &[name, erwartet] : faelle) {
        std::string fehler;
        const auto gelesen = m3u_lesen(fixtures + "/" + name, fehler);
        ASSERT_TRUE(gelesen) << name << ": " << fehler;
        EXPECT_EQ(*gelesen, erwartet) << name;
    }
    std::string fehler;
    // A list without the #EXTM3U header is rejected with exactly this message.
    EXPECT_FALSE(m3u_lesen(fixtures + "/ohne Kopf.m3u", fehler));
    EXPECT_EQ(fehler, "Ungültige Playlistendatei!");
}

// ---- Our lists and exports in other programs ----

class PlaylistOracle : public ::testing::Test {
protected:
    PlaylistOracle() : liste("Playliste", dialogs) {
        liste.setcolcount(3);
        liste.clearlikestringgrid();
        // The inner folder's name holds a blank and "€", so every path the tools get carries both;
        // the whole pid folder is cleared first and removed again by the destructor.
        ordner = fs::path(::testing::TempDir()) / ("kk_plorakel_" + std::to_string(::getpid())) / "Musik €";
        fs::remove_all(ordner.parent_path());
        fs::create_directories(ordner);
    }
    ~PlaylistOracle() override { fs::remove_all(ordner.parent_path()); }

    // The playlist's grid and our own list of the same entries.
    void eintragen(const std::vector<M3uEintrag> &eintraege) {
        // Titles get the two leading blanks of the playlist's display texts, which the export
        // strips again; the second text goes to column 1 and the path to column 2.
        liste.setrowcount(static_cast<std::int64_t>(eintraege.size()));
        for (std::size_t r = 0; r < eintraege.size(); ++r) {
            const auto zeile = static_cast<std::int64_t>(r);
            liste.setcell(0, zeile, "  " + eintraege[r].titel);
            liste.setcell(1, zeile, eintraege[r].zweiter);
            liste.setcell(2, zeile, eintraege[r].pfad);
        }
    }

    std::string exportiert(const std::string &name, const Exportoptionen &o) {
        const std::string datei = (ordner / name).string();
        std::string fehler;
        std::vector<std::string> nd;
        // Every length is 0, so no media file is probed, and no entry may need "?".
        EXPECT_TRUE(exportieren(liste, datei, o, fehler, nd, [](const std::string &) { return 0.0; })) << fehler;
        EXPECT_TRUE(nd.empty());
        return datei;
    }

    // Writes our own list format with m3u_schreiben rather than the export.
    std::string gespeichert(const std::string &name, const std::vector<M3uEintrag> &eintraege) {
        const std::string datei = (ordner / name).string();
        std::string fehler;
        EXPECT_TRUE(m3u_schreiben(datei, eintraege, fehler)) << fehler;
        return datei;
    }

    kk::ui::RecordingDialogs dialogs;
    kk::db::TdynGrid liste;
    fs::path ordner;
};

// Splits text at trenner; empty pieces between separators are kept, but a trailing separator adds
// no empty piece, so "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> zeilen(const std::string &text, char trenner = '\n') {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t e; (e = text.find(trenner, pos)) != std::string::npos; pos = e + 1)
        out.push_back(text.substr(pos, e - pos));
    if (pos < text.size())
        out.push_back(text.substr(pos));
    return out;
}

// mpv plays each list and names every file it opened.
TEST_F(PlaylistOracle, MpvPlaysOurListsFileByFile) {
    const std::string mpv = pf::find_program("mpv");
    const std::string sox = pf::find_program("sox");
    if (mpv.empty() || sox.empty())
        GTEST_SKIP() << "mpv or sox missing";
    std::vector<M3uEintrag> eintraege;
    for (const char *name : {"Preis 5 €.wav", "a b.wav", "Grüße ä.wav"}) {
        const std::string datei = (ordner / name).string();
        std::string err;
        // sox makes a 0.1 s, 8000 Hz mono sine at each path, so mpv has real files to open.
        ASSERT_EQ(pf::run_and_capture(sox, {"-n", "-r", "8000", "-c", "1", datei, "synth", "0.1", "sine", "440"},
                                      nullptr, &err),
                  0)
            << err;
        // The title is the name without its four-character ".wav".
        eintraege.push_back({datei, std::string(name).substr(0, std::string(name).size() - 4), "0:00"});
    }
    eintragen(eintraege);
    std::vector<std::string> erwartet;
    for (const M3uEintrag &e : eintraege)
        erwartet.push_back(e.pfad);

    // The Squeezebox preset (current-track line, file links) changes nothing in local Linux paths.
    for (const std::string &datei :
         {gespeichert("eigene Liste.m3u", eintraege), exportiert("export utf8.m3u", squeezebox_voreinstellung())}) {
        std::vector<std::string> args = {
            "--no-config", "--ao=null", "--vo=null", "--length=0.05", "--term-playing-msg=KKPFAD:${path}", datei};
        std::string programm = mpv;
        if (const std::string timeout = pf::find_program("timeout"); !timeout.empty()) {
            // With coreutils timeout, mpv gets 60 s and is killed 5 s after the stop signal if it
            // has not ended, so a stuck player cannot hang the test.
            args.insert(args.begin(), {"-k", "5", "60", mpv});
            programm = timeout;
        }
        std::string out, err;
        ASSERT_EQ(pf::run_and_capture(programm, args, &out, &err), 0) << err;
        std::vector<std::string> geoeffnet;
        // substr(7) drops the "KKPFAD:" prefix, and the list file's own path is left out, so only
        // the opened entries are compared.
        for (const std::string &z : zeilen(out))
            if (z.starts_with("KKPFAD:") && z.substr(7) != datei)
                geoeffnet.push_back(z.substr(7));
        EXPECT_EQ(geoeffnet, erwartet) << datei << "\n" << out;
    }
}

// True when Python can load TotemPlParser through GObject introspection; the exit code alone
// decides.
bool totem_da() {
    return pf::run_and_capture(python, {"-c", "import gi; gi.require_version('TotemPlParser', '1.0'); "
                                              "from gi.repository import TotemPlParser"}) == 0;
}

// Every entry totem-pl-parser finds, as "path TAB title" lines.
constexpr const char *totem_lesen = R"(import os, sys, gi
gi.require_version('TotemPlParser', '1.0')
from gi.repository import Gio, TotemPlParser
def eintrag(parser, uri, daten):
    pfad = Gio.File.new_for_commandline_arg(uri).get_path() or uri
    titel = daten.get(TotemPlParser.PARSER_FIELD_TITLE) or ''
    sys.stdout.buffer.write(os.fsencode(pfad) + b'\t' + titel.encode('utf-8') + b'\n')
p = TotemPlParser.Parser()
p.connect('entry-parsed', eintrag)
r = p.parse(Gio.File.new_for_path(sys.argv[1]).get_uri(), False)
sys.exit(0 if r == TotemPlParser.ParserResult.SUCCESS else 1)
)";

TEST_F(PlaylistOracle, TotemReadsOurTitlesBack) {
    if (!totem_da())
        GTEST_SKIP() << "totem-pl-parser for Python missing";
    const std::vector<M3uEintrag> eintraege = {
        {(ordner / "Grüße €.mp3").string(), "Grüße", "3:20"},
        {(ordner / "b c.mp3").string(), "Titel | mit Strich", ""},
        {(ordner / "Ωmega.mp3").string(), "Ωmega – „Zitat“", "Album"},
    };
    // Each path is created as an empty file before the lists are written.
    for (const M3uEintrag &e : eintraege)
        ASSERT_TRUE(pf::write_file(e.pfad, ""));
    eintragen(eintraege);

    struct Fall {
        std::string datei;
        std::vector<std::string> erwartet;
    };
    const std::vector<Fall> faelle = {
        // Our own list: title and second text on one line, a "|" of the title as a blank.
        {gespeichert("eigene.m3u", eintraege),
         {eintraege[0].pfad + "\tGrüße | 3:20", eintraege[1].pfad + "\tTitel   mit Strich |",
          eintraege[2].pfad + "\tΩmega – „Zitat“ | Album"}},
        // The UTF-8 export with every option: the display text alone.
        {exportiert("export.m3u", squeezebox_voreinstellung()),
         {eintraege[0].pfad + "\tGrüße", eintraege[1].pfad + "\tTitel | mit Strich",
          eintraege[2].pfad + "\tΩmega – „Zitat“"}},
    };
    for (const Fall &f : faelle) {
        std::string out, err;
        // The script gets the list's path as sys.argv[1] and prints one "path TAB title" line per
        // entry.
        ASSERT_EQ(pf::run_and_capture(python, {"-c", totem_lesen, f.datei}, &out, &err), 0) << err;
        std::vector<std::string> gelesen;
        for (const std::string &z : zeilen(out))
            // totem-pl-parser takes a first line that begins with a byte-order mark for a file name of its own.
            if (z.find("\xEF\xBB\xBF") == std::string::npos)
                gelesen.push_back(z);
        EXPECT_EQ(gelesen, f.erwartet) << f.datei << "\n" << out;
    }
}

// Python's csv module reads the CSV export back into the same three fields per row.
TEST_F(PlaylistOracle, PythonCsvReadsTheCsvExport) {
    if (pf::run_and_capture(python, {"-c", "import csv"}) != 0)
        GTEST_SKIP() << "python3 missing";
    // Five rows are set directly, without fuellen, so the raw cells below reach the export.
    liste.setrowcount(5);
    const std::vector<std::array<std::string, 3>> zeilen_ein = {
        {"  Band, die - Song; Teil 2", " 3:35 ", "/musik/a, b.mp3"}, {"", "", ""},
        {"  Er sagte \"Hallo\"", "\"\"", "/musik/Grüße €.mp3"},      {"  Zwei\r\nZeilen", "Ωmega", "D:\\Musik\\x.mp3"},
        {"  'einfach'", "\t", "\\\\server\\Freigabe\\y.mp3"},
    };
    // Trimming takes blanks and the tab ("\t" gives an empty field); the two quotes of row three
    // become two blanks; the CR LF inside a title comes back unchanged.
    const std::vector<std::array<std::string, 3>> zeilen_aus = {
        {"Band, die - Song; Teil 2", "3:35", "/musik/a, b.mp3"}, {"", "", ""},
        {"Er sagte  Hallo ", "  ", "/musik/Grüße €.mp3"},        {"Zwei\r\nZeilen", "Ωmega", "D:\\Musik\\x.mp3"},
        {"'einfach'", "", "\\\\server\\Freigabe\\y.mp3"},
    };
    for (std::size_t r = 0; r < zeilen_ein.size(); ++r)
        for (int c = 0; c < 3; ++c)
            liste.setcell(c, static_cast<std::int64_t>(r), zeilen_ein[r][static_cast<std::size_t>(c)]);
    const std::string datei = exportiert("liste.csv", Exportoptionen{});

    // Fields are joined with 0x1F and rows ended with 0x1E, so commas, quotes and line breaks
    // inside fields cannot split what is read back; utf-8-sig drops the mark at the start.
    constexpr const char *lesen = R"(import csv, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    for row in csv.reader(f):
        sys.stdout.buffer.write('\x1f'.join(row).encode('utf-8') + b'\x1e')
)";
    std::string out, err;
    ASSERT_EQ(pf::run_and_capture(python, {"-c", lesen, datei}, &out, &err), 0) << err;
    std::vector<std::array<std::string, 3>> gelesen;
    for (const std::string &z : zeilen(out, '\x1e')) {
        // The appended 0x1F keeps an empty last field: the empty row "\x1f\x1f" becomes
        // "\x1f\x1f\x1f" and splits into three empty fields.
        const std::vector<std::string> felder = zeilen(z + '\x1f', '\x1f');
        ASSERT_EQ(felder.size(), 3u) << z;
        gelesen.push_back({felder[0], felder[1], felder[2]});
    }
    EXPECT_EQ(gelesen, zeilen_aus);
}

} // namespace
