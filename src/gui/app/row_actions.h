// The commands on hits as QActions, made once and shared by the toolbar, the popup menu, the keys of the result
// list and (later) remote control. Each acts on the session's current row; the windows it opens come from the
// window registry.
#pragma once

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "session/row_commands.h"
#include "session/session.h"
#include "session/tag_walk.h"

class QAction;
class QPrinter;

namespace kk::gui {

class WindowRegistry;

class RowActions : public QObject {
    Q_OBJECT
public:
    RowActions(kk::session::Session &session, WindowRegistry &fenster);

    QAction *abspielen, *hinzufuegen, *player_add, *vorhoeren, *tageditor, *infobox, *markieren, *alle_markieren,
        *keine_markieren, *liste_markieren, *markierte_hinzu, *gezeigte_hinzu, *loeschen, *markierte_loeschen, *cover,
        *oeffnen_mit, *verzeichnis, *exportieren, *spieldauer, *tag_rueckgaengig;
    // Output of hits: copy/move window, fast copy (Ctrl+K), clipboard, print.
    QAction *kopieren, *schnellkopie, *zwischenablage, *drucken;

    // The popup menu's entries in their order.
    QList<QAction *> menu() const;

    // Plays result row `zeile` (double click, Enter, the previous and next buttons).
    void abspielen_zeile(std::int64_t zeile);
    // "vorh." and "nächst.": the row before or after the one played last becomes current and plays.
    void vorherige();
    void naechste();
    // The tag editor on one file without a hit (remote control, the playlist).
    bool tageditor_oeffnen(const std::string &pfad);
    kk::session::TagWalk &tagwalk() { return tagwalk_; }
    // Picks the program for "Datei mit anderem Programm öffnen"; by default a file dialog.
    std::function<std::optional<std::string>(const std::string &datei)> programm_waehlen;
    // Sets up the printer of "Suchergebnis drucken"; by default the print dialog (tests print to a PDF file).
    std::function<bool(QPrinter &)> drucker_waehlen;

signals:
    // A command from the toolbar or menu is about to act on the current row (the list brings it into sight).
    void vorBefehl();

private:
    QAction *aktion(const QString &text, std::function<void()> befehl);
    // A player command: the additional-information thread pauses for it.
    void player(const std::function<void(kk::player::TPlayerstarter &)> &befehl);

    kk::session::Session &s_;
    WindowRegistry &fenster_;
    kk::session::RowCommands befehle_;
    kk::session::TagWalk tagwalk_;
};

} // namespace kk::gui
