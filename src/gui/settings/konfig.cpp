/*
 * Builds the modal settings dialog with ten tab pages and moves settings between an
 * app::KonfigFormular and the widgets. fuellen fills every widget from the session's Konfig and
 * the saved start language through formular_zeigen, and anzeigen then runs the dialog. speichern
 * reads the widgets back through formular, hands them to app::konfig_fenster_speichern and closes
 * only when that does not report Offen. A few controls, namely the three font and scaling boxes
 * and the player choice, write into s_.konfig() at once instead of waiting for speichern. Outside
 * actions go through hook members, and done runs on every close and hands the closing step to
 * app::konfig_fenster_schliessen unless the program is ending.
 */
#include "gui/settings/konfig.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/stil.h"
#include "gui/remote/fernsteuerung.h"
#include "gui/settings/stil_vorschau.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "search/zinf.h"
#include "session/session.h"

namespace kk::gui {

namespace pf = kk::platform;

namespace {

// Creates the box under the given parent, so Qt deletes it with that widget, and gives it the
// object name passed in; radio and edit follow the same pattern.
QCheckBox *check(const QString &text, const QString &name, QWidget *parent) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QRadioButton *radio(const QString &text, const QString &name, QWidget *parent) {
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// Besides the object name, each edit gets an accessible name, because most of these edits have no
// visible text of their own for a screen reader to announce.
QLineEdit *edit(const QString &name, const QString &zugaenglich, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(zugaenglich);
    return e;
}

// Buttons get a text and an accessible name but no object name; callers that need one set it
// afterwards.
QPushButton *knopf(const QString &text, const QString &zugaenglich, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(zugaenglich);
    return b;
}

// An edit with its button(s) in one row.
QHBoxLayout *zeile(QWidget *e, std::initializer_list<QWidget *> knoepfe) {
    auto *h = new QHBoxLayout;
    // The edit takes stretch factor 1, so extra width goes to it and the buttons keep their
    // natural size.
    h->addWidget(e, 1);
    for (QWidget *k : knoepfe)
        h->addWidget(k);
    return h;
}

// Converts the edit's current text with us; every read of an edit into a std::string goes through
// here.
std::string s_von(const QLineEdit *e) {
    return us(e->text());
}

} // namespace

// Keeps a reference to the session, which must outlive the dialog; TFormHook is handed this
// widget.
Tfrmkonfig::Tfrmkonfig(kk::session::Session &session, QWidget *parent) : QDialog(parent), TFormHook(this), s_(session) {
    setObjectName(QStringLiteral("frmkonfig"));
    setWindowTitle(QStringLiteral("Konfiguration"));
    setModal(true);

    // The pages call datei_waehlen and ordner_oeffnen rather than the dialogs directly, and the
    // defaults set here use QFileDialog and the desktop opener. A cancelled QFileDialog returns an
    // empty string, which becomes std::nullopt so callers leave their edit unchanged.
    datei_waehlen = [this](const std::string &titel, const std::string &start, const std::string &filter,
                           bool speichern) -> std::optional<std::string> {
        const QString f = speichern ? QFileDialog::getSaveFileName(this, qs(titel), qs(start), qs(filter))
                                    : QFileDialog::getOpenFileName(this, qs(titel), qs(start), qs(filter));
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    ordner_oeffnen = [](const std::string &ordner) { pf::open_with_desktop(ordner); };

    // The pages are built in tab order, and each builder assigns the member widget pointers it
    // creates, so every later step here that uses those pointers must come after these addTab
    // calls.
    auto *haupt = new QVBoxLayout(this);
    seiten_ = new QTabWidget(this);
    seiten_->setObjectName(QStringLiteral("PageControl1"));
    seiten_->setAccessibleName(QStringLiteral("Seiten der Konfiguration"));
    seiten_->addTab(seite_start(), QStringLiteral("Start"));
    seiten_->addTab(seite_allgemein(), QStringLiteral("Allgemein"));
    seiten_->addTab(seite_suche(), QStringLiteral("Sucheinstellungen"));
    seiten_->addTab(seite_design(), QStringLiteral("Design"));
    seiten_->addTab(seite_player(), QStringLiteral("Player"));
    seiten_->addTab(seite_preplayer(), QStringLiteral("Pre-Player"));
    seiten_->addTab(seite_web(), QStringLiteral("Web-Index"));
    seiten_->addTab(seite_dateitypen(), QStringLiteral("Dateitypen"));
    seiten_->addTab(seite_streaminfo(), QStringLiteral("Streaminfo"));
    seiten_->addTab(seite_api(), QStringLiteral("Zubehör / API"));
    haupt->addWidget(seiten_, 1);

    auto *unten = new QHBoxLayout;
    auto *b_speichern = knopf(QStringLiteral("Konfig speichern"), QStringLiteral("Konfig speichern"), this);
    b_speichern->setObjectName(QStringLiteral("speichern"));
    auto *b_restore =
        knopf(QStringLiteral("Standard wiederherstellen"), QStringLiteral("Standard wiederherstellen"), this);
    b_restore->setObjectName(QStringLiteral("restore"));
    auto *b_abbrechen = knopf(QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"), this);
    b_abbrechen->setObjectName(QStringLiteral("abbrechen"));
    unten->addWidget(b_restore);
    unten->addStretch(1);
    unten->addWidget(b_speichern);
    unten->addWidget(b_abbrechen);
    haupt->addLayout(unten);
    // speichern returns a bool, so it is wrapped in a lambda; the restore and cancel buttons
    // connect to their slots directly.
    connect(b_speichern, &QPushButton::clicked, this, [this] { speichern(); });
    connect(b_restore, &QPushButton::clicked, this, &Tfrmkonfig::wiederherstellen);
    connect(b_abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // F1 anywhere in the dialog calls the hilfe hook and does nothing while no hook is set.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (hilfe)
            hilfe();
    });
    // Enter in an edit must not press a default button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Enter in the player edits stores.
    for (QLineEdit *e : {mp3player_, videoplayer_, mp3playerpre_, parameteradd_})
        connect(e, &QLineEdit::returnPressed, this, [this] { speichern(); });
    // Initial size in pixels; Qt still keeps the window at least at the minimum size its layouts
    // demand.
    resize(900, 580);
}

// Defaulted; the widgets are children of the dialog, so Qt deletes them together with it.
Tfrmkonfig::~Tfrmkonfig() = default;

// ---------------------------------------------------------------------------------------------------------------
// Pages

QWidget *Tfrmkonfig::seite_start() {
    // Start page: language, tray start, the read-only user id, the start and data folders, the
    // network index path and the debug start. labelspezialinf_ at the bottom is filled by
    // mindestaufloesung on each fuellen.
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *sprache = new QHBoxLayout;
    auto *lang_label = new QLabel(QStringLiteral("Anwendungssprache"), w);
    cbLang_ = new QComboBox(w);
    cbLang_->setObjectName(QStringLiteral("cbLang"));
    cbLang_->addItems({QStringLiteral("Deutsch"), QStringLiteral("Englisch")});
    // The buddy ties the label to the combo box, so the label's text is associated with that
    // control.
    lang_label->setBuddy(cbLang_);
    cbLang_->setAccessibleName(QStringLiteral("Anwendungssprache"));
    sprache->addWidget(lang_label);
    sprache->addWidget(cbLang_);
    sprache->addStretch(1);
    l->addLayout(sprache);
    starttray_ = check(QStringLiteral("Anwendung nach Start automatisch als Tray-Icon minimieren"),
                       QStringLiteral("starttray_einstellung"), w);
    l->addWidget(starttray_);
    auto *uid_label = new QLabel(QStringLiteral("Ihre User-ID: (bitte bei Anfragen angeben)"), w);
    e_userid_ = edit(QStringLiteral("e_userid"), QStringLiteral("Ihre User-ID"), w);
    // Display only; fuellen sets the id from the Konfig and formular never reads it back.
    e_userid_->setReadOnly(true);
    uid_label->setBuddy(e_userid_);
    l->addWidget(uid_label);
    l->addWidget(e_userid_);
    auto *pfade = new QGroupBox(QStringLiteral("Pfade"), w);
    auto *pl = new QVBoxLayout(pfade);
    startinfo_r_ = new QLabel(pfade);
    startinfo_r_->setObjectName(QStringLiteral("startinfo_r"));
    startinfo_w_ = new QLabel(pfade);
    startinfo_w_->setObjectName(QStringLiteral("startinfo_w"));
    // Mouse selection lets the paths be copied; their text is set in fuellen, not here.
    for (QLabel *lb : {startinfo_r_, startinfo_w_})
        lb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *oeffnen = knopf(QStringLiteral("Ordner öffnen"), QStringLiteral("Datenordner öffnen"), pfade);
    oeffnen->setObjectName(QStringLiteral("bdatenordneroeffnen"));
    pl->addWidget(startinfo_r_);
    pl->addLayout(zeile(startinfo_w_, {oeffnen}));
    l->addWidget(pfade);
    connect(oeffnen, &QPushButton::clicked, this, [this] {
        // The note is shown first, and only after it is dismissed does ordner_oeffnen receive the
        // data path currently in use from s_.orte().
        s_.dialogs().information("Hinweis:\n\rDas Datenverzeichnis kann wahlweise im Benutzerpfad %appdata% oder im "
                                 "Datenpfad für alle Benutzer %programdata% liegen.\n\rDer derzeit verwendete "
                                 "Datenpfad wird jetzt geöffnet!\n\r");
        ordner_oeffnen(s_.orte().datenpfad);
    });
    c_indexausnetzwerk_ = check(QStringLiteral("Statt lokalem Index / lokaler Indeverwaltung Index aus folgendem "
                                               "Pfad laden:"),
                                QStringLiteral("c_indexausnetzwerk"), w);
    e_indexausnetzwerk_ = edit(QStringLiteral("e_indexausnetzwerk"), QStringLiteral("Pfad der Indexdateien"), w);
    auto *waehlen = knopf(QStringLiteral("wählen"), QStringLiteral("Indexpfad wählen"), w);
    // ordner_knopf writes the chosen folder into the edit; nothing is stored until speichern.
    connect(waehlen, &QPushButton::clicked, this, [this] { ordner_knopf(e_indexausnetzwerk_); });
    l->addWidget(c_indexausnetzwerk_);
    l->addLayout(zeile(e_indexausnetzwerk_, {waehlen}));
    c_debugmodus_ = check(QStringLiteral("Software im Debugmodus starten  (Problembehandlung, ermöglicht das Senden "
                                         "eines Fehlerprotokolls)"),
                          QStringLiteral("c_debugmodus"), w);
    l->addWidget(c_debugmodus_);
    l->addStretch(1);
    labelspezialinf_ = new QLabel(w);
    labelspezialinf_->setObjectName(QStringLiteral("labelspezialinf"));
    l->addWidget(labelspezialinf_);
    return w;
}

// General page. Neither the log file nor the copy target is checked here; both go into the form as
// typed.
QWidget *Tfrmkonfig::seite_allgemein() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    logJN_ = check(QStringLiteral("Abgespielte Dateien loggen"), QStringLiteral("logJN"), w);
    logdateiname_ = edit(QStringLiteral("logdateiname"), QStringLiteral("Logdatei"), w);
    auto *log_waehlen = knopf(QStringLiteral("wählen"), QStringLiteral("Logdatei wählen"), w);
    connect(log_waehlen, &QPushButton::clicked, this, [this] {
        // The last argument true asks for a save dialog, so a file that does not exist yet can be
        // named, and datei_knopf starts it at the full current path.
        datei_knopf(logdateiname_, QStringLiteral("Logdatei"), QStringLiteral("Textdateien (*.txt *.log)"), true);
    });
    l->addWidget(logJN_);
    l->addLayout(zeile(logdateiname_, {log_waehlen}));
    fastcopyakt_ = check(QStringLiteral("Schnellkopierfunktion ( STR+K kopiert die aktuelle Datei in den hier "
                                        "angegeben Zielpfad )"),
                         QStringLiteral("fastcopyakt"), w);
    l->addWidget(fastcopyakt_);
    auto *ziel_label = new QLabel(QStringLiteral("Zielverzeichnis:"), w);
    fastcopyzieleingabe_ = edit(QStringLiteral("fastcopyzieleingabe"), QStringLiteral("Zielverzeichnis"), w);
    ziel_label->setBuddy(fastcopyzieleingabe_);
    auto *ziel_waehlen = knopf(QStringLiteral("wählen"), QStringLiteral("Zielverzeichnis wählen"), w);
    connect(ziel_waehlen, &QPushButton::clicked, this, [this] { ordner_knopf(fastcopyzieleingabe_); });
    auto *z = zeile(fastcopyzieleingabe_, {ziel_waehlen});
    // Inserting at index 0 puts the label in front of the edit in the same row.
    z->insertWidget(0, ziel_label);
    l->addLayout(z);
    ausMP3Indexloeschenfrage_ = check(QStringLiteral("wenn eine Mediendatei nicht gefunden wird, fragen ob es aus dem "
                                                     "Index entfernt werden soll"),
                                      QStringLiteral("ausMP3Indexloeschenfrage_check"), w);
    l->addWidget(ausMP3Indexloeschenfrage_);
    c_index_wenigspeicher_ = check(QStringLiteral("Indexspeicherverbrauch senken (Achtung: dies verringert die "
                                                  "Suchgeschwindigkeit)"),
                                   QStringLiteral("c_index_wenigspeicher"), w);
    l->addWidget(c_index_wenigspeicher_);
    auto *cover = new QGroupBox(QStringLiteral("Coverdatei"), w);
    auto *cl = new QVBoxLayout(cover);
    // Both cover radios have the group box as parent, so Qt makes them mutually exclusive;
    // formular_zeigen checks exactly one of them.
    c_coveroptAuto_ = radio(QStringLiteral("erste Bilddatei"), QStringLiteral("c_coveroptAuto"), cover);
    c_coveroptFilter_ = radio(QStringLiteral("nur folgender Dateiname:"), QStringLiteral("c_coveroptFilter"), cover);
    e_coveroptdatei_ = edit(QStringLiteral("e_coveroptdatei"), QStringLiteral("Name der Coverdatei"), cover);
    cl->addWidget(c_coveroptAuto_);
    auto *cz = new QHBoxLayout;
    cz->addWidget(c_coveroptFilter_);
    cz->addWidget(e_coveroptdatei_, 1);
    cl->addLayout(cz);
    l->addWidget(cover);
    l->addStretch(1);
    return w;
}

// Search page: the history reset, the extra information switches, and two lists that pick and
// order the shown columns. The lists are views of spalten_, which only formular_zeigen creates, so
// the handlers here rely on fuellen having run first.
QWidget *Tfrmkonfig::seite_suche() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *oben = new QHBoxLayout;
    eingabeloeschen_ = check(QStringLiteral("Eingabe nach Suche löschen"), QStringLiteral("eingabeloeschen"), w);
    auto *reset = knopf(QStringLiteral("Suchhistory löschen"), QStringLiteral("Suchhistory löschen"), w);
    reset->setObjectName(QStringLiteral("btnSuchHistoryReset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        if (suchhistorie_loeschen)
            suchhistorie_loeschen();
    });
    oben->addWidget(eingabeloeschen_);
    oben->addStretch(1);
    oben->addWidget(reset);
    l->addLayout(oben);

