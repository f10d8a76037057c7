/*
 * Shows one picture file in a modal dialog that sizes itself to the picture. anzeigen calls
 * vorbereiten, which takes 80 % of the primary screen as the box. fit2image then decodes the file
 * and sizes the label, and vorbereiten fixes the window's size, caption and position before exec.
 * fit2image records each decoded picture's original size in a function-local static that
 * letzte_bildgroesse reads back. cover_aus_verzeichnis_anzeigen checks a result row, has
 * media::albumcover_suchen find the cover file and hands it to a viewer.
 */
#include "gui/viewers/picview.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "app/debug_log.h"
#include "db/dyngrid.h"
#include "gui/app/qt_dialogs.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "ui/dialogs.h"

namespace kk::gui {
namespace {

// One size shared by all viewers; it stays a default, invalid QSize until a picture loads.
QSize &letzte_groesse() {
    static QSize groesse;
    return groesse;
}

// Rounds to the nearest integer, halves to even (the default rounding mode).
int runden(double wert) {
    // With the default mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(wert));
}

std::string endung(const std::string &picdatei) {
    const std::string name = media::dateiname_ohne_pfad(picdatei);
    const std::size_t p = name.rfind('.');
    if (p == std::string::npos)
        return {};
    return platform::ascii_upper(platform::trim(std::string_view(name).substr(p)));
}

QRect bildschirm() {
    const QScreen *s = QGuiApplication::primaryScreen();
    // Without a primary screen the box is based on an 800 × 600 area at the origin.
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

} // namespace

bool bildformat_unterstuetzt(const std::string &picdatei) {
    const std::string e = endung(picdatei);
    return e == ".BMP" || e == ".JPG" || e == ".JPEG" || e == ".PNG";
}

QSize anzeigegroesse(QSize bild, bool zoomerlaubt, int mw, int mh) {
    // A picture without pixels gives a default QSize, which counts as empty.
    if (bild.width() <= 0 || bild.height() <= 0)
        return {};
    if (bild.width() > mw || bild.height() > mh) {
        // Example: 1600 × 900 in a 1000 × 800 box gives ratios 800/900 ≈ 0.889 and 1000/1600 =
        // 0.625, so 0.625 is taken: 1000 × 562.5, rounded half to even to 1000 × 562.
        const double faktor = std::min(static_cast<double>(mh) / bild.height(), static_cast<double>(mw) / bild.width());
        return {runden(bild.width() * faktor), runden(bild.height() * faktor)};
    }
    // Example: 300 × 200 in a 1000 × 800 box: 600 < 1000 and 400 < 800, so it is shown at 600 ×
    // 400.
    if (zoomerlaubt && bild.width() * 2 < mw && bild.height() * 2 < mh)
        return bild * 2;
    return bild;
}

QSize Tpicview::letzte_bildgroesse() {
    return letzte_groesse();
}

Tpicview::Tpicview(ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), TFormHook(this), dialogs_(dialogs), i_pic_(new QLabel(this)) {
    setObjectName(QStringLiteral("picview"));
    setModal(true);
    i_pic_->setObjectName(QStringLiteral("i_pic"));
    i_pic_->setScaledContents(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(i_pic_);
}

QSize Tpicview::fit2image(const std::string &picdatei, QLabel &i_pic, bool zoomerlaubt, int mw, int mh) {
    // The label is cleared and shrunk to 0 × 0 first, so no early return leaves an old picture
    // visible.
    i_pic.clear();
    const QSize nichts(0, 0);
    i_pic.setFixedSize(nichts);
    // An empty name or one without an extension returns quietly; only a known but unsupported
    // extension warns.
    if (picdatei.empty() || endung(picdatei).empty())
        return nichts;
    if (!bildformat_unterstuetzt(picdatei)) {
        dialogs_.warning("Bild liegt in nicht unterstütztem Format vor!");
        return nichts;
    }
    // The content decides the decoder, so a PNG named .jpg still shows; the reader refuses pictures whose pixels
    // would exceed its memory limit.
    QImageReader reader(qs(picdatei));
    reader.setDecideFormatFromContent(true);
    const QImage bild = reader.read();
    if (bild.isNull()) {
        // The decoder's own message, with the file it is about.
        const std::string grund = us(reader.errorString()) + "\n\r" + picdatei;
        app::Debug_Log("Bild laden: " + picdatei + ": " + us(reader.errorString()));
        dialogs_.warning(grund);
        return nichts;
    }
    // Stored before scaling, so letzte_bildgroesse gives the decoded pixels, not the shown size.
    letzte_groesse() = bild.size();
    const QSize gezeigt = anzeigegroesse(bild.size(), zoomerlaubt, mw, mh);
    // The label scales its contents (set in the constructor), so the whole pixmap stretches to the
    // fixed size.
    i_pic.setPixmap(QPixmap::fromImage(bild));
    i_pic.setFixedSize(gezeigt);
    return gezeigt;
}

void Tpicview::vorbereiten(const std::string &picdatei) {
    i_pic_->clear();
    const QRect schirm = bildschirm();
    // Example: a 1920 × 1080 screen gives a box of 1536 × 864.
    const int mh = runden(schirm.height() * 0.8);
    const int mw = runden(schirm.width() * 0.8);
    const QSize gezeigt = fit2image(picdatei, *i_pic_, true, mw, mh);
    // Without a picture the window keeps a size it can be seen and closed at.
    if (gezeigt.isEmpty())
        setFixedSize(200, 100);
    else
        setFixedSize(gezeigt);
    // Without a picture the caption ends in "0*0", because fit2image then returns 0 × 0.
    setWindowTitle(qs(picdatei) + QStringLiteral(" - dagestellt: ") + QString::number(gezeigt.width()) +
                   QStringLiteral("*") + QString::number(gezeigt.height()));
    // Centred across the screen, 8 pixels below its top edge; width() is the size just fixed.
    // Example: screen width 1920 and window width 600 give left + 660.
    move(schirm.left() + static_cast<int>(std::lround(schirm.width() / 2.0 - width() / 2.0)), schirm.top() + 8);
}

void Tpicview::anzeigen(const std::string &picdatei) {
    // An empty name opens no window at all.
    if (picdatei.empty())
        return;
    vorbereiten(picdatei);
    exec();
}

std::string cover_aus_verzeichnis_anzeigen(search::TErgebnisliste &liste, std::int64_t zeile,
                                           const std::string &coveroptdatei, ui::Dialogs &dialogs, Tpicview &viewer) {
    // A row outside the grid, or one with a blank column 0, means the list has no hits to work on.
    if (zeile < 0 || zeile >= liste.grid().rowcount() || platform::trim(liste.grid().getcell(0, zeile)).empty()) {
        dialogs.information("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!");
        return {};
    }
    // The row's path comes from column 0 through lesedaten, trimmed before the cover search.
    const std::string pfad = platform::trim_copy(liste.lesedaten(0, zeile));
    const std::string cover = media::albumcover_suchen(pfad, coveroptdatei);
    if (cover.empty()) {
        dialogs.information("Im Verzeichnis " + media::dateiverzeichnis(pfad) + " liegt kein Cover!");
        return {};
    }
    viewer.anzeigen(cover);
    // Returned even when the viewer could not decode the picture; fit2image has already warned
    // about that.
    return cover;
}

} // namespace kk::gui
