/*
 * Turns keys and mouse input on the result list into signals for the main window and does marking
 * and file dragging itself. The view owns its model and delegate, set up in the constructor, and
 * works on the result list given by set_liste: Ctrl and Shift clicks, "+" and Shift with the
 * arrows set marks through gridselect. The list's markieranker holds the row a Shift range starts
 * from; it moves on plain left presses, on Ctrl or Shift clicks and on real releases of an arrow
 * key. A left press on a row becomes a drag of that row's file once the mouse travels the system's
 * drag distance.
 */
#include "gui/mainwindow/result_grid_view.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/debug_log.h"
#include "gui/app/zwischenablage.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"

namespace kk::gui {
namespace {

// Letters and digits that, typed in the list, go on in the search box.
bool suchzeichen(const QString &t) {
    // Only single characters count; the umlauts and ß are taken besides ASCII letters and digits.
    if (t.size() != 1)
        return false;
    const QChar c = t.at(0);
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    return QStringLiteral("ÄÖÜßäöü").contains(c);
}

} // namespace

ResultGridView::ResultGridView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("main_ergebnisgrid_vis"));
    gitteransicht_einrichten(*this, model_, delegate_);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Row height is the font height plus 4 px.
    set_row_height(fontMetrics().height() + 4);
}

void ResultGridView::set_row_height(int h) {
    verticalHeader()->setMinimumSectionSize(1);
    // Heights below 1 are raised to 1.
    verticalHeader()->setDefaultSectionSize(std::max(1, h));
}

int ResultGridView::top_row() const {
    // rowAt(0) is -1 when no row is at the top, as in an empty list; that is reported as row 0.
    return std::max(0, rowAt(0));
}

int ResultGridView::visible_rows() const {
    return sichtbare_zeilen(*this);
}

void ResultGridView::toggle_mark(std::int64_t row) {
    if (liste_ && row >= 0)
        liste_->gridselect(row, row, true);
}

void ResultGridView::keyPressEvent(QKeyEvent *event) {
    // The click signal goes out before any key is handled, even keys passed on to the table.
    emit klick();
    const QString t = event->text();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit enterGedrueckt();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        emit kopierenGedrueckt();
        return;
    }
    if (key == Qt::Key_Delete) {
        emit loeschenGedrueckt();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && (event->modifiers() & Qt::ShiftModifier)) {
        // The cursor moves without Qt's own range selection; the marks follow it from the anchor.
        const std::int64_t r = current_row();
        const std::int64_t ziel = key == Qt::Key_Up ? r - 1 : r + 1;
        // The cursor stays put at the first and last row.
        if (ziel >= 0 && ziel < model_.rowCount())
            model_.set_current_row(ziel);
        if (liste_)
            liste_->gridselect(liste_->markieranker, current_row(), false);
        return;
    }
    if (t == QStringLiteral("#")) {
        emit hinzufuegenGedrueckt();
        return;
    }
    if (t == QStringLiteral("+")) {
        const std::int64_t r = current_row();
        // Rows whose first cell is blank after trimming are never marked.
        if (liste_ && r >= 0 && !kk::platform::trim_copy(liste_->grid().getcell(0, r)).empty())
            toggle_mark(r);
        return;
    }
    if (t == QStringLiteral("<") || t == QStringLiteral(">")) {
        emit playerAddGedrueckt();
        return;
    }
    if (t == QStringLiteral("-")) {
        emit vorhoerenGedrueckt();
        return;
    }
    // Letters go to the search box; with Ctrl or Alt they fall through to the table's own key
    // handling.
    if (suchzeichen(t) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit zeichenGetippt(t);
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultGridView::keyReleaseEvent(QKeyEvent *event) {
    // Auto-repeat releases are skipped, so the anchor moves only when the arrow key is really let
    // go.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !event->isAutoRepeat() && liste_)
        liste_->markieranker = current_row();
    QTableView::keyReleaseEvent(event);
}

void ResultGridView::mousePressEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right click moves the cursor to the row under it but leaves marks and anchor alone.
        if (i.isValid())
            setCurrentIndex(i);
        emit klick();
        return; // the context menu event follows
    }
    // Ctrl toggles the clicked row's mark, Shift marks from the anchor to it; Qt's own selection
    // handling is skipped and the anchor moves to the clicked row.
    if (event->button() == Qt::LeftButton && i.isValid() &&
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        setCurrentIndex(i);
        if (liste_) {
            if (event->modifiers() & Qt::ControlModifier)
                toggle_mark(i.row());
            else
                liste_->gridselect(liste_->markieranker, i.row(), false);
            liste_->markieranker = i.row();
        }
        emit klick();
        return;
    }
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && liste_)
        liste_->markieranker = current_row();
    // Only a left press on a row can become a drag; any move without the left button cancels it.
    zieh_kandidat_ = event->button() == Qt::LeftButton && i.isValid();
    druckpunkt_ = event->position().toPoint();
    emit klick();
}

void ResultGridView::mouseMoveEvent(QMouseEvent *event) {
    if (zieh_kandidat_ && (event->buttons() & Qt::LeftButton)) {
        // The row stays current while the mouse moves off it; past the system's distance the file is dragged.
        if ((event->position().toPoint() - druckpunkt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared first so one press starts at most one drag.
            zieh_kandidat_ = false;
            datei_ziehen();
        }
        return;
    }
    zieh_kandidat_ = false;
    QTableView::mouseMoveEvent(event);
}

void ResultGridView::datei_ziehen() {
    const std::int64_t r = current_row();
    // Rows past the grid's end or with a blank first cell are not dragged.
    if (!liste_ || r < 0 || r >= liste_->grid().rowcount() ||
        kk::platform::trim(liste_->grid().cell_view(0, r)).empty())
        return;
    // The file name comes from lesedaten, and a file that does not exist on disk is not dragged.
    const std::string datei = liste_->lesedaten(0, r);
    if (datei.empty() || !kk::platform::file_exists(datei))
        return;
    kk::app::Debug_Log("Datei Drag&Drop start");
    auto *drag = new QDrag(this);
    drag->setMimeData(dateien_als_mime({datei}));
    // The ziehen hook, when set, runs instead of Qt's drag loop.
    if (ziehen)
        ziehen(*drag, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

void ResultGridView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double click on a row acts as Enter; on empty space the table handles it.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        emit enterGedrueckt();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ResultGridView::contextMenuEvent(QContextMenuEvent *event) {
    // No menu is built here; the receiver shows one at the global position.
    emit kontextmenu(event->globalPos());
}

} // namespace kk::gui
