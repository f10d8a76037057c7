// Screenshots of the creation window and of the progress window during a build, for looking at the windows as
// a user sees them (run under a virtual X server; the pictures land in the build folder's "screenshots").
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/settings.h"
#include "app/syspfadutil.h"
#include "db/dbdyngrid.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/statusframe.h"
#include "index/index_build.h"
#include "index/index_list.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;
namespace fs = std::filesystem;

class IndexWindowsScreenshots : public QObject {
    Q_OBJECT

private:
    static bool speichern(QWidget *w, const QString &name) {
        QDir().mkpath(QStringLiteral(KK_SCREENSHOT_DIR));
        const QString datei = QStringLiteral(KK_SCREENSHOT_DIR) + QLatin1Char('/') + name;
        return w->grab().save(datei, "PNG");
    }

private slots:
    void creationAndProgressWindows() {
        QTemporaryDir dir;
        const std::string daten = gui::us(dir.path());
        fs::create_directories(daten + "/index");
        const std::string ordner = daten + "/Musik";
        for (const char *album : {"Album A", "Album B", "Album C"}) {
            fs::create_directories(ordner + "/" + album);
            for (int i = 0; i < 120; ++i)
                fs::copy_file(std::string(KK_TEST_DATA) + "/index/remix.mp3",
                              ordner + "/" + album + "/Titel " + std::to_string(i) + ".mp3");
        }
        ui::RecordingDialogs dialogs;
        dialogs.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        app::Konfig konfig;
        gui::QtEventPump pumpe;
        db::TDbDynGrid db("Backupgrid", dialogs);
        db.db_done();
        indexing::Indexbestand bestand(db, konfig, daten, dialogs);
        gui::Tstatusframe statusframe(pumpe);
        indexing::TIndexerstellung erstellung(bestand, statusframe.logik(), pumpe);
        gui::Tindexerstellen erstellen(bestand, erstellung, statusframe, dialogs);

        bool erstellen_gespeichert = false, fortschritt_gespeichert = false;
        connect(&statusframe, &gui::Tstatusframe::aktualisiert, this, [&] {
            if (!fortschritt_gespeichert && statusframe.zahl_verarbeitet->text() == QStringLiteral("300")) {
                fortschritt_gespeichert = true;
                QVERIFY(speichern(&statusframe, QStringLiteral("statusframe.png")));
            }
        });
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto *w = qobject_cast<gui::Tindexerstellen *>(QApplication::activeModalWidget());
            if (!w)
                return;
            timer->stop();
            dialogs.answer_text(ordner);
            QTimer::singleShot(50, [] {
                if (auto *d = qobject_cast<gui::Tindexerstellenverzscaneinst *>(QApplication::activeModalWidget()))
                    d->ok->click();
            });
            w->btnVerzWaehlen->click();
            QTest::qWait(100);
            erstellen_gespeichert = speichern(w, QStringLiteral("indexerstellen.png"));
            w->erstellen->click();
        });
        timer->start();
        QVERIFY(erstellen.anzeigen(false, "Meine Musik"));
        QVERIFY(erstellen_gespeichert);
        QVERIFY(fortschritt_gespeichert);
        for (const char *png : {"indexerstellen.png", "statusframe.png"})
            QVERIFY(QImage(QStringLiteral(KK_SCREENSHOT_DIR "/") + QString::fromLatin1(png)).width() > 100);
    }
};

QTEST_MAIN(IndexWindowsScreenshots)
#include "index_windows_screenshots.moc"
