// The result list's view: fixed row height, whole-row cursor, and the keys and clicks of the result list. Marks
// are set here through the result list; every other key becomes a signal the main window answers.
#pragma once

#include <QTableView>

#include <functional>

#include "gui/mainwindow/result_grid_model.h"

class QDrag;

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
    // Runs a drag of the current row's file (copy only); by default Qt's drag loop. Tests look at the drag here.
    std::function<void(QDrag &, Qt::DropActions)> ziehen;

signals:
    void klick();                // any click or key: the grid's click handling
    void enterGedrueckt();       // Enter and double click
    void hinzufuegenGedrueckt(); // "#"
    void playerAddGedrueckt();   // "<" and ">"
    void vorhoerenGedrueckt();   // "-"
    void loeschenGedrueckt();    // Delete
    void kopierenGedrueckt();    // Ctrl+C: the files to the clipboard
    void zeichenGetippt(const QString &zeichen);
    void kontextmenu(const QPoint &global);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void toggle_mark(std::int64_t row);
    // Drags the current row's file when it exists.
    void datei_ziehen();

    ResultGridModel model_;
    ResultGridDelegate delegate_;
    kk::search::TErgebnisliste *liste_ = nullptr;
    // A left press that may become a drag, and where it was.
    bool zieh_kandidat_ = false;
    QPoint druckpunkt_;
};

} // namespace kk::gui
