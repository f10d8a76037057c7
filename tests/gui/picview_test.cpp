// The picture viewer on pictures the test writes itself, broken ones included.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/qt_dialogs.h"
#include "gui/viewers/picview.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using ui::MessageKind;

class PicviewTest : public QObject {
    Q_OBJECT

    std::string bild(const char *name, int breite, int hoehe, const char *format) {
        // The picture is one flat colour, so only its size and format matter to the viewer; the
        // format argument, not the name's extension, picks the encoder, which is how falsch.jpg
        // and bild.gif below come to hold PNG bytes.
        const QString pfad = dir_.filePath(QString::fromLatin1(name));
        QImage img(breite, hoehe, QImage::Format_RGB32);
        img.fill(QColor(200, 40, 40));
        // qFatal stops the whole test program, since every check after this would rest on a file
        // that is not there.
        if (!img.save(pfad, format))
            qFatal("cannot write %s", name);
        return gui::us(pfad);
    }
    // Writes the given bytes as they are, unlike bild, so a file can be cut short, empty or plain
    // text under a picture's extension.
    std::string datei(const char *name, std::string_view inhalt) {
        const std::string pfad = gui::us(dir_.filePath(QString::fromLatin1(name)));
        if (!platform::write_file(pfad, inhalt))
            qFatal("cannot write %s", name);
        return pfad;
    }
    // Runs the viewer modally and closes it as soon as it is open; returns its caption, empty when it never opened.
    QString modal_anzeigen(gui::Tpicview &v, const std::string &datei) {
        QString titel;
        // The zero-delay timer fires only once the event loop turns, which first happens inside
        // the modal anzeigen below; closing the modal widget ends that loop and lets anzeigen
        // return, and if no modal widget is open at that moment titel stays empty.
        QTimer::singleShot(0, &v, [&titel] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                titel = m->windowTitle();
                m->close();
            }
        });
        v.anzeigen(datei);
        return titel;
    }

    // One temporary folder for the whole test object, so the file names used across the tests must
    // differ; it is removed with the object.
    QTemporaryDir dir_;
    // Takes every message the viewer would show instead of opening a dialog; init empties it
    // before each test.
    ui::RecordingDialogs dialogs_;

