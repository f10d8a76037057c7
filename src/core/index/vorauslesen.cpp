#include "index/vorauslesen.h"
#include "platform/regular_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <system_error>

namespace kk::indexing {

Vorauslesen::Vorauslesen(std::size_t fenster, unsigned leser, Gelesen nach_lesen)
    : fenster_(fenster == 0 ? 1 : fenster), nach_lesen_(std::move(nach_lesen)) {
    leser_.reserve(leser);
    for (unsigned i = 0; i < leser; ++i) {
        try {
            leser_.emplace_back([this] { laufen(); });
        } catch (const std::system_error &) {
            break; // fewer readers (or none: the build then reads as it always did)
        }
    }
}

Vorauslesen::~Vorauslesen() {
    anhalten();
}

void Vorauslesen::anhalten() {
    {
        std::lock_guard<std::mutex> g(m_);
        ende_ = true;
        auftraege_.clear();
        fertig_.clear();
    }
    cv_.notify_all();
    fertig_cv_.notify_all();
    for (auto &t : leser_)
        if (t.joinable())
            t.join();
}

void Vorauslesen::anbieten(std::int64_t nummer, std::string pfad) {
    if (pfad.empty() || leser_.empty())
        return;
    {
        std::lock_guard<std::mutex> g(m_);
        if (ende_)
            return;
        // The build feeds one file per file it reaches, so the queue never holds more than the window; entries
        // the build has overtaken go first.
        const std::int64_t da = angekommen_.load(std::memory_order_relaxed);
        while (!auftraege_.empty() && (auftraege_.front().nummer <= da || auftraege_.size() >= fenster_))
            auftraege_.pop_front();
        auftraege_.push_back({nummer, std::move(pfad)});
        // Readers are woken for a few files at a time: a woken reader takes what is there, so a build from a warm
        // cache (where the readers keep up easily) does not pay a wake-up per file.
        if (auftraege_.size() < wecken_ab)
            return;
    }
    cv_.notify_one();
}

void Vorauslesen::laufen() {
    for (;;) {
        Auftrag a;
        {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return ende_ || !auftraege_.empty(); });
            if (ende_)
                return;
            a = std::move(auftraege_.front());
            auftraege_.pop_front();
            // A file the build has reached already is its own business; one taken on here is waited for by a
            // build that reaches it meanwhile.
            if (a.nummer <= angekommen_.load(std::memory_order_relaxed))
                continue;
            in_arbeit_.insert(a.nummer);
        }
        auto offen = vorbereiten(a.pfad);
        bool genommen = false;
        {
            std::lock_guard<std::mutex> g(m_);
            in_arbeit_.erase(a.nummer);
            // Too late (the build has gone past it) or not readable ahead: closed unused.
            if (offen && !ende_ && a.nummer >= angekommen_.load(std::memory_order_relaxed)) {
                fertig_.emplace(a.nummer, std::move(*offen));
                genommen = true;
            }
        }
        fertig_cv_.notify_all();
        if (!genommen)
            continue;
        gelesen_.fetch_add(1, std::memory_order_relaxed);
        if (nach_lesen_)
            nach_lesen_(a.nummer, a.pfad);
    }
}

bool Vorauslesen::abwarten(std::int64_t nummer, std::chrono::milliseconds hoechstens) {
    std::unique_lock<std::mutex> l(m_);
    return !fertig_cv_.wait_for(l, hoechstens, [&] { return ende_ || !in_arbeit_.contains(nummer); });
}

std::optional<Vorauslesen::Offen> Vorauslesen::nehmen(std::int64_t nummer) {
    std::optional<Offen> out;
    std::map<std::int64_t, Offen> vorbei; // closed outside the lock
    {
        std::lock_guard<std::mutex> g(m_);
        auto it = fertig_.lower_bound(nummer);
        if (it != fertig_.end() && it->first == nummer) {
            out = std::move(it->second);
            it = fertig_.erase(it);
        }
        vorbei.insert(std::make_move_iterator(fertig_.begin()), std::make_move_iterator(it));
        fertig_.erase(fertig_.begin(), it);
    }
    return out;
}

// Opens without blocking (a FIFO named like a media file), looks at the file once, and asks for both ends; the
// kernel reads them while this thread goes on with the next file.
std::optional<Vorauslesen::Offen> Vorauslesen::vorbereiten(const std::string &pfad) {
    platform::RegularOpenInfo info;
    Offen offen{platform::open_regular(pfad, nullptr, &info), 0};
    if (!offen.datei.valid())
        return std::nullopt;
    const int fd = offen.datei.fd();
    offen.mtime = info.mtime;
    if (info.size > 0) {
        // A small file at once, a larger one at both ends.
        const auto groesse = info.size;
        if (groesse <= kopf_bytes + schwanz_bytes) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        } else {
            ::posix_fadvise(fd, 0, static_cast<off_t>(kopf_bytes), POSIX_FADV_WILLNEED);
            ::posix_fadvise(fd, static_cast<off_t>(groesse - schwanz_bytes), static_cast<off_t>(schwanz_bytes),
                            POSIX_FADV_WILLNEED);
        }
    }
    return offen;
}

} // namespace kk::indexing
