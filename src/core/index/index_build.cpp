#include "index/index_build.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <sys/file.h>
#include <sys/stat.h>

#include "app/debug_log.h"
#include "index/cue.h"
#include "index/index_record.h"
#include "index/vorauslesen.h"
#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;
namespace md = kk::media;

const char *const abbruch_text = "Index erstellen/aktualisieren abgebrochen";
const char *const alter_bleibt_text = "Der bisherige Index ist unverändert erhalten.";
const char *const unvollstaendig_text =
    "Der neue Index ist unvollständig: er enthält nur die bis dahin eingelesenen Dateien.";

// Ends the build; its text is only for the action log.
class Abbruch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the build because the index file cannot be written (a full disk, another process holding it); its text
// names the cause and is shown once.
class Schreibabbruch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A name the index cannot store as it is: its cells turn these bytes into blanks and read bytes that are not UTF-8
// as replacement characters, so the row would name a path that is not there.
bool name_nicht_speicherbar(std::string_view pfad) {
    return !pf::is_valid_utf8(pfad) || std::any_of(pfad.begin(), pfad.end(), [](char c) {
        return static_cast<unsigned char>(c) < 9 || c == '\x1b';
    });
}

// The file list looked up by path: exact spelling first, then without regard to letter case (a file system
// that tells "a.mp3" from "A.mp3" must not let one stand for the other). Each entry is found once.
class Dateisuche {
public:
    explicit Dateisuche(const db::TdynGrid &liste) {
        const std::int64_t n = liste.colcount() > 0 ? liste.rowcount() : 0;
        benutzt_.assign(static_cast<std::size_t>(n), false);
        for (std::int64_t r = 0; r < n; ++r) {
            std::string p = liste.getcell(0, r);
            if (p.empty())
                continue;
            genau_[p].push_back(r);
            gefaltet_[md::grossbuchstaben(p)].push_back(r);
        }
    }
    bool leer() const { return benutzt_.empty(); }
    // The row of the first unused entry for the path, or -1.
    std::int64_t finden(const std::string &pfad) {
        std::int64_t r = nehmen(genau_, pfad);
        return r >= 0 ? r : nehmen(gefaltet_, md::grossbuchstaben(pfad));
    }

private:
    using Index = std::unordered_map<std::string, std::deque<std::int64_t>>;
    std::int64_t nehmen(Index &idx, const std::string &key) {
        auto it = idx.find(key);
        if (it == idx.end())
            return -1;
        auto &q = it->second;
        while (!q.empty() && benutzt_[static_cast<std::size_t>(q.front())])
            q.pop_front();
        if (q.empty())
            return -1;
        const std::int64_t r = q.front();
        q.pop_front();
        benutzt_[static_cast<std::size_t>(r)] = true;
        return r;
    }
    Index genau_, gefaltet_;
    std::vector<bool> benutzt_;
};

std::string dauer_text(double v) {
    return pf::dezimal(v, 2, 8);
}

// Whether the path is a regular file (links followed) and its modification time, in one query: the quick update
// asks this once per row.
bool datei_mit_zeit(const std::string &pfad, std::optional<std::int64_t> &mtime) {
    struct stat st {};
    if (::stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    mtime = static_cast<std::int64_t>(st.st_mtime);
    return true;
}

bool ordner_leer(const std::string &ordner) {
    std::error_code ec;
    std::filesystem::directory_iterator it(ordner, ec);
    return !ec && it == std::filesystem::directory_iterator();
}

} // namespace

TIndexerstellung::TIndexerstellung(Indexbestand &bestand, Tstatusframe &fortschritt, ui::EventPump &pump)
    : scanner(bestand.dialogs(), pump), ie_Dateien("ie_Dateien", bestand.dialogs()), bestand_(bestand),
      fortschritt_(fortschritt), pump_(pump) {
    dateiliste_leeren(ie_Dateien);
}

void TIndexerstellung::speicher_freigeben() {
    app::Debug_Log("IndexSpeicherfreigabe");
    scanner.clear();
    dateiliste_leeren(ie_Dateien);
    verzliste_aktuell.verzliste_leeren();
    geschrieben_ = {};
}