    auto *zinf = new QGroupBox(QStringLiteral("Zusatzinformationen"), w);
    auto *zl = new QVBoxLayout(zinf);
    zusatzinfosladen_ = check(QStringLiteral("Zusatzinformationen"), QStringLiteral("zusatzinfosladen"), zinf);
    auto *art = new QHBoxLayout;
    art->addWidget(zusatzinfosladen_);
    auto *gruppe = new QButtonGroup(zinf);
    const QString texte[3] = {QStringLiteral("Kombiniert"), QStringLiteral("Eine Spalte"),
                              QStringLiteral("Mehrere Spalten")};
    const QString namen[3] = {QStringLiteral("rgSpaltenKombiniert"), QStringLiteral("rgSpaltenEine"),
                              QStringLiteral("rgSpaltenMehrere")};
    for (int i = 0; i < 3; ++i) {
        // The loop index i is the value of als_eigene_spalte that formular_zeigen and formular map
        // to these three buttons.
        rgSpalten_[i] = radio(texte[i], namen[i], zinf);
        gruppe->addButton(rgSpalten_[i], i);
        art->addWidget(rgSpalten_[i]);
    }
    art->addStretch(1);
    zl->addLayout(art);

    auto *listen = new QHBoxLayout;
    auto *links = new QVBoxLayout;
    auto *auswahl_label = new QLabel(QStringLiteral("angezeigte Felder (Spalten):"), zinf);
    zauswahl_ = new QTreeWidget(zinf);
    zauswahl_->setObjectName(QStringLiteral("ListView_zauswahl"));
    zauswahl_->setAccessibleName(QStringLiteral("angezeigte Felder"));
    // Column 0 holds the width, column 1 the text and the hidden column 2 the field's code
    // character, all filled by spalten_zeigen.
    zauswahl_->setHeaderLabels({QStringLiteral("Spaltenbreite"), QStringLiteral("AnzeigeText"), QString()});
    zauswahl_->setColumnHidden(2, true);
    zauswahl_->setRootIsDecorated(false);
    zauswahl_->setUniformRowHeights(true);
    // The dialog filters this tree's keys so that Enter removes the current field; see
    // eventFilter.
    zauswahl_->installEventFilter(this);
    links->addWidget(auswahl_label);
    links->addWidget(zauswahl_);
    auto *mitte = new QVBoxLayout;
    auto *hinzu = knopf(QStringLiteral("<<"), QStringLiteral("Feld anzeigen"), zinf);
    auto *weg = knopf(QStringLiteral(">>"), QStringLiteral("Feld nicht mehr anzeigen"), zinf);
    auto *hoch = knopf(QStringLiteral("▲"), QStringLiteral("Feld nach oben"), zinf);
    auto *runter = knopf(QStringLiteral("▼"), QStringLiteral("Feld nach unten"), zinf);
    hinzu->setObjectName(QStringLiteral("b_zhinzu"));
    weg->setObjectName(QStringLiteral("b_zweg"));
    hoch->setObjectName(QStringLiteral("b_zhoch"));
    runter->setObjectName(QStringLiteral("b_zrunter"));
    mitte->addStretch(1);
    for (QPushButton *b : {hinzu, weg, hoch, runter})
        mitte->addWidget(b);
    mitte->addStretch(1);
    auto *rechts = new QVBoxLayout;
    auto *verf_label = new QLabel(QStringLiteral("verfügbare Felder:"), zinf);
    zverfuegbar_ = new QTreeWidget(zinf);
    zverfuegbar_->setObjectName(QStringLiteral("ListView_zverfuegbar"));
    zverfuegbar_->setAccessibleName(QStringLiteral("verfügbare Felder"));
    zverfuegbar_->setHeaderHidden(true);
    zverfuegbar_->setRootIsDecorated(false);
    zverfuegbar_->setUniformRowHeights(true);
    rechts->addWidget(verf_label);
    rechts->addWidget(zverfuegbar_);
    listen->addLayout(links, 3);
    listen->addLayout(mitte);
    listen->addLayout(rechts, 2);
    zl->addLayout(listen, 1);
    l->addWidget(zinf, 1);

