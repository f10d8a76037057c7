// Window placement on two virtual monitors: the offscreen platform is given a configuration with a plain monitor
// and a second one at 1.5 times the density to its right.
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ini_file.h"
#include "gui/app/formhook.h"
#include "gui/app/qt_dialogs.h"
#include "platform/files.h"

using namespace kk;

namespace {

class Hookfenster : public QWidget, public gui::TFormHook {
public:
    Hookfenster() : TFormHook(this) { setObjectName(QStringLiteral("Testform")); }
};

app::IniFile ini_aus(const std::string &text) {
    return app::IniFile::parse(text);
}

} // namespace

class FormhookTest : public QObject {
    Q_OBJECT

    QRect bereich(int monitor) const { return QGuiApplication::screens().at(monitor)->availableGeometry(); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen(), QGuiApplication::screens().at(0));
        QCOMPARE(gui::monitor_ppi(QGuiApplication::screens().at(0)), 96);
        QCOMPARE(gui::monitor_ppi(QGuiApplication::screens().at(1)), 144);
    }
    void cleanup() { gui::TFormHook::SetFormScaleable(false); }

    void keepInsideRule_data() {
        QTest::addColumn<QRect>("fenster");
        QTest::addColumn<QRect>("bereich");
        QTest::addColumn<QRect>("ergebnis");
        const QRect b(0, 0, 1920, 1040);
        QTest::newRow("inside stays") << QRect(100, 100, 580, 400) << b << QRect(100, 100, 580, 400);
        QTest::newRow("-500,-500 to top-left") << QRect(-500, -500, 580, 400) << b << QRect(0, 0, 580, 400);
        QTest::newRow("beyond right and bottom") << QRect(1800, 900, 580, 400) << b << QRect(1340, 640, 580, 400);
        QTest::newRow("larger than the area") << QRect(10, 10, 2000, 1100) << b << QRect(-80, -60, 2000, 1100);
        const QRect zweiter(1920, 24, 1280, 1000);
        QTest::newRow("second monitor, left of it") << QRect(100, 0, 580, 400) << zweiter << QRect(1920, 24, 580, 400);
        QTest::newRow("second monitor, right edge")
            << QRect(3000, 500, 580, 400) << zweiter << QRect(2620, 500, 580, 400);
    }
    void keepInsideRule() {
        QFETCH(QRect, fenster);
        QFETCH(QRect, bereich);
        QFETCH(QRect, ergebnis);
        QCOMPARE(gui::im_arbeitsbereich(fenster, bereich), ergebnis);
    }

    void defaultsFollowTheMonitorsDensity() {
        QCOMPARE(gui::auf_dichte(580, 144, 96), 870);
        QCOMPARE(gui::auf_dichte(400, 144, 96), 600);
        QCOMPARE(gui::auf_dichte(870, 96, 144), 580);
        QCOMPARE(gui::auf_dichte(400, 96, 96), 400);
        QCOMPARE(gui::auf_dichte(401, 120, 96), 501); // 501.25
    }

    // Each case: the section's lines, what the window is, and where and how big it ends.
    void restore_data() {
        QTest::addColumn<QString>("sektion");
        QTest::addColumn<bool>("skaliert");
        QTest::addColumn<bool>("nur_vorgabe");
        QTest::addColumn<QRect>("ergebnis"); // position (frame) and size; a null rect: maximised
        QTest::addColumn<int>("monitor");    // where the window must end
        QTest::newRow("no section: defaults at 100,100") << "" << false << false << QRect(100, 100, 580, 400) << 0;
        QTest::newRow("unscaled keys") << "TOP=20\nLEFT=30\nHEIGHT=300\nWIDTH=500\nHEIGHT_SCALED=9\nWIDTH_SCALED=9\n"
                                       << false << false << QRect(30, 20, 500, 300) << 0;
        QTest::newRow("only the defaults asked for") << "TOP=20\nLEFT=30\nHEIGHT=300\nWIDTH=500\n"
                                                     << false << true << QRect(30, 20, 580, 400) << 0;
        QTest::newRow("-500,-500 goes to the work area's corner") << "TOP=-500\nLEFT=-500\n"
                                                                  << false << false << QRect(0, 0, 580, 400) << 0;
        QTest::newRow("missing monitor: primary, moved inside")
            << "MONITOR=7\nTOP=5000\nLEFT=5000\n"
            << false << false << QRect(1024 - 580, 768 - 400, 580, 400) << 0;
        QTest::newRow("damaged sizes give the defaults") << "HEIGHT=0\nWIDTH=-40\n"
                                                         << false << false << QRect(100, 100, 580, 400) << 0;
        QTest::newRow("maximised, nothing else read") << "WINDOWSTATE=2\nTOP=-500\nLEFT=-500\nHEIGHT=10\nWIDTH=10\n"
                                                      << false << false << QRect() << 0;
        QTest::newRow("maximised on the second monitor") << "WINDOWSTATE=2\nMONITOR=1\n"
                                                         << true << false << QRect() << 1;
        // The second monitor has 144 pixels per inch: scaled sizes are its device pixels.
        QTest::newRow("scaled, defaults on the dense monitor") << "MONITOR=1\nTOP=100\nLEFT=1100\n"
                                                               << true << false << QRect(1100, 100, 580, 400) << 1;
        QTest::newRow("scaled keys in device pixels")
            << "MONITOR=1\nTOP=50\nLEFT=1100\nHEIGHT_SCALED=450\nWIDTH_SCALED=900\nHEIGHT=1\nWIDTH=1\n"
            << true << false << QRect(1100, 50, 600, 300) << 1;
        QTest::newRow("scaled keys on the plain monitor") << "HEIGHT_SCALED=450\nWIDTH_SCALED=900\n"
                                                          << true << false << QRect(100, 100, 900, 450) << 0;
        // Numbers no window can have: fitted to the work area, with no arithmetic overflowing on the way.
        QTest::newRow("the largest numbers fill the work area")
            << "TOP=2147483647\nLEFT=2147483647\nHEIGHT=2147483647\nWIDTH=2147483647\n"
            << false << false << bereich(0) << 0;
        QTest::newRow("the largest scaled numbers on the dense monitor")
            << "MONITOR=1\nTOP=-2147483648\nLEFT=-2147483648\nHEIGHT_SCALED=2147483647\nWIDTH_SCALED=2147483647\n"
            << true << false << bereich(1) << 1;
    }
    void restore() {
        QFETCH(QString, sektion);
        QFETCH(bool, skaliert);
        QFETCH(bool, nur_vorgabe);
        QFETCH(QRect, ergebnis);
        QFETCH(int, monitor);
        gui::TFormHook::SetFormScaleable(skaliert);
        Hookfenster w;
        QCOMPARE(w.scaled(), skaliert);
        const app::IniFile ini = ini_aus("[KONFIG]\nMONITOR=1\n" +
                                         (sektion.isEmpty() ? std::string() : "[FORM_Testform]\n" + gui::us(sektion)));
        gui::fenster_laden(ini, w, 580, nur_vorgabe, 400);
        if (ergebnis.isNull()) {
            w.show();
            QVERIFY(w.isMaximized());
            QTRY_COMPARE(w.frameGeometry(), bereich(monitor));
            return;
        }
        QVERIFY(!w.isMaximized());
        QCOMPARE(QRect(w.pos(), w.size()), ergebnis);
        QVERIFY(bereich(monitor).contains(QRect(w.pos(), w.size())));
    }

    void saveWritesTheKeysAndKeepsTheRest() {
        QTemporaryDir dir;
        const std::string datei = gui::us(dir.path()) + "/Klangkiste.INI";
        QVERIFY(
            platform::write_file(datei, "[KONFIG]\r\nAKTUELL=Meine Musik\r\n[FORM_Testform]\r\nHEIGHT_SCALED=5\r\n"));
        Hookfenster w;
        w.resize(600, 410);
        w.move(120, 130);
        std::string fehler;
        QVERIFY2(gui::fenster_speichern(datei, w, &fehler), fehler.c_str());
        auto ini = app::IniFile::laden(datei);
        QVERIFY(ini);
        QCOMPARE(ini->read_string("KONFIG", "AKTUELL", ""), std::string("Meine Musik"));
        const std::vector<std::pair<const char *, int>> erwartet = {
            {"WINDOWSTATE", 0}, {"MONITOR", 0}, {"TOP", 130},  {"LEFT", 120},       {"HEIGHT", 410},
            {"WIDTH", 600},     {"DPI", 96},    {"SCALED", 0}, {"HEIGHT_SCALED", 5}};
        for (const auto &[key, wert] : erwartet)
            QVERIFY2(ini->read_integer("FORM_Testform", key, -99) == wert, key);
        QVERIFY(!ini->lesen("FORM_Testform", "WIDTH_SCALED"));

        // A scaled window on the dense monitor: device pixels, and that monitor's number and density.
        gui::TFormHook::SetFormScaleable(true);
        QVERIFY(w.scaled());
        w.move(1100, 40);
        QVERIFY(gui::fenster_speichern(datei, w));
        ini = app::IniFile::laden(datei);
        const std::vector<std::pair<const char *, int>> skaliert = {
            {"MONITOR", 1},        {"TOP", 40},  {"LEFT", 1100}, {"HEIGHT_SCALED", 615},
            {"WIDTH_SCALED", 900}, {"DPI", 144}, {"SCALED", 1},  {"HEIGHT", 410}};
        for (const auto &[key, wert] : skaliert)
            QVERIFY2(ini->read_integer("FORM_Testform", key, -99) == wert, key);

        // What was saved comes back.
        Hookfenster zurueck;
        gui::fenster_laden(datei, zurueck, 580, false, 400);
        QCOMPARE(QRect(zurueck.pos(), zurueck.size()), QRect(1100, 40, 600, 410));
    }

    void maximisedIsSavedAndRestored() {
        QTemporaryDir dir;
        const std::string datei = gui::us(dir.path()) + "/Klangkiste.INI";
        Hookfenster w;
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        QVERIFY(gui::fenster_speichern(datei, w));
        Hookfenster zurueck;
        gui::fenster_laden(datei, zurueck, 580, false, 400);
        zurueck.show();
        QVERIFY(zurueck.isMaximized());
    }

    void missingOrUnreadableFileGivesDefaults() {
        QTemporaryDir dir;
        Hookfenster w;
        gui::fenster_laden(gui::us(dir.path()) + "/fehlt.INI", w, 580, false, 400);
        QCOMPARE(QRect(w.pos(), w.size()), QRect(100, 100, 580, 400));
        // A folder in place of the file: nothing can be read or written, nothing breaks.
        std::string fehler;
        QVERIFY(!gui::fenster_speichern(gui::us(dir.path()), w, &fehler));
        QVERIFY(!fehler.empty());
    }

    void scalingSwitchReachesEveryWindow() {
        Hookfenster vorher;
        QVERIFY(!vorher.scaled());
        QWidget fremd;
        QVERIFY(!gui::fenster_skaliert(fremd));
        gui::TFormHook::SetFormScaleable(true);
        QVERIFY(gui::TFormHook::GetFormScaleable());
        QVERIFY(vorher.scaled());
        QVERIFY(gui::fenster_skaliert(vorher));
        QVERIFY(gui::fenster_skaliert(fremd)); // a window without the hook follows the switch
        Hookfenster nachher;
        QVERIFY(nachher.scaled());
        gui::TFormHook::SetFormScaleable(false);
        QVERIFY(!vorher.scaled() && !nachher.scaled());
        QCOMPARE(gui::fenster_sektion(nachher), std::string("FORM_Testform"));
    }
};

int main(int argc, char **argv) {
    // Two monitors side by side; the right one at 1.5 times the density.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("monitore.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [
        {"name": "links", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96,
         "dpr": 1},
        {"name": "rechts", "x": 1024, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96,
         "logicalBaseDpi": 96, "dpr": 1.5}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    FormhookTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "formhook_test.moc"
