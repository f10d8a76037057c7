// Pictures of the playlist's import and export windows and of the marking window, for looking at them as a user
// sees them (run under a virtual X server; the pictures land in the build folder's "screenshots").
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/playlists/markierungsimport.h"
#include "gui/playlists/playlistexport.h"
#include "gui/playlists/playlistimport.h"
#include "screenshot_util.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"

using namespace kk;

class PlaylistDialogsScreenshots : public QObject {
    Q_OBJECT

private:
    // Delegates to the shared helper, which stores a picture of the window under the given name.
    static void speichern(QWidget *w, const QString &name) { gui::testing::fensterbild_speichern(w, name); }

private slots:
    void playlistWindows() {
        QTemporaryDir dir;
        const std::string daten = gui::us(dir.path());
        // The UserPlaylists folder exists before the session is built on the temporary data
        // folder.
        std::filesystem::create_directories(daten + "/UserPlaylists");
        ui::RecordingDialogs dialogs;
        // Any question not answered in advance fails the run instead of waiting for a user.
        dialogs.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        gui::QtEventPump pumpe;
        ui::DirectMainThread hauptthread;
        app::Konfig konfig = app::konfig_vorgaben(daten);
        konfig.Zusatzinfosladen = false;
        session::Session s(konfig, {daten, "/opt/kk", "1.0", "Indexdb"}, dialogs, pumpe, hauptthread);

        gui::Tuserplaylistenexport exp(s);
        exp.setDateiname(daten + "/UserPlaylists/Squeezebox.m3u");
        // The Squeezebox preset is applied before the picture is taken; its information message
        // goes only to the recording dialogs.
        exp.squeezebox();
        speichern(&exp, QStringLiteral("playlistexport.png"));

        gui::Tuserplaylistenimport imp(s);
        imp.setDateiname(daten + "/Listen/Party.grp");
        speichern(&imp, QStringLiteral("playlistimport_ansi.png"));
        // The second tab of the import window, pictured separately as the UTF-8 import.
        imp.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
        speichern(&imp, QStringLiteral("playlistimport_utf8.png"));

        gui::Tmarkierungsimport mark(s);
        // The Yes is queued before the list file is set, since the marking window may ask a
        // question then; without it on_unexpected would fail the run.
        dialogs.answer(ui::Answer::Yes);
        mark.setDateiname(daten + "/Listen/Party.lst");
        speichern(&mark, QStringLiteral("markierungsimport.png"));
    }
};

QTEST_MAIN(PlaylistDialogsScreenshots)
#include "playlist_dialogs_screenshots.moc"
