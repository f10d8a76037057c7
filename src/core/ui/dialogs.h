// How core talks to the user. Every call carries the program's exact text; the GUI shows message boxes, the
// command-line program prints and answers from its flags, tests record.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kk::ui {

enum class MessageKind { Information, Warning, Error, Question, QuestionCancel, Confirmation, Input, Folder };

enum class Answer { Yes, No, Cancel, Ok, Abort };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void information(const std::string &text) = 0;
    virtual void warning(const std::string &text) = 0;
    virtual void error(const std::string &text) = 0;
    // Yes/No; true on Yes.
    virtual bool question(const std::string &text) = 0;
    // A Yes/No question about something that cannot be undone (deleting or overwriting files or an index): "Nein"
    // is the default button, so Enter keeps what is there. Elsewhere the same as `question`.
    virtual bool question_destructive(const std::string &text) { return question(text); }
    // Yes/No/Cancel.
    virtual Answer question_cancel(const std::string &text) = 0;
    // OK/Abort; true on OK.
    virtual bool confirm(const std::string &text) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string &caption, const std::string &prompt,
                                             const std::string &initial) = 0;
    // The folder dialog; nullopt when cancelled.
    virtual std::optional<std::string> choose_folder(const std::string &title, const std::string &start) = 0;
};

// Keeps the user interface alive during long operations on the main thread.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void process_events() = 0;
};

// Runs a function on the main thread and waits for it (the synchronised calls of background threads).
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void run_sync(const std::function<void()> &fn) = 0;
};

// What a long operation reports to its progress window. `pos` returns false once the user aborted.
class Progress {
public:
    virtual ~Progress() = default;
    virtual bool pos(long long akt, long long max, const std::string &datei, bool exp, bool handlemessages) = 0;
    virtual void setaktion(const std::string &aktionsbezeichnung) = 0;
    virtual void addlog(const std::string &datei, const std::string &meldung) = 0;
    virtual void forcehandle() = 0;
    virtual bool checkpaused() = 0;
    virtual bool checkabbruch() = 0;
    virtual void closeframe() = 0;
};

// The simpler status dialog: a log and a progress bar.
class StatusLog {
public:
    virtual ~StatusLog() = default;
    virtual void clear(bool hide_progressbar) = 0;
    virtual void set_progress_max(long long max) = 0;
    virtual void set_progress(long long value) = 0;
    virtual void add_log(const std::string &msg) = 0;
};

// Does nothing: for headless runs that need no pump.
class NullEventPump final : public EventPump {
public:
    void process_events() override {}
};

// Runs the function at once on the calling thread: for programs without an event loop.
class DirectMainThread final : public MainThread {
public:
    void run_sync(const std::function<void()> &fn) override { fn(); }
};

} // namespace kk::ui
