// Pictures of the album windows for a person to look at, taken under a virtual X server (1920 × 1080) into the
// screenshot folder: the album explorer docked beside the main window (albenexplorer.png), the album flow
// (albflow.png) and an album opened into its track list (albflow_titel.png).
//
// With "--messen <data folder>" it measures the flow instead, on the index the settings of that data folder choose
// (made beforehand, e.g. with klangkiste-cli index create over tools/make-corpus.sh output): the time from
// "Stöbern" to the first frame and to covers on every visible tile, cold and with the cache warm, and the frames
// while Right is held for five seconds (intervals and paint times). Figures go to standard output.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <numeric>

#include "../common/subfelder.h"
#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "gui/albums/albenexplorer.h"
#include "gui/albums/albflow.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/window_registry.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/wait_panel.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;

namespace {

// One album of the made-up collection: artist, album name, number of tracks, whether a cover
// picture is painted, and the base colour of that cover, which stays unused when cover is false.
struct Album {
    const char *kuenstler, *name;
    int titel;
    bool cover;
    QColor farbe;
};

// A cover as a designer's quick draft: a gradient, a circle, the album's name.
void cover_malen(const std::string &datei, const Album &a) {
    // The cover is painted at 600 × 600 and saved as JPEG at quality 88. The gradient runs corner
    // to corner, from a lighter to a darker shade of the album's colour.
    QImage bild(600, 600, QImage::Format_RGB32);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 600, 600);
    g.setColorAt(0, a.farbe.lighter(150));
    g.setColorAt(1, a.farbe.darker(160));
    p.fillRect(bild.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPoint(420, 200), 150, 150);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(52);
    p.setFont(f);
    // The name is word-wrapped into a box that is bottom-aligned above the artist line at y 510,
    // so a long name grows upward instead of running into the artist.
    p.drawText(QRect(40, 360, 520, 140), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, QString::fromUtf8(a.name));
    f.setPixelSize(30);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(40, 510, 520, 50), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(a.kuenstler));
    p.end();
    bild.save(QString::fromStdString(datei), "JPEG", 88);
}

// Builds a data folder and a media folder. The data folder gets an index database "Musik" with one
// row per track; the media folder gets one folder per artist and album, holding copies of one
// quiet MP3. A settings file is written last. Returns false if the database cannot be created or
// initialised, or if the settings file cannot be written.
bool sammlung_anlegen(const std::string &daten, const std::string &medien, ui::Dialogs &dialogs) {
    // Twelve albums; Nena and Fettes Brot get no painted cover, so the pictures show placeholders
    // beside real covers.
    const Album alben[] = {
        {"Die Ärzte", "Die Bestie in Menschengestalt", 12, true, QColor(180, 40, 40)},
        {"Herbert Grönemeyer", "4630 Bochum", 10, true, QColor(40, 90, 160)},
        {"Kraftwerk", "Autobahn", 5, true, QColor(30, 130, 90)},
        {"Nena", "Nena", 11, false, {}},
        {"Rammstein", "Mutter", 11, true, QColor(70, 70, 70)},
        {"Peter Fox", "Stadtaffe", 12, true, QColor(200, 140, 30)},
        {"Wir sind Helden", "Die Reklamation", 12, true, QColor(120, 50, 150)},
        {"Fettes Brot", "Am Wasser gebaut", 14, false, {}},
        {"Tocotronic", "Kapitulation", 12, true, QColor(20, 120, 140)},
        {"Falco", "Falco 3", 9, true, QColor(160, 30, 100)},
        {"Element of Crime", "Romantik", 10, true, QColor(90, 110, 40)},
        {"Kettcar", "Du und wieviel von deinen Freunden", 11, true, QColor(150, 80, 40)},
    };
    // The index subfolder must exist before db_createfile writes Musik.db into it.
    std::filesystem::create_directories(daten + "/index");
    db::TDbDynGrid w("Schreiber", dialogs);
    if (!w.db_createfile(daten + "/index/Musik.db", indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                         indexing::index_inhaltstyp, {}) ||
        !w.db_init(daten + "/index/", {"Musik"}, 9))
        return false;
    for (const Album &a : alben) {
        const std::string ordner = medien + "/" + a.kuenstler + "/" + a.name;
        std::filesystem::create_directories(ordner);
        if (a.cover)
            cover_malen(ordner + "/cover.jpg", a);
        // Track files get two-digit names, 01.mp3 up to 14.mp3, so they sort in track order.
        for (int t = 1; t <= a.titel; ++t) {
            const std::string datei = ordner + "/" + (t < 10 ? "0" : "") + std::to_string(t) + ".mp3";
            std::filesystem::copy_file(KK_TEST_DATA "/albums/leise.mp3", datei,
                                       std::filesystem::copy_options::overwrite_existing);
            // Each row holds the title "Artist - Titel n", the file path, an empty field, and
            // extra info with field 1 the album name and field 2 a length. For t = 13 the length
            // is "03:23", since 13 % 10 is 3.
            w.db_addrow({std::string(a.kuenstler) + " - Titel " + std::to_string(t), datei, "",
                         testing_common::zinf({{1, a.name}, {2, "03:2" + std::to_string(t % 10)}})});
        }
    }
    w.db_done();
    // The settings make Musik the current index and set ALBENEXPLORER=1; bilder still opens the
    // explorer itself if it is not visible.
    return platform::write_file(daten + "/Klangkiste.INI",
                                "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n"
                                "AKTUELL=Musik\r\nALBENEXPLORER=1\r\nZusatzinfosladen=0\r\n");
}

