// The engine: row states, memory modes, free-slot reuse, messages, the read-only path and view notices.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "db_test_util.h"
#include "platform/files.h"

using namespace kk::db;
using kk::db::test::DbTest;
using kk::db::test::read_bytes;
using kk::db::test::write_bytes;

namespace {

// One record as it appears in the file: a 0x02 byte, then the encoding of record number n with its
// flag and values.
std::string rec(std::int64_t n, char flag, const std::vector<std::string> &v) {
    return std::string(1, '\x02') + dbformat::encode_record(n, flag, v);
}

// Each notice is recorded as text in order, so a test can compare the whole sequence.
struct View : GridObserver {
    std::vector<std::string> calls;
    void rows_changed(std::int64_t a, std::int64_t b) override {
        calls.push_back("rows " + std::to_string(a) + "-" + std::to_string(b));
    }
    void row_count_changed(std::int64_t r, std::int64_t c) override {
        calls.push_back("shape " + std::to_string(r) + "x" + std::to_string(c));
    }
    void reset() override { calls.push_back("reset"); }
};

// Exposes an internal file operation to check its lock assertion.
struct Exposed : TDbDynGrid {
    using TDbDynGrid::TDbDynGrid;
    // This calls dbf_fileupdate outside the lock that the public calls take; ViewNoticesAndLocks
    // expects it to throw AssertionFailure.
    bool update_without_lock(std::int64_t r) { return dbf_fileupdate(r); }
};

} // namespace

class Engine : public DbTest {
protected:
    // Creates an empty file with one column per settings entry in the test folder. The maker
    // closes it on return.
    void make(const std::string &name, const std::vector<bool> &settings) {
        TDbDynGrid maker("maker", dialogs);
        ASSERT_TRUE(maker.db_createfile(path(name + ".db"), static_cast<std::int64_t>(settings.size()), settings,
                                        "#MEDIAINDEX", {}));
    }
};

TEST_F(Engine, DoneLeavesOneEmptyRowThatAddReuses) {
    make("a", {true, true});
    TDbDynGrid db("Backupgrid", dialogs);
    // Before db_init the grid is in mode 0 and refuses adds with a message.
    EXPECT_EQ(db.db_addrow({"x", "y"}), -1);
    EXPECT_EQ(dialogs.last_text(), "TDbDynGrid: addrow: Nicht möglich in Modus 0");
    ASSERT_TRUE(db.db_init(folder(), {"A"}, 9));
    EXPECT_EQ(db.db_getmode(), 1);
    // After the load, mode 1 holds a single empty row, and the first add fills it as row 0.
    EXPECT_EQ(db.rowcount(), 1);
    EXPECT_EQ(db.db_addrow({"x"}), -1);
    EXPECT_EQ(dialogs.last_text(), "TDbDynGrid: addrow: Übergebene Spaltenanzahl stimmt nicht!");
    EXPECT_EQ(db.db_addrow({"x", "y"}), 0);
    EXPECT_EQ(db.db_addrow({"z", "w"}), 1);
    db.db_done();
    EXPECT_EQ(db.db_getmode(), 0);
    EXPECT_EQ(db.colcount(), 2);
    // db_done keeps the column count and leaves one empty row with no row info; reloading brings
    // both rows back.
    EXPECT_EQ(db.rowcount(), 1);
    EXPECT_EQ(db.rowinfo_text(0), "");
    ASSERT_TRUE(db.db_init(folder(), {"a"}, 9));
    EXPECT_EQ(db.rowcount(), 2);
    EXPECT_EQ(db.getcell(1, 1), "w");
    EXPECT_EQ(db.db_getdbfilesinf(), path("a.db") + " offen:J readonly:N\r");
}

