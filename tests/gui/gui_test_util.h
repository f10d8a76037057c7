// Shared pieces of the Qt tests.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace kk::gui::testing {

// Runs `schritt` once a modal window of type T is the active modal window (inside that window's own loop).
// A step that fails closes the window so that the test ends.
template <class T> void wenn_offen(std::function<void(T *)> schritt) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, schritt] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QPointer<T> fenster(w);
            schritt(w);
            // A failed check inside the step must not leave the window waiting for a user.
            if (QTest::currentTestFailed() && fenster && fenster->isVisible())
                fenster->reject();
        }
    });
    timer->start();
}

} // namespace kk::gui::testing
