/*
 * Turns a print layout that the output core computes in millimetres into printed pages.
 * listedrucken chooses the printer, asks the core's print questions and collects the entries of
 * the search result or the playlist. It then measures the paper with papier and has the core lay
 * out the pages. seite_malen paints each page's logo and texts, scaling millimetres by the
 * printer's dots per millimetre. A cancel returns false without a message; a painter or printer
 * failure shows the print error text.
 */
#include "gui/output/listendruck.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgRenderer>

#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "search/ergebnisliste.h"
#include "session/session.h"

namespace kk::gui {
namespace out = kk::output;

QString druckschrift() {
    return QStringLiteral("Liberation Sans");
}

namespace {

QFont schrift(out::Schrift s) {
    QFont f(druckschrift());
    // Arial comes second and is used when Liberation Sans is not installed.
    f.setFamilies({druckschrift(), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setKerning(true);
    // Titles print at 16 pt bold, all other texts at 10 pt.
    if (s == out::Schrift::Titel) {
        f.setPointSizeF(16);
        f.setBold(true);
    } else {
        f.setPointSizeF(10);
    }
    return f;
}

} // namespace

out::Papier papier(const QPrinter &drucker) {
    QPageLayout l = drucker.pageLayout();
    // Switching the units to millimetres before the rectangles are read keeps every value in the
    // core's unit.
    l.setUnits(QPageLayout::Millimeter);
    const QRectF voll = l.fullRect();
    const QMarginsF rand = l.minimumMargins();
    out::Papier p;
    p.breite = voll.width();
    p.hoehe = voll.height();
    p.links = rand.left();
    p.oben = rand.top();
    // rechts and unten are positions measured from the left and top paper edges, not margins. A4
    // is 210 mm wide, so a 5 mm right margin gives rechts 205.
    p.rechts = p.breite - rand.right();
    p.unten = p.hoehe - rand.bottom();
    return p;
}

void seite_malen(QPainter &maler, const out::Druckseite &seite, double punkte_pro_mm) {
    const double k = punkte_pro_mm;
    if (seite.logo) {
        QSvgRenderer logo(QStringLiteral(":/klangkiste.svg"));
        const QSizeF s = logo.defaultSize();
        // An unreadable logo, or one with no height, is left out instead of dividing by zero.
        if (logo.isValid() && s.height() > 0) {
            const double h = seite.logo->hoehe;
            // The width follows the image's aspect ratio: a 200×100 image at hoehe 20 mm becomes
            // 40 mm wide.
            const double b = s.width() * h / s.height();
            logo.render(&maler, QRectF(seite.logo->x * k, seite.logo->y * k, b * k, h * k));
        }
    }
    for (const out::Drucktext &t : seite.texte) {
        const QFont f = schrift(t.schrift);
        maler.setFont(f);
        // The layout names the text's top left corner. The information's sub-columns are kept apart by tabs.
        const QRectF platz(t.x * k, t.y * k, maler.device()->width() - t.x * k, maler.device()->height() - t.y * k);
        maler.drawText(platz, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, qs(t.text));
    }
}

bool listedrucken(kk::session::Session &s, bool playliste, const Druckerwahl &wahl, QWidget *parent) {
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setPageSize(QPageSize(QPageSize::A4));
    drucker.setPageOrientation(QPageLayout::Portrait);
    // A given Druckerwahl replaces the print dialog; either path can cancel the job.
    if (wahl) {
        if (!wahl(drucker))
            return false;
    } else {
        QPrintDialog dialog(&drucker, parent);
        dialog.setWindowTitle(
            QString::fromUtf8(playliste ? out::text_menue_playliste_drucken : out::text_menue_suchergebnis_drucken));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    std::optional<out::Druckoptionen> optionen =
        out::druckoptionen_erfragen(s.dialogs(), playliste, s.konfig().AlsEigeneSpalte);
    if (!optionen)
        return false;
    std::vector<out::Druckeintrag> eintraege;
    if (playliste) {
        eintraege = out::druckeintraege_playliste(s.playliste().grid());
    } else {
        eintraege = out::druckeintraege_suchergebnis(s.ergebnisliste());
        // Only the search result puts a total playing time into the options.
        optionen->spiellaenge = s.ergebnisliste().gesamtlaenge();
    }

    drucker.setDocName(QString::fromUtf8(out::text_druckauftrag));
    drucker.setCreator(QStringLiteral("Klangkiste"));
    // Places are taken from the paper's corner, not from the printable area.
    drucker.setFullPage(true);
    // The layout is computed after setFullPage, so papier reads the final page layout.
    const out::Drucklayout layout = out::listedrucken_layout(eintraege, *optionen, papier(drucker));

    QPainter maler;
    if (!maler.begin(&drucker)) {
        s.dialogs().warning(out::text_druckfehler);
        return false;
    }
    // Dots per millimetre: at 1200 dpi, 1200/25.4 ≈ 47.2.
    const double punkte_pro_mm = drucker.resolution() / 25.4;
    bool ok = true;
    // A failed newPage ends the loop, so no later page is painted.
    for (std::size_t i = 0; i < layout.seiten.size() && ok; ++i) {
        if (i > 0)
            ok = drucker.newPage();
        if (ok)
            seite_malen(maler, layout.seiten[i], punkte_pro_mm);
    }
    // maler.end() is evaluated first, so the painter is ended even after a failed page.
    ok = maler.end() && ok && drucker.printerState() != QPrinter::Error;
    if (!ok)
        s.dialogs().warning(out::text_druckfehler);
    return ok;
}

} // namespace kk::gui
