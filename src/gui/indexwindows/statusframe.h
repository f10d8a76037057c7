// The two progress windows of long operations on the main thread.
//
// `Tstatusframe` ("Bitte warten") shows the index build: action and file, counts, time per file, files per
// minute, remaining time, a log of per-file messages, "Pause"/"Weiter", "Abbrechen"/"Schließen" and "ausblenden".
// It is a face over `kk::indexing::Tstatusframe`, which the build reports to; the logic runs the event pump from
// its reporting calls, so the window and its buttons stay alive while thousands of files are read. Create it
// before the build (`kk::indexing::TIndexerstellung` takes `logik()`).
//
// `TStatusdlg` is the simpler log with a progress bar over `kk::indexing::TStatusdlg`, for the playlist, file copy
// and deleting marked files: show it, report through `logik()` (a `kk::ui::StatusLog`), close it at the end.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "index/progress.h"
#include "session/row_commands.h"
#include "ui/dialogs.h"

namespace kk::gui {

class Tstatusframe : public QDialog {
    Q_OBJECT
public:
    explicit Tstatusframe(kk::ui::EventPump &pump, QWidget *parent = nullptr);

    kk::indexing::Tstatusframe &logik() { return logik_; }

    QProgressBar *ProgressBar_fortschritt;
    QLabel *aktion, *zahl_ges, *zahl_verarbeitet, *zahl_rest, *aktuelledatei;
    QLabel *zahlstat_dpd, *zahlstat_dpm, *zahlstat_restzeit;
    QCheckBox *c_ausblenden;
    QPlainTextEdit *log_memo;
    QPushButton *btnPause, *btnAbbruchSchliessen;

signals:
    // The window showed the logic's state (tests and screenshots wait for it).
    void aktualisiert();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape closes like the close box

private:
    void uebernehmen();

    kk::indexing::Tstatusframe logik_;
    std::size_t gezeigte_logzeilen_ = 0;
};

// A status log shown in a memo and a progress bar: new lines appended at the end, the memo started again when the
// log was emptied (fewer lines, or another first line after an overflow). One per window.
class StatuslogAnzeige {
public:
    void zeigen(const kk::indexing::TStatusdlg &log, QPlainTextEdit *memo, QProgressBar *bar);

private:
    std::size_t gezeigte_zeilen_ = 0;
    std::string erste_zeile_;
};

class TStatusdlg : public QDialog, public kk::session::Statusfenster {
    Q_OBJECT
public:
    explicit TStatusdlg(QWidget *parent = nullptr);

    kk::indexing::TStatusdlg &logik() { return logik_; }
    kk::ui::StatusLog &log() override { return logik_; }
    void zeigen() override { show(); }
    bool offen() const override { return isVisible(); }

    QPlainTextEdit *MemoObj;
    QProgressBar *ProgressBar;

private:
    void uebernehmen();

    kk::indexing::TStatusdlg logik_;
    StatuslogAnzeige anzeige_;
};

} // namespace kk::gui
