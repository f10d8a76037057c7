/*
 * Keeps the user playlist in a three-column grid (0 display text, 1 second text, 2 path) and
 * handles editing it, loading and saving M3U files, playing, dragging, searching, repairing paths
 * from the index and copying the files. An empty list is one row whose column 0 is blank, as
 * leer() checks, so adding fills that row instead of growing the grid. The editing methods call
 * veraendert, which sets ungespeichert_ and, while default_halten holds the lock file, writes "1"
 * into its first byte; gespeichert writes "0", so another process can learn through
 * default_gehalten whether the holder has unsaved changes. The highlight row marks the entry last
 * started and is moved along when rows are removed or swapped.
 */
#include "playlists/userplayliste.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/debug_log.h"
#include "app/settings.h"
#include "app/syspfadutil.h"
#include "db/text_file.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "player/player.h"
#include "search/indexanpassung.h"
#include "search/zinf.h"
#include "ui/dialogs.h"

namespace kk::playlists {
namespace pf = kk::platform;

namespace {

constexpr std::string_view markzeichen = "\xC3\x97"; // "×"

// The extension is trimmed and compared in capitals, so ".m3u" and ".m3u8" match in any case.
bool ist_playliste(const std::string &datei) {
    const std::string ext = media::grossbuchstaben(pf::trim_copy(pf::extract_file_ext(datei)));
    return ext == ".M3U" || ext == ".M3U8" || ext == "M3U";
}

// The same file (after links) under two names.
bool dieselbe_datei(const std::string &a, const std::string &b) {
    struct stat sa {
    }, sb{};
    // Both names must be stat-able, so a target that does not exist yet gives false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

Tuserplayliste::Tuserplayliste(app::Konfig &konfig, ui::Dialogs &dialogs, player::Playerumgebung &umgebung,
                               std::string datenpfad)
    : konfig_(konfig), dialogs_(dialogs), umgebung_(umgebung), datenpfad_(std::move(datenpfad)),
      grid_("User_Playliste", dialogs) {
    // The grid starts as the empty list: three columns, one blank row, no highlight, and cursor_
    // as observer until a view attaches.
    grid_.setcolcount(3);
    grid_.setrowcount(1);
    grid_.setinvisiblecols(1);
    grid_.sethighlightrow(-1);
    grid_.setdrawgrid(&cursor_);
}

std::int64_t Tuserplayliste::zeile() const {
    return grid_.row();
}

void Tuserplayliste::setzeile(std::int64_t r) {
    grid_.setrow(r);
}

void Tuserplayliste::ansicht(db::GridObserver *view) {
    // The row is taken before the observer changes and, when falling back to cursor_, stored
    // there, so zeile() keeps its value after a view is detached.
    const std::int64_t r = zeile();
    grid_.setdrawgrid(view ? view : &cursor_);
    if (!view)
        cursor_.row = r;
}

bool Tuserplayliste::leer() const {
    // Only row 0 decides: the list is empty exactly when its first display text is blank.
    return pf::trim_copy(grid_.cell_view(0, 0)).empty();
}

std::int64_t Tuserplayliste::anzahl() const {
    const std::int64_t n = grid_.rowcount();
    // A last row with an empty display text is not counted, so the empty list gives 0.
    if (n > 0 && grid_.cell_view(0, n - 1).empty())
        return n - 1;
    return n;
}

std::vector<M3uEintrag> Tuserplayliste::eintraege() const {
    std::vector<M3uEintrag> v;
    if (leer())
        return v;
    v.reserve(static_cast<std::size_t>(grid_.rowcount()));
    for (std::int64_t r = 0; r < grid_.rowcount(); ++r)
        v.push_back({std::string(grid_.cell_view(2, r)), pf::trim_copy(grid_.cell_view(0, r)),
                     std::string(grid_.cell_view(1, r))});
    return v;
}

bool Tuserplayliste::warteliste() const {
    // Setting 1 is queue mode, in which abspielen removes the played entry and stepping back or
    // forward does nothing.
    return konfig_.userplaylistemode == 1;
}

std::string Tuserplayliste::ohne_markierung(std::string inf, const std::string &datei) const {
    // A leading "×" mark becomes a blank before trimming. The result gets two leading blanks, e.g.
    // "×Song" gives "  Song"; without a title the file name without extension is used, and if that
    // is blank too the text stays empty.
    if (inf.starts_with(markzeichen))
        inf.replace(0, markzeichen.size(), " ");
    inf = pf::trim_copy(inf);
    // An entry needs a title: an empty one would leave the list looking empty, and the next entry would take
    // its place.
    if (inf.empty())
        inf = pf::trim_copy(media::dateiname_ohne_endung(datei));
    return inf.empty() ? inf : "  " + inf;
}

bool Tuserplayliste::addfile(const std::string &datei, const std::string &inf, const std::string &inf2, std::int64_t r,
                             bool setpos) {
    // Marks the list changed first; every path through the method returns true.
    veraendert();
    const std::string text = ohne_markierung(inf, datei);
    auto setzen = [&](std::int64_t z) {
        grid_.setcell(0, z, text);
        grid_.setcell(1, z, inf2);
        grid_.setcell(2, z, datei);
        if (setpos)
            setzeile(z);
    };
    // The empty list's single row is reused, so r does not matter there.
    if (leer()) {
        setzen(0);
        return true;
    }
    const std::int64_t letzte = grid_.rowcount() - 1;
    grid_.setrowcount(letzte + 2);
    // An r past the last row appends; a negative r is raised to 0 and inserts at the front.
    if (r > letzte) {
        setzen(letzte + 1);
        return true;
    }
    r = std::max<std::int64_t>(r, 0);
    // Rows are copied from the bottom up, so each one moves into the row below before it is
    // overwritten.
    for (std::int64_t z = letzte; z >= r; --z)
        for (int c = 0; c < 3; ++c)
            grid_.setcell(c, z + 1, grid_.getcell(c, z));
    setzen(r);
    return true;
}

void Tuserplayliste::anhaengen(std::vector<M3uEintrag> eintraege) {
    veraendert();
    if (eintraege.empty())
        return;
    // New rows start at row 0 on the empty list, replacing its blank row, otherwise after the last
    // row.
    const std::int64_t start = leer() ? 0 : grid_.rowcount();
    const auto n = static_cast<std::int64_t>(eintraege.size());
    grid_.setrowcount(start + n);
    auto at = [&](std::int64_t i) -> M3uEintrag & { return eintraege[static_cast<std::size_t>(i)]; };
    // Titles are filled before paths are moved out, because ohne_markierung falls back to the file
    // name from at(i).pfad; the vector was taken by value, so moving out of it leaves the caller's
    // data alone.
    grid_.fill_cells(0, start, n,
                     [&](std::int64_t i, std::string &cell) { cell = ohne_markierung(at(i).titel, at(i).pfad); });
    grid_.fill_cells(1, start, n, [&](std::int64_t i, std::string &cell) { cell = std::move(at(i).zweiter); });
    grid_.fill_cells(2, start, n, [&](std::int64_t i, std::string &cell) { cell = std::move(at(i).pfad); });
}

M3uEintrag Tuserplayliste::eintrag_aus_datei(const std::string &datei) const {
    // The title starts as the file name without extension and is replaced only when the tags are
    // read without error and give a non-empty artist and title name.
    M3uEintrag e{datei, media::dateiname_ohne_endung(datei), {}};
    indexing::Tagwerte werte;
    std::string fehler;
    indexing::tagslesen(datei, werte, fehler);
    if (fehler.empty()) {
        const std::string name = indexing::anzeigename_zusammensetzen(werte.title, werte.artist);
        if (!name.empty())
            e.titel = name;
    }
    std::string zinf;
    fehler.clear();
    // The second text is built from the file's zinf data with the configured selection, and stays
    // empty when that cannot be read.
    if (indexing::zinf_lesen(datei, false, false, fehler, zinf, {}))
        e.zweiter = search::buildinfbyconfig(datei, "", zinf, konfig_.zinfauswahl);
    return e;
}

void Tuserplayliste::dateihinzufuegen(const std::string &datei, bool setpos) {
    const M3uEintrag e = eintrag_aus_datei(datei);
    addfile(e.pfad, e.titel, e.zweiter, ans_ende, setpos);
}

void Tuserplayliste::dateien_ablegen(const std::vector<std::string> &dateien) {
    for (const std::string &d : dateien) {
        if (ist_playliste(d)) {
            // A file counts as a list by its extension alone; a list that fails to load adds a
            // warning of its own.
            if (!playlisteladen(d, true))
                dialogs_.warning(text_nicht_geladen);
        } else {
            dateihinzufuegen(d, true);
        }
    }
}

void Tuserplayliste::eintragentfernen(std::int64_t zeile) {
    veraendert();
    // Marks the list changed even when nothing is removed; a blank row or one out of range is
    // ignored.
    if (zeile < 0 || zeile >= grid_.rowcount() || grid_.cell_view(0, zeile).empty())
        return;
    app::Debug_Log("UP:Eintrag aus Liste entfernen");
    const std::int64_t n = grid_.rowcount();
    for (std::int64_t z = zeile; z + 1 < n; ++z)
        for (int c = 0; c < 3; ++c)
            grid_.setcell(c, z, grid_.getcell(c, z + 1));
    // Removing the only row leaves one blank row, which is the empty list.
    if (n > 1) {
        grid_.setrowcount(n - 1);
    } else {
        for (int c = 0; c < 3; ++c)
            grid_.setcell(c, 0, "");
    }
    // The highlight follows its entry: removing it clears the highlight, removing a row above
    // moves it up, e.g. highlight 5 after removing row 2 becomes 4.
    const std::int64_t h = highlight();
    if (h == zeile)
        grid_.sethighlightrow(-1);
    else if (h > zeile)
        grid_.sethighlightrow(h - 1);
    // The cursor is pulled back onto the last row when it stood on the row that disappeared.
    if (grid_.row() >= grid_.rowcount())
        setzeile(grid_.rowcount() - 1);
}

void Tuserplayliste::leeren() {
    veraendert();
    grid_.clearlikestringgrid();
    grid_.sethighlightrow(-1);
    setzeile(0);
}

void Tuserplayliste::alle_entfernen() {
    if (!dialogs_.question(text_alle_entfernen))
        return;
    app::Debug_Log("UP:alle aus Liste entfernen");
    leeren();
}

// --- Files ---

std::string Tuserplayliste::playlistordner() const {
    return pf::include_trailing_separator(pf::path_join(datenpfad_, "UserPlaylists"));
}

std::string Tuserplayliste::defaultdatei() const {
    return pf::path_join(playlistordner(), "Default.m3u");
}

bool Tuserplayliste::playlisteladen(const std::string &datei, bool meldung, bool vorher_leeren) {
    if (!pf::file_exists(datei)) {
        if (meldung)
            dialogs_.warning(text_playliste_fehlt);
        return false;
    }
    std::string fehler;
    Lesehinweise hinweise;
    const auto gelesen = m3u_lesen(datei, fehler, &hinweise);
    // The warning about skipped lines is shown even when the file then turns out not to be a list.
    if (const std::string h = lesehinweis_text(datei, hinweise); !h.empty())
        dialogs_.warning(h);
    if (!gelesen) {
        // The list stays as it was: nothing is emptied for a file that cannot be read.
        dialogs_.error(fehler);
        return false;
    }
    // Only after a successful read is the list optionally emptied; the entries are appended and
    // the cursor goes to row 0.
    if (vorher_leeren)
        leeren();
    anhaengen(std::move(*gelesen));
    setzeile(0);
    return true;
}

bool Tuserplayliste::playlistespeichern(const std::string &datei, bool nachfragen) {
    // Asks only when nachfragen is set and the path already exists. Saving under any name other
    // than the default does not mark the list as saved.
    if (nachfragen && pf::path_exists(datei) && !dialogs_.question(text_ueberschreiben))
        return false;
    std::string fehler;
    if (!m3u_schreiben(datei, eintraege(), fehler)) {
        dialogs_.error(fehler);
        return false;
    }
    return true;
}

void Tuserplayliste::defaultladen() {
    leeren();
    const std::string datei = defaultdatei();
    // Set only when the default file exists but cannot be read; a missing default simply leaves an
    // empty list.
    default_unlesbar_ = pf::file_exists(datei) && !playlisteladen(datei, false);
    // Loading itself calls veraendert through leeren and anhaengen, so the freshly loaded list is
    // marked saved afterwards.
    gespeichert();
}

std::string Tuserplayliste::sperrdatei() const {
    return pf::path_join(playlistordner(), ".Default.m3u.sperre");
}

bool Tuserplayliste::default_halten() {
    // Already holding the lock counts as success, so calling again opens no second handle.
    if (sperre_.valid())
        return true;
    pf::make_folders(playlistordner());
    const std::string datei = sperrdatei();
    // O_NOFOLLOW refuses a link in place of the lock file, and O_NONBLOCK keeps the open from
    // waiting.
    pf::FileHandle f(::open(datei.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    // A non-blocking exclusive lock fails at once when another process holds it; on success the
    // handle lives in sperre_, so the lock lasts as long as that handle.
    if (!f.valid() || ::flock(f.fd(), LOCK_EX | LOCK_NB) != 0)
        return false;
    sperre_ = std::move(f);
    sperre_.truncate(0);
    // The file's single byte reports whether there are unsaved changes: "1" or "0".
    sperre_.write_at(0, ungespeichert_ ? "1" : "0", 1);
    return true;
}

Tuserplayliste::Halter Tuserplayliste::default_gehalten() const {
    Halter h;
    const std::string datei = sperrdatei();
    pf::FileHandle f(::open(datei.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!f.valid() || !pf::file_exists(datei))
        return h;
    // Getting a shared lock means no process holds the exclusive one; the returned Halter then
    // says nothing is held.
    if (::flock(f.fd(), LOCK_SH | LOCK_NB) == 0)
        return h; // nobody holds it
    // Only EWOULDBLOCK counts as held; any other failure leaves both flags false, and "neuer"
    // needs the byte "1".
    h.gehalten = errno == EWOULDBLOCK;
    char c = 0;
    h.neuer = h.gehalten && f.read_at(0, &c, 1) == 1 && c == '1';
    return h;
}

void Tuserplayliste::veraendert() {
    // Only the first change after a save writes the byte, so further edits cost no write.
    if (ungespeichert_)
        return;
    ungespeichert_ = true;
    if (sperre_.valid())
        sperre_.write_at(0, "1", 1);
}

void Tuserplayliste::gespeichert() {
    ungespeichert_ = false;
    if (sperre_.valid())
        sperre_.write_at(0, "0", 1);
}

bool Tuserplayliste::defaultspeichern() {
    // A default list that could not be read is not replaced by an empty one.
    if (default_unlesbar_ && leer())
        return false;
    // The folder is created first, so the first save works on a fresh data path.
    pf::make_folders(playlistordner());
    std::string fehler;
    if (!m3u_schreiben(defaultdatei(), eintraege(), fehler)) {
        dialogs_.error(fehler);
        return false;
    }
    // A successful save ends the protection against overwriting an unreadable default.
    default_unlesbar_ = false;
    gespeichert();
    return true;
}

bool Tuserplayliste::playlisteloeschen(const std::string &datei) {
    if (!dialogs_.question(mit_wert(text_loeschen_frage, datei)))
        return false;
    if (!pf::remove_file(datei)) {
        dialogs_.warning(text_loeschen_fehler);
        return false;
    }
    return true;
}

// --- Playing ---

void Tuserplayliste::abspielen(std::int64_t playrow) {
    // A negative row is ignored without a message; a row past the end or with a blank title gets a
    // warning.
    if (playrow < 0)
        return;
    if (playrow >= grid_.rowcount() || pf::trim_copy(grid_.cell_view(0, playrow)).empty()) {
        dialogs_.warning(text_keine_datei);
        return;
    }
    const std::string datei(grid_.cell_view(2, playrow));
    if (!pf::file_exists(datei)) {
        dialogs_.warning(mit_wert(text_datei_fehlt, datei));
        return;
    }
    app::Debug_Log("UP: Datei abspielen: " + datei);
    const std::string anzeige = pf::trim_copy(grid_.cell_view(0, playrow));
    // Statistics are logged and the player chosen for the file is started before the gespielt
    // callback runs.
    player::logstatistik(umgebung_, anzeige, datei, "");
    player::playerstarten(umgebung_, player::player_fuer(konfig_, datei), "", datei, "", -1);
    if (umgebung_.gespielt)
        umgebung_.gespielt(anzeige);
    // In queue mode the highlighted row is removed; abspielen_aktuell highlights its row first, so
    // that is the entry just started.
    if (warteliste()) {
        if (highlight() >= 0)
            eintragentfernen(highlight());
        grid_.sethighlightrow(-1);
    } else {
        grid_.sethighlightrow(playrow);
    }
}

void Tuserplayliste::abspielen_aktuell() {
    const std::int64_t r = zeile();
    grid_.sethighlightrow(r);
    abspielen(r);
}

void Tuserplayliste::vorherige() {
    app::Debug_Log("B_UP_prev");
    if (warteliste())
        return;
    const std::int64_t h = highlight();
    // Needs an entry above the highlight, so nothing happens without a highlight or on row 0.
    if (h > 0) {
        grid_.sethighlightrow(h - 1);
        abspielen(h - 1);
    }
}

void Tuserplayliste::naechste() {
    app::Debug_Log("B_UP_next");
    if (warteliste())
        return;
    const std::int64_t h = highlight();
    // With no highlight (-1) the test passes on any non-empty grid and row 0 is played.
    if (h < grid_.rowcount() - 1) {
        grid_.sethighlightrow(h + 1);
        abspielen(h + 1);
    }
}

std::optional<std::string> Tuserplayliste::aktuelle_datei() {
    const std::int64_t r = zeile();
    // A blank title or a row out of range gives the warning and nullopt.
    if (r < 0 || r >= grid_.rowcount() || pf::trim_copy(grid_.cell_view(0, r)).empty()) {
        dialogs_.warning(text_keine_datei);
        return std::nullopt;
    }
    return std::string(grid_.cell_view(2, r));
}

void Tuserplayliste::vorhoeren() {
    const auto datei = aktuelle_datei();
    if (!datei)
        return;
    app::Debug_Log("UP:Vorhören");
    if (pf::file_exists(*datei))
        player::vorhoeren(umgebung_, *datei, "Playliste", -1);
    else
        dialogs_.warning(mit_wert(text_datei_fehlt, *datei));
}

// --- Dragging ---

void Tuserplayliste::ziehen_beginnen() {
    // Dragging starts only when a row is selected.
    gezogen_ = zeile();
    ziehen_ = gezogen_ >= 0;
}

void Tuserplayliste::doppelklick() {
    // A double click ends any drag, so it never moves rows.
    ziehen_ = false;
}

void Tuserplayliste::ziehen_ueber(std::int64_t r) {
    if (!ziehen_ || r < 0 || r >= grid_.rowcount() || r == gezogen_)
        return;
    app::Debug_Log("Playliste Postausch");
    // The dragged entry is swapped with the row under the pointer and gezogen_ follows it, so it
    // always names the row now holding the dragged entry.
    tauschen(gezogen_, r);
    gezogen_ = r;
    setzeile(r);
}

void Tuserplayliste::tauschen(std::int64_t a, std::int64_t b) {
    // Marks the list changed even when the rows are invalid or equal and nothing is swapped.
    veraendert();
    if (a < 0 || b < 0 || a >= grid_.rowcount() || b >= grid_.rowcount() || a == b)
        return;
    for (int c = 0; c < 3; ++c) {
        std::string x = grid_.getcell(c, a);
        grid_.setcell(c, a, grid_.getcell(c, b));
        grid_.setcell(c, b, x);
    }
    // The highlight moves with its entry to the other row.
    const std::int64_t h = highlight();
    if (h == a)
        grid_.sethighlightrow(b);
    else if (h == b)
        grid_.sethighlightrow(a);
}

// --- Searching ---

void Tuserplayliste::upsuche() {
    const auto eingabe = dialogs_.input("Suche in Playliste", "Bitte Suchbegriff eingeben:", suchtext_);
    if (!eingabe)
        return;
    // Search text and titles are both compared in capitals; an empty search text matches the first
    // row searched.
    suchtext_ = media::grossbuchstaben(*eingabe);
    const std::int64_t jetzt = zeile();
    // After "no further hits" the cursor stands on row 0, and the next search looks at row 0 too.
    std::int64_t start = jetzt < 0 || (von_vorn_ && jetzt == 0) ? 0 : jetzt + 1;
    von_vorn_ = false;
    for (std::int64_t r = start; r < grid_.rowcount(); ++r) {
        if (media::grossbuchstaben(grid_.cell_view(0, r)).find(suchtext_) != std::string::npos) {
            setzeile(r);
            return;
        }
    }
    // Without a hit the cursor returns to row 0 and von_vorn_ lets the next search include that
    // row.
    setzeile(0);
    von_vorn_ = true;
    dialogs_.information(text_keine_treffer);
}

// --- Checking and repairing ---

std::optional<Pruefergebnis> Tuserplayliste::ueberpruefen(indexing::Indexbestand &bestand,
                                                          search::TIndexanpassung &anpassung,
                                                          const std::function<void()> &ergebnislisten_leeren) {
    // Loads the index when none is open; if that fails, the callback clears the result lists and
    // no check is made.
    if (!bestand.index_offen() && !bestand.index_laden(konfig_.SUCHEINALLENLISTEN)) {
        if (ergebnislisten_leeren)
            ergebnislisten_leeren();
        dialogs_.warning("Kein Index geladen!");
        return std::nullopt;
    }
    Pruefergebnis erg;
    // The broken entries by file name, so that one pass over the index finds every candidate.
    std::unordered_map<std::string, std::vector<std::int64_t>> fehlend;
    // On the empty list its blank row is not checked.
    const std::int64_t n = leer() ? 0 : grid_.rowcount();
    for (std::int64_t r = 0; r < n; ++r) {
        const std::string pfad(grid_.cell_view(2, r));
        if (pf::file_exists(pfad))
            continue;
        // Every row whose path does not exist counts as broken, but only those with a file name
        // can be repaired.
        ++erg.fehlerhaft;
        const std::string name = pf::trim_copy(pf::extract_file_name(pfad));
        if (!name.empty())
            fehlend[name].push_back(r);
    }
    std::vector<std::string> neu(static_cast<std::size_t>(n));
    db::TDbDynGrid &db = bestand.db();
    try {
        // The pass over the index is skipped when no broken row has a file name.
        for (std::int64_t i = 0; !fehlend.empty() && i < db.rowcount(); ++i) {
            // Placeholder cells are read through getcell, the others through a view.
            const std::string roh = db.cell_is_placeholder(1, i) ? db.getcell(1, i) : std::string(db.cell_view(1, i));
            const auto treffer = fehlend.find(pf::trim_copy(pf::extract_file_name(roh)));
            if (treffer == fehlend.end())
                continue;
            std::string pfad = roh, dname;
            std::int64_t rec = -1;
            db.db_getrecinf(i, dname, rec);
            // The path is adjusted to the index's drive name; when that fails the raw path is
            // used, and a candidate is taken only if it exists.
            if (!anpassung.doindexanpassung(pfad, dname))
                pfad = roh;
            if (!pf::file_exists(pfad))
                continue;
            // The last index row with the name wins.
            for (const std::int64_t r : treffer->second)
                neu[static_cast<std::size_t>(r)] = pfad;
        }
    } catch (const std::exception &e) {
        dialogs_.warning(std::string("Fehler bei Playlistenkorrektur:") + "\n\r" + e.what());
    }
    for (std::int64_t r = 0; r < n; ++r) {
        if (neu[static_cast<std::size_t>(r)].empty())
            continue;
        // Each repaired row marks the list changed and counts as corrected.
        grid_.setcell(2, r, neu[static_cast<std::size_t>(r)]);
        veraendert();
        ++erg.korrigiert;
    }
    dialogs_.information("Funktion wurde ausgeführt!\n\r" + std::to_string(erg.fehlerhaft) +
                         " fehlerhafte Dateiverweise wurden gefunden.\n\r" + std::to_string(erg.korrigiert) +
                         " davon konnten korrigiert werden.");
    // The report lists every row whose path still does not exist, its three columns tab-separated;
    // if it cannot be written the error is shown and erg.bericht is left empty.
    if (erg.fehlerhaft - erg.korrigiert > 0) {
        std::string text = "\xEF\xBB\xBF"
                           "Folgende Playlisteneinträge konnten nicht korrigiert werden:\r\n\r\n";
        for (std::int64_t r = 0; r < n; ++r) {
            if (pf::file_exists(std::string(grid_.cell_view(2, r))))
                continue;
            for (int c = 0; c < 3; ++c)
                text += pf::trim_copy(grid_.cell_view(c, r)) + "\t";
            text += "\r\n";
        }
        erg.bericht = pf::path_join(datenpfad_, "playlistreport.txt");
        std::string fehler;
        if (!pf::write_file_atomic(erg.bericht, text, &fehler)) {
            dialogs_.error(fehler);
            erg.bericht.clear();
        }
    }
    return erg;
}

// --- Copying, sizes ---

void Tuserplayliste::dateien_kopieren(const std::string &ziel, ui::StatusLog &log,
                                      const std::function<bool()> &abgebrochen, ui::EventPump &pumpe) {
    // Cancelling is checked before each row, so the rows up to then stay copied.
    const std::string ordner = pf::include_trailing_separator(ziel);
    log.clear(false);
    log.add_log("Dateien Kopieren/Verschieben");
    log.add_log(" ");
    log.add_log(" ");
    const std::int64_t n = grid_.rowcount();
    log.set_progress_max(n);
    for (std::int64_t r = 0; r < n; ++r) {
        log.set_progress(r + 1);
        if (abgebrochen && abgebrochen()) {
            log.add_log("");
            log.add_log("*** Kopiervorgang abgebrochen");
            return;
        }
        const std::string quelle(grid_.cell_view(2, r));
        // Rows with neither a path nor a title are skipped silently; a missing source file is
        // logged.
        if (!quelle.empty() || !pf::trim_copy(grid_.cell_view(0, r)).empty()) {
            if (!pf::file_exists(quelle)) {
                log.add_log("Datei existiert nicht:" + quelle);
            } else {
                // The target is the source's file name in the target folder, so two sources with
                // the same name write the same target.
                const std::string zieldatei = ordner + std::string(pf::extract_file_name(quelle));
                // A file is never copied onto itself (that would empty it); the copy replaces an older target only
                // once it is complete.
                std::string fehler;
                const bool ok = !dieselbe_datei(quelle, zieldatei) && pf::copy_file_atomic(quelle, zieldatei, &fehler);
                log.add_log(ok ? quelle : mit_wert("Fehler beim Kopieren: %s", quelle));
            }
        }
        // Events are processed after each row so the progress display and the cancel check stay
        // live.
        pumpe.process_events();
    }
    log.add_log("");
    log.add_log("*** Kopiervorgang beendet");
}

std::vector<std::string> Tuserplayliste::vorhandene_dateien() const {
    std::vector<std::string> v;
    for (std::int64_t r = 0; r < grid_.rowcount(); ++r) {
        const std::string pfad(grid_.cell_view(2, r));
        // Blank paths and files that do not exist are left out.
        if (!pf::trim_copy(pfad).empty() && pf::file_exists(pfad))
            v.push_back(pfad);
    }
    return v;
}

std::int64_t Tuserplayliste::groesse_mb() const {
    std::int64_t summe = 0;
    for (std::int64_t r = 0; r < grid_.rowcount(); ++r) {
        const std::int64_t g = app::dateigroesse(std::string(grid_.cell_view(2, r)));
        // Sizes of 0 or below are not added, so missing files do not lower the sum.
        if (g > 0)
            summe += g;
    }
    // The sum is rounded to whole MiB: 1,600,000 bytes (about 1.53 MiB) gives 2.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(summe) / 1024.0 / 1024.0));
}

std::pair<int, int> Tuserplayliste::spaltenbreiten(int breite, int spaltenposition) {
    // The first width is the total minus the splitter position but never below 50: width 400 at
    // position 100 gives {300, 100}, at position 380 it gives {50, 350}.
    if (breite - 50 < spaltenposition)
        return {50, breite - 50};
    return {breite - spaltenposition, spaltenposition};
}

} // namespace kk::playlists
