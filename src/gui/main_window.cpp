/*
 * Main window of the media search: index choice, search box, three option groups, toolbar, result
 * grid, popup and tray menu. A search runs synchronously into liste_ through
 * kk::search::suche_starten, and afterwards the background thread thread_ reads extra information
 * for the listed rows. Player and delete commands pause that thread around their work. The search
 * source, method and media are kept in the settings as single letters, which the radio buttons
 * mirror in a fixed order. The constructor only builds everything; the real start runs from
 * starttimer_ once the event loop turns, then start_abschliessen starts the guard timer and
 * perhaps the welcome timer, and shutdown saves the settings exactly once.
 */
#include "main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "app/debug_log.h"
#include "app/migration.h"
#include "app/settings.h"
#include "app/syspfadutil.h"
#include "exportliste.h"
#include "media/file_types.h"
#include "picview.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "result_grid_view.h"
#include "sort_menu.h"
#include "statusframe.h"
#include "wait_panel.h"
#include "zinfviewer.h"

// Q_INIT_RESOURCE can't be used inside a namespace, so it sits in this free function; it makes the
// ":/" icons used below loadable.
static void kk_gui_ressourcen_laden() {
    Q_INIT_RESOURCE(resources);
}

namespace kk::gui {
namespace {

namespace pf = kk::platform;

// Shown by keine_ergebnisse whenever a command needs a result row and there is none.
constexpr const char *text_keine_ergebnisse = "Sie müssen zuerst über die Suchfunktion Mediendateien suchen!";

// An empty path is reported as missing without asking the file system.
bool existiert(const std::string &datei) {
    return !datei.empty() && pf::file_exists(datei);
}

} // namespace

// anpassung_ finds its settings files by asking bestand_ through the lambda at call time; liste_
// works on db_ and anpassung_, and suche_ searches through liste_.
TMainform::TMainform(kk::app::StartupState &state, kk::ui::Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), TFormHook(this), state_(state), dialogs_(dialogs), db_("Backupgrid", dialogs),
      bestand_(db_, state.konfig, state.Datenpfad, dialogs),
      anpassung_([this](const std::string &n) { return bestand_.konfigdatei(n); }, state.Startpfad, dialogs),
      liste_(db_, anpassung_, dialogs), suche_(liste_) {
    kk_gui_ressourcen_laden();
    db_.db_done();
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(qs(state.caption));
    setWindowIcon(QIcon(QStringLiteral(":/klangkiste.svg")));
    setMinimumSize(kk::app::hauptfenster_min_breite, kk::app::hauptfenster_min_hoehe);
    // Placement: once with the defaults, then the scaling switch, then again under the final scaling mode.
    const std::string ini = kk::app::konfigdatei(state.Datenpfad);
    fenster_laden(ini, *this, 580, false, 400);
    TFormHook::SetFormScaleable(state.konfig.dpiscaling);
    fenster_laden(ini, *this, 580, false, 400);
    kk::media::dateitypen_setzen(state.konfig.zusaetzlicheaudiodateien, state.konfig.zusaetzlichevideodateien, "");
    // The search history is grown to suchbegriff_anzahl slots so later code finds every slot; a
    // longer list is left as it is.
    if (state.konfig.FSuchbegriffListe.size() < static_cast<std::size_t>(kk::app::suchbegriff_anzahl))
        state.konfig.FSuchbegriffListe.resize(kk::app::suchbegriff_anzahl);

    // The main result grid: 3 columns, the row number of the index row invisible.
    liste_.grid().setinvisiblecols(1);
    liste_.leeren();
    // The list, the player and the search report busy phases through these callbacks and never
    // touch the panel themselves.
    liste_.wartepanel = [this](bool an) {
        if (an)
            wartepanel_->bittewartenanzeigen();
        else
            wartepanel_->hide();
    };
    bestand_.ergebnisgitter_leeren = [this] { liste_.leeren(); };
    suche_.fortschritt = [this] { wartepanel_->Kaffeeanimation(); };

    // The thread works on liste_ and the settings; its callbacks let it re-lay the columns, show
    // or hide rbrunning_ as a running sign, and ask whether the main window is disabled.
    thread_ = std::make_unique<kk::search::Ttimerthread_inf>(liste_, state_.konfig, hauptthread_, pumpe_);
    thread_->SynSetupGrid = [this] { SynSetupGrid(); };
    thread_->laufanzeige = [this](bool an) { rbrunning_->setVisible(an); };
    thread_->hauptfenster_gesperrt = [this] { return !isEnabled(); };
    // liste_ asks here whether the thread is currently reading.
    liste_.thread_liest = [this] { return thread_->laeuft(); };
    liste_.zusatzinfosladen = state_.konfig.Zusatzinfosladen;

    player_ = std::make_unique<kk::player::TPlayerstarter>(liste_, state_.konfig, dialogs_, state_.Programmversion);
    // After a player command changes the index, the search runs again, so removed rows leave the
    // list.
    player_->suche_erneut = [this] { suche_wiederholen(); };
    player_->zeile_waehlen = [this](std::int64_t z) { grid_->grid_model()->set_current_row(z); };
    player_->aktuelle_zeile = [this] { return aktuelle_zeile(); };
    player_->liste_aktualisieren = [this] { grid_->viewport()->update(); };
    player_->wartepanel = [this](bool an) {
        if (an)
            wartepanel_->bittewartenanzeigen();
        else
            wartepanel_->hide();
    };
    player_->kaffee = [this] { wartepanel_->Kaffeeanimation(); };

    // The controls must exist first, since haken_anwenden sets the visibility of btnindex_.
    controls_anlegen();
    haken_anwenden();

    // Three 100 ms timers, of which only starttimer_ starts here. Its first tick comes after
    // main() has entered the event loop, so the heavy start work runs with the window already set
    // up; the other two are started by start_abschliessen.
    starttimer_.setInterval(100);
    connect(&starttimer_, &QTimer::timeout, this, &TMainform::starttimerTimer);
    einfuehrungtimer_.setInterval(100);
    connect(&einfuehrungtimer_, &QTimer::timeout, this, &TMainform::Starttimer_einfuehrungTimer);
    enabledtimer_.setInterval(100);
    connect(&enabledtimer_, &QTimer::timeout, this, &TMainform::MainformenabledtimerTimer);
    if (!state_.sichtbarer_start)
        hide();
    start_executed_ = false;
    starttimer_.start();
}

// shutdown returns at once when closeEvent already ran it, so the settings are saved once.
TMainform::~TMainform() {
    shutdown();
    grid_->grid_model()->bind(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Controls

QAction *TMainform::aktion(const QString &text, void (TMainform::*befehl)(), const QString &name) {
    // Each command first moves a current row that is out of sight into view, so the command acts
    // on a row the user can see; the object name is set only when one is given.
    auto *a = new QAction(text, this);
    if (!name.isEmpty())
        a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, befehl] {
        zeile_in_sicht();
        (this->*befehl)();
    });
    return a;
}

// nr is the slot in tb_ and tbaktion_; numbers 4, 11, 12 and 16 are never created here. The button
// triggers the same QAction as the popup entry, so both run the same code, and the event filter
// lets mouse entry call zeile_in_sicht.
QToolButton *TMainform::toolbutton(int nr, const QString &hint, const QIcon &icon, QAction *action) {
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("tb%1").arg(nr));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    connect(b, &QToolButton::clicked, action, &QAction::trigger);
    b->installEventFilter(this);
    tb_[nr] = b;
    tbaktion_[nr] = toolbar_->addWidget(b);
    return b;
}

