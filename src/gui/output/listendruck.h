// Printing the search result or the user playlist as a list: the print dialog, the questions of the core, then the
// core's layout painted in real millimetres on the chosen paper (the printer's smallest margins decide what it
// reaches). "Arial" is Liberation Sans, which has the same widths. A job that cannot be finished is told as
// "Fehler beim Drucken!".
#pragma once

#include <QString>

#include <functional>

#include "output/druck.h"

class QPainter;
class QPrinter;
class QWidget;

namespace kk::session {
class Session;
}

namespace kk::gui {

// Sets up the printer for a job; false cancels. The default shows the print dialog; tests set a PDF file.
using Druckerwahl = std::function<bool(QPrinter &)>;

// The print run of the search result (`playliste` false) or the playlist. False when nothing was printed.
bool listedrucken(kk::session::Session &session, bool playliste, const Druckerwahl &wahl = {},
                  QWidget *parent = nullptr);

// The paper of `drucker` and the part of it the printer reaches, in mm.
kk::output::Papier papier(const QPrinter &drucker);
// Paints one page of a layout; `punkte_pro_mm` is the device's resolution.
void seite_malen(QPainter &maler, const kk::output::Druckseite &seite, double punkte_pro_mm);
// The family "Arial" stands for.
QString druckschrift();

} // namespace kk::gui
