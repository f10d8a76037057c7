// Bounds-checked reading of bytes taken from outside the program (media files, tags).
//
// Every parser of a file format reads through a ByteCursor: each read is checked against what the buffer holds
// before it touches a byte. A failed read returns nullopt (or false) and leaves the position where it was, so a
// parser can test the result and stop. Sizes found inside a file are never trusted: compare them with
// remaining() (or read through take(), which checks) before using them.
//
// BoundedFile does the same for a file on disk: every region read is limited by the file's size, so a size
// field in a damaged file can never make the program allocate or read more than the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kk::media {

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const void *data, std::size_t size) : data_(static_cast<const std::uint8_t *>(data)), size_(size) {}
    explicit ByteCursor(std::string_view bytes) : ByteCursor(bytes.data(), bytes.size()) {}
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : ByteCursor(bytes.data(), bytes.size()) {}

    std::size_t size() const { return size_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool at_end() const { return pos_ >= size_; }
    bool can_read(std::size_t n) const { return n <= remaining(); }

    // Moves to an absolute position; the end itself is allowed. False (position kept) beyond it.
    bool seek(std::size_t pos);
    // Moves forward by n bytes; false (position kept) when fewer remain.
    bool skip(std::size_t n);

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16be();
    std::optional<std::uint16_t> u16le();
    std::optional<std::uint32_t> u24be();
    std::optional<std::uint32_t> u24le();
    std::optional<std::uint32_t> u32be();
    std::optional<std::uint32_t> u32le();
    std::optional<std::uint64_t> u64be();
    std::optional<std::uint64_t> u64le();
    // The ID3v2 synchsafe integer: four bytes of 7 bits each, most significant first (28 bits).
    std::optional<std::uint32_t> synchsafe32();

    // The next n bytes as a view into the buffer (valid as long as the buffer lives), and the cursor moves on.
    std::optional<std::string_view> bytes(std::size_t n);
    // Copies the next n bytes to dst.
    bool copy(void *dst, std::size_t n);
    // A cursor over the next n bytes (for a chunk, frame or block whose size the file states); moves on.
    std::optional<ByteCursor> take(std::size_t n);
    // True when the next bytes equal `magic`; the position moves past them only on a match.
    bool match(std::string_view magic);
    // Like match() but never moves.
    bool looking_at(std::string_view magic) const;

    // Reads without moving, at an absolute offset of the buffer.
    std::optional<std::uint8_t> peek_u8(std::size_t at) const;
    std::optional<std::uint16_t> peek_u16be(std::size_t at) const;
    std::optional<std::uint32_t> peek_u32be(std::size_t at) const;
    std::optional<std::uint32_t> peek_u32le(std::size_t at) const;

    // Everything from the position to the end, and the whole buffer.
    std::string_view rest() const;
    std::string_view all() const;

private:
    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// A file opened for reading whose size is taken once at opening. Reads are limited to that size.
class BoundedFile {
public:
    // Opens for reading (other programs may go on reading and writing). On failure *error names the file.
    static std::optional<BoundedFile> open(const std::string &path, std::string *error = nullptr);
    // Wraps an open handle (for readers that get a stream); the size is taken now.
    static std::optional<BoundedFile> wrap(kk::platform::FileHandle handle);
    // Opens a file that is expected to be a regular one, with a single look at it after opening: the open
    // cannot block (a FIFO named like a media file), and anything but a regular file is closed and refused.
    // For callers that have just seen the path as a regular file; open() checks the path first.
    static std::optional<BoundedFile> open_regular(const std::string &path, std::string *error = nullptr);
    // Bytes in memory read like a file (for tests and fuzzing); they must outlive the object.
    static BoundedFile from_memory(std::string_view bytes);

    std::uint64_t size() const { return size_; }

    // Reads up to `max_length` bytes from `offset`, fewer when the file ends earlier, none at or beyond its end.
    // Allocates at most what the file holds there. nullopt on a read error.
    std::optional<std::string> read(std::uint64_t offset, std::uint64_t max_length) const;
    // Reads exactly `length` bytes from `offset`; nullopt when the file does not hold them (nothing allocated).
    std::optional<std::string> read_exact(std::uint64_t offset, std::uint64_t length) const;
    // Reads into a caller's buffer of `capacity` bytes; returns the count read (0 at the end) or -1 on error.
    long long read_into(std::uint64_t offset, void *buf, std::size_t capacity) const;

    // Reads the first `length` bytes (fewer when the file is shorter) in one go and keeps them: later reads that
    // lie wholly inside them are served from memory, so several readers can share one open file without each
    // going to the disk for the same header. A failed read keeps nothing.
    void keep_head(std::size_t length);
    std::size_t head_kept() const { return head_size_; }
    // The modification time (seconds since 1970) from the look at the file when open_regular opened it.
    std::optional<std::int64_t> mtime() const { return mtime_; }

private:
    BoundedFile(kk::platform::FileHandle handle, std::uint64_t size) : handle_(std::move(handle)), size_(size) {}
    kk::platform::FileHandle handle_;
    std::string_view memory_;
    std::unique_ptr<char[]> head_;
    std::size_t head_size_ = 0;
    std::optional<std::int64_t> mtime_;
    bool in_memory_ = false;
    std::uint64_t size_ = 0;
};

// Reads a region of a file by path, bounded by its size (see BoundedFile::read).
std::optional<std::string> read_file_region(const std::string &path, std::uint64_t offset, std::uint64_t max_length,
                                            std::string *error = nullptr);

} // namespace kk::media
