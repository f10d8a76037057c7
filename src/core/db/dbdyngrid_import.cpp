/*
 * Converts an old revision A or B database file into a revision C file of the same name. It first
 * renames the file to a timestamped backup, then reads the backup in chunks and splits it into
 * CR-ended lines. The first line is parsed as the header, which creates and opens the new file
 * through TDbDynGrid, and each later line is parsed as a record and appended. The line lambdas
 * share the parse state (revision, dc, cc, the line buffer) by reference, so header_line must run
 * before any data_line. Any exception in the read loop is reported once with the backup name, and
 * the grid is closed either way.
 */
#include "db/dbdyngrid_import.h"

#include <cstring>
#include <memory>
#include <vector>

#include "db/dbdyngrid.h"
#include "db/errors.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/regular_open.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::db {

namespace {

// Upper bound for the read buffer; a smaller file gets a buffer one byte larger than its size, so
// it is read in a single call.
constexpr std::size_t read_chunk = 1048577;
constexpr char field_end = '\xA1';
constexpr char sub_mark = '\xBF';
const std::string prefix = "TDBdyngridimport DoConvert(): ";

// True only for a non-empty run of ASCII digits; signs, blanks and the empty string all fail.
bool is_decimal(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits at each 0xA1 terminator: "a\xA1b\xA1" gives {"a","b"} because a trailing terminator adds
// no empty field, while "a\xA1\xA1b" gives {"a","","b"}; an empty line gives no fields.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(field_end, start);
        if (end == std::string_view::npos) {
            out.push_back(line.substr(start));
            break;
        }
        out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

// Returns false with a warning when the file is missing or its header is unreadable; returns true
// for any valid header, so a revision C file yields true with the flag false.
bool TDBdyngridimport::checkheaderrevision(const std::string &datei, bool &istkonvertierbaredatei,
                                           ui::Dialogs &dialogs) {
    // Cleared first so every failure path leaves the flag false.
    istkonvertierbaredatei = false;
    if (!platform::file_exists(datei)) {
        dialogs.warning(prefix + platform::mit_wert("%s existiert nicht!", datei));
        return false;
    }
    try {
        std::string error;
        platform::FileHandle f = platform::open_regular(datei, &error);
        if (!f.valid())
            throw DbError(error);
        char head[16];
        // A file shorter than 16 bytes is reported as an invalid header, not as a read error.
        const long long n = f.read_at(0, head, sizeof head);
        if (n < 16)
            throw DbError("Dies ist keine gültige Datei! (HEADER)");
        if (std::memcmp(head, "#DB", 3) != 0)
            throw DbError("Dies ist keine gültige Datei! (HEADER)");
        // Byte 15 holds the revision letter, and a zero byte there means no revision was written.
        if (head[15] == '\0')
            throw DbError("Dies ist keine gültige Datei! (HEADER Rev)");
        istkonvertierbaredatei = head[15] == 'A' || head[15] == 'B';
        return true;
    } catch (const std::exception &) {
        dialogs.warning("checkheader(): Headerprüfung fehlgeschlagen");
        return false;
    }
}

// The whole conversion runs inside the constructor; the outcome is visible only through the
// dialogs and backup_name().
TDBdyngridimport::TDBdyngridimport(const std::string &datei, ui::Dialogs &dialogs, ui::Progress *progress)
    : dialogs_(dialogs), progress_(progress) {
    if (!DoConvert(datei))
        dialogs_.warning(platform::mit_wert("Datenkonvertierung von %s fehlgeschlagen", datei));
}

// The original is renamed before anything is read, so the new file can be created under the
// original path; if the rename fails, the file is left untouched.
bool TDBdyngridimport::DoConvert(const std::string &datei) {
    if (!platform::file_exists(datei)) {
        dialogs_.warning(prefix + platform::mit_wert("%s existiert nicht!", datei));
        return false;
    }
    // The local-time suffix keeps repeated conversions from reusing one backup name.
    const std::string backup = datei + ".oldrevision" + platform::format_compact_millis(platform::now_local());
    if (!platform::rename_file(datei, backup, false)) {
        dialogs_.warning(prefix + platform::mit_wert("%s konnte nicht umbenannt werden!", datei));
        return false;
    }
    // Set only after a successful rename, so backup_name() stays empty when the move fails.
    backup_ = backup;
    TDbDynGrid db("Importer", dialogs_);
    db.set_sync_policy(SyncPolicy::Batched);
    // Last percentage sent to progress, so progress is updated only when the whole-number percent
    // changes.
    int shown = 0;
    if (progress_)
        progress_->pos(0, 100, "", false, true);
    try {
        std::string error;
        platform::FileHandle in = platform::open_regular(backup, &error);
        if (!in.valid())
            throw DbError(error);
        bool header_done = false;
        char revision = 0;
        std::int64_t dc = 0, cc = 0;
        std::int64_t processed = 0;
        std::string line;
        bool line_full = false;

        // Header fields: 0 must start with "#DB", 1 is the record count dc, 2 gives the revision
        // in its first byte, 3 is the column count cc, and 4 holds one '0' or '1' per column for
        // the index settings.
        auto header_line = [&](std::string_view l) {
            const auto fields = split_fields(l);
            const std::string_view sig = fields.empty() ? std::string_view() : fields[0];
            const char *expected = "#DB";
            for (std::size_t i = 0; i < 3; ++i)
                if (i >= sig.size() || sig[i] != expected[i])
                    throw DbError("Dies ist keine für diesen Betriebsmodus gültige Datei! (DATEIKENNUNG)");
            const std::string_view dcs = fields.size() > 1 ? platform::trim(fields[1]) : std::string_view();
            if (!is_decimal(dcs) || dcs.size() > 12)
                throw DbError("Dies ist keine für diesen Betriebsmodus gültige Datei! (DC)");
            // At most 12 digits always fits in long long, so stoll cannot overflow here.
            dc = std::stoll(std::string(dcs));
            // The revision is only stored here; it is checked on each data line, after the target
            // file already exists.
            revision = fields.size() > 2 && !fields[2].empty() ? fields[2][0] : '\0';
            const std::string_view ccs = fields.size() > 3 ? platform::trim(fields[3]) : std::string_view();
            // A file cannot describe more columns than a revision C header holds.
            if (!is_decimal(ccs) || ccs.size() > 3 || std::stoll(std::string(ccs)) < 1 ||
                std::stoll(std::string(ccs)) > static_cast<long long>(max_columns))
                throw DbError("Dies ist keine für diesen Betriebsmodus gültige Datei! (CC)");
            cc = std::stoll(std::string(ccs));
            // Settings default to true: with cc=4 and "01", the result is {false,true,true,true},
            // and characters beyond cc are ignored.
            Rindexeinstellungen settings(static_cast<std::size_t>(cc), true);
            const std::string_view st = fields.size() > 4 ? fields[4] : std::string_view();
            for (std::size_t i = 0; i < settings.size() && i < st.size(); ++i)
                settings[i] = st[i] == '1';
            // Name is the file name minus its last three characters, e.g. "kunden.db" gives
            // "kunden".
            const std::string name = std::string(platform::extract_file_name(datei))
                                         .substr(0, platform::extract_file_name(datei).size() - 3);
            if (!db.db_createfile(datei, cc, settings, "", {}))
                throw DbError("Datei " + name + " kann nicht reinitialisiert werden! db_createfile()");
            if (!db.db_init(std::string(platform::extract_file_path(datei)), {name}, 5))
                throw DbError("Datei " + name + " kann nicht reinitialisiert werden! db_init()");
        };

        // A data line is 0xBF, then a head of a ten-digit number, 0xBF and a one-digit flag, then
        // one field per column; lines of 14 bytes or fewer, terminator included, are skipped
        // uncounted.
        auto data_line = [&](std::string_view l) {
            if (l.size() <= 14)
                return;
            ++processed;
            // The percent is rounded to nearest: processed=1 and dc=3 give (100+50)/3 = 50; with
            // dc of 0 no updates are sent.
            if (dc > 0 && processed < dc) {
                const int value = static_cast<int>((processed * 100 + 50) / dc);
                if (value != shown) {
                    shown = value;
                    if (progress_)
                        progress_->pos(value, 100, "", false, true);
                }
            }
            if (l[0] != sub_mark)
                throw DbError("Lesefehler(Start) bei pos " + std::to_string(processed));
            auto fields = split_fields(l.substr(1));
            const std::string_view head = fields.empty() ? std::string_view() : fields[0];
            const std::size_t mark = head.find(sub_mark);
            const std::string_view number = head.substr(0, mark);
            const std::string_view flag = mark == std::string_view::npos ? std::string_view() : head.substr(mark + 1);
            if (number.size() != 10 || !is_decimal(number))
                throw DbError("Lesefehler(Pos) bei " + std::to_string(processed) + " (" +
                              platform::latin1_to_utf8(number) + ")");
            if (flag.size() != 1 || !is_decimal(flag))
                throw DbError("Lesefehler(Flag) bei " + std::to_string(processed) + " (" +
                              platform::latin1_to_utf8(flag) + ")");
            // Checked per record, so an unsupported header revision fails at the first data line
            // long enough to parse.
            if (revision != 'A' && revision != 'B')
                throw DbError("Ungültige Dateirev: " + platform::latin1_to_utf8(std::string_view(&revision, 1)));
            // Only records with flag '0' are copied; any other digit drops the record.
            if (flag[0] != '0')
                return;
            // Missing trailing fields leave those columns empty, and fields beyond cc are ignored.
            dbrowdata values(static_cast<std::size_t>(cc));
            for (std::int64_t c = 0; c < cc; ++c) {
                if (static_cast<std::size_t>(c + 1) >= fields.size())
                    break;
                std::string v = platform::latin1_to_utf8(fields[static_cast<std::size_t>(c + 1)]);
                // 0xBF becomes U+00BF (C2 BF) in UTF-8; the subfield mark of revision C is TAB.
                std::string out;
                out.reserve(v.size());
                // A C2 BF pair can only come from source byte 0xBF, because source 0xC2 becomes C3
                // 82; so "a\xBFb" turns into "a\tb".
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (v[i] == '\xC2' && i + 1 < v.size() && v[i + 1] == '\xBF') {
                        out += '\t';
                        ++i;
                    } else {
                        out += v[i];
                    }
                }
                values[static_cast<std::size_t>(c)] = std::move(out);
            }
            if (db.db_addrow(values) < 0)
                throw DbError("db_addrow() Fehler");
        };

        // Appends a terminator when it is missing, so split_fields sees the same shape for every
        // line; the first finished line goes to header_line, later lines to data_line.
        auto finish_line = [&]() {
            if (line.empty() || line.back() != field_end)
                line += field_end;
            if (!header_done) {
                header_done = true;
                header_line(line);
            } else {
                data_line(line);
            }
            line.clear();
            line_full = false;
        };

        // When the size is unknown, value_or(0) gives a one-byte buffer and the loop still reads
        // the whole file byte by byte.
        const std::size_t bufsize =
            static_cast<std::size_t>(std::min<std::uint64_t>(read_chunk, in.size().value_or(0) + 1));
        std::unique_ptr<char[]> bufmem(new char[bufsize]);
        const std::string_view buf(bufmem.get(), bufsize);
        std::uint64_t pos = 0;
        // Marks characters read since the last CR, so a final line without CR is still processed.
        bool pending = false; // a line has begun
        for (;;) {
            const long long n = in.read_at(pos, bufmem.get(), buf.size());
            if (n < 0)
                throw DbError(platform::error_text(errno));
            if (n == 0)
                break;
            // Only CR ends a line; LF and NUL are dropped, so CRLF and CR-only files parse alike,
            // and bytes beyond max_record_bytes are cut off.
            for (long long i = 0; i < n; ++i) {
                const char ch = bufmem[static_cast<std::size_t>(i)];
                if (ch == '\r') {
                    finish_line();
                    pending = false;
                } else if (ch != '\n' && ch != '\0') {
                    pending = true;
                    if (line.size() < max_record_bytes)
                        line += ch;
                    else
                        line_full = true;
                }
            }
            pos += static_cast<std::uint64_t>(n);
        }
        // An empty file still passes an empty line to header_line, which fails the "#DB" check and
        // reaches the catch below.
        if (pending || !header_done)
            finish_line();
        (void)line_full;
    } catch (const std::exception &) {
        // The backup stays in place, and the partly written target is still closed below.
        dialogs_.warning(prefix +
                         platform::mit_wert("Die Altdaten konnten nicht konvertiert werden, ein Backup der Daten wird "
                                            "in der Datei %s gehalten!",
                                            backup));
    }
    // Runs on the success path and the failure path alike.
    db.db_done();
    if (progress_)
        progress_->closeframe();
    return true;
}

} // namespace kk::db
