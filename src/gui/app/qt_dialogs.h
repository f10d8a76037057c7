// The Qt faces of core's user-interface interfaces: message boxes, the event pump and main-thread calls.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/dialogs.h"

namespace kk::gui {

inline QString qs(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string us(const QString &s) {
    return s.toUtf8().toStdString();
}

// Message boxes owned by the active window (or `parent` when there is none).
class QtDialogs final : public kk::ui::Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget *parent) { parent_ = parent; }

    void information(const std::string &text) override;
    void warning(const std::string &text) override;
    void error(const std::string &text) override;
    bool question(const std::string &text) override;
    bool question_destructive(const std::string &text) override;
    kk::ui::Answer question_cancel(const std::string &text) override;
    bool confirm(const std::string &text) override;
    std::optional<std::string> input(const std::string &caption, const std::string &prompt,
                                     const std::string &initial) override;
    std::optional<std::string> choose_folder(const std::string &title, const std::string &start) override;

    // Message texts break lines with LF CR; a Qt label wants plain LF.
    static QString display_text(const std::string &text);

private:
    QWidget *owner() const;
    QPointer<QWidget> parent_;
};

class QtEventPump final : public kk::ui::EventPump {
public:
    void process_events() override;
};

// Runs a function on the GUI thread and waits; called on the GUI thread itself it runs at once.
class QtMainThread final : public kk::ui::MainThread {
public:
    void run_sync(const std::function<void()> &fn) override;
};

} // namespace kk::gui
