// The result list's view: fixed row height, whole-row cursor, and the keys and clicks of the result list. Marks
// are set here through the result list; every other key becomes a signal the main window answers.
#pragma once

#include <QTableView>

#include "gui/mainwindow/result_grid_model.h"

namespace kk::search {
class TErgebnisliste;
}

namespace kk::gui {

class ResultGridView final : public QTableView {
    Q_OBJECT
public:
    explicit ResultGridView(QWidget *parent = nullptr);

    void set_liste(kk::search::TErgebnisliste *liste) { liste_ = liste; }
    ResultGridModel *grid_model() { return &model_; }
    // The row height every row has.
    void set_row_height(int h);
    // The first visible row and how many rows fit.
    int top_row() const;
    int visible_rows() const;
    std::int64_t current_row() const { return model_.current_row(); }

signals:
    void klick();                // any click or key: the grid's click handling
    void enterGedrueckt();       // Enter and double click
    void hinzufuegenGedrueckt(); // "#"
    void playerAddGedrueckt();   // "<" and ">"
    void vorhoerenGedrueckt();   // "-"
    void loeschenGedrueckt();    // Delete
    void zeichenGetippt(const QString &zeichen);
    void kontextmenu(const QPoint &global);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void toggle_mark(std::int64_t row);

    ResultGridModel model_;
    ResultGridDelegate delegate_;
    kk::search::TErgebnisliste *liste_ = nullptr;
};

} // namespace kk::gui
