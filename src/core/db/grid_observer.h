// How a view learns of changes in a grid (the database engine or the dynamic grid). A Qt model implements it; core
// never paints. Calls come on the thread that changed the grid.
#pragma once

#include <cstdint>

namespace kk::db {

class GridObserver {
public:
    virtual ~GridObserver() = default;
    // Rows first..last (inclusive) changed their contents.
    virtual void rows_changed(std::int64_t first, std::int64_t last) = 0;
    // The shape of the grid changed: its new row count and the number of columns a view shows.
    virtual void row_count_changed(std::int64_t rows, std::int64_t visible_cols) = 0;
    // Everything changed.
    virtual void reset() = 0;

    // The view's cursor; -1 when the view has none.
    virtual std::int64_t current_row() const { return -1; }
    virtual std::int64_t current_col() const { return -1; }
    virtual void set_current_row(std::int64_t) {}
    virtual void set_current_col(std::int64_t) {}
};

} // namespace kk::db
