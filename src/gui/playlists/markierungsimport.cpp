/*
 * Marks the hits of the current result that the lines of a list file name. The constructor builds
 * the base class's list-file controls, the presets and the identification choices, all set to the
 * defaults of Markieroptionen. start checks the file, then runs pl::markierungsimport with the
 * line reader and optionen, showing progress on the start button while it pumps events. On success
 * it closes the window, repaints the list and reports the result. It can also write a report file
 * through bericht_ablegen.
 */
#include "gui/playlists/markierungsimport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"
#include "gui/playlists/listendatei.h"
#include "gui/playlists/playlistimport.h"
#include "platform/process.h"
#include "platform/text.h"

namespace kk::gui {
namespace pl = kk::playlists;

namespace {

// The start caption, restored by anzeigen and after a failed run.
const QString text_start = QStringLiteral("Einlesen und Markieren");

} // namespace

Tmarkierungsimport::Tmarkierungsimport(kk::session::Session &session, QWidget *parent)
    : Tlistendateifenster(parent), s_(session) {
    setObjectName(QStringLiteral("markierungsimport"));
    setWindowTitle(QStringLiteral("Mediendateien markieren (einlesen aus Listendatei)"));
    setModal(true);

    felder_ = new Zeilenleserfelder("", true, this);
    // Only these five presets are offered in this window.
    QGroupBox *presets = presetknoepfe(
        {pl::Preset::Datenexportdatei, pl::Preset::BpmLst, pl::Preset::BpmGrp, pl::Preset::ExcelTab, pl::Preset::Csv},
        this);

    auto *ident = new QGroupBox(QStringLiteral("Mediendateien im Suchergebnis identifizieren über"), this);
    ident->setObjectName(QStringLiteral("gb_identifikation"));
    auto radio = [ident](pl::Identifikation i, const char *objekt) {
        const QString text = QString::fromUtf8(pl::identifikationsname(i));
        return benannt(new QRadioButton(text, ident), objekt, text);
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
    // A default-constructed Markieroptionen gives the initial states, so the window starts from
    // the core's defaults.
    const pl::Markieroptionen vorgabe;
    c_nurjeeine_->setChecked(vorgabe.c_nurjeeine);
    c_pruefenobexistiert_->setChecked(vorgabe.c_pruefenobexistiert);
    setIdentifikation(vorgabe.identifikation);

    b_start_ = knopf(text_start, "b_start", this);

    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(dateizeile_);
    haupt->addWidget(felder_);
    haupt->addWidget(presets);
    haupt->addWidget(ident);
    haupt->addWidget(c_nurjeeine_);
    haupt->addWidget(c_pruefenobexistiert_);
    haupt->addWidget(b_start_, 0, Qt::AlignRight);
    // The window takes its layout's size and cannot be resized.
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    // By default the report opens with the desktop's program for its file type; tests replace
    // this.
    bericht_oeffnen = [](const std::string &pfad) { kk::platform::open_with_desktop(pfad); };
    connect(b_start_, &QPushButton::clicked, this, [this] { start(); });
}

void Tmarkierungsimport::anzeigen(const std::string &datei) {
    // A finished run leaves the button disabled and captioned "fertig", so each showing resets it.
    b_start_->setEnabled(true);
    b_start_->setText(text_start);
    const std::string name = kk::platform::trim_copy(datei);
    // A blank or whitespace-only name keeps the file already in the row.
    if (!name.empty())
        setDateiname(name);
    exec();
}

pl::Markieroptionen Tmarkierungsimport::optionen() const {
    pl::Markieroptionen o;
    // When no button is checked, DateinameWieInDatei is used.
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
    // A yes answer chooses title and artist for identification. The current line reader goes in,
    // and the preset's reader and identification replace the window's.
    const bool titel_und_artist = s_.dialogs().question(pl::text_preset_frage);
    const pl::Markierungspreset m = pl::markierungspreset(p, titel_und_artist, leser());
    setLeser(m.leser);
    setIdentifikation(m.identifikation);
}

void Tmarkierungsimport::start() {
    // process_events in the progress callback can deliver another click during the run; laeuft_
    // turns that click away.
    if (laeuft_)
        return;
    const std::string datei = dateiname();
    // Any message from the check is shown, and nothing runs.
    if (const std::optional<std::string> meldung = pl::eingabedatei_pruefen(datei)) {
        s_.dialogs().information(*meldung);
        return;
    }
    laeuft_ = true;
    b_start_->setEnabled(false);
    b_start_->setText(QStringLiteral("lese..."));
    std::string fehler;
    // The callback puts each progress text on the button and pumps events, so the window repaints
    // during the run.
    const std::optional<pl::Markierungslauf> lauf =
        pl::markierungsimport(datei, leser(), optionen(), s_.ergebnisliste(), fehler, [this](const std::string &t) {
            b_start_->setText(qs(t));
            s_.pumpe().process_events();
        });
    // Cleared before either outcome, so a new start is accepted after a failure.
    laeuft_ = false;
    if (!lauf) {
        // Nothing was marked; the window stays for another file or other settings.
        b_start_->setText(text_start);
        b_start_->setEnabled(true);
        s_.dialogs().warning(fehler);
        return;
    }
    b_start_->setText(QStringLiteral("fertig"));
    // The window closes before the list is repainted and the messages appear.
    accept();
    s_.display().repaint_list();
    s_.dialogs().information(pl::markierungsmeldung(*lauf));
    // The report is written only if the user agrees.
    if (s_.dialogs().question(pl::text_liste_ablegen))
        bericht_ablegen(*lauf);
}

void Tmarkierungsimport::bericht_ablegen(const pl::Markierungslauf &lauf) {
    std::string fehler;
    // The report goes under the session's data path. On failure the core's error text is shown and
    // nothing is opened.
    const std::optional<std::string> pfad = pl::markierungsbericht(s_.orte().datenpfad, lauf, fehler);
    if (!pfad) {
        s_.dialogs().error(fehler);
        return;
    }
    s_.dialogs().information(std::string(pl::text_gespeichert_als) + " " + *pfad);
    // Checked because bericht_oeffnen is a public member that may be left empty.
    if (bericht_oeffnen)
        bericht_oeffnen(*pfad);
}

} // namespace kk::gui
