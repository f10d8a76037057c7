/*
 * Builds the index creation dialog and its two small settings dialogs, and runs one creation from
 * choosing folders to building. Adding a folder scans it at once into erstellung_.ie_Dateien and
 * records it in erstellung_.verzliste_aktuell, and aktualisieren redraws the list and the file
 * count from those two. anzeigen clears the build's memory and runs the dialog modally. When
 * erstellenClick has checked and accepted it, anzeigen stores the folder list as the index
 * configuration and builds the index. Choosing or typing the name of an existing index offers to
 * reload the folders stored for it.
 */
#include "gui/indexwindows/indexerstellen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "app/migration.h"
#include "app/syspfadutil.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/indexwindows/subdirectory.h"
#include "index/scanner.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::gui {
namespace {

namespace ix = kk::indexing;
namespace pf = kk::platform;

// Auto default is off, so Enter does not press whichever button has focus; each dialog marks its
// own default button.
QPushButton *knopf(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The starting texts of the ignore-word fields, one per field in order.
constexpr std::array<const char *, 12> ignorewoerter_start = {
    "Various", "Track", "Artist", "Audiotrack", "Title", "Titel", "untitled", "unbekannt", "unknown", "", "", ""};

} // namespace

// The three radio buttons exclude each other, with "rbAlle" checked at start; btnVerzWaehlenClick
// reads only rbAudio and rbVideo.
Tindexerstellenverzscaneinst::Tindexerstellenverzscaneinst(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("indexerstellenverzscaneinst"));
    setWindowTitle(QStringLiteral("Einstellungen: Verzeichnis hinzufügen"));
    setModal(true);
    rbAlle = new QRadioButton(QStringLiteral("alle Mediendateien (Audio und Video) in allen Formaten"), this);
    rbAlle->setObjectName(QStringLiteral("rbAlle"));
    rbAudio = new QRadioButton(QStringLiteral("nur Audiodateien"), this);
    rbAudio->setObjectName(QStringLiteral("rbAudio"));
    rbVideo = new QRadioButton(QStringLiteral("nur Videodateien"), this);
    rbVideo->setObjectName(QStringLiteral("rbVideo"));
    rbAlle->setChecked(true);
    ok = knopf(this, "ok", QStringLiteral("OK"));
    ok->setDefault(true);
    abbruch = knopf(this, "abbruch", QStringLiteral("Abbrechen"));
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbruch);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(rbAlle);
    haupt->addWidget(rbAudio);
    haupt->addWidget(rbVideo);
    haupt->addLayout(knoepfe);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

Tindexerstelleneinst::Tindexerstelleneinst(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("indexerstelleneinst"));
    setWindowTitle(QStringLiteral("Metainformationen übergehen"));
    setModal(true);
    auto *raster = new QGridLayout;
    // Six fields per column: field i sits at row i % 6 and column i / 6, so index 7 lands in row 1
    // of the second column.
    for (std::size_t i = 0; i < E.size(); ++i) {
        E[i] = new QLineEdit(QString::fromUtf8(ignorewoerter_start[i]), this);
        E[i]->setObjectName(QStringLiteral("E%1").arg(i + 1));
        raster->addWidget(E[i], static_cast<int>(i % 6), static_cast<int>(i / 6));
    }
    ok = knopf(this, "ok", QStringLiteral("Ok"));
    ok->setDefault(true);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(ok);
    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(raster);
    haupt->addLayout(knoepfe);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::vector<std::string> Tindexerstelleneinst::woerter() const {
    std::vector<std::string> w;
    // Every field gives one trimmed entry, empty ones included, in field order.
    for (const QLineEdit *e : E)
        w.push_back(pf::trim_copy(us(e->text())));
    return w;
}

