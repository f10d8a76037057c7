/*
 * Keeps the table's in-memory state: row and column counts, row infos, the free-slot list and
 * cells stored as references into an arena. setrowcount_i and geruest_setzen size the arrays in
 * multiples of a growth step that raise_step only raises. Every cell change goes through
 * set_cell_ref, which counts it for its column and releases the old arena reference. The sizing
 * methods demand that the caller hold the base lock, while dbclear takes the lock itself and
 * resets everything, the step included.
 */
#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "ui/dialogs.h"

namespace kk::db {

TDbDynGridBase::TDbDynGridBase(std::string debugname, ui::Dialogs &dialogs)
    : fcs_Base_("TDbDynGrid " + debugname + " cs_Base"), fdebugname_(std::move(debugname)), dialogs_(dialogs) {}

TDbDynGridBase::~TDbDynGridBase() = default;

std::string TDbDynGridBase::quelle() const {
    return "\n\rQuelle:" + fdebugname_;
}

// Throws instead of warning, so a shape change made without the base lock stops before it touches
// the arrays.
void TDbDynGridBase::assert_base(const char *what, const char *source) const {
    if (!fcs_Base_.IsActive())
        throw AssertionFailure(std::string(what) + " fcs_Base not active!", source);
}

// An unset file index (-1) or any index past the loaded names gives "x", the same mark the text
// forms use for missing numbers.
std::string TDbDynGridBase::file_name_of(std::int32_t file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= fdbnamen_.size())
        return "x";
    return fdbnamen_[static_cast<std::size_t>(file)].dbname;
}

static std::string num_or_x(std::int64_t v) {
    return v < 0 ? "x" : std::to_string(v);
}

// Rows outside 0..ferc_-1 and emptied rows give an empty string. Without a record number the flag
// is shown as x too.
std::string TDbDynGridBase::rowinfo_text(std::int64_t r) const {
    if (r < 0 || r >= ferc_)
        return {};
    const RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    if (ri.empty())
        return {};
    std::string s;
    s += ri.state;
    s += '\t';
    s += file_name_of(ri.file);
    s += '\t';
    s += ri.rec < 0 ? std::string("x") : dbformat::ten_digits(ri.rec);
    s += '\t';
    s += ri.rec < 0 ? std::string("x") : std::string(1, ri.flag);
    s += '\t';
    s += num_or_x(ri.offset);
    s += '\t';
    s += num_or_x(ri.length);
    s += '\t';
    return s;
}

// Consumed entries stay as empty strings so that each position still matches its index in the
// list. A free slot has no record, so its number and flag are x.
std::vector<std::string> TDbDynGridBase::freeslot_texts() const {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i <= fdbrowsinfdeletedrowindex_; ++i) {
        const FreeSlot &f = fdbrowsinfdeleted_[static_cast<std::size_t>(i)];
        if (f.file < 0)
            out.emplace_back();
        else
            out.push_back("N\t" + file_name_of(f.file) + "\tx\tx\t" + std::to_string(f.offset) + "\t" +
                          std::to_string(f.length) + "\t");
    }
    return out;
}

// The step never shrinks here, only dbclear lowers it. For example, n = 600000 picks 500000 and n
// = 60000 picks 50000.
void TDbDynGridBase::raise_step(std::int64_t n) {
    std::int64_t step = 10000;
    if (n > 1000000)
        step = 1000000;
    else if (n > 500000)
        step = 500000;
    else if (n > 100000)
        step = 100000;
    else if (n > 50000)
        step = 50000;
    if (step > fdatamemblockcurrent_)
        fdatamemblockcurrent_ = step;
}

void TDbDynGridBase::setcolcount_i(std::int64_t n) {
    assert_base("TDbDynGridBase.setcolcount_i()", source_path);
    if (n < 0) {
        dialogs_.warning("TDbDynGrid: setcolcount: Wert unterschreitet 0!" + quelle());
        return;
    }
    if (n == colcount())
        return;
    note_shape_change();
    const std::size_t old = fdaten_.size();
    fdaten_.resize(static_cast<std::size_t>(n));
    for (std::size_t c = old; c < fdaten_.size(); ++c)
        fdaten_[c].resize(static_cast<std::size_t>(physical_rows_));
}

