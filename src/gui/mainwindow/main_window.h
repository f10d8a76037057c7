// The main window: the search bar, the toolbar of row actions, the result list with its buttons, the sort menu, the
// wait panel and the tray icon. It shows the session's result list (it is the session's display), runs the start
// sequence that loads the chosen index once the window could paint, blocks its input while a window of the registry
// that blocks is open, and saves its state on the way out. The commands themselves live in the row actions and
// core; other windows come from the window registry.
#pragma once

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

#include "app/startup.h"
#include "gui/app/formhook.h"
#include "session/session.h"
#include "ui/display.h"

class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QComboBox;
class QCheckBox;

namespace kk::gui {

class ResultGridView;
class ResultPanel;
class ResultToolbar;
class RowActions;
class SearchBar;
class SortMenu;
class TAlbenExplorer;
class Tuserplayliste;
class StartLogo;
class WaitPanel;
class WindowRegistry;

class TMainform : public QMainWindow, public TFormHook, public kk::ui::Display {
    Q_OBJECT
public:
    TMainform(kk::app::StartupState &state, kk::session::Session &session, WindowRegistry &fenster,
              RowActions &aktionen, QWidget *parent = nullptr);
    ~TMainform() override;

    // The welcome window on the first start of a version (until that window exists).
    std::function<void()> einfuehrung;
    // Whether the desktop has a notification area for the tray icon.
    std::function<bool()> traybereich_vorhanden = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    kk::session::Session &session() { return s_; }
    kk::app::Konfig &konfig() { return s_.konfig(); }

    // --- Controls (by their names) ---
    ResultGridView *main_ergebnisgrid_vis() { return grid_; }
    SearchBar *suchleiste() { return suchleiste_; }
    QComboBox *cbindexwahl();
    QCheckBox *cballeindexdateien();
    QComboBox *Suchbegriffeingabe();
    QPushButton *btnindex();
    QLabel *count_label();
    QRadioButton *rbrunning();
    SortMenu *sortwahlmenue() { return sortmenu_; }
    WaitPanel *pnlbittewarten() { return wartepanel_; }
    StartLogo *startlogo() { return startlogo_; }
    QMenu *MainPopupMenu() { return popup_; }
    QSystemTrayIcon *TrayIconMain() { return tray_; }
    QToolButton *tb(int nr);

    bool FbStartExecuted() const { return start_executed_; }
    // A blocking window is open: the window takes no input and background work pauses.
    bool gesperrt() const;

    // --- The start sequence and the first start ---
    void starttimerTimer();
    void Starttimer_einfuehrungTimer();
    void willkommen_zeigen();
    void MainformenabledtimerTimer();

    // --- Search ---
    // Enter in the search box: nothing with an empty box, otherwise stop the thread, search, start the thread.
    void sucheextstarten();
    void suche_wiederholen();
    // The search as the user sees it (font and row height, the index, the hit counter).
    void suche_starten();
    void indexliste_fuellen(bool letzteswaehlen);
    // Shows the index list as it is now (after a window changed it).
    void indexwahl_aktualisieren();
    // Opens the index creation window (the first start, a search without index).
    void index_erstellen();
    // Shows the files of an album: the search box gets the name in double quotes, source "Album", method
    // "genau", and the search runs (the album explorer and the album flow).
    void albumwaehlen(const std::string &albenname);

    // --- Commands that belong to the window ---
    void sortieren(int art, bool aufsteigend);
    void sortmenue_oeffnen();
    void index_button();
    void handbuch_oeffnen();
    void acttotrayExecute();
    void aus_tray_wiederherstellen();
    void programm_beenden_tray();
    void SynSetupGrid();
    // "Konfig": the settings window, with the thread stopped and the lists emptied while it is open.
    void konfig_oeffnen();
    // "Info", Ctrl+I and the tray's "Programminformationen".
    void info_oeffnen();
    // Ctrl+M.
    void speicherinfo_oeffnen();
    // "Suchhistory löschen" of the settings window.
    void suchhistorie_loeschen();
    // After the default settings were restored: the program ends and its shutdown writes nothing, so the new
    // settings file is not overwritten with the old record.
    void ohne_speichern_beenden();
    bool speichern_beim_beenden() const { return !nichts_speichern_; }

    // --- The display of the session ---
    void busy(bool on) override;
    void busy_step() override;
    std::int64_t current_row() const override;
    void select_row(std::int64_t row) override;
    void repaint_list() override;
    void fit_columns() override { SynSetupGrid(); }
    void repeat_search() override { suche_wiederholen(); }
    void running(bool on) override;
    bool blocked() const override { return gesperrt(); }
    void settings_changed() override;

signals:
    // The start sequence has run (tests wait for it).
    void startSequenceFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void controls_anlegen();
    void tastatur_anlegen();
    void index_schliessen(kk::session::Anlass anlass);
    void grid_klick();
    void start_abschliessen();
    // An index opened from its search cache is loaded on a thread meanwhile; its cells are taken over when done.
    void nachladen_beginnen();
    // The default playlist, its row and its window as the last run left them.
    void playliste_starten();
    // The playlist window when it has been made.
    Tuserplayliste *playliste() const;
    // The album explorer when it has been made; its window as the last run left it.
    TAlbenExplorer *albenexplorer() const;
    void albenexplorer_starten();
    void shutdown();

    kk::app::StartupState &state_;
    kk::session::Session &s_;
    WindowRegistry &fenster_;
    RowActions &aktionen_;

    SearchBar *suchleiste_ = nullptr;
    ResultGridView *grid_ = nullptr;
    ResultToolbar *toolbar_ = nullptr;
    ResultPanel *liste_ = nullptr;
    SortMenu *sortmenu_ = nullptr;
    WaitPanel *wartepanel_ = nullptr;
    StartLogo *startlogo_ = nullptr;
    QMenu *popup_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;

    QTimer starttimer_;
    QTimer nachladetimer_;
    QTimer einfuehrungtimer_;
    QTimer enabledtimer_;
    bool start_executed_ = false;
    bool shut_down_ = false;
    bool nichts_speichern_ = false;
    bool suche_laeuft_ = false;
    std::string letzter_suchtext_;
};

} // namespace kk::gui
