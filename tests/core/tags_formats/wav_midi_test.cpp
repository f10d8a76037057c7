// WAV INFO and MIDI text events: a file from ffmpeg, a hand-written MIDI file, crafted damaged files.
#include <gtest/gtest.h>

#include "formats_test_util.h"
#include "tags/tag_midi.h"
#include "tags/tag_wav.h"

namespace kk::tags::test::formate {
namespace {

// groesse overrides only the size field; the body stays as given. An odd body gets a zero pad
// byte, so "Drei\0" (5 bytes) takes 6 in the file.
std::string chunk(std::string_view id, const std::string &inhalt, std::uint32_t groesse = UINT32_MAX) {
    std::string s =
        std::string(id) + le32(groesse == UINT32_MAX ? static_cast<std::uint32_t>(inhalt.size()) : groesse) + inhalt;
    if (inhalt.size() & 1)
        s += '\0';
    return s;
}

// The RIFF size counts the "WAVE" id plus all chunks.
std::string riff(const std::string &chunks) {
    return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

const std::string fmt =
    chunk("fmt ", std::string("\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00", 16));
// 600 bytes of sample data keep the built files above the 512 bytes below which loading returns
// false.
const std::string daten = chunk("data", std::string(600, '\x80'));

TEST(WavLesen, DateiVonFfmpeg) {
    TAdvancedDatahandler dh;
    ASSERT_TRUE(TAdvancedWav(dh).loadfromfile_wav(fixture("ffmpeg.wav"), RTagtyp::tt_wav));
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_EQ(dh.ftagtyp, RTagtyp::tt_wav);
    RAdvancedTags t;
    t.Title = "WAV Titel", t.Artist = "WAV Künstler", t.genre = "Folk", t.comment = "WAV Kommentar";
    t.encoder = "Lavf59.27.100";
    // ffmpeg stores album and copyright as IPRD and ICOP, which are not among the fields read.
    EXPECT_EQ(dh.fTags, t);
}

TEST(WavLesen, GebauteDateien) {
    TempDir dir;
    // Values carry their terminating zero, and the reader keeps text up to the first zero, so ICMT
    // yields "Mit". IXYZ is not a read field and IGNR is empty.
    std::string info =
        chunk("LIST", "INFO" + chunk("INAM", std::string("Fuenf\0", 6)) + chunk("IART", std::string("Drei\0", 5)) +
                          chunk("ICMT", std::string("Mit\0Rest\0", 9)) + chunk("IXYZ", "egal") +
                          chunk("IALB", std::string("Ä\0", 3)) + chunk("IGNR", ""));
    struct Fall {
        const char *name;
        std::string datei;
        bool ok, present;
        std::string title, artist;
    };
    // Only the first LIST is looked at, and a zero-size chunk makes loading fail. A LIST or
    // subchunk size past the data is clipped to what is there, so "Ab" and "kurz" are read.
    const Fall faelle[] = {
        {"INFO hinter den Daten, Groessen ungerade", riff(fmt + daten + info), true, true, "Fuenf", "Drei"},
        {"erste LIST nicht INFO", riff(fmt + chunk("LIST", "adtlxxxx") + info + daten), true, false, "", ""},
        {"Chunk der Groesse 0", riff(fmt + chunk("fact", "", 0) + info + daten), false, false, "", ""},
        {"riesiger Chunk", riff(fmt + chunk("junk", std::string(600, 'j'), 0x7FFFFFF0u) + info), true, false, "", ""},
        {"LIST groesser als die Datei",
         riff(fmt + daten + chunk("LIST", "INFO" + chunk("INAM", std::string("Ab\0", 3)), 0x10000000u)), true, true,
         "Ab", ""},
        {"Unterchunk groesser als die Liste", riff(fmt + daten + chunk("LIST", "INFOINAM" + le32(5000) + "kurz")), true,
         true, "kurz", ""},
        {"LIST der Groesse 4", riff(fmt + daten + chunk("LIST", "INFO")), true, false, "", ""},
        {"kein WAVE", "RIFF" + le32(700) + "AVI " + daten + info, true, false, "", ""},
    };
    // fError must stay empty in every case, including the one that returns false.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        TAdvancedDatahandler dh;
        EXPECT_EQ(TAdvancedWav(dh).loadfromfile_wav(dir.neu("t.wav", f.datei), RTagtyp::tt_wav), f.ok);
        EXPECT_EQ(dh.ftagpresent, f.present);
        EXPECT_EQ(dh.fTags.Title, f.title);
        EXPECT_EQ(dh.fTags.Artist, f.artist);
        EXPECT_EQ(dh.fError, "");
    }
    TAdvancedDatahandler dh;
    ASSERT_TRUE(TAdvancedWav(dh).loadfromfile_wav(dir.neu("t.wav", riff(fmt + daten + info)), RTagtyp::tt_wav));
    EXPECT_EQ(dh.fTags.comment, "Mit");
    EXPECT_EQ(dh.fTags.Album, "Ä");
    EXPECT_EQ(dh.fTags.genre, "");
    // Below 512 bytes: false without a text.
    EXPECT_FALSE(TAdvancedWav(dh).loadfromfile_wav(dir.neu("k.wav", riff(fmt + info)), RTagtyp::tt_wav));
    EXPECT_EQ(dh.fError, "");
}

// A meta event at delta time 0: the 0xFF marker, its type and a one-byte length. That length holds
// only texts under 128 bytes.
std::string meta(int typ, const std::string &text) {
    return std::string("\0\xFF", 2) + static_cast<char>(typ) + static_cast<char>(text.size()) + text;
}

// A header chunk followed by one track. laenge overrides the track length so it can point past the
// file.
std::string midi(const std::string &spur, std::uint32_t laenge = UINT32_MAX) {
    std::string kopf = "MThd" + be32(6) + std::string("\0\0\0\1\0\x60", 6);
    return kopf + "MTrk" + be32(laenge == UINT32_MAX ? static_cast<std::uint32_t>(spur.size()) : laenge) + spur;
}

TEST(MidiLesen, HandgeschriebeneDatei) {
    TAdvancedDatahandler dh;
    ASSERT_TRUE(TAdvancedMIDI(dh).loadfromfile_midi(fixture("text.mid"), RTagtyp::tt_midi)) << dh.fError;
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_EQ(dh.ftagtyp, RTagtyp::tt_midi);
    EXPECT_EQ(dh.fTags.Title, "Für Elise");
    EXPECT_EQ(dh.fTags.copyright, "(c) Ludwig");
    EXPECT_EQ(dh.fTags.Artist, "Klavier");
    // 130 characters: the length takes two bytes. The text after the first note is not read.
    EXPECT_EQ(dh.fTags.comment, "Ä" + std::string(129, 'x'));
}

TEST(MidiLesen, GebauteDateien) {
    TempDir dir;
    const std::string noten = std::string("\x00\x90\x3c\x40\x10\x80\x3c\x00", 8);
    std::string fuell;
    // 80 copies of 8 bytes give 640 bytes, which keeps each built file above 512 bytes.
    for (int i = 0; i < 80; ++i)
        fuell += noten;
    struct Fall {
        const char *name;
        std::string datei;
        bool present;
        std::string title, copyright, comment;
    };
    const Fall faelle[] = {
        {"Typen 8, 10, 4 und 0",
         midi(meta(8, "Programm") + meta(10, "Zehn") + meta(4, "Instrument") + meta(0, "\x01") + fuell), true,
         "Programm", "Zehn", ""},
        {"spaeterer Titel ueberschreibt", midi(meta(3, "Erst") + meta(3, "Dann") + fuell), true, "Dann", "", ""},
        {"Text nach einer Note", midi(noten + meta(1, "spaet") + fuell), false, "", "", ""},
        {"Spurlaenge hinter dem Dateiende", midi(meta(3, "Lang") + fuell, 0x7FFFFFFF), true, "Lang", "", ""},
        {"Text laenger als die Spur",
         midi(std::string("\0\xFF\x03\x7F"
                          "abc",
                          7) +
                  std::string(600, '\0'),
              7),
         false, "", "", ""},
        {"Chunklaenge 0", "MThd" + be32(0) + midi(meta(3, "nie") + fuell), false, "", "", ""},
        {"fremder Chunk vorn", "XFIH" + be32(4) + "abcd" + midi(meta(1, "da") + fuell), false, "", "", "da"},
        {"riesiger fremder Chunk", "XFIH" + be32(0x7FFFFFF0u) + midi(meta(1, "da") + fuell), false, "", "", ""},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        TAdvancedDatahandler dh;
        EXPECT_TRUE(TAdvancedMIDI(dh).loadfromfile_midi(dir.neu("t.mid", f.datei), RTagtyp::tt_midi)) << dh.fError;
        // A comment that was read counts as a tag even where the case's present is false.
        EXPECT_EQ(dh.ftagpresent, f.present || !f.comment.empty());
        EXPECT_EQ(dh.fTags.Title, f.title);
        EXPECT_EQ(dh.fTags.copyright, f.copyright);
        EXPECT_EQ(dh.fTags.comment, f.comment);
    }
    // The MIDI part is 14 + 8 + 5 = 27 bytes; with 369 zeros the file is 396 bytes, below 512.
    std::string klein = dir.neu("k.mid", midi(meta(3, "x")) + std::string(400 - 31, '\0'));
    TAdvancedDatahandler dh;
    EXPECT_FALSE(TAdvancedMIDI(dh).loadfromfile_midi(klein, RTagtyp::tt_midi));
    EXPECT_EQ(dh.fError, klein + " < 512 (loadfromfile_midi)");
}

} // namespace
} // namespace kk::tags::test::formate
