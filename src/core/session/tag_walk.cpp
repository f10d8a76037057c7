/*
 * Runs the tag editor over the result list and can undo the last run. starten begins at the
 * current hit in manual mode, where each file is shown in the editor window and
 * "Vorherige"/"Nächste" move the selection; after "Ok" with a rating or groups it can switch to
 * batch mode over the marked hits, logging into the status window. Whenever a file is written,
 * what it held before goes into letzte_, which starten clears first and rueckgaengig writes back
 * and clears. After each file, zeile_nachfuehren updates that row, and both public methods keep
 * the additional-information thread paused while they run.
 */
#include "session/tag_walk.h"

#include <algorithm>
#include <climits>

#include "app/debug_log.h"
#include "db/subfields.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/text_util.h"
#include "search/zinf.h"

namespace kk::session {

namespace pf = kk::platform;
using tags::Rtageditextautorunaktion;
using tags::Rtageditextoutaktion;

namespace {

// The fields as written compare trimmed; a rating outside 1 to 5 is none.
bool wie_vorher(tags::RAdvancedTags ist, tags::RAdvancedTags soll) {
    // Both sides are copies, so trimming and clamping change only what is compared. A title read
    // back as "Song " still equals "Song".
    for (tags::RAdvancedTags *t : {&ist, &soll}) {
        for (std::string *f : {&t->Track, &t->Title, &t->Artist, &t->Album, &t->Year, &t->genre, &t->comment,
                               &t->orgartist, &t->composer, &t->url, &t->copyright, &t->encoder, &t->bpm, &t->v_groups})
            *f = pf::trim_copy(*f);
        // A rating of 0, 7 or -1 becomes 0 on both sides, so an out-of-range value never counts as
        // a difference.
        if (t->v_rating < 1 || t->v_rating > 5)
            t->v_rating = 0;
    }
    return ist == soll;
}

} // namespace

std::string TagWalk::pfad(std::int64_t zeile) {
    // Column 0 of the index row holds the file path that the editor, the existence checks and the
    // undo all work on.
    return s_.ergebnisliste().lesedaten(0, zeile);
}

std::optional<TagVorher> TagWalk::merken(const std::string &datei, bool nur_wertung) {
    TagVorher v;
    v.pfad = datei;
    v.nur_wertung = nur_wertung;
    tags::TAdvancedTag a;
    bool lesen = false, schreiben = false, cover = false, wertung = false;
    tags::TAdvancedTag::tagsupport(datei, lesen, schreiben, cover, wertung);
    // Nothing can be put back from a file whose advanced tag cannot be read, so nothing is
    // recorded for it.
    if (!lesen || !a.loadfromfile(datei, true))
        return std::nullopt;
    v.erweitert = a.supportedtags();
    v.covers = a.Covers();
    v.weitere = a.moretags();
    v.mehrfach = a.datahandler().fMehrfach;
    bool l1 = false, s1 = false;
    tags::TSimpleTag::tagsupport(datei, l1, s1);
    tags::TSimpleTag e;
    // The ID3v1-style tag is kept only for a full edit. A batch touches only rating and groups, so
    // the undo leaves the rest alone.
    if (!nur_wertung && l1 && e.loadfromfile(datei))
        v.einfach = e.supportedtags();
    return v;
}

void TagWalk::gemerkt_geschrieben(TagVorher v, const std::string &datei_jetzt) {
    v.pfad = datei_jetzt;
    // The time and size right after this walk's write let rueckgaengig tell whether anything else
    // has changed the file since.
    v.geschrieben = pf::file_mtime(datei_jetzt);
    v.groesse = pf::file_size(datei_jetzt);
    letzte_.push_back(std::move(v));
}

void TagWalk::zeile_nachfuehren(std::int64_t zeile, const tags::RTagEditExt &ext, bool geaendert) {
    search::TErgebnisliste &liste = s_.ergebnisliste();
    const bool abgebrochen = ext.o_aktion == Rtageditextoutaktion::oa_Cancel;
    const std::string neu = pf::trim_copy(ext.o_dateinameneu);
    const std::string alt = pfad(zeile);
    // An empty or unchanged new name counts as no rename, even when the editor was cancelled.
    const bool umbenannt = !neu.empty() && neu != alt;
    // The index row first: a renamed file is stored as the stored folder and the new name (so a path adaptation
    // still applies), before its subfields are read again from the file under that name.
    db::dbrowdata row;
    if (!liste.lesedaten_row(zeile, row)) {
        s_.dialogs().warning("Daten konnten im Index nicht geändert werden! (lesen)");
    } else if (umbenannt && row.size() > 1) {
        // Only the file name is taken from the new path. The stored folder stays as it was, so
        // "/alt/a.mp3" renamed to "/neu/b.mp3" is stored as "/alt/b.mp3".
        row[1] = pf::path_join(pf::extract_file_dir(row[1]), media::dateiname_ohne_pfad(neu));
        if (!liste.scheibedaten_row(zeile, row))
            s_.dialogs().warning("Daten konnten im Index nicht geändert werden! (schreiben)");
    }
    // A cancelled dialog that neither wrote nor renamed leaves the row exactly as it was, without
    // a repaint.
    if (abgebrochen && !geaendert && !umbenannt)
        return;
    if (!abgebrochen) {
        // The groups are split at '/', trimmed, and any not yet known are added once to the
        // index's group list. "Rock/ Pop/" adds "Rock" and "Pop" and skips the empty tail.
        for (std::string_view rest = ext.o_gruppen; !rest.empty();) {
            const std::size_t p = rest.find('/');
            const std::string g = pf::trim_copy(rest.substr(0, p));
            auto &liste_g = s_.indexbestand().gruppenliste;
            if (!g.empty() && std::find(liste_g.begin(), liste_g.end(), g) == liste_g.end())
                liste_g.push_back(g);
            rest = p == std::string_view::npos ? std::string_view{} : rest.substr(p + 1);
        }
        db::TdynGrid &g = liste.grid();
        // The display name keeps the row's mark: a marked row gets the mark character in front,
        // any other row two spaces.
        const bool markiert = search::ist_markiert(g.getcell(0, zeile));
        if (!pf::trim_copy(ext.o_anzeigename).empty())
            g.setcell(0, zeile,
                      (markiert ? std::string(search::markiert_zeichen) : std::string("  ")) +
                          pf::trim_copy(ext.o_anzeigename));
    }
    // The row's information from the file (this also refreshes the index row's subfields).
    std::string info;
    // If the file can no longer be read, the row shows "(geändert)" instead of stale information.
    liste.grid().setcell(1, zeile,
                         search::rowinf(liste, s_.konfig(), zeile, true, info) ? info : std::string("(geändert)"));
    s_.display().repaint_list();
}

void TagWalk::starten(TageditorFenster &fenster, Statusfenster &status) {
    search::TErgebnisliste &liste = s_.ergebnisliste();
    // A walk starts only on a real hit. The ThreadPause below restarts the thread on every return
    // from this method.
    std::int64_t zeile = s_.display().current_row();
    if (!liste.treffer_pruefen(zeile))
        return;
    ThreadPause pause(s_, Anlass::Tageditor);
    app::Debug_Log("Medieninformationen");
    letzte_.clear();
    bool stapel = false;
    // These batch settings are filled only once the user accepts taking rating and groups over to
    // the marked hits.
    Rtageditextautorunaktion stapel_art = Rtageditextautorunaktion::ia_AutoMergeRating;
    std::string stapel_gruppen;
    std::int32_t stapel_wertung = 0;
    std::int64_t stapel_start = -1;
    std::int64_t stapel_nr = 0, stapel_zahl = 0;
    for (;;) {
        const std::int64_t n = liste.grid().rowcount();
        tags::RTagEditExt ext;
        if (stapel) {
            if (!status.offen()) {
                status.log().add_log("");
                status.log().add_log(text_tag_uebernahme_abgebrochen);
                break;
            }
            if (!liste.naechste_markierte(zeile, stapel_start))
                break;
            ext.i_aktion = stapel_art;
            ext.i_prevnext = false;
            ext.i_gruppen = stapel_gruppen;
            ext.i_wertung = stapel_wertung;
        } else {
            ext.i_aktion = Rtageditextautorunaktion::ia_ManLoad;
            ext.i_prevnext = true;
            // In manual mode the editor starts from the groups and rating stored in the index,
            // subfields 10 and 9 of column 2. A missing or negative rating becomes 0.
            const std::string zinf = liste.lesedaten(2, zeile);
            ext.i_gruppen = db::getsubfield(zinf, 10);
            ext.i_wertung = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(search::detail::ganzzahl_oder_0(db::getsubfield(zinf, 9)), 0, INT32_MAX));
        }
        // Position text for the editor, counted from 1. Row 4 of a 10-row list shows "5/10".
        ext.i_posinf = std::to_string(zeile + 1) + "/" + std::to_string(n);
        std::string datei = pfad(zeile);
        app::Debug_Log("DateiInfo: " + datei);
        // An existing file that cannot be made available locally ends the whole walk, in both
        // modes.
        if (!datei.empty() && pf::file_exists(datei) &&
            !player::dateibereitstellen(datei, s_.konfig().DOWNLOADDIR, s_.player().umgebung().shell))
            break;
        // A missing file is logged and skipped in batch mode. In manual mode it is reported and
        // ends the walk.
        if (datei.empty() || !pf::file_exists(datei)) {
            if (stapel) {
                status.log().add_log(std::string(text_tag_nicht_auffindbar) + " " + datei);
                continue;
            }
            s_.dialogs().information(std::string(text_tag_nicht_auffindbar) + "\n\r\n\r" + datei);
            break;
        }
        bool geaendert = false;
        if (stapel) {
            ++stapel_nr;
            status.log().set_progress(stapel_nr);
            const std::string kopf = std::to_string(stapel_nr) + "/" + std::to_string(stapel_zahl) + " ";
            tags::Tageditor e(s_.dialogs());
            // In batch mode the editor runs without a window. Files it cannot load, or that cannot
            // hold a rating, are logged and left alone.
            if (!e.laden(datei, &ext)) {
                status.log().add_log(kopf + "Fehler beim Laden: " + datei);
                continue;
            }
            if (!e.kann_wertung()) {
                status.log().add_log(kopf + "keine Bewertung/Gruppen möglich, nicht geändert: " + datei);
                continue;
            }
            // What the file holds, as the editor has just read it (the batch changes only rating and groups).
            TagVorher vorher;
            // The batch keeps only the advanced fields because rueckgaengig restores just rating
            // and groups for a nur_wertung entry.
            vorher.pfad = datei;
            vorher.nur_wertung = true;
            vorher.erweitert = e.erweiterter_tag().supportedtags();
            geaendert = e.automatik();
            status.log().add_log(kopf + (geaendert ? "" : "Fehler: ") + datei);
            if (geaendert)
                gemerkt_geschrieben(std::move(vorher), e.pfad());
        } else {
            std::optional<TagVorher> vorher = merken(datei, false);
            // Comparing the file's identity before and after the dialog shows whether the editor
            // wrote the file, not just whether it reported a change.
            const auto bisher = pf::file_identity(datei);
            geaendert = fenster.anzeigen(datei, ext, s_.indexbestand().gruppenliste);
            // After a rename the undo has to find the file under its new name.
            const std::string jetzt = pf::trim_copy(ext.o_dateinameneu).empty() ? datei : ext.o_dateinameneu;
            // Only a file the editor really wrote has something to undo.
            if (vorher && geaendert && pf::file_identity(jetzt) != bisher)
                gemerkt_geschrieben(std::move(*vorher), jetzt);
        }
        zeile_nachfuehren(zeile, ext, geaendert);
        // Lets the status window's log and its close button react between files.
        s_.pumpe().process_events();
        if (stapel)
            continue;
        if (ext.o_aktion == Rtageditextoutaktion::oa_Prev && zeile > 0) {
            s_.display().select_row(--zeile);
            continue;
        }
        if (ext.o_aktion == Rtageditextoutaktion::oa_Next && zeile + 1 < liste.grid().rowcount()) {
            s_.display().select_row(++zeile);
            continue;
        }
        // Any action other than Prev, Next or Ok ends the walk, and so does Prev on the first row
        // or Next on the last.
        if (ext.o_aktion != Rtageditextoutaktion::oa_Ok)
            break;
        // "Ok" with marked hits and a rating or groups: take them over for all marked hits?
        std::int64_t markierte = 0;
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            markierte += search::ist_markiert(liste.grid().getcell(0, r)) ? 1 : 0;
        // The offer is made only when at least one row is marked and there is a non-empty group or
        // a rating above 0 to take over.
        if (markierte == 0 || (pf::trim_copy(ext.o_gruppen).empty() && ext.o_wertung <= 0))
            break;
        if (!s_.dialogs().question("Sie haben " + std::to_string(markierte) +
                                   " Dateien markiert, wollen Sie die Bewertung/Gruppe für diese Dateien übernehmen?"))
            break;
        stapel_gruppen = ext.o_gruppen;
        stapel_wertung = ext.o_wertung;
        stapel_start = zeile;
        const ui::Answer a = s_.dialogs().question_cancel(
            "Wollen Sie die neuen Gruppen/Wertung mit den ggf. bereits zugeordneten zusammenführen?\n\r(Gruppen "
            "hizunfügen, Wertung nur ggf. erhöhen)\n\rBei Auswahl \"Nein\" werden ggf. zugeordnete Gruppen gelöscht "
            "und die Wertung überschrieben!");
        // Cancel shows the same file in the editor again, in manual mode.
        if (a == ui::Answer::Cancel)
            continue; // on in manual mode with the same row
        stapel = true;
        stapel_art = a == ui::Answer::Yes ? Rtageditextautorunaktion::ia_AutoMergeRating
                                          : Rtageditextautorunaktion::ia_AutoOverwriteRating;
        // The row just edited already has the values, so it does not count. With 5 marked hits
        // including it, the batch has 4 files.
        stapel_zahl = markierte - (search::ist_markiert(liste.grid().getcell(0, stapel_start)) ? 1 : 0);
        stapel_nr = 0;
        // Starting above the first row lets naechste_markierte search the whole list from the top.
        zeile = -1; // every marked hit from the top, but the one just edited
        status.log().clear(false);
        status.log().add_log("Bewertung/Gruppen übernehmen");
        status.log().add_log("");
        status.log().set_progress_max(stapel_zahl);
        status.zeigen();
    }
}

