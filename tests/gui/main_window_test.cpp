#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ini_file.h"
#include "app/startup.h"
#include "main_window.h"
#include "platform/files.h"
#include "qt_dialogs.h"
#include "ui/recording_dialogs.h"

using namespace kk;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::optional<app::StartupState> start(const QString &data, std::vector<std::string> extra = {}) {
        app::StartupOptions options;
        options.args = {"--data", gui::us(data)};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.einzelinstanz = false;
        return app::programm_starten(options, dialogs_);
    }
    ui::RecordingDialogs dialogs_;

private slots:
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
    }

    void showsCaptionAndMinimumSizeAndSavesOnClose() {
        QTemporaryDir dir;
        auto state = start(dir.path());
        QVERIFY(state);
        gui::TMainform w(*state, dialogs_);
        QCOMPARE(w.windowTitle(), QStringLiteral("Klangkiste Lite Ver. 1.00"));
        QCOMPARE(w.minimumSize(), QSize(680, 400));
        w.show();
        QSignalSpy started(&w, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(2000));
        QVERIFY(w.FbStartExecuted());
        // A second tick does not run the sequence again.
        w.starttimerTimer();
        QCOMPARE(started.count(), 1);

        state->konfig.AKTUELL = "Meine Musik";
        QVERIFY(w.close());
        std::string ini = platform::read_file(gui::us(dir.path()) + "/Klangkiste.INI").value_or("");
        QVERIFY(ini.find("AKTUELL=Meine Musik") != std::string::npos);
        QVERIFY(dialogs_.entries().empty());
    }

    void debugModeKeepsTheRingUntilAnOrderlyEnd() {
        QTemporaryDir dir;
        std::string data = gui::us(dir.path());
        QVERIFY(platform::write_file(data + "/Klangkiste.INI", "[KONFIG]\r\ndebugstart=1\r\n"));
        auto state = start(dir.path());
        QVERIFY(state);
        gui::TMainform w(*state, dialogs_);
        QSignalSpy started(&w, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(2000));
        QVERIFY(platform::file_exists(data + "/debug.tmp"));
        w.close();
        QVERIFY(!platform::file_exists(data + "/debug.tmp"));
    }

    void trayStartStaysHidden() {
        QTemporaryDir dir;
        auto state = start(dir.path(), {"/tray"});
        QVERIFY(state);
        QVERIFY(!state->sichtbarer_start);
        gui::TMainform w(*state, dialogs_);
        QSignalSpy started(&w, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(2000));
        QVERIFY(!w.isVisible());
        w.close();
    }

    void messageLineBreaksShowAsLines() {
        QCOMPARE(gui::QtDialogs::display_text("Zeile 1\n\rZeile 2"), QStringLiteral("Zeile 1\nZeile 2"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
