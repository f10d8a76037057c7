/*
 * Copies or moves the rows of the search result into a folder, and carries out the fast copy.
 * `kopierenstarten` checks the folder, the index's write mode and free space, then walks the rows.
 * `zeile_uebertragen` maps each row to one `Vorgang` per file, and `uebertragen` starts its
 * transfer. Moves across file systems wait in `Lauf::ausstehend` until `ausstehende_abschliessen`
 * syncs the target, points their rows at the copies, flushes the index and then deletes the
 * sources. `fortschritt` and `warten_solange_pausiert` keep events flowing, hold the run while
 * paused and stop it when the status window is closed.
 */
#include "output/dateicopy.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "app/debug_log.h"
#include "app/settings.h"
#include "app/syspfadutil.h"
#include "db/dbdyngrid.h"
#include "index/index_record.h"
#include "output/indexpfad.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"

namespace kk::output {

namespace pf = kk::platform;

namespace {

// A batch of moves across file systems is synced and finished once it holds this much, or is this old.
constexpr std::uint64_t stapel_bytes = 1ull << 30;
// A batch is also finished when it holds this many files.
constexpr std::size_t stapel_dateien = 2000;
// A batch is also finished once its first pending file waited this long, checked after each row.
constexpr auto stapel_alter = std::chrono::seconds(2);

// Only the first "%d" is replaced: "Es sind %d Dateie(n) ausgewählt." with 3 becomes "Es sind 3
// Dateie(n) ausgewählt.".
std::string mit_zahl(const char *text, std::int64_t n) {
    std::string s = text;
    const auto p = s.find("%d");
    return p == std::string::npos ? s : s.replace(p, 2, std::to_string(n));
}

// Only the first "%s" is replaced, and the text is unchanged when it has none.
std::string mit_text(const char *text, const std::string &wert) {
    std::string s = text;
    const auto p = s.find("%s");
    return p == std::string::npos ? s : s.replace(p, 2, wert);
}

// The index switches to flushing at most once a second for a run that writes many rows, and flushes at its end.
class GebuendeltesSchreiben {
public:
    // The previous policy is remembered and put back by the destructor, so leaving the scope on
    // any path restores it. Nothing changes when `an` is false.
    GebuendeltesSchreiben(db::TDbDynGrid &db, bool an) : db_(db), alt_(db.sync_policy()), an_(an) {
        if (an_)
            db_.set_sync_policy(db::SyncPolicy::Batched);
    }
    ~GebuendeltesSchreiben() {
        if (an_)
            db_.set_sync_policy(alt_);
    }
    // Not copyable, so the policy is restored exactly once.
    GebuendeltesSchreiben(const GebuendeltesSchreiben &) = delete;
    GebuendeltesSchreiben &operator=(const GebuendeltesSchreiben &) = delete;

private:
    db::TDbDynGrid &db_;
    db::SyncPolicy alt_;
    bool an_;
};

} // namespace

// ---- The status window's logic ----

void TKopierstatus::zeigen() {
    sichtbar = true;
    geaendert();
}

void TKopierstatus::pause_anbieten(bool an) {
    // Withdrawing the button also releases a pressed pause, so a finished run leaves no window
    // paused.
    pause_sichtbar = an;
    if (!an) {
        pausiert_ = false;
        pause_text = text_pause;
    }
    geaendert();
}

void TKopierstatus::dateifortschritt(std::uint64_t kopiert, std::uint64_t gesamt) {
    datei_kopiert = kopiert;
    datei_gesamt = gesamt;
    geaendert();
}

void TKopierstatus::pauseClick() {
    // Clicks are ignored while no run offers pausing.
    if (!pause_sichtbar)
        return;
    pausiert_ = !pausiert_;
    pause_text = pausiert_ ? text_weiter : text_pause;
    geaendert();
}

void TKopierstatus::schliessen() {
    sichtbar = false;
    // Closing also unpauses. The run's wait loop checks `offen()` as well.
    pausiert_ = false;
    pause_text = text_pause;
    geaendert();
}

// ---- The run ----

std::string beendet_text(bool verschieben, std::int64_t uebertragen, std::int64_t nicht_uebertragen) {
    // "kopiert" or "verschoben" is used for both counts.
    const char *was = verschieben ? "verschoben" : "kopiert";
    return std::string(text_log_beendet) + ": " + std::to_string(uebertragen) + " Datei(en) " + was + ", " +
           std::to_string(nicht_uebertragen) + " nicht " + was;
}

std::string nicht_uebertragen_text(bool verschieben, std::int64_t nicht_uebertragen) {
    return std::to_string(nicht_uebertragen) + " Datei(en) wurden nicht " + (verschieben ? "verschoben" : "kopiert") +
           ". Die Gründe stehen im Protokoll des Statusfensters.";
}

struct TDateicopy::Lauf {
    Lauf(Kopierfenster *f, ui::StatusLog &l) : fenster(f), log(l) {}

