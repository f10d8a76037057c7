// File-system services. Errors are reported as results, never thrown; texts name the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kk::platform {

bool file_exists(const std::string &path);   // a regular file (links followed)
bool folder_exists(const std::string &path); // a folder (links followed)
bool path_exists(const std::string &path);   // anything, links not followed
// Creates the folder with all missing parents; true when it exists afterwards.
bool make_folders(const std::string &path);
bool make_folder(const std::string &path); // one level
std::optional<std::uint64_t> file_size(const std::string &path);
// Modification time as seconds since the epoch.
std::optional<std::int64_t> file_mtime(const std::string &path);
bool remove_file(const std::string &path);
// Renames; fails when the target exists and `overwrite` is false.
bool rename_file(const std::string &from, const std::string &to, bool overwrite, std::string *error = nullptr);
// Copies a file; fails when the target exists.
bool copy_file_no_overwrite(const std::string &from, const std::string &to, std::string *error = nullptr);
// Copies a file through a temporary file beside the target, replacing an existing target only once the copy is
// complete and on disk.
bool copy_file_atomic(const std::string &from, const std::string &to, std::string *error = nullptr);
// Names (not paths) of the regular files in a folder, sorted by byte order.
std::vector<std::string> list_files(const std::string &folder);

// Whole-file helpers.
std::optional<std::string> read_file(const std::string &path, std::string *error = nullptr);
bool write_file(const std::string &path, std::string_view data, std::string *error = nullptr);
// Writes via a temporary file in the same folder, fsync and rename: the old file or the new one, never half.
bool write_file_atomic(const std::string &path, std::string_view data, std::string *error = nullptr);
// fsync of a folder, after a rename inside it.
bool sync_folder(const std::string &folder);

// The text of an errno value.
std::string error_text(int err);

// Move-only owner of a file descriptor.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle &&o) noexcept : fd_(o.release()) {}
    FileHandle &operator=(FileHandle &&o) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();

    enum class Mode { Read, ReadWrite, ReadWriteCreate, CreateTruncate };
    // Opens; on failure the handle is empty and *error holds a text naming the file.
    static FileHandle open(const std::string &path, Mode mode, std::string *error = nullptr);

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release();
    void close();

    // Reads up to n bytes at offset; returns the count read (short at the end), or -1.
    long long read_at(std::uint64_t offset, void *buf, std::size_t n) const;
    // Writes all n bytes at offset; false on any failure.
    bool write_at(std::uint64_t offset, const void *buf, std::size_t n);
    std::optional<std::uint64_t> size() const;
    bool truncate(std::uint64_t size);
    bool sync();     // fsync
    bool datasync(); // fdatasync

private:
    int fd_ = -1;
};

} // namespace kk::platform
