/*
 * Adapts a dynamic grid to Qt's table model and paints its cells. The model stores only its own
 * row and column counts, reads each cell's text from the bound grid when asked, and keeps those
 * counts in step with the grid through the observer calls rows_changed, row_count_changed and
 * reset. The cursor calls work only through the view given by set_view; until then current_row and
 * current_col return -1 and the setters do nothing. The delegate draws the style's background,
 * then either the grid's sub-values at the grid's sub-column widths or the single cell text.
 * gitteransicht_einrichten connects model, view and delegate and gives the view the list look.
 */
#include "gui/mainwindow/result_grid_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {
namespace {

// The grid counts in 64 bits and Qt in int: negatives become 0 and anything above INT_MAX is
// capped, so -1 gives 0.
int clamp_int(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

} // namespace

ResultGridModel::ResultGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Detaching here leaves the grid with no observer pointer to a destroyed model.
ResultGridModel::~ResultGridModel() {
    if (grid_)
        grid_->setdrawgrid(nullptr);
}

void ResultGridModel::bind(kk::db::TdynGrid *grid) {
    // Binding the same grid again does nothing, so the view is not reset for no reason.
    if (grid_ == grid)
        return;
    // The old grid is detached first so it stops notifying this model.
    if (grid_)
        grid_->setdrawgrid(nullptr);
    grid_ = grid;
    if (grid_)
        grid_->setdrawgrid(this); // calls reset() and sizes the view
    else
        reset();
}

int ResultGridModel::rowCount(const QModelIndex &parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : rows_;
}

int ResultGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const {
    // The model's own counts, not the grid's, bound the cells the view may ask for.
    if (!grid_ || !index.isValid() || index.row() >= rows_ || index.column() >= cols_)
        return {};
    // The tooltip shows the same text as the cell.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return qs(grid_->paint_text(index.column(), index.row()));
    return {};
}

void ResultGridModel::rows_changed(std::int64_t first, std::int64_t last) {
    // With no rows or columns there is nothing to repaint.
    if (rows_ == 0 || cols_ == 0)
        return;
    // Both ends are clamped to the last row: with 10 rows, first 8 and last 20 repaint rows 8 to
    // 9; last -1 with first 3 gives b 0 < a 3 and nothing is sent.
    const int a = clamp_int(std::min<std::int64_t>(first, rows_ - 1));
    const int b = clamp_int(std::min<std::int64_t>(last, rows_ - 1));
    if (b < a)
        return;
    // Whole rows across all visible columns, display text only.
    emit dataChanged(index(a, 0), index(b, cols_ - 1), {Qt::DisplayRole});
}

// The grid has changed already; the model's own counts follow it between the begin and end notifications, so
// the view never sees a count that does not match what it was told.
void ResultGridModel::row_count_changed(std::int64_t rows, std::int64_t visible_cols) {
    const int r = clamp_int(rows);
    const int c = clamp_int(visible_cols);
    // A change in visible columns cannot be told as row inserts, so the whole model resets.
    if (c != cols_) {
        beginResetModel();
        rows_ = r;
        cols_ = c;
        endResetModel();
        return;
    }
    // Rows are added or removed at the end: 5 to 8 inserts rows 5 to 7, 8 to 5 removes rows 5 to
    // 7; equal counts send nothing.
    if (r > rows_) {
        beginInsertRows(QModelIndex(), rows_, r - 1);
        rows_ = r;
        endInsertRows();
    } else if (r < rows_) {
        beginRemoveRows(QModelIndex(), r, rows_ - 1);
        rows_ = r;
        endRemoveRows();
    }
}

void ResultGridModel::reset() {
    beginResetModel();
    if (grid_) {
        rows_ = clamp_int(grid_->rowcount());
        // The model shows grid columns 0 to colcount - invisiblecols - 1, since data asks the grid
        // by the view's column number; 3 columns with 1 invisible show grid columns 0 and 1.
        cols_ = clamp_int(grid_->colcount() - grid_->invisiblecols());
    } else {
        rows_ = cols_ = 0;
    }
    endResetModel();
}

std::int64_t ResultGridModel::current_row() const {
    // Returns -1 when there is no view or no current cell.
    if (!view_)
        return -1;
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

std::int64_t ResultGridModel::current_col() const {
    if (!view_)
        return -1;
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void ResultGridModel::set_current_row(std::int64_t r) {
    // Rows out of range and an empty model are ignored.
    if (!view_ || r < 0 || r >= rows_ || cols_ == 0)
        return;
    // The current column is kept, clamped into range; no current cell (column -1) becomes column
    // 0.
    const int c = std::max(0, std::min(view_->currentIndex().column(), cols_ - 1));
    view_->setCurrentIndex(index(static_cast<int>(r), c));
}

void ResultGridModel::set_current_col(std::int64_t c) {
    if (!view_ || c < 0 || c >= cols_ || rows_ == 0)
        return;
    // The current row is kept; no current cell (row -1) becomes row 0.
    const int r = std::max(0, view_->currentIndex().row());
    view_->setCurrentIndex(index(r, static_cast<int>(c)));
}

void ResultGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const ResultGridModel *>(index.model());
    kk::db::TdynGrid *grid = model ? model->grid() : nullptr;

    // Background and selection as the style draws them, without text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style draws background, selection and focus with the text cleared, so the text drawn
    // below is never drawn twice.
    opt.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (!grid)
        return;

    const QColor pen = (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                               : option.palette.color(QPalette::Text);
    const QRect cell = option.rect;
    painter->save();
    painter->setPen(pen);
    const std::vector<std::string> teile = grid->paint_subvalues(index.column(), index.row());
    // In sub-column mode each part starts 5 px after the previous part's width, the first 2 px in,
    // and parts stop once x reaches the cell's right edge; widths 40 and 60 from left 0 start
    // parts at 2, 47 and 112.
    if (!teile.empty()) {
        painter->setFont(option.font);
        int x = cell.left() + 2;
        for (std::size_t i = 0; i < teile.size() && x < cell.right(); ++i) {
            const int breite = grid->subcolumn_width(index.column(), i);
            const QRect r(x, cell.top(), std::max(0, breite), cell.height());
            // Each part is clipped to its own width and to the cell.
            painter->setClipRect(r.intersected(cell));
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qs(teile[i]));
            x += breite + 5;
        }
    } else {
        const std::string text = grid->paint_text(index.column(), index.row());
        if (!text.empty()) {
            QFont f = option.font;
            if (index.row() == grid->highlightrow()) {
                // A bold font loses its styles; any other font gets bold added.
                if (f.bold()) {
                    f.setBold(false);
                    f.setItalic(false);
                    f.setUnderline(false);
                    f.setStrikeOut(false);
                } else {
                    f.setBold(true);
                }
            }
            painter->setFont(f);
            // The clip keeps long text inside its column; the 2 px indent matches where sub-column
            // parts start.
            painter->setClipRect(cell);
            const QRect r = cell.adjusted(2, 0, 0, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qs(text));
        }
    }
    // Pen, font and clip are undone before the painter draws the next cell.
    painter->restore();
}

// Every row has the same height (the view's fixed section size): no text is measured here.
QSize ResultGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // The width of 100 is fixed; only the font height is used.
    return {100, option.fontMetrics.height()};
}

void gitteransicht_einrichten(QTableView &view, ResultGridModel &model, ResultGridDelegate &delegate) {
    // The model gets its view here; without it the cursor calls of the model do nothing.
    model.set_view(&view);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    view.setShowGrid(false);
    view.setTabKeyNavigation(false);
    view.horizontalHeader()->hide();
    // Minimum section size 1 lets columns shrink to 1 px, which spalten_setzen uses for a hidden
    // second column.
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->hide();
    view.verticalHeader()->setMinimumSectionSize(1);
    // Fixed mode gives every row defaultSectionSize, the height sichtbare_zeilen divides by.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

int sichtbare_zeilen(const QTableView &view) {
    const int h = view.verticalHeader()->defaultSectionSize();
    // Integer division counts whole rows only: a 100 px viewport with 18 px rows gives 5; a row
    // height of 0 gives 0 instead of dividing by zero.
    return h > 0 ? view.viewport()->height() / h : 0;
}

} // namespace kk::gui