bool TIndexerstellung::medium_fehlt(const std::string &ordner_in) {
    const std::string ordner = pf::exclude_trailing_separator(ordner_in);
    auto c = medium_fehlt_cache_.find(ordner);
    if (c != medium_fehlt_cache_.end())
        return c->second;
    bool fehlt = false;
    if (!ordner.empty() && !pf::folder_exists(ordner)) {
        // The nearest folder above that exists.
        std::string oben = ordner;
        while (!oben.empty() && oben != "/" && !pf::folder_exists(oben))
            oben = std::string(pf::extract_file_dir(oben));
        if (oben.empty())
            oben = "/";
        const std::string mit = pf::include_trailing_separator(oben);
        if (!pf::is_mount_point(oben, mountinfo)) {
            if (ordner_leer(oben)) {
                fehlt = true;
            } else {
                for (const auto &ort : medienorte) {
                    // The place itself or one folder below it (/media/<user>/).
                    if (mit == ort) {
                        fehlt = true;
                    } else if (mit.size() > ort.size() && mit.starts_with(ort) &&
                               mit.find('/', ort.size()) == mit.size() - 1) {
                        fehlt = true;
                    }
                }
            }
        }
    }
    medium_fehlt_cache_.emplace(ordner, fehlt);
    return fehlt;
}

bool TIndexerstellung::unerreichbar(const std::string &pfad) {
    if (pf::path_form(pfad) != pf::PathForm::Posix)
        return true;
    for (const auto &f : fehlende_ordner_)
        if (pfad.starts_with(f))
            return true;
    return medium_fehlt(std::string(pf::extract_file_dir(pfad)));
}

void TIndexerstellung::warten_solange_pausiert() {
    while (fortschritt_.checkpaused()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pump_.process_events();
    }
}

bool TIndexerstellung::zeile_fuellen(db::dbrowdata &zeile, bool cueauswerten, const Aufbaukontext &kontext,
                                     std::optional<std::int64_t> dateizeit, media::BoundedFile *offen) {
    zeile.resize(index_spaltenzahl);
    const std::string datei = zeile[sp_datei];
    try {
        zeile[sp_anzeigename] = md::dateiname_ohne_endung(datei);
        if (md::dateityp_in_liste(datei, md::typen_cue())) {
            Rcue cue;
            if (cueauswerten && cue_lesen(datei, cue)) {
                for (const auto &track : cue.entrys) {
                    bool ok = false;
                    try {
                        const std::int64_t r = bestand_.db().db_addrow(cue_trackzeile(datei, track));
                        ok = r >= 0 && bestand_.db().db_checkrow(r);
                    } catch (const std::exception &) {
                    }
                    schreibfehler_pruefen();
                    if (!ok)
                        bestand_.dialogs().warning("Interner Fehler: db_addrow() fehlgeschlagen");
                }
            }
            zeile[sp_anzeigename] = cue_anzeigename(datei);
            return true;
        }
        Tagwerte werte;
        std::string fehler, zinf;
        const bool ok =
            offen ? zinf_und_tags_lesen(datei, *offen, false, false, fehler, zinf, werte, kontext.cb_status, dateizeit)
                  : zinf_und_tags_lesen(datei, false, false, fehler, zinf, werte, kontext.cb_status, dateizeit);
        if (!ok)
            throw std::runtime_error(fehler);
        const std::string name = anzeigename_zusammensetzen(werte.title, werte.artist);
        if (!name.empty() && !anzeigename_abgelehnt(name, kontext.ignorewoerter))
            zeile[sp_anzeigename] = name;
        std::string neu;
        if (db::mergesubfields(zeile[sp_zinf], zinf, zinf_mergeregeln(true), neu, nullptr))
            zeile[sp_zinf] = std::move(neu);
        return true;
    } catch (const Schreibabbruch &) {
        throw;
    } catch (const std::exception &e) {
        fortschritt_.addlog(datei, std::string("Exception beim Einlesen: ") + e.what());
        return false;
    }
}

