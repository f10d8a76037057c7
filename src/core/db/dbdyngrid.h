// The database engine: a table of UTF-8 text cells backed by database files of revision C, loaded at once and
// kept up to date row by row. Classes: TDbDynGridBase (counters, arrays, base lock) -> TDbDynGridFileHandler
// (files and their byte layout, see db/dbformat.h) -> TDbDynGrid (the public operations).
//
// Writes are ordered so that a killed process never leaves a row that reads back garbled: a record is always
// written while its head still says "deleted" and is switched live by a final one-byte write of its delete flag;
// an update writes the new record before it marks the old one deleted (a crash in between leaves two live records
// with one number, of which the next load keeps one and deletes the other). A change a user makes is flushed to
// disk (fdatasync) before it reports success; in the batched policy (index builds) the files are flushed at least
// once a second and by db_flush.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/cell_arena.h"
#include "db/errors.h"
#include "db/ext_critical_section.h"
#include "db/grid_observer.h"
#include "db/subfields.h"
#include "platform/files.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::db {

using dbrowdata = std::vector<std::string>;
using Rdnamen = std::vector<std::string>;
using Rindexeinstellungen = std::vector<bool>;
// File index, record count announced by the file's header, the record's values, records read so far.
using TExportEvent = std::function<void(std::int64_t, std::int64_t, const dbrowdata &, std::int64_t)>;

struct dbnamenrecord {
    std::string dbname;
    std::int64_t maxrec = 0;
};

inline constexpr char cell_placeholder = '\x1b';
inline constexpr std::size_t max_record_bytes = 102400;
inline constexpr std::size_t max_columns = 60;

// The row info of a row, kept as a record (24 bytes); rowinfo_text() gives its text form (six TAB-ended
// subfields). -1 stands for "x".
struct RowInfo {
    std::int64_t rec = -1;    // record number
    std::int64_t offset = -1; // slot offset
    std::int32_t length = -1; // slot length (a slot the engine uses holds at most one record)
    std::int16_t file = -1;   // index into the loaded names
    char state = 0;           // 0: empty (the record was deleted), 'N', 'C', 'U', 'D'
    char flag = '0';          // delete flag as stored
    bool empty() const { return state == 0; }
    static RowInfo make(char state, std::int64_t file, std::int64_t rec, std::int64_t offset, std::int64_t length) {
        RowInfo ri;
        ri.state = state;
        ri.file = static_cast<std::int16_t>(file);
        ri.rec = rec;
        ri.offset = offset;
        ri.length = static_cast<std::int32_t>(length > INT32_MAX ? INT32_MAX : length);
        return ri;
    }
};
static_assert(sizeof(RowInfo) == 24);

// A reusable slot of a deleted record.
struct FreeSlot {
    std::int32_t file = -1; // -1: consumed
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// Fault point for tests: called before every write of n bytes at offset to a database file (also the header of a
// new file, written to its temporary name); a result other than 0 makes that write fail with that errno value
// before anything is written. Never set by the program.
using WriteFault = std::function<int(const std::string &path, std::uint64_t offset, std::size_t n)>;
void set_write_fault_for_tests(WriteFault fault);

enum class SyncPolicy {
    EachChange, // every row write is flushed to disk before the operation returns
    Batched,    // flushed at least once a second and by db_flush (index builds)
};

class TDbDynGridBase {
public:
    TDbDynGridBase(std::string debugname, ui::Dialogs &dialogs);
    virtual ~TDbDynGridBase();
    TDbDynGridBase(const TDbDynGridBase &) = delete;
    TDbDynGridBase &operator=(const TDbDynGridBase &) = delete;

    std::int64_t intenalmrc() const { return fmrc_; }
    std::int64_t colcount() const { return static_cast<std::int64_t>(fdaten_.size()); }
    std::int64_t rowcount() const { return fdaten_.empty() ? 0 : ferc_; }
    std::int64_t growth_step() const { return fdatamemblockcurrent_; }
    int memorymode() const { return fdbmemorymode_; }
    const std::string &debugname() const { return fdebugname_; }
    TExtCriticalSection &cs_base() { return fcs_Base_; }

