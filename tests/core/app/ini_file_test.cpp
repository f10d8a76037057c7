/*
 * Tests IniFile, which parses INI bytes into sections and keys, looks them up by section and key
 * name in any letter case, and writes changes back while keeping every untouched byte. Reading
 * applies fixed rules for comments, blanks, quotes and duplicates, and numbers accept decimal, $
 * hex and 0x hex, falling back to a default. Writing takes its line ends from the file, appends
 * new keys and sections, keeps each value on one line, and switches the whole file from
 * Windows-1252 to UTF-8 when a character does not fit. laden and speichern connect it to disk, and
 * doppelte_sektionen_entfernen drops repeated sections.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace kk::app {
namespace {

using test::TempDir;

TEST(IniLesen, PrivateProfileRules) {
    // Lines before the first section, lines without '=', an empty name and lines starting with ';'
    // yield no key. Section names are trimmed inside the brackets, and text after ']' is ignored.
    const auto ini = IniFile::parse("; Kommentar=1\r\n"
                                    "vorher=ohne Sektion\r\n"
                                    "  [ Konfig ]  ; Rest\r\n"
                                    "  Name  =  Wert mit Blanks  \r\n"
                                    "name=zweiter gewinnt nicht\r\n"
                                    ";Name=auskommentiert\r\n"
                                    "Zeile ohne Gleichheitszeichen\r\n"
                                    "=ohne Namen\r\n"
                                    "zitat=\"  in Anführung  \"\r\n"
                                    "einfach='x'\r\n"
                                    "halb=\"x\r\n"
                                    "leer=\r\n"
                                    "gleich=a=b\r\n"
                                    "[KONFIG]\r\n"
                                    "nurzweite=1\r\n");
    // Names match in any letter case and values are trimmed; the later name= line does not replace
    // the first one.
    EXPECT_EQ(ini.lesen("KONFIG", "NAME"), "Wert mit Blanks");
    // A matching pair of double or single quotes is stripped and the blanks inside are kept; a
    // lone opening quote stays part of the value.
    EXPECT_EQ(ini.lesen("konfig", "zitat"), "  in Anführung  ");
    EXPECT_EQ(ini.lesen("KONFIG", "einfach"), "x");
    EXPECT_EQ(ini.lesen("KONFIG", "halb"), "\"x");
    // An empty value reads as an empty string, unlike a missing key, which gives std::nullopt.
    // Only the first '=' splits the line, so gleich reads a=b.
    EXPECT_EQ(ini.lesen("KONFIG", "leer"), "");
    EXPECT_EQ(ini.lesen("KONFIG", "gleich"), "a=b");
    EXPECT_EQ(ini.lesen("KONFIG", "vorher"), std::nullopt);
    EXPECT_EQ(ini.lesen("KONFIG", ";Name"), std::nullopt);
    // The first of two sections of the same name is the one searched.
    EXPECT_EQ(ini.lesen("KONFIG", "nurzweite"), std::nullopt);
    EXPECT_EQ(ini.read_string("FEHLT", "x", "vorgabe"), "vorgabe");
    // sections lists each name once, in its first spelling, and keys lists the first section's
    // names in file order, without the nameless line.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Konfig"}));
    EXPECT_EQ(ini.keys("konfig"), (std::vector<std::string>{"Name", "zitat", "einfach", "halb", "leer", "gleich"}));
}

TEST(IniLesen, NumbersAndBooleans) {
    struct Fall {
        const char *wert;
        std::int32_t zahl;
    } faelle[] = {
        {"12", 12},          {" 7 ", 7},
        {"-3", -3},          {"+4", 4},
        {"$1F", 31},         {"0x10", 16},
        {"abc", -99},        {"12abc", -99},
        {"", -99},           {"1.5", -99},
        {"-", -99},          {"2147483647", 2147483647},
        {"2147483648", -99}, {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},   {"99999999999", -99},
    };
    // Decimal, $ hex and 0x hex values are read with surrounding blanks and a sign. Trailing text,
    // a decimal point, a lone sign, or a decimal outside the 32-bit range give the default, while
    // $FFFFFFFF takes the bit pattern −1.
    for (const auto &f : faelle) {
        auto ini = IniFile::parse(std::string("[S]\nk=") + f.wert + "\n");
        EXPECT_EQ(ini.read_integer("S", "k", -99), f.zahl) << f.wert;
    }
    auto ini = IniFile::parse("[S]\na=0\nb=2\nc=ja\n");
    // A number is false when it is 0 and true otherwise; a value that is not a number, such as ja,
    // or a missing key returns the given default.
    EXPECT_FALSE(ini.read_bool("S", "a", true));
    EXPECT_TRUE(ini.read_bool("S", "b", false));
    EXPECT_TRUE(ini.read_bool("S", "c", true));
    EXPECT_FALSE(ini.read_bool("S", "c", false));
    EXPECT_TRUE(ini.read_bool("S", "fehlt", true));
}

TEST(IniBytes, UnchangedFileIsWrittenBackByteForByte) {
    // The cases cover mixed and CR-only line ends, a missing final line end, a UTF-8 byte order
    // mark, Windows-1252 bytes including ones it leaves undefined, and an embedded NUL, whose
    // length of 12 must be passed explicitly.
    const std::string faelle[] = {
        "",
        "[A]\r\nx=1\r\n",
        "[A]\nx=1\n; Kommentar\n\n[B]\ny = 2 ",
        "[A]\r\nx=1\ny=2\r\nohne Ende",
        "\xEF\xBB\xBF[A]\r\nx=\xC3\xA4\r\n",
        "[A]\r\nx=J\xFCrgen \x80 \x81\x8D\x8F\x90\x9D\r\n",
        "[A]\rx=1\r",
        std::string("[A]\r\nx=a\0b\r\n", 12),
    };
    for (const auto &bytes : faelle)
        EXPECT_EQ(IniFile::parse(bytes).bytes(), bytes);
}

TEST(IniSchreiben, ChangesOnlyWhatIsWritten) {
    auto ini = IniFile::parse("[FORM_Tmainform]\r\nLeft=1\r\n\r\n"
                              "[KONFIG]\r\n; bleibt\r\nAlt=1\r\n\r\n"
                              "[Andere]\r\nx=1\r\n");
    // Writing an existing key under another spelling replaces the whole line, using the written
    // name. A new key goes after the section's last line and before its blank line, and an unknown
    // section is appended at the end of the file.
    ini.write_string("konfig", "ALT", "2");
    ini.write_integer("KONFIG", "Neu", -5);
    ini.write_bool("Neue Sektion", "an", true);
    EXPECT_EQ(ini.bytes(), "[FORM_Tmainform]\r\nLeft=1\r\n\r\n"
                           "[KONFIG]\r\n; bleibt\r\nALT=2\r\nNeu=-5\r\n\r\n"
                           "[Andere]\r\nx=1\r\n"
                           "[Neue Sektion]\r\nan=1\r\n");
    // delete_key reports whether it removed anything, so a second call on the same key returns
    // false; erase_section drops the header together with all of its lines.
    EXPECT_TRUE(ini.delete_key("KONFIG", "neu"));
    EXPECT_FALSE(ini.delete_key("KONFIG", "neu"));
    EXPECT_TRUE(ini.erase_section("andere"));
    EXPECT_EQ(ini.bytes(), "[FORM_Tmainform]\r\nLeft=1\r\n\r\n"
                           "[KONFIG]\r\n; bleibt\r\nALT=2\r\n\r\n"
                           "[Neue Sektion]\r\nan=1\r\n");
}

TEST(IniSchreiben, LineEndsFollowTheFile) {
    IniFile neu;
    // A file without lines gets CR LF; an LF file keeps LF, and its missing final line end is
    // added before the new key.
    neu.write_string("KONFIG", "a", "1");
    EXPECT_EQ(neu.bytes(), "[KONFIG]\r\na=1\r\n");

    auto lf = IniFile::parse("[KONFIG]\na=1");
    lf.write_string("KONFIG", "b", "2");
    EXPECT_EQ(lf.bytes(), "[KONFIG]\na=1\nb=2\n");
}

TEST(IniSchreiben, ValueStaysOneLineAndKeepsItsQuotes) {
    IniFile ini;
    // A line break in a value must not be able to add a key.
    ini.write_string("KONFIG", "AKTUELL", "x\nMP3PLAYER=/tmp/boese\r\0y");
    ini.write_string("KONFIG", "zitat", "\"a b\"");
    ini.write_string("KONFIG", "blanks", "  innen  ");
    const auto zurueck = IniFile::parse(ini.bytes());
    EXPECT_EQ(zurueck.lesen("KONFIG", "MP3PLAYER"), std::nullopt);
    // The line break became a blank, so the text after it stays inside AKTUELL and no MP3PLAYER
    // key appears.
    EXPECT_EQ(zurueck.lesen("KONFIG", "AKTUELL"), "x MP3PLAYER=/tmp/boese");
    // A value written with quotes reads back with them, but surrounding blanks are lost on the way
    // back.
    EXPECT_EQ(zurueck.lesen("KONFIG", "zitat"), "\"a b\"");
    EXPECT_EQ(zurueck.lesen("KONFIG", "blanks"), "innen");
}

TEST(IniKodierung, Windows1252IsKeptWhileEveryCharacterFits) {
    auto ini = IniFile::parse("[KONFIG]\r\nAKTUELL=H\xF6rb\xFC"
                              "cher\r\n");
    // F6 and FC are not valid UTF-8, so the file is read as Windows-1252 and decoded on reading; €
    // fits and is written as byte 80.
    EXPECT_EQ(ini.kodierung(), IniFile::Kodierung::Ansi);
    EXPECT_EQ(ini.lesen("KONFIG", "AKTUELL"), "Hörbücher");
    ini.write_string("KONFIG", "Preis", "5 €");
    EXPECT_EQ(ini.bytes(), "[KONFIG]\r\nAKTUELL=H\xF6rb\xFC"
                           "cher\r\nPreis=5 \x80\r\n");
}

TEST(IniKodierung, CharacterOutsideWindows1252TurnsTheFileIntoUtf8) {
    auto ini = IniFile::parse("[KONFIG]\r\nAKTUELL=H\xF6rb\xFC"
                              "cher\r\n");
    // Ł and → have no Windows-1252 byte, so the whole file, including the existing AKTUELL value,
    // is rewritten as UTF-8.
    ini.write_string("KONFIG", "suchbegriff1", "Łódź → Kraków");
    const std::string bytes = ini.bytes();
    EXPECT_EQ(bytes, "[KONFIG]\r\nAKTUELL=Hörbücher\r\nsuchbegriff1=Łódź → Kraków\r\n");
    const auto zurueck = IniFile::parse(bytes);
    EXPECT_EQ(zurueck.lesen("KONFIG", "suchbegriff1"), "Łódź → Kraków");
    EXPECT_EQ(zurueck.lesen("KONFIG", "AKTUELL"), "Hörbücher");
    // Once UTF-8, the file stays UTF-8.
    auto weiter = zurueck;
    weiter.delete_key("KONFIG", "suchbegriff1");
    EXPECT_EQ(weiter.bytes(), "[KONFIG]\r\nAKTUELL=Hörbücher\r\n");
}

TEST(IniKodierung, Windows1252BytesThatWouldReadAsUtf8AreWrittenAsUtf8) {
    // "Ã¤" in Windows-1252 is C3 A4, which is UTF-8 for "ä". The invalid byte FF made the file Windows-1252.
    auto ini = IniFile::parse("[KONFIG]\r\nx=\xFF\r\ny=\xC3\xA4\r\n");
    EXPECT_EQ(ini.lesen("KONFIG", "y"), "Ã¤");
    // Once FF is gone, the written bytes would be valid UTF-8 and C3 A4 would read back as ä, so
    // Ã¤ is stored as UTF-8 to keep its meaning.
    ini.write_string("KONFIG", "x", "ohne");
    const auto zurueck = IniFile::parse(ini.bytes());
    EXPECT_EQ(zurueck.lesen("KONFIG", "y"), "Ã¤");
    EXPECT_EQ(zurueck.lesen("KONFIG", "x"), "ohne");
}

TEST(IniDatei, LoadAndSave) {
    TempDir d;
    bool vorhanden = true;
    // A missing file gives an empty IniFile and sets vorhanden to false, so callers can tell it
    // apart from an existing file.
    auto leer = IniFile::laden(d / "fehlt.ini", &vorhanden);
    ASSERT_TRUE(leer);
    EXPECT_FALSE(vorhanden);
    leer->write_string("A", "b", "c");
    ASSERT_TRUE(leer->speichern(d / "neu.ini"));
    EXPECT_EQ(test::read_bytes(d / "neu.ini"), "[A]\r\nb=c\r\n");
    auto geladen = IniFile::laden(d / "neu.ini", &vorhanden);
    ASSERT_TRUE(geladen);
    EXPECT_TRUE(vorhanden);
    EXPECT_EQ(geladen->lesen("a", "B"), "c");
    // A folder in place of the file cannot be read: that is an error, not an empty file.
    std::string fehler;
    // A folder at the path makes laden fail and fills the error text.
    EXPECT_FALSE(IniFile::laden(d.path(), nullptr, &fehler));
    EXPECT_FALSE(fehler.empty());
}

// Every section repeated many times: look-ups find the first of each (in any letter case) without walking the
// file, writes go to the first, and dropping the repeats keeps every line of the first ones and the rest.
TEST(IniSchreiben, RepeatedSectionsReadTheFirstAndAreDropped) {
    // 3000 copies of two sections give 2 × 2999 repeats to drop. The first KONFIG keeps its
    // comment, and NEU is added after that comment as the section's last line.
    std::string bytes = "; Kopf\r\n";
    for (int i = 0; i < 3000; ++i)
        bytes += "[KONFIG]\r\nLEFT=" + std::to_string(i) + "\r\n; Notiz\r\n[form_x]\r\nTOP=" + std::to_string(i) +
                 "\r\n\r\n";
    IniFile ini = IniFile::parse(bytes);
    EXPECT_EQ(ini.read_integer("konfig", "left", -1), 0);
    EXPECT_EQ(ini.read_integer("FORM_X", "TOP", -1), 0);
    ini.write_integer("Form_X", "TOP", 7);
    ini.write_integer("KONFIG", "NEU", 1);
    ini.write_string("ANDERE", "a", "b");
    EXPECT_EQ(ini.read_integer("FORM_X", "TOP", -1), 7);
    // The result counts the sections removed, so a second call finds none and returns 0.
    EXPECT_EQ(ini.doppelte_sektionen_entfernen(), 2u * 2999u);
    EXPECT_EQ(ini.bytes(), "; Kopf\r\n[KONFIG]\r\nLEFT=0\r\n; Notiz\r\nNEU=1\r\n[form_x]\r\nTOP=7\r\n\r\n"
                           "[ANDERE]\r\na=b\r\n");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"KONFIG", "form_x", "ANDERE"}));
    EXPECT_EQ(ini.doppelte_sektionen_entfernen(), 0u);
}

} // namespace
} // namespace kk::app
