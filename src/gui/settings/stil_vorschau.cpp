/*
 * Builds the style preview. Each stil_zeigen call first runs leeren, then asks stil_erzeugen for
 * the named style. When no style comes back, a centred note replaces the preview. Otherwise it
 * builds a framed miniature window, gives it the style's palette and sets the style on the frame
 * and on each child. style_ owns the style, and every widget painted with it must be gone before
 * it is freed, which is why leeren deletes inhalt_ before resetting style_.
 */
#include "gui/settings/stil_vorschau.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/app/stil.h"

namespace kk::gui {

TVclStylesPreview::TVclStylesPreview(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VclStylesPreview"));
    setAccessibleName(QStringLiteral("Vorschau des Designs"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The layout has no margins, so this minimum is the space the miniature window or the note
    // gets.
    setMinimumSize(260, 170);
}

TVclStylesPreview::~TVclStylesPreview() {
    // The widgets go before the style they are painted with.
    leeren();
}

void TVclStylesPreview::leeren() {
    // Deleting inhalt_ also deletes the widgets that still point at style_, so this must come
    // before the reset below.
    delete inhalt_;
    inhalt_ = nullptr;
    style_.reset();
}

void TVclStylesPreview::stil_zeigen(const QString &name) {
    // Clearing first means the old widgets are never left holding the style that the next
    // assignment frees.
    leeren();
    name_ = name;
    style_ = stil_erzeugen(name);
    if (!style_) {
        auto *hinweis = new QLabel(QStringLiteral("(Windowsoberfläche, keine Vorschau)"), this);
        hinweis->setAlignment(Qt::AlignCenter);
        inhalt_ = hinweis;
        layout()->addWidget(inhalt_);
        return;
    }
    // A miniature window: frame, caption bar, a button, a check box and an edit.
    auto *fenster = new QFrame(this);
    fenster->setObjectName(QStringLiteral("vorschaufenster"));
    fenster->setFrameShape(QFrame::Box);
    fenster->setAutoFillBackground(true);
    // The palette is taken from the named style on top of this widget's own, and the frame and its
    // children use it.
    const QPalette p = stil_palette(name, palette());
    fenster->setPalette(p);
    auto *l = new QVBoxLayout(fenster);
    l->setContentsMargins(1, 1, 1, 8);
    auto *titel = new QLabel(name, fenster);
    titel->setAutoFillBackground(true);
    // The caption bar borrows the selection colours, so the preview shows how the style marks
    // highlighted areas.
    QPalette tp = p;
    tp.setColor(QPalette::Window, p.color(QPalette::Highlight));
    tp.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
    titel->setPalette(tp);
    titel->setContentsMargins(6, 3, 6, 3);
    QFont f = titel->font();
    f.setBold(true);
    titel->setFont(f);
    l->addWidget(titel);
    auto *innen = new QVBoxLayout;
    innen->setContentsMargins(10, 6, 10, 0);
    auto *knopf = new QPushButton(QStringLiteral("Button"), fenster);
    auto *check = new QCheckBox(QStringLiteral("Checkbox"), fenster);
    check->setChecked(true);
    auto *eingabe = new QComboBox(fenster);
    eingabe->setEditable(true);
    eingabe->setEditText(QStringLiteral("Eingabe/Auswahl"));
    innen->addWidget(knopf, 0, Qt::AlignLeft);
    innen->addWidget(check);
    innen->addWidget(eingabe);
    l->addLayout(innen);
    l->addStretch(1);
    // A widget's style does not pass to its children: each part gets it.
    fenster->setStyle(style_.get());
    for (QWidget *w : fenster->findChildren<QWidget *>())
        w->setStyle(style_.get());
    inhalt_ = fenster;
    layout()->addWidget(inhalt_);
}

} // namespace kk::gui