TEST_F(Engine, GrowthStepAndCapacity) {
    // The file is written by hand: a one-column header whose ten-digit count at byte 17 is set to
    // 60000, followed by 60000 records numbered from 1.
    std::string file = dbformat::build_header(1, {true}, "", {});
    file.replace(17, 10, dbformat::ten_digits(60000));
    for (int i = 1; i <= 60000; ++i)
        file += rec(i, '0', {"r" + std::to_string(i)});
    write_bytes(path("big.db"), file);
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"big"}, 9));
    EXPECT_EQ(db.rowcount(), 60000);
    // With 60000 rows the grid grows in steps of 50000 to a capacity of 100000; db_done drops both
    // back to 10000.
    EXPECT_EQ(db.growth_step(), 50000);
    EXPECT_EQ(db.intenalmrc(), 100000);
    EXPECT_EQ(db.getcell(0, 59999), "r60000");
    // The 31000th record is row 30999, since rows count from 0 and record numbers from 1.
    EXPECT_EQ(db.indexof("r31000", 0), 30999);
    db.db_done();
    EXPECT_EQ(db.growth_step(), 10000);
    EXPECT_EQ(db.intenalmrc(), 10000);
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(Engine, MemoryModes) {
    make("m", {true, false});
    {
        TDbDynGrid w("w", dialogs);
        ASSERT_TRUE(w.db_init(folder(), {"m"}, 9));
        w.db_addrow({"name", "pfad"});
    }
    struct Case {
        int mode;
        bool col0_placeholder, col1_placeholder;
    } cases[] = {{9, false, false}, {5, false, true}, {0, true, true}, {3, false, true}};
    for (const auto &c : cases) {
        TDbDynGrid db("t", dialogs);
        ASSERT_TRUE(db.db_init(folder(), {"m"}, c.mode));
        EXPECT_EQ(db.cell_is_placeholder(0, 0), c.col0_placeholder) << c.mode;
        EXPECT_EQ(db.cell_is_placeholder(1, 0), c.col1_placeholder) << c.mode;
        EXPECT_EQ(db.paint_text(1, 0), c.col1_placeholder ? "<Feld nicht geladen>" : "pfad");
        EXPECT_EQ(db.getcell(1, 0), "pfad");
        dbrowdata row;
        ASSERT_TRUE(db.db_getrow(0, row));
        EXPECT_EQ(row, (dbrowdata{"name", "pfad"}));
        ASSERT_TRUE(db.db_updaterow(0, {"name2", "pfad2"}));
        EXPECT_EQ(db.cell_is_placeholder(1, 0), c.col1_placeholder) << c.mode;
        EXPECT_EQ(db.getcell(1, 0), "pfad2");
        // Writing the original values back gives the next mode the same file contents.
        ASSERT_TRUE(db.db_updaterow(0, {"name", "pfad"}));
    }
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(Engine, RowStatesAndMessages) {
    make("s", {true, true});
    TDbDynGrid db("Backupgrid", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"s"}, 9));
    db.db_addrow({"abc", "1"});
    db.db_addrow({"ABC", "2"});
    // indexof is case-sensitive. indexofCIS ignores case, so "ABC" first matches row 0, and its
    // third argument is the starting row. A column beyond the grid gives -1.
    EXPECT_EQ(db.indexof("ABC", 0), 1);
    EXPECT_EQ(db.indexofCIS("ABC", 0), 0);
    EXPECT_EQ(db.indexofCIS("abc", 0, 1), 1);
    EXPECT_EQ(db.indexof("x", 0), -1);
    EXPECT_EQ(db.indexof("abc", 7), -1);
    // A deleted row keeps its place in the grid but fails db_checkrow. Update, delete and get on
    // it fail, each with a message.
    ASSERT_TRUE(db.db_delrow(0));
    EXPECT_FALSE(db.db_checkrow(0));
    EXPECT_EQ(db.paint_text(0, 0), "<Feld gelöscht>");
    EXPECT_FALSE(db.db_updaterow(0, {"x", "y"}));
    EXPECT_FALSE(db.db_delrow(0));
    dbrowdata row;
    EXPECT_FALSE(db.db_getrow(0, row));
    std::string name;
    std::int64_t number = 0;
    EXPECT_FALSE(db.db_getrecinf(0, name, number));
    // For a deleted row db_getrecinf sets the number to -1; for row 1 it gives the file name "s"
    // and record number 2.
    EXPECT_EQ(number, -1);
    ASSERT_TRUE(db.db_getrecinf(1, name, number));
    EXPECT_EQ(name, "s");
    EXPECT_EQ(number, 2);
    // Out-of-range getcell returns an empty string, and out-of-range setcell changes nothing; both
    // show a message naming the grid.
    EXPECT_EQ(db.getcell(0, 2), "");
    EXPECT_EQ(db.getcell(2, 0), "");
    db.setcell(0, 5, "x");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   "TDbDynGrid: updaterow: Zeile wurde gelöscht",
                                   "TDbDynGrid: deleterow: Zeile wurde gelöscht",
                                   "TDbDynGrid: getrow: Zeile wurde gelöscht",
                                   "TDbDynGrid: getcell: row (2)  Außerhalb Bereich\n\rQuelle:Backupgrid",
                                   "TDbDynGrid: getcell: col (2)  Außerhalb Bereich\n\rQuelle:Backupgrid",
                                   "TDbDynGrid: setcell: row (5)  Außerhalb Bereich\n\rQuelle:Backupgrid",
                               }));
    // A row whose record cannot be stored stays in state "C" and counts as deleted.
    dialogs.clear();
    // A 200000-character cell cannot be stored. The row is still added as row 2 but stays in state
    // C, and two messages report the failed write.
    const std::int64_t r = db.db_addrow({std::string(200000, 'x'), ""});
    EXPECT_EQ(r, 2);
    EXPECT_EQ(db.rowinfo_text(r), "C\tx\tx\tx\tx\tx\t");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   "TDbDynGrid: updatefile: Fehler in _ins!\n\rQuelle:Backupgrid",
                                   "TDbDynGrid: addrow: row (2) Fehler beim Updaten der Datei!\n\rQuelle:Backupgrid"}));
    EXPECT_FALSE(db.db_getrow(r, row));
    EXPECT_FALSE(db.db_checkrow(r));
    db.db_done();
    // After db_done the grid is in mode 0 again, where delete and record info are refused with a
    // message.
    EXPECT_FALSE(db.db_delrow(0));
    EXPECT_EQ(dialogs.last_text(), "TDbDynGrid: deleterow: Nicht möglich in Modus 0");
    EXPECT_FALSE(db.db_getrecinf(0, name, number));
    EXPECT_EQ(dialogs.last_text(), "TDbDynGrid: getrecinf: Nicht möglich in Modus 0");
}

