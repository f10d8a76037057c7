// Reading ahead of the index build: while the build parses one file, a few threads open the next files, look at
// them once and ask the disk for their heads and tails (posix_fadvise WILLNEED), so that the build finds them in
// the page cache instead of waiting for the disk one file at a time. On a cold disk, a USB stick or a network
// share most of the time of a build is that wait. The build takes the open file over (saving it the opening) and
// reads it itself: what it writes does not depend on whether a file was read ahead, and a file that is changed or
// cut short in between is read as it is then (one removed after it was opened is read through the open file, as
// when it is removed while the build reads it).
//
// The window is bounded: the build offers the paths one by one as it goes (at most `fenster` files ahead of it),
// so memory and open files stay few whatever the length of the list, and a paused build stops the reading once the
// window is read.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace kk::indexing {

class Vorauslesen {
public:
    static constexpr std::size_t standard_fenster = 32;
    static constexpr unsigned standard_leser = 8;
    // Bytes asked for at each end of a file: the tag and stream readers look at the first 16 kB and the last few
    // kB (ID3v1 and APE tags, the last Ogg page, an MP4 index at the end).
    static constexpr std::uint64_t kopf_bytes = 64 * 1024;
    static constexpr std::uint64_t schwanz_bytes = 64 * 1024;
    static constexpr std::size_t wecken_ab = 4;

    // Called on a reader thread after file `nummer` was read ahead (test aid).
    using Gelesen = std::function<void(std::int64_t nummer, const std::string &pfad)>;

    explicit Vorauslesen(std::size_t fenster = standard_fenster, unsigned leser = standard_leser,
                         Gelesen nach_lesen = {});
    // Stops the readers; a reader busy with a file finishes that one system call first.
    ~Vorauslesen();
    Vorauslesen(const Vorauslesen &) = delete;
    Vorauslesen &operator=(const Vorauslesen &) = delete;

    // Stops the readers and waits for them (the destructor does so too).
    void anhalten();

    std::size_t fenster() const { return fenster_; }
    // Offers file `nummer` for reading ahead (numbers grow; an empty path is left out).
    void anbieten(std::int64_t nummer, std::string pfad);
    // Wakes a reader for what is offered (after the first offers and the last one).
    void wecken() { cv_.notify_one(); }
    // The build has come to file `nummer`: files up to it are no longer read ahead.
    void angekommen(std::int64_t nummer) { angekommen_.store(nummer, std::memory_order_relaxed); }
    // A file read ahead: open, a regular file, with its modification time.
    struct Offen {
        platform::FileHandle datei;
        std::int64_t mtime = 0;
    };
    // Takes file `nummer` over when it has been read ahead; files before it that were not taken are closed.
    std::optional<Offen> nehmen(std::int64_t nummer);
    // Waits at most `hoechstens` while a reader is opening file `nummer` (which the build has come to); true when
    // it still is. Waiting for it beats opening the file a second time, and the build can keep its window
    // answering in between instead of sitting in a slow open.
    bool abwarten(std::int64_t nummer, std::chrono::milliseconds hoechstens);
    // Files read ahead so far.
    std::int64_t gelesen() const { return gelesen_.load(std::memory_order_relaxed); }

private:
    void laufen();
    static std::optional<Offen> vorbereiten(const std::string &pfad);

    struct Auftrag {
        std::int64_t nummer;
        std::string pfad;
    };
    const std::size_t fenster_;
    Gelesen nach_lesen_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Auftrag> auftraege_;
    std::map<std::int64_t, Offen> fertig_;
    std::set<std::int64_t> in_arbeit_; // being opened by a reader
    std::condition_variable fertig_cv_;
    bool ende_ = false;
    std::atomic<std::int64_t> angekommen_{-1};
    std::atomic<std::int64_t> gelesen_{0};
    std::vector<std::thread> leser_;
};

} // namespace kk::indexing
