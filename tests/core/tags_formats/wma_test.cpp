// WMA attributes through the program's own ASF header reader and writer: files from ffmpeg and mutagen,
// crafted damaged headers, and rewrites that ffmpeg still decodes and mutagen reads.
#include <gtest/gtest.h>

#include <functional>

#include "formats_test_util.h"
#include "tags/tag_wma.h"

namespace kk::tags::test::formate {
namespace {

// A fixture with its header changed through the header writer (the data part copied behind it).
std::string mit_header(const std::string &datei, const std::function<void(asf::Header &)> &aendern) {
    // Reads the header with asf::header_lesen and hands it to the caller's change. It then writes
    // the header back, sized for the unchanged data part, and appends the bytes that stood behind
    // the old header. EXPECT rather than ASSERT lets a failed read or write still return a string,
    // so the test reports the error and goes on.
    asf::Header h;
    std::string fehler, kopf;
    EXPECT_TRUE(asf::header_lesen(datei, datei.size(), h, fehler)) << fehler;
    aendern(h);
    EXPECT_TRUE(asf::header_schreiben(h, datei.size() - h.groesse, kopf, fehler)) << fehler;
    return kopf + datei.substr(h.groesse);
}

// dword stores its number as four little-endian bytes through le32, and text converts through
// asf::string_wert. Both helpers place the attribute as Ort::erweitert.
asf::Attribut dword(const char *name, std::uint32_t n) {
    return {name, asf::t_dword, le32(n), 0, 0, asf::Ort::erweitert};
}
asf::Attribut text(const char *name, const std::string &t) {
    return {name, asf::t_string, asf::string_wert(t), 0, 0, asf::Ort::erweitert};
}

// Returns the handler even when loading fails, so callers can read fError. If ok is given, it
// receives the result of loadfromfile_wma.
TAdvancedDatahandler laden(const std::string &datei, bool *ok = nullptr) {
    TAdvancedDatahandler dh;
    bool r = TAdvancedWMA(dh).loadfromfile_wma(datei, RTagtyp::tt_wma);
    if (ok)
        *ok = r;
    return dh;
}

// Each fixture is checked against a whole RAdvancedTags, so any extra field the reader sets also
// fails the test. Computed values such as DURATION and FILESIZE come back as formatted text, with
// a comma as the decimal sign and Ja/Nein for flags.
TEST(WmaLesen, DateienVonFfmpegUndMutagen) {
    bool ok = false;
    TAdvancedDatahandler dh = laden(fixture("ffmpeg.wma"), &ok);
    ASSERT_TRUE(ok) << dh.fError;
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_EQ(dh.ftagtyp, RTagtyp::tt_wma);
    RAdvancedTags t;
    t.Title = "WMA Titel", t.Artist = "WMA Künstler", t.Album = "WMA Album", t.genre = "Blues";
    t.Track = "7"; // stored as a string by ffmpeg
    EXPECT_EQ(dh.fTags, t);
    EXPECT_EQ(mehr(dh, "DATE"), "2011");
    EXPECT_EQ(mehr(dh, "DURATION"), "0:00");
    EXPECT_EQ(mehr(dh, "FILESIZE"), "0,00 MB");
    EXPECT_EQ(mehr(dh, "BITRATE"), " 31 kBit");
    EXPECT_EQ(mehr(dh, "HASAUDIO"), "Ja");
    EXPECT_EQ(mehr(dh, "HASVIDEO"), "Nein");

    dh = laden(fixture("mutagen.wma"), &ok);
    ASSERT_TRUE(ok) << dh.fError;
    // t is reset before the second file, so no field from the first comparison carries over.
    t = {};
    t.Title = "Mutagen Titel", t.Artist = "Mutagen Künstler", t.Album = "Alben", t.Track = "12";
    t.composer = "Komponist", t.comment = "Beschreibung", t.bpm = "120", t.v_rating = 3;
    EXPECT_EQ(dh.fTags, t);
    EXPECT_EQ(mehr(dh, "ISVBR"), "Ja");
    EXPECT_EQ(mehr(dh, "ZAEHLER"), "1234567890123");
    EXPECT_EQ(mehr(dh, "KURZ"), "77");
    EXPECT_EQ(mehr(dh, "WM/LYRICS"), "Text in der Bibliothek"); // from the metadata library
    // Every extra tag is marked with the WMA frame type, whichever header object it came from.
    for (const RAdvancedRawTag &r : dh.fMoreTags)
        EXPECT_EQ(r.frametype, RTagtyp::tt_wma);
}

TEST(WmaLesen, Wertetexte) {
    struct Fall {
        asf::Attribut a;
        std::string text;
    };
    // Builds a QWORD attribute from two le32 halves, low half first, which gives the eight
    // little-endian bytes of v.
    auto q = [](const char *n, std::uint64_t v) {
        return asf::Attribut{
            n, asf::t_qword,        le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)), 0,
            0, asf::Ort::abgeleitet};
    };
    // Duration counts 100-nanosecond units and is cut down to whole seconds: 7549999999 is
    // 754.9999999 s and shows as 12:34, not 12:35, while 37250000000 is 3725 s and shows as
    // 1:02:05. FileSize 1572864 is 1.5 × 1048576 bytes, giving "1,50 MB", and Bitrate 128000 /
    // 1024 gives "125 kBit". Bools are accepted in four- and two-byte form, and GUID and byte
    // values give an empty text.
    const Fall faelle[] = {
        {q("Duration", 0), "0:00"},
        {q("Duration", 7549999999ull), "12:34"},
        {q("Duration", 37250000000ull), "1:02:05"},
        {q("FileSize", 1572864), "1,50 MB"},
        {q("Zahl", 5000000000ull), "5000000000"},
        {dword("Bitrate", 128000), "125 kBit"},
        {dword("WM/Nummer", 4000000000u), "4000000000"},
        {{"B", asf::t_bool, std::string("\0\0\0\0", 4)}, "Nein"},
        {{"B", asf::t_bool, std::string("\0\1", 2)}, "Ja"},
        {{"W", asf::t_word, std::string("\x10\x27", 2)}, "10000"},
        {{"G", asf::t_guid, std::string(16, 'g')}, ""},
        {{"Bytes", asf::t_bytes, "abc"}, ""},
        {text("S", "Ünïcödé"), "Ünïcödé"},
    };
    // wert_text is static, so no handler or file is needed.
    for (const Fall &f : faelle)
        EXPECT_EQ(TAdvancedWMA::wert_text(f.a), f.text) << f.a.name;
}