TEST_F(Engine, FreeSlotReuse) {
    make("f", {true});
    make("g", {true});
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"f", "g"}, 9));
    // New rows go to the last file.
    db.db_addrow({std::string(100, 'a')});
    db.db_addrow({std::string(100, 'b')});
    const auto size_g = read_bytes(path("g.db")).size();
    ASSERT_TRUE(db.db_delrow(0));
    // A shorter record takes the first free slot of its own file, padded with 0x00; the file keeps its length.
    EXPECT_EQ(db.db_addrow({"kurz"}), 2);
    std::string g = read_bytes(path("g.db"));
    EXPECT_EQ(g.size(), size_g);
    const std::string written = dbformat::encode_record(3, '0', {"kurz"});
    EXPECT_EQ(g.substr(1025, written.size()), written);
    const std::size_t slot = dbformat::encode_record(1, '0', {std::string(100, 'a')}).size();
    EXPECT_EQ(g.substr(1025 + written.size(), slot - written.size()), std::string(slot - written.size(), '\0'));
    // The row info fields are state, file, record number, flag, offset and slot size.
    EXPECT_EQ(db.rowinfo_text(2), "N\tg\t0000000003\t0\t1025\t" + std::to_string(slot) + "\t");
    EXPECT_EQ(db.freeslot_texts(), std::vector<std::string>{""});
    // A record as long as the slot does not fit (one byte must remain): it is appended.
    ASSERT_TRUE(db.db_delrow(2));
    // 100 c's encode to exactly the slot's size, so the record does not fit and g grows.
    db.db_addrow({std::string(100, 'c')});
    EXPECT_GT(read_bytes(path("g.db")).size(), size_g);
    // An update writes its new record elsewhere and frees its old slot afterwards.
    const auto before = read_bytes(path("g.db")).size();
    // The update writes "b2" into the free slot at offset 1025, so g keeps its size. Row 1 keeps
    // record number 2, and its old slot joins the end of the free list.
    ASSERT_TRUE(db.db_updaterow(1, {"b2"}));
    EXPECT_EQ(db.rowinfo_text(1), "N\tg\t0000000002\t0\t1025\t" + std::to_string(slot) + "\t");
    EXPECT_EQ(read_bytes(path("g.db")).size(), before);
    EXPECT_EQ(db.freeslot_texts().back().substr(0, 8), "N\tg\tx\tx\t");
    db.db_done();
    // A free slot of file g is never used for a record of file f.
    TDbDynGrid two("t", dialogs);
    // With g first and f last, new rows go to f even though g has a free slot; g's rows come first
    // in the grid.
    ASSERT_TRUE(two.db_init(folder(), {"g", "f"}, 9));
    const auto f_before = read_bytes(path("f.db")).size();
    two.db_addrow({"x"});
    EXPECT_GT(read_bytes(path("f.db")).size(), f_before);
    EXPECT_EQ(two.getcell(0, 0), "b2");
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(Engine, SecondOpenerGetsReadOnly) {
    make("r", {true});
    TDbDynGrid writer("w", dialogs);
    ASSERT_TRUE(writer.db_init(folder(), {"r"}, 9));
    writer.db_addrow({"eins"});
    TDbDynGrid reader("r", dialogs);
    // The second opener of a locked file gets read-only mode and one notice.
    ASSERT_TRUE(reader.db_init(folder(), {"r"}, 9));
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{
                  "Achtung: ein anderer Prozess blockiert den Schreibzugriff auf " + path("r.db") +
                  "! Die Datei wurde im Lesemodus geöffnet (Rückschreiben von Daten ist nicht möglich)!"});
    EXPECT_EQ(reader.db_getdbfilesinf(), path("r.db") + " offen:J readonly:J\r");
    const std::string before = read_bytes(path("r.db"));
    EXPECT_TRUE(reader.db_updaterow(0, {"zwei"}));
    EXPECT_EQ(reader.getcell(0, 0), "zwei");
    EXPECT_TRUE(reader.db_delrow(0));
    EXPECT_EQ(reader.db_addrow({"drei"}), 1);
    // In read-only mode updates, deletes and adds succeed in memory only; the file's bytes stay as
    // they were.
    EXPECT_EQ(read_bytes(path("r.db")), before);
    writer.db_done();
    dialogs.clear();
    // A file that is already open elsewhere cannot be created anew.
    reader.db_done();
    TDbDynGrid again("w", dialogs);
    ASSERT_TRUE(again.db_init(folder(), {"r"}, 9));
    dialogs.answer(kk::ui::Answer::Yes);
    // The closed writer cannot create r.db anew while the grid "again" holds it open, even with
    // the question answered yes.
    EXPECT_FALSE(writer.db_createfile(path("r.db"), 1, {true}, "", {}));
    EXPECT_EQ(dialogs.last_text(),
              "Fehler beim Erstellen von " + path("r.db") + "\n\rDatei wird von einem anderen Prozess belegt (err=11)");
}

