/*
 * Keeps a list of database files, each opened with an exclusive advisory lock where possible and
 * read-only and shared otherwise, and maps grid rows to records in those files. dbf_addloadfile
 * streams a file in chunks split on stx bytes: the first part is the header, and each later part
 * is a record that becomes a grid row or, if marked deleted, a free slot. While loading it also
 * repairs duplicate records, a record cut short at the end and a wrong count. dbf_fileupdate sends
 * a row to _ins or _del according to its state letter, and every write goes through
 * write_or_throw, which keeps the first error text in schreibfehler_ and throws DbError. The sync
 * policy decides whether each change is synced at once or batched, with dbf_flush run at most once
 * a second and pending counts written back by dc_nachtragen.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::db {

namespace {

// Upper bound on the load buffer. For a smaller file the buffer is one byte larger than the file,
// so one read returns the whole file and the next returns 0.
constexpr std::size_t read_chunk = 1048577;

// Raised when a later file's column count differs from the first file's; db_init words it.
struct CcMismatch {};

// Replaces the first '%' and the character after it with value. If there is no '%', or it is the
// last character, the pattern comes back unchanged. Example: "Datei %s existiert nicht!" with
// "/d/a.db" gives "Datei /d/a.db existiert nicht!".
std::string replace_first(std::string pattern, const std::string &value) {
    const std::size_t p = pattern.find('%');
    if (p != std::string::npos && p + 1 < pattern.size())
        pattern.replace(p, 2, value);
    return pattern;
}

// Lookup key for Fdbfiles_: the trimmed path in lower case. " /D/X.DB " and "/d/x.db" therefore
// share one entry.
std::string key_of(const std::string &path) {
    return platform::ascii_lower(platform::trim(path));
}

// One hook shared by all handlers in the process, built empty on first use.
WriteFault &write_fault() {
    static WriteFault fault;
    return fault;
}

// Returns the hook's error code for a write of n bytes at offset in path, or 0 when no hook is
// set. Callers treat any nonzero value as a failed write with that code.
int injected_error(const std::string &path, std::uint64_t offset, std::size_t n) {
    const WriteFault &f = write_fault();
    return f ? f(path, offset, n) : 0;
}

} // namespace

// Installs a hook, or removes it when given an empty one. Every later write_or_throw and
// dbf_createfile consults it.
void set_write_fault_for_tests(WriteFault fault) {
    write_fault() = std::move(fault);
}

// Opens the file read-only and tries a non-blocking exclusive flock. The result is true only when
// the attempt fails with EWOULDBLOCK, that is, when another open of the file holds a lock. A lock
// taken by the test is released when f closes on return. A file that cannot be opened reports
// false.
bool TDbDynGridFileHandler::gesperrt(const std::string &path) {
    platform::FileHandle f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f.valid())
        return false;
    return ::flock(f.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// True as soon as one open file was taken in the read-only fallback of dbf_getopenfile.
bool TDbDynGridFileHandler::schreibgeschuetzt() const {
    for (const auto &f : Fdbfiles_)
        if (f->isopen && f->readonly)
            return true;
    return false;
}

TDbDynGridFileHandler::~TDbDynGridFileHandler() = default;

// Builds fdbpfad_ + name + extension, joined with no separator. If that path does not exist, the
// folder is searched for a name equal apart from ASCII case. Failing both, the unresolved path is
// returned so the caller's own existence check reports it.
std::string TDbDynGridFileHandler::path_of_name(const std::string &name) const {
    const std::string file = name + getdbfileext();
    const std::string path = fdbpfad_ + file;
    if (platform::path_exists(path))
        return path;
    // Names are kept lower-cased; find the file whatever the case of its name on disk.
    for (const auto &n : platform::list_files(fdbpfad_))
        if (platform::iequals_ascii(n, file))
            return fdbpfad_ + n;
    return path;
}

// Leaving Batched flushes first, under fcs_Base_. Counts still pending from batched appends, and
// unsynced data, reach the disk before the new policy applies. Setting the current policy again
// does nothing.
void TDbDynGridFileHandler::set_sync_policy(SyncPolicy p) {
    if (p == sync_policy_)
        return;
    if (sync_policy_ == SyncPolicy::Batched) {
        CsGuard g(fcs_Base_);
        dbf_flush();
    }
    sync_policy_ = p;
}

// Finds the entry by key or appends a closed one, then opens it if needed. Entries are never
// removed, and each lives in a unique_ptr, so the returned pointer stays valid when the vector
// grows. After dbf_closeallfiles an entry is reopened here with fresh flags.
bool TDbDynGridFileHandler::dbf_getopenfile(const std::string &datei, dbdatei *&file, bool &readonly) {
    assert_base("dbf_getopenfile()", fh_source);
    const std::string key = key_of(datei);
    dbdatei *entry = nullptr;
    for (auto &f : Fdbfiles_)
        if (f->dateinamepfad == key) {
            entry = f.get();
            break;
        }
    if (!entry) {
        Fdbfiles_.push_back(std::make_unique<dbdatei>());
        entry = Fdbfiles_.back().get();
        entry->dateinamepfad = key;
    }
    if (!entry->isopen) {
        const std::string path = platform::trim_copy(datei);
        // First attempt: read and write, writing denied to others (an exclusive advisory lock).
        // Only a regular file, opened without blocking (a FIFO named like an index never holds the program).
        int fd = platform::open_regular(path, nullptr, nullptr, true).release();
        bool ro = false;
        // Another process holding the lock sends the open to the read-only path, just as a failed
        // read-write open does (for example, no write permission).
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            // Second attempt: read-only, everything shared.
            fd = platform::open_regular(path).release();
            ro = true;
            if (fd < 0) {
                // errno is saved before the message is built, because building strings and showing
                // the dialog may change it.
                const int err = errno;
                dialogs_.warning(replace_first("Fehler beim Öffnen von %s", path) + "\n\r" + platform::error_text(err) +
                                 "(err=" + std::to_string(err) + ")");
                return false;
            }
        }
        entry->f = platform::FileHandle(fd);
        entry->real_path = path;
        entry->isopen = true;
        entry->readonly = ro;
        // Cached size. _ins appends at this offset, and the loader uses it to spot a last record
        // cut short; 0 if the size cannot be read.
        entry->size = entry->f.size().value_or(0);
        entry->dirty = false;
        // -1 means the record count has not been read yet; dc_lesen reads it from the file once.
        entry->dc = -1;
    }
    file = entry;
    readonly = entry->readonly;
    return true;
}

// The key is built from the unresolved name, yet it still matches the entry opened under the
// resolved one. Both keys are lower-cased, and resolution only changes case.
bool TDbDynGridFileHandler::dbf_getnamedfile(std::size_t index, std::string &path, dbdatei *&file, bool &readonly) {
    // An open file is found by its key alone: its name was resolved on disk when it was opened, and resolving it
    // again would cost a stat (and, for a name with capitals, a folder listing) on every row written.
    const std::string key = key_of(fdbpfad_ + fdbnamen_[index].dbname + getdbfileext());
    for (auto &f : Fdbfiles_)
        if (f->isopen && f->dateinamepfad == key) {
            path = f->real_path;
            file = f.get();
            readonly = f->readonly;
            return true;
        }
    // No open entry: resolve the name on disk and open it, which may fall back to read-only.
    path = path_of_name(fdbnamen_[index].dbname);
    return dbf_getopenfile(path, file, readonly);
}

// For each open entry, writes any pending count, syncs it if dirty and closes it, then resets the
// flags of every entry. The entries themselves stay. The result is always true; failures appear
// only as warnings, and only when schreibfehler_melden() allows.
bool TDbDynGridFileHandler::dbf_closeallfiles() {
    assert_base("dbf_closeallfiles()", fh_source);
    for (auto &f : Fdbfiles_) {
        // Entries with an empty key are not closed, only reset.
        if (!f->dateinamepfad.empty() && f->isopen) {
            try {
                dc_nachtragen(*f);
            } catch (const DbError &) {
                // reported below with the failed flush; the next load counts the records itself
            }
            // Only dirty files are synced. A failed count write above is reported through this
            // same warning if the sync fails too.
            if (f->dirty && !f->f.datasync() && schreibfehler_melden())
                dialogs_.warning(replace_first("TDbDynGrid: Fehler beim Schließen von %s", f->real_path));
            f->f.close();
        }
        f->isopen = false;
        f->readonly = false;
        f->dirty = false;
    }
    return true;
}

// One line per entry, each ended by "\r". An entry never opened shows its key in place of its
// path.
std::string TDbDynGridFileHandler::dbf_filesinf() const {
    std::string out;
    for (const auto &f : Fdbfiles_)
        out += (f->real_path.empty() ? f->dateinamepfad : f->real_path) + " offen:" + (f->isopen ? "J" : "N") +
               " readonly:" + (f->readonly ? "J" : "N") + "\r";
    return out;
}

// For every dirty open file, writes the pending count and syncs. Only the first failure text is
// kept in schreibfehler_. dirty is cleared even after a failure, so a failed sync is not retried.
// last_sync_ is reset either way, which restarts the one-second interval of after_change.
bool TDbDynGridFileHandler::dbf_flush() {
    assert_base("dbf_fileupdate()", fh_source);
    bool ok = true;
    for (auto &f : Fdbfiles_)
        if (f->isopen && f->dirty) {
            try {
                dc_nachtragen(*f);
            } catch (const DbError &) {
                ok = false;
            }
            if (!f->f.datasync()) {
                if (schreibfehler_.empty())
                    schreibfehler_ = f->real_path + ": " + platform::error_text(errno);
                ok = false;
            }
            f->dirty = false;
        }
    last_sync_ = std::chrono::steady_clock::now();
    return ok;
}

// Refuses a wrong extension, or a cc that is negative, above max_columns or different from the
// number of index settings: cc = 3 with two settings is refused. It asks before overwriting,
// builds the header in memory, takes the lock of an existing file, then writes a temporary file,
// syncs it and renames it into place.
bool TDbDynGridFileHandler::dbf_createfile(const std::string &datei, const Rindexeinstellungen &indexeinst,
                                           const std::vector<std::string> &cparameter, const std::string &ctype,
                                           std::int64_t cc) {
    assert_base("dbf_createfile()", fh_source);
    // Only the given name is lower-cased, so "X.DB" passes when getdbfileext() returns the
    // lower-case form.
    if (platform::ascii_lower(platform::extract_file_ext(datei)) != getdbfileext()) {
        dialogs_.warning("Aufruffehler: falsche Dateierweiterung!");
        return false;
    }
    if (static_cast<std::int64_t>(indexeinst.size()) != cc || cc < 0 || static_cast<std::size_t>(cc) > max_columns) {
        dialogs_.warning("Aufruffehler: falsche Indexeinstellung!");
        return false;
    }
    if (platform::path_exists(datei) &&
        !dialogs_.question(replace_first("db_createfile: %s existiert bereits, überschreiben?!", datei)))
        return false;
    const std::string prefix = replace_first("Fehler beim Erstellen von %s", datei) + "\n\r";
    std::string header;
    try {
        // The header is built before the file is touched, so refused parameters never cost an existing file.
        header = dbformat::build_header(cc, indexeinst, ctype, cparameter);
    } catch (const std::exception &e) {
        dialogs_.warning(prefix + e.what() + "(err=0)");
        return false;
    }
    // Cleared so that the text left after a failure here describes this call.
    schreibfehler_.clear();
    // Records the error, warns if allowed and yields false, so each failing step can simply
    // `return fehler(errno)`.
    auto fehler = [&](int err) {
        schreibfehler_ = datei + ": " + platform::error_text(err);
        if (schreibfehler_melden_)
            dialogs_.warning(prefix + platform::error_text(err) + "(err=" + std::to_string(err) + ")");
        return false;
    };
    // An existing file is replaced only while no other process holds it; its lock is kept until it is replaced.
    platform::FileHandle alt;
    if (platform::path_exists(datei)) {
        // alt stays open until the function returns, so its lock covers the rename. If the open
        // fails, the file is replaced without a lock.
        alt = platform::FileHandle(::open(datei.c_str(), O_RDONLY | O_CLOEXEC));
        if (alt.valid() && ::flock(alt.fd(), LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            dialogs_.warning(prefix + "Datei wird von einem anderen Prozess belegt (err=" + std::to_string(err) + ")");
            return false;
        }
    }
    // The file is written under a temporary name and appears under its own only with its header complete: a
    // full disk or a killed process never leaves a ".db" without one.
    const std::string temp = temporaerer_name(datei);
    // No O_TRUNC: a temporary file another process is writing must not be emptied before its lock
    // has been tested; it is truncated below, once the lock is held.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fehler(errno);
    platform::FileHandle f(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        dialogs_.warning(prefix + "Datei wird von einem anderen Prozess belegt (err=" + std::to_string(err) + ")");
        return false;
    }
    if (!f.truncate(0))
        return fehler(errno);
    // Checked before the write, so a test hook can fail the header write without touching the
    // file.
    const int injected = injected_error(temp, 0, header.size());
    // The || chain stops at the first failing step, so nothing is renamed after a failed write or
    // sync, and errno still belongs to that step.
    if (injected != 0 || !f.write_at(0, header.data(), header.size()) || !f.datasync() ||
        ::rename(temp.c_str(), datei.c_str()) != 0) {
        const int err = injected != 0 ? injected : errno;
        ::unlink(temp.c_str());
        return fehler(err);
    }
    // Makes the rename itself durable. Its result is not checked.
    platform::sync_folder(std::string(platform::extract_file_dir(datei)));
    return true;
}

// Appends the records of file index to the grid. Warnings and false cover most errors, and rows
// already added stay. A column count that differs from the first file's passes to the caller as
// CcMismatch.
bool TDbDynGridFileHandler::dbf_addloadfile(std::size_t index) {
    assert_base("dbf_addloadfile()", fh_source);
    if (index >= fdbnamen_.size())
        return false;
    const std::string path = path_of_name(fdbnamen_[index].dbname);
    if (!platform::file_exists(path)) {
        dialogs_.warning(replace_first("Datei %s existiert nicht!", path));
        return false;
    }
    dbdatei *file = nullptr;
    bool readonly = false;
    if (!dbf_getopenfile(path, file, readonly)) {
        dialogs_.warning("db_addload() " + replace_first("Fehler beim Öffnen von %s", path));
        return false;
    }
    if (readonly && lesemodus_melden_)
        dialogs_.warning(replace_first("Achtung: ein anderer Prozess blockiert den Schreibzugriff auf %s! Die Datei "
                                       "wurde im Lesemodus geöffnet (Rückschreiben von Daten ist nicht möglich)!",
                                       path));
    const auto file_index = static_cast<std::int32_t>(index);
    const bool first_file = index == 0;
    // The slot for this file is cleared, so a load that fails or writes leaves no stale hash.
    if (ladehashes_.size() <= index)
        ladehashes_.resize(index + 1);
    ladehashes_[index].reset();
    // Write counter before loading. Any repair made by the load raises it, and then the hash,
    // which covers the content before repair, is not stored.
    const std::uint64_t writes_vorher = file->writes;
    // If no hash state can be created, the load goes on without one.
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> hash(XXH3_createState(), &XXH3_freeState);
    if (hash)
        XXH3_128bits_reset(hash.get());
    try {
        // The first record reuses the last row when that row is empty, otherwise it goes after the
        // last row. Example: ferc_ = 5 with row 4 empty gives next_row = 4.
        std::int64_t next_row =
            (ferc_ > 0 && fdbrowsinf_[static_cast<std::size_t>(ferc_ - 1)].empty()) ? ferc_ - 1 : ferc_;
        bool header_done = false;
        dbformat::Header header;
        std::int64_t records_read = 0;
        // Highest record number seen, updated in place; _ins numbers new records from it.
        std::int64_t &maxrec = fdbnamen_[index].maxrec;
        // Record numbers of live records seen, to find a record left twice by an interrupted update.
        std::vector<std::int64_t> row_of_number;
        // Used until the header fixes the bound for this file.
        std::int64_t dense_limit = 1024;
        std::unordered_map<std::int64_t, std::int64_t> row_of_big_number;
        struct Duplicate {
            std::int64_t offset, length, number;
        };
        std::vector<Duplicate> duplicates;
        std::string scratch;
        std::string nozero;
        dbrowdata export_values;

        // The header settles the column count, index settings, content type and parameters. Memory
        // mode 0 marks every listed column as not kept (a placeholder), and mode 9 marks every
        // column as kept.
        auto kopfverarbeiten = [&](std::string_view part) {
            header = dbformat::parse_header(part);
            if (!first_file && header.cc != colcount())
                throw CcMismatch{};
            setcolcount_i(header.cc);
            Fdbindexeinstellungen_ = header.settings;
            Fdbcontenttype_ = header.content_type;
            Fdbcontentparameter_ = header.parameters;
            raise_step(rowcount() + header.dc);
            // Record numbers up to a bound fixed per file are tracked in a plain array, larger ones in a map.
            dense_limit = std::min<std::int64_t>(4 * (std::max<std::int64_t>(header.dc, 0) + 16) + 1024, 1 << 24);
            if (fdbmemorymode_ == 0)
                std::fill(Fdbindexeinstellungen_.begin(), Fdbindexeinstellungen_.end(), false);
            else if (fdbmemorymode_ == 9)
                std::fill(Fdbindexeinstellungen_.begin(), Fdbindexeinstellungen_.end(), true);
        };

        auto dsverarbeiten = [&](std::string_view part, std::int64_t slot_offset, std::int64_t slot_length) {
            // The last record of the file cut short (its writer died while appending it live, or is writing it
            // now): not a row, unless its head already marks it deleted. A writer takes it off.
            const bool angeschnitten = static_cast<std::uint64_t>(slot_offset + slot_length) == file->size &&
                                       std::count(part.begin(), part.end(), dbformat::enq) < colcount() + 1;
            // Parts of 15 bytes or fewer that are not at the cut tail are skipped without being
            // counted.
            if (part.size() <= 15 && !angeschnitten)
                return;
            std::size_t head_end = part.find(dbformat::enq);
            const std::string_view head = part.substr(0, head_end);
            const dbformat::RecordHead rh =
                part.size() <= 15 ? dbformat::RecordHead{} : dbformat::parse_head(head, records_read + 1);
            if (angeschnitten && (part.size() <= 15 || !rh.deleted)) {
                // Truncating at slot_offset - 1 also drops the stx in front of the slot. This is
                // skipped for a read-only file or a slot at offset 0. The truncation counts as a
                // write, so no load hash is stored.
                if (!readonly && slot_offset > 0 && file->f.truncate(static_cast<std::uint64_t>(slot_offset - 1))) {
                    file->size = static_cast<std::uint64_t>(slot_offset - 1);
                    file->dirty = true;
                    ++file->writes;
                }
                return;
            }
            // Deleted records count too; the total is compared with header.dc after the scan.
            ++records_read;
            if (rh.number > maxrec)
                maxrec = rh.number;
            const std::int64_t cc = colcount();
            if (rh.deleted) {
                // A deleted record's slot becomes reusable by _ins. The export event still gets an
                // all-empty row for it.
                add_free_slot(file_index, slot_offset, slot_length);
                if (FdbExortEvent_) {
                    export_values.assign(static_cast<std::size_t>(cc), std::string());
                    FdbExortEvent_(file_index, header.dc, export_values, records_read);
                }
                return;
            }
            if (rh.number >= 0 && rh.number < dense_limit) {
                if (static_cast<std::size_t>(rh.number) >= row_of_number.size())
                    row_of_number.resize(
                        std::max<std::size_t>(static_cast<std::size_t>(rh.number) + 1, row_of_number.size() * 2), -1);
                auto &seen = row_of_number[static_cast<std::size_t>(rh.number)];
                if (seen >= 0) {
                    // The second live copy of a number gets no row; it is deleted after the scan.
                    duplicates.push_back({slot_offset, slot_length, rh.number});
                    return;
                }
                seen = next_row;
            } else {
                auto [it, inserted] = row_of_big_number.emplace(rh.number, next_row);
                if (!inserted) {
                    duplicates.push_back({slot_offset, slot_length, rh.number});
                    return;
                }
            }
            // From here on this record owns row r.
            const std::int64_t r = next_row++;
            if (r >= ferc_) {
                if (r < physical_rows_) {
                    // The next row inside the capacity: no resize, nothing for the view until the load ends.
                    for (auto &col : fdaten_)
                        col.set(static_cast<std::size_t>(r), CellArena::empty_ref);
                    ferc_ = r + 1;
                    note_shape_change();
                } else {
                    setrowcount_i(r + 1);
                }
            }
            // The slot offset and length are file positions past the stx, so dbfgetrowfromfile and
            // mark_deleted find the record again.
            fdbrowsinf_[static_cast<std::size_t>(r)] =
                RowInfo::make('N', file_index, rh.number, slot_offset, slot_length);
            // Fields start after the first enq; a head with no enq yields an all-empty row.
            std::size_t pos = head_end == std::string_view::npos ? part.size() : head_end + 1;
            if (FdbExortEvent_)
                export_values.assign(static_cast<std::size_t>(cc), std::string());
            for (std::int64_t c = 0; c < cc; ++c) {
                std::string_view field;
                if (pos < part.size()) {
                    std::size_t end = part.find(dbformat::enq, pos);
                    if (end == std::string_view::npos)
                        end = part.size();
                    field = part.substr(pos, end - pos);
                    pos = end + 1;
                }
                // Columns beyond the index settings are always kept.
                const bool keep = static_cast<std::size_t>(c) >= Fdbindexeinstellungen_.size() ||
                                  Fdbindexeinstellungen_[static_cast<std::size_t>(c)];
                if (keep || FdbExortEvent_) {
                    // Decoding happens only when the value is stored or exported; scratch is a
                    // buffer reused across fields.
                    const std::string_view value = dbformat::decode_field_view(field, scratch);
                    if (keep)
                        store_cell(c, r, value);
                    if (FdbExortEvent_)
                        export_values[static_cast<std::size_t>(c)] = std::string(value);
                }
                // A column not kept gets a placeholder, which dbf_fileupdate later fills by
                // rereading the record.
                if (!keep)
                    set_cell_ref(c, r, CellArena::placeholder_ref);
            }
            if (FdbExortEvent_)
                FdbExortEvent_(file_index, header.dc, export_values, records_read);
        };

        // The first part is the header. A record longer than max_record_bytes, or holding a NUL
        // byte, is copied without its NULs and cut to max_record_bytes; other records are passed
        // without a copy.
        auto process = [&](std::string_view part, std::int64_t slot_offset, std::int64_t slot_length) {
            if (!header_done) {
                header_done = true;
                kopfverarbeiten(part);
                return;
            }
            if (part.size() > max_record_bytes || std::memchr(part.data(), 0, part.size())) {
                nozero.clear();
                for (char ch : part) {
                    if (ch != '\0') {
                        nozero.push_back(ch);
                        if (nozero.size() >= max_record_bytes)
                            break;
                    }
                }
                dsverarbeiten(nozero, slot_offset, slot_length);
            } else {
                dsverarbeiten(part, slot_offset, slot_length);
            }
        };

        // Chunks of 1 MiB + 1; a smaller file needs no more than its own size (and nothing is zeroed first).
        const std::size_t bufsize = static_cast<std::size_t>(std::min<std::uint64_t>(read_chunk, file->size + 1));
        std::unique_ptr<char[]> bufmem(new char[bufsize]);
        const std::string_view buf(bufmem.get(), bufsize);
        std::uint64_t pos = 0;
        std::string carry;           // a part that spans chunks (0x00 dropped for records, at most what is kept)
        std::uint64_t carry_raw = 0; // its length in the file
        std::int64_t part_start = 0;
        // Before the header is done, carry keeps at most header_size + 1 bytes. After that, NULs
        // are dropped and carry stops at max_record_bytes. carry_raw counts every byte, so slot
        // lengths stay lengths in the file.
        auto carry_append = [&](const char *p, std::size_t n) {
            carry_raw += n;
            if (!header_done) {
                const std::size_t room =
                    dbformat::header_size + 1 > carry.size() ? dbformat::header_size + 1 - carry.size() : 0;
                carry.append(p, std::min(n, room));
                return;
            }
            for (std::size_t i = 0; i < n && carry.size() < max_record_bytes; ++i)
                if (p[i] != '\0')
                    carry.push_back(p[i]);
        };
        for (;;) {
            // A read error throws DbError, which the catch below turns into a warning and false.
            const long long n = file->f.read_at(pos, bufmem.get(), buf.size());
            if (n < 0)
                throw DbError(platform::error_text(errno));
            if (n == 0)
                break;
            // The hash covers every byte read, so it equals what inhaltshash gives for the same
            // unchanged file.
            if (hash)
                XXH3_128bits_update(hash.get(), bufmem.get(), static_cast<std::size_t>(n));
            const char *p = buf.data();
            const char *end = p + n;
            while (p < end) {
                const char *q =
                    static_cast<const char *>(std::memchr(p, dbformat::stx, static_cast<std::size_t>(end - p)));
                if (!q) {
                    carry_append(p, static_cast<std::size_t>(end - p));
                    break;
                }
                // A part lying wholly inside this chunk is processed in place; a part begun in an
                // earlier chunk is completed in carry first.
                if (carry_raw == 0) {
                    process(std::string_view(p, static_cast<std::size_t>(q - p)), part_start, q - p);
                } else {
                    carry_append(p, static_cast<std::size_t>(q - p));
                    process(carry, part_start, static_cast<std::int64_t>(carry_raw));
                    carry.clear();
                    carry_raw = 0;
                }
                // Offset in the file just past this stx. Example: the chunk at pos 0 with stx at
                // index 9 gives part_start = 10.
                part_start = static_cast<std::int64_t>(pos) + (q + 1 - buf.data());
                p = q + 1;
            }
            pos += static_cast<std::uint64_t>(n);
        }
        // The part after the last stx, or the whole file when there is none, has no closing stx
        // and is processed here.
        process(carry, part_start, static_cast<std::int64_t>(carry_raw));

        // A live record twice: an update was interrupted between writing the new record and deleting the old one.
        // Keep the first, delete the other.
        for (const auto &d : duplicates) {
            // mark_deleted rewrites the record only if the number in its head still matches. The
            // slot is freed only then, and a read-only file keeps its duplicates.
            if (!readonly && mark_deleted(*file, d.offset, d.number)) {
                add_free_slot(file_index, d.offset, d.length);
                file->dirty = true;
            }
        }
        // Read-only, the file belongs to a writer (perhaps in the middle of a record): its count is left to it.
        if (records_read != header.dc && !readonly) {
            // The stored count is replaced by what was actually read, and the cached count is
            // dropped.
            const std::string dc = dbformat::ten_digits(records_read);
            file->dc = -1;
            write_or_throw(*file, dbformat::dc_offset, dc.data(), dc.size());
            file->dirty = true;
            char msg[512];
            std::snprintf(msg, sizeof msg, "Warnung beim Laden von %s: Datenanzahl stimmt nicht! (ist/sol) %lld %lld",
                          path.c_str(), static_cast<long long>(records_read), static_cast<long long>(header.dc));
            dialogs_.warning(std::string(msg) + "\n\rFehler wurde korrigiert!");
        }
        // A single sync covers every repair made during the load.
        if (file->dirty && !readonly) {
            file->f.datasync();
            file->dirty = false;
        }
        // Stored only when the load wrote nothing; pos is then the number of bytes read, the
        // file's size.
        if (hash && file->writes == writes_vorher) {
            const XXH128_hash_t h = XXH3_128bits_digest(hash.get());
            ladehashes_[index] = Inhaltshash{h.low64, h.high64, pos};
        }
    } catch (const CcMismatch &) {
        throw;
    } catch (const std::exception &e) {
        dialogs_.warning(std::string("TDbDynGrid: db_addloadfromfile: ") + e.what() + quelle());
        return false;
    }
    return true;
}

// Rereads row r's record from its file into rowdata. This is refused in mode 0, for rows outside
// the grid, and for rows still only in memory ('C'). At most 4 MiB of the slot is read.
bool TDbDynGridFileHandler::dbfgetrowfromfile(std::int64_t r, dbrowdata &rowdata) {
    assert_base("dbfgetrowfromfile()", fh_source);
    const std::string prefix = "TDbDynGrid: getrowfile: ";
    if (fdbmode_ == 0) {
        dialogs_.warning(prefix + "Nicht möglich in Modus " + std::to_string(fdbmode_));
        return false;
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning(prefix + "row (" + std::to_string(r) + ") Außerhalb Bereich" + quelle());
        return false;
    }
    // A copy, so later changes to the row table do not affect this read.
    const RowInfo ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    if (ri.state == 'C') {
        dialogs_.warning(prefix + "row (" + std::to_string(r) +
                         ") Datenladen von ungespeichertem Datensatz nicht möglich!" + quelle());
        return false;
    }
    if (ri.empty() || ri.file < 0 || static_cast<std::size_t>(ri.file) >= fdbnamen_.size()) {
        dialogs_.warning(prefix + "dbdaten in " + std::to_string(r) + " ungültig! (datei)");
        return false;
    }
    try {
        std::string path;
        dbdatei *file = nullptr;
        bool readonly = false;
        if (!dbf_getnamedfile(static_cast<std::size_t>(ri.file), path, file, readonly)) {
            dialogs_.warning("db_addload()" + replace_first("Fehler beim Öffnen von %s", path));
            return false;
        }
        // Negative offset, length or number gives false without a warning.
        if (ri.offset < 0 || ri.length < 0 || ri.rec < 0)
            return false;
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(ri.length, 4 * 1024 * 1024));
        Fdbdsbuf_.resize(want);
        const long long n = file->f.read_at(static_cast<std::uint64_t>(ri.offset), Fdbdsbuf_.data(), want);
        if (n < 0)
            throw DbError(platform::error_text(errno));
        Fdbdsbuf_.resize(static_cast<std::size_t>(n));
        // The first ten bytes must be the row's record number. A slot since marked deleted, whose
        // number was overwritten with zeros, fails here unless its number was 0.
        if (Fdbdsbuf_.size() < 10 || Fdbdsbuf_.compare(0, 10, dbformat::ten_digits(ri.rec)) != 0)
            return false;
        // Padding and anything beyond what a record may hold are dropped as when loading.
        std::string rec;
        rec.reserve(Fdbdsbuf_.size());
        for (char ch : Fdbdsbuf_)
            if (ch != '\0' && rec.size() < max_record_bytes)
                rec.push_back(ch);
        std::string_view part(rec);
        std::size_t pos = part.find(dbformat::enq);
        pos = pos == std::string_view::npos ? part.size() : pos + 1;
        // Fields missing at the end of the record stay empty strings.
        rowdata.assign(static_cast<std::size_t>(colcount()), std::string());
        for (std::int64_t c = 0; c < colcount(); ++c) {
            if (pos >= part.size())
                break;
            std::size_t end = part.find(dbformat::enq, pos);
            if (end == std::string_view::npos)
                end = part.size();
            rowdata[static_cast<std::size_t>(c)] = dbformat::decode_field(part.substr(pos, end - pos));
            pos = end + 1;
        }
        return true;
    } catch (const std::exception &e) {
        dialogs_.warning(prefix + e.what() + quelle());
        return false;
    }
}

// The index is raised before the slot is stored, so fdbrowsinfdeletedrowindex_ names the last slot
// used. Growth is min(fdatamemblockcurrent_, max(16, size)). Example: an empty list with
// fdatamemblockcurrent_ = 1000 grows by 16, and a list of 64 grows by 64.
void TDbDynGridFileHandler::add_free_slot(std::int32_t file, std::int64_t offset, std::int64_t length) {
    ++fdbrowsinfdeletedrowindex_;
    if (static_cast<std::size_t>(fdbrowsinfdeletedrowindex_) >= fdbrowsinfdeleted_.size())
        fdbrowsinfdeleted_.resize(fdbrowsinfdeleted_.size() +
                                  std::min<std::size_t>(static_cast<std::size_t>(fdatamemblockcurrent_),
                                                        std::max<std::size_t>(16, fdbrowsinfdeleted_.size())));
    fdbrowsinfdeleted_[static_cast<std::size_t>(fdbrowsinfdeletedrowindex_)] = FreeSlot{file, offset, length};
}

// Keeps only the first error text, then always throws, so callers never continue after a failed
// write.
void TDbDynGridFileHandler::write_failed(const dbdatei &file, int err) {
    if (schreibfehler_.empty())
        schreibfehler_ = file.real_path + ": " + platform::error_text(err);
    throw DbError(platform::error_text(err));
}

// Never returns false: failure throws through write_failed. Each success marks the file dirty and
// counts a write, which the loader checks before storing its hash.
bool TDbDynGridFileHandler::write_or_throw(dbdatei &file, std::uint64_t offset, const void *data, std::size_t n) {
    // The unsafe test writer pauses between its pieces so that a crash harness reliably hits the gaps.
    if (unsafe_writes_)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (const int injected = injected_error(file.real_path, offset, n); injected != 0)
        write_failed(file, injected);
    if (!file.f.write_at(offset, data, n))
        write_failed(file, errno);
    file.dirty = true;
    ++file.writes;
    return true;
}

// Hashes the whole file with the same XXH3 128-bit method as dbf_addloadfile, so the result can be
// compared with ladehashes_. Any open, size, read or state failure gives nullopt.
std::optional<TDbDynGridFileHandler::Inhaltshash> TDbDynGridFileHandler::inhaltshash(const std::string &path) {
    platform::FileHandle f = platform::open_regular(path);
    if (!f.valid())
        return std::nullopt;
    const auto groesse = f.size();
    if (!groesse)
        return std::nullopt;
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> hash(XXH3_createState(), &XXH3_freeState);
    if (!hash)
        return std::nullopt;
    XXH3_128bits_reset(hash.get());
    const std::size_t stueck = std::size_t{1} << 20;
    std::unique_ptr<char[]> puffer(new char[stueck]);
    std::uint64_t pos = 0;
    for (;;) {
        const long long n = f.read_at(pos, puffer.get(), stueck);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        XXH3_128bits_update(hash.get(), puffer.get(), static_cast<std::size_t>(n));
        pos += static_cast<std::uint64_t>(n);
    }
    // A file that grew meanwhile is not the one hashed.
    if (pos != *groesse)
        return std::nullopt;
    const XXH128_hash_t h = XXH3_128bits_digest(hash.get());
    return Inhaltshash{h.low64, h.high64, pos};
}

// Syncs only under EachChange with safe writes, so that the writes before this call reach the disk
// before those after it; any other setting returns at once. A failed sync throws.
void TDbDynGridFileHandler::barrier(dbdatei &file) {
    if (unsafe_writes_ || sync_policy_ != SyncPolicy::EachChange)
        return;
    if (!file.f.datasync())
        write_failed(file, errno);
}

// A clean file needs nothing. Under EachChange this file is synced at once; otherwise every dirty
// file is flushed, but only once a second has passed since the last sync.
void TDbDynGridFileHandler::after_change(dbdatei &file) {
    if (unsafe_writes_ || !file.dirty)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (sync_policy_ == SyncPolicy::EachChange) {
        if (!file.f.datasync())
            write_failed(file, errno);
        file.dirty = false;
        last_sync_ = now;
    } else if (now - last_sync_ >= std::chrono::seconds(1)) {
        dbf_flush();
    }
}

std::int64_t TDbDynGridFileHandler::dc_lesen(dbdatei &file) {
    // The file is locked for writing, so the count written last is the one in the file: read only once.
    if (file.dc < 0) {
        char digits[10];
        if (file.f.read_at(dbformat::dc_offset, digits, 10) != 10)
            throw DbError(platform::error_text(errno));
        std::int64_t dc = -1;
        // An unreadable count leaves the cache at -1, so the next call reads it again.
        if (dbformat::parse_ten_digits(std::string_view(digits, 10), dc))
            file.dc = dc;
    }
    return file.dc; // -1: damaged, repaired by the next load
}

// Writes the count cached by batched appends. The flag is cleared first, so a failed write throws
// and is not repeated.
void TDbDynGridFileHandler::dc_nachtragen(dbdatei &file) {
    if (!file.dc_offen)
        return;
    file.dc_offen = false;
    const std::string digits = dbformat::ten_digits(file.dc);
    write_or_throw(file, dbformat::dc_offset, digits.data(), 10);
}

// dc_lesen returns the cached count, which already includes batched increments, so writing dc + 1
// also settles a pending count. The cache is dropped before the write, so a failed write leaves
// the count to be read again from the file.
bool TDbDynGridFileHandler::increment_dc(dbdatei &file) {
    const std::int64_t dc = dc_lesen(file);
    file.dc = -1;
    file.dc_offen = false;
    if (dc < 0)
        return true; // a damaged count is repaired by the next load
    const std::string next = dbformat::ten_digits(dc + 1);
    write_or_throw(file, dbformat::dc_offset, next.data(), 10);
    file.dc = dc + 1;
    return true;
}

// Checks that the head at offset still carries number rec (for example, 42 as "0000000042") before
// marking the record. A short read or a different number gives false and writes nothing.
bool TDbDynGridFileHandler::mark_deleted(dbdatei &file, std::int64_t offset, std::int64_t rec) {
    if (offset < 0 || rec < 0)
        return false;
    char digits[10];
    if (file.f.read_at(static_cast<std::uint64_t>(offset), digits, 10) != 10)
        return false;
    std::int64_t found = -1;
    if (!dbformat::parse_ten_digits(std::string_view(digits, 10), found) || found != rec)
        return false;
    if (unsafe_writes_)
        return write_or_throw(file, static_cast<std::uint64_t>(offset), "0000000000\t1", 12);
    // The flag first: once it reads "1" the record is gone, whatever happens to the number after it.
    write_or_throw(file, static_cast<std::uint64_t>(offset) + dbformat::flag_offset, "1", 1);
    return write_or_throw(file, static_cast<std::uint64_t>(offset), "0000000000", 10);
}

// Marks row r's record deleted, frees its slot and clears the row info; the row stays in the grid.
bool TDbDynGridFileHandler::_del(std::int64_t r, dbdatei &file) {
    RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    if (!mark_deleted(file, ri.offset, ri.rec))
        return false;
    add_free_slot(ri.file, ri.offset, ri.length);
    ri = RowInfo{};
    return true;
}

// Writes values as record number (number <= 0 takes maxrec + 1). The first free slot of the same
// file that is at least one byte longer than the record is reused; otherwise the record is
// appended. Either way row r's info then points at the new slot.
bool TDbDynGridFileHandler::_ins(std::int32_t file_index, dbdatei &file, const dbrowdata &values, std::int64_t number,
                                 std::int64_t r, std::int64_t /*old_offset*/) {
    if (file_index < 0 || static_cast<std::size_t>(file_index) >= fdbnamen_.size())
        return false;
    // The values must cover exactly the current columns.
    if (static_cast<std::int64_t>(values.size()) != colcount())
        return false;
    if (number <= 0)
        number = ++fdbnamen_[static_cast<std::size_t>(file_index)].maxrec;
    std::string rec = dbformat::encode_record(number, '0', values);
    // The reader keeps 102400 bytes of a slot; a longer record could never be read back intact.
    if (rec.size() > max_record_bytes)
        return false;
    std::int64_t slot = -1;
    // first_free_candidate_ skips the run of slots already reused at the front of the list.
    for (std::int64_t i = first_free_candidate_; i <= fdbrowsinfdeletedrowindex_; ++i) {
        const FreeSlot &f = fdbrowsinfdeleted_[static_cast<std::size_t>(i)];
        // Example: a 120-byte record needs a slot of length 121 or more.
        if (f.file == file_index && f.length >= static_cast<std::int64_t>(rec.size()) + 1) {
            slot = i;
            break;
        }
    }
    RowInfo &ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    if (slot >= 0) {
        FreeSlot f = fdbrowsinfdeleted_[static_cast<std::size_t>(slot)];
        // file = -1 marks the slot taken; the candidate start then moves past every taken slot at
        // the front.
        fdbrowsinfdeleted_[static_cast<std::size_t>(slot)].file = -1;
        while (first_free_candidate_ <= fdbrowsinfdeletedrowindex_ &&
               fdbrowsinfdeleted_[static_cast<std::size_t>(first_free_candidate_)].file < 0)
            ++first_free_candidate_;
        // Padded with NULs to the slot length; readers drop NULs, so the padding never reaches a
        // field.
        rec.resize(static_cast<std::size_t>(f.length), '\0');
        const auto off = static_cast<std::uint64_t>(f.offset);
        if (unsafe_writes_) {
            write_or_throw(file, off, rec.data(), dbformat::head_size);
            write_or_throw(file, off + dbformat::head_size, rec.data() + dbformat::head_size,
                           rec.size() - dbformat::head_size);
        } else {
            // Body first while the head still says "deleted", then the number, then the flag that makes it live.
            write_or_throw(file, off + dbformat::head_size, rec.data() + dbformat::head_size,
                           rec.size() - dbformat::head_size);
            // The head is written up to the flag; the barrier then makes body and number durable
            // before the flag turns the record live.
            write_or_throw(file, off, rec.data(), dbformat::flag_offset);
            barrier(file);
            write_or_throw(file, off + dbformat::flag_offset, "0", 1);
        }
        ri = RowInfo::make('N', file_index, number, f.offset, f.length);
        return true;
    }
    // Appends at the cached size, which each successful append advances.
    const std::uint64_t at = file.size;
    if (unsafe_writes_) {
        std::string head = std::string(1, dbformat::stx) + rec.substr(0, dbformat::head_size);
        write_or_throw(file, at, head.data(), head.size());
        write_or_throw(file, at + head.size(), rec.data() + dbformat::head_size, rec.size() - dbformat::head_size);
        // The stored size includes the stx.
        file.size = at + 1 + rec.size();
        increment_dc(file);
    } else if (sync_policy_ != SyncPolicy::EachChange) {
        // Batched (an index build): the record goes in live with one write and the count follows at the next
        // flush. Without a barrier the three writes below would reach the disk in any order anyway; against a
        // process that dies in the middle of this write, the loader drops a last record cut short, and it
        // counts the records itself.
        std::string data;
        data.reserve(rec.size() + 1);
        data += dbformat::stx;
        data += rec;
        // The count is read before anything is appended, so a read failure throws with the file
        // untouched.
        const std::int64_t dc = dc_lesen(file);
        try {
            write_or_throw(file, at, data.data(), data.size());
        } catch (...) {
            (void)file.f.truncate(at);
            throw;
        }
        file.size = at + data.size();
        // A damaged count (-1) is left for the next load to repair; otherwise the increment waits
        // in the cache for dc_nachtragen.
        if (dc >= 0) {
            file.dc = dc + 1;
            file.dc_offen = true;
        }
    } else {
        // Appended as a deleted record, counted, then switched live by its flag.
        std::string data;
        data.reserve(rec.size() + 1);
        data += dbformat::stx;
        data += rec;
        // The appended copy's flag says deleted; the 1 skips the stx in front.
        data[1 + dbformat::flag_offset] = '1';
        try {
            write_or_throw(file, at, data.data(), data.size());
            increment_dc(file);
        } catch (...) {
            // A record cut short (a full disk) or not counted is taken off again: the file ends with its last
            // whole, counted record.
            (void)file.f.truncate(at);
            throw;
        }
        file.size = at + data.size();
        // Record and count are durable before the flag write makes the record live.
        barrier(file);
        write_or_throw(file, at + 1 + dbformat::flag_offset, "0", 1);
    }
    // The offset is past the stx and the length excludes it, matching the slots the loader
    // records.
    ri = RowInfo::make('N', file_index, number, static_cast<std::int64_t>(at + 1),
                       static_cast<std::int64_t>(rec.size()));
    return true;
}

