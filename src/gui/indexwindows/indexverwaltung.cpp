/*
 * Shows the list of indexes and lets the user choose one, view and save its runtime adaptation
 * (none, drive, portable, web), delete it or copy its files to a folder. "Neu erstellen" and
 * "Aktualisieren" only record a result and close the window; `anzeigen` opens the creation window
 * after `exec` returns. `oeffnen` refreshes the list from the `Indexbestand` and keeps its
 * `cbindexwahl`. Changing the selection loads that index's adaptation into `anpassung_.aktuell`,
 * `einstellungen_zeigen` shows it in the panel, and `speichernClick` writes the panel back and
 * saves it. `Tindexverwaltungeinst` edits the web settings of `aktuell` and validates them on OK.
 */
#include "gui/indexwindows/indexverwaltung.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "app/syspfadutil.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/indexerstellen.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::gui {
namespace {

namespace ix = kk::indexing;
namespace pf = kk::platform;
namespace sr = kk::search;

// Turning off auto-default stops Enter from pressing whichever button has focus. Only a button
// marked with `setDefault`, such as the settings dialog's OK, reacts to Enter.
QPushButton *knopf(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Base title of the adaptation panel. `einstellungen_zeigen` appends the index name to it, and
// `panel_zuruecksetzen` restores it.
const QString panel_titel = QStringLiteral("Index Laufzeitanpassung");

} // namespace

Tindexverwaltungeinst::Tindexverwaltungeinst(kk::ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("indexverwaltungeinst"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setModal(true);
    webroot = new QLineEdit(this);
    webroot->setObjectName(QStringLiteral("webroot"));
    internetadresse = new QLineEdit(this);
    internetadresse->setObjectName(QStringLiteral("internetadresse"));
    internetadresse->setPlaceholderText(QStringLiteral("http://"));
    waehlen = knopf(this, "waehlen", QStringLiteral("wählen"));
    ok = knopf(this, "ok", QStringLiteral("OK"));
    ok->setDefault(true);
    abbruch = knopf(this, "abbruch", QStringLiteral("Abbrechen"));
    auto *raster = new QGridLayout;
    raster->addWidget(new QLabel(QStringLiteral("Root-Directory des Webservers:"), this), 0, 0, 1, 2);
    raster->addWidget(webroot, 1, 0);
    raster->addWidget(waehlen, 1, 1);
    raster->addWidget(new QLabel(QStringLiteral("Internetadresse des Root-Directory:"), this), 2, 0, 1, 2);
    raster->addWidget(internetadresse, 3, 0, 1, 2);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbruch);
    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(raster);
    haupt->addLayout(knoepfe);
    resize(420, 160);
    // The root field changes only when the folder chooser reports success, so cancelling the
    // chooser keeps whatever was typed.
    connect(waehlen, &QPushButton::clicked, this, [this] {
        std::string pfad;
        if (kk::app::verzeichnis_waehlen(pfad, dialogs_))
            webroot->setText(qs(pfad));
    });
    connect(ok, &QPushButton::clicked, this, &Tindexverwaltungeinst::okClick);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

// The fields are filled from `einst`, and `einst` is written only on accept, so Cancel leaves it
// unchanged. The stored values are the texts as typed, not the trimmed forms that `okClick`
// checked.
bool Tindexverwaltungeinst::anzeigen(sr::Rwebeinst &einst) {
    webroot->setText(qs(einst.webroot));
    internetadresse->setText(qs(einst.internetadresse));
    if (exec() != QDialog::Accepted)
        return false;
    einst.webroot = us(webroot->text());
    einst.internetadresse = us(internetadresse->text());
    return true;
}

void Tindexverwaltungeinst::okClick() {
    const std::string root = pf::trim_copy(us(webroot->text()));
    const std::string adresse = pf::trim_copy(us(internetadresse->text()));
    const std::string gross = pf::ascii_upper(adresse);
    if (root.empty())
        dialogs_.warning("Es muss ein Root-Laufwerk für den Webserver angegeben werden!");
    else if (adresse.empty())
        dialogs_.warning("Es muss eine Internetadresse für den Webserver angegeben werden!");
    else if (gross.rfind("FTP://", 0) != 0 && gross.rfind("HTTP://", 0) != 0 && gross.rfind("HTTPS://", 0) != 0)
        dialogs_.warning("Die Internetadresse für den Webserver muss mit http:// oder ftp:// beginnen!");
    else if (adresse.find('@') != std::string::npos)
        dialogs_.warning("Bitte keine Zugangsdaten in der Internetadresse eingeben, falls erforderlich die "
                         "Zugangsdaten unten angeben!");
    else
        accept();
}

// The settings dialog `einst` is created once as a child and reused on every call. F1 does nothing
// unless `hilfe` has been assigned.
Tindexverwaltung::Tindexverwaltung(ix::Indexbestand &bestand, sr::TIndexanpassung &anpassung,
                                   Tindexerstellen &indexerstellen, kk::ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), bestand_(bestand), anpassung_(anpassung), indexerstellen_(indexerstellen), dialogs_(dialogs) {
    setObjectName(QStringLiteral("indexverwaltung"));
    setWindowTitle(QStringLiteral("Indexverwaltung"));
    setModal(true);
    resize(620, 420);

    indexnamen = new QListWidget(this);
    indexnamen->setObjectName(QStringLiteral("indexnamen"));
    neu = knopf(this, "neu", QStringLiteral("Neu erstellen"));
    aktualisieren = knopf(this, "aktualisieren", QStringLiteral("Aktualisieren"));
    loeschen = knopf(this, "loeschen", QStringLiteral("Löschen"));
    sichern = knopf(this, "sichern", QStringLiteral("Sichern (Backup)"));
    schliessen = knopf(this, "schliessen", QStringLiteral("Schließen"));

    anpassungspanel = new QGroupBox(panel_titel, this);
    anpassungspanel->setObjectName(QStringLiteral("anpassungspanel"));
    rbKeine = radio(anpassungspanel, "rbKeine", QStringLiteral("keine Laufzeitanpassung des Index"));
    rbLaufwerk = radio(anpassungspanel, "rbLaufwerk", QStringLiteral("Index auf Laufwerk oder Netzwerkpfad anpassen"));
    rbPortabel = radio(anpassungspanel, "rbPortabel",
                       QStringLiteral("Index autom. auf aktuelles Laufwerk anpassen (Portabler Modus)"));
    rbWeb = radio(anpassungspanel, "rbWeb", QStringLiteral("Index für den Zugriff über Internet verwenden (WebIndex)"));
    neueslaufwerk = new QLineEdit(anpassungspanel);
    neueslaufwerk->setObjectName(QStringLiteral("neueslaufwerk"));
    laufwerkwaehlen = knopf(anpassungspanel, "laufwerkwaehlen", QStringLiteral("wählen"));
    webeinstellungen = knopf(anpassungspanel, "webeinstellungen", QStringLiteral("Einstellungen"));
    speichern = knopf(anpassungspanel, "speichern", QStringLiteral("Laufzeitanpassung speichern"));

    auto *panel = new QGridLayout(anpassungspanel);
    panel->addWidget(rbKeine, 0, 0, 1, 3);
    panel->addWidget(rbLaufwerk, 1, 0, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("Neues Laufwerk:"), anpassungspanel), 2, 0);
    panel->addWidget(neueslaufwerk, 2, 1);
    panel->addWidget(laufwerkwaehlen, 2, 2);
    panel->addWidget(rbPortabel, 3, 0, 1, 3);
    panel->addWidget(rbWeb, 4, 0, 1, 2);
    panel->addWidget(webeinstellungen, 4, 2);
    panel->addWidget(speichern, 5, 0, 1, 3, Qt::AlignRight);
    panel->setColumnStretch(1, 1);

    auto *knoepfe = new QVBoxLayout;
    for (QPushButton *b : {neu, aktualisieren, loeschen, sichern})
        knoepfe->addWidget(b);
    knoepfe->addStretch(1);
    auto *oben = new QHBoxLayout;
    oben->addWidget(indexnamen, 1);
    oben->addLayout(knoepfe);
    auto *unten = new QHBoxLayout;
    unten->addStretch(1);
    unten->addWidget(schliessen);
    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(oben, 1);
    haupt->addWidget(anpassungspanel);
    haupt->addLayout(unten);

    einst = new Tindexverwaltungeinst(dialogs_, this);

    // Choosing a name (by mouse or keys) shows that index's adaptation.
    connect(indexnamen, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item, QListWidgetItem *) {
        // Clearing the list reports a null current item. Skipping it leaves the panel and
        // `anpassung_.aktuell` as they were.
        if (!item)
            return;
        anpassung_.anpassung_laden(us(item->text()));
        einstellungen_zeigen();
    });
    connect(neu, &QPushButton::clicked, this, &Tindexverwaltung::neuClick);
    connect(aktualisieren, &QPushButton::clicked, this, &Tindexverwaltung::aktualisierenClick);
    connect(loeschen, &QPushButton::clicked, this, &Tindexverwaltung::loeschenClick);
    connect(sichern, &QPushButton::clicked, this, &Tindexverwaltung::sichernClick);
    connect(speichern, &QPushButton::clicked, this, &Tindexverwaltung::speichernClick);
    connect(webeinstellungen, &QPushButton::clicked, this, &Tindexverwaltung::webeinstellungenClick);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(laufwerkwaehlen, &QPushButton::clicked, this, [this] {
        std::string pfad;
        if (kk::app::verzeichnis_waehlen(pfad, dialogs_))
            neueslaufwerk->setText(qs(pfad));
    });
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (hilfe)
            hilfe();
    });
}

