// The remote control as another program of the user meets it: gdbus and dbus-send in their own processes call the
// objects on the session bus while this one's event loop turns.
#include <QDBusConnection>
#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/remote/fernsteuerung.h"
#include "platform/files.h"

using namespace kk;

namespace {

// Runs a program to its end with the event loop turning, so it can talk to this process over the bus.
struct Ausgabe {
    // Stays -1 when the program ran out of time or did not exit normally. Otherwise it holds the
    // program's exit code.
    int rc = -1;
    // Output and error output merged, trimmed of surrounding whitespace.
    QString text;
};

// qWaitFor keeps this process's event loop turning while the program runs. The called objects live
// here and can answer only while events are processed, so a plain blocking wait would leave the
// calls unanswered. After 20 seconds the program is killed and rc stays -1.
Ausgabe ausfuehren(const QString &programm, const QStringList &argumente) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, argumente);
    Ausgabe a;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000)) {
        p.kill();
        p.waitForFinished();
        a.text = QStringLiteral("Zeit abgelaufen");
        return a;
    }
    a.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    a.text = QString::fromUtf8(p.readAll()).trimmed();
    return a;
}

// Runs gdbus call with the method given as interface.member and each value as one more argument.
// gdbus prints the reply as a tuple such as (1,), which the checks compare as text.
Ausgabe gdbus_ruf(const char *pfad, const QString &methode, const QStringList &werte) {
    return ausfuehren(QStringLiteral("gdbus"),
                      QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                  QString::fromLatin1(gui::dbus_name), QStringLiteral("--object-path"),
                                  QString::fromLatin1(pfad), QStringLiteral("--method"), methode} +
                          werte);
}

// Calls ExtEvent, or ExtEventasynch when asked, on the WMSAPI object, with the command and its
// argument as two numbers.
Ausgabe ext_event(uint befehl, int argument, bool asynchron = false) {
    return gdbus_ruf(gui::dbus_pfad_wmsapi,
                     QString::fromLatin1(gui::dbus_schnittstelle_wmsapi) +
                         (asynchron ? QStringLiteral(".ExtEventasynch") : QStringLiteral(".ExtEvent")),
                     {QString::number(befehl), QString::number(argument)});
}

} // namespace

class FernsteuerungTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The window that the remote commands move, measure and minimize. It lives for the whole case,
    // and the slots run in declared order, sharing its state.
    std::unique_ptr<QWidget> haupt_;
    std::unique_ptr<gui::TKK_WMSAPI> api_;
    // The names of the window operations the API called, in order. A slot clears it before it
    // acts.
    std::vector<std::string> aufrufe_;