void TagWalk::rueckgaengig() {
    // Without a recorded walk there is nothing to write, and the thread is not paused.
    if (letzte_.empty())
        return;
    ThreadPause pause(s_, Anlass::Tageditor);
    int zurueck = 0, uebersprungen = 0;
    std::string fehler;
    for (const TagVorher &v : letzte_) {
        // A file changed since the walk wrote it belongs to whoever changed it.
        if (!pf::file_exists(v.pfad) || pf::file_mtime(v.pfad) != v.geschrieben || pf::file_size(v.pfad) != v.groesse) {
            ++uebersprungen;
            continue;
        }
        tags::TAdvancedTag a;
        if (!a.loadfromfile(v.pfad, true)) {
            fehler += "\n\r" + v.pfad + " (" + a.Error() + ")";
            continue;
        }
        // For a batch entry, everything except rating and groups stays as the file holds it now. A
        // full entry writes back all recorded fields.
        tags::RAdvancedTags t = v.nur_wertung ? a.supportedtags() : v.erweitert;
        t.v_rating = v.erweitert.v_rating;
        t.v_groups = v.erweitert.v_groups;
        a.set_supportedtags(t);
        if (!v.nur_wertung) {
            a.Covers() = v.covers;
            a.datahandler().fMoreTags = v.weitere;
            a.datahandler().fMehrfach = v.mehrfach;
        }
        // A file that still has further names was changed under all of them: so is the undo.
        a.set_hardlinks(tags::HardlinkWahl::Alle);
        const tags::RAdvancedTags soll = a.supportedtags();
        const tags::RCovers soll_covers = a.Covers();
        bool ok = true;
        // When the advanced tag is saved as ID3v2, the old ID3v1 block is built and written in the
        // same save. Otherwise the simple tag is saved on its own first.
        if (v.einfach && tags::TAdvancedTag::schreibt_id3v2(v.pfad)) {
            tags::TSimpleTag e;
            e.supportedtags() = *v.einfach;
            a.id3v1_mitschreiben(e.block_bauen());
        } else if (v.einfach) {
            tags::TSimpleTag e;
            e.set_hardlinks(tags::HardlinkWahl::Alle);
            e.supportedtags() = *v.einfach;
            if (!e.savetofile(v.pfad)) {
                fehler += "\n\r" + v.pfad + " (" + e.error() + ")";
                ok = false;
            }
        }
        // The advanced save runs only if the simple-tag save succeeded, so a failure is reported
        // just once per file.
        if (ok && !a.savetofile(v.pfad, {}, true)) {
            fehler += "\n\r" + v.pfad + " (" + a.Error() + ")";
            ok = false;
        }
        // Put back is what reads back as it was.
        tags::TAdvancedTag probe;
        // The file read back is compared trimmed with what was meant to be written, covers
        // included. Only a match counts as put back.
        if (ok && (!probe.loadfromfile(v.pfad, true) || !wie_vorher(probe.supportedtags(), soll) ||
                   probe.Covers() != soll_covers)) {
            fehler += "\n\r" + v.pfad + " (liest sich nicht wie vorher)";
            ok = false;
        }
        if (!ok)
            continue;
        ++zurueck;
        // The hits of that file show what it holds again.
        search::TErgebnisliste &liste = s_.ergebnisliste();
        // Every hit with this path, including duplicates, gets its information read again from the
        // file.
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            if (liste.pfad_ohne_meldung(r) == v.pfad) {
                std::string info;
                if (search::rowinf(liste, s_.konfig(), r, true, info))
                    liste.grid().setcell(1, r, info);
            }
    }
    // The record is dropped whatever the outcome, so a second undo does nothing until the next
    // walk.
    letzte_.clear();
    s_.display().repaint_list();
    // For example "3 Datei(en) zurückgesetzt, 1 seither geändert und ausgelassen". Any failures
    // turn the message into a warning that lists each file with its error.
    std::string text = std::to_string(zurueck) + " Datei(en) zurückgesetzt";
    if (uebersprungen > 0)
        text += ", " + std::to_string(uebersprungen) + " seither geändert und ausgelassen";
    if (!fehler.empty())
        s_.dialogs().warning(text + "; Fehler bei:" + fehler);
    else
        s_.dialogs().information(text);
}

} // namespace kk::session
