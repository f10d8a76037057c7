/*
 * Builds the two small windows declared in the header and the text helpers behind the memory
 * window. The welcome window is fixed HTML with one close button. The memory window takes
 * allocator counters from mallinfo2 and two lines of /proc/self/status and turns them into
 * label/value pairs. speicher_zeilen aligns these pairs, speicher_zahl formats the values, and the
 * lines go into a read-only fixed-width text box. Its timer runs only between showEvent and
 * hideEvent, so a hidden window reads nothing.
 */
#include "gui/info/kleine_fenster.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <malloc.h>
#include <sstream>

#include "gui/app/qt_dialogs.h"
#include "platform/files.h"

namespace kk::gui {

Teinfuehrung::Teinfuehrung(QWidget *parent) : QDialog(parent), TFormHook(this) {
    setObjectName(QStringLiteral("einfuehrung"));
    setWindowTitle(QStringLiteral("Herzlich Willkommen"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *l = new QVBoxLayout(this);
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("einfuehrungstext"));
    text->setAccessibleName(QStringLiteral("Erste Hinweise"));
    // Clicks on links in the text are not followed by the browser itself.
    text->setOpenLinks(false);
    text->setHtml(QStringLiteral(
        "<h3>Herzlich Willkommen bei Klangkiste</h3>"
        "<p>Klangkiste verwaltet Ihre Musik- und Videodateien in Indexdateien und findet sie in Sekunden wieder.</p>"
        "<p><b>Erste Schritte:</b></p><ol>"
        "<li>Erstellen Sie zuerst einen Index: Schaltfläche <b>Index</b>, dann die Verzeichnisse mit Ihren "
        "Mediendateien wählen.</li>"
        "<li>Geben Sie einen Suchbegriff ein und drücken Sie Enter; ein Doppelklick spielt die Datei ab.</li>"
        "<li>Als Audioplayer empfehlen wir einen Player, der Dateien über die Befehlszeile zu seiner Playliste "
        "hinzufügen kann (einstellbar unter <b>Konfig</b> → <b>Player</b>).</li></ol>"
        "<p>Empfohlene Bildschirmauflösung: mindestens 1024 × 768.</p>"
        "<p>Mit <b>F1</b> öffnen Sie jederzeit das Handbuch.</p>"));
    l->addWidget(text, 1);
    auto *unten = new QHBoxLayout;
    unten->addStretch(1);
    auto *schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    schliessen->setObjectName(QStringLiteral("b_schliessen"));
    schliessen->setAccessibleName(QStringLiteral("Schließen"));
    // As the default button it lets Enter close the window through accept().
    schliessen->setDefault(true);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    unten->addWidget(schliessen);
    l->addLayout(unten);
    resize(520, 380);
}

// No modal loop: the call returns at once, and the window is only brought to the front.
void Teinfuehrung::anzeigen() {
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------------------------

std::string speicher_zahl(std::uint64_t wert) {
    // The digits are walked left to right, and a dot goes before each position whose count of
    // remaining digits is a multiple of three. Example 1234567: dots before the 2nd and 5th digit
    // give "1.234.567", 9 characters, padded with 6 blanks to 15. Results longer than 15 are
    // returned unpadded.
    const std::string ziffern = std::to_string(wert);
    std::string r;
    for (std::size_t i = 0; i < ziffern.size(); ++i) {
        if (i > 0 && (ziffern.size() - i) % 3 == 0)
            r += '.';
        r += ziffern[i];
    }
    return r.size() < 15 ? std::string(15 - r.size(), ' ') + r : r;
}

std::uint64_t status_wert(const std::string &status, const std::string &schluessel) {
    // Only whole keys match, because the key plus ':' must start the line, so "VmRSS" does not
    // match "VmRSSx:". The first matching line wins. A value in kB is multiplied by 1024, e.g.
    // "VmRSS:  2048 kB" gives 2097152; any other unit is taken as it is.
    std::istringstream in(status);
    std::string zeile;
    while (std::getline(in, zeile)) {
        if (!zeile.starts_with(schluessel + ":"))
            continue;
        std::istringstream teile(zeile.substr(schluessel.size() + 1));
        std::uint64_t zahl = 0;
        std::string einheit;
        teile >> zahl >> einheit;
        return einheit == "kB" ? zahl * 1024 : zahl;
    }
    return 0;
}

std::vector<std::string> speicher_zeilen(const std::vector<std::pair<std::string, std::uint64_t>> &werte) {
    // The widest label sets the column, and each label gets at least one blank: labels of 10 and
    // 14 characters get 5 and 1 blanks before the value.
    std::size_t breite = 0;
    for (const auto &[name, wert] : werte)
        breite = std::max(breite, name.size());
    std::vector<std::string> r;
    for (const auto &[name, wert] : werte)
        r.push_back(name + std::string(breite - name.size() + 1, ' ') + speicher_zahl(wert));
    return r;
}

Tmemoryinfo::Tmemoryinfo(QWidget *parent) : QDialog(parent), TFormHook(this) {
    setObjectName(QStringLiteral("memoryinfo"));
    setWindowTitle(QStringLiteral("dyn. memory info"));
    auto *l = new QVBoxLayout(this);
    liste_ = new QPlainTextEdit(this);
    liste_->setObjectName(QStringLiteral("memolist"));
    liste_->setAccessibleName(QStringLiteral("Speicherzähler"));
    liste_->setReadOnly(true);
    liste_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    liste_->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(liste_);
    // Five seconds between refreshes; showEvent starts the timer and hideEvent stops it.
    takt_.setInterval(5000);
    connect(&takt_, &QTimer::timeout, this, &Tmemoryinfo::datenladen);
    resize(460, 260);
}

void Tmemoryinfo::datenladen() {
    const struct mallinfo2 m = ::mallinfo2();
    // When the status file can't be read, the text is empty and both Vm lines show 0.
    const std::string status = kk::platform::read_file("/proc/self/status").value_or("");
    const std::vector<std::pair<std::string, std::uint64_t>> werte = {
        {"Heap (Arena) reserviert:", m.arena},
        {"Heap belegt:", m.uordblks},
        {"Heap frei:", m.fordblks},
        {"Freie Blöcke:", m.ordblks},
        {"Mmap-Blöcke:", m.hblks},
        {"Mmap-Bytes:", m.hblkhd},
        {"Resident (VmRSS):", status_wert(status, "VmRSS")},
        {"Resident max. (VmHWM):", status_wert(status, "VmHWM")},
    };
    QString text;
    for (const std::string &z : speicher_zeilen(werte))
        text += qs(z) + QLatin1Char('\n');
    liste_->setPlainText(text);
}

void Tmemoryinfo::anzeigen() {
    // Loads once before showing, so the first view does not wait for the first timer tick.
    datenladen();
    show();
    raise();
    activateWindow();
}

void Tmemoryinfo::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    takt_.start();
}

void Tmemoryinfo::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    takt_.stop();
}

} // namespace kk::gui
