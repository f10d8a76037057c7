/*
 * Each run restores the original, forks a child that performs the rewrite, sends SIGKILL after a
 * random delay and then inspects the folder the way the next rewrite would find it. A trial
 * rewrite in this process comes first: it yields the expected new bytes and a duration that bounds
 * the delays. After a kill, helper files are counted, reste_aufraeumen tidies the folder, and the
 * file is sorted as original, complete new or torn. The in-place writer below stands in for the
 * rewrite when `inplace` is set, so that torn files are known to be detectable.
 */
#include "kill_harness_core.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "tag_test_util.h"
#include "tags/datei_ops.h"

namespace kk::tags::test {

namespace {

// The negative control: the new content written over the original in place, piece by piece.
bool an_ort_und_stelle(const std::string &pfad, const std::string &neu) {
    // Opened without O_TRUNC, the original's bytes stay until each piece overwrites them, so a
    // kill between pieces leaves a new prefix on the old tail.
    int fd = ::open(pfad.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    constexpr std::size_t stueck = 64 * 1024;
    // Each 64 KiB piece is its own pwrite at its own offset; a 2 MiB file gives about 33 pieces
    // and as many gaps for a kill to land in.
    for (std::size_t p = 0; p < neu.size(); p += stueck) {
        std::size_t n = std::min(stueck, neu.size() - p);
        if (::pwrite(fd, neu.data() + p, n, static_cast<off_t>(p)) != static_cast<ssize_t>(n)) {
            ::close(fd);
            return false;
        }
    }
    // Only here does a shorter new file lose the original's tail; a kill before this leaves that
    // tail in place.
    bool ok = ::ftruncate(fd, static_cast<off_t>(neu.size())) == 0;
    ::close(fd);
    return ok;
}

// The program's helper files in the folder (temporary files, rewrites waiting to be finished).
std::size_t hilfsdateien(const std::string &ordner) {
    std::size_t n = 0;
    for (auto &e : std::filesystem::directory_iterator(ordner))
        n += e.path().extension() == ".kktmp" || e.path().extension() == ".kkredo";
    return n;
}

} // namespace

int kill_runs_vorgabe() {
    // A value that is not a number gives atoi's 0, so no runs.
    if (const char *e = std::getenv("KK_KILL_RUNS"))
        return std::atoi(e);
    return 30;
}

int kill_harness_laufen(const KillLauf &lauf, std::mt19937_64 &rnd) {
    std::string ordner_tmpl = (std::filesystem::temp_directory_path() / (lauf.ordner_praefix + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX inside the buffer, which is why the template is passed through
    // its writable data().
    std::string ordner = ::mkdtemp(ordner_tmpl.data());
    std::string pfad = ordner + "/" + lauf.dateiname;
    const std::string zweiter = ordner + "/anderer Name " + lauf.dateiname;
    const std::string &original = lauf.original;
    // The original under its name (and the second name linked to it).
    auto anlegen = [&] {
        schreiben(pfad, original);
        if (lauf.hardlink) {
            std::filesystem::remove(zweiter);
            std::filesystem::create_hard_link(pfad, zweiter);
        }
    };
    const bool inplace = lauf.inplace;

    // The complete new file, and how long one rewrite takes.
    schreiben(pfad, original);
    // The tag's new values must be set before every call of the writer, both here and in each
    // child.
    lauf.vorbereiten();
    auto t0 = std::chrono::steady_clock::now();
    if (!lauf.schreiber(pfad)) {
        std::fprintf(stderr, "Vorlauf: %s\n", lauf.fehler().c_str());
        return 2;
    }
    const std::string neu = lesen(pfad);
    schreiben(pfad, original);
    auto t1 = std::chrono::steady_clock::now();
    if (inplace)
        an_ort_und_stelle(pfad, neu);
    else
        lauf.schreiber(pfad);
    auto t2 = std::chrono::steady_clock::now();
    // In-place: the second timing alone. Otherwise the mean of both intervals, the first of which
    // also holds the read and the restore: 40000 µs and 30000 µs give 35000 µs.
    long long dauer_us =
        std::chrono::duration_cast<std::chrono::microseconds>(inplace ? t2 - t1 : (t1 - t0) / 2 + (t2 - t1) / 2)
            .count();
    // A second rewrite that gives other bytes, or bytes equal to the original, would make the
    // sorting below meaningless.
    if (lesen(pfad) != neu || neu == original) {
        std::fprintf(stderr, "Vorlauf: zweiter Lauf schrieb andere Bytes\n");
        return 2;
    }

    int alt = 0, komplett = 0, zerrissen = 0, fertig_vor_kill = 0, nachgeholt = 0;
    std::size_t reste = 0, uebrig = 0;
    // A rewrite in a forked child takes less than the first one in this process (caches are warm): the kills are
    // spread over the shortest of three such rewrites, so most of them land while it is at work.
    for (int i = 0; i < 3 && !inplace; ++i) {
        anlegen();
        lauf.vorbereiten();
        const auto a = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(lauf.schreiber(pfad) ? 0 : 1);
        ::waitpid(pid, nullptr, 0);
        dauer_us = std::min<long long>(
            dauer_us,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - a).count());
    }
    // Delays run up to 110 % of the duration: 35000 gives 0 to 38500 µs, so some children finish
    // before the kill.
    std::uniform_int_distribution<long long> verzug(0, dauer_us + dauer_us / 10);
    for (int i = 0; i < lauf.runs; ++i) {
        anlegen();
        lauf.vorbereiten();
        long long warte = verzug(rnd);
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = inplace ? an_ort_und_stelle(pfad, neu) : lauf.schreiber(pfad);
            ::_exit(ok ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(warte));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WIFEXITED is true only if the child ended by itself, with either exit code, before
        // SIGKILL reached it.
        if (WIFEXITED(status))
            ++fertig_vor_kill;
        const std::string jetzt = lesen(pfad);
        reste += hilfsdateien(ordner);
        // reste counts what the killed child left; uebrig counts what remains after the tidying
        // that a following rewrite would do.
        kk::tags::reste_aufraeumen(ordner, kk::tags::DateiOps::standard());
        uebrig += hilfsdateien(ordner);
        const std::string danach = lesen(pfad);
        const bool namen_gleich = !lauf.hardlink || lesen(zweiter) == danach;
        if (danach == original && namen_gleich)
            ++alt;
        else if (danach == neu && namen_gleich)
            ++komplett;
        else
            ++zerrissen;
        // Counts runs in which only the tidying turned the file into the new one.
        nachgeholt += jetzt != danach && danach == neu;
        // Whatever the tidying kept is removed so that it cannot count again in the next run.
        for (auto &e : std::filesystem::directory_iterator(ordner))
            if (e.path().extension() == ".kktmp" || e.path().extension() == ".kkredo")
                std::filesystem::remove(e.path());
    }
    std::filesystem::remove_all(ordner);
    std::printf("%s%s%s: runs=%d rewrite_us=%lld original=%d complete_new=%d torn=%d finished_before_kill=%d "
                "finished_by_next_rewrite=%d helper_files_left_by_killed_runs=%zu left_after_next_rewrite=%zu\n",
                lauf.bezeichnung.c_str(), inplace ? "in-place control" : "safe rewrite",
                lauf.hardlink ? " of a file with two names" : "", lauf.runs, dauer_us, alt, komplett, zerrissen,
                fertig_vor_kill, nachgeholt, reste, uebrig);
    // The control passes only when it produced at least one torn file.
    if (inplace)
        return zerrissen > 0 ? 0 : 1;
    // A safe rewrite fails on any torn file or on any helper file the tidying did not remove.
    return zerrissen == 0 && uebrig == 0 ? 0 : 1;
}

} // namespace kk::tags::test
