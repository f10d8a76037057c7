// Screenshots of single windows for a person to look at, into KK_SCREENSHOT_DIR (set by the test's target).
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <QtTest>

namespace kk::gui::testing {

// Shows the window, lets it paint for `warten_ms` and saves its picture as `name`; a failure fails the test.
inline void fensterbild_speichern(QWidget *w, const QString &name, int warten_ms = 50) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(warten_ms);
    QDir().mkpath(QStringLiteral(KK_SCREENSHOT_DIR));
    const QString datei = QStringLiteral(KK_SCREENSHOT_DIR) + QLatin1Char('/') + name;
    QVERIFY(w->grab().save(datei, "PNG"));
    QVERIFY(QImage(datei).width() > 100);
}

} // namespace kk::gui::testing
