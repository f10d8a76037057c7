// The application object: routes errors that escape an event handler to the program's report of unhandled
// errors instead of ending the program.
#pragma once

#include <QApplication>

#include "app/startup.h"
#include "ui/dialogs.h"

namespace kk::gui {

class KlangkisteApp : public QApplication {
public:
    KlangkisteApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    void set_report_context(const kk::app::StartupState *state, kk::ui::Dialogs *dialogs) {
        state_ = state;
        dialogs_ = dialogs;
    }
    void report(const std::string &message);

    // What the report says about the windows.
    static kk::app::FensterZustand window_state();

private:
    const kk::app::StartupState *state_ = nullptr;
    kk::ui::Dialogs *dialogs_ = nullptr;
};

} // namespace kk::gui