// Returns empty when there is no current item or when it is not selected, for example after
// `loeschenClick` clears the selection. The click handlers treat empty as "no index chosen". The
// name is trimmed.
std::string Tindexverwaltung::gewaehlter_name() const {
    const QListWidgetItem *item = indexnamen->currentItem();
    if (!item || !item->isSelected())
        return {};
    return pf::trim_copy(us(item->text()));
}

// Resetting `anpassung_.aktuell` as well as the widgets keeps a later save from writing the
// previous index's data.
void Tindexverwaltung::panel_zuruecksetzen() {
    anpassungspanel->setTitle(panel_titel);
    rbKeine->setChecked(true);
    neueslaufwerk->clear();
    anpassung_.aktuell = sr::rindexanpassung{};
}

// Rows follow the order of `bestand_.indexnamenliste`. The `clear` fires `currentItemChanged` with
// null, which the handler ignores.
void Tindexverwaltung::liste_fuellen() {
    indexnamen->clear();
    for (const auto &n : bestand_.indexnamenliste)
        indexnamen->addItem(qs(n));
}

// Types 1, 2 and 3 check the drive, portable and web buttons, and any other value checks "keine".
// The drive field is filled whatever the type.
void Tindexverwaltung::einstellungen_zeigen() {
    const sr::rindexanpassung &a = anpassung_.aktuell;
    anpassungspanel->setTitle(panel_titel + QStringLiteral(" für \"") + qs(a.indexname) + QStringLiteral("\""));
    switch (a.anptyp) {
    case 1:
        rbLaufwerk->setChecked(true);
        break;
    case 2:
        rbPortabel->setChecked(true);
        break;
    case 3:
        rbWeb->setChecked(true);
        break;
    default:
        rbKeine->setChecked(true);
        break;
    }
    neueslaufwerk->setText(qs(a.statisch_laufw));
}

