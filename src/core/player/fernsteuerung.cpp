/*
 * Answers numbered remote-control requests for the desktop program. `ankunft` refuses every
 * request while the main window is locked, traces request and result when the trace window is
 * shown, and either runs `ExtEventexecute` at once or keeps the request in `wartend_` for
 * `befehlexectimerTimer`. Command 900 only reads a command file into `befehl_` and
 * `befehlsparameter_`, and the timer step acts on it later. `Aufruferpruefung` remembers, per bus
 * connection, whether the caller's user matches ours. `Streaminfo` builds the played title and,
 * when configured, writes it to a file as a whole.
 */
#include "player/fernsteuerung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "app/debug_log.h"
#include "app/ini_file.h"
#include "app/settings.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::player {

namespace pf = kk::platform;

namespace {

// A command file is a few lines; anything larger is not one.
constexpr std::size_t befehlsdatei_max = 64 * 1024;

// Shows the two 16-bit halves of a value, e.g. 0x00650066 gives " (Hi=101 Lo=102)".
std::string worte(std::uint32_t wert) {
    return " (Hi=" + std::to_string(wert >> 16) + " Lo=" + std::to_string(wert & 0xFFFF) + ")";
}

// The file's bytes when it is a regular file of at most `max` bytes. Opened without blocking, so a FIFO or a
// device put there never holds the program.
std::optional<std::string> kleine_datei_lesen(const std::string &pfad, std::size_t max) {
    platform::RegularOpenInfo info;
    platform::FileHandle f = platform::open_regular(pfad, nullptr, &info);
    if (!f.valid() || info.size > max)
        return std::nullopt;
    // One byte more than allowed: a file that grew after the size check reads more than `max`
    // bytes and is refused.
    std::string s(max + 1, '\0');
    const long long n = f.read_at(0, s.data(), s.size());
    if (n < 0 || static_cast<std::size_t>(n) > max)
        return std::nullopt;
    s.resize(static_cast<std::size_t>(n));
    return s;
}

} // namespace

// The parameter is shown signed, but its halves come from its unsigned bits, so -1 gives
// "LPARAM=-1 (Hi=65535 Lo=65535)".
std::string trace_anfrage(std::uint32_t wparam, std::int32_t lparam) {
    return ">EXTEVENT: WPARAM=" + std::to_string(wparam) + worte(wparam) + " LPARAM=" + std::to_string(lparam) +
           worte(static_cast<std::uint32_t>(lparam));
}

std::string trace_ergebnis(std::int32_t ergebnis) {
    return "< RESULT=" + std::to_string(ergebnis) + worte(static_cast<std::uint32_t>(ergebnis));
}

// Non-digits are dropped and the rest is parsed as one number. "0.9" gives 9. No digits makes
// from_chars fail, and more digits than an int32 holds give result_out_of_range; both return 0.
std::int32_t versionsnummer(const std::string &version) {
    std::string ziffern;
    for (char c : version)
        if (c >= '0' && c <= '9')
            ziffern += c;
    std::int32_t n = 0;
    const auto [ende, fehler] = std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), n);
    return fehler == std::errc{} && ende == ziffern.data() + ziffern.size() ? n : 0;
}

TKK_WMSAPI::TKK_WMSAPI(Fensteroperationen ops, std::string programmversion, std::string programmordner,
                       std::string datenordner)
    : ops_(std::move(ops)), version_(std::move(programmversion)), programmordner_(std::move(programmordner)),
      datenordner_(std::move(datenordner)) {}

std::int32_t TKK_WMSAPI::ankunft(std::uint32_t wparam, std::int32_t lparam, bool sofort) {
    // A locked window answers 0 at once, before any trace line is written.
    if (ops_.gesperrt && ops_.gesperrt())
        return 0;
    // Tracing needs all three conditions: the visibility callback exists, it reports the window
    // shown, and the line callback exists.
    const bool trace = ops_.trace_sichtbar && ops_.trace_sichtbar() && ops_.trace_zeile;
    if (trace)
        ops_.trace_zeile(trace_anfrage(wparam, lparam));
    std::int32_t ergebnis;
    if (sofort) {
        ergebnis = ExtEventexecute(wparam, lparam);
    } else {
        // A single slot: a second asynchronous request before the next step replaces the first.
        wartend_ = std::make_pair(wparam, lparam);
        ergebnis = 1;
    }
    if (trace)
        ops_.trace_zeile(trace_ergebnis(ergebnis));
    return ergebnis;
}

bool Aufruferpruefung::eigener(const std::string &verbindung) {
    // A cached answer skips the round trip to the bus.
    if (const auto it = bekannt_.find(verbindung); it != bekannt_.end())
        return it->second;
    const std::optional<std::uint32_t> uid = abfrage_ ? abfrage_(verbindung) : std::nullopt;
    const bool eigen = uid && *uid == eigene_uid_;
    // Connection names are not reused; a full table is simply started afresh.
    if (bekannt_.size() >= max_verbindungen)
        bekannt_.clear();
    // Only a known user is cached; a failed lookup is asked again on the next call.
    if (uid)
        bekannt_.emplace(verbindung, eigen);
    return eigen;
}

