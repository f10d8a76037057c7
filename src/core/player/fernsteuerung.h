// Remote control by other programs of the same user: numbered commands (version, minimise, to the tray, restore,
// window state, move, position, size, read a command file) answered at once or run on the next 100 ms step, with
// an optional trace of every request and result; and the title last played, published for stream-information
// tools. The transport (the session bus) and the windows are the desktop program's; this is the logic.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace kk::app {
struct Konfig;
}

namespace kk::player {

inline constexpr std::uint32_t befehl_version = 100;
inline constexpr std::uint32_t befehl_minimieren = 101;
inline constexpr std::uint32_t befehl_in_tray = 102;
inline constexpr std::uint32_t befehl_wiederherstellen = 103;
inline constexpr std::uint32_t befehl_fensterstatus = 104;
inline constexpr std::uint32_t befehl_verschieben = 105;
inline constexpr std::uint32_t befehl_position = 106;
inline constexpr std::uint32_t befehl_groesse = 108;
inline constexpr std::uint32_t befehl_befehlsdatei = 900;

inline constexpr const char *text_trace_caption = "API Trace";
inline constexpr const char *text_trace_warnung = "Achtung: API reagiert nur wenn kein Untermenü geöffent ist!";
inline constexpr const char *text_streaminfo_start = "Titel Stream Informationen - warte auf Player";

// What the commands do to the windows. The desktop program fills it; tests record.
struct Fensteroperationen {
    // The main window takes no input (disabled, or a modal window is up): every request is answered with 0.
    std::function<bool()> gesperrt;
    std::function<void()> minimieren, in_tray, wiederherstellen;
    std::function<bool()> hauptfenster_sichtbar;
    // Moves the main window (and the windows docked to it); false where the display server does not let a program
    // place its windows (Wayland).
    std::function<bool(int top, int left)> verschieben;
    // Top and left of the main window's frame; nullopt where they are unknown (Wayland).
    std::function<std::optional<std::pair<int, int>>()> position;
    // Width and height of the main window.
    std::function<std::pair<int, int>()> groesse;
    std::function<void(const std::string &datei)> tageditor_oeffnen;
    // The trace window: shown?, and a line for it.
    std::function<bool()> trace_sichtbar;
    std::function<void(const std::string &zeile)> trace_zeile;
};

// The trace lines of a request and of its result.
std::string trace_anfrage(std::uint32_t wparam, std::int32_t lparam);
std::string trace_ergebnis(std::int32_t ergebnis);

// The digits of the version text read as one number ("5.07b" → 507); 0 when they are none or too many.
std::int32_t versionsnummer(const std::string &version);

// A 32-bit result packed of two 16-bit halves.
inline std::int32_t hi_lo(int hi, int lo) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(hi & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(lo & 0xFFFF));
}

class TKK_WMSAPI {
public:
    // `programmordner` and `datenordner` are the folders a command file is read from (argument 1, and 2 or 3).
    TKK_WMSAPI(Fensteroperationen ops, std::string programmversion, std::string programmordner,
               std::string datenordner);

    // Runs the command now and returns its result.
    std::int32_t ExtEvent(std::uint32_t wparam, std::int32_t lparam);
    // Keeps the command for the next step (a newer one replaces one not yet run) and returns 1.
    std::int32_t ExtEventasynch(std::uint32_t wparam, std::int32_t lparam);
    // One command and its result.
    std::int32_t ExtEventexecute(std::uint32_t wparam, std::int32_t lparam);
    // The 100 ms step: the pending file command, then the pending message.
    void befehlexectimerTimer();

    // The window state the program was last brought into: 1 restored, 2 minimised (0 before either).
    void anwendungsstatus_setzen(int status) { anwendungsstatus_ = status; }
    int anwendungsstatus() const { return anwendungsstatus_; }

    // What waits for the next step (tests).
    bool nachricht_wartet() const { return wartend_.has_value(); }
    const std::string &befehl_wartend() const { return befehl_; }

private:
    std::int32_t befehlsdatei_lesen(std::int32_t lparam);
    std::int32_t ankunft(std::uint32_t wparam, std::int32_t lparam, bool sofort);

    Fensteroperationen ops_;
    std::string version_, programmordner_, datenordner_;
    int anwendungsstatus_ = 0;
    std::optional<std::pair<std::uint32_t, std::int32_t>> wartend_;
    std::string befehl_, befehlsparameter_;
};

// Which callers on the bus belong to our own user. Asking the bus for a caller's user is a round trip to the bus
// daemon; done for every call, a flood of calls from one client held everyone else's answers for seconds. A
// connection's user never changes, so the answer is kept per connection name (a bounded number of them).
class Aufruferpruefung {
public:
    using UidAbfrage = std::function<std::optional<std::uint32_t>(const std::string &verbindung)>;
    Aufruferpruefung(std::uint32_t eigene_uid, UidAbfrage abfrage)
        : eigene_uid_(eigene_uid), abfrage_(std::move(abfrage)) {}
    // True for a caller of our own user; an unknown user counts as foreign.
    bool eigener(const std::string &verbindung);
    static constexpr std::size_t max_verbindungen = 256;

private:
    std::uint32_t eigene_uid_;
    UidAbfrage abfrage_;
    std::unordered_map<std::string, bool> bekannt_;
};

// The title last played, for stream-information tools: the start text until the first play, then "sitext_vorn" +
// the played row's display text + "sitext_hinten". With "streaminfdateiaktiv" the line is also written (UTF-8, whole
// or not at all) to "streaminfdatei" when that is an absolute path.
class Streaminfo {
public:
    const std::string &titel() const { return titel_; }
    // After a play (not after adding to a playlist or pre-listening). False when the file could not be written
    // (`fehler` says why); the title changes all the same.
    bool gespielt(const app::Konfig &k, const std::string &anzeigetext, std::string *fehler = nullptr);

private:
    std::string titel_ = text_streaminfo_start;
};

} // namespace kk::player
