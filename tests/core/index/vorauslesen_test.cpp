// The add pass with its readers ahead: the index it writes, a file that is removed or cut short after it was read
// ahead, and a build that is paused or aborted with the readers running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "index_test_util.h"
#include "platform/files.h"

namespace kk::indexing {
namespace {

namespace fs = std::filesystem;
using testing::IndexUmgebung;
using ui::MessageKind;

struct VorauslesenTest : ::testing::Test {
    IndexUmgebung u;
    testing::Scratch medien{"medien"};
    std::string ordner() const { return medien.str() + "/"; }
    Rverzliste liste() const { return {{ordner(), true, true, true}}; }
    // Every real media fixture (all formats the readers know, CUE sheets, video) in `kopien` folders.
    void korpus(int kopien) {
        for (int k = 0; k < kopien; ++k)
            for (const char *quelle : {"media", "index", "index/cue"})
                for (const auto &e : fs::directory_iterator(std::string(KK_TEST_DATA) + "/" + quelle))
                    if (e.is_regular_file() && e.path().extension() != ".sh")
                        fs::copy_file(e.path(), medien.path() / ("k" + std::to_string(k)) / e.path().filename(),
                                      fs::copy_options::overwrite_existing);
    }
    void ordner_anlegen(int kopien) {
        for (int k = 0; k < kopien; ++k)
            fs::create_directories(medien.path() / ("k" + std::to_string(k)));
    }
    std::string db_bytes(const std::string &name) {
        return platform::read_file(u.bestand.indexdatei(name)).value_or("");
    }
};

TEST_F(VorauslesenTest, ReadAheadOnAndOffWriteTheSameIndexByteForByte) {
    ordner_anlegen(3);
    korpus(3);
    platform::write_file(ordner() + "k1/kurz.mp3", "ID3"); // logged and left out either way

    u.erstellung.vorauslesen = false;
    ASSERT_TRUE(u.bauen("Gleich", false, liste()));
    EXPECT_EQ(u.erstellung.vorausgelesen, 0);
    const std::string ohne = db_bytes("Gleich");
    const auto log_ohne = u.fortschritt.log_memo;

    u.erstellung.vorauslesen = true;
    ASSERT_TRUE(u.bauen("Gleich", false, liste()));
    EXPECT_GT(u.erstellung.vorausgelesen, 0);
    const std::string mit = db_bytes("Gleich");
    ASSERT_GT(ohne.size(), 10000u);
    EXPECT_TRUE(ohne == mit) << "the index differs with reading ahead";
    EXPECT_EQ(u.fortschritt.log_memo, log_ohne);
    EXPECT_GE(u.zeilen("Gleich").size(), 100u);
}

// A pump that, once the add pass has begun and before it reads its first file, waits until the readers have
// read both files ahead (and the test has changed them behind their backs).
struct WartePumpe : ui::EventPump {
    Tstatusframe *f = nullptr;
    std::atomic<int> *fertig = nullptr;
    bool gewartet = false;
    void process_events() override {
        if (gewartet || !f->aktion.starts_with("Einlesen"))
            return;
        gewartet = true;
        for (int i = 0; i < 1000 && fertig->load() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(VorauslesenTest, FileThatVanishesOrBreaksAfterReadAheadIsTakenAsItIsWhenTheBuildComesToIt) {
    for (int i = 0; i < 4; ++i)
        medien.copy("notag.mp3", "a" + std::to_string(i) + ".mp3");
    // In a subfolder: listed after the files above, so never the first file (which is read at once, not ahead).
    const std::string weg = medien.copy("remix.mp3", "z/weg.mp3");
    const std::string kaputt = medien.copy("other_song.mp3", "z/kaputt.mp3");

    WartePumpe pumpe;
    std::atomic<int> fertig{0};
    double jetzt = 0;
    Tstatusframe fortschritt(pumpe, [&] { return jetzt += 1; }); // every report runs the pump
    TIndexerstellung erstellung(u.bestand, fortschritt, pumpe);
    pumpe.f = &fortschritt;
    pumpe.fertig = &fertig;
    erstellung.nach_vorauslesen_fuer_tests = [&](std::int64_t, const std::string &pfad) {
        if (pfad == weg)
            fs::remove(weg);
        else if (pfad == kaputt)
            fs::resize_file(kaputt, 3); // too short for the tag readers now
        else
            return;
        ++fertig;
    };
    verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, ordner(), true, true, true, true);
    ASSERT_TRUE(erstellung.index_erstellen("Weg", false, ignorewoerter_vorgabe(), {}));
    ASSERT_EQ(fertig.load(), 2) << "the readers never read both files ahead";

    std::vector<std::string> pfade;
    for (const auto &z : u.zeilen("Weg")) {
        pfade.push_back(z[1]);
        if (z[1] == weg)
            EXPECT_EQ(z[0], "Band - Song (Remix)");
    }
    std::sort(pfade.begin(), pfade.end());
    EXPECT_EQ(pfade, (std::vector<std::string>{ordner() + "a0.mp3", ordner() + "a1.mp3", ordner() + "a2.mp3",
                                               ordner() + "a3.mp3", weg}));
    // The removed file was open already and is read through the open file, as one removed while the build reads
    // it; the one cut short is read as it is now (nothing of it was kept from before) and logged.
    ASSERT_EQ(fortschritt.log_memo.size(), 3u);
    EXPECT_EQ(fortschritt.log_memo[0], kaputt);
    EXPECT_TRUE(fortschritt.log_memo[1].starts_with(">Exception beim Einlesen: ")) << fortschritt.log_memo[1];
    EXPECT_TRUE(u.dialogs.texts_of(MessageKind::Warning).empty());
}

// Pauses at the add pass's second file, holds the pause for a while and goes on; or aborts there.
struct PausePumpe : ui::EventPump {
    Tstatusframe *f = nullptr;
    std::atomic<std::int64_t> *gelesen = nullptr;
    bool abbrechen = false;
    int aufrufe = 0, pausen = 0;
    std::int64_t gelesen_in_pause = -1;
    void process_events() override {
        if (!f->aktion.starts_with("Einlesen"))
            return;
        if (++aufrufe == 2) { // the report of the second file (the first one's report starts afresh)
            if (abbrechen)
                f->schliessenClick();
            else
                f->pauseClick();
        } else if (aufrufe > 2 && f->checkpaused() && ++pausen == 30) {
            gelesen_in_pause = gelesen->load();
            f->pauseClick();
        }
    }
};

TEST_F(VorauslesenTest, PausedOrAbortedBuildReadsNoFurtherThanTheWindow) {
    for (int i = 0; i < 120; ++i)
        medien.copy("notag.mp3", "f" + std::to_string(1000 + i) + ".mp3");
    const auto fenster = static_cast<std::int64_t>(Vorauslesen::standard_fenster);
    for (const bool abbrechen : {false, true}) {
        SCOPED_TRACE(abbrechen ? "abort" : "pause");
        PausePumpe pumpe;
        std::atomic<std::int64_t> gelesen{0};
        double jetzt = 0;
        Tstatusframe fortschritt(pumpe, [&] { return jetzt += 1; });
        TIndexerstellung erstellung(u.bestand, fortschritt, pumpe);
        pumpe.f = &fortschritt;
        pumpe.gelesen = &gelesen;
        pumpe.abbrechen = abbrechen;
        erstellung.nach_vorauslesen_fuer_tests = [&](std::int64_t, const std::string &) { ++gelesen; };
        verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, ordner(), true, true, true, true);
        const bool ok = erstellung.index_erstellen(abbrechen ? "Ab" : "Pause", false, ignorewoerter_vorgabe(), {});
        EXPECT_EQ(ok, !abbrechen);
        if (abbrechen) {
            EXPECT_EQ(u.zeilen("Ab").size(), 2u);
            EXPECT_LE(erstellung.vorausgelesen, 2 + fenster);
        } else {
            EXPECT_EQ(u.zeilen("Pause").size(), 120u);
            EXPECT_GE(pumpe.gelesen_in_pause, 0) << "the pause never ended";
            EXPECT_LE(pumpe.gelesen_in_pause, 2 + fenster);
        }
        // Whatever was read ahead, nothing runs on once the build has returned.
        const std::int64_t danach = gelesen.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(gelesen.load(), danach);
        EXPECT_EQ(erstellung.vorausgelesen, danach);
    }
}

} // namespace
} // namespace kk::indexing
