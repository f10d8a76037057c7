/*
 * Turns one result row into labelled text lines and shows them in a non-modal, read-only,
 * fixed-width window. zinf_text reads columns 0 to 3 through lesedaten, takes numbered subfields
 * from column 2 and formats one line per fact. When the file exists and its frame header reads, it
 * appends stream facts taken from that header. Tzinfviewer keeps the current row in zeile_.
 * anzeigen restores the saved placement only while the window is hidden and then refills it
 * through laden; aktualisieren refills only while the window is visible, and done saves the
 * placement before closing.
 */
#include "gui/viewers/zinfviewer.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/debug_log.h"
#include "db/dyngrid.h"
#include "db/subfields.h"
#include "gui/app/qt_dialogs.h"
#include "media/file_types.h"
#include "media/mediainfo.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/zinf.h"

namespace kk::gui {
namespace {

// The default size, used by the constructor and also passed to fenster_laden.
constexpr int standardbreite = 580;
constexpr int standardhoehe = 400;
constexpr const char *keine_treffer = "Sie müssen zuerst über die Suchfunktion Mediendateien suchen!";

// An empty string for rows outside the grid, so callers treat a bad row like a blank one.
std::string spalte0(search::TErgebnisliste &liste, std::int64_t zeile) {
    if (zeile < 0 || zeile >= liste.grid().rowcount())
        return {};
    return liste.grid().getcell(0, zeile);
}

// Pads the label to 15 units as counted by utf16_length: "Pfad" (4) gets 11 blanks, and a label of
// 15 or more gets none. A fact with an empty value keeps the bare label without trailing blanks.
std::string zeile_mit(const std::string &bez, const std::string &wert) {
    if (wert.empty())
        return bez;
    std::string z = bez;
    const std::size_t n = platform::utf16_length(bez);
    if (n < 15)
        z.append(15 - n, ' ');
    return z + wert;
}

// Empty or starting with '0' gives "--", so "05" does too. A single digit 1–5 gains stars, e.g.
// "3" gives "3 (***)". Anything else, such as "12", is shown as it stands.
std::string wertung(const std::string &w) {
    if (w.empty() || w[0] == '0')
        return "--";
    static const char *const sterne[] = {" (*)", " (**)", " (***)", " (****)", " (*****)"};
    if (w.size() == 1 && w[0] >= '1' && w[0] <= '5')
        return w + sterne[w[0] - '1'];
    return w;
}

} // namespace

std::string zinf_text(search::TErgebnisliste &liste, std::int64_t zeile) {
    if (platform::trim(spalte0(liste, zeile)).empty())
        return keine_treffer;
    const std::string pfad = liste.lesedaten(0, zeile);
    const std::string index = liste.lesedaten(1, zeile);
    const std::string zinf = liste.lesedaten(2, zeile);
    auto sf = [&zinf](int i) { return db::getsubfield(zinf, i); };
    const std::string gruppe = sf(10);
    // The array order is the line order; the subfield numbers do not follow it (Album uses 1,
    // Dateidatum 11). "Gruppe" shows "--" when empty, and "gespielt" always gets an "x", so it
    // shows "x" even without a value.
    const std::pair<const char *, std::string> fakten[] = {
        {"Dateiname", media::dateiname_ohne_pfad(pfad)},
        {"Pfad", media::dateiverzeichnis(pfad)},
        {"Index", index + " (Nr " + liste.lesedaten(3, zeile) + ")"},
        {"Dateityp", search::buildinfbyconfig(pfad, index, zinf, "1")},
        {"Dateidatum", sf(11)},
        {"Album", platform::trim_copy(sf(1) + " [" + media::albumname(pfad) + "]")},
        {"Gruppe", gruppe.empty() ? "--" : gruppe},
        {"Wertung", wertung(sf(9))},
        {"Genre", sf(8)},
        {"Tracknummer", sf(12)},
        {"Spieldauer", sf(2)},
        {"Bitrate", sf(7)},
        {"Samplingrate", sf(6)},
        {"Mode", sf(5)},
        {"Layer", sf(4)},
        {"MPEG-Version", sf(3)},
        {"BPM", sf(13)},
        {"Jahr", sf(14)},
        {"zl. gespielt", sf(15)},
        {"gespielt", sf(16) + "x"},
        {"Synch. Pos.", sf(17)},
    };
    std::string text;
    // Lines are joined with "\n", with none after the last.
    for (const auto &[bez, wert] : fakten) {
        if (!text.empty())
            text += "\n";
        text += zeile_mit(bez, wert);
    }
    // What the row has no room for (video size, frame rate, codecs) comes from the file itself.
    media::RHeaderinf h;
    // Only an existing file is opened; a failed header read adds nothing, and the text ends with
    // the row's facts.
    if (platform::file_exists(pfad) && media::TMediaInfo::ReadFrameHeader(pfad, false, true, {}, h))
        for (const auto &[bez, wert] : media::stream_zusatzfakten(h))
            text += "\n" + zeile_mit(bez, wert);
    return text;
}

// Non-modal so the main window stays usable and can call aktualisieren while the box is open; no
// wrapping and a fixed font keep the padded values in one column.
Tzinfviewer::Tzinfviewer(search::TErgebnisliste &liste, app::Konfig &konfig, std::string konfigdatei,
                         ui::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), TFormHook(this), liste_(liste), konfig_(konfig), konfigdatei_(std::move(konfigdatei)),
      dialogs_(dialogs), Zinf_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("zinfviewer"));
    setWindowTitle(QStringLiteral("Zusatzinformationen"));
    setModal(false);
    Zinf_->setObjectName(QStringLiteral("Zinf"));
    Zinf_->setReadOnly(true);
    Zinf_->setLineWrapMode(QPlainTextEdit::NoWrap);
    Zinf_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Zinf_);
    resize(standardbreite, standardhoehe);
}

void Tzinfviewer::laden() {
    const std::string c0 = spalte0(liste_, zeile_);
    // The title is reset first, so a row with a blank column 0 shows the plain title, not the
    // previous row's.
    setWindowTitle(QStringLiteral("Zusatzinformationen"));
    Zinf_->clear();
    app::Debug_Log("Zusatzinformationsbox laden für: " + c0);
    if (!platform::trim(c0).empty())
        setWindowTitle(qs("Zusatzinformationen für " + c0));
    Zinf_->setPlainText(qs(zinf_text(liste_, zeile_)));
    // Each refill scrolls back to the first line.
    Zinf_->moveCursor(QTextCursor::Start);
}

void Tzinfviewer::anzeigen() {
    // An open box stays where the user has put it.
    if (!isVisible())
        fenster_laden(konfigdatei_, *this, standardbreite, false, standardhoehe);
    // Filled before show, so the window never appears with an earlier row's text.
    laden();
    show();
    // Brings an already open box to the front and focuses it.
    raise();
    activateWindow();
}

void Tzinfviewer::anzeigen(std::int64_t zeile) {
    zeile_ = zeile;
    anzeigen();
}

void Tzinfviewer::aktualisieren(std::int64_t zeile) {
    zeile_ = zeile;
    // While hidden only the row is remembered; the next anzeigen fills the box from it.
    if (isVisible())
        laden();
}

void Tzinfviewer::done(int r) {
    std::string fehler;
    // Saved only while visible; a failed save is logged and does not stop the close.
    if (isVisible() && !fenster_speichern(konfigdatei_, *this, &fehler))
        app::Debug_Log("Exception: " + fehler);
    QDialog::done(r);
}

} // namespace kk::gui