    // Gives the current item's top-level row, or -1 when no item is current, which every handler
    // below treats as nothing to do.
    auto zeile_von = [](QTreeWidget *t) {
        QTreeWidgetItem *i = t->currentItem();
        return i ? t->indexOfTopLevelItem(i) : -1;
    };
    auto hinzufuegen = [this, zeile_von] {
        const int i = zeile_von(zverfuegbar_);
        if (i < 0)
            return;
        // The row refers to the available list as spalten_zeigen last drew it. Both lists are then
        // rebuilt from spalten_, which drops the selection, so the last shown row is selected
        // again explicitly.
        spalten_->hinzufuegen(static_cast<std::size_t>(i));
        spalten_zeigen();
        zauswahl_->setCurrentItem(zauswahl_->topLevelItem(zauswahl_->topLevelItemCount() - 1));
    };
    auto entfernen = [this, zeile_von] {
        const int i = zeile_von(zauswahl_);
        if (i < 0)
            return;
        // Both lists are rebuilt after the removal, so afterwards no row is current in either.
        spalten_->entfernen(static_cast<std::size_t>(i));
        spalten_zeigen();
    };
    auto schieben = [this, zeile_von](bool nach_oben) {
        const int i = zeile_von(zauswahl_);
        if (i < 0)
            return;
        const auto n = static_cast<std::size_t>(i);
        // Only when hoch or runter return true are the lists redrawn and the field followed to its
        // new row: moving row 3 up selects row 2, moving it down selects row 4.
        if (nach_oben ? spalten_->hoch(n) : spalten_->runter(n)) {
            spalten_zeigen();
            zauswahl_->setCurrentItem(zauswahl_->topLevelItem(nach_oben ? i - 1 : i + 1));
        }
    };
    connect(hinzu, &QPushButton::clicked, this, hinzufuegen);
    // itemActivated fires on double click and on Enter in the available list, so both add the
    // field like the << button.
    connect(zverfuegbar_, &QTreeWidget::itemActivated, this, hinzufuegen);
    connect(weg, &QPushButton::clicked, this, entfernen);
    connect(hoch, &QPushButton::clicked, this, [schieben] { schieben(true); });
    connect(runter, &QPushButton::clicked, this, [schieben] { schieben(false); });
    connect(zauswahl_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const int i = zauswahl_->indexOfTopLevelItem(item);
        if (i < 0)
            return;
        // The current width text is offered as the default. A cancelled input leaves the width
        // unchanged; otherwise the answer is turned into a number by app::ziffern_wert before it
        // is stored.
        const std::optional<std::string> neu =
            s_.dialogs().input("Spaltenbreite", "Bitte Spaltenbreite eingeben:", us(item->text(0)));
        if (!neu)
            return;
        spalten_->breite_setzen(static_cast<std::size_t>(i), app::ziffern_wert(*neu));
        spalten_zeigen();
    });

