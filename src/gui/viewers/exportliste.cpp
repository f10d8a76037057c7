/*
 * Builds the modal export window: a read-only target-file field with a chooser button, a
 * text-export group and a special-format group, each control preset from a default-constructed
 * search::Exportoptionen. Every export button goes to exportieren. That method copies the
 * controls' current state (through optionen()) and the file name into the core kern_, and the core
 * writes the file. Only a successful write closes the window, through accept(). The file chooser
 * is a replaceable std::function, so the path from the button to setDateiname can run without a
 * real save dialog.
 */
#include "gui/viewers/exportliste.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"
#include "ui/dialogs.h"

namespace kk::gui {
namespace {

// Gives a widget its object name and returns the same pointer, so creating, naming and storing a
// control fit in one expression and each control can be looked up by its object name.
template <typename W> W *benannt(W *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// The core is built from the result list and the dialogs, with its flag set when
// konfig.AlsEigeneSpalte is 1 or more; konfig is read only here.
Texportliste::Texportliste(search::TErgebnisliste &liste, app::Konfig &konfig, ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), TFormHook(this), kern_(liste, dialogs, konfig.AlsEigeneSpalte >= 1) {
    setObjectName(QStringLiteral("exportliste"));
    setWindowTitle(QStringLiteral("Liste exportieren"));
    setModal(true);
    // Default options: every control below starts from its field, so each new window starts from
    // the defaults, not from an earlier export.
    const search::Exportoptionen vorgabe;

    Dateiname_ = benannt(new QLineEdit(this), "Dateiname");
    // Read-only, so the name changes only through the chooser or setDateiname.
    Dateiname_->setReadOnly(true);
    ausgabedateiwaehlen_ = benannt(new QPushButton(QStringLiteral("wählen"), this), "ausgabedateiwaehlen");

    auto *text = benannt(new QGroupBox(QStringLiteral("Text-Export (zum Ablegen, Drucken etc.)"), this), "gb_text");
    te_pfadausgabe_ = benannt(
        new QCheckBox(QStringLiteral("Pfadausgabe als eigene Zeile (Dateien sollten nach Verzeichnis sortiert sein)"),
                      text),
        "te_pfadausgabe");
    te_pfadausgabe_->setChecked(vorgabe.te_pfadausgabe);
    // Both radio buttons have the group box as parent, so Qt's auto-exclusivity keeps at most one
    // checked; the defaults decide which one starts checked.
    te_titelliste_ = benannt(new QRadioButton(QStringLiteral("Titelliste mit angezeigten Zusatzinformationen"), text),
                             "te_titelliste");
    te_titelliste_->setChecked(vorgabe.te_titelliste);
    te_dateiliste_ = benannt(new QRadioButton(QStringLiteral("Dateiliste"), text), "te_dateiliste");
    te_dateiliste_->setChecked(vorgabe.te_dateiliste);
    btnexport_text_ = benannt(new QPushButton(QStringLiteral("Text-Export"), text), "btnexport_text");
    auto *tl = new QVBoxLayout(text);
    tl->addWidget(te_pfadausgabe_);
    tl->addWidget(te_titelliste_);
    tl->addWidget(te_dateiliste_);
    tl->addWidget(btnexport_text_, 0, Qt::AlignRight);

    auto *sonder = benannt(
        new QGroupBox(QStringLiteral("Sonderformat-Export (zur Weiterverarbeitung mit anderer Software)"), this),
        "gb_sonderformat");
    se_Korrektur_pfad_ =
        benannt(new QCheckBox(QStringLiteral("konvertiere Laufwerk zu:"), sonder), "se_Korrektur_pfad");
    e_lwkonv_ = benannt(new QLineEdit(qs(vorgabe.e_lwkonv), sonder), "e_lwkonv");
    se_korrektur_schraegstrich_ =
        benannt(new QCheckBox(QStringLiteral("konvertiere '\\' zu '/'"), sonder), "se_korrektur_schraegstrich");
    se_ersetzen2_ = benannt(new QCheckBox(QStringLiteral("' ersetzen durch"), sonder), "se_ersetzen2");
    e_ersetzen2_ = benannt(new QLineEdit(qs(vorgabe.e_ersetzen2), sonder), "e_ersetzen2");
    se_ersetzen1_ = benannt(new QCheckBox(QStringLiteral("\" ersetzen durch"), sonder), "se_ersetzen1");
    e_ersetzen1_ = benannt(new QLineEdit(qs(vorgabe.e_ersetzen1), sonder), "e_ersetzen1");
    // The check states are set before any connect, so setting se_Korrektur_pfad_ here triggers no
    // toggled slot; that is why the constructor calls lwkonv_faerben itself at its end.
    se_Korrektur_pfad_->setChecked(vorgabe.se_Korrektur_pfad);
    se_korrektur_schraegstrich_->setChecked(vorgabe.se_korrektur_schraegstrich);
    se_ersetzen2_->setChecked(vorgabe.se_ersetzen2);
    se_ersetzen1_->setChecked(vorgabe.se_ersetzen1);
    btnexport_m3u_ =
        benannt(new QPushButton(QStringLiteral("Playlisten-Export im m3u Format"), sonder), "btnexport_m3u");
    btnexport_daten_ =
        benannt(new QPushButton(QStringLiteral("Daten-Export als CSV (Spalten)"), sonder), "btnexport_daten");
    // The playlist with the exact path bytes in UTF-8, as Linux players read it.
    auto *btnexport_m3u8 =
        benannt(new QPushButton(QStringLiteral("Playlisten-Export im m3u8 Format (UTF-8)"), sonder), "btnexport_m3u8");
    // Grid rows: 0 is the drive conversion with its field, 1 the slash option across both columns,
    // 2 and 3 the two replacement pairs, and 4 the button row across both columns.
    auto *sl = new QGridLayout(sonder);
    sl->addWidget(se_Korrektur_pfad_, 0, 0);
    sl->addWidget(e_lwkonv_, 0, 1);
    sl->addWidget(se_korrektur_schraegstrich_, 1, 0, 1, 2);
    sl->addWidget(se_ersetzen2_, 2, 0);
    sl->addWidget(e_ersetzen2_, 2, 1);
    sl->addWidget(se_ersetzen1_, 3, 0);
    sl->addWidget(e_ersetzen1_, 3, 1);
    auto *knoepfe = new QHBoxLayout;
    // The stretch in front of the buttons pushes them to the group's right edge.
    knoepfe->addStretch();
    knoepfe->addWidget(btnexport_m3u_);
    knoepfe->addWidget(btnexport_m3u8);
    knoepfe->addWidget(btnexport_daten_);
    sl->addLayout(knoepfe, 4, 0, 1, 2);

    auto *ziel = new QHBoxLayout;
    ziel->addWidget(Dateiname_, 1);
    ziel->addWidget(ausgabedateiwaehlen_);
    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(ziel);
    haupt->addWidget(text);
    haupt->addWidget(sonder);

    // Assigned after the widgets exist because the lambda proposes Dateiname_'s current text as
    // the file name; tests may overwrite dateiwahl afterwards.
    dateiwahl = [this]() -> std::optional<std::string> {
        // The window asks itself before it replaces a file, so the dialog must not ask as well.
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), Dateiname_->text(), QStringLiteral("Alle Dateien (*)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        // Cancelling gives an empty string, mapped to nullopt so the caller keeps the old name.
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    // Each export button passes its own format to the one shared exportieren; the m3u8 button
    // stays a local pointer because nothing else refers to it.
    connect(ausgabedateiwaehlen_, &QPushButton::clicked, this, [this] { ausgabedateiwaehlen(); });
    connect(se_Korrektur_pfad_, &QCheckBox::toggled, this, [this] { lwkonv_faerben(); });
    connect(btnexport_text_, &QPushButton::clicked, this, [this] { exportieren(search::Exportformat::Text); });
    connect(btnexport_m3u_, &QPushButton::clicked, this, [this] { exportieren(search::Exportformat::M3u); });
    connect(btnexport_m3u8, &QPushButton::clicked, this, [this] { exportieren(search::Exportformat::M3u8); });
    connect(btnexport_daten_, &QPushButton::clicked, this, [this] { exportieren(search::Exportformat::Daten); });
    // Run once so the drive field's enabled state and colour match its initial check state, since
    // toggled only fires on later changes.
    lwkonv_faerben();
}

// Enables the drive field only while its check box is on. Its background is set to white or light
// grey in the active, inactive and disabled palette groups alike, so the colour follows the check
// box, not focus or the enabled state.
void Texportliste::lwkonv_faerben() {
    const bool an = se_Korrektur_pfad_->isChecked();
    e_lwkonv_->setEnabled(an);
    QPalette p = e_lwkonv_->palette();
    const QColor farbe = an ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
    p.setColor(QPalette::Active, QPalette::Base, farbe);
    p.setColor(QPalette::Inactive, QPalette::Base, farbe);
    p.setColor(QPalette::Disabled, QPalette::Base, farbe);
    e_lwkonv_->setPalette(p);
}

void Texportliste::ausgabedateiwaehlen() {
    // With dateiwahl cleared, the button does nothing.
    if (!dateiwahl)
        return;
    // Only a chosen file replaces the name; nullopt leaves it unchanged.
    if (const std::optional<std::string> f = dateiwahl())
        setDateiname(*f);
}

void Texportliste::setDateiname(const std::string &name) {
    Dateiname_->setText(qs(name));
}

std::string Texportliste::dateiname() const {
    return us(Dateiname_->text());
}

// Reads every control afresh on each call, so the result is what the user has set at the moment of
// the export.
search::Exportoptionen Texportliste::optionen() const {
    search::Exportoptionen o;
    o.te_pfadausgabe = te_pfadausgabe_->isChecked();
    o.te_titelliste = te_titelliste_->isChecked();
    o.te_dateiliste = te_dateiliste_->isChecked();
    o.se_Korrektur_pfad = se_Korrektur_pfad_->isChecked();
    o.e_lwkonv = us(e_lwkonv_->text());
    o.se_korrektur_schraegstrich = se_korrektur_schraegstrich_->isChecked();
    o.se_ersetzen2 = se_ersetzen2_->isChecked();
    o.e_ersetzen2 = us(e_ersetzen2_->text());
    o.se_ersetzen1 = se_ersetzen1_->isChecked();
    o.e_ersetzen1 = us(e_ersetzen1_->text());
    return o;
}

// Options and file name are copied into the core right before each export, so the core never works
// with values from an earlier click. On failure the window stays open with the user's settings and
// returns false.
bool Texportliste::exportieren(search::Exportformat format) {
    kern_.optionen = optionen();
    kern_.Dateiname = dateiname();
    if (!kern_.exportieren(format))
        return false;
    accept();
    return true;
}

void Texportliste::anzeigen() {
    // Blocks until accept after a successful export, or until the user closes the window.
    exec();
}

} // namespace kk::gui
