/*
 * Builds the album window docked to the right of the main window: a search box, one radio button
 * per search mode, a two-column list bound to alben_'s grid, a count label and a context menu.
 * Enter in the box, a mode click or "Alle" runs a search in alben_, then nach_suche refreshes the
 * model, cursor, count and column widths. The list's commands take the album under the cursor and
 * pass it to the albumwaehlen callback, the row actions, the folder opener or the picture viewer.
 * The first time the window is shown, it also warms up the album flow window after a delay.
 */
#include "gui/albums/albenexplorer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/debug_log.h"
#include "gui/albums/albflow.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/row_actions.h"
#include "gui/app/window_registry.h"
#include "gui/viewers/picview.h"
#include "platform/text.h"

namespace kk::gui {

namespace al = kk::albums;

// ---------------------------------------------------------------------------------------------------------------
// The list

void AlbenDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    // The base fills text and style first. Only then are long texts made to end in an ellipsis,
    // and column 1 right-aligned.
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideRight;
    if (index.column() == 1)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

AlbenListe::AlbenListe(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("albengrid"));
    setAccessibleName(QStringLiteral("Alben"));
    setToolTip(QString::fromUtf8(al::liste_hint));
    gitteransicht_einrichten(*this, model_, delegate_);
    // Set last, so it replaces any item delegate installed by the setup call above.
    setItemDelegate(&zellen_);
}

void AlbenListe::keyPressEvent(QKeyEvent *event) {
    // Return and Enter become enterGedrueckt and are not passed on, so the table's own Enter
    // handling never runs.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterGedrueckt();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Only a left double click on a real cell opens the album. The base handler is not called, so no
// double-click editing starts.
void AlbenListe::mouseDoubleClickEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid()) {
        setCurrentIndex(i);
        emit enterGedrueckt();
    }
}

void AlbenListe::contextMenuEvent(QContextMenuEvent *event) {
    // The clicked row becomes current before the menu opens, so the commands act on it. On empty
    // space, the old current row stays and the menu still opens.
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid())
        setCurrentIndex(i);
    emit kontextmenu(event->globalPos());
}

// ---------------------------------------------------------------------------------------------------------------
// The window

TAlbenExplorer::TAlbenExplorer(kk::session::Session &session, WindowRegistry &fenster, RowActions &aktionen,
                               QWidget *haupt)
    : QMainWindow(haupt), TFormHook(this), s_(session), fenster_(fenster), aktionen_(aktionen), haupt_(haupt),
      alben_(session.indexbestand(), session.ergebnisliste(), session.konfig(), session.anpassung(),
             session.dialogs()) {
    setObjectName(QStringLiteral("Albenexplorer"));
    setWindowTitle(QString::fromUtf8(al::fenster_titel));
    setAccessibleName(QString::fromUtf8(al::fenster_titel));
    // The search reads index rows that the additional-information thread may rewrite: it pauses meanwhile.
    alben_.lesepause = [&session] {
        // The pause is type-erased into shared_ptr<void>. The ThreadPause lives until the caller
        // drops its last copy.
        return std::shared_ptr<void>(
            std::make_shared<kk::session::ThreadPause>(session, kk::session::Anlass::Albensuche));
    };
    controls_anlegen();
    // The model reads alben_'s grid directly, so the destructor must unbind it.
    liste_->grid_model()->bind(&alben_.grid());
    alben_.grid().setdrawgridautorepaint(true);
    alben_.grid().setdrawgrid_columnsubmode(false);
    alben_.grid().setdrawgrid_columnsubseparator(", ");
    modus_anzeigen();
}

TAlbenExplorer::~TAlbenExplorer() {
    // The list is a child widget and outlives the member alben_, which is destroyed before the
    // base class deletes children. Unbinding first keeps the model from reading a destroyed grid.
    liste_->grid_model()->bind(nullptr);
}

// Returns nullptr for a letter without a button, and modus_anzeigen then checks nothing.
QRadioButton *TAlbenExplorer::modusknopf(char modus) {
    for (const auto &[m, b] : modi_)
        if (m == modus)
            return b;
    return nullptr;
}

