/*
 * Provides three layers for the list import windows. Zeilenleserfelder is a widget whose controls
 * describe how a value is taken from a list line. Tlistendateifenster is a dialog base that owns
 * the file row and routes both a chosen file's kind and the preset buttons to the virtual
 * preset(). Tuserplaylistenimport has a line-reading tab and a UTF-8 tab. Each tab's start button
 * hands a reading lambda to einlesen, which locks both buttons and reads the whole list. Only on
 * success does it empty the session playlist, add the files while pumping events for progress, and
 * close with accept.
 */
#include "gui/playlists/playlistimport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

#include "gui/app/qt_dialogs.h"
#include "gui/playlists/listendatei.h"
#include "platform/text.h"

namespace kk::gui {
namespace pl = kk::playlists;

namespace {

// Makes a greyed label for explanatory text. It is created without a parent and receives one when
// its layout is installed on a widget.
QLabel *hinweis(const QString &text) {
    auto *l = new QLabel(text);
    l->setEnabled(false);
    return l;
}

// The caption and object name of a preset's button.
std::pair<QString, const char *> presetknopf(pl::Preset p) {
    // Each listed Preset has a case. The return after the switch covers only values outside these
    // enumerators.
    switch (p) {
    case pl::Preset::Datenexportdatei:
        return {QStringLiteral("Datenexportdatei"), "bv_datenexport"};
    case pl::Preset::ExcelTab:
        return {QStringLiteral("Excel Textausgabe (Tab)"), "bv_excel"};
    case pl::Preset::BpmLst:
        return {QStringLiteral("BPM LST Datei"), "bv_lst"};
    case pl::Preset::Csv:
        return {csv_presettext(), "bv_csv"};
    case pl::Preset::BpmGrp:
        return {QStringLiteral("BPM GRP Datei"), "bv_grp"};
    }
    return {};
}

} // namespace

// Used below as the caption of the Csv preset button.
QString csv_presettext() {
    return QStringLiteral("CSV Datei (\"Artist\",\"Titel\",\"Datei\")");
}

// ---------------------------------------------------------------------------------------------------------------
// The line-reading controls

Zeilenleserfelder::Zeilenleserfelder(const char *praefix, bool zweite_spalte, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zeilenleser"));
    // Only the two cut edits take the prefix. All other object names are fixed.
    const QString p = QString::fromLatin1(praefix);
    c2_Zeile_ = benannt(new QRadioButton(QStringLiteral("ganze Zeilen lesen"), this), QStringLiteral("c2_Zeile"),
                        QStringLiteral("ganze Zeilen lesen"));
    c2_zeileausschnitt_ = benannt(new QCheckBox(QStringLiteral("Ausschnitt "), this),
                                  QStringLiteral("c2_zeileausschnitt"), QStringLiteral("Ausschnitt"));
    von_ = benannt(new QLineEdit(this), p + QStringLiteral("ausschnitt_von"), QStringLiteral("Ausschnitt von"));
    bis_ = benannt(new QLineEdit(this), p + QStringLiteral("ausschnitt_bis"), QStringLiteral("Ausschnitt bis"));
    for (QLineEdit *e : {von_, bis_})
        e->setMaximumWidth(40);
    c2_spalten_ = benannt(new QRadioButton(QStringLiteral("die Datei ist Spaltenbasierend"), this),
                          QStringLiteral("c2_spalten"), QStringLiteral("die Datei ist Spaltenbasierend"));
    c2_trenner_ = benannt(new QComboBox(this), QStringLiteral("c2_trenner"), QStringLiteral("Trenner"));
    // Editable with NoInsert: the user may type any separator. leser() reads the typed text
    // through currentText() without adding it to the item list.
    c2_trenner_->setEditable(true);
    c2_trenner_->setInsertPolicy(QComboBox::NoInsert);
    c2_trenner_->setMinimumContentsLength(4);
    c2_trenner_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The tab separator is offered as the word TAB. leser() passes the visible text, so the word
    // itself reaches the Zeilenleser.
    c2_trenner_->addItems({QStringLiteral("TAB"), QStringLiteral("|"), QStringLiteral(";"), QStringLiteral(",")});
    c2_tz_ = benannt(new QLineEdit(this), QStringLiteral("c2_tz"), QStringLiteral("Texterkennungszeichen"));
    c2_tz_->setMaximumWidth(40);
    c2_spalte1_ = benannt(new QSpinBox(this), QStringLiteral("c2_spalte1"), QStringLiteral("folgende Spalte lesen"));
    // The range 0 to 999 includes 0. For the second column, the hint defines 0 as none.
    c2_spalte1_->setRange(0, 999);

    auto *ausschnitt = new QHBoxLayout;
    ausschnitt->addWidget(c2_zeileausschnitt_);
    auto *von_l = beschriftung(QStringLiteral("von"), von_);
    auto *bis_l = beschriftung(QStringLiteral("bis"), bis_);
    auto *optional = hinweis(QStringLiteral("(je optional, leer wenn nicht verw.)"));
    ausschnitt->addWidget(von_l);
    ausschnitt->addWidget(von_);
    ausschnitt->addWidget(bis_l);
    ausschnitt->addWidget(bis_);
    ausschnitt->addWidget(optional);
    ausschnitt->addStretch(1);

    auto *trenner_l = beschriftung(QStringLiteral("Trenner:"), c2_trenner_);
    auto *tz_l = beschriftung(QStringLiteral("Texterkennungszeichen:"), c2_tz_);
    auto *tz_hinweis = hinweis(QStringLiteral("(leer wenn nicht verwendet)"));
    auto *spalte_l = beschriftung(QStringLiteral("folgende Spalte(n) lesen:"), c2_spalte1_);
    auto *spalten = new QGridLayout;
    spalten->setContentsMargins(24, 0, 0, 0);
    spalten->addWidget(trenner_l, 0, 0);
    auto *trenner_zeile = new QHBoxLayout;
    trenner_zeile->addWidget(c2_trenner_);
    trenner_zeile->addStretch(1);
    spalten->addLayout(trenner_zeile, 0, 1);
    spalten->addWidget(tz_l, 1, 0);
    auto *tz_zeile = new QHBoxLayout;
    tz_zeile->addWidget(c2_tz_);
    tz_zeile->addWidget(tz_hinweis);
    tz_zeile->addStretch(1);
    spalten->addLayout(tz_zeile, 1, 1);
    spalten->addWidget(spalte_l, 2, 0);
    auto *spalte_zeile = new QHBoxLayout;
    spalte_zeile->addWidget(c2_spalte1_);
    // spalten_ and ausschnitt_ list every control that freigeben switches as a group, labels and
    // hints included. The second-column widgets join only when they exist.
    spalten_ = {c2_trenner_, trenner_l, c2_tz_, tz_l, tz_hinweis, c2_spalte1_, spalte_l};
    if (zweite_spalte) {
        c2_spalte2_ = benannt(new QSpinBox(this), QStringLiteral("c2_spalte2"), QStringLiteral("und Spalte"));
        c2_spalte2_->setRange(0, 999);
        auto *und = beschriftung(QStringLiteral("und"), c2_spalte2_);
        auto *keine = hinweis(QStringLiteral("(0=keine, Spalte 1-x)"));
        spalte_zeile->addWidget(und);
        spalte_zeile->addWidget(c2_spalte2_);
        spalte_zeile->addWidget(keine);
        spalten_.insert(spalten_.end(), {c2_spalte2_, und, keine});
    }
    spalte_zeile->addStretch(1);
    spalten->addLayout(spalte_zeile, 2, 1);
    spalten->setColumnStretch(1, 1);
    ausschnitt_ = {c2_zeileausschnitt_, von_l, von_, bis_l, bis_, optional};

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(c2_Zeile_);
    auto *eingerueckt = new QHBoxLayout;
    eingerueckt->setContentsMargins(24, 0, 0, 0);
    eingerueckt->addLayout(ausschnitt);
    l->addLayout(eingerueckt);
    l->addWidget(c2_spalten_);
    l->addLayout(spalten);

    // Sets the defaults and runs freigeben before the toggled connections exist. Every pointer
    // member must be set by now; c2_spalte2_ stays null without zweite_spalte.
    setLeser({});
    // Both radios share this widget as parent, so they are auto-exclusive. A change of mode always
    // toggles c2_Zeile_, and c2_spalten_ needs no connection of its own.
    connect(c2_Zeile_, &QRadioButton::toggled, this, [this] { freigeben(); });
    connect(c2_zeileausschnitt_, &QCheckBox::toggled, this, [this] { freigeben(); });
}

// The controls of the mode not chosen are greyed; the markers only with "Ausschnitt ".
void Zeilenleserfelder::freigeben() {
    const bool zeilen = c2_Zeile_->isChecked();
    for (QWidget *w : ausschnitt_)
        w->setEnabled(zeilen && (w == c2_zeileausschnitt_ || c2_zeileausschnitt_->isChecked()));
    for (QWidget *w : spalten_)
        w->setEnabled(!zeilen);
}

pl::Zeilenleser Zeilenleserfelder::leser() const {
    pl::Zeilenleser z;
    z.spalten = c2_spalten_->isChecked();
    z.ausschnitt = c2_zeileausschnitt_->isChecked();
    z.von = us(von_->text());
    z.bis = us(bis_->text());
    z.trenner = us(c2_trenner_->currentText());
    z.tz = us(c2_tz_->text());
    z.spalte1 = c2_spalte1_->value();
    // Without a second column the value is 0, which the hint defines as none.
    z.spalte2 = c2_spalte2_ ? c2_spalte2_->value() : 0;
    return z;
}

void Zeilenleserfelder::setLeser(const pl::Zeilenleser &z) {
    c2_spalten_->setChecked(z.spalten);
    // Both radios are set, and the true one clears the other, so the mode is right whatever was
    // checked before.
    c2_Zeile_->setChecked(!z.spalten);
    c2_zeileausschnitt_->setChecked(z.ausschnitt);
    von_->setText(qs(z.von));
    bis_->setText(qs(z.bis));
    // On an editable box, setCurrentText puts the text into the edit even when it is not one of
    // the four items.
    c2_trenner_->setCurrentText(qs(z.trenner));
    c2_tz_->setText(qs(z.tz));
    c2_spalte1_->setValue(z.spalte1);
    // z.spalte2 is dropped when the second column was not built.
    if (c2_spalte2_)
        c2_spalte2_->setValue(z.spalte2);
    freigeben();
}

// ---------------------------------------------------------------------------------------------------------------
// The base of the windows that read a list file

Tlistendateifenster::Tlistendateifenster(QWidget *parent) : QDialog(parent), TFormHook(this) {
    // The row is built here, but the derived window places it through dateizeile_. felder_ stays
    // null until the derived window creates it.
    const Dateizeile d = dateizeile(this, "dateiwaehlen");
    dateizeile_ = d.zeile;
    Dateiname_ = d.feld;
    // The open dialog starts at the current field text. A cancel gives nullopt, which keeps the
    // field and the reading settings.
    datei_waehlen = [this]() -> std::optional<std::string> {
        const QString f =
            QFileDialog::getOpenFileName(this, windowTitle(), Dateiname_->text(), QStringLiteral("Alle Dateien (*)"));
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    connect(d.waehlen, &QPushButton::clicked, this, [this] {
        if (!datei_waehlen)
            return;
        // The chosen file goes through setDateiname, so a recognised kind applies its preset.
        if (const std::optional<std::string> f = datei_waehlen())
            setDateiname(*f);
    });
}

std::string Tlistendateifenster::dateiname() const {
    return us(Dateiname_->text());
}

void Tlistendateifenster::setDateiname(const std::string &name) {
    Dateiname_->setText(qs(name));
    // A preset is applied only when dateityperkennenpreset recognises the name; otherwise the
    // reading settings stay. preset is pure virtual, so this path must not run while the base
    // constructor executes.
    if (const auto p = pl::dateityperkennenpreset(name))
        preset(*p);
}

pl::Zeilenleser Tlistendateifenster::leser() const {
    // Requires felder_ to be created by the derived window before the first call.
    return felder_->leser();
}

void Tlistendateifenster::setLeser(const pl::Zeilenleser &z) {
    felder_->setLeser(z);
}

QGroupBox *Tlistendateifenster::presetknoepfe(std::initializer_list<pl::Preset> presets, QWidget *parent) {
    auto *gruppe = new QGroupBox(QStringLiteral("Voreinstellungen:"), parent);
    gruppe->setObjectName(QStringLiteral("gb_voreinstellungen"));
    auto *raster = new QGridLayout(gruppe);
    int i = 0;
    for (const pl::Preset p : presets) {
        const auto [text, objekt] = presetknopf(p);
        QPushButton *b = knopf(text, objekt, gruppe);
        // Buttons fill two columns in the given order. Index 0 goes to row 0 column 0, index 1 to
        // row 0 column 1, index 2 to row 1 column 0. With five presets, the fifth sits alone in
        // row 2.
        raster->addWidget(b, i / 2, i % 2);
        ++i;
        // p is captured by value, so each button keeps its own preset. The virtual call reaches
        // the derived window's override.
        connect(b, &QPushButton::clicked, this, [this, p] { preset(p); });
    }
    return gruppe;
}

// ---------------------------------------------------------------------------------------------------------------
// The window

Tuserplaylistenimport::Tuserplaylistenimport(kk::session::Session &session, QWidget *parent)
    : Tlistendateifenster(parent), s_(session) {
    setObjectName(QStringLiteral("userplaylistenimport"));
    setWindowTitle(QStringLiteral("Playliste importieren"));
    setModal(true);

    auto *kopf = new QLabel(QStringLiteral("Mit dieser Funktionen können Sie Dateilisten aus anderen Formaten einlesen "
                                           "und daraus eine Playliste erstellen."),
                            this);
    kopf->setWordWrap(true);

    tabs_ = benannt(new QTabWidget(this), QStringLiteral("tabs"), QStringLiteral("Importart"));

    // "Universal (Ansi)"
    auto *ansi = new QWidget;
    ansi->setObjectName(QStringLiteral("ts_ansi"));
    // felder_ is created inside the tab before anything can call leser(), because a preset button
    // or setDateiname both reach leser() through preset.
    felder_ = new Zeilenleserfelder("c2_", false, ansi);
    QGroupBox *presets = presetknoepfe(
        {pl::Preset::Datenexportdatei, pl::Preset::ExcelTab, pl::Preset::BpmLst, pl::Preset::Csv, pl::Preset::BpmGrp},
        ansi);
    b_startANSI_ = knopf(QStringLiteral("Einlesen"), QStringLiteral("b_startANSI"), ansi);
    auto *al = new QVBoxLayout(ansi);
    al->addWidget(felder_);
    al->addWidget(presets);
    al->addStretch(1);
    al->addWidget(b_startANSI_, 0, Qt::AlignRight);
    tabs_->addTab(ansi, QStringLiteral("Universal (Ansi)"));

    // "Universal (UTF8)"
    auto *utf8 = new QWidget;
    utf8->setObjectName(QStringLiteral("ts_utf8"));
    auto *text = new QLabel(QStringLiteral("Der Universalimport erkennt Zeilen mit relative, absoluten sowie "
                                           "Netzwerkpfadangaben automatisch und verarbeitet diese. Alle weiteren "
                                           "Informationen werden aus den Dateien neu erfasst. Alle anderen Zeilen "
                                           "werden vom Import ignoriert."),
                            utf8);
    text->setWordWrap(true);
    // The UTF-8 tab's replace row uses the c1_ prefix. Its edits are enabled by the lambda
    // connected below, not by a freigeben.
    const Pfadersetzen ersetzen = pfadersetzen(QStringLiteral("c1_"), utf8);
    c1_Replace_ = ersetzen.an;
    c1_replacefrom_ = ersetzen.von;
    c1_replaceto_ = ersetzen.nach;
    const QString linux_text = QStringLiteral("Pfadangaben von Linux konvertieren (\"/\" -> \"\\\")");
    c1_ConvertLinux_ = benannt(new QCheckBox(linux_text, utf8), QStringLiteral("c1_ConvertLinux"), linux_text);
    auto *presets1 = new QGroupBox(QStringLiteral("Voreinstellungen:"), utf8);
    presets1->setObjectName(QStringLiteral("gb_voreinstellungen1"));
    auto *squeeze = knopf(QStringLiteral("Squeezebox"), QStringLiteral("b1_squeezebox"), presets1);
    auto *p1 = new QHBoxLayout(presets1);
    p1->addWidget(squeeze);
    p1->addStretch(1);
    b_startUTF8_ = knopf(QStringLiteral("Einlesen"), QStringLiteral("b_startUTF8"), utf8);
    auto *ul = new QVBoxLayout(utf8);
    ul->addWidget(text);
    ul->addLayout(ersetzen.zeile);
    ul->addWidget(c1_ConvertLinux_);
    ul->addWidget(presets1);
    ul->addStretch(1);
    ul->addWidget(b_startUTF8_, 0, Qt::AlignRight);
    tabs_->addTab(utf8, QStringLiteral("Universal (UTF8)"));

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(kopf);
    haupt->addLayout(dateizeile_);
    haupt->addWidget(tabs_);
    // The window is held at its layout's size hint, so switching tabs cannot leave it resized by
    // hand.
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    // The defaults set the enabling of the replace edits directly. This runs before the toggled
    // connection exists, and a setChecked that does not change the state fires no toggled anyway.
    setUtf8optionen({});
    connect(squeeze, &QPushButton::clicked, this, [this] { squeezebox(); });
    connect(c1_Replace_, &QCheckBox::toggled, this, [this](bool an) {
        c1_replacefrom_->setEnabled(an);
        c1_replaceto_->setEnabled(an);
    });
    connect(b_startANSI_, &QPushButton::clicked, this, [this] { start_ansi(); });
    connect(b_startUTF8_, &QPushButton::clicked, this, [this] { start_utf8(); });
}

void Tuserplaylistenimport::anzeigen() {
    // A finished run leaves its button captioned "fertig" and an aborted one may be disabled, so
    // both buttons are reset on each opening.
    for (QPushButton *b : {b_startANSI_, b_startUTF8_}) {
        b->setEnabled(true);
        b->setText(QStringLiteral("Einlesen"));
    }
    tabs_->setCurrentIndex(0);
    exec();
}

pl::Utf8Importoptionen Tuserplaylistenimport::utf8optionen() const {
    // This brace initialisation must list the values in the member order of
    // pl::Utf8Importoptionen: replace flag, from text, to text, Linux conversion.
    return {c1_Replace_->isChecked(), us(c1_replacefrom_->text()), us(c1_replaceto_->text()),
            c1_ConvertLinux_->isChecked()};
}

void Tuserplaylistenimport::setUtf8optionen(const pl::Utf8Importoptionen &o) {
    c1_Replace_->setChecked(o.c1_Replace);
    c1_replacefrom_->setText(qs(o.c1_replacefrom));
    c1_replaceto_->setText(qs(o.c1_replaceto));
    c1_ConvertLinux_->setChecked(o.c1_ConvertLinux);
    c1_replacefrom_->setEnabled(o.c1_Replace);
    c1_replaceto_->setEnabled(o.c1_Replace);
}

void Tuserplaylistenimport::preset(pl::Preset p) {
    // The current reading settings go in as the base, and pl::importpreset returns the settings
    // that replace them.
    setLeser(pl::importpreset(p, leser()));
}

void Tuserplaylistenimport::squeezebox() {
    setUtf8optionen(pl::squeezebox_preset());
    s_.dialogs().information(pl::text_squeezebox_hinweis);
}

void Tuserplaylistenimport::beschriften(QPushButton *knopf, const std::string &text) {
    knopf->setText(qs(text));
    // Processing events right after the change lets the new caption paint while the import is
    // still running on this thread.
    s_.pumpe().process_events();
}

void Tuserplaylistenimport::start_ansi() {
    // Settings and file name are copied before einlesen runs, so the lambda captured by reference
    // works with the values fixed at the click.
    const pl::Zeilenleser z = leser();
    const std::string datei = dateiname();
    einlesen(b_startANSI_, [&](std::string &fehler) {
        pl::Lesehinweise hinweise;
        auto dateien = pl::import_ansi(
            datei, z, fehler, [this](const std::string &t) { beschriften(b_startANSI_, t); }, &hinweise);
        // Read hints are shown as a warning before einlesen continues, whether or not the list was
        // read.
        if (const std::string h = pl::lesehinweis_text(datei, hinweise); !h.empty())
            s_.dialogs().warning(h);
        return dateien;
    });
}

void Tuserplaylistenimport::start_utf8() {
    const pl::Utf8Importoptionen o = utf8optionen();
    const std::string datei = dateiname();
    einlesen(b_startUTF8_, [&](std::string &fehler) {
        pl::Lesehinweise hinweise;
        // The UTF-8 reader gets no progress callback, so its button shows "lese..." until the
        // files are added.
        auto dateien = pl::import_utf8(datei, o, fehler, &hinweise);
        if (const std::string h = pl::lesehinweis_text(datei, hinweise); !h.empty())
            s_.dialogs().warning(h);
        return dateien;
    });
}

void Tuserplaylistenimport::einlesen(
    QPushButton *knopf, const std::function<std::optional<std::vector<std::string>>(std::string &fehler)> &lesen) {
    // A name made only of whitespace counts as empty, and like a running import it returns without
    // a message.
    if (laeuft_ || kk::platform::trim(dateiname()).empty())
        return;
    // Events are processed while the list is read and added: the other tab's button must not start a second run.
    laeuft_ = true;
    b_startANSI_->setEnabled(false);
    b_startUTF8_->setEnabled(false);
    knopf->setText(QStringLiteral("lese..."));
    std::string fehler;
    // lesen returns nullopt with fehler set on failure. The playlist is changed only after a
    // complete list came back.
    const std::optional<std::vector<std::string>> dateien = lesen(fehler);
    if (!dateien) {
        // The playlist is as it was; the window stays for another choice of file or settings.
        laeuft_ = false;
        knopf->setText(QStringLiteral("Einlesen"));
        b_startANSI_->setEnabled(true);
        b_startUTF8_->setEnabled(true);
        s_.dialogs().warning(fehler);
        return;
    }
    kk::playlists::Tuserplayliste &liste = s_.playliste();
    // The playlist is emptied before the loop, so the import replaces its entries rather than
    // appending to them.
    liste.leeren();
    std::int64_t n = 0;
    for (const std::string &d : *dateien) {
        liste.dateihinzufuegen(d, false);
        // The caption shows the count after every sixth file: with 14 files it changes at 6 and
        // 12. Events are pumped after every file.
        if (++n % 6 == 0)
            knopf->setText(qs(pl::fortschrittstext(n)));
        s_.pumpe().process_events();
    }
    // "fertig" remains on the button, and anzeigen resets it. accept ends the modal exec and
    // closes the window.
    knopf->setText(QStringLiteral("fertig"));
    laeuft_ = false;
    accept();
}

} // namespace kk::gui
