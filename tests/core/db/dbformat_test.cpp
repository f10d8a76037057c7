// Byte layouts of revision C files as written and read by the engine.
#include <gtest/gtest.h>

#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "db_test_util.h"

using namespace kk::db;
using kk::db::test::DbTest;
using kk::db::test::read_bytes;
using kk::db::test::write_bytes;

namespace {

// Checks the on-disk layout of revision C database files and how TDbDynGrid creates, appends to,
// deletes in, repairs and reloads them. A file is a fixed 1024-byte header followed by records,
// each starting with byte 0x02. The helpers build raw files directly: header() calls
// dbformat::build_header and then overwrites the ten-digit data count at offset 17, so a test can
// claim a record count that differs from the records it writes. rec() puts the 0x02 head byte in
// front of an encoded record. Each test writes or creates a file in the fixture folder, opens it
// through db_init and compares bytes, grid cells or the texts recorded by dialogs.
std::string header(std::int64_t cc, const std::string &settings, std::int64_t dc, const std::string &ctype = "") {
    std::vector<bool> s;
    // Any character other than '1' becomes false, so "10" gives {true, false}.
    for (char c : settings)
        s.push_back(c == '1');
    std::string h = dbformat::build_header(cc, s, ctype, {});
    const std::string d = dbformat::ten_digits(dc);
    // Replacing offsets 17..26 after build_header lets a caller such as
    // CountRepairPaddingDeletedAndAnsi declare 5 records while writing only 4.
    h.replace(17, 10, d);
    return h;
}

std::string rec(std::int64_t n, char flag, const std::vector<std::string> &v) {
    // 0x02 opens every record in the file; encode_record returns the part after it, from the
    // ten-digit number on.
    return std::string(1, '\x02') + dbformat::encode_record(n, flag, v);
}

// UTF-8 byte-order mark, which the engine writes before each field value, as AppendedRecordBytes
// shows.
const std::string bom = "\xEF\xBB\xBF";

} // namespace

