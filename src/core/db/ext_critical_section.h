// A mutual-exclusion lock that knows whether it is held and can keep a history of its own use. Taking it twice on
// one thread or releasing it while free is a programming error and raises AssertionFailure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "db/errors.h"

namespace kk::db {

using PcbEventOnLog = std::function<void(const std::string &)>;

class TExtCriticalSection {
public:
    explicit TExtCriticalSection(std::string name);
    TExtCriticalSection(const TExtCriticalSection &) = delete;
    TExtCriticalSection &operator=(const TExtCriticalSection &) = delete;
    virtual ~TExtCriticalSection() = default;

    void Enter(std::uint32_t debug_id = 0);
    void Acquire(std::uint32_t debug_id = 0);
    void Leave(std::uint32_t debug_id = 0);
    void Release(std::uint32_t debug_id = 0);
    bool TryEnter(std::uint32_t debug_id = 0);

    bool IsActive() const { return fbIsActive_; }
    bool DoLog() const { return fbLog_; }
    void setDoLog(bool on) { fbLog_ = on; }
    const PcbEventOnLog &onLog() const { return fonLog_; }
    void setOnLog(PcbEventOnLog cb) { fonLog_ = std::move(cb); }
    // The 100 history slots in slot order, each followed by CR.
    std::string GetLog() const;
    const std::string &debug_name() const { return fsDebugName_; }

    static constexpr const char *source_path = "_ShareCommunity\\synobj\\synobj_unit";

private:
    void take(const char *request, const char *done, int line, std::uint32_t id);
    void give(const char *event, int line, std::uint32_t id);
    void record(const std::string &event);

    std::recursive_mutex FCriticalSection_;
    std::string fsDebugName_;
    volatile bool fbIsActive_ = false;
    bool fbLog_ = false;
    int fiLog_ = 0;
    std::array<std::string, 100> faLog_;
    PcbEventOnLog fonLog_;
};

// Enter on construction, Leave on destruction.
class CsGuard {
public:
    explicit CsGuard(TExtCriticalSection &cs) : cs_(cs) { cs_.Enter(0); }
    ~CsGuard() {
        try {
            cs_.Leave(0);
        } catch (...) {
        }
    }
    CsGuard(const CsGuard &) = delete;
    CsGuard &operator=(const CsGuard &) = delete;

private:
    TExtCriticalSection &cs_;
};

} // namespace kk::db
