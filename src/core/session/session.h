// The objects one running program works on, built once and handed by reference to every window and command: the
// settings, the index database, the index list, the path adaptation, the result list, the search, the
// additional-information thread, the player starter and the user playlist. The desktop program and the
// command-line program build them through this class alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "player/player.h"
#include "playlists/userplayliste.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "search/zinf.h"
#include "ui/dialogs.h"
#include "ui/display.h"
#include "ui/recording_dialogs.h"

namespace kk::session {

// Why the additional-information thread is stopped; the number is the one the action log names
// ("Thread 01:<n> stoppen"). A player command stops it without a log line.
enum class Anlass : int {
    Playerbefehl = 0,
    Tageditor = 1,
    MarkierteLoeschen = 2,
    DateiLoeschen = 3,
    Indexwahl = 4,
    Suche = 8,
    Indexverwaltung = 12,
    OeffnenMit = 13,
    AlleIndexdateien = 20,
    Albensuche = 21,
    ListeMarkieren = 32,
    PlaylisteVorhoeren = 51,
    PlaylisteKopieren = 52,
};

struct Orte {
    std::string datenpfad;       // the data folder
    std::string startpfad;       // the program's folder
    std::string programmversion; // as the play statistics write it
    std::string db_name = "Backupgrid";
};

class Session {
public:
    // `konfig` is the settings record of the program; it outlives the session.
    Session(app::Konfig &konfig, Orte orte, ui::Dialogs &dialogs, ui::EventPump &pumpe, ui::MainThread &hauptthread);
    // Stops the thread and closes the index.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    app::Konfig &konfig() { return konfig_; }
    const Orte &orte() const { return orte_; }
    ui::Dialogs &dialogs() { return dialogs_; }
    ui::EventPump &pumpe() { return pumpe_; }
    ui::MainThread &hauptthread() { return hauptthread_; }

    db::TDbDynGrid &db() { return db_; }
    indexing::Indexbestand &indexbestand() { return bestand_; }
    search::TIndexanpassung &anpassung() { return anpassung_; }
    search::TErgebnisliste &ergebnisliste() { return liste_; }
    search::TSuche &suche() { return suche_; }
    search::Ttimerthread_inf &zinfthread() { return *thread_; }
    player::TPlayerstarter &player() { return *player_; }
    playlists::Tuserplayliste &playliste() { return *playliste_; }

    // The window that shows the result list; until one is attached nothing is shown and row 0 is current.
    void attach_display(ui::Display &display) { display_ = &display; }
    void detach_display() { display_ = &ui::null_display(); }
    ui::Display &display() { return relay_; }

    // Pushes the settings into everything derived from them (file-type lists, the additional-information switch,
    // the list's sub-columns and widths) and tells the display once. `k` may be the session's own record.
    void apply_settings(const app::Konfig &k);

    // --- The additional-information thread ---
    void thread_stoppen(Anlass anlass);
    void thread_starten();
    // Counts the searches run; a command that paused the thread restarts it only when no search has since.
    std::uint64_t suchlaeufe() const { return suchlaeufe_; }

    // Runs the search for `text` as the settings choose it and returns the hit counter's text. The list is
    // written in one go and the display told once at the end. `index_erstellen` opens the creation window when
    // there is no index at all.
    std::string suchen(const std::string &text, const std::function<void()> &index_erstellen = {});

    // --- An index opened from its search cache, loaded in the background ---
    // Starts loading the open index the ordinary way on a thread of its own when it was opened from its search
    // cache and the memory mode keeps cells in memory (in mode 0 the table already is what a load would make).
    // False when there is nothing to load.
    bool nachladen_starten();
    // True once the background load has finished (nachladen_uebernehmen then takes it).
    bool nachladen_fertig() const { return nachlader_.joinable() && nachladen_fertig_.load(std::memory_order_acquire); }
    // On the main thread: takes the loaded cells over (the additional-information thread paused meanwhile) when
    // the open table is still the one opened from the cache, unchanged; otherwise it stays as it is, every cell
    // read from the file when asked for. False when nothing was taken over.
    bool nachladen_uebernehmen();

private:
    // Forwards to whichever display is attached now.
    class Relay final : public ui::Display {
    public:
        explicit Relay(Session &s) : s_(s) {}
        void busy(bool on) override { s_.display_->busy(on); }
        void busy_step() override { s_.display_->busy_step(); }
        std::int64_t current_row() const override { return s_.display_->current_row(); }
        void select_row(std::int64_t row) override { s_.display_->select_row(row); }
        void repaint_list() override { s_.display_->repaint_list(); }
        void fit_columns() override { s_.display_->fit_columns(); }
        void repeat_search() override { s_.display_->repeat_search(); }
        void running(bool on) override { s_.display_->running(on); }
        bool blocked() const override { return s_.display_->blocked(); }
        void settings_changed() override { s_.display_->settings_changed(); }

    private:
        Session &s_;
    };

    app::Konfig &konfig_;
    Orte orte_;
    ui::Dialogs &dialogs_;
    ui::EventPump &pumpe_;
    ui::MainThread &hauptthread_;
    ui::Display *display_ = &ui::null_display();
    Relay relay_{*this};
    db::TDbDynGrid db_;
    indexing::Indexbestand bestand_;
    search::TIndexanpassung anpassung_;
    search::TErgebnisliste liste_;
    search::TSuche suche_;
    std::unique_ptr<search::Ttimerthread_inf> thread_;
    std::unique_ptr<player::TPlayerstarter> player_;
    std::unique_ptr<playlists::Tuserplayliste> playliste_;
    std::uint64_t suchlaeufe_ = 0;
    std::thread nachlader_;
    std::atomic<bool> nachladen_fertig_{false};
    ui::RecordingDialogs nachlade_dialogs_; // the background load says nothing
    std::unique_ptr<db::TDbDynGrid> voll_;
    std::shared_ptr<const search::Suchcache> nachlade_cache_;
};

// Pauses the additional-information thread for one command: stopped on construction (with the log line of its
// reason), started again on every way out when it was reading before and no search has restarted it meanwhile.
class ThreadPause {
public:
    ThreadPause(Session &session, Anlass anlass);
    ~ThreadPause();
    ThreadPause(const ThreadPause &) = delete;
    ThreadPause &operator=(const ThreadPause &) = delete;

private:
    Session &session_;
    bool lief_;
    std::uint64_t suchlaeufe_;
};

} // namespace kk::session
