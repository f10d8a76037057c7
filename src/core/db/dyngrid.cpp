/*
 * Keeps a table as one vector of text cells per column, all columns of one length, and tells an
 * attached GridObserver when its shape or rows change. The row count ferc_ is logical: columns are
 * sized in whole blocks ahead of it, and cells past it are kept empty so that a later growth finds
 * them blank. Cell changes take fcs_Base_, notifications take fcs_Graphic_, and file loading and
 * saving hold fcs_FileIO_ throughout. Bad arguments and file failures become Dialogs warnings, not
 * exceptions; the text form has one row per line with every field ended by text_field_mark.
 */
#include "db/dyngrid.h"

#include <algorithm>

#include "db/compare.h"
#include "db/text_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::db {

namespace {

// Occurrences are replaced left to right without overlap, and the search goes on after the
// inserted text, so it is never rescanned: "a-b" with "-" to "--" gives "a--b".
std::string replace_all(const std::string &s, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0, p;
    while ((p = s.find(what, start)) != std::string::npos) {
        out.append(s, start, p - start);
        out.append(with);
        start = p + what.size();
    }
    out.append(s, start, std::string::npos);
    return out;
}

} // namespace

TdynGrid::TdynGrid(std::string setdebugname, ui::Dialogs &dialogs, GridObserver *setdrawgrid)
    : fdebugname_(std::move(setdebugname)), dialogs_(dialogs) {
    // No observer is set yet, so clearall only resets the counts; setdrawgrid then resets the view
    // and reports the shape.
    clearall();
    if (setdrawgrid)
        this->setdrawgrid(setdrawgrid);
}

std::string TdynGrid::quelle() const {
    return "\n\rQuelle:" + fdebugname_;
}

void TdynGrid::setdrawgrid(GridObserver *view) {
    {
        std::lock_guard g(fcs_Graphic_);
        fdrawgrid_ = view;
        // Forgetting the last reported shape makes size_view notify the new view even when the
        // shape is unchanged.
        view_rows_ = view_cols_ = -1;
    }
    if (view) {
        view->reset();
        size_view();
    }
}

void TdynGrid::clearall() {
    {
        std::lock_guard g(fcs_Base_);
        // The block size goes back to its smallest value; clearing fdaten_ destroys the columns
        // with their memory, and -1 means no highlighted row.
        fdatamemblockcurrent_ = 10000;
        fdaten_.clear();
        fmrc_ = 0;
        ferc_ = 0;
        fhlrow_ = -1;
    }
    if (fdrawgrid_)
        fdrawgrid_->reset();
    size_view();
}

void TdynGrid::clearlikestringgrid() {
    const std::int64_t cc = colcount();
    coldata kept;
    {
        std::lock_guard g(fcs_Base_);
        // Emptied cells keep their memory; rows beyond the count are empty already.
        for (auto &c : fdaten_)
            for (std::int64_t r = 0; r < ferc_ && r < static_cast<std::int64_t>(c.size()); ++r)
                c[static_cast<std::size_t>(r)].clear();
        // The columns are moved aside because clearall takes fcs_Base_ itself, so it must run
        // after this lock is released and must not free them.
        kept.swap(fdaten_);
    }
    clearall();
    {
        std::lock_guard g(fcs_Base_);
        fdaten_.swap(kept);
    }
    // After the swap the column count is already cc, so this only reports the shape;
    // setrowcount(1) then sets fmrc_ to one block of 10000 while the columns keep their longer
    // length.
    setcolcount(cc);
    setrowcount(1);
}

// For 5 columns with 2 invisible the view is told 3 columns, and only when rows or columns differ
// from the last report.
void TdynGrid::size_view() {
    if (!fdrawgrid_)
        return;
    std::lock_guard g(fcs_Graphic_);
    const std::int64_t rows = rowcount();
    const std::int64_t cols = std::max<std::int64_t>(0, colcount() - fccinvis_);
    if (rows != view_rows_ || cols != view_cols_) {
        view_rows_ = rows;
        view_cols_ = cols;
        fdrawgrid_->row_count_changed(rows, cols);
    }
}

void TdynGrid::repaint_row(std::int64_t r) {
    // A negative r marks every row from 0 to rowcount() - 1 as changed.
    if (!fdrawgrid_ || !fdrawgrid_autorepaint_)
        return;
    std::lock_guard g(fcs_Graphic_);
    if (r < 0)
        fdrawgrid_->rows_changed(0, rowcount() - 1);
    else
        fdrawgrid_->rows_changed(r, r);
}

