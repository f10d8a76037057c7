/*
 * Shows the state of a copy or move run held in logik_ and turns the user's actions into calls on
 * it. The logic reports every change through two on_change callbacks, and both end in uebernehmen.
 * uebernehmen copies the log, the bars, the pause button and the visibility into the widgets.
 * Closing, Escape and the pause button only tell the logic. The window hides itself once
 * uebernehmen sees that the logic no longer wants it shown.
 */
#include "gui/output/kopierstatus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {
Tkopierstatus::Tkopierstatus(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Kopierstatus"));
    setWindowTitle(QString::fromUtf8(kk::output::text_log_kopf));
    setAccessibleName(QString::fromUtf8(kk::output::text_log_kopf));
    // Non-modal, so other windows stay usable while the run reports here.
    setModal(false);
    resize(500, 320);
    MemoObj = new QPlainTextEdit(this);
    MemoObj->setObjectName(QStringLiteral("MemoObj"));
    MemoObj->setAccessibleName(QStringLiteral("Protokoll"));
    MemoObj->setReadOnly(true);
    MemoObj->setLineWrapMode(QPlainTextEdit::NoWrap);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(QStringLiteral("Fortschritt"));
    Dateifortschritt = new QProgressBar(this);
    Dateifortschritt->setObjectName(QStringLiteral("Dateifortschritt"));
    Dateifortschritt->setAccessibleName(QStringLiteral("Fortschritt der Datei"));
    Dateifortschritt->setMaximumHeight(8);
    Dateifortschritt->setTextVisible(false);
    // The per-file bar counts in thousandths of the file's size.
    Dateifortschritt->setRange(0, 1000);
    btnPause = new QPushButton(this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    btnPause->setAccessibleName(QStringLiteral("Pause"));
    btnPause->setAutoDefault(false);
    connect(btnPause, &QPushButton::clicked, this, [this] { logik_.pauseClick(); });

    auto *unten = new QHBoxLayout;
    unten->addWidget(ProgressBar, 1);
    unten->addWidget(btnPause);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(MemoObj, 1);
    haupt->addWidget(Dateifortschritt);
    haupt->addLayout(unten);
    // The log reports its lines, the status its pause button, the file's progress and whether it is shown.
    logik_.on_change = [this] { uebernehmen(); };
    logik_.dlg.on_change = [this] { uebernehmen(); };
    uebernehmen();
}

void Tkopierstatus::closeEvent(QCloseEvent *event) {
    // The logic learns of the close before Qt hides the window.
    logik_.schliessen();
    QDialog::closeEvent(event);
}

void Tkopierstatus::reject() {
    // QDialog::reject is not called here; the window is hidden in uebernehmen once the logic says
    // it is no longer visible.
    logik_.schliessen();
}

void Tkopierstatus::uebernehmen() {
    anzeige_.zeigen(logik_.dlg, MemoObj, ProgressBar);

    const QString pause = qs(logik_.pause_text);
    // uebernehmen runs on every change of the logic, so the button is retitled only when its text
    // actually differs.
    if (btnPause->text() != pause) {
        btnPause->setText(pause);
        btnPause->setAccessibleName(pause.trimmed());
    }
    btnPause->setVisible(logik_.pause_sichtbar);
    // The per-file bar shows only while pause is offered and the file's size is known.
    const bool datei = logik_.pause_sichtbar && logik_.datei_gesamt > 0;
    Dateifortschritt->setVisible(datei);
    if (datei)
        Dateifortschritt->setValue(static_cast<int>(std::min<std::uint64_t>(
            1000, logik_.datei_kopiert * 1000 / std::max<std::uint64_t>(1, logik_.datei_gesamt))));

    if (logik_.sichtbar && !isVisible()) {
        show();
        raise();
    } else if (!logik_.sichtbar && isVisible()) {
        // Calls the base class's reject to hide the window; this class's override would call
        // logik_.schliessen again.
        QDialog::reject();
    }
    // Sent after every refresh, whether or not anything changed.
    emit aktualisiert();
}

} // namespace kk::gui
