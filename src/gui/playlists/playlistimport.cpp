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

#include "gui/app/qt_dialogs.h"
#include "platform/text.h"

namespace kk::gui {
namespace pl = kk::playlists;

namespace {

template <typename W> W *benannt(W *w, const QString &objekt, const QString &name) {
    w->setObjectName(objekt);
    w->setAccessibleName(name);
    return w;
}

QLabel *beschriftung(const QString &text, QWidget *fuer) {
    auto *l = new QLabel(text);
    l->setBuddy(fuer);
    return l;
}

QLabel *hinweis(const QString &text) {
    auto *l = new QLabel(text);
    l->setEnabled(false);
    return l;
}

QPushButton *knopf(const QString &text, const QString &objekt, QWidget *parent) {
    auto *b = benannt(new QPushButton(text, parent), objekt, text);
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString csv_presettext() {
    return QStringLiteral("CSV Datei (\"Artist\",\"Titel\",\"Datei\")");
}

// ---------------------------------------------------------------------------------------------------------------
// The line-reading controls

Zeilenleserfelder::Zeilenleserfelder(const char *praefix, bool zweite_spalte, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zeilenleser"));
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
    c2_trenner_->setEditable(true);
    c2_trenner_->setInsertPolicy(QComboBox::NoInsert);
    c2_trenner_->setMinimumContentsLength(4);
    c2_trenner_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c2_trenner_->addItems({QStringLiteral("TAB"), QStringLiteral("|"), QStringLiteral(";"), QStringLiteral(",")});
    c2_tz_ = benannt(new QLineEdit(this), QStringLiteral("c2_tz"), QStringLiteral("Texterkennungszeichen"));
    c2_tz_->setMaximumWidth(40);
    c2_spalte1_ = benannt(new QSpinBox(this), QStringLiteral("c2_spalte1"), QStringLiteral("folgende Spalte lesen"));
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

    setLeser({});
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
    z.spalte2 = c2_spalte2_ ? c2_spalte2_->value() : 0;
    return z;
}

void Zeilenleserfelder::setLeser(const pl::Zeilenleser &z) {
    c2_spalten_->setChecked(z.spalten);
    c2_Zeile_->setChecked(!z.spalten);
    c2_zeileausschnitt_->setChecked(z.ausschnitt);
    von_->setText(qs(z.von));
    bis_->setText(qs(z.bis));
    c2_trenner_->setCurrentText(qs(z.trenner));
    c2_tz_->setText(qs(z.tz));
    c2_spalte1_->setValue(z.spalte1);
    if (c2_spalte2_)
        c2_spalte2_->setValue(z.spalte2);
    freigeben();
}

// ---------------------------------------------------------------------------------------------------------------
// The window

Tuserplaylistenimport::Tuserplaylistenimport(kk::session::Session &session, QWidget *parent)
    : QDialog(parent), TFormHook(this), s_(session) {
    setObjectName(QStringLiteral("userplaylistenimport"));
    setWindowTitle(QStringLiteral("Playliste importieren"));
    setModal(true);

    auto *kopf = new QLabel(QStringLiteral("Mit dieser Funktionen können Sie Dateilisten aus anderen Formaten einlesen "
                                           "und daraus eine Playliste erstellen."),
                            this);
    kopf->setWordWrap(true);
    Dateiname_ = benannt(new QLineEdit(this), QStringLiteral("Dateiname"), QStringLiteral("Dateiname"));
    Dateiname_->setReadOnly(true);
    Dateiname_->setMinimumWidth(360);
    dateiwaehlen_ = knopf(QStringLiteral("wählen"), QStringLiteral("dateiwaehlen"), this);
    auto *datei = new QHBoxLayout;
    datei->addWidget(beschriftung(QStringLiteral("Dateiname:"), Dateiname_));
    datei->addWidget(Dateiname_, 1);
    datei->addWidget(dateiwaehlen_);

    tabs_ = benannt(new QTabWidget(this), QStringLiteral("tabs"), QStringLiteral("Importart"));

    // "Universal (Ansi)"
    auto *ansi = new QWidget;
    ansi->setObjectName(QStringLiteral("ts_ansi"));
    felder_ = new Zeilenleserfelder("c2_", false, ansi);
    auto *presets = new QGroupBox(QStringLiteral("Voreinstellungen:"), ansi);
    presets->setObjectName(QStringLiteral("gb_voreinstellungen"));
    struct Knopf {
        QString text;
        const char *objekt;
        pl::Preset p;
    };
    const Knopf knoepfe[] = {
        {QStringLiteral("Datenexportdatei"), "bv_datenexport", pl::Preset::Datenexportdatei},
        {QStringLiteral("Excel Textausgabe (Tab)"), "bv_excel", pl::Preset::ExcelTab},
        {QStringLiteral("BPM LST Datei"), "bv_lst", pl::Preset::BpmLst},
        {csv_presettext(), "bv_csv", pl::Preset::Csv},
        {QStringLiteral("BPM GRP Datei"), "bv_grp", pl::Preset::BpmGrp},
    };
    auto *pl_layout = new QGridLayout(presets);
    int i = 0;
    for (const Knopf &k : knoepfe) {
        QPushButton *b = knopf(k.text, QString::fromLatin1(k.objekt), presets);
        pl_layout->addWidget(b, i / 2, i % 2);
        ++i;
        connect(b, &QPushButton::clicked, this, [this, p = k.p] { preset(p); });
    }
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
    c1_Replace_ = benannt(new QCheckBox(QStringLiteral("Pfad ersetzen"), utf8), QStringLiteral("c1_Replace"),
                          QStringLiteral("Pfad ersetzen"));
    c1_replacefrom_ =
        benannt(new QLineEdit(utf8), QStringLiteral("c1_replacefrom"), QStringLiteral("Pfad ersetzen von"));
    c1_replaceto_ = benannt(new QLineEdit(utf8), QStringLiteral("c1_replaceto"), QStringLiteral("Pfad ersetzen nach"));
    const QString linux_text = QStringLiteral("Pfadangaben von Linux konvertieren (\"/\" -> \"\\\")");
    c1_ConvertLinux_ = benannt(new QCheckBox(linux_text, utf8), QStringLiteral("c1_ConvertLinux"), linux_text);
    auto *ersetzen = new QHBoxLayout;
    ersetzen->addWidget(c1_Replace_);
    ersetzen->addWidget(beschriftung(QStringLiteral("Von:"), c1_replacefrom_));
    ersetzen->addWidget(c1_replacefrom_, 1);
    ersetzen->addWidget(beschriftung(QStringLiteral("Nach:"), c1_replaceto_));
    ersetzen->addWidget(c1_replaceto_, 1);
    auto *presets1 = new QGroupBox(QStringLiteral("Voreinstellungen:"), utf8);
    presets1->setObjectName(QStringLiteral("gb_voreinstellungen1"));
    auto *squeeze = knopf(QStringLiteral("Squeezebox"), QStringLiteral("b1_squeezebox"), presets1);
    auto *p1 = new QHBoxLayout(presets1);
    p1->addWidget(squeeze);
    p1->addStretch(1);
    b_startUTF8_ = knopf(QStringLiteral("Einlesen"), QStringLiteral("b_startUTF8"), utf8);
    auto *ul = new QVBoxLayout(utf8);
    ul->addWidget(text);
    ul->addLayout(ersetzen);
    ul->addWidget(c1_ConvertLinux_);
    ul->addWidget(presets1);
    ul->addStretch(1);
    ul->addWidget(b_startUTF8_, 0, Qt::AlignRight);
    tabs_->addTab(utf8, QStringLiteral("Universal (UTF8)"));

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(kopf);
    haupt->addLayout(datei);
    haupt->addWidget(tabs_);
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    setUtf8optionen({});
    datei_waehlen = [this]() -> std::optional<std::string> {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Playliste importieren"),
                                                       Dateiname_->text(), QStringLiteral("Alle Dateien (*)"));
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    connect(dateiwaehlen_, &QPushButton::clicked, this, [this] { dateiwaehlen(); });
    connect(squeeze, &QPushButton::clicked, this, [this] { squeezebox(); });
    connect(c1_Replace_, &QCheckBox::toggled, this, [this](bool an) {
        c1_replacefrom_->setEnabled(an);
        c1_replaceto_->setEnabled(an);
    });
    connect(b_startANSI_, &QPushButton::clicked, this, [this] { start_ansi(); });
    connect(b_startUTF8_, &QPushButton::clicked, this, [this] { start_utf8(); });
}

void Tuserplaylistenimport::anzeigen() {
    for (QPushButton *b : {b_startANSI_, b_startUTF8_}) {
        b->setEnabled(true);
        b->setText(QStringLiteral("Einlesen"));
    }
    tabs_->setCurrentIndex(0);
    exec();
}

std::string Tuserplaylistenimport::dateiname() const {
    return us(Dateiname_->text());
}

void Tuserplaylistenimport::setDateiname(const std::string &name) {
    Dateiname_->setText(qs(name));
    if (const auto p = pl::dateityperkennenpreset(name))
        preset(*p);
}

void Tuserplaylistenimport::dateiwaehlen() {
    if (!datei_waehlen)
        return;
    if (const std::optional<std::string> f = datei_waehlen())
        setDateiname(*f);
}

pl::Zeilenleser Tuserplaylistenimport::leser() const {
    return felder_->leser();
}

void Tuserplaylistenimport::setLeser(const pl::Zeilenleser &z) {
    felder_->setLeser(z);
}

pl::Utf8Importoptionen Tuserplaylistenimport::utf8optionen() const {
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
    setLeser(pl::importpreset(p, leser()));
}

void Tuserplaylistenimport::squeezebox() {
    setUtf8optionen(pl::squeezebox_preset());
    s_.dialogs().information(pl::text_squeezebox_hinweis);
}

void Tuserplaylistenimport::beschriften(QPushButton *knopf, const std::string &text) {
    knopf->setText(qs(text));
    s_.pumpe().process_events();
}

void Tuserplaylistenimport::start_ansi() {
    const pl::Zeilenleser z = leser();
    const std::string datei = dateiname();
    einlesen(b_startANSI_, [&](std::string &fehler) {
        return pl::import_ansi(datei, z, fehler, [this](const std::string &t) { beschriften(b_startANSI_, t); });
    });
}

void Tuserplaylistenimport::start_utf8() {
    const pl::Utf8Importoptionen o = utf8optionen();
    const std::string datei = dateiname();
    einlesen(b_startUTF8_, [&](std::string &fehler) { return pl::import_utf8(datei, o, fehler); });
}

void Tuserplaylistenimport::einlesen(
    QPushButton *knopf, const std::function<std::optional<std::vector<std::string>>(std::string &fehler)> &lesen) {
    if (laeuft_ || kk::platform::trim(dateiname()).empty())
        return;
    // Events are processed while the list is read and added: the other tab's button must not start a second run.
    laeuft_ = true;
    b_startANSI_->setEnabled(false);
    b_startUTF8_->setEnabled(false);
    knopf->setText(QStringLiteral("lese..."));
    std::string fehler;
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
    liste.leeren();
    std::int64_t n = 0;
    for (const std::string &d : *dateien) {
        liste.dateihinzufuegen(d, false);
        if (++n % 6 == 0)
            knopf->setText(qs(pl::fortschrittstext(n)));
        s_.pumpe().process_events();
    }
    knopf->setText(QStringLiteral("fertig"));
    laeuft_ = false;
    accept();
}

} // namespace kk::gui
