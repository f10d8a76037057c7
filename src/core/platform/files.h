// File-system services. Errors are reported as results, never thrown; texts name the file.
#pragma once

#include <cstdint>
#include <functional>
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
// Copies a file (through the copy engine below, on disk before it takes its name); fails when the target exists.
bool copy_file_no_overwrite(const std::string &from, const std::string &to, std::string *error = nullptr);
// Copies a file through a temporary file beside the target, replacing an existing target only once the copy is
// complete and on disk.
bool copy_file_atomic(const std::string &from, const std::string &to, std::string *error = nullptr);

// ---- The copy engine ----
//
// Every copy the program makes goes the same way: the data is written to a hidden temporary file beside the target
// (".<name>.<tag>.kktmp"), allocated at its full size first, filled in steps with copy_file_range (sendfile, then
// read/write where a file system offers no such copy), given the source's permission bits and times, and only
// then put under its name with renameat2(RENAME_NOREPLACE); where a file system lacks that flag a hard link takes
// its place, and where it lacks links a check followed by a rename. A failure or an abort removes the temporary
// file: a partial file never carries the real name, and an existing file is never overwritten.
//
// A move on one file system is a rename that refuses an existing target. Across file systems it is a copy, then
// (for a whole batch) one syncfs of the target's file system, then the source is deleted only when it is still
// the file that was read (device, inode, size and modification time) and the copy is still in place.

// A file as the engine saw it.
struct FileIdentity {
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

enum class TransferStatus {
    Ok,
    TargetExists,  // another file has the target's name
    SameFile,      // source and target are one file (same device and inode)
    Aborted,       // the progress callback asked to stop
    SourceChanged, // a moved source changed before it could be deleted (its copy was removed again)
    Failed,        // an error of the file system; `error` names the file and the reason
};

// Bytes done of the current file; false asks the engine to stop. It is called after every step of the data, and
// the steps are sized to take well under 100 ms. While the engine waits for the disk (a sync) it is called every
// 50 ms, but the wait cannot be cut short: its answer is then ignored.
using TransferProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct TransferOptions {
    TransferProgress progress;
    // The copy reaches the disk (fdatasync) before it takes its name. A batch leaves this to one syncfs.
    bool sync = false;
};

struct TransferResult {
    TransferStatus status = TransferStatus::Failed;
    std::string error;       // a text naming the file; empty for Ok
    FileIdentity source;     // the source as it was read
    FileIdentity target;     // the new file (a copy)
    bool renamed = false;    // a move done by a rename on one file system: nothing left to do
    std::uint64_t bytes = 0; // bytes copied
    bool ok() const { return status == TransferStatus::Ok; }
};

// Copies `from` to `to`, which must not exist.
TransferResult copy_file_checked(const std::string &from, const std::string &to, const TransferOptions &options = {});
// The first half of a move: a rename on one file system (`renamed` set; done), otherwise a copy of the source,
// which stays until finish_move.
TransferResult move_file_start(const std::string &from, const std::string &to, const TransferOptions &options = {});
// The second half of a move across file systems, once the copy is on disk (sync_file_system): deletes the source
// when it is still `source` and the copy at `to` is still `target`. A source that changed gives SourceChanged and
// the copy is deleted instead; a source that cannot be deleted gives Failed and the copy stays.
TransferStatus finish_move(const std::string &from, const FileIdentity &source, const std::string &to,
                           const FileIdentity &target, std::string *error = nullptr);
// A whole move of one file: start, sync, finish.
TransferResult move_file_no_overwrite(const std::string &from, const std::string &to,
                                      const TransferOptions &options = {});
// syncfs of the file system holding `path` (a file or folder), waited for while `progress` is called.
bool sync_file_system(const std::string &path, const TransferProgress &progress = {}, std::string *error = nullptr);
// The identity of the file at `path` (links followed).
std::optional<FileIdentity> file_identity(const std::string &path);
// True when both paths name one file (device and inode, links followed).
bool same_file(const std::string &a, const std::string &b);
// True when both paths lie on one file system (for a path that does not exist yet, its folder counts).
bool same_file_system(const std::string &a, const std::string &b);
// Bytes an ordinary user may still write on the file system holding `path`.
std::optional<std::uint64_t> free_space(const std::string &path);

// Fault point for tests: called before each step of a copy's data is written for the target `to` (the final name),
// with the offset and the step's length; it may shorten `n`, and a result other than 0 makes the write fail with
// that errno value once those `n` bytes are written. Never set by the program.
using CopyWriteFault = std::function<int(const std::string &to, std::uint64_t offset, std::size_t &n)>;
void set_copy_write_fault_for_tests(CopyWriteFault fault);
// For tests of the fallbacks on file systems without them: 1 acts as if renameat2 lacked RENAME_NOREPLACE, 2 as if
// hard links were missing too; 0 is the program's way.
void set_place_fallback_for_tests(int level);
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