void TdynGrid::setcolcount(std::int64_t n) {
    if (n < 0) {
        dialogs_.warning("TdynGrid: setcolcount(): Wert unterschreitet 0!" + quelle());
        return;
    }
    if (n != colcount()) {
        std::lock_guard g(fcs_Base_);
        // New columns take the length of column 0, or fmrc_ when there are none, so all columns
        // share one length: after setrowcount(5) with no columns fmrc_ is 10000, and
        // setcolcount(2) then makes two columns of 10000 cells.
        const std::size_t rows = fdaten_.empty() ? static_cast<std::size_t>(fmrc_) : fdaten_[0].size();
        fdaten_.resize(static_cast<std::size_t>(n));
        for (auto &c : fdaten_)
            if (c.size() < rows)
                c.resize(rows);
    }
    size_view();
}

void TdynGrid::setrowcount(std::int64_t n) {
    if (n < 0) {
        dialogs_.warning("TdynGrid: setrowcount(): Wert unterschreitet 0!" + quelle());
        return;
    }
    // An unchanged count returns before any notification.
    if (n == ferc_)
        return;
    // The block size grows with the request and only shrinks in clearall: n = 120000 picks 100000,
    // and afterwards even setrowcount(5) rounds to 100000.
    std::int64_t step = 10000;
    if (n > 1000000)
        step = 1000000;
    else if (n > 500000)
        step = 500000;
    else if (n > 100000)
        step = 100000;
    else if (n > 50000)
        step = 50000;
    {
        std::lock_guard g(fcs_Base_);
        // Rows leaving the table are cleared so that a later growth finds them empty.
        if (n < ferc_)
            for (auto &c : fdaten_)
                for (std::int64_t r = n; r < ferc_ && r < static_cast<std::int64_t>(c.size()); ++r)
                    c[static_cast<std::size_t>(r)].clear();
        ferc_ = n;
        if (step > fdatamemblockcurrent_)
            fdatamemblockcurrent_ = step;
        // n rounded up to a whole block: 120000 with block 100000 gives 200000, and 0 gives 0.
        const std::int64_t cap =
            n == 0 ? 0 : ((n + fdatamemblockcurrent_ - 1) / fdatamemblockcurrent_) * fdatamemblockcurrent_;
        if (cap != fmrc_) {
            fmrc_ = cap;
            // Without columns fmrc_ is still stored; setcolcount later uses it as the length of
            // new columns.
            if (fdaten_.empty())
                dialogs_.warning("TdynGrid: setrowcount(): Keine Rows vorhanden da Colcount 0!" + quelle());
        }
        // The columns grow by whole blocks and keep their (emptied) cells when the table shrinks, so that a list
        // filled again reuses them; clearall gives the memory back.
        for (auto &c : fdaten_) {
            // Columns grow here but never shrink; reserving cap first lets a column reach the
            // block boundary in one allocation.
            if (static_cast<std::size_t>(n) > c.size()) {
                if (static_cast<std::size_t>(cap) > c.capacity())
                    c.reserve(static_cast<std::size_t>(cap));
                c.resize(static_cast<std::size_t>(cap));
            }
        }
    }
    size_view();
}

void TdynGrid::setinvisiblecols(std::int64_t n) {
    // No upper bound is applied here; size_view keeps the visible column count from going below 0.
    fccinvis_ = n < 0 ? 0 : n;
    size_view();
}

void TdynGrid::sethighlightrow(std::int64_t r) {
    const std::int64_t old = fhlrow_;
    fhlrow_ = r;
    // The old row is repainted so its highlight disappears; a negative r then repaints every row.
    if (old >= 0 && old != r)
        repaint_row(old);
    repaint_row(r);
}