QToolButton *TMainform::tb(int nr) {
    // Numbers outside 1..18 give nullptr without touching the array.
    return nr >= 1 && nr <= 18 ? tb_[nr] : nullptr;
}

void TMainform::controls_anlegen() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    setCentralWidget(central);
    auto *haupt = new QVBoxLayout(central);
    haupt->setContentsMargins(6, 6, 6, 6);
    haupt->setSpacing(4);

    // Index choice and search box.
    auto *zeile1 = new QHBoxLayout;
    cbindexwahl_ = new QComboBox(central);
    cbindexwahl_->setObjectName(QStringLiteral("cbindexwahl"));
    cbindexwahl_->setToolTip(QStringLiteral("Hier kann ein Index ausgewählt werden"));
    cbindexwahl_->setMinimumWidth(200);
    cbindexwahl_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cballeindexdateien_ = new QCheckBox(QStringLiteral("alle Index-Dateien"), central);
    cballeindexdateien_->setObjectName(QStringLiteral("cballeindexdateien"));
    auto *indexlabel = new QLabel(QStringLiteral("Index:"), central);
    zeile1->addWidget(indexlabel);
    zeile1->addWidget(cbindexwahl_, 1);
    zeile1->addWidget(cballeindexdateien_);
    btnindex_ = new QPushButton(QStringLiteral("Index"), central);
    btnindex_->setObjectName(QStringLiteral("btnindex"));
    zeile1->addWidget(btnindex_);
    haupt->addLayout(zeile1);

    auto *zeile2 = new QHBoxLayout;
    auto *suchlabel = new QLabel(QStringLiteral("Suche:"), central);
    suchbox_ = new QComboBox(central);
    suchbox_->setObjectName(QStringLiteral("Suchbegriffeingabe"));
    suchbox_->setToolTip(QStringLiteral("Hier kann ein Suchbegriff eingegeben werden"));
    suchbox_->setEditable(true);
    suchbox_->setInsertPolicy(QComboBox::NoInsert);
    suchbox_->setMaxVisibleItems(20);
    // The filter sits on both the combo box and its line edit, so Return or Enter starts the
    // search in either.
    suchbox_->installEventFilter(this);
    suchbox_->lineEdit()->installEventFilter(this);
    btnall_ = new QPushButton(QStringLiteral("Alle"), central);
    btnall_->setObjectName(QStringLiteral("btnall"));
    zeile2->addWidget(suchlabel);
    zeile2->addWidget(suchbox_, 1);
    zeile2->addWidget(btnall_);
    haupt->addLayout(zeile2);

    // The three option groups.
    suchoptionen_ = new QWidget(central);
    auto *optionen = new QHBoxLayout(suchoptionen_);
    optionen->setContentsMargins(0, 0, 0, 0);
    // Buttons are stored into ziel in list order, and that order is binding: the letter arrays in
    // the wiring below and in suchauswahl_anzeigen address the same positions, e.g. Titel/Artist
    // is 't' and weitere is 'w'. The QButtonGroup keeps the buttons of one box exclusive.
    auto gruppe = [&](const QString &titel, const std::vector<std::pair<QString, QString>> &knoepfe,
                      QRadioButton **ziel) {
        auto *box = new QGroupBox(titel, suchoptionen_);
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(6, 2, 6, 2);
        auto *g = new QButtonGroup(box);
        for (std::size_t i = 0; i < knoepfe.size(); ++i) {
            auto *rb = new QRadioButton(knoepfe[i].second, box);
            rb->setObjectName(knoepfe[i].first);
            g->addButton(rb);
            lay->addWidget(rb);
            ziel[i] = rb;
        }
        optionen->addWidget(box);
    };
    gruppe(QStringLiteral("Suchen in"),
           {{QStringLiteral("rbsuchquelletitelartist"), QStringLiteral("Titel/Artist")},
            {QStringLiteral("rbsuchquellealben"), QStringLiteral("Album")},
            {QStringLiteral("rbsuchquelleGenre"), QStringLiteral("Genre")},
            {QStringLiteral("rbsuchquelleAlle"), QStringLiteral("Alle")},
            {QStringLiteral("rbsuchquellezusatz"), QStringLiteral("weitere")}},
           rbquelle_);
    gruppe(QStringLiteral("Verfahren"),
           {{QStringLiteral("rbsuchverfahrengenau"), QStringLiteral("genau")},
            {QStringLiteral("rbsuchverfahrenund"), QStringLiteral("und")},
            {QStringLiteral("rbsuchverfahrenoder"), QStringLiteral("oder")},
            {QStringLiteral("rbsuchverfahrenunscharf"), QStringLiteral("ähnlich")}},
           rbverfahren_);
    gruppe(QStringLiteral("Medien"),
           {{QStringLiteral("rbsuchenachaudio"), QStringLiteral("Audio")},
            {QStringLiteral("rbsuchenachvideo"), QStringLiteral("Video")},
            {QStringLiteral("rbsuchenachaudiovideo"), QStringLiteral("Alle")}},
           rbmedien_);
    optionen->addStretch(1);
    haupt->addWidget(suchoptionen_);

    // Toolbar.
    toolbar_ = new QToolBar(central);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setIconSize(QSize(20, 20));
    act_abspielen_ = aktion(QStringLiteral("Abspielen (=Doppelklick)"), &TMainform::abspielen);
    act_hinzufuegen_ =
        aktion(QStringLiteral("Zu Playlist hinzufügen (='#'-Taste  P1:\"<\", P2:\">\")"), &TMainform::hinzufuegen);
    act_vorhoeren_ = aktion(QStringLiteral("Datei vorhören (='-' Taste)"), &TMainform::vorhoeren);
    act_infobox_ = aktion(QStringLiteral("Datei InfoBox einblenden"), &TMainform::infobox_zeigen);
    QAction *act_markieren =
        aktion(QStringLiteral("Datei markieren (='+' Taste bzw. Strg/Shift+Klick)"), &TMainform::markieren);
    QAction *act_alle = aktion(QStringLiteral("Alle markieren"), &TMainform::alle_markieren);
    QAction *act_keine = aktion(QStringLiteral("Alle Markierungen aufheben"), &TMainform::alle_markierungen_aufheben);
    act_markierte_hinzu_ =
        aktion(QStringLiteral("Alle markierten zu Playliste hinzufügen"), &TMainform::markierte_hinzufuegen);
    act_gezeigte_hinzu_ =
        aktion(QStringLiteral("Alle gezeigten zu Playliste hinzufügen"), &TMainform::gezeigte_hinzufuegen);
    QAction *act_loeschen = aktion(QStringLiteral("Datei löschen"), &TMainform::datei_loeschen);
    QAction *act_markierte_loeschen =
        aktion(QStringLiteral("Alle markierten Dateien löschen"), &TMainform::markierte_loeschen);
    act_cover_ = aktion(QStringLiteral("Cover aus Verzeichnis anzeigen"), &TMainform::cover_anzeigen);
    QAction *act_oeffnen_mit = aktion(QStringLiteral("Datei mit anderem Programm öffnen"), &TMainform::oeffnen_mit);
    QAction *act_verzeichnis =
        aktion(QStringLiteral("Verzeichnis im Explorer öffnen"), &TMainform::verzeichnis_oeffnen);
    act_export_ = aktion(QStringLiteral("Suchergebnis exportieren"), &TMainform::exportieren);
    QAction *act_spieldauer = aktion(QStringLiteral("Spieldauer ausrechnen"), &TMainform::spieldauer_ausrechnen);

    // standard takes an icon of the current style; eigen loads ":/<name>.svg" from the resources.
    auto standard = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    auto eigen = [](const char *name) {
        return QIcon(QStringLiteral(":/") + QLatin1String(name) + QStringLiteral(".svg"));
    };
    toolbutton(1, QStringLiteral("Datei abspielen (Doppelklick)"), standard(QStyle::SP_MediaPlay), act_abspielen_);
    toolbutton(2, QStringLiteral("Datei zu Playliste des Players hinzufügen (='#'-Taste)"), eigen("tb_hinzufuegen"),
               act_hinzufuegen_);
    toolbutton(3, QStringLiteral("Datei vorhöhren (auf optionaler 2. Soundkarte) (='<'-Taste)"),
               standard(QStyle::SP_MediaVolume), act_vorhoeren_);
    toolbutton(5, QStringLiteral("Datei Infobox anzeigen"), standard(QStyle::SP_MessageBoxInformation), act_infobox_);
    toolbar_->addSeparator();
    toolbutton(6, QStringLiteral("Datei markieren (='+'-Taste)"), eigen("tb_markieren"), act_markieren);
    toolbutton(7, QStringLiteral("Alle markieren"), eigen("tb_alle_markieren"), act_alle);
    toolbutton(8, QStringLiteral("Alle Markierungen aufheben"), eigen("tb_keine_markieren"), act_keine);
    toolbutton(9, QStringLiteral("Alle markierten zu Playliste hinzufügen"), eigen("tb_markierte_hinzu"),
               act_markierte_hinzu_);
    toolbutton(10, QStringLiteral("Alle gezeigten zu Playliste hinzufügen"), eigen("tb_gezeigte_hinzu"),
               act_gezeigte_hinzu_);
    toolbar_->addSeparator();
    toolbutton(13, QStringLiteral("Datei löschen"), standard(QStyle::SP_TrashIcon), act_loeschen);
    toolbutton(14, QStringLiteral("alle markierten Dateien löschen"), standard(QStyle::SP_DialogDiscardButton),
               act_markierte_loeschen);
    toolbutton(15, QStringLiteral("Verzeichnis im Explorer öffnen"), standard(QStyle::SP_DirOpenIcon), act_verzeichnis);
    toolbutton(17, QStringLiteral("Suchergebnis exportieren"), standard(QStyle::SP_DialogSaveButton), act_export_);
    toolbutton(18, QStringLiteral("Spieldauer ausrechnen"), standard(QStyle::SP_BrowserReload), act_spieldauer);

    // Result list with the buttons beside it.
    auto *mitte = new QHBoxLayout;
    grid_ = new ResultGridView(central);
    grid_->setToolTip(QStringLiteral("Sucherergebniss - doppelklick zum Abspielen, rechte Maustaste für weitere "
                                     "Optionen oder ziehen Sie die Titel per Drag&Drop in die interne Playliste"));
    grid_->set_liste(&liste_);
    auto *knoepfe = new QVBoxLayout;
    btnsort_ = new QPushButton(QStringLiteral("Sortieren"), central);
    btnsort_->setObjectName(QStringLiteral("btnsort"));
    btnPrev_ = new QPushButton(QStringLiteral("vorh."), central);
    btnPrev_->setObjectName(QStringLiteral("btnPrev"));
    btnnext_ = new QPushButton(QStringLiteral("nächst."), central);
    btnnext_->setObjectName(QStringLiteral("btnnext"));
    btnSize_ = new QPushButton(QStringLiteral("<  >"), central);
    btnSize_->setObjectName(QStringLiteral("btnSize"));
    btnSize_->installEventFilter(this);
    count_label_ = new QLabel(QStringLiteral("(- -)"), central);
    count_label_->setObjectName(QStringLiteral("count_label"));
    count_label_->setToolTip(QStringLiteral("Anzahl der gefundenen Mediendateien"));
    count_label_->setAlignment(Qt::AlignCenter);
    // A checked, disabled radio button serves only as a running sign; it stays hidden until the
    // thread's laufanzeige callback shows it.
    rbrunning_ = new QRadioButton(central);
    rbrunning_->setObjectName(QStringLiteral("rbrunning"));
    rbrunning_->setChecked(true);
    rbrunning_->setEnabled(false);
    rbrunning_->setToolTip(QStringLiteral("Zusatzinformationen werden eingelesen"));
    rbrunning_->hide();
    for (QPushButton *b : {btnsort_, btnPrev_, btnnext_, btnSize_})
        knoepfe->addWidget(b);
    knoepfe->addStretch(1);
    knoepfe->addWidget(rbrunning_, 0, Qt::AlignHCenter);
    knoepfe->addWidget(count_label_);
    mitte->addWidget(grid_, 1);
    mitte->addLayout(knoepfe);
    auto *listenbereich = new QVBoxLayout;
    listenbereich->setSpacing(0);
    listenbereich->addWidget(toolbar_);
    listenbereich->addLayout(mitte, 1);
    haupt->addLayout(listenbereich, 1);

    // The sort menu, wait panel and start logo are children of the central widget and lie over it
    // when shown.
    sortmenu_ = new SortMenu(central);
    wartepanel_ = new WaitPanel(central);
    startlogo_ = new StartLogo(central);
    statusdlg_ = new TStatusdlg(this);
    zinfviewer_ = new Tzinfviewer(liste_, konfig(), kk::app::konfigdatei(state_.Datenpfad), dialogs_, this);
    picview_ = new Tpicview(dialogs_, this);
    exportliste_ = new Texportliste(liste_, konfig(), dialogs_, this);

    // Popup menu, in menu order.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("MainPopupMenu"));
    for (QAction *a : {act_abspielen_, act_hinzufuegen_, act_vorhoeren_, act_infobox_, act_markieren, act_alle,
                       act_keine, act_markierte_hinzu_, act_gezeigte_hinzu_, act_loeschen, act_markierte_loeschen,
                       act_cover_, act_oeffnen_mit, act_verzeichnis, act_export_, act_spieldauer})
        popup_->addAction(a);

    // Tray icon and its menu.
    tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/klangkiste.svg")), this);
    tray_->setObjectName(QStringLiteral("TrayIconMain"));
    tray_->setToolTip(QStringLiteral("Klangkiste"));
    traymenu_ = new QMenu(this);
    QAction *t_oeffnen = traymenu_->addAction(QStringLiteral("öffnen / wiederherstellen"));
    QAction *t_ende = traymenu_->addAction(QStringLiteral("Programm beenden"));
    connect(t_oeffnen, &QAction::triggered, this, &TMainform::aus_tray_wiederherstellen);
    connect(t_ende, &QAction::triggered, this, &TMainform::programm_beenden_tray);
    tray_->setContextMenu(traymenu_);
    // A single or double click on the tray icon restores the window.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            aus_tray_wiederherstellen();
    });

    // Shortcuts.
    auto kurz = [this](const QKeySequence &k, std::function<void()> f) {
        auto *s = new QShortcut(k, this);
        // As application shortcuts the keys also work while another window of this program has the
        // focus.
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    kurz(QKeySequence(Qt::Key_F1), [this] { handbuch_oeffnen(); });
    kurz(QKeySequence(Qt::Key_F11), [this] {
        // F11 opens the popup at the window's top left corner, and only while the main window is
        // active.
        if (isActiveWindow())
            popup_->popup(mapToGlobal(QPoint(0, 0)));
    });
    kurz(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { acttotrayExecute(); });
    kurz(QKeySequence(Qt::CTRL | Qt::Key_D), [] {});

    // Wiring.
    connect(grid_, &ResultGridView::klick, this, &TMainform::grid_klick);
    // A reset of the list's shape forgets the column widths.
    connect(grid_->grid_model(), &QAbstractItemModel::modelReset, this, &TMainform::SynSetupGrid);
    // Enter in the list plays the row or adds it to the playlist, depending on
    // DOPPELKLICKMP3STARTEN.
    connect(grid_, &ResultGridView::enterGedrueckt, this, [this] {
        if (konfig().DOPPELKLICKMP3STARTEN)
            abspielen();
        else
            hinzufuegen();
    });
    connect(grid_, &ResultGridView::hinzufuegenGedrueckt, this, &TMainform::hinzufuegen);
    connect(grid_, &ResultGridView::playerAddGedrueckt, this, &TMainform::player_add);
    connect(grid_, &ResultGridView::vorhoerenGedrueckt, this, &TMainform::vorhoeren);
    connect(grid_, &ResultGridView::loeschenGedrueckt, this, &TMainform::datei_loeschen);
    connect(grid_, &ResultGridView::zeichenGetippt, this, &TMainform::zeichen_getippt);
    connect(grid_, &ResultGridView::kontextmenu, this, [this](const QPoint &p) { popup_->popup(p); });

    connect(btnall_, &QPushButton::clicked, this, [this] {
        kk::app::Debug_Log("B_Alle");
        // The text is emptied before quelle_setzen, whose suchverfahrenhandling rebuilds the box
        // from its current text, so no old term is carried over; "*" is set afterwards as the term
        // to search.
        suchbox_->setCurrentText(QString());
        quelle_setzen('t');
        suchbox_->setCurrentText(QStringLiteral("*"));
        sucheextstarten();
    });
    connect(btnsort_, &QPushButton::clicked, this, &TMainform::sortmenue_oeffnen);
    connect(btnPrev_, &QPushButton::clicked, this, &TMainform::vorherige);
    connect(btnnext_, &QPushButton::clicked, this, &TMainform::naechste);
    connect(btnindex_, &QPushButton::clicked, this, &TMainform::index_button);
    connect(sortmenu_, &SortMenu::sortieren, this, &TMainform::sortieren);
    connect(sortmenu_, &SortMenu::mischen, this, [this] { sortieren(0, true); });
    connect(sortmenu_, &SortMenu::richtungGeaendert, this, [this](bool auf) { konfig().sortaufsteigend = auf; });

    // The letters follow the order the buttons were created in above; the method and media
    // handlers below call suchverfahrenhandling themselves, while quelle_setzen already runs it.
    const char quellen[] = {'t', 'a', 'g', 'l', 'w'};
    for (int i = 0; i < 5; ++i)
        connect(rbquelle_[i], &QRadioButton::clicked, this, [this, q = quellen[i]] {
            kk::app::Debug_Log("B_check_quelle_Mouseup");
            quelle_setzen(q);
            sucheextstarten();
        });
    const char verfahren[] = {'g', 'u', 'o', 'n'};
    for (int i = 0; i < 4; ++i)
        connect(rbverfahren_[i], &QRadioButton::clicked, this, [this, v = verfahren[i]] {
            kk::app::Debug_Log("B_check_verfahren_Mouseup");
            verfahren_setzen(v);
            suchverfahrenhandling();
            sucheextstarten();
        });
    const char medien[] = {'a', 'v', 'l'};
    for (int i = 0; i < 3; ++i)
        connect(rbmedien_[i], &QRadioButton::clicked, this, [this, m = medien[i]] {
            kk::app::Debug_Log("B_check_medien_Mouseup");
            medien_setzen(m);
            suchverfahrenhandling();
            sucheextstarten();
        });
    // The thread stops before the grid is emptied and the index closed, then the search runs again
    // under the new setting.
    connect(cballeindexdateien_, &QCheckBox::clicked, this, [this](bool an) {
        thread_stoppen(20);
        gitter_leeren();
        bestand_.index_schliessen();
        konfig().SUCHEINALLENLISTEN = an;
        sucheextstarten();
    });
    // Choosing another index stops the thread, selects it, empties the grid and closes the old
    // index, but starts no search.
    connect(cbindexwahl_, &QComboBox::activated, this, [this](int i) {
        thread_stoppen(4);
        bestand_.cbindexwahl.select(i);
        gitter_leeren();
        bestand_.index_schliessen();
    });
    connect(suchbox_, &QComboBox::activated, this, [this](int) {
        // Picking an entry of the criteria list searches at once.
        if (konfig().Suchquelle == "w")
            sucheextstarten();
    });
    // The radio buttons and the check box now show what the settings hold.
    suchauswahl_anzeigen();
}