// `indexliste_fuellen(false)` may change `cbindexwahl`, so the main window's choice is saved first
// and restored afterwards. A name is preselected only if it is longer than one UTF-16 unit, does
// not start with '#', and matches a row exactly. For example, "Musik" is preselected when listed,
// while "A" and "#..." never are.
void Tindexverwaltung::oeffnen() {
    kk::app::Debug_Log("Index Verwaltung geöffnet");
    panel_zuruecksetzen();
    const std::string wahl = bestand_.cbindexwahl.text;
    const ix::Indexwahl vorher = bestand_.cbindexwahl;
    bestand_.indexliste_fuellen(false);
    bestand_.cbindexwahl = vorher;
    liste_fuellen();
    if (pf::utf16_length(wahl) > 1 && wahl.front() != '#') {
        const auto treffer = indexnamen->findItems(qs(wahl), Qt::MatchExactly);
        if (!treffer.isEmpty()) {
            indexnamen->setCurrentItem(treffer.front());
            treffer.front()->setSelected(true);
            anpassung_.anpassung_laden(wahl);
            einstellungen_zeigen();
        }
    }
}

// `ergebnis_` is reset so that closing by any route other than the two buttons returns `Keins`.
// `verwaltung_offen` is true only while `exec` runs. The name comes from the current item even if
// it is not selected, and it is not trimmed. Update opens the creation window with the offer to
// reuse that index's folders; New opens it with an empty name and no offer.
Tindexverwaltung::Ergebnis Tindexverwaltung::anzeigen() {
    ergebnis_ = Ergebnis::Keins;
    oeffnen();
    anpassung_.verwaltung_offen = true;
    exec();
    anpassung_.verwaltung_offen = false;
    const std::string name = us(indexnamen->currentItem() ? indexnamen->currentItem()->text() : QString());
    switch (ergebnis_) {
    case Ergebnis::Neu:
        indexerstellen_.anzeigen(false, "");
        break;
    case Ergebnis::Aktualisieren:
        indexerstellen_.anzeigen(true, name);
        break;
    case Ergebnis::Keins:
        break;
    }
    return ergebnis_;
}

