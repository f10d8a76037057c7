/*
 * Builds the rows of controls that the playlist windows share. Each function returns new widgets
 * and a layout without a parent. The caller adds that layout to its own, which then owns it and
 * gives the label a parent.
 */
#include "gui/playlists/listendatei.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kk::gui {

QLabel *beschriftung(const QString &text, QWidget *fuer) {
    // Created without a parent; the layout it is added to gives it one.
    auto *l = new QLabel(text);
    l->setBuddy(fuer);
    return l;
}

QPushButton *knopf(const QString &text, QAnyStringView objekt, QWidget *parent) {
    auto *b = benannt(new QPushButton(text, parent), objekt, text);
    // Auto-default is off, so Enter goes to the window's default button instead.
    b->setAutoDefault(false);
    return b;
}

Dateizeile dateizeile(QWidget *fenster, QAnyStringView knopfobjekt) {
    Dateizeile d;
    d.feld = benannt(new QLineEdit(fenster), "Dateiname", QStringLiteral("Dateiname"));
    // Read-only, so the file name cannot be typed in and changes only through the program.
    d.feld->setReadOnly(true);
    d.feld->setMinimumWidth(360);
    // Only the button's object name varies between rows; every row's field is named "Dateiname".
    d.waehlen = knopf(QStringLiteral("wählen"), knopfobjekt, fenster);
    d.zeile = new QHBoxLayout;
    d.zeile->addWidget(beschriftung(QStringLiteral("Dateiname:"), d.feld));
    d.zeile->addWidget(d.feld, 1);
    d.zeile->addWidget(d.waehlen);
    return d;
}

Pfadersetzen pfadersetzen(const QString &praefix, QWidget *parent) {
    Pfadersetzen p;
    p.an = benannt(new QCheckBox(QStringLiteral("Pfad ersetzen"), parent), praefix + QStringLiteral("Replace"),
                   QStringLiteral("Pfad ersetzen"));
    p.von =
        benannt(new QLineEdit(parent), praefix + QStringLiteral("replacefrom"), QStringLiteral("Pfad ersetzen von"));
    p.nach =
        benannt(new QLineEdit(parent), praefix + QStringLiteral("replaceto"), QStringLiteral("Pfad ersetzen nach"));
    p.zeile = new QHBoxLayout;
    p.zeile->addWidget(p.an);
    p.zeile->addWidget(beschriftung(QStringLiteral("Von:"), p.von));
    p.zeile->addWidget(p.von, 1);
    p.zeile->addWidget(beschriftung(QStringLiteral("Nach:"), p.nach));
    p.zeile->addWidget(p.nach, 1);
    return p;
}

} // namespace kk::gui
