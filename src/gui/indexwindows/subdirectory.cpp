/*
 * Builds the folder scanner's window and mirrors kk::indexing::Tsubdirectory into it. The logic
 * calls uebernehmen through on_change, which copies the caption, folder, status, spinner, button
 * text and any new log lines, then shows or hides the window by the logic's sichtbar flag. The
 * logic is only referenced, not owned, so the destructor unhooks the callback.
 */
#include "gui/indexwindows/subdirectory.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {

Tsubdirectory::Tsubdirectory(kk::indexing::Tsubdirectory &logik, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), logik_(logik) {
    setObjectName(QStringLiteral("subdirectory"));
    setWindowTitle(QStringLiteral("Lese Verzeichnisse"));
    setModal(false);
    resize(480, 260);

    aktuellesverzeichnis = new QLabel(QStringLiteral("--"), this);
    aktuellesverzeichnis->setObjectName(QStringLiteral("aktuellesverzeichnis"));
    aktuellesverzeichnis->setMinimumWidth(10);
    statuslabel = new QLabel(QStringLiteral("--"), this);
    statuslabel->setObjectName(QStringLiteral("statuslabel"));
    p_status = new QLabel(QStringLiteral(" "), this);
    p_status->setObjectName(QStringLiteral("p_status"));
    // Fixed to the width of five dashes, so the changing spinner text does not shift the status
    // line beside it.
    p_status->setFixedWidth(p_status->fontMetrics().horizontalAdvance(QStringLiteral("-----")));
    Log = new QPlainTextEdit(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    abbrechen = new QPushButton(QStringLiteral("abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("abbrechen"));
    abbrechen->setAutoDefault(false);

    auto *status = new QHBoxLayout;
    status->addWidget(p_status);
    status->addWidget(statuslabel, 1);
    auto *knopf = new QHBoxLayout;
    knopf->addStretch(1);
    knopf->addWidget(abbrechen);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(aktuellesverzeichnis);
    haupt->addLayout(status);
    haupt->addWidget(Log, 1);
    haupt->addLayout(knopf);

    connect(abbrechen, &QPushButton::clicked, this, [this] { close(); });
    logik_.on_change = [this] { uebernehmen(); };
}

// The logic is held by reference and may outlive the window; clearing on_change stops it from
// calling uebernehmen on a destroyed object.
Tsubdirectory::~Tsubdirectory() {
    logik_.on_change = nullptr;
}

// The button, the close box and Escape (through reject) all end here, so each of them tells the
// logic to cancel.
void Tsubdirectory::closeEvent(QCloseEvent *event) {
    logik_.abbrechenClick();
    event->accept();
}

void Tsubdirectory::reject() {
    close();
}

void Tsubdirectory::uebernehmen() {
    // An empty caption falls back to the default title.
    setWindowTitle(qs(logik_.caption.empty() ? std::string("Lese Verzeichnisse") : logik_.caption));
    aktuellesverzeichnis->setText(qs(logik_.aktuellesverzeichnis));
    statuslabel->setText(qs(logik_.statuslabel));
    p_status->setText(qs(logik_.p_status));
    abbrechen->setText(qs(logik_.button));
    if (logik_.Log.size() < gezeigte_logzeilen_) {
        Log->clear();
        gezeigte_logzeilen_ = 0;
    }
    for (; gezeigte_logzeilen_ < logik_.Log.size(); ++gezeigte_logzeilen_)
        Log->appendPlainText(QtDialogs::display_text(logik_.Log[gezeigte_logzeilen_]));
    if (logik_.sichtbar && !isVisible())
        show();
    else if (!logik_.sichtbar && isVisible())
        hide();
    emit aktualisiert();
}

} // namespace kk::gui