// Starts the program on the data folder with single instance off, places the main window at 1000 ×
// 640 and shows it. Returns null if startup fails or the start takes over 60 s. state is filled
// here and the returned Programm is built on it, so the caller must keep state alive as long as
// the program.
std::unique_ptr<gui::Programm> programm_starten(const std::string &daten, ui::RecordingDialogs &dialogs,
                                                std::optional<app::StartupState> &state) {
    app::StartupOptions options;
    options.args = {"--data", daten};
    options.einzelinstanz = false;
    state = app::programm_starten(options, dialogs);
    if (!state)
        return nullptr;
    auto p = std::make_unique<gui::Programm>(*state, dialogs);
    gui::TMainform &w = p->mainform();
    w.resize(1000, 640);
    w.move(60, 80);
    w.show();
    QElapsedTimer t;
    t.start();
    // Waiting with qWait in 20 ms steps keeps the event loop running, so the start can progress
    // and the logo can hide.
    while (!w.FbStartExecuted() || w.startlogo()->isVisible()) {
        QTest::qWait(20);
        if (t.elapsed() > 60000)
            return nullptr;
    }
    return p;
}

// Saves into the screenshot folder and reports path and size on standard output, or the failure on
// standard error.
bool speichern(const QPixmap &bild, const QString &name) {
    const QString datei = QStringLiteral(KK_SCREENSHOT_DIR "/") + name;
    if (!bild.save(datei)) {
        std::cerr << "cannot save " << datei.toStdString() << "\n";
        return false;
    }
    std::cout << "saved " << datei.toStdString() << " (" << bild.width() << "x" << bild.height() << ")\n";
    return true;
}

// Takes the three pictures in order: explorer, flow, opened album. Returns 1 at the first failure,
// 0 when all are saved.
int bilder() {
    std::filesystem::create_directories(KK_SCREENSHOT_DIR);
    QTemporaryDir dir;
    const std::string daten = gui::us(dir.path()) + "/daten", medien = gui::us(dir.path()) + "/medien";
    ui::RecordingDialogs dialogs;
    dialogs.on_unexpected = [](const std::string &t) { std::cerr << "unexpected question: " << t << "\n"; };
    if (!sammlung_anlegen(daten, medien, dialogs)) {
        std::cerr << "fixture failed\n";
        return 1;
    }
    std::optional<app::StartupState> state;
    auto p = programm_starten(daten, dialogs, state);
    if (!p)
        return 1;
    gui::TMainform &w = p->mainform();
    gui::TAlbenExplorer &e = p->fenster().get<gui::TAlbenExplorer>();
    if (!e.isVisible())
        e.anzeigen(true);
    e.alle();
    // Row 5 of the explorer's list is selected and shown, so the first picture has an album open
    // in the explorer.
    e.liste()->setCurrentIndex(e.liste()->model()->index(5, 0));
    e.album_zeigen();
    QTest::qWait(300);
    // One screen grab covers the main window and the explorer together, with a 20 pixel margin on
    // every side, so both frames appear in albenexplorer.png.
    const QRect bereich = w.frameGeometry().united(e.frameGeometry()).adjusted(-20, -20, 20, 20);
    if (!speichern(w.screen()->grabWindow(0, bereich.x(), bereich.y(), bereich.width(), bereich.height()),
                   QStringLiteral("albenexplorer.png")))
        return 1;

    gui::Talbflow &f = p->fenster().get<gui::Talbflow>();
    // Rows 0 to rowcount - 1 open the flow over every album the explorer lists.
    if (!f.vorbereiten(0, e.alben().grid().rowcount() - 1))
        return 1;
    f.show();
    // Waits up to 10 s for the visible covers; on timeout it only warns and still takes the
    // picture.
    if (!QTest::qWaitFor([&] { return f.sichtbare_fertig() && f.lader().ausstehend() == 0; }, 10000))
        std::cerr << "covers not loaded in 10 s\n";
    // One step backwards, then 400 ms, lets the row glide and come to rest before the grab.
    f.schritt(albums::flow::Richtung::rueckwaerts);
    QTest::qWait(400);
    if (!speichern(f.screen()->grabWindow(0), QStringLiteral("albflow.png")))
        return 1;
    f.mittelalbum_oeffnen();
    // The third track is highlighted only when the list has more than two entries.
    if (f.titelliste()->count() > 2)
        f.titelliste()->setCurrentRow(2);
    QTest::qWait(300);
    if (!speichern(f.screen()->grabWindow(0), QStringLiteral("albflow_titel.png")))
        return 1;
    f.reject();
    w.close();
    return 0;
}