    auto *doppel = new QGroupBox(QStringLiteral("Doppelklick / Enter auf eine Mediendatei"), w);
    auto *dl = new QVBoxLayout(doppel);
    doppelklick_hinzufuegen_ = radio(QStringLiteral("Mediendatei zur Playliste des Players hinzufügen"),
                                     QStringLiteral("doppelklick_mp3_hinzufuegen"), doppel);
    doppelklick_starten_ = radio(QStringLiteral("Mediendatei im Player öffnen und wiedergeben"),
                                 QStringLiteral("doppelklick_mp3_starten"), doppel);
    dl->addWidget(doppelklick_hinzufuegen_);
    dl->addWidget(doppelklick_starten_);
    l->addWidget(doppel);
    return w;
}

// Design page: the style list with the chosen name below it, a preview, and three display
// switches.
QWidget *Tfrmkonfig::seite_design() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    auto *links = new QVBoxLayout;
    auto *stil_label = new QLabel(QStringLiteral("Design:"), w);
    stilliste_ = new QListWidget(w);
    stilliste_->setObjectName(QStringLiteral("lbStyles"));
    stilliste_->setAccessibleName(QStringLiteral("Designs"));
    stil_label->setBuddy(stilliste_);
    links->addWidget(stil_label);
    links->addWidget(stilliste_, 1);
    lbSelStyle_ = new QLabel(w);
    lbSelStyle_->setObjectName(QStringLiteral("lbSelStyle"));
    links->addWidget(lbSelStyle_);
    l->addLayout(links, 1);
    auto *rechts = new QVBoxLayout;
    auto *vorschau_rahmen = new QGroupBox(QStringLiteral("Vorschau"), w);
    auto *vl = new QVBoxLayout(vorschau_rahmen);
    vorschau_ = new TVclStylesPreview(vorschau_rahmen);
    vl->addWidget(vorschau_);
    rechts->addWidget(vorschau_rahmen, 1);
    listefett_ =
        check(QStringLiteral("Mediendateien in Fettschrift ausgeben"), QStringLiteral("listefettdrucken_wahl"), w);
    listegross_ = check(QStringLiteral("Mediendateien in größerer Schrift ausgeben"),
                        QStringLiteral("listegrossdrucken_wahl"), w);
    dpiscaling_ = check(QStringLiteral("Anpassung an hochauflösende Monitore"), QStringLiteral("dpiscaling_wahl"), w);
    for (QCheckBox *c : {listefett_, listegross_, dpiscaling_})
        rechts->addWidget(c);
    l->addLayout(rechts, 2);
    // These three are in effect as soon as they are clicked.
    connect(listefett_, &QCheckBox::clicked, this, [this](bool an) { s_.konfig().listefettdrucken = an; });
    connect(listegross_, &QCheckBox::clicked, this, [this](bool an) { s_.konfig().listegrossdrucken = an; });
    connect(dpiscaling_, &QCheckBox::clicked, this, [this](bool an) { s_.konfig().dpiscaling = an; });
    // Both a click and a change of the current row lead to stil_waehlen, so a choice made with the
    // keyboard also updates the label and preview.
    connect(stilliste_, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { stil_waehlen(i->text()); });
    connect(stilliste_, &QListWidget::currentTextChanged, this, [this](const QString &t) { stil_waehlen(t); });
    return w;
}

