/*
 * Starts players for rows of the search result list. `TPlayerstarter` reads a row's file and index
 * name through the list. `dateibereitstellen` swaps an ftp/http link for an already downloaded
 * copy, or hands the encoded link to the desktop instead. `logstatistik` raises the play count and
 * sets the last-played time in the index row's subfields, then appends to the play log.
 * `playerstarten` resolves CUE sheets and relative paths, chooses between the desktop's default
 * opener and a configured player, and for a file still missing can remove the index entry after
 * asking. All launches go through the `Shell` callbacks, so tests can replace them.
 */
#include "player/player.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

#include "app/debug_log.h"
#include "app/os_api.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "index/cue.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "ui/dialogs.h"

namespace kk::player {

namespace pf = kk::platform;

namespace {

// A whole decimal integer (optional sign); no other forms.
bool dezimalzahl(std::string_view s, std::int64_t &wert) {
    // from_chars takes a leading '-' but not '+', so a plus sign is stripped first. "" and "12a"
    // give false.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    return fehler == std::errc() && ende == s.data() + s.size();
}

bool ist_trenner(char c) {
    return c == '\\' || c == '/';
}

std::size_t letzter_trenner(const std::string &s) {
    return s.find_last_of("\\/");
}

// A path that is not absolute in any of the forms an index may hold (POSIX, drive, UNC).
bool ist_relativ(const std::string &pfad) {
    if (pfad.empty())
        return true;
    if (pfad.front() == '/')
        return false;
    if (pfad.size() >= 2 && pfad[1] == ':')
        return false;
    if (pfad.size() >= 2 && ist_trenner(pfad[0]) && ist_trenner(pfad[1]))
        return false;
    return true;
}

// The player: a path, or a bare program name that is found on PATH.
bool player_vorhanden(const std::string &player) {
    // A name without "/" is looked up on PATH; a name with one must exist as a file.
    if (player.find('/') == std::string::npos)
        return !pf::find_program(player).empty();
    return pf::file_exists(player);
}

void log_schreiben(const std::string &logdatei, const std::string &programmversion, const std::string &anzeigetext,
                   const std::string &datei) {
    std::string daten;
    // The header goes only into a file that does not exist yet.
    const bool neu = !pf::path_exists(logdatei);
    if (neu)
        daten = "\r\nLogdatei - Klangkiste Ver. " + programmversion + "\r\n\r\n";
    daten += pf::format_datetime(pf::now_local()) + "> " + anzeigetext + " (" + datei + ")\r\n";
    // The play log is read by people and other programs only: the system's 8-bit code page, as it always was.
    const std::string bytes = pf::utf8_to_cp1252(daten);
    std::string fehler;
    auto f = pf::FileHandle::open(logdatei, pf::FileHandle::Mode::ReadWriteCreate, &fehler);
    if (!f.valid())
        throw std::runtime_error(fehler);
    // The text is written at the current end of the file, so each call appends one CRLF-terminated
    // line.
    const auto groesse = f.size();
    if (!groesse)
        throw std::runtime_error(logdatei + ": " + pf::error_text(errno));
    if (!f.write_at(*groesse, bytes.data(), bytes.size()))
        throw std::runtime_error(logdatei + ": " + pf::error_text(errno));
}

} // namespace

Shell standard_shell() {
    Shell s;
    s.programm_starten = [](const std::string &programm, const std::vector<std::string> &argumente) {
        return app::starten({programm, argumente, {}});
    };
    // Documents and links are handed to xdg-open.
    s.dokument_oeffnen = [](const std::string &dokument) { return app::starten({"xdg-open", {dokument}, {}}); };
    return s;
}

// "-lied.mp3" becomes "./-lied.mp3", so no relative name reaches a program beginning with "-".
std::string als_argument(const std::string &datei) {
    // Here every path that does not begin with "/" is relative, also one that looks like "C:\x" or "\\srv\x".
    if (datei.empty() || datei.front() == '/')
        return datei;
    return "./" + datei;
}

std::vector<std::string> player_argumente(const std::string &parameter, const std::string &datei) {
    std::vector<std::string> args = pf::split_arguments(parameter);
    const std::string pfad = als_argument(datei);
    // When the parameter does not end in a blank, the path is glued to its last word: "--file="
    // with "/a.mp3" gives "--file=/a.mp3", while "-q " gives two arguments.
    const bool anhaengen = !parameter.empty() && parameter.back() != ' ' && parameter.back() != '\t' && !args.empty();
    if (anhaengen)
        args.back() += pfad;
    else
        args.push_back(pfad);
    return args;
}

// ASCII letters, digits, "&", "*", "=", "_", "-", ".", "/", ":", "?" and "@" stay; every other
// ASCII byte becomes "%XX", e.g. a blank gives "%20". "ä" (C3 A4) gives "%E4", and "€" (E2 82 AC)
// gives "%E2%82%AC". If an exception is thrown, a warning is shown and the link comes back
// unchanged.
std::string linkkodieren(const std::string &link, ui::Dialogs *dialogs) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    try {
        // At most three output bytes per input byte.
        out.reserve(link.size() * 3);
        auto prozent = [&out](unsigned b) {
            out.push_back('%');
            out.push_back(hex[(b >> 4) & 0xF]);
            out.push_back(hex[b & 0xF]);
        };
        const auto *p = reinterpret_cast<const unsigned char *>(link.data());
        const std::size_t n = link.size();
        for (std::size_t i = 0; i < n;) {
            const unsigned c = p[i];
            if (c < 0x80) {
                const bool bleibt = c == '&' || c == '*' || c == '=' || c == '_' || (c >= '-' && c <= ':') ||
                                    (c >= '?' && c <= 'Z') || (c >= 'a' && c <= 'z');
                if (bleibt)
                    out.push_back(static_cast<char>(c));
                else
                    prozent(c);
                ++i;
                continue;
            }
            // Length of a well-formed UTF-8 sequence here; 0 for a stray byte.
            std::size_t laenge = 0;
            if (c >= 0xC2 && c <= 0xDF)
                laenge = 2;
            else if (c >= 0xE0 && c <= 0xEF)
                laenge = 3;
            else if (c >= 0xF0 && c <= 0xF4)
                laenge = 4;
            // A truncated or malformed sequence escapes only its lead byte; its continuation bytes
            // then each get a length of 0 and are escaped one by one.
            if (laenge == 0 || i + laenge > n || !pf::is_valid_utf8(link.substr(i, laenge))) {
                prozent(c);
                ++i;
                continue;
            }
            if (laenge == 2) {
                // U+0080 to U+07FF; up to U+00FF the character's own code, one "%XX".
                const unsigned cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
                if (cp <= 0xFF) {
                    prozent(cp);
                    i += 2;
                    continue;
                }
            }
            // Above U+00FF one "%XX" cannot hold the code: each byte of its UTF-8 form, as browsers do.
            for (std::size_t k = 0; k < laenge; ++k)
                prozent(p[i + k]);
            i += laenge;
        }
    } catch (const std::exception &) {
        if (dialogs)
            dialogs->warning(text_link_fehler);
        return link;
    }
    return out;
}

