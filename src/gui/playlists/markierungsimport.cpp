#include "gui/playlists/markierungsimport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"
#include "gui/playlists/playlistimport.h"
#include "platform/process.h"
#include "platform/text.h"

namespace kk::gui {
namespace pl = kk::playlists;

namespace {

template <typename W> W *benannt(W *w, const QString &objekt, const QString &name) {
    w->setObjectName(objekt);
    w->setAccessibleName(name);
    return w;
}

QPushButton *knopf(const QString &text, const QString &objekt, QWidget *parent) {
    auto *b = benannt(new QPushButton(text, parent), objekt, text);
    b->setAutoDefault(false);
    return b;
}

const QString text_start = QStringLiteral("Einlesen und Markieren");

} // namespace

Tmarkierungsimport::Tmarkierungsimport(kk::session::Session &session, QWidget *parent)
    : QDialog(parent), TFormHook(this), s_(session) {
    setObjectName(QStringLiteral("markierungsimport"));
    setWindowTitle(QStringLiteral("Mediendateien markieren (einlesen aus Listendatei)"));
    setModal(true);

    Dateiname_ = benannt(new QLineEdit(this), QStringLiteral("Dateiname"), QStringLiteral("Dateiname"));
    Dateiname_->setReadOnly(true);
    Dateiname_->setMinimumWidth(360);
    dateiwaehlen_ = knopf(QStringLiteral("wählen"), QStringLiteral("dateiwaehlen"), this);
    auto *datei = new QHBoxLayout;
    auto *datei_l = new QLabel(QStringLiteral("Dateiname:"), this);
    datei_l->setBuddy(Dateiname_);
    datei->addWidget(datei_l);
    datei->addWidget(Dateiname_, 1);
    datei->addWidget(dateiwaehlen_);

    felder_ = new Zeilenleserfelder("", true, this);

    auto *presets = new QGroupBox(QStringLiteral("Voreinstellungen:"), this);
    presets->setObjectName(QStringLiteral("gb_voreinstellungen"));
    struct Knopf {
        QString text;
        const char *objekt;
        pl::Preset p;
    };
    const Knopf knoepfe[] = {
        {QStringLiteral("Datenexportdatei"), "bv_datenexport", pl::Preset::Datenexportdatei},
        {QStringLiteral("BPM LST Datei"), "bv_lst", pl::Preset::BpmLst},
        {QStringLiteral("BPM GRP Datei"), "bv_grp", pl::Preset::BpmGrp},
        {QStringLiteral("Excel Textausgabe (Tab)"), "bv_excel", pl::Preset::ExcelTab},
        {csv_presettext(), "bv_csv", pl::Preset::Csv},
    };
    auto *pl_layout = new QGridLayout(presets);
    int i = 0;
    for (const Knopf &k : knoepfe) {
        QPushButton *b = knopf(k.text, QString::fromLatin1(k.objekt), presets);
        pl_layout->addWidget(b, i / 2, i % 2);
        ++i;
        connect(b, &QPushButton::clicked, this, [this, p = k.p] { preset(p); });
    }

    auto *ident = new QGroupBox(QStringLiteral("Mediendateien im Suchergebnis identifizieren über"), this);
    ident->setObjectName(QStringLiteral("gb_identifikation"));
    auto radio = [ident](pl::Identifikation i, const char *objekt) {
        const QString text = QString::fromUtf8(pl::identifikationsname(i));
        return benannt(new QRadioButton(text, ident), QString::fromLatin1(objekt), text);
    };
    c1_orgdatei_ = radio(pl::Identifikation::DateinameWieInDatei, "c1_orgdatei");
    c1_datei_ = radio(pl::Identifikation::DateinameOhnePfad, "c1_datei");
    c1_ta_ = radio(pl::Identifikation::TitelUndArtist, "c1_ta");
    auto *il = new QVBoxLayout(ident);
    il->addWidget(c1_orgdatei_);
    il->addWidget(c1_datei_);
    il->addWidget(c1_ta_);

    const QString nurjeeine =
        QStringLiteral("Nur jeweils eine Mediendatei im Suchergebnis je Eintrag in der Listendatei markieren");
    c_nurjeeine_ = benannt(new QCheckBox(nurjeeine, this), QStringLiteral("c_nurjeeine"), nurjeeine);
    const QString existiert = QStringLiteral("Nur existierende Dateien markieren");
    c_pruefenobexistiert_ = benannt(new QCheckBox(existiert, this), QStringLiteral("c_pruefenobexistiert"), existiert);
    const pl::Markieroptionen vorgabe;
    c_nurjeeine_->setChecked(vorgabe.c_nurjeeine);
    c_pruefenobexistiert_->setChecked(vorgabe.c_pruefenobexistiert);
    setIdentifikation(vorgabe.identifikation);

    b_start_ = benannt(new QPushButton(text_start, this), QStringLiteral("b_start"), text_start);
    b_start_->setAutoDefault(false);

    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(datei);
    haupt->addWidget(felder_);
    haupt->addWidget(presets);
    haupt->addWidget(ident);
    haupt->addWidget(c_nurjeeine_);
    haupt->addWidget(c_pruefenobexistiert_);
    haupt->addWidget(b_start_, 0, Qt::AlignRight);
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    datei_waehlen = [this]() -> std::optional<std::string> {
        const QString f =
            QFileDialog::getOpenFileName(this, windowTitle(), Dateiname_->text(), QStringLiteral("Alle Dateien (*)"));
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    bericht_oeffnen = [](const std::string &pfad) { kk::platform::open_with_desktop(pfad); };
    connect(dateiwaehlen_, &QPushButton::clicked, this, [this] { dateiwaehlen(); });
    connect(b_start_, &QPushButton::clicked, this, [this] { start(); });
}

void Tmarkierungsimport::anzeigen(const std::string &datei) {
    b_start_->setEnabled(true);
    b_start_->setText(text_start);
    const std::string name = kk::platform::trim_copy(datei);
    if (!name.empty())
        setDateiname(name);
    exec();
}

std::string Tmarkierungsimport::dateiname() const {
    return us(Dateiname_->text());
}

void Tmarkierungsimport::setDateiname(const std::string &name) {
    Dateiname_->setText(qs(name));
    if (const auto p = pl::dateityperkennenpreset(name))
        preset(*p);
}

void Tmarkierungsimport::dateiwaehlen() {
    if (!datei_waehlen)
        return;
    if (const std::optional<std::string> f = datei_waehlen())
        setDateiname(*f);
}

pl::Zeilenleser Tmarkierungsimport::leser() const {
    return felder_->leser();
}

void Tmarkierungsimport::setLeser(const pl::Zeilenleser &z) {
    felder_->setLeser(z);
}

pl::Markieroptionen Tmarkierungsimport::optionen() const {
    pl::Markieroptionen o;
    o.identifikation = c1_ta_->isChecked()      ? pl::Identifikation::TitelUndArtist
                       : c1_datei_->isChecked() ? pl::Identifikation::DateinameOhnePfad
                                                : pl::Identifikation::DateinameWieInDatei;
    o.c_nurjeeine = c_nurjeeine_->isChecked();
    o.c_pruefenobexistiert = c_pruefenobexistiert_->isChecked();
    return o;
}

void Tmarkierungsimport::setIdentifikation(pl::Identifikation i) {
    c1_orgdatei_->setChecked(i == pl::Identifikation::DateinameWieInDatei);
    c1_datei_->setChecked(i == pl::Identifikation::DateinameOhnePfad);
    c1_ta_->setChecked(i == pl::Identifikation::TitelUndArtist);
}

void Tmarkierungsimport::preset(pl::Preset p) {
    const bool titel_und_artist = s_.dialogs().question(pl::text_preset_frage);
    const pl::Markierungspreset m = pl::markierungspreset(p, titel_und_artist, leser());
    setLeser(m.leser);
    setIdentifikation(m.identifikation);
}

void Tmarkierungsimport::start() {
    if (laeuft_)
        return;
    const std::string datei = dateiname();
    if (const std::optional<std::string> meldung = pl::eingabedatei_pruefen(datei)) {
        s_.dialogs().information(*meldung);
        return;
    }
    laeuft_ = true;
    b_start_->setEnabled(false);
    b_start_->setText(QStringLiteral("lese..."));
    std::string fehler;
    const std::optional<pl::Markierungslauf> lauf =
        pl::markierungsimport(datei, leser(), optionen(), s_.ergebnisliste(), fehler, [this](const std::string &t) {
            b_start_->setText(qs(t));
            s_.pumpe().process_events();
        });
    laeuft_ = false;
    if (!lauf) {
        // Nothing was marked; the window stays for another file or other settings.
        b_start_->setText(text_start);
        b_start_->setEnabled(true);
        s_.dialogs().warning(fehler);
        return;
    }
    b_start_->setText(QStringLiteral("fertig"));
    accept();
    s_.display().repaint_list();
    s_.dialogs().information(pl::markierungsmeldung(*lauf));
    if (s_.dialogs().question(pl::text_liste_ablegen))
        bericht_ablegen(*lauf);
}

void Tmarkierungsimport::bericht_ablegen(const pl::Markierungslauf &lauf) {
    std::string fehler;
    const std::optional<std::string> pfad = pl::markierungsbericht(s_.orte().datenpfad, lauf, fehler);
    if (!pfad) {
        s_.dialogs().error(fehler);
        return;
    }
    s_.dialogs().information(std::string(pl::text_gespeichert_als) + " " + *pfad);
    if (bericht_oeffnen)
        bericht_oeffnen(*pfad);
}

} // namespace kk::gui
