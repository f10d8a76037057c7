#include "platform/regular_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kk::platform {

FileHandle open_regular(const std::string &path, std::string *error, RegularOpenInfo *info, bool write) {
    auto fehler = [&](const std::string &grund) {
        const int err = errno;
        if (error)
            *error = path + ": " + grund;
        errno = err;
        return FileHandle();
    };
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fehler(error_text(errno));
    FileHandle f(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fehler(error_text(errno));
    if (!S_ISREG(st.st_mode)) {
        // errno as a caller that reports it expects it.
        f.close();
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return fehler("keine reguläre Datei");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fehler(error_text(errno));
    if (info) {
        info->size = static_cast<std::uint64_t>(st.st_size);
        info->mtime = static_cast<std::int64_t>(st.st_mtime);
    }
    return f;
}

std::optional<std::string> read_regular_file(const std::string &path, std::string *error) {
    RegularOpenInfo info;
    FileHandle f = open_regular(path, error, &info);
    if (!f.valid())
        return std::nullopt;
    std::string out;
    // The size is a hint only: the file may grow or shrink while it is read.
    out.resize(static_cast<std::size_t>(info.size) + 1);
    std::size_t n = 0;
    for (;;) {
        if (n == out.size())
            out.resize(out.size() * 2);
        const long long r = f.read_at(n, out.data() + n, out.size() - n);
        if (r < 0) {
            if (error)
                *error = path + ": " + error_text(errno);
            return std::nullopt;
        }
        if (r == 0)
            break;
        n += static_cast<std::size_t>(r);
    }
    out.resize(n);
    return out;
}

} // namespace kk::platform
