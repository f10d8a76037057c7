/*
 * Drives the whole program's main window on a temporary data folder. Each test writes a settings
 * file and index files with matching empty media files, starts the program with "--data", waits
 * for the start sequence, then acts through clicks and keys. It checks the result grid, the
 * recorded dialogs, the settings file written at close, and files in the media folder and the
 * desktop trash. Players and chosen programs are a shell stub that records its arguments, so each
 * path can be checked as exactly one argument.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

#include "../common/subfelder.h"
#include "app/ini_file.h"
#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/indexverwaltung.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/result_grid_view.h"
#include "gui/mainwindow/sort_menu.h"
#include "gui/viewers/zinfviewer.h"
#include "gui_test_util.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "platform/system.h"
#include "ui/recording_dialogs.h"
#include <QPlainTextEdit>

using namespace kk;
using kk::gui::testing::wenn_offen;
using MK = ui::MessageKind;

namespace {

using kk::testing_common::zinf;

// One index row: the display name, a file name relative to media_, and the packed
// additional-information field built by zinf.
struct Zeile {
    std::string name, datei, zinf;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    ui::RecordingDialogs dialogs_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::string data_, media_, trash_;
    // The Programm is built from *state_, so cleanup resets p_ before this.
    std::optional<app::StartupState> state_;
    std::unique_ptr<gui::Programm> p_;
    gui::TMainform *w_ = nullptr;

    // Needs a successful start in state_; w_ points into the new Programm.
    void fenster_bauen() {
        p_ = std::make_unique<gui::Programm>(*state_, dialogs_);
        w_ = &p_->mainform();
    }

    // Adds extra arguments such as "/tray" after "--data <folder>". Single-instance handling is
    // off, and an empty result means the start failed.
    std::optional<app::StartupState> start(const QString &data, std::vector<std::string> extra = {}) {
        app::StartupOptions options;
        options.args = {"--data", gui::us(data)};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.einzelinstanz = false;
        return app::programm_starten(options, dialogs_);
    }

    // An index of these rows in the data folder; the files are made (empty) in the media folder.
    void index_schreiben(const std::string &name, const std::vector<Zeile> &zeilen) {
        std::filesystem::create_directories(data_ + "/index");
        db::TDbDynGrid w("Schreiber", dialogs_);
        const std::string datei = data_ + "/index/" + name + ".db";
        QVERIFY(w.db_createfile(datei, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                                indexing::index_inhaltstyp, {}));
        QVERIFY(w.db_init(data_ + "/index/", {name}, 9));
        for (const auto &z : zeilen) {
            const std::string pfad = media_ + "/" + z.datei;
            QVERIFY(platform::write_file(pfad, "x"));
            QVERIFY(w.db_addrow({z.name, pfad, "", z.zinf}) >= 0);
        }
        w.db_done();
    }

    // Writes Klangkiste.INI with CRLF line ends and the version and install keys first; the test's
    // own lines follow and must each end in "\r\n".
    void settings(const std::string &zeilen) {
        QVERIFY(platform::write_file(data_ + "/Klangkiste.INI",
                                     "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n" + zeilen));
    }

    // Starts the window and waits for the start sequence.
    void fenster_starten(std::vector<std::string> extra = {}) {
        state_ = start(QString::fromStdString(data_), extra);
        QVERIFY(state_);
        fenster_bauen();
        w_->resize(900, 600);
        w_->show();
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
    }

    // Waits at most 5000 ms for the additional-information thread to stop, so that the grid is
    // complete before it is read.
    void warten_bis_thread_fertig() { QTRY_VERIFY_WITH_TIMEOUT(!w_->session().zinfthread().laeuft(), 5000); }

    // Types a text into the search box and presses Enter there.
    void suchen(const QString &text) {
        // The line edit of the editable combo box; it is null while the box is pick-only.
        QLineEdit *e = w_->Suchbegriffeingabe()->lineEdit();
        QVERIFY(e);
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        warten_bis_thread_fertig();
    }

    // Reads column 0 of each row straight from the session's grid, including the mark prefix "  "
    // or "×".
    std::vector<std::string> spalte0() {
        std::vector<std::string> out;
        auto &g = w_->session().ergebnisliste().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            out.push_back(g.getcell(0, r));
        return out;
    }

    // A real mouse click on a button found by object name; a missing button fails with its name.
    void klick(const QString &name) {
        auto *b = w_->findChild<QAbstractButton *>(name);
        QVERIFY2(b, qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
        warten_bis_thread_fertig();
    }

    // A stub program that writes every argument it got, each ended by a NUL byte, into `protokoll` (atomically).
    std::string stub_schreiben(const std::string &protokoll) {
        const std::string stub = gui::us(dir_->path()) + "/stub.sh";
        platform::write_file(stub, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n"
                                   "mv \"$0.tmp\" '" +
                                       protokoll + "'\n");
        std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
        return stub;
    }

    // Waits for the stub's record and returns the arguments.
    QStringList argumente(const std::string &protokoll) {
        QStringList out;
        // The lambda is needed because QTRY_VERIFY_WITH_TIMEOUT returns without a value on
        // failure, which a function returning QStringList cannot do.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(platform::file_exists(protokoll), 5000); }();
        const std::string bytes = platform::read_file(protokoll).value_or("");
        // Deleting the record makes the next call wait for a fresh run of the stub.
        std::filesystem::remove(protokoll);
        std::size_t start = 0;
        // Splits at each NUL byte. The stub ends every argument with a NUL, so nothing is left
        // after the last one.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') {
                out << QString::fromStdString(bytes.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }

    // Field numbers as the tests use them: 1 is the album, 2 the duration, 8 the genre and 9 the
    // rating searched by "Wertung mind.". "film.avi" is the only video.
    std::vector<Zeile> musik() {
        return {{"Beatles - Yesterday", "yesterday.mp3", zinf({{1, "Help"}, {2, "02:05"}, {8, "Pop"}, {9, "4"}})},
                {"Stones - Angie", "angie.mp3", zinf({{1, "Goats Head Soup"}, {2, "04:31"}, {8, "Rock"}})},
                {"Beatles - Help", "help.mp3", zinf({{1, "Help"}, {2, "02:18"}, {8, "Pop"}})},
                {"Doors - Film", "film.avi", zinf({{2, "10:00"}, {8, "Rock"}})}};
    }

private slots:
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        dir_ = std::make_unique<QTemporaryDir>();
        data_ = gui::us(dir_->path()) + "/daten";
        media_ = gui::us(dir_->path()) + "/medien";
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(media_);
        // The desktop's trash of this test: on the same file system as the media.
        qputenv("XDG_DATA_HOME", dir_->path().toUtf8() + "/share");
        // A home of its own: the first start proposes its music folder (none here).
        qputenv("HOME", dir_->path().toUtf8());
        // The configuration home is redirected into the temporary folder as well.
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8() + "/config");
        trash_ = gui::us(dir_->path()) + "/share/Trash";
    }

    void cleanup() {
        // Closing runs the program's normal end, which may write settings while the folder still
        // exists.
        if (w_)
            w_->close();
        p_.reset();
        w_ = nullptr;
        state_.reset();
        dir_.reset();
    }

    void aSecondStartBringsTheWindowToTheFront() {
        settings("");
        state_ = start(QString::fromStdString(data_));
        QVERIFY(state_);
        const std::string socket = data_ + "/aktivierung.sock";
        // A listener on a socket inside the data folder stands in for the single-instance handling
        // the start switched off.
        state_->aktivierung = std::make_shared<platform::ActivationListener>();
        QVERIFY(state_->aktivierung->listen(socket));
        fenster_bauen();
        w_->show();
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
        w_->showMinimized();
        QTRY_VERIFY(w_->isMinimized());
        // Anything but the request is ignored; the request itself restores the window.
        QVERIFY(platform::send_activation(socket, "zeige dich"));
        QTest::qWait(200);
        QVERIFY(w_->isMinimized());
        // The plain request with no text restores the minimised window.
        QVERIFY(platform::send_activation(socket));
        QTRY_VERIFY(!w_->isMinimized());
        QVERIFY(w_->isVisible());
    }

    void showsCaptionAndMinimumSizeAndSavesOnClose() {
        settings("");
        fenster_starten();
        QCOMPARE(w_->windowTitle(), QStringLiteral("Klangkiste Lite Ver. 1.00"));
        // Never smaller than 680 x 400 nor than the controls need: no option is cut.
        QCOMPARE(w_->minimumSize(), w_->minimumSizeHint().expandedTo(QSize(680, 400)));
        w_->resize(w_->minimumSize());
        QCoreApplication::processEvents();
        // At the minimum size, every visible radio button is at least as wide as its size hint.
        for (auto *rb : w_->findChildren<QRadioButton *>())
            if (rb->isVisible())
                QVERIFY2(rb->width() >= rb->sizeHint().width(), qPrintable(rb->text()));
        QVERIFY(w_->FbStartExecuted());
        // A second tick does not run the sequence again.
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        // Calling the start timer's slot again must not emit the signal; the 600 ms wait lets a
        // wrongly started sequence show up.
        w_->starttimerTimer();
        QTest::qWait(600);
        QCOMPARE(started.count(), 0);

        // Changed in memory only; the close below writes it into the file.
        state_->konfig.AKTUELL = "Meine Musik";
        // On a large enough screen, a minimum of 680 x 400 would give 697 x 455 here, which the
        // next start must restore.
        const QSize gross = w_->minimumSize() + QSize(17, 55);
        w_->resize(gross);
        QVERIFY(w_->close());
        {
            auto geladen = app::IniFile::laden(data_ + "/Klangkiste.INI");
            QVERIFY(geladen);
            QCOMPARE(QString::fromStdString(geladen->read_string("KONFIG", "AKTUELL", "")),
                     QStringLiteral("Meine Musik"));
            // The placement went into the window's own section.
            QVERIFY(geladen->section_exists("FORM_Mainform"));
        }
        QVERIFY(dialogs_.entries().empty());
        // The next start finds the window where it was left, as far as the screen holds it (a stored size is
        // fitted to the screen; the window's minimum size still wins).
        p_.reset();
        w_ = nullptr;
        state_ = start(QString::fromStdString(data_));
        fenster_bauen();
        const QSize bereich = w_->screen()->availableGeometry().size();
        QCOMPARE(w_->size(), gross.boundedTo(bereich).expandedTo(w_->minimumSize()));
    }

    void noIndexShowsPlaceholderAndOffersToCreateOne() {
        // First start of this version with no index: the welcome window and the question of the first start.
        int einfuehrung = 0, erstellen = 0;
        state_ = start(QString::fromStdString(data_));
        QVERIFY(state_ && state_->konfig.neue_programmversion);
        fenster_bauen();
        w_->einfuehrung = [&] { ++einfuehrung; };
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *f) {
            ++erstellen;
            f->reject();
        });
        // Yes accepts the first-start offer, which then opens the index-creation window.
        dialogs_.answer(ui::Answer::Yes);
        w_->show();
        QTRY_COMPARE_WITH_TIMEOUT(einfuehrung, 1, 5000);
        QTRY_COMPARE(erstellen, 1);
        // Without an index, the list holds only the placeholder entry.
        QCOMPARE(w_->cbindexwahl()->count(), 1);
        QCOMPARE(w_->cbindexwahl()->currentText(),
                 QStringLiteral("# Kein Index geladen, bitte erstellen oder laden !"));
        QCOMPARE(dialogs_.texts_of(MK::Question),
                 std::vector<std::string>{"Es ist zur Zeit kein Index geladen.\n\r"
                                          "Möchten Sie jetzt Ihre Datenträger nach Mediendateien durchsuchen lassen?"});
        QVERIFY(!w_->btnindex()->isHidden());

        // Searching without an index asks whether to build one.
        dialogs_.clear();
        // No declines building an index, so the creation window does not open again.
        dialogs_.answer(ui::Answer::No);
        suchen(QStringLiteral("abc"));
        QCOMPARE(dialogs_.texts_of(MK::Question),
                 std::vector<std::string>{"Es ist zur Zeit kein Index geladen,\n\r"
                                          "möchten Sie jetzt Ihre Datenträger nach Mediendateien durchsuchen lassen?"});
        QCOMPARE(erstellen, 1);
        // Row commands without a result say so.
        dialogs_.clear();
        // Delete with no result only shows the notice.
        QTest::keyClick(w_->main_ergebnisgrid_vis(), Qt::Key_Delete);
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Sie müssen zuerst über die Suchfunktion Mediendateien "
                                                            "suchen!"});
    }

    void rememberedIndexIsChosenAndLoaded() {
        index_schreiben("Alpha", {{"Eins", "eins.mp3", zinf({})}});
        index_schreiben("Größe", musik());
        // The stored "GRÖßE" differs from the index name "Größe" only in letter case, and the
        // index is still chosen.
        settings("AKTUELL=GRÖßE\r\n");
        fenster_starten();
        QCOMPARE(w_->cbindexwahl()->count(), 2);
        QCOMPARE(w_->cbindexwahl()->currentText(), QStringLiteral("Größe"));
        // The empty search of the start opened the chosen index and listed nothing.
        QVERIFY(w_->session().indexbestand().index_offen());
        // The index is open with 4 rows, but the start's empty search listed no hits.
        QCOMPARE(w_->session().db().rowcount(), 4);
        QCOMPARE(w_->count_label()->text(), QStringLiteral("0 Dat."));
        QVERIFY(dialogs_.entries().empty());

        // Choosing the other index closes the open one; the next search opens it.
        w_->cbindexwahl()->setCurrentIndex(w_->cbindexwahl()->findText(QStringLiteral("Alpha")));
        // setCurrentIndex does not emit activated, so the user's choice is completed by emitting
        // it here.
        emit w_->cbindexwahl()->activated(w_->cbindexwahl()->currentIndex());
        QVERIFY(!w_->session().indexbestand().index_offen());
        suchen(QStringLiteral("*"));
        QCOMPARE(spalte0(), std::vector<std::string>{"  Eins"});

        // "alle Index-Dateien" searches both.
        klick(QStringLiteral("cballeindexdateien"));
        QCOMPARE(w_->count_label()->text(), QStringLiteral("4 Dat."));
        w_->close();
        auto geladen = app::IniFile::laden(data_ + "/Klangkiste.INI");
        QVERIFY(geladen);
        const app::IniFile &ini = *geladen;
        // Closing stored the index last chosen and the "all index files" option as "1".
        QCOMPARE(QString::fromStdString(ini.read_string("KONFIG", "AKTUELL", "")), QStringLiteral("Alpha"));
        QCOMPARE(QString::fromStdString(ini.read_string("KONFIG", "SUCHEINALLENLISTEN", "")), QStringLiteral("1"));
    }

    // Each row names the source, method and media radio buttons, the search text and the expected
    // hits in grid order.
    void searchesPerSourceAndMethodFromTheKeyboard_data() {
        QTest::addColumn<QString>("quelle");
        QTest::addColumn<QString>("verfahren");
        QTest::addColumn<QString>("medien");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("treffer");
        const QString titel = QStringLiteral("rbsuchquelletitelartist");
        QTest::newRow("Titel genau") << titel << "rbsuchverfahrengenau"
                                     << "rbsuchenachaudio"
                                     << "beatles" << QStringList{"Beatles - Yesterday", "Beatles - Help"};
        QTest::newRow("Titel und") << titel << "rbsuchverfahrenund"
                                   << "rbsuchenachaudio"
                                   << "help beatles" << QStringList{"Beatles - Help"};
        QTest::newRow("Titel oder") << titel << "rbsuchverfahrenoder"
                                    << "rbsuchenachaudio"
                                    << "angie help" << QStringList{"Stones - Angie", "Beatles - Help"};
        // The fuzzy method finds "Yesterday" from "Yesterdai".
        QTest::newRow("Titel aehnlich") << titel << "rbsuchverfahrenunscharf"
                                        << "rbsuchenachaudio"
                                        << "Yesterdai" << QStringList{"Beatles - Yesterday"};
        QTest::newRow("Album") << "rbsuchquellealben"
                               << "rbsuchverfahrengenau"
                               << "rbsuchenachaudio"
                               << "help" << QStringList{"Beatles - Yesterday", "Beatles - Help"};
        // Genre "rock" with video only gives just the avi row; with audio and video, Angie and
        // Film.
        QTest::newRow("Genre Video") << "rbsuchquelleGenre"
                                     << "rbsuchverfahrengenau"
                                     << "rbsuchenachvideo"
                                     << "rock" << QStringList{"Doors - Film"};
        QTest::newRow("Alle Medien alle") << "rbsuchquelleAlle"
                                          << "rbsuchverfahrengenau"
                                          << "rbsuchenachaudiovideo"
                                          << "rock" << QStringList{"Stones - Angie", "Doors - Film"};
    }

    void searchesPerSourceAndMethodFromTheKeyboard() {
        QFETCH(QString, quelle);
        QFETCH(QString, verfahren);
        QFETCH(QString, medien);
        QFETCH(QString, text);
        QFETCH(QStringList, treffer);
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        // Clicking an option searches again with the text in the box; set them before typing.
        klick(quelle);
        klick(verfahren);
        klick(medien);
        suchen(text);
        QStringList namen;
        for (const std::string &s : spalte0())
            namen << QString::fromStdString(s).trimmed();
        QCOMPARE(namen, treffer);
        // The count label shows the number of hits followed by " Dat.".
        QCOMPARE(w_->count_label()->text(),
                 treffer.size() == 1 ? QStringLiteral("1 Dat.") : QStringLiteral("%1 Dat.").arg(treffer.size()));
        QVERIFY(dialogs_.entries().empty());
        w_->close();
        auto geladen = app::IniFile::laden(data_ + "/Klangkiste.INI");
        QVERIFY(geladen);
        const app::IniFile &ini = *geladen;
        // The search text is stored as suchbegriff1 when the window closes.
        QCOMPARE(QString::fromStdString(ini.read_string("KONFIG", "suchbegriff1", "")), text);
    }

    void extendedCriteriaAndTheAllButton() {
        index_schreiben("Musik", musik());
        // Suchenach=l is set in the settings before the start.
        settings("AKTUELL=Musik\r\nSuchenach=l\r\n");
        fenster_starten();
        QLineEdit *e = w_->Suchbegriffeingabe()->lineEdit();
        QTest::keyClicks(e, QStringLiteral("help"));
        // "weitere" turns the box into a pick-only list of criteria and drops the text.
        klick(QStringLiteral("rbsuchquellezusatz"));
        QComboBox *box = w_->Suchbegriffeingabe();
        QVERIFY(!box->isEditable());
        QCOMPARE(box->itemText(0), QStringLiteral("Wertung mind.: 1"));
        // Its drop-down shows 20 entries at most, not a menu as tall as the screen.
        QVERIFY2(box->count() > 20, qPrintable(QString::number(box->count())));
        box->showPopup();
        QAbstractItemView *liste = box->view();
        QTRY_VERIFY(liste->isVisible());
        // The number of rows in view is the viewport height divided by one row's height: 400
        // divided by 20 gives 20.
        const int sichtbar = liste->viewport()->height() / liste->sizeHintForRow(0);
        QVERIFY2(sichtbar >= 10 && sichtbar <= 20, qPrintable(QString::number(sichtbar)));
        box->hidePopup();
        const int i = box->findText(QStringLiteral("Wertung mind.: 3"));
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
        // activated is emitted by hand, since setCurrentIndex does not emit it.
        emit box->activated(i);
        warten_bis_thread_fertig();
        // A minimum rating of 3 leaves only Yesterday, the only row with field 9, set to "4".
        QCOMPARE(spalte0(), std::vector<std::string>{"  Beatles - Yesterday"});
        // "Alle" goes back to Titel/Artist and lists everything.
        klick(QStringLiteral("btnall"));
        QVERIFY(box->isEditable());
        QCOMPARE(box->currentText(), QStringLiteral("*"));
        QVERIFY(w_->findChild<QRadioButton *>(QStringLiteral("rbsuchquelletitelartist"))->isChecked());
        QCOMPARE(w_->count_label()->text(), QStringLiteral("4 Dat."));
        QVERIFY(dialogs_.entries().empty());
    }

    void typingInTheListGoesOnInTheSearchBox() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        // Keys typed into the grid extend the search box text; no search runs, so the 2 hits of
        // "beatles" stay.
        QTest::keyClicks(grid, QStringLiteral("Xy"));
        QCOMPARE(w_->Suchbegriffeingabe()->currentText(), QStringLiteral("beatlesXy"));
        // No search ran: the hits are the ones before.
        QCOMPARE(w_->session().ergebnisliste().grid().rowcount(), 2);
    }

    void marksWithPlusCtrlShiftClickAndShiftArrows() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\nSuchenach=l\r\n");
        fenster_starten();
        suchen(QStringLiteral("*"));
        QCOMPARE(w_->session().ergebnisliste().grid().rowcount(), 4);
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        // The centre of row r's first cell, in viewport coordinates, for mouse clicks.
        auto zeile = [&](int r) { return grid->visualRect(grid->model()->index(r, 0)).center(); };
        // Plus toggles the current row's mark: "×" marks it, and two spaces mean unmarked.
        QTest::keyClick(grid, Qt::Key_Plus);
        QCOMPARE(spalte0()[0], std::string("×Beatles - Yesterday"));
        QTest::keyClick(grid, Qt::Key_Plus);
        QCOMPARE(spalte0()[0], std::string("  Beatles - Yesterday"));

        // Click row 1 (anchor), Shift+click row 3: rows 1 to 3 marked; Ctrl+click row 2 unmarks it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, zeile(1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, zeile(3));
        QCOMPARE(spalte0(), (std::vector<std::string>{"  Beatles - Yesterday", "×Stones - Angie", "×Beatles - Help",
                                                      "×Doors - Film"}));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, zeile(2));
        QCOMPARE(spalte0()[2], std::string("  Beatles - Help"));

        // Unmark all, then Shift+Up from row 2 after a click there marks rows 1 and 2.
        klick(QStringLiteral("tb8"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, zeile(2));
        QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(spalte0(), (std::vector<std::string>{"  Beatles - Yesterday", "×Stones - Angie", "×Beatles - Help",
                                                      "  Doors - Film"}));
        klick(QStringLiteral("tb7"));
        for (const std::string &s : spalte0())
            QVERIFY(s.starts_with("×"));
    }

    void sortsThroughTheSortMenuAndShuffles() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\nSuchenach=l\r\n");
        fenster_starten();
        suchen(QStringLiteral("*"));
        // btnsort opens the sort menu with 16 choices; ascending is preset.
        klick(QStringLiteral("btnsort"));
        gui::SortMenu *menu = w_->sortwahlmenue();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->sortwahlbox()->count(), 16);
        QCOMPARE(menu->sortwahlbox()->item(2)->text(), QStringLiteral("nach Länge"));
        QVERIFY(menu->sort_auf()->isChecked());
        // Choosing descending is stored at once in the settings.
        QTest::mouseClick(menu->sort_ab(), Qt::LeftButton);
        QVERIFY(!w_->konfig().sortaufsteigend);
        auto *item = menu->sortwahlbox()->item(2);
        QTest::mouseClick(menu->sortwahlbox()->viewport(), Qt::LeftButton, {},
                          menu->sortwahlbox()->visualItemRect(item).center());
        QTRY_VERIFY(!menu->isVisible());
        QStringList namen;
        for (const std::string &s : spalte0())
            namen << QString::fromStdString(s).trimmed();
        // Descending by length: Film 10:00, Angie 4:31, Help 2:18, Yesterday 2:05.
        QCOMPARE(namen, (QStringList{"Doors - Film", "Stones - Angie", "Beatles - Help", "Beatles - Yesterday"}));

        // Esc closes the menu without sorting; so does a click in the list.
        klick(QStringLiteral("btnsort"));
        // Esc is sent only after the menu has reached its full height.
        QTRY_COMPARE(menu->height(), menu->volle_hoehe());
        QTest::keyClick(menu->sortwahlbox(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        klick(QStringLiteral("btnsort"));
        QTest::mouseClick(w_->main_ergebnisgrid_vis()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(!menu->isVisible());

        w_->sortieren(0, true);
        QCOMPARE(w_->session().ergebnisliste().grid().rowcount(), 4);
        QVERIFY(dialogs_.entries().empty());
        w_->close();
        auto geladen = app::IniFile::laden(data_ + "/Klangkiste.INI");
        QVERIFY(geladen);
        const app::IniFile &ini = *geladen;
        // The descending choice is written as "0".
        QCOMPARE(QString::fromStdString(ini.read_string("KONFIG", "sortaufsteigend", "")), QStringLiteral("0"));
    }

    void deletesOneFileOnlyAfterConfirmation() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        const std::string help = media_ + "/help.mp3";
        // Down moves from Yesterday to Help, the second of the two hits.
        QTest::keyClick(grid, Qt::Key_Down);

        // No keeps the file and the row; the same question is asked again for Yes.
        dialogs_.answer(ui::Answer::No);
        QTest::keyClick(grid, Qt::Key_Delete);
        QVERIFY(platform::file_exists(help));
        QCOMPARE(w_->session().ergebnisliste().grid().rowcount(), 2);

        dialogs_.answer(ui::Answer::Yes);
        QTest::keyClick(grid, Qt::Key_Delete);
        warten_bis_thread_fertig();
        QVERIFY(!platform::file_exists(help));
        // Into the desktop's trash, not gone for good.
        QVERIFY(platform::file_exists(trash_ + "/files/help.mp3"));
        // The search ran again without the row; the cursor stays on the (now last) row.
        QCOMPARE(spalte0(), std::vector<std::string>{"  Beatles - Yesterday"});
        // Only one row is left, so the cursor stays on row 0.
        QCOMPARE(grid->current_row(), 0);
        const std::string frage = "Wollen Sie diese Datei wirklich löschen?\n\r" + help +
                                  "\n\r\n\rDie Datei wird in den Papierkorb verschoben.";
        QCOMPARE(dialogs_.texts(), (std::vector<std::string>{frage, frage}));
    }

    void deleteSearchesAgainEvenWhenTheBoxWasEmptied() {
        index_schreiben("Musik", musik());
        // SUCHEEINGABELOESCHEN=1 empties the box after each search; the delete still repeats the
        // "beatles" search and leaves only Help.
        settings("AKTUELL=Musik\r\nSUCHEEINGABELOESCHEN=1\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        QCOMPARE(w_->Suchbegriffeingabe()->currentText(), QString());
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        dialogs_.answer(ui::Answer::Yes);
        QTest::keyClick(grid, Qt::Key_Delete);
        warten_bis_thread_fertig();
        QCOMPARE(spalte0(), std::vector<std::string>{"  Beatles - Help"});
        QCOMPARE(w_->Suchbegriffeingabe()->currentText(), QString());
    }

    void deletesMarkedFilesAndRowsOfMissingFiles() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\nSuchenach=l\r\n");
        fenster_starten();
        suchen(QStringLiteral("*"));
        // Marks rows 1 and 2, Angie and Help, in the full list of four.
        w_->session().ergebnisliste().gridselect(1, 2, false);
        // One marked file was already removed outside the program: its row goes without a message.
        QVERIFY(platform::remove_file(media_ + "/help.mp3"));
        dialogs_.answer(ui::Answer::Yes);
        klick(QStringLiteral("tb14"));
        QVERIFY(!platform::file_exists(media_ + "/angie.mp3"));
        QVERIFY(platform::file_exists(media_ + "/yesterday.mp3"));
        QCOMPARE(spalte0(), (std::vector<std::string>{"  Beatles - Yesterday", "  Doors - Film"}));
        QCOMPARE(dialogs_.texts(),
                 std::vector<std::string>{"Wollen Sie alle markierten Dateien wirklich löschen?\n\r\n\rDie Dateien "
                                          "werden in den Papierkorb verschoben; auf Datenträgern ohne Papierkorb "
                                          "werden sie endgültig gelöscht."});
        QVERIFY(platform::file_exists(trash_ + "/files/angie.mp3"));
        // The status log holds its lines with CRLF; its window shows them with plain newlines.
        auto *log = w_->findChild<gui::TStatusdlg *>();
        QVERIFY(log);
        QCOMPARE(QString::fromStdString(log->logik().memo()),
                 QString::fromStdString("\r\nDateien löschen\r\n\r\n\r\n" + media_ + "/angie.mp3"));
        // The window shows the same lines.
        QCOMPARE(log->MemoObj->toPlainText(),
                 QString::fromStdString("\nDateien löschen\n\n\n" + media_ + "/angie.mp3"));
        // While the log is open the main window takes no input; the log itself stays usable.
        QTRY_VERIFY(w_->gesperrt());
        // The central widget is disabled as well while the log is open.
        QTRY_VERIFY(!w_->centralWidget()->isEnabled());
        QVERIFY(log->isEnabled());
        log->close();
        QTRY_VERIFY(!w_->gesperrt());
        QVERIFY(w_->centralWidget()->isEnabled());
    }

    void informationBoxFollowsTheCurrentRowAndExportNeedsAResult() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        // Export without a result says so.
        klick(QStringLiteral("tb17"));
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Sie müssen zuerst über die Suchfunktion Mediendateien "
                                                            "suchen!"});
        dialogs_.clear();
        suchen(QStringLiteral("beatles"));
        // tb5 opens the information box for the current row, Yesterday.
        klick(QStringLiteral("tb5"));
        gui::Tzinfviewer &box = p_->fenster().get<gui::Tzinfviewer>();
        QVERIFY(box.isVisible());
        QVERIFY(box.windowTitle().startsWith(QStringLiteral("Zusatzinformationen für")));
        QVERIFY(box.windowTitle().contains(QStringLiteral("Beatles - Yesterday")));
        // A click on another row refills the open box.
        auto *grid = w_->main_ergebnisgrid_vis();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        QVERIFY(box.windowTitle().contains(QStringLiteral("Beatles - Help")));
        QVERIFY(box.memo()->toPlainText().contains(QStringLiteral("help.mp3")));
        w_->close();
        // Closing the main window also hides the information box.
        QVERIFY(!box.isVisible());
    }

    void indexButtonClosesTheIndexAndRebuildsTheList() {
        index_schreiben("Musik", musik());
        // Spaltenposition=200 gives column 1 a width of 200; each button click moves it by 10.
        settings("AKTUELL=Musik\r\nAlsEigeneSpalte=1\r\nSpaltenposition=200\r\nZusatzinfosladen=0\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        // The column width button: a release on its right half narrows the information column by 10 pixels.
        auto *grid = w_->main_ergebnisgrid_vis();
        auto *size = w_->findChild<QPushButton *>(QStringLiteral("btnSize"));
        QCOMPARE(grid->columnWidth(1), 200);
        QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(size->width() - 3, size->height() / 2));
        QCOMPARE(grid->columnWidth(1), 190);
        // The new width goes into the settings at once.
        QCOMPARE(w_->konfig().Spaltenposition, 190);
        QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(3, size->height() / 2));
        QCOMPARE(grid->columnWidth(1), 200);

        int aufrufe = 0;
        // While index management is open, no index is open. A new index file written during that
        // time shows in the list after it closes.
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *f) {
            ++aufrufe;
            // While index management is open no index is open; a new index file appears.
            QVERIFY(!w_->session().indexbestand().index_offen());
            index_schreiben("Neu", {{"Neu", "neu.mp3", zinf({})}});
            f->schliessen->click();
        });
        QVERIFY(!w_->btnindex()->isHidden());
        klick(QStringLiteral("btnindex"));
        QCOMPARE(aufrufe, 1);
        QCOMPARE(w_->cbindexwahl()->count(), 2);
        QCOMPARE(w_->cbindexwahl()->currentText(), QStringLiteral("Musik"));
        // After index management closes, Musik is still chosen and the result list is empty.
        QCOMPARE(w_->session().ergebnisliste().trefferzahl(), 0);
    }

    void statusLineShowsThePathOfTheCurrentHitAndTheMarks() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        auto *pfad = w_->findChild<QLabel *>(QStringLiteral("statuspfad"));
        auto *markiert = w_->findChild<QLabel *>(QStringLiteral("statusmarkiert"));
        QVERIFY(pfad && markiert);
        auto *grid = w_->main_ergebnisgrid_vis();
        // Sets the current row through the model; the status line then shows that hit's path as
        // read from the result list.
        grid->grid_model()->set_current_row(1);
        const std::string zweite = w_->session().ergebnisliste().lesedaten(0, 1);
        QTRY_COMPARE(pfad->text(), QString::fromStdString(zweite));
        QCOMPARE(markiert->text(), QString());
        QTest::keyClick(grid, Qt::Key_Plus);
        // The counter reads "1 markiert" after Plus and "2 markiert" after tb7 marks both hits.
        QTRY_COMPARE(markiert->text(), QStringLiteral("1 markiert"));
        klick(QStringLiteral("tb7"));
        QTRY_COMPARE(markiert->text(), QStringLiteral("2 markiert"));
        QVERIFY(dialogs_.entries().empty());
    }

    void totalPlayingTime() {
        index_schreiben("Musik", musik());
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        // tb18 sums the hits' durations: 02:05 + 02:18 = 4 minutes, 23 seconds over 2 titles.
        klick(QStringLiteral("tb18"));
        QCOMPARE(
            dialogs_.texts(),
            std::vector<std::string>{"Die Spieldauer beträgt\n\r4 Minuten, 23 Sekunden\n\r\n\r(2 Titel verarbeitet)"});
    }

    void additionalInformationFillsTheSecondColumn() {
        index_schreiben("Musik", musik());
        // zinfauswahl=12 with AlsEigeneSpalte=2 makes column 1 hold the chosen fields joined by
        // "¿".
        settings("AKTUELL=Musik\r\nzinfauswahl=12\r\nAlsEigeneSpalte=2\r\n");
        fenster_starten();
        suchen(QStringLiteral("angie"));
        QCOMPARE(QString::fromStdString(w_->session().ergebnisliste().grid().getcell(1, 0)),
                 QStringLiteral("MP3¿04:31"));
        QVERIFY(w_->session().ergebnisliste().grid().drawgrid_columnsubmode());
        QVERIFY(w_->rbrunning()->isHidden());
    }

    void opensWithAChosenProgramOneArgumentPerPath() {
        // These names start with dashes or hold shell syntax and quotes. Each must reach the stub
        // as exactly one argument equal to its full path, and no file named "x" may appear in the
        // temporary folder.
        const std::vector<Zeile> boese = {{"Minus", "-rf --help.mp3", zinf({})},
                                          {"Shell", "a b $(touch x); rm -rf ~ `id`.mp3", zinf({})},
                                          {"Quotes", "it's \"q\" *.mp3", zinf({})}};
        index_schreiben("Musik", boese);
        settings("AKTUELL=Musik\r\n");
        fenster_starten();
        const std::string protokoll = gui::us(dir_->path()) + "/argv.bin";
        const std::string stub = stub_schreiben(protokoll);
        // The program chooser is replaced so that it always returns the stub.
        p_->aktionen().programm_waehlen = [&](const std::string &) { return std::optional<std::string>(stub); };
        suchen(QStringLiteral("*"));
        for (int r = 0; r < 3; ++r) {
            w_->main_ergebnisgrid_vis()->grid_model()->set_current_row(r);
            QAction *a = nullptr;
            for (QAction *x : w_->MainPopupMenu()->actions())
                if (x->text() == QStringLiteral("Datei mit anderem Programm öffnen"))
                    a = x;
            QVERIFY(a);
            a->trigger();
            // argumente deletes each record, so every row's run is checked on its own.
            QCOMPARE(argumente(protokoll), QStringList{QString::fromStdString(media_ + "/" + boese[r].datei)});
        }
        QVERIFY(!platform::file_exists(gui::us(dir_->path()) + "/x"));
        QVERIFY(dialogs_.entries().empty());
    }

    void manualMissingIsReported() {
        settings("");
        fenster_starten();
        // F1 looks for the local manual and, finding none, shows the warning.
        QTest::keyClick(w_, Qt::Key_F1);
        QCOMPARE(dialogs_.texts_of(MK::Warning),
                 std::vector<std::string>{"Die Hilfedatei wurde auf Ihrem lokalen Rechner nicht gefunden, bitte gehen "
                                          "Sie auf die Webseite, dort finden Sie eine Kopie der Dokumentation!"});
    }

    // The model answers from the grid itself: half a million rows are listed and the last one is reached at once.
    void halfAMillionRowsScroll() {
        settings("");
        fenster_starten();
        db::TdynGrid &g = w_->session().ergebnisliste().grid();
        // Repaint is off while 500 cells are written, one every 1000 rows plus the last row, and
        // back on afterwards.
        g.setdrawgridautorepaint(false);
        const std::int64_t n = 500000;
        g.setrowcount(n);
        for (std::int64_t r = 0; r < n; r += 1000)
            g.setcell(0, r, "  Titel " + std::to_string(r));
        g.setcell(0, n - 1, "  Letzter");
        g.setdrawgridautorepaint(true);
        auto *grid = w_->main_ergebnisgrid_vis();
        QCOMPARE(grid->model()->rowCount(), 500000);
        grid->scrollToBottom();
        grid->grid_model()->set_current_row(n - 1);
        QCOMPARE(grid->model()->data(grid->model()->index(n - 1, 0)).toString(), QStringLiteral("  Letzter"));
        // The row two pixels above the viewport's bottom is the last one, so scrolling reached the
        // end.
        QCOMPARE(grid->rowAt(grid->viewport()->height() - 2), static_cast<int>(n - 1));
        QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        // Clearing the list shrinks the view back to one row.
        w_->session().ergebnisliste().leeren();
        // Emptying the result list leaves the view with one row.
        QCOMPARE(grid->model()->rowCount(), 1);
    }

    void playsAddsAndCountsWithTheConfiguredPlayer() {
        const std::vector<Zeile> boese = {{"Minus", "-rf --help.mp3", zinf({{2, "01:00"}})},
                                          {"Shell", "a b $(touch x); rm -rf ~ `id`.mp3", zinf({{2, "02:00"}})},
                                          {"Quotes", "it's \"q\" *.mp3", zinf({{2, "03:00"}})}};
        index_schreiben("Musik", boese);
        const std::string protokoll = gui::us(dir_->path()) + "/argv.bin";
        const std::string stub = stub_schreiben(protokoll);
        // The player and the pre-listen player are both the stub.
        settings("AKTUELL=Musik\r\nMP3PLAYER=" + stub + "\r\nMP3PLAYERPRE=" + stub + "\r\n");
        fenster_starten();
        suchen(QStringLiteral("*"));
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        auto pfad = [&](int r) {
            return QString::fromStdString(media_ + "/" + boese[static_cast<std::size_t>(r)].datei);
        };

        // Enter plays: the path is one argument of its own, whatever it holds.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(argumente(protokoll), QStringList{pfad(0)});
        // Playing highlights the played row, 0; the next and previous buttons work from that
        // highlight.
        QCOMPARE(w_->session().ergebnisliste().grid().highlightrow(), 0);
        // "#" adds with the add parameter; "-" pre-listens.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_NumberSign);
        // "#" adds: the stub receives "-e" followed by the path.
        QCOMPARE(argumente(protokoll), (QStringList{"-e", pfad(1)}));
        QTest::keyClick(grid, Qt::Key_Minus);
        QCOMPARE(argumente(protokoll), QStringList{pfad(1)});
        // "nächst." plays the row after the highlighted one, "vorh." the one before.
        klick(QStringLiteral("btnnext"));
        QCOMPARE(argumente(protokoll), QStringList{pfad(1)});
        klick(QStringLiteral("btnnext"));
        QCOMPARE(argumente(protokoll), QStringList{pfad(2)});
        klick(QStringLiteral("btnnext"));
        // At the last row, "nächst." plays row 2 again.
        QCOMPARE(argumente(protokoll), QStringList{pfad(2)});
        klick(QStringLiteral("btnPrev"));
        QCOMPARE(argumente(protokoll), QStringList{pfad(1)});
        QVERIFY(!platform::file_exists(gui::us(dir_->path()) + "/x"));

        // Every play counted in the index row.
        db::dbrowdata zeile;
        // Row 2 was played twice by "nächst.", and that count is kept in subfield 16 of the index
        // row's fourth column.
        QVERIFY(w_->session().ergebnisliste().lesedaten_row(2, zeile));
        QCOMPARE(QString::fromStdString(db::getsubfield(zeile[3], 16)), QStringLiteral("2"));
        QVERIFY(dialogs_.entries().empty());
    }

    void missingFileOffersToRemoveTheEntry() {
        index_schreiben("Musik", musik());
        const std::string protokoll = gui::us(dir_->path()) + "/argv.bin";
        settings("AKTUELL=Musik\r\nMP3PLAYER=" + stub_schreiben(protokoll) + "\r\n");
        fenster_starten();
        suchen(QStringLiteral("beatles"));
        // The file is removed after the search, so the hit still lists it.
        QVERIFY(platform::remove_file(media_ + "/yesterday.mp3"));
        auto *grid = w_->main_ergebnisgrid_vis();
        grid->setFocus();
        dialogs_.answer(ui::Answer::Yes);
        QTest::keyClick(grid, Qt::Key_Return);
        warten_bis_thread_fertig();
        QCOMPARE(dialogs_.texts(),
                 (std::vector<std::string>{"Datei 'musik' nicht gefunden!\n\r\n\rBitte Datenträger 'musik' einlegen !",
                                           "Wollen Sie diesen Eintrag aus dem Index entfernen?"}));
        // The search ran again without the entry.
        QCOMPARE(spalte0(), std::vector<std::string>{"  Beatles - Help"});
        // The player never ran: no record exists.
        QVERIFY(!platform::file_exists(protokoll));
    }

    void trayStartStaysHidden() {
        settings("");
        state_ = start(QString::fromStdString(data_), {"/tray"});
        QVERIFY(state_);
        QVERIFY(!state_->sichtbarer_start);
        fenster_bauen();
        // Reports a notification area as present, so the tray start stays hidden.
        w_->traybereich_vorhanden = [] { return true; };
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
        QVERIFY(!w_->isVisible());
        QVERIFY(w_->TrayIconMain()->isVisible());
        w_->aus_tray_wiederherstellen();
        QVERIFY(w_->isVisible());
        QVERIFY(!w_->TrayIconMain()->isVisible());
        // "Programm beenden" from the tray menu does not close a busy window.
        w_->setEnabled(false);
        w_->programm_beenden_tray();
        QVERIFY(w_->isVisible());
        QCOMPARE(
            dialogs_.texts_of(MK::Warning),
            std::vector<std::string>{"Das Programm ist grad beschäftigt und kann daher nicht geschlossen werden.\n\r"
                                     "Bitte schließen Sie alle Menüs!"});
        w_->setEnabled(true);
        // Without a notification area the window could not come back from the tray: it is minimised instead.
        w_->traybereich_vorhanden = [] { return false; };
        w_->acttotrayExecute();
        QVERIFY(w_->isVisible());
        QVERIFY(w_->isMinimized());
        QVERIFY(!w_->TrayIconMain()->isVisible());
        w_->programm_beenden_tray();
        QVERIFY(!w_->isVisible());
    }

    void debugModeKeepsTheRingUntilAnOrderlyEnd() {
        // debugstart=1 makes the start create debug.tmp in the data folder; an orderly close
        // removes it.
        settings("debugstart=1\r\n");
        fenster_starten();
        QVERIFY(platform::file_exists(data_ + "/debug.tmp"));
        w_->close();
        QVERIFY(!platform::file_exists(data_ + "/debug.tmp"));
    }

    void messageLineBreaksShowAsLines() {
        // Each "\n\r" pair becomes a single newline for display.
        QCOMPARE(gui::QtDialogs::display_text("Zeile 1\n\rZeile 2"), QStringLiteral("Zeile 1\nZeile 2"));
    }

    // A question whose "Ja" cannot be undone has "Nein" as its default button; an ordinary one "Ja".
    void destructiveQuestionsDefaultToNo() {
        gui::QtDialogs d;
        for (const bool zerstoerend : {true, false}) {
            QMessageBox::StandardButton vorgabe = QMessageBox::NoButton;
            gui::testing::wenn_offen<QMessageBox>([&](QMessageBox *box) {
                vorgabe = box->standardButton(box->defaultButton());
                // Return presses the default button, so the answer is Yes exactly when Yes is the
                // default.
                QTest::keyClick(box, Qt::Key_Return);
            });
            const bool ja = zerstoerend ? d.question_destructive("Wirklich löschen?") : d.question("Weiter?");
            QCOMPARE(vorgabe, zerstoerend ? QMessageBox::No : QMessageBox::Yes);
            QCOMPARE(ja, !zerstoerend);
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
