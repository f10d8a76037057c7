/*
 * Records each message as a kind and text pair under one mutex, and answers questions from a queue
 * of scripted replies in order. Every question-like call goes through next_reply. It records
 * first, then pops the oldest reply. If the queue is empty, it calls on_unexpected and, if that
 * returns, gives a fallback meaning No, Cancel or Abort.
 */
#include "ui/recording_dialogs.h"

#include <stdexcept>

namespace kk::ui {

// The default throws, so an unscripted question stops the run instead of quietly taking the
// fallback.
RecordingDialogs::RecordingDialogs() {
    on_unexpected = [](const std::string &text) {
        throw std::logic_error("unexpected question without a scripted answer: " + text);
    };
}

void RecordingDialogs::record(MessageKind kind, const std::string &text) {
    std::lock_guard lock(mutex_);
    entries_.push_back({kind, text});
}

// Recording happens before the queue is read, so an unexpected question still shows in entries().
// The lock is released before on_unexpected runs, so that callback may call this object's locked
// methods without deadlock.
RecordingDialogs::Reply RecordingDialogs::next_reply(MessageKind kind, const std::string &text, Reply fallback) {
    record(kind, text);
    {
        std::lock_guard lock(mutex_);
        if (!replies_.empty()) {
            Reply r = replies_.front();
            replies_.pop_front();
            return r;
        }
    }
    if (on_unexpected)
        on_unexpected(text);
    return fallback;
}

void RecordingDialogs::information(const std::string &text) {
    record(MessageKind::Information, text);
}
void RecordingDialogs::warning(const std::string &text) {
    record(MessageKind::Warning, text);
}
void RecordingDialogs::error(const std::string &text) {
    record(MessageKind::Error, text);
}

bool RecordingDialogs::question(const std::string &text) {
    // Any reply but Yes counts as No, so a queued Ok answers false here.
    return next_reply(MessageKind::Question, text, {Answer::No, {}}).answer == Answer::Yes;
}

Answer RecordingDialogs::question_cancel(const std::string &text) {
    return next_reply(MessageKind::QuestionCancel, text, {Answer::Cancel, {}}).answer;
}

bool RecordingDialogs::confirm(const std::string &text) {
    return next_reply(MessageKind::Confirmation, text, {Answer::Abort, {}}).answer == Answer::Ok;
}

std::optional<std::string> RecordingDialogs::input(const std::string &caption, const std::string &prompt,
                                                   const std::string &) {
    // A reply queued with answer() carries no text, so it yields nullopt here, as cancelling does.
    return next_reply(MessageKind::Input, caption + "\n" + prompt, {Answer::Cancel, {}}).text;
}

std::optional<std::string> RecordingDialogs::choose_folder(const std::string &title, const std::string &) {
    return next_reply(MessageKind::Folder, title, {Answer::Cancel, {}}).text;
}

void RecordingDialogs::answer(Answer a) {
    std::lock_guard lock(mutex_);
    replies_.push_back({a, {}});
}

void RecordingDialogs::answer_text(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    // The answer follows the text: Ok with one, Cancel without.
    replies_.push_back({text ? Answer::Ok : Answer::Cancel, std::move(text)});
}

std::vector<RecordingDialogs::Entry> RecordingDialogs::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> RecordingDialogs::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto &e : entries_)
        out.push_back(e.text);
    return out;
}

std::vector<std::string> RecordingDialogs::texts_of(MessageKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto &e : entries_)
        if (e.kind == kind)
            out.push_back(e.text);
    return out;
}

std::string RecordingDialogs::last_text() const {
    std::lock_guard lock(mutex_);
    return entries_.empty() ? std::string() : entries_.back().text;
}

void RecordingDialogs::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    // Leftover scripted replies are dropped too, so they cannot answer a later step.
    replies_.clear();
}

std::size_t RecordingDialogs::pending_replies() const {
    std::lock_guard lock(mutex_);
    return replies_.size();
}

} // namespace kk::ui