void TIndexerstellung::schreibfehler_pruefen() {
    const std::string &fehler = bestand_.db().schreibfehler();
    if (!fehler.empty())
        throw Schreibabbruch(fehler);
}

void TIndexerstellung::pruefdurchlauf(const Aufbaukontext &kontext) {
    db::TDbDynGrid &db = bestand_.db();
    app::Debug_Log("index: index prüfen start");
    fortschritt_.caption = "prüfe/aktualisiere Dateien - Bitte warten";
    fortschritt_.setaktion("Einträge aktualisieren");
    // Made at the first row with a file: a new index has none (only the empty row of an empty grid).
    std::optional<Dateisuche> suche;
    // A removal counts only once it is written; a failed write ends the build.
    auto zeile_entfernen = [&](std::int64_t zeile_nr) {
        bool ok = false;
        try {
            ok = db.db_delrow(zeile_nr);
        } catch (const std::exception &) {
        }
        schreibfehler_pruefen();
        if (ok)
            ++zaehler.entfernt;
        else
            bestand_.dialogs().warning("Interner Fehler: db_delrow() fehlgeschlagen");
    };
    std::unordered_set<std::string> zeilen;
    const std::int64_t n = db.rowcount();
    for (std::int64_t r = 1; r <= n; ++r) {
        const std::int64_t zeile_nr = r - 1;
        const std::string pfad = db.getcell(sp_datei, zeile_nr);
        fortschritt_.setaktion("Einträge aktualisieren");
        if (!fortschritt_.pos(r, n, pfad, false, true))
            throw Abbruch(abbruch_text);
        warten_solange_pausiert();
        if (pfad.empty())
            continue;
        // A second row for a file (left by an older build) goes; a CUE sheet has a row of its own and one per
        // track, told apart by their display names.
        const bool cue = md::dateityp_in_liste(pfad, md::typen_cue());
        if (!zeilen.insert(cue ? pfad + '\n' + db.getcell(sp_anzeigename, zeile_nr) : pfad).second) {
            zeile_entfernen(zeile_nr);
            continue;
        }
        geschrieben_.insert(pfad);
        const std::string getrimmt = pf::trim_copy(pfad);
        if (!suche)
            suche.emplace(ie_Dateien);
        if (!suche->leer()) {
            const std::int64_t f = suche->finden(getrimmt);
            if (f >= 0)
                ie_Dateien.setcell(0, f, "");
        }
        std::optional<std::int64_t> t;
        if (datei_mit_zeit(pfad, t)) {
            std::string jetzt = "-1", plus = "-2", minus = "-3";
            if (t) {
                jetzt = pf::format_datetime(pf::local_from_unix(*t));
                plus = pf::format_datetime(pf::local_from_unix(*t + 3600));
                minus = pf::format_datetime(pf::local_from_unix(*t - 3600));
            }
            const std::string gespeichert = db.getsubfield(db.getcell(sp_zinf, zeile_nr), zinf_dateidatum);
            if (gespeichert != jetzt && gespeichert != plus && gespeichert != minus && !cue) {
                db::dbrowdata zeile;
                if (db.db_getrow(zeile_nr, zeile) && zeile_fuellen(zeile, false, kontext, t)) {
                    bool ok = false;
                    try {
                        ok = db.db_updaterow(zeile_nr, zeile);
                    } catch (const std::exception &) {
                    }
                    schreibfehler_pruefen();
                    if (ok)
                        ++zaehler.aktualisiert;
                    else
                        bestand_.dialogs().warning("Interner Fehler: db_updaterow() fehlgeschlagen");
                }
            }
        } else if (unerreichbar(pfad)) {
            ++zaehler.behalten;
        } else {
            zeile_entfernen(zeile_nr);
        }
    }
}