class DbFormat : public DbTest {
protected:
    // Returns one string per row that db_checkrow accepts, with each cell followed by "|", so the
    // cells "a", "" and "b" give "a||b|".
    std::vector<std::string> rows(TDbDynGrid &db) {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < db.rowcount(); ++r) {
            if (!db.db_checkrow(r))
                continue;
            std::string line;
            for (std::int64_t c = 0; c < db.colcount(); ++c)
                line += db.getcell(c, r) + "|";
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(DbFormat, NewFileHeaderBytes) {
    TDbDynGrid db("t", dialogs);
    // The content type is given with blanks and in lower case, and comes back trimmed and
    // upper-cased at offset 100.
    ASSERT_TRUE(db.db_createfile(path("neu.db"), 3, {true, false, true}, " media ", {"a=1", "Öl"}));
    const std::string b = read_bytes(path("neu.db"));
    ASSERT_EQ(b.size(), 1024u);
    // Header map: magic at 0, zeros at 3..14, revision letter at 15, data count at 17, column
    // count at 28, one '1' or '0' per column in 60 bytes at 39, content type in 60 bytes at 100,
    // parameters at 161; single zero bytes at 16, 27, 38 and 99 separate the fields.
    EXPECT_EQ(b.substr(0, 3), "#DB");
    EXPECT_EQ(b.substr(3, 12), std::string(12, '\0'));
    EXPECT_EQ(b[15], 'C');
    EXPECT_EQ(b[16], '\0');
    EXPECT_EQ(b.substr(17, 10), "0000000000");
    EXPECT_EQ(b[27], '\0');
    EXPECT_EQ(b.substr(28, 10), "0000000003");
    EXPECT_EQ(b[38], '\0');
    EXPECT_EQ(b.substr(39, 60), "101" + std::string(57, '\0'));
    EXPECT_EQ(b.substr(99, 1), std::string(1, '\0'));
    EXPECT_EQ(b.substr(100, 60), "MEDIA" + std::string(55, '\0'));
    // One byte per character: "Ö" is 0xD6.
    EXPECT_EQ(b.substr(161, 12), "a=1\r\n\xD6l\r\n" + std::string(3, '\0'));
    // Every parameter, including the last, ends with CR LF, and the header is padded with zeros up
    // to 1024 bytes.
    EXPECT_EQ(b.substr(171), std::string(1024 - 171, '\0'));
    ASSERT_TRUE(db.db_init(folder(), {"NEU"}, 9));
    EXPECT_EQ(db.ContentType(), "MEDIA");
    // The parameter is stored as the single byte 0xD6 but comes back as "Öl", so reading converts
    // it back.
    EXPECT_EQ(db.ContentParameter(), (std::vector<std::string>{"a=1", "Öl"}));
    EXPECT_EQ(db.colcount(), 3);
    // A file with no records still reports one row here.
    EXPECT_EQ(db.rowcount(), 1);
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(DbFormat, CreateFileRefusals) {
    TDbDynGrid db("t", dialogs);
    // The extension check ignores case, so .DB and .Db pass. A settings list shorter than the
    // column count is refused, and so are 61 columns, one more than the 60 setting bytes at offset
    // 39 can hold.
    struct Case {
        std::string name;
        std::int64_t cc;
        std::vector<bool> settings;
        bool ok;
        std::string message;
    } cases[] = {
        {"a.DB", 1, {true}, true, ""},
        {"b.Db", 1, {true}, true, ""},
        {"c.dbx", 1, {true}, false, "Aufruffehler: falsche Dateierweiterung!"},
        {"d", 1, {true}, false, "Aufruffehler: falsche Dateierweiterung!"},
        {"e.db", 2, {true}, false, "Aufruffehler: falsche Indexeinstellung!"},
        {"f.db", 61, std::vector<bool>(61, true), false, "Aufruffehler: falsche Indexeinstellung!"},
    };
    // dialogs is cleared for each case, so last_text() shows only this call's message, and a
    // successful call leaves it empty.
    for (const auto &c : cases) {
        dialogs.clear();
        EXPECT_EQ(db.db_createfile(path(c.name), c.cc, c.settings, "", {}), c.ok) << c.name;
        EXPECT_EQ(dialogs.last_text(), c.message) << c.name;
    }
    // 200 parameters of 9 characters plus CR LF need 2200 bytes, far more than the 1024-byte
    // header holds.
    std::vector<std::string> many(200, "parameter");
    dialogs.clear();
    EXPECT_FALSE(db.db_createfile(path("g.db"), 1, {true}, "", many));
    EXPECT_EQ(dialogs.last_text(),
              "Fehler beim Erstellen von " + path("g.db") + "\n\rZu viele Parameter angegeben!(err=0)");
    // An existing file is replaced only after Yes.
    write_bytes(path("h.db"), "alt");
    dialogs.clear();
    // The recording dialogs answer the overwrite question with No, so the three old bytes must
    // survive.
    dialogs.answer(kk::ui::Answer::No);
    EXPECT_FALSE(db.db_createfile(path("h.db"), 1, {true}, "", {}));
    EXPECT_EQ(read_bytes(path("h.db")), "alt");
    dialogs.answer(kk::ui::Answer::Yes);
    EXPECT_TRUE(db.db_createfile(path("h.db"), 1, {true}, "", {}));
    EXPECT_EQ(read_bytes(path("h.db")).size(), 1024u);
    // The question is asked on both attempts, the refused one and the accepted one.
    EXPECT_EQ(dialogs.texts_of(kk::ui::MessageKind::Question),
              std::vector<std::string>(2, "db_createfile: " + path("h.db") + " existiert bereits, überschreiben?!"));
}

TEST_F(DbFormat, AppendedRecordBytes) {
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_createfile(path("x.db"), 3, {true, true, true}, "", {}));
    ASSERT_TRUE(db.db_init(folder(), {"x"}, 9));
    // db_addrow returns the index of the new row.
    EXPECT_EQ(db.db_addrow({"a", "", "b"}), 0);
    const std::string b = read_bytes(path("x.db"));
    // Record layout: head 0x02, ten-digit number, TAB, delete flag '0', 0x05, then for each field
    // a BOM, the value and 0x05. An empty value still gets its BOM.
    EXPECT_EQ(b.substr(1024), "\x02"
                              "0000000001\t0\x05" +
                                  bom + "a\x05" + bom + "\x05" + bom + "b\x05");
    EXPECT_EQ(b.substr(17, 10), "0000000001");
    // rowinfo_text lists, each followed by TAB: kind, file name, number, flag, the offset just
    // past the 0x02 head (1024 + 1 = 1025) and the record length up to the end of the file.
    EXPECT_EQ(db.rowinfo_text(0), "N\tx\t0000000001\t0\t1025\t" + std::to_string(b.size() - 1025) + "\t");
    // Structure bytes in a value are stored as blanks; TAB, LF and CR stay.
    EXPECT_EQ(db.db_addrow({"a\x05"
                            "b\x1b",
                            "t\tl\nc\r", "\x01\x02\x08"}),
              1);
    // 0x05 and 0x1b each become one blank, so "a\x05b\x1b" reads "a b ", and 0x01, 0x02 and 0x08
    // give three blanks.
    EXPECT_EQ(db.getcell(0, 1), "a b ");
    EXPECT_EQ(db.getcell(1, 1), "t\tl\nc\r");
    EXPECT_EQ(db.getcell(2, 1), "   ");
    // A second grid reads the file after the first is closed with db_done, which shows the
    // replaced bytes were written to disk and not only held in memory.
    TDbDynGrid again("u", dialogs);
    db.db_done();
    ASSERT_TRUE(again.db_init(folder(), {"x"}, 9));
    EXPECT_EQ(rows(again), (std::vector<std::string>{"a||b|", "a b |t\tl\nc\r|   |"}));
}

TEST_F(DbFormat, HeaderChecks) {
    const std::string good = header(2, "10", 0);
    // Copies the valid header and overwrites bytes at one offset, so each case damages exactly one
    // field.
    auto with = [&](std::size_t at, const std::string &bytes) {
        std::string h = good;
        h.replace(at, bytes.size(), bytes);
        return h;
    };
    // Inputs of 3 or 1000 bytes fail the size check. A wrong magic, a zero, older or unknown
    // revision letter, zero count bytes, empty settings, non-digit counts, and three settings for
    // two columns each raise their own message.
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"#DB", "Header Ungültig (Size)"},
        {with(0, "#DX"), "Dies ist keine gültige Datei! (HEADER)"},
        {with(15, std::string(1, '\0')), "Dies ist keine gültige Datei! (HEADER Rev)"},
        {with(15, "B"), "Es werden nur Dateien ab Revision C unterstützt, ältere Daten müsse für die Verwendung "
                        "konvertiert werden!"},
        {good.substr(0, 1000), "Header Ungültig (Size)"},
        {with(15, "D"), "Ungültige Dateirev: D"},
        {with(17, std::string(10, '\0')), "Dies ist keine gültige Datei! (HEADER CC/Einst)"},
        {with(39, std::string(2, '\0')), "Dies ist keine gültige Datei! (HEADER CC/Einst)"},
        {with(17, "00000000x1"), "Dies ist keine für diesen Betriebsmodus gültige Datei! (DC)"},
        {with(28, "000000000y"), "Dies ist keine für diesen Betriebsmodus gültige Datei! (CC)"},
        {with(39, "101"), "Interner Fehler, Indexeinstellungsfehler"},
    };
    // parse_header must throw DbError with exactly this message; returning normally counts as a
    // failure.
    for (const auto &c : cases) {
        try {
            dbformat::parse_header(c.bytes);
            ADD_FAILURE() << c.message;
        } catch (const DbError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Parsing trims and upper-cases the content type too, and reads the settings back as booleans.
    const auto h = dbformat::parse_header(with(100, " #mediaindex"));
    EXPECT_EQ(h.cc, 2);
    EXPECT_EQ(h.content_type, "#MEDIAINDEX");
    EXPECT_EQ(h.settings, (std::vector<bool>{true, false}));
}

TEST_F(DbFormat, LoadErrorsAreShownWithSource) {
    // The record number "00000x0001" is not ten digits, so loading stops at record 1, and the
    // message ends with the name given to the grid's constructor.
    write_bytes(path("b.db"), header(1, "1", 1) +
                                  "\x02"
                                  "00000x0001\t0\x05" +
                                  bom + "abc\x05");
    TDbDynGrid db("Backupgrid", dialogs);
    EXPECT_FALSE(db.db_init(folder(), {"b"}, 9));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "TDbDynGrid: db_addloadfromfile: Lesefehler(Pos) bei 1 (00000x0001)\n\rQuelle:Backupgrid",
                  "db_init() Exception: Init Fehler (laden): b!"}));
    dialogs.clear();
    // Here record 1 is well formed and record 2 has no delete flag, so the error names position 2
    // and shows the empty flag text.
    write_bytes(path("b.db"), header(1, "1", 2) + rec(1, '0', {"x"}) +
                                  "\x02"
                                  "0000000002\t\x05" +
                                  bom + "abcdef\x05");
    EXPECT_FALSE(db.db_init(folder(), {"b"}, 9));
    EXPECT_EQ(dialogs.texts().front(),
              "TDbDynGrid: db_addloadfromfile: Lesefehler(LoeschFlag) bei 2 ()\n\rQuelle:Backupgrid");
    dialogs.clear();
    write_bytes(path("rev.db"), header(1, "1", 0).replace(15, 1, "B"));
    // nichtda.db does not exist, so the importer's revision check reports it before db_init gives
    // up with its own message.
    EXPECT_FALSE(db.db_init(folder(), {"nichtda"}, 9));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"TDBdyngridimport DoConvert(): " + path("nichtda.db") + " existiert nicht!",
                                        "db_init() Init Fehler (checkheaderrevision): \rnichtda!"}));
    dialogs.clear();
    // A missing folder is reported with a trailing slash and is the only message shown.
    EXPECT_FALSE(db.db_init(folder() + "/fehlt", {"b"}, 9));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Pfad " + folder() + "/fehlt/ existiert nicht!"});
}

