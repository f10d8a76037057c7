/*
 * The program's main window: it builds the search bar, result toolbar, result panel, sort menu,
 * wait panel, start logo, tray icon and application-wide shortcuts, and wires their signals to the
 * shared RowActions, the session and the window registry. It also serves as the session's display,
 * which reaches the wait panel, the grid and the running indicator through busy, select_row,
 * running and repaint_list. Start runs in stages: the constructor starts a 100 ms timer, and its
 * first tick binds the grid model, shows the window or sends it to the tray, fills the index list,
 * runs the first search and starts background loading. 500 ms later start_abschliessen opens the
 * docked windows and loads the playlist. Shutdown runs once, from closeEvent or the destructor,
 * and saves the playlist, settings and placement unless nichts_speichern_ is set.
 */
#include "gui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/debug_log.h"
#include "app/settings.h"
#include "gui/albums/albenexplorer.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/row_actions.h"
#include "gui/app/window_registry.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/indexverwaltung.h"
#include "gui/info/infoform.h"
#include "gui/info/kleine_fenster.h"
#include "gui/mainwindow/result_grid_view.h"
#include "gui/mainwindow/result_panel.h"
#include "gui/mainwindow/result_toolbar.h"
#include "gui/mainwindow/search_bar.h"
#include "gui/mainwindow/sort_menu.h"
#include "gui/mainwindow/status_line.h"
#include "gui/mainwindow/wait_panel.h"
#include "gui/playlists/userplayliste.h"
#include "gui/settings/konfig.h"
#include "gui/viewers/zinfviewer.h"
#include "index/ordnervorschlag.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in this file-scope helper
// that the constructor calls.
static void kk_gui_ressourcen_laden() {
    Q_INIT_RESOURCE(resources);
}