QWidget *Tfrmkonfig::seite_player() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    // Player page. The two radios write STANDARDPLAYER into the session's Konfig at once, ahead of
    // speichern.
    windows_standard_ =
        radio(QStringLiteral("Dateien mit verknüpften Programmen abspielen"), QStringLiteral("Windows_standard1"), w);
    angegebenes_programm_ = radio(QStringLiteral("Dateien mit angegebenen Programmen abspielen"),
                                  QStringLiteral("angegebenes_programm"), w);
    l->addWidget(windows_standard_);
    l->addWidget(angegebenes_programm_);
    connect(windows_standard_, &QRadioButton::clicked, this, [this] { s_.konfig().STANDARDPLAYER = true; });
    connect(angegebenes_programm_, &QRadioButton::clicked, this, [this] { s_.konfig().STANDARDPLAYER = false; });
    auto *form = new QFormLayout;
    mp3player_ = edit(QStringLiteral("MP3Playereingabe"), QStringLiteral("Playerprogramm"), w);
    auto *suchen = knopf(QStringLiteral("suchen"), QStringLiteral("Playerprogramm suchen"), w);
    connect(suchen, &QPushButton::clicked, this, [this] {
        datei_knopf(mp3player_, QStringLiteral("Playerprogramm"), QStringLiteral("Programme (*)"), false);
    });
    form->addRow(QStringLiteral("Playerprogramm:"), zeile(mp3player_, {suchen}));
    parameteradd_ = edit(QStringLiteral("MP3PlayerParameteraddeingabe"), QStringLiteral("Parameter Hinzufügen"), w);
    paramaddspace_ = check(QStringLiteral("+ Leerzeichen"), QStringLiteral("Paramaddspacecheck"), w);
    form->addRow(QStringLiteral("Parameter (Hinzufügen):"), zeile(parameteradd_, {paramaddspace_}));
    wartezeit_ = edit(QStringLiteral("wartezeit_add_eingabe"), QStringLiteral("Wartezeit in Millisekunden"), w);
    // Accepts zero to nine digits, so the field may be left empty; letters, signs and a tenth
    // digit are refused while typing.
    wartezeit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), w));
    wartezeit_->setMaximumWidth(90);
    auto *wz = new QHBoxLayout;
    wz->addWidget(wartezeit_);
    wz->addWidget(new QLabel(QStringLiteral("ms"), w));
    wz->addStretch(1);
    form->addRow(QStringLiteral("Wartezeit:"), wz);
    l->addLayout(form);
    c_videosgetrennt_ =
        check(QStringLiteral("Videodateien mit anderem Player abspielen:"), QStringLiteral("c_videosgetrennt"), w);
    videoplayer_ = edit(QStringLiteral("videoplayereingabe"), QStringLiteral("Videoplayer"), w);
    auto *vsuchen = knopf(QStringLiteral("Suchen"), QStringLiteral("Videoplayer suchen"), w);
    connect(vsuchen, &QPushButton::clicked, this, [this] {
        datei_knopf(videoplayer_, QStringLiteral("Videoplayer"), QStringLiteral("Programme (*)"), false);
    });
    l->addWidget(c_videosgetrennt_);
    l->addLayout(zeile(videoplayer_, {vsuchen}));
    l->addStretch(1);
    return w;
}

// The pre-player page holds only the program path; Enter in it stores, as wired in the
// constructor.
QWidget *Tfrmkonfig::seite_preplayer() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *form = new QFormLayout;
    mp3playerpre_ = edit(QStringLiteral("mp3playerpreeingabe"), QStringLiteral("Programm des Pre-Players"), w);
    auto *suchen = knopf(QStringLiteral("Suchen"), QStringLiteral("Pre-Player suchen"), w);
    connect(suchen, &QPushButton::clicked, this, [this] {
        datei_knopf(mp3playerpre_, QStringLiteral("Pre-Player"), QStringLiteral("Programme (*)"), false);
    });
    form->addRow(QStringLiteral("Playerprogramm:"), zeile(mp3playerpre_, {suchen}));
    l->addLayout(form);
    l->addStretch(1);
    return w;
}

QWidget *Tfrmkonfig::seite_web() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *label = new QLabel(QStringLiteral("Downloadverzeichnis:"), w);
    downloadpfad_ = edit(QStringLiteral("downloadpfadeingabe"), QStringLiteral("Downloadverzeichnis"), w);
    label->setBuddy(downloadpfad_);
    auto *waehlen = knopf(QStringLiteral("wählen"), QStringLiteral("Downloadverzeichnis wählen"), w);
    auto *oeffnen = knopf(QStringLiteral("öffnen"), QStringLiteral("Downloadverzeichnis öffnen"), w);
    connect(waehlen, &QPushButton::clicked, this, [this] { ordner_knopf(downloadpfad_); });
    connect(oeffnen, &QPushButton::clicked, this, [this] {
        // The typed path is trimmed and passed through app::ohne_trenner before the check. An
        // empty result or a folder that does not exist gives a warning instead of opening
        // anything.
        const std::string ordner = app::ohne_trenner(pf::trim_copy(s_von(downloadpfad_)));
        if (ordner.empty() || !pf::folder_exists(ordner))
            s_.dialogs().warning("Downloadverzeichnis existiert nicht!");
        else
            ordner_oeffnen(ordner);
    });
    l->addWidget(label);
    l->addLayout(zeile(downloadpfad_, {waehlen, oeffnen}));
    l->addStretch(1);
    return w;
}

QWidget *Tfrmkonfig::seite_dateitypen() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    // The lambda takes the member pointers by reference, so each call sets both members of its
    // group. The Bekannt edit is read-only and filled from the media type lists in fuellen; only
    // Weitere goes into the form.
    auto gruppe = [&](const QString &titel, QLineEdit *&liste, QLineEdit *&eingabe, const QString &n_liste,
                      const QString &n_eingabe) {
        auto *g = new QGroupBox(titel, w);
        auto *gl = new QFormLayout(g);
        liste = edit(n_liste, titel, g);
        liste->setReadOnly(true);
        eingabe = edit(n_eingabe, QStringLiteral("Weitere ") + titel, g);
        gl->addRow(QStringLiteral("Bekannt:"), liste);
        gl->addRow(QStringLiteral("Weitere:"), eingabe);
        gl->addRow(QString(), new QLabel(QStringLiteral("(Eingabe mit vorrangestelltem Punkt und anschließendem "
                                                        "Komma)"),
                                         g));
        l->addWidget(g);
    };
    gruppe(QStringLiteral("Audiodateien"), audiotypenliste_, audiotypeneingabe_, QStringLiteral("audiotypenliste"),
           QStringLiteral("audiotypeneingabe"));
    gruppe(QStringLiteral("Videodateien"), videotypenliste_, videotypeneingabe_, QStringLiteral("videotypenliste"),
           QStringLiteral("videotypeneingabe"));
    c_cue_ = check(QStringLiteral("Cue Dateien Einelsen bei Verzeichniswahl gewählt (Cue-Inhalt wird unter Audio "
                                  "gelistet)"),
                   QStringLiteral("c_cue"), w);
    l->addWidget(c_cue_);
    l->addStretch(1);
    return w;
}

