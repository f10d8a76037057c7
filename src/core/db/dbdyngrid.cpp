/*
 * Keeps a table of cell texts that mirrors one or more record files and passes every change on to
 * them. db_init and db_init_geruest fill the table and set mode 1; db_addrow, db_updaterow,
 * db_delrow and setcell change rows under fcs_Base_ and write each changed row with
 * dbf_fileupdate. The view attached by setdrawgrid hears about shape changes and repaints under
 * fcs_Graphic_. Cells that are not in memory hold the placeholder reference and are reread from
 * the file on demand. db_done closes the files and returns the table to an empty mode-0 grid with
 * its column count kept.
 */
#include "db/dbdyngrid.h"

#include <cstdio>

#include "db/compare.h"
#include "db/dbdyngrid_import.h"
#include "db/dbformat.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::db {

TDbDynGrid::TDbDynGrid(std::string setdebugname, ui::Dialogs &dialogs)
    : TDbDynGridFileHandler(setdebugname, dialogs), fcs_Graphic_("TDbDynGrid " + setdebugname + " cs_Graphic") {
    // Memory mode 5 is also what db_init falls back to for any mode other than 0 or 9.
    fdbmemorymode_ = 5;
    fdbmode_ = 0;
    dbclear();
}

TDbDynGrid::~TDbDynGrid() {
    // The view pointer is cleared first, so the clearing inside db_done sends no notes to a view
    // that may already be gone; exceptions are swallowed because a destructor must not throw.
    try {
        fdrawgrid_ = nullptr;
        db_done();
    } catch (...) {
    }
}

// Every byte below 9 and ESC become a space, while tab, LF and CR stay; the byte length never
// changes, so "a\x01b" becomes "a b".
std::string TDbDynGrid::sanitise(std::string_view text) {
    std::string out(text);
    for (char &ch : out)
        if (static_cast<unsigned char>(ch) < 9 || ch == '\x1b')
            ch = ' ';
    return out;
}

void TDbDynGrid::mode_message(const std::string &prefix) {
    dialogs_.warning(prefix + "Nicht möglich in Modus " + std::to_string(fdbmode_));
}

// Shape changes go through these two overrides so that the attached view learns the new size right
// away.
void TDbDynGrid::setcolcount_i(std::int64_t n) {
    TDbDynGridBase::setcolcount_i(n);
    size_view();
}

void TDbDynGrid::setrowcount_i(std::int64_t n) {
    TDbDynGridBase::setrowcount_i(n);
    size_view();
}

// A note is sent only when the shape differs from the last one sent, and none is sent while a load
// sets suppress_shape_notes_; setting view_rows_ and view_cols_ to -1 forces the next call to
// send.
void TDbDynGrid::size_view() {
    if (!fdrawgrid_ || suppress_shape_notes_)
        return;
    CsGuard g(fcs_Graphic_);
    if (view_rows_ != rowcount() || view_cols_ != colcount()) {
        view_rows_ = rowcount();
        view_cols_ = colcount();
        fdrawgrid_->row_count_changed(view_rows_, view_cols_);
    }
}

void TDbDynGrid::repaint_row(std::int64_t r) {
    if (!fdrawgrid_ || !fdrawgrid_autorepaint_)
        return;
    CsGuard g(fcs_Graphic_);
    // A negative row asks for all rows to be repainted.
    if (r < 0)
        fdrawgrid_->rows_changed(0, rowcount() - 1);
    else
        fdrawgrid_->rows_changed(r, r);
}

void TDbDynGrid::setdrawgrid(GridObserver *view) {
    {
        CsGuard g(fcs_Graphic_);
        // The remembered shape is reset together with the pointer, so the first size_view for the
        // new view always reports the size.
        fdrawgrid_ = view;
        view_rows_ = view_cols_ = -1;
    }
    // The guarded block ends before size_view, which takes fcs_Graphic_ itself.
    if (view) {
        view->reset();
        size_view();
    }
}

void TDbDynGrid::setdebuglog(bool wert, PcbEventOnLog OnLog) {
    fcs_Base_.setDoLog(wert);
    fcs_Base_.setOnLog(std::move(OnLog));
}