void TMainform::haken_anwenden() {
    // The index button is shown only while the indexverwaltung_oeffnen hook is set.
    btnindex_->setVisible(static_cast<bool>(indexverwaltung_oeffnen));
}

kk::ui::StatusLog &TMainform::statusdlg() {
    return statusdlg_->logik();
}

// The search selectors as the settings hold them.
void TMainform::suchauswahl_anzeigen() {
    // Each button is checked when its letter equals the setting; a letter missing from a string
    // leaves that whole group unchecked.
    const kk::search::Sucheinstellungen e = kk::search::sucheinstellungen(konfig());
    const std::string quellen = "taglw", v = "guon", m = "avl";
    for (int i = 0; i < 5; ++i)
        rbquelle_[i]->setChecked(quellen[static_cast<std::size_t>(i)] == e.quelle);
    for (int i = 0; i < 4; ++i)
        rbverfahren_[i]->setChecked(v[static_cast<std::size_t>(i)] == e.verfahren);
    for (int i = 0; i < 3; ++i)
        rbmedien_[i]->setChecked(m[static_cast<std::size_t>(i)] == e.medien);
    cballeindexdateien_->setChecked(konfig().SUCHEINALLENLISTEN);
}

void TMainform::quelle_setzen(char q) {
    // The setting becomes the one letter; an unknown letter checks no button. The box is then
    // rebuilt, since the source decides between free text and a fixed list.
    konfig().Suchquelle = std::string(1, q);
    const std::string quellen = "taglw";
    const auto pos = quellen.find(q);
    if (pos != std::string::npos)
        rbquelle_[pos]->setChecked(true);
    suchverfahrenhandling();
}

