// The main window. It owns the start timer that runs the start sequence once the window could paint, and the
// orderly shutdown when it closes.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include "app/startup.h"
#include "ui/dialogs.h"

namespace kk::gui {

class TMainform : public QMainWindow {
    Q_OBJECT
public:
    TMainform(kk::app::StartupState &state, kk::ui::Dialogs &dialogs, QWidget *parent = nullptr);

    bool FbStartExecuted() const { return start_executed_; }
    QTimer *starttimer() { return &starttimer_; }
    // The start timer's tick: runs the start sequence the first time only.
    void starttimerTimer();

signals:
    // The start sequence has run (tests wait for it).
    void startSequenceFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void shutdown();

    kk::app::StartupState &state_;
    kk::ui::Dialogs &dialogs_;
    QTimer starttimer_;
    bool start_executed_ = false;
    bool shut_down_ = false;
};

} // namespace kk::gui