// After dbclear the old column count is set again, with one empty row when there are columns, so
// the grid looks like an empty string grid; the view is reset and told the new shape.
void TDbDynGrid::dbclearlikestringgrid() {
    const std::int64_t cc = colcount();
    dbclear();
    CsGuard g(fcs_Base_);
    setcolcount_i(cc);
    if (cc > 0)
        setrowcount_i(1);
    if (fdrawgrid_) {
        fdrawgrid_->reset();
        view_rows_ = view_cols_ = -1;
        size_view();
    }
}

bool TDbDynGrid::db_createfile(const std::string &datei, std::int64_t cc, const Rindexeinstellungen &indexeinst,
                               const std::string &ctype, const std::vector<std::string> &cparameter) {
    CsGuard g(fcs_Base_);
    // The parameters are passed on in a different order than this method takes them.
    return dbf_createfile(datei, indexeinst, cparameter, ctype, cc);
}

bool TDbDynGrid::db_done() {
    // The grid no longer counts as built from a skeleton, so zellen_uebernehmen refuses it
    // afterwards.
    aus_geruest_ = false;
    dbclearlikestringgrid();
    CsGuard g(fcs_Base_);
    dbf_closeallfiles();
    fdbmode_ = 0;
    return true;
}

bool TDbDynGrid::db_flush() {
    CsGuard g(fcs_Base_);
    return dbf_flush();
}

// Leaves a grid of one column and one row with every file closed, and returns the trimmed folder
// with a trailing separator.
std::string TDbDynGrid::neu_beginnen(const std::string &dpfad) {
    db_done();
    {
        CsGuard g(fcs_Base_);
        setcolcount_i(1);
    }
    dbclearlikestringgrid();
    return platform::include_trailing_separator(platform::trim(dpfad));
}

bool TDbDynGrid::db_init(const std::string &dpfad, const Rdnamen &dnamen, int memorymode) {
    // An empty folder or an empty list of names loads nothing and keeps the current state.
    if (dpfad.empty() || dnamen.empty())
        return false;
    const std::string folder = neu_beginnen(dpfad);
    if (!platform::folder_exists(folder)) {
        dialogs_.warning("Pfad " + folder + " existiert nicht!");
        return false;
    }
    // Only 0 and 9 are taken as given; any other memory mode becomes 5.
    fdbmemorymode_ = (memorymode == 0 || memorymode == 9) ? memorymode : 5;
    fdbpfad_ = folder;
    fdbnamen_.clear();
    for (const auto &n : dnamen)
        fdbnamen_.push_back({platform::ascii_lower(n), 0});
    fdbmode_ = 1;
    schreibfehler_.clear();
    nicht_geladen_.clear();
    fdbfileupdateaktiv_ = true;
    fdbfileupdateonsetcell_ = false;
    bool ok = true;
    // Files load in list order, and the first failure ends the loop: its name goes to
    // nicht_geladen_, files loaded before it stay loaded, and the mode stays 1.
    for (std::size_t i = 0; i < fdbnamen_.size(); ++i) {
        const std::string &name = fdbnamen_[i].dbname;
        const std::string path = path_of_name(name);
        bool convert = false;
        if (!TDBdyngridimport::checkheaderrevision(path, convert, dialogs_)) {
            dialogs_.warning("db_init() Init Fehler (checkheaderrevision): \r" + name + "!");
            nicht_geladen_ = name;
            ok = false;
            break;
        }
        if (convert) {
            dialogs_.information("\"" + name +
                                 ".db\"\n\rEs muss eine Datenkonvertierung durchgeführt werden. Dieser "
                                 "Vorgang passiert voll automatisch, benötigt aber einige Zeit!\n\r\n\rNach Abschluss "
                                 "der Konvertierung können Sie wie gewohnt weiter arbeiten.");
            // The importer object is made and dropped at once; only its construction is used here.
            TDBdyngridimport importer(path, dialogs_);
        }
        try {
            CsGuard g(fcs_Base_);
            // Shape notes are off while the file loads, and they are switched on again on both the
            // normal path and the throwing path, so one failed file cannot silence the view.
            suppress_shape_notes_ = true;
            bool loaded = false;
            try {
                loaded = dbf_addloadfile(i);
            } catch (...) {
                suppress_shape_notes_ = false;
                throw;
            }
            suppress_shape_notes_ = false;
            if (!loaded)
                throw DbError("Init Fehler (laden): " + name + "!");
        } catch (const std::exception &e) {
            dialogs_.warning(std::string("db_init() Exception: ") + e.what());
            nicht_geladen_ = name;
            ok = false;
            break;
        } catch (...) {
            dialogs_.warning("db_init() Exception: Sie haben mehrere Dateien mit unterschiedlichem CC geladen, laden "
                             "Sie die Datein einzeln!");
            nicht_geladen_ = name;
            ok = false;
            break;
        }
    }
    if (fdrawgrid_) {
        fdrawgrid_->reset();
        size_view();
    }
    // The change count at load time; zellen_uebernehmen compares it to tell whether anything
    // changed since.
    ladestand_ = change_total();
    return ok;
}

