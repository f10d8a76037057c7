#include "main_window.h"

#include <QCloseEvent>

#include "app/debug_log.h"
#include "app/settings.h"
#include "qt_dialogs.h"

namespace kk::gui {

TMainform::TMainform(kk::app::StartupState &state, kk::ui::Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(qs(state.caption));
    setMinimumSize(kk::app::hauptfenster_min_breite, kk::app::hauptfenster_min_hoehe);
    resize(kk::app::hauptfenster_min_breite, kk::app::hauptfenster_min_hoehe);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    setCentralWidget(central);

    starttimer_.setInterval(100);
    connect(&starttimer_, &QTimer::timeout, this, &TMainform::starttimerTimer);
    start_executed_ = false;
    starttimer_.start();
}

void TMainform::starttimerTimer() {
    if (start_executed_)
        return;
    start_executed_ = true;
    starttimer_.stop();
    if (state_.sichtbarer_start) {
        if (isMinimized())
            showNormal();
        else
            show();
    }
    if (state_.konfig.debugstart)
        kk::app::Debug_Init("Klangkiste " + state_.Programmversion + " RP: " + state_.Startpfad +
                                " WP: " + state_.Datenpfad,
                            state_.Datenpfad, dialogs_);
    emit startSequenceFinished();
}

void TMainform::closeEvent(QCloseEvent *event) {
    shutdown();
    event->accept();
}

// Each step that can fail logs "Exception: " + its message and the next step still runs.
void TMainform::shutdown() {
    if (shut_down_)
        return;
    shut_down_ = true;
    auto guarded = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            kk::app::Debug_Log(std::string("Exception: ") + e.what());
        }
    };
    kk::app::Debug_Log("Programmende: Timer stoppen");
    starttimer_.stop();
    starttimer_.setInterval(0);
    kk::app::Debug_Log("Programmende: Shutdown (DB)");
    kk::app::Debug_Log("Programmende: Shutdown (Konfig)");
    guarded([this] {
        std::string error;
        if (!kk::app::konfig_speichern(state_.konfig, state_.Datenpfad, &error))
            kk::app::Debug_Log("Exception: " + error);
    });
    kk::app::Debug_Log("Programmende: Shutdown (Tray)");
    kk::app::Debug_Log("Programmende: Shutdown (Debug)");
    try {
        kk::app::Debug_Done(true, dialogs_);
    } catch (...) {
    }
}

} // namespace kk::gui
