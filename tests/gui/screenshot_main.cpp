// Starts the main window on a small generated index, searches everything and saves a picture of the window, so
// a person can look at the layout and the German texts. Run under a real X server (xvfb-run).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <iostream>

#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/mainwindow/result_grid_view.h"
#include "gui/mainwindow/wait_panel.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;

namespace {

// Builds the tab-separated subfield string with indexing::zinf_anzahl slots and fills only album
// (0), duration (1), bitrate (6), genre (7) and rating (8), so zinf_anzahl must be at least 9.
// Each slot, the last one too, is followed by a tab, so the result has exactly zinf_anzahl tabs
// and the empty slots show up as neighbouring tabs.
std::string zinf(const std::string &album, const std::string &dauer, const std::string &genre,
                 const std::string &wertung, const std::string &bitrate) {
    std::vector<std::string> t(indexing::zinf_anzahl);
    t[0] = album;
    t[1] = dauer;
    t[6] = bitrate;
    t[7] = genre;
    t[8] = wertung;
    std::string s;
    for (const auto &x : t)
        s += x + "\t";
    return s;
}

// Returns false only when creating or opening the index fails; after that, each of the ten rows is
// added and the index is finished without further checks.
bool index_schreiben(const std::string &daten, const std::string &medien, ui::Dialogs &dialogs) {
    struct Z {
        const char *name, *datei, *album, *dauer, *genre, *wertung;
    };
    const Z zeilen[] = {
        {"Die Ärzte - Schrei nach Liebe", "schrei.mp3", "Die Bestie in Menschengestalt", "04:15", "Punk", "5"},
        {"Herbert Grönemeyer - Männer", "maenner.mp3", "4630 Bochum", "04:03", "Pop", "4"},
        {"Kraftwerk - Autobahn", "autobahn.flac", "Autobahn", "22:43", "Electronic", "3"},
        {"Nena - 99 Luftballons", "luftballons.ogg", "Nena", "03:52", "Pop", "0"},
        {"Rammstein - Sonne", "sonne.mp3", "Mutter", "04:32", "Metal", "2"},
        {"Peter Fox - Haus am See", "haus.mp3", "Stadtaffe", "04:37", "Hip-Hop", "5"},
        {"Wir sind Helden - Guten Tag", "gutentag.mp3", "Die Reklamation", "03:17", "Rock", "1"},
        {"Fettes Brot - Emanuela", "emanuela.mp3", "Am Wasser gebaut", "03:51", "Hip-Hop", "3"},
        {"Tocotronic - Kapitulation", "kapitulation.mp3", "Kapitulation", "03:43", "Indie", "4"},
        {"Falco - Rock Me Amadeus", "amadeus.mp3", "Falco 3", "03:22", "Pop", "5"},
    };
    // The index file is created inside this folder, so the folder must exist first.
    std::filesystem::create_directories(daten + "/index");
    db::TDbDynGrid w("Schreiber", dialogs);
    const std::string datei = daten + "/index/Meine Musik.db";
    // Because of the short-circuit, db_init runs only on a freshly created file, and a failure of
    // either step skips all rows.
    if (!w.db_createfile(datei, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                         indexing::index_inhaltstyp, {}) ||
        !w.db_init(daten + "/index/", {"Meine Musik"}, 9))
        return false;
    for (const Z &z : zeilen) {
        // A one-byte file is written at each row's path, so every row names a file that exists in
        // the media folder.
        const std::string pfad = medien + "/" + z.datei;
        platform::write_file(pfad, "x");
        // Columns in order: display name, full path, an empty third column, then the subfield
        // string; every row gets the same bitrate text.
        w.db_addrow({z.name, pfad, "", zinf(z.album, z.dauer, z.genre, z.wertung, "320 kBit/s")});
    }
    // Reached only after every row has been added.
    w.db_done();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // QApplication is already built here, so Qt's own arguments have been handled before the count
    // is checked.
    if (argc < 2) {
        std::cerr << "usage: gui_screenshot <file.png>\n";
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);
    // Creates the target's folders so that saving the picture does not fail because a directory is
    // missing.
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path());
    // The temporary folder and the whole generated data and media tree are removed when dir goes
    // out of scope at the end of main.
    QTemporaryDir dir;
    const std::string daten = gui::us(dir.path()) + "/daten", medien = gui::us(dir.path()) + "/medien";
    std::filesystem::create_directories(daten);
    std::filesystem::create_directories(medien);
    ui::RecordingDialogs dialogs;
    // Unexpected questions are only printed, so the run still ends with a picture.
    dialogs.on_unexpected = [](const std::string &t) { std::cerr << "unexpected question: " << t << "\n"; };
    // The INI is written only after the index succeeded; AKTUELL names the index created above.
    if (!index_schreiben(daten, medien, dialogs) ||
        !platform::write_file(daten + "/Klangkiste.INI", "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n"
                                                         "AKTUELL=Meine Musik\r\nzinfauswahl=12HF\r\n"
                                                         "AlsEigeneSpalte=2\r\nzinfbreiten=30,40,70,60\r\n"
                                                         "Spaltenposition=230\r\n")) {
        std::cerr << "fixture failed\n";
        return 1;
    }
    app::StartupOptions options;
    options.args = {"--data", daten};
    options.einzelinstanz = false;
    auto state = app::programm_starten(options, dialogs);
    if (!state)
        return 1;
    gui::Programm programm(*state, dialogs);
    gui::TMainform &w = programm.mainform();
    w.resize(980, 640);
    w.show();
    // One timer serves both waits: startup may take 10 s, and the search may run until 20 s after
    // start, not 20 s after Return.
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms until the start sequence has run and the start logo is hidden; a timeout
    // ends with exit code 1.
    while (!w.FbStartExecuted() || w.startlogo()->isVisible()) {
        QTest::qWait(50);
        if (t.elapsed() > 10000)
            return 1;
    }
    QLineEdit *e = w.Suchbegriffeingabe()->lineEdit();
    e->setText(QStringLiteral("*"));
    QTest::keyClick(e, Qt::Key_Return);
    // Unlike the startup wait, this timeout does not fail: the picture is taken even if the search
    // is still running.
    while (w.session().zinfthread().laeuft() && t.elapsed() < 20000)
        QTest::qWait(50);
    auto *grid = w.main_ergebnisgrid_vis();
    // Current row 2, rows 4 to 5 selected and row 1 highlighted put three different row states
    // into one picture.
    grid->grid_model()->set_current_row(2);
    w.session().ergebnisliste().gridselect(4, 5, false);
    w.session().ergebnisliste().grid().sethighlightrow(1);
    // Gives the window 200 ms to repaint after these changes, before it is grabbed.
    QTest::qWait(200);
    const QPixmap bild = w.grab();
    if (!bild.save(ziel)) {
        std::cerr << "cannot save " << argv[1] << "\n";
        return 1;
    }
    std::cout << "saved " << argv[1] << " (" << bild.width() << "x" << bild.height() << ")\n";
    w.close();
    return 0;
}