void TMainform::verfahren_setzen(char v) {
    konfig().Suchverfahren = std::string(1, v);
}

void TMainform::medien_setzen(char m) {
    konfig().Suchenach = std::string(1, m);
}

void TMainform::suchverfahrenhandling() {
    // kk::search::suchverfahrenhandling takes the box's mode and text and returns the entries, the
    // mode and the text to show.
    kk::search::Suchbox box;
    box.nur_auswahl = !suchbox_->isEditable();
    box.text = us(suchbox_->currentText());
    const char q = kk::search::sucheinstellungen(konfig()).quelle;
    kk::search::suchverfahrenhandling(box, q, konfig().FSuchbegriffListe, bestand_.gruppenliste);
    // Signals stay blocked while the box is emptied and refilled, so none of these changes fires
    // activated and starts a search.
    const QSignalBlocker b(suchbox_);
    suchbox_->clear();
    suchbox_->setEditable(!box.nur_auswahl);
    if (!box.nur_auswahl) {
        // Switching back to editable gives the box a new line edit, which needs the Enter filter
        // again.
        suchbox_->lineEdit()->installEventFilter(this);
        suchbox_->setInsertPolicy(QComboBox::NoInsert);
    }
    for (const std::string &e : box.liste)
        suchbox_->addItem(qs(e));
    if (box.nur_auswahl)
        suchbox_->setCurrentIndex(box.text.empty() ? -1 : suchbox_->findText(qs(box.text)));
    else
        suchbox_->setCurrentText(qs(box.text));
}

