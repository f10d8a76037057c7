// The album flow in the running program: the ring of tiles and how keys, a held key, the wheel, swipes, the browse
// picture and clicks move it; the album in the middle turning into its track list and a track played from there;
// covers from real files (embedded before the folder's, a disc folder's parent) and every broken picture giving the
// placeholder; closing while the loader is held.
#include <QImage>
#include <QListWidget>
#include <QPointingDevice>
#include <QSemaphore>
#include <QWheelEvent>
#include <QtTest>

#include "alben_test_util.h"
#include "gui/cover_loader.h"
#include "gui/mainwindow/result_grid_view.h"
#include "tags/advanced_tag.h"

using namespace kk;
using gui::testing::AlbenProgramm;
using gui::testing::Titel;
using fl_Richtung = kk::albums::flow::Richtung;

class AlbflowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AlbenProgramm> a_;
    QPointingDevice *touch_ = nullptr;

    // The explorer lists every album; the flow opens over all of them (shown, not modal, for the test).
    gui::Talbflow *oeffnen() {
        gui::TAlbenExplorer &e = a_->explorer_holen();
        e.anzeigen(true);
        e.alle();
        gui::Talbflow &f = a_->flow();
        if (!f.vorbereiten(0, e.alben().grid().rowcount() - 1))
            return nullptr;
        f.show();
        return &f;
    }
    std::int64_t album(const std::string &name) {
        auto &g = a_->explorer_holen().alben().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (g.getcell(0, r) == name)
                return r;
        return -1;
    }
    // The albums of the cover row from left to right.
    static std::vector<std::int64_t> reihe(const gui::Talbflow &f) {
        auto k = f.cover();
        std::sort(k.begin(), k.end(), [](const auto &a, const auto &b) { return a.links < b.links; });
        std::vector<std::int64_t> v;
        for (const auto &x : k)
            v.push_back(x.album);
        return v;
    }
    static void ruhe(gui::Talbflow *f) { QTRY_VERIFY(!f->bewegt_sich() && f->versatz() == 0.0); }
    static void rad(QWidget *w, QPoint winkel) {
        QWheelEvent e(QPointF(200, 300), w->mapToGlobal(QPointF(200, 300)), QPoint(), winkel, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    void wischen(QWidget *w, QPoint von, QPoint bis) {
        QTest::touchEvent(w, touch_).press(0, von, w);
        QTest::touchEvent(w, touch_).move(0, (von + bis) / 2, w);
        QTest::touchEvent(w, touch_).release(0, bis, w);
    }
    QPoint kachelmitte(gui::Talbflow *f) const {
        const auto &r = f->coverreihe();
        return QPoint(f->flaeche()->width() / 2, r.oben + r.groesse / 2);
    }

private slots:
    void initTestCase() { touch_ = QTest::createTouchDevice(); }
    void init() { a_ = std::make_unique<AlbenProgramm>(); }
    void cleanup() { a_.reset(); }

    void keysWheelSwipesAndTheBrowsePictureMoveTheRing() {
        a_->index({{"Eins", "1/a.mp3", "Eins"}, {"Zwei", "2/a.mp3", "Zwei"}, {"Drei", "3/a.mp3", "Drei"}});
        a_->starten();
        gui::Talbflow *f = oeffnen();
        QVERIFY(f);
        QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f->geometry(), f->screen()->availableGeometry());
        // Albums sorted: Drei 0, Eins 1, Zwei 2. Tile 0 shows the last album, tile 1 the first, …
        const std::vector<std::int64_t> start = reihe(*f);
        QCOMPARE(start.size(), std::size_t(f->coverreihe().anzahl));
        for (std::size_t k = 0; k < start.size(); ++k)
            QCOMPARE(start[k], std::int64_t((k + 2) % 3));
        const std::int64_t mitte = f->mittelalbum();
        auto nach = [mitte](int schritte) { return ((mitte + schritte) % 3 + 3) % 3; };
        QWidget *fl = f->flaeche();

        // Right shows the next album, Left the one before; the row glides there and comes to rest.
        QTest::keyClick(fl, Qt::Key_Right);
        QCOMPARE(f->mittelalbum(), nach(1));
        QVERIFY(f->versatz() != 0.0);
        ruhe(f);
        QTest::keyClick(fl, Qt::Key_Left);
        QCOMPARE(f->mittelalbum(), nach(0));
        ruhe(f);
        QCOMPARE(reihe(*f), start);
        // The keyboard's own repeats add nothing by themselves.
        QKeyEvent wiederholt(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(fl, &wiederholt);
        QCOMPARE(f->schritte(), 2);

        // A held key goes on by itself until it is let go.
        QTest::keyPress(fl, Qt::Key_Right);
        QTest::qWait(450);
        QVERIFY(f->bewegt_sich());
        QTest::keyRelease(fl, Qt::Key_Right);
        const std::int64_t gehalten = f->schritte() - 2;
        QVERIFY2(gehalten >= 3, qPrintable(QString::number(gehalten)));
        ruhe(f);
        QTest::qWait(150);
        QCOMPARE(f->schritte() - 2, gehalten);
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(gehalten)));
        std::int64_t bei = f->schritte() - 2;

        // The wheel: 120 units make one album, halves add up; a sideways touchpad scroll counts the same.
        rad(fl, QPoint(0, -60));
        QCOMPARE(f->schritte() - 2, bei);
        rad(fl, QPoint(0, -60));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(++bei)));
        rad(fl, QPoint(0, 240));
        bei -= 2;
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(bei)));
        rad(fl, QPoint(-120, 10));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(++bei)));
        ruhe(f);

        // Swipes: to the left the next album, to the right the one before, up nothing.
        const QPoint m = kachelmitte(f);
        wischen(fl, m, m - QPoint(200, 10));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(++bei)));
        wischen(fl, m, m + QPoint(200, 10));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(--bei)));
        wischen(fl, m, m - QPoint(0, 200));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(bei)));
        QVERIFY(!f->titelliste()->isVisible());
        ruhe(f);

        // The browse picture: its right half the next album, its left half the one before.
        gui::Blaetterbild *b = f->blaetterbild();
        QCOMPARE(b->size(), QSize(265, 57));
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(200, 28));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(++bei)));
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(40, 28));
        QCOMPARE(f->mittelalbum(), nach(static_cast<int>(--bei)));

        // A swipe down opens the album in the middle; Escape closes the flow and its tiles go.
        wischen(fl, m, m + QPoint(5, 200));
        QVERIFY(f->titelliste()->isVisible());
        QTest::keyClick(f->titelliste(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
        QVERIFY(f->cover().empty());
    }

    void theAlbumInTheMiddleListsItsTracksAndPlaysThem() {
        a_->index({{"Abba - Waterloo", "Abba/Gold/01.mp3", "Gold"},
                   {"Abba - Mamma Mia", "Abba/Gold/02.mp3", "Gold"},
                   {"Abba - SOS", "Abba/Gold/03.mp3", "Gold"},
                   {"Queen - Innuendo", "Queen/Innuendo/01.mp3", "Innuendo"}});
        a_->starten();
        gui::Talbflow *f = oeffnen();
        QVERIFY(f);
        const std::int64_t gold = album("Gold"), innuendo = album("Innuendo");
        if (f->mittelalbum() != gold)
            QTest::keyClick(f->flaeche(), Qt::Key_Right);
        QCOMPARE(f->mittelalbum(), gold);

        // Enter: the tile becomes the list of the album's tracks; the main list shows the album's files.
        QTest::keyClick(f->flaeche(), Qt::Key_Return);
        QListWidget *l = f->titelliste();
        QVERIFY(l->isVisible() && l->isEnabled());
        QStringList titel;
        for (int i = 0; i < l->count(); ++i)
            titel << l->item(i)->text();
        QCOMPARE(titel, (QStringList{"  Abba - Waterloo", "  Abba - Mamma Mia", "  Abba - SOS"}));
        QCOMPARE(a_->treffer().size(), std::size_t(3));
        QCOMPARE(a_->explorer_holen().alben().grid().row(), gold);
        const auto &k = f->cover()[static_cast<std::size_t>(
            kk::albums::flow::mittelkachel(f->cover(), f->coverreihe().groesse, f->flaeche()->width()))];
        QCOMPARE(l->geometry(), QRect(k.links, f->coverreihe().oben, f->coverreihe().groesse, f->coverreihe().groesse));

        // Down and Enter play the second track; Enter again plays it again and opens nothing else.
        QTest::keyClick(l, Qt::Key_Down);
        QTest::keyClick(l, Qt::Key_Return);
        QTest::keyClick(l, Qt::Key_Return);
        QCOMPARE(a_->gespielt.size(), std::size_t(2));
        QCOMPARE(a_->gespielt.back(), std::vector<std::string>{a_->pfad("Abba/Gold/02.mp3")});
        QCOMPARE(a_->w->session().ergebnisliste().grid().highlightrow(), 1);
        QCOMPARE(a_->w->main_ergebnisgrid_vis()->current_row(), 1);
        QVERIFY(l->isVisible());

        // A move closes the list; a click on a cover opens the album then in the middle, a double click plays.
        QTest::keyClick(l, Qt::Key_Right);
        QVERIFY(!l->isVisible());
        QCOMPARE(f->mittelalbum(), innuendo);
        ruhe(f);
        QTest::mouseClick(f->flaeche(), Qt::LeftButton, Qt::NoModifier,
                          kachelmitte(f) - QPoint(f->coverreihe().schritt, 0));
        QVERIFY(l->isVisible());
        QCOMPARE(l->count(), 1);
        const QRect eintrag = l->visualItemRect(l->item(0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, eintrag.center());
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, eintrag.center());
        QCOMPARE(a_->gespielt.back(), std::vector<std::string>{a_->pfad("Queen/Innuendo/01.mp3")});
        f->reject();
    }

    void brokenPicturesDecodeToNothingWithAReason() {
        struct Fall {
            const char *datei;
            bool bild;
            QString grund;
        };
        const Fall faelle[] = {
            {"gruen.jpg", true, {}},
            {"blau.png", true, {}},
            {"abgeschnitten.jpg", false, QStringLiteral("JPEG abgeschnitten")},
            {"kein_bild.jpg", false, QStringLiteral("kein lesbares Bild")},
            {"riesig.png", false, QStringLiteral("Bild zu groß (60000 × 60000)")},
        };
        for (const Fall &f : faelle) {
            const auto bytes = platform::read_file(gui::testing::fixtures + "/" + f.datei);
            QVERIFY(bytes);
            QString grund;
            const QImage b = gui::cover_dekodieren(QByteArray::fromStdString(*bytes), 100, &grund);
            QCOMPARE(!b.isNull(), f.bild);
            QCOMPARE(grund, f.grund);
            if (f.bild)
                QCOMPARE(b.size(), QSize(100, 100));
        }
        // A garbage APIC frame is the album's picture: broken, and the placeholder stays (no dialog, no crash).
        tags::TAdvancedTag tag;
        const gui::CoverErgebnis e = gui::cover_laden(tag, gui::testing::fixtures + "/apic_muell.mp3", "", 64);
        QVERIFY(e.bild.isNull());
        QVERIFY2(e.grund.startsWith(QStringLiteral("eingebettetes Bild: ")), qPrintable(e.grund));
        const gui::CoverErgebnis web = gui::cover_laden(tag, "http://example.invalid/a.mp3", "", 64);
        QVERIFY(web.bild.isNull());
    }

    void coversFromFilesAndThePlaceholderForEveryBrokenOne() {
        std::vector<Titel> titel = {
            {"Rot", "Rot/rot.mp3", "Rot", "rot.mp3"},
            {"Doppel", "Doppel/CD2/01.mp3", "Doppel"},
            {"Abgeschnitten", "Abgeschnitten/01.mp3", "Abgeschnitten"},
            {"Text", "Text/01.mp3", "Text"},
            {"Riesig", "Riesig/01.mp3", "Riesig"},
            {"Muell", "Muell/01.mp3", "Muell", "apic_muell.mp3"},
            {"Web", "http://example.invalid/web/01.mp3", "Web"},
        };
        for (int i = 1; i <= 12; ++i)
            titel.push_back({"Leer " + std::to_string(i), "Leer/" + std::to_string(i) + ".mp3", "Leer"});
        a_->index(titel);
        // The embedded red picture wins over the blue folder picture; a disc folder takes its parent's cover.
        a_->kopieren("blau.png", "Rot/folder.png");
        a_->kopieren("gruen.jpg", "Doppel/cover.jpg");
        a_->kopieren("abgeschnitten.jpg", "Abgeschnitten/cover.jpg");
        a_->kopieren("kein_bild.jpg", "Text/cover.jpg");
        a_->kopieren("riesig.png", "Riesig/cover.png");
        a_->starten();
        gui::Talbflow *f = oeffnen();
        QVERIFY(f);
        QTRY_COMPARE(f->lader().ausstehend(), 0);
        const int px = f->kachelpixel();
        QCOMPARE(px, f->coverreihe().groesse);
        auto farbe = [&](const std::string &datei) {
            QPixmap pm;
            if (!f->lader().nachsehen(gui::qs(a_->pfad(datei)), px, pm) || pm.size() != QSize(px, px))
                return QColor();
            return pm.toImage().pixelColor(px / 2, px / 2);
        };
        QTRY_VERIFY(f->hat_cover(album("Rot")) && f->hat_cover(album("Doppel")));
        const QColor rot = farbe("Rot/rot.mp3"), gruen = farbe("Doppel/CD2/01.mp3");
        QVERIFY2(rot.red() > 200 && rot.blue() < 60 && rot.green() < 60, qPrintable(rot.name()));
        QVERIFY2(gruen.green() > 120 && gruen.red() < 60 && gruen.blue() < 60, qPrintable(gruen.name()));
        for (const char *n : {"Abgeschnitten", "Text", "Riesig", "Muell", "Web", "Leer"})
            QVERIFY2(!f->hat_cover(album(n)), n);
        QCOMPARE(f->hinweis(album("Leer")), std::string("Leer\n\r12 Titel"));
        QVERIFY(a_->dialogs.entries().empty());

        // The placeholder in the middle carries the album's name in dark teal.
        while (f->mittelalbum() != album("Leer"))
            f->schritt(fl_Richtung::rueckwaerts);
        ruhe(f);
        const QImage bild = f->flaeche()->grab().toImage();
        const auto &r = f->coverreihe();
        const int x0 = f->flaeche()->width() / 2 - r.groesse / 2;
        int teal = 0;
        for (int y = r.oben + 20; y < r.oben + 45; ++y)
            for (int x = x0 + 10; x < x0 + 80; ++x) {
                const QColor c = bild.pixelColor(x, y);
                teal += c.red() < 40 && std::abs(c.green() - 68) < 30 && std::abs(c.blue() - 68) < 30;
            }
        QVERIFY2(teal > 20, qPrintable(QString::number(teal)));
        std::int64_t unter = -1;
        QVERIFY(f->kachel_bei(kachelmitte(f), &unter) >= 0);
        QCOMPARE(unter, album("Leer"));
        f->reject();
    }

    void closingWhileTheLoaderIsHeldDropsItsResults() {
        a_->index({{"Rot", "Rot/rot.mp3", "Rot", "rot.mp3"}, {"Gruen", "Gruen/01.mp3", "Gruen"}});
        a_->kopieren("gruen.jpg", "Gruen/cover.jpg");
        a_->starten();
        QSemaphore drin, weiter;
        a_->flow().lader().sperre = [&] {
            drin.release();
            weiter.acquire();
        };
        gui::Talbflow *f = oeffnen();
        QVERIFY(f);
        QVERIFY(QTest::qWaitFor([&] { return drin.available() >= 1; }, 5000));
        f->reject();
        weiter.release(100);
        QTRY_COMPARE(f->lader().ausstehend(), 0);
        QTest::qWait(50);
        QPixmap pm;
        QVERIFY(!f->lader().nachsehen(gui::qs(a_->pfad("Rot/rot.mp3")), f->kachelpixel(), pm));
        QVERIFY(!f->lader().nachsehen(gui::qs(a_->pfad("Gruen/01.mp3")), f->kachelpixel(), pm));
        // Opened again, the covers come.
        f->lader().sperre = nullptr;
        QVERIFY(f->vorbereiten(0, 1));
        f->show();
        QTRY_VERIFY(f->hat_cover(album("Rot")) && f->hat_cover(album("Gruen")));
        f->reject();
    }
};

QTEST_MAIN(AlbflowTest)
#include "albflow_test.moc"