TEST_F(DbFormat, CountRepairPaddingDeletedAndAnsi) {
    // DC says 5, four record heads follow (one deleted, one padded with 0x00, one written without byte-order marks
    // in Windows-1252, one short fragment that is ignored).
    std::string file = header(2, "11", 5) + rec(7, '0', {"eins", "a\tb"}) + rec(0, '1', {"weg", "weg"}) +
                       rec(9, '0', {"zwei", "z"}) + std::string(20, '\0') +
                       "\x02"
                       "0000000011\t0\x05"
                       "K\xE4se\x05"
                       "\x80\x05" +
                       "\x02"
                       "kurz";
    write_bytes(path("r.db"), file);
    TDbDynGrid db("t", dialogs);
    // The header count of 5 is rewritten as 4 on disk, and the mismatch is shown once as a
    // warning; loading still succeeds.
    ASSERT_TRUE(db.db_init(folder(), {"r"}, 9));
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Warnung beim Laden von " + path("r.db") +
                                       ": Datenanzahl stimmt nicht! (ist/sol) 4 5\n\rFehler wurde korrigiert!"});
    EXPECT_EQ(read_bytes(path("r.db")).substr(17, 10), "0000000004");
    // The deleted record is not a row. Bytes without a BOM are read as Windows-1252, where 0xE4
    // gives ä and 0x80 the euro sign.
    EXPECT_EQ(rows(db), (std::vector<std::string>{"eins|a\tb|", "zwei|z|", "Käse|€|"}));
    // The padded slot counts its 0x00 bytes; the deleted record is a free slot.
    const std::size_t third = file.find("0000000009");
    // The length is the encoded record plus the 20 zero bytes up to the next head.
    EXPECT_EQ(db.rowinfo_text(1), "N\tr\t0000000009\t0\t" + std::to_string(third) + "\t" +
                                      std::to_string(dbformat::encode_record(9, '0', {"zwei", "z"}).size() + 20) +
                                      "\t");
    const std::size_t second = file.find("0000000000\t1");
    // The free slot runs from the deleted record's number to the byte before the next 0x02 head,
    // so its length is third - 1 - second; its number and flag show as x.
    EXPECT_EQ(db.freeslot_texts(), std::vector<std::string>{"N\tr\tx\tx\t" + std::to_string(second) + "\t" +
                                                            std::to_string(third - 1 - second) + "\t"});
    // The highest number seen (11) decides the next one.
    dialogs.clear();
    ASSERT_EQ(db.db_addrow({"neu", ""}), 3);
    // Row index 3 follows the three live rows.
    EXPECT_EQ(db.rowinfo_text(3).substr(0, 16), "N\tr\t0000000012\t0");
    // Rows appended after the repair count on from the repaired number, and the file loads without a warning.
    ASSERT_EQ(db.db_addrow({std::string(200, 'l'), ""}), 4);
    ASSERT_EQ(db.db_addrow({std::string(200, 'm'), ""}), 5);
    // The count goes from 4 to 6 over three added rows, so one of those additions did not raise
    // it.
    EXPECT_EQ(read_bytes(path("r.db")).substr(17, 10), "0000000006");
    db.db_done();
    ASSERT_TRUE(db.db_init(folder(), {"r"}, 9));
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
    // Three loaded rows plus three added ones.
    EXPECT_EQ(db.rowcount(), 6);
}

