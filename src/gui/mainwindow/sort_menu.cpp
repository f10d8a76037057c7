/*
 * Runs the sort menu as a frame that slides open and shut by resizing on a 5 ms timer. oeffnen
 * sets the height to 0 and the steps grow it; schliessen sets schliesst_, and the same step
 * function then shrinks the frame until it hides. A single-shot close timer closes the menu unless
 * the mouse is over it, and mouse movement over the menu or its children restarts that timer
 * through the event filter. Choosing an order or the shuffle button closes the menu first and then
 * emits the choice.
 */
#include "gui/mainwindow/sort_menu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "search/ergebnisliste.h"

namespace kk::gui {

SortMenu::SortMenu(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sortwahlmenue"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    auto *richtung = new QHBoxLayout;
    auf_ = new QRadioButton(QStringLiteral("aufst."), this);
    auf_->setObjectName(QStringLiteral("sort_auf"));
    ab_ = new QRadioButton(QStringLiteral("abst."), this);
    ab_->setObjectName(QStringLiteral("sort_ab"));
    richtung->addWidget(auf_);
    richtung->addWidget(ab_);
    lay->addLayout(richtung);
    liste_ = new QListWidget(this);
    liste_->setObjectName(QStringLiteral("sortwahlbox"));
    for (int art = 1; art <= kk::search::sortierarten; ++art)
        liste_->addItem(QString::fromUtf8(kk::search::sortiername(art)));
    liste_->setMouseTracking(true);
    liste_->viewport()->installEventFilter(this);
    liste_->installEventFilter(this);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows every order without scrolling: the row height times the number of orders,
    // plus both frame borders.
    liste_->setFixedHeight(liste_->sizeHintForRow(0) * kk::search::sortierarten + 2 * liste_->frameWidth());
    lay->addWidget(liste_);
    mischen_ = new QPushButton(QStringLiteral("zufällig mischen"), this);
    mischen_->setObjectName(QStringLiteral("b_zmischen"));
    lay->addWidget(mischen_);
    // The width is at least 160 pixels, and wider when the widest name plus 30 pixels needs more.
    setFixedWidth(std::max(160, liste_->sizeHintForColumn(0) + 30));
    hide();

    schliesstimer_.setSingleShot(true);
    schliesstimer_.setInterval(3000);
    connect(&schliesstimer_, &QTimer::timeout, this, &SortMenu::zeit_abgelaufen);
    // A pointer anywhere on the menu keeps it open, not only one over the list: the direction buttons and the
    // shuffle button lie outside the list.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget *w : std::initializer_list<QWidget *>{auf_, ab_, mischen_}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    animation_.setInterval(5);
    connect(&animation_, &QTimer::timeout, this, &SortMenu::schritt);

    // Click and activation take the same path. The row index plus one gives the sort order, so the
    // top entry is order 1.
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int art = liste_->row(item) + 1;
        schliessen();
        emit sortieren(art, auf_->isChecked());
    });
    connect(liste_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int art = liste_->row(item) + 1;
        schliessen();
        emit sortieren(art, auf_->isChecked());
    });
    connect(mischen_, &QPushButton::clicked, this, [this] {
        schliessen();
        emit mischen();
    });
    // Only the ascending button is watched: in the auto-exclusive pair, every change of direction
    // toggles it. A direction change restarts the close timer and leaves the menu open.
    connect(auf_, &QRadioButton::toggled, this, [this](bool on) {
        schliesstimer_.start();
        emit richtungGeaendert(on);
    });
}

int SortMenu::volle_hoehe() const {
    // The layout's preferred height is the target of the opening animation.
    return layout()->sizeHint().height();
}

bool SortMenu::aufsteigend() const {
    return auf_->isChecked();
}

void SortMenu::oeffnen(int oben, bool aufsteigend) {
    liste_->clearSelection();
    liste_->setCurrentRow(-1);
    {
        // Signals are blocked while the direction is set, so opening neither emits
        // richtungGeaendert nor restarts the timer.
        const QSignalBlocker b1(auf_), b2(ab_);
        auf_->setChecked(aufsteigend);
        ab_->setChecked(!aufsteigend);
    }
    QWidget *p = parentWidget();
    move(p->width() - width() - 20, oben);
    // The height starts at 0 so the animation grows the frame from nothing. Clearing schliesst_
    // makes a menu reopened in the middle of closing grow instead of shrink.
    resize(width(), 0);
    schliesst_ = false;
    show();
    raise();
    liste_->setFocus();
    animation_.start();
    schliesstimer_.start();
}

void SortMenu::schliessen() {
    // Closing a hidden menu does nothing; a visible one stops waiting and starts shrinking.
    if (!isVisible())
        return;
    schliesstimer_.stop();
    schliesst_ = true;
    animation_.start();
}

void SortMenu::zeit_abgelaufen() {
    // If the time runs out while the mouse rests on the menu, the menu waits another full period
    // instead of closing.
    if (underMouse())
        schliesstimer_.start();
    else
        schliessen();
}

void SortMenu::schritt() {
    if (!schliesst_) {
        const int ziel = volle_hoehe();
        // Opening grows the frame by 50 pixels per step, capped at the full height: a target of
        // 230 gives 50, 100, 150, 200, 230, and the timer then stops.
        const int h = std::min(ziel, height() + 50);
        resize(width(), h);
        if (h >= ziel)
            animation_.stop();
        return;
    }
    const int rest = height();
    // Closing shrinks the frame by 50 pixels a step, or by 10 once it is below 60, and hides it
    // below 30: from 230 it goes 180, 130, 80, 30, and then hides because 20 is below 30.
    const int h = rest - (rest < 60 ? 10 : 50);
    if (h < 30) {
        animation_.stop();
        hide();
        schliesst_ = false;
        return;
    }
    resize(width(), h);
}

void SortMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        schliessen();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool SortMenu::eventFilter(QObject *obj, QEvent *event) {
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && !schliesst_ &&
        schliesstimer_.isActive())
        schliesstimer_.start();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape pressed in the list or in any filtered child closes the menu; the event is
        // consumed so the focused list does not take the key itself.
        schliessen();
        return true;
    }
    return QFrame::eventFilter(obj, event);
}

} // namespace kk::gui
