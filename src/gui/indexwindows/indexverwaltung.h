// The index management window "Indexverwaltung": the indexes of the index folder with "Neu erstellen",
// "Aktualisieren", "Löschen", "Sichern (Backup)" and the runtime path adaptation of the selected index (none, a
// new drive or share, the medium the program runs from, a web server), plus the small window "Einstellungen" for
// the web server's settings.
//
// Entry point for the main window: `Tindexverwaltung::anzeigen()`. Before calling it the main window stops its
// additional-information thread, clears the result lists and closes the index; afterwards it rebuilds its index
// list. While the window is open, paths read from an index are used as stored. "Neu erstellen" and
// "Aktualisieren" close the window and open the creation window (the latter offering the index's folders).
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "index/index_list.h"
#include "search/indexanpassung.h"
#include "ui/dialogs.h"

namespace kk::gui {

class Tindexerstellen;

// "Einstellungen": the web server's root folder and the address that corresponds to it.
class Tindexverwaltungeinst : public QDialog {
    Q_OBJECT
public:
    Tindexverwaltungeinst(kk::ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows `einst` for editing; true with the accepted values in `einst`.
    bool anzeigen(kk::search::Rwebeinst &einst);

    QLineEdit *webroot, *internetadresse;
    QPushButton *waehlen, *ok, *abbruch;

    void okClick();

private:
    kk::ui::Dialogs &dialogs_;
};

class Tindexverwaltung : public QDialog {
    Q_OBJECT
public:
    enum class Ergebnis { Keins, Neu, Aktualisieren };

    Tindexverwaltung(kk::indexing::Indexbestand &bestand, kk::search::TIndexanpassung &anpassung,
                     Tindexerstellen &indexerstellen, kk::ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Opens the window modally; afterwards opens the creation window when the user asked for it.
    Ergebnis anzeigen();
    // F1: open the manual.
    std::function<void()> hilfe;

    QListWidget *indexnamen;
    QPushButton *neu, *aktualisieren, *loeschen, *sichern, *schliessen;
    QGroupBox *anpassungspanel;
    QRadioButton *rbKeine, *rbLaufwerk, *rbPortabel, *rbWeb;
    QLineEdit *neueslaufwerk;
    QPushButton *laufwerkwaehlen, *webeinstellungen, *speichern;
    Tindexverwaltungeinst *einst;

    // The handlers (public for the tests).
    void neuClick();
    void aktualisierenClick();
    void loeschenClick();
    void sichernClick();
    void speichernClick();
    void webeinstellungenClick();

private:
    void oeffnen();
    void liste_fuellen();
    void einstellungen_zeigen();
    void panel_zuruecksetzen();
    std::string gewaehlter_name() const;

    kk::indexing::Indexbestand &bestand_;
    kk::search::TIndexanpassung &anpassung_;
    Tindexerstellen &indexerstellen_;
    kk::ui::Dialogs &dialogs_;
    Ergebnis ergebnis_ = Ergebnis::Keins;
};

} // namespace kk::gui
