// What a save must never do to a user's file, on real files with mutagen and ffmpeg as outside readers: write a
// format it has no writer for, drop big or repeated values, split a file with several names unasked, leave its
// temporary files behind after a kill, or write a comment other players cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "tag_test_util.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"
#include "tags/tageditor.h"
#include "ui/recording_dialogs.h"

namespace kk::tags {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::string daten(const std::string &ordner, const std::string &name) {
    return fixture_aus(ordner, name);
}

// Runs a program and returns its standard output (empty lines and all); the exit status must be 0.
std::string ausgabe(const std::string &prog, const std::vector<std::string> &args) {
    std::string out, err;
    const int rc = platform::run_and_capture(prog, args, &out, &err);
    EXPECT_EQ(rc, 0) << prog << ": " << err;
    return out;
}

std::string oracle(const std::vector<std::string> &args) {
    std::vector<std::string> a = {fixture("oracle.py")};
    a.insert(a.end(), args.begin(), args.end());
    return ausgabe("/usr/bin/python3", a);
}

std::multiset<std::string> zeilen(const std::string &text) {
    std::multiset<std::string> m;
    std::istringstream in(text);
    for (std::string z; std::getline(in, z);)
        m.insert(z);
    return m;
}

// mutagen's values, "KEY=value" lines (long ones as "#<bytes>:<hash>").
std::multiset<std::string> mutagen(const std::string &datei) {
    return zeilen(oracle({"dump", datei}));
}

// The decoded audio's checksum: what a player plays must not change with the tags.
std::string audio_md5(const std::string &datei) {
    return ausgabe("/usr/bin/ffmpeg", {"-v", "error", "-i", datei, "-map", "0:a", "-f", "md5", "-"});
}

// The program's helper files in a folder.
std::vector<std::string> hilfsdateien(const std::string &ordner) {
    std::vector<std::string> v;
    for (auto &e : fs::directory_iterator(ordner))
        if (e.path().extension() == ".kktmp" || e.path().extension() == ".kkredo")
            v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

bool enthaelt(const std::string &text, const std::string &teil) {
    return text.find(teil) != std::string::npos;
}

TEST(WriteSafety, FormatsWithoutAWriterRefuseEveryChange) {
    struct Fall {
        std::string ordner, fixture, name;
        bool editor; // the editor treats it as read-only by its name
    };
    const std::vector<Fall> faelle = {
        {"tags_formats", "mutagen.m4a", "lied.m4a", true},
        {"tags_formats", "hoerbuch.m4b", "buch.m4b", true},
        {"media", "alac.m4a", "alac.m4a", true},
        {"tags_formats", "vorbis.ogg", "lied.ogg", true},
        {"tags_formats", "ffmpeg.wav", "lied.wav", true},
        // MP4 files under the names of formats that do get an ID3 tag: the content decides.
        {"media", "aac.m4a", "getarnt.mp3", false},
        {"media", "aac.m4a", "getarnt.aac", false},
    };
    TempDir d("kk-ohne-schreiber");
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string datei = d.neu(f.name, lesen(daten(f.ordner, f.fixture)));
        const std::string vorher = lesen(datei);

        TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(datei, true)) << t.Error();
        t.Title() = "Neu";
        t.v_rating() = 4;
        EXPECT_FALSE(t.savetofile(datei, nullptr, true));
        EXPECT_TRUE(enthaelt(t.Error(), "das Format kann diesen Tag nicht schreiben")) << t.Error();
        EXPECT_FALSE(t.kill(datei, nullptr));
        TSimpleTag v1;
        v1.supportedtags().Title = "Neu";
        EXPECT_FALSE(v1.savetofile(datei));
        EXPECT_EQ(lesen(datei), vorher);

        if (f.editor) {
            ui::RecordingDialogs dialogs;
            Tageditor e(dialogs);
            RTagEditExt ext;
            ext.i_aktion = Rtageditextautorunaktion::ia_AutoMergeRating;
            ext.i_wertung = 5;
            ASSERT_TRUE(e.laden(datei, &ext));
            std::string endung = fs::path(f.name).extension().string().substr(1);
            for (char &c : endung)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(e.nur_lesen, "Nur lesen: das Format kann diesen Tag nicht schreiben (" + endung + ")");
            EXPECT_FALSE(e.automatik());
            EXPECT_TRUE(dialogs.texts().empty());
        }
        EXPECT_EQ(lesen(datei), vorher);
        EXPECT_TRUE(hilfsdateien(d.path()).empty());
    }
    // A format with a writer has nothing to say.
    ui::RecordingDialogs dialogs;
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(d.kopie("v23_latin1.mp3", "gut.mp3"), nullptr));
    EXPECT_EQ(e.nur_lesen, "");
}