TEST_F(DbFormat, DeleteWritesTwelveBytes) {
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_createfile(path("d.db"), 2, {true, true}, "", {}));
    ASSERT_TRUE(db.db_init(folder(), {"d"}, 9));
    db.db_addrow({"a", "b"});
    db.db_addrow({"c", "d"});
    const std::string before = read_bytes(path("d.db"));
    // Deleting rewrites only the first record's number and flag, starting at offset 1025; the file
    // size stays the same.
    ASSERT_TRUE(db.db_delrow(0));
    const std::string after = read_bytes(path("d.db"));
    ASSERT_EQ(before.size(), after.size());
    // first and last mark the range of changed bytes, which must lie inside those 12 bytes.
    std::size_t first = 0, last = 0, diffs = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (before[i] != after[i]) {
            if (!diffs++)
                first = i;
            last = i;
        }
    EXPECT_GE(first, 1025u);
    EXPECT_LE(last, 1025u + 11);
    EXPECT_EQ(after.substr(1025, 12), "0000000000\t1");
    // The data count stays at 2 because a deleted record still occupies its place in the file.
    EXPECT_EQ(after.substr(17, 10), "0000000002");
    // After deletion the row has no info and its cells are empty.
    EXPECT_EQ(db.rowinfo_text(0), "");
    EXPECT_EQ(db.getcell(0, 0), "");
}

TEST_F(DbFormat, RecordNumbersContinueAfterReload) {
    // Numbers 41 and 3 are stored out of order; the next number comes from the highest number, not
    // the last one.
    write_bytes(path("n.db"), header(1, "1", 2) + rec(41, '0', {"x"}) + rec(3, '0', {"y"}));
    {
        // The inner scope closes the first grid before the second one opens the same file.
        TDbDynGrid db("t", dialogs);
        ASSERT_TRUE(db.db_init(folder(), {"n"}, 9));
        db.db_addrow({"z"});
        // substr(4, 10) skips "N\tn\t" and takes the ten-digit number.
        EXPECT_EQ(db.rowinfo_text(2).substr(4, 10), "0000000042");
    }
    TDbDynGrid db("t", dialogs);
    ASSERT_TRUE(db.db_init(folder(), {"n"}, 9));
    db.db_addrow({"w"});
    // After the reload the highest number is 42, so the next one is 43.
    EXPECT_EQ(db.rowinfo_text(3).substr(4, 10), "0000000043");
    EXPECT_TRUE(dialogs.texts().empty());
}