// Streaminfo page: the text around the title, the file that receives it with its own switch, and
// the fixed names under which the title is offered.
QWidget *Tfrmkonfig::seite_streaminfo() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    auto *form = new QFormLayout;
    sitext_vorn_ = edit(QStringLiteral("E_sitext_vorn"), QStringLiteral("Text vor der Titelinformation"), w);
    sitext_hinten_ = edit(QStringLiteral("E_sitext_hinten"), QStringLiteral("Text nach der Titelinformation"), w);
    streaminfdatei_ = edit(QStringLiteral("e_streaminfdatei"), QStringLiteral("Datei der Titelinformation"), w);
    // The aktiv switch sits in the same row as the file name and its button.
    streaminfdateiaktiv_ = check(QStringLiteral("aktiv"), QStringLiteral("c_streaminfdateiaktiv"), w);
    auto *waehlen = knopf(QStringLiteral("wählen"), QStringLiteral("Datei der Titelinformation wählen"), w);
    connect(waehlen, &QPushButton::clicked, this, [this] {
        datei_knopf(streaminfdatei_, QStringLiteral("Titelinformation"), QStringLiteral("Textdateien (*.txt)"), true);
    });
    form->addRow(QStringLiteral("Text vor der Titelinformation:"), sitext_vorn_);
    form->addRow(QStringLiteral("Text nach der Titelinformation:"), sitext_hinten_);
    l->addLayout(form);
    l->addWidget(new QLabel(QStringLiteral("Dateiname für Bereitstellung der Titelinformation:"), w));
    l->addLayout(zeile(streaminfdatei_, {waehlen, streaminfdateiaktiv_}));
    l->addWidget(new QLabel(QStringLiteral("Window Class Name für Bereitstellung der Titelinformation:"), w));
    auto *klasse = new QLabel(QStringLiteral("TKK_STREAMINFO"), w);
    klasse->setObjectName(QStringLiteral("lbl_Streaminfo"));
    klasse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(klasse);
    // Built from the constants of gui/remote/fernsteuerung.h, so the shown address follows any
    // change to those constants.
    auto *adresse = new QLabel(QStringLiteral("Sitzungsbus: %1, Objekt %2, Eigenschaft Titel")
                                   .arg(QString::fromLatin1(dbus_name), QString::fromLatin1(dbus_pfad_streaminfo)),
                               w);
    adresse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(adresse);
    l->addStretch(1);
    return w;
}

QWidget *Tfrmkonfig::seite_api() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->addWidget(new QLabel(QStringLiteral("Window Class Name für die WMS - API:"), w));
    auto *klasse = new QLabel(QStringLiteral("TKK_WMSAPI"), w);
    klasse->setObjectName(QStringLiteral("lbl_WMSAPI"));
    klasse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(klasse);
    // Where other programs reach it here: the session bus.
    auto *adresse = new QLabel(QStringLiteral("Sitzungsbus: %1, Objekt %2, Schnittstelle %3")
                                   .arg(QString::fromLatin1(dbus_name), QString::fromLatin1(dbus_pfad_wmsapi),
                                        QString::fromLatin1(dbus_schnittstelle_wmsapi)),
                               w);
    adresse->setWordWrap(true);
    adresse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(adresse);
    // The trace button opens the trace window only after a successful save.
    auto *trace = knopf(QStringLiteral("Trace"), QStringLiteral("Trace"), w);
    trace->setObjectName(QStringLiteral("b_trace"));
    connect(trace, &QPushButton::clicked, this, [this] {
        // speichern runs first and on success has already closed the dialog through accept; the
        // trace window opens only then, and not at all while speichern reports the form still
        // open.
        if (speichern() && trace_oeffnen)
            trace_oeffnen();
    });
    auto *knopfzeile = new QHBoxLayout;
    knopfzeile->addWidget(trace);
    knopfzeile->addStretch(1);
    l->addLayout(knopfzeile);
    l->addStretch(1);
    return w;
}

// ---------------------------------------------------------------------------------------------------------------
// Filling and reading

void Tfrmkonfig::datei_knopf(QLineEdit *ziel, const QString &titel, const QString &filter, bool speichern) {
    // For a save dialog the start is the full current path, for an open dialog only its folder via
    // extract_file_dir. A cancelled choice leaves the edit as it was.
    const std::string jetzt = s_von(ziel);
    const std::string start = speichern ? jetzt : std::string(pf::extract_file_dir(jetzt));
    if (std::optional<std::string> d = datei_waehlen(us(titel), start, us(filter), speichern))
        ziel->setText(qs(*d));
}

void Tfrmkonfig::ordner_knopf(QLineEdit *ziel) {
    // The folder dialog starts at the folder in the edit; a cancelled choice gives no value and
    // the edit keeps its text.
    if (std::optional<std::string> d = s_.dialogs().choose_folder("Verzeichnis wählen", s_von(ziel)))
        ziel->setText(qs(*d));
}

std::string Tfrmkonfig::sprache_gespeichert() const {
    // Any stored value other than "EN", an empty one included, counts as "DE".
    const std::string s = app::startwert_lesen(startwerte, programmdatei, app::startwert_sprache);
    return s == "EN" ? "EN" : "DE";
}

void Tfrmkonfig::spalten_zeigen() {
    // Both trees are cleared and refilled, so their row indexes match the order in spalten_, and
    // any current item is lost.
    zverfuegbar_->clear();
    for (const app::Spaltenfeld &f : spalten_->verfuegbar())
        zverfuegbar_->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(f.bez)}));
    zauswahl_->clear();
    for (const app::Spaltenfeld &f : spalten_->auswahl())
        zauswahl_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QString::number(f.breite), qs(f.bez), QString(QChar::fromLatin1(f.code))}));
}

void Tfrmkonfig::stil_waehlen(const QString &name) {
    // Empty names and stil_trenner are ignored, so a cleared list or the separator row never
    // reaches the label or preview. The preview is reloaded only when its style differs from the
    // name.
    if (name.isEmpty() || name == stil_trenner)
        return;
    lbSelStyle_->setText(name);
    if (vorschau_->stil() != name)
        vorschau_->stil_zeigen(name);
}

