// The result list with the buttons beside it ("Sortieren", "vorh.", "nächst.", "Playliste", the column-width button),
// the running indicator of the additional-information thread and the hit counter. It lays out the list's columns from
// the settings and keeps the current row in sight.
#pragma once

#include <QWidget>

#include <cstdint>

#include "session/session.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class ResultGridView;

class ResultPanel final : public QWidget {
    Q_OBJECT
public:
    ResultPanel(kk::session::Session &session, QWidget *parent);

    ResultGridView *grid() { return grid_; }
    QLabel *count_label() { return count_label_; }
    QRadioButton *rbrunning() { return rbrunning_; }

    // After a search: the view told once, the cursor on the first hit.
    void nach_suche_anzeigen();
    // A current row scrolled out of sight moves to the first visible row (before a toolbar command acts).
    void zeile_in_sicht();
    // The column widths from "AlsEigeneSpalte" and "Spaltenposition".
    void spalten_setzen();
    // The column-width button: the information column 10 pixels narrower or wider.
    void spaltenbreite_aendern(bool schmaler);

signals:
    void sortieren();
    void vorherige();
    void naechste();
    void playliste();
    void alben();
    void konfig();
    void info();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    kk::session::Session &s_;
    ResultGridView *grid_;
    QPushButton *btnSize_;
    QLabel *count_label_;
    QRadioButton *rbrunning_;
};

} // namespace kk::gui
