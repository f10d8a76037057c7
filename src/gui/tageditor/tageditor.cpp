/*
 * Modal tag editor dialog over the editor object e_, which holds one file's tags, its facts and
 * the commands on them. anzeigen leads to oeffnen, which loads the file and then either runs an
 * automatic action without a window or fills the controls and runs the dialog until it closes.
 * zeigen copies e_ into the controls with fuellen_ set, so the signals it causes are not taken as
 * edits. uebernehmen copies the controls back, and it runs before each e_ command so typed text is
 * kept; after a command, zeigen and titel_setzen refresh the window. Ok, Previous and Next close
 * through schliessen_mit, while Cancel and the close button call e_.abbrechen.
 */
#include "gui/tageditor/tageditor.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "gui/app/qt_dialogs.h"
#include "platform/files.h"
#include "tags/tag_types.h"

namespace kk::gui {

namespace {

using kk::tags::Rtageditextoutaktion;

// A laenge of 0 or less keeps Qt's default maximum length. A positive value caps input, e.g. 30
// lets the ID3v1 title take at most 30 characters.
QLineEdit *zeile(QWidget *parent, const QString &name, int laenge = 0) {
    auto *e = new QLineEdit(parent);
    e->setAccessibleName(name);
    if (laenge > 0)
        e->setMaxLength(laenge);
    return e;
}

// Buttons are not auto-default, so a focused button does not take Enter. Enter is left to the
// default Ok button and to keyPressEvent.
QPushButton *knopf(QWidget *parent, const QString &text, const QString &hinweis = {}) {
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    if (!hinweis.isEmpty())
        b->setToolTip(hinweis);
    b->setAutoDefault(false);
    return b;
}

// With frei true, any genre text can be typed, as on the extended tag; with false, the ID3v1 box
// allows only list entries. NoInsert keeps typed text out of the item list.
QComboBox *genrebox(QWidget *parent, const QString &name, bool frei) {
    auto *b = new QComboBox(parent);
    b->setAccessibleName(name);
    b->setEditable(frei);
    b->setMaxVisibleItems(20);
    b->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string &g : kk::tags::editor_genres())
        b->addItem(qs(g));
    return b;
}

// The label of a form row, tied to its control for a screen reader.
void reihe(QFormLayout *f, const QString &text, QWidget *w) {
    // The label has no parent here; addRow reparents it into the form's widget.
    auto *l = new QLabel(text);
    l->setBuddy(w);
    f->addRow(l, w);
}

} // namespace