void TMainform::indexwahl_anzeigen() {
    // The combo box mirrors bestand_.cbindexwahl with its signals blocked, so refilling triggers
    // nothing.
    const QSignalBlocker b(cbindexwahl_);
    cbindexwahl_->clear();
    for (const std::string &n : bestand_.cbindexwahl.items)
        cbindexwahl_->addItem(qs(n));
    cbindexwahl_->setCurrentIndex(bestand_.cbindexwahl.itemindex);
}

void TMainform::indexliste_fuellen(bool letzteswaehlen) {
    bestand_.indexliste_fuellen(letzteswaehlen);
    indexwahl_anzeigen();
}

// ---------------------------------------------------------------------------------------------------------------
// Start sequence, first start, modal guard

void TMainform::starttimerTimer() {
    // The flag keeps the start from running twice if another tick arrives before stop() takes
    // effect.
    if (start_executed_)
        return;
    start_executed_ = true;
    starttimer_.stop();
    update();

    // Bind the grid to its view: automatic repaint, sub-columns when "AlsEigeneSpalte" is 2.
    grid_->grid_model()->bind(&liste_.grid());
    liste_.grid().setdrawgridautorepaint(true);
    liste_.grid().setdrawgrid_columnsubmode(konfig().AlsEigeneSpalte == 2);
    liste_.grid().setdrawgrid_columnsubseparator(", ");
    spaltenbreiten_setzen();

    // A visible start restores a minimized window; otherwise the window goes to the tray.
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
    // repaint() paints at once, since the following index reading blocks the event loop until it
    // is done.
    if (isVisible())
        repaint();

    // true selects the last entry of the index list.
    indexliste_fuellen(true);
    suchverfahrenhandling();
    if (!state_.noindex) {
        // suchverfahrenhandling runs again after the search because the search changes the history
        // that the box lists.
        suche_starten();
        suchverfahrenhandling();
        // The search texts of the chosen source are prepared now, while the logo is shown, not at the first search.
        suche_.vorbereiten(kk::search::sucheinstellungen(konfig()));
    }
    wartepanel_->hide();
    startlogo_->meldung(QStringLiteral("Start wird abgeschlossen"));
    if (isVisible())
        repaint();
    // Half a second later the logo goes away, so its last message stays readable.
    QTimer::singleShot(500, this, &TMainform::start_abschliessen);
}

void TMainform::start_abschliessen() {
    startlogo_->hide();
    // The debug log starts only when debugstart is set, and only after the start work.
    if (state_.konfig.debugstart)
        kk::app::Debug_Init(kk::app::debug_startzeile(state_), state_.Datenpfad, dialogs_);
    // With a tray start the window is hidden and the column widths are left for resizeEvent.
    if (isVisible()) {
        SynSetupGrid();
        update();
    }
    enabledtimer_.start();
    // The welcome step comes only for a visible start of a new program version.
    if (state_.sichtbarer_start && state_.konfig.neue_programmversion)
        einfuehrungtimer_.start();
    emit startSequenceFinished();
}

void TMainform::Starttimer_einfuehrungTimer() {
    // One shot: the timer stops itself before the welcome hook, the import of old index files and
    // the refill of the index list without choosing the last entry.
    einfuehrungtimer_.stop();
    if (einfuehrung)
        einfuehrung();
    alte_indexdateien_uebernehmen();
    indexliste_fuellen(false);
    // No entry, or a chosen text starting with "#", counts as no index loaded; the index is built
    // only when the user agrees and the index_erstellen hook is set.
    if (bestand_.cbindexwahl.items.empty() || bestand_.cbindexwahl.text.starts_with("#")) {
        if (dialogs_.question("Es ist zur Zeit kein Index geladen.\n\r"
                              "Möchten Sie jetzt Ihre Datenträger nach Mediendateien durchsuchen lassen?") &&
            index_erstellen)
            index_erstellen();
    }
}

void TMainform::alte_indexdateien_uebernehmen() {
    kk::app::alte_indexdateien_uebernehmen(state_.Datenpfad, dialogs_);
}