private slots:
    void initTestCase() {
        // The whole case is skipped without a session bus or without either tool.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("kein Sitzungsbus");
        if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            QSKIP("gdbus oder dbus-send fehlt");
        haupt_ = std::make_unique<QWidget>();
        haupt_->resize(640, 480);
        haupt_->show();
        // The tray, restore and tag editor operations only log their call, the last one with its
        // path, so a slot can see what a remote command set off.
        auto ops = gui::fensteroperationen(
            haupt_.get(), nullptr, [this] { aufrufe_.push_back("in_tray"); },
            [this] { aufrufe_.push_back("wiederherstellen"); },
            [this](const std::string &d) { aufrufe_.push_back("tageditor " + d); });
        // Both folders point at dir_, where commandFileOpensTheTagEditorOnTheNextStep later writes
        // EXEC.INI.
        api_ = std::make_unique<gui::TKK_WMSAPI>(std::move(ops), "5.07b", gui::us(dir_.path()), gui::us(dir_.path()));
        QVERIFY(api_->anmelden());
        // Watches the window's state, so anwendungsstatus follows minimizing and restoring.
        gui::fensterstatus_beobachten(haupt_.get(), api_->logik());
    }

    void cleanupTestCase() {
        // The API is dropped before the window it was given.
        api_.reset();
        haupt_.reset();
    }

    void introspectionShowsBothCallsAndTheTitle() {
        const Ausgabe a =
            ausfuehren(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                                 QStringLiteral("--dest"), QString::fromLatin1(gui::dbus_name),
                                                 QStringLiteral("--object-path"), QStringLiteral("/TKK_WMSAPI")});
        QCOMPARE(a.rc, 0);
        QVERIFY2(a.text.contains(QStringLiteral("interface de.klangkiste.TKK_WMSAPI")), qPrintable(a.text));
        QVERIFY(a.text.contains(QStringLiteral("ExtEvent(in  u wparam")));
        QVERIFY(a.text.contains(QStringLiteral("ExtEventasynch(in  u wparam")));
        const Ausgabe t = gdbus_ruf("/TKK_STREAMINFO", QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                    {QStringLiteral("de.klangkiste.TKK_STREAMINFO"), QStringLiteral("Titel")});
        // Before anything has been played, the Titel property holds its waiting text.
        QCOMPARE(t.text, QStringLiteral("(<'Titel Stream Informationen - warte auf Player'>,)"));
    }

    void moveAndPositionWithGdbusAndDbusSend() {
        // Command 105 takes the position packed into one int, with y in the high 16 bits and x in
        // the low ones. So (100 << 16) | 50 = 6553650 moves the frame to 50,100.
        QCOMPARE(ext_event(100, 0).text, QStringLiteral("(507,)"));
        QCOMPARE(ext_event(105, (100 << 16) | 50).text, QStringLiteral("(1,)"));
        QTRY_COMPARE(haupt_->frameGeometry().topLeft(), QPoint(50, 100));
        // dbus-send needs the argument types spelled out. Command 106 returns the position in the
        // same packing, 6553650 for 50,100.
        const Ausgabe a = ausfuehren(QStringLiteral("dbus-send"),
                                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                      QStringLiteral("--dest=de.klangkiste.Klangkiste"), QStringLiteral("/TKK_WMSAPI"),
                                      QStringLiteral("de.klangkiste.TKK_WMSAPI.ExtEvent"), QStringLiteral("uint32:106"),
                                      QStringLiteral("int32:0")});
        QCOMPARE(a.rc, 0);
        QVERIFY2(a.text.endsWith(QStringLiteral("int32 6553650")), qPrintable(a.text));
        // Command 108 packs the frame's width into the high 16 bits and its height into the low
        // ones.
        QCOMPARE(ext_event(108, 0).text, QStringLiteral("(%1,)").arg((haupt_->frameGeometry().width() << 16) |
                                                                     haupt_->frameGeometry().height()));
    }

    void aWrongSignatureIsRefused() {
        // A string where an unsigned int is declared does not match the method's signature, so the
        // call fails with an error instead of reaching ExtEvent.
        const Ausgabe a = ausfuehren(QStringLiteral("dbus-send"),
                                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                      QStringLiteral("--dest=de.klangkiste.Klangkiste"), QStringLiteral("/TKK_WMSAPI"),
                                      QStringLiteral("de.klangkiste.TKK_WMSAPI.ExtEvent"), QStringLiteral("string:105"),
                                      QStringLiteral("int32:0")});
        QVERIFY(a.rc != 0);
        QVERIFY2(a.text.contains(QStringLiteral("Error")), qPrintable(a.text));
    }

    void asynchronousCallsRunOnTheNextStep() {
        aufrufe_.clear();
        // The asynchronous variant answers 1 at once and runs command 103 later, so QTRY waits for
        // the restore call. The next slot relies on this restore.
        QCOMPARE(ext_event(103, 0, true).text, QStringLiteral("(1,)"));
        QTRY_COMPARE(aufrufe_, std::vector<std::string>{"wiederherstellen"});
    }

    void aModalWindowAnswersZeroWithoutATraceLine() {
        api_->show();
        api_->liste()->clear();
        QCOMPARE(ext_event(104, 0).text, QStringLiteral("(1,)")); // restored by the asynchronous 103
        // Each event adds two lines, the call and its result, and the current row follows the
        // newest one. The call line splits both values into their high and low 16 bits.
        QCOMPARE(api_->liste()->count(), 2);
        QCOMPARE(api_->liste()->item(0)->text(),
                 QStringLiteral(">EXTEVENT: WPARAM=104 (Hi=0 Lo=104) LPARAM=0 (Hi=0 Lo=0)"));
        QCOMPARE(api_->liste()->currentRow(), 1);

        QDialog modal;
        modal.setModal(true);
        modal.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &modal);
        // While a modal dialog is active, the call answers 0 and adds no line.
        QCOMPARE(ext_event(101, 0).text, QStringLiteral("(0,)"));
        QCOMPARE(api_->liste()->count(), 2);
        modal.hide();

        // The list keeps the newest 100 lines; closing the window empties it.
        for (int i = 0; i < 60; ++i)
            api_->logik().ExtEvent(100, i);
        // The 60 calls add 120 lines to the 2 already there. Only the newest 100 remain, and the
        // last is the result line of the final call.
        QCOMPARE(api_->liste()->count(), 100);
        QCOMPARE(api_->liste()->item(99)->text(), QStringLiteral("< RESULT=507 (Hi=0 Lo=507)"));
        api_->close();
        QCOMPARE(api_->liste()->count(), 0);
    }

    void windowStateFor104() {
        haupt_->showMinimized();
        // Minimizing and restoring change the status through the watcher, and QTRY waits for the
        // window system to report the change.
        QTRY_COMPARE(api_->logik().anwendungsstatus(), 2);
        QCOMPARE(ext_event(104, 0).text, QStringLiteral("(2,)"));
        haupt_->showNormal();
        QTRY_COMPARE(api_->logik().anwendungsstatus(), 1);
        haupt_->hide();
        QCOMPARE(ext_event(104, 0).text, QStringLiteral("(10,)"));
        haupt_->show();
    }

    void commandFileOpensTheTagEditorOnTheNextStep() {
        aufrufe_.clear();
        const std::string lied = gui::us(dir_.filePath(QStringLiteral("Lied.mp3")));
        // EXEC.INI in dir_ names the command and its parameter, with lines ended by CR LF.
        QVERIFY(platform::write_file(lied, "x"));
        QVERIFY(platform::write_file(gui::us(dir_.filePath(QStringLiteral("EXEC.INI"))),
                                     "[DO]\r\nCMD=tagedit\r\nCMDPAR=" + lied + "\r\n"));
        // Event 900 with argument 2 reads the file, answers 1 and opens the tag editor on a later
        // step. A second identical call then no longer answers 1.
        QCOMPARE(ext_event(900, 2).text, QStringLiteral("(1,)"));
        QTRY_COMPARE(aufrufe_, std::vector<std::string>{"tageditor " + lied});
        QCOMPARE(ext_event(900, 2).text, QStringLiteral("(102,)"));
    }

    void titleAndFileAfterAPlay() {
        // gespielt writes the title, wrapped in the configured prefix and suffix, to the file and
        // emits titelGeaendert once. The property change also goes out on the bus, where
        // eigenschaften catches it.
        QSignalSpy geaendert(&api_->streaminfo(), &gui::StreaminfoBus::titelGeaendert);
        QVariantList angekuendigt;
        QVERIFY(QDBusConnection::sessionBus().connect(
            QString(), QStringLiteral("/TKK_STREAMINFO"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(eigenschaften(QString, QVariantMap, QStringList))));
        app::Konfig k;
        k.sitext_vorn = "Es läuft: ";
        k.sitext_hinten = " …";
        k.streaminfdateiaktiv = true;
        k.streaminfdatei = gui::us(dir_.filePath(QStringLiteral("titel.txt")));
        api_->streaminfo().gespielt(k, "Nena - 99 Luftballons");
        QCOMPARE(geaendert.count(), 1);
        QCOMPARE(platform::read_file(k.streaminfdatei).value_or(""), "Es läuft: Nena - 99 Luftballons …");
        const Ausgabe t = gdbus_ruf("/TKK_STREAMINFO", QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                    {QStringLiteral("de.klangkiste.TKK_STREAMINFO"), QStringLiteral("Titel")});
        QCOMPARE(t.text, QStringLiteral("(<'Es läuft: Nena - 99 Luftballons …'>,)"));
        QTRY_COMPARE(titel_, QStringLiteral("Es läuft: Nena - 99 Luftballons …"));
    }

public slots:
    // Receives PropertiesChanged from the bus. Only the stream info interface updates titel_, so
    // QTRY can wait for the broadcast.
    void eigenschaften(const QString &schnittstelle, const QVariantMap &werte, const QStringList &) {
        if (schnittstelle == QLatin1String("de.klangkiste.TKK_STREAMINFO"))
            titel_ = werte.value(QStringLiteral("Titel")).toString();
    }

private:
    QString titel_;
};

QTEST_MAIN(FernsteuerungTest)
#include "fernsteuerung_test.moc"
