// Remote control over the session bus. Other programs of the same user call
//   de.klangkiste.Klangkiste /TKK_WMSAPI de.klangkiste.TKK_WMSAPI.ExtEvent(u command, i argument) -> i
// (ExtEventasynch: the same, run on the next 100 ms step, answered with 1 at once), and read the title last played
// from the property Titel of /TKK_STREAMINFO (interface de.klangkiste.TKK_STREAMINFO, announced with
// PropertiesChanged). The window "API Trace" lists every request and result while it is shown.
#pragma once

#include <QDBusContext>
#include <QMainWindow>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "gui/app/formhook.h"
#include "player/fernsteuerung.h"

class QLabel;
class QListWidget;
class QTimer;

namespace kk::session {
class Session;
}

namespace kk::gui {

inline constexpr const char *dbus_name = "de.klangkiste.Klangkiste";
inline constexpr const char *dbus_pfad_wmsapi = "/TKK_WMSAPI";
inline constexpr const char *dbus_schnittstelle_wmsapi = "de.klangkiste.TKK_WMSAPI";
inline constexpr const char *dbus_pfad_streaminfo = "/TKK_STREAMINFO";
inline constexpr const char *dbus_schnittstelle_streaminfo = "de.klangkiste.TKK_STREAMINFO";

class TKK_WMSAPI;

// The object on the bus. Only callers of our own user are answered.
class WmsapiBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.klangkiste.TKK_WMSAPI")

public:
    explicit WmsapiBus(TKK_WMSAPI &fenster);

public slots:
    Q_SCRIPTABLE int ExtEvent(uint wparam, int lparam);
    Q_SCRIPTABLE int ExtEventasynch(uint wparam, int lparam);

private:
    bool fremder_aufrufer();
    TKK_WMSAPI &fenster_;
    kk::player::Aufruferpruefung aufrufer_;
};

class StreaminfoBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.klangkiste.TKK_STREAMINFO")
    Q_PROPERTY(QString Titel READ titel NOTIFY titelGeaendert SCRIPTABLE true)

public:
    explicit StreaminfoBus(QObject *parent = nullptr);
    QString titel() const;
    // After a play: the new title, the file of the settings, the bus told.
    void gespielt(const kk::app::Konfig &k, const std::string &anzeigetext);

signals:
    void titelGeaendert();

private:
    kk::player::Streaminfo info_;
};

// The trace window (hidden; the settings window's "Trace" shows it). It lives for the whole run and owns the command
// logic, its 100 ms step and the two objects on the bus.
class TKK_WMSAPI : public QMainWindow, public TFormHook {
    Q_OBJECT

public:
    TKK_WMSAPI(kk::player::Fensteroperationen ops, const std::string &programmversion,
               const std::string &programmordner, const std::string &datenordner, QWidget *parent = nullptr);
    ~TKK_WMSAPI() override;

    kk::player::TKK_WMSAPI &logik() { return logik_; }
    StreaminfoBus &streaminfo() { return *streaminfo_; }
    QListWidget *liste() const { return liste_; }

    // Puts both objects and the name on the session bus; false (and a log line) without a bus or when the name is
    // taken, e.g. by another start of the program in another data folder.
    bool anmelden();

    // The trace list: newest 100 lines, the last one selected.
    void zeile(const std::string &text);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    kk::player::TKK_WMSAPI logik_;
    QListWidget *liste_ = nullptr;
    QTimer *takt_ = nullptr;
    std::unique_ptr<WmsapiBus> bus_;
    std::unique_ptr<StreaminfoBus> streaminfo_;
};

// The window operations of the commands on the main window `haupt`: minimise, to the tray and back, move (not on
// Wayland), position and size, whether it takes input. `in_tray`, `wiederherstellen` and `tageditor` are the
// program's own steps for those.
kk::player::Fensteroperationen fensteroperationen(QWidget *haupt, std::function<bool()> gesperrt,
                                                  std::function<void()> in_tray, std::function<void()> wiederherstellen,
                                                  std::function<void(const std::string &)> tageditor);

// Watches `haupt`'s window state for command 104: 2 once minimised, 1 once brought back.
void fensterstatus_beobachten(QWidget *haupt, kk::player::TKK_WMSAPI &logik);

} // namespace kk::gui
