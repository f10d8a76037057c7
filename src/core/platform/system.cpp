#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/file.h>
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
    utsname u {};
    if (uname(&u) != 0)
        return false;
    std::sscanf(u.release, "%d.%d", &out.major, &out.minor);
    std::string name;
    std::ifstream rel("/etc/os-release");
    std::string line;
    while (std::getline(rel, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            name = line.substr(12);
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
                name = name.substr(1, name.size() - 2);
            break;
        }
    }
    out.text = std::string(u.sysname) + " " + std::to_string(out.major) + "." + std::to_string(out.minor) + " [" +
               name + "]";
    return true;
}

bool bind_to_first_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire(const std::string &name, const std::string &folder) {
    release();
    std::string dir = folder.empty() ? runtime_folder() : folder;
    // The user id keeps two users of a shared temp folder apart.
    path_ = path_join(dir, name + "." + std::to_string(getuid()) + ".lock");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return true;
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

} // namespace kk::platform
