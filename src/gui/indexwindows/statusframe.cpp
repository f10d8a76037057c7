/*
 * Builds the two progress windows as Qt faces over their logic objects and copies the logic's
 * state into the widgets. Each window installs its uebernehmen as the logic's on_change callback,
 * so every report the logic receives updates the widgets, and each constructor calls it once to
 * show the starting state. The Tstatusframe controls only forward to the logic (pauseClick,
 * set_ausblenden, schliessenClick through close); the logic's fields then decide texts, visibility
 * and the bar. Log memos are filled incrementally, and a log that got shorter restarts the memo.
 */
#include "gui/indexwindows/statusframe.h"

#include <algorithm>
#include <limits>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {
namespace {

// Value cells show "--" until the first uebernehmen, carry an object name for lookup by name, and
// let the user select their text with the mouse.
QLabel *wertlabel(QWidget *parent, const char *name) {
    auto *l = new QLabel(QStringLiteral("--"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Narrows a 64-bit count to the int range QProgressBar takes: -5 gives 0 and 5000000000 gives
// 2147483647.
int bis_int(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, std::numeric_limits<int>::max()));
}

} // namespace

Tstatusframe::Tstatusframe(kk::ui::EventPump &pump, QWidget *parent) : QDialog(parent), logik_(pump) {
    setObjectName(QStringLiteral("statusframe"));
    setWindowTitle(QStringLiteral("Bitte warten"));
    setMinimumSize(450, 400);
    setModal(false);

    ProgressBar_fortschritt = new QProgressBar(this);
    ProgressBar_fortschritt->setObjectName(QStringLiteral("ProgressBar_fortschritt"));
    ProgressBar_fortschritt->setRange(0, 100);
    ProgressBar_fortschritt->setValue(0);

    auto *raster = new QGridLayout;
    int zeile = 0;
    auto paar = [&](const char *titel, QLabel *wert) {
        raster->addWidget(new QLabel(QString::fromUtf8(titel), this), zeile, 0);
        raster->addWidget(wert, zeile, 1);
        ++zeile;
    };
    aktion = wertlabel(this, "aktion");
    // 145 pixels at 96 dpi, scaled up with the screen's dpi but never below that: at 144 dpi the
    // width is 145*144/96 = 217.
    aktion->setFixedWidth(145 * std::max(96, logicalDpiX()) / 96);
    zahl_ges = wertlabel(this, "zahl_ges");
    zahl_verarbeitet = wertlabel(this, "zahl_verarbeitet");
    zahl_rest = wertlabel(this, "zahl_rest");
    aktuelledatei = wertlabel(this, "aktuelledatei");
    aktuelledatei->setMinimumWidth(10);
    zahlstat_dpd = wertlabel(this, "zahlstat_dpd");
    zahlstat_dpm = wertlabel(this, "zahlstat_dpm");
    zahlstat_restzeit = wertlabel(this, "zahlstat_restzeit");
    paar("letzte Aktion:", aktion);
    paar("zu verarbeitende Dateien:", zahl_ges);
    paar("davon schon verarbeitet:", zahl_verarbeitet);
    paar("=> verbleibende Dateien:", zahl_rest);
    paar("letzte verarbeitete Datei:", aktuelledatei);
    paar("Dauer pro Datei:", zahlstat_dpd);
    paar("Dateien pro Minute:", zahlstat_dpm);
    {
        auto *rest = new QHBoxLayout;
        rest->addWidget(new QLabel(QStringLiteral("ca."), this));
        rest->addWidget(zahlstat_restzeit, 1);
        raster->addWidget(new QLabel(QStringLiteral("Restzeit:"), this), zeile, 0);
        raster->addLayout(rest, zeile, 1);
        ++zeile;
    }
    raster->setColumnStretch(1, 1);

    c_ausblenden = new QCheckBox(QStringLiteral("ausblenden"), this);
    c_ausblenden->setObjectName(QStringLiteral("c_ausblenden"));
    c_ausblenden->setToolTip(QStringLiteral("Hiermit können Sie die Performance auf langsameren PCs erhöhen"));

    log_memo = new QPlainTextEdit(this);
    log_memo->setObjectName(QStringLiteral("log_memo"));
    log_memo->setReadOnly(true);

    btnPause = new QPushButton(QStringLiteral("Pause      "), this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    // Neither button is auto-default, so Return pressed in the window presses neither Pause nor
    // Abbrechen.
    btnPause->setAutoDefault(false);
    btnAbbruchSchliessen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbruchSchliessen->setObjectName(QStringLiteral("btnAbbruchSchliessen"));
    btnAbbruchSchliessen->setAutoDefault(false);

    auto *knoepfe = new QHBoxLayout;
    knoepfe->addWidget(c_ausblenden);
    knoepfe->addStretch(1);
    knoepfe->addWidget(btnPause);
    knoepfe->addWidget(btnAbbruchSchliessen);

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ProgressBar_fortschritt);
    haupt->addLayout(raster);
    haupt->addWidget(log_memo, 1);
    haupt->addLayout(knoepfe);

    connect(btnPause, &QPushButton::clicked, this, [this] { logik_.pauseClick(); });
    connect(btnAbbruchSchliessen, &QPushButton::clicked, this, [this] { close(); });
    connect(c_ausblenden, &QCheckBox::toggled, this, [this](bool an) { logik_.set_ausblenden(an); });
    logik_.on_change = [this] { uebernehmen(); };
    uebernehmen();
}

void Tstatusframe::closeEvent(QCloseEvent *event) {
    // Closing while a build runs is the abort; the build notices at its next report.
    logik_.schliessenClick();
    event->accept();
}

// QDialog::reject would only hide the window; going through close() sends the closeEvent that
// reaches schliessenClick.
void Tstatusframe::reject() {
    close();
}

void Tstatusframe::uebernehmen() {
    const auto &l = logik_;
    setWindowTitle(qs(l.caption));
    aktion->setText(qs(l.aktion));
    zahl_ges->setText(qs(l.zahl_ges));
    zahl_verarbeitet->setText(qs(l.zahl_verarbeitet));
    zahl_rest->setText(qs(l.zahl_rest));
    aktuelledatei->setText(qs(l.aktuelledatei));
    zahlstat_dpd->setText(qs(l.zahlstat_dpd));
    zahlstat_dpm->setText(qs(l.zahlstat_dpm));
    zahlstat_restzeit->setText(qs(l.zahlstat_restzeit));
    // Range and value are set only when they differ. A maximum of 0 becomes 1 because QProgressBar
    // with range 0..0 shows a busy indicator instead of a percentage.
    if (ProgressBar_fortschritt->maximum() != bis_int(l.bar_max))
        ProgressBar_fortschritt->setRange(0, std::max(1, bis_int(l.bar_max)));
    if (ProgressBar_fortschritt->value() != bis_int(l.bar_pos))
        ProgressBar_fortschritt->setValue(bis_int(l.bar_pos));
    // Paused: the bar is greyed out and says so.
    ProgressBar_fortschritt->setEnabled(!l.bar_pausiert);
    ProgressBar_fortschritt->setFormat(l.bar_pausiert ? QStringLiteral("%p% (angehalten)") : QStringLiteral("%p%"));
    btnPause->setText(qs(l.pause_text));
    btnPause->setAccessibleName(qs(l.pause_text).trimmed());
    btnPause->setVisible(l.pause_sichtbar);
    btnAbbruchSchliessen->setText(qs(l.abbruch_text));
    // The blocker keeps this change made by the code from firing toggled, which would call
    // set_ausblenden back into the logic during its own notification.
    if (c_ausblenden->isChecked() != l.ausblenden) {
        const QSignalBlocker sperre(c_ausblenden);
        c_ausblenden->setChecked(l.ausblenden);
    }
    // The logic's log is shorter than what is shown, so it was emptied. Example: 5 lines shown and
    // the log now holds 2, so the memo is cleared and those 2 are appended.
    if (l.log_memo.size() < gezeigte_logzeilen_) {
        log_memo->clear();
        gezeigte_logzeilen_ = 0;
    }
    for (; gezeigte_logzeilen_ < l.log_memo.size(); ++gezeigte_logzeilen_)
        log_memo->appendPlainText(qs(l.log_memo[gezeigte_logzeilen_]));

    // Visibility follows the logic's sichtbar flag. On showing, the window comes to the front and
    // focus goes to Pause when that button is visible.
    if (l.sichtbar && !isVisible()) {
        show();
        raise();
        if (btnPause->isVisible())
            btnPause->setFocus();
    } else if (!l.sichtbar && isVisible()) {
        hide();
    }
    if (l.abbruch_text == "Schließen" && isVisible()) {
        // The build is over and left messages to read: bring the window to the front.
        raise();
        activateWindow();
    }
    emit aktualisiert();
}

TStatusdlg::TStatusdlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Statusdlg"));
    setWindowTitle(QString());
    setModal(false);
    resize(450, 300);
    MemoObj = new QPlainTextEdit(this);
    MemoObj->setObjectName(QStringLiteral("MemoObj"));
    MemoObj->setReadOnly(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(MemoObj, 1);
    haupt->addWidget(ProgressBar);
    logik_.on_change = [this] { uebernehmen(); };
    uebernehmen();
}

// Restarts the memo with the first line when the log has fewer lines than shown, begins with
// another first line, or nothing is shown yet; then appends the rest. Example: log {a, b} on the
// first call sets "a" and then inserts "\nb" (2 shown); a later log {c} has another first line and
// restarts with "c".
void StatuslogAnzeige::zeigen(const kk::indexing::TStatusdlg &l, QPlainTextEdit *memo, QProgressBar *bar) {
    const std::string erste = l.zeilen.empty() ? std::string() : l.zeilen.front();
    if (l.zeilen.size() < gezeigte_zeilen_ || erste != erste_zeile_ || gezeigte_zeilen_ == 0) {
        memo->setPlainText(qs(erste));
        gezeigte_zeilen_ = l.zeilen.empty() ? 0 : 1;
        erste_zeile_ = erste;
    }
    if (gezeigte_zeilen_ < l.zeilen.size()) {
        // Line by line at the end, an empty first line included.
        QTextCursor c(memo->document());
        c.movePosition(QTextCursor::End);
        for (; gezeigte_zeilen_ < l.zeilen.size(); ++gezeigte_zeilen_)
            c.insertText(QStringLiteral("\n") + qs(l.zeilen[gezeigte_zeilen_]));
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    }
    bar->setVisible(l.bar_sichtbar);
    if (bar->maximum() != bis_int(l.maximum))
        bar->setRange(0, std::max(1, bis_int(l.maximum)));
    if (bar->value() != bis_int(l.position))
        bar->setValue(bis_int(l.position));
}

// repaint paints at once. The reports come from long work on the main thread, where a queued
// update would wait until that work returns to the event loop.
void TStatusdlg::uebernehmen() {
    anzeige_.zeigen(logik_, MemoObj, ProgressBar);
    if (isVisible())
        repaint();
}

} // namespace kk::gui
