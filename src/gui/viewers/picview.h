// The picture viewer: a small modal window that shows one picture file (usually an album's cover) and sizes itself
// to it, shrinking a picture larger than 80 % of the screen to fit and doubling a small one.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QSize>
#include <cstdint>
#include <string>

#include "gui/app/formhook.h"

namespace kk::search {
class TErgebnisliste;
}
namespace kk::ui {
class Dialogs;
}

namespace kk::gui {

// Pictures are chosen by the extension of their file name (trimmed, upper-cased): ".BMP", ".JPG", ".JPEG", ".PNG".
bool bildformat_unterstuetzt(const std::string &picdatei);

// The size a picture of `bild` pixels is shown at in a box of `mw` × `mh`: a picture wider or taller than the box is
// shrunk by the smaller of the two ratios (each side rounded to the nearest integer, halves to even); otherwise it
// keeps its size, or doubles when `zoomerlaubt` and twice its size stays below the box on both sides.
QSize anzeigegroesse(QSize bild, bool zoomerlaubt, int mw, int mh);

class Tpicview : public QDialog, public TFormHook {
    Q_OBJECT
public:
    Tpicview(ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the picture modally; an empty name does nothing. An unsupported or unreadable picture gives a warning,
    // after which the window still opens, without a picture.
    void anzeigen(const std::string &picdatei);
    // Everything `anzeigen` does before the window opens: the picture, the window's size, caption and place.
    void vorbereiten(const std::string &picdatei);

    // Loads the picture into `i_pic` and sizes the control to fit a box of `mw` × `mh`. Returns the shown size
    // (0 × 0 when nothing was loaded).
    QSize fit2image(const std::string &picdatei, QLabel &i_pic, bool zoomerlaubt, int mw, int mh);

    QLabel *bild() const { return i_pic_; }
    // The size of the last picture loaded in this program run, before scaling.
    static QSize letzte_bildgroesse();

private:
    ui::Dialogs &dialogs_;
    QLabel *i_pic_;
};

// The main window's "Cover aus Verzeichnis anzeigen" for result row `zeile`: the cover of the row's album
// (`coveroptdatei` is the user's cover mask) in `viewer`. A row whose column 0 is empty: "Sie müssen zuerst über die
// Suchfunktion Mediendateien suchen!"; without a cover: "Im Verzeichnis <folder> liegt kein Cover!". Returns the cover
// shown.
std::string cover_aus_verzeichnis_anzeigen(search::TErgebnisliste &liste, std::int64_t zeile,
                                           const std::string &coveroptdatei, ui::Dialogs &dialogs, Tpicview &viewer);

} // namespace kk::gui
