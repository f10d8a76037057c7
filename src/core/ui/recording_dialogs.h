// A Dialogs implementation for tests: keeps the kind and exact text of every message and answers questions
// from a script. A question with no scripted answer is a test failure (reported through `on_unexpected`).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace kk::ui {

class RecordingDialogs final : public Dialogs {
public:
    struct Entry {
        MessageKind kind;
        std::string text;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // A scripted reply: an answer for questions and confirmations, a text (or nothing) for input and folder.
    struct Reply {
        Answer answer = Answer::Ok;
        std::optional<std::string> text;
    };

    RecordingDialogs();

    void information(const std::string &text) override;
    void warning(const std::string &text) override;
    void error(const std::string &text) override;
    bool question(const std::string &text) override;
    Answer question_cancel(const std::string &text) override;
    bool confirm(const std::string &text) override;
    std::optional<std::string> input(const std::string &caption, const std::string &prompt,
                                     const std::string &initial) override;
    std::optional<std::string> choose_folder(const std::string &title, const std::string &start) override;

    // Queue replies, used in order.
    void answer(Answer a);
    void answer_text(std::optional<std::string> text);

    std::vector<Entry> entries() const;
    std::vector<std::string> texts() const;
    std::vector<std::string> texts_of(MessageKind kind) const;
    // The last entry's text; empty when nothing was shown.
    std::string last_text() const;
    void clear();
    std::size_t pending_replies() const;

    // Called with the text of a question that had no scripted reply. The default throws std::logic_error;
    // GoogleTest fixtures set it to ADD_FAILURE.
    std::function<void(const std::string &)> on_unexpected;

private:
    Reply next_reply(MessageKind kind, const std::string &text, Reply fallback);
    void record(MessageKind kind, const std::string &text);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::deque<Reply> replies_;
};

} // namespace kk::ui