// bauen has to run before the busy callback is registered, because beschaeftigt uses busy_ and
// busy_text_, which bauen creates.
TTageditor::TTageditor(kk::session::Session &session, QWidget *parent)
    : QDialog(parent), s_(session), e_(s_.dialogs()) {
    setObjectName(QStringLiteral("TTageditor"));
    setWindowTitle(QStringLiteral("Mediendatei-Info / TAG-Editor"));
    setModal(true);
    bauen();
    e_.set_beschaeftigt([this](const std::string &t) { beschaeftigt(t); });
    // Fixed to its layout: the window is as large as its controls need, no more.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TTageditor::~TTageditor() = default;

// The language file lives under the user's generic config location; sprache writes it or removes
// it.
std::string TTageditor::sprachdatei() {
    return us(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + "/Klangkiste/sprache";
}

void TTageditor::bauen() {
    auto *haupt = new QVBoxLayout(this);

    // The file name line and "Ändern".
    auto *oben = new QHBoxLayout;
    dateiname_ = new QLabel(this);
    dateiname_->setObjectName(QStringLiteral("dateiname"));
    dateiname_->setAccessibleName(QStringLiteral("Dateiname"));
    // The fixed width is the limit zeigen measures the path against to decide whether the name
    // scrolls.
    dateiname_->setFixedWidth(560);
    dateiname_->setContextMenuPolicy(Qt::CustomContextMenu);
    dateiname_->setToolTip(QStringLiteral("Klicken Sie hier, um den Dateinamen in die Zwischenablage zu kopieren"));
    // The menu copies the full path from e_, not the label text, which may be rotated by the
    // marquee.
    connect(dateiname_, &QLabel::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu m(this);
        m.addAction(QStringLiteral("Dateiname in die Zwischenablage kopieren"), this,
                    [this] { QGuiApplication::clipboard()->setText(qs(e_.pfad())); });
        m.exec(dateiname_->mapToGlobal(p));
    });
    // Marquee: on each 250 ms tick the first character moves to the end, e.g. "abc" becomes "bca"
    // and then "cab". Texts shorter than 2 characters, and a hidden window, are left as they are.
    lauftext_ = new QTimer(this);
    lauftext_->setInterval(250);
    connect(lauftext_, &QTimer::timeout, this, [this] {
        if (!isVisible() || dateiname_text_.size() < 2)
            return;
        dateiname_text_ = dateiname_text_.mid(1) + dateiname_text_.left(1);
        dateiname_->setText(dateiname_text_);
    });
    auto *aendern = knopf(this, QStringLiteral("Ändern"), QStringLiteral("Datei umbenennen"));
    aendern->setObjectName(QStringLiteral("umbenennen"));
    // Typed values go into e_ first so the rename works on current fields; the view is refilled
    // only when umbenennen reports success.
    connect(aendern, &QPushButton::clicked, this, [this] {
        uebernehmen();
        if (e_.umbenennen())
            zeigen();
    });
    oben->addWidget(dateiname_);
    oben->addStretch(1);
    oben->addWidget(aendern);
    haupt->addLayout(oben);
    // Why the fields cannot be changed, when the file's format has no writer for its tag.
    nur_lesen_ = new QLabel(this);
    nur_lesen_->setObjectName(QStringLiteral("nur_lesen"));
    nur_lesen_->setAccessibleName(QStringLiteral("Nur lesen"));
    nur_lesen_->setWordWrap(true);
    nur_lesen_->setVisible(false);
    haupt->addWidget(nur_lesen_);

    auto *mitte = new QHBoxLayout;
    // Every page is built once and kept; zeigen only decides which of them appear as tabs for the
    // current file.
    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(QStringLiteral("Tags"));
    seite_tag_ = tag_seite();
    seite_weitere_ = new QWidget(this);
    {
        auto *l = new QVBoxLayout(seite_weitere_);
        rohframes_ = new QListWidget(seite_weitere_);
        rohframes_->setAccessibleName(QStringLiteral("Weitere Tags"));
        // A double-click shows the chosen raw frame's full text in an information box.
        connect(rohframes_, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *i) { s_.dialogs().information(us(i->text())); });
        l->addWidget(rohframes_);
    }
    seite_cover_ = cover_seite();
    seite_v1_ = v1_seite();
    mitte->addWidget(tabs_, 1);
    mitte->addWidget(rechte_seite());
    haupt->addLayout(mitte);

    // The bottom row.
    auto *unten = new QHBoxLayout;
    auto *abbruch = knopf(this, QStringLiteral("Abbruch"));
    connect(abbruch, &QPushButton::clicked, this, &TTageditor::reject);
    vorherige_ = knopf(this, QStringLiteral("Vorherige"), QStringLiteral("Speichern und vorherige Datei bearbeiten"));
    naechste_ = knopf(this, QStringLiteral("Nächste"), QStringLiteral("Speichern und nächste Datei bearbeiten"));
    // Previous and Next save like Ok but pass their own action, so the caller can tell where to go
    // next.
    connect(vorherige_, &QPushButton::clicked, this, [this] { schliessen_mit(Rtageditextoutaktion::oa_Prev); });
    connect(naechste_, &QPushButton::clicked, this, [this] { schliessen_mit(Rtageditextoutaktion::oa_Next); });
    position_ = new QLabel(this);
    position_->setAccessibleName(QStringLiteral("Position"));
    auto *spielen = knopf(this, QStringLiteral("Abspielen"));
    connect(spielen, &QPushButton::clicked, this, &TTageditor::abspielen);
    unicode_ = new QCheckBox(QStringLiteral("Unicode Tags"), this);
    unicode_->setAccessibleName(QStringLiteral("Unicode Tags"));
    unicode_->setToolTip(QStringLiteral("Tags in Unicode (UTF-16) schreiben"));
    // The toggle raised by zeigen while it fills the controls is ignored; only a user click
    // changes e_.unicode and marks the file changed.
    connect(unicode_, &QCheckBox::toggled, this, [this](bool an) {
        if (fuellen_)
            return;
        e_.unicode = an;
        geaendert();
    });
    ok_ = knopf(this, QStringLiteral("Ok"), QStringLiteral("Änderungen speichern"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { schliessen_mit(Rtageditextoutaktion::oa_Ok); });
    unten->addWidget(abbruch);
    unten->addWidget(vorherige_);
    unten->addWidget(naechste_);
    unten->addWidget(position_);
    unten->addStretch(1);
    unten->addWidget(spielen);
    unten->addWidget(unicode_);
    unten->addWidget(ok_);
    haupt->addLayout(unten);

    // The busy panel over the window.
    busy_ = new QWidget(this);
    busy_->setObjectName(QStringLiteral("bittewarten"));
    busy_->setAutoFillBackground(true);
    auto *bl = new QVBoxLayout(busy_);
    auto *bt = new QLabel(QStringLiteral("- Bitte warten -"), busy_);
    bt->setAlignment(Qt::AlignCenter);
    busy_text_ = new QLabel(busy_);
    busy_text_->setAccessibleName(QStringLiteral("Schritt"));
    busy_text_->setAlignment(Qt::AlignCenter);
    bl->addWidget(bt);
    bl->addWidget(busy_text_);
    busy_->resize(320, 70);
    busy_->hide();

    // The window's popup menu: the interface language.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu m(this);
        m.addAction(QStringLiteral("DE"), this, [this] { sprache(QStringLiteral("DE")); });
        m.addAction(QStringLiteral("EN"), this, [this] { sprache(QStringLiteral("EN")); });
        // An empty code makes sprache remove the language file rather than write one.
        m.addAction(QStringLiteral("Zurücksetzen"), this, [this] { sprache({}); });
        m.exec(mapToGlobal(p));
    });
}

