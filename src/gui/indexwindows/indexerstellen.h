// The index creation window "Erstellen/Aktualisieren eines Index" with its two small dialogs, and the first-start
// offer to build an index.
//
// Entry points for the main window:
//  - `Tindexerstellen::anzeigen(autoverzvorschlagen, auswahlindexname)`: modal; the user names the index and adds
//    folders (each is scanned at once, the scanner window shows the walk); on "Index Erstellen / Aktualisieren"
//    the window closes and the index is built with the progress window. Before calling it the main window stops
//    its additional-information thread and closes the index. After a successful build the index list of the
//    `Indexbestand` is rebuilt with the new index selected in `cbindexwahl`, and `indexliste_geaendert` is called
//    so the main window can refill its drop-down.
//  - `erststart_index_anbieten(...)`: the first start of a new version (after the welcome window): takes over the
//    predecessor's index files, refreshes the index list and, when no index exists, offers to search the media.
//
// Wiring: the main window holds these for the whole run, created in this order (each needs the ones before):
//    gui::Tstatusframe statusframe(pump, mainwindow);
//    indexing::TIndexerstellung erstellung(bestand, statusframe.logik(), pump);
//    gui::Tindexerstellen indexerstellen(bestand, erstellung, statusframe, dialogs, mainwindow);
//    search::TIndexanpassung anpassung([&](auto &n) { return bestand.konfigdatei(n); }, Startpfad, dialogs);
//    gui::Tindexverwaltung indexverwaltung(bestand, anpassung, indexerstellen, dialogs, mainwindow);
//    gui::TStatusdlg statusdlg(mainwindow);
// The scanner window "Lese Verzeichnisse" belongs to the creation window (`scanfenster`).
#pragma once

#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>

#include "index/index_build.h"
#include "index/index_list.h"
#include "ui/dialogs.h"

namespace kk::gui {

class Tstatusframe;
class Tsubdirectory;

// "Einstellungen: Verzeichnis hinzufügen": which files to take from a folder.
class Tindexerstellenverzscaneinst : public QDialog {
    Q_OBJECT
public:
    explicit Tindexerstellenverzscaneinst(QWidget *parent = nullptr);
    QRadioButton *rbAlle, *rbAudio, *rbVideo;
    QPushButton *ok, *abbruch;
};

// "Metainformationen übergehen": the twelve words that a display name must not be made of. The values last as
// long as the program runs.
class Tindexerstelleneinst : public QDialog {
    Q_OBJECT
public:
    explicit Tindexerstelleneinst(QWidget *parent = nullptr);
    // The twelve words, each trimmed.
    std::vector<std::string> woerter() const;
    std::array<QLineEdit *, 12> E{};
    QPushButton *ok;
};

class Tindexerstellen : public QDialog {
    Q_OBJECT
public:
    Tindexerstellen(kk::indexing::Indexbestand &bestand, kk::indexing::TIndexerstellung &erstellung,
                    Tstatusframe &statusframe, kk::ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Opens the window modally and, when the user asked for it, builds the index. `autoverzvorschlagen`: offer
    // after 250 ms to reuse the stored folders of `auswahlindexname`. True when an index was built.
    bool anzeigen(bool autoverzvorschlagen, const std::string &auswahlindexname,
                  std::vector<std::string> ordner_vorschlaege = {});

    // Called after a successful build once the index list was rebuilt.
    std::function<void()> indexliste_geaendert;
    // F1: open the manual.
    std::function<void()> hilfe;

    QComboBox *indexname;
    QPushButton *loeschen;
    QListWidget *lb_verzgewaehlt;
    QPushButton *btnVerzWaehlen;
    QCheckBox *c_mitunterverz;
    QPushButton *btnzuruecksetzen;
    QLabel *Dateicountlabel;
    QCheckBox *cbschnellaktualisierung;
    QPushButton *btneinschraenkungen;
    QPushButton *erstellen;
    QTimer verzautomtimer;
    // Typing in the name field asks about an existing index only once the typing has paused.
    QTimer namenstimer;
    Tindexerstellenverzscaneinst *verzscaneinst;
    Tindexerstelleneinst *einst;
    Tsubdirectory *scanfenster;

    // The handlers (public for the tests).
    void btnVerzWaehlenClick();
    void indexnameChange();
    void btnzuruecksetzenClick();
    void loeschenClick();
    void erstellenClick();

protected:
    bool eventFilter(QObject *objekt, QEvent *ereignis) override;

private:
    void aktualisieren();
    // Folders proposed when the window opens (the first start): each added once, with subfolders, all media.
    std::vector<std::string> vorschlaege_;
    void vorschlaege_hinzufuegen();
    bool frage_offen_ = false;
    void indexnamen_fuellen();
    void name_setzen(const std::string &name);
    std::string name_getrimmt() const;

    kk::indexing::Indexbestand &bestand_;
    kk::indexing::TIndexerstellung &erstellung_;
    Tstatusframe &statusframe_;
    kk::ui::Dialogs &dialogs_;
};

// The first start of a new version: migration of the predecessor's index files, index list refreshed (without
// selecting the remembered index; `indexliste_geaendert` lets the main window refill its drop-down), and when
// there is no index the question whether to search the media now; Yes opens the creation window. True when the
// creation window was opened.
bool erststart_index_anbieten(const std::string &datenpfad, kk::indexing::Indexbestand &bestand,
                              Tindexerstellen &fenster, kk::ui::Dialogs &dialogs,
                              const std::function<void()> &indexliste_geaendert = {},
                              std::vector<std::string> vorschlaege = {});

} // namespace kk::gui
