// Compact cell storage: cell texts live in large chunks of one arena, a cell is a 64-bit reference (offset and
// length). A changed cell gets new bytes and its reference is swapped atomically, so a reader on another thread
// sees the old or the new text, never a mix.
//
// The bytes of a replaced cell are reused, so that a long session of edits does not grow the arena: released
// space waits out a grace period (a reader on another thread that took the old reference just before the swap
// has long finished copying it by then) and is then handed to later texts, exact sizes first, else split from
// the smallest free piece that holds the text. Chunks are never given back before the arena is cleared, so even
// a reader far too slow for the grace period reads mapped memory.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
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
    // The cell that held `ref` holds something else now: its bytes may be reused after the grace period.
    void release(std::uint64_t ref) {
        const std::uint64_t len = ref & length_mask;
        if (len != 0 && len != placeholder_ref)
            release_bytes(ref);
    }
    void clear();
    // Exchanges the texts of two arenas (the references of one stay valid in the other).
    void swap(CellArena &o) noexcept;
    std::uint64_t bytes_reserved() const { return reserved_; }
    // Bytes handed out from the chunks: the live texts and the garbage.
    std::uint64_t bytes_used() const { return reserved_ - (capacity_ - pos_); }
    // Released bytes not (yet) reused.
    std::uint64_t garbage() const { return garbage_; }

    // How long released bytes wait before they are reused.
    static constexpr std::chrono::milliseconds standard_grace{100};
    void set_grace(std::chrono::steady_clock::duration grace) { grace_ = grace; }

private:
    struct FreeSpace;
    void release_bytes(std::uint64_t ref);
    std::uint64_t store_reused(std::string_view text);
    void age_released();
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
    std::unique_ptr<FreeSpace> free_; // made at the first release
    std::chrono::steady_clock::duration grace_ = standard_grace;
};

// One column of references with a fixed capacity; reads and writes of one reference are atomic. A column can
// also stand for "every cell holds this reference" without memory, until the first cell is set.
class CellColumn {
public:
    CellColumn() = default;
    explicit CellColumn(std::size_t capacity) { resize(capacity); }
    CellColumn(CellColumn &&o) noexcept { *this = std::move(o); }
    CellColumn &operator=(CellColumn &&o) noexcept {
        refs_ = std::move(o.refs_);
        view_.store(refs_.get(), std::memory_order_release);
        o.view_.store(nullptr, std::memory_order_release);
        capacity_ = o.capacity_;
        fill_ = o.fill_;
        return *this;
    }
    // Entries that come with a larger capacity hold the empty reference.
    void resize(std::size_t capacity);
    // Every cell of `capacity` holds `ref`, and no memory is taken yet.
    void fill_lazily(std::size_t capacity, std::uint64_t ref);
    std::size_t capacity() const { return capacity_; }
    std::uint64_t get(std::size_t r) const {
        const std::atomic<std::uint64_t> *p = view_.load(std::memory_order_acquire);
        return p ? p[r].load(std::memory_order_acquire) : fill_;
    }
    void set(std::size_t r, std::uint64_t ref) {
        if (!refs_)
            materialise();
        refs_[r].store(ref, std::memory_order_release);
    }

private:
    void materialise();
    std::unique_ptr<std::atomic<std::uint64_t>[]> refs_;
    std::atomic<const std::atomic<std::uint64_t> *> view_{nullptr}; // refs_, for readers on other threads
    std::size_t capacity_ = 0;
    std::uint64_t fill_ = 0; // what every cell holds while refs_ is null
};

} // namespace kk::db