QWidget *TTageditor::tag_seite() {
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    art_ = new QLabel(w);
    art_->setAccessibleName(QStringLiteral("Tag"));
    l->addWidget(art_);
    auto *f = new QFormLayout;
    track_ = zeile(w, QStringLiteral("Track"));
    titel_ = zeile(w, QStringLiteral("Titel"));
    artist_ = zeile(w, QStringLiteral("Artist"));
    album_ = zeile(w, QStringLiteral("Album"));
    jahr_ = zeile(w, QStringLiteral("Jahr"));
    genre_ = genrebox(w, QStringLiteral("Typ"), true);
    kommentar_ = new QPlainTextEdit(w);
    kommentar_->setAccessibleName(QStringLiteral("Kommentar"));
    kommentar_->setFixedHeight(60);
    composer_ = zeile(w, QStringLiteral("Composer"));
    orgartist_ = zeile(w, QStringLiteral("Orig. Artist"));
    copyright_ = zeile(w, QStringLiteral("Copyright"));
    url_ = zeile(w, QStringLiteral("URL"));
    encoder_ = zeile(w, QStringLiteral("Encoded v."));
    bpm_ = zeile(w, QStringLiteral("BPM"));
    synchpos_ = new QSpinBox(w);
    synchpos_->setAccessibleName(QStringLiteral("Synch. Pos."));
    // The upper bound is a multiple of the 250 ms step (3999999 × 250), so stepping up from 0 ends
    // exactly on the maximum.
    synchpos_->setRange(0, 999999750);
    synchpos_->setSingleStep(250);
    synchpos_->setSuffix(QStringLiteral(" ms"));
    reihe(f, QStringLiteral("Track:"), track_);
    reihe(f, QStringLiteral("Titel:"), titel_);
    reihe(f, QStringLiteral("Artist:"), artist_);
    reihe(f, QStringLiteral("Album:"), album_);
    reihe(f, QStringLiteral("Jahr:"), jahr_);
    reihe(f, QStringLiteral("Typ:"), genre_);
    reihe(f, QStringLiteral("Kommentar:"), kommentar_);
    reihe(f, QStringLiteral("Composer:"), composer_);
    reihe(f, QStringLiteral("Orig. Artist:"), orgartist_);
    reihe(f, QStringLiteral("Copyright:"), copyright_);
    reihe(f, QStringLiteral("URL:"), url_);
    reihe(f, QStringLiteral("Encoded v.:"), encoder_);
    reihe(f, QStringLiteral("BPM:"), bpm_);
    reihe(f, QStringLiteral("Synch. Pos.:"), synchpos_);
    l->addLayout(f);
    // textEdited fires only on user input, so the setText calls in zeigen do not count as changes.
    // The combo box, plain text and spin box signals also fire when the code sets them, and for
    // those geaendert relies on fuellen_.
    for (QLineEdit *e :
         {track_, titel_, artist_, album_, jahr_, composer_, orgartist_, copyright_, url_, encoder_, bpm_})
        connect(e, &QLineEdit::textEdited, this, &TTageditor::geaendert);
    connect(genre_, &QComboBox::currentTextChanged, this, &TTageditor::geaendert);
    connect(kommentar_, &QPlainTextEdit::textChanged, this, &TTageditor::geaendert);
    connect(synchpos_, &QSpinBox::valueChanged, this, &TTageditor::geaendert);

    l->addLayout(tagknoepfe(w, false));
    return w;
}

QHBoxLayout *TTageditor::tagknoepfe(QWidget *w, bool v1) {
    // The same commands on either tag; the ID3v1 ones say so to a screen reader.
    const QString zusatz = v1 ? QStringLiteral(" (ID3v1)") : QString();
    auto *reihe = new QHBoxLayout;
    // Each command takes the fields into e_, runs, then refills the controls and the title, so
    // typed text is neither lost nor left stale. The button is returned so a caller can name it,
    // as Löschen is named below.
    auto befehl = [this, w, reihe](const QString &text, const QString &hinweis, std::function<void()> f) {
        QPushButton *b = knopf(w, text, hinweis);
        connect(b, &QPushButton::clicked, this, [this, f = std::move(f)] {
            uebernehmen();
            f();
            zeigen();
            titel_setzen();
        });
        reihe->addWidget(b);
        return b;
    };
    befehl(QStringLiteral("Titel <-> Artist") + zusatz, QStringLiteral("Titel und Artist tauschen"),
           [this, v1] { e_.tauschen(v1); });
    befehl(QStringLiteral("Album aus Verz.") + zusatz, QStringLiteral("Albumname aus dem Verzeichnisnamen"),
           [this, v1] { e_.album_aus_ordner(v1); });
    befehl(QStringLiteral("Aus Dateiname") + zusatz, QStringLiteral("Artist und Titel aus dem Dateinamen"),
           [this, v1] { e_.aus_dateiname(v1); });
    // The ID3v1 page copies into the extended tag; the extended page copies into the compatible
    // tag.
    if (v1)
        befehl(QStringLiteral("Kopiere zu Tag"), {}, [this] { e_.kopiere_zu_tag(); });
    else
        befehl(QStringLiteral("Kopiere zu komp. Tag"), {}, [this] { e_.kopiere_zu_komp_tag(); });
    befehl(QStringLiteral("Löschen") + zusatz, QStringLiteral("Tag vollständig löschen"), [this, v1] {
        e_.loeschen(v1);
    })->setObjectName(v1 ? QStringLiteral("v1_loeschen") : QStringLiteral("tag_loeschen"));
    return reihe;
}