TEST_F(Engine, InterruptedUpdateIsRepairedOnLoad) {
    // Two live records with one number: the state a killed update leaves behind.
    std::string file = dbformat::build_header(1, {true}, "", {});
    // Record number 5 appears twice, the state a killed update leaves. The load keeps the first
    // record and turns the later one into a deleted row and a free slot.
    file.replace(17, 10, dbformat::ten_digits(3));
    file += rec(5, '0', {"alt"}) + rec(6, '0', {"andere"}) + rec(5, '0', {"neu"});
    write_bytes(path("u.db"), file);
    {
        TDbDynGrid db("t", dialogs);
        ASSERT_TRUE(db.db_init(folder(), {"u"}, 9));
        EXPECT_EQ(db.getcell(0, 0), "alt");
        EXPECT_EQ(db.getcell(0, 1), "andere");
        EXPECT_FALSE(db.db_checkrow(2));
        EXPECT_EQ(db.freeslot_texts().size(), 1u);
    }
    const std::string after = read_bytes(path("u.db"));
    // The last record now starts with number 0000000000 followed by a tab and flag 1, and the file
    // length is unchanged.
    EXPECT_EQ(after.substr(file.rfind('\x02') + 1, 12), "0000000000\t1");
    EXPECT_EQ(after.size(), file.size());
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(Engine, DuplicateFoundWhateverTheNumbersBefore) {
    // A high number early in the file and its twin after many low ones.
    std::string file = dbformat::build_header(1, {true}, "", {});
    // The twin of number 3000 is found even after 2000 lower numbers lie between the two. The
    // first record is kept, and the twin is rewritten as deleted.
    file.replace(17, 10, dbformat::ten_digits(2002));
    file += rec(3000, '0', {"erst"});
    for (int i = 1; i <= 2000; ++i)
        file += rec(i, '0', {"r"});
    file += rec(3000, '0', {"zwilling"});
    write_bytes(path("h.db"), file);
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"h"}, 9));
    EXPECT_EQ(db.getcell(0, 0), "erst");
    EXPECT_EQ(db.indexof("zwilling", 0), -1);
    EXPECT_EQ(read_bytes(path("h.db")).substr(file.rfind('\x02') + 1, 12), "0000000000\t1");
}

