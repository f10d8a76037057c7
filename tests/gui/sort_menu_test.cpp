// The sort menu as a user meets it: clicks go to the window at the place where a control is drawn, so what lies
// on top there receives them, and the pointer resting on the menu is what keeps it open.
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/mainwindow/sort_menu.h"

using namespace kk;

class SortMenuTest : public QObject {
    Q_OBJECT

    // A window like the main window: a result list under the menu that closes it when clicked.
    struct Fenster {
        QWidget w;
        QListWidget *grid = new QListWidget(&w);
        gui::SortMenu *menu = new gui::SortMenu(&w);
        QList<bool> richtungen;
        Fenster() {
            w.resize(600, 500);
            grid->setGeometry(0, 0, 600, 500);
            QObject::connect(grid, &QListWidget::itemPressed, menu, &gui::SortMenu::schliessen);
            for (int i = 0; i < 40; ++i)
                grid->addItem(QStringLiteral("Titel %1").arg(i));
            QObject::connect(menu, &gui::SortMenu::richtungGeaendert, menu, [this](bool auf) { richtungen << auf; });
        }
        QPoint mitte(QWidget *ziel) const { return ziel->mapTo(&w, ziel->rect().center()); }
        void klicken(QWidget *ziel) { QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, mitte(ziel)); }
    };

private slots:
    void directionIsChosenWithTheMouseAndTheMenuStaysOpen() {
        Fenster f;
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.menu->set_schliesszeit(200);
        f.menu->oeffnen(30, true);
        QTRY_COMPARE(f.menu->height(), f.menu->volle_hoehe());
        QVERIFY(f.menu->sort_auf()->isChecked());

        // The pointer goes to "abst." and rests there longer than the menu's time: it stays open.
        QTest::mouseMove(f.w.windowHandle(), f.mitte(f.menu->sort_ab()));
        QTest::qWait(500);
        QVERIFY(f.menu->offen());
        f.klicken(f.menu->sort_ab());
        QVERIFY(f.menu->sort_ab()->isChecked());
        QCOMPARE(f.richtungen, (QList<bool>{false}));
        QTest::qWait(500);
        QVERIFY(f.menu->offen());
        QVERIFY(!f.menu->aufsteigend());

        // And back.
        f.klicken(f.menu->sort_auf());
        QVERIFY(f.menu->aufsteigend());
        QCOMPARE(f.richtungen, (QList<bool>{false, true}));
        f.klicken(f.menu->sort_ab());
        QCOMPARE(f.richtungen, (QList<bool>{false, true, false}));
        QVERIFY(f.menu->offen());

        // The pointer leaves the menu: it closes by itself; opened with the kept direction it shows it.
        QTest::mouseMove(f.w.windowHandle(), QPoint(20, 450));
        QTRY_VERIFY(!f.menu->isVisible());
        f.menu->oeffnen(30, f.richtungen.last());
        QTRY_COMPARE(f.menu->height(), f.menu->volle_hoehe());
        QVERIFY(f.menu->sort_ab()->isChecked());
    }

    void anOrderClosesTheMenuAndSortsInTheChosenDirection() {
        Fenster f;
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        QList<QPair<int, bool>> sortiert;
        connect(f.menu, &gui::SortMenu::sortieren, f.menu,
                [&sortiert](int art, bool auf) { sortiert << qMakePair(art, auf); });
        f.menu->oeffnen(30, true);
        QTRY_COMPARE(f.menu->height(), f.menu->volle_hoehe());
        f.klicken(f.menu->sort_ab());
        QListWidget *liste = f.menu->sortwahlbox();
        const QRect zeile = liste->visualItemRect(liste->item(2));
        QTest::mouseClick(f.w.windowHandle(), Qt::LeftButton, {}, liste->viewport()->mapTo(&f.w, zeile.center()));
        QCOMPARE(sortiert, (QList<QPair<int, bool>>{{3, false}}));
        QTRY_VERIFY(!f.menu->isVisible());
    }
};

QTEST_MAIN(SortMenuTest)
#include "sort_menu_test.moc"