std::int32_t TKK_WMSAPI::ExtEvent(std::uint32_t wparam, std::int32_t lparam) {
    return ankunft(wparam, lparam, true);
}

std::int32_t TKK_WMSAPI::ExtEventasynch(std::uint32_t wparam, std::int32_t lparam) {
    return ankunft(wparam, lparam, false);
}

std::int32_t TKK_WMSAPI::ExtEventexecute(std::uint32_t wparam, std::int32_t lparam) {
    // The unsigned copy lets the halves be taken by shifting without a sign.
    const auto l = static_cast<std::uint32_t>(lparam);
    switch (wparam) {
    case befehl_version:
        return versionsnummer(version_);
    case befehl_minimieren:
        if (ops_.minimieren)
            ops_.minimieren();
        // Set here too: not every display server reports the state change back (Wayland does not).
        anwendungsstatus_ = 2;
        return 1;
    case befehl_in_tray:
        if (ops_.in_tray)
            ops_.in_tray();
        return 1;
    case befehl_wiederherstellen:
        if (ops_.wiederherstellen)
            ops_.wiederherstellen();
        anwendungsstatus_ = 1;
        return 1;
    case befehl_fensterstatus:
        if (ops_.hauptfenster_sichtbar && !ops_.hauptfenster_sichtbar())
            return 10;
        return anwendungsstatus_;
    case befehl_verschieben:
        // High half is top, low half left: lparam 0x00640032 moves to top 100, left 50. 0 when
        // there is no callback or the move is refused.
        return ops_.verschieben && ops_.verschieben(static_cast<int>(l >> 16), static_cast<int>(l & 0xFFFF)) ? 1 : 0;
    case befehl_position: {
        const auto p = ops_.position ? ops_.position() : std::nullopt;
        if (!p)
            return 0;
        // Negative coordinates become 0, as they do not fit the 16-bit halves.
        return hi_lo(p->first > 0 ? p->first : 0, p->second > 0 ? p->second : 0);
    }
    case befehl_groesse: {
        const auto g = ops_.groesse ? ops_.groesse() : std::pair<int, int>{0, 0};
        return hi_lo(g.first, g.second);
    }
    case befehl_befehlsdatei:
        return befehlsdatei_lesen(lparam);
    default:
        return 0;
    }
}

// Results are 100 for an argument other than 1, 2 or 3, 102 when no file is found, 103 when it
// cannot be read or exceeds 64 KiB, and 1 when read.
std::int32_t TKK_WMSAPI::befehlsdatei_lesen(std::int32_t lparam) {
    std::string ordner;
    if (lparam == 1)
        ordner = programmordner_;
    else if (lparam == 2 || lparam == 3)
        ordner = datenordner_;
    else
        return 100;
    ordner = pf::include_trailing_separator(ordner);
    // Written by programs made for the other system, the name may come in either case.
    std::string pfad = ordner + "EXEC.INI";
    if (!pf::path_exists(pfad)) {
        pfad = ordner + "exec.ini";
        if (!pf::path_exists(pfad))
            return 102;
    }
    const auto bytes = kleine_datei_lesen(pfad, befehlsdatei_max);
    if (!bytes) {
        app::Debug_Log("Befehlsdatei nicht lesbar: " + pfad);
        return 103;
    }
    const app::IniFile ini = app::IniFile::parse(*bytes);
    // The command is upper-cased, so the timer's comparison ignores its case; the parameter keeps
    // its case. A command not yet run is overwritten.
    befehl_ = pf::ascii_upper(pf::trim(ini.read_string("DO", "CMD", "")));
    befehlsparameter_ = pf::trim_copy(ini.read_string("DO", "CMDPAR", ""));
    // The file is removed once parsed, so each command file is acted on only once.
    pf::remove_file(pfad);
    return 1;
}

void TKK_WMSAPI::befehlexectimerTimer() {
    if (!befehl_.empty()) {
        // The command is taken and cleared before acting, so it runs once even if the editor
        // callback takes long.
        const std::string befehl = std::move(befehl_), parameter = std::move(befehlsparameter_);
        befehl_.clear();
        befehlsparameter_.clear();
        if (befehl == "TAGEDIT" && !parameter.empty() && ops_.tageditor_oeffnen)
            ops_.tageditor_oeffnen(parameter);
    }
    // A pending request with command 0 is dropped without running.
    if (wartend_ && wartend_->first != 0) {
        const auto [w, l] = *wartend_;
        wartend_.reset();
        ExtEventexecute(w, l);
    }
    wartend_.reset();
}

bool Streaminfo::gespielt(const app::Konfig &k, const std::string &anzeigetext, std::string *fehler) {
    // The title changes first, so it is updated even when writing the file fails or is off.
    titel_ = k.sitext_vorn + anzeigetext + k.sitext_hinten;
    if (!k.streaminfdateiaktiv || k.streaminfdatei.empty())
        return true;
    if (k.streaminfdatei.front() != '/') {
        if (fehler)
            *fehler = "kein absoluter Pfad: " + k.streaminfdatei;
        return false;
    }
    return pf::write_file_atomic(k.streaminfdatei, titel_, fehler);
}

} // namespace kk::player