void TDbDynGridBase::setrowcount_i(std::int64_t n) {
    assert_base("TDbDynGridBase.setrowcount_i()", source_path);
    if (n < 0) {
        dialogs_.warning("TDbDynGrid: setrowcount: Wert unterschreitet 0!" + quelle());
        return;
    }
    if (n == ferc_)
        return;
    note_shape_change();
    raise_step(n);
    // Rounds n up to a multiple of the step: n = 25000 with step 10000 gives 30000.
    const std::int64_t cap =
        n == 0 ? 0 : ((n + fdatamemblockcurrent_ - 1) / fdatamemblockcurrent_) * fdatamemblockcurrent_;
    fmrc_ = cap;
    // The arrays hold the capacity, except that small tables grow by doubling inside the first step so that a
    // table of a few rows does not cost the memory of ten thousand.
    std::int64_t phys = physical_rows_;
    // Example: growing from 0 to 3 rows gives min(10000, max(3, 0, 16)) = 16, and growing to 17
    // gives 32. When the table shrinks, the arrays are cut only down to cap.
    if (n > phys)
        phys = cap > 10000 ? cap : std::min<std::int64_t>(cap, std::max<std::int64_t>({n, phys * 2, 16}));
    else if (phys > cap)
        phys = cap;
    if (phys != physical_rows_) {
        for (auto &col : fdaten_)
            col.resize(static_cast<std::size_t>(phys));
        fdbrowsinf_.resize(static_cast<std::size_t>(phys));
        fdbrowsinf_.shrink_to_fit();
        physical_rows_ = phys;
    }
    // Rows that come into use start empty.
    for (std::int64_t r = ferc_; r < n; ++r) {
        for (auto &col : fdaten_)
            col.set(static_cast<std::size_t>(r), CellArena::empty_ref);
        fdbrowsinf_[static_cast<std::size_t>(r)] = RowInfo{};
    }
    ferc_ = n;
}

// Ignores the earlier row count. The arrays get no doubling headroom, and every cell starts as a
// placeholder that is loaded on demand.
void TDbDynGridBase::geruest_setzen(std::span<const RowInfo> zeilen) {
    assert_base("TDbDynGridBase.geruest_setzen()", source_path);
    const auto n = static_cast<std::int64_t>(zeilen.size());
    note_shape_change();
    raise_step(n);
    const std::int64_t cap =
        n == 0 ? 0 : ((n + fdatamemblockcurrent_ - 1) / fdatamemblockcurrent_) * fdatamemblockcurrent_;
    fmrc_ = cap;
    const std::int64_t phys = cap > 10000 ? cap : std::min<std::int64_t>(cap, std::max<std::int64_t>(n, 16));
    for (auto &col : fdaten_)
        col.fill_lazily(static_cast<std::size_t>(phys), CellArena::placeholder_ref);
    fdbrowsinf_.assign(zeilen.begin(), zeilen.end());
    // Rows past n up to the physical size get empty row infos (state 0).
    fdbrowsinf_.resize(static_cast<std::size_t>(phys));
    fdbrowsinf_.shrink_to_fit();
    physical_rows_ = phys;
    ferc_ = n;
}

// Columns are dropped before the arena is cleared. The change counters are not reset, so change
// stamps keep growing across loads.
void TDbDynGridBase::dbclear() {
    CsGuard g(fcs_Base_);
    note_shape_change();
    fdaten_.clear();
    arena_.clear();
    fdatamemblockcurrent_ = 10000;
    fmrc_ = 0;
    physical_rows_ = 0;
    ferc_ = 0;
    fdbmode_ = 0;
    fdbrowsinf_.clear();
    fdbrowsinf_.shrink_to_fit();
    fdbrowsinfdeleted_.clear();
    fdbrowsinfdeleted_.shrink_to_fit();
    fdbrowsinfdeletedrowindex_ = -1;
    first_free_candidate_ = 0;
}

void TDbDynGridBase::store_cell(std::int64_t c, std::int64_t r, std::string_view text) {
    set_cell_ref(c, r, arena_.store(text));
}

void TDbDynGridBase::set_cell_ref(std::int64_t c, std::int64_t r, std::uint64_t ref) {
    auto &col = fdaten_[static_cast<std::size_t>(c)];
    // Columns past max_columns share the last counter.
    auto &changes = column_changes_[std::min<std::size_t>(static_cast<std::size_t>(c), max_columns)];
    changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    // The old reference is released only after store_cell has stored the new text.
    arena_.release(col.get(static_cast<std::size_t>(r)));
    col.set(static_cast<std::size_t>(r), ref);
}

// True when any column of row r still holds a placeholder, meaning some cell of the row has not
// been read from its file.
bool TDbDynGridBase::row_has_placeholder(std::int64_t r) const {
    for (const auto &col : fdaten_)
        if (CellArena::is_placeholder(col.get(static_cast<std::size_t>(r))))
            return true;
    return false;
}

} // namespace kk::db
