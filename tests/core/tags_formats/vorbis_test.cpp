// Vorbis comments in Ogg and FLAC files: reading real files, crafted damaged ones, and rewriting FLAC files.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats_test_util.h"
#include "tags/tag_vorbis.h"

namespace kk::tags::test::formate {
namespace {

struct Block {
    int typ;
    bool letzter;
    std::string inhalt;
};

// The metadata blocks of a FLAC file and the audio behind them.
std::vector<Block> bloecke(const std::string &datei, std::string *audio = nullptr) {
    std::vector<Block> v;
    // The walk starts at offset 4, behind the "fLaC" marker, and reads 4-byte headers. Bit 7 of
    // the first byte marks the last block, its low 7 bits give the type, and the next three bytes
    // give the body length, most significant first. With the usual 34-byte STREAMINFO first, the
    // second header sits at 4 + 4 + 34 = 42.
    std::size_t p = 4;
    while (p + 4 <= datei.size()) {
        auto b0 = static_cast<std::uint8_t>(datei[p]);
        std::size_t len = (std::size_t{static_cast<std::uint8_t>(datei[p + 1])} << 16) |
                          (std::size_t{static_cast<std::uint8_t>(datei[p + 2])} << 8) |
                          static_cast<std::uint8_t>(datei[p + 3]);
        // substr clips a length that runs past the end, so a damaged length gives a short body
        // rather than an exception. p can then lie beyond the end of the file.
        v.push_back({b0 & 0x7F, (b0 & 0x80) != 0, datei.substr(p + 4, len)});
        p += 4 + len;
        // The walk stops at the block marked last, or when fewer than four bytes remain for a
        // header. The marker at the start of the file is not checked here.
        if (b0 & 0x80)
            break;
    }
    // std::min keeps substr from throwing when the last length pointed past the end. In that case
    // the audio is empty.
    if (audio)
        *audio = datei.substr(std::min(p, datei.size()));
    return v;
}

// The last-block flag is set on the final element only, whatever its letzter field says. Callers
// that need another flag patch the header byte afterwards, as several cases below do.
std::string flac(const std::vector<Block> &bl, const std::string &audio) {
    std::string s = "fLaC";
    for (std::size_t i = 0; i < bl.size(); ++i) {
        s += static_cast<char>(bl[i].typ | (i + 1 == bl.size() ? 0x80 : 0));
        s += be24(static_cast<std::uint32_t>(bl[i].inhalt.size()));
        s += bl[i].inhalt;
    }
    return s + audio;
}

// Builds a Vorbis comment body: the vendor length, the four-byte vendor "test", the entry count,
// then each entry behind its own length field. With anzahl left at UINT32_MAX the real count is
// written; any other value is written as given, so the count can claim entries that are absent (5
// for a single entry).
std::string kommentar(const std::vector<std::string> &eintraege, std::uint32_t anzahl = UINT32_MAX) {
    std::string s =
        le32(4) + "test" + le32(anzahl == UINT32_MAX ? static_cast<std::uint32_t>(eintraege.size()) : anzahl);
    for (const auto &e : eintraege)
        s += le32(static_cast<std::uint32_t>(e.size())) + e;
    return s;
}

// Builds a picture block body: the picture type, the MIME length and MIME, a zero description
// length, 16 zero bytes for width, height, depth and colour count, then the data length and the
// data. The length is a separate parameter so it can disagree with daten.size().
std::string bild(std::uint32_t typ, const std::string &mime, const std::string &daten, std::uint32_t laenge) {
    return be32(typ) + be32(static_cast<std::uint32_t>(mime.size())) + mime + be32(0) + std::string(16, '\0') +
           be32(laenge) + daten;
}

// STREAMINFO and the audio of a real file, to build files around.
struct Basis {
    Block streaminfo;
    std::string audio;
    // at(0) throws if metaflac.flac yields no block. Every crafted file reuses this STREAMINFO and
    // the audio behind the fixture's last block.
    Basis() {
        auto bl = bloecke(lesen(fixture("metaflac.flac")), &audio);
        streaminfo = bl.at(0);
    }
};

// The handler is returned even when loading fails, so callers can inspect fError. ok is written
// only when a pointer is given.
TAdvancedDatahandler laden(const std::string &datei, RTagtyp typ, bool *ok = nullptr) {
    TAdvancedDatahandler dh;
    bool r = TAdvancedVORBIS(dh).loadfromfile_vorbis(datei, typ);
    if (ok)
        *ok = r;
    return dh;
}

// The evaluation of the whole file at once (what the fuzz target runs): reading block by block gives the same.
TAdvancedDatahandler laden_ganz(const std::string &datei) {
    // The handler is prepared first, then the whole file is read and handed over as one buffer.
    // Comparing this result with laden checks that both paths evaluate the same bytes alike.
    TAdvancedDatahandler dh;
    dh.lesen_vorbereiten(RTagtyp::tt_flac);
    TAdvancedVORBIS::flac_auswerten(dh, lesen(datei));
    return dh;
}

// EXPECT rather than ASSERT, so every differing field is reported and the caller's own checks
// still run.
void gleich(const TAdvancedDatahandler &a, const TAdvancedDatahandler &b) {
    EXPECT_EQ(a.fError, b.fError);
    EXPECT_EQ(a.ftagpresent, b.ftagpresent);
    EXPECT_EQ(a.ftagsize, b.ftagsize);
    EXPECT_EQ(a.ftagvers, b.ftagvers);
    EXPECT_TRUE(a.fTags == b.fTags);
    EXPECT_TRUE(a.fMoreTags == b.fMoreTags);
    EXPECT_TRUE(a.fCovers == b.fCovers);
}

// 400 copies of a 17-character phrase with the trailing blank removed: 6799 characters, the
// comment expected from long_comment.ogg.
const std::string lang = [] {
    std::string s;
    for (int i = 0; i < 400; ++i)
        s += "Langer Kommentar ";
    s.pop_back();
    return s;
}();

// Files tagged by mutagen, metaflac and oggenc read with the values they were given.
TEST(VorbisLesen, DateienAndererProgramme) {
    // felder is compared as a whole struct, so every field the tags lambda leaves unset must also
    // read as its default value from the file.
    struct Fall {
        const char *datei;
        RTagtyp typ;
        RAdvancedTags felder;
        std::size_t covers;
    };
    auto tags = [](std::string title, std::string artist, std::string album, std::string track, std::string year,
                   std::string genre, std::string composer, std::string comment) {
        RAdvancedTags t;
        // The comma operator chains the assignments. Fields not named here keep the defaults of
        // RAdvancedTags.
        t.Title = title, t.Artist = artist, t.Album = album, t.Track = track, t.Year = year, t.genre = genre;
        t.composer = composer, t.comment = comment;
        return t;
    };
    const Fall faelle[] = {
        // Two ARTIST entries: both are shown.
        {"mutagen.flac", RTagtyp::tt_flac,
         tags("Grüße aus Köln", "erster; Die Ärzte", "Jazz ist anders", "3/12", "2007", "Rock", "Farin Urlaub", ""), 2},
        {"metaflac.flac", RTagtyp::tt_flac,
         tags("Ωμέγα", "Björk", "Homogenic", "", "", "", "One Little Indian", "Zweiter Kommentar"), 1},
        {"vorbis.ogg", RTagtyp::tt_vorbis, tags("Ogg Titel", "Ogg Künstler", "Ogg Album", "5", "2003", "Jazz", "", ""),
         0},
        // The comment packet runs over a page boundary; the fields behind it read clean.
        {"long_comment.ogg", RTagtyp::tt_vorbis,
         tags("Hinter der Seitengrenze", "Ogg Künstler", "", "", "", "", "", lang), 0},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.datei);
        bool ok = false;
        TAdvancedDatahandler dh = laden(fixture(f.datei), f.typ, &ok);
        // ok is expected true for every fixture. fError is streamed only to explain a failure.
        EXPECT_TRUE(ok) << dh.fError;
        EXPECT_TRUE(dh.ftagpresent);
        EXPECT_EQ(dh.ftagtyp, f.typ);
        EXPECT_EQ(dh.fTags, f.felder);
        EXPECT_EQ(dh.fCovers.size(), f.covers);
    }
}

TEST(VorbisLesen, BilderUndWeitereFelder) {
    TAdvancedDatahandler dh = laden(fixture("mutagen.flac"), RTagtyp::tt_flac);
    ASSERT_EQ(dh.fCovers.size(), 2u);
    EXPECT_EQ(dh.fCovers[0].CoverType, 3);
    EXPECT_EQ(dh.fCovers[0].CoverTypeText, "Cover (front)");
    EXPECT_EQ(dh.fCovers[0].CoverMime, "image/png");
    EXPECT_TRUE(dh.fCovers[0].CoverStream.starts_with("\x89PNG"));
    EXPECT_EQ(dh.fCovers[1].CoverTypeText, "Cover (back)");
    EXPECT_EQ(dh.fCovers[1].CoverMime, "image/jpeg");
    EXPECT_TRUE(dh.fCovers[1].CoverStream.starts_with("\xFF\xD8"));
    ASSERT_EQ(dh.fMoreTags.size(), 1u);
    const RAdvancedRawTag &r = dh.fMoreTags[0];
    EXPECT_EQ(r.frametype, RTagtyp::tt_vorbis);
    EXPECT_EQ(r.framename, "REPLAYGAIN_TRACK_GAIN");
    // framewertraw keeps the whole entry including its name, while framewertString holds only the
    // part after '='.
    EXPECT_EQ(r.framewertraw, "REPLAYGAIN_TRACK_GAIN=-3.20 dB");
    EXPECT_EQ(r.framewertString, "-3.20 dB");
    // Every entry with its length field.
    std::size_t summe = 0;
    // ftagsize is expected to be the sum of every entry's byte length plus 4 for its length field;
    // the vendor string and the count are left out. For example, "DATE=2007" adds 9 + 4 = 13.
    // Lengths are UTF-8 bytes, so umlauts count two.
    for (const char *e :
         {"TITLE=Grüße aus Köln", "ARTIST=erster", "ARTIST=Die Ärzte", "ALBUM=Jazz ist anders", "TRACKNUMBER=3/12",
          "DATE=2007", "GENRE=Rock", "COMPOSER=Farin Urlaub", "REPLAYGAIN_TRACK_GAIN=-3.20 dB"})
        summe += std::string_view(e).size() + 4;
    EXPECT_EQ(dh.ftagsize, static_cast<std::int32_t>(summe));
}

// Crafted FLAC files: odd but valid ones, damaged ones. None may crash; each gives what can be read.
TEST(VorbisLesen, GebauteFlacDateien) {
    // Every crafted file keeps the real STREAMINFO and audio, so only the blocks under test differ
    // between cases.
    Basis b;
    TempDir dir;
    std::string viele;
    // 300 identical entries. The expected Title is all 300 values combined, so no cap on the entry
    // count may drop any of them.
    std::vector<std::string> e300(300, "TITLE=x");
    struct Fall {
        const char *name;
        std::string datei;
        bool present;
        std::string title, artist;
        // covers and more default to 0, so most cases list only presence, title and artist.
        std::size_t covers = 0, more = 0;
    };
    // 4 + 60 = 64 bytes, which matches the length 64 given for the first picture below.
    std::string pic = std::string("\xFF\xD8\xFF\xE0") + std::string(60, 'j');
    // A later comment block replaces the earlier one, so ARTIST=alt is gone. Names are matched
    // after trimming blanks and ignoring case; "=leer", "TITLE=" and "ohne" add nothing, and
    // unknown names land in fMoreTags. A count above the real entries, an entry length past the
    // block, an entry of length 0 or a huge vendor length end the list without failing. Of the
    // four pictures only the first counts.
    std::vector<Fall> faelle = {
        // As many entries as the block holds, however many that are.
        {"300 Eintraege angegeben", flac({b.streaminfo, {4, 0, kommentar(e300)}}, b.audio), true,
         mehrfach_verbinden(std::vector<std::string>(300, "x")), ""},
        {"zwei Kommentarbloecke",
         flac({b.streaminfo, {4, 0, kommentar({"TITLE=alt", "ARTIST=alt"})}, {4, 0, kommentar({"TITLE=neu"})}},
              b.audio),
         true, "neu", ""},
        {"Namen mit Blanks und Kleinbuchstaben",
         flac({b.streaminfo,
               {4, 0,
                kommentar(
                    {" artist = Erster ", "ARTIST=Zweiter", "=leer", "TITLE=", "ohne", "Replaygain_Album_Gain=1 dB"})}},
              b.audio),
         true, "", "Erster; Zweiter", 0, 1},
        {"mehr Eintraege angegeben als da", flac({b.streaminfo, {4, 0, kommentar({"TITLE=da"}, 5)}}, b.audio), true,
         "da", ""},
        {"Eintrag laenger als der Block",
         flac({b.streaminfo, {4, 0, kommentar({"TITLE=da"}) + le32(999) + "ARTIST=x"}}, b.audio), true, "da", ""},
        {"Eintrag der Laenge 0 beendet", flac({b.streaminfo, {4, 0, kommentar({"TITLE=a", "", "ARTIST=b"})}}, b.audio),
         true, "a", ""},
        {"Herstellerlaenge riesig", flac({b.streaminfo, {4, 0, le32(0xFFFFFFF0u) + "x"}}, b.audio), true, "", ""},
        {"Bilder: gut, Laenge 0, oberstes Bit, MIME zu lang",
         flac({b.streaminfo,
               {6, 0, bild(3, "image/jpeg", pic, 64)},
               {6, 0, bild(4, "image/jpeg", "", 0)},
               {6, 0, bild(4, "image/jpeg", pic, 0x80000040u)},
               {6, 0, be32(3) + be32(0xFFFFFF)}},
              b.audio),
         true, "", "", 1},
        {"Bildlaenge ueber den Block hinaus", flac({b.streaminfo, {6, 0, bild(3, "image/png", "kurz", 1000)}}, b.audio),
         true, "", ""},
        {"ohne Kommentar und Bild", flac({b.streaminfo}, b.audio), false, "", ""},
    };
    // A block whose length runs past the end of the file: found, but not read.
    {
        std::string d = flac({b.streaminfo}, "");
        d[4 + 0] = 0; // STREAMINFO no longer last
        // The appended header declares type 4 with the last-block flag set, and a length far
        // beyond the roughly 600 bytes that follow it.
        d += std::string("\x84\x10\x00\x00", 4) + kommentar({"TITLE=abgeschnitten"}) + std::string(600, '\0');
        faelle.push_back({"Kommentarblock laenger als die Datei", d, true, "", ""});
    }
    // Type 127 and an audio frame end the walk: a comment block behind them is not looked at.
    {
        // The file is assembled by hand because flac() sets flags itself. It has a STREAMINFO not
        // marked last, a type-127 header of length 0, then a comment block marked last.
        std::string d = "fLaC" + std::string("\x00", 1) + be24(34) + b.streaminfo.inhalt +
                        std::string("\x7F\x00\x00\x00", 4) + "\x84" + be24(20) + kommentar({"TITLE=x"}) +
                        std::string(600, '\0');
        faelle.push_back({"ungueltiger Typ 127", d, false, "", ""});
    }
    // Only the metadata is read; these files show that it is all of what the evaluation looks at.
    const std::string grossbild = std::string("\xFF\xD8\xFF\xE0") + std::string(40000, 'g');
    // grossbild is 4 + 40000 = 40004 bytes, the length written into its picture header. The
    // comment block lies behind that picture.
    faelle.push_back({"grosses Bild vor dem Kommentar",
                      flac({b.streaminfo,
                            {6, 0, bild(3, "image/jpeg", grossbild, 40004)},
                            {4, 0, kommentar({"TITLE=hinter dem Bild"})}},
                           b.audio),
                      true, "hinter dem Bild", "", 1});
    {
        // No block marked last: the walk goes on into the audio and stops at its first frame.
        std::string d = flac({b.streaminfo, {4, 0, kommentar({"ARTIST=ohne Ende"})}}, b.audio);
        // 4 (marker) + 4 (STREAMINFO header) + 34 (STREAMINFO body) = 42, which is the comment
        // block's header byte. Masking with 0x7F clears only the last flag and keeps type 4.
        d[4 + 4 + 34] &= 0x7F;
        faelle.push_back({"kein letzter Block", d, true, "", "ohne Ende"});
        // Nor an audio frame: the blocks' lengths are taken from whatever bytes follow.
        std::string e = flac({b.streaminfo, {4, 0, kommentar({"ARTIST=x"})}}, std::string(3000, '\x01'));
        // The next header then reads as four 0x01 bytes: type 1, not last, length 0x010101 =
        // 65793. That runs past the 3000 bytes, so the walk ends there.
        e[4 + 4 + 34] &= 0x7F;
        faelle.push_back({"kein letzter Block und keine Audiodaten", e, true, "", "x"});
        // The comment block ends exactly at the end of the file.
        faelle.push_back(
            {"Kommentar bis zum Dateiende",
             flac({b.streaminfo, {1, 0, std::string(600, '\0')}, {4, 0, kommentar({"TITLE=bis zum Ende"})}}, ""), true,
             "bis zum Ende", ""});
    }
    // Every case is written to the same name, loaded block by block and as a whole buffer, and
    // both results must agree. ok must be true even for the damaged files.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        const std::string pfad = dir.neu("t.flac", f.datei);
        TAdvancedDatahandler dh = laden(pfad, RTagtyp::tt_flac, &ok);
        gleich(dh, laden_ganz(pfad));
        EXPECT_TRUE(ok) << dh.fError;
        EXPECT_EQ(dh.ftagpresent, f.present);
        EXPECT_EQ(dh.fTags.Title, f.title);
        EXPECT_EQ(dh.fTags.Artist, f.artist);
        EXPECT_EQ(dh.fCovers.size(), f.covers);
        EXPECT_EQ(dh.fMoreTags.size(), f.more);
    }
}