// Builds the grid of a single file from a skeleton that `pruefen` supplies: its rows, free slots
// and record count come from there, and only the header is read from the file. No cell text is
// loaded, and memory mode is 0.
bool TDbDynGrid::db_init_geruest(const std::string &dpfad, const std::string &dname,
                                 const std::function<const Geruest *(const std::string &path)> &pruefen) {
    const std::string name = platform::trim_copy(dname);
    if (dpfad.empty() || name.empty())
        return false;
    const std::string folder = neu_beginnen(dpfad);
    if (!platform::folder_exists(folder))
        return false;
    fdbmemorymode_ = 0;
    fdbpfad_ = folder;
    fdbnamen_.assign(1, {platform::ascii_lower(name), 0});
    schreibfehler_.clear();
    nicht_geladen_.clear();
    ladehashes_.clear();
    bool ok = false;
    {
        CsGuard g(fcs_Base_);
        const std::string path = path_of_name(fdbnamen_[0].dbname);
        dbdatei *file = nullptr;
        bool readonly = false;
        const Geruest *ge = nullptr;
        // One byte more than a header is read; the text is cut to the bytes actually read (empty
        // when the read fails) and then before the first stx, and the min keeps the full length
        // when no stx is found.
        std::string kopf(dbformat::header_size + 1, '\0');
        if (platform::file_exists(path) && dbf_getopenfile(path, file, readonly) && (ge = pruefen(path)) &&
            !ge->zeilen.empty()) {
            const long long n = file->f.read_at(0, kopf.data(), kopf.size());
            kopf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            kopf.resize(std::min(kopf.size(), kopf.find(dbformat::stx)));
            try {
                const dbformat::Header header = dbformat::parse_header(kopf);
                suppress_shape_notes_ = true;
                setcolcount_i(header.cc);
                Fdbindexeinstellungen_.assign(header.settings.size(), false);
                Fdbcontenttype_ = header.content_type;
                Fdbcontentparameter_ = header.parameters;
                // The step is raised by the number of skeleton rows plus the header's dc.
                raise_step(static_cast<std::int64_t>(ge->zeilen.size()) + header.dc);
                geruest_setzen(ge->zeilen);
                for (const FreeSlot &f : ge->frei)
                    add_free_slot(f.file, f.offset, f.length);
                fdbnamen_[0].maxrec = ge->maxrec;
                suppress_shape_notes_ = false;
                ok = true;
            } catch (const std::exception &) {
                // A header that does not parse leaves ok false, and the grid is then emptied by
                // db_done.
                suppress_shape_notes_ = false;
            }
            // The read-only warning appears only when the load succeeded and lesemodus_melden_ is
            // set.
            if (ok && readonly && lesemodus_melden_)
                dialogs_.warning(
                    "Achtung: ein anderer Prozess blockiert den Schreibzugriff auf " + path +
                    "! Die Datei wurde im Lesemodus geöffnet (Rückschreiben von Daten ist nicht möglich)!");
        }
    }
    if (!ok) {
        db_done();
        return false;
    }
    // The mode and the write flags are set only after a successful build, so a failed build leaves
    // mode 0.
    fdbmode_ = 1;
    fdbfileupdateaktiv_ = true;
    fdbfileupdateonsetcell_ = false;
    aus_geruest_ = true;
    if (fdrawgrid_) {
        fdrawgrid_->reset();
        size_view();
    }
    ladestand_ = change_total();
    return true;
}