Tindexerstellen::Tindexerstellen(ix::Indexbestand &bestand, ix::TIndexerstellung &erstellung, Tstatusframe &statusframe,
                                 kk::ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), bestand_(bestand), erstellung_(erstellung), statusframe_(statusframe), dialogs_(dialogs) {
    setObjectName(QStringLiteral("indexerstellen"));
    setWindowTitle(QStringLiteral("Erstellen/Aktualisieren eines Index"));
    setModal(true);
    resize(600, 440); // at least as wide as the long caption of the quick update

    indexname = new QComboBox(this);
    indexname->setObjectName(QStringLiteral("indexname"));
    // An editable box with NoInsert keeps a typed name as edit text only; the list shows just the
    // existing index files.
    indexname->setEditable(true);
    indexname->setInsertPolicy(QComboBox::NoInsert);
    loeschen = knopf(this, "loeschen", QStringLiteral("Löschen"));
    lb_verzgewaehlt = new QListWidget(this);
    lb_verzgewaehlt->setObjectName(QStringLiteral("lb_verzgewaehlt"));
    btnVerzWaehlen = knopf(this, "btnVerzWaehlen", QStringLiteral("Verzeichnis(e) hinzufügen"));
    btnVerzWaehlen->setToolTip(QStringLiteral("Hinzufügen eines Verzeichnisses zum durchsuchen"));
    c_mitunterverz = new QCheckBox(QStringLiteral("Lese auch Unterverzeichnisse"), this);
    c_mitunterverz->setObjectName(QStringLiteral("c_mitunterverz"));
    c_mitunterverz->setChecked(true);
    btnzuruecksetzen = knopf(this, "btnzuruecksetzen", QStringLiteral("Neu beginnen"));
    Dateicountlabel = new QLabel(QStringLiteral("Keine Dateien gewählt"), this);
    Dateicountlabel->setObjectName(QStringLiteral("Dateicountlabel"));
    cbschnellaktualisierung = new QCheckBox(
        QStringLiteral("Schnellaktualisierung durchführen wenn Index schon vorhanden ist, in diesem Modus  werden nur "
                       "geänderte Dateien neu gelesen."),
        this);
    cbschnellaktualisierung->setObjectName(QStringLiteral("cbschnellaktualisierung"));
    cbschnellaktualisierung->setChecked(true);
    btneinschraenkungen = knopf(this, "btneinschraenkungen", QStringLiteral("Einschränkungen"));
    btneinschraenkungen->setToolTip(QStringLiteral("Bestimmte MP3s ignorieren"));
    erstellen = knopf(this, "erstellen", QStringLiteral("Index Erstellen / Aktualisieren"));

    auto *namenszeile = new QHBoxLayout;
    auto *namenslabel = new QLabel(QStringLiteral("Indexname:"), this);
    namenslabel->setBuddy(indexname);
    indexname->setAccessibleName(QStringLiteral("Indexname"));
    lb_verzgewaehlt->setAccessibleName(QStringLiteral("Gewählte Verzeichnisse"));
    namenszeile->addWidget(namenslabel);
    namenszeile->addWidget(indexname, 1);
    namenszeile->addWidget(loeschen);
    auto *verzknoepfe = new QHBoxLayout;
    verzknoepfe->addWidget(btnVerzWaehlen);
    verzknoepfe->addWidget(c_mitunterverz);
    verzknoepfe->addStretch(1);
    verzknoepfe->addWidget(btnzuruecksetzen);
    auto *unten = new QHBoxLayout;
    unten->addWidget(btneinschraenkungen);
    unten->addStretch(1);
    unten->addWidget(erstellen);
    auto *haupt = new QVBoxLayout(this);
    haupt->addLayout(namenszeile);
    haupt->addWidget(lb_verzgewaehlt, 1);
    haupt->addLayout(verzknoepfe);
    haupt->addWidget(Dateicountlabel);
    haupt->addWidget(cbschnellaktualisierung);
    haupt->addLayout(unten);

    verzscaneinst = new Tindexerstellenverzscaneinst(this);
    einst = new Tindexerstelleneinst(this);
    // A child of this window, so its buttons work while this window is modal.
    scanfenster = new Tsubdirectory(erstellung_.scanner, this);

    verzautomtimer.setSingleShot(true);
    // anzeigen starts this when autoverzvorschlagen is set; because it is single shot,
    // indexnameChange runs once, inside the dialog's event loop.
    verzautomtimer.setInterval(250);
    connect(&verzautomtimer, &QTimer::timeout, this, &Tindexerstellen::indexnameChange);
    connect(btnVerzWaehlen, &QPushButton::clicked, this, &Tindexerstellen::btnVerzWaehlenClick);
    connect(btnzuruecksetzen, &QPushButton::clicked, this, &Tindexerstellen::btnzuruecksetzenClick);
    connect(loeschen, &QPushButton::clicked, this, &Tindexerstellen::loeschenClick);
    connect(erstellen, &QPushButton::clicked, this, &Tindexerstellen::erstellenClick);
    connect(btneinschraenkungen, &QPushButton::clicked, this, [this] { einst->exec(); });
    // clicked comes only from the user, so the warning appears when the user turns the quick
    // update off, not when code sets the box.
    connect(cbschnellaktualisierung, &QCheckBox::clicked, this, [this](bool an) {
        if (!an)
            dialogs_.information("Mit dieser Einstellung werden alle Dateien neu gelesen, d.h. der Index wird "
                                 "vollständig neu aufgebaut!");
    });
    // The user's own changes of the name (typing or choosing), not the window's. A typed name is looked at when
    // typing has paused, so "Rock" is not offered on the way to "Rock Zwei".
    namenstimer.setSingleShot(true);
    namenstimer.setInterval(800);
    connect(&namenstimer, &QTimer::timeout, this, &Tindexerstellen::indexnameChange);
    // textActivated and textEdited come only from the user, so name_setzen and setEditText trigger
    // neither.
    connect(indexname, &QComboBox::textActivated, this, [this](const QString &) { indexnameChange(); });
    connect(indexname->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) { namenstimer.start(); });
    // Enter in the name field acts as the create button (and goes no further).
    indexname->lineEdit()->installEventFilter(this);
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (hilfe)
            hilfe();
    });
}