// If the creation window is already visible, it is brought to the front and this window stays open
// with no result set.
void Tindexverwaltung::neuClick() {
    if (indexerstellen_.isVisible()) {
        indexerstellen_.raise();
        indexerstellen_.activateWindow();
        return;
    }
    ergebnis_ = Ergebnis::Neu;
    accept();
}

// A selected index is required before the visibility check, so the warning appears even when the
// creation window is already open.
void Tindexverwaltung::aktualisierenClick() {
    if (gewaehlter_name().empty()) {
        dialogs_.information("Sie haben keinen Index gewählt!");
        return;
    }
    if (indexerstellen_.isVisible()) {
        indexerstellen_.raise();
        indexerstellen_.activateWindow();
        return;
    }
    ergebnis_ = Ergebnis::Aktualisieren;
    accept();
}

void Tindexverwaltung::loeschenClick() {
    kk::app::Debug_Log("Index löschen");
    const std::string name = gewaehlter_name();
    if (name.empty()) {
        dialogs_.information("Sie haben keinen Index gewählt!");
        return;
    }
    // Clearing the selection and current item first means the refilled list starts with nothing
    // chosen. `cbindexwahl` is kept across the refill, as in `oeffnen`, and the panel is reset so
    // it no longer shows the deleted index.
    bestand_.index_loeschen(name);
    indexnamen->clearSelection();
    indexnamen->setCurrentItem(nullptr);
    const ix::Indexwahl vorher = bestand_.cbindexwahl;
    bestand_.indexliste_fuellen(false);
    bestand_.cbindexwahl = vorher;
    liste_fuellen();
    panel_zuruecksetzen();
}

// Copies the index file and the configuration file of the chosen index into the target folder,
// each under its own file name. A source that does not exist is skipped without a message. Each
// failed copy gets its own warning, and the other file is still tried.
void Tindexverwaltung::sichernClick() {
    kk::app::Debug_Log("Index Backup");
    const std::string name = gewaehlter_name();
    if (name.empty()) {
        dialogs_.information("Sie haben keinen Index gewählt!");
        return;
    }
    std::string ziel;
    if (!kk::app::verzeichnis_waehlen(ziel, dialogs_))
        return;
    for (const std::string &quelle : {bestand_.indexdatei(name), bestand_.konfigdatei(name)}) {
        if (!pf::file_exists(quelle))
            continue;
        // Never over an existing file: the copy fails instead.
        if (!pf::copy_file_no_overwrite(quelle, pf::path_join(ziel, pf::extract_file_name(quelle))))
            dialogs_.warning("Fehler beim Kopieren " + quelle);
    }
}

// The dialog edits a copy, so Cancel leaves `aktuell.webeinst` untouched.
void Tindexverwaltung::webeinstellungenClick() {
    sr::Rwebeinst w = anpassung_.aktuell.webeinst;
    if (einst->anzeigen(w))
        anpassung_.aktuell.webeinst = w;
}

// This mirrors `einstellungen_zeigen`: the first checked button among drive, portable and web
// gives 1, 2 or 3, and none of them gives 0. The web settings already stored in `aktuell` are
// saved along with these. Closing with Yes goes through `reject`, so `anzeigen` returns `Keins`.
void Tindexverwaltung::speichernClick() {
    sr::rindexanpassung &a = anpassung_.aktuell;
    a.anptyp = rbLaufwerk->isChecked() ? 1 : rbPortabel->isChecked() ? 2 : rbWeb->isChecked() ? 3 : 0;
    a.statisch_laufw = us(neueslaufwerk->text());
    if (anpassung_.anpassung_speichern()) {
        if (dialogs_.question("Einstellungen für die Laufzeitanpassung des Index wurden gespeichert,\n\rWollen Sie "
                              "das Menü jetzt schließen?"))
            reject();
    } else {
        dialogs_.warning("Die Einstellungen für Die Laufzeitanpassung des Index konnten nicht gesichert werden!\n\r"
                         "Indexname: " +
                         a.indexname);
    }
}

} // namespace kk::gui