    // The row info of row r as text: state, name, number, flag, offset, length, each followed by TAB.
    std::string rowinfo_text(std::int64_t r) const;
    const RowInfo &rowinfo(std::int64_t r) const { return fdbrowsinf_[static_cast<std::size_t>(r)]; }
    // The free-slot list as texts (consumed entries empty), up to the last used entry.
    std::vector<std::string> freeslot_texts() const;
    // A number that grows with every change of a cell of column c and of the table's shape (rows, columns, a
    // clear or a load): while it stays the same, the column holds the same texts. For caches built from cells.
    std::uint64_t change_stamp(std::int64_t c) const {
        const std::size_t i = c < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(c), max_columns);
        return shape_changes_.load(std::memory_order_acquire) + column_changes_[i].load(std::memory_order_acquire);
    }
    // Grows with every change of any cell or of the table's shape.
    std::uint64_t change_total() const {
        std::uint64_t n = shape_changes_.load(std::memory_order_acquire);
        for (const auto &c : column_changes_)
            n += c.load(std::memory_order_acquire);
        return n;
    }
    // The free-slot list as the engine keeps it (entries up to the last used one).
    std::span<const FreeSlot> free_slots() const {
        return {fdbrowsinfdeleted_.data(), static_cast<std::size_t>(fdbrowsinfdeletedrowindex_ + 1)};
    }
    // The highest record number seen in file `file` (the next record gets a higher one).
    std::int64_t maxrec(std::size_t file) const { return file < fdbnamen_.size() ? fdbnamen_[file].maxrec : 0; }
    std::size_t file_count() const { return fdbnamen_.size(); }

    static constexpr const char *source_path = "_ShareIntern\\units\\db\\dbdyngridbase_unit";

protected:
    virtual void setcolcount_i(std::int64_t n);
    virtual void setrowcount_i(std::int64_t n);
    void dbclear();
    void raise_step(std::int64_t n);
    // Makes the table `zeilen.size()` rows of cells not in memory, with these row infos (no memory is taken for
    // the cells until one of them is set).
    void geruest_setzen(std::span<const RowInfo> zeilen);
    void assert_base(const char *what, const char *source) const;
    std::string quelle() const;
    std::string file_name_of(std::int32_t file) const;