QWidget *TTageditor::v1_seite() {
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    art1_ = new QLabel(w);
    art1_->setAccessibleName(QStringLiteral("Abwärtskompatibler Tag"));
    l->addWidget(art1_);
    auto *f = new QFormLayout;
    // The lengths 3, 30, 30, 30, 4 and 30 limit each field as typed; the genre box is not
    // editable, so only list genres can be chosen.
    track1_ = zeile(w, QStringLiteral("Track (ID3v1)"), 3);
    titel1_ = zeile(w, QStringLiteral("Titel (ID3v1)"), 30);
    artist1_ = zeile(w, QStringLiteral("Artist (ID3v1)"), 30);
    album1_ = zeile(w, QStringLiteral("Album (ID3v1)"), 30);
    jahr1_ = zeile(w, QStringLiteral("Jahr (ID3v1)"), 4);
    kommentar1_ = zeile(w, QStringLiteral("Kommentar (ID3v1)"), 30);
    genre1_ = genrebox(w, QStringLiteral("Typ (ID3v1)"), false);
    reihe(f, QStringLiteral("Track:"), track1_);
    reihe(f, QStringLiteral("Titel:"), titel1_);
    reihe(f, QStringLiteral("Artist:"), artist1_);
    reihe(f, QStringLiteral("Album:"), album1_);
    reihe(f, QStringLiteral("Jahr:"), jahr1_);
    reihe(f, QStringLiteral("Typ:"), genre1_);
    reihe(f, QStringLiteral("Kommentar:"), kommentar1_);
    l->addLayout(f);
    for (QLineEdit *e : {track1_, titel1_, artist1_, album1_, jahr1_, kommentar1_})
        connect(e, &QLineEdit::textEdited, this, &TTageditor::geaendert);
    connect(genre1_, &QComboBox::currentTextChanged, this, &TTageditor::geaendert);
    l->addLayout(tagknoepfe(w, true));
    return w;
}

QWidget *TTageditor::cover_seite() {
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    coverwahl_ = new QComboBox(w);
    coverwahl_->setAccessibleName(QStringLiteral("Cover"));
    // activated fires only when the user chooses, so covers_zeigen refilling the box does not call
    // itself again.
    connect(coverwahl_, &QComboBox::activated, this, [this](int i) { covers_zeigen(i); });
    coverbild_ = new QLabel(w);
    coverbild_->setObjectName(QStringLiteral("coverbild"));
    coverbild_->setAccessibleName(QStringLiteral("Coverbild"));
    coverbild_->setFixedSize(300, 300);
    coverbild_->setAlignment(Qt::AlignCenter);
    auto *knoepfe = new QHBoxLayout;
    auto *neu = knopf(w, QStringLiteral("hinzufügen"), QStringLiteral("Cover hinzufügen"));
    connect(neu, &QPushButton::clicked, this, [this] {
        std::optional<std::pair<std::string, std::uint8_t>> wahl;
        // The cover_waehlen hook, when set, replaces both dialogs; either path yields a file and a
        // type byte, or nothing on cancel.
        if (cover_waehlen) {
            wahl = cover_waehlen();
        } else {
            QString filter = QStringLiteral("Alle Cover Dateien (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff);;"
                                            "GIF (*.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;"
                                            "TIFF (*.tif *.tiff)");
            const QString datei = QFileDialog::getOpenFileName(this, QStringLiteral("Cover hinzufügen"), {}, filter);
            if (datei.isEmpty())
                return;
            QStringList typen;
            // Types 0 to 20 give 21 entries, so a text's index in the list is its type number;
            // that index becomes the byte below.
            for (unsigned t = 0; t <= 20; ++t)
                typen << qs(kk::tags::cover_typ_text(t));
            bool ok = false;
            const QString typ = QInputDialog::getItem(this, QStringLiteral("Cover hinzufügen/ändern"),
                                                      QStringLiteral("Bitte wählen Sie deinen Covertyp"), typen,
                                                      kk::tags::standard_cover_typ, false, &ok);
            if (!ok)
                return;
            wahl = std::make_pair(us(datei), static_cast<std::uint8_t>(typen.indexOf(typ)));
        }
        if (wahl && e_.cover_hinzufuegen(wahl->first, wahl->second)) {
            // On success the last cover in the tag is shown and the title updated.
            covers_zeigen(static_cast<int>(e_.erweiterter_tag().Covers().size()) - 1);
            titel_setzen();
        }
    });
    auto *exportieren = knopf(w, QStringLiteral("Exportieren"), QStringLiteral("Cover als Datei speichern"));
    connect(exportieren, &QPushButton::clicked, this, [this] {
        const int i = coverwahl_->currentIndex();
        // No cover shown means index -1, so there is nothing to export.
        if (i < 0)
            return;
        const std::string vorschlag = e_.cover_exportname(i);
        std::optional<std::string> ziel;
        if (export_ziel) {
            ziel = export_ziel(vorschlag);
        } else {
            // With DontConfirmOverwrite, the dialog itself does not ask when an existing file is
            // picked.
            const QString d = QFileDialog::getSaveFileName(this, QStringLiteral("Cover exportieren"), qs(vorschlag), {},
                                                           nullptr, QFileDialog::DontConfirmOverwrite);
            if (!d.isEmpty())
                ziel = us(d);
        }
        if (ziel)
            e_.cover_exportieren(i, *ziel);
    });
    auto *alle = knopf(w, QStringLiteral("Alle Löschen"), QStringLiteral("Alle Cover entfernen"));
    connect(alle, &QPushButton::clicked, this, [this] {
        // The box is refilled from the now empty cover list; -1 is clamped there but never used,
        // since an empty list returns early.
        e_.covers_loeschen();
        covers_zeigen(-1);
        titel_setzen();
    });
    knoepfe->addWidget(neu);
    knoepfe->addWidget(exportieren);
    knoepfe->addWidget(alle);
    l->addWidget(coverwahl_);
    l->addWidget(coverbild_, 1);
    l->addLayout(knoepfe);
    return w;
}