bool dateibereitstellen(std::string &datei, const std::string &downloadverzeichnis, const Shell &shell) {
    // The caller's string is trimmed in place, also for local files.
    datei = pf::trim_copy(datei);
    const bool ftp = datei.size() >= 6 && pf::ascii_upper(datei.substr(0, 6)) == "FTP://";
    const bool http = datei.size() >= 7 && pf::ascii_upper(datei.substr(0, 7)) == "HTTP://";
    if (!ftp && !http)
        return true;
    // A download folder shorter than two characters counts as not set.
    if (pf::utf16_length(downloadverzeichnis) >= 2) {
        const auto p = letzter_trenner(datei);
        const std::string name = datei.substr(p + 1);
        const std::string lokal = pf::include_trailing_separator(downloadverzeichnis) + name;
        // An existing local copy under the link's last path part replaces the link, and the caller
        // goes on with it.
        if (!name.empty() && pf::file_exists(lokal)) {
            datei = lokal;
            return true;
        }
    }
    app::Debug_Log("Datei herunterladen: " + datei);
    if (shell.dokument_oeffnen)
        shell.dokument_oeffnen(linkkodieren(datei));
    // False: the link was given to the desktop, and the caller does nothing further with it.
    return false;
}

// Linear search of column 1 over every row still in the index; the row number comes back as text,
// or empty when none matches.
std::string indexzeilesuchen(db::TDbDynGrid &db, const std::string &datei) {
    if (db.colcount() < 2)
        return {};
    const std::int64_t n = db.rowcount();
    for (std::int64_t r = 0; r < n; ++r) {
        if (!db.db_checkrow(r))
            continue; // removed from the index
        if (db.cell_is_placeholder(1, r)) {
            if (db.getcell(1, r) == datei)
                return std::to_string(r);
        } else if (db.cell_view(1, r) == datei) {
            return std::to_string(r);
        }
    }
    return {};
}

