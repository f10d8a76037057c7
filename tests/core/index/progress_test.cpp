/*
 * Tests Tstatusframe, the progress display state that pos updates for each item, with an injected
 * clock and event pump, and the log of TStatusdlg. Zaehlpumpe counts its runs and can act inside
 * them, so a test can make a button click arrive while pos is running. The display fields are
 * plain strings and numbers, compared directly after each call.
 */
#include <gtest/gtest.h>

#include "index/progress.h"

namespace kk::indexing {
namespace {

struct Zaehlpumpe : ui::EventPump {
    int laeufe = 0;
    std::function<void()> bei_lauf;
    // pos runs the pump; a set bei_lauf acts inside that run.
    void process_events() override {
        ++laeufe;
        if (bei_lauf)
            bei_lauf();
    }
};

TEST(Tstatusframe, StatisticsAfter250ItemsOrThirtySeconds) {
    Zaehlpumpe pumpe;
    double jetzt = 100;
    // The clock is a lambda over jetzt, so each test sets the time by hand.
    Tstatusframe f(pumpe, [&] { return jetzt; });
    f.zeigen("Bitte warten");
    // The shown file is the name without its folder; pause is offered because the total exceeds
    // one item.
    EXPECT_TRUE(f.pos(1, 1200, "/m/Album/01.mp3", false, true));
    EXPECT_EQ(f.aktuelledatei, "01.mp3");
    EXPECT_TRUE(f.pause_sichtbar);
    EXPECT_EQ(f.pause_text, "Pause      ");
    // 1000 items in 50 seconds: 50 ms per file, 1200 per minute, 200 left = 10 s.
    jetzt = 150;
    EXPECT_TRUE(f.pos(1000, 1200, "x", false, true));
    // Numbers use a decimal comma with two places.
    EXPECT_EQ(f.zahlstat_dpd, "50,00 ms");
    EXPECT_EQ(f.zahlstat_dpm, "1200");
    EXPECT_EQ(f.zahlstat_restzeit, "00:00:10 (lin.)");
    EXPECT_EQ(f.zahl_ges, "1200");
    EXPECT_EQ(f.zahl_verarbeitet, "1000");
    EXPECT_EQ(f.zahl_rest, "200");
    EXPECT_EQ(f.bar_pos, 1000);
    EXPECT_EQ(f.bar_max, 1200);
    // 5 more items, a second later: no new statistics; 30 s later with 11 items: new.
    jetzt = 151;
    f.pos(1005, 1200, "x", false, true);
    EXPECT_EQ(f.zahlstat_dpd, "50,00 ms");
    // 31.6 s after the statistics at 150, past the thirty seconds, while only 11 items are new.
    jetzt = 181.6;
    f.pos(1011, 1200, "x", false, true);
    EXPECT_NE(f.zahlstat_dpd, "50,00 ms");
}

TEST(Tstatusframe, TextForms) {
    EXPECT_EQ(Tstatusframe::dauer_pro_datei(2.5), "2,50 s");
    // The unit steps down while the value is below 1: 0.0005 s becomes 500 us, 2e-9 becomes ns,
    // 5e-12 becomes ps.
    EXPECT_EQ(Tstatusframe::dauer_pro_datei(0.0005), "500,00 us");
    EXPECT_EQ(Tstatusframe::dauer_pro_datei(2e-9), "2,00 ns");
    EXPECT_EQ(Tstatusframe::dauer_pro_datei(5e-12), "5,00 ps");
    EXPECT_EQ(Tstatusframe::restzeit(0), "--.--.-- (lin.)");
    // 3725 s = 1 h 2 min 5 s.
    EXPECT_EQ(Tstatusframe::restzeit(3725), "01:02:05 (lin.)");
    // Two days are shown as days with one decimal instead of a clock time.
    EXPECT_EQ(Tstatusframe::restzeit(2 * 86400), "2,0 Tag(e) (lin.)");
}

TEST(Tstatusframe, OneItemHidesPauseAndClosingAborts) {
    Zaehlpumpe pumpe;
    double jetzt = 0;
    Tstatusframe f(pumpe, [&] { return jetzt; });
    f.zeigen("Bitte warten");
    EXPECT_TRUE(f.pos(1, 1, "a", false, true));
    EXPECT_FALSE(f.pause_sichtbar);

    f.pos(1, 10, "a", false, true);
    f.addlog("a", "kaputt");
    f.pauseClick();
    // pauseClick switches to paused, and the button text becomes "Weiter".
    EXPECT_TRUE(f.checkpaused());
    EXPECT_EQ(f.pause_text, "Weiter     ");
    // A click reaches the operation through the message loop inside pos.
    pumpe.bei_lauf = [&] { f.schliessenClick(); };
    jetzt = 1;
    EXPECT_TRUE(f.pos(2, 10, "b", false, true)); // visible when the call began
    EXPECT_TRUE(f.checkabbruch());
    // Aborting also ends the pause, clears the log and resets the action to "--".
    EXPECT_FALSE(f.checkpaused());
    EXPECT_TRUE(f.log_memo.empty());
    EXPECT_EQ(f.aktion, "--");
    pumpe.bei_lauf = nullptr;
    // The window was closed by the abort, so pos now returns false.
    EXPECT_FALSE(f.pos(3, 10, "c", false, true));
}

TEST(Tstatusframe, CloseframeKeepsTheWindowOpenOnlyWithMessages) {
    ui::NullEventPump pumpe;
    Tstatusframe f(pumpe);
    f.zeigen("Bitte warten");
    f.pos(1, 5, "a", false, true);
    f.closeframe();
    // With an empty log, closeframe hides the window.
    EXPECT_FALSE(f.sichtbar);
    f.zeigen("Bitte warten");
    f.pos(1, 5, "a", false, true);
    f.addlog("/m/a.mp3", "Exception beim Einlesen: x");
    f.closeframe();
    // With a log entry the window stays open, offering only "Schließen".
    EXPECT_TRUE(f.sichtbar);
    EXPECT_EQ(f.abbruch_text, "Schließen");
    EXPECT_FALSE(f.pause_sichtbar);
    // Each entry is the path, then the message behind ">", then an empty line.
    EXPECT_EQ(f.log_memo, (std::vector<std::string>{"/m/a.mp3", ">Exception beim Einlesen: x", ""}));
    // Closing it now is no abort of anything: the log stays for nobody, the flag is set only while visible.
    f.schliessenClick();
    EXPECT_FALSE(f.sichtbar);
}

TEST(Tstatusframe, ActionIsPaddedAndHiddenDetailsStayStill) {
    ui::NullEventPump pumpe;
    Tstatusframe f(pumpe);
    f.setaktion("unsichtbar");
    // While the frame is hidden, setaktion leaves "--".
    EXPECT_EQ(f.aktion, "--");
    f.zeigen("Bitte warten");
    f.setaktion("Einlesen");
    // While shown, the action is padded with blanks to 100 characters: 8 + 92.
    EXPECT_EQ(f.aktion, "Einlesen" + std::string(92, ' '));
    f.set_ausblenden(true);
    f.pos(1, 5, "/m/a.mp3", false, true);
    f.setaktion("anders");
    // With details hidden, pos and setaktion leave every detail at "--".
    EXPECT_EQ(f.aktuelledatei, "--");
    EXPECT_EQ(f.zahl_ges, "--");
    EXPECT_EQ(f.aktion, "--");
}

TEST(TStatusdlg, LogRestartsBeyondItsLimit) {
    TStatusdlg d;
    d.clear(true);
    // clear(true) hides the bar.
    EXPECT_FALSE(d.bar_sichtbar);
    d.set_progress_max(10);
    d.set_progress(4);
    EXPECT_TRUE(d.bar_sichtbar);
    d.set_progress_max(10);
    // Setting the same maximum again keeps the position; a new maximum resets it to 0.
    EXPECT_EQ(d.position, 4);
    d.set_progress_max(20);
    EXPECT_EQ(d.position, 0);
    d.add_log("eins");
    // Each log entry starts with "\r\n", even the first.
    EXPECT_EQ(d.memo(), "\r\neins");
    const std::string lang(60000, 'x');
    d.add_log(lang);
    d.add_log(lang);
    // The second long line goes past the limit, so the log restarts with "Fortsetzung:" and that
    // line alone.
    EXPECT_EQ(d.zeilen, (std::vector<std::string>{"Fortsetzung:", lang}));
}

} // namespace
} // namespace kk::indexing
