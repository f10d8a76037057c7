/*
 * Implements the checked cursor reads and the size-bounded file reads. Every ByteCursor read first
 * calls can_read, so a short buffer gives nullopt or false and leaves pos_ as it was. Multi-byte
 * integers are built by two helpers that fold the bytes into a 64-bit value, either big-endian or
 * little-endian, and the result is then narrowed. BoundedFile fixes its size once, when it is
 * opened or wrapped. Its read_into serves each request from the memory buffer, then from a kept
 * head, then from the handle, in that order. read, read_exact and read_file_region are all built
 * on it.
 */
#include "media/byte_cursor.h"
#include "platform/regular_open.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kk::media {

bool ByteCursor::seek(std::size_t pos) {
    // Only pos equal to size_ is allowed at the end, so seek(size()) leaves remaining() at zero
    // and at_end() true.
    if (pos > size_)
        return false;
    pos_ = pos;
    return true;
}

bool ByteCursor::skip(std::size_t n) {
    if (!can_read(n))
        return false;
    pos_ += n;
    return true;
}

namespace {

// The first byte is the most significant: bytes 0x01 0x02 give 0x0102 = 258. n is at most 8, so
// the value fits.
std::uint64_t big_endian(const std::uint8_t *p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t little_endian(const std::uint8_t *p, std::size_t n) {
    std::uint64_t v = 0;
    // The loop walks from the last byte down, so the first byte ends up least significant: bytes
    // 0x01 0x02 give 0x0201 = 513.
    for (std::size_t i = n; i > 0; --i)
        v = (v << 8) | p[i - 1];
    return v;
}

} // namespace

std::optional<std::uint8_t> ByteCursor::u8() {
    if (!can_read(1))
        return std::nullopt;
    // The post-increment returns the byte at the old position and only then moves on.
    return data_[pos_++];
}

// Each generated reader checks the full width before it reads, so a partial value never moves the
// cursor. The 24-bit readers widen their result to uint32.
#define KK_CURSOR_READ(name, type, n, order)                                                                           \
    std::optional<type> ByteCursor::name() {                                                                           \
        if (!can_read(n))                                                                                              \
            return std::nullopt;                                                                                       \
        auto v = static_cast<type>(order(data_ + pos_, n));                                                            \
        pos_ += n;                                                                                                     \
        return v;                                                                                                      \
    }

KK_CURSOR_READ(u16be, std::uint16_t, 2, big_endian)
KK_CURSOR_READ(u16le, std::uint16_t, 2, little_endian)
KK_CURSOR_READ(u24be, std::uint32_t, 3, big_endian)
KK_CURSOR_READ(u24le, std::uint32_t, 3, little_endian)
KK_CURSOR_READ(u32be, std::uint32_t, 4, big_endian)
KK_CURSOR_READ(u32le, std::uint32_t, 4, little_endian)
KK_CURSOR_READ(u64be, std::uint64_t, 8, big_endian)
KK_CURSOR_READ(u64le, std::uint64_t, 8, little_endian)

#undef KK_CURSOR_READ

std::optional<std::uint32_t> ByteCursor::synchsafe32() {
    if (!can_read(4))
        return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (data_[pos_ + i] & 0x7Fu);
    pos_ += 4;
    return v;
}

std::optional<std::string_view> ByteCursor::bytes(std::size_t n) {
    if (!can_read(n))
        return std::nullopt;
    // The view points into the cursor's buffer; nothing is copied.
    std::string_view v(reinterpret_cast<const char *>(data_) + pos_, n);
    pos_ += n;
    return v;
}

bool ByteCursor::copy(void *dst, std::size_t n) {
    if (!can_read(n))
        return false;
    // When n is zero the memcpy is skipped, since data_ may be null in a default cursor.
    if (n > 0)
        std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return true;
}

std::optional<ByteCursor> ByteCursor::take(std::size_t n) {
    if (!can_read(n))
        return std::nullopt;
    // The sub-cursor starts at its own position 0, so offsets inside it are relative to the chunk.
    ByteCursor sub(data_ + pos_, n);
    pos_ += n;
    return sub;
}

bool ByteCursor::looking_at(std::string_view magic) const {
    // An empty magic always matches without touching data_.
    return magic.size() <= remaining() && (magic.empty() || std::memcmp(data_ + pos_, magic.data(), magic.size()) == 0);
}

bool ByteCursor::match(std::string_view magic) {
    if (!looking_at(magic))
        return false;
    pos_ += magic.size();
    return true;
}

std::optional<std::uint8_t> ByteCursor::peek_u8(std::size_t at) const {
    // Peeks use absolute offsets and ignore pos_.
    if (at >= size_)
        return std::nullopt;
    return data_[at];
}

std::optional<std::uint16_t> ByteCursor::peek_u16be(std::size_t at) const {
    // at > size_ is tested first, so size_ - at cannot wrap around.
    if (at > size_ || size_ - at < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(big_endian(data_ + at, 2));
}

std::optional<std::uint32_t> ByteCursor::peek_u32be(std::size_t at) const {
    if (at > size_ || size_ - at < 4)
        return std::nullopt;
    return static_cast<std::uint32_t>(big_endian(data_ + at, 4));
}

std::optional<std::uint32_t> ByteCursor::peek_u32le(std::size_t at) const {
    if (at > size_ || size_ - at < 4)
        return std::nullopt;
    return static_cast<std::uint32_t>(little_endian(data_ + at, 4));
}

std::string_view ByteCursor::rest() const {
    // An empty buffer returns an empty view before data_, which may be null, is used.
    if (size_ == 0)
        return {};
    return std::string_view(reinterpret_cast<const char *>(data_) + pos_, size_ - pos_);
}

std::string_view ByteCursor::all() const {
    if (size_ == 0)
        return {};
    return std::string_view(reinterpret_cast<const char *>(data_), size_);
}

// ---------------------------------------------------------------------------------------------------------------

std::optional<BoundedFile> BoundedFile::open(const std::string &path, std::string *error) {
    auto handle = kk::platform::open_regular(path, error);
    if (!handle.valid())
        return std::nullopt;
    return wrap(std::move(handle));
}

std::optional<BoundedFile> BoundedFile::wrap(kk::platform::FileHandle handle) {
    if (!handle.valid())
        return std::nullopt;
    // A handle whose size cannot be taken is refused.
    auto size = handle.size();
    if (!size)
        return std::nullopt;
    return BoundedFile(std::move(handle), *size);
}

std::optional<BoundedFile> BoundedFile::open_regular(const std::string &path, std::string *error) {
    kk::platform::RegularOpenInfo info;
    auto handle = kk::platform::open_regular(path, error, &info);
    if (!handle.valid())
        return std::nullopt;
    // The size comes from the look made at opening, with no second query. Only this path sets
    // mtime_.
    BoundedFile f(std::move(handle), info.size);
    f.mtime_ = info.mtime;
    return f;
}

void BoundedFile::keep_head(std::size_t length) {
    // The old head is dropped first, so a skipped or failed read leaves none kept.
    head_.reset();
    head_size_ = 0;
    // A length beyond the file is clamped: a request for 1 MB of a 10 kB file keeps 10 kB.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_));
    if (in_memory_ || n == 0)
        return;
    auto head = std::make_unique_for_overwrite<char[]>(n);
    const long long got = handle_.read_at(0, head.get(), n);
    // got may be below n if the file shrank; head_size_ records what was actually read.
    if (got <= 0)
        return;
    head_ = std::move(head);
    head_size_ = static_cast<std::size_t>(got);
}

BoundedFile BoundedFile::from_memory(std::string_view bytes) {
    // The handle stays empty; it is never read because in_memory_ is set.
    BoundedFile f(kk::platform::FileHandle(), bytes.size());
    f.memory_ = bytes;
    f.in_memory_ = true;
    return f;
}

std::optional<std::string> BoundedFile::read(std::uint64_t offset, std::uint64_t max_length) const {
    // An offset at or past the end gives an empty string, not an error.
    if (offset >= size_)
        return std::string();
    // The allocation is capped by what the file holds: at offset 10 of a 100-byte file, max_length
    // 1000 gives 90 bytes.
    std::uint64_t n = std::min(max_length, size_ - offset);
    std::string out(static_cast<std::size_t>(n), '\0');
    long long got = read_into(offset, out.data(), out.size());
    if (got < 0)
        return std::nullopt;
    // The file may have shrunk since it was opened.
    out.resize(static_cast<std::size_t>(got));
    return out;
}

std::optional<std::string> BoundedFile::read_exact(std::uint64_t offset, std::uint64_t length) const {
    // This check runs before any allocation. Writing it as size_ - offset avoids the overflow that
    // offset + length could cause.
    if (offset > size_ || size_ - offset < length)
        return std::nullopt;
    auto out = read(offset, length);
    // A short read (the file shrank) counts as failure.
    if (!out || out->size() != length)
        return std::nullopt;
    return out;
}

long long BoundedFile::read_into(std::uint64_t offset, void *buf, std::size_t capacity) const {
    if (offset >= size_)
        return 0;
    std::uint64_t n = std::min<std::uint64_t>(capacity, size_ - offset);
    if (in_memory_) {
        if (n > 0)
            std::memcpy(buf, memory_.data() + offset, static_cast<std::size_t>(n));
        return static_cast<long long>(n);
    }
    // The whole range must lie inside the head; a range that crosses its end goes to the handle.
    if (offset + n <= head_size_) {
        if (n > 0)
            std::memcpy(buf, head_.get() + offset, static_cast<std::size_t>(n));
        return static_cast<long long>(n);
    }
    return handle_.read_at(offset, buf, static_cast<std::size_t>(n));
}

std::optional<std::string> read_file_region(const std::string &path, std::uint64_t offset, std::uint64_t max_length,
                                            std::string *error) {
    auto file = BoundedFile::open(path, error);
    if (!file)
        return std::nullopt;
    auto out = file->read(offset, max_length);
    // A failed open has already set *error, so only a read error is named here.
    if (!out && error)
        *error = path + ": Lesefehler";
    return out;
}

} // namespace kk::media