void logstatistik(Playerumgebung &u, const std::string &anzeigetext, const std::string &datei, std::string zeilenref) {
    try {
        // Without a row reference from column 2, the row is looked up by its path.
        if (zeilenref.empty())
            zeilenref = indexzeilesuchen(u.db, datei);
        std::int64_t r = -1;
        // A reference that is not a decimal number in range skips the statistics; the play log is
        // still written.
        if (dezimalzahl(zeilenref, r) && r >= 0 && r < u.db.rowcount()) {
            db::dbrowdata zeile;
            if (!u.db.db_getrow(r, zeile))
                throw std::runtime_error("DB_Getrow (" + std::to_string(r) + ") nicht möglich");
            if (zeile.size() < 4)
                zeile.resize(4);
            std::string &zinf = zeile[3];
            // A row without any subfields gets the full set, so the count is not lost.
            if (zinf.empty())
                zinf = db::createsubfieldstring(indexing::zinf_anzahl);
            db::setsubfield(zinf, subfeld_zuletzt_gespielt, pf::format_datetime(pf::now_local()));
            std::int64_t anzahl = 0;
            // An unreadable counter starts again at 0; the count stops at INT64_MAX instead of
            // wrapping.
            if (!dezimalzahl(db::getsubfield(zinf, subfeld_abspielzaehler), anzahl))
                anzahl = 0;
            if (anzahl < INT64_MAX)
                ++anzahl;
            db::setsubfield(zinf, subfeld_abspielzaehler, std::to_string(anzahl));
            if (!u.db.db_updaterow(r, zeile))
                throw std::runtime_error("DB_updaterow (" + std::to_string(r) + ") nicht möglich");
        }
        if (u.konfig.Log)
            log_schreiben(u.konfig.Logdatei, u.programmversion, anzeigetext, datei);
    } catch (const std::exception &e) {
        u.dialogs.warning(std::string(text_statistik_fehler) + " " + e.what());
    }
}

void playerstarten(Playerumgebung &u, const std::string &player, const std::string &parameter, std::string datei,
                   const std::string &indexname, std::int64_t zeile) {
    // A CUE sheet is played by handing its audio image to the player.
    if (media::dateityp_in_liste(datei, media::typen_cue())) {
        indexing::Rcue cue;
        // When the sheet cannot be read or names no image, the sheet itself goes on to be played.
        if (indexing::cue_lesen(datei, cue) && !cue.imgdatei.empty())
            datei = cue.imgdatei;
    }
    if (datei.empty())
        return;

    if (!pf::file_exists(datei)) {
        const auto p = letzter_trenner(indexname);
        const std::string datentraeger = p == std::string::npos ? indexname : indexname.substr(p + 1);
        // The last part of the index name is shown as the medium to insert.
        u.dialogs.information(platform::mit_wert("Datei '%s' nicht gefunden!", indexname) + "\n\r\n\r" +
                              platform::mit_wert("Bitte Datenträger '%s' einlegen !", datentraeger));
    }

    // Checked again because the user may have inserted the medium while the message was open.
    if (pf::file_exists(datei)) {
        std::string prefix;
        const auto p = letzter_trenner(indexname);
        // A relative path is taken from the index file's folder: "/m/Musik.kk" with "a/b.mp3"
        // gives "/m/a/b.mp3".
        if (p != std::string::npos && ist_relativ(datei))
            prefix = indexname.substr(0, p + 1);
        const std::string pfad = prefix + datei;
        // An empty player means the desktop's default program.
        if (player.empty()) {
            if (u.shell.dokument_oeffnen)
                u.shell.dokument_oeffnen(als_argument(pfad));
        } else if (player_vorhanden(player)) {
            if (u.shell.programm_starten)
                u.shell.programm_starten(player, player_argumente(parameter, pfad));
        } else {
            u.dialogs.warning(text_player_fehlt);
        }
        return;
    }

    // Still missing: offer to remove the entry, when the request came from a row of the result list.
    if (!u.konfig.ausMP3Indexloeschenfrage || indexname.empty() || !u.liste || zeile < 0)
        return;
    if (!u.dialogs.question(text_entfernen_frage))
        return;
    bool entfernt = false;
    try {
        entfernt = u.liste->loeschedaten_row(zeile);
    } catch (const std::exception &) {
        // The index file could not be changed; the row stays as it was.
    }
    if (entfernt)
        ++u.entfernungen;
    else
        u.dialogs.warning(text_entfernen_fehler);
    // The search runs again and the same row number is selected; when the last row was removed,
    // the one above it is chosen instead, e.g. row 5 of 6 gives row 4.
    ui::Display &anzeige = u.liste->display();
    anzeige.repeat_search();
    const std::int64_t n = u.liste->grid().rowcount();
    if (zeile < n)
        anzeige.select_row(zeile);
    else if (zeile == n && zeile >= 1)
        anzeige.select_row(zeile - 1);
}

