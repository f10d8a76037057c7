// The upper part of the main window: the index choice with "alle Index-Dateien" and the "Index" button, the search
// box with "Alle", and the three option groups (source, method, media). It keeps the settings' search choices and
// the box's list in step and says what the user asked for; the main window runs the searches.
#pragma once

#include <QWidget>

#include <string>

#include "session/session.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class SearchBar : public QWidget {
    Q_OBJECT
public:
    SearchBar(kk::session::Session &session, QWidget *parent);

    QComboBox *cbindexwahl() { return cbindexwahl_; }
    QCheckBox *cballeindexdateien() { return cballeindexdateien_; }
    QComboBox *suchbox() { return suchbox_; }
    QPushButton *btnindex() { return btnindex_; }
    // The option groups (the sort menu opens below them).
    QWidget *optionen() { return optionen_; }

    std::string text() const;
    void set_text(const std::string &text);
    bool editierbar() const;
    // Shows the choices as the settings hold them.
    void auswahl_anzeigen();
    // The box after a change of source: its list refilled, its text kept or dropped.
    void suchverfahrenhandling();
    // The index drop-down as the index list holds it.
    void indexwahl_anzeigen();
    // The history changed after a search: the box's list refilled, its text kept.
    void historie_anzeigen();
    // A letter typed in the result list goes on in the box.
    void zeichen_anhaengen(const QString &zeichen);
    // Source and method as the user would click them (the album explorer's "show this album").
    void suchart_setzen(char quelle, char methode);

signals:
    // Enter in the box, a click on an option, "Alle", or a criterion picked in the "weitere" list.
    void suchen();
    void indexGewaehlt(int nr);
    void alleIndexdateien(bool an);
    void indexKnopf();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void quelle_setzen(char q);

    kk::session::Session &s_;
    QComboBox *cbindexwahl_;
    QCheckBox *cballeindexdateien_;
    QPushButton *btnindex_;
    QComboBox *suchbox_;
    QPushButton *btnall_;
    QWidget *optionen_;
    QRadioButton *rbquelle_[5] = {};
    QRadioButton *rbverfahren_[4] = {};
    QRadioButton *rbmedien_[3] = {};
};

} // namespace kk::gui