void TIndexerstellung::hinzufuegedurchlauf(const Aufbaukontext &kontext) {
    db::TDbDynGrid &db = bestand_.db();
    app::Debug_Log("index: neue dateien einlesen start");
    fortschritt_.caption = "lese neue Dateien - Bitte warten";
    fortschritt_.setaktion("Einlesen");
    const std::int64_t anzahl = ie_Dateien.colcount() > 0 ? ie_Dateien.rowcount() : 0;
    // The next files are read ahead while this one is parsed; each file reached offers the one a window ahead.
    std::optional<Vorauslesen> vorlauf;
    if (vorauslesen && anzahl > 1)
        vorlauf.emplace(Vorauslesen::standard_fenster, Vorauslesen::standard_leser, nach_vorauslesen_fuer_tests);
    const auto fenster = vorlauf ? static_cast<std::int64_t>(vorlauf->fenster()) : 0;
    auto anbieten = [&](std::int64_t k) {
        if (k > anzahl)
            return;
        vorlauf->anbieten(k, ie_Dateien.getcell(0, k - 1));
        if (k == anzahl)
            vorlauf->wecken();
    };
    for (std::int64_t k = 2; k <= fenster; ++k)
        anbieten(k);
    if (vorlauf)
        vorlauf->wecken();
    struct Zaehlen {
        std::optional<Vorauslesen> &v;
        std::int64_t &n;
        ~Zaehlen() {
            if (v) {
                v->anhalten();
                n = v->gelesen();
            }
        }
    } zaehlen{vorlauf, vorausgelesen};
    for (std::int64_t i = 1; i <= anzahl; ++i) {
        const std::string datei = ie_Dateien.getcell(0, i - 1);
        fortschritt_.setaktion("Einlesen");
        if (!fortschritt_.pos(i, anzahl, datei, false, true))
            throw Abbruch(abbruch_text);
        warten_solange_pausiert();
        if (vorlauf) {
            vorlauf->angekommen(i);
            anbieten(i + fenster);
        }
        if (datei.empty() || !geschrieben_.insert(datei).second)
            continue;
        if (name_nicht_speicherbar(datei)) {
            fortschritt_.addlog(pf::escape_control(datei), "Dateiname enthält Zeichen, die der Index nicht speichern "
                                                           "kann; die Datei wurde nicht aufgenommen");
            ++zaehler.uebergangen;
            continue;
        }
        // A media file is opened once (here, or by the readers ahead, whose open file is taken over): the look at
        // it after opening tells that it is a regular file and its time, and the readers read from it. What cannot
        // be opened so is looked at by name as before.
        std::optional<md::BoundedFile> offen;
        std::optional<std::int64_t> t;
        if (!md::dateityp_in_liste(datei, md::typen_cue())) {
            // A reader opening this file just now is waited for (the window answering meanwhile, as a slow open
            // here would not let it).
            while (vorlauf && vorlauf->abwarten(i, std::chrono::milliseconds(20)))
                if (!fortschritt_.pos(i, anzahl, datei, false, true))
                    throw Abbruch(abbruch_text);
            if (auto v = vorlauf ? vorlauf->nehmen(i) : std::nullopt) {
                offen = md::BoundedFile::wrap(std::move(v->datei));
                t = v->mtime;
            } else {
                offen = md::BoundedFile::open_regular(datei);
            }
        }
        if (offen && !t)
            t = offen->mtime();
        else if (!offen && !datei_mit_zeit(datei, t))
            continue;
        db::dbrowdata zeile(index_spaltenzahl);
        zeile[sp_datei] = datei;
        if (!zeile_fuellen(zeile, true, kontext, t, offen ? &*offen : nullptr))
            continue;
        offen.reset();
        bool ok = false;
        try {
            const std::int64_t r = db.db_addrow(zeile);
            ok = r >= 0 && db.db_checkrow(r);
        } catch (const std::exception &) {
        }
        schreibfehler_pruefen();
        if (ok)
            ++zaehler.hinzugefuegt;
        else
            bestand_.dialogs().warning("Interner Fehler: db_addrow() fehlgeschlagen");
    }
}

