/*
 * Builds the row commands as QActions parented to this object. Every action goes through aktion,
 * so triggering it first emits vorBefehl and then runs its command. Commands read the session's
 * current row when they fire, not when they are built. Player commands, the tag editor and the
 * mark import run under a ThreadPause held for the length of the call. Windows come from the
 * registry, and copy and clipboard first check that theirs is registered.
 */
#include "gui/app/row_actions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include <algorithm>

#include "app/debug_log.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/window_registry.h"
#include "gui/app/zwischenablage.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/output/dateicopy.h"
#include "gui/output/listendruck.h"
#include "gui/output/zwischenablagewahl.h"
#include "gui/playlists/markierungsimport.h"
#include "gui/tageditor/tageditor.h"
#include "gui/viewers/exportliste.h"
#include "gui/viewers/picview.h"
#include "gui/viewers/zinfviewer.h"
#include "output/dateicopy.h"
#include "output/druck.h"
#include "output/zwischenablage.h"
#include "platform/text.h"

namespace kk::gui {

RowActions::RowActions(kk::session::Session &session, WindowRegistry &fenster)
    : s_(session), fenster_(fenster), befehle_(session), tagwalk_(session) {
    // The current row is read each time an action fires.
    auto zeile = [this] { return s_.display().current_row(); };
    auto &liste = s_.ergebnisliste();

    abspielen = aktion(QStringLiteral("Abspielen (=Doppelklick)"), [this, zeile] { abspielen_zeile(zeile()); });
    hinzufuegen = aktion(QStringLiteral("Zu Playlist hinzufügen (='#'-Taste  P1:\"<\", P2:\">\")"),
                         [this] { player([](auto &p) { p.zu_playlist(); }); });
    player_add = aktion(QStringLiteral("Zur Playliste des Players hinzufügen"),
                        [this] { player([](auto &p) { p.mit_addparameter(); }); });
    vorhoeren =
        aktion(QStringLiteral("Datei vorhören (='-' Taste)"), [this] { player([](auto &p) { p.vorhoeren_zeile(); }); });
    tageditor = aktion(QStringLiteral("Datei Info / TAG-Editor"), [this] {
        tagwalk_.starten(fenster_.get<TTageditor>(), fenster_.get<TStatusdlg>());
        // Starting a tag walk may make undo possible, so the undo action follows the walk's state.
        tag_rueckgaengig->setEnabled(tagwalk_.rueckgaengig_moeglich());
    });
    tag_rueckgaengig = aktion(QStringLiteral("Letzte Tag-Änderung rückgängig"), [this] {
        tagwalk_.rueckgaengig();
        tag_rueckgaengig->setEnabled(tagwalk_.rueckgaengig_moeglich());
    });
    // Undo stays off until a tag walk allows it.
    tag_rueckgaengig->setEnabled(false);
    infobox = aktion(QStringLiteral("Datei InfoBox einblenden"), [this, zeile, &liste] {
        // A negative row, meaning no current row, is clamped to 0. For example, -1 shows the info
        // box for row 0.
        const std::int64_t r = std::max<std::int64_t>(0, zeile());
        // The log names the file only when the row exists and its first cell holds more than
        // blanks. Otherwise an empty name is logged.
        const bool treffer = liste.grid().rowcount() > r && !platform::trim_copy(liste.grid().getcell(0, r)).empty();
        app::Debug_Log("DateiInfobox zeigen: " + (treffer ? liste.lesedaten(0, r) : std::string()));
        fenster_.get<Tzinfviewer>().anzeigen(r);
    });
    markieren = aktion(QStringLiteral("Datei markieren (='+' Taste bzw. Strg/Shift+Klick)"), [zeile, &liste] {
        const std::int64_t r = zeile();
        // With no current row, -1, nothing is marked.
        if (r >= 0)
            liste.gridselect(r, r, true);
    });
    alle_markieren = aktion(QStringLiteral("Alle markieren"), [&liste] {
        const std::int64_t n = liste.grid().rowcount();
        // An empty list is skipped, since it would otherwise ask for the range 0 to -1.
        if (n > 0)
            liste.gridselect(0, n - 1, false);
    });
    keine_markieren = aktion(QStringLiteral("Alle Markierungen aufheben"), [&liste] { liste.griddeselectall(); });
    liste_markieren = aktion(QStringLiteral("Mehrere Dateien markieren (Liste aus Text/CSV-Datei)"), [this, &liste] {
        // Marking from a file needs hits to mark, so with none there is only a warning.
        if (liste.trefferzahl() <= 0) {
            s_.dialogs().warning("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!");
            return;
        }
        // The pause lasts until the lambda returns, so the thread stays paused while the import
        // window is open.
        const kk::session::ThreadPause pause(s_, kk::session::Anlass::ListeMarkieren);
        fenster_.get<Tmarkierungsimport>().anzeigen();
    });
    markierte_hinzu = aktion(QStringLiteral("Alle markierten zu Playliste hinzufügen"),
                             [this] { player([](auto &p) { p.alle_zu_playlist(false); }); });
    gezeigte_hinzu = aktion(QStringLiteral("Alle gezeigten zu Playliste hinzufügen"),
                            [this] { player([](auto &p) { p.alle_zu_playlist(true); }); });
    loeschen = aktion(QStringLiteral("Datei löschen"), [this] { befehle_.datei_loeschen(); });
    markierte_loeschen = aktion(QStringLiteral("Alle markierten Dateien löschen"),
                                [this] { befehle_.markierte_loeschen(fenster_.get<TStatusdlg>()); });
    cover = aktion(QStringLiteral("Cover aus Verzeichnis anzeigen"), [this, zeile, &liste] {
        cover_aus_verzeichnis_anzeigen(liste, std::max<std::int64_t>(0, zeile()), s_.konfig().coveroptdatei,
                                       s_.dialogs(), fenster_.get<Tpicview>());
    });
    oeffnen_mit = aktion(QStringLiteral("Datei mit anderem Programm öffnen"), [this] {
        befehle_.oeffnen_mit([this](const std::string &datei) {
            // A set hook picks the program. Otherwise a file dialog opens at /usr/bin, and
            // cancelling it gives nullopt.
            if (programm_waehlen)
                return programm_waehlen(datei);
            const QString p = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                           QStringLiteral("Datei mit anderem Programm öffnen"),
                                                           QStringLiteral("/usr/bin"));
            return p.isEmpty() ? std::optional<std::string>() : std::optional<std::string>(us(p));
        });
    });
    verzeichnis = aktion(QStringLiteral("Verzeichnis im Explorer öffnen"), [this] { befehle_.verzeichnis_oeffnen(); });
    exportieren = aktion(QStringLiteral("Suchergebnis exportieren"), [this, zeile, &liste] {
        if (liste.treffer_pruefen(zeile()))
            fenster_.get<Texportliste>().anzeigen();
    });
    spieldauer = aktion(QStringLiteral("Spieldauer ausrechnen"), [this] { befehle_.spieldauer_ausrechnen(); });

