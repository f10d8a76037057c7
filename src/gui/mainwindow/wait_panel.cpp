/*
 * Provides two overlay frames. WaitPanel is shown by bittewartenanzeigen and switches between two
 * coffee-cup pictures when Kaffeeanimation is called repeatedly during long work. StartLogo is a
 * fixed-size panel with a message line. Both start hidden and place themselves inside their parent
 * widget, which must exist when they are positioned.
 */
#include "gui/mainwindow/wait_panel.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace kk::gui {

WaitPanel::WaitPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlbittewarten"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    auto *titel = new QLabel(QStringLiteral("Bitte warten"), this);
    QFont f = titel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titel->setFont(f);
    titel->setAlignment(Qt::AlignCenter);
    I_Kaffeetasse_ = new QLabel(this);
    I_Kaffeetasse_->setAlignment(Qt::AlignCenter);
    lay->addWidget(titel);
    lay->addWidget(I_Kaffeetasse_);
    bild_setzen(1);
    // The size is fixed at the layout's preferred size, at least 160 by 110 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(160, 110)));
    hide();
}

void WaitPanel::bild_setzen(int nr) {
    bild_ = nr;
    // The object name follows the picture, so the picture shown can be told from outside by name
    // as well as through bild().
    I_Kaffeetasse_->setObjectName(nr == 1 ? QStringLiteral("I_Kaffeetasse_1") : QStringLiteral("I_Kaffeetasse_2"));
    I_Kaffeetasse_->setPixmap(
        QIcon(nr == 1 ? QStringLiteral(":/kaffeetasse1.svg") : QStringLiteral(":/kaffeetasse2.svg")).pixmap(48, 48));
}

void WaitPanel::bittewartenanzeigen() {
    // Restarting the timer with picture 1 makes the first swap come a full second after showing.
    seit_.start();
    bild_setzen(1);
    QWidget *p = parentWidget();
    // The panel is centred with rounding and moved 25 pixels down: with an 800×600 parent and a
    // 160×110 panel, x is 320 and y is 245 + 25 = 270.
    move(static_cast<int>(std::lround(p->width() / 2.0 - width() / 2.0)),
         static_cast<int>(std::lround(p->height() / 2.0 - height() / 2.0)) + 25);
    show();
    raise();
    // repaint paints at once instead of waiting for the event loop, which a long operation may
    // keep busy.
    repaint();
}

void WaitPanel::Kaffeeanimation() {
    if (!isVisible())
        return;
    // An invalid timer, before the first show, swaps at once. Otherwise a swap happens only when a
    // full second has passed, however often this is called.
    if (!seit_.isValid() || seit_.elapsed() >= 1000) {
        seit_.restart();
        bild_setzen(bild_ == 1 ? 2 : 1);
        repaint();
    }
}

StartLogo::StartLogo(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("startlogo"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    auto *bild = new QLabel(this);
    bild->setPixmap(QIcon(QStringLiteral(":/klangkiste.svg")).pixmap(64, 64));
    bild->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(QStringLiteral("Klangkiste"), this);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    meldung_ = new QLabel(this);
    meldung_->setAlignment(Qt::AlignCenter);
    lay->addWidget(bild);
    lay->addWidget(name);
    lay->addWidget(meldung_);
    setFixedSize(260, 160);
    hide();
}

void StartLogo::meldung(const QString &text) {
    meldung_->setText(text);
}

QString StartLogo::meldung() const {
    return meldung_->text();
}

void StartLogo::zentrieren() {
    QWidget *p = parentWidget();
    // Plain integer centring with no offset: a parent 801 pixels wide and the 260-pixel logo give
    // x = 270.
    move((p->width() - width()) / 2, (p->height() - height()) / 2);
}

} // namespace kk::gui