namespace kk::gui {

namespace pf = kk::platform;
using kk::session::Anlass;

// Only the layout, wiring and timers are set up here; the work of the start is left to the first
// tick of starttimer_, which fires once the event loop is running.
TMainform::TMainform(kk::app::StartupState &state, kk::session::Session &session, WindowRegistry &fenster,
                     RowActions &aktionen, QWidget *parent)
    : QMainWindow(parent), TFormHook(this), state_(state), s_(session), fenster_(fenster), aktionen_(aktionen) {
    kk_gui_ressourcen_laden();
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(qs(state.caption));
    setWindowIcon(QIcon(QStringLiteral(":/klangkiste.svg")));
    setMinimumSize(kk::app::hauptfenster_min_breite, kk::app::hauptfenster_min_hoehe);
    // Placement: once with the defaults, then the scaling switch, then again under the final scaling mode.
    const std::string ini = kk::app::konfigdatei(state.Datenpfad);
    fenster_laden(ini, *this, 580, false, 400);
    TFormHook::SetFormScaleable(state.konfig.dpiscaling);
    fenster_laden(ini, *this, 580, false, 400);

    // The controls must exist before attach_display, because the display methods the session calls
    // use wartepanel_, grid_ and liste_.
    controls_anlegen();
    s_.attach_display(*this);
    // The session applied the settings before it had a display: the list's font follows them from here on.
    settings_changed();
    // The window is never smaller than its controls need; a first start opens at a size where all of them fit.
    const QSize noetig =
        minimumSizeHint().expandedTo(QSize(kk::app::hauptfenster_min_breite, kk::app::hauptfenster_min_hoehe));
    // Example: if the controls need 700x500 and the configured minimum is smaller, noetig is
    // 700x500. A restored size of 640x480 then grows to 700x500, while a larger restored size is
    // kept.
    setMinimumSize(noetig);
    resize(size().expandedTo(noetig));

    // All three timers tick every 100 ms, but only starttimer_ starts here. The enabled and
    // introduction timers start in start_abschliessen.
    starttimer_.setInterval(100);
    connect(&starttimer_, &QTimer::timeout, this, &TMainform::starttimerTimer);
    einfuehrungtimer_.setInterval(100);
    connect(&einfuehrungtimer_, &QTimer::timeout, this, &TMainform::Starttimer_einfuehrungTimer);
    enabledtimer_.setInterval(100);
    connect(&enabledtimer_, &QTimer::timeout, this, &TMainform::MainformenabledtimerTimer);
    if (!state_.sichtbarer_start)
        hide();
    // The flag also tells shutdown whether the controls were ever filled. If the window closes
    // before the first tick, the index choice and the all-index switch are not written back.
    start_executed_ = false;
    starttimer_.start();
}

// When closeEvent has already run shutdown, the call does nothing. Unbinding again means the model
// no longer refers to the session's grid.
TMainform::~TMainform() {
    shutdown();
    s_.detach_display();
    grid_->grid_model()->bind(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Controls

QComboBox *TMainform::cbindexwahl() {
    return suchleiste_->cbindexwahl();
}
QCheckBox *TMainform::cballeindexdateien() {
    return suchleiste_->cballeindexdateien();
}
QComboBox *TMainform::Suchbegriffeingabe() {
    return suchleiste_->suchbox();
}
QPushButton *TMainform::btnindex() {
    return suchleiste_->btnindex();
}

QLabel *TMainform::count_label() {
    return liste_->count_label();
}
QRadioButton *TMainform::rbrunning() {
    return liste_->rbrunning();
}
QToolButton *TMainform::tb(int nr) {
    return toolbar_->tb(nr);
}

// Top to bottom: the search bar, then the toolbar directly above the result panel with no spacing.
// The sort menu, wait panel and start logo are children of the central widget but are not placed
// in any layout, so they position themselves over it.
void TMainform::controls_anlegen() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    setCentralWidget(central);
    auto *haupt = new QVBoxLayout(central);
    haupt->setContentsMargins(6, 6, 6, 6);
    haupt->setSpacing(4);
    suchleiste_ = new SearchBar(s_, central);
    haupt->addWidget(suchleiste_);
    toolbar_ = new ResultToolbar(aktionen_, central);

    liste_ = new ResultPanel(s_, central);
    grid_ = liste_->grid();
    auto *listenbereich = new QVBoxLayout;
    listenbereich->setSpacing(0);
    listenbereich->addWidget(toolbar_);
    // Stretch 1 gives all spare height to the result panel.
    listenbereich->addWidget(liste_, 1);
    haupt->addLayout(listenbereich, 1);

    sortmenu_ = new SortMenu(central);
    wartepanel_ = new WaitPanel(central);
    startlogo_ = new StartLogo(central);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("MainPopupMenu"));
    // The popup holds the same QAction objects as RowActions, so their enabled state and triggers
    // are shared with every other place these actions appear.
    popup_->addActions(aktionen_.menu());

    // Tray icon and its menu.
    tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/klangkiste.svg")), this);
    tray_->setObjectName(QStringLiteral("TrayIconMain"));
    tray_->setToolTip(QStringLiteral("Klangkiste"));
    auto *traymenu = new QMenu(this);
    connect(traymenu->addAction(QStringLiteral("öffnen / wiederherstellen")), &QAction::triggered, this,
            &TMainform::aus_tray_wiederherstellen);
    connect(traymenu->addAction(QStringLiteral("Programminformationen")), &QAction::triggered, this, [this] {
        // From the tray, the info window opens only while gesperrt() is false.
        if (!gesperrt())
            info_oeffnen();
    });
    connect(traymenu->addAction(QStringLiteral("Programm beenden")), &QAction::triggered, this,
            &TMainform::programm_beenden_tray);
    tray_->setContextMenu(traymenu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A single or double click on the icon restores the window; the context click shows the
        // menu set above.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            aus_tray_wiederherstellen();
    });
    tastatur_anlegen();

    // The status line is handed to setStatusBar, which parents it to the window.
    setStatusBar(new StatusLine(s_, *grid_, this));

    // Wiring.
    connect(&aktionen_, &RowActions::vorBefehl, liste_, &ResultPanel::zeile_in_sicht);
    connect(grid_, &ResultGridView::klick, this, &TMainform::grid_klick);
    // A reset of the list's shape forgets the column widths.
    connect(grid_->grid_model(), &QAbstractItemModel::modelReset, this, &TMainform::SynSetupGrid);
    connect(grid_, &ResultGridView::enterGedrueckt, this,
            [this] { (konfig().DOPPELKLICKMP3STARTEN ? aktionen_.abspielen : aktionen_.hinzufuegen)->trigger(); });
    connect(grid_, &ResultGridView::hinzufuegenGedrueckt, aktionen_.hinzufuegen, &QAction::trigger);
    connect(grid_, &ResultGridView::playerAddGedrueckt, aktionen_.player_add, &QAction::trigger);
    connect(grid_, &ResultGridView::vorhoerenGedrueckt, aktionen_.vorhoeren, &QAction::trigger);
    connect(grid_, &ResultGridView::loeschenGedrueckt, aktionen_.loeschen, &QAction::trigger);
    // Ctrl+C in the result list copies its files; the search box keeps its own, the playlist has its own.
    connect(grid_, &ResultGridView::kopierenGedrueckt, aktionen_.zwischenablage, &QAction::trigger);
    // Characters typed while the list has focus go into the search box, so a new search can be
    // typed without first clicking the box.
    connect(grid_, &ResultGridView::zeichenGetippt, suchleiste_, &SearchBar::zeichen_anhaengen);
    connect(grid_, &ResultGridView::kontextmenu, this, [this](const QPoint &p) { popup_->popup(p); });

