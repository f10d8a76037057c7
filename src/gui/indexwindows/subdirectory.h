// The small always-on-top window "Lese Verzeichnisse" of the folder scanner: the folder being read, a status
// line, a spinner, a log of folders that could not be read and "Abbrechen" (after a walk with log lines:
// "schließen"). It is a face over `kk::indexing::Tsubdirectory` (the build's scanner): it appears when a walk
// starts and hides when the logic closes it. Clicking the button or closing the window ends a running walk at
// its next check; the files found so far are kept.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "index/scanner.h"

namespace kk::gui {

class Tsubdirectory : public QDialog {
    Q_OBJECT
public:
    explicit Tsubdirectory(kk::indexing::Tsubdirectory &logik, QWidget *parent = nullptr);
    ~Tsubdirectory() override;

    kk::indexing::Tsubdirectory &logik() { return logik_; }

    QLabel *aktuellesverzeichnis, *statuslabel, *p_status;
    QPlainTextEdit *Log;
    QPushButton *abbrechen;

signals:
    void aktualisiert();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void uebernehmen();

    kk::indexing::Tsubdirectory &logik_;
    std::size_t gezeigte_logzeilen_ = 0;
};

} // namespace kk::gui
