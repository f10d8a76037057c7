// The logic of the two progress windows. `Tstatusframe` (caption "Bitte warten") serves the index build: action
// and file, counts, time per file, files per minute, remaining time, a log of per-file messages, "Pause" and
// "Abbrechen". `TStatusdlg` is the simpler log with a progress bar. A front end shows the fields and calls the
// click handlers; `on_change` tells it to repaint.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace kk::indexing {

class Tstatusframe final : public ui::Progress {
public:
    // Seconds on a monotonic clock.
    using Uhr = std::function<double()>;

    static constexpr long long statistik_posten = 250; // recompute after this many items …
    static constexpr double statistik_sekunden = 30.0; // … or after this long with more than 10 items
    // The message loop at most this often: 50 times a second keeps the window and a screen reader answered at
    // once, and an empty pass costs microseconds.
    static constexpr double pumpen_sekunden = 0.02;
    static constexpr long long groesste_zahl = std::numeric_limits<int>::max();

    explicit Tstatusframe(ui::EventPump &pump, Uhr uhr = {});

    bool pos(long long akt, long long max, const std::string &datei, bool exp, bool handlemessages) override;
    void setaktion(const std::string &aktionsbezeichnung) override;
    void addlog(const std::string &datei, const std::string &meldung) override;
    void forcehandle() override;
    bool checkpaused() override { return pausiert_; }
    bool checkabbruch() override { return abbruch_; }
    void closeframe() override;

    // Showing the window (the build does so at its start).
    void zeigen(const std::string &titel);
    // The buttons and the check box.
    void pauseClick();
    void schliessenClick(); // "Abbrechen"/"Schließen" and the window's close box
    void set_ausblenden(bool an);

    // What the window shows.
    bool sichtbar = false;
    std::string caption = "Bitte warten";
    std::string aktion = "--";
    std::string zahl_ges = "--", zahl_verarbeitet = "--", zahl_rest = "--";
    std::string aktuelledatei = "--";
    std::string zahlstat_dpd = "--", zahlstat_dpm = "--", zahlstat_restzeit = "--";
    std::vector<std::string> log_memo;
    long long bar_pos = 0, bar_max = 100;
    bool bar_pausiert = false;
    bool pause_sichtbar = false;
    std::string pause_text = "Pause      ";
    std::string abbruch_text = "Abbrechen";
    bool ausblenden = false;

    std::function<void()> on_change;

    // The statistics texts for `akt` of `max` items after `sekunden` (for the labels; public for tests).
    static std::string dauer_pro_datei(double sekunden_pro_posten);
    static std::string restzeit(double sekunden);

private:
    void geaendert() {
        if (on_change)
            on_change();
    }
    ui::EventPump &pump_;
    Uhr uhr_;
    bool pausiert_ = false;
    bool abbruch_ = false;
    double start_ = 0, letzte_statistik_ = 0, letztes_pumpen_ = 0;
    long long statistik_pos_ = 0;
};

class TStatusdlg final : public ui::StatusLog {
public:
    static constexpr std::size_t memo_max = 100000;

    void clear(bool hide_progressbar) override;
    void set_progress_max(long long max) override;
    void set_progress(long long value) override;
    void add_log(const std::string &msg) override;

    std::string memo() const;
    std::vector<std::string> zeilen{""};
    long long position = 0, maximum = 100;
    bool bar_sichtbar = true;
    std::function<void()> on_change;

private:
    std::size_t laenge_ = 0;
};

} // namespace kk::indexing