    connect(liste_, &ResultPanel::sortieren, this, &TMainform::sortmenue_oeffnen);
    // Focus returns to the grid so that the keys which follow keep acting on the list.
    connect(liste_, &ResultPanel::vorherige, this, [this] {
        aktionen_.vorherige();
        grid_->setFocus();
    });
    connect(liste_, &ResultPanel::naechste, this, [this] {
        aktionen_.naechste();
        grid_->setFocus();
    });
    connect(toolbar_, &ResultToolbar::zeigerAufKnopf, liste_, &ResultPanel::zeile_in_sicht);
    connect(liste_, &ResultPanel::playliste, this, [this] {
        if (fenster_.has<Tuserplayliste>())
            fenster_.get<Tuserplayliste>().umschalten();
    });
    connect(liste_, &ResultPanel::alben, this, [this] {
        kk::app::Debug_Log("B_alben_Mouseup");
        if (fenster_.has<TAlbenExplorer>())
            fenster_.get<TAlbenExplorer>().anzeigen(true);
    });
    connect(liste_, &ResultPanel::konfig, this, &TMainform::konfig_oeffnen);
    connect(liste_, &ResultPanel::info, this, [this] {
        kk::app::Debug_Log("B_info_Mouseup");
        info_oeffnen();
    });
    connect(sortmenu_, &SortMenu::sortieren, this, &TMainform::sortieren);
    // Shuffling goes through the same sortieren path, with art 0 and the mischen flag passed as
    // true.
    connect(sortmenu_, &SortMenu::mischen, this, [this] { sortieren(0, true); });
    // Changing the direction only stores the setting; nothing is re-sorted here.
    connect(sortmenu_, &SortMenu::richtungGeaendert, this, [this](bool auf) { konfig().sortaufsteigend = auf; });

    connect(suchleiste_, &SearchBar::suchen, this, &TMainform::sucheextstarten);
    connect(suchleiste_, &SearchBar::indexKnopf, this, &TMainform::index_button);
    connect(suchleiste_, &SearchBar::alleIndexdateien, this, [this](bool an) {
        // The open index is closed before the switch is stored, then the search runs again with
        // the box's text. An empty box makes sucheextstarten return, which leaves the list empty.
        index_schliessen(Anlass::AlleIndexdateien);
        konfig().SUCHEINALLENLISTEN = an;
        sucheextstarten();
    });
    connect(suchleiste_, &SearchBar::indexGewaehlt, this, [this](int i) {
        // The choice is recorded in the index stock first; then the list and the open index are
        // cleared. No search is started here.
        s_.indexbestand().cbindexwahl.select(i);
        index_schliessen(Anlass::Indexwahl);
    });
    // Without a registered index management window the button is hidden, as index_button would
    // open nothing.
    btnindex()->setVisible(fenster_.has<Tindexverwaltung>());
}

void TMainform::tastatur_anlegen() {
    // Qt::ApplicationShortcut makes each key work while any window of the program is active, not
    // just this one. The shortcuts are parented to the main window and live as long as it does.
    auto kurz = [this](const QKeySequence &k, std::function<void()> f) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    kurz(QKeySequence(Qt::Key_F1), [this] { handbuch_oeffnen(); });
    // F11 opens the context menu of whichever of the three windows is active. For the main window
    // the menu appears at its top-left corner.
    kurz(QKeySequence(Qt::Key_F11), [this] {
        if (isActiveWindow())
            popup_->popup(mapToGlobal(QPoint(0, 0)));
        else if (Tuserplayliste *p = playliste(); p && p->isActiveWindow())
            p->popup_zeigen();
        else if (TAlbenExplorer *a = albenexplorer(); a && a->isActiveWindow())
            a->popup_zeigen();
    });

    kurz(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { aktionen_.schnellkopie->trigger(); });
    kurz(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { acttotrayExecute(); });
    kurz(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { info_oeffnen(); });
    kurz(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { speicherinfo_oeffnen(); });
    // Ctrl+D is claimed with an empty action, so the combination does nothing anywhere in the
    // program.
    kurz(QKeySequence(Qt::CTRL | Qt::Key_D), [] {});
}

