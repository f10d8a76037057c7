/*
 * Builds the modal export window: a target file row, three format radio buttons, the UTF-8 list's
 * rewriting options indented under them, a preset button and Start. The controls are the only
 * store of the options. optionen() reads them into a pl::Exportoptionen, and setOptionen writes
 * one back and then calls freigeben, so the enabled controls follow the checked format and the
 * replace box. start() checks the file name and asks before overwriting an existing path. It then
 * passes the session's playlist grid to pl::exportieren and reports in a fixed order: an error, or
 * a warning about entries that could not be represented, followed by success.
 */
#include "gui/playlists/playlistexport.h"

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

#include <vector>

#include "gui/app/qt_dialogs.h"
#include "gui/playlists/listendatei.h"
#include "platform/files.h"

namespace kk::gui {
namespace pl = kk::playlists;

// All controls are created and stored in members before setOptionen({}) runs further down, because
// setOptionen and freigeben touch every one of them.
Tuserplaylistenexport::Tuserplaylistenexport(kk::session::Session &session, QWidget *parent)
    : QDialog(parent), s_(session) {
    setObjectName(QStringLiteral("userplaylistenexport"));
    setWindowTitle(QStringLiteral("Playliste exportieren"));
    setModal(true);

    auto *kopf = new QLabel(
        QStringLiteral("Mit dieser Funktionen können Sie Playlisten zur Verwendung in anderer Software exportieren."),
        this);
    kopf->setWordWrap(true);

    // dateizeile returns the row layout together with its edit and its choose button. The edit
    // becomes the only store of the file name, and the button is connected near the end of the
    // constructor.
    const Dateizeile ziel = dateizeile(this, "ausgabedateiwaehlen");
    Dateiname_ = ziel.feld;

    auto *format = new QGroupBox(this);
    format->setObjectName(QStringLiteral("gb_format"));
    format->setAccessibleName(QStringLiteral("Format"));
    const QString csv = QStringLiteral("CSV (UTF8) für Austausch mit anderen Programmen");
    const QString ansi = QStringLiteral("M3U (ANSI) für alle gängigen Mediaplayer");
    const QString utf8 = QStringLiteral("M3U (UTF8) für Squeezebox andere Linux  Mediaplayer");
    rbCSV_ = benannt(new QRadioButton(csv, format), "rbCSV", csv);
    rbM3UANSI_ = benannt(new QRadioButton(ansi, format), "rbM3UANSI", ansi);
    rbM3UUTF8_ = benannt(new QRadioButton(utf8, format), "rbM3UUTF8", utf8);
    const QString curtrack = QStringLiteral("Playliste mit CURTRACK Eintrag beginnen");
    cb_curtrack_ = benannt(new QCheckBox(curtrack, format), "cb_curtrack", curtrack);
    // pfadersetzen gives the replace checkbox, the from and to edits, and their row. The three
    // widgets are kept in members, and the row goes into the indented UTF-8 block below.
    const Pfadersetzen ersetzen = pfadersetzen(QStringLiteral("cb_"), format);
    cb_Replace_ = ersetzen.an;
    cb_replacefrom_ = ersetzen.von;
    cb_replaceto_ = ersetzen.nach;
    const QString linux_text = QStringLiteral("Pfadangaben nach Linux konvertieren (\"\\\" -> \"/\")");
    cb_ConvertLinux_ = benannt(new QCheckBox(linux_text, format), "cb_ConvertLinux", linux_text);
    const QString exturl = QStringLiteral("EXTURL Einträge schreiben");
    cb_exturl_ = benannt(new QCheckBox(exturl, format), "cb_exturl", exturl);

    // The options of the UTF-8 list sit indented under its radio button.
    auto *utf8_optionen = new QVBoxLayout;
    utf8_optionen->setContentsMargins(24, 0, 0, 0);
    utf8_optionen->addWidget(cb_curtrack_);
    utf8_optionen->addLayout(ersetzen.zeile);
    utf8_optionen->addWidget(cb_ConvertLinux_);
    utf8_optionen->addWidget(cb_exturl_);
    auto *fl = new QVBoxLayout(format);
    fl->addWidget(rbCSV_);
    fl->addWidget(rbM3UANSI_);
    fl->addWidget(rbM3UUTF8_);
    fl->addLayout(utf8_optionen);

    auto *voreinstellungen = new QGroupBox(QStringLiteral("Voreinstellungen:"), this);
    voreinstellungen->setObjectName(QStringLiteral("gb_voreinstellungen"));
    bv_squeezebox_ = knopf(QStringLiteral("Squeezebox"), "bv_squeezebox", voreinstellungen);
    auto *vl = new QHBoxLayout(voreinstellungen);
    vl->addWidget(bv_squeezebox_);
    vl->addStretch(1);

    b_start_ = benannt(new QPushButton(QStringLiteral("Start"), this), "b_start", QStringLiteral("Start"));
    // As the default button, Start is pressed by Return in any field of the window.
    b_start_->setDefault(true);

    auto *unten = new QHBoxLayout;
    unten->addWidget(voreinstellungen);
    unten->addStretch(1);
    unten->addWidget(b_start_, 0, Qt::AlignBottom);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(kopf);
    haupt->addLayout(ziel.zeile);
    haupt->addWidget(format);
    haupt->addLayout(unten);
    // SetFixedSize holds the window at its layout's size hint, so the user cannot resize it.
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    // The controls start from a default-constructed Exportoptionen. freigeben, called at its end,
    // then greys whatever that format does not use.
    setOptionen({});

    // When the name field is empty, the save dialog starts in the playlist folder; otherwise it
    // starts at the typed name. A cancel gives nullopt, which leaves the field unchanged.
    datei_waehlen = [this]() -> std::optional<std::string> {
        // "Start" asks before it replaces a file, so the dialog must not ask as well.
        const QString start = Dateiname_->text().isEmpty() ? qs(s_.playliste().playlistordner()) : Dateiname_->text();
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Playliste exportieren"), start,
                                                       QStringLiteral("Alle Dateien (*)"), nullptr,
                                                       QFileDialog::DontConfirmOverwrite);
        if (f.isEmpty())
            return std::nullopt;
        return us(f);
    };
    connect(ziel.waehlen, &QPushButton::clicked, this, [this] { ausgabedateiwaehlen(); });
    connect(bv_squeezebox_, &QPushButton::clicked, this, [this] { squeezebox(); });
    connect(b_start_, &QPushButton::clicked, this, [this] { start(); });
    // Only these two buttons change what is enabled. Because the format radios are auto-exclusive,
    // switching from UTF-8 to CSV or ANSI fires toggled(false) on rbM3UUTF8_, so that case also
    // reaches freigeben.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(rbM3UUTF8_), static_cast<QAbstractButton *>(cb_Replace_)})
        connect(b, &QAbstractButton::toggled, this, [this] { freigeben(); });
}

