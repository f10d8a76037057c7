/*
 * Builds the Qt face of the copy/move window over the logic object kern_, which owns every
 * setting. Each control's handler writes its change into kern_ and then calls uebernehmen.
 * uebernehmen reads all of kern_'s state back into the controls with their signals blocked, so the
 * controls follow the logic without loops. anzeigen asks kern_ to open before the window is shown.
 * starten hands the run to the status window taken from the registry, keeps the outcome and warns
 * about files that were not transferred.
 */
#include "gui/output/dateicopy.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"
#include "gui/app/window_registry.h"
#include "gui/output/kopierstatus.h"

namespace kk::gui {
namespace out = kk::output;
namespace {

// Gives a control its object name and, only when `zugang` is not empty, a screen reader name. It
// returns the same pointer, so a control can be created and named in one expression.
template <typename W> W *benannt(W *w, const char *name, const QString &zugang = {}) {
    w->setObjectName(QString::fromLatin1(name));
    if (!zugang.isEmpty())
        w->setAccessibleName(zugang);
    return w;
}

// The output texts are UTF-8 byte strings; this turns them into QString.
QString t(const char *text) {
    return QString::fromUtf8(text);
}

} // namespace

TDateicopy::TDateicopy(kk::session::Session &session, WindowRegistry &fenster, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), TFormHook(this), s_(session), fenster_(fenster),
      kern_(session.ergebnisliste(), session.konfig(), session.dialogs(), session.pumpe()) {
    setObjectName(QStringLiteral("Dateicopy"));
    setWindowTitle(t(out::text_dateicopy_caption));
    setAccessibleName(t(out::text_dateicopy_caption).trimmed());
    setModal(true);
    // The logic asks for the background thread to be stopped through this callback; the session
    // gets the copy run's reason, converted to its own enum type.
    kern_.thread_stoppen = [this] { s_.thread_stoppen(static_cast<kk::session::Anlass>(out::thread_anlass_kopieren)); };
    // Closing from the logic only hides the window, so the dialog and its controls stay for the
    // next anzeigen.
    kern_.schliessen = [this] { hide(); };

    auto *auswahl = benannt(new QGroupBox(this), "gbAuswahl", QStringLiteral("Auswahl"));
    rbnuraktuelles = benannt(new QRadioButton(t(out::text_rbnuraktuelles), auswahl), "rbnuraktuelles");
    rballemarkierten = benannt(new QRadioButton(t(out::text_rballemarkierten), auswahl), "rballemarkierten");
    rballeangezeigten = benannt(new QRadioButton(t(out::text_rballeangezeigten), auswahl), "rballeangezeigten");
    Label1 = benannt(new QLabel(t(out::text_label1), auswahl), "Label1", QStringLiteral("Auswahl"));
    auto *al = new QVBoxLayout(auswahl);
    al->addWidget(rbnuraktuelles);
    al->addWidget(rballemarkierten);
    al->addWidget(rballeangezeigten);
    al->addSpacing(4);
    al->addWidget(Label1);

    auto *ziel = benannt(new QLabel(t(out::text_zielverzeichnis), this), "lblZiel");
    edt_Verzeichnis = benannt(new QLineEdit(this), "edt_Verzeichnis");
    ziel->setBuddy(edt_Verzeichnis);
    edt_Verzeichnis->setAccessibleName(QStringLiteral("Zielverzeichnis"));
    edt_Verzeichnis->setMinimumWidth(280);
    btnVerz = benannt(new QPushButton(t(out::text_btnverz), this), "btnVerz");
    // Only btnStarten, the default button, is meant to react to Enter, so the folder button is not
    // an auto-default.
    btnVerz->setAutoDefault(false);

    auto *art = benannt(new QGroupBox(this), "gbArt", QStringLiteral("Vorgang"));
    rbKopieren = benannt(new QRadioButton(t(out::text_rbkopieren), art), "rbKopieren");
    rbVerschieben = benannt(new QRadioButton(t(out::text_rbverschieben), art), "rbVerschieben");
    cbChangeIndex = benannt(new QCheckBox(t(out::text_cbchangeindex), art), "cbChangeIndex");
    auto *kl = new QHBoxLayout(art);
    kl->addWidget(rbKopieren);
    kl->addWidget(rbVerschieben);
    kl->addSpacing(16);
    kl->addWidget(cbChangeIndex);
    kl->addStretch(1);

    btnStarten = benannt(new QPushButton(t(out::text_btnstarten), this), "btnStarten");
    btnStarten->setDefault(true);

    auto *zl = new QHBoxLayout;
    zl->addWidget(edt_Verzeichnis, 1);
    zl->addWidget(btnVerz);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(auswahl);
    haupt->addWidget(ziel);
    haupt->addLayout(zl);
    haupt->addWidget(art);
    haupt->addWidget(btnStarten, 0, Qt::AlignRight);

    // The group makes the three choices exclusive as one set. A checked button writes its
    // Kopierauswahl into kern_ and reloads the controls, so Label1 shows the logic's text for the
    // new choice.
    auto *gruppe1 = new QButtonGroup(this);
    gruppe1->addButton(rbnuraktuelles);
    gruppe1->addButton(rballemarkierten);
    gruppe1->addButton(rballeangezeigten);
    // The handler acts only when the button becomes checked; the button that loses its check also
    // sends toggled(false), which is ignored.
    auto wahl = [this](QRadioButton *rb, out::Kopierauswahl a) {
        connect(rb, &QRadioButton::toggled, this, [this, a](bool an) {
            if (an) {
                kern_.auswahl_setzen(a);
                uebernehmen();
            }
        });
    };
    wahl(rbnuraktuelles, out::Kopierauswahl::NurAktuelle);
    wahl(rballemarkierten, out::Kopierauswahl::AlleMarkierten);
    wahl(rballeangezeigten, out::Kopierauswahl::AlleAngezeigten);
    // rbKopieren has no handler of its own. The two radio buttons share the group box, so checking
    // either one also toggles rbVerschieben.
    connect(rbVerschieben, &QRadioButton::toggled, this, [this](bool an) {
        kern_.verschieben_setzen(an);
        uebernehmen();
    });
    // Index and folder edits only store the value, and nothing else here is reloaded after them.
    connect(cbChangeIndex, &QCheckBox::toggled, this, [this](bool an) { kern_.index_anpassen = an; });
    // textEdited fires only when the user types, not on setText in uebernehmen, so the field's own
    // refresh never writes back into kern_.
    connect(edt_Verzeichnis, &QLineEdit::textEdited, this, [this](const QString &s) { kern_.verzeichnis = us(s); });
    connect(btnVerz, &QPushButton::clicked, this, [this] {
        kern_.verzeichnis_waehlen();
        uebernehmen();
    });
    connect(btnStarten, &QPushButton::clicked, this, &TDateicopy::starten);
    // Puts the logic's initial state into the controls before the window is first shown.
    uebernehmen();
}

void TDateicopy::uebernehmen() {
    // The blockers stop setChecked from firing the toggled handlers above. Those handlers would
    // write back into kern_ and call uebernehmen again. The blockers are released when the method
    // returns.
    const QSignalBlocker b1(rbnuraktuelles), b2(rballemarkierten), b3(rballeangezeigten), b4(rbKopieren),
        b5(rbVerschieben), b6(cbChangeIndex);
    rbnuraktuelles->setChecked(kern_.auswahl == out::Kopierauswahl::NurAktuelle);
    rballemarkierten->setChecked(kern_.auswahl == out::Kopierauswahl::AlleMarkierten);
    rballeangezeigten->setChecked(kern_.auswahl == out::Kopierauswahl::AlleAngezeigten);
    Label1->setText(qs(kern_.label));
    rbKopieren->setChecked(!kern_.verschieben);
    rbVerschieben->setChecked(kern_.verschieben);
    cbChangeIndex->setChecked(kern_.index_anpassen);
    cbChangeIndex->setEnabled(kern_.index_anpassen_aktiv);
    // The text is replaced only when it differs, so a field that already matches keeps its cursor.
    if (us(edt_Verzeichnis->text()) != kern_.verzeichnis)
        edt_Verzeichnis->setText(qs(kern_.verzeichnis));
}

void TDateicopy::anzeigen() {
    // When the logic refuses to open, the window is not shown.
    if (!kern_.oeffnen())
        return;
    // The controls are refreshed first, so they show whatever state kern_.oeffnen left.
    uebernehmen();
    // exec blocks until the dialog is hidden, for example by the logic's schliessen callback.
    exec();
}

void TDateicopy::starten() {
    // The status window is fetched from the registry on each start, and the run reports through
    // it.
    Tkopierstatus &status = fenster_.get<Tkopierstatus>();
    const auto b = kern_.starten(status);
    // An empty outcome leaves bilanz_ holding the last run that produced one.
    if (b)
        bilanz_ = b;
    // The log may be long: what did not arrive is said once more at its end.
    if (b && b->nicht_uebertragen() > 0)
        s_.dialogs().warning(out::nicht_uebertragen_text(kern_.verschieben, b->nicht_uebertragen()));
    // The rows whose paths followed the moved files show them at once.
    s_.display().repaint_list();
}

// Copies without the window: the session's result list, configuration and event pump go straight
// to the core, and its result is returned unchanged.
bool schnellkopie(kk::session::Session &session) {
    return out::schnellkopieren(session.ergebnisliste(), session.konfig(), &session.pumpe());
}

} // namespace kk::gui
