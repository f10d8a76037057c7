// Hits on the X clipboard as another program reads them: xclip in its own process asks for the targets and the bytes
// of each while this process serves them (its event loop keeps turning), and gio resolves every link to the file.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/qt_dialogs.h"
#include "gui/app/zwischenablage.h"
#include "platform/files.h"

using namespace kk;

namespace {

struct Ausgabe {
    int rc = -1;
    QByteArray bytes;
};

// Runs a program to its end while the event loop turns, so this process can answer it.
Ausgabe lauf(const QString &programm, const QStringList &argumente) {
    QProcess p;
    p.start(programm, argumente);
    Ausgabe a;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000)) {
        p.kill();
        p.waitForFinished();
        return a;
    }
    a.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    a.bytes = p.readAllStandardOutput();
    return a;
}

Ausgabe xclip(const QString &ziel) {
    return lauf(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), ziel});
}

} // namespace

class OutputXclipTest : public QObject {
    Q_OBJECT

private slots:
    void anotherProcessReadsEveryFormat() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("braucht einen X-Server (xvfb-run)");
        for (const char *werkzeug : {"xclip", "gio"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(werkzeug)).isEmpty())
                QSKIP("xclip oder gio fehlt");
        QTemporaryDir dir;
        const std::string ordner = gui::us(dir.path());
        const std::vector<std::string> dateien = {ordner + "/Mit Blank.mp3", ordner + "/Größe #1.flac",
                                                  ordner + "/Nicht UTF-8 \xE4.ogg"};
        for (const auto &d : dateien)
            QVERIFY(platform::write_file(d, "x"));
        gui::dateien_in_zwischenablage(dateien);

        const Ausgabe ziele = xclip(QStringLiteral("TARGETS"));
        QCOMPARE(ziele.rc, 0);
        for (const char *z :
             {"text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection", "text/plain"})
            QVERIFY2(ziele.bytes.contains(z), ziele.bytes.constData());

        const Ausgabe gnome = xclip(QStringLiteral("x-special/gnome-copied-files"));
        QCOMPARE(gnome.rc, 0);
        const QList<QByteArray> zeilen = gnome.bytes.split('\n');
        QCOMPARE(zeilen.size(), 4); // "copy" and one link per file, no empty line at the end
        QCOMPARE(zeilen[0], QByteArray("copy"));
        QCOMPARE(xclip(QStringLiteral("application/x-kde-cutselection")).bytes, QByteArray("0"));

        const Ausgabe uris = xclip(QStringLiteral("text/uri-list"));
        QCOMPARE(uris.rc, 0);
        QList<QByteArray> links;
        for (const QByteArray &z : uris.bytes.split('\n'))
            if (!z.trimmed().isEmpty())
                links.push_back(z.trimmed());
        QCOMPARE(links.size(), 3);
        QCOMPARE(links, zeilen.mid(1));
        // gio (GLib, as Nautilus) resolves every link to the very file, the one whose name is not UTF-8 too.
        for (int i = 0; i < 3; ++i) {
            const Ausgabe info =
                lauf(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                             QStringLiteral("standard::size"), QString::fromLatin1(links[i])});
            QVERIFY2(info.rc == 0, links[i].constData());
            QVERIFY2(info.bytes.contains("standard::size: 1"), info.bytes.constData());
        }
        QVERIFY(links[2].endsWith("%E4.ogg"));
    }
};

QTEST_MAIN(OutputXclipTest)
#include "output_xclip_test.moc"