bool Tindexerstellen::eventFilter(QObject *objekt, QEvent *ereignis) {
    if (objekt == indexname->lineEdit() && ereignis->type() == QEvent::KeyPress) {
        // Return and Enter are consumed here; every other key and every other object goes through
        // the base filter.
        const int taste = static_cast<QKeyEvent *>(ereignis)->key();
        if (taste == Qt::Key_Return || taste == Qt::Key_Enter) {
            erstellenClick();
            return true;
        }
    }
    return QDialog::eventFilter(objekt, ereignis);
}

std::string Tindexerstellen::name_getrimmt() const {
    return pf::trim_copy(us(indexname->currentText()));
}

void Tindexerstellen::name_setzen(const std::string &name) {
    // Both the box and its line edit are blocked, so setting the name starts neither namenstimer
    // nor indexnameChange.
    const QSignalBlocker sperre(indexname);
    const QSignalBlocker sperre2(indexname->lineEdit());
    indexname->setEditText(qs(name));
}

void Tindexerstellen::indexnamen_fuellen() {
    // A fresh list of the index files; the main window's choice stays as it is.
    const ix::Indexwahl wahl = bestand_.cbindexwahl;
    bestand_.indexliste_fuellen(false);
    const std::vector<std::string> namen = bestand_.indexnamenliste;
    bestand_.cbindexwahl = wahl;
    // The text shown before is restored after the items are replaced.
    const QString text = indexname->currentText();
    const QSignalBlocker sperre(indexname);
    const QSignalBlocker sperre2(indexname->lineEdit());
    indexname->clear();
    for (const auto &n : namen)
        indexname->addItem(qs(n));
    indexname->setEditText(text);
}

void Tindexerstellen::aktualisieren() {
    Dateicountlabel->setText(QStringLiteral("=> %1 Datei(n)").arg(ix::dateiliste_anzahl(erstellung_.ie_Dateien)));
    lb_verzgewaehlt->clear();
    for (const auto &v : erstellung_.verzliste_aktuell.liste()) {
        if (pf::trim(v.verz).empty())
            continue;
        std::string zeile = v.verz;
        if (v.bUnterverz)
            zeile += " [mit Unterverzeichnissen]";
        // Tags: a folder with both kinds gets none, audio only gets "[nur Audio]" and video only
        // gets "[mit Video]".
        if (!(v.bAudio && v.bVideo)) {
            if (v.bAudio)
                zeile += " [nur Audio]";
            if (v.bVideo)
                zeile += " [mit Video]";
        }
        lb_verzgewaehlt->addItem(qs(zeile));
    }
}

