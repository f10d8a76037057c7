#include "db/cell_arena.h"

#include <cstring>
#include <new>

namespace kk::db {

CellArena::CellArena() : chunks_(new char *[max_chunks]()) {}

CellArena::~CellArena() { clear(); }

std::uint64_t CellArena::store(std::string_view text) {
    if (text.empty())
        return empty_ref;
    if (text.size() > max_cell)
        text = text.substr(0, max_cell);
    if (pos_ + text.size() > chunk_size) {
        if (used_chunks_ >= max_chunks)
            throw std::bad_alloc();
        chunks_[used_chunks_++] = new char[chunk_size];
        pos_ = 0;
    }
    const std::uint64_t off = (static_cast<std::uint64_t>(used_chunks_ - 1) << chunk_bits) + pos_;
    std::memcpy(chunks_[used_chunks_ - 1] + pos_, text.data(), text.size());
    pos_ += text.size();
    return (off << length_bits) | text.size();
}

void CellArena::clear() {
    for (std::size_t i = 0; i < used_chunks_; ++i) {
        delete[] chunks_[i];
        chunks_[i] = nullptr;
    }
    used_chunks_ = 0;
    pos_ = chunk_size;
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
