// A plain in-memory table of UTF-8 text cells (result list, playlist, album lists, the build's file list). A view
// learns of changes through GridObserver; trailing "invisible" columns hold data that is not shown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/grid_observer.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::db {

using rowdata = std::vector<std::string>;
using coldata = std::vector<rowdata>;
// Sub-column widths in pixels for view columns 0 to 9, sub-columns 0 to 49.
struct colinf {
    std::array<std::array<std::int32_t, 50>, 10> cols{};
};

// The sub-value mark inside a cell and the field end of the text file form.
inline constexpr const char *sub_value_mark = "\xC2\xBF";  // U+00BF
inline constexpr const char *text_field_mark = "\xC2\xA1"; // U+00A1

class TdynGrid {
public:
    TdynGrid(std::string setdebugname, ui::Dialogs &dialogs, GridObserver *setdrawgrid = nullptr);
    ~TdynGrid() = default;
    TdynGrid(const TdynGrid &) = delete;
    TdynGrid &operator=(const TdynGrid &) = delete;

    void setdrawgrid(GridObserver *view);
    // Empties the table and gives its memory back.
    void clearall();
    // Empties the table to one empty row in the same columns; the memory stays for the next filling.
    void clearlikestringgrid();

    std::int64_t colcount() const { return static_cast<std::int64_t>(fdaten_.size()); }
    std::int64_t rowcount() const { return fdaten_.empty() ? 0 : ferc_; }
    void setcolcount(std::int64_t n);
    void setrowcount(std::int64_t n);
    std::int64_t getmrc() const { return fmrc_; }
    std::int64_t growth_step() const { return fdatamemblockcurrent_; }

    std::string getcell(std::int64_t c, std::int64_t r) const;
    std::string getcellRaw(std::int64_t c, std::int64_t r) const { return getcell(c, r); }
    // The cell without a copy (empty when out of range); valid until the cell or the table changes.
    std::string_view cell_view(std::int64_t c, std::int64_t r) const {
        if (c < 0 || c >= colcount() || r < 0 || r >= rowcount())
            return {};
        return fdaten_[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    }
    void setcell(std::int64_t c, std::int64_t r, const std::string &strdaten);
    // Many cells of one column at once: fill(i, cell) writes the text of row first_row + i into `cell`, which
    // arrives empty (the rows must exist; rows beyond the last are left out). One lock and one repaint for all;
    // the cell keeps the memory it had, so refilling a list after clearlikestringgrid allocates little.
    void fill_cells(std::int64_t c, std::int64_t first_row, std::int64_t count,
                    const std::function<void(std::int64_t, std::string &)> &fill);
    // Puts the rows in a new order: row r takes what was row order[r]; nothing happens unless order is a
    // permutation of all rows.
    // The texts are moved, not copied.
    void reorder_rows(const std::vector<std::int64_t> &order);
    std::int64_t indexofCIS(std::string_view ssearchkey, std::int64_t col) const;

    bool checkfileidentifier(const std::string &datei, const std::string &identifier);
    bool loadfromfile(const std::string &datei, const std::string &optionalidentifier = "");
    bool savetofile(const std::string &datei, const std::string &optionalidentifier = "");

    std::int64_t invisiblecols() const { return fccinvis_; }
    void setinvisiblecols(std::int64_t n);
    std::int64_t highlightrow() const { return fhlrow_; }
    void sethighlightrow(std::int64_t r);
    bool drawgridautorepaint() const { return fdrawgrid_autorepaint_; }
    void setdrawgridautorepaint(bool on) { fdrawgrid_autorepaint_ = on; }
    bool drawgrid_columnsubmode() const { return fdrawgrid_columnsubmode_; }
    void setdrawgrid_columnsubmode(bool on) { fdrawgrid_columnsubmode_ = on; }
    const std::string &drawgrid_columnsubseparator() const { return fdrawgrid_columnsubseparator_; }
    void setdrawgrid_columnsubseparator(std::string s) { fdrawgrid_columnsubseparator_ = std::move(s); }
    colinf &drawgrid_columnsubinf() { return fdrawgrid_columnsubinf_; }
    std::int64_t row() const { return fdrawgrid_ ? fdrawgrid_->current_row() : -1; }
    std::int64_t col() const { return fdrawgrid_ ? fdrawgrid_->current_col() : -1; }
    void setrow(std::int64_t r) {
        if (fdrawgrid_)
            fdrawgrid_->set_current_row(r);
    }
    void setcol(std::int64_t c) {
        if (fdrawgrid_)
            fdrawgrid_->set_current_col(c);
    }

    // For a painter: the text of a cell painted whole (sub-value marks replaced by the separator), its sub-values
    // in sub-mode (at most 50; empty when the cell has no mark or sub-mode is off), and a sub-column's width.
    std::string paint_text(std::int64_t view_col, std::int64_t r) const;
    std::vector<std::string> paint_subvalues(std::int64_t view_col, std::int64_t r) const;
    std::int32_t subcolumn_width(std::int64_t view_col, std::size_t sub) const;

private:
    void size_view();
    void repaint_row(std::int64_t r);
    std::string quelle() const;

    mutable std::mutex fcs_FileIO_;
    mutable std::mutex fcs_Graphic_;
    mutable std::mutex fcs_Base_;
    std::string fdebugname_;
    ui::Dialogs &dialogs_;
    coldata fdaten_;
    std::int64_t fdatamemblockcurrent_ = 10000;
    std::int64_t fmrc_ = 0;
    std::int64_t ferc_ = 0;
    std::int64_t fccinvis_ = 0;
    std::int64_t fhlrow_ = -1;
    GridObserver *fdrawgrid_ = nullptr;
    bool fdrawgrid_autorepaint_ = false;
    bool fdrawgrid_columnsubmode_ = false;
    std::string fdrawgrid_columnsubseparator_ = ",";
    colinf fdrawgrid_columnsubinf_;
    std::int64_t view_rows_ = -1, view_cols_ = -1;
};

} // namespace kk::db