void vorhoeren(Playerumgebung &u, const std::string &datei, const std::string &indexname, std::int64_t zeile) {
    app::Debug_Log("Datei Pre-Play: " + datei);
    // The pre-listening player is started without parameters.
    const std::string pre = pf::trim_copy(u.konfig.MP3PLAYERPRE);
    if (pre.empty() || !player_vorhanden(pre)) {
        u.dialogs.warning(text_preplayer_fehlt);
        return;
    }
    playerstarten(u, pre, "", datei, indexname, zeile);
}

// ---------------------------------------------------------------------------------------------------------------

TPlayerstarter::TPlayerstarter(search::TErgebnisliste &liste, app::Konfig &konfig, ui::Dialogs &dialogs,
                               std::string programmversion)
    : liste_(liste), umgebung_(liste.db(), konfig, dialogs, std::move(programmversion)) {
    // Lets `playerstarten` offer to remove a missing entry from this list.
    umgebung_.liste = &liste_;
}

std::int64_t TPlayerstarter::zeile_jetzt() {
    return liste_.display().current_row();
}

// Column 0 of the list's data is the file, column 1 the index name; false also when a link was
// handed off for download.
bool TPlayerstarter::zeile_bereitstellen(std::int64_t zeile, std::string &datei, std::string &indexname) {
    if (!liste_.treffer_pruefen(zeile))
        return false;
    datei = liste_.lesedaten(0, zeile);
    if (datei.empty())
        return false; // the accessor has said why
    indexname = liste_.lesedaten(1, zeile);
    return dateibereitstellen(datei, umgebung_.konfig.DOWNLOADDIR, umgebung_.shell);
}

// An empty result means the default program; the video player applies only when configured
// separately and the file type is a video type.
std::string player_fuer(const app::Konfig &k, const std::string &datei) {
    if (k.STANDARDPLAYER)
        return {};
    if (k.VIDEOPLAYERGETRENNT && media::dateityp_in_liste(datei, media::videotypen()))
        return k.VIDEOPLAYER;
    return k.MP3PLAYER;
}

void TPlayerstarter::Abspielen(std::int64_t playrow) {
    liste_.display().repaint_list();
    std::string datei, indexname;
    if (playrow < 0 || !zeile_bereitstellen(playrow, datei, indexname))
        return;
    auto &k = umgebung_.konfig;
    app::Debug_Log("Datei abspielen: " + datei);
    auto &grid = liste_.grid();
    const std::string anzeige = search::anzeigetext(grid.getcell(0, playrow));
    // The statistics are written before the player starts, from the row's display text and its row
    // reference in grid column 2.
    logstatistik(umgebung_, anzeige, datei, grid.getcell(2, playrow));
    player::playerstarten(umgebung_, player_fuer(k, datei), "", datei, indexname, playrow);
    if (umgebung_.gespielt)
        umgebung_.gespielt(anzeige);
}

void TPlayerstarter::zu_playlist() {
    const std::int64_t zeile = zeile_jetzt();
    std::string datei, indexname;
    if (!zeile_bereitstellen(zeile, datei, indexname))
        return;
    auto &k = umgebung_.konfig;
    app::Debug_Log("Datei an Playliste anfügen: " + datei);
    auto &grid = liste_.grid();
    const std::string spalte0 = grid.getcell(0, zeile);
    logstatistik(umgebung_, search::anzeigetext(spalte0), datei, grid.getcell(2, zeile));
    // An open playlist window takes the file; otherwise the player is started with its add
    // parameters.
    if (playlist_sichtbar && playlist_sichtbar() && playlist_addfile)
        playlist_addfile(datei, spalte0, grid.getcell(1, zeile));
    else
        player::playerstarten(umgebung_, k.MP3PLAYER, k.MP3PLAYERPARAMETERADD, datei, indexname, zeile);
}