QWidget *TTageditor::rechte_seite() {
    auto *w = new QWidget(this);
    w->setFixedWidth(330);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);

    auto *format = new QGroupBox(QStringLiteral("Format Informationen"), w);
    auto *fl = new QVBoxLayout(format);
    format_ = new QFormLayout;
    fl->addLayout(format_);
    auto *scannen = knopf(format, QStringLiteral("Scannen"), QStringLiteral("Alle Frames lesen (genaue Werte)"));
    // A scan reads all frames for exact values, and the facts rows are then rebuilt from e_.
    connect(scannen, &QPushButton::clicked, this, [this] {
        e_.scannen();
        fakten_zeigen();
    });
    fl->addWidget(scannen, 0, Qt::AlignRight);
    l->addWidget(format);

    auto *datei = new QGroupBox(QStringLiteral("Datei"), w);
    auto *df = new QFormLayout(datei);
    dateityp_ = new QLabel(datei);
    groesse_ = new QLabel(datei);
    datum_ = new QLabel(datei);
    reihe(df, QStringLiteral("Dateityp:"), dateityp_);
    reihe(df, QStringLiteral("Größe:"), groesse_);
    reihe(df, QStringLiteral("Datum:"), datum_);
    auto *mehr_knopf = knopf(datei, QStringLiteral("Mehr"), QStringLiteral("Dateieigenschaften anzeigen"));
    connect(mehr_knopf, &QPushButton::clicked, this, &TTageditor::mehr);
    df->addRow(mehr_knopf);
    l->addWidget(datei);

    auto *gruppe = new QGroupBox(QStringLiteral("Bewertung / Gruppierung"), w);
    bewertung_ = gruppe;
    auto *gl = new QGridLayout(gruppe);
    wertung_an_ = new QCheckBox(QStringLiteral("Bewertung"), gruppe);
    wertung_an_->setAccessibleName(QStringLiteral("Bewertung"));
    wertung_ = new QSlider(Qt::Horizontal, gruppe);
    wertung_->setAccessibleName(QStringLiteral("Bewertung 1 bis 5"));
    wertung_->setRange(1, 5);
    wertung_->setPageStep(1);
    wertung_->setTickPosition(QSlider::TicksBelow);
    // The slider follows the checkbox even while filling. Only a user click takes the fields,
    // switches rating in e_ and refills the window, since switching can change what is shown.
    connect(wertung_an_, &QCheckBox::toggled, this, [this](bool an) {
        wertung_->setEnabled(an);
        if (fuellen_)
            return;
        uebernehmen();
        e_.wertung_schalten(an);
        zeigen();
        titel_setzen();
    });
    // Only a user move sets e_.wertung and marks a change; uebernehmen also reads the slider, so
    // the value is kept either way.
    connect(wertung_, &QSlider::valueChanged, this, [this](int v) {
        if (fuellen_)
            return;
        e_.wertung = v;
        geaendert();
    });
    // Two columns: the group name and its marks text, which tells whether the group is in the
    // index, the file or both.
    gruppen_ = new QTableWidget(0, 2, gruppe);
    gruppen_->setAccessibleName(QStringLiteral("Gruppen"));
    gruppen_->setToolTip(QStringLiteral("Gruppen die dieser Datei zugeordnet sind. Dahinter sehen Sie ob die Gruppe im "
                                        "Index [I], der Datei[D] oder beidem eingetragen ist"));
    gruppen_->horizontalHeader()->hide();
    gruppen_->verticalHeader()->hide();
    gruppen_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gruppen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gruppen_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gruppen_->setSelectionMode(QAbstractItemView::SingleSelection);
    gruppen_->setFixedHeight(110);
    gruppenwahl_ = new QComboBox(gruppe);
    gruppenwahl_->setAccessibleName(QStringLiteral("Gruppe"));
    gruppenwahl_->setEditable(true);
    gruppenwahl_->setInsertPolicy(QComboBox::NoInsert);
    gruppenwahl_->setMaxVisibleItems(20);
    auto *entf = knopf(gruppe, QStringLiteral("entf."), QStringLiteral("Gruppe von dieser Datei entfernen"));
    auto *hinzu = knopf(gruppe, QStringLiteral("hinzuf."), QStringLiteral("Gruppe dieser Datei zuordnen"));
    auto entfernen = [this] {
        // With no row selected, nullopt is passed and gruppe_entfernen decides what that means;
        // the table refreshes only on success.
        const auto zeilen = gruppen_->selectionModel()->selectedRows();
        std::optional<std::size_t> z;
        if (!zeilen.isEmpty())
            z = static_cast<std::size_t>(zeilen.front().row());
        if (e_.gruppe_entfernen(z)) {
            gruppen_zeigen();
            titel_setzen();
        }
    };
    auto hinzufuegen = [this] {
        if (e_.gruppe_hinzufuegen(us(gruppenwahl_->currentText()))) {
            gruppen_zeigen();
            titel_setzen();
        }
    };
    connect(entf, &QPushButton::clicked, this, entfernen);
    connect(hinzu, &QPushButton::clicked, this, hinzufuegen);
    // Enter in the group edit adds the typed group; keyPressEvent leaves this line edit alone, so
    // that Enter does not also save the file.
    connect(gruppenwahl_->lineEdit(), &QLineEdit::returnPressed, this, hinzufuegen);
    // WidgetShortcut makes the Delete key remove a group only while the table has focus, not in
    // the text fields.
    auto *loeschtaste = new QAction(gruppen_);
    loeschtaste->setShortcut(QKeySequence::Delete);
    loeschtaste->setShortcutContext(Qt::WidgetShortcut);
    connect(loeschtaste, &QAction::triggered, this, entfernen);
    gruppen_->addAction(loeschtaste);
    gl->addWidget(wertung_an_, 0, 0);
    gl->addWidget(wertung_, 0, 1, 1, 2);
    gl->addWidget(gruppen_, 1, 0, 1, 3);
    gl->addWidget(gruppenwahl_, 2, 0);
    gl->addWidget(entf, 2, 1);
    gl->addWidget(hinzu, 2, 2);
    l->addWidget(gruppe);
    l->addStretch(1);
    return w;
}

