// Pictures of every page of the settings window, of "Produktinformationen" and of the main window in the dark
// style, for looking at them as a user sees them (run under a virtual X server; the pictures land in the build
// folder's "screenshots").
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "app/settings.h"
#include "app/startup.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/stil.h"
#include "gui/info/infoform.h"
#include "gui/mainwindow/main_window.h"
#include "gui/settings/konfig.h"
#include "screenshot_util.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"

using namespace kk;

// Writes pictures in two ways. One builds the settings window and the info form directly on a
// Session, without the main program. The other starts the whole program on a prepared data folder
// in the dark style.
class KonfigScreenshots : public QObject {
    Q_OBJECT

    static void speichern(QWidget *w, const QString &name) { gui::testing::fensterbild_speichern(w, name, 80); }

private slots:
    // Settings start from konfig_vorgaben for the temporary folder. A fixed userid, a fixed
    // counter and an install day of today's day number minus 30 give the pages the same content on
    // every run.
    void settingsPagesAndInfo() {
        QTemporaryDir dir;
        const std::string daten = gui::us(dir.path());
        std::filesystem::create_directories(daten + "/download");
        ui::RecordingDialogs dialogs;
        gui::QtEventPump pumpe;
        ui::DirectMainThread hauptthread;
        // The Session below and the info form both receive this konfig.
        app::Konfig konfig = app::konfig_vorgaben(daten);
        konfig.Zusatzinfosladen = false;
        konfig.userid = "KQWHBTRSNPAELXMCDGUVJOYFI";
        konfig.UCOUNT = 12;
        konfig.INSTDATUM = app::heute_tagesnummer() - 30;
        konfig.STYLENAME = "Fusion Dunkel";
        session::Session s(konfig, {daten, "/usr/bin", "1.0", "Indexdb"}, dialogs, pumpe, hauptthread);

        gui::Tfrmkonfig k(s);
        k.startwerte = daten + "/startwerte";
        // Fills the controls from the session's settings; it must come before the pages are
        // pictured.
        k.fuellen();
        const QStringList namen = {"start",     "allgemein", "suche",      "design",     "player",
                                   "preplayer", "webindex",  "dateitypen", "streaminfo", "api"};
        // One picture per tab. A tab beyond the ten names gets an empty name part, since
        // QStringList::value returns an empty string when the index is out of range.
        for (int i = 0; i < k.seiten()->count(); ++i) {
            k.seiten()->setCurrentIndex(i);
            // Pages are numbered from 1: index 0 gives "konfig_1_start.png".
            speichern(&k, QStringLiteral("konfig_%1_%2.png").arg(i + 1).arg(namen.value(i)));
        }
        k.hide();

        // The version and date strings are passed as they stand, for display in the picture.
        gui::Tinfoform info(konfig, "1.0", "07.03.2024", gui::produktdaten(), dialogs);
        speichern(&info, QStringLiteral("produktinformationen.png"));
    }

    // The settings file selects the "Fusion Dunkel" style and sets ALBENEXPLORER to false. The
    // style is applied to the whole application before the window is built, and the test checks
    // that it is the dark one.
    void mainWindowDark() {
        QTemporaryDir dir;
        const std::string daten = gui::us(dir.path());
        app::IniFile ini;
        ini.write_string(app::konfig_sektion, "PROGVERS", app::GetAppVersionStr(false));
        ini.write_integer(app::konfig_sektion, "INSTDATUM", 45000);
        ini.write_string(app::konfig_sektion, "STYLENAME", "Fusion Dunkel");
        ini.write_bool(app::konfig_sektion, "ALBENEXPLORER", false);
        QVERIFY(ini.speichern(app::konfigdatei(daten)));
        ui::RecordingDialogs dialogs;
        app::StartupOptions options;
        options.args = {"--data", daten};
        options.einzelinstanz = false;
        std::optional<app::StartupState> state = app::programm_starten(options, dialogs);
        QVERIFY(state);
        // The stored style name from the start state is applied application-wide, so the window
        // built below takes it on.
        gui::stil_anwenden(gui::qs(state->konfig.STYLENAME));
        QCOMPARE(gui::stil_aktiv(), gui::stil_fusion_dunkel);
        {
            gui::Programm p(*state, dialogs);
            gui::TMainform &w = p.mainform();
            // Recolours the window's monochrome glyphs for the dark palette before it is shown.
            gui::glyphen_einfaerben(&w);
            w.resize(900, 560);
            w.show();
            QSignalSpy started(&w, &gui::TMainform::startSequenceFinished);
            QVERIFY(started.wait(5000));
            // The picture is taken only after the start sequence, so it shows the window as it is
            // once started.
            speichern(&w, QStringLiteral("mainwindow_fusion_dunkel.png"));
        }
        gui::stil_anwenden(gui::stil_windows);
    }
};

QTEST_MAIN(KonfigScreenshots)
#include "konfig_screenshots.moc"