// Takes the loaded cells of `voll` into this skeleton-built grid. It does so only while this grid
// has no change since its load, `voll` holds exactly one file whose load hash equals `inhalt`,
// both grids have the same shape, and every row's state, record, offset, length, flag and file
// match.
bool TDbDynGrid::zellen_uebernehmen(TDbDynGrid &voll, const Inhaltshash &inhalt) {
    if (!aus_geruest_ || change_total() != ladestand_ || voll.file_count() != 1 || !voll.ladehash(0) ||
        !(*voll.ladehash(0) == inhalt) || voll.rowcount() != rowcount() || voll.colcount() != colcount())
        return false;
    for (std::int64_t r = 0; r < rowcount(); ++r) {
        const RowInfo &a = rowinfo(r), &b = voll.rowinfo(r);
        if (a.state != b.state || a.rec != b.rec || a.offset != b.offset || a.length != b.length || a.flag != b.flag ||
            a.file != b.file)
            return false;
    }
    // Both base guards are held, this grid's first, so that no reader of either grid sees the
    // storage half exchanged.
    CsGuard g(fcs_Base_);
    CsGuard gv(voll.fcs_Base_);
    // The same texts as before, only now in memory: no change stamp moves, so what was made from them stays.
    std::swap(fdaten_, voll.fdaten_);
    // The arenas are swapped along with the columns because the references in fdaten_ point into
    // voll's arena.
    arena_.swap(voll.arena_);
    std::swap(fdbrowsinf_, voll.fdbrowsinf_);
    std::swap(physical_rows_, voll.physical_rows_);
    std::swap(fmrc_, voll.fmrc_);
    std::swap(fdatamemblockcurrent_, voll.fdatamemblockcurrent_);
    Fdbindexeinstellungen_ = voll.Fdbindexeinstellungen_;
    fdbmemorymode_ = voll.fdbmemorymode_;
    ladehashes_ = voll.ladehashes_;
    // The grid now counts as fully loaded; a second call returns false because aus_geruest_ is
    // cleared.
    aus_geruest_ = false;
    ladestand_ = change_total();
    return true;
}

bool TDbDynGrid::db_initexport(const std::string &dpfad, const Rdnamen &dnamen, TExportEvent dsCallback) {
    // The export callback is set only for the duration of the load, which always runs in memory
    // mode 0, and it is cleared whether or not the load succeeds.
    FdbExortEvent_ = std::move(dsCallback);
    const bool ok = db_init(dpfad, dnamen, 0);
    FdbExortEvent_ = nullptr;
    return ok;
}

// Each value is sanitised before it is stored; the first exception stops the loop, so the cells
// before it keep their new text and the rest keep the old one.
bool TDbDynGrid::store_values(std::int64_t r, const dbrowdata &values, const std::string &prefix) {
    try {
        for (std::size_t c = 0; c < values.size(); ++c)
            store_cell(static_cast<std::int64_t>(c), r, sanitise(values[c]));
    } catch (const std::exception &e) {
        dialogs_.warning(prefix + "Exception: " + e.what());
        return false;
    }
    return true;
}

