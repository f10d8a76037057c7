/*
 * Reports facts about the running program and the system, and keeps one instance per data folder.
 * instance_name turns a data folder into a lock name. SingleInstanceLock::acquire takes an flock
 * on a file of that name, and socket_path derives the matching socket path from it. The instance
 * that holds the lock listens on that path and calls accept_request whenever the socket turns
 * readable. A later start that finds the lock taken calls send_activation with the same path.
 */
#include "platform/system.h"

#include <malloc.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::platform {

VersionNumbers program_version() {
    return {KK_VERSION_MAJOR, KK_VERSION_MINOR, KK_VERSION_RELEASE, KK_VERSION_BUILD};
}

std::string program_file() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned count n; -1 or
    // 0 gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string program_folder() {
    std::string f = program_file();
    return f.empty() ? std::string() : std::string(extract_file_dir(f));
}

bool os_version(OsVersion &out) {
    out = {};
    utsname u{};
    if (uname(&u) != 0)
        return false;
    // For example, "6.1.0-13-amd64" gives major 6 and minor 1; when the release does not parse,
    // both stay 0 from the reset above.
    std::sscanf(u.release, "%d.%d", &out.major, &out.minor);
    std::string name;
    std::ifstream rel("/etc/os-release");
    std::string line;
    while (std::getline(rel, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // Twelve is the length of "PRETTY_NAME="; quotes are stripped only when the same kind
            // stands at both ends, so an unquoted value is kept whole.
            name = line.substr(12);
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
                name = name.substr(1, name.size() - 2);
            break;
        }
    }
    // Without /etc/os-release or its PRETTY_NAME line the brackets stay empty, as in "Linux 6.1
    // []".
    out.text =
        std::string(u.sysname) + " " + std::to_string(out.major) + "." + std::to_string(out.minor) + " [" + name + "]";
    return true;
}

bool bind_to_first_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    // A pid of 0 means the calling thread, so only the thread that calls this is bound.
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string instance_name(std::string_view program, const std::string &data_folder) {
    std::error_code ec;
    // When either call fails, the folder text is hashed as given; otherwise links and ".." are
    // resolved, even for parts that do not exist yet.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(data_folder, ec), ec);
    std::string canonical = ec ? data_folder : p.string();
    // A trailing '/' is dropped so "/data/" and "/data" hash alike, while the root "/" is kept.
    if (canonical.size() > 1 && canonical.back() == '/')
        canonical.pop_back();
    // FNV-1a, 64 bits: stable across builds and runs, unlike std::hash.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : canonical) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string(program) + "-" + hex;
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

bool SingleInstanceLock::acquire(const std::string &name, const std::string &folder) {
    // Letting go of any lock held first allows acquire to be called again with another name.
    release();
    std::string dir = folder.empty() ? runtime_folder() : folder;
    // The user id keeps two users of a shared temp folder apart.
    path_ = path_join(dir, name + "." + std::to_string(getuid()) + ".lock");
    // path_ is set before the open, so lock_path and socket_path still work when the file cannot
    // be made, which then counts as held.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return true;
    // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK instead of waiting; only that error
    // reports another holder.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        return err != EWOULDBLOCK;
    }
    return true;
}

void SingleInstanceLock::release() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

std::string SingleInstanceLock::socket_path() const {
    const std::string_view ext = ".lock";
    // Before any acquire path_ is empty, so there is no socket path; "name.1000.lock" becomes
    // "name.1000.sock".
    if (path_.size() < ext.size() || path_.compare(path_.size() - ext.size(), ext.size(), ext) != 0)
        return {};
    return path_.substr(0, path_.size() - ext.size()) + ".sock";
}

namespace {

bool socket_address(const std::string &path, sockaddr_un &addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating zero the memset supplies, so a path of sizeof
    // sun_path bytes or more is refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

} // namespace

ActivationListener::~ActivationListener() {
    close();
}

bool ActivationListener::listen(const std::string &path) {
    close();
    sockaddr_un addr;
    if (!socket_address(path, addr))
        return false;
    // SOCK_NONBLOCK lets accept in accept_request return at once when no connection is pending.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0)
        return false;
    // Nobody else listens here while the caller holds the lock: what lies at the path is a dead process's socket.
    struct stat st {};
    // lstat does not follow links, so only a socket itself is removed; anything else at the path
    // makes bind fail.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    if (::bind(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        close();
        return false;
    }
    // Set right after bind, so that close() unlinks the socket file when chmod or listen fail.
    path_ = path;
    // The peer's user is checked at every connection as well; the mode keeps other users from connecting at all.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd_, 4) != 0) {
        close();
        return false;
    }
    return true;
}

void ActivationListener::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

std::optional<std::string> ActivationListener::accept_request() {
    if (fd_ < 0)
        return std::nullopt;
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return std::nullopt;
    std::optional<std::string> line;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::getuid()) {
        // The receive timeout keeps a peer that connects but sends nothing from holding the caller
        // longer than a second.
        timeval tv{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string text;
        char buf[128];
        // One short line; anything longer is not a request of ours.
        while (text.size() < 256 && text.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t end = text.find('\n');
        // Text without a newline is not a request; bytes after the first newline are dropped.
        if (end != std::string::npos)
            line = text.substr(0, end);
    }
    ::close(c);
    return line;
}

bool send_activation(const std::string &path, std::string_view line) {
    sockaddr_un addr;
    if (!socket_address(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::string text(line);
    text.push_back('\n');
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    for (std::size_t sent = 0; ok && sent < text.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE; partial sends
        // resume at sent, and a return of 0 counts as failure.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

void speicher_behalten() {
    // 16 << 20 is 16 MiB, used both as the trim threshold and as the extra asked for at each heap
    // growth.
    constexpr int behalten = 16 << 20;
    ::mallopt(M_TRIM_THRESHOLD, behalten);
    ::mallopt(M_TOP_PAD, behalten);
}

} // namespace kk::platform