// ---- Showing a file ----

bool TTageditor::anzeigen(const std::string &pfad) {
    // Opened by hand, the editor gets the index's group list and no extension record.
    app::Debug_Log("DateiInfo: " + pfad);
    return oeffnen(pfad, nullptr, s_.indexbestand().gruppenliste);
}

bool TTageditor::anzeigen(const std::string &pfad, kk::tags::RTagEditExt &ext, const kk::tags::gruppenarray &gruppen) {
    return oeffnen(pfad, &ext, gruppen);
}

bool TTageditor::oeffnen(const std::string &pfad, kk::tags::RTagEditExt *ext, const kk::tags::gruppenarray &gruppen) {
    // One file at a time: a second call while the window is shown (a remote command) is refused.
    if (isVisible()) {
        app::Debug_Log("Tageditor ist bereits geöffnet: " + pfad);
        return false;
    }
    // The group chooser is refilled for each file and its edit text cleared, so nothing typed for
    // the last file remains.
    gruppenwahl_->clear();
    for (const std::string &g : gruppen)
        gruppenwahl_->addItem(qs(g));
    gruppenwahl_->setCurrentText({});
    const bool geladen = e_.laden(pfad, ext);
    bool ergebnis;
    // With an extension whose action is not a manual load, no window is shown: the result is true
    // only when loading and the automatic run both succeed. Otherwise the load result is not
    // checked here; the dialog blocks in exec and e_ gives the result.
    if (ext && ext->i_aktion != kk::tags::Rtageditextautorunaktion::ia_ManLoad) {
        ergebnis = geladen && e_.automatik();
    } else {
        zeigen();
        titel_setzen();
        exec();
        ergebnis = e_.ergebnis();
    }
    e_.vergessen(); // nothing of this file stays behind
    return ergebnis;
}

void TTageditor::titel_setzen() {
    setWindowTitle(qs(e_.titel()));
}