TEST(VorbisLesen, KleineUndFremdeDateien) {
    TempDir dir;
    // 4 + 508 = 512 bytes of marker and zeros are rejected. The message names the path and the
    // method.
    std::string klein = dir.neu("klein.flac", "fLaC" + std::string(508, '\0'));
    bool ok = true;
    TAdvancedDatahandler dh = laden(klein, RTagtyp::tt_flac, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dh.fError, klein + " < 512 (loadfromfile_vorbis)");
    // 2000 bytes without the marker load without error but report no tag.
    dh = laden(dir.neu("fremd.flac", std::string(2000, 'x')), RTagtyp::tt_flac, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(dh.ftagpresent);
    // This path is never written: loading fails, and the message contains the path and ends with
    // the method name.
    std::string fehlt = dir.datei("fehlt.ogg");
    dh = laden(fehlt, RTagtyp::tt_vorbis, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(dh.fError.ends_with(" (loadfromfile_vorbis)")) << dh.fError;
    EXPECT_NE(dh.fError.find(fehlt), std::string::npos);
}

// An Ogg page: header with `segmente` lacing values for `daten`.
std::string seite(std::uint32_t serial, std::uint32_t seq, const std::string &daten, bool offen = false) {
    std::string lacing;
    std::size_t rest = daten.size();
    // Lacing uses one 255 per full 255 bytes, then the remainder: 600 bytes give 255, 255, 90. A
    // size that is a multiple of 255 ends with a 0, which closes the packet.
    while (rest >= 255) {
        lacing += '\xFF';
        rest -= 255;
    }
    // offen leaves out the closing value, so the packet continues on the next page. Callers pass
    // such pages only sizes that are multiples of 255, so no data byte falls outside the lacing.
    if (!offen)
        lacing += static_cast<char>(rest);
    // This is the 27-byte Ogg header: capture pattern, version and header type 0, granule position
    // 0, serial, sequence number, a zero checksum, then the lacing count. That count is one byte,
    // so daten must stay below 255 × 255 bytes.
    return "OggS" + std::string(2, '\0') + std::string(8, '\0') + le32(serial) + le32(seq) + le32(0) +
           static_cast<char>(lacing.size()) + lacing + daten;
}

TEST(VorbisLesen, GebauteOggDateien) {
    TempDir dir;
    // The identification packet is 30 bytes: type byte 1, "vorbis", then zeros.
    std::string ident = "\x01vorbis" + std::string(23, '\0');
    // The comment packet is type byte 3, "vorbis", the comment body and a trailing framing byte.
    // The 300-character LANG entry makes it longer than 255 bytes, so it can be split across
    // pages.
    std::string komm = "\x03vorbis" + kommentar({"TITLE=Ogg", "ARTIST=Hier", "LANG=" + std::string(300, 'l')}) + "\x01";
    std::string fuell(700, '\0');
    struct Fall {
        const char *name;
        std::string datei;
        bool present;
        std::string title;
    };
    std::string fremd;
    // Nine pages of another stream, each 27 + 48 + 12000 = 12075 bytes. With the 58-byte first
    // page in front, the comment page starts at byte 108733, past 102400.
    for (int i = 0; i < 9; ++i)
        fremd += seite(99, static_cast<std::uint32_t>(i), std::string(12000, 'f'));
    // The comment packet's first 255 bytes go on an open page, a page of stream 99 comes in
    // between, and the rest finishes the packet with sequence 2. The reader has to join the pieces
    // by serial.
    std::string zerteilt = seite(7, 0, ident) + seite(7, 1, komm.substr(0, 255), true) + seite(99, 0, "fremder Strom") +
                           seite(7, 2, komm.substr(255)) + fuell;
    // A comment packet of 150 kB (or 600 kB) that begins in the first page and runs over many (pictures in
    // comments do), and audio pages behind it.
    auto gross_mit = [&](std::size_t bild) {
        std::string d = seite(7, 0, ident);
        std::string paket =
            "\x03vorbis" + kommentar({"TITLE=Anfang", "BILD=" + std::string(bild, 'b'), "TITLE=Am Ende"}) + "\x01";
        std::uint32_t seq = 1;
        // The packet is cut into pieces of 255 × 40 = 10200 bytes. Full pieces go on open pages,
        // and the shorter last piece closes the packet, so a 150000-byte entry spans about 15
        // pages.
        for (std::size_t p = 0; p < paket.size(); p += 255 * 40) {
            std::size_t n = std::min<std::size_t>(255 * 40, paket.size() - p);
            d += seite(7, seq++, paket.substr(p, n), n == 255 * 40);
        }
        // 40 further pages of 10000 bytes each follow the packet on the same stream.
        for (int i = 0; i < 40; ++i)
            d += seite(7, seq++, std::string(10000, 'a'));
        return d + fuell;
    };
    const std::string gross = gross_mit(150000);
    std::string kaputt = seite(7, 0, ident) + seite(7, 1, komm);
    // The first page is 27 + 1 + 30 = 58 bytes, so offset 58 + 26 is the lacing-count byte of the
    // second page.
    kaputt[58 + 26] = static_cast<char>(200); // 200 lacing values: more than the file holds
    // Two TITLE entries are joined as "Anfang; Am Ende". This shows that entries behind a 150000-
    // or 600000-byte value are still read.
    const Fall faelle[] = {
        {"einfach", seite(7, 0, ident) + seite(7, 1, komm) + fuell, true, "Ogg"},
        {"ueber Seiten und mit fremdem Strom dazwischen", zerteilt, true, "Ogg"},
        {"Kommentar erst hinter 102400 Bytes", seite(7, 0, ident) + fremd + seite(7, 1, komm) + fuell, false, ""},
        {"kein Vorbis", seite(7, 0, "OpusHead" + std::string(20, '\0')) + seite(7, 1, komm) + fuell, false, ""},
        {"zweites Paket kein Kommentar", seite(7, 0, ident) + seite(7, 1, "\x05vorbis") + fuell, false, ""},
        {"Seitenlaengen zu gross", kaputt + fuell, false, ""},
        {"keine Seite", std::string(1000, 'O'), false, ""},
        {"Kommentarpaket ueber 102400 Bytes hinaus", gross, true, "Anfang; Am Ende"},
        {"Kommentarpaket ueber 400 kB hinaus", gross_mit(600000), true, "Anfang; Am Ende"},
        {"Kommentarpaket knapp ueber 16 kB",
         seite(7, 0, ident) +
             seite(7, 1, "\x03vorbis" + kommentar({"TITLE=nach 16 kB", "X=" + std::string(16500, 'x')}) + "\x01") +
             fuell,
         true, "nach 16 kB"},
    };
    // Every Ogg case, damaged or not, must load with ok true. Only tag presence and title vary.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        TAdvancedDatahandler dh = laden(dir.neu("t.ogg", f.datei), RTagtyp::tt_vorbis, &ok);
        EXPECT_TRUE(ok) << dh.fError;
        EXPECT_EQ(dh.ftagpresent, f.present);
        EXPECT_EQ(dh.fTags.Title, f.title);
    }
}

class VorbisSchreiben : public ::testing::Test {
protected:
    TempDir dir_;
    FehlerOps ops_;
    std::vector<std::string> schritte_;
    // Each progress text is recorded once per run of repeats. schritte_ thus lists the phases of a
    // save in order, however often each one reports.
    PcbTagUserProcess cb_ = [this](long long, long long, const std::string &t) {
        if (schritte_.empty() || schritte_.back() != t)
            schritte_.push_back(t);
    };
    // The audio is the bytes after the last metadata block. It is compared before and after
    // saving.
    static std::string audio_von(const std::string &datei) {
        std::string a;
        bloecke(datei, &a);
        return a;
    }
};

// A file tagged by mutagen, changed by us: flac finds the audio intact, mutagen and our reader read the new
// values, the blocks we do not own keep their order, the replay-gain entry comes back byte for byte.
TEST_F(VorbisSchreiben, MutagenDateiAendern) {
    std::string f = dir_.kopie("mutagen.flac", "lied.flac");
    const std::string vorher = lesen(f);
    TAdvancedDatahandler dh = laden(f, RTagtyp::tt_flac);
    // The blanks around the title are expected to be trimmed on save, and the handler itself then
    // holds the trimmed value.
    dh.fTags.Title = "  Neuer Titel  ";
    dh.fTags.Artist = "Nur einer";
    dh.fTags.comment = "Kommentar\nzweizeilig";
    dh.fTags.bpm = "128";
    ASSERT_TRUE(TAdvancedVORBIS(dh).savetofile_vorbis(f, false, RTagtyp::tt_flac, cb_)) << dh.fError;
    EXPECT_EQ(dh.fTags.Title, "Neuer Titel");
    EXPECT_EQ(schritte_, (std::vector<std::string>{"Preset", "CopyMetaBlockData", "CreateTagFrame", "CreateCoverFrame",
                                                   "CopyAudioData", "movefile"}));
    std::string err;
    // flac -s -t decodes the rewritten file silently and fails if it does not decode cleanly.
    EXPECT_TRUE(werkzeug("/usr/bin/flac", {"-s", "-t", f}, &err)) << err;
    const std::string nachher = lesen(f);
    EXPECT_EQ(audio_von(nachher), audio_von(vorher));

    auto alt = bloecke(vorher), neu = bloecke(nachher);
    std::vector<int> typen;
    for (const Block &bl : neu)
        typen.push_back(bl.typ);
    // STREAMINFO and SEEKTABLE are kept, followed by the new comment block, both pictures, and a
    // last padding block of 256 zero bytes.
    EXPECT_EQ(typen, (std::vector<int>{0, 3, 4, 6, 6, 1}));
    EXPECT_EQ(neu[0].inhalt, alt[0].inhalt);
    EXPECT_EQ(neu[1].inhalt, alt[1].inhalt);
    EXPECT_TRUE(neu.back().letzter);
    EXPECT_EQ(neu.back().inhalt, std::string(256, '\0'));
    // The vendor string is replaced. Its length 29 is the byte count of "reference
    // tag_advanced_vorbis".
    EXPECT_TRUE(neu[2].inhalt.starts_with(le32(29) + "reference tag_advanced_vorbis"));

    TAdvancedDatahandler zurueck = laden(f, RTagtyp::tt_flac);
    EXPECT_EQ(zurueck.fTags, dh.fTags);
    EXPECT_EQ(zurueck.fCovers, dh.fCovers);
    EXPECT_EQ(zurueck.fMoreTags.at(0).framewertraw, "REPLAYGAIN_TRACK_GAIN=-3.20 dB");

    auto m = mutagen(f);
    EXPECT_EQ(werte(m, "FEHLER"), std::vector<std::string>{});
    EXPECT_EQ(werte(m, "vc.TITLE"), std::vector<std::string>{"Neuer Titel"});
    EXPECT_EQ(werte(m, "vc.ARTIST"), std::vector<std::string>{"Nur einer"});
    EXPECT_EQ(werte(m, "vc.COMMENT"), std::vector<std::string>{"Kommentar\\nzweizeilig"});
    EXPECT_EQ(werte(m, "vc.REPLAYGAIN_TRACK_GAIN"), std::vector<std::string>{"-3.20 dB"});
    EXPECT_EQ(werte(m, "vc.COMPOSER"), std::vector<std::string>{"Farin Urlaub"});
    EXPECT_EQ(werte(m, "vc.ORGANIZATION"), std::vector<std::string>{"Farin Urlaub"});
    // Picture sizes from the pictures' own headers (a PNG gives its bit depth).
    auto bilder = werte(m, "picture");
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_TRUE(bilder[0].starts_with("3:image/png:96:16x8x8:")) << bilder[0];
    EXPECT_TRUE(bilder[1].starts_with("4:image/jpeg:230:24x24x24:")) << bilder[1];
    auto vorher_m = mutagen(fixture("mutagen.flac"));
    // The part after the last colon of each picture line must match the original file's first
    // picture.
    EXPECT_EQ(bilder[0].substr(bilder[0].rfind(':')),
              werte(vorher_m, "picture")[0].substr(werte(vorher_m, "picture")[0].rfind(':')));
    // Exactly one file remains in the directory, so nothing written during the save is left beside
    // the result.
    EXPECT_EQ(dir_.anzahl_dateien(), 1u);
}

TEST_F(VorbisSchreiben, ZweiKommentarbloeckeWerdenEiner) {
    Basis b;
    std::string f = dir_.neu("z.flac", flac({b.streaminfo,
                                             {4, 0, kommentar({"TITLE=alt"})},
                                             {1, 0, std::string(100, '\0')},
                                             {4, 0, kommentar({"TITLE=neu", "MOOD=froh"})}},
                                            b.audio));
    TAdvancedDatahandler dh = laden(f, RTagtyp::tt_flac);
    EXPECT_EQ(dh.fTags.Title, "neu");
    // The load took TITLE=neu and MOOD=froh from the later block. Saving writes only those
    // entries, in one comment block.
    ASSERT_TRUE(TAdvancedVORBIS(dh).savetofile_vorbis(f, false, RTagtyp::tt_flac, nullptr)) << dh.fError;
    auto neu = bloecke(lesen(f));
    // Three blocks remain, with the comment block second. Its body holds the vendor, count 2 and
    // the two entries of the later block.
    ASSERT_EQ(neu.size(), 3u);
    EXPECT_EQ(neu[1].typ, 4);
    EXPECT_EQ(neu[1].inhalt,
              le32(29) + "reference tag_advanced_vorbis" + le32(2) + le32(9) + "TITLE=neu" + le32(9) + "MOOD=froh");
    std::string err;
    EXPECT_TRUE(werkzeug("/usr/bin/flac", {"-s", "-t", f}, &err)) << err;
}

TEST_F(VorbisSchreiben, BildOhneMimeUndLeeresTag) {
    std::string f = dir_.kopie("metaflac.flac", "b.flac");
    TAdvancedDatahandler dh;
    // An otherwise empty handler with one cover that has no MIME and data that are not an image is
    // saved onto metaflac.flac.
    dh.fCovers.push_back({0, "Other", "keine Bilddaten", ""});
    ASSERT_TRUE(TAdvancedVORBIS(dh).savetofile_vorbis(f, false, RTagtyp::tt_flac, nullptr)) << dh.fError;
    auto neu = bloecke(lesen(f));
    ASSERT_EQ(neu.size(), 5u);
    std::vector<int> typen;
    for (const Block &bl : neu)
        typen.push_back(bl.typ);
    EXPECT_EQ(typen, (std::vector<int>{0, 3, 4, 6, 1}));
    // Dropping the SEEKTABLE shifts the indices: 1 is then the comment block, 2 the picture, and 3
    // the padding.
    neu.erase(neu.begin() + 1);
    // A handler with no tags still yields a comment block: the vendor plus an entry count of 0.
    EXPECT_EQ(neu[1].inhalt, le32(29) + "reference tag_advanced_vorbis" + le32(0));
    // MIME length 0, no description, and 0 x 0 x 0 for a picture that cannot be decoded.
    EXPECT_EQ(neu[2].inhalt, be32(0) + be32(0) + be32(0) + std::string(16, '\0') + be32(15) + "keine Bilddaten");
    EXPECT_EQ(neu[3].typ, 1);
    std::string err;
    EXPECT_TRUE(werkzeug("/usr/bin/flac", {"-s", "-t", f}, &err)) << err;
    EXPECT_EQ(werte(mutagen(f), "picture").size(), 1u);
}

// Whatever fails, the original stays as it was and no temporary file is left behind.
TEST_F(VorbisSchreiben, FehlerLassenDasOriginal) {
    Basis b;
    struct Fall {
        const char *name;
        std::string datei;
        long long budget = -1;
        bool rename_verweigern = false;
        std::string fehler_enthaelt;
    };
    // STREAMINFO with its last flag cleared, then a type-4 header that declares 5000 bytes with
    // only 600 behind it.
    std::string zu_lang = flac({b.streaminfo}, "");
    zu_lang[4] = 0;
    zu_lang += "\x04" + be24(5000) + std::string(600, 'x');
    const Fall faelle[] = {
        {"kein FLAC", std::string(3000, 'x'), -1, false, "keine gültigen FLAC-Metadaten"},
        {"Block laenger als die Datei", zu_lang, -1, false, "keine gültigen FLAC-Metadaten"},
        {"Platte voll", lesen(fixture("mutagen.flac")), 300, false, "No space left on device"},
        {"Umbenennen verweigert", lesen(fixture("mutagen.flac")), -1, true,
         "Fehler beim entfernen/überschreiben der Datei"},
    };
    // For each failure, the message carries the method's prefix and the cause, the file keeps its
    // original bytes, and no other file remains.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        std::string p = dir_.neu("f.flac", f.datei);
        TAdvancedDatahandler dh;
        dh.fTags.Title = "Neu";
        FehlerOps ops;
        ops.budget = f.budget;
        ops.rename_verweigern = f.rename_verweigern;
        dh.set_dateiops(&ops);
        EXPECT_FALSE(TAdvancedVORBIS(dh).savetofile_vorbis(p, false, RTagtyp::tt_flac, nullptr));
        EXPECT_TRUE(dh.fError.starts_with("savtofileid3v2: ")) << dh.fError;
        EXPECT_NE(dh.fError.find(f.fehler_enthaelt), std::string::npos) << dh.fError;
        EXPECT_EQ(lesen(p), f.datei);
        EXPECT_EQ(dir_.anzahl_dateien(), 1u);
    }
    // The file is 504 bytes, so saving fails with the size message alone.
    std::string klein = dir_.neu("k.flac", "fLaC" + std::string(500, '\0'));
    TAdvancedDatahandler dh;
    EXPECT_FALSE(TAdvancedVORBIS(dh).savetofile_vorbis(klein, false, RTagtyp::tt_flac, nullptr));
    EXPECT_EQ(dh.fError, "savtofileid3v2: " + klein + " < 512");
}