void TMainform::indexwahl_aktualisieren() {
    suchleiste_->indexwahl_anzeigen();
}

void TMainform::indexliste_fuellen(bool letzteswaehlen) {
    s_.indexbestand().indexliste_fuellen(letzteswaehlen);
    // The session rebuilds its list first, and the search bar's combo box then shows that list.
    suchleiste_->indexwahl_anzeigen();
}

// ---------------------------------------------------------------------------------------------------------------
// Start sequence, first start, modal guard

void TMainform::starttimerTimer() {
    // The flag makes the start sequence run only once, even if another tick arrives.
    if (start_executed_)
        return;
    start_executed_ = true;
    starttimer_.stop();
    update();

    // Bind the grid to its view: automatic repaint from now on.
    grid_->grid_model()->bind(&s_.ergebnisliste().grid());
    s_.ergebnisliste().grid().setdrawgridautorepaint(true);

    // A start that is not meant to be visible goes to the tray, or is minimised when there is no
    // notification area.
    if (state_.sichtbarer_start) {
        if (isMinimized())
            showNormal();
        else
            show();
        activateWindow();
    } else {
        acttotrayExecute();
    }
    startlogo_->zentrieren();
    startlogo_->meldung(QStringLiteral("Einlesen der Indexdatei(en)"));
    startlogo_->show();
    startlogo_->raise();
    // repaint paints at once, so the logo's message is visible before the index loading that
    // follows blocks the event loop. A hidden window is not painted.
    if (isVisible())
        repaint();

    indexliste_fuellen(true);
    suchleiste_->suchverfahrenhandling();
    // With noindex set, the first search, the search preparation and the background loading are
    // all skipped.
    if (!state_.noindex) {
        suche_starten();
        suchleiste_->suchverfahrenhandling();
        // The search texts of the chosen source are prepared now, while the logo is shown, not at the first search.
        s_.suche().vorbereiten(kk::search::sucheinstellungen(konfig()));
        nachladen_beginnen();
    }
    wartepanel_->hide();
    startlogo_->meldung(QStringLiteral("Start wird abgeschlossen"));
    if (isVisible())
        repaint();
    // The rest of the start runs 500 ms later from the event loop, while the logo shows the
    // closing message.
    QTimer::singleShot(500, this, &TMainform::start_abschliessen);
}

void TMainform::nachladen_beginnen() {
    // If the session starts no background loading, no polling timer is set up.
    if (!s_.nachladen_starten())
        return;
    nachladetimer_.setInterval(50);
    // Old connections are removed first, so a second call does not add another slot that would
    // take the results over twice.
    disconnect(&nachladetimer_, nullptr, this, nullptr);
    // Every 50 ms the slot checks whether loading has finished. The results are taken over in the
    // GUI thread, and only once, because the timer stops before the takeover.
    connect(&nachladetimer_, &QTimer::timeout, this, [this] {
        if (!s_.nachladen_fertig())
            return;
        nachladetimer_.stop();
        s_.nachladen_uebernehmen();
    });
    nachladetimer_.start();
}

Tuserplayliste *TMainform::playliste() const {
    return fenster_.has<Tuserplayliste>() ? fenster_.find<Tuserplayliste>() : nullptr;
}

void TMainform::playliste_starten() {
    kk::playlists::Tuserplayliste &pl = s_.playliste();
    // While the program runs, the command-line program leaves the default list alone (the window saves its own
    // entries at the end). A command that holds it just now ends within moments: its result is what is loaded.
    for (int versuch = 0; versuch < 40 && !pl.default_halten(); ++versuch)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pl.defaultladen();
    const std::int64_t pos = konfig().userplaylistesavepos;
    // The saved row is used only when it lies within the list. Example: a saved 12 with 10 rows
    // leaves the row unchanged.
    if (pos >= 0 && pos < pl.grid().rowcount())
        pl.setzeile(pos);
    // Started into the tray: the window opens when the program is restored.
    if (konfig().USERPLAYLISTE && fenster_.has<Tuserplayliste>() && isVisible())
        fenster_.get<Tuserplayliste>().anzeigen(true);
}

TAlbenExplorer *TMainform::albenexplorer() const {
    return fenster_.has<TAlbenExplorer>() ? fenster_.find<TAlbenExplorer>() : nullptr;
}

