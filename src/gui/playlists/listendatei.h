// The controls the playlist windows (export, import, marking) build alike: named controls, the row of the list file
// with "wählen" and the path rewriting "Pfad ersetzen". Only their sources include this.
#pragma once

#include <QAnyStringView>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kk::gui {

// Object name for tests and the screen reader's name of a control.
template <typename W> W *benannt(W *w, QAnyStringView objekt, const QString &name) {
    w->setObjectName(objekt);
    w->setAccessibleName(name);
    return w;
}

// A label whose mnemonic moves the focus to `fuer`.
QLabel *beschriftung(const QString &text, QWidget *fuer);

// A button that Enter does not press, named by its caption.
QPushButton *knopf(const QString &text, QAnyStringView objekt, QWidget *parent);

// The row "Dateiname:": the file, read-only, and the button "wählen" (object name `knopfobjekt`).
struct Dateizeile {
    QHBoxLayout *zeile;
    QLineEdit *feld;
    QPushButton *waehlen;
};
Dateizeile dateizeile(QWidget *fenster, QAnyStringView knopfobjekt);

// "Pfad ersetzen" with its fields "Von:" and "Nach:"; `praefix` begins the object names ("cb_" gives cb_Replace,
// cb_replacefrom, cb_replaceto).
struct Pfadersetzen {
    QHBoxLayout *zeile;
    QCheckBox *an;
    QLineEdit *von;
    QLineEdit *nach;
};
Pfadersetzen pfadersetzen(const QString &praefix, QWidget *parent);

} // namespace kk::gui
