// The status window of a copy or move run: the log of every file, the bar over the rows, a second bar for the
// file being copied and, while files are copied, "Pause"/"Weiter". Closing it stops the run; the run notices it
// within the file it is copying, since the copy engine pumps the events several times a second. It is a face
// over kk::output::TKopierstatus, which holds the log, the pause state and the visibility.
#pragma once

#include <QDialog>

#include "gui/indexwindows/statusframe.h"
#include "output/dateicopy.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kk::gui {

class Tkopierstatus : public QDialog, public kk::output::Kopierfenster {
    Q_OBJECT
public:
    explicit Tkopierstatus(QWidget *parent = nullptr);

    kk::output::TKopierstatus &logik() { return logik_; }

    // kk::output::Kopierfenster
    kk::ui::StatusLog &log() override { return logik_.log(); }
    void zeigen() override { logik_.zeigen(); }
    bool offen() const override { return logik_.offen(); }
    void pause_anbieten(bool an) override { logik_.pause_anbieten(an); }
    bool pausiert() const override { return logik_.pausiert(); }
    void dateifortschritt(std::uint64_t kopiert, std::uint64_t gesamt) override {
        logik_.dateifortschritt(kopiert, gesamt);
    }

    QPlainTextEdit *MemoObj;
    QProgressBar *ProgressBar;
    QProgressBar *Dateifortschritt;
    QPushButton *btnPause;

signals:
    // The window showed the logic's state (tests wait for it).
    void aktualisiert();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape closes like the close box

private:
    void uebernehmen();

    kk::output::TKopierstatus logik_;
    StatuslogAnzeige anzeige_;
};

} // namespace kk::gui