std::string TIndexerstellung::zaehler_text() const {
    std::string text = "entfernte Dateien: " + std::to_string(zaehler.entfernt) +
                       "\n\raktualisierte Dateien: " + std::to_string(zaehler.aktualisiert) +
                       "\n\rhinzugefügte Dateien: " + std::to_string(zaehler.hinzugefuegt);
    if (zaehler.behalten > 0)
        text += "\n\rbehaltene Einträge (Verzeichnis nicht erreichbar): " + std::to_string(zaehler.behalten);
    if (zaehler.uebergangen > 0)
        text += "\n\rübergangene Dateien (Name im Index nicht speicherbar): " + std::to_string(zaehler.uebergangen);
    return text;
}

bool TIndexerstellung::index_erstellen(const std::string &indexname, bool schnell,
                                       const std::vector<std::string> &ignorewoerter,
                                       const media::PcbStatus &cb_status) {
    db::TDbDynGrid &db = bestand_.db();
    ui::Dialogs &dialogs = bestand_.dialogs();
    const std::string name = pf::trim_copy(indexname);
    if (const std::string fehler = indexname_fehler(name); !fehler.empty()) {
        dialogs.error(fehler);
        return false;
    }
    const std::string ordner = bestand_.indexverzeichnis();
    const std::string datei = bestand_.indexdatei(name);
    if (schnell && !pf::file_exists(datei))
        schnell = false;
    zaehler = Aufbauzaehler{};
    medium_fehlt_cache_.clear();
    fehlende_ordner_.clear();
    geschrieben_.clear();
    vorausgelesen = 0;
    if (schnell) {
        // Folders of the index that are not there at all: their rows are kept.
        Rverzliste gespeichert;
        bestand_.indexkonfig_lesen(name, gespeichert);
        for (const Rverzliste *liste : {&verzliste_aktuell.liste(), static_cast<const Rverzliste *>(&gespeichert)})
            for (const auto &v : *liste)
                if (!pf::trim(v.verz).empty() && !pf::folder_exists(v.verz))
                    fehlende_ordner_.push_back(pf::include_trailing_separator(pf::trim(v.verz)));
    }

    Aufbaukontext kontext;
    for (const auto &w : ignorewoerter)
        kontext.ignorewoerter.push_back(pf::trim_copy(w));
    kontext.cb_status = cb_status;

    const std::string gesperrt_text = "Der Index \"" + name +
                                      "\" wird von einem anderen Prozess benutzt (Schreibzugriff blockiert); er kann "
                                      "jetzt nicht erstellt oder aktualisiert werden.";
    const double start = pf::to_day_value(pf::now_local());
    app::Debug_Log("Index Init");
    fortschritt_.zeigen("Bitte warten");
    fortschritt_.setaktion("Index Init");
    fortschritt_.forcehandle();
    // Write failures and a file held by another process end the build with one message of its own.
    db.set_schreibfehler_melden(false);
    db.set_lesemodus_melden(false);
    // A full build over an existing index writes the new one into a folder of its own and puts it in place only
    // when it is complete: a cancelled or failed rebuild leaves the old index as it was. The old file's write lock
    // is held meanwhile, so no other process writes to it only to see its changes replaced.
    const bool neben_dem_alten = !schnell && pf::path_exists(datei);
    const std::string bauordner = ordner + ".neuaufbau/";
    std::string baudatei;
    pf::FileHandle alt_gesperrt;
    auto aufraeumen = [&](const char *caption, const char *aktion) {
        db.set_sync_policy(db::SyncPolicy::EachChange);
        db.db_done();
        if (!baudatei.empty()) {
            pf::remove_file(baudatei);
            pf::remove_file(db::TDbDynGrid::temporaerer_name(baudatei));
            std::error_code ec;
            std::filesystem::remove(bauordner, ec);
        }
        db.set_schreibfehler_melden(true);
        db.set_lesemodus_melden(true);
        speicher_freigeben();
        fortschritt_.caption = caption;
        fortschritt_.zahlstat_restzeit = "--";
        fortschritt_.setaktion(aktion);
        fortschritt_.closeframe();
    };
    try {
        if (!schnell) {
            // The file of another process is never taken away from it.
            std::string neu = ordner + name + db::TDbDynGrid::getdbfileext();
            if (neben_dem_alten) {
                alt_gesperrt = pf::open_regular(datei);
                if (alt_gesperrt.valid() && ::flock(alt_gesperrt.fd(), LOCK_EX | LOCK_NB) != 0)
                    throw Schreibabbruch(gesperrt_text);
                std::error_code ec;
                std::filesystem::create_directories(bauordner, ec);
                neu = bauordner + name + db::TDbDynGrid::getdbfileext();
                // What a killed earlier rebuild left behind.
                pf::remove_file(neu);
                pf::remove_file(db::TDbDynGrid::temporaerer_name(neu));
                baudatei = neu;
            }
            if (!db.db_createfile(neu, index_spaltenzahl, index_spalteneinstellungen(), index_inhaltstyp, {}))
                throw Schreibabbruch(db.schreibfehler().empty() ? "Datenbank konnte nicht erstellt werden " + neu
                                                                : db.schreibfehler());
        }
        db.db_done();
        if (!db.db_init(baudatei.empty() ? ordner : bauordner, {name}, bestand_.speichermodus()))
            throw std::runtime_error("Fehler bei db init, möglicherweise ist der Index beschädigt. Versuchen Sie es "
                                     "erneute ohne Schnellaktualisierung");
        if (db.schreibgeschuetzt())
            throw Schreibabbruch(gesperrt_text);
        db.set_sync_policy(db::SyncPolicy::Batched);
        pruefdurchlauf(kontext);
        hinzufuegedurchlauf(kontext);
        db.set_sync_policy(db::SyncPolicy::EachChange);
        schreibfehler_pruefen(); // the last flush
        if (!baudatei.empty()) {
            db.db_done();
            if (::rename(baudatei.c_str(), datei.c_str()) != 0)
                throw Schreibabbruch(datei + ": " + pf::error_text(errno));
            baudatei.clear();
            pf::sync_folder(ordner);
            std::error_code ec;
            std::filesystem::remove(bauordner, ec);
        }
        aufraeumen("Einlesen abgeschlossen", "fertig");

        const double minuten = (pf::to_day_value(pf::now_local()) - start) * 24 * 60;
        std::string rate;
        if (!schnell) {
            const double n =
                static_cast<double>(std::max<std::int64_t>(0, zaehler.aktualisiert + zaehler.hinzugefuegt));
            rate = "(" + dauer_text(n / std::max(minuten, 0.1)) + "/ Min.)";
        }
        dialogs.information("Index wurde erstellt/aktualisiert\n\r" + zaehler_text() +
                            "\n\r\n\rDauer: " + dauer_text(minuten) + " Min.\n\r" + rate + "\n\r");
        if (fortschritt_.sichtbar)
            dialogs.information("Bitte Lesen Sie die aufgetretenen Meldungen und schließen Sie dann das Fenster!");
        return true;
    } catch (const Schreibabbruch &e) {
        app::Debug_Log(e.what());
        // Reported once, with what the index now holds (never once per file).
        aufraeumen("Einlesen abgebrochen", "abgebrochen");
        if (e.what() == gesperrt_text) {
            dialogs.error(gesperrt_text);
            return false;
        }
        const std::string was = schnell ? "aktualisiert" : "erstellt";
        std::string text = "Der Index \"" + name + "\" konnte nicht " + was + " werden.\n\r" + e.what();
        if (neben_dem_alten)
            text += "\n\r" + std::string(alter_bleibt_text);
        else if (zaehler.entfernt + zaehler.aktualisiert + zaehler.hinzugefuegt > 0 || schnell)
            text += "\n\rDer Index enthält, was bis dahin geschrieben wurde:\n\r" + zaehler_text();
        dialogs.error(text);
        return false;
    } catch (const std::exception &e) {
        app::Debug_Log(e.what());
        aufraeumen("Einlesen abgebrochen", "abgebrochen");
        if (neben_dem_alten)
            dialogs.information(std::string(abbruch_text) + "\n\r" + alter_bleibt_text);
        else if (!schnell)
            dialogs.information(std::string(abbruch_text) + "\n\r" + unvollstaendig_text);
        else
            dialogs.information(abbruch_text);
        return false;
    }
}

} // namespace kk::indexing
