// The question which hits go to the clipboard ("Datei(en) in die Zwischenablage kopieren"): three check boxes used
// as buttons; clicking one closes the window with that choice.
#pragma once

#include <QDialog>

#include "gui/app/formhook.h"

class QCheckBox;

namespace kk::gui {

class Tzwischenablagewahl : public QDialog, public TFormHook {
    Q_OBJECT
public:
    explicit Tzwischenablagewahl(QWidget *parent = nullptr);

    // Shows the window modally with all boxes cleared: 1 the current file, 2 the marked files, 3 the shown files,
    // -1 closed without a choice.
    int anzeigen();

    QCheckBox *cbAktuelle, *cbMarkierte, *cbGezeigte;

private:
    int wahl_ = -1;
};

} // namespace kk::gui
