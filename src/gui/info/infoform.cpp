/*
 * Builds the product information dialog and the links it opens. The free functions compose texts
 * and links from the version, the configuration and the product data. Tinfoform only lays them out
 * and hands links to link_oeffnen, a replaceable callback that defaults to
 * QDesktopServices::openUrl. Each empty piece of product data leaves out its texts, link label and
 * button, so a build without the KK_ macros keeps at most the feedback parts, which depend on
 * kk::app::support_adresse.
 */
#include "gui/info/infoform.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "app/settings.h"
#include "app/startup.h"
#include "gui/app/qt_dialogs.h"
#include "ui/dialogs.h"

#ifndef KK_HERSTELLER
// Each macro is empty unless it is given at build time, which drops the dialog parts that use it.
#define KK_HERSTELLER ""
#endif
#ifndef KK_WEBSEITE
#define KK_WEBSEITE ""
#endif
#ifndef KK_VERSIONSSEITE
#define KK_VERSIONSSEITE ""
#endif
#ifndef KK_SPENDENSEITE
#define KK_SPENDENSEITE ""
#endif

namespace kk::gui {

Produktdaten produktdaten() {
    return {KK_HERSTELLER, KK_WEBSEITE, KK_VERSIONSSEITE, KK_SPENDENSEITE, kk::app::support_adresse()};
}

// Keeps the version only up to its first space, or all of it when it has none: "3.2 beta" gives
// "Klangkiste Version 3.2 - " followed by programmdatum.
std::string info_zeile(const std::string &programmversion, const std::string &programmdatum) {
    return "Klangkiste Version " + programmversion.substr(0, programmversion.find(' ')) + " - " + programmdatum;
}

std::string feedback_link(const app::Konfig &k, const std::string &programmversion, const std::string &empfaenger) {
    // Days since installation, or 0 when INSTDATUM is 0 or negative. Example: INSTDATUM 100 on day
    // 130 gives 30.
    const std::int64_t tage = k.INSTDATUM > 0 ? app::heute_tagesnummer() - k.INSTDATUM : 0;
    return app::mailto_link(empfaenger, "Feedback",
                            app::feedbackmail_text("Klangkiste", programmversion, k.userid, "", tage, k.UCOUNT));
}

std::string update_link(const std::string &versionsseite, const std::string &programmversion) {
    // The version goes into the query part after "?", encoded by mail_kodieren.
    return versionsseite + "?" + app::mail_kodieren(programmversion);
}

Tinfoform::Tinfoform(const app::Konfig &konfig, std::string programmversion, std::string programmdatum,
                     Produktdaten daten, ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), TFormHook(this), konfig_(konfig), version_(std::move(programmversion)), daten_(std::move(daten)),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("infoform"));
    setWindowTitle(QStringLiteral("Produktinformationen"));
    // The default opener returns whether the platform could open the link; only feedback checks
    // that result.
    link_oeffnen = [](const std::string &link) { return QDesktopServices::openUrl(QUrl(qs(link))); };

    auto *l = new QVBoxLayout(this);
    l->setSpacing(6);
    auto text = [&](const QString &t, const QString &name = {}) {
        auto *lb = new QLabel(t, this);
        lb->setObjectName(name);
        lb->setWordWrap(true);
        l->addWidget(lb);
        return lb;
    };
    auto *info = text(qs(info_zeile(version_, programmdatum)), QStringLiteral("Info"));
    QFont f = info->font();
    f.setBold(true);
    // The version line is bold and two points larger than the label's default font.
    f.setPointSizeF(f.pointSizeF() + 2);
    info->setFont(f);
    if (!daten_.hersteller.empty())
        text(QStringLiteral("Entwickelt von: ") + qs(daten_.hersteller), QStringLiteral("hersteller"));
    l->addSpacing(6);
    // The label carries a dummy "#" link: linkActivated calls klick whatever the href is, and the
    // slot builds the real target. The shown text is HTML-escaped because the label renders rich
    // text. An empty target makes no label and returns nullptr.
    auto link_label = [&](const std::string &ziel, const QString &anzeige, const QString &name,
                          const std::function<void()> &klick) -> QLabel * {
        if (ziel.empty())
            return nullptr;
        auto *lb = text(QStringLiteral("<a href=\"#\">") + anzeige.toHtmlEscaped() + QStringLiteral("</a>"), name);
        lb->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        lb->setAccessibleName(anzeige);
        connect(lb, &QLabel::linkActivated, this, klick);
        return lb;
    };
    if (!daten_.webseite.empty()) {
        text(QStringLiteral("Online-Dokumentation, Support-Forum und sowie aktuelle Informationen"));
        text(QStringLiteral("und Updates finden Sie auf"));
        link_label(daten_.webseite, qs(daten_.webseite), QStringLiteral("weblabel"), [this] { webseite(); });
    }
    if (!daten_.supportmail.empty()) {
        text(QStringLiteral("Sollten Sie Probleme oder Vorschläge haben, melden Sie sich einfach"));
        // Only the mail label gets a tooltip, so the pointer that comes back is checked before
        // use.
        if (QLabel *m = link_label(daten_.supportmail, qs(daten_.supportmail), QStringLiteral("maillabel"),
                                   [this] { feedback(); }))
            m->setToolTip(QStringLiteral("Wollen Sie mir etwas mitteilen? Nur zu, klicken Sie !"));
    }
    l->addSpacing(6);
    text(QStringLiteral("Vielen Dank an jeden der sich für die Weiterentwicklung einsetzt"));
    text(QStringLiteral("bzw. in der Vergangenheit das Projekt unterstützt hat."));
    if (!daten_.spendenseite.empty()) {
        l->addSpacing(6);
        auto *spende = new QHBoxLayout;
        auto *bild = new QToolButton(this);
        bild->setObjectName(QStringLiteral("spendenbild"));
        bild->setAccessibleName(QStringLiteral("Spenden"));
        // The icon comes from the Qt resource system; the button opens spendenseite through
        // spenden.
        bild->setIcon(QIcon(QStringLiteral(":/kaffeetasse1.svg")));
        bild->setIconSize(QSize(40, 40));
        bild->setAutoRaise(true);
        connect(bild, &QToolButton::clicked, this, &Tinfoform::spenden);
        auto *st = new QVBoxLayout;
        auto *s1 =
            new QLabel(QStringLiteral("Spenden Sie ein paar Euro für den Erhalt nicht-kommerzieller Software:"), this);
        auto *s2 = new QLabel(QStringLiteral("Ein Klick auf die Kaffeetasse führt zur Spendenseite,"), this);
        auto *s3 = new QLabel(qs(daten_.spendenseite), this);
        for (QLabel *s : {s1, s2, s3}) {
            s->setWordWrap(true);
            st->addWidget(s);
        }
        spende->addWidget(bild, 0, Qt::AlignTop);
        spende->addLayout(st, 1);
        l->addLayout(spende);
    }
    l->addStretch(1);
    l->addSpacing(12);

    auto *knoepfe = new QHBoxLayout;
    // Buttons are added in call order, and the accessible name drops a leading mnemonic '&'.
    auto knopf = [&](const QString &t, const QString &name, void (Tinfoform::*slot)()) {
        auto *b = new QPushButton(t, this);
        b->setObjectName(name);
        b->setAccessibleName(t.startsWith(QLatin1Char('&')) ? t.mid(1) : t);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        knoepfe->addWidget(b);
        return b;
    };
    if (!daten_.webseite.empty())
        knopf(QStringLiteral("Webseite besuchen"), QStringLiteral("b_webseite"), &Tinfoform::webseite);
    if (!daten_.supportmail.empty())
        knopf(QStringLiteral("Feedback"), QStringLiteral("b_feedback"), &Tinfoform::feedback);
    if (!daten_.versionsseite.empty())
        knopf(QStringLiteral("auf Update prüfen"), QStringLiteral("b_update"), &Tinfoform::update_pruefen);
    auto *b_hilfe = new QPushButton(QStringLiteral("Hilfe"), this);
    b_hilfe->setObjectName(QStringLiteral("b_hilfe"));
    b_hilfe->setAccessibleName(QStringLiteral("Hilfe"));
    b_hilfe->setAutoDefault(false);
    // hilfe is optional; without it the button does nothing.
    connect(b_hilfe, &QPushButton::clicked, this, [this] {
        if (hilfe)
            hilfe();
    });
    knoepfe->addWidget(b_hilfe);
    knoepfe->addStretch(1);
    auto *schliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    schliessen->setObjectName(QStringLiteral("b_schliessen"));
    schliessen->setAccessibleName(QStringLiteral("Schließen"));
    // Schließen is the default button, so Return closes the dialog through accept.
    schliessen->setDefault(true);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    knoepfe->addWidget(schliessen);
    l->addLayout(knoepfe);
    setMinimumWidth(480);
}

void Tinfoform::anzeigen() {
    app::Debug_Log("Infoframe anzeigen");
    exec();
}

// Only the mail link reports a failure; the web links ignore the result of link_oeffnen.
void Tinfoform::feedback() {
    app::Debug_Log("E-Mail versenden");
    if (!link_oeffnen(feedback_link(konfig_, version_, daten_.supportmail)))
        dialogs_.warning("Das E-Mail-Programm konnte nicht gestartet werden.");
}

void Tinfoform::webseite() {
    link_oeffnen(daten_.webseite);
}

void Tinfoform::update_pruefen() {
    link_oeffnen(update_link(daten_.versionsseite, version_));
}

void Tinfoform::spenden() {
    link_oeffnen(daten_.spendenseite);
}

} // namespace kk::gui
