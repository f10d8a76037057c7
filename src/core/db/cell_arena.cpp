#include "db/cell_arena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace kk::db {

namespace {

constexpr std::size_t huge_page = 2u << 20;

} // namespace

// Chunks come straight from the kernel (never from the heap, so they are returned when the arena is cleared),
// aligned to 2 MiB and offered for huge pages.
char *CellArena::map_chunk(std::uint64_t size) {
    if (size < chunk_size) {
        void *mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<char *>(mem);
    }
    const std::size_t span = chunk_size + huge_page;
    void *raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (base + huge_page - 1) & ~static_cast<std::uintptr_t>(huge_page - 1);
    if (aligned > base)
        ::munmap(raw, aligned - base);
    const std::uintptr_t tail = aligned + chunk_size;
    if (base + span > tail)
        ::munmap(reinterpret_cast<void *>(tail), base + span - tail);
    ::madvise(reinterpret_cast<void *>(aligned), chunk_size, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
}

CellArena::CellArena() = default;

CellArena::~CellArena() {
    clear();
}

std::uint64_t CellArena::store(std::string_view text) {
    if (text.empty())
        return empty_ref;
    if (text.size() > max_cell)
        text = text.substr(0, max_cell);
    if (pos_ + text.size() > capacity_) {
        if (used_chunks_ >= max_chunks)
            throw std::bad_alloc();
        if (!chunks_) {
            chunks_.reset(new char *[max_chunks]());
            sizes_.reset(new std::uint64_t[max_chunks]());
        }
        // Small tables stay small: chunks start at 64 KiB and double up to 4 MiB.
        std::uint64_t size = next_capacity_;
        while (size < text.size())
            size *= 2;
        if (size > chunk_size)
            size = chunk_size;
        chunks_[used_chunks_] = map_chunk(size);
        sizes_[used_chunks_] = size;
        ++used_chunks_;
        reserved_ += size;
        capacity_ = size;
        next_capacity_ = size < chunk_size ? size * 2 : chunk_size;
        pos_ = 0;
    }
    const std::uint64_t off = (static_cast<std::uint64_t>(used_chunks_ - 1) << chunk_bits) + pos_;
    std::memcpy(chunks_[used_chunks_ - 1] + pos_, text.data(), text.size());
    pos_ += text.size();
    return (off << length_bits) | text.size();
}

void CellArena::clear() {
    for (std::size_t i = 0; i < used_chunks_; ++i) {
        ::munmap(chunks_[i], sizes_[i]);
        chunks_[i] = nullptr;
    }
    used_chunks_ = 0;
    pos_ = 0;
    capacity_ = 0;
    next_capacity_ = first_chunk;
    reserved_ = 0;
    garbage_ = 0;
}

void CellColumn::resize(std::size_t capacity) {
    if (capacity == capacity_)
        return;
    std::unique_ptr<std::atomic<std::uint64_t>[]> fresh(capacity ? new std::atomic<std::uint64_t>[capacity] : nullptr);
    const std::size_t keep = capacity < capacity_ ? capacity : capacity_;
    for (std::size_t i = 0; i < keep; ++i)
        fresh[i].store(refs_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (std::size_t i = keep; i < capacity; ++i)
        fresh[i].store(0, std::memory_order_relaxed);
    refs_ = std::move(fresh);
    capacity_ = capacity;
}

} // namespace kk::db
