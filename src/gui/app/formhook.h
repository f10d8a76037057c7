// Window placement: every window remembers its size, position, state and monitor in a section "FORM_" + its object
// name of the settings file, and a restored window is kept inside the work area of its monitor.
//
// Density scaling. Qt 6 always draws windows in device-independent pixels and scales them to each monitor's
// density itself, so a window never has to rescale its controls. What the program-wide scaling switch decides is
// the unit the size is remembered in:
//   - a scaled window stores HEIGHT_SCALED/WIDTH_SCALED in device pixels of its monitor (device-independent size
//     × the monitor's device pixel ratio), so the keys mean "pixels at the window's density";
//   - an unscaled window stores HEIGHT/WIDTH in device-independent pixels (the size at 96 pixels per inch).
// TOP and LEFT are always Qt's device-independent desktop coordinates. DPI is the monitor's pixels per inch
// (96 × its device pixel ratio). Turning Qt's own scaling off is only possible before the application object
// exists (QT_ENABLE_HIGHDPI_SCALING=0); that is up to the program's start, not to these functions.
//
// At the program's start the main window is restored with the defaults 580 × 400, then SetFormScaleable is called
// with the setting "dpiscaling", and the window is restored once more so that the size keys of the scaling mode now
// in force are read.
//
// Monitors are numbered by their place in QGuiApplication::screens(); a number that is negative or not present
// means the primary monitor. The work area is QScreen::availableGeometry().
#pragma once

#include <QRect>
#include <QWidget>
#include <string>

#include "app/ini_file.h"

class QScreen;

namespace kk::gui {

// The base of the program's windows (used beside the Qt window class: `class X : public QDialog, public
// TFormHook`). It adds the program-wide scaling switch; a window created while the switch is on is scaled.
// All calls are made on the GUI thread.
class TFormHook {
public:
    explicit TFormHook(QWidget *fenster);
    virtual ~TFormHook();
    TFormHook(const TFormHook &) = delete;
    TFormHook &operator=(const TFormHook &) = delete;

    // Stores the switch and applies it to every window that exists; windows made later follow it.
    static void SetFormScaleable(bool value);
    static bool GetFormScaleable();

    // Whether this window remembers its size in device pixels (see above).
    bool scaled() const { return scaled_; }
    void set_scaled(bool value) { scaled_ = value; }
    // Adapts the window to its monitor's density. Qt does this by itself; the hook stays for windows that draw
    // pixel-sized content of their own.
    virtual void ScaleForCurrentDpi() {}

    QWidget *hook_fenster() const { return fenster_; }

private:
    QWidget *fenster_;
    bool scaled_ = false;
};

// Whether a window counts as scaled: its own mark when it is a TFormHook, otherwise the program-wide switch.
bool fenster_skaliert(const QWidget &fenster);

// The section name of a window: "FORM_" + its object name.
std::string fenster_sektion(const QWidget &fenster);

// Restores a placement from the settings file `konfigdatei` (a missing or unreadable file gives the defaults):
//   MONITOR (default the primary monitor); WINDOWSTATE 2 maximises the window and nothing else is read;
//   otherwise the size (`breite` × `hoehe` as they are with `nur_vorgabe`; else HEIGHT/WIDTH, or for a scaled
//   window HEIGHT_SCALED/WIDTH_SCALED with the defaults converted to the monitor's density), then TOP and LEFT
//   (default 100 each); at the end the window is kept inside the monitor's work area.
void fenster_laden(const std::string &konfigdatei, QWidget &fenster, int breite, bool nur_vorgabe, int hoehe);
void fenster_laden(const app::IniFile &ini, QWidget &fenster, int breite, bool nur_vorgabe, int hoehe);

// Writes WINDOWSTATE (0 normal, 1 minimised, 2 maximised), MONITOR, TOP, LEFT, the size keys of the window's
// scaling mode, DPI and SCALED into the window's section; other sections and keys of the file stay as they are.
// False (with the reason in *fehler) when the file cannot be read or written.
bool fenster_speichern(const std::string &konfigdatei, const QWidget &fenster, std::string *fehler = nullptr);
void fenster_speichern(app::IniFile &ini, const QWidget &fenster);

// Moves the window inside the work area of monitor `monitor` (the primary one when there is no such monitor).
void fenster_in_arbeitsbereich(QWidget &fenster, int monitor);

// The keep-inside rule on rectangles: a left edge left of the area moves to the area's left, a top above it to
// its top; then a right edge beyond the area moves the window left and a bottom edge below it moves the window up.
// A window larger than the area ends aligned with its right and bottom edges. The size never changes.
QRect im_arbeitsbereich(const QRect &fenster, const QRect &bereich);

// A size default converted to a monitor's density: wert × monitor_ppi / fenster_ppi, rounded.
int auf_dichte(int wert, int monitor_ppi, int fenster_ppi);

// The monitor number of a screen (its place in QGuiApplication::screens()); that of the primary monitor for none.
int monitor_nummer(const QScreen *screen);
// The pixels per inch of a monitor: 96 × its device pixel ratio.
int monitor_ppi(const QScreen *screen);

} // namespace kk::gui
