// The additional information of a result row: a short line composed of the items the user chose ("zinfauswahl"),
// filled row by row after every search by one background thread, which reads a media file once for rows of older
// indexes without subfields and stores what it read in the index.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/settings.h"
#include "search/ergebnisliste.h"

namespace kk::ui {
class MainThread;
class EventPump;
} // namespace kk::ui

namespace kk::search {

struct rowinfselectionitem {
    const char *Bez;
    char Tag;
    int ColWidth;
};
inline constexpr std::size_t rowinfselection_anzahl = 23;
const std::array<rowinfselectionitem, rowinfselection_anzahl> &rowinfselection();
// The default sub-column width of a tag; 45 for a character not in the table.
int defaultcolwith(char tag);
// The sub-column widths of the information column: "zinfbreiten" split at "," (at most 50 entries), an empty
// entry giving the default of the tag at that place of "zinfauswahl", a text that is not a number 45.
std::vector<int> spaltenbreiten(const std::string &zinfbreiten, const std::string &zinfauswahl);

inline constexpr const char *zinf_trenner = "\xC2\xBF"; // "¿"

// The items of `auswahl` in order, joined by "¿", trimmed at both ends.
std::string buildinfbyconfig(std::string_view filename, std::string_view index, std::string_view zinf,
                             std::string_view auswahl);

// Reads the information of one result row; with `forcereadfromfile` or without stored subfields the media file is
// read and its subfields merged into the index row. False for a row beyond the list, an empty row or no path.
bool rowinf(TErgebnisliste &liste, const app::Konfig &konfig, std::int64_t irow, bool forcereadfromfile,
            std::string &rowinfstring);

// The row update of the thread on the main thread: the text goes into column 1, or after a blank into column 0
// when "AlsEigeneSpalte" is 0 or less.
void zinf_zeile_setzen(TErgebnisliste &liste, const app::Konfig &konfig, std::int64_t frow, std::string fdata);

// The background thread (at most one). Every call is made on the main thread.
class Ttimerthread_inf {
public:
    Ttimerthread_inf(TErgebnisliste &liste, const app::Konfig &konfig, ui::MainThread &main, ui::EventPump &pumpe);
    ~Ttimerthread_inf();
    Ttimerthread_inf(const Ttimerthread_inf &) = delete;
    Ttimerthread_inf &operator=(const Ttimerthread_inf &) = delete;

    // After every search: only when "Zusatzinfosladen" is on; a running thread is stopped first.
    void timerthread_inf_starten();
    // Raises the stop request and waits for the end while serving the thread's synchronised calls.
    void timerthread_inf_stoppen();
    // True while the thread is still reading (sorting and the total playing time are refused then).
    bool laeuft() const { return running_.load(); }
    bool fertig() const { return finished_.load(); }

private:
    void ausfuehren(std::stop_token stop);

    TErgebnisliste &liste_;
    const app::Konfig &konfig_;
    ui::MainThread &main_;
    ui::EventPump &pumpe_;
    std::jthread thread_;
    std::atomic<bool> stopanforderung_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> running_{false};
    std::int64_t frow_ = -1;
    std::string fdata_;
};

} // namespace kk::search