// Writes row r back to its file according to its state: 'C' inserts, 'D' deletes, 'U' replaces,
// 'N' does nothing. Placeholder cells are first filled from the record on disk. In memory modes 0
// and 5, cells not kept are afterwards reset to placeholders, whatever the outcome.
bool TDbDynGridFileHandler::dbf_fileupdate(std::int64_t r) {
    assert_base("dbf_fileupdate()", fh_source);
    const std::string prefix = "TDbDynGrid: updatefile: ";
    if (fdbmode_ == 0) {
        dialogs_.warning(prefix + "Nicht möglich in Modus " + std::to_string(fdbmode_));
        return false;
    }
    if (r < 0 || r >= rowcount()) {
        dialogs_.warning(prefix + "row (" + std::to_string(r) + ") Außerhalb Bereich" + quelle());
        return false;
    }
    // A copy: _ins overwrites row r's info, and the 'U' branch still needs the old offset, length
    // and number.
    const RowInfo ri = fdbrowsinf_[static_cast<std::size_t>(r)];
    std::int32_t file_index = -1;
    if (ri.state == 'C') {
        // New rows always go to the last file in fdbnamen_.
        if (fdbnamen_.empty() || fdbnamen_.back().dbname.empty()) {
            dialogs_.warning(prefix + "create Dateiname unbekannt!");
            return false;
        }
        file_index = static_cast<std::int32_t>(fdbnamen_.size() - 1);
    } else {
        if (ri.file < 0 || static_cast<std::size_t>(ri.file) >= fdbnamen_.size()) {
            dialogs_.warning(prefix + std::to_string(r) + " Dateiname unbekannt!");
            return false;
        }
        file_index = ri.file;
    }
    bool ok = true;
    try {
        const std::int64_t cc = colcount();
        dbrowdata values(static_cast<std::size_t>(cc));
        bool placeholder = false;
        for (std::int64_t c = 0; c < cc; ++c) {
            const std::uint64_t ref = cell_ref(c, r);
            if (CellArena::is_placeholder(ref))
                placeholder = true;
            else
                values[static_cast<std::size_t>(c)] = std::string(arena_.view(ref));
        }
        // Only rows that have a record on disk can have their placeholders filled.
        if (placeholder && ri.state != 'C' && ri.state != 'D') {
            dbrowdata fromfile;
            if (!dbfgetrowfromfile(r, fromfile)) {
                dialogs_.warning("TDbDynGrid: db_getrow: Nachladen von Datensatz " + std::to_string(r) +
                                 " aus Datei nicht möglich!" + quelle());
                return false;
            }
            for (std::int64_t c = 0; c < cc; ++c)
                if (CellArena::is_placeholder(cell_ref(c, r)))
                    values[static_cast<std::size_t>(c)] = fromfile[static_cast<std::size_t>(c)];
            placeholder = false;
        }
        // A new row with a placeholder has nothing to fill it from; a deleted row needs no values.
        if (placeholder && ri.state != 'D') {
            dialogs_.warning("Interner dbfehler: insrow daten beinhaltet nicht gepuffertes feld!");
            return false;
        }
        std::string path;
        dbdatei *file = nullptr;
        bool readonly = false;
        if (!dbf_getnamedfile(static_cast<std::size_t>(file_index), path, file, readonly)) {
            dialogs_.warning("db_addload() " + replace_first("Fehler beim Öffnen von %s", path));
            return false;
        }
        // A read-only file counts as success with nothing written, and the row info is left as it
        // was.
        if (readonly)
            return true;
        try {
            switch (ri.state) {
            case 'C':
                if (!_ins(file_index, *file, values, 0, r, -1))
                    throw DbError("Fehler in _ins!");
                break;
            case 'D':
                if (!_del(r, *file))
                    throw DbError("Fehler in _del!");
                break;
            case 'N':
                break;
            case 'U': {
                if (ri.rec < 0)
                    throw DbError("Rec nicht lesbar");
                if (unsafe_writes_) {
                    if (!_del(r, *file))
                        throw DbError("Fehler in _del!");
                    if (!_ins(file_index, *file, values, ri.rec, r, -1))
                        throw DbError("Fehler in _ins!");
                    break;
                }
                // The new record goes live before the old one is deleted; the old slot is free only afterwards.
                if (!_ins(file_index, *file, values, ri.rec, r, ri.offset))
                    throw DbError("Fehler in _ins!");
                barrier(*file);
                if (!mark_deleted(*file, ri.offset, ri.rec))
                    throw DbError("Fehler in _del!");
                add_free_slot(ri.file, ri.offset, ri.length);
                break;
            }
            default:
                throw DbError("dbdaten in " + std::to_string(r) + " ungültig! (" + rowinfo_text(r) + ")");
            }
            // Runs only when the write succeeded, so the sync policy applies to completed changes.
            after_change(*file);
        } catch (const std::exception &e) {
            if (schreibfehler_melden())
                dialogs_.warning(prefix + e.what() + quelle());
            ok = false;
        }
    } catch (...) {
        ok = false;
    }
    // Cells that are not kept in memory go back to the placeholder.
    if (fdbmemorymode_ == 0 || fdbmemorymode_ == 5) {
        for (std::int64_t c = 0; c < colcount(); ++c) {
            // Mode 5 keeps indexed columns and columns beyond the settings; mode 0 keeps none.
            const bool keep = fdbmemorymode_ == 5 && (static_cast<std::size_t>(c) >= Fdbindexeinstellungen_.size() ||
                                                      Fdbindexeinstellungen_[static_cast<std::size_t>(c)]);
            if (!keep)
                set_cell_ref(c, r, CellArena::placeholder_ref);
        }
    }
    return ok;
}

} // namespace kk::db