    // The window's closing is the run's stop signal; without a window the progress callback never
    // aborts.
    Kopierfenster *fenster; // null for a single file outside a run
    ui::StatusLog &log;
    // Built from the chosen folder with a trailing separator; file names are appended directly.
    std::string ordner; // with trailing "/"
    bool verschieben = false;
    bool index_anpassen = false;
    // Indices into this deque are kept in the maps below. Appending leaves references to earlier
    // elements valid, and only the last element is ever removed.
    std::deque<Vorgang> vorgaenge;
    // A file is found again by the path its row names, by its real place (folder links resolved) and by its
    // device and inode.
    std::unordered_map<std::string, std::size_t> nach_pfad;
    // The key is (device, inode), so hard links and other aliases of one file meet here.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> nach_datei;
    // A cache of `realpath` per folder, so each folder is resolved once per run.
    std::unordered_map<std::string, std::string> echte_ordner;
    // Indices of moves across file systems whose copies are written but not yet synced.
    // `ausstehend_seit` is when the first of them was added.
    std::vector<std::size_t> ausstehend;
    std::uint64_t ausstehend_bytes = 0;
    std::chrono::steady_clock::time_point ausstehend_seit{};
    Kopierbilanz bilanz;

    // The path with its folder's links resolved (the folder of a moved file is still there).
    std::string echter_pfad(const std::string &pfad) {
        const std::size_t pos = pfad.rfind('/');
        if (pos == std::string::npos)
            return pfad;
        // A path directly under the root has "/" as its folder. A failed `realpath` keeps the
        // folder as written.
        const std::string ordner_teil = pos == 0 ? "/" : pfad.substr(0, pos);
        auto it = echte_ordner.find(ordner_teil);
        if (it == echte_ordner.end()) {
            std::string echt = ordner_teil;
            if (char *r = ::realpath(ordner_teil.c_str(), nullptr)) {
                echt = r;
                std::free(r);
            }
            it = echte_ordner.emplace(ordner_teil, echt).first;
        }
        // Only the folder is resolved, not the file name. Example: "/a/b.mp3" with /a linked to /x
        // gives "/x/b.mp3"; a root folder gives "/b.mp3", not "//b.mp3".
        return (it->second == "/" ? std::string() : it->second) + pfad.substr(pos);
    }
};

TDateicopy::TDateicopy(search::TErgebnisliste &liste, const app::Konfig &konfig, ui::Dialogs &dialogs,
                       ui::EventPump &pumpe)
    : liste_(liste), konfig_(konfig), dialogs_(dialogs), pumpe_(pumpe) {}

bool TDateicopy::oeffnen() {
    if (liste_.trefferzahl() == 0) {
        dialogs_.information(search::text_keine_suche);
        return false;
    }
    if (thread_stoppen)
        thread_stoppen();
    app::Debug_Log("Dateien kopieren/verschieben Menüaufruf: ");
    // Resetting to copying also turns "Index anpassen" off and disables it.
    verschieben_setzen(false);
    auswahl_setzen(Kopierauswahl::NurAktuelle);
    return true;
}

void TDateicopy::auswahl_setzen(Kopierauswahl a) {
    auswahl = a;
    const db::TdynGrid &g = liste_.grid();
    switch (a) {
    case Kopierauswahl::NurAktuelle:
        label = text_eine_datei;
        break;
    case Kopierauswahl::AlleMarkierten: {
        std::int64_t n = 0;
        // A row counts as marked by its column 0 value.
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            n += search::ist_markiert(g.cell_view(0, r)) ? 1 : 0;
        label = mit_zahl(text_n_dateien, n);
        break;
    }
    case Kopierauswahl::AlleAngezeigten:
        label = mit_zahl(text_n_dateien, g.rowcount());
        break;
    }
}

void TDateicopy::verschieben_setzen(bool v) {
    verschieben = v;
    // Moving turns index adaptation on and enables its checkbox; copying turns both off.
    index_anpassen = v;
    index_anpassen_aktiv = v;
}

void TDateicopy::verzeichnis_waehlen() {
    std::string ordner = verzeichnis;
    // The folder changes only when a choice was made.
    if (app::verzeichnis_waehlen(ordner, dialogs_))
        verzeichnis = ordner;
}

std::optional<Kopierbilanz> TDateicopy::starten(Kopierfenster &fenster) {
    if (!dialogs_.question(verschieben ? text_frage_verschieben : text_frage_kopieren))
        return std::nullopt;
    return kopierenstarten(fenster);
}

std::vector<std::int64_t> TDateicopy::gewaehlte_zeilen() {
    // These rows feed only the space check; the run picks its rows again row by row.
    std::vector<std::int64_t> v;
    const db::TdynGrid &g = liste_.grid();
    if (auswahl == Kopierauswahl::NurAktuelle) {
        const std::int64_t r = liste_.display().current_row();
        if (r >= 0 && r < g.rowcount())
            v.push_back(r);
        return v;
    }
    for (std::int64_t r = 0; r < g.rowcount(); ++r)
        if (auswahl == Kopierauswahl::AlleAngezeigten || search::ist_markiert(g.cell_view(0, r)))
            v.push_back(r);
    return v;
}

bool TDateicopy::platz_pruefen(const std::string &ordner, const std::vector<std::int64_t> &zeilen) {
    // Without a free-space function, or when the space is unknown, the run goes ahead.
    const std::optional<std::uint64_t> frei = freier_platz ? freier_platz(ordner) : std::nullopt;
    if (!frei)
        return true;
    std::uint64_t noetig = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> gesehen;
    for (const std::int64_t r : zeilen) {
        const std::string p = liste_.lesedaten(0, r);
        const std::optional<pf::FileIdentity> id = pf::file_identity(p);
        // Each file is counted once by device and inode, and a file whose identity cannot be read
        // adds nothing. Example: two rows naming one 10 MB file plus a 5 MB file need 15 MB.
        if (!id || !gesehen.insert({id->dev, id->ino}).second)
            continue;
        // A move on one file system takes no room.
        if (verschieben && pf::same_file_system(p, ordner))
            continue;
        noetig += id->size;
    }
    // Too little room is only a question; the user may start anyway.
    return noetig <= *frei || dialogs_.question(text_zu_wenig_platz);
}

std::optional<Kopierbilanz> TDateicopy::kopierenstarten(Kopierfenster &fenster) {
    std::string ordner = pf::trim_copy(verzeichnis);
    // A blank folder ends without a message.
    if (ordner.empty())
        return std::nullopt;
    if (!pf::folder_exists(ordner)) {
        dialogs_.warning(text_ziel_fehlt);
        return std::nullopt;
    }
    ordner = pf::include_trailing_separator(ordner);
    // The check applies only to moves with index adaptation; copies and plain moves run against a
    // read-only index.
    if (verschieben && index_anpassen && liste_.db().schreibgeschuetzt()) {
        dialogs_.warning(text_index_lesemodus);
        return std::nullopt;
    }
    if (!platz_pruefen(ordner, gewaehlte_zeilen()))
        return std::nullopt;
    if (schliessen)
        schliessen();

    ui::StatusLog &log = fenster.log();
    log.clear(true);
    log.add_log(text_log_kopf);
    log.add_log(" ");
    log.add_log(" ");
    fenster.zeigen();
    // The bar spans every row of the grid, also when only the current row is handled; it is set to
    // the end afterwards.
    const std::int64_t n = liste_.grid().rowcount();
    log.set_progress_max(n);
    log.set_progress(0);
    fenster.pause_anbieten(true);

    Lauf lauf(&fenster, log);
    lauf.ordner = ordner;
    lauf.verschieben = verschieben;
    // Index adaptation applies only to moves, whatever the checkbox holds.
    lauf.index_anpassen = verschieben && index_anpassen;
    {
        // Batched index syncing lasts only for this block, so the policy is back before the end
        // lines are written.
        GebuendeltesSchreiben gebuendelt(liste_.db(), lauf.index_anpassen);
        if (auswahl == Kopierauswahl::NurAktuelle) {
            const std::int64_t r = liste_.display().current_row();
            if (r >= 0 && r < n)
                zeile_uebertragen(lauf, r);
            // A single file's cross-file-system move is finished at once.
            ausstehende_abschliessen(lauf);
            log.set_progress(n);
        } else {
            for (std::int64_t r = 0; r < n; ++r) {
                log.set_progress(r + 1);
                if (auswahl == Kopierauswahl::AlleAngezeigten || search::ist_markiert(liste_.grid().cell_view(0, r)))
                    zeile_uebertragen(lauf, r);
                // A batch is finished at 1 GiB, at 2000 files, or 2 s after its first file,
                // whichever comes first.
                if (!lauf.ausstehend.empty() &&
                    (lauf.ausstehend_bytes >= stapel_bytes || lauf.ausstehend.size() >= stapel_dateien ||
                     std::chrono::steady_clock::now() - lauf.ausstehend_seit >= stapel_alter))
                    ausstehende_abschliessen(lauf);
                if (!fenster.offen()) {
                    // Copies already written are synced and their moves finished before the run
                    // stops, so no source waits with its copy unsynced.
                    ausstehende_abschliessen(lauf);
                    log.add_log("");
                    log.add_log(text_log_abgebrochen);
                    lauf.bilanz.abgebrochen = true;
                    break;
                }
                pumpe_.process_events();
                // Events are pumped first so that a pause click is seen, then the run waits while
                // it stays pressed.
                warten_solange_pausiert(fenster);
            }
            // The last batch is finished here; after a stop it is already empty.
            ausstehende_abschliessen(lauf);
        }
    }
    fenster.pause_anbieten(false);
    log.add_log("");
    log.add_log(beendet_text(verschieben, lauf.bilanz.uebertragen, lauf.bilanz.nicht_uebertragen()));
    return lauf.bilanz;
}

void TDateicopy::zeile_uebertragen(Lauf &lauf, std::int64_t zeile) {
    const std::string roh = liste_.lesedaten(0, zeile);
    // A further row of a known file: while its move is pending the row waits in `zeilen`; once
    // done, its index follows now; a failed file's rows stay as they are.
    auto folgen = [&](std::size_t i) {
        Vorgang &v = lauf.vorgaenge[i];
        if (v.stand == Vorgang::Stand::Ausstehend)
            v.zeilen.push_back(zeile);
        else if (v.stand == Vorgang::Stand::Fertig)
            index_folgen(lauf, v, zeile);
    };
    if (const auto it = lauf.nach_pfad.find(roh); it != lauf.nach_pfad.end())
        return folgen(it->second);

    // The new entry is registered under the raw path before the download check. A file that is not
    // ready keeps the `Fehler` state, so its later rows do nothing and the download starts once.
    const std::size_t i = lauf.vorgaenge.size();
    lauf.vorgaenge.emplace_back();
    lauf.nach_pfad.emplace(roh, i);
    Vorgang &v = lauf.vorgaenge.back();
    v.ziel = lauf.ordner + std::string(pf::extract_file_name(roh));
    v.quelle = roh;
    // A file of a web index not downloaded yet: its download starts (once) and the file is left out.
    if (!player::dateibereitstellen(v.quelle, konfig_.DOWNLOADDIR, shell)) {
        lauf.log.add_log(text_log_nicht_bereit + v.quelle);
        ++lauf.bilanz.nicht_bereit;
        return;
    }
    const std::string echt = lauf.echter_pfad(v.quelle);
    const std::optional<pf::FileIdentity> id = pf::file_identity(v.quelle);
    std::optional<std::size_t> frueher;
    // The real path is registered under this same index when it equals the raw path, so only
    // another entry counts as earlier.
    if (const auto it = lauf.nach_pfad.find(echt); it != lauf.nach_pfad.end() && it->second != i)
        frueher = it->second;
    else if (const auto jt = id ? lauf.nach_datei.find({id->dev, id->ino}) : lauf.nach_datei.end();
             jt != lauf.nach_datei.end())
        frueher = jt->second;
    if (frueher) {
        // One file under another path: handled once; this row follows it.
        lauf.vorgaenge.pop_back();
        lauf.nach_pfad[roh] = *frueher;
        return folgen(*frueher);
    }
    lauf.nach_pfad.emplace(echt, i);
    if (id)
        lauf.nach_datei.emplace(std::make_pair(id->dev, id->ino), i);
    uebertragen(lauf, i);
    // A pending move takes the row along for after the sync. A finished or failed file is handled
    // through `folgen`.
    if (lauf.vorgaenge[i].stand == Vorgang::Stand::Ausstehend)
        lauf.vorgaenge[i].zeilen.push_back(zeile);
    else
        folgen(i);
}

void TDateicopy::uebertragen(Lauf &lauf, std::size_t i) {
    Vorgang &v = lauf.vorgaenge[i];
    pf::TransferOptions o;
    // The callback returns false once the window is closed, which aborts the transfer.
    o.progress = [this, &lauf](std::uint64_t kopiert, std::uint64_t gesamt) {
        return fortschritt(lauf, kopiert, gesamt);
    };
    const pf::TransferResult t =
        lauf.verschieben ? pf::move_file_start(v.quelle, v.ziel, o) : pf::copy_file_checked(v.quelle, v.ziel, o);
    v.quelle_id = t.source;
    v.ziel_id = t.target;
    v.bytes = t.bytes;
    // Any outcome but Ok leaves the file failed.
    v.stand = Vorgang::Stand::Fehler;
    switch (t.status) {
    case pf::TransferStatus::Ok:
        v.verschoben = lauf.verschieben;
        // A move done by rename is complete now. A move across file systems has only copied and
        // waits for the sync of its batch.
        if (lauf.verschieben && !t.renamed) {
            if (lauf.ausstehend.empty())
                lauf.ausstehend_seit = std::chrono::steady_clock::now();
            v.stand = Vorgang::Stand::Ausstehend;
            lauf.ausstehend.push_back(i);
            lauf.ausstehend_bytes += t.bytes;
        } else {
            v.stand = Vorgang::Stand::Fertig;
            lauf.log.add_log(v.quelle);
            ++lauf.bilanz.uebertragen;
        }
        break;
    // The target already is this file; it counts as not transferred, not as an error.
    case pf::TransferStatus::SameFile:
        lauf.log.add_log(text_log_schon_da + v.quelle);
        ++lauf.bilanz.schon_da;
        break;
    case pf::TransferStatus::Aborted:
        // The run says it stopped once it notices the closed window; the file is named here.
        lauf.log.add_log(text_log_nicht_fertig + v.quelle);
        ++lauf.bilanz.nicht_fertig;
        break;
    default:
        fehler_melden(lauf.log, text_log_kopierfehler, v.quelle, t.error);
        ++lauf.bilanz.fehler;
        break;
    }
}

void TDateicopy::ausstehende_abschliessen(Lauf &lauf) {
    if (lauf.ausstehend.empty())
        return;
    std::string syncfehler;
    const bool synchron = pf::sync_file_system(
        lauf.ordner, [this, &lauf](std::uint64_t k, std::uint64_t g) { return fortschritt(lauf, k, g); }, &syncfehler);
    if (!synchron) {
        // The sync of the target file system failed: every pending move is given up, and its
        // source stays.
        for (const std::size_t i : lauf.ausstehend) {
            Vorgang &v = lauf.vorgaenge[i];
            v.stand = Vorgang::Stand::Fehler;
            // Copies that may not have reached the disk are no reason to delete anything.
            if (const auto id = pf::file_identity(v.ziel); id && id->dev == v.ziel_id.dev && id->ino == v.ziel_id.ino)
                pf::remove_file(v.ziel);
            fehler_melden(lauf.log, text_log_kopierfehler, v.quelle, syncfehler);
            ++lauf.bilanz.fehler;
            v.zeilen.clear();
        }
        lauf.ausstehend.clear();
        lauf.ausstehend_bytes = 0;
        return;
    }
    // The rows point at the complete copies, on disk, before any source is deleted: a process killed in between
    // leaves a second copy of a file, never a row that points nowhere.
    if (lauf.index_anpassen) {
        // Each waiting row is pointed at the copy; those that succeeded are recorded in `gefolgt`
        // so they can be set back.
        for (const std::size_t i : lauf.ausstehend)
            for (const std::int64_t z : lauf.vorgaenge[i].zeilen)
                if (index_folgen(lauf, lauf.vorgaenge[i], z))
                    lauf.vorgaenge[i].gefolgt.push_back(z);
        liste_.db().db_flush();
    }
    for (const std::size_t i : lauf.ausstehend) {
        Vorgang &v = lauf.vorgaenge[i];
        v.stand = Vorgang::Stand::Fehler;
        if (vor_quelle_loeschen_fuer_tests)
            vor_quelle_loeschen_fuer_tests(v.quelle);
        std::string grund;
        // `finish_move` compares the source with the identity taken when it was copied; a changed
        // source reports `SourceChanged`.
        const pf::TransferStatus s = pf::finish_move(v.quelle, v.quelle_id, v.ziel, v.ziel_id, &grund);
        if (s == pf::TransferStatus::Ok) {
            v.stand = Vorgang::Stand::Fertig;
            lauf.log.add_log(v.quelle);
            ++lauf.bilanz.uebertragen;
        } else {
            if (s == pf::TransferStatus::SourceChanged)
                fehler_melden(lauf.log, text_log_kopierfehler, v.quelle, text_grund_veraendert);
            else
                fehler_melden(lauf.log, text_log_loeschfehler, v.quelle, grund);
            ++lauf.bilanz.fehler;
            // The file stays where it was: so do its rows.
            for (const std::int64_t z : v.gefolgt)
                if (indexpfadsetzen(z, v.quelle, &lauf.log))
                    --lauf.bilanz.index_angepasst;
        }
        v.zeilen.clear();
        v.gefolgt.clear();
    }
    lauf.ausstehend.clear();
    lauf.ausstehend_bytes = 0;
}

bool TDateicopy::index_folgen(Lauf &lauf, const Vorgang &vorgang, std::int64_t zeile) {
    // Only rows of files that were really moved, in a run adapting the index, are changed; other
    // rows count nowhere.
    if (!lauf.index_anpassen || !vorgang.verschoben)
        return false;
    if (indexpfadsetzen(zeile, vorgang.ziel, &lauf.log)) {
        ++lauf.bilanz.index_angepasst;
        return true;
    }
    ++lauf.bilanz.index_nicht_angepasst;
    return false;
}

bool TDateicopy::fortschritt(Lauf &lauf, std::uint64_t kopiert, std::uint64_t gesamt) {
    // Without a window (a single file outside a run) events are pumped and the transfer never
    // aborts.
    if (lauf.fenster)
        lauf.fenster->dateifortschritt(kopiert, gesamt);
    pumpe_.process_events();
    if (!lauf.fenster)
        return true;
    // The pause also takes effect inside a long copy, since this runs from the progress callback.
    warten_solange_pausiert(*lauf.fenster);
    return lauf.fenster->offen();
}

void TDateicopy::warten_solange_pausiert(Kopierfenster &fenster) {
    while (fenster.pausiert() && fenster.offen()) {
        // The pause is polled every 50 ms with events pumped, and ends when the window is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pumpe_.process_events();
    }
}

void TDateicopy::fehler_melden(ui::StatusLog &log, const char *text, const std::string &quelle,
                               const std::string &grund) {
    log.add_log(text + quelle);
    // The reason goes on its own indented line, and only when there is one.
    if (!grund.empty())
        log.add_log("  " + grund);
}

bool TDateicopy::dateiuebertragen(std::string quelle, const std::string &ziel, bool verschieben_,
                                  const std::string &indexname, ui::StatusLog &log) {
    (void)indexname; // the file alone decides; the name only travels with it
    if (!player::dateibereitstellen(quelle, konfig_.DOWNLOADDIR, shell))
        return false;
    // A run without a window and with index adaptation off, so no row is changed.
    Lauf lauf(nullptr, log);
    lauf.verschieben = verschieben_;
    // The target's folder is the one synced for a move across file systems.
    lauf.ordner = std::string(pf::extract_file_path(ziel));
    lauf.vorgaenge.emplace_back();
    lauf.vorgaenge.back().quelle = quelle;
    lauf.vorgaenge.back().ziel = ziel;
    uebertragen(lauf, 0);
    // A cross-file-system move is synced and finished at once, so the result below is final.
    ausstehende_abschliessen(lauf);
    return lauf.vorgaenge.back().stand == Vorgang::Stand::Fertig;
}

bool TDateicopy::indexpfadsetzen(std::int64_t zeile, const std::string &pfad, ui::StatusLog *log) {
    db::dbrowdata daten;
    // A row that cannot be read, or that lacks the file column, is left unchanged.
    if (!liste_.lesedaten_row(zeile, daten) || daten.size() <= static_cast<std::size_t>(indexing::sp_datei))
        return false;
    const std::string indexname = liste_.lesedaten(1, zeile);
    // The stored form depends on the row's index and the list's adaptation. nullopt means no
    // stored form reads back as `pfad`.
    const std::optional<std::string> form =
        gespeicherte_form(liste_.anpassung(), indexname, daten[indexing::sp_datei], pfad);
    if (!form) {
        const std::string text = text_log_index_nicht_angepasst + pfad;
        app::Debug_Log(text);
        if (log)
            log->add_log(text);
        return false;
    }
    // An entry already in that form needs no write and counts as adapted.
    if (*form == daten[indexing::sp_datei])
        return true;
    daten[indexing::sp_datei] = *form;
    return liste_.scheibedaten_row(zeile, daten);
}

// ---- Fast copy ----

bool schnellkopieren(search::TErgebnisliste &liste, const app::Konfig &konfig, ui::EventPump *pumpe,
                     const player::Shell &shell) {
    ui::Dialogs &dialogs = liste.dialogs();
    // The checks come in this order: fast copy active, a search with hits, a valid current row,
    // the file available, the target folder present.
    if (!konfig.FASTCOPY_aktiv) {
        dialogs.information(text_schnell_inaktiv);
        return false;
    }
    if (liste.trefferzahl() == 0) {
        dialogs.information(text_schnell_keine_suche);
        return false;
    }
    const std::int64_t r = liste.display().current_row();
    if (r < 0 || r >= liste.grid().rowcount())
        return false;
    std::string quelle = liste.lesedaten(0, r);
    // A web-index file not yet downloaded ends the fast copy without a message.
    if (!player::dateibereitstellen(quelle, konfig.DOWNLOADDIR, shell))
        return false;
    if (!pf::folder_exists(konfig.FASTCOPY_Ziel)) {
        dialogs.information(text_schnell_ziel_fehlt);
        return false;
    }
    const std::string ziel = pf::path_join(konfig.FASTCOPY_Ziel, pf::extract_file_name(quelle));
    pf::TransferOptions o;
    if (pumpe)
        o.progress = [pumpe](std::uint64_t, std::uint64_t) {
            pumpe->process_events();
            return true;
        };
    liste.display().busy(true);
    const pf::TransferResult t = pf::copy_file_checked(quelle, ziel, o);
    liste.display().busy(false);
    if (t.ok())
        return true;
    std::string text = mit_text(text_schnell_fehler, ziel);
    // Error details are added only for a plain failure that came with a text.
    if (t.status == pf::TransferStatus::Failed && !t.error.empty())
        text += "\n\r" + t.error;
    dialogs.warning(text);
    return false;
}

} // namespace kk::output
