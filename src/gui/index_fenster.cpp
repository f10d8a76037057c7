/*
 * Builds the index windows in dependency order and wires them to the main window through
 * std::function hooks. The destructor clears those hooks before it destroys anything, so the main
 * window cannot call into a deleted window.
 */
#include "index_fenster.h"

#include "main_window.h"

namespace kk::gui {

// The initialisers run in member order: the progress window, the build that reports through its
// logic, the creation window that drives the build, then management, which uses the creation
// window.
Indexfenster::Indexfenster(TMainform &mainform)
    : mainform_(mainform), statusframe_(new Tstatusframe(mainform.pumpe(), &mainform)),
      erstellung_(std::make_unique<kk::indexing::TIndexerstellung>(mainform.indexbestand(), statusframe_->logik(),
                                                                   mainform.pumpe())),
      indexerstellen_(new Tindexerstellen(mainform.indexbestand(), *erstellung_, *statusframe_, mainform.dialogs(),
                                          &mainform)),
      indexverwaltung_(new Tindexverwaltung(mainform.indexbestand(), mainform.anpassung(), *indexerstellen_,
                                            mainform.dialogs(), &mainform)) {
    indexerstellen_->hilfe = [this] { mainform_.handbuch_oeffnen(); };
    indexverwaltung_->hilfe = [this] { mainform_.handbuch_oeffnen(); };
    // A build selects the new index in the list; the main window shows the list as it is now.
    indexerstellen_->indexliste_geaendert = [this] { mainform_.indexwahl_aktualisieren(); };

    mainform.indexverwaltung_oeffnen = [this] { indexverwaltung_->anzeigen(); };
    // Stops the main window's timer thread and closes the open index before the creation dialog
    // shows.
    mainform.index_erstellen = [this] {
        mainform_.zinfthread().timerthread_inf_stoppen();
        mainform_.indexbestand().index_schliessen();
        indexerstellen_->anzeigen(false, "");
    };
    mainform.modales_fenster_offen = [this] { return statusframe_->isVisible(); };
    mainform.haken_anwenden();
}

Indexfenster::~Indexfenster() {
    mainform_.indexverwaltung_oeffnen = {};
    mainform_.index_erstellen = {};
    mainform_.modales_fenster_offen = {};
    // Deleted in the reverse order of making, so each window goes before what it works on.
    delete indexverwaltung_;
    delete indexerstellen_;
    erstellung_.reset();
    delete statusframe_;
}

} // namespace kk::gui