// Summary of one series in milliseconds: mean, 99th percentile and largest value.
struct Reihe {
    double mittel = 0, p99 = 0, max = 0;
};

Reihe auswerten(std::vector<double> v) {
    Reihe r;
    if (v.empty())
        return r;
    std::sort(v.begin(), v.end());
    r.mittel = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    // The p99 index is floor(size × 0.99), capped at size - 1. With 50 values that is index 49,
    // the maximum; with 200 values it is index 198.
    r.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99))];
    r.max = v.back();
    return r;
}

// Measures two openings through "Stöbern" on an existing data folder and prints the figures.
// Returns 1 only if the program does not start.
int messen(const std::string &daten) {
    ui::RecordingDialogs dialogs;
    dialogs.on_unexpected = [](const std::string &t) { std::cerr << "unexpected question: " << t << "\n"; };
    std::optional<app::StartupState> state;
    QElapsedTimer gesamt;
    gesamt.start();
    auto p = programm_starten(daten, dialogs, state);
    if (!p)
        return 1;
    std::cout << "start with index: " << gesamt.elapsed() << " ms\n";
    gui::TAlbenExplorer &e = p->fenster().get<gui::TAlbenExplorer>();
    if (!e.isVisible())
        e.anzeigen(true);
    QElapsedTimer t;
    t.start();
    e.alle();
    std::cout << "Alle: " << e.alben().grid().rowcount() << " albums in " << t.elapsed() << " ms\n";
    // A user reads the list before "Stöbern": the flow prepares its window meanwhile.
    QTest::qWait(2500);
    gui::Talbflow &f = p->fenster().get<gui::Talbflow>();

    // One opening through "Stöbern": first frame and covers in sight, then (with `halten`) Right held for 5 s.
    auto oeffnung = [&](const char *wie, bool halten) {
        // erstes stays -1 until the first painted frame; the wait below tests exactly that.
        QElapsedTimer uhr;
        qint64 erstes = -1;
        std::vector<qint64> zeiten;
        std::vector<double> malzeiten;
        // bei_bild is called for each painted frame with its paint time in ns. The first call
        // fixes the first-frame time, and every call adds a timestamp and a paint time in ms.
        f.bei_bild = [&](qint64 ns) {
            const qint64 jetzt = uhr.nsecsElapsed();
            if (erstes < 0)
                erstes = jetzt;
            zeiten.push_back(jetzt);
            malzeiten.push_back(static_cast<double>(ns) / 1e6);
        };
        // The measuring is queued with a zero timer before the click, so it runs from the event
        // loop once the click has begun the opening. It ends the opening with reject.
        QTimer::singleShot(0, &f, [&] {
            if (!QTest::qWaitFor([&] { return erstes >= 0; }, 10000) ||
                !QTest::qWaitFor([&] { return f.sichtbare_fertig(); }, 30000))
                std::cout << wie << ": timed out\n";
            // A timeout is printed but does not stop the measuring; the time is read anyway.
            const qint64 sicht = uhr.nsecsElapsed();
            std::cout << wie << ": first frame " << erstes / 1e6 << " ms, visible covers " << sicht / 1e6 << " ms ("
                      << f.bilder() << " frames)\n";
            if (halten) {
                QTest::qWait(300);
                // Drops the frames of the opening, so the statistics cover only the five seconds
                // with Right held.
                zeiten.clear();
                malzeiten.clear();
                // One press and one release are sent with no repeats, so every step comes from the
                // flow's own handling of a held key.
                QKeyEvent druck(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                QApplication::sendEvent(f.flaeche(), &druck);
                QTest::qWait(5000);
                QKeyEvent los(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                QApplication::sendEvent(f.flaeche(), &los);
                std::vector<double> abstaende;
                // Intervals lie between consecutive frames, so n frames give n - 1 intervals.
                for (std::size_t i = 1; i < zeiten.size(); ++i)
                    abstaende.push_back(static_cast<double>(zeiten[i] - zeiten[i - 1]) / 1e6);
                const Reihe a = auswerten(abstaende), m = auswerten(malzeiten);
                std::cout << "held Right 5 s: " << f.schritte() << " steps, " << zeiten.size() << " frames; frame mean "
                          << a.mittel << " ms, p99 " << a.p99 << " ms, max " << a.max << " ms; paint mean " << m.mittel
                          << " ms, p99 " << m.p99 << " ms, max " << m.max << " ms\n";
                QTest::qWait(300);
            }
            f.reject();
        });
        // The clock starts right before the click, so all times count from "Stöbern".
        uhr.start();
        e.btnstoebern()->click();
        f.bei_bild = nullptr;
    };
    // The second opening finds the cache warmed by the first; only the warm one holds Right.
    oeffnung("cold", false);
    oeffnung("warm", true);
    p->mainform().close();
    return 0;
}

} // namespace

// "--messen" followed by a data folder measures; any other arguments take the pictures.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--messen")
        return messen(argv[2]);
    return bilder();
}