void TMainform::albenexplorer_starten() {
    // Started into the tray the flag stays as it is: the window opens when the program is restored.
    if (konfig().ALBENEXPLORER && fenster_.has<TAlbenExplorer>() && isVisible())
        fenster_.get<TAlbenExplorer>().anzeigen(true);
}

// Runs once from the single-shot timer. The explorer opens before the playlist, and the grid's
// columns are set only when the window is visible.
void TMainform::start_abschliessen() {
    startlogo_->hide();
    albenexplorer_starten();
    playliste_starten();
    if (konfig().debugstart)
        kk::app::Debug_Init(kk::app::debug_startzeile(state_), state_.Datenpfad, s_.dialogs());
    if (isVisible()) {
        SynSetupGrid();
        update();
    }
    enabledtimer_.start();
    // The introduction runs only on a visible start whose settings carry neue_programmversion.
    if (state_.sichtbarer_start && konfig().neue_programmversion)
        einfuehrungtimer_.start();
    emit startSequenceFinished();
}

void TMainform::Starttimer_einfuehrungTimer() {
    // Stopping at once makes this timer fire only once per start.
    einfuehrungtimer_.stop();
    // With no index yet: the offer to search the media, the creation window filled with the music folder and the
    // mounted media for the user to confirm.
    if (fenster_.has<Tindexerstellen>())
        erststart_index_anbieten(
            state_.Datenpfad, s_.indexbestand(), fenster_.get<Tindexerstellen>(), s_.dialogs(),
            [this] { indexwahl_aktualisieren(); }, kk::indexing::erststart_ordner());
    willkommen_zeigen();
}

// The welcome window stays on top: it waits until no blocking window (the offer's creation and progress windows)
// is open, as it would cover them while they keep it from taking a click.
void TMainform::willkommen_zeigen() {
    // When no welcome callable is set, nothing is shown.
    if (!einfuehrung)
        return;
    if (fenster_.modal_open() || QApplication::activeModalWidget()) {
        // The check repeats every 300 ms, with no limit, until no blocking window is open.
        QTimer::singleShot(300, this, [this] { willkommen_zeigen(); });
        return;
    }
    einfuehrung();
}

// While a blocking window is open the window's content takes no input. Only the content is disabled: windows
// that belong to this one (the progress window among them) keep working.
void TMainform::MainformenabledtimerTimer() {
    // The state changes only on a mismatch. Example: when a blocking window opens while the
    // content is enabled, modal is true and isEnabled is true, so the content is disabled. The
    // next tick after the window closes enables it again.
    const bool modal = fenster_.modal_open();
    if (modal == centralWidget()->isEnabled())
        centralWidget()->setEnabled(!modal);
}

bool TMainform::gesperrt() const {
    // modal_open is checked directly as well, because the content is disabled only at the next
    // tick of the 100 ms timer.
    return !isEnabled() || !centralWidget()->isEnabled() || fenster_.modal_open();
}

// This is also passed to the session's search as a callback. It stops the info thread and closes
// the index before the creation window opens.
void TMainform::index_erstellen() {
    if (!fenster_.has<Tindexerstellen>())
        return;
    s_.zinfthread().timerthread_inf_stoppen();
    s_.indexbestand().index_schliessen();
    fenster_.get<Tindexerstellen>().anzeigen(false, "");
}

// ---------------------------------------------------------------------------------------------------------------
// Search

void TMainform::index_schliessen(Anlass anlass) {
    // The thread is stopped with the given reason before the results and the index are cleared.
    // The album explorer is then told that the index is gone.
    s_.thread_stoppen(anlass);
    s_.ergebnisliste().leeren();
    liste_->count_label()->setText(QString());
    s_.indexbestand().index_schliessen();
    if (TAlbenExplorer *a = albenexplorer())
        a->index_geschlossen();
}

void TMainform::sucheextstarten() {
    const std::string text = suchleiste_->text();
    // suche_laeuft_ stops a second call from starting another search while one is under way; an
    // empty box starts nothing.
    if (text.empty() || suche_laeuft_)
        return;
    suche_laeuft_ = true;
    // The text is kept before the box may be cleared, so suche_wiederholen can reuse it.
    letzter_suchtext_ = text;
    // The background thread is stopped during the search and restarted only once the list is
    // filled.
    s_.thread_stoppen(Anlass::Suche);
    wartepanel_->bittewartenanzeigen();
    suche_starten();
    if (konfig().SUCHEEINGABELOESCHEN)
        suchleiste_->set_text({});
    wartepanel_->hide();
    s_.thread_starten();
    suche_laeuft_ = false;
}

