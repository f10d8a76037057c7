// The running program and the system it runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The name of the single-instance lock of a program in a data folder: the program's name, "-" and 16 hex digits
// of a hash of the folder's canonical path. Two data folders run side by side; two spellings of one folder (a
// link, a trailing separator, "..") share one lock.
std::string instance_name(std::string_view program, const std::string &data_folder);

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
    // The activation socket that belongs to this lock: the lock file's path ending in ".sock".
    std::string socket_path() const;

private:
    int fd_ = -1;
    std::string path_;
};

// The running instance's end of the activation channel: a Unix-domain socket (mode 0600) on which a second start
// of the program asks the running one to come to the front. Only connections of the same user are heard.
class ActivationListener {
public:
    ActivationListener() = default;
    ActivationListener(const ActivationListener &) = delete;
    ActivationListener &operator=(const ActivationListener &) = delete;
    ~ActivationListener();
    // Listens at `path`, replacing a socket left there by a process that died (the caller holds the lock the
    // socket belongs to). False when the socket cannot be made.
    bool listen(const std::string &path);
    void close();
    // The listening socket, to be watched for readability; -1 when not listening.
    int fd() const { return fd_; }
    // Accepts one waiting connection and reads its one line (without line end). nullopt when no connection is
    // waiting, the peer is another user, or it sent no line within a second.
    std::optional<std::string> accept_request();

private:
    int fd_ = -1;
    std::string path_;
};

inline constexpr std::string_view activation_request = "activate";

// Sends one line to the instance listening at `path`; true when it was delivered.
bool send_activation(const std::string &path, std::string_view line = activation_request);

// Keeps freed heap memory for reuse instead of handing it back to the system at once. Reading a file's tags and
// stream facts allocates and frees buffers of 100 kB and more; with the allocator's default (return what lies
// free above 128 kB) every file of an index build faulted in fresh pages: 15 % of a build's time. Called first
// thing by the programs.
void speicher_behalten();

} // namespace kk::platform