void TAlbenExplorer::controls_anlegen() {
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto *haupt = new QVBoxLayout(client);
    haupt->setContentsMargins(4, 4, 4, 4);
    haupt->setSpacing(3);

    eingabe_ = new QComboBox(this);
    eingabe_->setObjectName(QStringLiteral("Suchbegriffeingabe"));
    eingabe_->setAccessibleName(QStringLiteral("Albensuche"));
    eingabe_->setEditable(true);
    eingabe_->setInsertPolicy(QComboBox::NoInsert);
    // The filter lets eventFilter take Enter from the line edit. NoInsert keeps typed text out of
    // the item list, which suchbegriffboxfuellen rebuilds instead.
    eingabe_->lineEdit()->installEventFilter(this);
    haupt->addWidget(eingabe_);

    auto *knoepfe = new QHBoxLayout;
    btnalle_ = new QPushButton(QStringLiteral("Alle"), this);
    btnalle_->setObjectName(QStringLiteral("btnall"));
    btnalle_->setAccessibleName(QStringLiteral("Alle Alben"));
    btnalle_->setToolTip(QString::fromUtf8(al::alle_hint));
    btnstoebern_ = new QPushButton(QStringLiteral("Stöbern"), this);
    btnstoebern_->setObjectName(QStringLiteral("btnstoebern"));
    btnstoebern_->setAccessibleName(QStringLiteral("Stöbern"));
    btnstoebern_->setToolTip(QStringLiteral("Alle Alben der Liste als Cover durchblättern"));
    knoepfe->addWidget(btnalle_);
    knoepfe->addWidget(btnstoebern_);
    haupt->addLayout(knoepfe);

    auto *modi = new QGridLayout;
    modi->setSpacing(2);
    int i = 0;
    for (const al::Albenmodus &m : al::albenmodi()) {
        auto *b = new QRadioButton(QString::fromUtf8(m.caption), this);
        b->setObjectName(QString::fromUtf8(m.knopf));
        b->setAccessibleName(QStringLiteral("Suche nach ") + QString::fromUtf8(m.caption));
        b->setToolTip(QString::fromUtf8(m.hint));
        // Two buttons per row: i = 0 and 1 go to row 0, i = 2 and 3 to row 1.
        modi->addWidget(b, i / 2, i % 2);
        const char buchstabe = m.buchstabe;
        const std::string log = m.klick_log;
        connect(b, &QRadioButton::clicked, this, [this, buchstabe, log] {
            kk::app::Debug_Log(log);
            modus_waehlen(buchstabe);
        });
        modi_.emplace_back(buchstabe, b);
        ++i;
    }
    haupt->addLayout(modi);

    liste_ = new AlbenListe(this);
    haupt->addWidget(liste_, 1);
    zaehler_ = new QLabel(qs(alben_.count_label()), this);
    zaehler_->setObjectName(QStringLiteral("count_label"));
    zaehler_->setAccessibleName(QStringLiteral("Anzahl Alben"));
    haupt->addWidget(zaehler_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("AlbenexplorerPopup"));
    // Each menu entry calls a member command that finds its album through aktuelles_album.
    auto befehl = [this](const char *text, void (TAlbenExplorer::*f)()) {
        connect(popup_->addAction(QString::fromUtf8(text)), &QAction::triggered, this, f);
    };
    befehl(al::menue_zeigen, &TAlbenExplorer::album_zeigen);
    befehl(al::menue_playliste, &TAlbenExplorer::album_zur_playliste);
    befehl(al::menue_verzeichnis, &TAlbenExplorer::verzeichnis_oeffnen);
    befehl(al::menue_cover, &TAlbenExplorer::cover_anzeigen);

    connect(btnalle_, &QPushButton::clicked, this, &TAlbenExplorer::alle);
    connect(btnstoebern_, &QPushButton::clicked, this, &TAlbenExplorer::stoebern);
    connect(liste_, &AlbenListe::enterGedrueckt, this, &TAlbenExplorer::album_zeigen);
    connect(liste_, &AlbenListe::kontextmenu, this, [this](const QPoint &p) { popup_->popup(p); });
}

