// Pictures of the copy/move window, its status window during a run and the clipboard's choice window, for looking
// at them as a user sees them (run under a virtual X server; the pictures land in the build folder's
// "screenshots").
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/window_registry.h"
#include "gui/output/dateicopy.h"
#include "gui/output/kopierstatus.h"
#include "gui/output/zwischenablagewahl.h"
#include "screenshot_util.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"

using namespace kk;

class OutputScreenshots : public QObject {
    Q_OBJECT

private:
    // Hands each window to fensterbild_speichern with its file name.
    static void speichern(QWidget *w, const QString &name) { gui::testing::fensterbild_speichern(w, name); }

private slots:
    void outputWindows() {
        // Settings and data live in a temporary folder removed at the end, so the pictures start
        // from default settings.
        QTemporaryDir dir;
        const std::string daten = gui::us(dir.path());
        ui::RecordingDialogs dialogs;
        gui::QtEventPump pumpe;
        ui::DirectMainThread hauptthread;
        app::Konfig konfig = app::konfig_vorgaben(daten);
        // Turned off in the settings before the session is built from them.
        konfig.Zusatzinfosladen = false;
        // A session built directly from the default settings, with recording dialogs and the Qt
        // event pump, carries these windows without starting the whole program.
        session::Session s(konfig, {daten, "/opt/kk", "1.0", "Indexdb"}, dialogs, pumpe, hauptthread);
        gui::WindowRegistry fenster;

        gui::TDateicopy kopie(s, fenster);
        // Move is chosen and a target typed in, so the picture shows a filled-in window rather
        // than its defaults.
        kopie.rbVerschieben->click();
        kopie.edt_Verzeichnis->setText(QStringLiteral("/media/musik/Auto-Stick"));
        speichern(&kopie, QStringLiteral("dateicopy.png"));

        gui::Tkopierstatus status;
        // The log is cleared and then filled with lines shaped like a real run, an error line and
        // its reason included.
        status.log().clear(true);
        for (const char *z : {"Dateien Kopieren/Verschieben", " ", " ", "/home/ich/Musik/Band/01 Anfang.mp3",
                              "/home/ich/Musik/Band/02 Größer.flac",
                              "Fehler beim Kopieren der Datei:/home/ich/Musik/Band/03 Schluss.ogg",
                              "  /media/musik/Auto-Stick/03 Schluss.ogg: File exists"})
            status.log().add_log(z);
        // Overall progress 4 of 12, the pause button offered and the current file at 40 of 100, as
        // during a running job.
        status.log().set_progress_max(12);
        status.log().set_progress(4);
        status.pause_anbieten(true);
        status.dateifortschritt(40, 100);
        status.zeigen();
        speichern(&status, QStringLiteral("kopierstatus.png"));

        gui::Tzwischenablagewahl wahl;
        speichern(&wahl, QStringLiteral("zwischenablagewahl.png"));
    }
};

QTEST_MAIN(OutputScreenshots)
#include "output_screenshots.moc"
