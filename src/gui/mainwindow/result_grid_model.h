// A table model over a dynamic grid (result list, playlist): it never copies the grid, answers every cell from
// it directly and learns of changes as the grid's observer. The delegate paints the cells the way the grid asks
// for: the highlighted row in bold, sub-columns of fixed widths when sub-column mode is on.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include "db/dyngrid.h"
#include "db/grid_observer.h"

namespace kk::gui {

class ResultGridModel final : public QAbstractTableModel, public kk::db::GridObserver {
    Q_OBJECT
public:
    explicit ResultGridModel(QObject *parent = nullptr);
    ~ResultGridModel() override;

    // Binds the grid (or none); the grid gets this model as its observer.
    void bind(kk::db::TdynGrid *grid);
    kk::db::TdynGrid *grid() const { return grid_; }
    void set_view(QTableView *view) { view_ = view; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // GridObserver
    void rows_changed(std::int64_t first, std::int64_t last) override;
    void row_count_changed(std::int64_t rows, std::int64_t visible_cols) override;
    void reset() override;
    std::int64_t current_row() const override;
    std::int64_t current_col() const override;
    void set_current_row(std::int64_t r) override;
    void set_current_col(std::int64_t c) override;

private:
    kk::db::TdynGrid *grid_ = nullptr;
    QPointer<QTableView> view_;
    int rows_ = 0;
    int cols_ = 0;
};

class ResultGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ResultGridDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A list view over such a model as the program's lists are: whole rows, one cursor, no editing, no grid lines,
// no headers, fixed uniform rows, no horizontal scroll bar.
void gitteransicht_einrichten(QTableView &view, ResultGridModel &model, ResultGridDelegate &delegate);
// How many whole rows fit into the view.
int sichtbare_zeilen(const QTableView &view);

} // namespace kk::gui