// Values far beyond the few bytes a tag usually holds: read whole, kept byte for byte when another field is saved.
TEST(WriteSafety, BigValuesAreReadAndKept) {
    struct Fall {
        std::string ordner, fixture, endung, was;
        int mib;
        std::string mutagen_titel; // mutagen's key of the title
    };
    const std::vector<Fall> faelle = {
        {"tags", "plain.mp3", ".mp3", "comment", 3, "TIT2"},
        {"tags", "plain.mp3", ".mp3", "comment", 10, "TIT2"},
        {"tags", "plain.mp3", ".mp3", "cover", 20, "TIT2"},
        {"tags_formats", "mutagen.flac", ".flac", "comment", 3, "TITLE"},
        {"tags_formats", "mutagen.flac", ".flac", "comment", 10, "TITLE"},
        {"tags_formats", "mutagen.wma", ".wma", "comment", 3, "Title"},
        {"tags_formats", "mutagen.wma", ".wma", "cover", 20, "Title"},
    };
    TempDir d("kk-gross");
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.endung + " " + f.was + " " + std::to_string(f.mib) + " MiB");
        const std::string datei = d.datei("gross" + f.endung);
        const std::multiset<std::string> vorher =
            zeilen(oracle({"big", daten(f.ordner, f.fixture), datei, f.was, std::to_string(f.mib)}));
        const std::string klang = audio_md5(datei);

        TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(datei, true)) << t.Error();
        if (f.was == "comment") {
            EXPECT_EQ(t.Comment().size(), static_cast<std::size_t>(f.mib) << 20);
        } else if (f.endung == ".mp3") {
            ASSERT_EQ(t.Covers().size(), 1u); // WMA pictures are not shown: they are kept as attributes
        }
        EXPECT_EQ(t.Title(), "Alt");
        t.Title() = "Neu";
        // Single-byte frames: the comment is plain text, and mutagen reads UTF-16 of this size very slowly.
        ASSERT_TRUE(t.savetofile(datei, nullptr, false)) << t.Error();

        std::multiset<std::string> erwartet = vorher;
        erwartet.erase(f.mutagen_titel + "=Alt");
        erwartet.insert(f.mutagen_titel + "=Neu");
        std::multiset<std::string> nachher = mutagen(datei);
        // What the writer adds of its own (rating and groups frames, an MP3's comment language) is not the point.
        for (auto it = nachher.begin(); it != nachher.end();)
            it = vorher.count(*it) || erwartet.count(*it) ? std::next(it) : nachher.erase(it);
        EXPECT_EQ(nachher, erwartet);
        EXPECT_EQ(audio_md5(datei), klang);
        EXPECT_TRUE(hilfsdateien(d.path()).empty());
    }
}

TEST(WriteSafety, APictureAFormatCannotHoldIsRefusedWithTheFileUnchanged) {
    // A FLAC picture block holds at most 16 MiB.
    TempDir d("kk-gross");
    const std::string datei = d.neu("lied.flac", lesen(daten("tags_formats", "mutagen.flac")));
    const std::string vorher = lesen(datei);
    std::string bild = "\xFF\xD8\xFF\xE0";
    bild.resize(20u << 20, 'x');
    const std::string bilddatei = d.neu("gross.jpg", bild);
    TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(datei, true));
    ASSERT_TRUE(t.SetCoverFromFile(bilddatei, 3));
    EXPECT_FALSE(t.savetofile(datei, nullptr, true));
    EXPECT_TRUE(enthaelt(t.Error(), "Bild zu groß")) << t.Error();
    EXPECT_EQ(lesen(datei), vorher);
}

// Several values of one field are shown joined, indexed so, and written back as separate values until the user
// changes the field.
TEST(WriteSafety, RepeatedValuesAreShownJoinedAndKept) {
    struct Fall {
        std::string ordner, fixture, endung, art;
        std::string gezeigt;
        std::vector<std::string> mutagen_artist; // after saving another field
        std::string key;
    };
    const std::vector<Fall> faelle = {
        {"tags", "plain.mp3", ".mp3", "v24", "Anna; Bert", {"TPE1=Anna", "TPE1=Bert"}, "TPE1"},
        {"tags", "plain.mp3", ".mp3", "v23", "Anna/Bert", {"TPE1=Anna/Bert"}, "TPE1"},
        {"tags_formats", "mutagen.flac", ".flac", "vorbis", "Anna; Bert", {"ARTIST=Anna", "ARTIST=Bert"}, "ARTIST"},
    };
    TempDir d("kk-mehrfach");
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.art);
        const std::string datei = d.datei(f.art + f.endung);
        oracle({"multi", daten(f.ordner, f.fixture), datei, f.art});
        auto artists = [&] {
            std::vector<std::string> v;
            for (const std::string &z : mutagen(datei))
                if (z.starts_with(f.key + "="))
                    v.push_back(z);
            return v;
        };
        TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(datei, true));
        EXPECT_EQ(t.Artist(), f.gezeigt);
        t.Title() = "Neu";
        ASSERT_TRUE(t.savetofile(datei, nullptr, true)) << t.Error();
        EXPECT_EQ(artists(), f.mutagen_artist);
        ASSERT_TRUE(t.loadfromfile(datei, true));
        EXPECT_EQ(t.Artist(), f.gezeigt);
        EXPECT_EQ(t.Title(), "Neu");
        // A field the user changed is one value.
        t.Artist() = "Carl";
        ASSERT_TRUE(t.savetofile(datei, nullptr, true)) << t.Error();
        EXPECT_EQ(artists(), std::vector<std::string>{f.key + "=Carl"});
    }
}

