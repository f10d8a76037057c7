/*
 * Builds the search controls and keeps them in step with the session's settings. Each option click
 * writes a one-letter code into Konfig, refills the box through suchverfahrenhandling and emits
 * suchen, while auswahl_anzeigen reads the same settings back into the buttons. Three letter
 * tables map a button's position in its group to its code, so each group's construction order must
 * match its table. The box's list and editability come from kk::search::suchverfahrenhandling; the
 * refill methods block the box's signals while they rebuild it.
 */
#include "gui/mainwindow/search_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "app/debug_log.h"
#include "gui/app/qt_dialogs.h"
#include "search/suche.h"

namespace kk::gui {

namespace {

// The i-th letter is the code of the i-th button in the matching group built below; quellen
// belongs to "Suchen in", so 'w' is the fifth button, "weitere".
constexpr char quellen[] = "taglw";
constexpr char verfahren[] = "guon";
constexpr char medien[] = "avl";

} // namespace

SearchBar::SearchBar(kk::session::Session &session, QWidget *parent) : QWidget(parent), s_(session) {
    auto *haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(4);

    // Index choice.
    auto *zeile1 = new QHBoxLayout;
    cbindexwahl_ = new QComboBox(this);
    cbindexwahl_->setObjectName(QStringLiteral("cbindexwahl"));
    cbindexwahl_->setAccessibleName(QStringLiteral("Index"));
    cbindexwahl_->setToolTip(QStringLiteral("Hier kann ein Index ausgewählt werden"));
    cbindexwahl_->setMinimumWidth(200);
    cbindexwahl_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cballeindexdateien_ = new QCheckBox(QStringLiteral("alle Index-Dateien"), this);
    cballeindexdateien_->setObjectName(QStringLiteral("cballeindexdateien"));
    auto *indexlabel = new QLabel(QStringLiteral("Index:"), this);
    indexlabel->setBuddy(cbindexwahl_);
    btnindex_ = new QPushButton(QStringLiteral("Index"), this);
    btnindex_->setObjectName(QStringLiteral("btnindex"));
    zeile1->addWidget(indexlabel);
    zeile1->addWidget(cbindexwahl_, 1);
    zeile1->addWidget(cballeindexdateien_);
    zeile1->addWidget(btnindex_);
    haupt->addLayout(zeile1);

    // Search box.
    auto *zeile2 = new QHBoxLayout;
    auto *suchlabel = new QLabel(QStringLiteral("Suche:"), this);
    suchbox_ = new QComboBox(this);
    suchbox_->setObjectName(QStringLiteral("Suchbegriffeingabe"));
    suchbox_->setAccessibleName(QStringLiteral("Suche"));
    suchbox_->setToolTip(QStringLiteral("Hier kann ein Suchbegriff eingegeben werden"));
    suchbox_->setEditable(true);
    suchbox_->setInsertPolicy(QComboBox::NoInsert);
    suchbox_->setMaxVisibleItems(20);
    // The list popup, not the style's menu over the box: only that one keeps to the 20 visible entries.
    suchbox_->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // Both the box and its line edit are filtered: while the box is editable, key presses reach
    // the line edit, otherwise the box itself, and Enter must search in either case.
    suchbox_->installEventFilter(this);
    suchbox_->lineEdit()->installEventFilter(this);
    suchlabel->setBuddy(suchbox_);
    btnall_ = new QPushButton(QStringLiteral("Alle"), this);
    btnall_->setObjectName(QStringLiteral("btnall"));
    zeile2->addWidget(suchlabel);
    zeile2->addWidget(suchbox_, 1);
    zeile2->addWidget(btnall_);
    haupt->addLayout(zeile2);

    // The three option groups.
    optionen_ = new QWidget(this);
    auto *optionen = new QHBoxLayout(optionen_);
    optionen->setContentsMargins(0, 0, 0, 0);
    // ziel must have room for knoepfe.size() pointers. Each group gets its own QButtonGroup, so a
    // group's buttons exclude each other but not those of the other groups.
    auto gruppe = [&](const QString &titel, const std::vector<std::pair<QString, QString>> &knoepfe,
                      QRadioButton **ziel) {
        auto *box = new QGroupBox(titel, optionen_);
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
    haupt->addWidget(optionen_);

    // k refers into the session's settings and is captured by reference in the lambdas below, so
    // the session must outlive this widget.
    app::Konfig &k = s_.konfig();
    // The text is emptied before the source changes, so the refill inside quelle_setzen, which
    // carries over the box's current text, starts from an empty box; only then is "*" put in and a
    // search requested.
    connect(btnall_, &QPushButton::clicked, this, [this] {
        app::Debug_Log("B_Alle");
        suchbox_->setCurrentText(QString());
        quelle_setzen('t');
        suchbox_->setCurrentText(QStringLiteral("*"));
        emit suchen();
    });
    for (int i = 0; i < 5; ++i)
        connect(rbquelle_[i], &QRadioButton::clicked, this, [this, q = quellen[i]] {
            app::Debug_Log("B_check_quelle_Mouseup");
            quelle_setzen(q);
            emit suchen();
        });
    for (int i = 0; i < 4; ++i)
        connect(rbverfahren_[i], &QRadioButton::clicked, this, [this, &k, v = verfahren[i]] {
            app::Debug_Log("B_check_verfahren_Mouseup");
            // Method and media are stored as one-letter strings, and the box is refilled before
            // the search, just as after a source click.
            k.Suchverfahren = std::string(1, v);
            suchverfahrenhandling();
            emit suchen();
        });
    for (int i = 0; i < 3; ++i)
        connect(rbmedien_[i], &QRadioButton::clicked, this, [this, &k, m = medien[i]] {
            app::Debug_Log("B_check_medien_Mouseup");
            k.Suchenach = std::string(1, m);
            suchverfahrenhandling();
            emit suchen();
        });
    connect(cballeindexdateien_, &QCheckBox::clicked, this, &SearchBar::alleIndexdateien);
    connect(cbindexwahl_, &QComboBox::activated, this, &SearchBar::indexGewaehlt);
    connect(btnindex_, &QPushButton::clicked, this, &SearchBar::indexKnopf);
    // activated fires only when the user picks an entry, not on setCurrentText, so the refills
    // elsewhere never start a search through this path.
    connect(suchbox_, &QComboBox::activated, this, [this, &k](int) {
        // Picking an entry of the criteria list searches at once.
        if (k.Suchquelle == "w")
            emit suchen();
    });
    // The buttons start from the stored settings; setChecked emits no clicked, so no search runs
    // during construction.
    auswahl_anzeigen();
}

std::string SearchBar::text() const {
    return us(suchbox_->currentText());
}

void SearchBar::set_text(const std::string &text) {
    suchbox_->setCurrentText(qs(text));
}

bool SearchBar::editierbar() const {
    return suchbox_->isEditable();
}

void SearchBar::auswahl_anzeigen() {
    // sucheinstellungen derives the three codes from the settings; a button is checked when its
    // letter equals the derived code of its group.
    const kk::search::Sucheinstellungen e = kk::search::sucheinstellungen(s_.konfig());
    for (int i = 0; i < 5; ++i)
        rbquelle_[i]->setChecked(quellen[i] == e.quelle);
    for (int i = 0; i < 4; ++i)
        rbverfahren_[i]->setChecked(verfahren[i] == e.verfahren);
    for (int i = 0; i < 3; ++i)
        rbmedien_[i]->setChecked(medien[i] == e.medien);
    cballeindexdateien_->setChecked(s_.konfig().SUCHEINALLENLISTEN);
}

void SearchBar::quelle_setzen(char q) {
    // The source is stored before the buttons and the box follow, because suchverfahrenhandling
    // reads it back through sucheinstellungen.
    s_.konfig().Suchquelle = std::string(1, q);
    for (int i = 0; i < 5; ++i)
        if (quellen[i] == q)
            rbquelle_[i]->setChecked(true);
    suchverfahrenhandling();
}

void SearchBar::suchart_setzen(char quelle, char methode) {
    // The method is stored first and the source last, since quelle_setzen ends with the refill
    // that reads both from the settings.
    s_.konfig().Suchverfahren = std::string(1, methode);
    for (int i = 0; i < 4; ++i)
        if (verfahren[i] == methode)
            rbverfahren_[i]->setChecked(true);
    quelle_setzen(quelle);
}

void SearchBar::suchverfahrenhandling() {
    kk::search::Suchbox box;
    // The box's current state goes in, meaning whether it only offers choices and what text it
    // shows; the library call decides the new mode, text and list and writes them back into box.
    box.nur_auswahl = !suchbox_->isEditable();
    box.text = text();
    const char q = kk::search::sucheinstellungen(s_.konfig()).quelle;
    kk::search::suchverfahrenhandling(box, q, s_.konfig().FSuchbegriffListe, s_.indexbestand().gruppenliste);
    // Signals stay blocked while the box is cleared and rebuilt, so listeners see none of the
    // intermediate index or text changes.
    const QSignalBlocker b(suchbox_);
    suchbox_->clear();
    suchbox_->setEditable(!box.nur_auswahl);
    if (!box.nur_auswahl) {
        // Making the box editable gives it a line edit, which needs the Enter filter and the
        // no-insert policy again.
        suchbox_->lineEdit()->installEventFilter(this);
        suchbox_->setInsertPolicy(QComboBox::NoInsert);
    }
    for (const std::string &e : box.liste)
        suchbox_->addItem(qs(e));
    // In choice mode the text must name an entry. An empty text leaves no entry chosen, and so
    // does a text missing from the list, because findText then gives -1.
    if (box.nur_auswahl)
        suchbox_->setCurrentIndex(box.text.empty() ? -1 : suchbox_->findText(qs(box.text)));
    else
        suchbox_->setCurrentText(qs(box.text));
}

void SearchBar::indexwahl_anzeigen() {
    const QSignalBlocker b(cbindexwahl_);
    cbindexwahl_->clear();
    for (const std::string &n : s_.indexbestand().cbindexwahl.items)
        cbindexwahl_->addItem(qs(n));
    // itemindex is used as it stands; -1 leaves the drop-down without a current entry.
    cbindexwahl_->setCurrentIndex(s_.indexbestand().cbindexwahl.itemindex);
}

void SearchBar::historie_anzeigen() {
    // With source 'w' the box holds the criteria list, not the history, so nothing is changed.
    if (kk::search::sucheinstellungen(s_.konfig()).quelle == 'w')
        return;
    const QString t = suchbox_->currentText();
    const QSignalBlocker b(suchbox_);
    suchbox_->clear();
    // Empty history entries are skipped. The typed text is saved beforehand and put back, since
    // clear would drop it.
    for (const std::string &e : s_.konfig().FSuchbegriffListe)
        if (!e.empty())
            suchbox_->addItem(qs(e));
    suchbox_->setCurrentText(t);
}

void SearchBar::zeichen_anhaengen(const QString &zeichen) {
    // When the box only offers choices, the letter is dropped.
    if (!suchbox_->isEditable())
        return;
    suchbox_->setCurrentText(suchbox_->currentText() + zeichen);
    suchbox_->setFocus();
    // The cursor goes to the end, so further typed letters keep appending.
    suchbox_->lineEdit()->setCursorPosition(static_cast<int>(suchbox_->currentText().size()));
}

bool SearchBar::eventFilter(QObject *obj, QEvent *event) {
    if ((obj == suchbox_ || obj == suchbox_->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            emit suchen();
            // Returning true consumes Enter, so the combo box does not also handle the key itself.
            return true;
        }
    }
    return QWidget::eventFilter(obj, event);
}

} // namespace kk::gui