// After a command removed index rows the list is searched again. When the box was emptied after the last search
// ("SUCHEEINGABELOESCHEN"), that search's text is used, so no row of a removed entry stays listed.
void TMainform::suche_wiederholen() {
    // The last text is put back only into an editable box.
    if (suchleiste_->text().empty() && !letzter_suchtext_.empty() && suchleiste_->editierbar())
        suchleiste_->set_text(letzter_suchtext_);
    sucheextstarten();
}

void TMainform::albumwaehlen(const std::string &albenname) {
    // The box is emptied before the search kind changes, then filled with the album's search text
    // and searched.
    suchleiste_->set_text({});
    suchleiste_->suchart_setzen('a', 'g');
    suchleiste_->set_text(kk::albums::TAlbensuche::albumwaehlen_text(albenname));
    sucheextstarten();
}

void TMainform::suche_starten() {
    // The count label stays empty while the search runs and shows the session's label afterwards.
    liste_->count_label()->setText(QString());
    const std::string label = s_.suchen(suchleiste_->text(), [this] { index_erstellen(); });
    liste_->nach_suche_anzeigen();
    suchleiste_->historie_anzeigen();
    // The grid takes focus only when the window is visible and no blocking window is open.
    if (isVisible() && !gesperrt())
        grid_->setFocus();
    liste_->count_label()->setText(qs(label));
}

// ---------------------------------------------------------------------------------------------------------------
// The display of the session

void TMainform::busy(bool on) {
    if (on)
        wartepanel_->bittewartenanzeigen();
    else
        wartepanel_->hide();
}

void TMainform::busy_step() {
    wartepanel_->Kaffeeanimation();
}

std::int64_t TMainform::current_row() const {
    return grid_->current_row();
}

void TMainform::select_row(std::int64_t row) {
    // The row is set through the model, so the view follows the model's current row.
    grid_->grid_model()->set_current_row(row);
}

void TMainform::repaint_list() {
    grid_->viewport()->update();
}

void TMainform::running(bool on) {
    liste_->rbrunning()->setVisible(on);
}

// Font and row height of the list.
void TMainform::settings_changed() {
    QFont f = font();
    if (konfig().listefettdrucken)
        f.setBold(true);
    if (konfig().listegrossdrucken)
        f.setPointSizeF(f.pointSizeF() + 1);
    grid_->setFont(f);
    // The row height is 1.2 times the font height, rounded. Example: a height of 17 px gives 20.4,
    // so 20 px.
    grid_->set_row_height(static_cast<int>(std::lround(QFontMetrics(f).height() * 1.2)));
}

// ---------------------------------------------------------------------------------------------------------------
// The window's own commands

void TMainform::grid_klick() {
    // A click in the list closes an open sort menu.
    if (sortmenu_->offen())
        sortmenu_->schliessen();
    if (Tzinfviewer *box = fenster_.find<Tzinfviewer>(); box && box->isVisible())
        box->aktualisieren(std::max<std::int64_t>(0, current_row()));
}

void TMainform::sortmenue_oeffnen() {
    kk::app::Debug_Log("I_B_Sort");
    // The menu's top is the bottom of the search bar's options control in the central widget's
    // coordinates, plus 2 px.
    sortmenu_->oeffnen(suchleiste_->geometry().top() + suchleiste_->optionen()->geometry().bottom() + 2,
                       konfig().sortaufsteigend);
}

void TMainform::sortieren(int art, bool aufsteigend) {
    auto &liste = s_.ergebnisliste();
    // Automatic repaint is off while sorting, so the grid is not repainted on every change.
    // Afterwards the whole row range is reported to the model once.
    liste.grid().setdrawgridautorepaint(false);
    liste.suchergebnis_sortieren(art, aufsteigend);
    liste.grid().setdrawgridautorepaint(true);
    grid_->grid_model()->rows_changed(0, liste.grid().rowcount() - 1);
    grid_->viewport()->update();
}

void TMainform::index_button() {
    kk::app::Debug_Log("B_Indexverwaltung");
    // The index is closed before the management window opens. After anzeigen returns, the list is
    // refilled with letzteswaehlen false.
    index_schliessen(Anlass::Indexverwaltung);
    if (fenster_.has<Tindexverwaltung>())
        fenster_.get<Tindexverwaltung>().anzeigen();
    indexliste_fuellen(false);
}

