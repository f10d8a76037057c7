/*
 * Checks version text, the system description, quoting, and shell_ausfuehren, which turns a verb,
 * a target and a parameter text into a start order or an error code. The ShellTest fixture holds a
 * RecordingStarter, and the tests compare the orders it records. Each order holds the program, its
 * argument list and its working folder. Documents, folders and links go to xdg-open as a single
 * argument, while a program with parameters gets them split into arguments.
 */
#include "app/os_api.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_util.h"

namespace kk::app {
namespace {

using test::RecordingStarter;
using test::TempDir;

TEST(Version, ShortAndLongForms) {
    struct Fall {
        platform::VersionNumbers v;
        const char *kurz, *lang;
    } faelle[] = {
        {{3, 4, 0, 7}, "3.04", "3.04.00.07"},     {{3, 4, 26, 0}, "3.04z", "3.04.26.00"},
        {{5, 7, 2, 0}, "5.07b", "5.07.02.00"},    {{5, 7, 1, 123}, "5.07a", "5.07.01.123"},
        {{10, 12, 0, 0}, "10.12", "10.12.00.00"},
    };
    for (const auto &f : faelle) {
        EXPECT_EQ(version_als_text(f.v, false), f.kurz);
        EXPECT_EQ(version_als_text(f.v, true), f.lang);
    }
    EXPECT_EQ(GetAppVersionStr(false), "1.00");
    EXPECT_EQ(GetAppVersionStr(true), "1.00.00.01");
}

TEST(Betriebssystem, TextHasTheVersionShape) {
    int major = -1, minor = -1;
    std::string text;
    ASSERT_TRUE(GetOSVersion(major, minor, text));
    EXPECT_GT(major, 0);
    // The text must start with "Linux <major>.<minor> [" and end with "]".
    EXPECT_EQ(text.rfind("Linux " + std::to_string(major) + "." + std::to_string(minor) + " [", 0), 0u) << text;
    EXPECT_EQ(text.back(), ']');
    EXPECT_FALSE(IsWine());
}

TEST(InAnfuehrungszeichen, WrapsUnlessEmptyOrAlreadyQuoted) {
    // Quotes are added only to non-empty text that has a quote at neither end.
    EXPECT_EQ(in_anfuehrungszeichen(""), "");
    EXPECT_EQ(in_anfuehrungszeichen("a b"), "\"a b\"");
    EXPECT_EQ(in_anfuehrungszeichen("\"a b"), "\"a b");
    EXPECT_EQ(in_anfuehrungszeichen("a b\""), "a b\"");
    EXPECT_EQ(in_anfuehrungszeichen("\"x\""), "\"x\"");
}

class ShellTest : public ::testing::Test {
protected:
    TempDir d;
    RecordingStarter starter;
};

TEST_F(ShellTest, ProgramGetsItsParametersAsArgumentsWithoutAShell) {
    const std::string env_programm = platform::find_program("env");
    ASSERT_FALSE(env_programm.empty());
    // The player's parameter text with the quoted file, as the player launcher composes it.
    EXPECT_EQ(shell_ausfuehren("Open", "\"" + env_programm + "\"", "-e \"/Musik/a b;$(touch x).mp3\"", d.path()),
              SHELL_OK);
    // A bare program name is looked up on PATH.
    EXPECT_EQ(shell_ausfuehren("open", "env", "--x"), SHELL_OK);
    ASSERT_EQ(starter.auftraege.size(), 2u);
    EXPECT_EQ(starter.auftraege[0], (StartAuftrag{env_programm, {"-e", "/Musik/a b;$(touch x).mp3"}, d.path()}));
    EXPECT_EQ(starter.auftraege[1], (StartAuftrag{env_programm, {"--x"}, ""}));
}

TEST_F(ShellTest, DocumentsFoldersAndLinksGoToXdgOpen) {
    // Files on FAT media all carry the executable bit, and a media file may begin like a script: a plain open
    // must never run it.
    test::write_bytes(d / "lied.mp3", "#!/bin/sh\ntouch " + d / "ausgefuehrt" + "\n");
    ASSERT_EQ(chmod((d / "lied.mp3").c_str(), 0755), 0);
    // An executable file, a folder and a URL with a blank each reach xdg-open unchanged as one
    // argument.
    EXPECT_EQ(shell_ausfuehren("Open", d / "lied.mp3", ""), SHELL_OK);
    EXPECT_EQ(shell_ausfuehren("Open", d.path(), ""), SHELL_OK);
    EXPECT_EQ(shell_ausfuehren("Open", "https://example.invalid/a b", ""), SHELL_OK);
    ASSERT_EQ(starter.auftraege.size(), 3u);
    EXPECT_EQ(starter.auftraege[0], (StartAuftrag{"xdg-open", {d / "lied.mp3"}, ""}));
    EXPECT_EQ(starter.auftraege[1], (StartAuftrag{"xdg-open", {d.path()}, ""}));
    EXPECT_EQ(starter.auftraege[2], (StartAuftrag{"xdg-open", {"https://example.invalid/a b"}, ""}));
}

TEST_F(ShellTest, ErrorCodes) {
    // Nothing is started for an empty verb or target, an unknown verb, a missing file, a
    // drive-letter path or an unknown program.
    EXPECT_EQ(shell_ausfuehren("", "x", ""), SHELL_LEERER_AUFRUF);
    EXPECT_EQ(shell_ausfuehren("Open", "", ""), SHELL_LEERER_AUFRUF);
    EXPECT_EQ(shell_ausfuehren("properties", d.path(), ""), SHELL_KEINE_ZUORDNUNG);
    EXPECT_EQ(shell_ausfuehren("Open", d / "fehlt.mp3", ""), SHELL_DATEI_FEHLT);
    EXPECT_EQ(shell_ausfuehren("Open", "C:\\Programme\\Winamp\\Winamp.EXE", "/ADD"), SHELL_DATEI_FEHLT);
    EXPECT_EQ(shell_ausfuehren("Open", "kein-solches-programm-xyz", "-x"), SHELL_DATEI_FEHLT);
    // A program without parameters is only opened as a document, and a missing one is missing.
    EXPECT_EQ(shell_ausfuehren("Open", "env", ""), SHELL_DATEI_FEHLT);
    EXPECT_TRUE(starter.auftraege.empty());
}

TEST_F(ShellTest, StartFailureIsReported) {
    // scheitert is built to fail with the text "kaputt". Opening a folder then yields
    // SHELL_KEINE_ZUORDNUNG.
    RecordingStarter scheitert(false, "kaputt");
    EXPECT_EQ(shell_ausfuehren("Open", d.path(), ""), SHELL_KEINE_ZUORDNUNG);
}

TEST_F(ShellTest, OpenWithNeverStartsTheFileItself) {
    const std::string env_programm = platform::find_program("env");
    // The program file is handed to xdg-open as a document and not run. A missing path is refused
    // without any start.
    EXPECT_TRUE(oeffnen_mit(env_programm));
    EXPECT_FALSE(oeffnen_mit(d / "fehlt"));
    ASSERT_EQ(starter.auftraege.size(), 1u);
    EXPECT_EQ(starter.auftraege[0], (StartAuftrag{"xdg-open", {env_programm}, ""}));
}

} // namespace
} // namespace kk::app