std::string TdynGrid::getcell(std::int64_t c, std::int64_t r) const {
    // Both indices are checked against the logical counts, not the column length, so cells past
    // rowcount() cannot be read; a failure gives an empty string.
    if (c < 0 || c >= colcount()) {
        dialogs_.warning("TdynGrid: getcell: c (" + std::to_string(c) + ") Außerhalb Bereich" + quelle());
        return {};
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning("TdynGrid: getcell: r (" + std::to_string(r) + ") Außerhalb Bereich" + quelle());
        return {};
    }
    return fdaten_[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
}

void TdynGrid::setcell(std::int64_t c, std::int64_t r, const std::string &strdaten) {
    if (c < 0 || c >= colcount()) {
        dialogs_.warning("TdynGrid: setcell: c (" + std::to_string(c) + ") Außerhalb Bereich" + quelle());
        return;
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning("TdynGrid: setcell: r (" + std::to_string(r) + ") Außerhalb Bereich" + quelle());
        return;
    }
    {
        std::lock_guard g(fcs_Base_);
        fdaten_[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = strdaten;
    }
    repaint_row(r);
}

void TdynGrid::fill_cells(std::int64_t c, std::int64_t first_row, std::int64_t count,
                          const std::function<void(std::int64_t, std::string &)> &fill) {
    // The warnings name setcell; the column is checked before count, so a zero count with a bad
    // first_row returns without a warning.
    if (c < 0 || c >= colcount()) {
        dialogs_.warning("TdynGrid: setcell: c (" + std::to_string(c) + ") Außerhalb Bereich" + quelle());
        return;
    }
    if (count <= 0)
        return;
    if (first_row < 0 || first_row >= rowcount()) {
        dialogs_.warning("TdynGrid: setcell: r (" + std::to_string(first_row) + ") Außerhalb Bereich" + quelle());
        return;
    }
    // With rowcount 100, first_row 95 and count 10, n is 5.
    const std::int64_t n = std::min(count, rowcount() - first_row);
    {
        // fill runs under fcs_Base_, so it must not call setcell or another member that takes this
        // non-recursive mutex.
        std::lock_guard g(fcs_Base_);
        auto &column = fdaten_[static_cast<std::size_t>(c)];
        for (std::int64_t i = 0; i < n; ++i) {
            // The cells' own memory lies scattered on the heap: fetched a few rows ahead, it is at hand in time.
            if (i + 16 < n)
                __builtin_prefetch(column[static_cast<std::size_t>(first_row + i + 16)].data(), 1);
            std::string &cell = column[static_cast<std::size_t>(first_row + i)];
            cell.clear();
            fill(i, cell);
        }
    }
    // A single row repaints only that row; more rows mark every row as changed.
    if (n == 1)
        repaint_row(first_row);
    else
        repaint_row(-1);
}

void TdynGrid::reorder_rows(const std::vector<std::int64_t> &order) {
    const std::size_t n = static_cast<std::size_t>(rowcount());
    if (n == 0 || order.size() != n)
        return;
    // Each index is checked for range and repeats before any cell moves, so a rejected order
    // leaves the table as it was.
    std::vector<bool> seen(n);
    for (const std::int64_t o : order) {
        if (o < 0 || static_cast<std::size_t>(o) >= n || seen[static_cast<std::size_t>(o)])
            return;
        seen[static_cast<std::size_t>(o)] = true;
    }
    {
        std::lock_guard g(fcs_Base_);
        // alt is reused for every column; with order {2, 0, 1} row 0 gets old row 2, row 1 old row
        // 0 and row 2 old row 1, and cells past rowcount() are untouched.
        std::vector<std::string> alt(n);
        for (auto &column : fdaten_) {
            for (std::size_t r = 0; r < n; ++r)
                alt[r] = std::move(column[r]);
            for (std::size_t r = 0; r < n; ++r)
                column[r] = std::move(alt[static_cast<std::size_t>(order[r])]);
        }
    }
    repaint_row(-1);
}

std::int64_t TdynGrid::indexofCIS(std::string_view ssearchkey, std::int64_t col) const {
    const std::int64_t rows = rowcount();
    if (rows == 0 || col < 0 || col >= colcount())
        return -1;
    // The key is lowered once; a cell is lowered and compared only when its raw byte length equals
    // the lowered key's length, and the first matching row wins.
    const std::string key = lower_for_compare(ssearchkey);
    const auto &column = fdaten_[static_cast<std::size_t>(col)];
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::string &v = column[static_cast<std::size_t>(r)];
        if (v.size() == key.size() && lower_for_compare(v) == key)
            return r;
    }
    return -1;
}

bool TdynGrid::checkfileidentifier(const std::string &datei, const std::string &identifier) {
    if (identifier.empty()) {
        dialogs_.warning("int Fehler: checkfileidentifier: identifier muss übergeben werden!");
        return false;
    }
    if (!platform::file_exists(datei)) {
        dialogs_.warning(platform::mit_wert("Datei %s existiert nicht!", datei));
        return false;
    }
    try {
        TTextFileReader reader(datei);
        // Both sides are trimmed and ASCII-uppercased, so " list " matches "LIST"; a read failure
        // becomes a warning and false.
        const std::string first = platform::ascii_upper(platform::trim(reader.ReadLine()));
        if (first != platform::ascii_upper(platform::trim(identifier))) {
            dialogs_.warning(platform::mit_wert("Datei ist keine %s Datei!", datei));
            return false;
        }
    } catch (const std::exception &e) {
        dialogs_.warning(std::string("TdynGrid: checkfileidentifier(): ") + e.what() + quelle());
        return false;
    }
    return true;
}

bool TdynGrid::loadfromfile(const std::string &datei, const std::string &optionalidentifier) {
    // Held for the whole load, so a save or another load on this grid waits until it ends.
    std::lock_guard io(fcs_FileIO_);
    if (!platform::file_exists(datei)) {
        dialogs_.warning(platform::mit_wert("Datei %s existiert nicht!", datei));
        return false;
    }
    try {
        TTextFileReader reader(datei);
        // The identifier is checked before clearing, so a wrong file leaves the current contents
        // in place.
        if (!optionalidentifier.empty()) {
            const std::string first = platform::ascii_upper(platform::trim(reader.ReadLine()));
            if (first != platform::ascii_upper(platform::trim(optionalidentifier))) {
                dialogs_.warning(platform::mit_wert("Datei ist keine %s Datei!", datei));
                return false;
            }
        }
        // A file with no non-empty lines therefore leaves one empty row.
        clearlikestringgrid();
        std::int64_t r = 0;
        const std::string mark = text_field_mark;
        while (!reader.EndOfFile()) {
            std::string line = reader.ReadLine();
            // Empty lines make no row; a saved row of empty cells still holds its marks and is
            // read back.
            if (line.empty())
                continue;
            // A missing final mark is added so the last field is read: "a", mark, "b" gains a mark
            // and yields the fields a and b.
            if (line.size() < mark.size() || line.compare(line.size() - mark.size(), mark.size(), mark) != 0)
                line += mark;
            // Adding rows one at a time is cheap because setrowcount allocates only when the count
            // crosses a block boundary.
            if (r >= rowcount())
                setrowcount(r + 1);
            std::size_t start = 0;
            std::int64_t c = 0;
            while (start < line.size()) {
                const std::size_t end = line.find(mark, start);
                if (end == std::string::npos)
                    break;
                // Fields past the column count are dropped; columns a line lacks stay empty from
                // the clearing above.
                if (c < colcount())
                    setcell(c, r, line.substr(start, end - start));
                ++c;
                start = end + mark.size();
            }
            ++r;
        }
    } catch (const std::exception &e) {
        dialogs_.warning(std::string("TdynGrid: loadfromfile(): ") + e.what() + quelle());
        return false;
    }
    return true;
}

bool TdynGrid::savetofile(const std::string &datei, const std::string &optionalidentifier) {
    std::lock_guard io(fcs_FileIO_);
    try {
        TTextFileWriter writer(datei, false);
        if (!optionalidentifier.empty())
            writer.WriteLine(platform::ascii_upper(platform::trim(optionalidentifier)));
        // Invisible columns are written too, and every field, the last included, is followed by
        // the mark, so an empty-celled row is not an empty line.
        for (std::int64_t r = 0; r < rowcount(); ++r) {
            std::string line;
            for (std::int64_t c = 0; c < colcount(); ++c) {
                std::string v = fdaten_[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                // Marks and line breaks inside a cell become spaces so that loadfromfile reads the
                // row back as one line with the same fields.
                v = replace_all(v, text_field_mark, " ");
                for (char &ch : v)
                    if (ch == '\n' || ch == '\r')
                        ch = ' ';
                line += v;
                line += text_field_mark;
            }
            writer.WriteLine(line);
        }
    } catch (const std::exception &e) {
        dialogs_.warning(std::string("TdynGrid: savetofile(): ") + e.what() + quelle());
        return false;
    }
    return true;
}

std::string TdynGrid::paint_text(std::int64_t view_col, std::int64_t r) const {
    // View columns map straight onto data columns because the invisible ones are the trailing
    // columns.
    if (view_col < 0 || view_col >= colcount() - fccinvis_ || r < 0 || r >= rowcount())
        return {};
    return replace_all(fdaten_[static_cast<std::size_t>(view_col)][static_cast<std::size_t>(r)], sub_value_mark,
                       fdrawgrid_columnsubseparator_);
}

std::vector<std::string> TdynGrid::paint_subvalues(std::int64_t view_col, std::int64_t r) const {
    std::vector<std::string> out;
    if (!fdrawgrid_columnsubmode_ || view_col < 0 || view_col >= colcount() - fccinvis_ || r < 0 || r >= rowcount())
        return out;
    const std::string &v = fdaten_[static_cast<std::size_t>(view_col)][static_cast<std::size_t>(r)];
    const std::string mark = sub_value_mark;
    if (v.find(mark) == std::string::npos)
        return out;
    std::size_t start = 0;
    // Splitting stops at 50 parts, so the rest of a cell with more marks is not returned; "x"
    // followed by a mark gives {"x", ""}.
    while (out.size() < 50) {
        const std::size_t end = v.find(mark, start);
        out.push_back(v.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + mark.size();
    }
    return out;
}

std::int32_t TdynGrid::subcolumn_width(std::int64_t view_col, std::size_t sub) const {
    // colinf holds view columns 0 to 9 and sub-columns 0 to 49; anything else gets 45 pixels.
    if (view_col >= 0 && view_col < 10 && sub < 50)
        return fdrawgrid_columnsubinf_.cols[static_cast<std::size_t>(view_col)][sub];
    return 45;
}

} // namespace kk::db
