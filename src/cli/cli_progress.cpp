/*
 * Builds the one-line progress display: fortschrittszeile puts together action, count, rate and
 * remaining time, then fits the current folder and the whole line into a width, typically the one
 * terminalbreite reports. Widths are counted in UTF-8 characters via spalten, not bytes. dauer and
 * rate_text format time as hh:mm:ss and rates with a decimal comma.
 */
#include "cli_progress.h"

#include <sys/ioctl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kk::cli {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts as
// one column.
std::size_t spalten(const std::string &utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

namespace {

// The last `n` characters of UTF-8 text.
std::string letzte_zeichen(const std::string &utf8, std::size_t n) {
    std::size_t pos = utf8.size();
    // Steps back over n lead bytes; with fewer characters than n the whole text is returned.
    while (pos > 0 && n > 0) {
        --pos;
        if ((static_cast<unsigned char>(utf8[pos]) & 0xC0) != 0x80)
            --n;
    }
    return utf8.substr(pos);
}

std::string dauer(double sekunden) {
    const long long s = std::llround(sekunden);
    char buf[32];
    // E.g. 3725.4 s rounds to 3725 and gives "01:02:05"; hours are not capped at two digits.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string rate_text(double rate) {
    char buf[32];
    // Below 10 one decimal, else none: 3.14 gives "3,1", 12.6 gives "13".
    std::snprintf(buf, sizeof buf, rate < 10 ? "%.1f" : "%.0f", rate);
    std::string t = buf;
    for (char &c : t)
        if (c == '.')
            c = ',';
    return t;
}

} // namespace

std::string fortschrittszeile(const Fortschrittsstand &s, std::size_t breite) {
    std::string zeile = s.aktion;
    if (s.gesamt > 0) {
        zeile += " " + std::to_string(s.erledigt) + "/" + std::to_string(s.gesamt);
        if (s.sekunden > 0 && s.erledigt > 0) {
            // E.g. 50 of 200 done in 25 s: rate 2.0 shows "2,0", rest 150 / 2 = 75 s shows
            // "00:01:15".
            const double rate = static_cast<double>(s.erledigt) / s.sekunden;
            zeile +=
                "  " + rate_text(rate) + " Dateien/s  Rest " + dauer(static_cast<double>(s.gesamt - s.erledigt) / rate);
        } else {
            zeile += "  -- Dateien/s  Rest --:--:--";
        }
    } else if (s.erledigt > 0) {
        zeile += " " + std::to_string(s.erledigt) + " Dateien";
    }
    // The last column stays free: a terminal that wraps there would break the line in two.
    const std::size_t platz = breite > 1 ? breite - 1 : 0;
    if (!s.ordner.empty() && spalten(zeile) + 2 < platz) {
        const std::size_t frei = platz - spalten(zeile) - 2;
        zeile += "  ";
        zeile += spalten(s.ordner) <= frei ? s.ordner : frei > 1 ? "…" + letzte_zeichen(s.ordner, frei - 1) : "";
    }
    if (spalten(zeile) > platz) {
        // Even without the folder too wide: cut at the end.
        std::string kurz;
        std::size_t n = 0;
        for (std::size_t i = 0; i < zeile.size(); ++i) {
            // Breaks at the lead byte of character platz+1, so exactly platz characters remain
            // with their continuation bytes.
            if ((static_cast<unsigned char>(zeile[i]) & 0xC0) != 0x80 && n++ == platz)
                break;
            kurz += zeile[i];
        }
        zeile = kurz;
    }
    return zeile;
}

std::size_t terminalbreite(int fd) {
    winsize ws{};
    // Falls back to COLUMNS when it is between 1 and 9999, else to 80.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    if (const char *c = std::getenv("COLUMNS")) {
        const long n = std::strtol(c, nullptr, 10);
        if (n > 0 && n < 10000)
            return static_cast<std::size_t>(n);
    }
    return 80;
}

} // namespace kk::cli
