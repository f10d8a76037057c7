/*
 * Keeps a process-wide record of recent actions in one file. Debug_Init opens the file and resets
 * the counter and the five-slot ring. Each Debug_Log call stores a stamped entry in the next slot
 * and rewrites the whole snapshot from byte 0. debug_dump reads that snapshot back, and Debug_Done
 * closes the file and can delete it. One recursive mutex guards the state; it must be recursive
 * because Debug_Init calls Debug_Done while it already holds the lock.
 */
#include "app/debug_log.h"

#include <cerrno>
#include <exception>
#include <vector>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::app {

namespace {
constexpr const char *debug_dateiname = "debug.tmp";
}

std::string DebugLog::datei() const {
    std::lock_guard lock(mutex_);
    return ordner_.empty() ? std::string() : ordner_ + debug_dateiname;
}

// Any file still open is closed first, without deleting it. After that, an empty verzeichnis
// returns false with the file closed, so Debug_Log stays silent.
bool DebugLog::Debug_Init(const std::string &startzeile, const std::string &verzeichnis, kk::ui::Dialogs &dialogs) {
    std::lock_guard lock(mutex_);
    if (!Debug_Done(false, dialogs)) {
        dialogs.warning("Debug_Init konnte nicht gestartet werden!");
        return false;
    }
    if (verzeichnis.empty())
        return false;
    // Each start begins with a clean ring: every slot is "-" and the index is -1, so the first
    // entry lands in slot 0.
    aktiv_ = false;
    ordner_.clear();
    startzeile_.clear();
    zaehler_ = 0;
    ring_index_ = -1;
    ring_.fill("-");
    offen_ = false;
    startzeile_ = startzeile;
    ordner_ = platform::include_trailing_separator(verzeichnis);

    std::string fehler;
    datei_ =
        platform::FileHandle::open(ordner_ + debug_dateiname, platform::FileHandle::Mode::ReadWriteCreate, &fehler);
    if (!datei_.valid()) {
        dialogs.warning("Debug_Init Fehler!\r" + fehler);
        return false;
    }
    // Both flags are set only after the file opened; until then Debug_Log returns at once.
    offen_ = true;
    aktiv_ = true;
    return true;
}

bool DebugLog::Debug_Done(bool loeschen, kk::ui::Dialogs &dialogs) {
    std::lock_guard lock(mutex_);
    if (datei_.valid())
        datei_.close();
    offen_ = false;
    if (loeschen && !ordner_.empty()) {
        const std::string pfad = ordner_ + debug_dateiname;
        if (platform::path_exists(pfad) && !platform::remove_file(pfad)) {
            dialogs.warning("Debug_Done Fehler beim Löschen der Debugdatei!");
            return false;
        }
    }
    return true;
}

// Runs under the caller's lock. Slots are written in index order, not by age; the counter inside
// each entry shows their order.
std::string DebugLog::snapshot(const std::string &aktion) const {
    std::string s = startzeile_ + "\r\n";
    s += "letzte aktion: " + aktion + "\r\n";
    s += "->letzte Aktionen\r\n";
    for (const auto &slot : ring_)
        s += slot + "\r\n";
    s += "<-letzte Aktionen\r\n";
    s += "(EOF)";
    // One byte per UTF-16 code unit: its low eight bits.
    std::string bytes = platform::utf8_to_latin1_low_bytes(s);
    // The file is overwritten in place and never truncated, so bytes of a longer earlier snapshot
    // can follow; debug_dump stops at the first NUL, which these bytes supply.
    bytes.push_back('\0');
    bytes.push_back('\0');
    if (bytes.size() > max_bytes)
        bytes.resize(max_bytes);
    return bytes;
}

void DebugLog::Debug_Log(const std::string &text) {
    if (!aktiv_ || !offen_)
        return;
    try {
        std::lock_guard lock(mutex_);
        ++zaehler_; // cannot overflow: it wraps to 0 one step before the limit
        if (zaehler_ == 0x7FFFFFFF || zaehler_ < 0)
            zaehler_ = 0;
        // Example: with five slots, index 4 steps to 5, which exceeds 4, so the entry goes to slot
        // 0 again.
        if (++ring_index_ > static_cast<int>(ring_groesse) - 1)
            ring_index_ = 0;
        ring_[static_cast<std::size_t>(ring_index_)] =
            platform::format_datetime(platform::now_local()) + " (" + std::to_string(zaehler_) + ")> " + text;
        if (!datei_.valid())
            return;
        const std::string bytes = snapshot(text);
        datei_.write_at(0, bytes.data(), bytes.size());
    } catch (const std::exception &) {
        // Logging never disturbs the program.
    }
}

std::string DebugLog::debug_dump() {
    std::lock_guard lock(mutex_);
    if (!aktiv_)
        return "debugdump fehler: debug nicht aktiv!";
    if (!offen_ || !datei_.valid())
        return "debugdump fehler: debugdatei nicht offen!";
    // One byte more than a snapshot may hold.
    std::vector<char> puffer(max_bytes + 1);
    long long n = datei_.read_at(0, puffer.data(), puffer.size());
    if (n < 0)
        return "debug_dump exception: " + platform::error_text(errno);
    std::string bytes;
    const auto anzahl = static_cast<std::size_t>(n);
    // Bytes are kept up to the one just before the first NUL, so the terminators and any older
    // bytes behind them are dropped.
    for (std::size_t i = 0; i < anzahl; ++i) {
        bytes.push_back(puffer[i]);
        if (i + 1 < anzahl && puffer[i + 1] == '\0')
            break;
    }
    return platform::latin1_to_utf8(bytes);
}

void DebugLog::set_zaehler_for_tests(std::int32_t zaehler) {
    std::lock_guard lock(mutex_);
    zaehler_ = zaehler;
}

// A function-local static, built on first use and shared by the free functions below.
DebugLog &debug_log() {
    static DebugLog instanz;
    return instanz;
}

bool Debug_Init(const std::string &startzeile, const std::string &verzeichnis, kk::ui::Dialogs &dialogs) {
    return debug_log().Debug_Init(startzeile, verzeichnis, dialogs);
}
bool Debug_Done(bool loeschen, kk::ui::Dialogs &dialogs) {
    return debug_log().Debug_Done(loeschen, dialogs);
}
void Debug_Log(const std::string &text) {
    debug_log().Debug_Log(text);
}
std::string debug_dump() {
    return debug_log().debug_dump();
}
bool debug_aktiv() {
    return debug_log().debug_aktiv();
}

} // namespace kk::app
