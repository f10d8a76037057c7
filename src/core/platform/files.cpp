#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/datetime.h"
#include "platform/paths.h"

namespace kk::platform {
namespace {

void set_error(std::string *error, const std::string &path, int err) {
    if (error)
        *error = path + ": " + error_text(err);
}

// A name beside `path` for the file that replaces it once complete.
std::string temporaerer_name(const std::string &path) {
    return path + "." + format_compact_millis(now_local()) + "." + std::to_string(::getpid()) + ".tmp";
}

// The complete temporary file takes the place of `path` (gone again when that fails).
bool an_die_stelle(const std::string &tmp, const std::string &path, std::string *error) {
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, path, errno);
        ::unlink(tmp.c_str());
        return false;
    }
    sync_folder(std::string(extract_file_dir(path)));
    return true;
}

} // namespace

std::string error_text(int err) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char *t = strerror_r(err, buf, sizeof buf);
    return t ? std::string(t) : std::string("error ") + std::to_string(err);
}

bool file_exists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool make_folder(const std::string &path) {
    if (path.empty())
        return false;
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
    return static_cast<std::int64_t>(st.st_mtime);
}

bool remove_file(const std::string &path) {
    return ::unlink(path.c_str()) == 0;
}

bool rename_file(const std::string &from, const std::string &to, bool overwrite, std::string *error) {
    if (overwrite) {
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
    FileHandle in = FileHandle::open(from, FileHandle::Mode::Read, error);
    if (!in.valid())
        return false;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_error(error, to, errno);
        return false;
    }
    FileHandle out(fd);
    char buf[1 << 16];
    std::uint64_t off = 0;
    for (;;) {
        long long n = in.read_at(off, buf, sizeof buf);
        if (n < 0) {
            set_error(error, from, errno);
            out.close();
            ::unlink(to.c_str());
            return false;
        }
        if (n == 0)
            break;
        if (!out.write_at(off, buf, static_cast<std::size_t>(n))) {
            set_error(error, to, errno);
            out.close();
            ::unlink(to.c_str());
            return false;
        }
        off += static_cast<std::uint64_t>(n);
    }
    struct stat st {};
    if (::fstat(in.fd(), &st) == 0)
        ::fchmod(out.fd(), st.st_mode & 07777);
    return true;
}

bool copy_file_atomic(const std::string &from, const std::string &to, std::string *error) {
    const std::string tmp = temporaerer_name(to);
    if (!copy_file_no_overwrite(from, tmp, error))
        return false;
    {
        FileHandle f = FileHandle::open(tmp, FileHandle::Mode::ReadWrite, error);
        if (!f.valid() || !f.sync()) {
            if (f.valid())
                set_error(error, tmp, errno);
            ::unlink(tmp.c_str());
            return false;
        }
    }
    return an_die_stelle(tmp, to, error);
}

std::vector<std::string> list_files(const std::string &folder) {
    std::vector<std::string> out;
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return out;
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
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            set_error(error, tmp, errno);
            return false;
        }
        FileHandle f(fd);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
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
        close();
        fd_ = o.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
}

int FileHandle::release() {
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