void TTageditor::zeigen() {
    // fuellen_ stays true until the end of zeigen, so each signal raised while the controls are
    // set is ignored by the handlers that check it.
    fuellen_ = true;
    const QString pfad = qs(e_.pfad());
    dateiname_->setToolTip(pfad);
    const QFontMetrics fm(dateiname_->font());
    // A path wider in pixels than the 560 px label scrolls. The padding keeps its end and its
    // start apart once the text wraps around.
    if (fm.horizontalAdvance(pfad) > dateiname_->width()) {
        dateiname_text_ = pfad + QStringLiteral("     ***     ");
        lauftext_->start();
    } else {
        dateiname_text_ = pfad;
        lauftext_->stop();
    }
    dateiname_->setText(dateiname_text_);

    // Tabs: those the file has, the first one current.
    const QWidget *vorher = tabs_->currentWidget();
    tabs_->clear();
    if (e_.erweitert_sichtbar) {
        tabs_->addTab(seite_tag_, QStringLiteral("Tag"));
        tabs_->addTab(seite_weitere_, QStringLiteral("Tag (weitere)"));
    }
    if (e_.cover_sichtbar)
        tabs_->addTab(seite_cover_, QStringLiteral("Cover"));
    if (e_.einfach_sichtbar)
        tabs_->addTab(seite_v1_, QStringLiteral("Abwärtskompatibler Tag"));
    // indexOf gives -1 when the earlier page is not shown this time (or none was), so the first
    // tab is chosen; with no tabs at all the widget is hidden.
    const int i = tabs_->indexOf(const_cast<QWidget *>(vorher));
    tabs_->setCurrentIndex(i >= 0 ? i : 0);
    tabs_->setVisible(tabs_->count() > 0);
    nur_lesen_->setText(qs(e_.nur_lesen));
    nur_lesen_->setAccessibleDescription(qs(e_.nur_lesen)); // what a screen reader says after the name
    nur_lesen_->setVisible(!e_.nur_lesen.empty());
    // Pages stay visible but disabled when their tag cannot be written, and nur_lesen_ above tells
    // why.
    seite_tag_->setEnabled(e_.erweitert_schreibbar);
    seite_cover_->setEnabled(e_.erweitert_schreibbar);
    seite_v1_->setEnabled(e_.einfach_schreibbar);

    const kk::tags::RAdvancedTags &t = e_.erweitert;
    art_->setText(QStringLiteral("Tag: ") + qs(e_.erweitert_art));
    track_->setText(qs(t.Track));
    titel_->setText(qs(t.Title));
    artist_->setText(qs(t.Artist));
    album_->setText(qs(t.Album));
    jahr_->setText(qs(t.Year));
    genre_->setCurrentText(qs(t.genre));
    kommentar_->setPlainText(qs(t.comment));
    composer_->setText(qs(t.composer));
    orgartist_->setText(qs(t.orgartist));
    copyright_->setText(qs(t.copyright));
    url_->setText(qs(t.url));
    encoder_->setText(qs(t.encoder));
    bpm_->setText(qs(t.bpm));
    synchpos_->setValue(t.v_synchpos);
    rohframes_->clear();
    for (const std::string &r : e_.rohframes)
        rohframes_->addItem(qs(r));

    const kk::tags::RSimpleTags &v = e_.einfach;
    art1_->setText(QStringLiteral("Tag: ") + qs(e_.einfach_art));
    track1_->setText(qs(v.Track));
    titel1_->setText(qs(v.Title));
    artist1_->setText(qs(v.Artist));
    album1_->setText(qs(v.Album));
    jahr1_->setText(qs(v.Year));
    kommentar1_->setText(qs(v.comment));
    // A genre not in the list gives -1 from findText, so the first entry is shown instead.
    genre1_->setCurrentIndex(std::max(0, genre1_->findText(qs(v.genre))));

    bewertung_->setEnabled(e_.wertung_moeglich);
    wertung_an_->setChecked(e_.wertung_an);
    wertung_->setValue(e_.wertung);
    wertung_->setEnabled(e_.wertung_an);
    gruppen_zeigen();
    unicode_->setChecked(e_.unicode);
    unicode_->setEnabled(e_.erweitert_schreibbar || e_.einfach_schreibbar);

    const kk::tags::RTagEditExt *ext = e_.ext();
    // Position and Previous/Next exist only with an extension record; without one they are hidden
    // or disabled.
    position_->setVisible(ext && !ext->i_posinf.empty());
    position_->setText(ext ? qs(ext->i_posinf) : QString());
    vorherige_->setEnabled(ext && ext->i_prevnext);
    naechste_->setEnabled(ext && ext->i_prevnext);
    fakten_zeigen();
    // The current cover choice is kept where one exists; covers_zeigen clamps it when the new file
    // has fewer covers.
    covers_zeigen(coverwahl_->currentIndex() >= 0 ? coverwahl_->currentIndex() : 0);
    fuellen_ = false;
}

void TTageditor::uebernehmen() {
    // Both tags are always copied, whether or not their tabs are shown, so hidden fields keep
    // their loaded values.
    kk::tags::RAdvancedTags &t = e_.erweitert;
    t.Track = us(track_->text());
    t.Title = us(titel_->text());
    t.Artist = us(artist_->text());
    t.Album = us(album_->text());
    t.Year = us(jahr_->text());
    t.genre = us(genre_->currentText());
    t.comment = us(kommentar_->toPlainText());
    t.composer = us(composer_->text());
    t.orgartist = us(orgartist_->text());
    t.copyright = us(copyright_->text());
    t.url = us(url_->text());
    t.encoder = us(encoder_->text());
    t.bpm = us(bpm_->text());
    t.v_synchpos = synchpos_->value();
    kk::tags::RSimpleTags &v = e_.einfach;
    v.Track = us(track1_->text());
    v.Title = us(titel1_->text());
    v.Artist = us(artist1_->text());
    v.Album = us(album1_->text());
    v.Year = us(jahr1_->text());
    v.comment = us(kommentar1_->text());
    v.genre = us(genre1_->currentText());
    e_.wertung_an = wertung_an_->isChecked();
    e_.wertung = wertung_->value();
    e_.unicode = unicode_->isChecked();
}

// Called by every edit signal; it marks e_ as changed and refreshes the title, which comes from
// e_.titel().
void TTageditor::geaendert() {
    if (fuellen_)
        return;
    e_.aendern();
    titel_setzen();
}

void TTageditor::fakten_zeigen() {
    // Rows are removed and rebuilt each time, since the number of facts differs between files and
    // after a scan.
    while (format_->rowCount() > 0)
        format_->removeRow(0);
    for (const auto &[name, wert] : e_.formatfakten) {
        auto *w = new QLabel(qs(wert));
        // The accessible name drops the label's last character, e.g. a trailing colon.
        w->setAccessibleName(qs(name).chopped(1));
        reihe(format_, qs(name), w);
    }
    dateityp_->setText(qs(e_.dateityp));
    groesse_->setText(qs(e_.dateigroesse));
    datum_->setText(qs(e_.dateidatum));
}

void TTageditor::gruppen_zeigen() {
    const auto &zeilen = e_.gruppen.zeilen();
    // Setting the row count drops old rows, and setItem replaces each cell, so no stale groups
    // remain.
    gruppen_->setRowCount(static_cast<int>(zeilen.size()));
    for (int i = 0; i < static_cast<int>(zeilen.size()); ++i) {
        const auto &z = zeilen[static_cast<std::size_t>(i)];
        gruppen_->setItem(i, 0, new QTableWidgetItem(qs(z.name)));
        gruppen_->setItem(i, 1, new QTableWidgetItem(qs(kk::tags::Gruppentabelle::marken_text(z))));
    }
}