void Tfrmkonfig::mindestaufloesung() {
    // Across all titled top-level windows, takes the largest minimum width and the largest minimum
    // height, each possibly from a different window. With one window needing 800x300 and another
    // 600x500, the label reads 800x500 and the tooltip names the first and then the second.
    int breite = 0, hoehe = 0;
    QString b_name, h_name;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || w->windowTitle().isEmpty())
            continue;
        // expandedTo keeps the larger value in each dimension: a hint of 400x200 with a set
        // minimum of 300x250 gives 400x250.
        const QSize s = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (s.width() > breite) {
            breite = s.width();
            b_name = w->windowTitle();
        }
        if (s.height() > hoehe) {
            hoehe = s.height();
            h_name = w->windowTitle();
        }
    }
    labelspezialinf_->setText(QStringLiteral("Absolute Mindestauflösung für den Betrieb dieser Software:") +
                              QStringLiteral(" ") + QString::number(breite) + QStringLiteral("x") +
                              QString::number(hoehe));
    labelspezialinf_->setToolTip(b_name + QStringLiteral(" / ") + h_name);
}

void Tfrmkonfig::formular_zeigen(const app::KonfigFormular &f) {
    // Index 1 is Englisch; any language string other than "EN" shows Deutsch.
    cbLang_->setCurrentIndex(f.sprache == "EN" ? 1 : 0);
    starttray_->setChecked(f.starttray);
    c_indexausnetzwerk_->setChecked(f.indexausnetzwerkladen);
    e_indexausnetzwerk_->setText(qs(f.indexausnetzwerk));
    c_debugmodus_->setChecked(f.debugstart);
    logJN_->setChecked(f.log);
    logdateiname_->setText(qs(f.logdatei));
    fastcopyakt_->setChecked(f.fastcopy_aktiv);
    fastcopyzieleingabe_->setText(qs(f.fastcopy_ziel));
    ausMP3Indexloeschenfrage_->setChecked(f.ausMP3Indexloeschenfrage);
    c_index_wenigspeicher_->setChecked(f.index_wenigspeicher);
    (f.cover_filter ? c_coveroptFilter_ : c_coveroptAuto_)->setChecked(true);
    e_coveroptdatei_->setText(qs(f.coveroptdatei));
    eingabeloeschen_->setChecked(f.eingabeloeschen);
    zusatzinfosladen_->setChecked(f.zusatzinfosladen);
    // The stored value is held to 0..2 before it is used as an index, so 5 checks the third button
    // and -1 the first.
    rgSpalten_[std::clamp(f.als_eigene_spalte, 0, 2)]->setChecked(true);
    std::vector<app::Spaltenfeld> felder;
    // The column model is rebuilt on every fill from the search module's field list and the stored
    // selection and widths; each field's ColWidth fills two fields of Spaltenfeld.
    for (const auto &i : kk::search::rowinfselection())
        felder.push_back({i.Bez, i.Tag, i.ColWidth, i.ColWidth});
    spalten_ = std::make_unique<app::Spaltenwahl>(std::move(felder), f.zinfauswahl, f.zinfbreiten);
    spalten_zeigen();
    (f.doppelklick_starten ? doppelklick_starten_ : doppelklick_hinzufuegen_)->setChecked(true);
    // The list is refilled on every fill, so a repeated fuellen does not duplicate styles.
    stilliste_->clear();
    stilliste_->addItems(stil_liste());
    // The second entry of stil_liste gets no item flags, so it can be neither selected nor
    // clicked; stil_waehlen also ignores stil_trenner.
    if (QListWidgetItem *trenner = stilliste_->item(1))
        trenner->setFlags(Qt::NoItemFlags);
    // If the stored style is not in the list, no row is selected, but the label and preview still
    // show its name, and formular later reads the name from the label.
    const QList<QListWidgetItem *> gewaehlt = stilliste_->findItems(qs(f.stylename), Qt::MatchExactly);
    if (!gewaehlt.isEmpty())
        stilliste_->setCurrentItem(gewaehlt.front());
    lbSelStyle_->setText(qs(f.stylename));
    vorschau_->stil_zeigen(qs(f.stylename));
    listefett_->setChecked(f.listefettdrucken);
    listegross_->setChecked(f.listegrossdrucken);
    dpiscaling_->setChecked(f.dpiscaling);
    (f.standardplayer ? windows_standard_ : angegebenes_programm_)->setChecked(true);
    mp3player_->setText(qs(f.mp3player));
    parameteradd_->setText(qs(f.parameter_add));
    paramaddspace_->setChecked(f.parameter_add_leerzeichen);
    wartezeit_->setText(qs(f.wartezeit_add));
    c_videosgetrennt_->setChecked(f.videos_getrennt);
    videoplayer_->setText(qs(f.videoplayer));
    mp3playerpre_->setText(qs(f.mp3playerpre));
    downloadpfad_->setText(qs(f.downloaddir));
    audiotypeneingabe_->setText(qs(f.audiotypen));
    videotypeneingabe_->setText(qs(f.videotypen));
    c_cue_->setChecked(f.cue);
    sitext_vorn_->setText(qs(f.sitext_vorn));
    sitext_hinten_->setText(qs(f.sitext_hinten));
    streaminfdatei_->setText(qs(f.streaminfdatei));
    streaminfdateiaktiv_->setChecked(f.streaminfdateiaktiv);
}