void TMainform::handbuch_oeffnen() {
    // The manual next to the program (a portable copy, READPATH), else the one the package installs.
    std::string datei;
    // The first path that exists wins, so the copy next to the program comes before the installed
    // one.
    for (const std::string &ort :
         {state_.Startpfad + "/handbuch/index.html", std::string("/usr/share/doc/klangkiste/handbuch/index.html")})
        if (datei.empty() && pf::file_exists(ort))
            datei = ort;
    if (datei.empty()) {
        s_.dialogs().warning("Die Hilfedatei wurde auf Ihrem lokalen Rechner nicht gefunden, bitte gehen Sie auf "
                             "die Webseite, dort finden Sie eine Kopie der Dokumentation!");
        return;
    }
    // The file opens in the desktop's default handler; a failure gives a warning with the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(datei))))
        s_.dialogs().warning("Fehler beim Starten der Hilfe!\n\r" + datei);
}

void TMainform::acttotrayExecute() {
    // Without a notification area the icon could never bring the window back: it is minimised instead.
    if (!traybereich_vorhanden()) {
        showMinimized();
        return;
    }
    tray_->show();
    hide();
    // The docked windows are hidden along with the main window; aus_tray_wiederherstellen decides
    // from the settings which ones reopen.
    if (Tuserplayliste *p = playliste())
        p->hide();
    if (TAlbenExplorer *a = albenexplorer())
        a->hide();
}

void TMainform::aus_tray_wiederherstellen() {
    showNormal();
    raise();
    activateWindow();
    tray_->hide();
    // The ALBENEXPLORER and USERPLAYLISTE settings decide which windows reopen, not whether they
    // were visible before.
    if (konfig().ALBENEXPLORER && fenster_.has<TAlbenExplorer>())
        fenster_.get<TAlbenExplorer>().anzeigen(true);
    if (konfig().USERPLAYLISTE && fenster_.has<Tuserplayliste>())
        fenster_.get<Tuserplayliste>().anzeigen(true);
}

void TMainform::programm_beenden_tray() {
    // While gesperrt() is true the program is not closed; a warning is shown instead.
    if (!gesperrt())
        close();
    else
        s_.dialogs().warning("Das Programm ist grad beschäftigt und kann daher nicht geschlossen werden.\n\r"
                             "Bitte schließen Sie alle Menüs!");
}

void TMainform::konfig_oeffnen() {
    kk::app::Debug_Log("B_Einstellungen_Mouseup");
    if (!fenster_.has<Tfrmkonfig>())
        return;
    // The info thread and the result list are stopped and cleared before the settings window
    // opens, and the explorer is told the index is closed.
    s_.zinfthread().timerthread_inf_stoppen();
    running(false);
    s_.ergebnisliste().leeren();
    liste_->count_label()->setText(QString());
    if (TAlbenExplorer *a = albenexplorer())
        a->index_geschlossen();
    fenster_.get<Tfrmkonfig>().anzeigen();
    // If nichts_speichern_ was set by the time anzeigen returns, nothing further is applied.
    if (nichts_speichern_)
        return;
    // The column settings of the result list and the playlist (stored ones were applied by the window; the
    // switches that act at once may have changed on cancel too), then the docked windows as they were.
    settings_changed();
    SynSetupGrid();
    if (Tuserplayliste *p = playliste(); p && p->isVisible())
        p->setgrid();
    if (TAlbenExplorer *a = albenexplorer(); a && a->isVisible())
        a->raise();
    if (Tuserplayliste *p = playliste(); p && p->isVisible())
        p->raise();
}

void TMainform::info_oeffnen() {
    if (fenster_.has<Tinfoform>())
        fenster_.get<Tinfoform>().anzeigen();
}

void TMainform::speicherinfo_oeffnen() {
    if (fenster_.has<Tmemoryinfo>())
        fenster_.get<Tmemoryinfo>().anzeigen();
}

void TMainform::suchhistorie_loeschen() {
    // The history keeps its fixed length of suchbegriff_anzahl entries, all of them empty.
    konfig().FSuchbegriffListe.assign(kk::app::suchbegriff_anzahl, std::string());
    suchleiste_->historie_anzeigen();
}

void TMainform::ohne_speichern_beenden() {
    // The flag is set before close(), so shutdown neither saves the playlist nor writes settings
    // and placement.
    nichts_speichern_ = true;
    close();
    QApplication::quit();
}

// ---------------------------------------------------------------------------------------------------------------
// Column widths

void TMainform::SynSetupGrid() {
    // Column widths are set only while the window is not minimised; the resize after a restore
    // sets them again.
    if (!isMinimized())
        liste_->spalten_setzen();
}

