/*
 * Puts core's dialog, event-pump and main-thread interfaces onto Qt. Every message box and input
 * dialog is owned by the active window, or by the stored parent when no window is active. Texts go
 * through display_text before they are shown. The event pump runs Qt's pending events once, and
 * run_sync carries a function over to the application's thread.
 */
#include "gui/app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

namespace kk::gui {

QString QtDialogs::display_text(const std::string &text) {
    QString t = qs(text);
    // Both LF CR and CR LF become a single LF. A lone CR is left as it is.
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QWidget *QtDialogs::owner() const {
    if (QWidget *w = QApplication::activeWindow())
        return w;
    // QPointer gives null once the parent is deleted. The box then has no owner.
    return parent_.data();
}

void QtDialogs::information(const std::string &text) {
    QMessageBox::information(owner(), QStringLiteral("Klangkiste"), display_text(text));
}

void QtDialogs::warning(const std::string &text) {
    QMessageBox::warning(owner(), QStringLiteral("Klangkiste"), display_text(text));
}

void QtDialogs::error(const std::string &text) {
    QMessageBox::critical(owner(), QStringLiteral("Klangkiste"), display_text(text));
}

bool QtDialogs::question(const std::string &text) {
    return QMessageBox::question(owner(), QStringLiteral("Klangkiste"), display_text(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// No is the default button, so pressing Enter does not confirm a destructive step.
bool QtDialogs::question_destructive(const std::string &text) {
    return QMessageBox::question(owner(), QStringLiteral("Klangkiste"), display_text(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

kk::ui::Answer QtDialogs::question_cancel(const std::string &text) {
    auto r = QMessageBox::question(owner(), QStringLiteral("Klangkiste"), display_text(text),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (r == QMessageBox::Yes)
        return kk::ui::Answer::Yes;
    if (r == QMessageBox::No)
        return kk::ui::Answer::No;
    // Cancel, and any other result such as closing the box, counts as Cancel.
    return kk::ui::Answer::Cancel;
}

bool QtDialogs::confirm(const std::string &text) {
    return QMessageBox::warning(owner(), QStringLiteral("Klangkiste"), display_text(text),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Ok) == QMessageBox::Ok;
}

std::optional<std::string> QtDialogs::input(const std::string &caption, const std::string &prompt,
                                            const std::string &initial) {
    bool ok = false;
    QString v = QInputDialog::getText(owner(), qs(caption), display_text(prompt), QLineEdit::Normal, qs(initial), &ok);
    // Only a cancelled dialog gives nullopt. An accepted empty field gives an empty string.
    if (!ok)
        return std::nullopt;
    return us(v);
}

std::optional<std::string> QtDialogs::choose_folder(const std::string &title, const std::string &start) {
    QString dir = QFileDialog::getExistingDirectory(owner(), qs(title), qs(start), QFileDialog::ShowDirsOnly);
    // The dialog returns an empty path when cancelled, and this becomes nullopt.
    if (dir.isEmpty())
        return std::nullopt;
    return us(dir);
}

void QtEventPump::process_events() {
    QCoreApplication::processEvents();
}

void QtMainThread::run_sync(const std::function<void()> &fn) {
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or when already on its thread, the function runs directly. Queuing
    // it there and blocking would wait on the calling thread itself.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // A blocking queued call returns only after fn has run on the application's thread.
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

} // namespace kk::gui
