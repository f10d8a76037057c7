/*
 * Shows the current hit's path and the number of marked hits. Every model or cursor signal
 * restarts a 30 ms single-shot timer, so a burst of changes ends in a single aktualisieren. Only
 * model changes set marken_zaehlen_, so only they pay for walking all rows to count the marks.
 */
#include "gui/mainwindow/status_line.h"

#include <QItemSelectionModel>
#include <QLabel>

#include "gui/app/qt_dialogs.h"
#include "gui/mainwindow/result_grid_view.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"

namespace kk::gui {

StatusLine::StatusLine(kk::session::Session &session, ResultGridView &liste, QWidget *parent)
    : QStatusBar(parent), s_(session), liste_(liste) {
    setObjectName(QStringLiteral("statuszeile"));
    pfad_ = new QLabel(this);
    pfad_->setObjectName(QStringLiteral("statuspfad"));
    pfad_->setAccessibleName(QStringLiteral("Pfad des Titels"));
    pfad_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pfad_->setMinimumWidth(1);
    markiert_ = new QLabel(this);
    markiert_->setObjectName(QStringLiteral("statusmarkiert"));
    markiert_->setAccessibleName(QStringLiteral("Markierte Titel"));
    addWidget(pfad_, 1);
    addPermanentWidget(markiert_);
    timer_.setSingleShot(true);
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, &StatusLine::aktualisieren);
    // Only a change of the list's content can change the marks; moving the cursor changes the path alone.
    auto inhalt = [this] {
        marken_zaehlen_ = true;
        timer_.start();
    };
    QAbstractItemModel *m = liste_.model();
    connect(m, &QAbstractItemModel::dataChanged, this, inhalt);
    connect(m, &QAbstractItemModel::modelReset, this, inhalt);
    connect(m, &QAbstractItemModel::rowsInserted, this, inhalt);
    connect(m, &QAbstractItemModel::rowsRemoved, this, inhalt);
    connect(liste_.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { timer_.start(); });
}

QString StatusLine::pfad() const {
    return pfad_->text();
}

QString StatusLine::markiert() const {
    return markiert_->text();
}

void StatusLine::aktualisieren() {
    auto &liste = s_.ergebnisliste();
    const auto &g = liste.grid();
    const std::int64_t r = liste_.current_row();
    // A row counts as a hit only inside the grid and with a non-blank first cell; any other row
    // clears the path and its tooltip.
    const bool treffer = r >= 0 && r < g.rowcount() && !platform::trim(g.cell_view(0, r)).empty();
    // A path that cannot be found shows as empty text.
    const QString pfad = treffer ? qs(liste.pfad_ohne_meldung(r).value_or(std::string())) : QString();
    pfad_->setText(pfad);
    pfad_->setToolTip(pfad);
    // marken_zaehlen_ starts true, so the first refresh always counts.
    if (!marken_zaehlen_)
        return;
    marken_zaehlen_ = false;
    std::int64_t n = 0;
    // Every row adds what ist_markiert gives for its first cell. A total of 0 leaves the label
    // empty rather than showing "0 markiert".
    for (std::int64_t z = 0; z < g.rowcount(); ++z)
        n += kk::search::ist_markiert(g.cell_view(0, z));
    markiert_->setText(n > 0 ? QStringLiteral("%1 markiert").arg(n) : QString());
}

} // namespace kk::gui