// ---------------------------------------------------------------------------------------------------------------
// Events

void TMainform::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Activating the window acts like a click in the list. grid_ is null until controls_anlegen
    // has run, and change events can arrive before that.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && grid_)
        grid_klick();
}

void TMainform::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized()) {
        SynSetupGrid();
        // Docked windows follow the main window: on resize, setposition gets true and their grids
        // are set again; a move only repositions them.
        if (Tuserplayliste *p = playliste(); p && p->angedockt()) {
            p->setposition(true);
            p->setgrid();
        }
        if (TAlbenExplorer *a = albenexplorer(); a && a->angedockt()) {
            a->setposition(true);
            a->setgrid();
        }
    }
    // startlogo_ is null before controls_anlegen; while the logo shows, it stays centred after
    // each resize.
    if (startlogo_ && startlogo_->isVisible())
        startlogo_->zentrieren();
}

void TMainform::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (Tuserplayliste *p = playliste(); p && p->angedockt())
        p->setposition(false);
    if (TAlbenExplorer *a = albenexplorer(); a && a->angedockt())
        a->setposition(false);
}

void TMainform::closeEvent(QCloseEvent *event) {
    shutdown();
    // The close is always accepted; anything to refuse is handled before close() is called.
    event->accept();
}

// Each step that can fail logs "Exception: " + its message and the next step still runs.
void TMainform::shutdown() {
    // closeEvent and the destructor both call this; the flag makes the second call return.
    if (shut_down_)
        return;
    shut_down_ = true;
    auto guarded = [](const char *schritt, const std::function<void()> &step) {
        kk::app::Debug_Log(std::string("Programmende: ") + schritt);
        try {
            step();
        } catch (const std::exception &e) {
            kk::app::Debug_Log(std::string("Exception: ") + e.what());
        }
    };
    kk::app::Debug_Log("Programmende: Timer stoppen");
    // The start, introduction and enabled timers are stopped so that none of their slots runs
    // during shutdown.
    for (QTimer *t : {&starttimer_, &einfuehrungtimer_, &enabledtimer_}) {
        t->stop();
        t->setInterval(0);
    }
    guarded("Thread 01 (Zusatzinformationsthread) stoppen", [this] { s_.zinfthread().timerthread_inf_stoppen(); });
    guarded("Shutdown (DB)", [this] {
        // The model is unbound before the database closes, so the view no longer reads rows from
        // the session's grid.
        grid_->grid_model()->bind(nullptr);
        s_.db().db_done();
    });
    guarded("Shutdown (Playliste)", [this] {
        kk::playlists::Tuserplayliste &pl = s_.playliste();
        // The current row is saved as a 32-bit value; a negative row is stored as 0.
        konfig().userplaylistesavepos = static_cast<std::int32_t>(std::max<std::int64_t>(pl.zeile(), 0));
        // Hidden, not closed: the window is to open again at the next start when it is open now.
        if (Tuserplayliste *p = playliste())
            p->hide();
        if (!nichts_speichern_)
            pl.defaultspeichern();
    });
    // Hidden, not closed: the explorer is to open again at the next start when it is open now.
    if (TAlbenExplorer *a = albenexplorer())
        a->hide();
    guarded("Shutdown (Konfig)", [this] {
        if (nichts_speichern_)
            return;
        // What the controls hold goes into the settings first.
        if (start_executed_) {
            const std::string wahl = pf::trim_copy(s_.indexbestand().cbindexwahl.text);
            if (!wahl.starts_with("#"))
                konfig().AKTUELL = wahl;
            konfig().SUCHEINALLENLISTEN = cballeindexdateien()->isChecked();
        }
        std::string error;
        // Failures here only log; the placement is still saved after a failed settings write.
        if (!kk::app::konfig_speichern(konfig(), state_.Datenpfad, &error))
            kk::app::Debug_Log("Exception: " + error);
        if (!fenster_speichern(kk::app::konfigdatei(state_.Datenpfad), *this, &error))
            kk::app::Debug_Log("Exception: " + error);
    });
    // A visible info viewer is closed before the tray icon and the debug log are shut down.
    if (Tzinfviewer *box = fenster_.find<Tzinfviewer>(); box && box->isVisible())
        box->close();
    guarded("Shutdown (Tray)", [this] { tray_->hide(); });
    guarded("Shutdown (Debug)", [this] { kk::app::Debug_Done(true, s_.dialogs()); });
}

} // namespace kk::gui
