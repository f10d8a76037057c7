// The playlist window in the running program: docking under the main window, dropped files, reordering with the
// mouse, the wait list with a recorded player, F3, and the list, its row and its window surviving a restart.
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/startup.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/mainwindow/main_window.h"
#include "gui/playlists/userplayliste.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;

// Qt Test class that boots the whole program against a temporary data directory, drives the
// playlist window with real widget events and checks the list model behind it. Each test calls
// starten, which runs startup, shows the main window, waits for the start sequence and then swaps
// the shell's program launcher so that playing only records arguments into gespielt_. beenden
// closes and destroys the program, so a later starten reads what the previous run left behind.
// init builds fresh directories and environment before every test, and cleanup tears them down, so
// no state carries over between tests.
class UserplaylisteTest : public QObject {
    Q_OBJECT

private:
    // Answers the program's questions; init makes any question that was not prepared fail the
    // test.
    ui::RecordingDialogs dialogs_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::string data_, media_;
    std::optional<app::StartupState> state_;
    std::unique_ptr<gui::Programm> p_;
    gui::TMainform *w_ = nullptr;
    // One argument list per player start, filled by the replaced launcher.
    std::vector<std::vector<std::string>> gespielt_;

    void starten() {
        app::StartupOptions options;
        options.args = {"--data", data_};
        options.einzelinstanz = false;
        state_ = app::programm_starten(options, dialogs_);
        QVERIFY(state_);
        p_ = std::make_unique<gui::Programm>(*state_, dialogs_);
        w_ = &p_->mainform();
        w_->resize(800, 500);
        w_->move(40, 30);
        w_->show();
        // The launcher hook is installed only after this signal arrives, which must happen within
        // five seconds.
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
        auto &shell = w_->session().player().umgebung().shell;
        // The replacement runs nothing: it stores the arguments and reports success by returning
        // true.
        shell.programm_starten = [this](const std::string &, const std::vector<std::string> &a) {
            gespielt_.push_back(a);
            return true;
        };
    }
    void beenden() {
        w_->close();
        // Destroying the program here lets the next starten read what this run left in the data
        // directory.
        p_.reset();
        w_ = nullptr;
    }
    // Looked up anew on each call because a restart creates a new window; returns null while none
    // exists.
    gui::Tuserplayliste *fenster() { return p_->mainform().findChild<gui::Tuserplayliste *>(); }
    kk::playlists::Tuserplayliste &liste() { return w_->session().playliste(); }
    // Writes a one-byte placeholder and returns its full path, e.g. "a.mp3" becomes media_ +
    // "/a.mp3".
    std::string datei(const std::string &name) {
        const std::string p = media_ + "/" + name;
        platform::write_file(p, "x");
        return p;
    }
    // Reads column 0 of every grid row; the expected values in the tests show titles with two
    // leading spaces.
    std::vector<std::string> titel() {
        std::vector<std::string> v;
        for (std::int64_t r = 0; r < liste().grid().rowcount(); ++r)
            v.push_back(liste().grid().getcell(0, r));
        return v;
    }
    // The window opened with the main window's "Playliste".
    gui::Tuserplayliste *oeffnen() {
        auto *b = w_->findChild<QPushButton *>(QStringLiteral("btnplaylist"));
        if (!b)
            return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        return fenster();
    }
    // Viewport coordinates of the centre of the cell in row zeile, column 0, used as mouse
    // positions.
    QPoint zeilenmitte(gui::Tuserplayliste *f, int zeile) {
        return f->liste()->visualRect(f->liste()->model()->index(zeile, 0)).center();
    }

private slots:
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unerwartete Frage: " + t).c_str()); };
        dir_ = std::make_unique<QTemporaryDir>();
        data_ = gui::us(dir_->path()) + "/daten";
        media_ = gui::us(dir_->path()) + "/medien";
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(media_);
        // HOME and XDG_CONFIG_HOME point into the temporary directory, so settings from the real
        // user's home are not read.
        qputenv("HOME", dir_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8() + "/config");
        // Minimal INI with CRLF line endings, so startup finds a configuration file already
        // present.
        platform::write_file(data_ + "/Klangkiste.INI", "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n");
        gespielt_.clear();
    }
    void cleanup() {
        // Runs only if the test left the program open.
        if (w_)
            beenden();
        state_.reset();
        dir_.reset();
    }

    void docksUnderTheMainWindowAndSurvivesARestart() {
        starten();
        gui::Tuserplayliste *f = oeffnen();
        QVERIFY(f && f->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral("Playliste"));
        // QTRY waits for the docking to settle; the extra pixel is needed because QRect::bottom()
        // is the last row inside the frame.
        QTRY_COMPARE(f->pos(), QPoint(w_->frameGeometry().left(), w_->frameGeometry().bottom() + 1));
        QCOMPARE(f->width(), w_->width());
        // Moving the main window must carry the docked playlist along with it.
        w_->move(100, 60);
        QTRY_COMPARE(f->pos(), QPoint(w_->frameGeometry().left(), w_->frameGeometry().bottom() + 1));

        // Files dropped from a file manager: a media file and a playlist.
        const std::string a = datei("Eins.mp3");
        // A real MP3 with an ID3v2 tag, so its entry takes the title from the tag ("Künstler -
        // Titel") instead of the file name.
        std::filesystem::copy_file(KK_TEST_DATA "/media/id3v2.mp3", media_ + "/lied.mp3");
        // The EXTINF line supplies the title "Drei" and the duration "0:03"; drei.mp3 itself is
        // never created.
        platform::write_file(media_ + "/l.m3u", "#EXTM3U\r\n#EXTINF:3,Drei | 0:03\r\n" + media_ + "/drei.mp3\r\n");
        QMimeData daten;
        daten.setUrls({QUrl::fromLocalFile(gui::qs(a)), QUrl::fromLocalFile(gui::qs(media_ + "/lied.mp3")),
                       QUrl::fromLocalFile(gui::qs(media_ + "/l.m3u"))});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        // Qt takes a drop only where the drag entered first.
        QDragEnterEvent betreten(QPoint(10, 10), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f->liste()->viewport(), &betreten);
        QVERIFY(betreten.isAccepted());
        QApplication::sendEvent(f->liste()->viewport(), &drop);
        // Entries keep the order of the URLs, and the .m3u is replaced by its single entry.
        QCOMPARE(titel(), (std::vector<std::string>{"  Eins", "  Künstler - Titel", "  Drei"}));
        QCOMPARE(liste().grid().getcell(1, 2), std::string("0:03"));
        QTRY_COMPARE(f->zaehler()->text(), QStringLiteral("3 Dat."));
        // A non-default row, so the restart can show that the row is restored.
        liste().setzeile(2);

        // Closing the program keeps the list, its row and the open window for the next start.
        beenden();
        starten();
        QTRY_VERIFY(fenster() && fenster()->isVisible());
        QCOMPARE(titel(), (std::vector<std::string>{"  Eins", "  Künstler - Titel", "  Drei"}));
        QCOMPARE(liste().zeile(), 2);
        // Closing the window itself: it stays closed next time.
        fenster()->close();
        beenden();
        starten();
        // A short wait before the negative check, so a window that opens late would still be
        // caught.
        QTest::qWait(100);
        QVERIFY(!fenster() || !fenster()->isVisible());
        // The list content survives even though the window stays closed.
        QCOMPARE(liste().anzahl(), 3);
    }

    void draggingCarriesAnEntryDownTheList() {
        starten();
        gui::Tuserplayliste *f = oeffnen();
        QVERIFY(f);
        for (const char *n : {"a", "b", "c", "d", "e"})
            liste().addfile(std::string("/m/") + n, n, "", kk::playlists::ans_ende, false);
        QWidget *vp = f->liste()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, zeilenmitte(f, 0));
        // Moves row by row with the left button held, so the view sees a drag passing rows 1 to 3.
        for (int r : {1, 2, 3}) {
            QMouseEvent zug(QEvent::MouseMove, zeilenmitte(f, r), vp->mapToGlobal(zeilenmitte(f, r)), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &zug);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, zeilenmitte(f, 3));
        // Dropping at row 3 moves "a" after "d", and the current row follows the moved entry.
        QCOMPARE(titel(), (std::vector<std::string>{"  b", "  c", "  d", "  a", "  e"}));
        QCOMPARE(liste().zeile(), 3);
    }

    void waitListPlaysAndDropsTheEntryAndF3Searches() {
        starten();
        gui::Tuserplayliste *f = oeffnen();
        QVERIFY(f);
        // An external player path, so playback goes through the recorded shell launcher.
        w_->session().konfig().STANDARDPLAYER = false;
        w_->session().konfig().MP3PLAYER = media_ + "/player";
        platform::write_file(media_ + "/player", "#!/bin/sh\n");
        const std::string a = datei("a.mp3"), b = datei("b.mp3");
        liste().addfile(a, "Alpha", "", kk::playlists::ans_ende, false);
        liste().addfile(b, "Beta", "", kk::playlists::ans_ende, false);

        QTest::mouseClick(f->findChild<QRadioButton *>(QStringLiteral("rbwarteliste")), Qt::LeftButton);
        // Clicking the wait-list button stores mode 1 in the configuration.
        QCOMPARE(w_->session().konfig().userplaylistemode, 1);
        liste().setzeile(0);
        // Return plays the current entry; in wait-list mode the entry is then removed, leaving
        // only Beta.
        QTest::keyClick(f->liste(), Qt::Key_Return);
        QCOMPARE(gespielt_.size(), std::size_t(1));
        QCOMPARE(gespielt_[0], std::vector<std::string>{a});
        QCOMPARE(titel(), std::vector<std::string>{"  Beta"});

        // Alpha is added again at the end, giving Beta, Alpha.
        liste().addfile(a, "Alpha", "", kk::playlists::ans_ende, false);
        f->activateWindow();
        // F3 is sent only once the playlist window is active.
        QTRY_VERIFY(f->isActiveWindow());
        liste().setzeile(0);
        // Prepared before the key so the search box receives "alp"; searching from row 0 lands on
        // Alpha at row 1.
        dialogs_.answer_text("alp");
        QTest::keyClick(f->liste(), Qt::Key_F3);
        QCOMPARE(liste().zeile(), 1);
        QCOMPARE(dialogs_.entries().size(), std::size_t(1)); // the input box only

        // An optional screenshot, saved only when KK_SHOTS names a target directory.
        if (const QByteArray ziel = qgetenv("KK_SHOTS"); !ziel.isEmpty())
            f->grab().save(QString::fromUtf8(ziel) + QStringLiteral("/playliste.png"));
    }
};

QTEST_MAIN(UserplaylisteTest)
#include "userplayliste_test.moc"