private slots:
    void init() {
        dialogs_.clear();
        // A question no test has answered in advance fails the running test instead of waiting for
        // a user.
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
    }

    void shownSize_data() {
        QTest::addColumn<QSize>("bild");
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("gezeigt");
        const QSize box(1536, 864); // 80 % of 1920 × 1080
        // Height is the limit here: 864 / 2000 = 0.432, and 3000 × 0.432 = 1296.
        QTest::newRow("large shrinks to the box") << QSize(3000, 2000) << true << box << QSize(1296, 864);
        // Doubled, 200×150 becomes 400×300, which still fits the box, so the zoom applies.
        QTest::newRow("small doubles") << QSize(200, 150) << true << box << QSize(400, 300);
        QTest::newRow("small without zoom") << QSize(200, 150) << false << box << QSize(200, 150);
        QTest::newRow("medium keeps its size") << QSize(800, 500) << true << box << QSize(800, 500);
        // Doubled it would be 1536×864, exactly the box, and the expected size shows the doubling
        // is then left out.
        QTest::newRow("twice exactly the box: no zoom") << QSize(768, 432) << true << box << QSize(768, 432);
        // Only the width is too large: 1536 / 3072 = 0.5 halves the height too, 100 to 50.
        QTest::newRow("too wide only") << QSize(3072, 100) << true << box << QSize(1536, 50);
        // Factor 0.5 gives a height of 2.5, and the expected 2 shows halves round to the even
        // neighbour.
        QTest::newRow("half rounds to even, down") << QSize(10, 5) << true << QSize(5, 100) << QSize(5, 2);
        // Height 3.5 rounds to the even 4, the opposite direction from the row above.
        QTest::newRow("half rounds to even, up") << QSize(10, 7) << true << QSize(5, 100) << QSize(5, 4);
        // A picture without pixels gives a default QSize, which is invalid, not 0×0.
        QTest::newRow("no picture") << QSize(0, 0) << true << box << QSize();
    }
    void shownSize() {
        QFETCH(QSize, bild);
        QFETCH(bool, zoom);
        QFETCH(QSize, box);
        QFETCH(QSize, gezeigt);
        QCOMPARE(gui::anzeigegroesse(bild, zoom, box.width(), box.height()), gezeigt);
    }

    void supportedFormatsByExtension() {
        // Case does not matter, and a blank after the name and a dot in a folder name are still
        // accepted.
        for (const char *ok : {"a.png", "A.PNG", "b.jpg", "c.Jpeg", "d.bmp", "/x.y/e.png "})
            QVERIFY2(gui::bildformat_unterstuetzt(ok), ok);
        // Only the last extension of the file name counts: d.png.txt is refused, and a .png folder
        // does not make c a picture.
        for (const char *nein : {"a.gif", "b.tif", "c", "/x.png/c", "d.png.txt"})
            QVERIFY2(!gui::bildformat_unterstuetzt(nein), nein);
    }

    void realPicturesAreLoadedAndSized() {
        // The label receives the scaled pixmap and is resized to the size fit2image returns.
        gui::Tpicview v(dialogs_);
        QLabel ziel;
        // PNG and JPEG: remembered at their own size, shown doubled; BMP shrinks in a small box.
        QCOMPARE(v.fit2image(bild("klein.png", 200, 150, "PNG"), ziel, true, 1536, 864), QSize(400, 300));
        QCOMPARE(ziel.size(), QSize(400, 300));
        // letzte_bildgroesse is static and holds the size of the last picture read as stored, not
        // as shown.
        QCOMPARE(gui::Tpicview::letzte_bildgroesse(), QSize(200, 150));
        QCOMPARE(v.fit2image(bild("foto.jpg", 64, 48, "JPEG"), ziel, false, 1536, 864), QSize(64, 48));
        QVERIFY(!ziel.pixmap().isNull());
        // Zoom is asked for, but 600×300 is wider than the 300 box, so it shrinks by 0.5 to
        // 300×150.
        QCOMPARE(v.fit2image(bild("gross.bmp", 600, 300, "BMP"), ziel, true, 300, 300), QSize(300, 150));
        QCOMPARE(gui::Tpicview::letzte_bildgroesse(), QSize(600, 300));
        // A PNG named .jpg: the content decides the decoder.
        QCOMPARE(v.fit2image(bild("falsch.jpg", 30, 20, "PNG"), ziel, false, 100, 100), QSize(30, 20));
        // None of the loads above may have produced a message.
        QVERIFY(dialogs_.entries().empty());
    }

    void brokenAndForeignPicturesGiveAMessage() {
        gui::Tpicview v(dialogs_);
        QLabel ziel;
        // A valid PNG is read back so its first 40 bytes can make a cut-off one; if reading fails,
        // value_or gives an empty string and the size check stops the test.
        std::string png = platform::read_file(bild("ganz.png", 50, 50, "PNG")).value_or("");
        QVERIFY(png.size() > 40);
        const std::string faelle[] = {
            datei("kaputt.png", "\x89PNG\r\n\x1a\nnur der Anfang"),
            datei("abgeschnitten.png", png.substr(0, 40)),
            datei("leer.jpg", ""),
            datei("text.bmp", "kein Bild"),
            gui::us(dir_.filePath(QStringLiteral("fehlt.png"))),
        };
        // Cases: a file that breaks off after its start, a truncated PNG, an empty file, text
        // named .bmp, and a file that does not exist.
        for (const std::string &f : faelle) {
            // Cleared for each case, so each case on its own must yield exactly one warning.
            dialogs_.clear();
            QCOMPARE(v.fit2image(f, ziel, true, 800, 600), QSize(0, 0));
            QVERIFY(ziel.pixmap().isNull());
            // The decoder's reason and the file it is about.
            const auto e = dialogs_.entries();
            QVERIFY2(e.size() == 1 && e[0].kind == MessageKind::Warning, f.c_str());
            // The message is the reason, then "\n\r", then the path; trenner > 0 demands a
            // non-empty reason in front.
            const std::size_t trenner = e[0].text.find("\n\r");
            QVERIFY2(trenner > 0 && trenner != std::string::npos && e[0].text.substr(trenner + 2) == f, f.c_str());
        }
        dialogs_.clear();
        // The content is a valid PNG, yet the .gif extension alone refuses it with the fixed
        // warning and no decoder reason.
        QCOMPARE(v.fit2image(bild("bild.gif", 10, 10, "PNG"), ziel, true, 800, 600), QSize(0, 0));
        QCOMPARE(dialogs_.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                         {MessageKind::Warning, "Bild liegt in nicht unterstütztem Format vor!"}}));
        // No extension: nothing is loaded and nothing said.
        dialogs_.clear();
        // A name without extension is not even reported as unsupported.
        QCOMPARE(v.fit2image(datei("ohneendung", "x"), ziel, true, 800, 600), QSize(0, 0));
        QVERIFY(dialogs_.entries().empty());
    }

    void windowFitsThePictureAndSitsAtTheTop() {
        // Expectations are derived from the primary screen's geometry, so they hold for any screen
        // size the test runs on.
        const QRect schirm = QGuiApplication::primaryScreen()->geometry();
        gui::Tpicview v(dialogs_);
        const std::string f = bild("mittel.png", 100, 60, "PNG");
        // vorbereiten lays the window out for the file without showing it, so size, title and
        // position can be read directly.
        v.vorbereiten(f);
        // 100×60 doubled gives the 200*120 in the caption, and window and label take that size.
        QCOMPARE(v.windowTitle(), gui::qs(f) + QStringLiteral(" - dagestellt: 200*120"));
        QCOMPARE(v.size(), QSize(200, 120));
        QCOMPARE(v.bild()->size(), QSize(200, 120));
        // Centred across the screen, left + width / 2 − 100 for a 200 wide window, and 8 pixels
        // below the screen's top.
        QCOMPARE(v.pos(), QPoint(schirm.left() + schirm.width() / 2 - 100, schirm.top() + 8));

        // Larger than 80 % of the screen: shrunk to fit.
        const std::string gross = bild("gross.png", schirm.width() * 2, schirm.height(), "PNG");
        v.vorbereiten(gross);
        // The expected size is computed by the same function with a box of 80 % of the screen,
        // rounded as qRound does.
        const QSize erwartet = gui::anzeigegroesse(QSize(schirm.width() * 2, schirm.height()), true,
                                                   qRound(schirm.width() * 0.8), qRound(schirm.height() * 0.8));
        QCOMPARE(v.size(), erwartet);
        QVERIFY(v.width() <= schirm.width() * 0.8);
    }

    void modalShowing() {
        gui::Tpicview v(dialogs_);
        const std::string f = bild("modal.png", 40, 30, "PNG");
        // 40×30 doubled gives the 80*60 in the caption of the window that opened.
        QCOMPARE(modal_anzeigen(v, f), gui::qs(f) + QStringLiteral(" - dagestellt: 80*60"));
        // An unsupported picture: the warning, then the window still opens, without picture.
        const std::string gif = datei("cover.gif", "GIF89a");
        // The unsupported picture still gets a window, with 0*0 in its caption.
        QCOMPARE(modal_anzeigen(v, gif), gui::qs(gif) + QStringLiteral(" - dagestellt: 0*0"));
        QVERIFY(v.bild()->pixmap().isNull());
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Bild liegt in nicht unterstütztem Format vor!"});
        // An empty name does nothing at all.
        dialogs_.clear();
        // A fresh viewer, so the check of isVisible does not depend on the windows shown above.
        gui::Tpicview leer(dialogs_);
        leer.anzeigen("");
        // An empty name opens no window and shows no message.
        QVERIFY(!leer.isVisible());
        QVERIFY(dialogs_.entries().empty());
    }
};

QTEST_MAIN(PicviewTest)
#include "picview_test.moc"