    std::uint64_t cell_ref(std::int64_t c, std::int64_t r) const {
        return fdaten_[static_cast<std::size_t>(c)].get(static_cast<std::size_t>(r));
    }
    void store_cell(std::int64_t c, std::int64_t r, std::string_view text);
    void set_cell_ref(std::int64_t c, std::int64_t r, std::uint64_t ref);
    bool row_has_placeholder(std::int64_t r) const;
    // Counted by the single writer (under the base lock), read by any thread.
    void note_shape_change() {
        shape_changes_.store(shape_changes_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    std::int64_t fmrc_ = 0;
    std::int64_t physical_rows_ = 0; // rows the arrays hold
    std::int64_t ferc_ = 0;
    TExtCriticalSection fcs_Base_;
    std::string fdbpfad_;
    std::vector<dbnamenrecord> fdbnamen_;
    int fdbmemorymode_ = 5;
    std::int64_t fdbmode_ = 0;
    std::int64_t fdatamemblockcurrent_ = 10000;
    std::vector<CellColumn> fdaten_;
    CellArena arena_;
    std::vector<RowInfo> fdbrowsinf_;
    std::vector<FreeSlot> fdbrowsinfdeleted_;
    std::int64_t fdbrowsinfdeletedrowindex_ = -1;
    std::int64_t first_free_candidate_ = 0; // entries before it are all consumed
    std::string fdebugname_;
    ui::Dialogs &dialogs_;

private:
    std::atomic<std::uint64_t> shape_changes_{0};
    std::array<std::atomic<std::uint64_t>, max_columns + 1> column_changes_{}; // the last one for columns beyond
};

class TDbDynGridFileHandler : public TDbDynGridBase {
public:
    using TDbDynGridBase::TDbDynGridBase;
    ~TDbDynGridFileHandler() override;

    static std::string getdbfileext() { return ".db"; }
    static char getsubtrenner() { return subfield_separator; }
    virtual std::string getsubfield(std::string_view field, long long subindex) const = 0;
    virtual bool setsubfield(std::string &field, long long subindex, std::string_view wert) const = 0;

    const std::string &ContentType() const { return Fdbcontenttype_; }
    const std::vector<std::string> &ContentParameter() const { return Fdbcontentparameter_; }
    const Rindexeinstellungen &indexeinstellungen() const { return Fdbindexeinstellungen_; }

    void set_sync_policy(SyncPolicy p);
    SyncPolicy sync_policy() const { return sync_policy_; }
    // Test aid for the crash harness: writes records head first in pieces and deletes before it inserts, without
    // flushing, so that a killed process can leave garbled or lost rows. Never used by the program.
    void set_unsafe_writes_for_tests(bool on) { unsafe_writes_ = on; }

    // The first write to a file that failed since the last db_init (file and cause), empty when none did. A row
    // operation still reports its row as changed in memory; a caller that must know that the file holds it asks
    // here.
    const std::string &schreibfehler() const { return schreibfehler_; }
    // Whether write failures are shown as warnings (a build reports them once itself).
    void set_schreibfehler_melden(bool on) { schreibfehler_melden_ = on; }
    // Whether opening a file read-only because another process holds it is shown as a warning (a reader that never
    // writes has nothing to report).
    void set_lesemodus_melden(bool on) { lesemodus_melden_ = on; }
    // True when a loaded file is open read-only: changes stay in memory.
    bool schreibgeschuetzt() const;
    // The name of the file db_init could not load, empty when it loaded all.
    const std::string &nicht_geladen() const { return nicht_geladen_; }
    // True when another process holds the write lock of the file.
    static bool gesperrt(const std::string &path);
    // The name under which a new file is written until its header is complete (not a ".db" name).
    static std::string temporaerer_name(const std::string &datei) { return datei + ".neu"; }

    // A 128-bit XXH3 hash of a file's whole content and its size.
    struct Inhaltshash {
        std::uint64_t tief = 0, hoch = 0, groesse = 0;
        friend bool operator==(const Inhaltshash &, const Inhaltshash &) = default;
    };
    // The hash of the bytes the last load of file `file` read, when that load changed nothing in the file (a
    // load mends a cut record, a wrong count or a record left twice); none otherwise.
    std::optional<Inhaltshash> ladehash(std::size_t file) const {
        return file < ladehashes_.size() ? ladehashes_[file] : std::nullopt;
    }
    // The hash of a file as it is now, read through its own descriptor; none when it cannot be read.
    static std::optional<Inhaltshash> inhaltshash(const std::string &path);
    // change_total() right after the last load: while it is unchanged, the table holds what the files held.
    std::uint64_t ladestand() const { return ladestand_; }

    static constexpr const char *fh_source = "_ShareIntern\\units\\db\\dbdyngridfilehandler_unit";

protected:
    struct dbdatei {
        std::string dateinamepfad; // trimmed, lower-cased key
        std::string real_path;     // the path opened
        platform::FileHandle f;
        bool isopen = false;
        bool readonly = false;
        std::uint64_t size = 0;
        bool dirty = false;
        std::int64_t dc = -1;     // the record count as this program last read or wrote it; -1: read it from the file
        bool dc_offen = false;    // `dc` is ahead of the file's count (batched appends); written at the next flush
        std::uint64_t writes = 0; // writes and truncations since it was opened
    };

    bool dbf_getopenfile(const std::string &datei, dbdatei *&file, bool &readonly);
    // The file of fdbnamen_[index], opened if it is not open yet; path is the path it was opened by.
    bool dbf_getnamedfile(std::size_t index, std::string &path, dbdatei *&file, bool &readonly);
    bool dbf_closeallfiles();
    // The record count of the file as this program knows it (read once from the file).
    std::int64_t dc_lesen(dbdatei &file);
    // Writes a count that batched appends left pending.
    void dc_nachtragen(dbdatei &file);
    bool dbf_createfile(const std::string &datei, const Rindexeinstellungen &indexeinst,
                        const std::vector<std::string> &cparameter, const std::string &ctype, std::int64_t cc);
    bool dbf_addloadfile(std::size_t index);
    void add_free_slot(std::int32_t file, std::int64_t offset, std::int64_t length);
    bool dbfgetrowfromfile(std::int64_t r, dbrowdata &rowdata);
    bool dbf_fileupdate(std::int64_t r);
    bool dbf_flush();
    // One line per known file: path, " offen:" J/N, " readonly:" J/N, CR.
    std::string dbf_filesinf() const;

    std::string path_of_name(const std::string &name) const;
    TExportEvent FdbExortEvent_;
    Rindexeinstellungen Fdbindexeinstellungen_;
    std::string Fdbcontenttype_;
    std::vector<std::string> Fdbcontentparameter_;
    bool suppress_shape_notes_ = false;
    std::string schreibfehler_;
    bool schreibfehler_melden_ = true;
    bool lesemodus_melden_ = true;
    std::string nicht_geladen_;
    std::vector<std::optional<Inhaltshash>> ladehashes_;
    std::uint64_t ladestand_ = 0;
    // Failures are shown unless a caller that reports write failures itself has had one.
    bool schreibfehler_melden() const { return schreibfehler_melden_ || schreibfehler_.empty(); }

private:
    bool _del(std::int64_t r, dbdatei &file);
    bool mark_deleted(dbdatei &file, std::int64_t offset, std::int64_t rec);
    bool _ins(std::int32_t file_index, dbdatei &file, const dbrowdata &values, std::int64_t number, std::int64_t r,
              std::int64_t old_offset);
    bool write_or_throw(dbdatei &file, std::uint64_t offset, const void *data, std::size_t n);
    [[noreturn]] void write_failed(const dbdatei &file, int err);
    void barrier(dbdatei &file);
    void after_change(dbdatei &file);
    bool increment_dc(dbdatei &file);

    std::vector<std::unique_ptr<dbdatei>> Fdbfiles_;
    std::string Fdbdsbuf_; // record buffer
    SyncPolicy sync_policy_ = SyncPolicy::EachChange;
    std::chrono::steady_clock::time_point last_sync_{};
    bool unsafe_writes_ = false;
};

class TDbDynGrid : public TDbDynGridFileHandler {
public:
    TDbDynGrid(std::string setdebugname, ui::Dialogs &dialogs);
    ~TDbDynGrid() override;

    bool db_createfile(const std::string &datei, std::int64_t cc, const Rindexeinstellungen &indexeinst,
                       const std::string &ctype, const std::vector<std::string> &cparameter);
    bool db_init(const std::string &dpfad, const Rdnamen &dnamen, int memorymode);
    // What a load of one file would give, known beforehand (from the search cache): the row infos of every row,
    // the free-slot list and the highest record number.
    struct Geruest {
        std::span<const RowInfo> zeilen;
        std::span<const FreeSlot> frei;
        std::int64_t maxrec = 0;
    };
    // Opens one file as db_init in memory mode 0 would, without reading its records: every cell is loaded from
    // the file when it is asked for. `pruefen` is called once the file is open (and locked, unless another
    // process holds it) with its path and gives the skeleton, or null when it has none that belongs to the
    // file's present bytes; then nothing is open and the result is false. Warns only where db_init would.
    bool db_init_geruest(const std::string &dpfad, const std::string &dname,
                         const std::function<const Geruest *(const std::string &path)> &pruefen);
    // True while the table was opened by db_init_geruest and not loaded since.
    bool aus_geruest() const { return aus_geruest_; }
    // Takes over the cells of `voll`, a table that loaded the same file in the background (read-only), when this
    // one was opened by db_init_geruest from a skeleton of the bytes with hash `inhalt`, is unchanged since, and
    // `voll` read exactly those bytes into the same rows. Afterwards this table is as if it had loaded the file
    // itself (in `voll`'s memory mode) and `voll` holds the empty cells. False, changing nothing, otherwise.
    // Readers on other threads must be paused.
    bool zellen_uebernehmen(TDbDynGrid &voll, const Inhaltshash &inhalt);
    bool db_done();
    std::int64_t db_getmode() const { return fdbmode_; }
    bool db_initexport(const std::string &dpfad, const Rdnamen &dnamen, TExportEvent dsCallback);
    std::int64_t db_addrow(const dbrowdata &newdata);
    bool db_updaterow(std::int64_t r, const dbrowdata &updateddata);
    bool db_delrow(std::int64_t r);
    bool db_getrow(std::int64_t r, dbrowdata &dbdata);
    bool db_checkrow(std::int64_t r);
    bool db_getrecinf(std::int64_t r, std::string &dname, std::int64_t &rec);
    std::string db_getdbfilesinf();
    // Flushes every file with unflushed writes to disk.
    bool db_flush();

    std::string getcell(std::int64_t c, std::int64_t r);
    std::string getcellRaw(std::int64_t c, std::int64_t r) { return getcell(c, r); }
    void setcell(std::int64_t c, std::int64_t r, const std::string &strdaten);
    // The cell as stored in memory, without reloading a placeholder (no copy; valid until the cell changes).
    std::string_view cell_view(std::int64_t c, std::int64_t r) const;
    bool cell_is_placeholder(std::int64_t c, std::int64_t r) const;

    std::int64_t indexof(std::string_view ssearchkey, std::int64_t col, std::int64_t optrowoffset = 0) const;
    std::int64_t indexofCIS(std::string_view ssearchkey, std::int64_t col, std::int64_t optrowoffset = 0) const;

    void setdrawgrid(GridObserver *view);
    bool drawgridautorepaint() const { return fdrawgrid_autorepaint_; }
    void setdrawgridautorepaint(bool on) { fdrawgrid_autorepaint_ = on; }
    std::int64_t row() const { return fdrawgrid_ ? fdrawgrid_->current_row() : -1; }
    std::int64_t col() const { return fdrawgrid_ ? fdrawgrid_->current_col() : -1; }
    void setrow(std::int64_t r) {
        if (fdrawgrid_)
            fdrawgrid_->set_current_row(r);
    }
    void setcol(std::int64_t c) {
        if (fdrawgrid_)
            fdrawgrid_->set_current_col(c);
    }
    // The text the cell painter draws for a cell: "<Feld gelöscht>", "<Feld nicht geladen>" or the text with
    // control characters made visible.
    std::string paint_text(std::int64_t c, std::int64_t r) const;

    bool updateonsetcell() const { return fdbfileupdateonsetcell_; }
    void setupdateonsetcell(bool on) { fdbfileupdateonsetcell_ = on; }
    void setdebuglog(bool wert, PcbEventOnLog OnLog);

    std::string getsubfield(std::string_view field, long long subindex) const override {
        return kk::db::getsubfield(field, subindex);
    }
    bool setsubfield(std::string &field, long long subindex, std::string_view wert) const override {
        return kk::db::setsubfield(field, subindex, wert);
    }

    // Replaces characters below 9 and ESC by blanks.
    static std::string sanitise(std::string_view text);

protected:
    void setcolcount_i(std::int64_t n) override;
    void setrowcount_i(std::int64_t n) override;

private:
    // Closes what is open and empties the table for a new start; the folder with its trailing separator.
    std::string neu_beginnen(const std::string &dpfad);
    void dbclearlikestringgrid();
    void repaint_row(std::int64_t r);
    void size_view();
    void mode_message(const std::string &prefix);
    bool store_values(std::int64_t r, const dbrowdata &values, const std::string &prefix);

    TExtCriticalSection fcs_Graphic_;
    bool aus_geruest_ = false;
    bool fdbfileupdateaktiv_ = false;
    bool fdbfileupdateonsetcell_ = false;
    GridObserver *fdrawgrid_ = nullptr;
    bool fdrawgrid_autorepaint_ = false;
    std::int64_t view_rows_ = -1, view_cols_ = -1;
};

} // namespace kk::db