app::KonfigFormular Tfrmkonfig::formular() const {
    app::KonfigFormular f;
    // Reads every widget back into a fresh form, field by field as formular_zeigen fills it. Index
    // 1 gives "EN", any other index "DE".
    f.sprache = cbLang_->currentIndex() == 1 ? "EN" : "DE";
    f.starttray = starttray_->isChecked();
    f.indexausnetzwerkladen = c_indexausnetzwerk_->isChecked();
    f.indexausnetzwerk = s_von(e_indexausnetzwerk_);
    f.debugstart = c_debugmodus_->isChecked();
    f.log = logJN_->isChecked();
    f.logdatei = s_von(logdateiname_);
    f.fastcopy_aktiv = fastcopyakt_->isChecked();
    f.fastcopy_ziel = s_von(fastcopyzieleingabe_);
    f.ausMP3Indexloeschenfrage = ausMP3Indexloeschenfrage_->isChecked();
    f.index_wenigspeicher = c_index_wenigspeicher_->isChecked();
    f.cover_filter = c_coveroptFilter_->isChecked();
    f.coveroptdatei = s_von(e_coveroptdatei_);
    f.eingabeloeschen = eingabeloeschen_->isChecked();
    f.zusatzinfosladen = zusatzinfosladen_->isChecked();
    // If no button were checked, the form's default value would stay; formular_zeigen always
    // checks one.
    for (int i = 0; i < 3; ++i)
        if (rgSpalten_[i]->isChecked())
            f.als_eigene_spalte = i;
    f.zinfauswahl = spalten_->zinfauswahl();
    f.zinfbreiten = spalten_->zinfbreiten();
    f.doppelklick_starten = doppelklick_starten_->isChecked();
    // The style is taken from the label, which keeps the last valid choice, not from the list row.
    f.stylename = us(lbSelStyle_->text());
    f.listefettdrucken = listefett_->isChecked();
    f.listegrossdrucken = listegross_->isChecked();
    f.dpiscaling = dpiscaling_->isChecked();
    f.standardplayer = windows_standard_->isChecked();
    f.mp3player = s_von(mp3player_);
    f.parameter_add = s_von(parameteradd_);
    f.parameter_add_leerzeichen = paramaddspace_->isChecked();
    f.wartezeit_add = s_von(wartezeit_);
    f.videos_getrennt = c_videosgetrennt_->isChecked();
    f.videoplayer = s_von(videoplayer_);
    f.mp3playerpre = s_von(mp3playerpre_);
    f.downloaddir = s_von(downloadpfad_);
    f.audiotypen = s_von(audiotypeneingabe_);
    f.videotypen = s_von(videotypeneingabe_);
    f.cue = c_cue_->isChecked();
    f.sitext_vorn = s_von(sitext_vorn_);
    f.sitext_hinten = s_von(sitext_hinten_);
    f.streaminfdatei = s_von(streaminfdatei_);
    f.streaminfdateiaktiv = streaminfdateiaktiv_->isChecked();
    return f;
}

// Fills the dialog from the current Konfig and must run before exec, as in anzeigen, because
// formular_zeigen also creates spalten_.
void Tfrmkonfig::fuellen() {
    const app::Konfig &k = s_.konfig();
    formular_zeigen(app::formular_aus_konfig(k, sprache_gespeichert()));
    // The user id and the two folder labels are outside the form, so they are set here directly.
    e_userid_->setText(qs(k.userid));
    startinfo_r_->setText(QStringLiteral("Startpfad: ") + qs(s_.orte().startpfad));
    startinfo_w_->setText(QStringLiteral("Datenpfad: ") + qs(s_.orte().datenpfad));
    audiotypenliste_->setText(qs(kk::media::audiotypen()));
    videotypenliste_->setText(qs(kk::media::videotypen()));
    audiotypenliste_->setToolTip(audiotypenliste_->text());
    videotypenliste_->setToolTip(videotypenliste_->text());
    // Cursor position 0 makes a long list show its beginning; the tooltip holds the full text.
    audiotypenliste_->setCursorPosition(0);
    videotypenliste_->setCursorPosition(0);
    mindestaufloesung();
    // Each opening starts on the first page.
    seiten_->setCurrentIndex(0);
}

void Tfrmkonfig::anzeigen() {
    fuellen();
    // exec blocks until the dialog closes through speichern, reject or the window's close.
    exec();
}

bool Tfrmkonfig::speichern() {
    app::KonfigFormular f = formular();
    app::KonfigUmgebung u;
    u.datenpfad = s_.orte().datenpfad;
    u.sprache_gespeichert = sprache_gespeichert();
    u.sprache_wirksam = sprache_wirksam;
    // sprache_schreiben writes the language code into the start values; konfig_fenster_speichern
    // decides whether to call it.
    u.sprache_schreiben = [this](const std::string &kuerzel, std::string *fehler) {
        return app::startwert_schreiben(startwerte, programmdatei, app::startwert_sprache, kuerzel, fehler);
    };
    const app::Speichern r = app::konfig_fenster_speichern(f, s_.konfig(), u, s_.dialogs());
    // The type edits are refilled from f after the call, whatever its result, so they show the
    // lists as f then holds them.
    audiotypeneingabe_->setText(qs(f.audiotypen));
    videotypeneingabe_->setText(qs(f.videotypen));
    // Offen keeps the dialog open and returns false, which also keeps the trace window from
    // opening.
    if (r == app::Speichern::Offen)
        return false;
    // The settings are applied before accept, and indexwahl_aktualisieren runs only once the
    // dialog is closed.
    s_.apply_settings(s_.konfig());
    accept();
    if (indexwahl_aktualisieren)
        indexwahl_aktualisieren();
    return true;
}

void Tfrmkonfig::wiederherstellen() {
    // Every result other than Beenden keeps the dialog open and the program running.
    const app::Wiederherstellung r = app::konfig_wiederherstellen(s_.konfig(), s_.orte().datenpfad, s_.dialogs());
    if (r != app::Wiederherstellung::Beenden)
        return;
    // The program ends now: no note about a restart on the way out.
    beenden_ = true;
    // beenden_ must be set before reject, because reject calls done, which reads it.
    reject();
    if (programm_beenden)
        programm_beenden();
}

// Enter on a shown field moves it back to the available ones.
bool Tfrmkonfig::eventFilter(QObject *obj, QEvent *event) {
    // Return and Enter are swallowed even when no item is current, so they never reach the dialog;
    // all other keys and events go on to QDialog.
    if (obj == zauswahl_ && event->type() == QEvent::KeyPress) {
        const int taste = static_cast<QKeyEvent *>(event)->key();
        if (taste == Qt::Key_Return || taste == Qt::Key_Enter) {
            if (QTreeWidgetItem *i = zauswahl_->currentItem()) {
                spalten_->entfernen(static_cast<std::size_t>(zauswahl_->indexOfTopLevelItem(i)));
                spalten_zeigen();
            }
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void Tfrmkonfig::done(int r) {
    // The preview's style goes with the window.
    vorschau_->stil_zeigen(QString());
    // done runs for accept and reject alike. The closing step receives the style now active and
    // the form's scaling setting, and it is skipped when wiederherstellen is ending the program.
    if (!beenden_)
        app::konfig_fenster_schliessen(s_.konfig(), us(stil_aktiv()), TFormHook::GetFormScaleable(), s_.dialogs());
    QDialog::done(r);
}

} // namespace kk::gui
