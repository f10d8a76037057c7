// The settings window and the small windows as the whole program opens them: "Konfig", "Info", Ctrl+I, Ctrl+M,
// the tray entry, and restoring the defaults, after which the program's end must not write the old settings back.
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "app/startup.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/info/infoform.h"
#include "gui/info/kleine_fenster.h"
#include "gui/mainwindow/main_window.h"
#include "gui/settings/konfig.h"
#include "gui_test_util.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using kk::gui::testing::wenn_offen;

// Fixture for tests that run the whole program: init writes a settings file into a fresh temporary
// folder, and starten starts the program on that folder and shows the main window; each test then
// acts on that window.
class KonfigMainTest : public QObject {
    Q_OBJECT

    ui::RecordingDialogs dialogs_;
    // Owns the data folder. Dropping it deletes everything the program wrote there, so it must be
    // the last thing cleanup resets.
    std::unique_ptr<QTemporaryDir> dir_;
    std::string data_;
    // Filled by programm_starten, and the Programm is built from *state_, so cleanup resets p_
    // before this.
    std::optional<app::StartupState> state_;
    std::unique_ptr<gui::Programm> p_;
    // Non-owning pointer to p_'s main window. It dangles once p_ is reset, which is why cleanup
    // clears it as well.
    gui::TMainform *w_ = nullptr;

    // Starts like a command line of "--data <folder>" with single-instance handling switched off.
    // Then it shows the main window and waits up to 5000 ms for the start sequence to finish.
    void starten() {
        app::StartupOptions options;
        options.args = {"--data", data_};
        options.einzelinstanz = false;
        state_ = app::programm_starten(options, dialogs_);
        QVERIFY(state_);
        p_ = std::make_unique<gui::Programm>(*state_, dialogs_);
        w_ = &p_->mainform();
        w_->show();
        // The spy is attached after show(), so the signal has to arrive while wait() runs the
        // event loop; a missed or late signal fails the test.
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
        // Drops what the start itself recorded, so later checks of dialogs_.entries() see only the
        // test's own actions.
        dialogs_.clear();
    }
    // Looks up a push button by object name anywhere below the main window, and gives null when
    // there is none.
    QPushButton *knopf(const char *name) { return w_->findChild<QPushButton *>(QString::fromLatin1(name)); }

private slots:
    void init() {
        dialogs_.clear();
        // Any question that has no prepared answer fails the test, and the failure message carries
        // the question's text.
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        dir_ = std::make_unique<QTemporaryDir>();
        data_ = gui::us(dir_->path());
        // Not the first start of this version: no welcome window, no index offer.
        app::IniFile ini;
        ini.write_string(app::konfig_sektion, "PROGVERS", app::GetAppVersionStr(false));
        ini.write_integer(app::konfig_sektion, "INSTDATUM", 45000);
        // The download folder points into the temporary folder; nothing here creates it.
        ini.write_string(app::konfig_sektion, "DOWNLOADDIR", data_ + "/download");
        // The file is written before any start, so programm_starten reads it as stored settings. A
        // failed write stops the test in init.
        QVERIFY(ini.speichern(app::konfigdatei(data_)));
    }
    // The program goes first, because its end may write into dir_; then its start state; the
    // folder goes last.
    void cleanup() {
        p_.reset();
        w_ = nullptr;
        state_.reset();
        dir_.reset();
    }

    // The handler is registered before the click because the settings window runs while the click
    // is being handled. It checks the title and the main window's lock, then cancels.
    void konfigButtonOpensTheSettingsModally() {
        starten();
        QVERIFY(knopf("btnconfig"));
        bool offen = false;
        wenn_offen<gui::Tfrmkonfig>([&](gui::Tfrmkonfig *k) {
            offen = true;
            QCOMPARE(k->windowTitle(), QStringLiteral("Konfiguration"));
            // The main window takes no input meanwhile.
            QVERIFY(w_->gesperrt());
            k->findChild<QPushButton *>(QStringLiteral("abbrechen"))->click();
        });
        knopf("btnconfig")->click();
        // Only true if the handler ran, that is, if the window really opened during the click.
        QVERIFY(offen);
        // Cancelling asked nothing and showed no message.
        QVERIFY(dialogs_.entries().empty());
    }

    void infoByButtonKeyAndTray() {
        starten();
        int geoeffnet = 0;
        auto schliessen = [&](gui::Tinfoform *i) {
            ++geoeffnet;
            QCOMPARE(i->windowTitle(), QStringLiteral("Produktinformationen"));
            i->accept();
        };
        wenn_offen<gui::Tinfoform>(schliessen);
        knopf("btninfo")->click();
        wenn_offen<gui::Tinfoform>(schliessen);
        QTest::keyClick(w_, Qt::Key_I, Qt::ControlModifier);
        QAction *eintrag = nullptr;
        // Finds the tray menu entry by its visible text; if there were several, the last match
        // would win.
        for (QAction *a : w_->TrayIconMain()->contextMenu()->actions())
            if (a->text() == QStringLiteral("Programminformationen"))
                eintrag = a;
        QVERIFY(eintrag);
        wenn_offen<gui::Tinfoform>(schliessen);
        eintrag->trigger();
        QCOMPARE(geoeffnet, 3);

        // Ctrl+M is sent only once the main window is active again after the info windows closed;
        // otherwise the key would not reach it.
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_));
        QTest::keyClick(w_, Qt::Key_M, Qt::ControlModifier);
        // The memory window is not modal, so it is still open here; it is found through the
        // program's window registry and closed by the test.
        auto *m = p_->fenster().find<gui::Tmemoryinfo>();
        QVERIFY(m && m->isVisible());
        m->close();
    }

    void restoredDefaultsAreNotOverwrittenAtTheEnd() {
        starten();
        const std::string userid = w_->konfig().userid;
        wenn_offen<gui::Tfrmkonfig>([&](gui::Tfrmkonfig *k) {
            // The Ok answer is queued before the click so that the confirmation question raised by
            // "restore" finds it.
            dialogs_.answer(ui::Answer::Ok);
            k->findChild<QPushButton *>(QStringLiteral("restore"))->click();
        });
        knopf("btnconfig")->click();
        // After a restore, saving at the program's end is off; p_.reset() below is that end.
        QVERIFY(!w_->speichern_beim_beenden());
        p_.reset();
        // Only the user id is in the new file: the shutdown wrote neither the settings nor the placement.
        const std::string neu = platform::read_file(app::konfigdatei(data_)).value_or("");
        // An exact byte match with CRLF line ends: the section header and the single userid line.
        QCOMPARE(neu, "[KONFIG]\r\nuserid=" + userid + "\r\n");
    }
};

QTEST_MAIN(KonfigMainTest)
#include "konfig_main_test.moc"
