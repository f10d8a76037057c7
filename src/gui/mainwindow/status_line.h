// The line under the result list: the current hit's full path (so equal titles can be told apart) and the number
// of marked hits. It follows the list's model by itself; bursts of changes are counted once.
#pragma once

#include <QStatusBar>
#include <QTimer>

#include "session/session.h"

class QLabel;

namespace kk::gui {

class ResultGridView;

class StatusLine final : public QStatusBar {
    Q_OBJECT
public:
    StatusLine(kk::session::Session &session, ResultGridView &liste, QWidget *parent);
    QString pfad() const;
    QString markiert() const;
    void aktualisieren();

private:
    kk::session::Session &s_;
    ResultGridView &liste_;
    QLabel *pfad_;
    QLabel *markiert_;
    QTimer timer_;
    bool marken_zaehlen_ = true;
};

} // namespace kk::gui