// Blocks behind more than 5 MiB of metadata are read like any other; a tag read without its pictures keeps them
// when it is saved.
TEST_F(VorbisSchreiben, UngelesenesBildBleibt) {
    Basis b;
    std::string pic = std::string("\xFF\xD8\xFF\xE0") + std::string(1000, 'p');
    // The application block of 4 + 5300000 bytes exceeds 5 MiB (5242880 bytes), yet the picture
    // and comment behind it must still be found.
    std::string f = dir_.neu("g.flac", flac({b.streaminfo,
                                             {2, 0, "KKTS" + std::string(5300000, 'a')},
                                             {6, 0, bild(4, "image/jpeg", pic, 1004)},
                                             {4, 0, kommentar({"TITLE=x"})}},
                                            b.audio));
    EXPECT_EQ(laden(f, RTagtyp::tt_flac).fCovers.size(), 1u);
    TAdvancedDatahandler dh;
    // Passing false as the third argument makes the load skip pictures, as the empty fCovers
    // shows.
    ASSERT_TRUE(TAdvancedVORBIS(dh).loadfromfile_vorbis(f, RTagtyp::tt_flac, false));
    EXPECT_TRUE(dh.ftagpresent);
    EXPECT_EQ(dh.fTags.Title, "x");
    EXPECT_TRUE(dh.fCovers.empty());
    dh.fTags.Title = "y";
    // Saving a handler without covers keeps the existing picture block byte for byte, in place
    // between the application block and the new comment block.
    ASSERT_TRUE(TAdvancedVORBIS(dh).savetofile_vorbis(f, false, RTagtyp::tt_flac, nullptr)) << dh.fError;
    auto neu = bloecke(lesen(f));
    std::vector<int> typen;
    for (const Block &bl : neu)
        typen.push_back(bl.typ);
    EXPECT_EQ(typen, (std::vector<int>{0, 2, 6, 4, 1}));
    EXPECT_EQ(neu[2].inhalt, bild(4, "image/jpeg", pic, 1004));
    std::string err;
    EXPECT_TRUE(werkzeug("/usr/bin/flac", {"-s", "-t", f}, &err)) << err;
}