void TPlayerstarter::mit_addparameter() {
    const std::int64_t zeile = zeile_jetzt();
    std::string datei, indexname;
    if (!zeile_bereitstellen(zeile, datei, indexname))
        return;
    auto &k = umgebung_.konfig;
    player::playerstarten(umgebung_, k.MP3PLAYER, k.MP3PLAYERPARAMETERADD, datei, indexname, zeile);
}

void TPlayerstarter::alle_zu_playlist(bool alle_gezeigten) {
    if (!liste_.treffer_pruefen(zeile_jetzt()))
        return;
    app::Debug_Log("Alle Dateien an Playliste anfügen");
    liste_.display().busy(true);
    auto &k = umgebung_.konfig;
    auto &grid = liste_.grid();

    // The rows to add are taken first: a removal from the index in the middle re-runs the search and renumbers
    // the result rows, and the rest of the batch must still be the rows the user chose.
    struct Eintrag {
        std::int64_t zeile;
        std::string spalte0, spalte1, spalte2, datei, indexname;
    };
    std::vector<Eintrag> eintraege;
    try {
        // Rows with a blank column 0 are skipped, and so are unmarked rows unless all shown rows
        // are wanted.
        for (std::int64_t r = 0; r < grid.rowcount(); ++r) {
            liste_.display().busy_step();
            std::string spalte0 = grid.getcell(0, r);
            if (pf::trim(spalte0).empty() || (!alle_gezeigten && !search::ist_markiert(spalte0)))
                continue;
            std::string datei = pf::trim_copy(liste_.lesedaten(0, r));
            if (datei.empty())
                continue;
            eintraege.push_back({r, std::move(spalte0), grid.getcell(1, r), grid.getcell(2, r), std::move(datei),
                                 liste_.lesedaten(1, r)});
        }
        const std::int64_t entfernungen = umgebung_.entfernungen;
        for (auto &e : eintraege) {
            liste_.display().busy_step();
            if (!dateibereitstellen(e.datei, k.DOWNLOADDIR, umgebung_.shell))
                continue;
            // After a removal the search has run again and the result rows are numbered anew: the rows taken
            // still name their index rows (a removal keeps the numbers of the others), but no further removal
            // is offered, as it would go by result row.
            const bool unveraendert = umgebung_.entfernungen == entfernungen;
            logstatistik(umgebung_, search::anzeigetext(e.spalte0), e.datei, e.spalte2);
            if (playlist_sichtbar && playlist_sichtbar() && playlist_addfile) {
                playlist_addfile(e.datei, e.spalte0, e.spalte1);
            } else {
                player::playerstarten(umgebung_, k.MP3PLAYER, k.MP3PLAYERPARAMETERADD, e.datei, e.indexname,
                                      unveraendert ? e.zeile : -1);
                // Between player starts it waits `wartezeit_add` milliseconds, through `pause_ms`
                // when tests set it.
                if (pause_ms)
                    pause_ms(k.wartezeit_add);
                else if (k.wartezeit_add > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(k.wartezeit_add));
            }
        }
    } catch (const std::exception &ex) {
        umgebung_.dialogs.warning(std::string(text_hinzufuegen_fehler) + "\n\r" + ex.what());
    }
    // Reached after an error too, as the catch lies inside, so the busy state is always ended.
    liste_.display().busy(false);
}

void TPlayerstarter::vorhoeren_zeile() {
    const std::int64_t zeile = zeile_jetzt();
    std::string datei, indexname;
    if (!zeile_bereitstellen(zeile, datei, indexname))
        return;
    player::vorhoeren(umgebung_, datei, indexname, zeile);
}

void TPlayerstarter::playerstarten(const std::string &player, const std::string &parameter, const std::string &datei,
                                   const std::string &indexname, std::int64_t zeile) {
    player::playerstarten(umgebung_, player, parameter, datei, indexname, zeile);
}

void TPlayerstarter::vorhoeren(const std::string &datei, const std::string &indexname, std::int64_t zeile) {
    player::vorhoeren(umgebung_, datei, indexname, zeile);
}

} // namespace kk::player
