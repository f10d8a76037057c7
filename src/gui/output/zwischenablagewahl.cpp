/*
 * Asks which hits go to the clipboard. Three check boxes act as buttons: the first click stores
 * its choice code and accepts the modal dialog. anzeigen clears the boxes and the stored choice
 * before each exec, so a window closed without a click returns zw_keine.
 */
#include "gui/output/zwischenablagewahl.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "output/zwischenablage.h"

namespace kk::gui {
namespace out = kk::output;

Tzwischenablagewahl::Tzwischenablagewahl(QWidget *parent) : QDialog(parent), TFormHook(this) {
    setObjectName(QStringLiteral("zwischenablagewahl"));
    setWindowTitle(QString::fromUtf8(out::text_zwischenablagewahl_caption));
    setAccessibleName(QString::fromUtf8(out::text_zwischenablagewahl_caption));
    setModal(true);
    auto *l = new QVBoxLayout(this);
    l->setSpacing(10);
    l->setContentsMargins(24, 16, 24, 16);
    auto box = [this, l](const char *name, const char *text, int wahl) {
        auto *c = new QCheckBox(QString::fromUtf8(text), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setAccessibleName(QString::fromUtf8(text));
        l->addWidget(c);
        // clicked, unlike toggled, fires only for a user click, so the setChecked(false) calls in
        // anzeigen never close the window.
        connect(c, &QCheckBox::clicked, this, [this, wahl] {
            wahl_ = wahl;
            accept();
        });
        return c;
    };
    cbAktuelle = box("cbAktuelle", out::text_zw_aktuelle, out::zw_aktuelle);
    cbMarkierte = box("cbMarkierte", out::text_zw_markierte, out::zw_markierte);
    cbGezeigte = box("cbGezeigte", out::text_zw_gezeigte, out::zw_gezeigte);
    setMinimumWidth(340);
}

int Tzwischenablagewahl::anzeigen() {
    for (QCheckBox *c : {cbAktuelle, cbMarkierte, cbGezeigte})
        c->setChecked(false);
    // Reset on every showing, so a choice from an earlier showing is not returned when the window
    // is closed without a click.
    wahl_ = out::zw_keine;
    exec();
    return wahl_;
}

} // namespace kk::gui