TEST_F(Engine, SetCellWritesWhenAsked) {
    make("c", {true, true});
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"c"}, 5));
    db.db_addrow({"a", "b"});
    // In mode 5 column 1 is not kept in memory. Without setupdateonsetcell this change stays in
    // memory.
    db.setcell(1, 0, "nur im Speicher");
    db.setupdateonsetcell(true);
    // This setcell writes the whole row, so column 1's earlier in-memory change reaches the file
    // too.
    db.setcell(0, 0, "geschrieben");
    db.db_done();
    ASSERT_TRUE(db.db_init(folder(), {"c"}, 9));
    EXPECT_EQ(db.getcell(0, 0), "geschrieben");
    EXPECT_EQ(db.getcell(1, 0), "nur im Speicher");
}

TEST_F(Engine, ViewNoticesAndLocks) {
    make("v", {true});
    View view;
    Exposed db("t", dialogs);
    db.setdrawgrid(&view);
    ASSERT_TRUE(db.db_init(folder(), {"v"}, 9));
    view.calls.clear();
    db.setdrawgridautorepaint(true);
    db.db_addrow({"a"});
    db.db_addrow({"b"});
    db.db_updaterow(1, {"c"});
    // The first add fills the empty row (rows 0-0), and the second grows the grid (shape 2x1, then
    // rows 1-1). The update notifies rows 1-1 again.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"rows 0-0", "shape 2x1", "rows 1-1", "rows 1-1"}));
    try {
        db.update_without_lock(0);
        FAIL();
    } catch (const AssertionFailure &e) {
        EXPECT_STREQ(e.what(), "dbf_fileupdate() fcs_Base not active!");
        EXPECT_EQ(e.source(), "_ShareIntern\\units\\db\\dbdyngridfilehandler_unit");
    }
    std::vector<std::string> log;
    // With the debug log on, each public call is bracketed by an Enter entry and a Leave entry.
    db.setdebuglog(true, [&](const std::string &e) { log.push_back(e); });
    db.db_addrow({"d"});
    EXPECT_EQ(log.front(), "Enter (request)00000000");
    EXPECT_EQ(log.back(), "Leave00000000");
    db.setdebuglog(false, nullptr);
    // Control characters other than tab become spaces: "a\x01\x1b\t" turns into "a  \t".
    EXPECT_EQ(TDbDynGrid::sanitise(std::string("a\x01\x1b\t", 4)), "a  \t");
}

