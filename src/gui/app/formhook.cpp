/*
 * Keeps a registry of every live TFormHook so that the program-wide scaling switch reaches windows
 * that already exist, and stores and restores window placement in each window's settings section.
 * Loading reads the monitor and the state first. For scaled windows it converts stored sizes back
 * from the monitor's density, then fits the result to that monitor's work area and pushes it
 * inside once more at the end. Saving writes the same keys the other way round, and monitor
 * lookups fall back to the primary screen whenever a number or screen is absent.
 */
#include "gui/app/formhook.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/fensterplatz.h"

namespace kk::gui {
namespace {

// Qt lays windows out at this density; the monitor's own is this times its device pixel ratio.
constexpr int fenster_ppi = 96;

// A function-local static, so the switch exists before any hook is constructed, whatever the order
// of static initialisation.
bool &form_scaleable() {
    static bool wert = false;
    return wert;
}

// Holds raw pointers to live hooks: each constructor adds itself and the destructor removes
// itself, so SetFormScaleable only ever walks windows that still exist.
std::vector<TFormHook *> &alle_hooks() {
    static std::vector<TFormHook *> hooks;
    return hooks;
}

// A negative or too-large number, e.g. 3 with two monitors, falls back to the primary screen; the
// result can still be null when there is no screen at all.
QScreen *monitor_oder_primaer(int monitor) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (monitor >= 0 && monitor < screens.size())
        return screens.at(monitor);
    return QGuiApplication::primaryScreen();
}

// The monitor a window is on: the one under its centre, else the one Qt assigned to it.
QScreen *monitor_von(const QWidget &fenster) {
    // The centre can lie off every monitor, e.g. for a window dragged half outside; screenAt then
    // gives null and Qt's own assignment is used.
    if (QScreen *s = QGuiApplication::screenAt(fenster.frameGeometry().center()))
        return s;
    return fenster.screen();
}

} // namespace

TFormHook::TFormHook(QWidget *fenster) : fenster_(fenster) {
    alle_hooks().push_back(this);
    // The new window takes the switch as it stands now; later changes reach it through
    // SetFormScaleable.
    scaled_ = form_scaleable();
    if (scaled_)
        ScaleForCurrentDpi();
}

TFormHook::~TFormHook() {
    auto &hooks = alle_hooks();
    // Erase-remove drops every entry for this hook, so no pointer to it is left in the list.
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

void TFormHook::SetFormScaleable(bool value) {
    form_scaleable() = value;
    for (TFormHook *h : alle_hooks()) {
        // Turning the switch off only clears the marks; ScaleForCurrentDpi runs only when the
        // switch turns on.
        h->set_scaled(value);
        if (value)
            h->ScaleForCurrentDpi();
    }
}

bool TFormHook::GetFormScaleable() {
    return form_scaleable();
}

bool fenster_skaliert(const QWidget &fenster) {
    if (const auto *hook = dynamic_cast<const TFormHook *>(&fenster))
        return hook->scaled();
    return TFormHook::GetFormScaleable();
}

std::string fenster_sektion(const QWidget &fenster) {
    return "FORM_" + fenster.objectName().toStdString();
}

int auf_dichte(int wert, int monitor_ppi, int fenster_ppi) {
    return app::dichte_umrechnen(wert, monitor_ppi, fenster_ppi);
}

int monitor_nummer(const QScreen *screen) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    // A screen that is not in the list, or none, counts as the primary monitor; the max maps a
    // still-missing index (-1) to 0.
    qsizetype i = screen ? screens.indexOf(const_cast<QScreen *>(screen)) : -1;
    if (i < 0)
        i = screens.indexOf(QGuiApplication::primaryScreen());
    return static_cast<int>(std::max<qsizetype>(i, 0));
}

int monitor_ppi(const QScreen *screen) {
    if (!screen)
        return fenster_ppi;
    // Example: a device pixel ratio of 1.25 gives round(96 × 1.25) = 120; without a screen the
    // layout density 96 stands.
    return static_cast<int>(std::lround(fenster_ppi * screen->devicePixelRatio()));
}

QRect im_arbeitsbereich(const QRect &fenster, const QRect &bereich) {
    QRect r = fenster;
    if (r.left() < bereich.left())
        r.moveLeft(bereich.left());
    if (r.top() < bereich.top())
        r.moveTop(bereich.top());
    if (r.right() > bereich.right())
        r.moveRight(bereich.right());
    if (r.bottom() > bereich.bottom())
        r.moveBottom(bereich.bottom());
    return r;
}

void fenster_in_arbeitsbereich(QWidget &fenster, int monitor) {
    const QScreen *screen = monitor_oder_primaer(monitor);
    if (!screen)
        return;
    // Uses the frame's size at the window's position, so the title bar also has to stay inside the
    // work area.
    const QRect rahmen(fenster.pos(), fenster.frameGeometry().size());
    const QRect neu = im_arbeitsbereich(rahmen, screen->availableGeometry());
    // The window is left untouched when it already fits.
    if (neu.topLeft() != rahmen.topLeft())
        fenster.move(neu.topLeft());
}