TEST(Bildmasse, KoepfeDerBildformate) {
    // A FLAC file is no image format bildmasse knows, so the width is 0.
    EXPECT_EQ(bildmasse(lesen(fixture("mutagen.flac"))).breite, 0u);
    // The PNG signature, then the IHDR length and name, width 640, height 480, and the bit-depth
    // byte 16.
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(640) + be32(480) + "\x10";
    Bildmasse m = bildmasse(png);
    EXPECT_EQ(m.breite, 640u);
    EXPECT_EQ(m.hoehe, 480u);
    EXPECT_EQ(m.tiefe, 16u);
    std::string grau =
        std::string("\xFF\xD8\xFF\xE0\x00\x04xx\xFF\xC0\x00\x0B\x08\x00\x20\x00\x40\x01\x01\x11\x00", 21);
    m = bildmasse(grau);
    EXPECT_EQ(m.breite, 64u);
    EXPECT_EQ(m.hoehe, 32u);
    EXPECT_EQ(m.tiefe, 8u);
    // A BMP with a 40-byte info header and a negative height, as top-down bitmaps store it. The
    // height comes back as its magnitude, 20.
    std::string bmp = "BM" + std::string(12, '\0') + le32(40) + le32(10) + le32(static_cast<std::uint32_t>(-20)) +
                      std::string("\x01\x00\x10\x00", 4) + le32(0);
    m = bildmasse(bmp);
    EXPECT_EQ(m.hoehe, 20u);
    EXPECT_EQ(m.tiefe, 15u);
    // A five-byte JPEG that stops right after a segment marker yields depth 0.
    EXPECT_EQ(bildmasse(std::string("\xFF\xD8\xFF\xC0\x00", 5)).tiefe, 0u);
}

} // namespace
} // namespace kk::tags::test::formate