TEST_F(Engine, FilesWithDifferentColumnCounts) {
    make("one", {true});
    make("two", {true, true});
    TDbDynGrid db("t", dialogs);
    // Files with different column counts are refused. The grid stays in mode 1 with the first
    // file's single column.
    EXPECT_FALSE(db.db_init(folder(), {"one", "two"}, 9));
    EXPECT_EQ(dialogs.last_text(), "db_init() Exception: Sie haben mehrere Dateien mit unterschiedlichem CC geladen, "
                                   "laden Sie die Datein einzeln!");
    EXPECT_EQ(db.db_getmode(), 1);
    EXPECT_EQ(db.colcount(), 1);
}

TEST_F(Engine, ExportHandsOverEveryRecord) {
    std::string file = dbformat::build_header(2, {true, false}, "", {});
    file.replace(17, 10, dbformat::ten_digits(3));
    // Three records are handed to the export: record 1, a deleted record with number 0 and flag 1,
    // and record 2.
    file += rec(1, '0', {"a", "b"}) + rec(0, '1', {"weg", "weg"}) + rec(2, '0', {"c", "d"});
    write_bytes(path("e.db"), file);
    std::vector<std::string> seen;
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(
        db.db_initexport(folder(), {"e"}, [&](std::int64_t f, std::int64_t dc, const dbrowdata &v, std::int64_t n) {
            seen.push_back(std::to_string(f) + "/" + std::to_string(dc) + "/" + v[0] + "," + v[1] + "/" +
                           std::to_string(n));
        }));
    // Each call gets the file index, the header's count, the values and a running number from 1.
    // The deleted record comes with empty values.
    EXPECT_EQ(seen, (std::vector<std::string>{"0/3/a,b/1", "0/3/,/2", "0/3/c,d/3"}));
    // The export opens in memory mode 0: nothing is kept, every read goes to the file.
    EXPECT_TRUE(db.cell_is_placeholder(0, 1));
    EXPECT_EQ(db.getcell(1, 1), "d");
}

TEST_F(Engine, BatchedWritesReachTheFileAtOnce) {
    make("b", {true});
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"b"}, 9));
    db.set_sync_policy(SyncPolicy::Batched);
    for (int i = 0; i < 50; ++i)
        db.db_addrow({"zeile " + std::to_string(i)});
    db.db_updaterow(3, {"neu"});
    db.db_delrow(4);
    // Written (not yet flushed): another reader sees every change.
    TDbDynGrid reader("r", dialogs);
    ASSERT_TRUE(reader.db_init(folder(), {"b"}, 9));
    // Rows follow the file: the updated row's new record was appended at the end.
    EXPECT_EQ(reader.rowcount(), 49);
    EXPECT_EQ(reader.getcell(0, 48), "neu");
    EXPECT_EQ(reader.indexof("zeile 3", 0), -1);
    EXPECT_EQ(reader.indexof("zeile 4", 0), -1);
    EXPECT_EQ(reader.indexof("zeile 49", 0), 47);
    EXPECT_TRUE(db.db_flush());
    db.set_sync_policy(SyncPolicy::EachChange);
    // The only messages allowed are notices starting with "Achtung:", such as the second opener's
    // read-only notice.
    for (const auto &t : dialogs.texts())
        EXPECT_EQ(t.substr(0, 8), "Achtung:") << t;
}

