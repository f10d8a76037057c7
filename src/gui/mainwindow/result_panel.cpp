/*
 * Builds the result area: the result view on the left, taking all spare width, and a column of
 * buttons on the right with the running indicator and the hit counter at its bottom. The panel
 * works on the session's result list and settings: nach_suche_anzeigen refreshes the view after a
 * search, spalten_setzen splits the view's width between its first two columns from the settings,
 * and the width button moves that split in steps of 10 px. The other buttons' clicks are connected
 * to panel members.
 */
#include "gui/mainwindow/result_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/debug_log.h"
#include "gui/mainwindow/result_grid_view.h"

namespace kk::gui {

ResultPanel::ResultPanel(kk::session::Session &session, QWidget *parent) : QWidget(parent), s_(session) {
    auto *mitte = new QHBoxLayout(this);
    mitte->setContentsMargins(0, 0, 0, 0);
    grid_ = new ResultGridView(this);
    grid_->setAccessibleName(QStringLiteral("Suchergebnis"));
    grid_->setToolTip(QStringLiteral("Sucherergebniss - doppelklick zum Abspielen, rechte Maustaste für weitere "
                                     "Optionen oder ziehen Sie die Titel per Drag&Drop in die interne Playliste"));
    grid_->set_liste(&s_.ergebnisliste());
    // Makes a button with its text, object name and accessible name, parented to the panel.
    auto knopf = [this](const QString &text, const QString &name, const QString &zugaenglich) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAccessibleName(zugaenglich);
        return b;
    };
    QPushButton *btnsort = knopf(QStringLiteral("Sortieren"), QStringLiteral("btnsort"), QStringLiteral("Sortieren"));
    QPushButton *btnPrev =
        knopf(QStringLiteral("vorh."), QStringLiteral("btnPrev"), QStringLiteral("Vorheriger Titel"));
    QPushButton *btnnext =
        knopf(QStringLiteral("nächst."), QStringLiteral("btnnext"), QStringLiteral("Nächster Titel"));
    QPushButton *btnplaylist =
        knopf(QStringLiteral("Playliste"), QStringLiteral("btnplaylist"), QStringLiteral("Playliste zeigen"));
    QPushButton *btnalb =
        knopf(QStringLiteral("Alben"), QStringLiteral("btnalb"), QStringLiteral("Albenexplorer zeigen"));
    QPushButton *btnconfig =
        knopf(QStringLiteral("Konfig"), QStringLiteral("btnconfig"), QStringLiteral("Konfiguration öffnen"));
    QPushButton *btninfo =
        knopf(QStringLiteral("Info"), QStringLiteral("btninfo"), QStringLiteral("Programminformationen"));
    // Kept as a member because the event filter tells which half of it was released on.
    btnSize_ = knopf(QStringLiteral("<  >"), QStringLiteral("btnSize"), QStringLiteral("Spaltenbreite"));
    btnSize_->installEventFilter(this);
    count_label_ = new QLabel(QStringLiteral("(- -)"), this);
    count_label_->setObjectName(QStringLiteral("count_label"));
    count_label_->setToolTip(QStringLiteral("Anzahl der gefundenen Mediendateien"));
    count_label_->setAlignment(Qt::AlignCenter);
    rbrunning_ = new QRadioButton(this);
    rbrunning_->setObjectName(QStringLiteral("rbrunning"));
    rbrunning_->setAccessibleName(QStringLiteral("Zusatzinformationen werden eingelesen"));
    // Checked but disabled and hidden, it can only show state, never take input.
    rbrunning_->setChecked(true);
    rbrunning_->setEnabled(false);
    rbrunning_->setToolTip(QStringLiteral("Zusatzinformationen werden eingelesen"));
    rbrunning_->hide();
    auto *knoepfe = new QVBoxLayout;
    // Buttons stack top to bottom in this order; the stretch pushes the indicator and counter to
    // the bottom.
    for (QPushButton *b : {btnconfig, btnsort, btnPrev, btnnext, btnplaylist, btnalb, btninfo, btnSize_})
        knoepfe->addWidget(b);
    knoepfe->addStretch(1);
    knoepfe->addWidget(rbrunning_, 0, Qt::AlignHCenter);
    knoepfe->addWidget(count_label_);
    mitte->addWidget(grid_, 1);
    mitte->addLayout(knoepfe);
    connect(btnsort, &QPushButton::clicked, this, &ResultPanel::sortieren);
    connect(btnPrev, &QPushButton::clicked, this, &ResultPanel::vorherige);
    connect(btnnext, &QPushButton::clicked, this, &ResultPanel::naechste);
    connect(btnplaylist, &QPushButton::clicked, this, &ResultPanel::playliste);
    connect(btnalb, &QPushButton::clicked, this, &ResultPanel::alben);
    connect(btnconfig, &QPushButton::clicked, this, &ResultPanel::konfig);
    connect(btninfo, &QPushButton::clicked, this, &ResultPanel::info);
}

