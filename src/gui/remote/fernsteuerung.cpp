/*
 * Publishes the player's remote control and current-title information on the D-Bus session bus,
 * and hosts the trace window that lists remote-control messages. TKK_WMSAPI is that window. It
 * owns the player logic, a timer that calls the logic's befehlexectimerTimer every 100 ms, and two
 * bus objects. WmsapiBus passes ExtEvent calls to the logic after refusing callers of another
 * user, and StreaminfoBus serves the title and announces changes to it. After construction,
 * anmelden registers both objects and the service name, and the destructor unregisters them.
 * fensteroperationen builds the main-window callbacks the logic uses, and fensterstatus_beobachten
 * reports minimize and restore to the logic.
 */
#include "gui/remote/fernsteuerung.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

#include "app/debug_log.h"
#include "app/settings.h"

namespace kk::gui {

namespace {

// Passes the byte length explicitly, so the whole string converts, embedded NULs included, without
// a length scan.
QString qs(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// zeile drops the oldest lines beyond this count.
constexpr int trace_zeilen_max = 100;

// Wayland does not let a program place its windows or learn where they are.
bool ohne_fensterplatz() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Event filter on the main window that reports state 2 when it becomes minimized and state 1 when
// it leaves the minimized state; other state changes report nothing.
class Fensterstatus : public QObject {
public:
    Fensterstatus(QWidget *haupt, kk::player::TKK_WMSAPI &logik) : QObject(haupt), logik_(logik) {}

    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::WindowStateChange) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isMinimized())
                logik_.anwendungsstatus_setzen(2);
            else if (static_cast<QWindowStateChangeEvent *>(e)->oldState() & Qt::WindowMinimized)
                logik_.anwendungsstatus_setzen(1);
        }
        // Always returns false so the main window still handles the event itself.
        return false;
    }

private:
    kk::player::TKK_WMSAPI &logik_;
};

} // namespace

// aufrufer_ gets the program's own uid plus a lookup that asks the bus daemon which uid owns a
// connection name, yielding nullopt when the daemon gives no valid answer.
WmsapiBus::WmsapiBus(TKK_WMSAPI &fenster)
    : fenster_(fenster), aufrufer_(static_cast<std::uint32_t>(::getuid()),
                                   [this](const std::string &verbindung) -> std::optional<std::uint32_t> {
                                       // Asked only while a call is served, so connection() is the caller's bus.
                                       const QDBusReply<uint> uid =
                                           connection().interface()->serviceUid(QString::fromStdString(verbindung));
                                       if (!uid.isValid())
                                           return std::nullopt;
                                       return static_cast<std::uint32_t>(uid.value());
                                   }) {}

// Returns true only for a bus call from another user, after sending AccessDenied; direct C++ calls
// and same-user callers pass.
bool WmsapiBus::fremder_aufrufer() {
    if (!calledFromDBus())
        return false;
    // The session bus is the user's own, but a bus can be shared: a caller of another user gets an error.
    if (aufrufer_.eigener(message().service().toStdString()))
        return false;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Nur für Programme desselben Benutzers"));
    return true;
}

// A refused caller returns 0 without reaching the logic.
int WmsapiBus::ExtEvent(uint wparam, int lparam) {
    if (fremder_aufrufer())
        return 0;
    return fenster_.logik().ExtEvent(wparam, lparam);
}

// Same check as ExtEvent, forwarding to the logic's asynchronous variant.
int WmsapiBus::ExtEventasynch(uint wparam, int lparam) {
    if (fremder_aufrufer())
        return 0;
    return fenster_.logik().ExtEventasynch(wparam, lparam);
}

StreaminfoBus::StreaminfoBus(QObject *parent) : QObject(parent) {}

QString StreaminfoBus::titel() const {
    return qs(info_.titel());
}

// A failed write is only logged. The Qt signal and the standard PropertiesChanged signal are sent
// in every case, so bus clients learn the new Titel without polling; the trailing empty list names
// no invalidated properties.
void StreaminfoBus::gespielt(const kk::app::Konfig &k, const std::string &anzeigetext) {
    std::string fehler;
    if (!info_.gespielt(k, anzeigetext, &fehler))
        kk::app::Debug_Log("Titelinformation nicht geschrieben: " + fehler);
    emit titelGeaendert();
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(dbus_pfad_streaminfo),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(dbus_schnittstelle_streaminfo) << QVariantMap{{QStringLiteral("Titel"), titel()}}
           << QStringList{};
    QDBusConnection::sessionBus().send(signal);
}

