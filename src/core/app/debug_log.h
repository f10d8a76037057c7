// The action log: a small ring file "debug.tmp" in the data folder holding the start line, the last action and
// the five most recent actions. It is rewritten from its start on every action and deleted at an orderly end,
// so a file that survives tells that the last run did not end in order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/files.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::app {

class DebugLog {
public:
    static constexpr std::size_t ring_groesse = 5;
    static constexpr std::size_t max_bytes = 10240;

    DebugLog() = default;
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    // Starts the ring on the file verzeichnis + "/debug.tmp" (opened without truncation, created when missing).
    bool Debug_Init(const std::string &startzeile, const std::string &verzeichnis, kk::ui::Dialogs &dialogs);
    // Closes the file and, when `loeschen`, deletes it.
    bool Debug_Done(bool loeschen, kk::ui::Dialogs &dialogs);
    // Logs one action; does nothing unless the ring is active and its file open. Never fails to its caller.
    void Debug_Log(const std::string &text);
    // The snapshot as it stands in the file, or the reason why there is none.
    std::string debug_dump();
    bool debug_aktiv() const { return aktiv_.load(); }

    // Path of the debug file (empty before the first successful start).
    std::string datei() const;
    // For tests of the counter's wrap-around.
    void set_zaehler_for_tests(std::int32_t zaehler);

private:
    std::string snapshot(const std::string &aktion) const;

    mutable std::recursive_mutex mutex_;
    std::atomic<bool> aktiv_{false};
    std::atomic<bool> offen_{false};
    std::string ordner_;
    std::string startzeile_;
    std::int32_t zaehler_ = 0;
    int ring_index_ = -1;
    std::array<std::string, ring_groesse> ring_{"-", "-", "-", "-", "-"};
    platform::FileHandle datei_;
};

// The process-wide action log.
DebugLog &debug_log();

// Shorthands on the process-wide action log.
bool Debug_Init(const std::string &startzeile, const std::string &verzeichnis, kk::ui::Dialogs &dialogs);
bool Debug_Done(bool loeschen, kk::ui::Dialogs &dialogs);
void Debug_Log(const std::string &text);
std::string debug_dump();
bool debug_aktiv();

} // namespace kk::app