struct Verknuepft {
    std::string a, b;
};

Verknuepft zwei_namen(const TempDir &d, const std::string &ordner, const std::string &fixture,
                      const std::string &endung) {
    const std::string a = d.neu("a" + endung, lesen(daten(ordner, fixture)));
    const std::string b = d.datei("b" + endung);
    fs::create_hard_link(a, b);
    return {a, b};
}

std::string titel(const std::string &datei) {
    TAdvancedTag t;
    EXPECT_TRUE(t.loadfromfile(datei, true)) << t.Error();
    return t.Title();
}

unsigned namen(const std::string &datei) {
    struct stat st {};
    ::stat(datei.c_str(), &st);
    return static_cast<unsigned>(st.st_nlink);
}

TEST(WriteSafety, AFileWithFurtherNamesIsChangedOnlyAsChosen) {
    const std::vector<std::tuple<std::string, std::string, std::string>> formate = {
        {"tags", "v23_latin1.mp3", ".mp3"},
        {"tags_formats", "mutagen.flac", ".flac"},
        {"tags_formats", "mutagen.wma", ".wma"}};
    for (const auto &[ordner, fix, endung] : formate) {
        SCOPED_TRACE(endung);
        TempDir d("kk-namen");
        // Unasked: refused, both names as they were.
        Verknuepft v = zwei_namen(d, ordner, fix, endung);
        const std::string vorher = lesen(v.a);
        TAdvancedTag t;
        ASSERT_TRUE(t.loadfromfile(v.a, true));
        t.Title() = "Neu";
        EXPECT_FALSE(t.savetofile(v.a, nullptr, true));
        EXPECT_TRUE(enthaelt(t.Error(), text_weitere_namen(v.a))) << t.Error();
        EXPECT_EQ(lesen(v.a), vorher);
        EXPECT_EQ(namen(v.a), 2u);

        // All names: one file, changed where it lies.
        t.set_hardlinks(HardlinkWahl::Alle);
        ASSERT_TRUE(t.savetofile(v.a, nullptr, true)) << t.Error();
        EXPECT_EQ(titel(v.b), "Neu");
        EXPECT_EQ(namen(v.a), 2u);
        EXPECT_EQ(lesen(v.a), lesen(v.b));
        EXPECT_TRUE(hilfsdateien(d.path()).empty());

        // This name alone: it gets a file of its own, the other keeps what it had.
        t.set_hardlinks(HardlinkWahl::Trennen);
        t.Title() = "Nur a";
        ASSERT_TRUE(t.savetofile(v.a, nullptr, true)) << t.Error();
        EXPECT_EQ(titel(v.a), "Nur a");
        EXPECT_EQ(titel(v.b), "Neu");
        EXPECT_EQ(namen(v.a), 1u);
        EXPECT_EQ(namen(v.b), 1u);
    }
}

TEST(WriteSafety, TheEditorAsksOnceForAFileWithFurtherNames) {
    const std::string frage_ende =
        "\n\r\n\rJa: alle Namen ändern (die eine Datei selbst)\n\rNein: nur diesen Namen ändern (er bekommt eine "
        "eigene Kopie mit den neuen Tags, die anderen Namen behalten die alten)\n\rAbbrechen: nichts speichern";
    struct Fall {
        ui::Answer antwort;
        bool gespeichert;
        std::string titel_b;
        unsigned namen;
    };
    for (const Fall &f : {Fall{ui::Answer::Yes, true, "Neu", 2}, Fall{ui::Answer::No, true, "", 1},
                          Fall{ui::Answer::Cancel, false, "", 2}}) {
        TempDir d("kk-namen");
        Verknuepft v = zwei_namen(d, "tags", "plain.mp3", ".mp3");
        const std::string vorher = lesen(v.a);
        ui::RecordingDialogs dialogs;
        dialogs.answer(f.antwort);
        Tageditor e(dialogs);
        ASSERT_TRUE(e.laden(v.a, nullptr));
        e.erweitert.Title = "Neu";
        e.aendern();
        EXPECT_EQ(e.ok(), f.gespeichert);
        ASSERT_EQ(dialogs.texts_of(ui::MessageKind::QuestionCancel),
                  std::vector<std::string>{text_weitere_namen(v.a) + frage_ende});
        EXPECT_EQ(dialogs.texts().size(), 1u);
        EXPECT_EQ(titel(v.a), f.gespeichert ? "Neu" : "");
        EXPECT_EQ(titel(v.b), f.titel_b);
        EXPECT_EQ(namen(v.b), f.namen);
        if (!f.gespeichert) {
            EXPECT_EQ(lesen(v.a), vorher);
        }
    }
}