bool Tindexerstellen::anzeigen(bool autoverzvorschlagen, const std::string &auswahlindexname,
                               std::vector<std::string> ordner_vorschlaege) {
    // Cleared first with signals blocked, so no stale name reaches indexnameChange while the list
    // is refilled.
    name_setzen("");
    kk::app::Debug_Log("Index Erstellen-Menü geöffnet");
    indexnamen_fuellen();
    const std::string vorschlag = pf::trim_copy(auswahlindexname);
    // The trimmed suggestion decides: empty or starting with '#' gives the default name, otherwise
    // the suggestion is used as given. For example, " #x" becomes the default and "Rock" stays
    // "Rock".
    name_setzen(vorschlag.empty() || vorschlag.front() == '#' ? std::string("meine Mediendateien") : auswahlindexname);
    Dateicountlabel->setText(QStringLiteral("Keine Dateien gewählt"));
    // Drops the files and folders of an earlier run before the list is drawn.
    erstellung_.speicher_freigeben();
    aktualisieren();
    if (autoverzvorschlagen)
        verzautomtimer.start();
    vorschlaege_ = std::move(ordner_vorschlaege);
    if (!vorschlaege_.empty())
        QTimer::singleShot(0, this, &Tindexerstellen::vorschlaege_hinzufuegen);

    bool gebaut = false;
    const int ergebnis = exec();
    // Stopped after exec, so a pending name check does not run against the closed dialog.
    verzautomtimer.stop();
    namenstimer.stop();
    // A scanner window left open for reading its log closes with this window.
    if (erstellung_.scanner.sichtbar)
        erstellung_.scanner.abbrechenClick();
    if (ergebnis == QDialog::Accepted) {
        const std::string name = name_getrimmt();
        const bool schnell = cbschnellaktualisierung->isChecked();
        // The overwrite question comes only for a full rebuild of an index file that exists; a
        // quick update or a new name builds without it.
        if (schnell || !pf::file_exists(bestand_.indexdatei(name)) ||
            dialogs_.question_destructive("Wollen Sie den alten Index überschreiben?")) {
            // The configuration is written before the build, and a failure to write it only warns.
            if (!bestand_.indexkonfig_schreiben(name, erstellung_.verzliste_aktuell.liste()))
                dialogs_.warning("Indexkonfiguration konnte nicht abgelegt werden (dies ist kein kritischer Fehler, "
                                 "sondern nur ein Hinweis)");
            ix::Tstatusframe &fortschritt = statusframe_.logik();
            gebaut = erstellung_.index_erstellen(name, schnell, einst->woerter(),
                                                 [&fortschritt](const std::string &s) { fortschritt.setaktion(s); });
            if (gebaut) {
                bestand_.indexliste_fuellen(false);
                auto &wahl = bestand_.cbindexwahl;
                // The new index is selected by its trimmed name; if several entries match, the
                // last one stays selected.
                for (std::size_t i = 0; i < wahl.items.size(); ++i)
                    if (pf::trim_copy(wahl.items[i]) == name)
                        wahl.select(static_cast<int>(i));
                if (indexliste_geaendert)
                    indexliste_geaendert();
            }
        }
    }
    // Runs on every way out, accepted or not, so the scanned file list does not stay in memory.
    erstellung_.speicher_freigeben();
    return gebaut;
}

void Tindexerstellen::btnVerzWaehlenClick() {
    // No second folder can be added while the scanner window is open.
    if (erstellung_.scanner.sichtbar)
        return;
    std::string pfad;
    if (!kk::app::verzeichnis_waehlen(pfad, dialogs_)) {
        aktualisieren();
        return;
    }
    // A folder that is already listed is refused before the settings dialog opens.
    if (erstellung_.verzliste_aktuell.verz_vorhanden(pfad)) {
        dialogs_.warning("Diesen Pfad wurde schon hinzugefügt!");
        return;
    }
    if (verzscaneinst->exec() != QDialog::Accepted)
        return;
    // Example: rbAlle gives audio and video true, rbAudio gives video false, and rbVideo gives
    // audio false.
    const bool audio = !verzscaneinst->rbVideo->isChecked();
    const bool video = !verzscaneinst->rbAudio->isChecked();
    const bool unterverz = c_mitunterverz->isChecked();
    ix::verz_einlesen(erstellung_.scanner, erstellung_.ie_Dateien, pfad, unterverz, bestand_.konfig().cuedateienlesen,
                      video, audio);
    // Recorded after the scan with the same flags, so the stored configuration repeats this scan.
    erstellung_.verzliste_aktuell.verz_hinzufuegen(pfad, unterverz, audio, video);
    aktualisieren();
}

void Tindexerstellen::vorschlaege_hinzufuegen() {
    const bool cue = bestand_.konfig().cuedateienlesen;
    // std::exchange empties the member first, so a second run adds nothing; each suggestion is
    // scanned with subfolders, audio and video.
    for (const std::string &pfad : std::exchange(vorschlaege_, {})) {
        if (erstellung_.verzliste_aktuell.verz_vorhanden(pfad))
            continue;
        ix::verz_einlesen(erstellung_.scanner, erstellung_.ie_Dateien, pfad, true, cue, true, true);
        erstellung_.verzliste_aktuell.verz_hinzufuegen(pfad, true, true, true);
    }
    aktualisieren();
}

