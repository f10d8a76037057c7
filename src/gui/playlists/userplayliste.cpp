/*
 * Provides the playlist window. PlaylistView is a table on the playlist grid that turns keys,
 * mouse drags, double clicks, the context menu and dropped files into signals or direct calls on
 * the playlist. Tuserplayliste is a main window with tool buttons, the view, play/previous/next
 * buttons, mode radios and a file counter refreshed by a timer. Menu and button commands act on
 * the playlist obtained from the session. File and folder choices and the report viewer go through
 * the replaceable datei_waehlen, ordner_waehlen and bericht_oeffnen. The window places itself
 * under the main window, and its destructor unbinds the model, the view and the tag editor hook.
 */
#include "gui/playlists/userplayliste.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/debug_log.h"
#include "app/syspfadutil.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/row_actions.h"
#include "gui/app/window_registry.h"
#include "gui/app/zwischenablage.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/output/listendruck.h"
#include "gui/playlists/playlistexport.h"
#include "gui/playlists/playlistimport.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace kk::gui {
namespace pl = kk::playlists;
namespace pf = kk::platform;

namespace {

// The dropped files with their path bytes as they are (names that are not UTF-8 included).
std::vector<std::string> lokale_dateien(const QMimeData *daten) {
    // The drag handlers and the drop all use this, so a drag is accepted exactly when the drop
    // would yield files.
    return dateien_aus_mime(daten);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The list

PlaylistView::PlaylistView(pl::Tuserplayliste &liste, QWidget *parent) : QTableView(parent), liste_(liste) {
    setObjectName(QStringLiteral("userplaylistgrid"));
    setAccessibleName(QStringLiteral("Playliste"));
    setToolTip(QStringLiteral("Sie können die Einträge einfach per Drag&Drop untereinander vertauschen, rechte "
                              "Maustaste für mehr Funktionen"));
    gitteransicht_einrichten(*this, model_, delegate_);
    drops_annehmen(true);
    // The cursor the list had without a view stays where it was.
    const std::int64_t r = liste_.zeile();
    model_.bind(&liste_.grid());
    liste_.grid().setdrawgridautorepaint(true);
    // The row read before bind is set again afterwards, and a negative row becomes 0.
    liste_.setzeile(std::max<std::int64_t>(r, 0));
}

void PlaylistView::drops_annehmen(bool ja) {
    // Drops arrive at the viewport.
    setAcceptDrops(ja);
    viewport()->setAcceptDrops(ja);
}

int PlaylistView::visible_rows() const {
    return sichtbare_zeilen(*this);
}

void PlaylistView::aktuelle_zeigen() {
    const QModelIndex i = currentIndex();
    if (!i.isValid())
        return;
    // rowAt(0) is -1 when no row lies at the top edge, for example in an empty view, so it is
    // clamped to 0.
    const int oben = std::max(0, rowAt(0));
    // Scrolls only when the current row lies outside the range from oben to oben plus visible
    // rows. Example: top row 10 and 20 visible rows; rows 10 to 30 stay put, and row 31 scrolls to
    // the top.
    if (i.row() < oben || i.row() > oben + visible_rows())
        scrollTo(i, QAbstractItemView::PositionAtTop);
}

void PlaylistView::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Return, Enter, Delete and minus are consumed here and never reach QTableView. All other keys
    // keep the default handling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit enterGedrueckt();
        return;
    }
    if (key == Qt::Key_Delete) {
        emit loeschenGedrueckt();
        return;
    }
    // The typed text is compared, not the key code, so a minus from any key position counts.
    if (event->text() == QStringLiteral("-")) {
        emit vorhoerenGedrueckt();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PlaylistView::mousePressEvent(QMouseEvent *event) {
    // The base handling runs first, so the current row is already the pressed cell when the drag
    // begins.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        liste_.ziehen_beginnen();
}

void PlaylistView::mouseMoveEvent(QMouseEvent *event) {
    // While the playlist drags with the left button held, moves go to the playlist instead of the
    // default selection handling.
    if (liste_.zieht() && (event->buttons() & Qt::LeftButton)) {
        // rowAt gives -1 beyond the last row, and that value is passed on unchanged.
        liste_.ziehen_ueber(rowAt(event->position().toPoint().y()));
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void PlaylistView::mouseReleaseEvent(QMouseEvent *event) {
    // The drag ends on every button release, before the base handling.
    liste_.ziehen_beenden();
    QTableView::mouseReleaseEvent(event);
}

void PlaylistView::mouseDoubleClickEvent(QMouseEvent *event) {
    // doppelklick is called for every double click. Play through enterGedrueckt follows only a
    // left double click on a cell, not on empty space.
    liste_.doppelklick();
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit enterGedrueckt();
}

void PlaylistView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid())
        setCurrentIndex(i);
    emit kontextmenu(event->globalPos());
}

void PlaylistView::dragEnterEvent(QDragEnterEvent *event) {
    // Only drags carrying files are accepted. dragMoveEvent repeats the check, because a move that
    // is not accepted ends in a no-drop cursor.
    if (!lokale_dateien(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlaylistView::dragMoveEvent(QDragMoveEvent *event) {
    if (!lokale_dateien(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlaylistView::dropEvent(QDropEvent *event) {
    const std::vector<std::string> dateien = lokale_dateien(event->mimeData());
    if (dateien.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The files are emitted rather than added, so the window decides whether to take them.
    emit dateienAbgelegt(dateien);
}

// ---------------------------------------------------------------------------------------------------------------
// The window

Tuserplayliste::Tuserplayliste(kk::session::Session &session, WindowRegistry &fenster, RowActions &aktionen,
                               QWidget *haupt)
    : QMainWindow(haupt), TFormHook(this), s_(session), l_(session.playliste()), fenster_(fenster), aktionen_(aktionen),
      haupt_(haupt) {
    setObjectName(QStringLiteral("Userplayliste"));
    setWindowTitle(QStringLiteral("Playliste"));
    setAccessibleName(QStringLiteral("Playliste"));
    // controls_anlegen comes first because zaehlen, started below, writes to zaehler_.
    controls_anlegen();
    menues_anlegen();
    l_.grid().sethighlightrow(-1);
    // The playlist calls this hook to open the tag editor. The destructor resets it to nullptr, so
    // the playlist no longer calls into this window.
    l_.tageditor = [this](const std::string &datei) { aktionen_.tageditor_oeffnen(datei); };
    // The counter refreshes every 500 ms. The direct zaehlen() call fills it at once instead of
    // after the first tick.
    zaehltimer_.setInterval(500);
    connect(&zaehltimer_, &QTimer::timeout, this, &Tuserplayliste::zaehlen);
    zaehltimer_.start();
    zaehlen();
    // speichern picks the save dialog, and an empty vorschlag starts in the playlist folder. A
    // saved name without a suffix gets .m3u, so "liste" becomes "liste.m3u" while "liste.m3u8"
    // stays as typed.
    datei_waehlen = [this](bool speichern, const std::string &vorschlag) -> std::optional<std::string> {
        const QString ordner = qs(vorschlag.empty() ? l_.playlistordner() : vorschlag);
        const QString filter = QStringLiteral("Playliste (*.m3u *.m3u8)");
        QString d = speichern ? QFileDialog::getSaveFileName(this, QString(), ordner, filter)
                              : QFileDialog::getOpenFileName(this, QString(), ordner, filter);
        if (d.isEmpty())
            return std::nullopt;
        if (speichern && QFileInfo(d).suffix().isEmpty())
            d += QStringLiteral(".m3u");
        return us(d);
    };
    ordner_waehlen = [this]() -> std::optional<std::string> {
        std::string pfad;
        // A cancelled choice or a path of only whitespace gives nullopt. Otherwise the path is
        // returned untrimmed.
        if (!kk::app::verzeichnis_waehlen(pfad, s_.dialogs()) || pf::trim_copy(pfad).empty())
            return std::nullopt;
        return pfad;
    };
    // Opens the report with the desktop's default program. It is a member so it can be replaced
    // like the two choosers.
    bericht_oeffnen = [](const std::string &datei) { pf::open_with_desktop(datei); };
}

Tuserplayliste::~Tuserplayliste() {
    // The timer is stopped before anything is torn down. The model is then unbound and nullptr is
    // passed to ansicht, so the playlist keeps no link to this window's widgets.
    zaehltimer_.stop();
    view_->grid_model()->bind(nullptr);
    l_.ansicht(nullptr);
    l_.tageditor = nullptr;
}

void Tuserplayliste::controls_anlegen() {
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto *haupt = new QVBoxLayout(client);
    haupt->setContentsMargins(4, 4, 4, 4);
    haupt->setSpacing(3);

    // The tool buttons: play, tag editor, pre-listen, remove, remove all, copy, the playlist file menu.
    struct Knopf {
        const char *hinweis, *name;
        QStyle::StandardPixmap bild;
    };
    const Knopf knoepfe[] = {
        {"Datei abspielen (Doppelklick)", "Datei abspielen", QStyle::SP_MediaPlay},
        {"Datei Info / Tageditor", "Datei Info / Tageditor", QStyle::SP_FileDialogInfoView},
        {"Datei vorhöhren (auf optionaler 2. Soundkarte) (='<'-Taste)", "Datei vorhören", QStyle::SP_MediaVolume},
        {"Datei aus Liste entfernen", "Datei aus Liste entfernen", QStyle::SP_DialogDiscardButton},
        {"Alle Dateien aus Liste entfernen", "Alle Dateien aus Liste entfernen", QStyle::SP_TrashIcon},
        {"Alle Dateien der Playliste an einen anderen Ort kopieren", "Dateien an einen anderen Ort kopieren",
         QStyle::SP_DirOpenIcon},
        {"Paylistendateimenü (laden, speichern, löschen, importieren, ...)", "Playlistendateimenü",
         QStyle::SP_FileDialogDetailedView},
    };
    auto *werkzeuge = new QHBoxLayout;
    werkzeuge->setSpacing(2);
    int tag = 1;
    for (const Knopf &k : knoepfe) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tb%1").arg(tag));
        b->setIcon(style()->standardIcon(k.bild));
        b->setToolTip(QString::fromUtf8(k.hinweis));
        b->setAccessibleName(QString::fromUtf8(k.name));
        b->setAutoRaise(true);
        // Every tool button's events pass through this window's eventFilter before reaching the
        // button.
        b->installEventFilter(this);
        // tag numbers the buttons 1 to 7 in array order and is the number werkzeugknopf switches
        // on. The lambda copies it, so each button keeps its own number.
        connect(b, &QToolButton::clicked, this, [this, tag] { werkzeugknopf(tag, true); });
        tools_.push_back(b);
        werkzeuge->addWidget(b);
        // The gap falls after button 5, between the two remove buttons and the copy and file menu
        // buttons.
        if (tag == 5)
            werkzeuge->addSpacing(12); // the untagged spacer
        ++tag;
    }
    werkzeuge->addStretch(1);
    haupt->addLayout(werkzeuge);

    // The view binds the playlist grid in its own constructor.
    view_ = new PlaylistView(l_, this);
    haupt->addWidget(view_, 1);

    auto *unten = new QHBoxLayout;
    auto *absp = new QPushButton(QStringLiteral("Absp."), this);
    absp->setObjectName(QStringLiteral("btnplay"));
    absp->setAccessibleName(QStringLiteral("Abspielen"));
    auto *vorh = new QPushButton(QStringLiteral("Vorh."), this);
    vorh->setObjectName(QStringLiteral("btnprev"));
    vorh->setAccessibleName(QStringLiteral("Vorheriger Eintrag"));
    auto *naechst = new QPushButton(QStringLiteral("Nächst."), this);
    naechst->setObjectName(QStringLiteral("btnnext"));
    naechst->setAccessibleName(QStringLiteral("Nächster Eintrag"));
    rbplayliste_ = new QRadioButton(QStringLiteral("Playliste"), this);
    rbplayliste_->setObjectName(QStringLiteral("rbplayliste"));
    rbplayliste_->setAccessibleName(QStringLiteral("Modus Playliste"));
    rbwarteliste_ = new QRadioButton(QStringLiteral("Warteliste"), this);
    rbwarteliste_->setObjectName(QStringLiteral("rbwarteliste"));
    rbwarteliste_->setAccessibleName(QStringLiteral("Modus Warteliste"));
    zaehler_ = new QLabel(this);
    zaehler_->setObjectName(QStringLiteral("countlabel"));
    zaehler_->setAccessibleName(QStringLiteral("Anzahl Dateien"));
    for (QWidget *w : std::initializer_list<QWidget *>{absp, vorh, naechst, rbplayliste_, rbwarteliste_})
        unten->addWidget(w);
    unten->addStretch(1);
    unten->addWidget(zaehler_);
    haupt->addLayout(unten);

    connect(absp, &QPushButton::clicked, this, [this] {
        kk::app::Debug_Log("B_Play");
        l_.abspielen_aktuell();
    });
    connect(vorh, &QPushButton::clicked, this, [this] { l_.vorherige(); });
    connect(naechst, &QPushButton::clicked, this, [this] { l_.naechste(); });
    // The radios write the mode straight into the configuration, 0 for playlist and 1 for waiting
    // list. anzeigen resets any other value to 0.
    connect(rbplayliste_, &QRadioButton::clicked, this, [this] { s_.konfig().userplaylistemode = 0; });
    connect(rbwarteliste_, &QRadioButton::clicked, this, [this] { s_.konfig().userplaylistemode = 1; });
    connect(view_, &PlaylistView::enterGedrueckt, this, [this] { l_.abspielen_aktuell(); });
    connect(view_, &PlaylistView::loeschenGedrueckt, this, [this] { l_.eintragentfernen(l_.zeile()); });
    connect(view_, &PlaylistView::vorhoerenGedrueckt, this, &Tuserplayliste::vorhoeren);
    // The view reports the global position after making the clicked row current, and the popup
    // opens there.
    connect(view_, &PlaylistView::kontextmenu, this, [this](const QPoint &p) { popup_->popup(p); });
    connect(view_, &PlaylistView::dateienAbgelegt, this, [this](const std::vector<std::string> &dateien) {
        // Nothing is taken while the main window waits for another window.
        if (!haupt_->isEnabled() || fenster_.modal_open())
            return;
        l_.dateien_ablegen(dateien);
    });

    // With WindowShortcut, F3 and Ctrl+C work anywhere in this window, the table included, but not
    // in other windows.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, &Tuserplayliste::upsuche);
    auto *kopie = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
    kopie->setContext(Qt::WindowShortcut);
    connect(kopie, &QShortcut::activated, this, &Tuserplayliste::zwischenablage);
}

QAction *Tuserplayliste::befehl(QMenu *menu, const QString &text, std::function<void()> f) {
    QAction *a = menu->addAction(text);
    // The action belongs to the menu. The window is the connection's context, so the connection
    // ends when the window is destroyed.
    connect(a, &QAction::triggered, this, std::move(f));
    return a;
}

void Tuserplayliste::menues_anlegen() {
    dateimenue_ = new QMenu(QStringLiteral("Playlistendateimenü"), this);
    dateimenue_->setObjectName(QStringLiteral("Playlistendateimenue"));
    befehl(dateimenue_, QStringLiteral("Playliste laden"), [this] { laden(false); });
    befehl(dateimenue_, QStringLiteral("Playliste laden (hinzufügen)"), [this] { laden(true); });
    befehl(dateimenue_, QStringLiteral("Playliste speichern"), [this] { speichern(); });
    befehl(dateimenue_, QStringLiteral("Playliste löschen"), [this] { loeschen(); });
    dateimenue_->addSeparator();
    befehl(dateimenue_, QStringLiteral("Playliste leeren"), [this] { l_.leeren(); });
    befehl(dateimenue_, QStringLiteral("Alle Dateien aus der Playliste entfernen"), [this] { l_.alle_entfernen(); });
    dateimenue_->addSeparator();
    befehl(dateimenue_, QStringLiteral("Playliste importieren"), [this] { importieren(); });
    befehl(dateimenue_, QStringLiteral("Playliste exportieren"), [this] { exportieren(); });
    befehl(dateimenue_, QStringLiteral("Playliste drucken"),
           [this] { listedrucken(s_, true, aktionen_.drucker_waehlen, this); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("UserplaylistePopup"));
    befehl(popup_, QStringLiteral("Abspielen (=Doppelklick)"), [this] { l_.abspielen_aktuell(); });
    befehl(popup_, QStringLiteral("Datei vorhören (='-' Taste)"), [this] { vorhoeren(); });
    befehl(popup_, QStringLiteral("Datei Info / Tag-Editor"), [this] { tageditor(); });
    befehl(popup_, QStringLiteral("Datei aus Liste entfernen"), [this] { l_.eintragentfernen(l_.zeile()); });
    popup_->addSeparator();
    befehl(popup_, QStringLiteral("Playliste nach einem Schlagwort durchsuchen (=F3-Taste)"), [this] { upsuche(); });
    befehl(popup_, QStringLiteral("Playliste überprüfen / reparieren"), [this] { ueberpruefen(); });
    popup_->addSeparator();
    befehl(popup_, QStringLiteral("Dateien dieser Playliste an einen anderen Ort kopieren"), [this] { kopieren(); });
    befehl(popup_, QStringLiteral("Dateien dieser Playliste in die Zwischenablage kopieren"),
           [this] { zwischenablage(); });
    befehl(popup_, QStringLiteral("Dateigröße aller Dateien der Playliste bestimmen"), [this] { groesse(); });
    popup_->addSeparator();
    popup_->addMenu(dateimenue_);
}

void Tuserplayliste::zaehlen() {
    const QString t = qs(l_.zaehltext());
    // Setting the text only when it changed means the 500 ms timer causes no relayout while the
    // count stays the same.
    if (zaehler_->text() != t)
        zaehler_->setText(t);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and docking

void Tuserplayliste::anzeigen(bool vis) {
    setMinimumSize(400, 200);
    // The visibility flag is stored even for false. In that case the method only sets position,
    // font and mode radios, and returns before showing.
    s_.konfig().USERPLAYLISTE = vis;
    setposition(true);
    QFont f = haupt_->font();
    f.setBold(s_.konfig().listefettdrucken);
    // Large print adds one point, so a 9 pt font becomes 10 pt.
    if (s_.konfig().listegrossdrucken)
        f.setPointSizeF(f.pointSizeF() + 1);
    view_->setFont(f);
    // Row height is 1.2 times the height of an X in that font, truncated and at least 1. A 15 px X
    // gives 18 px rows.
    view_->verticalHeader()->setDefaultSectionSize(
        std::max(1, static_cast<int>(QFontMetrics(f).boundingRect(QStringLiteral("X")).height() * 1.2)));
    l_.suchtext_vergessen();
    const bool warte = l_.warteliste();
    // A stored mode other than 0 or 1 is reset to 0. The radios, however, follow warteliste(), not
    // the stored number.
    if (s_.konfig().userplaylistemode != 0 && s_.konfig().userplaylistemode != 1)
        s_.konfig().userplaylistemode = 0;
    rbplayliste_->setChecked(!warte);
    rbwarteliste_->setChecked(warte);
    if (!vis)
        return;
    show();
    raise();
    setgrid();
    angedockt_ = true;
    const std::int64_t aktuell = l_.zeile();
    const std::int64_t sichtbar = view_->visible_rows();
    // If the current row fits on the first page, the view goes to the top. Otherwise the top row
    // is rowcount minus visible rows, pulled back to current minus 2 when that would reach the
    // current row. Example: 100 rows, 20 visible, current 50 puts row 48 at the top; current 90
    // puts row 80 there.
    if (aktuell < sichtbar - 1) {
        view_->scrollToTop();
    } else {
        std::int64_t t = l_.grid().rowcount() - sichtbar;
        if (t >= aktuell)
            t = aktuell - 2;
        // A list shorter than current minus 2 leaves t negative, and then nothing scrolls.
        if (t >= 0)
            view_->scrollTo(view_->grid_model()->index(static_cast<int>(t), 0), QAbstractItemView::PositionAtTop);
    }
    view_->setFocus();
    // Drops are accepted again because closeEvent switched them off.
    view_->drops_annehmen(true);
}

void Tuserplayliste::setposition(bool groesseauch) {
    const QRect rahmen = haupt_->frameGeometry();
    if (groesseauch) {
        const QScreen *bildschirm = haupt_->screen();
        // Height is 200 px at 96 dpi scaled to the screen's logical DPI, 300 px at 144 dpi, and
        // never below the minimum height. Without a screen, 96 is assumed. The width matches the
        // main window.
        const double dpi = bildschirm ? bildschirm->logicalDotsPerInchY() : 96.0;
        resize(haupt_->width(), std::max(minimumHeight(), static_cast<int>(200 * dpi / 96)));
    }
    // The window sits directly below the main window's frame, with left edges aligned.
    move(rahmen.left(), rahmen.bottom() + 1);
}

void Tuserplayliste::setgrid() {
    // Nothing is done while the main window is minimized. showEvent and resizeEvent call this
    // again later.
    if (haupt_->isMinimized())
        return;
    // spaltenbreiten splits the viewport width by the configured column position into the widths
    // of the first two columns.
    const auto [a, b] = pl::Tuserplayliste::spaltenbreiten(view_->viewport()->width(), s_.konfig().Spaltenposition);
    view_->setColumnWidth(0, a);
    view_->setColumnWidth(1, b);
}

void Tuserplayliste::umschalten() {
    if (isVisible()) {
        close();
        return;
    }
    anzeigen(true);
}

void Tuserplayliste::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    setgrid();
}

void Tuserplayliste::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    setgrid();
}

void Tuserplayliste::closeEvent(QCloseEvent *event) {
    kk::app::Debug_Log("Formclose Userplayliste");
    view_->drops_annehmen(false);
    // Only closing a visible window clears the stored visibility and saves the default playlist.
    // Closing a hidden window changes neither.
    if (isVisible()) {
        s_.konfig().USERPLAYLISTE = false;
        l_.defaultspeichern();
    }
    angedockt_ = false;
    event->accept();
}

void Tuserplayliste::popup_zeigen() {
    // The popup opens at this window's top-left corner.
    popup_->popup(mapToGlobal(QPoint(0, 0)));
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

void Tuserplayliste::werkzeugknopf(int knopf, bool ausfuehren) {
    // Every tool button first scrolls the current row into view. With ausfuehren false, that is
    // all that happens.
    view_->aktuelle_zeigen();
    if (!ausfuehren)
        return;
    switch (knopf) {
    case 1:
        l_.abspielen_aktuell();
        break;
    case 2:
        tageditor();
        break;
    case 3:
        vorhoeren();
        break;
    case 4:
        l_.eintragentfernen(l_.zeile());
        break;
    case 5:
        l_.alle_entfernen();
        break;
    case 6:
        kopieren();
        break;
    case 7: {
        // The file menu opens at the lower-left corner of button 7.
        QToolButton *b = werkzeug(7);
        dateimenue_->popup(b->mapToGlobal(QPoint(0, b->height())));
        break;
    }
    default:
        break;
    }
}

void Tuserplayliste::tageditor() {
    const auto datei = l_.aktuelle_datei();
    // Without a current file this returns silently. A listed file that no longer exists gets a
    // warning naming it instead of the editor.
    if (!datei)
        return;
    kk::app::Debug_Log("UP: Dateiinfo");
    if (pf::file_exists(*datei))
        aktionen_.tageditor_oeffnen(*datei);
    else
        s_.dialogs().warning(pl::mit_wert(pl::text_datei_fehlt, *datei));
}

void Tuserplayliste::vorhoeren() {
    if (!l_.aktuelle_datei())
        return;
    // The pause object lives until the method returns, so it spans the whole pre-listen call.
    const kk::session::ThreadPause pause(s_, kk::session::Anlass::PlaylisteVorhoeren);
    l_.vorhoeren();
}

void Tuserplayliste::upsuche() {
    view_->setFocus();
    l_.upsuche();
}

void Tuserplayliste::laden(bool anhaengen) {
    const auto datei = datei_waehlen(false, {});
    if (!datei)
        return;
    // The chosen file becomes the suggestion for the next save, even if loading fails.
    letzte_datei_ = *datei;
    // Plain loading passes true as the third argument and "hinzufügen" passes false.
    if (!l_.playlisteladen(*datei, true, !anhaengen))
        s_.dialogs().warning(pl::text_nicht_geladen);
}

void Tuserplayliste::speichern() {
    const auto datei = datei_waehlen(true, letzte_datei_);
    if (!datei)
        return;
    if (!l_.playlistespeichern(*datei, true))
        s_.dialogs().warning(pl::text_nicht_gespeichert);
}

void Tuserplayliste::loeschen() {
    const auto datei = datei_waehlen(false, {});
    // A cancelled dialog does nothing. Otherwise the chosen file goes to playlisteloeschen without
    // a further question here.
    if (datei)
        l_.playlisteloeschen(*datei);
}

void Tuserplayliste::ueberpruefen() {
    static const char *const teile[] = {
        "Playliste überprüfen:",
        "",
        "Hierbei werden ungültige Dateilinks über den Index zu korrigieren,",
        "dies funktioniert wenn:",
        "- der Index aktualisiert wurde",
        "- der richtige Index eingestellt wurde",
        "- die Dateien nur verschoben, nicht aber gelöscht oder umbenannt wurden",
        "",
        "Wollen Sie diese Funktion jetzt ausführen?",
    };
    std::string frage;
    for (const char *t : teile)
        frage += (frage.empty() ? "" : "\n\r") + std::string(t);
    if (!s_.dialogs().question(frage))
        return;
    // The busy display spans the check. The callback empties the result list and, when it is set,
    // the index's result grid.
    s_.display().busy(true);
    const auto erg = l_.ueberpruefen(s_.indexbestand(), s_.anpassung(), [this] {
        s_.ergebnisliste().leeren();
        if (s_.indexbestand().ergebnisgitter_leeren)
            s_.indexbestand().ergebnisgitter_leeren();
    });
    s_.display().busy(false);
    // A report opens only if there is a result, it names a report file, and an opener is set.
    if (erg && !erg->bericht.empty() && bericht_oeffnen)
        bericht_oeffnen(erg->bericht);
}

void Tuserplayliste::kopieren() {
    if (!l_.aktuelle_datei())
        return;
    // Without a current file this returns before the pause. The pause is taken before the folder
    // dialog and lasts through the copy.
    const kk::session::ThreadPause pause(s_, kk::session::Anlass::PlaylisteKopieren);
    kk::app::Debug_Log("UP:Dateien kopieren");
    const auto ziel = ordner_waehlen();
    if (!ziel)
        return;
    // The status window's log is cleared and the window shown. Closing the status window makes the
    // callback return true, which tells dateien_kopieren to stop.
    TStatusdlg &status = fenster_.get<TStatusdlg>();
    status.log().clear(false);
    status.zeigen();
    l_.dateien_kopieren(
        *ziel, status.log(), [&status] { return !status.offen(); }, s_.pumpe());
}

void Tuserplayliste::zwischenablage() {
    // Answering yes copies every existing file of the playlist. Answering no copies only the
    // current row's file from column 2.
    if (s_.dialogs().question(pl::text_zwischenablage_frage)) {
        kk::app::Debug_Log("UP: Dateien (" + std::to_string(l_.grid().rowcount()) + ") in Zwischenablage");
        const std::vector<std::string> dateien = l_.vorhandene_dateien();
        if (!dateien.empty())
            dateien_in_zwischenablage(dateien);
        return;
    }
    kk::app::Debug_Log("UP: Datei in Zwischenablage");
    const std::int64_t r = l_.zeile();
    // Without a current row, r is negative. That gives an empty name and the not-found warning.
    const std::string datei = r >= 0 ? l_.grid().getcell(2, r) : std::string();
    if (!datei.empty() && pf::file_exists(datei))
        dateien_in_zwischenablage({datei});
    else
        s_.dialogs().warning(pl::mit_wert(pl::text_nicht_gefunden, datei));
}

void Tuserplayliste::groesse() {
    // The size is reported as a whole number from groesse_mb with " MB" appended.
    s_.dialogs().information(std::to_string(l_.groesse_mb()) + " MB");
}

void Tuserplayliste::importieren() {
    // Both windows are fetched from the window registry, and their anzeigen runs them modally.
    fenster_.get<Tuserplaylistenimport>().anzeigen();
}

void Tuserplayliste::exportieren() {
    fenster_.get<Tuserplaylistenexport>().anzeigen();
}

} // namespace kk::gui