void TMainform::MainformenabledtimerTimer() {
    try {
        // Every 100 ms the window is disabled while the status window is visible or the hook
        // reports an open modal window, and enabled again otherwise. setEnabled is called only on
        // a change, e.g. status window shown while enabled gives setEnabled(false); exceptions
        // from the hook are dropped.
        const bool modal = statusdlg_->isVisible() || (modales_fenster_offen && modales_fenster_offen());
        if (modal == isEnabled())
            setEnabled(!modal);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Search

void TMainform::thread_stoppen(int nr) {
    // nr appears only in the log line and tells which caller stopped the thread.
    kk::app::Debug_Log("Thread 01:" + std::to_string(nr) + " stoppen");
    thread_->timerthread_inf_stoppen();
    rbrunning_->hide();
}

void TMainform::gitter_leeren() {
    liste_.leeren();
    count_label_->setText(QString());
}

void TMainform::sucheextstarten() {
    const std::string text = us(suchbox_->currentText());
    // An empty text does nothing, and suche_laeuft_ blocks a second search started by events
    // handled during the first one.
    if (text.empty() || suche_laeuft_)
        return;
    suche_laeuft_ = true;
    letzter_suchtext_ = text;
    // The counter lets player_befehl see that a search ran during its command.
    ++suchzaehler_;
    thread_stoppen(8);
    wartepanel_->bittewartenanzeigen();
    suche_starten();
    if (konfig().SUCHEEINGABELOESCHEN)
        suchbox_->setCurrentText(QString());
    wartepanel_->hide();
    // After the search the thread is started again to read extra information for the new rows.
    thread_->timerthread_inf_starten();
    suche_laeuft_ = false;
}

// After a command removed index rows the list is searched again. When the box was emptied after the last search
// ("SUCHEEINGABELOESCHEN"), that search's text is used, so no row of a removed entry stays listed.
void TMainform::suche_wiederholen() {
    // Only an editable box gets the old text back; in list mode the box holds fixed entries.
    if (suchbox_->currentText().isEmpty() && !letzter_suchtext_.empty() && suchbox_->isEditable())
        suchbox_->setCurrentText(qs(letzter_suchtext_));
    sucheextstarten();
}

void TMainform::suche_starten() {
    // Font and row height of the list.
    QFont f = font();
    if (konfig().listefettdrucken)
        f.setBold(true);
    if (konfig().listegrossdrucken)
        f.setPointSizeF(f.pointSizeF() + 1);
    grid_->setFont(f);
    // The row height is 1.2 times the font height, rounded: a 15 px font gives 18 px rows.
    grid_->set_row_height(static_cast<int>(std::lround(QFontMetrics(f).height() * 1.2)));
    count_label_->setText(QString());

    const std::string text = us(suchbox_->currentText());
    // The list is written in one go; the view is told once at the end.
    liste_.grid().setdrawgridautorepaint(false);
    // The returned text is the count shown in count_label_; index_erstellen is handed on for the
    // search to use.
    const std::string label = kk::search::suche_starten(suche_, bestand_, konfig(), text, index_erstellen);
    liste_.grid().setdrawgridautorepaint(true);
    nach_suche_anzeigen();
    // In criteria mode ('w') the box shows the criteria list, not the history, so it is not
    // refilled.
    if (kk::search::sucheinstellungen(konfig()).quelle != 'w') {
        // The history changed: refill the box's list, keeping its text.
        const QString t = suchbox_->currentText();
        const QSignalBlocker b(suchbox_);
        suchbox_->clear();
        for (const std::string &e : konfig().FSuchbegriffListe)
            if (!e.empty())
                suchbox_->addItem(qs(e));
        suchbox_->setCurrentText(t);
    }
    // Focus moves to the list only while the window is visible and enabled.
    if (isVisible() && isEnabled())
        grid_->setFocus();
    count_label_->setText(qs(label));
}

void TMainform::nach_suche_anzeigen() {
    ResultGridModel *m = grid_->grid_model();
    // The whole list is reported as changed, because the search rewrote it with repainting off.
    m->rows_changed(0, liste_.grid().rowcount() - 1);
    // With hits the first row becomes current and is scrolled into view; without hits no row is
    // current.
    if (liste_.trefferzahl() > 0) {
        grid_->grid_model()->set_current_row(0);
        grid_->scrollToTop();
    } else {
        grid_->setCurrentIndex(QModelIndex());
    }
    grid_->viewport()->update();
}

// A letter typed in the list goes on in the search box; only the criteria mode searches at once.
void TMainform::zeichen_getippt(const QString &zeichen) {
    // A box in list mode takes no typed text, so the letter is dropped.
    if (!suchbox_->isEditable())
        return;
    suchbox_->setCurrentText(suchbox_->currentText() + zeichen);
    suchbox_->setFocus();
    // The cursor goes to the end, so the next letter is appended too.
    suchbox_->lineEdit()->setCursorPosition(static_cast<int>(suchbox_->currentText().size()));
}

// ---------------------------------------------------------------------------------------------------------------
// Row commands

std::int64_t TMainform::aktuelle_zeile() const {
    return grid_->current_row();
}

std::string TMainform::pfad(std::int64_t zeile) {
    // A negative row (no current row) gives an empty path; otherwise the file path is read from
    // column 0.
    if (zeile < 0)
        return {};
    return liste_.lesedaten(0, zeile);
}

// A file of a web index is taken from the download folder (false: the download was started instead).
bool TMainform::bereitstellen(std::string &datei) {
    return kk::player::dateibereitstellen(datei, konfig().DOWNLOADDIR, player_->umgebung().shell);
}

bool TMainform::keine_ergebnisse() {
    const std::int64_t r = aktuelle_zeile();
    // True, after the message, when there is no current row, the row is out of range, or its first
    // cell is blank, as after an empty search.
    if (r < 0 || r >= liste_.grid().rowcount() || pf::trim_copy(liste_.grid().getcell(0, r)).empty()) {
        dialogs_.information(text_keine_ergebnisse);
        return true;
    }
    return false;
}

// A current row scrolled out of sight is moved to the first visible row before a toolbar command acts.
void TMainform::zeile_in_sicht() {
    const std::int64_t r = aktuelle_zeile();
    if (r < 0)
        return;
    const int oben = grid_->top_row();
    // Visible rows run from top_row to top_row + visible_rows. Example top 40, 20 visible, current
    // 75: row 40 becomes current.
    if (r < oben || r > oben + grid_->visible_rows())
        grid_->grid_model()->set_current_row(oben);
}

void TMainform::grid_klick() {
    // A click closes an open sort menu and makes an open info viewer follow the current row, with
    // no row taken as row 0.
    if (sortmenu_->offen())
        sortmenu_->schliessen();
    if (zinfviewer_ && zinfviewer_->isVisible())
        zinfviewer_->aktualisieren(std::max<std::int64_t>(0, aktuelle_zeile()));
}

void TMainform::infobox_zeigen() {
    const std::int64_t r = std::max<std::int64_t>(0, aktuelle_zeile());
    // The path is logged only for an existing row with a non-blank first cell; the viewer is
    // opened for row r anyway.
    kk::app::Debug_Log("DateiInfobox zeigen: " +
                       (liste_.grid().rowcount() > r && !pf::trim_copy(liste_.grid().getcell(0, r)).empty()
                            ? pfad(r)
                            : std::string()));
    zinfviewer_->anzeigen(r);
}

void TMainform::exportieren() {
    if (keine_ergebnisse())
        return;
    exportliste_->anzeigen();
}

void TMainform::zeile_setzen(std::int64_t alt) {
    const std::int64_t n = liste_.grid().rowcount();
    if (n <= 0)
        return;
    // The old position is clamped to the last row: old row 12 with 10 rows left selects row 9; an
    // empty list keeps the selection as it is.
    grid_->grid_model()->set_current_row(std::min(alt, n - 1));
}

void TMainform::datei_loeschen() {
    if (keine_ergebnisse())
        return;
    // The thread stops before the question, so it does not read the index while the row is
    // removed.
    thread_stoppen(3);
    if (!dialogs_.question("Wollen Sie diese Datei wirklich löschen?"))
        return;
    const std::int64_t r = aktuelle_zeile();
    std::string datei = pfad(r);
    kk::app::Debug_Log("Datei löschen: " + datei);
    // An existing file is first fetched through bereitstellen (web index); when that returns false
    // nothing is deleted.
    if (existiert(datei)) {
        if (!bereitstellen(datei))
            return;
        if (!pf::remove_file(datei))
            dialogs_.warning("Fehler beim löschen von:\n\r" + datei);
    }
    // A file still on disk keeps its index row; a file that was already missing only loses its
    // row.
    if (existiert(datei))
        return;
    if (!liste_.loeschedaten_row(r))
        dialogs_.warning("Fehler beim Entfernen des Eintrags aus dem Index");
    // The new search drops the removed row, and the old position is then restored, clamped to the
    // list.
    suche_wiederholen();
    zeile_setzen(r);
}

void TMainform::markierte_loeschen() {
    if (keine_ergebnisse())
        return;
    thread_stoppen(2);
    if (!dialogs_.question("Wollen Sie alle markierten Dateien wirklich löschen?"))
        return;
    const std::int64_t alt = aktuelle_zeile();
    // The status window shows the progress and works as the cancel button: closing it ends the
    // loop at the next row.
    TStatusdlg &fenster = *statusdlg_;
    kk::ui::StatusLog &s = fenster.logik();
    s.clear(false);
    s.add_log("Dateien löschen");
    s.add_log("");
    s.add_log("");
    fenster.show();
    const std::int64_t n = liste_.grid().rowcount();
    s.set_progress_max(n);
    // Removing an index row does not move the other rows of the open index, so the result rows keep their
    // references while the loop runs.
    for (std::int64_t r = 0; r < n; ++r) {
        s.set_progress(r + 1);
        if (!fenster.isVisible()) {
            s.add_log("");
            s.add_log("*** Löschvorgang abgebrochen");
            break;
        }
        const std::string zelle = liste_.grid().getcell(0, r);
        if (kk::search::ist_markiert(zelle)) {
            std::string datei = pfad(r);
            if (!datei.empty()) {
                if (existiert(datei)) {
                    // When bereitstellen fails, the whole loop ends, not just this row.
                    if (!bereitstellen(datei))
                        break;
                    kk::app::Debug_Log("Datei löschen (mehrfach): " + datei);
                    if (pf::remove_file(datei))
                        s.add_log(datei);
                    else
                        s.add_log("Fehler beim löschen von:" + datei);
                }
                if (!liste_.loeschedaten_row(r))
                    dialogs_.warning("Fehler beim Entfernen des Eintrags aus dem Index");
            }
        }
        // Events are handled after each row, so the progress shows and a closed status window is
        // seen.
        pumpe_.process_events();
    }
    // Searching again removes the deleted rows from the list; the old position is then clamped to
    // the new length.
    suche_wiederholen();
    zeile_setzen(alt);
}

void TMainform::verzeichnis_oeffnen() {
    const std::int64_t r = aktuelle_zeile();
    if (r < 0)
        return;
    const std::string datei = pfad(r);
    if (datei.empty())
        return;
    const std::string ordner = kk::media::dateiverzeichnis(datei);
    std::string fehler;
    const std::string anfang = kk::media::grossbuchstaben(datei.substr(0, std::min<std::size_t>(7, datei.size())));
    const std::string ziel = anfang != "HTTP://" ? ordner : konfig().DOWNLOADDIR;
    if (!pf::open_with_desktop(ziel, &fehler))
        kk::app::Debug_Log("Verzeichnis öffnen: " + fehler);
}

void TMainform::cover_anzeigen() {
    // With no current row, row 0 is used.
    cover_aus_verzeichnis_anzeigen(liste_, std::max<std::int64_t>(0, aktuelle_zeile()), konfig().coveroptdatei,
                                   dialogs_, *picview_);
}

void TMainform::oeffnen_mit() {
    if (keine_ergebnisse())
        return;
    thread_stoppen(13);
    std::string datei = pfad(aktuelle_zeile());
    kk::app::Debug_Log("Datei \"öffnen mit\" " + datei);
    if (datei.empty() || !bereitstellen(datei))
        return;
    std::optional<std::string> programm;
    // A set programm_waehlen hook is asked first; otherwise a file dialog opens in /usr/bin, and a
    // cancel leaves programm empty.
    if (programm_waehlen) {
        programm = programm_waehlen(datei);
    } else {
        const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("Datei mit anderem Programm öffnen"),
                                                       QStringLiteral("/usr/bin"));
        if (!p.isEmpty())
            programm = us(p);
    }
    if (!programm || programm->empty())
        return;
    std::string fehler;
    // The program runs detached with the file as its only argument; a start error is shown.
    if (!pf::start_detached(*programm, {datei}, {}, &fehler))
        dialogs_.warning(fehler);
}

void TMainform::spieldauer_ausrechnen() {
    if (keine_ergebnisse())
        return;
    const std::string dauer = liste_.gesamtlaenge();
    // An empty total shows nothing; the count in the message is every row of the list.
    if (dauer.empty())
        return;
    dialogs_.information("Die Spieldauer beträgt\n\r" + dauer + "\n\r\n\r(" + std::to_string(liste_.grid().rowcount()) +
                         " Titel verarbeitet)");
}

void TMainform::markieren() {
    const std::int64_t r = aktuelle_zeile();
    if (r >= 0)
        liste_.gridselect(r, r, true);
}

void TMainform::alle_markieren() {
    const std::int64_t n = liste_.grid().rowcount();
    if (n > 0)
        liste_.gridselect(0, n - 1, false);
}

void TMainform::alle_markierungen_aufheben() {
    liste_.griddeselectall();
}

void TMainform::sortmenue_oeffnen() {
    kk::app::Debug_Log("I_B_Sort");
    // The menu opens 2 px below the option groups, with the current sort direction.
    sortmenu_->oeffnen(suchoptionen_->geometry().bottom() + 2, konfig().sortaufsteigend);
}

void TMainform::sortieren(int art, bool aufsteigend) {
    // Repainting is off while sorting, and the view is told once that all rows changed.
    liste_.grid().setdrawgridautorepaint(false);
    liste_.suchergebnis_sortieren(art, aufsteigend);
    liste_.grid().setdrawgridautorepaint(true);
    grid_->grid_model()->rows_changed(0, liste_.grid().rowcount() - 1);
    grid_->viewport()->update();
}

// The player's commands may change the index (statistics, the removal offer): the thread stops first and goes on
// afterwards when it was still reading and no search has restarted it.
void TMainform::player_befehl(const std::function<void()> &befehl) {
    // A command that ends in suche_wiederholen raises suchzaehler_, and that search has already
    // restarted the thread, so it is not started a second time.
    const bool lief = thread_->laeuft();
    const std::uint64_t suchen = suchzaehler_;
    thread_->timerthread_inf_stoppen();
    befehl();
    if (lief && suchen == suchzaehler_)
        thread_->timerthread_inf_starten();
}

void TMainform::abspielen_zeile(std::int64_t zeile) {
    // The highlighted row is what vorherige and naechste step from; it is set only for a row in
    // range.
    if (zeile >= 0 && zeile < liste_.grid().rowcount())
        liste_.grid().sethighlightrow(zeile);
    player_befehl([&] { player_->Abspielen(zeile); });
}

void TMainform::abspielen() {
    abspielen_zeile(aktuelle_zeile());
}

void TMainform::hinzufuegen() {
    player_befehl([this] { player_->zu_playlist(); });
}

void TMainform::player_add() {
    player_befehl([this] { player_->mit_addparameter(); });
}

void TMainform::vorhoeren() {
    player_befehl([this] { player_->vorhoeren_zeile(); });
}

void TMainform::markierte_hinzufuegen() {
    player_befehl([this] { player_->alle_zu_playlist(false); });
}

void TMainform::gezeigte_hinzufuegen() {
    player_befehl([this] { player_->alle_zu_playlist(true); });
}

void TMainform::vorherige() {
    kk::app::Debug_Log("B_prev");
    const std::int64_t n = liste_.grid().rowcount();
    // One row up from the highlighted row, never below 0: row 5 plays row 4, row 0 plays row 0
    // again, no highlight (-1) plays row 0. A highlight at or past the end plays nothing.
    std::int64_t h = liste_.grid().highlightrow();
    if (h > 0)
        --h;
    else
        h = 0;
    if (n > 0 && h < n) {
        grid_->grid_model()->set_current_row(h);
        abspielen_zeile(h);
    }
    grid_->setFocus();
}

void TMainform::naechste() {
    kk::app::Debug_Log("B_next");
    const std::int64_t n = liste_.grid().rowcount();
    // One row down unless the highlight is on the last row, which then plays again: 10 rows,
    // highlight 9 stays 9; no highlight (-1) gives row 0.
    std::int64_t h = liste_.grid().highlightrow();
    if (h < n - 1)
        ++h;
    if (h < 0)
        h = 0;
    if (n > 0) {
        grid_->grid_model()->set_current_row(h);
        abspielen_zeile(h);
    }
    grid_->setFocus();
}

void TMainform::spaltenbreite_aendern(bool schmaler) {
    kk::app::Debug_Log("B_Size");
    if (liste_.grid().rowcount() > 0 && liste_.grid().getcell(1, 0).empty())
        liste_.grid().setcell(1, 0, "<-");
    // Column 1 changes in 10 px steps, never below 20 and leaving at least 20 px of the list; it
    // is then capped at the list width minus 50 and kept at least 1. Example list 600, column 200,
    // wider: 210. SynSetupGrid applies the stored value.
    const int gitter = grid_->viewport()->width();
    int breite = grid_->columnWidth(1);
    if (schmaler) {
        if (breite - 10 >= 20)
            breite -= 10;
    } else if (breite + 10 < gitter - 20) {
        breite += 10;
    }
    breite = std::min(breite, gitter - 50);
    breite = std::max(breite, 1);
    konfig().Spaltenposition = breite;
    SynSetupGrid();
}

void TMainform::index_button() {
    kk::app::Debug_Log("B_Indexverwaltung");
    // The thread stops and the index closes before the index management opens; the index list is
    // read again afterwards.
    thread_stoppen(12);
    gitter_leeren();
    bestand_.index_schliessen();
    if (indexverwaltung_oeffnen)
        indexverwaltung_oeffnen();
    indexliste_fuellen(false);
}

void TMainform::handbuch_oeffnen() {
    // The manual is looked for as a PDF in the program's start folder, and a missing file only
    // shows a warning.
    const std::string datei = state_.Startpfad + "/Klangkiste_Handbuch.pdf";
    if (!pf::file_exists(datei)) {
        dialogs_.warning("Die Hilfedatei wurde auf Ihrem lokalen Rechner nicht gefunden, bitte gehen Sie auf die "
                         "Webseite, dort finden Sie eine Kopie der Dokumentation!");
        return;
    }
    std::string fehler;
    if (!pf::open_with_desktop(datei, &fehler))
        dialogs_.warning("Fehler beim Starten der Hilfe!\n\r" + fehler);
}

void TMainform::acttotrayExecute() {
    tray_->show();
    hide();
}

void TMainform::aus_tray_wiederherstellen() {
    showNormal();
    raise();
    activateWindow();
    tray_->hide();
}

void TMainform::programm_beenden_tray() {
    // Closing works only while the window is enabled, which MainformenabledtimerTimer turns off
    // while a modal window is open.
    if (isEnabled())
        close();
    else
        dialogs_.warning("Das Programm ist grad beschäftigt und kann daher nicht geschlossen werden.\n\r"
                         "Bitte schließen Sie alle Menüs!");
}

// ---------------------------------------------------------------------------------------------------------------
// Column widths

void TMainform::SynSetupGrid() {
    // Nothing is done while minimized or while the model has fewer than two columns.
    if (isMinimized() || grid_->grid_model()->columnCount() < 2)
        return;
    const int gitter = grid_->viewport()->width();
    const int pos = konfig().Spaltenposition;
    // AlsEigeneSpalte 0 or less gives column 0 the whole width and column 1 one pixel. Otherwise
    // column 1 gets Spaltenposition at the right, e.g. list 800, position 250: 550 and 250. A list
    // narrower than position + 50 gives column 0 50 px and column 1 the rest: list 280 gives 50
    // and 230.
    if (konfig().AlsEigeneSpalte <= 0) {
        grid_->setColumnWidth(0, std::max(1, gitter - 1));
        grid_->setColumnWidth(1, 1);
    } else if (gitter < pos + 50) {
        grid_->setColumnWidth(0, 50);
        grid_->setColumnWidth(1, std::max(1, gitter - 50));
    } else {
        grid_->setColumnWidth(0, gitter - pos);
        grid_->setColumnWidth(1, pos);
    }
}

void TMainform::spaltenbreiten_setzen() {
    kk::db::colinf &inf = liste_.grid().drawgrid_columnsubinf();
    // Every sub-column width is reset to 45, then column 1 takes the widths from the settings, at
    // most 50 of them.
    for (auto &spalte : inf.cols)
        spalte.fill(45);
    const std::vector<int> b = kk::search::spaltenbreiten(konfig().zinfbreiten, konfig().zinfauswahl);
    for (std::size_t l = 0; l < b.size() && l < 50; ++l)
        inf.cols[1][l] = b[l];
}

// ---------------------------------------------------------------------------------------------------------------
// Events

bool TMainform::eventFilter(QObject *obj, QEvent *event) {
    // Return or Enter in the box starts the search and is consumed, so the combo box does not
    // handle the key itself.
    if ((obj == suchbox_ || obj == suchbox_->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            sucheextstarten();
            return true;
        }
    }
    if (obj == btnSize_ && event->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(event);
        // A release inside the size button decides by its half: at width 60, x from 30 widens
        // column 1 and x below 30 narrows it.
        if (btnSize_->rect().contains(m->position().toPoint()))
            spaltenbreite_aendern(m->position().x() >= btnSize_->width() / 2.0);
    }
    // Entering any toolbar button with the mouse already moves the current row into view before
    // the click.
    if (event->type() == QEvent::Enter)
        for (int nr = 1; nr <= 18; ++nr)
            if (obj == tb_[nr])
                zeile_in_sicht();
    return QMainWindow::eventFilter(obj, event);
}

void TMainform::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // On activation the info viewer follows the current row; the check on grid_ skips events that
    // come before the controls exist.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && grid_)
        grid_klick();
}