void Tindexerstellen::indexnameChange() {
    namenstimer.stop();
    // One question at a time: a second change while it is open is not asked about again.
    if (frage_offen_)
        return;
    const std::string name = us(indexname->currentText());
    // Only a name equal to an existing list entry is looked at; a half-typed name matches nothing.
    if (!name.empty() && indexname->findText(qs(name), Qt::MatchExactly) >= 0) {
        ix::Rverzliste gespeichert;
        bestand_.indexkonfig_lesen(name, gespeichert);
        // An index with no stored folders is not asked about.
        if (!gespeichert.empty()) {
            std::string frage = "Wollen Sie den Index \"" + name +
                                "\" mit den selben Pfaden wie beim Erstellen/letzten Aktualisiervorgang "
                                "aktualisieren?\n\rUnterverzeichnisse und Dateien werden dabei selbstverständlich "
                                "neu eingelesen!\n\r\n\rVerzeichnisse:\n\r";
            for (const auto &v : gespeichert)
                frage += v.verz + "\r";
            // The question runs its own event loop, during which the timers or a choice can call
            // this again; the flag makes those calls return.
            frage_offen_ = true;
            const bool ja = dialogs_.question(frage);
            frage_offen_ = false;
            // The name may have changed while the question was open: only the name asked about takes its folders.
            if (ja && us(indexname->currentText()) == name) {
                // The folder list is replaced, not merged, and then every folder in it is scanned
                // again.
                erstellung_.verzliste_aktuell.verzliste_setzen(gespeichert);
                ix::verzliste_einlesen(erstellung_.scanner, erstellung_.ie_Dateien, bestand_.konfig().cuedateienlesen,
                                       gespeichert);
            }
        }
    }
    // The list is redrawn on every path, even when nothing changed.
    aktualisieren();
}

void Tindexerstellen::btnzuruecksetzenClick() {
    erstellung_.speicher_freigeben();
    aktualisieren();
}

void Tindexerstellen::loeschenClick() {
    const std::string name = name_getrimmt();
    if (name.empty()) {
        dialogs_.warning("Sie haben keinen Index gewählt!");
        return;
    }
    // The edit text is cleared before the list is refilled, so the deleted name does not stay in
    // the box.
    bestand_.index_loeschen(name);
    name_setzen("");
    indexnamen_fuellen();
}

void Tindexerstellen::erstellenClick() {
    const std::string name = name_getrimmt();
    // The trimmed name is written back, so the name anzeigen reads after accept is the one checked
    // here.
    name_setzen(name);
    // The name becomes a file name in the index folder (empty, a path or control characters are refused).
    if (const std::string fehler = ix::indexname_fehler(name); !fehler.empty()) {
        dialogs_.warning(fehler);
        return;
    }
    // The checks run in the order name, folder list, file count; the first failure warns and the
    // dialog stays open.
    if (erstellung_.verzliste_aktuell.liste().empty()) {
        dialogs_.warning("Es wurden keine Verzeichnisliste gewählt!");
        return;
    }
    if (ix::dateiliste_anzahl(erstellung_.ie_Dateien) == 0) {
        dialogs_.warning("Es wurden keine Dateien gewählt");
        return;
    }
    // This is the only path that accepts; anzeigen does the work once exec returns.
    accept();
}

bool erststart_index_anbieten(const std::string &datenpfad, ix::Indexbestand &bestand, Tindexerstellen &fenster,
                              kk::ui::Dialogs &dialogs, const std::function<void()> &indexliste_geaendert,
                              std::vector<std::string> vorschlaege) {
    // Old index files are taken over first, so the list filled below already holds them.
    kk::app::alte_indexdateien_uebernehmen(datenpfad, dialogs);
    bestand.indexliste_fuellen(false);
    if (indexliste_geaendert)
        indexliste_geaendert();
    const auto &wahl = bestand.cbindexwahl;
    // The offer comes only when the list is empty or the current choice starts with '#'; otherwise
    // this returns false.
    if (!wahl.items.empty() && !(wahl.text.size() > 0 && wahl.text.front() == '#'))
        return false;
    if (!dialogs.question("Es ist zur Zeit kein Index geladen.\n\rMöchten Sie jetzt Ihre Datenträger nach "
                          "Mediendateien durchsuchen lassen?"))
        return false;
    // Returns true once the window has been shown, whatever the user did in it.
    fenster.anzeigen(false, "", std::move(vorschlaege));
    return true;
}

} // namespace kk::gui