// The lambda copies ops and adds the two trace hooks before the logic is built, so the logic
// writes into this window's list and can ask whether the window is visible.
TKK_WMSAPI::TKK_WMSAPI(kk::player::Fensteroperationen ops, const std::string &programmversion,
                       const std::string &programmordner, const std::string &datenordner, QWidget *parent)
    : QMainWindow(parent), TFormHook(this), logik_(
                                                [this, ops]() mutable {
                                                    ops.trace_sichtbar = [this] { return isVisible(); };
                                                    ops.trace_zeile = [this](const std::string &z) { zeile(z); };
                                                    return ops;
                                                }(),
                                                programmversion, programmordner, datenordner),
      streaminfo_(std::make_unique<StreaminfoBus>()) {
    setObjectName(QStringLiteral("TKK_WMSAPI"));
    setWindowTitle(QString::fromUtf8(kk::player::text_trace_caption));
    setAccessibleName(windowTitle());
    auto *flaeche = new QWidget(this);
    auto *layout = new QVBoxLayout(flaeche);
    auto *warnung = new QLabel(QString::fromUtf8(kk::player::text_trace_warnung), flaeche);
    warnung->setAccessibleName(warnung->text());
    warnung->setWordWrap(true);
    liste_ = new QListWidget(flaeche);
    liste_->setObjectName(QStringLiteral("MSGListbox"));
    liste_->setAccessibleName(QStringLiteral("Nachrichten"));
    liste_->setUniformItemSizes(true);
    layout->addWidget(warnung);
    layout->addWidget(liste_, 1);
    setCentralWidget(flaeche);
    resize(560, 320);

    takt_ = new QTimer(this);
    takt_->setInterval(100);
    connect(takt_, &QTimer::timeout, this, [this] { logik_.befehlexectimerTimer(); });
    takt_->start();
    // Created last; WmsapiBus keeps a reference to this window and reaches the logic through it.
    bus_ = std::make_unique<WmsapiBus>(*this);
}

// Unregisters only while the session bus is connected.
TKK_WMSAPI::~TKK_WMSAPI() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.unregisterObject(QString::fromLatin1(dbus_pfad_wmsapi));
        bus.unregisterObject(QString::fromLatin1(dbus_pfad_streaminfo));
        bus.unregisterService(QString::fromLatin1(dbus_name));
    }
}

// Registers the wmsapi object, the streaminfo object, then the service name, exporting only
// scriptable slots and properties. The first failure logs and returns false; objects already
// registered stay registered until the destructor.
bool TKK_WMSAPI::anmelden() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        kk::app::Debug_Log("Fernsteuerung: kein Sitzungsbus");
        return false;
    }
    const auto art = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties;
    if (!bus.registerObject(QString::fromLatin1(dbus_pfad_wmsapi), bus_.get(), art) ||
        !bus.registerObject(QString::fromLatin1(dbus_pfad_streaminfo), streaminfo_.get(), art)) {
        kk::app::Debug_Log("Fernsteuerung: Objekte nicht angemeldet: " + bus.lastError().message().toStdString());
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(dbus_name))) {
        kk::app::Debug_Log("Fernsteuerung: Name " + std::string(dbus_name) +
                           " nicht erhalten: " + bus.lastError().message().toStdString());
        return false;
    }
    return true;
}

// Appends, trims from the front, then selects the last row so the newest line is in view; with 100
// lines present, the 101st removes row 0.
void TKK_WMSAPI::zeile(const std::string &text) {
    liste_->addItem(qs(text));
    while (liste_->count() > trace_zeilen_max)
        delete liste_->takeItem(0);
    liste_->setCurrentRow(liste_->count() - 1);
}

// Closing the window empties the trace.
void TKK_WMSAPI::closeEvent(QCloseEvent *e) {
    liste_->clear();
    QMainWindow::closeEvent(e);
}

// gesperrt reports true when the main window is disabled, a modal widget is active, or the
// caller's predicate says so; a null predicate counts as not locked.
kk::player::Fensteroperationen fensteroperationen(QWidget *haupt, std::function<bool()> gesperrt,
                                                  std::function<void()> in_tray, std::function<void()> wiederherstellen,
                                                  std::function<void(const std::string &)> tageditor) {
    kk::player::Fensteroperationen o;
    o.gesperrt = [haupt, gesperrt = std::move(gesperrt)] {
        return !haupt->isEnabled() || QApplication::activeModalWidget() != nullptr || (gesperrt && gesperrt());
    };
    o.minimieren = [haupt] { haupt->showMinimized(); };
    o.in_tray = std::move(in_tray);
    o.wiederherstellen = std::move(wiederherstellen);
    o.hauptfenster_sichtbar = [haupt] { return haupt->isVisible(); };
    // The docked windows follow the main window's move by themselves.
    o.verschieben = [haupt](int top, int left) {
        if (ohne_fensterplatz())
            return false;
        haupt->move(left, top);
        return true;
    };
    // The pair is (top, left), the same order verschieben takes; on Wayland there is no position.
    o.position = [haupt]() -> std::optional<std::pair<int, int>> {
        if (ohne_fensterplatz())
            return std::nullopt;
        const QRect r = haupt->frameGeometry();
        return std::make_pair(r.top(), r.left());
    };
    // Frame size as (width, height), asked even on Wayland.
    o.groesse = [haupt] { return std::make_pair(haupt->frameGeometry().width(), haupt->frameGeometry().height()); };
    o.tageditor_oeffnen = std::move(tageditor);
    return o;
}

// The filter is parented to haupt, so it is deleted together with it.
void fensterstatus_beobachten(QWidget *haupt, kk::player::TKK_WMSAPI &logik) {
    haupt->installEventFilter(new Fensterstatus(haupt, logik));
}

} // namespace kk::gui