std::int64_t TDbDynGrid::db_addrow(const dbrowdata &newdata) {
    const std::string prefix = "TDbDynGrid: addrow: ";
    if (fdbmode_ == 0) {
        mode_message(prefix);
        return -1;
    }
    if (static_cast<std::int64_t>(newdata.size()) != colcount()) {
        dialogs_.warning(prefix + "Übergebene Spaltenanzahl stimmt nicht!");
        return -1;
    }
    std::int64_t r = -1;
    bool ok = false;
    {
        CsGuard g(fcs_Base_);
        // An empty last row is reused; otherwise the row count grows by one and the new last row
        // is taken. For example, with ferc_ 3 and row 2 empty, r is 2.
        if (ferc_ > 0 && fdbrowsinf_[static_cast<std::size_t>(ferc_ - 1)].empty()) {
            r = ferc_ - 1;
        } else {
            setrowcount_i(ferc_ + 1);
            r = ferc_ - 1;
        }
        // State 'C' with every position -1 marks a record that is not yet in any file, and
        // db_checkrow treats such a row as absent.
        fdbrowsinf_[static_cast<std::size_t>(r)] = RowInfo::make('C', -1, -1, -1, -1);
        // File updates are off while the cells are stored, so the row is written once by the
        // dbf_fileupdate call below and not once per cell.
        fdbfileupdateaktiv_ = false;
        store_values(r, newdata, prefix);
        fdbfileupdateaktiv_ = true;
        ok = dbf_fileupdate(r);
    }
    // The row number is returned even when the write failed; the failure is shown only when
    // schreibfehler_melden allows it.
    if (!ok && schreibfehler_melden())
        dialogs_.warning(prefix + "row (" + std::to_string(r) + ") Fehler beim Updaten der Datei!" + quelle());
    repaint_row(r);
    return r;
}

bool TDbDynGrid::db_checkrow(std::int64_t r) {
    if (fdbmode_ == 0 || r < 0 || r >= rowcount())
        return false;
    const RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    if (ri.empty())
        return false;
    // A row counts as present only in a mode other than 0, inside the row range, with row info
    // set, and not in state 'C'.
    return ri.state != 'C';
}

bool TDbDynGrid::db_updaterow(std::int64_t r, const dbrowdata &updateddata) {
    const std::string prefix = "TDbDynGrid: updaterow: ";
    if (fdbmode_ == 0) {
        mode_message(prefix);
        return false;
    }
    if (!db_checkrow(r)) {
        dialogs_.warning(prefix + "Zeile wurde gelöscht");
        return false;
    }
    if (static_cast<std::int64_t>(updateddata.size()) != colcount()) {
        dialogs_.warning(prefix + "Übergebene Spaltenanzahl stimmt nicht!");
        return false;
    }
    bool ok = false;
    {
        CsGuard g(fcs_Base_);
        RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
        if (ri.empty())
            throw DbError(prefix + "row (" + std::to_string(r) + ") interne dbrowsinf ungültig!" + quelle());
        // A row still in state 'C' keeps that state, so the write treats it as new; any other row
        // is marked 'U'.
        if (ri.state != 'C')
            ri.state = 'U';
        fdbfileupdateaktiv_ = false;
        store_values(r, updateddata, prefix);
        fdbfileupdateaktiv_ = true;
        ok = dbf_fileupdate(r);
    }
    if (!ok && schreibfehler_melden())
        dialogs_.warning(prefix + "row (" + std::to_string(r) + ") Fehler beim Updaten der Datei!" + quelle());
    repaint_row(r);
    // The result is true once the cells are stored; a failed file write is only reported.
    return true;
}

bool TDbDynGrid::db_delrow(std::int64_t r) {
    if (fdbmode_ == 0) {
        mode_message("TDbDynGrid: deleterow: ");
        return false;
    }
    if (!db_checkrow(r)) {
        dialogs_.warning("TDbDynGrid: deleterow: Zeile wurde gelöscht");
        return false;
    }
    {
        CsGuard g(fcs_Base_);
        const std::string row = "TDbDynGrid: delrow: row (" + std::to_string(r) + ") ";
        RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
        if (ri.empty())
            throw DbError(row + "interne dbrowsinf ungültig!" + quelle());
        if (ri.state == 'C')
            throw DbError(row + "interne dbrowsinf nicht setzbar! (ist dbcreate)" + quelle());
        const char before = ri.state;
        // The state is set to 'D' before the write, because dbf_fileupdate reads it to know what
        // to do with the record.
        ri.state = 'D';
        if (!dbf_fileupdate(r)) {
            // The record is still in the file: the row stays as it was.
            if (fdbrowsinf_[static_cast<std::size_t>(r)].state == 'D')
                fdbrowsinf_[static_cast<std::size_t>(r)].state = before;
            throw DbError(row + "Fehler beim Updaten der Datei!" + quelle());
        }
        // The cells are emptied only after the file write succeeded, and with updates off, so the
        // row is not written a second time.
        fdbfileupdateaktiv_ = false;
        for (std::int64_t c = 0; c < colcount(); ++c)
            set_cell_ref(c, r, CellArena::empty_ref);
        fdbfileupdateaktiv_ = true;
    }
    repaint_row(r);
    return true;
}

