#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "player/fernsteuerung.h"

using namespace kk::player;
namespace fs = std::filesystem;

namespace {

// The window operations as a recording fake: a main window at top 100, left 50, 800 × 600.
struct Fenster {
    bool gesperrt = false, sichtbar = true, trace = true, wayland = false;
    int top = 100, left = 50;
    std::vector<std::string> aufrufe, trace_zeilen;

    Fensteroperationen ops() {
        Fensteroperationen o;
        o.gesperrt = [this] { return gesperrt; };
        o.minimieren = [this] { aufrufe.push_back("minimieren"); };
        o.in_tray = [this] { aufrufe.push_back("in_tray"); };
        o.wiederherstellen = [this] { aufrufe.push_back("wiederherstellen"); };
        o.hauptfenster_sichtbar = [this] { return sichtbar; };
        o.verschieben = [this](int t, int l) {
            if (wayland)
                return false;
            top = t;
            left = l;
            aufrufe.push_back("verschieben " + std::to_string(t) + " " + std::to_string(l));
            return true;
        };
        o.position = [this]() -> std::optional<std::pair<int, int>> {
            if (wayland)
                return std::nullopt;
            return std::make_pair(top, left);
        };
        o.groesse = [] { return std::make_pair(800, 600); };
        o.tageditor_oeffnen = [this](const std::string &d) { aufrufe.push_back("tageditor " + d); };
        o.trace_sichtbar = [this] { return trace; };
        o.trace_zeile = [this](const std::string &z) { trace_zeilen.push_back(z); };
        return o;
    }
};

struct Ordner {
    fs::path pfad;
    Ordner() {
        char vorlage[] = "/tmp/kk_fernsteuerung_XXXXXX";
        pfad = mkdtemp(vorlage);
    }
    ~Ordner() { fs::remove_all(pfad); }
    std::string s() const { return pfad.string(); }
};

void schreiben(const fs::path &p, const std::string &inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

} // namespace

TEST(Fernsteuerung, CommandsAndTheirResults) {
    Fenster f;
    TKK_WMSAPI api(f.ops(), "5.07b", "/nirgends", "/nirgends");
    struct Fall {
        std::uint32_t wparam;
        std::int32_t lparam, ergebnis;
    } faelle[] = {
        {100, 0, 507},
        {104, 0, 0}, // neither restored nor minimised yet
        {105, (100 << 16) | 50, 1},
        {106, 0, 6553650},
        {105, (300 << 16) | 20, 1},
        {106, 0, (300 << 16) | 20},
        {108, 0, (800 << 16) | 600},
        {101, 0, 1},
        {102, 0, 1},
        {103, 0, 1},
        {107, 0, 0},
        {0, 0, 0},
        {99999, -1, 0},
        {900, 7, 100},
    };
    for (const auto &c : faelle)
        EXPECT_EQ(api.ExtEvent(c.wparam, c.lparam), c.ergebnis) << c.wparam;
    EXPECT_EQ(f.aufrufe, (std::vector<std::string>{"verschieben 100 50", "verschieben 300 20", "minimieren", "in_tray",
                                                   "wiederherstellen"}));

    // 104: the state the window was last brought into, by a command or by the user; 10 whenever the main window is
    // not shown.
    EXPECT_EQ(api.ExtEvent(104, 0), 1); // 103 was the last
    EXPECT_EQ(api.ExtEvent(101, 0), 1);
    EXPECT_EQ(api.ExtEvent(104, 0), 2);
    api.anwendungsstatus_setzen(2);
    EXPECT_EQ(api.ExtEvent(104, 0), 2);
    api.anwendungsstatus_setzen(1);
    EXPECT_EQ(api.ExtEvent(104, 0), 1);
    f.sichtbar = false;
    EXPECT_EQ(api.ExtEvent(104, 0), 10);
}

TEST(Fernsteuerung, PositionWordsAndWayland) {
    Fenster f;
    TKK_WMSAPI api(f.ops(), "1.00", "", "");
    // Moved off the screen's left edge: the negative coordinate leaves its word 0.
    f.top = 40;
    f.left = -12;
    EXPECT_EQ(api.ExtEvent(106, 0), 40 << 16);
    // Where a program cannot place its windows, nothing moves and both commands answer 0.
    f.wayland = true;
    EXPECT_EQ(api.ExtEvent(105, (100 << 16) | 50), 0);
    EXPECT_EQ(api.ExtEvent(106, 0), 0);
    EXPECT_EQ(api.ExtEvent(108, 0), (800 << 16) | 600);
    EXPECT_TRUE(f.aufrufe.empty());
}

TEST(Fernsteuerung, VersionDigits) {
    struct Fall {
        const char *version;
        std::int32_t nummer;
    } faelle[] = {{"5.07b", 507}, {"8.1.2.3", 8123}, {"1.00", 100}, {"Lite", 0}, {"", 0}, {"99999999999", 0}};
    for (const auto &c : faelle)
        EXPECT_EQ(versionsnummer(c.version), c.nummer) << c.version;
}

TEST(Fernsteuerung, TraceLinesAndTheLockedWindow) {
    Fenster f;
    TKK_WMSAPI api(f.ops(), "1.00", "", "");
    EXPECT_EQ(api.ExtEvent(106, -1), 6553650);
    EXPECT_EQ(f.trace_zeilen,
              (std::vector<std::string>{">EXTEVENT: WPARAM=106 (Hi=0 Lo=106) LPARAM=-1 (Hi=65535 Lo=65535)",
                                        "< RESULT=6553650 (Hi=100 Lo=50)"}));
    // A modal window is up: 0 at once, no trace line, nothing done, nothing kept for later.
    f.trace_zeilen.clear();
    f.gesperrt = true;
    EXPECT_EQ(api.ExtEvent(101, 0), 0);
    EXPECT_EQ(api.ExtEventasynch(101, 0), 0);
    api.befehlexectimerTimer();
    EXPECT_TRUE(f.trace_zeilen.empty());
    EXPECT_TRUE(f.aufrufe.empty());
    // No trace window: no lines, the command still runs.
    f.gesperrt = false;
    f.trace = false;
    EXPECT_EQ(api.ExtEvent(101, 0), 1);
    EXPECT_TRUE(f.trace_zeilen.empty());
    EXPECT_EQ(f.aufrufe, std::vector<std::string>{"minimieren"});
}

// A flood of calls from one connection asks the bus for that caller's user once, not once per call; another
// user's connection is refused every time, a connection the bus does not know is refused and asked again.
TEST(Fernsteuerung, TheCallersUserIsAskedOncePerConnection) {
    std::map<std::string, int> fragen;
    Aufruferpruefung p(1000, [&](const std::string &v) -> std::optional<std::uint32_t> {
        ++fragen[v];
        if (v == ":1.7")
            return 1000;
        if (v == ":1.8")
            return 0;
        return std::nullopt;
    });
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(p.eigener(":1.7"));
    EXPECT_FALSE(p.eigener(":1.8"));
    EXPECT_FALSE(p.eigener(":1.8"));
    EXPECT_FALSE(p.eigener(":1.9"));
    EXPECT_FALSE(p.eigener(":1.9"));
    EXPECT_EQ(fragen, (std::map<std::string, int>{{":1.7", 1}, {":1.8", 1}, {":1.9", 2}}));
    // The table stays bounded.
    for (std::size_t i = 0; i < 3 * Aufruferpruefung::max_verbindungen; ++i)
        p.eigener(":2." + std::to_string(i));
    EXPECT_TRUE(p.eigener(":1.7"));
}

TEST(Fernsteuerung, AsynchronousMessagesRunOnTheNextStepTheNewestOnly) {
    Fenster f;
    TKK_WMSAPI api(f.ops(), "1.00", "", "");
    EXPECT_EQ(api.ExtEventasynch(105, (10 << 16) | 20), 1);
    EXPECT_EQ(api.ExtEventasynch(105, (30 << 16) | 40), 1);
    EXPECT_TRUE(f.aufrufe.empty());
    EXPECT_EQ(f.trace_zeilen.back(), "< RESULT=1 (Hi=0 Lo=1)");
    api.befehlexectimerTimer();
    EXPECT_EQ(f.aufrufe, std::vector<std::string>{"verschieben 30 40"});
    api.befehlexectimerTimer(); // nothing left
    EXPECT_EQ(f.aufrufe.size(), 1u);
    EXPECT_FALSE(api.nachricht_wartet());
}

TEST(Fernsteuerung, CommandFile) {
    Ordner programm, daten;
    Fenster f;
    TKK_WMSAPI api(f.ops(), "1.00", programm.s(), daten.s());
    const std::string lied = daten.s() + "/Lied mit Ä.mp3";
    schreiben(lied, "x");

    // Read from the data folder (2 and 3), the command upper-cased and trimmed, the file deleted; the tag editor
    // opens on the next step.
    schreiben(daten.pfad / "EXEC.INI", "[DO]\r\nCMD= tagedit \r\nCMDPAR=  " + lied + "  \r\n");
    EXPECT_EQ(api.ExtEvent(900, 2), 1);
    EXPECT_FALSE(fs::exists(daten.pfad / "EXEC.INI"));
    EXPECT_EQ(api.befehl_wartend(), "TAGEDIT");
    EXPECT_EQ(api.ExtEvent(900, 3), 102);
    api.befehlexectimerTimer();
    EXPECT_EQ(f.aufrufe, std::vector<std::string>{"tageditor " + lied});

    // The program folder (1), the name in small letters; an unknown word and an empty parameter do nothing.
    schreiben(programm.pfad / "exec.ini", "[DO]\nCMD=ABSPIELEN\nCMDPAR=x\n");
    EXPECT_EQ(api.ExtEvent(900, 1), 1);
    schreiben(programm.pfad / "EXEC.INI", "[DO]\nCMD=TAGEDIT\n");
    EXPECT_EQ(api.ExtEvent(900, 1), 1);
    api.befehlexectimerTimer();
    EXPECT_EQ(f.aufrufe.size(), 1u);

    // No regular file, or one too large to be a command file: 103 at once, never a hang; the thing stays.
    ASSERT_EQ(mkfifo((daten.pfad / "EXEC.INI").c_str(), 0600), 0);
    EXPECT_EQ(api.ExtEvent(900, 2), 103);
    fs::remove(daten.pfad / "EXEC.INI");
    fs::create_directory(daten.pfad / "EXEC.INI");
    EXPECT_EQ(api.ExtEvent(900, 2), 103);
    fs::remove(daten.pfad / "EXEC.INI");
    schreiben(daten.pfad / "EXEC.INI", "[DO]\nCMD=TAGEDIT\nCMDPAR=" + std::string(70000, 'a') + "\n");
    EXPECT_EQ(api.ExtEvent(900, 2), 103);
    EXPECT_TRUE(fs::exists(daten.pfad / "EXEC.INI"));
    EXPECT_EQ(api.ExtEvent(900, 0), 100);
    EXPECT_EQ(api.ExtEvent(900, 4), 100);
}

TEST(Fernsteuerung, StreamInformationAfterAPlay) {
    Ordner o;
    kk::app::Konfig k;
    k.sitext_vorn = "Jetzt: ";
    k.sitext_hinten = " ♪";
    Streaminfo si;
    EXPECT_EQ(si.titel(), "Titel Stream Informationen - warte auf Player");
    EXPECT_TRUE(si.gespielt(k, "Nena - 99 Luftballons"));
    EXPECT_EQ(si.titel(), "Jetzt: Nena - 99 Luftballons ♪");

    // With the file on: written whole, replacing the last line.
    k.streaminfdateiaktiv = true;
    k.streaminfdatei = o.s() + "/titel.txt";
    ASSERT_TRUE(si.gespielt(k, "Abba - SOS"));
    EXPECT_EQ(kk::platform::read_file(k.streaminfdatei).value_or(""), "Jetzt: Abba - SOS ♪");
    ASSERT_TRUE(si.gespielt(k, "Ä"));
    EXPECT_EQ(kk::platform::read_file(k.streaminfdatei).value_or(""), "Jetzt: Ä ♪");

    // A relative name is never written (it would land wherever the program was started); a missing folder fails.
    k.streaminfdatei = "titel.txt";
    std::string fehler;
    EXPECT_FALSE(si.gespielt(k, "X", &fehler));
    EXPECT_FALSE(fehler.empty());
    EXPECT_EQ(si.titel(), "Jetzt: X ♪");
    k.streaminfdatei = o.s() + "/fehlt/titel.txt";
    EXPECT_FALSE(si.gespielt(k, "Y"));
}
