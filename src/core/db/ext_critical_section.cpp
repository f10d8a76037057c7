/*
 * Wraps a recursive mutex with an active flag so that a second take on the holding thread, which
 * the mutex itself would allow, raises AssertionFailure, as does giving it back while free. Enter
 * and Acquire, and Leave and Release, differ only in log text and the line number they report.
 * With logging on, each step is time-stamped into a 100-slot ring and also passed, unstamped, to
 * the callback.
 */
#include "db/ext_critical_section.h"

#include <cstdio>

#include "platform/datetime.h"

namespace kk::db {

TExtCriticalSection::TExtCriticalSection(std::string name) : fsDebugName_(std::move(name)) {}

static std::string hex_id(std::uint32_t id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", id);
    return buf;
}

void TExtCriticalSection::record(const std::string &event) {
    const auto t = platform::now_local();
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    faLog_[static_cast<std::size_t>(fiLog_)] = std::string(stamp) + "> " + event;
    // The ring wraps after slot 99, so once full the oldest entry sits at fiLog_ and GetLog is not
    // in time order.
    fiLog_ = fiLog_ >= 99 ? 0 : fiLog_ + 1;
    if (fonLog_)
        fonLog_(event);
}

void TExtCriticalSection::take(const char *request, const char *done, int line, std::uint32_t id) {
    if (fbLog_)
        record(request + hex_id(id));
    FCriticalSection_.lock();
    if (fbIsActive_)
        throw AssertionFailure("TExtCriticalSection() still active!", source_path, line);
    fbIsActive_ = true;
    if (fbLog_)
        record(done + hex_id(id));
}

void TExtCriticalSection::give(const char *event, int line, std::uint32_t id) {
    if (!fbIsActive_)
        throw AssertionFailure("TExtCriticalSection() not active!", source_path, line);
    // The flag is cleared before unlocking, so the next thread to get the lock finds it free.
    fbIsActive_ = false;
    if (fbLog_)
        record(event + hex_id(id));
    FCriticalSection_.unlock();
}

void TExtCriticalSection::Enter(std::uint32_t id) {
    take("Enter (request)", "Enter (done)", 111, id);
}
void TExtCriticalSection::Acquire(std::uint32_t id) {
    take("Aquire (request)", "Aquire (done)", 122, id);
}
void TExtCriticalSection::Leave(std::uint32_t id) {
    give("Leave", 132, id);
}
void TExtCriticalSection::Release(std::uint32_t id) {
    give("Release", 143, id);
}

bool TExtCriticalSection::TryEnter(std::uint32_t id) {
    const bool ok = FCriticalSection_.try_lock();
    if (ok)
        fbIsActive_ = true;
    if (fbLog_)
        record((ok ? "TryEnter (done)" : "TryEnter (fail)") + hex_id(id));
    return ok;
}

std::string TExtCriticalSection::GetLog() const {
    std::string out;
    for (const auto &e : faLog_) {
        out += e;
        out += '\r';
    }
    return out;
}

} // namespace kk::db