void TAlbenExplorer::modus_anzeigen() {
    if (QRadioButton *b = modusknopf(alben_.modus()))
        b->setChecked(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and docking

void TAlbenExplorer::anzeigen(bool vis) {
    setMinimumSize(breite, 200);
    // The setting, position and list font are applied on hiding too. Only the steps below need
    // vis.
    s_.konfig().ALBENEXPLORER = vis;
    setposition(true);
    QFont f = haupt_->font();
    f.setBold(s_.konfig().listefettdrucken);
    if (s_.konfig().listegrossdrucken)
        f.setPointSizeF(f.pointSizeF() + 1);
    liste_->setFont(f);
    // The row height is 1.2 times the height of an "X" in the chosen font, at least 1. An X 15
    // pixels high gives 18.
    liste_->verticalHeader()->setDefaultSectionSize(
        std::max(1, static_cast<int>(QFontMetrics(f).boundingRect(QStringLiteral("X")).height() * 1.2)));
    if (!vis)
        return;
    // Cleared first because suchbegriffboxfuellen puts back whatever text the box held, so the box
    // comes back with an empty search line.
    eingabe_->setCurrentText(QString());
    suchbegriffboxfuellen();
    eingabe_->setCurrentText(QString());
    modus_anzeigen();
    show();
    raise();
    setgrid();
    angedockt_ = true;
    // The window manager adds its frame only now: placed once more with it.
    setposition(true);
    eingabe_->setFocus();
    // The album flow makes its window and pictures while nobody waits for it.
    if (!flow_vorbereitet_ && fenster_.has<Talbflow>()) {
        flow_vorbereitet_ = true;
        QTimer::singleShot(1500, this, [this] {
            if (!fenster_.modal_open())
                fenster_.get<Talbflow>().vorwaermen();
        });
    }
}

void TAlbenExplorer::setposition(bool groesseauch) {
    const QRect rahmen = haupt_->frameGeometry();
    if (groesseauch) {
        // The frames' height: its own once the window manager has framed it, else the main window's (both are
        // framed alike).
        const int eigener = frameGeometry().height() - height();
        // Example: a main frame 800 high around an inner height of 770 gives a border of 30. This
        // window is then sized 770 inside, so both outer frames end level.
        const int rand = eigener > 0 ? eigener : rahmen.height() - haupt_->height();
        setMinimumWidth(breite);
        resize(breite, std::max(minimumHeight(), rahmen.height() - rand));
    }
    // The left edge sits one pixel right of the main window's frame, with the same top.
    move(rahmen.right() + 1, rahmen.top());
}

void TAlbenExplorer::setgrid() {
    // Column 1 gets 50 pixels and column 0 the rest: a 300-pixel viewport gives 250 and 50. On a
    // 30-pixel viewport, column 0 falls to 1 and column 1 to 29.
    const int w = liste_->viewport()->width();
    liste_->setColumnWidth(0, std::max(1, w - 50));
    liste_->setColumnWidth(1, std::max(1, std::min(50, w - 1)));
}

void TAlbenExplorer::suchbegriffboxfuellen() {
    const QString t = eingabe_->currentText();
    // Signals stay blocked while the items are replaced, so clear() and addItem fire no handlers.
    // The typed text is set again afterwards because clear() drops it.
    const QSignalBlocker b(eingabe_);
    eingabe_->clear();
    for (const std::string &e : alben_.suchbegriffbox_eintraege())
        eingabe_->addItem(qs(e));
    eingabe_->setCurrentText(t);
}

void TAlbenExplorer::popup_zeigen() {
    // Opens the menu at the window's top-left corner, mapped to screen coordinates.
    popup_->popup(mapToGlobal(QPoint(0, 0)));
}

void TAlbenExplorer::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    setgrid();
}

void TAlbenExplorer::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    setgrid();
}

void TAlbenExplorer::closeEvent(QCloseEvent *event) {
    kk::app::Debug_Log(al::formclose_log);
    // Only a visible window clears the setting, so closing a hidden one keeps the stored choice.
    if (isVisible())
        s_.konfig().ALBENEXPLORER = false;
    angedockt_ = false;
    event->accept();
}

