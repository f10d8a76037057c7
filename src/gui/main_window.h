// The main window: the index choice, the search box and its option groups, the toolbar and the result list with
// its row commands, the sort menu, the wait panel, the tray icon and the running indicator of the
// additional-information thread. It owns the objects the commands work on (the index database, the index list,
// the result list, the search and the thread), the start sequence that loads the chosen index once the window
// could paint, the guard that disables it while a modal window is open, and the orderly shutdown.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "formhook.h"
#include "index/index_list.h"
#include "player/player.h"
#include "qt_dialogs.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "search/zinf.h"
#include "ui/dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace kk::gui {

class ResultGridView;
class SortMenu;
class TStatusdlg;
class StartLogo;
class Texportliste;
class Tpicview;
class Tzinfviewer;
class WaitPanel;

class TMainform : public QMainWindow, public TFormHook {
    Q_OBJECT
public:
    TMainform(kk::app::StartupState &state, kk::ui::Dialogs &dialogs, QWidget *parent = nullptr);
    ~TMainform() override;

    // --- Hooks the program sets for windows built elsewhere; an entry whose hook is empty is not offered. ---
    std::function<void()> indexverwaltung_oeffnen; // the "Index" button opens index management
    std::function<void()> einfuehrung;             // the welcome window on the first start of a version
    std::function<void()> index_erstellen;         // the index creation window
    std::function<bool()> modales_fenster_offen;   // another modal window (progress, tag editor) is shown
    // Picks the program for "Datei mit anderem Programm öffnen"; by default a file dialog.
    std::function<std::optional<std::string>(const std::string &datei)> programm_waehlen;
    // Shows or hides the entries whose hooks are set (call after setting hooks): the "Index" button.
    void haken_anwenden();

    // --- What the window works on ---
    kk::app::StartupState &state() { return state_; }
    kk::app::Konfig &konfig() { return state_.konfig; }
    kk::db::TDbDynGrid &db() { return db_; }
    kk::indexing::Indexbestand &indexbestand() { return bestand_; }
    kk::search::TErgebnisliste &ergebnisliste() { return liste_; }
    kk::search::TSuche &suche() { return suche_; }
    kk::search::Ttimerthread_inf &zinfthread() { return *thread_; }
    kk::player::TPlayerstarter &playerstarter() { return *player_; }
    kk::search::TIndexanpassung &anpassung() { return anpassung_; }
    kk::ui::Dialogs &dialogs() { return dialogs_; }
    kk::ui::EventPump &pumpe() { return pumpe_; }
    kk::ui::StatusLog &statusdlg();
    Tzinfviewer &zinfviewer() { return *zinfviewer_; }
    Tpicview &picview() { return *picview_; }
    Texportliste &exportliste() { return *exportliste_; }

    // --- Controls (by their names) ---
    ResultGridView *main_ergebnisgrid_vis() { return grid_; }
    QComboBox *cbindexwahl() { return cbindexwahl_; }
    QCheckBox *cballeindexdateien() { return cballeindexdateien_; }
    QComboBox *Suchbegriffeingabe() { return suchbox_; }
    QLabel *count_label() { return count_label_; }
    QRadioButton *rbrunning() { return rbrunning_; }
    SortMenu *sortwahlmenue() { return sortmenu_; }
    WaitPanel *pnlbittewarten() { return wartepanel_; }
    StartLogo *startlogo() { return startlogo_; }
    QMenu *MainPopupMenu() { return popup_; }
    QSystemTrayIcon *TrayIconMain() { return tray_; }
    QPushButton *btnindex() { return btnindex_; }
    QToolButton *tb(int nr);

    bool FbStartExecuted() const { return start_executed_; }
    QTimer *starttimer() { return &starttimer_; }
    QTimer *Starttimer_einfuehrung() { return &einfuehrungtimer_; }
    QTimer *Mainformenabledtimer() { return &enabledtimer_; }

    // --- The start sequence, the first start, the modal guard ---
    void starttimerTimer();
    void Starttimer_einfuehrungTimer();
    void MainformenabledtimerTimer();
    void alte_indexdateien_uebernehmen();

    // --- Search ---
    // Enter in the search box: nothing with an empty box, otherwise stop the thread, search, start the thread.
    void sucheextstarten();
    void suche_wiederholen();
    // The search as the user sees it (font and row height, the index, the hit counter).
    void suche_starten();
    void suchverfahrenhandling();
    void indexliste_fuellen(bool letzteswaehlen);
    // Shows the index list as it is now (after a window changed it).
    void indexwahl_aktualisieren() { indexwahl_anzeigen(); }