bool TDbDynGrid::db_getrow(std::int64_t r, dbrowdata &dbdata) {
    if (!db_checkrow(r)) {
        dialogs_.warning("TDbDynGrid: getrow: Zeile wurde gelöscht");
        return false;
    }
    const std::int64_t cc = colcount();
    dbdata.assign(static_cast<std::size_t>(cc), std::string());
    bool placeholder = false;
    for (std::int64_t c = 0; c < cc; ++c) {
        const std::uint64_t ref = cell_ref(c, r);
        if (CellArena::is_placeholder(ref)) {
            placeholder = true;
            dbdata[static_cast<std::size_t>(c)] = std::string(1, cell_placeholder);
        } else {
            dbdata[static_cast<std::size_t>(c)] = std::string(arena_.view(ref));
        }
    }
    // When any cell is not in memory, the whole row is reread from the file; if that fails, the
    // unloaded cells keep the placeholder character and the result is still true.
    if (placeholder) {
        CsGuard g(fcs_Base_);
        dbrowdata fromfile;
        if (dbfgetrowfromfile(r, fromfile))
            dbdata = std::move(fromfile);
        else
            dialogs_.warning("TDbDynGrid: db_getrow: Nachladen aus Datei nicht möglich!" + quelle());
    }
    return true;
}

bool TDbDynGrid::db_getrecinf(std::int64_t r, std::string &dname, std::int64_t &rec) {
    rec = -1;
    if (fdbmode_ == 0) {
        mode_message("TDbDynGrid: getrecinf: ");
        return false;
    }
    if (r < 0 || r >= rowcount())
        return false;
    const RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    // The file name is given even when the row has no record number and the result is false.
    dname = ri.empty() ? std::string() : file_name_of(ri.file);
    if (ri.empty() || ri.rec < 0)
        return false;
    rec = ri.rec;
    return true;
}

std::string TDbDynGrid::db_getdbfilesinf() {
    CsGuard g(fcs_Base_);
    return dbf_filesinf();
}

std::string TDbDynGrid::getcell(std::int64_t c, std::int64_t r) {
    if (c < 0 || c >= colcount()) {
        dialogs_.warning("TDbDynGrid: getcell: col (" + std::to_string(c) + ")  Außerhalb Bereich" + quelle());
        return {};
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning("TDbDynGrid: getcell: row (" + std::to_string(r) + ")  Außerhalb Bereich" + quelle());
        return {};
    }
    const std::uint64_t ref = cell_ref(c, r);
    if (!CellArena::is_placeholder(ref))
        return std::string(arena_.view(ref));
    dbrowdata row;
    db_getrow(r, row);
    // A cell that still holds the placeholder character after db_getrow could not be reread, and
    // an empty text is returned.
    if (static_cast<std::size_t>(c) < row.size() &&
        row[static_cast<std::size_t>(c)] != std::string(1, cell_placeholder))
        return row[static_cast<std::size_t>(c)];
    dialogs_.warning("TDbDynGrid: getcell: Nachladen aus Datei nicht möglich!" + quelle());
    return {};
}

// No guard is taken; a placeholder cell and an out-of-range position both give an empty view.
std::string_view TDbDynGrid::cell_view(std::int64_t c, std::int64_t r) const {
    if (c < 0 || c >= colcount() || r < 0 || r >= rowcount())
        return {};
    return arena_.view(cell_ref(c, r));
}

bool TDbDynGrid::cell_is_placeholder(std::int64_t c, std::int64_t r) const {
    if (c < 0 || c >= colcount() || r < 0 || r >= rowcount())
        return false;
    return CellArena::is_placeholder(cell_ref(c, r));
}

