// The running desktop program: the session, the window registry with every window it can make, the shared row
// actions and the main window, built in that order and taken down in reverse. main() and the GUI tests build it.
#pragma once

#include <memory>

#include "app/startup.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/row_actions.h"
#include "gui/app/window_registry.h"
#include "gui/mainwindow/main_window.h"
#include "index/index_build.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace kk::gui {

class Programm {
public:
    Programm(kk::app::StartupState &state, kk::ui::Dialogs &dialogs);
    ~Programm();
    Programm(const Programm &) = delete;
    Programm &operator=(const Programm &) = delete;

    kk::session::Session &session() { return *session_; }
    WindowRegistry &fenster() { return fenster_; }
    RowActions &aktionen() { return *aktionen_; }
    TMainform &mainform() { return *mainform_; }

private:
    void fenster_eintragen();
    // The remote control on the session bus and the title last played.
    void fernsteuerung_anmelden();
    void aktivierung_beobachten(std::shared_ptr<kk::platform::ActivationListener> aktivierung);

    QtEventPump pumpe_;
    QtMainThread hauptthread_;
    std::unique_ptr<kk::session::Session> session_;
    WindowRegistry fenster_;
    std::unique_ptr<RowActions> aktionen_;
    std::unique_ptr<TMainform> mainform_;
    // The build the creation window starts; made with the progress window it reports to.
    std::unique_ptr<kk::indexing::TIndexerstellung> erstellung_;
};

} // namespace kk::gui
