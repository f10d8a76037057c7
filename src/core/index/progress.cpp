/*
 * Holds the state of two progress windows as plain fields for a front end, and every change ends
 * by calling on_change. Tstatusframe::pos is called once per item. It resets the window at the
 * start of a run, limits event pumping using an injectable clock, updates the counters, and
 * recomputes rate statistics now and then. The pause and cancel handlers only set flags, which the
 * build reads through checkpaused and checkabbruch. TStatusdlg collects log lines, with the total
 * text length capped by memo_max.
 */
#include "index/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/paths.h"
#include "platform/text.h"

namespace kk::indexing {
namespace {

// groesste_zahl stands for an unknown total and is shown as "-". pos also uses it as the bar
// maximum when it resets.
std::string zahl(long long v) {
    return v == Tstatusframe::groesste_zahl ? "-" : std::to_string(v);
}

double steady_sekunden() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Without a clock, the steady clock is used; callers such as tests can pass their own.
Tstatusframe::Tstatusframe(ui::EventPump &pump, Uhr uhr) : pump_(pump), uhr_(uhr ? std::move(uhr) : steady_sekunden) {}

void Tstatusframe::zeigen(const std::string &titel) {
    caption = titel;
    sichtbar = true;
    geaendert();
}

// The largest unit in which the value is at least 1 is chosen. Example: 0.0042 s becomes 4.2 ms,
// written with two decimals and " ms".
std::string Tstatusframe::dauer_pro_datei(double s) {
    if (s >= 1)
        return platform::dezimal(s, 2) + " s";
    if (s >= 1e-3)
        return platform::dezimal(s * 1e3, 2) + " ms";
    if (s >= 1e-6)
        return platform::dezimal(s * 1e6, 2) + " us";
    if (s >= 1e-9)
        return platform::dezimal(s * 1e9, 2) + " ns";
    return platform::dezimal(s * 1e12, 2) + " ps";
}

// `!(s > 0)` also catches zero, negative values and NaN. Example: 3725 s gives "01:02:05 (lin.)".
// A day or more is shown in days with one decimal.
std::string Tstatusframe::restzeit(double s) {
    std::string t;
    if (!(s > 0)) {
        t = "--.--.--";
    } else if (s < 86400) {
        const long long g = std::llround(std::floor(s));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", g / 3600, g / 60 % 60, g % 60);
        t = buf;
    } else {
        t = platform::dezimal(s / 86400, 1) + " Tag(e)";
    }
    return t + " (lin.)";
}

bool Tstatusframe::pos(long long akt, long long max, const std::string &datei, bool /*exp*/, bool handlemessages) {
    // Visibility is captured on entry, so a call made after a close or cancel returns false.
    const bool ergebnis = sichtbar;
    double jetzt = uhr_();
    // Events are pumped at the start of a run (akt < 1) and otherwise at most once every 20 ms of
    // clock time.
    if (akt < 1 || jetzt - letztes_pumpen_ >= pumpen_sekunden) {
        if (handlemessages)
            pump_.process_events();
        letztes_pumpen_ = jetzt;
    }
    if (!ausblenden) {
        const std::string_view name = platform::extract_file_name(datei);
        aktuelledatei = name.empty() ? datei : std::string(name);
    }
    // akt ≤ 1 marks a new run, which clears the statistics, the log and the pause/cancel state.
    // The pause button is offered only for a total of at least two items.
    if (akt <= 1) {
        zahlstat_dpd = zahlstat_dpm = zahlstat_restzeit = "--";
        log_memo.clear();
        bar_pos = 0;
        bar_max = groesste_zahl;
        statistik_pos_ = 0;
        start_ = letzte_statistik_ = letztes_pumpen_ = jetzt;
        bar_pausiert = false;
        abbruch_text = "Abbrechen";
        pausiert_ = false;
        abbruch_ = false;
        pause_sichtbar = max >= 2;
        if (pause_sichtbar)
            pause_text = "Pause      ";
    }
    // The bar moves only when akt lies between 1 and max; otherwise it keeps its previous values.
    if (akt > 0 && max >= akt) {
        bar_max = max;
        bar_pos = akt;
    }
    if (!ausblenden) {
        zahl_ges = zahl(max);
        zahl_verarbeitet = zahl(akt);
        zahl_rest = zahl(max - akt);
    }
    const long long seit = akt - statistik_pos_;
    // Statistics are recomputed after 250 items since the last update, or after 30 s with more
    // than 10 items. The rates are averaged over the whole run. Example: 500 items in 100 s gives
    // 0.2 s per file, 300 per minute, and (max − akt) × 0.2 s remaining.
    if (akt > 0 && (seit >= statistik_posten || (jetzt - letzte_statistik_ >= statistik_sekunden && seit > 10))) {
        const double pro_posten = (jetzt - start_) / static_cast<double>(akt);
        if (!ausblenden) {
            zahlstat_dpd = dauer_pro_datei(pro_posten);
            zahlstat_dpm = pro_posten > 0 ? platform::dezimal(60.0 / pro_posten, 0) : "--";
            zahlstat_restzeit = restzeit(static_cast<double>(max - akt) * pro_posten);
        }
        letzte_statistik_ = jetzt;
        statistik_pos_ = akt;
    }
    geaendert();
    return ergebnis;
}

void Tstatusframe::setaktion(const std::string &aktionsbezeichnung) {
    if (!sichtbar || ausblenden)
        return;
    std::string t = aktionsbezeichnung;
    // The text is padded to 100 UTF-16 units, and on_change fires only when the padded text
    // differs from the current one.
    const std::size_t n = platform::utf16_length(t);
    if (n < 100)
        t.append(100 - n, ' ');
    if (t != aktion) {
        aktion = t;
        geaendert();
    }
}

void Tstatusframe::addlog(const std::string &datei, const std::string &meldung) {
    // Each log entry takes three lines: the file, ">" followed by the message, and an empty line.
    log_memo.push_back(datei);
    log_memo.push_back(">" + meldung);
    log_memo.emplace_back();
    geaendert();
}

void Tstatusframe::forcehandle() {
    pump_.process_events();
}

void Tstatusframe::closeframe() {
    zahlstat_dpd = zahlstat_dpm = zahlstat_restzeit = "--";
    pause_sichtbar = false;
    abbruch_text = "Schließen";
    // If the log holds messages, the window stays open with a "Schließen" button so they can still
    // be read.
    if (log_memo.empty())
        sichtbar = false;
    geaendert();
}

void Tstatusframe::pauseClick() {
    pausiert_ = !pausiert_;
    bar_pausiert = pausiert_;
    pause_text = pausiert_ ? "Weiter     " : "Pause      ";
    geaendert();
}

void Tstatusframe::schliessenClick() {
    // Only a visible window registers a cancel. Closing a hidden one just keeps it hidden.
    if (sichtbar) {
        bar_pausiert = false;
        pausiert_ = false;
        abbruch_ = true;
        aktion = "--";
        log_memo.clear();
    }
    sichtbar = false;
    geaendert();
}

void Tstatusframe::set_ausblenden(bool an) {
    ausblenden = an;
    // While hiding is on, these fields show "--", and pos and setaktion leave them unchanged.
    if (an)
        aktuelledatei = zahl_ges = zahl_verarbeitet = zahl_rest = aktion = "--";
    geaendert();
}

void TStatusdlg::clear(bool hide_progressbar) {
    zeilen.assign(1, "");
    laenge_ = 0;
    position = 0;
    maximum = 100;
    bar_sichtbar = !hide_progressbar;
    if (on_change)
        on_change();
}

void TStatusdlg::set_progress_max(long long max) {
    bar_sichtbar = true;
    if (max != maximum) {
        position = 0;
        maximum = max;
    }
    if (on_change)
        on_change();
}

void TStatusdlg::set_progress(long long value) {
    bar_sichtbar = true;
    if (value != position)
        position = value;
    if (on_change)
        on_change();
}

void TStatusdlg::add_log(const std::string &msg) {
    zeilen.push_back(msg);
    // Each line counts its size plus 2 for the "\r\n" that memo() joins with. Beyond memo_max the
    // list restarts with "Fortsetzung:" and the new line.
    laenge_ += msg.size() + 2;
    if (laenge_ > memo_max) {
        // The line that overflowed stays: it is the first one after the restart.
        zeilen = {"Fortsetzung:", msg};
        laenge_ = zeilen[0].size() + msg.size() + 4;
    }
    if (on_change)
        on_change();
}

// Lines are joined with CRLF, with no trailing line end. The initial single empty line gives an
// empty text.
std::string TStatusdlg::memo() const {
    std::string t;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (i)
            t += "\r\n";
        t += zeilen[i];
    }
    return t;
}

} // namespace kk::indexing