void TDbDynGrid::setcell(std::int64_t c, std::int64_t r, const std::string &strdaten) {
    if (c < 0 || c >= colcount()) {
        dialogs_.warning("TDbDynGrid: setcell: col (" + std::to_string(c) + ")  Außerhalb Bereich" + quelle());
        return;
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning("TDbDynGrid: setcell: row (" + std::to_string(r) + ")  Außerhalb Bereich" + quelle());
        return;
    }
    {
        CsGuard g(fcs_Base_);
        store_cell(c, r, sanitise(strdaten));
        if (fdbfileupdateonsetcell_ && fdbmode_ == 1 && fdbfileupdateaktiv_) {
            if (!db_checkrow(r)) {
                dialogs_.warning("TDbDynGrid: updaterowonsetcell: Zeile wurde gelöscht");
            } else {
                RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
                if (ri.empty())
                    throw DbError("TdynGrid: setcell: row (" + std::to_string(r) + ") interne dbrowsinf ungültig!");
                if (ri.state != 'C')
                    ri.state = 'U';
                if (!dbf_fileupdate(r))
                    throw DbError("TdynGrid: setcell: row (" + std::to_string(r) + ") Fehler beim Updaten der Datei!" +
                                  quelle());
            }
        }
    }
    repaint_row(r);
}

std::int64_t TDbDynGrid::indexof(std::string_view ssearchkey, std::int64_t col, std::int64_t optrowoffset) const {
    const std::int64_t rows = rowcount();
    if (rows == 0 || col < 0 || col >= colcount())
        return -1;
    const auto &column = fdaten_[static_cast<std::size_t>(col)];
    // A negative offset starts at row 0. The comparison is byte for byte, and cells not in memory
    // never match.
    for (std::int64_t r = std::max<std::int64_t>(0, optrowoffset); r < rows; ++r) {
        const std::uint64_t ref = column.get(static_cast<std::size_t>(r));
        if (!CellArena::is_placeholder(ref) && arena_.view(ref) == ssearchkey)
            return r;
    }
    return -1;
}

std::int64_t TDbDynGrid::indexofCIS(std::string_view ssearchkey, std::int64_t col, std::int64_t optrowoffset) const {
    const std::int64_t rows = rowcount();
    if (rows == 0 || col < 0 || col >= colcount())
        return -1;
    // The key is lowered once before the loop. Lowering keeps the byte length, so the size test is
    // safe and skips most rows before they are lowered.
    const std::string key = lower_for_compare(ssearchkey);
    const auto &column = fdaten_[static_cast<std::size_t>(col)];
    for (std::int64_t r = std::max<std::int64_t>(0, optrowoffset); r < rows; ++r) {
        const std::uint64_t ref = column.get(static_cast<std::size_t>(r));
        if (CellArena::is_placeholder(ref))
            continue;
        const std::string_view v = arena_.view(ref);
        if (v.size() == key.size() && lower_for_compare(v) == key)
            return r;
    }
    return -1;
}

std::string TDbDynGrid::paint_text(std::int64_t c, std::int64_t r) const {
    if (c < 0 || c >= colcount() || r < 0 || r >= rowcount())
        return {};
    const RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    // Rows that are absent or still in state 'C', and any row in mode 0, show a marker instead of
    // their text.
    if (fdbmode_ == 0 || ri.empty() || ri.state == 'C')
        return "<Feld gelöscht>";
    const std::uint64_t ref = cell_ref(c, r);
    if (CellArena::is_placeholder(ref))
        return "<Feld nicht geladen>";
    std::string out;
    for (char ch : arena_.view(ref)) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '\t')
            out += "<TAB>";
        else if (ch == '\n')
            out += "<LF>";
        else if (ch == '\r')
            out += "<CR>";
        else if (b < 32) {
            // Any other control byte is shown in hex: byte 7 becomes "<07h>", six bytes with the
            // terminator, which fits the eight-byte buffer.
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02Xh>", b);
            out += buf;
        } else
            out += ch;
    }
    return out;
}

} // namespace kk::db
