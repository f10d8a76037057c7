// The running program and the system it runs on.
#pragma once

#include <string>

namespace kk::platform {

struct VersionNumbers {
    int major = 0, minor = 0, release = 0, build = 0;
};

// The version this program was built as (major.minor.release.build).
VersionNumbers program_version();
// Full path of the running program file; empty when it cannot be told.
std::string program_file();
// Folder of the running program file, without trailing separator.
std::string program_folder();

struct OsVersion {
    int major = 0, minor = 0;
    std::string text; // e.g. "Linux 6.1 [Debian GNU/Linux 12 (bookworm)]"
};
// The kernel's name and version and the distribution's name; false when the kernel cannot be asked.
bool os_version(OsVersion &out);

// Binds the process to the first processor; false when the system refuses.
bool bind_to_first_processor();

// Held for the process's lifetime: a lock file named after the program in the runtime folder, held with flock,
// so the kernel releases it when the process dies.
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;
    ~SingleInstanceLock();
    // True when this process now holds the lock `name`; false when another process holds it.
    // An error (folder not writable) counts as held here, so the program still starts.
    bool acquire(const std::string &name, const std::string &folder = {});
    void release();
    const std::string &lock_path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace kk::platform