// The rewriting options count for the UTF-8 list only; the replacement texts only with "Pfad ersetzen".
void Tuserplaylistenexport::freigeben() {
    // Example: with ANSI checked, all four checkboxes and both edits are greyed even if
    // cb_Replace_ stays checked. Their states are kept, and optionen() still reads them.
    const bool utf8 = rbM3UUTF8_->isChecked();
    for (QWidget *w : std::vector<QWidget *>{cb_curtrack_, cb_Replace_, cb_ConvertLinux_, cb_exturl_})
        w->setEnabled(utf8);
    cb_replacefrom_->setEnabled(utf8 && cb_Replace_->isChecked());
    cb_replaceto_->setEnabled(utf8 && cb_Replace_->isChecked());
}

void Tuserplaylistenexport::anzeigen() {
    // Start is enabled on every opening. exec blocks until the window is closed.
    b_start_->setEnabled(true);
    exec();
}

std::string Tuserplaylistenexport::dateiname() const {
    return us(Dateiname_->text());
}

void Tuserplaylistenexport::setDateiname(const std::string &name) {
    Dateiname_->setText(qs(name));
}

// Runs behind the choose button. An unset datei_waehlen makes the button do nothing.
void Tuserplaylistenexport::ausgabedateiwaehlen() {
    if (!datei_waehlen)
        return;
    if (const std::optional<std::string> f = datei_waehlen())
        setDateiname(*f);
}