    kopieren = aktion(QString::fromUtf8(kk::output::text_menue_kopieren), [this] {
        // Copying does nothing unless the registry has the copy window.
        if (fenster_.has<TDateicopy>())
            fenster_.get<TDateicopy>().anzeigen();
    });
    schnellkopie =
        aktion(QString::fromUtf8(kk::output::text_menue_schnellkopie), [this] { kk::gui::schnellkopie(s_); });
    zwischenablage = aktion(QString::fromUtf8(kk::output::text_menue_zwischenablage), [this, &liste] {
        const auto dateien = kk::output::zwischenablage_dateien(
            liste, s_.konfig().DOWNLOADDIR,
            [this] { s_.thread_stoppen(static_cast<kk::session::Anlass>(kk::output::thread_anlass_zwischenablage)); },
            [this] {
                // Without a choice window the choice is zw_keine.
                return fenster_.has<Tzwischenablagewahl>() ? fenster_.get<Tzwischenablagewahl>().anzeigen()
                                                           : kk::output::zw_keine;
            });
        // When no file list comes back, the clipboard is left as it was.
        if (dateien)
            dateien_in_zwischenablage(*dateien);
    });
    drucken = aktion(QString::fromUtf8(kk::output::text_menue_suchergebnis_drucken), [this, zeile, &liste] {
        // Printing starts only when the current row passes treffer_pruefen.
        if (liste.treffer_pruefen(zeile()))
            listedrucken(s_, false, drucker_waehlen, QApplication::activeWindow());
    });
}

QAction *RowActions::aktion(const QString &text, std::function<void()> befehl) {
    // Parented to this object, so each action is deleted with the row actions.
    auto *a = new QAction(text, this);
    connect(a, &QAction::triggered, this, [this, befehl = std::move(befehl)] {
        // The signal comes before the command, so listeners act on the row before the command
        // does.
        emit vorBefehl();
        befehl();
    });
    return a;
}

QList<QAction *> RowActions::menu() const {
    // The popup menu shows 23 entries. player_add is not among them.
    return {abspielen,      hinzufuegen,     vorhoeren,          tageditor,       infobox,         markieren,
            alle_markieren, keine_markieren, liste_markieren,    markierte_hinzu, gezeigte_hinzu,  kopieren,
            schnellkopie,   loeschen,        markierte_loeschen, cover,           oeffnen_mit,     zwischenablage,
            verzeichnis,    drucken,         exportieren,        spieldauer,      tag_rueckgaengig};
}

bool RowActions::tageditor_oeffnen(const std::string &pfad) {
    // The pause holds until anzeigen returns, so the thread waits while the editor is open.
    const kk::session::ThreadPause pause(s_, kk::session::Anlass::Tageditor);
    return fenster_.get<TTageditor>().anzeigen(pfad);
}

void RowActions::player(const std::function<void(kk::player::TPlayerstarter &)> &befehl) {
    const kk::session::ThreadPause pause(s_, kk::session::Anlass::Playerbefehl);
    befehl(s_.player());
}

void RowActions::abspielen_zeile(std::int64_t zeile) {
    auto &grid = s_.ergebnisliste().grid();
    // Only a row inside the grid is highlighted. The player gets the row number either way.
    if (zeile >= 0 && zeile < grid.rowcount())
        grid.sethighlightrow(zeile);
    player([zeile](auto &p) { p.Abspielen(zeile); });
}

void RowActions::vorherige() {
    app::Debug_Log("B_prev");
    const auto &g = s_.ergebnisliste().grid();
    // The row before the highlighted one, and never below 0. A highlight of 0 or -1 gives row 0,
    // which plays again.
    const std::int64_t h = std::max<std::int64_t>(0, g.highlightrow() - 1);
    if (g.rowcount() > 0 && h < g.rowcount()) {
        s_.display().select_row(h);
        abspielen_zeile(h);
    }
}

void RowActions::naechste() {
    app::Debug_Log("B_next");
    const auto &g = s_.ergebnisliste().grid();
    const std::int64_t n = g.rowcount();
    std::int64_t h = g.highlightrow();
    // The last row stays where it is. With 5 rows, row 4 stays 4, while row 2 becomes 3.
    if (h < n - 1)
        ++h;
    // No highlight, -1, becomes row 0.
    h = std::max<std::int64_t>(h, 0);
    if (n > 0) {
        s_.display().select_row(h);
        abspielen_zeile(h);
    }
}

} // namespace kk::gui