    // --- Row commands ---
    bool keine_ergebnisse(); // the no-result test (shows the information when true)
    void datei_loeschen();
    void markierte_loeschen();
    void verzeichnis_oeffnen();
    void cover_anzeigen();
    void infobox_zeigen();
    void exportieren();
    void oeffnen_mit();
    void spieldauer_ausrechnen();
    void markieren();
    void alle_markieren();
    void alle_markierungen_aufheben();
    void sortieren(int art, bool aufsteigend);
    void sortmenue_oeffnen();
    void abspielen_zeile(std::int64_t zeile);
    void abspielen();
    void hinzufuegen();
    void player_add();
    void vorhoeren();
    void markierte_hinzufuegen();
    void gezeigte_hinzufuegen();
    void vorherige();
    void naechste();
    void spaltenbreite_aendern(bool schmaler);
    void index_button();
    void handbuch_oeffnen();
    void acttotrayExecute();
    void aus_tray_wiederherstellen();
    void programm_beenden_tray();

    // Stops the additional-information thread with the log line of the command number.
    void thread_stoppen(int nr);
    void SynSetupGrid();
    void spaltenbreiten_setzen();

signals:
    // The start sequence has run (tests wait for it).
    void startSequenceFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void controls_anlegen();
    QToolButton *toolbutton(int nr, const QString &hint, const QIcon &icon, QAction *action);
    QAction *aktion(const QString &text, void (TMainform::*befehl)(), const QString &name = {});
    void indexwahl_anzeigen();
    void suchauswahl_anzeigen();
    void quelle_setzen(char q);
    void verfahren_setzen(char v);
    void medien_setzen(char m);
    void gitter_leeren();
    void nach_suche_anzeigen();
    void zeile_in_sicht();
    void zeichen_getippt(const QString &zeichen);
    void grid_klick();
    void zeile_setzen(std::int64_t alt);
    void start_abschliessen();
    void shutdown();
    std::string pfad(std::int64_t zeile);
    bool bereitstellen(std::string &datei);
    void player_befehl(const std::function<void()> &befehl);
    std::int64_t aktuelle_zeile() const;

    kk::app::StartupState &state_;
    kk::ui::Dialogs &dialogs_;
    QtEventPump pumpe_;
    QtMainThread hauptthread_;
    kk::db::TDbDynGrid db_;
    kk::indexing::Indexbestand bestand_;
    kk::search::TIndexanpassung anpassung_;
    kk::search::TErgebnisliste liste_;
    kk::search::TSuche suche_;
    std::unique_ptr<kk::search::Ttimerthread_inf> thread_;
    std::unique_ptr<kk::player::TPlayerstarter> player_;

    ResultGridView *grid_ = nullptr;
    QComboBox *cbindexwahl_ = nullptr;
    QCheckBox *cballeindexdateien_ = nullptr;
    QComboBox *suchbox_ = nullptr;
    QPushButton *btnall_ = nullptr;
    QRadioButton *rbquelle_[5] = {};
    QRadioButton *rbverfahren_[4] = {};
    QRadioButton *rbmedien_[3] = {};
    QWidget *suchoptionen_ = nullptr;
    QToolBar *toolbar_ = nullptr;
    QToolButton *tb_[19] = {};
    QAction *tbaktion_[19] = {};
    QPushButton *btnindex_ = nullptr;
    QPushButton *btnsort_ = nullptr;
    QPushButton *btnPrev_ = nullptr;
    QPushButton *btnnext_ = nullptr;
    QPushButton *btnSize_ = nullptr;
    QLabel *count_label_ = nullptr;
    QRadioButton *rbrunning_ = nullptr;
    SortMenu *sortmenu_ = nullptr;
    WaitPanel *wartepanel_ = nullptr;
    StartLogo *startlogo_ = nullptr;
    QMenu *popup_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QMenu *traymenu_ = nullptr;
    TStatusdlg *statusdlg_ = nullptr;
    Tzinfviewer *zinfviewer_ = nullptr;
    Tpicview *picview_ = nullptr;
    Texportliste *exportliste_ = nullptr;
    QAction *act_abspielen_ = nullptr, *act_hinzufuegen_ = nullptr, *act_vorhoeren_ = nullptr, *act_infobox_ = nullptr,
            *act_markierte_hinzu_ = nullptr, *act_gezeigte_hinzu_ = nullptr, *act_cover_ = nullptr,
            *act_export_ = nullptr;

    QTimer starttimer_;
    QTimer einfuehrungtimer_;
    QTimer enabledtimer_;
    bool start_executed_ = false;
    bool shut_down_ = false;
    bool suche_laeuft_ = false;
    std::uint64_t suchzaehler_ = 0;
    std::string letzter_suchtext_;
};

} // namespace kk::gui
