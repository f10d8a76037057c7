/*
 * Wraps Qt's event dispatch so that an exception escaping any handler becomes the program's error
 * report, with a snapshot of the windows, and the event counts as not handled.
 */
#include "gui/app/klangkiste_app.h"

#include <QWidget>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {
namespace {

// Records a window's object name, its visibility and, if there is one, the focused control with
// its object and class names.
kk::app::FensterInfo info_of(QWidget *w) {
    kk::app::FensterInfo info;
    info.name = us(w->objectName());
    info.sichtbar = w->isVisible();
    if (QWidget *focus = w->focusWidget())
        info.aktive_control = kk::app::ControlInfo{us(focus->objectName()), focus->metaObject()->className()};
    return info;
}

} // namespace

KlangkisteApp::KlangkisteApp(int &argc, char **argv) : QApplication(argc, argv) {}

kk::app::FensterZustand KlangkisteApp::window_state() {
    kk::app::FensterZustand z;
    if (QWidget *active = QApplication::activeWindow())
        z.aktives_fenster = info_of(active);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->objectName().isEmpty())
            z.fenster.push_back(info_of(w));
    return z;
}

void KlangkisteApp::report(const std::string &message) {
    // Until set_report_context has supplied both the state and the dialogs, an exception is
    // swallowed without a report.
    if (!dialogs_ || !state_)
        return;
    kk::app::AppException(message, window_state(), kk::app::mail_absender(*state_), *dialogs_);
}

bool KlangkisteApp::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        report(e.what());
    } catch (...) {
        report("Unbekannter Fehler");
    }
    // Reached only after an exception: the event is reported as not handled and the event loop
    // keeps running.
    return false;
}

} // namespace kk::gui