// A helper file of a writer that is gone: a process that ran and ended.
pid_t beendeter_prozess() {
    const pid_t p = ::fork();
    if (p == 0)
        ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

std::string hex(std::uint64_t n) {
    char b[24];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(n));
    return b;
}

TEST(WriteSafety, TheNextSaveInAFolderTidiesWhatKilledSavesLeft) {
    TempDir d("kk-reste");
    const std::string lied = d.kopie("v23_latin1.mp3", "lied.mp3");
    const std::string tot = hex(static_cast<std::uint64_t>(beendeter_prozess()));
    // Left by killed writers: removed. Of a running process (pid 1), or locked by a writer elsewhere: kept.
    const std::string verwaist = d.neu(".lied.mp3." + tot + "-1.kktmp", "halb");
    const std::string laeuft = d.neu(".lied.mp3.1-2.kktmp", "halb");
    const std::string gesperrt = d.neu(".lied.mp3." + tot + "-3.kktmp", "halb");
    const int sperre = ::open(gesperrt.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    // Not ours by its name: kept.
    const std::string fremd = d.neu(".lied.mp3.tmp", "fremd");

    // A file with two names whose new content was being copied into it when its writer was killed: finished.
    Verknuepft v = zwei_namen(d, "tags", "v23_utf16.mp3", ".mp3");
    TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(v.a, true));
    t.Title() = "Fertig";
    t.set_hardlinks(HardlinkWahl::Trennen);
    const std::string kopie = d.datei("kopie.mp3");
    fs::copy_file(v.a, kopie);
    ASSERT_TRUE(t.savetofile(kopie, nullptr, true));
    const std::string neu = lesen(kopie);
    struct stat st {};
    ::stat(v.a.c_str(), &st);
    d.neu(".a.mp3." + hex(st.st_ino) + "." + tot + "-4.kkredo", neu);
    const std::string halb = neu.substr(0, neu.size() / 2) + lesen(v.a).substr(neu.size() / 2);
    schreiben(v.a, halb); // in place: both names show the torn file

    TAdvancedTag andere;
    ASSERT_TRUE(andere.loadfromfile(lied, true));
    andere.Album() = "Aufgeräumt";
    ASSERT_TRUE(andere.savetofile(lied, nullptr, true)) << andere.Error();

    EXPECT_FALSE(fs::exists(verwaist));
    EXPECT_TRUE(fs::exists(laeuft));
    EXPECT_TRUE(fs::exists(gesperrt));
    EXPECT_TRUE(fs::exists(fremd));
    EXPECT_EQ(lesen(v.a), neu);
    EXPECT_EQ(lesen(v.b), neu);
    EXPECT_EQ(namen(v.b), 2u);
    std::vector<std::string> erwartet = {".lied.mp3.1-2.kktmp", ".lied.mp3." + tot + "-3.kktmp"};
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(hilfsdateien(d.path()), erwartet);
    ::close(sperre);
}

// A UTF-16 comment carries a byte-order mark in its (empty) description too, or ffmpeg and mpv skip it.
TEST(WriteSafety, CommentsReadByFfprobe) {
    TempDir d("kk-bom");
    const std::string datei = d.kopie("plain.mp3", "lied.mp3");
    TAdvancedTag t;
    t.Comment() = "Grüße aus Köln";
    t.Title() = "Titel";
    ASSERT_TRUE(t.savetofile(datei, nullptr, true)) << t.Error();
    std::string out, err;
    ASSERT_EQ(platform::run_and_capture(
                  "/usr/bin/ffprobe",
                  {"-v", "warning", "-show_entries", "format_tags=comment", "-of", "default=nw=1:nk=1", datei}, &out,
                  &err),
              0);
    EXPECT_EQ(out, "Grüße aus Köln\n");
    EXPECT_FALSE(enthaelt(err, "BOM")) << err;
    // Our own reader, and an older file's form (one zero byte, then the text's mark) read as before.
    ASSERT_TRUE(t.loadfromfile(datei, true));
    EXPECT_EQ(t.Comment(), "Grüße aus Köln");
}

} // namespace
} // namespace kk::tags
