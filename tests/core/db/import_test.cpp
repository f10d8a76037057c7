// Revision A and B files are converted to revision C when they are opened.
#include <gtest/gtest.h>

#include "db/dbdyngrid.h"
#include "db/dbdyngrid_import.h"
#include "db/dbformat.h"
#include "db_test_util.h"
#include "platform/datetime.h"

using namespace kk::db;
using kk::db::test::DbTest;
using kk::db::test::read_bytes;
using kk::db::test::write_bytes;

namespace {

// Opens revision A and B fixture files through TDbDynGrid and TDBdyngridimport and checks that
// they are converted to revision C. On conversion a notice is shown, the old bytes are kept under
// a backup name, and rows come back in their old order with new record numbers. A broken record
// stops the conversion, but the rows read up to that point are kept. The fixture pins the clock so
// the backup name suffix is fixed. conversion_note is the text shown after the quoted file name.
const std::string conversion_note = "\n\rEs muss eine Datenkonvertierung durchgeführt werden. Dieser Vorgang passiert "
                                    "voll automatisch, benötigt aber einige Zeit!\n\r\n\rNach Abschluss der "
                                    "Konvertierung können Sie wie gewohnt weiter arbeiten.";

// Lists every cell row by row; unlike DbFormat::rows it does not consult db_checkrow.
std::vector<std::string> cells(TDbDynGrid &db) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < db.rowcount(); ++r)
        for (std::int64_t c = 0; c < db.colcount(); ++c)
            out.push_back(db.getcell(c, r));
    return out;
}

} // namespace

class Import : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Pins the clock after the base setup; the backup name appends it after ".oldrevision" as
        // year through milliseconds, zero-padded.
        kk::platform::set_clock_for_tests([] { return kk::platform::LocalDateTime{2024, 3, 7, 9, 5, 0, 123}; });
    }
    void TearDown() override {
        // An empty function restores the real clock before the base teardown runs.
        kk::platform::set_clock_for_tests({});
        DbTest::TearDown();
    }
    void copy_fixture(const std::string &name, const std::string &as) {
        // Fixtures are read from KK_TEST_DATA/db and written into the test folder under a new
        // name.
        write_bytes(path(as), read_bytes(std::string(KK_TEST_DATA) + "/db/" + name));
    }
};

TEST_F(Import, RevisionBBecomesRevisionC) {
    copy_fixture("rev_b.db", "Alt.db");
    const std::string old = read_bytes(path("Alt.db"));
    TDbDynGrid db("Backupgrid", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"Alt"}, 9));
    // The notice quotes the file name in lower case, although the file is named Alt.db.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"\"alt.db\"" + conversion_note});
    // The backup is the unchanged original.
    EXPECT_EQ(read_bytes(path("Alt.db.oldrevision20240307090500123")), old);
    EXPECT_EQ(cells(db), (std::vector<std::string>{"Titel eins", "/musik/eins.mp3", "Album\t3:20\t", "Titel zwei",
                                                   "/musik/zwei.mp3", "", "Käse", "C:\\Musik\\käse.mp3", "x"}));
    // New numbers 1 to 3 in the old order; the old index settings are kept.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(db.rowinfo_text(r).substr(0, 18), "N\talt\t000000000" + std::to_string(r + 1) + "\t0");
    const std::string now = read_bytes(path("Alt.db"));
    EXPECT_EQ(now[15], 'C');
    EXPECT_EQ(now.substr(17, 10), "0000000003");
    // The settings "100" survive, followed by the zero separator at offset 42.
    EXPECT_EQ(now.substr(39, 4), std::string("100") + '\0');
    // The first converted record starts right after the 1024-byte header.
    EXPECT_EQ(now.substr(1024, 14), "\x02"
                                    "0000000001\t0\x05");
}

TEST_F(Import, RevisionALinesAndShortLines) {
    copy_fixture("rev_a.db", "a.db");
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"a"}, 9));
    EXPECT_EQ(cells(db), (std::vector<std::string>{"eins", "ab", "zwei", "letzte"}));
}

TEST_F(Import, BrokenRecordKeepsBackupAndRowsSoFar) {
    copy_fixture("rev_b_broken.db", "k.db");
    TDbDynGrid db("t", dialogs);
    // db_init still succeeds; only the rows before the broken record are kept.
    ASSERT_TRUE(db.db_init(folder(), {"k"}, 9));
    const std::string backup = path("k.db.oldrevision20240307090500123");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   "\"k.db\"" + conversion_note,
                                   "TDBdyngridimport DoConvert(): Die Altdaten konnten nicht konvertiert werden, ein "
                                   "Backup der Daten wird in der Datei " +
                                       backup + " gehalten!"}));
    EXPECT_EQ(cells(db), std::vector<std::string>{"gut"});
}

TEST_F(Import, HeaderRevisionCheck) {
    bool convert = true;
    TDbDynGrid maker("m", dialogs);
    ASSERT_TRUE(maker.db_createfile(path("c.db"), 1, {true}, "", {}));
    // A revision C file passes the check and clears convert, because no conversion is needed.
    EXPECT_TRUE(TDBdyngridimport::checkheaderrevision(path("c.db"), convert, dialogs));
    EXPECT_FALSE(convert);
    // A file that is too short, one with a wrong magic, and one with zero bytes where the revision
    // belongs each fail with the same message.
    write_bytes(path("short.db"), "#DB\xA1"
                                  "00000");
    EXPECT_FALSE(TDBdyngridimport::checkheaderrevision(path("short.db"), convert, dialogs));
    write_bytes(path("other.db"), "XYZ" + std::string(20, 'C'));
    EXPECT_FALSE(TDBdyngridimport::checkheaderrevision(path("other.db"), convert, dialogs));
    write_bytes(path("zero.db"), "#DB" + std::string(20, '\0'));
    EXPECT_FALSE(TDBdyngridimport::checkheaderrevision(path("zero.db"), convert, dialogs));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(3, "checkheader(): Headerprüfung fehlgeschlagen"));
    // A revision A header with a column count a file cannot hold is refused; the backup stays.
    write_bytes(path("wide.db"), "#DB\xA1"
                                 "0000000001\xA1"
                                 "A\xA1"
                                 "999999999999\xA1"
                                 "1\xA1\r");
    dialogs.clear();
    // The constructor runs the conversion itself. backup_name() gives the file that now holds the
    // original, and wide.db itself no longer exists.
    TDBdyngridimport imp(path("wide.db"), dialogs);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{
                                   "TDBdyngridimport DoConvert(): Die Altdaten konnten nicht konvertiert werden, ein "
                                   "Backup der Daten wird in der Datei " +
                                   imp.backup_name() + " gehalten!"});
    EXPECT_FALSE(kk::platform::file_exists(path("wide.db")));
}