void TMainform::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        SynSetupGrid();
    if (startlogo_ && startlogo_->isVisible())
        startlogo_->zentrieren();
}

void TMainform::closeEvent(QCloseEvent *event) {
    shutdown();
    // The close is always accepted after shutdown.
    event->accept();
}

// Each step that can fail logs "Exception: " + its message and the next step still runs.
void TMainform::shutdown() {
    // A second call (destructor after closeEvent) returns at once.
    if (shut_down_)
        return;
    shut_down_ = true;
    auto guarded = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            kk::app::Debug_Log(std::string("Exception: ") + e.what());
        }
    };
    kk::app::Debug_Log("Programmende: Timer stoppen");
    // The timers stop first, so no start, welcome or guard tick runs during shutdown.
    for (QTimer *t : {&starttimer_, &einfuehrungtimer_, &enabledtimer_}) {
        t->stop();
        t->setInterval(0);
    }
    kk::app::Debug_Log("Programmende: Thread 01 (Zusatzinformationsthread) stoppen");
    guarded([this] { thread_->timerthread_inf_stoppen(); });
    kk::app::Debug_Log("Programmende: Shutdown (DB)");
    // The view is unbound from the grid before the database is closed.
    grid_->grid_model()->bind(nullptr);
    db_.db_done();
    kk::app::Debug_Log("Programmende: Shutdown (Konfig)");
    guarded([this] {
        // What the controls hold goes into the settings first.
        if (start_executed_) {
            const std::string wahl = pf::trim_copy(bestand_.cbindexwahl.text);
            if (!wahl.starts_with("#"))
                konfig().AKTUELL = wahl;
            konfig().SUCHEINALLENLISTEN = cballeindexdateien_->isChecked();
        }
        std::string error;
        if (!kk::app::konfig_speichern(state_.konfig, state_.Datenpfad, &error))
            kk::app::Debug_Log("Exception: " + error);
        if (!fenster_speichern(kk::app::konfigdatei(state_.Datenpfad), *this, &error))
            kk::app::Debug_Log("Exception: " + error);
    });
    if (zinfviewer_->isVisible())
        zinfviewer_->close();
    kk::app::Debug_Log("Programmende: Shutdown (Tray)");
    guarded([this] { tray_->hide(); });
    kk::app::Debug_Log("Programmende: Shutdown (Debug)");
    // The debug log is closed last, and any exception from it is dropped.
    try {
        kk::app::Debug_Done(true, dialogs_);
    } catch (...) {
    }
}

} // namespace kk::gui
