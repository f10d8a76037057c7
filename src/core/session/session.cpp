/*
 * Owns the database, the index store, the customisation, the result list, the search, the
 * information thread, the player and the user playlist, and connects them through callbacks on
 * this. apply_settings copies a configuration and passes the settings derived from it to the list
 * and the grid. ThreadPause stops the information thread while a command runs and starts it again
 * afterwards only if it was running and no search happened meanwhile. The nachladen pair loads the
 * open index in full into a second grid on a worker thread, then takes its cells over only if the
 * search cache is still the one captured at the start.
 */
#include "session/session.h"

#include "app/debug_log.h"
#include "media/file_types.h"

namespace kk::session {

Session::Session(app::Konfig &konfig, Orte orte, ui::Dialogs &dialogs, ui::EventPump &pumpe,
                 ui::MainThread &hauptthread)
    : konfig_(konfig), orte_(std::move(orte)), dialogs_(dialogs), pumpe_(pumpe), hauptthread_(hauptthread),
      db_(orte_.db_name, dialogs), bestand_(db_, konfig, orte_.datenpfad, dialogs),
      anpassung_([this](const std::string &n) { return bestand_.konfigdatei(n); }, orte_.startpfad, dialogs),
      liste_(db_, anpassung_, dialogs, relay_), suche_(liste_) {
    db_.db_done();
    // The main result grid: 3 columns, the row number of the index row invisible.
    liste_.grid().setinvisiblecols(1);
    liste_.leeren();
    bestand_.ergebnisgitter_leeren = [this] { liste_.leeren(); };
    thread_ = std::make_unique<search::Ttimerthread_inf>(liste_, konfig_, hauptthread_, pumpe_);
    // The list asks this callback whether the thread is still reading, to refuse sorting and the
    // total playing time meanwhile.
    liste_.thread_liest = [this] { return thread_->laeuft(); };
    player_ = std::make_unique<player::TPlayerstarter>(liste_, konfig_, dialogs_, orte_.programmversion);
    playliste_ = std::make_unique<playlists::Tuserplayliste>(konfig_, dialogs_, player_->umgebung(), orte_.datenpfad);
    // Hits go to the user playlist while its window is shown (the window sets playlist_sichtbar).
    player_->playlist_addfile = [this](const std::string &datei, const std::string &inf, const std::string &inf2) {
        playliste_->addfile(datei, inf, inf2, playlists::ans_ende, false);
    };
    // The constructor passes konfig_ itself, which the address check in apply_settings detects to
    // skip copying it onto itself.
    apply_settings(konfig_);
}

Session::~Session() {
    // The worker thread writes into voll_, so it is joined before the information thread is
    // stopped and the database closed.
    if (nachlader_.joinable())
        nachlader_.join();
    thread_->timerthread_inf_stoppen();
    db_.db_done();
}

void Session::apply_settings(const app::Konfig &k) {
    if (&k != &konfig_)
        konfig_ = k;
    // The search-term list is grown to at least suchbegriff_anzahl entries; a longer list is kept
    // as it is.
    if (konfig_.FSuchbegriffListe.size() < static_cast<std::size_t>(app::suchbegriff_anzahl))
        konfig_.FSuchbegriffListe.resize(app::suchbegriff_anzahl);
    media::dateitypen_setzen(konfig_.zusaetzlicheaudiodateien, konfig_.zusaetzlichevideodateien, "");
    liste_.zusatzinfosladen = konfig_.Zusatzinfosladen;
    // Sub-columns when "AlsEigeneSpalte" is 2, with the widths of the chosen information items.
    db::TdynGrid &g = liste_.grid();
    g.setdrawgrid_columnsubmode(konfig_.AlsEigeneSpalte == 2);
    g.setdrawgrid_columnsubseparator(", ");
    db::colinf &inf = g.drawgrid_columnsubinf();
    // Every sub-column width is reset to 45 first, then column 1 takes the configured widths up to
    // the number of slots it has.
    for (auto &spalte : inf.cols)
        spalte.fill(45);
    const std::vector<int> b = search::spaltenbreiten(konfig_.zinfbreiten, konfig_.zinfauswahl);
    for (std::size_t l = 0; l < b.size() && l < inf.cols[1].size(); ++l)
        inf.cols[1][l] = b[l];
    display().settings_changed();
}

void Session::thread_stoppen(Anlass anlass) {
    // A stop for a player command is not written to the log.
    if (anlass != Anlass::Playerbefehl)
        app::Debug_Log("Thread 01:" + std::to_string(static_cast<int>(anlass)) + " stoppen");
    thread_->timerthread_inf_stoppen();
    display().running(false);
}

void Session::thread_starten() {
    thread_->timerthread_inf_starten();
}

std::string Session::suchen(const std::string &text, const std::function<void()> &index_erstellen) {
    // The count goes up before the search runs, so a ThreadPause that spans this call does not
    // restart the thread, even when the search throws.
    ++suchlaeufe_;
    liste_.grid().setdrawgridautorepaint(false);
    std::string label;
    try {
        label = search::suche_starten(suche_, bestand_, konfig_, text, index_erstellen);
    } catch (...) {
        liste_.grid().setdrawgridautorepaint(true);
        throw;
    }
    liste_.grid().setdrawgridautorepaint(true);
    return label;
}

bool Session::nachladen_starten() {
    // A previous reload is joined and its grid dropped before a new one starts. voll_ is only
    // touched again here or after the join in nachladen_uebernehmen.
    if (nachlader_.joinable())
        nachlader_.join();
    voll_.reset();
    // The cache is captured at the start, so the takeover can check whether a new search has
    // replaced it.
    nachlade_cache_ = suche_.cache();
    const int modus = bestand_.speichermodus();
    // A reload needs a cache, a database for which aus_geruest holds, a save mode other than 0 and
    // an open index.
    if (!nachlade_cache_ || !db_.aus_geruest() || modus == 0 || bestand_.geoeffneter_name().empty())
        return false;
    nachladen_fertig_.store(false, std::memory_order_release);
    voll_ = std::make_unique<db::TDbDynGrid>("Nachladen", nachlade_dialogs_);
    voll_->set_lesemodus_melden(false); // the open table holds the file: this one only reads it
    nachlade_dialogs_.on_unexpected = [](const std::string &) {};
    const std::string ordner = bestand_.indexverzeichnis();
    const std::string index = bestand_.geoeffneter_name();
    nachlader_ = std::thread([this, ordner, index, modus] {
        voll_->db_init(ordner, {index}, modus);
        // The release store comes after db_init, so a reader with an acquire load of the flag sees
        // the filled grid.
        nachladen_fertig_.store(true, std::memory_order_release);
    });
    return true;
}

bool Session::nachladen_uebernehmen() {
    if (!nachlader_.joinable())
        return false;
    nachlader_.join();
    // The grid and the cache are moved out, so the next start begins empty whether or not the
    // takeover happens.
    std::unique_ptr<db::TDbDynGrid> voll = std::move(voll_);
    const std::shared_ptr<const search::Suchcache> cache = std::move(nachlade_cache_);
    bool ok = false;
    // The cells are taken over only if the search cache is still the same object, meaning no
    // search ran since the start. The information thread is paused during the copy.
    if (voll && cache && suche_.cache() == cache) {
        ThreadPause pause(*this, Anlass::Playerbefehl); // a pause the action log need not name
        ok = db_.zellen_uebernehmen(*voll, cache->inhalt());
    }
    if (voll)
        voll->db_done();
    return ok;
}

ThreadPause::ThreadPause(Session &session, Anlass anlass)
    : session_(session), lief_(session.zinfthread().laeuft()), suchlaeufe_(session.suchlaeufe()) {
    session_.thread_stoppen(anlass);
}

ThreadPause::~ThreadPause() {
    if (lief_ && suchlaeufe_ == session_.suchlaeufe())
        session_.thread_starten();
}

} // namespace kk::session
