// A small log window with a progress bar for the main window's long row commands (deleting marked files). The
// log itself is core's status log; this window only shows it. Closing the window asks the command to stop.
#pragma once

#include <QDialog>

#include "index/progress.h"

class QPlainTextEdit;
class QProgressBar;

namespace kk::gui {

class StatusLogDialog final : public QDialog, public kk::ui::StatusLog {
    Q_OBJECT
public:
    explicit StatusLogDialog(QWidget *parent = nullptr);

    void clear(bool hide_progressbar) override;
    void set_progress_max(long long max) override;
    void set_progress(long long value) override;
    void add_log(const std::string &msg) override;

    std::string memo() const { return log_.memo(); }
    long long position() const { return log_.position; }

private:
    void anzeigen();

    kk::indexing::TStatusdlg log_;
    QPlainTextEdit *memo_;
    QProgressBar *bar_;
    // What the memo shows: the number of lines and the first and last of them.
    std::size_t zeilen_ = 0;
    std::string erste_, letzte_;
};

} // namespace kk::gui