// "WM/SharedUserRating" on its scale, the own "Rating" form with groups; the later attribute decides.
TEST(WmaLesen, Bewertungen) {
    TempDir dir;
    const std::string basis = lesen(fixture("ffmpeg.wma"));
    struct Fall {
        const char *name;
        std::vector<asf::Attribut> attribute;
        int rating;
        std::string groups;
        std::string mehr_skala;
    };
    // The own rating form is a marker, the rating and the groups, joined by the separator that
    // mutagen later shows as ¡. "HOERFIX1" lacks the separators and is ignored.
    const std::string eigen = "HOERFIX\xC2\xA1"
                              "2\xC2\xA1"
                              "A/B";
    // Scale 50 maps to 3 and 99 maps to 5. 60 sets no rating and stays visible among the extra
    // tags, while a scale value that is used is not listed there. With both forms present, the
    // attribute appended later decides (5 against 2), and "RATING" matches too. The groups come
    // only from the own form.
    const Fall faelle[] = {
        {"Skala 50", {dword("WM/SharedUserRating", 50)}, 3, "", "<fehlt>"},
        {"Skala 60 bleibt ohne Wirkung", {dword("WM/SharedUserRating", 60)}, 0, "", "60"},
        {"eigene Form, dann Skala 99", {text("Rating", eigen), dword("WM/SharedUserRating", 99)}, 5, "A/B", "<fehlt>"},
        {"Skala 99, dann eigene Form", {dword("WM/SharedUserRating", 99), text("RATING", eigen)}, 2, "A/B", "<fehlt>"},
        {"fremder Text", {text("Rating", "PG-13")}, 0, "", "<fehlt>"},
        {"zu kurz", {text("Rating", "HOERFIX1")}, 0, "", "<fehlt>"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        std::string p = dir.neu("r.wma", mit_header(basis, [&](asf::Header &h) {
                                    for (const auto &a : f.attribute)
                                        h.attribute.push_back(a);
                                }));
        TAdvancedDatahandler dh = laden(p);
        EXPECT_EQ(dh.fTags.v_rating, f.rating);
        EXPECT_EQ(dh.fTags.v_groups, f.groups);
        EXPECT_EQ(mehr(dh, "WM/SHAREDUSERRATING"), f.mehr_skala);
    }
}

// The children of the header object: offset, first GUID byte, size.
struct Kind {
    std::size_t offset;
    std::uint8_t guid0;
    std::uint64_t groesse;
};
// The header size is the 64-bit little-endian value after the 16-byte GUID. Children start at
// offset 30, after the GUID, the size, a 32-bit child count and two reserved bytes.
std::vector<Kind> kinder(const std::string &d) {
    std::vector<Kind> v;
    std::uint64_t ende = 0;
    for (int i = 7; i >= 0; --i)
        ende = (ende << 8) | static_cast<std::uint8_t>(d[16 + static_cast<std::size_t>(i)]);
    // A child is read only while its 24-byte GUID and size fields lie inside the header; its size
    // is read at p + 16 in the same way.
    for (std::size_t p = 30; p + 24 <= ende;) {
        std::uint64_t g = 0;
        for (int i = 7; i >= 0; --i)
            g = (g << 8) | static_cast<std::uint8_t>(d[p + 16 + static_cast<std::size_t>(i)]);
        v.push_back({p, static_cast<std::uint8_t>(d[p]), g});
        // A size below 24 would not move past the child's own fields (0 would loop forever), so
        // the walk stops after recording that child. The damaged-header cases rely on this.
        if (g < 24)
            break;
        p += g;
    }
    return v;
}

// Writes n as eight little-endian bytes starting at at, the layout the size fields use.
void setze64(std::string &d, std::size_t at, std::uint64_t n) {
    for (int i = 0; i < 8; ++i)
        d[at + static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
}

// Damaged headers: the file cannot be opened, reading and writing say so, nothing is changed.
TEST(WmaLesen, KaputteKoepfe) {
    TempDir dir;
    const std::string basis = lesen(fixture("mutagen.wma"));
    // Finds a child by its first GUID byte. If none matches, the test is marked failed and an
    // empty Kind with offset 0 is returned, so the case still runs.
    auto kind = [&](std::uint8_t guid0) {
        for (const Kind &k : kinder(basis))
            if (k.guid0 == guid0)
                return k;
        ADD_FAILURE() << "kein Objekt " << int(guid0);
        return Kind{};
    };
    struct Fall {
        const char *name;
        std::function<void(std::string &)> kaputt;
    };
    // Each case damages one field: the leading GUID, the total header size (0, or one byte past
    // the file), or a child size (0, all ones, or one more than the last child's own size, which
    // pushes it past the header end). Two cases set the two bytes right after a child's 24-byte
    // object header to a large count or length.
    const Fall faelle[] = {
        {"kein ASF", [](std::string &d) { d[0] = 'X'; }},
        {"Headergroesse 0", [](std::string &d) { setze64(d, 16, 0); }},
        {"Headergroesse hinter dem Dateiende", [](std::string &d) { setze64(d, 16, d.size() + 1); }},
        {"Objektgroesse 0", [&](std::string &d) { setze64(d, kinder(d)[0].offset + 16, 0); }},
        {"Objektgroesse riesig", [&](std::string &d) { setze64(d, kinder(d)[1].offset + 16, ~0ull); }},
        {"Objekt ueber den Header hinaus",
         [&](std::string &d) { setze64(d, kinder(d).back().offset + 16, kinder(d).back().groesse + 1); }},
        {"Anzahl der Deskriptoren zu gross",
         [&](std::string &d) {
             Kind k = kind(0x40);
             d[k.offset + 24] = '\xFF';
             d[k.offset + 25] = '\x7F';
         }},
        {"Laenge in der Content Description zu gross",
         [&](std::string &d) {
             Kind k = kind(0x33);
             d[k.offset + 24] = '\xFF';
             d[k.offset + 25] = '\xFF';
         }},
    };
    // Every case starts from a fresh copy of basis. After the failed load the title is changed
    // anyway, so the save has something to write. The save must then fail with its own message,
    // leave the file byte for byte and leave no extra file behind.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        std::string d = basis;
        f.kaputt(d);
        std::string p = dir.neu("k.wma", d);
        bool ok = true;
        TAdvancedDatahandler dh = laden(p, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(dh.fError, p + " konnte nicht geöffnet werden! (loadfromfile_wma verabeitung)");
        dh.fTags.Title = "neu";
        EXPECT_FALSE(TAdvancedWMA(dh).savetofile_wma(p, false));
        EXPECT_EQ(dh.fError, p + " konnte nicht geöffnet werden! (savetofile_wma verabeitung)");
        EXPECT_EQ(lesen(p), d);
        EXPECT_EQ(dir.anzahl_dateien(), 1u);
    }
}

class WmaSchreiben : public ::testing::Test {
protected:
    TempDir dir_;
    // Runs ffmpeg with -v error and decodes into the null muxer. A rewrite counts as decodable
    // only if the tool succeeds and its error output stays empty.
    static bool dekodiert(const std::string &p, std::string &err) {
        return werkzeug("/usr/bin/ffmpeg", {"-v", "error", "-i", p, "-f", "null", "-"}, &err) && err.empty();
    }
};

TEST_F(WmaSchreiben, AendernUndZurueckLesen) {
    std::string p = dir_.kopie("mutagen.wma", "m.wma");
    const std::string vorher = lesen(p);
    TAdvancedDatahandler dh = laden(p);
    dh.fTags.Title = "Neuer Titel";
    dh.fTags.Artist.clear();
    dh.fTags.Album = "Ünïcödé Album";
    dh.fTags.Track = "3";
    dh.fTags.Year = "2024";
    dh.fTags.url = "https://example.org/";
    dh.fTags.v_rating = 4;
    dh.fTags.v_groups = "Rock/Pop";
    ASSERT_TRUE(TAdvancedWMA(dh).savetofile_wma(p, false)) << dh.fError;
    std::string err;
    EXPECT_TRUE(dekodiert(p, err)) << err;

    TAdvancedDatahandler zurueck = laden(p);
    // Comparing the whole RAdvancedTags also checks that the cleared Artist is not read back.
    EXPECT_EQ(zurueck.fTags, dh.fTags);
    // The file properties carry the new size.
    std::string neu = lesen(p);
    asf::Header h;
    std::string f;
    ASSERT_TRUE(asf::header_lesen(neu, neu.size(), h, f)) << f;
    // FileSize, where present, must equal the new file length, because a rewritten header changes
    // that length.
    for (const asf::Attribut &a : h.attribute) {
        if (a.name == "FileSize") {
            EXPECT_EQ(asf::wert_als_zahl(a.wert), neu.size());
        }
    }
    // The data part behind the header is the old one.
    asf::Header alt;
    ASSERT_TRUE(asf::header_lesen(vorher, vorher.size(), alt, f));
    EXPECT_EQ(neu.substr(h.groesse), vorher.substr(alt.groesse));

    // Each mutagen value is prefixed by its ASF value type number: 0 string, 2 bool, 3 dword, 4
    // qword, 5 word. Rating 4 is written to the shared scale as 75, and to the own form together
    // with its groups.
    auto m = mutagen(p);
    EXPECT_EQ(werte(m, "FEHLER"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "asf.Title"), std::vector<std::string>{"0:Neuer Titel"});
    EXPECT_EQ(werte(m, "asf.Author"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "asf.WM/AlbumTitle"), std::vector<std::string>{"0:Ünïcödé Album"});
    EXPECT_EQ(werte(m, "asf.WM/TrackNumber"), std::vector<std::string>{"3:3"});
    EXPECT_EQ(werte(m, "asf.WM/Year"), std::vector<std::string>{"0:2024"});
    EXPECT_EQ(werte(m, "asf.WM/AuthorURL"), std::vector<std::string>{"0:https://example.org/"});
    EXPECT_EQ(werte(m, "asf.WM/SharedUserRating"), std::vector<std::string>{"3:75"});
    EXPECT_EQ(werte(m, "asf.Rating"), std::vector<std::string>{"0:HOERFIX¡4¡Rock/Pop"});
    // What the program does not own stays.
    EXPECT_EQ(werte(m, "asf.IsVBR"), std::vector<std::string>{"2:True"});
    EXPECT_EQ(werte(m, "asf.Zaehler"), std::vector<std::string>{"4:1234567890123"});
    EXPECT_EQ(werte(m, "asf.Kurz"), std::vector<std::string>{"5:77"});
    EXPECT_EQ(werte(m, "asf.WM/Lyrics"), std::vector<std::string>{"0:Text in der Bibliothek"});
    // The play length must match the untouched fixture's, which shows the data part was not
    // disturbed.
    EXPECT_EQ(werte(m, "length"), werte(mutagen(fixture("mutagen.wma")), "length"));
    // Only the target file remains.
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);
}

// Track "3/12" is no whole number: the stored one stays. Rating 0 writes the own form and removes the scale.
// A name stored twice (ffmpeg writes the title in both description objects) ends up once with the new value.
TEST_F(WmaSchreiben, TrackBewertungUndDoppelteNamen) {
    std::string p = dir_.kopie("ffmpeg.wma", "f.wma");
    TAdvancedDatahandler dh = laden(p);
    dh.fTags.Track = "3/12";
    dh.fTags.Title = "Einmal";
    dh.fTags.v_rating = 0;
    ASSERT_TRUE(TAdvancedWMA(dh).savetofile_wma(p, false)) << dh.fError;
    auto m = mutagen(p);
    // "3/12" is not a whole number, so the stored track 7 stays.
    EXPECT_EQ(werte(m, "asf.WM/TrackNumber"), std::vector<std::string>{"0:7"});
    EXPECT_EQ(werte(m, "asf.Rating"), std::vector<std::string>{"0:HOERFIX¡0¡"});
    EXPECT_EQ(werte(m, "asf.WM/SharedUserRating"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "asf.Title"), std::vector<std::string>{"0:Einmal"});
    // The lowercase second copy of the title is gone, so exactly one Title remains.
    EXPECT_EQ(werte(m, "asf.title"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "asf.Author"), std::vector<std::string>{"0:WMA Künstler"});
    std::string err;
    EXPECT_TRUE(dekodiert(p, err)) << err;

    // Track 0 removes it; an empty data handler (the facade's removal) leaves only the own rating form.
    dh.fTags.Track = "0";
    ASSERT_TRUE(TAdvancedWMA(dh).savetofile_wma(p, false)) << dh.fError;
    EXPECT_EQ(werte(mutagen(p), "asf.WM/TrackNumber"), std::vector<std::string>{});
    // An empty handler removes the owned text fields, but rating 0 still writes the own form with
    // empty groups.
    dh.fTags = {};
    ASSERT_TRUE(TAdvancedWMA(dh).savetofile_wma(p, false)) << dh.fError;
    m = mutagen(p);
    for (const char *weg : {"asf.Title", "asf.Author", "asf.WM/AlbumTitle", "asf.WM/Genre", "asf.WM/TrackNumber"})
        EXPECT_EQ(werte(m, weg), std::vector<std::string>{}) << weg;
    EXPECT_EQ(werte(m, "asf.Rating"), std::vector<std::string>{"0:HOERFIX¡0¡"});
    EXPECT_TRUE(dekodiert(p, err)) << err;
}

// A value too long for the extended content description goes into the metadata library. One too long for
// the content description cannot be written: the changes before it are written, the result is false.
TEST_F(WmaSchreiben, LangeWerte) {
    std::string p = dir_.kopie("ffmpeg.wma", "l.wma");
    TAdvancedDatahandler dh = laden(p);
    dh.fTags.composer = std::string(40000, 'k'); // 80 002 bytes in UTF-16
    // 40000 characters in UTF-16 exceed the 16-bit value length of the extended content
    // description. The writer therefore moves the value to the metadata library, and both the
    // reader and mutagen find it there.
    ASSERT_TRUE(TAdvancedWMA(dh).savetofile_wma(p, false)) << dh.fError;
    EXPECT_EQ(laden(p).fTags.composer, dh.fTags.composer);
    auto m = mutagen(p);
    EXPECT_EQ(werte(m, "FEHLER"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "asf.WM/Composer"), std::vector<std::string>{"0:" + dh.fTags.composer});
    std::string err;
    EXPECT_TRUE(dekodiert(p, err)) << err;

    dh.fTags.Title = "Vorher geschrieben";
    dh.fTags.comment = std::string(40000, 'c');
    dh.fTags.Album = "Nicht mehr";
    // Changes are written in order. Title comes first and is kept. The comment is too long for the
    // content description's 16-bit length, so the save stops there, and Album behind it keeps the
    // fixture's value. The file still decodes.
    EXPECT_FALSE(TAdvancedWMA(dh).savetofile_wma(p, false));
    EXPECT_EQ(dh.fError, "Bearbeiten fehlgeschlagen (savetofile_wma verabeitung)");
    TAdvancedDatahandler z = laden(p);
    EXPECT_EQ(z.fTags.Title, "Vorher geschrieben");
    EXPECT_EQ(z.fTags.comment, "");
    EXPECT_EQ(z.fTags.Album, "WMA Album");
    EXPECT_TRUE(dekodiert(p, err)) << err;
}

TEST_F(WmaSchreiben, FehlerLassenDasOriginal) {
    // Case 0 gives FehlerOps a budget of 1000. Case 1 gives a budget of -1 and refuses the rename.
    // Both saves must fail with a message ending in the method's suffix, keep the original byte
    // for byte and leave no second file.
    for (int fall = 0; fall < 2; ++fall) {
        SCOPED_TRACE(fall);
        std::string p = dir_.kopie("mutagen.wma", "e.wma");
        const std::string vorher = lesen(p);
        TAdvancedDatahandler dh = laden(p);
        dh.fTags.Title = "Neu";
        FehlerOps ops;
        ops.budget = fall == 0 ? 1000 : -1;
        ops.rename_verweigern = fall == 1;
        // The handler's file operations go through ops, so the failure happens inside
        // savetofile_wma.
        dh.set_dateiops(&ops);
        EXPECT_FALSE(TAdvancedWMA(dh).savetofile_wma(p, false));
        EXPECT_TRUE(dh.fError.ends_with(" (savetofile_wma verabeitung)")) << dh.fError;
        EXPECT_EQ(lesen(p), vorher);
        EXPECT_EQ(dir_.anzahl_dateien(), 1u);
    }
}

} // namespace
} // namespace kk::tags::test::formate