bool TAlbenExplorer::eventFilter(QObject *obj, QEvent *event) {
    if (obj == eingabe_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Albensuche(us(eingabe_->currentText()));
            // Returning true consumes the key, so the combo box does not handle it as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(obj, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Searching

void TAlbenExplorer::Albensuche(const std::string &suchtext) {
    // An empty box starts no search and leaves the list as it was.
    if (suchtext.empty())
        return;
    alben_.Albensuche(suchtext);
    nach_suche();
}

void TAlbenExplorer::alle() {
    // The "*" goes into the box as well, so a later mode change repeats this search for all
    // albums.
    eingabe_->setCurrentText(QStringLiteral("*"));
    Albensuche("*");
}

void TAlbenExplorer::modus_waehlen(char modus) {
    alben_.modus_setzen(modus);
    modus_anzeigen();
    // Runs the box's current search again in the new mode. With an empty box, Albensuche returns
    // and only the button changes.
    Albensuche(us(eingabe_->currentText()));
}

void TAlbenExplorer::nach_suche() {
    suchbegriffboxfuellen();
    ResultGridModel *m = liste_->grid_model();
    const std::int64_t n = alben_.grid().rowcount();
    // Reports rows 0 to n - 1 as changed. With an empty grid, the last row passed is -1.
    m->rows_changed(0, n - 1);
    // A non-empty result puts the cursor on the first album. An empty one clears the current
    // index, so aktuelles_album finds nothing and the commands do nothing.
    if (!alben_.liste_leer()) {
        m->set_current_row(0);
        liste_->scrollToTop();
    } else {
        liste_->setCurrentIndex(QModelIndex());
    }
    zaehler_->setText(qs(alben_.count_label()));
    setgrid();
    liste_->viewport()->update();
}

void TAlbenExplorer::index_geschlossen() {
    // The list is emptied and the table released, then refreshed as after a search so that the
    // count and cursor match.
    alben_.leeren();
    alben_.tabelle_freigeben();
    nach_suche();
}

void TAlbenExplorer::stoebern() {
    // alben_.stoebern is given alle as a callback it may call. On false nothing is shown;
    // otherwise the flow window, if registered, shows rows 0 to rowcount - 1.
    if (!alben_.stoebern([this] { alle(); }))
        return;
    if (fenster_.has<Talbflow>())
        fenster_.get<Talbflow>().anzeigen(0, alben_.grid().rowcount() - 1);
}

// ---------------------------------------------------------------------------------------------------------------
// The list's commands

std::optional<std::int64_t> TAlbenExplorer::aktuelles_album() const {
    const std::int64_t r = liste_->currentIndex().isValid() ? liste_->currentIndex().row() : -1;
    // No cursor, or a name that is blank after trimming, means no album, so commands never act on
    // an empty row.
    if (r < 0 || kk::platform::trim_copy(alben_.albumname(r)).empty())
        return std::nullopt;
    return r;
}

void TAlbenExplorer::album_zeigen() {
    if (const auto r = aktuelles_album(); r && albumwaehlen)
        albumwaehlen(alben_.albumname(*r));
}

void TAlbenExplorer::album_zur_playliste() {
    // Without an album nothing is added: not whatever the result list happens to show.
    const auto r = aktuelles_album();
    if (!r || !albumwaehlen)
        return;
    // The album is first passed to albumwaehlen, then both windows are asked to repaint, and only
    // then is the add action triggered.
    albumwaehlen(alben_.albumname(*r));
    update();
    if (haupt_)
        haupt_->update();
    aktionen_.gezeigte_hinzu->trigger();
}

void TAlbenExplorer::verzeichnis_oeffnen() {
    if (const auto r = aktuelles_album())
        alben_.ordner_oeffnen(*r);
}

void TAlbenExplorer::cover_anzeigen() {
    const auto r = aktuelles_album();
    if (!r)
        return;
    // An album without a cover opens no viewer.
    if (const auto cover = alben_.cover(*r))
        fenster_.get<Tpicview>().anzeigen(*cover);
}

} // namespace kk::gui