// A batched append is one write of the live record; the count follows at the flush. A record cut short at the
// end of the file (its writer died in the middle of that write) is no row, and a writer takes it off.
TEST_F(Engine, BatchedAppendsCountAtTheFlushAndACutLastRecordIsDropped) {
    make("c", {true, true});
    const std::string datei = path("c.db");
    // Reads the header's record count straight from the file.
    auto zaehler = [&] {
        const std::string b = *kk::platform::read_file(datei);
        std::int64_t dc = -1;
        dbformat::parse_ten_digits(std::string_view(b).substr(dbformat::dc_offset, 10), dc);
        return dc;
    };
    {
        TDbDynGrid db("t", dialogs);
        ASSERT_TRUE(db.db_init(folder(), {"c"}, 9));
        db.set_sync_policy(SyncPolicy::Batched);
        for (int i = 0; i < 3; ++i)
            db.db_addrow({"zeile " + std::to_string(i), "x"});
        // Batched appends do not raise the count before db_flush.
        EXPECT_LT(zaehler(), 3);
        EXPECT_TRUE(db.db_flush());
        EXPECT_EQ(zaehler(), 3);
        db.db_addrow({"zeile 3", "x"});
        db.db_done(); // closing writes the count too
        EXPECT_EQ(zaehler(), 4);
    }
    const std::string ganz = *kk::platform::read_file(datei);
    const std::size_t letzte = ganz.rfind(dbformat::stx);
    // The three cuts fall 5 bytes and 20 bytes into the last record, and one byte short of the
    // file's end.
    for (std::size_t schnitt : {letzte + 5, letzte + 20, ganz.size() - 1}) {
        ASSERT_TRUE(kk::platform::write_file(datei, ganz.substr(0, schnitt)));
        dialogs.clear();
        TDbDynGrid leser("r", dialogs);
        ASSERT_TRUE(leser.db_init(folder(), {"c"}, 9));
        // Each cut file loads with three rows, and every row's column 1 is intact.
        EXPECT_EQ(leser.rowcount(), 3) << schnitt;
        for (std::int64_t r = 0; r < leser.rowcount(); ++r)
            EXPECT_EQ(leser.getcell(1, r), "x") << schnitt;
        leser.db_done();
        // Taken off the file, the count set right.
        EXPECT_EQ(*kk::platform::read_file(datei),
                  ganz.substr(0, letzte).replace(dbformat::dc_offset, 10, dbformat::ten_digits(3)))
            << schnitt;
    }
}

// A file whose name on disk has capitals: every write and reload goes to that file (names are kept lower-cased),
// also after it was renamed to another spelling between two sessions; no second file appears.
TEST_F(Engine, FileNameWithCapitalsOnDisk) {
    make("Gemischt", {true, false});
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder()))
            names.push_back(e.path().filename().string());
        return names;
    };
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"Gemischt"}, 5));
    ASSERT_EQ(db.db_addrow({"a", "pa"}), 0);
    ASSERT_EQ(db.db_addrow({"b", "pb"}), 1);
    ASSERT_EQ(db.db_addrow({"c", "pc"}), 2);
    // Column 1 is not kept in memory: the update reloads it from the file before writing the row again.
    ASSERT_TRUE(db.db_updaterow(1, {"B", db.getcell(1, 1)}));
    ASSERT_TRUE(db.db_delrow(0));
    db.db_done();
    EXPECT_EQ(files(), std::vector<std::string>{"Gemischt.db"});

    std::filesystem::rename(path("Gemischt.db"), path("GEMISCHT.db"));
    // The file was renamed to capitals between sessions. Loading it as "gemischt" writes into
    // GEMISCHT.db, and no second file appears.
    ASSERT_TRUE(db.db_init(folder(), {"gemischt"}, 5));
    ASSERT_GE(db.db_addrow({"d", "pd"}), 0);
    db.db_done();
    EXPECT_EQ(files(), std::vector<std::string>{"GEMISCHT.db"});

    ASSERT_TRUE(db.db_init(folder(), {"GeMischt"}, 9));
    std::vector<std::string> rows;
    for (std::int64_t r = 0; r < db.rowcount(); ++r)
        if (!db.rowinfo(r).empty())
            rows.push_back(db.getcell(0, r) + "|" + db.getcell(1, r));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"B|pb", "c|pc", "d|pd"}));
    EXPECT_TRUE(dialogs.texts().empty());
}
