/*
 * File operations for Linux: existence checks, folder creation, whole-file reading and writing,
 * atomic replacement through a temporary file and rename, and copies and moves that do not
 * overwrite an existing target. A copy goes through kopieren. It writes a hidden Temporaerdatei
 * beside the target, fills it with daten_kopieren (copy_file_range, then sendfile, then
 * pread/pwrite), sets its mode and times, optionally syncs it through warten so the progress
 * callback keeps running, and then puts it in place. A move tries a rename first and copies only
 * on EXDEV; finish_move later removes the source if neither file changed. Two function-local
 * statics hold the test hooks: a copy fault callback and a fallback level.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/datetime.h"
#include "platform/helper_files.h"
#include "platform/paths.h"

namespace kk::platform {
namespace {

void set_error(std::string *error, const std::string &path, int err) {
    // A null error pointer means the caller wants no text.
    if (error)
        *error = path + ": " + error_text(err);
}

// A name beside `path` for the file that replaces it once complete.
std::string temporaerer_name(const std::string &path) {
    // The name is the path plus a dot, the 17-digit compact local time, a dot, the process id and
    // ".tmp".
    return path + "." + format_compact_millis(now_local()) + "." + std::to_string(::getpid()) + ".tmp";
}

// The complete temporary file takes the place of `path` (gone again when that fails).
bool an_die_stelle(const std::string &tmp, const std::string &path, std::string *error) {
    // rename replaces an existing target in one step. On failure the temporary file is removed. On
    // success the containing folder is synced so that the new name lasts.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, path, errno);
        ::unlink(tmp.c_str());
        return false;
    }
    sync_folder(std::string(extract_file_dir(path)));
    return true;
}

const char *const text_quelle_veraendert = "changed while it was copied";

std::string fehlertext(const std::string &path, int err) {
    return path + ": " + error_text(err);
}

// The modification time becomes nanoseconds, e.g. tv_sec 2 and tv_nsec 5 give 2000000005.
FileIdentity identitaet(const struct stat &st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Folder and name of a Linux path, split at its last "/".
std::pair<std::string, std::string> teilen(const std::string &p) {
    // Examples: "a" gives {".", "a"}, "/x" gives {"/", "x"}, and "d/" gives {"d", ""}, an empty
    // name that callers reject with EISDIR.
    const std::size_t pos = p.rfind('/');
    if (pos == std::string::npos)
        return {".", p};
    return {pos == 0 ? "/" : p.substr(0, pos), p.substr(pos + 1)};
}

std::mutex &fehlerpunkt_mutex() {
    static std::mutex m;
    return m;
}
CopyWriteFault &fehlerpunkt() {
    static CopyWriteFault f;
    return f;
}
// Set only by set_place_fallback_for_tests: 1 skips renameat2 in ohne_ersetzen_umbenennen, 2 skips
// the hard link as well.
std::atomic<int> &platz_rueckfall_stufe() {
    static std::atomic<int> s{0};
    return s;
}

// Runs `op` (which returns 0 or an errno value) in a helper thread and calls `progress` every 50 ms until it is
// done: a sync of gigabytes to a slow stick must not freeze the window that shows it.
int warten(const std::function<int()> &op, const TransferProgress &progress, std::uint64_t done, std::uint64_t total) {
    // Without a callback the operation runs inline. progress always receives the same done and
    // total values, because the operation reports nothing in between.
    if (!progress)
        return op();
    std::future<int> f;
    try {
        f = std::async(std::launch::async, op);
    } catch (const std::system_error &) { // no thread to be had: wait without the callback
        return op();
    }
    while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        progress(done, total);
    return f.get();
}

// Puts `fromname` under `toname` unless that name exists: renameat2(RENAME_NOREPLACE); where the file system
// does not know the flag, a hard link and the old name removed; where it has no links, a check and a rename
// (the only form with a window in which another program could create the name). 0 or an errno value.
int ohne_ersetzen_umbenennen(int fromdir, const char *fromname, int todir, const char *toname) {
    const int stufe = platz_rueckfall_stufe().load();
    if (stufe < 1) {
        // Any error other than "flag not supported" (EEXIST, for example) is final and is
        // returned.
        if (::renameat2(fromdir, fromname, todir, toname, RENAME_NOREPLACE) == 0)
            return 0;
        const int e = errno;
        if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP)
            return e;
    }
    if (stufe < 2) {
        if (::linkat(fromdir, fromname, todir, toname, 0) == 0) {
            ::unlinkat(fromdir, fromname, 0);
            return 0;
        }
        const int e = errno;
        if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS && e != EMLINK)
            return e;
    }
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a dangling link count as a taken name.
    if (::fstatat(todir, toname, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromdir, fromname, todir, toname) == 0 ? 0 : errno;
}

// False (with the status set) when the name `to` is taken; `sst` is the source.
bool ziel_frei(const std::string &to, const struct stat &sst, TransferResult &r) {
    struct stat tst {};
    // Any lstat failure counts as a free name. The final check happens only when the copy is put
    // in place.
    if (::lstat(to.c_str(), &tst) != 0)
        return true;
    // A dangling link has the name too; a link to the source is the source.
    r.status = ::stat(to.c_str(), &tst) == 0 && tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino
                   ? TransferStatus::SameFile
                   : TransferStatus::TargetExists;
    r.error = fehlertext(to, EEXIST);
    return false;
}

// The process's umask, read once without changing it (other threads may create files meanwhile; the program never
// changes its umask); -1 when unknown.
int prozess_umask() {
    // Static initialisation runs the lambda once, even with several threads. Example: a line
    // "Umask:\t0022" gives 18 (octal 22); the 7 skips "\nUmask:", and strtol skips the tab.
    static const int u = [] {
        const std::optional<std::string> status = read_file("/proc/self/status");
        if (!status)
            return -1;
        const std::size_t p = status->find("\nUmask:");
        return p == std::string::npos ? -1 : static_cast<int>(std::strtol(status->c_str() + p + 7, nullptr, 8));
    }();
    return u;
}

// The hidden file a copy is written to, beside the target: removed again unless it was put in place. It is made
// with the permission bits it will keep (`modus`); `modus_gesetzt` tells whether the umask left them as they are.
class Temporaerdatei {
public:
    // Tries up to 100 fresh names while open reports EEXIST; any other error stops at once. After
    // 100 taken names the error is EEXIST. modus_gesetzt_ is true only when the umask is known and
    // clears none of the mode bits: 0644 with umask 022 passes, 0666 with umask 022 does not.
    Temporaerdatei(const std::string &ordner, const std::string &name, mode_t modus) {
        for (int versuch = 0; versuch < 100 && fd_ < 0; ++versuch) {
            pfad_ = hidden_temp_name(ordner, name, "kktmp");
            fd_ = ::open(pfad_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modus);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        fehler_ = fd_ < 0 ? errno : 0;
        if (fd_ < 0)
            pfad_.clear();
        const int u = prozess_umask();
        modus_gesetzt_ = u >= 0 && (modus & static_cast<mode_t>(u)) == 0;
    }
    // Every early return in kopieren therefore closes and deletes the partial copy.
    ~Temporaerdatei() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!pfad_.empty() && !behalten_)
            ::unlink(pfad_.c_str());
    }
    Temporaerdatei(const Temporaerdatei &) = delete;
    Temporaerdatei &operator=(const Temporaerdatei &) = delete;

    int fd() const { return fd_; }
    int fehler() const { return fehler_; }
    const std::string &pfad() const { return pfad_; }
    bool modus_gesetzt() const { return modus_gesetzt_; }
    // Closes the file; 0 or the errno value of a failed close (a write error reported late).
    int schliessen() {
        const int r = ::close(fd_);
        // fd_ is set to -1 so that the destructor does not close the descriptor a second time.
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }
    // Call this only after the rename: the temporary name then belongs to the target, and the
    // destructor must not unlink it.
    void behalten() { behalten_ = true; }

private:
    int fd_ = -1;
    int fehler_ = 0;
    std::string pfad_;
    bool modus_gesetzt_ = false;
    bool behalten_ = false;
};

// The copy methods, tried in this order; a step back to the next one happens only on the very
// first call, at offset 0.
enum class Weg { Bereich, Sendfile, LesenSchreiben };

// Files of at least 1 MiB get their space reserved before copying.
constexpr std::uint64_t vorab_belegen_ab = 1024 * 1024;

// Copies the data of `in` into `out` from offset 0 to the end of `in`. Steps adapt to take 10 to 60 ms, so the
// progress callback is heard well within 100 ms. 0, an errno value, or -1 when the callback asked to stop.
int daten_kopieren(int in, int out, std::uint64_t groesse, const std::string &to, const TransferProgress &progress,
                   const CopyWriteFault &fehlerpunkt, std::uint64_t &kopiert) {
    using Uhr = std::chrono::steady_clock;
    // A step starts at 1 MiB. It doubles while a step takes under 10 ms and halves above 60 ms,
    // staying within 64 KiB and 64 MiB.
    constexpr std::size_t kleinster = 64 * 1024, groesster = 64 * 1024 * 1024;
    std::size_t schritt = 1024 * 1024;
    std::vector<char> puffer;
    Weg weg = Weg::Bereich;
    std::uint64_t off = 0;
    kopiert = 0;
    for (;;) {
        std::size_t n = schritt;
        int eingespeist = 0;
        // The test hook may shrink n and return an errno value, which is reported after that step
        // is copied. With n = 4096 and EIO, 4096 bytes are copied, kopiert is set, and EIO is
        // returned. n = 0 with no error means a normal step.
        if (fehlerpunkt) {
            eingespeist = fehlerpunkt(to, off, n);
            if (n == 0 && eingespeist == 0)
                n = schritt;
        }
        const auto t0 = Uhr::now();
        std::size_t erledigt = 0;
        bool ende = false;
        while (erledigt < n) {
            const std::size_t rest = n - erledigt;
            const std::uint64_t pos = off + erledigt;
            ssize_t k = -1;
            if (weg == Weg::Bereich) {
                loff_t a = static_cast<loff_t>(pos), b = static_cast<loff_t>(pos);
                // Own offset variables leave the file positions of both descriptors untouched. The
                // listed errors at offset 0 mean these two files cannot use this call, so sendfile
                // is tried before any byte is written.
                k = ::copy_file_range(in, &a, out, &b, rest, 0);
                if (k < 0 && pos == 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS || errno == EBADF)) {
                    weg = Weg::Sendfile;
                    continue;
                }
            } else if (weg == Weg::Sendfile) {
                off_t a = static_cast<off_t>(pos);
                // sendfile writes at out's file position, so that position is set to pos first;
                // the source offset is passed in a.
                if (::lseek(out, a, SEEK_SET) < 0)
                    return errno;
                k = ::sendfile(out, in, &a, rest);
                if (k < 0 && pos == 0 && (errno == EINVAL || errno == ENOSYS)) {
                    weg = Weg::LesenSchreiben;
                    continue;
                }
            } else {
                if (puffer.empty())
                    puffer.resize(1024 * 1024);
                const ssize_t r = ::pread(in, puffer.data(), std::min(rest, puffer.size()), static_cast<off_t>(pos));
                if (r > 0) {
                    std::size_t geschrieben = 0;
                    while (geschrieben < static_cast<std::size_t>(r)) {
                        const ssize_t w = ::pwrite(out, puffer.data() + geschrieben, r - geschrieben,
                                                   static_cast<off_t>(pos + geschrieben));
                        if (w < 0 && errno == EINTR)
                            continue;
                        // A write that makes no progress and reports no error is treated as a full
                        // device.
                        if (w <= 0)
                            return w < 0 ? errno : ENOSPC;
                        geschrieben += static_cast<std::size_t>(w);
                    }
                }
                // Sharing k routes pread's EINTR, errors and end of file through the same checks
                // as the other two methods.
                k = r;
            }
            if (k < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            // The loop copies until the source reports its end, so a source that grew is copied to
            // its new end and one that shrank stops early.
            if (k == 0) {
                ende = true;
                break;
            }
            erledigt += static_cast<std::size_t>(k);
        }
        off += erledigt;
        kopiert = off;
        // Checked only after off and kopiert are updated, so the injected error comes with the
        // true byte count.
        if (eingespeist != 0)
            return eingespeist;
        if (ende)
            return 0;
        // A callback that returns false ends the copy with -1, which kopieren reports as Aborted.
        if (progress && !progress(off, groesse))
            return -1;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - t0).count();
        if (ms < 10 && schritt < groesster)
            schritt *= 2;
        else if (ms > 60 && schritt > kleinster)
            schritt /= 2;
    }
}

enum class Platz { Neu, Ersetzen };

// Opens the source, accepts only regular files and records their identity. For Platz::Neu it
// rejects a taken target early, then writes the temporary file. Platz::Ersetzen ends in a plain
// rename over the target, and Platz::Neu in ohne_ersetzen_umbenennen. A failure at any step
// returns with r.error set, and the Temporaerdatei removes its file.
TransferResult kopieren(const std::string &from, const std::string &to, const TransferOptions &options, Platz platz) {
    TransferResult r;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        r.error = fehlertext(from, errno);
        return r;
    }
    FileHandle quelle(in);
    struct stat sst {};
    if (::fstat(in, &sst) != 0) {
        r.error = fehlertext(from, errno);
        return r;
    }
    if (!S_ISREG(sst.st_mode)) {
        r.error = fehlertext(from, S_ISDIR(sst.st_mode) ? EISDIR : EINVAL);
        return r;
    }
    r.source = identitaet(sst);
    const auto [ordner, name] = teilen(to);
    if (name.empty()) {
        r.error = fehlertext(to, EISDIR);
        return r;
    }
    // Only an early check; the rename at the end still refuses a name that someone creates in the
    // meantime.
    if (platz == Platz::Neu && !ziel_frei(to, sst, r))
        return r;

    // Only the permission bits: setuid, setgid and sticky bits are not carried over.
    const mode_t modus = sst.st_mode & 0777;
    Temporaerdatei tmp(ordner, name, modus);
    if (tmp.fd() < 0) {
        r.error = fehlertext(to, tmp.fehler());
        return r;
    }
    const std::uint64_t groesse = static_cast<std::uint64_t>(sst.st_size);
    // The whole size first: a full disk shows before a byte is copied, and the file lies in one piece. A small
    // file gains neither (the file system places it in one piece anyway) and the call costs as much as its copy.
    if (groesse >= vorab_belegen_ab &&
        ::fallocate(tmp.fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(groesse)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && errno != EINTR) {
        r.error = fehlertext(to, errno);
        return r;
    }
    CopyWriteFault fehler_fuer_tests;
    {
        // Copied under the lock, so a test that sets a new hook at the same moment cannot race
        // with this copy.
        std::lock_guard<std::mutex> g(fehlerpunkt_mutex());
        fehler_fuer_tests = fehlerpunkt();
    }
    const int e = daten_kopieren(in, tmp.fd(), groesse, to, options.progress, fehler_fuer_tests, r.bytes);
    if (e == -1) {
        r.status = TransferStatus::Aborted;
        return r;
    }
    if (e != 0) {
        r.error = fehlertext(to, e);
        return r;
    }
    // A source that shrank meanwhile leaves allocated blocks behind the end.
    if (r.bytes < groesse)
        ::ftruncate(tmp.fd(), static_cast<off_t>(r.bytes));
    if (!tmp.modus_gesetzt())
        ::fchmod(tmp.fd(), modus);
    // Access and modification times come from the source, and the copy fails if they cannot be
    // set.
    const struct timespec zeiten[2] = {sst.st_atim, sst.st_mtim};
    if (::futimens(tmp.fd(), zeiten) != 0) {
        r.error = fehlertext(to, errno);
        return r;
    }
    if (options.sync) {
        const int fd = tmp.fd();
        // fdatasync runs through warten so that the progress callback keeps firing with the final
        // byte count while the data is written out.
        if (const int s = warten([fd] { return ::fdatasync(fd) == 0 ? 0 : errno; }, options.progress, r.bytes, groesse);
            s != 0) {
            r.error = fehlertext(to, s);
            return r;
        }
    }
    struct stat tst {};
    // The identity is taken from the temporary file; rename keeps the inode, so it still matches
    // the file at `to` once it is in place.
    if (::fstat(tmp.fd(), &tst) != 0) {
        r.error = fehlertext(to, errno);
        return r;
    }
    r.target = identitaet(tst);
    if (const int c = tmp.schliessen(); c != 0) {
        r.error = fehlertext(to, c);
        return r;
    }
    const int p = platz == Platz::Neu ? ohne_ersetzen_umbenennen(AT_FDCWD, tmp.pfad().c_str(), AT_FDCWD, to.c_str())
                                      : (::rename(tmp.pfad().c_str(), to.c_str()) == 0 ? 0 : errno);
    if (p != 0) {
        r.status = p == EEXIST ? TransferStatus::TargetExists : TransferStatus::Failed;
        r.error = fehlertext(to, p);
        return r;
    }
    tmp.behalten();
    if (options.sync)
        sync_folder(ordner);
    r.status = TransferStatus::Ok;
    return r;
}

} // namespace

std::string hidden_temp_name(const std::string &folder, std::string_view name, std::string_view ending) {
    // Example: folder "/d", name "a.txt", process 500, first call: "/d/.a.txt.1f4-1.kktmp" with
    // ending "kktmp". For folder "/", no second slash is added. The name is cut to at most 200
    // bytes and moved back over UTF-8 continuation bytes, so no character is split.
    static std::atomic<unsigned> zaehler{0};
    std::size_t n = std::min<std::size_t>(name.size(), 200);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    // The process id is asked for every time: a forked child writes under its own.
    char tag[48];
    std::snprintf(tag, sizeof tag, ".%x-%x.", static_cast<unsigned>(::getpid()), zaehler.fetch_add(1) + 1);
    return (folder == "/" ? std::string() : folder) + "/." + std::string(name.substr(0, n)) + tag + std::string(ending);
}

namespace {

// The writer's process id from a helper file's name, or 0 when the name is not one of ours.
pid_t helfer_pid(std::string_view name, std::string_view ending) {
    // Accepts names of the form ".<name>.<hex>-<hex>.<ending>", the form that hidden_temp_name
    // writes. Both hex parts must use lowercase digits only, the part before '-' has 1 to 8
    // digits, and punkt at 0 would only be the leading dot. Example: ".a.txt.1f4-1.kktmp" with
    // "kktmp" gives tag "1f4-1" and process id 500.
    if (name.size() < ending.size() + 6 || name[0] != '.' || !name.ends_with(ending) ||
        name[name.size() - ending.size() - 1] != '.')
        return 0;
    std::string_view rest = name.substr(0, name.size() - ending.size() - 1);
    const std::size_t punkt = rest.rfind('.');
    if (punkt == std::string_view::npos || punkt == 0)
        return 0;
    const std::string_view tag = rest.substr(punkt + 1);
    const std::size_t strich = tag.find('-');
    if (strich == 0 || strich == std::string_view::npos || strich + 1 >= tag.size() || strich > 8)
        return 0;
    unsigned long pid = 0;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (i == strich)
            continue;
        if (!hex)
            return 0;
        if (i < strich)
            pid = pid * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<pid_t>(pid);
}

} // namespace

std::size_t sweep_orphaned_helpers(const std::string &folder, std::string_view ending,
                                   const std::function<void(const std::string &path, int fd)> &handle) {
    std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(folder.c_str()), ::closedir);
    if (!d)
        return 0;
    std::size_t n = 0;
    const pid_t selbst = ::getpid();
    while (const dirent *e = ::readdir(d.get())) {
        const pid_t pid = helfer_pid(e->d_name, ending);
        // Our own are being written by another thread of this process; a process that runs is at work.
        if (pid <= 0 || pid == selbst || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const std::string pfad = (folder == "/" ? std::string() : folder) + "/" + e->d_name;
        // O_NOFOLLOW refuses a link put under the name; O_NONBLOCK keeps open from blocking on a
        // FIFO, which the S_ISREG check then skips.
        FileHandle f(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {
        }, jetzt{};
        // A non-blocking exclusive flock skips a file that another holder has locked.
        if (!f.valid() || ::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(f.fd(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that carries the name (nobody put another in its place meanwhile).
        if (::lstat(pfad.c_str(), &jetzt) != 0 || jetzt.st_ino != st.st_ino || jetzt.st_dev != st.st_dev)
            continue;
        handle(pfad, f.fd());
        ++n;
    }
    return n;
}

std::string error_text(int err) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char *t = strerror_r(err, buf, sizeof buf);
    return t ? std::string(t) : std::string("error ") + std::to_string(err);
}

bool file_exists(const std::string &path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string &path) {
    struct stat st {};
    // lstat makes a dangling link count as an existing path.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool make_folder(const std::string &path) {
    if (path.empty())
        return false;
    // 0777 is reduced by the umask. EEXIST counts as success only when the name is a folder.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && folder_exists(path);
}

bool make_folders(const std::string &path) {
    if (path.empty())
        return false;
    if (folder_exists(path))
        return true;
    std::string p = exclude_trailing_separator(path);
    std::size_t pos = 0;
    // Creates each prefix ending before a '/', starting after position 0 so that a leading "/" is
    // never created. Example: "/a/b/c" makes "/a", "/a/b" and then "/a/b/c".
    while ((pos = p.find('/', pos + 1)) != std::string::npos) {
        std::string part = p.substr(0, pos);
        if (!part.empty() && !folder_exists(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (!folder_exists(p) && ::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    return folder_exists(p);
}

std::optional<std::uint64_t> file_size(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::int64_t> file_mtime(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Whole seconds only.
    return static_cast<std::int64_t>(st.st_mtime);
}

bool remove_file(const std::string &path) {
    return ::unlink(path.c_str()) == 0;
}

bool rename_file(const std::string &from, const std::string &to, bool overwrite, std::string *error) {
    if (overwrite) {
        // With overwrite, a plain rename replaces any target.
        if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        set_error(error, to, errno);
        return false;
    }
    // link + unlink fails on an existing target without a window in which both names could be lost.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    int err = errno;
    // EEXIST ends here; other link errors (no hard links, a different file system) go on to the
    // check-then-rename path.
    if (err == EEXIST) {
        set_error(error, to, err);
        return false;
    }
    // Filesystems without hard links: check, then rename.
    if (path_exists(to)) {
        set_error(error, to, EEXIST);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    set_error(error, to, errno);
    return false;
}

bool copy_file_no_overwrite(const std::string &from, const std::string &to, std::string *error) {
    TransferOptions o;
    // Platz::Neu with data and folder synced.
    o.sync = true;
    const TransferResult r = copy_file_checked(from, to, o);
    if (!r.ok() && error)
        *error = r.error;
    return r.ok();
}

bool copy_file_atomic(const std::string &from, const std::string &to, std::string *error) {
    TransferOptions o;
    o.sync = true;
    // Replaces an existing target, with data and folder synced.
    const TransferResult r = kopieren(from, to, o, Platz::Ersetzen);
    if (!r.ok() && error)
        *error = r.error;
    return r.ok();
}

TransferResult copy_file_checked(const std::string &from, const std::string &to, const TransferOptions &options) {
    return kopieren(from, to, options, Platz::Neu);
}

TransferResult move_file_start(const std::string &from, const std::string &to, const TransferOptions &options) {
    // Moves by rename when source and target share a file system. On EXDEV it copies instead, and
    // the source stays until the caller calls finish_move, as move_file_no_overwrite does.
    TransferResult r;
    struct stat sst {};
    if (::stat(from.c_str(), &sst) != 0) {
        r.error = fehlertext(from, errno);
        return r;
    }
    if (!S_ISREG(sst.st_mode)) {
        r.error = fehlertext(from, S_ISDIR(sst.st_mode) ? EISDIR : EINVAL);
        return r;
    }
    r.source = identitaet(sst);
    if (teilen(to).second.empty()) {
        r.error = fehlertext(to, EISDIR);
        return r;
    }
    // A rename where both lie on one file system; EXDEV says they do not.
    const int e = ohne_ersetzen_umbenennen(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
    if (e == 0) {
        if (options.sync) {
            sync_folder(teilen(to).first);
            sync_folder(teilen(from).first);
        }
        r.status = TransferStatus::Ok;
        r.renamed = true;
        // A rename keeps the inode, so target and source are one file.
        r.target = r.source;
        return r;
    }
    if (e == EEXIST) {
        if (ziel_frei(to, sst, r)) { // gone again meanwhile: still no rename over it
            r.status = TransferStatus::TargetExists;
            r.error = fehlertext(to, EEXIST);
        }
        return r;
    }
    if (e != EXDEV) {
        r.error = fehlertext(to, e);
        return r;
    }
    return kopieren(from, to, options, Platz::Neu);
}

TransferStatus finish_move(const std::string &from, const FileIdentity &source, const std::string &to,
                           const FileIdentity &target, std::string *error) {
    // The copy still counts as ours only when device, inode and size match what the copy step
    // recorded.
    const std::optional<FileIdentity> kopie = file_identity(to);
    if (!kopie || kopie->dev != target.dev || kopie->ino != target.ino || kopie->size != target.size) {
        // Someone took the copy away meanwhile: the source is all there is.
        set_error(error, to, ENOENT);
        return TransferStatus::Failed;
    }
    struct stat sst {};
    if (::stat(from.c_str(), &sst) != 0) {
        if (errno == ENOENT)
            return TransferStatus::Ok; // gone already; the copy is what it was
        set_error(error, from, errno);
        return TransferStatus::Failed;
    }
    // The identity covers device, inode, size and modification time in nanoseconds, so any write
    // that changed size or time counts.
    if (!(identitaet(sst) == source)) {
        // Written to while it was copied: the copy is of an older state and goes again.
        ::unlink(to.c_str());
        if (error)
            *error = from + ": " + text_quelle_veraendert;
        return TransferStatus::SourceChanged;
    }
    if (::unlink(from.c_str()) != 0) {
        set_error(error, from, errno);
        return TransferStatus::Failed;
    }
    return TransferStatus::Ok;
}

TransferResult move_file_no_overwrite(const std::string &from, const std::string &to, const TransferOptions &options) {
    TransferResult r = move_file_start(from, to, options);
    if (!r.ok() || r.renamed)
        return r;
    std::string fehler;
    // The target's whole file system is synced before the source is removed, so the only complete
    // copy is never only in memory. On failure the copy is removed and the source stays.
    if (!sync_file_system(to, options.progress, &fehler)) {
        ::unlink(to.c_str());
        r.status = TransferStatus::Failed;
        r.error = fehler;
        return r;
    }
    r.status = finish_move(from, r.source, to, r.target, &r.error);
    return r;
}

bool sync_file_system(const std::string &path, const TransferProgress &progress, std::string *error) {
    // O_NONBLOCK keeps open from blocking on special files; a folder or a file works, since syncfs
    // covers the file system that contains it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        set_error(error, path, errno);
        return false;
    }
    FileHandle f(fd);
    const int e = warten([fd] { return ::syncfs(fd) == 0 ? 0 : errno; }, progress, 0, 0);
    if (e != 0) {
        set_error(error, path, e);
        return false;
    }
    return true;
}

std::optional<FileIdentity> file_identity(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identitaet(st);
}

bool same_file(const std::string &a, const std::string &b) {
    const auto ia = file_identity(a), ib = file_identity(b);
    return ia && ib && ia->dev == ib->dev && ia->ino == ib->ino;
}

bool same_file_system(const std::string &a, const std::string &b) {
    auto geraet = [](const std::string &p) -> std::optional<dev_t> {
        struct stat st {};
        // A path that does not exist yet is judged by its parent folder, e.g. a missing
        // "/mnt/x/new" by "/mnt/x".
        if (::stat(p.c_str(), &st) == 0 || ::stat(teilen(p).first.c_str(), &st) == 0)
            return st.st_dev;
        return std::nullopt;
    };
    const auto da = geraet(a), db = geraet(b);
    return da && db && *da == *db;
}

std::optional<std::uint64_t> free_space(const std::string &path) {
    struct statvfs sv {};
    if (::statvfs(path.c_str(), &sv) != 0)
        return std::nullopt;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(sv.f_bavail) * static_cast<std::uint64_t>(sv.f_frsize);
}

void set_copy_write_fault_for_tests(CopyWriteFault fault) {
    std::lock_guard<std::mutex> g(fehlerpunkt_mutex());
    fehlerpunkt() = std::move(fault);
}

void set_place_fallback_for_tests(int level) {
    platz_rueckfall_stufe().store(level);
}

std::vector<std::string> list_files(const std::string &folder) {
    std::vector<std::string> out;
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return out;
    // Only names that are regular files, following links; the result is sorted by bytes and is
    // empty when the folder cannot be opened.
    while (dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (file_exists(path_join(folder, name)))
            out.push_back(name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> read_file(const std::string &path, std::string *error) {
    FileHandle f = FileHandle::open(path, FileHandle::Mode::Read, error);
    if (!f.valid())
        return std::nullopt;
    // Read straight into a string of the file's size; a file that grows meanwhile is read to its end in pieces.
    std::string data;
    struct stat st {};
    if (::fstat(f.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.resize(static_cast<std::size_t>(st.st_size));
    std::uint64_t off = 0;
    for (;;) {
        // Example: a 10-byte file fills data at once, the buffer then grows by 64 KiB for one more
        // read that returns 0, and it is cut back to 10. An empty or special file starts straight
        // with 64 KiB.
        if (off == data.size())
            data.resize(data.size() + (1 << 16));
        long long n = f.read_at(off, data.data() + off, data.size() - off);
        if (n < 0) {
            set_error(error, path, errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        off += static_cast<std::uint64_t>(n);
    }
    data.resize(off);
    return data;
}

bool write_file(const std::string &path, std::string_view data, std::string *error) {
    // The file is truncated first, so a failed write leaves only part of the new data.
    FileHandle f = FileHandle::open(path, FileHandle::Mode::CreateTruncate, error);
    if (!f.valid())
        return false;
    if (!f.write_at(0, data.data(), data.size())) {
        set_error(error, path, errno);
        return false;
    }
    return true;
}

bool sync_folder(const std::string &folder) {
    // An empty folder name means the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool write_file_atomic(const std::string &path, std::string_view data, std::string *error) {
    const std::string tmp = temporaerer_name(path);
    {
        // O_EXCL refuses a name that already exists. New files get 0666, reduced by the umask.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            set_error(error, tmp, errno);
            return false;
        }
        FileHandle f(fd);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
        // fsync before the rename, so the name never points at data that is not on disk.
        if (!f.write_at(0, data.data(), data.size()) || !f.sync()) {
            set_error(error, tmp, errno);
            f.close();
            ::unlink(tmp.c_str());
            return false;
        }
    }
    return an_die_stelle(tmp, path, error);
}

FileHandle &FileHandle::operator=(FileHandle &&o) noexcept {
    if (this != &o) {
        // Closes the descriptor it owns before taking over the other's.
        close();
        fd_ = o.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
}

int FileHandle::release() {
    // The caller now owns the descriptor, and this handle will not close it.
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileHandle::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileHandle FileHandle::open(const std::string &path, Mode mode, std::string *error) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::ReadWriteCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case Mode::CreateTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        set_error(error, path, errno);
        return FileHandle();
    }
    struct stat st {};
    // Opening a folder read-only succeeds on Linux, so folders are rejected here with EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_error(error, path, EISDIR);
        return FileHandle();
    }
    return FileHandle(fd);
}

long long FileHandle::read_at(std::uint64_t offset, void *buf, std::size_t n) const {
    std::size_t done = 0;
    auto *p = static_cast<char *>(buf);
    // Retries after EINTR and stops at end of file; a count below n means the file ended, and -1
    // means an error with errno set.
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(done);
}

bool FileHandle::write_at(std::uint64_t offset, const void *buf, std::size_t n) {
    std::size_t done = 0;
    const auto *p = static_cast<const char *>(buf);
    // Retries after EINTR until all n bytes are written at offset; false leaves errno set.
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0) {
            // No progress and no error: treat as a full device rather than retrying for ever.
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

std::optional<std::uint64_t> FileHandle::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileHandle::truncate(std::uint64_t size) {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}
bool FileHandle::sync() {
    return ::fsync(fd_) == 0;
}
bool FileHandle::datasync() {
    return ::fdatasync(fd_) == 0;
}

} // namespace kk::platform