void fenster_laden(const app::IniFile &ini, QWidget &fenster, int breite, bool nur_vorgabe, int hoehe) {
    const std::string s = fenster_sektion(fenster);
    // With nullptr, monitor_nummer gives the primary monitor's number, which is the default when
    // MONITOR is absent.
    const int primaer = monitor_nummer(nullptr);
    int monitor = primaer;
    try {
        monitor = ini.read_integer(s, "MONITOR", primaer);
        // A maximised window is only placed on its monitor before maximising; its normal size and
        // position are not read.
        if (ini.read_integer(s, "WINDOWSTATE", 0) == 2) {
            fenster_in_arbeitsbereich(fenster, monitor);
            fenster.setWindowState((fenster.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            return;
        }
        fenster.setWindowState(fenster.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        int b = breite;
        int h = hoehe;
        if (!nur_vorgabe) {
            if (fenster_skaliert(fenster)) {
                // Stored in device pixels of the monitor; Qt wants device-independent ones.
                const int ppi = monitor_ppi(monitor_oder_primaer(monitor));
                // Round trip for a scaled window at 120 ppi: a default height of 400 becomes 400 ×
                // 120 / 96 = 500 in the file's unit, and a stored 500 converts back to 500 × 96 /
                // 120 = 400 device-independent pixels.
                h = auf_dichte(ini.read_integer(s, "HEIGHT_SCALED", auf_dichte(hoehe, ppi, fenster_ppi)), fenster_ppi,
                               ppi);
                b = auf_dichte(ini.read_integer(s, "WIDTH_SCALED", auf_dichte(breite, ppi, fenster_ppi)), fenster_ppi,
                               ppi);
            } else {
                h = ini.read_integer(s, "HEIGHT", hoehe);
                b = ini.read_integer(s, "WIDTH", breite);
            }
            // A size of nothing is damage in the file, not a wish: the defaults stand in.
            if (h <= 0)
                h = hoehe;
            if (b <= 0)
                b = breite;
        }
        // Stored numbers may be anything: the window is fitted to the screen before Qt computes with them.
        const std::int64_t links = ini.read_integer(s, "LEFT", 100), oben = ini.read_integer(s, "TOP", 100);
        if (const QScreen *screen = monitor_oder_primaer(monitor)) {
            const QRect a = screen->availableGeometry();
            const app::Fensterrechteck r =
                app::fenster_einpassen(links, oben, b, h, {a.x(), a.y(), a.width(), a.height()});
            fenster.resize(r.breite, r.hoehe);
            fenster.move(r.x, r.y);
        } else {
            // Without any screen the values are applied as read.
            fenster.resize(b, h);
            fenster.move(static_cast<int>(links), static_cast<int>(oben));
        }
    } catch (...) {
    }
    // Also runs after an exception from the settings reader, so whatever was applied up to that
    // point still ends inside the work area.
    fenster_in_arbeitsbereich(fenster, monitor);
}

void fenster_laden(const std::string &konfigdatei, QWidget &fenster, int breite, bool nur_vorgabe, int hoehe) {
    std::optional<app::IniFile> ini = app::IniFile::laden(konfigdatei);
    fenster_laden(ini ? *ini : app::IniFile(), fenster, breite, nur_vorgabe, hoehe);
}

void fenster_speichern(app::IniFile &ini, const QWidget &fenster) {
    const std::string s = fenster_sektion(fenster);
    const QScreen *screen = monitor_von(fenster);
    // A window that reports both maximised and minimised is recorded as maximised.
    const int zustand = fenster.isMaximized() ? 2 : fenster.isMinimized() ? 1 : 0;
    ini.write_integer(s, "WINDOWSTATE", zustand);
    ini.write_integer(s, "MONITOR", monitor_nummer(screen));
    ini.write_integer(s, "TOP", fenster.y());
    ini.write_integer(s, "LEFT", fenster.x());
    const int ppi = monitor_ppi(screen);
    const bool skaliert = fenster_skaliert(fenster);
    if (skaliert) {
        // Converts the device-independent size to the monitor's pixels, e.g. 400 at 120 ppi is
        // stored as 500.
        ini.write_integer(s, "HEIGHT_SCALED", auf_dichte(fenster.height(), ppi, fenster_ppi));
        ini.write_integer(s, "WIDTH_SCALED", auf_dichte(fenster.width(), ppi, fenster_ppi));
    } else {
        ini.write_integer(s, "HEIGHT", fenster.height());
        ini.write_integer(s, "WIDTH", fenster.width());
    }
    // DPI and SCALED are written for every window, although fenster_laden reads neither.
    ini.write_integer(s, "DPI", ppi);
    ini.write_bool(s, "SCALED", skaliert);
}

bool fenster_speichern(const std::string &konfigdatei, const QWidget &fenster, std::string *fehler) {
    // The file is read first so that its other sections survive; a read failure returns false
    // without writing anything.
    std::optional<app::IniFile> ini = app::IniFile::laden(konfigdatei, nullptr, fehler);
    if (!ini)
        return false;
    fenster_speichern(*ini, fenster);
    return ini->speichern(konfigdatei, fehler);
}

} // namespace kk::gui