pl::Exportoptionen Tuserplaylistenexport::optionen() const {
    pl::Exportoptionen o;
    // UTF-8 wins over ANSI, and anything else falls back to CSV, so a state with no radio checked
    // still yields Csv.
    o.format = rbM3UUTF8_->isChecked()   ? pl::Exportformat::M3uUtf8
               : rbM3UANSI_->isChecked() ? pl::Exportformat::M3uAnsi
                                         : pl::Exportformat::Csv;
    o.cb_curtrack = cb_curtrack_->isChecked();
    o.cb_Replace = cb_Replace_->isChecked();
    // The replacement texts are read even while their edits are greyed, so the returned options
    // keep them for a later setOptionen.
    o.cb_replacefrom = us(cb_replacefrom_->text());
    o.cb_replaceto = us(cb_replaceto_->text());
    o.cb_ConvertLinux = cb_ConvertLinux_->isChecked();
    o.cb_exturl = cb_exturl_->isChecked();
    return o;
}

void Tuserplaylistenexport::setOptionen(const pl::Exportoptionen &o) {
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group. The
    // setChecked(true) on the matching button is what clears the others, so all three calls are
    // needed.
    rbCSV_->setChecked(o.format == pl::Exportformat::Csv);
    rbM3UANSI_->setChecked(o.format == pl::Exportformat::M3uAnsi);
    rbM3UUTF8_->setChecked(o.format == pl::Exportformat::M3uUtf8);
    cb_curtrack_->setChecked(o.cb_curtrack);
    cb_Replace_->setChecked(o.cb_Replace);
    cb_replacefrom_->setText(qs(o.cb_replacefrom));
    cb_replaceto_->setText(qs(o.cb_replaceto));
    cb_ConvertLinux_->setChecked(o.cb_ConvertLinux);
    cb_exturl_->setChecked(o.cb_exturl);
    // freigeben runs last so enabling reflects the final format and replace state. It also covers
    // the case where no setter changed a state and no toggled signal fired.
    freigeben();
}

void Tuserplaylistenexport::squeezebox() {
    // The preset replaces every option in the controls, replacement texts included. Nothing is
    // written to disk until Start.
    setOptionen(pl::squeezebox_voreinstellung());
    s_.dialogs().information(pl::text_squeezebox_hinweis);
}

void Tuserplaylistenexport::start() {
    // An empty name returns without any message.
    const std::string datei = dateiname();
    if (datei.empty())
        return;
    // Any existing path triggers the destructive question. Declining it returns before anything is
    // written.
    if (kk::platform::path_exists(datei) && !s_.dialogs().question_destructive(pl::text_exportdatei_ueberschreiben))
        return;
    // Start stays disabled while the export runs. It is re-enabled afterwards whether the export
    // succeeded or failed.
    b_start_->setEnabled(false);
    std::string fehler;
    std::vector<std::string> nicht_darstellbar;
    // On failure exportieren fills fehler. nicht_darstellbar collects the entries the chosen
    // format could not hold exactly. The options are read from the controls at this moment.
    const bool ok = pl::exportieren(s_.playliste().grid(), datei, optionen(), fehler, nicht_darstellbar);
    b_start_->setEnabled(true);
    if (!ok) {
        // The old file, if any, is still there as it was.
        s_.dialogs().error(fehler);
        return;
    }
    // The file is written; what it could not hold exactly is reported before the success.
    if (!nicht_darstellbar.empty())
        s_.dialogs().warning(pl::text_nicht_darstellbar(optionen().format, nicht_darstellbar));
    s_.dialogs().information(pl::text_playliste_exportiert);
}

} // namespace kk::gui
