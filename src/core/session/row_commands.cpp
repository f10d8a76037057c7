/*
 * Carries out row commands using the session's result list, display, dialogs and player. Each
 * command first asks treffer for a current hit, and the deleting and open-with commands pause the
 * information thread with a ThreadPause for as long as they run. A file from a web index is made
 * available through bereitstellen before it is deleted or opened. Deleting removes the file, to
 * the trash where the medium has one and by plain removal otherwise, then removes the index entry,
 * then repeats the search so the list shows the changed index.
 */
#include "session/row_commands.h"

#include <algorithm>

#include "app/debug_log.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/trash.h"
#include "search/ergebnisliste.h"

namespace kk::session {

namespace pf = kk::platform;

namespace {

bool existiert(const std::string &datei) {
    // An empty path counts as a missing file, so file_exists is never asked about an empty text.
    return !datei.empty() && pf::file_exists(datei);
}

} // namespace

std::optional<std::int64_t> RowCommands::treffer() {
    const std::int64_t r = s_.display().current_row();
    if (!s_.ergebnisliste().treffer_pruefen(r))
        return std::nullopt;
    return r;
}

std::string RowCommands::pfad(std::int64_t zeile) {
    // Column 0 of a row's data is its file path, and a negative row gives an empty path.
    return zeile < 0 ? std::string() : s_.ergebnisliste().lesedaten(0, zeile);
}

bool RowCommands::bereitstellen(std::string &datei) {
    return player::dateibereitstellen(datei, s_.konfig().DOWNLOADDIR, s_.player().umgebung().shell);
}

bool RowCommands::datei_entfernen(const std::string &datei, bool einzeln, ui::StatusLog *log) {
    // A file that is already missing counts as removed, and nothing is logged for it.
    if (!existiert(datei))
        return true;
    std::string grund;
    bool entfernt;
    if (pf::can_trash(datei)) {
        const pf::TrashResult r = pf::move_to_trash(datei);
        entfernt = r.ok;
        grund = r.error;
    } else {
        entfernt = pf::remove_file(datei);
    }
    if (entfernt) {
        if (log)
            log->add_log(datei);
    } else if (einzeln) {
        s_.dialogs().warning("Fehler beim löschen von:\n\r" + datei + (grund.empty() ? "" : "\n\r" + grund));
    } else if (log) {
        log->add_log("Fehler beim löschen von:" + datei);
    }
    // The result depends on whether the file still exists afterwards, not on the status the trash
    // or remove call reported. The reason text can only come from the trash call.
    return !existiert(datei);
}

bool RowCommands::eintrag_entfernen(std::int64_t zeile) {
    if (s_.ergebnisliste().loeschedaten_row(zeile))
        return true;
    s_.dialogs().warning(text_eintrag_entfernen_fehler);
    return false;
}

// The repeated search may return fewer rows, so the old row is clamped: row 10 with 4 rows selects
// row 3. With no rows, nothing is selected.
void RowCommands::neu_suchen(std::int64_t zeile) {
    ui::Display &d = s_.display();
    d.repeat_search();
    const std::int64_t n = s_.ergebnisliste().grid().rowcount();
    if (n > 0 && zeile >= 0)
        d.select_row(std::min(zeile, n - 1));
}

void RowCommands::datei_loeschen() {
    const auto r = treffer();
    if (!r)
        return;
    ThreadPause pause(s_, Anlass::DateiLoeschen);
    std::string datei = pfad(*r);
    // A missing file gets the trash wording, since nothing will be deleted for good.
    const bool papierkorb = !existiert(datei) || pf::can_trash(datei);
    if (!s_.dialogs().question_destructive(std::string(text_loeschen_frage) + "\n\r" + datei + "\n\r\n\r" +
                                           (papierkorb ? text_in_papierkorb : text_ohne_papierkorb)))
        return;
    app::Debug_Log("Datei löschen: " + datei);
    // bereitstellen may replace datei with the downloaded copy. If it returns false, a download
    // was started and the command ends.
    if (existiert(datei) && !bereitstellen(datei))
        return;
    if (!datei_entfernen(datei, true, nullptr))
        return;
    // The index entry is removed only after the file is gone. The search is repeated whatever
    // eintrag_entfernen returns.
    eintrag_entfernen(*r);
    neu_suchen(*r);
}

void RowCommands::markierte_loeschen(Statusfenster &fenster) {
    const auto alt = treffer();
    if (!alt)
        return;
    ThreadPause pause(s_, Anlass::MarkierteLoeschen);
    if (!s_.dialogs().question_destructive(std::string(text_markierte_loeschen_frage) + "\n\r\n\r" +
                                           text_markierte_papierkorb))
        return;
    ui::StatusLog &log = fenster.log();
    log.clear(false);
    log.add_log("Dateien löschen");
    log.add_log("");
    log.add_log("");
    fenster.zeigen();
    search::TErgebnisliste &liste = s_.ergebnisliste();
    // The row count is read once; the comment below explains why the rows stay valid while entries
    // are removed.
    const std::int64_t n = liste.grid().rowcount();
    log.set_progress_max(n);
    // Removing an index row does not move the other rows of the open index, so the result rows keep their
    // references while the loop runs.
    for (std::int64_t r = 0; r < n; ++r) {
        log.set_progress(r + 1);
        // Closing the status window stops the run at the next row. A failed bereitstellen also
        // stops the whole run.
        if (!fenster.offen()) {
            log.add_log("");
            log.add_log("*** Löschvorgang abgebrochen");
            break;
        }
        if (search::ist_markiert(liste.grid().getcell(0, r))) {
            std::string datei = pfad(r);
            // A marked row whose file is already missing still loses its index entry. Errors go to
            // the log, never to a dialog.
            if (!datei.empty()) {
                if (existiert(datei)) {
                    if (!bereitstellen(datei))
                        break;
                    app::Debug_Log("Datei löschen (mehrfach): " + datei);
                    datei_entfernen(datei, false, &log);
                }
                eintrag_entfernen(r);
            }
        }
        // Events are processed after each row so the window stays responsive and a close is
        // noticed at the next row.
        s_.pumpe().process_events();
    }
    neu_suchen(*alt);
}

std::optional<std::string> RowCommands::verzeichnis_ziel() {
    // Any current row with a path is accepted here; treffer is not asked.
    const std::int64_t r = s_.display().current_row();
    if (r < 0)
        return std::nullopt;
    const std::string datei = pfad(r);
    if (datei.empty())
        return std::nullopt;
    const std::string anfang = media::grossbuchstaben(datei.substr(0, std::min<std::size_t>(7, datei.size())));
    return anfang != "HTTP://" ? media::dateiverzeichnis(datei) : s_.konfig().DOWNLOADDIR;
}

void RowCommands::verzeichnis_oeffnen() {
    const auto ziel = verzeichnis_ziel();
    if (!ziel)
        return;
    std::string fehler;
    if (!pf::open_with_desktop(*ziel, &fehler))
        app::Debug_Log("Verzeichnis öffnen: " + fehler);
}

void RowCommands::spieldauer_ausrechnen() {
    if (!treffer())
        return;
    search::TErgebnisliste &liste = s_.ergebnisliste();
    const std::string dauer = liste.gesamtlaenge();
    if (dauer.empty())
        return;
    // The title count is the row count of the whole result grid.
    s_.dialogs().information("Die Spieldauer beträgt\n\r" + dauer + "\n\r\n\r(" +
                             std::to_string(liste.grid().rowcount()) + " Titel verarbeitet)");
}

void RowCommands::oeffnen_mit(const std::function<std::optional<std::string>(const std::string &)> &waehlen) {
    const auto r = treffer();
    if (!r)
        return;
    ThreadPause pause(s_, Anlass::OeffnenMit);
    std::string datei = pfad(*r);
    app::Debug_Log("Datei \"öffnen mit\" " + datei);
    if (datei.empty() || !bereitstellen(datei))
        return;
    // The program is chosen only after the file is available, so `waehlen` and the program get the
    // local path.
    const std::optional<std::string> programm = waehlen(datei);
    if (!programm || programm->empty())
        return;
    std::string fehler;
    if (!pf::start_detached(*programm, {datei}, {}, &fehler))
        s_.dialogs().warning(fehler);
}

} // namespace kk::session