void TTageditor::covers_zeigen(int wahl) {
    const auto &covers = e_.erweiterter_tag().Covers();
    coverwahl_->clear();
    for (const auto &c : covers)
        coverwahl_->addItem(qs(c.CoverTypeText.empty() ? kk::tags::cover_typ_text(c.CoverType) : c.CoverTypeText));
    coverbild_->clear();
    // With no covers, the box and picture stay empty. Otherwise wahl is clamped into range, e.g. 3
    // covers and wahl 5 give 2, and -1 gives 0.
    if (covers.empty())
        return;
    wahl = std::clamp(wahl, 0, static_cast<int>(covers.size()) - 1);
    coverwahl_->setCurrentIndex(wahl);
    std::string bytes, format;
    // When the cover bytes cannot be fetched, the box shows the entry but the picture stays empty.
    if (!e_.erweiterter_tag().GetNewCoverInstance(wahl, bytes, format))
        return;
    // The stored bytes, decoded only for showing; nothing is shown when they are no picture Qt can read.
    const QImage bild = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()));
    if (!bild.isNull())
        coverbild_->setPixmap(
            QPixmap::fromImage(bild.scaled(coverbild_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TTageditor::beschaeftigt(const std::string &text) {
    // Empty text ends the busy state: the panel hides and the window is enabled again.
    if (text.empty()) {
        busy_->hide();
        setEnabled(true);
        return;
    }
    busy_text_->setText(qs(text));
    // Centred by hand, e.g. a 700×500 window and the 320×70 panel give (190, 215).
    busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
    busy_->show();
    busy_->raise();
    busy_->repaint();
    // Repaint and an event pump let the panel appear while the long step is still running in this
    // thread.
    s_.pumpe().process_events();
}

// ---- Leaving ----

void TTageditor::schliessen_mit(Rtageditextoutaktion aktion) {
    // Typed values reach e_ first. The window is disabled while ok runs so no second click starts
    // another save, and it closes only when ok reports success; on failure it stays open for the
    // user.
    uebernehmen();
    setEnabled(false);
    const bool ok = e_.ok(aktion);
    setEnabled(true);
    if (ok)
        QDialog::accept();
}

void TTageditor::reject() {
    // Reached by Abbruch and Escape; e_ drops the edit before the dialog closes.
    e_.abbrechen();
    QDialog::reject();
}

void TTageditor::closeEvent(QCloseEvent *event) {
    // The title bar's close button does not go through the Abbruch button, so it cancels e_ here
    // as well.
    e_.abbrechen();
    QDialog::closeEvent(event);
}

// The group edit is excluded too, since there Enter adds the typed group.
void TTageditor::keyPressEvent(QKeyEvent *event) {
    // Enter in a one-line field saves like "Ok"; in the comment it is a line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != kommentar_ &&
        focusWidget() != gruppenwahl_->lineEdit()) {
        schliessen_mit(Rtageditextoutaktion::oa_Ok);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Desktop ----

void TTageditor::mehr() {
    // The file manager's properties window where the desktop offers one, else the facts we know.
    QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                      QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    // When the session bus has a FileManager1 service and the call returns no error, that
    // properties window is enough. Otherwise the known facts are shown in an information box, with
    // values of "--" left out.
    if (fm.isValid()) {
        const QDBusMessage antwort = fm.call(QStringLiteral("ShowItemProperties"),
                                             QStringList{QUrl::fromLocalFile(qs(e_.pfad())).toString()}, QString());
        if (antwort.type() != QDBusMessage::ErrorMessage)
            return;
    }
    // Lines are separated by "\n\r", with an empty line after the path.
    std::string text = e_.pfad() + "\n\r\n\rDateityp: " + e_.dateityp + "\n\rGröße: " + e_.dateigroesse +
                       "\n\rDatum: " + e_.dateidatum;
    for (const auto &[name, wert] : e_.formatfakten)
        if (wert != "--")
            text += "\n\r" + name + " " + wert;
    s_.dialogs().information(text);
}

void TTageditor::abspielen() {
    // xdg-open is started detached, so the editor does not wait for the player and no result is
    // checked.
    app::Debug_Log("Tageditor Abspielen: " + e_.pfad());
    // The desktop's default program for the file, the path as the only argument.
    QProcess::startDetached(QStringLiteral("xdg-open"), {qs(e_.pfad())});
}

// An empty code removes the language file. Otherwise the folder is created and the code is written
// atomically with a trailing newline, and any error text is shown as a warning. Either way, the
// user is told the change needs a restart.
void TTageditor::sprache(const QString &kuerzel) {
    const std::string datei = sprachdatei();
    if (kuerzel.isEmpty()) {
        platform::remove_file(datei);
        s_.dialogs().information("Die Spracheeinstellung wurde zurückgesetzt, bitte starten Sie die Anwendung neu "
                                 "damit die Änderung wirksam wird");
        return;
    }
    QDir().mkpath(QFileInfo(qs(datei)).absolutePath());
    std::string fehler;
    if (!platform::write_file_atomic(datei, us(kuerzel) + "\n", &fehler)) {
        s_.dialogs().warning(fehler);
        return;
    }
    s_.dialogs().information("Sprache " + us(kuerzel) +
                             " wurde eingestellt, bitte starten Sie die Anwendung neu damit die Änderung wirksam wird");
}

} // namespace kk::gui
