#include "db/cell_arena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <utility>

namespace kk::db {

namespace {

constexpr std::size_t huge_page = 2u << 20;

} // namespace

// Released space: references waiting out the grace period in two batches (the newer one still filling), and the
// free pieces, by place (neighbours are merged, so that pieces do not crumble over a long session) and by length
// (a text takes the shortest piece that holds it).
struct CellArena::FreeSpace {
    std::vector<std::uint64_t> waiting, aging;
    std::chrono::steady_clock::time_point batch_start{};
    unsigned stores_unchecked = 0;
    std::map<std::uint64_t, std::uint64_t> by_place;             // offset -> length
    std::set<std::pair<std::uint64_t, std::uint64_t>> by_length; // (length, offset)

    static bool same_chunk(std::uint64_t a, std::uint64_t b) { return (a >> chunk_bits) == (b >> chunk_bits); }

    void put(std::uint64_t off, std::uint64_t len) {
        if (len == 0)
            return;
        auto next = by_place.lower_bound(off);
        if (next != by_place.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == off && same_chunk(prev->first, off)) {
                by_length.erase({prev->second, prev->first});
                off = prev->first;
                len += prev->second;
                by_place.erase(prev);
            }
        }
        if (next != by_place.end() && off + len == next->first && same_chunk(off, next->first)) {
            by_length.erase({next->second, next->first});
            len += next->second;
            by_place.erase(next);
        }
        by_place.emplace(off, len);
        by_length.emplace(len, off);
    }
    bool take(std::uint64_t len, std::uint64_t &off) {
        auto it = by_length.lower_bound({len, 0});
        if (it == by_length.end())
            return false;
        const std::uint64_t have = it->first;
        off = it->second;
        by_length.erase(it);
        by_place.erase(off);
        if (have > len) {
            by_place.emplace(off + len, have - len);
            by_length.emplace(have - len, off + len);
        }
        return true;
    }
};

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
    if (free_) {
        if (const std::uint64_t ref = store_reused(text))
            return ref;
    }
    if (pos_ + text.size() > capacity_) {
        if (used_chunks_ >= max_chunks)
            throw std::bad_alloc();
        // The rest of the current chunk is left behind: garbage, and free space when the arena reuses space.
        if (capacity_ > pos_) {
            garbage_ += capacity_ - pos_;
            if (free_)
                free_->put((static_cast<std::uint64_t>(used_chunks_ - 1) << chunk_bits) + pos_, capacity_ - pos_);
        }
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

void CellArena::release_bytes(std::uint64_t ref) {
    if (!free_)
        free_ = std::make_unique<FreeSpace>();
    free_->waiting.push_back(ref);
    garbage_ += ref & length_mask;
}

// Moves the older batch to the free pieces once the newer one has waited the grace period: every reference in the
// older batch was released before the newer batch began, so it has waited at least that long.
void CellArena::age_released() {
    FreeSpace &f = *free_;
    if (f.waiting.empty() && f.aging.empty())
        return;
    // The clock is asked every few stores only (on some machines it is a system call); a later look only makes the
    // wait longer.
    if (grace_ > std::chrono::steady_clock::duration::zero() && ++f.stores_unchecked < 64)
        return;
    f.stores_unchecked = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - f.batch_start < grace_)
        return;
    for (const std::uint64_t ref : f.aging)
        f.put(ref >> length_bits, ref & length_mask);
    f.aging.clear();
    f.aging.swap(f.waiting);
    f.batch_start = now;
}

std::uint64_t CellArena::store_reused(std::string_view text) {
    age_released();
    std::uint64_t off = 0;
    if (!free_->take(text.size(), off))
        return 0;
    std::memcpy(chunks_[off >> chunk_bits] + (off & (chunk_size - 1)), text.data(), text.size());
    garbage_ -= text.size();
    return (off << length_bits) | text.size();
}

void CellArena::swap(CellArena &o) noexcept {
    std::swap(chunks_, o.chunks_);
    std::swap(used_chunks_, o.used_chunks_);
    std::swap(pos_, o.pos_);
    std::swap(capacity_, o.capacity_);
    std::swap(next_capacity_, o.next_capacity_);
    std::swap(garbage_, o.garbage_);
    std::swap(reserved_, o.reserved_);
    std::swap(sizes_, o.sizes_);
    std::swap(free_, o.free_);
    std::swap(grace_, o.grace_);
}

void CellArena::clear() {
    free_.reset();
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
        fresh[i].store(refs_ ? refs_[i].load(std::memory_order_relaxed) : fill_, std::memory_order_relaxed);
    for (std::size_t i = keep; i < capacity; ++i)
        fresh[i].store(0, std::memory_order_relaxed);
    refs_ = std::move(fresh);
    view_.store(refs_.get(), std::memory_order_release);
    capacity_ = capacity;
    fill_ = 0;
}

void CellColumn::fill_lazily(std::size_t capacity, std::uint64_t ref) {
    view_.store(nullptr, std::memory_order_release);
    refs_.reset();
    capacity_ = capacity;
    fill_ = ref;
}

void CellColumn::materialise() {
    std::unique_ptr<std::atomic<std::uint64_t>[]> fresh(capacity_ ? new std::atomic<std::uint64_t>[capacity_]
                                                                  : nullptr);
    for (std::size_t i = 0; i < capacity_; ++i)
        fresh[i].store(fill_, std::memory_order_relaxed);
    refs_ = std::move(fresh);
    view_.store(refs_.get(), std::memory_order_release);
    fill_ = 0;
}

} // namespace kk::db
