// Compact cell storage: cell texts live in large chunks of one arena, a cell is a 64-bit reference (offset and
// length). A changed cell gets new bytes and its reference is swapped atomically, so a reader on another thread
// sees the old or the new text, never a mix; old bytes stay until the arena is cleared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kk::db {

class CellArena {
public:
    static constexpr std::uint64_t length_bits = 24;
    static constexpr std::uint64_t length_mask = (1ull << length_bits) - 1;
    // The reference of a cell that is not in memory.
    static constexpr std::uint64_t placeholder_ref = length_mask;
    static constexpr std::uint64_t empty_ref = 0;
    // A longer text is cut (a record in a file holds at most 102400 bytes anyway).
    static constexpr std::size_t max_cell = std::size_t{1} << 22;

    CellArena();
    ~CellArena();
    CellArena(const CellArena &) = delete;
    CellArena &operator=(const CellArena &) = delete;

    // Copies the bytes into the arena; texts longer than max_cell are cut.
    std::uint64_t store(std::string_view text);
    std::string_view view(std::uint64_t ref) const {
        const std::uint64_t len = ref & length_mask;
        if (len == 0 || len == placeholder_ref)
            return {};
        const std::uint64_t off = ref >> length_bits;
        return {chunks_[off >> chunk_bits] + (off & (chunk_size - 1)), static_cast<std::size_t>(len)};
    }
    static bool is_placeholder(std::uint64_t ref) { return ref == placeholder_ref; }
    void release(std::uint64_t ref) {
        const std::uint64_t len = ref & length_mask;
        if (len != placeholder_ref)
            garbage_ += len;
    }
    void clear();
    std::uint64_t bytes_reserved() const { return reserved_; }
    std::uint64_t garbage() const { return garbage_; }

private:
    static char *map_chunk(std::uint64_t size);
    static constexpr std::uint64_t chunk_bits = 22; // 4 MiB
    static constexpr std::uint64_t chunk_size = 1ull << chunk_bits;
    static constexpr std::size_t max_chunks = 1u << 14; // 64 GiB
    std::unique_ptr<char *[]> chunks_;
    std::size_t used_chunks_ = 0;
    std::uint64_t pos_ = 0;      // position in the current chunk
    std::uint64_t capacity_ = 0; // size of the current chunk: small first, growing to chunk_size
    std::uint64_t next_capacity_ = first_chunk;
    static constexpr std::uint64_t first_chunk = 1u << 16;
    std::uint64_t garbage_ = 0;
    std::uint64_t reserved_ = 0;
    std::unique_ptr<std::uint64_t[]> sizes_;
};

// One column of references with a fixed capacity; reads and writes of one reference are atomic.
class CellColumn {
public:
    CellColumn() = default;
    explicit CellColumn(std::size_t capacity) { resize(capacity); }
    void resize(std::size_t capacity);
    std::size_t capacity() const { return capacity_; }
    std::uint64_t get(std::size_t r) const { return refs_[r].load(std::memory_order_acquire); }
    void set(std::size_t r, std::uint64_t ref) { refs_[r].store(ref, std::memory_order_release); }

private:
    std::unique_ptr<std::atomic<std::uint64_t>[]> refs_;
    std::size_t capacity_ = 0;
};

} // namespace kk::db