void ResultPanel::nach_suche_anzeigen() {
    ResultGridModel *m = grid_->grid_model();
    // Repaints every row's text without a model reset; an empty grid gives last -1, which
    // rows_changed ignores.
    m->rows_changed(0, s_.ergebnisliste().grid().rowcount() - 1);
    // With hits the cursor goes to the first row and the view scrolls up; without, the current
    // cell is cleared and current_row reports -1.
    if (s_.ergebnisliste().trefferzahl() > 0) {
        m->set_current_row(0);
        grid_->scrollToTop();
    } else {
        grid_->setCurrentIndex(QModelIndex());
    }
    grid_->viewport()->update();
}

void ResultPanel::zeile_in_sicht() {
    const std::int64_t r = grid_->current_row();
    if (r < 0)
        return;
    const int oben = grid_->top_row();
    // A cursor scrolled out of sight moves to the top visible row instead of the view scrolling:
    // with top 20 and 15 visible rows, cursor 40 moves to 20, cursor 35 stays.
    if (r < oben || r > oben + grid_->visible_rows())
        grid_->grid_model()->set_current_row(oben);
}

void ResultPanel::spalten_setzen() {
    // With fewer than two columns there is nothing to split.
    if (grid_->grid_model()->columnCount() < 2)
        return;
    const int gitter = grid_->viewport()->width();
    const int pos = s_.konfig().Spaltenposition;
    // AlsEigeneSpalte 0 or less hides the second column at 1 px; a view narrower than
    // Spaltenposition + 50 keeps 50 px for the first column; otherwise the second is
    // Spaltenposition wide, so a 600 px view with position 150 gives 450 and 150.
    if (s_.konfig().AlsEigeneSpalte <= 0) {
        grid_->setColumnWidth(0, std::max(1, gitter - 1));
        grid_->setColumnWidth(1, 1);
    } else if (gitter < pos + 50) {
        grid_->setColumnWidth(0, 50);
        grid_->setColumnWidth(1, std::max(1, gitter - 50));
    } else {
        grid_->setColumnWidth(0, gitter - pos);
        grid_->setColumnWidth(1, pos);
    }
}

void ResultPanel::spaltenbreite_aendern(bool schmaler) {
    kk::app::Debug_Log("B_Size");
    auto &g = s_.ergebnisliste().grid();
    if (g.rowcount() > 0 && g.getcell(1, 0).empty())
        g.setcell(1, 0, "<-");
    const int gitter = grid_->viewport()->width();
    int breite = grid_->columnWidth(1);
    // Steps of 10 px: narrower only while at least 20 px remain, wider only while below the view
    // width minus 20.
    if (schmaler) {
        if (breite - 10 >= 20)
            breite -= 10;
    } else if (breite + 10 < gitter - 20) {
        breite += 10;
    }
    // The stored position is capped at the view width minus 50 and is at least 1; a 600 px view
    // with 150 made wider stores 160.
    s_.konfig().Spaltenposition = std::max(std::min(breite, gitter - 50), 1);
    spalten_setzen();
}

bool ResultPanel::eventFilter(QObject *obj, QEvent *event) {
    // The column-width button acts on the release, by the half it was released on.
    if (obj == btnSize_ && event->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(event);
        // Only a release inside the button counts; the right half narrows the second column, so on
        // an 80 px button a release at x 50 makes it narrower.
        if (btnSize_->rect().contains(m->position().toPoint()))
            spaltenbreite_aendern(m->position().x() >= btnSize_->width() / 2.0);
    }
    // The event is passed on, so the button still gets its own release handling.
    return QWidget::eventFilter(obj, event);
}

} // namespace kk::gui
