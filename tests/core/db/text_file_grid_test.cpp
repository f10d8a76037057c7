/*
 * Tests the text file reader and writer, and the dynamic grid TdynGrid. The writer always starts a
 * file with a UTF-8 byte order mark and ends each line with CRLF. The reader accepts LF or CRLF
 * and throws on files without the mark. The grid tests watch TdynGrid through a RecordingView
 * observer and the dialogs sink from DbTest. They check capacity growth, cell bounds messages,
 * bulk fill and reorder, subvalue painting and the one-line-per-row file form. Grid errors are
 * posted to dialogs as texts ending in "Quelle:" plus the grid's name; they are not thrown.
 */
#include <gtest/gtest.h>

#include "db/dyngrid.h"
#include "db/text_file.h"
#include "db_test_util.h"

using namespace kk::db;
using kk::db::test::DbTest;
using kk::db::test::read_bytes;
using kk::db::test::write_bytes;

using TextFile = DbTest;

TEST_F(TextFile, WriteReadAppend) {
    { TTextFileWriter w(path("a.txt"), false); }
    // A writer created and destroyed without writing any line still leaves the three-byte mark.
    EXPECT_EQ(read_bytes(path("a.txt")), "\xEF\xBB\xBF");
    {
        TTextFileWriter w(path("a.txt"), false);
        w.WriteLine("eins");
        w.WriteLine("zwei ä");
    }
    {
        // With true the writer appends to the existing content, and the combined bytes below show
        // the mark is not written a second time.
        TTextFileWriter w(path("a.txt"), true);
        w.WriteLine("");
        w.WriteLine("drei");
    }
    EXPECT_EQ(read_bytes(path("a.txt")), "\xEF\xBB\xBF"
                                         "eins\r\nzwei ä\r\n\r\ndrei\r\n");
    // b.txt mixes LF and CRLF and has no final line break, yet the reader still yields three
    // lines.
    write_bytes(path("b.txt"), "\xEF\xBB\xBF"
                               "x\ny\r\nz");
    for (const auto &[file, want] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"a.txt", {"eins", "zwei ä", "", "drei"}}, {"b.txt", {"x", "y", "z"}}}) {
        TTextFileReader r(path(file));
        std::vector<std::string> lines;
        while (!r.EndOfFile())
            lines.push_back(r.ReadLine());
        EXPECT_EQ(lines, want) << file;
    }
    // Appending needs the file to exist already, so a missing file throws.
    EXPECT_THROW(TTextFileWriter(path("missing.txt"), true), std::runtime_error);
}

TEST_F(TextFile, RefusesFileWithoutMark) {
    write_bytes(path("ansi.txt"), "abc\r\n");
    try {
        TTextFileReader r(path("ansi.txt"));
        FAIL();
    } catch (const std::runtime_error &e) {
        // The message names the full path, so a change to its wording breaks this exact
        // comparison.
        EXPECT_EQ(std::string(e.what()), "Datei " + path("ansi.txt") +
                                             " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!");
    }
    EXPECT_THROW(TTextFileReader(path("none.txt")), std::runtime_error);
}

// Turns each observer callback into a string, so tests can compare the exact order of
// notifications.
struct RecordingView : GridObserver {
    std::vector<std::string> calls;
    void rows_changed(std::int64_t a, std::int64_t b) override {
        calls.push_back("rows " + std::to_string(a) + "-" + std::to_string(b));
    }
    void row_count_changed(std::int64_t r, std::int64_t c) override {
        calls.push_back("shape " + std::to_string(r) + "x" + std::to_string(c));
    }
    void reset() override { calls.push_back("reset"); }
};

using DynGrid = DbTest;

TEST_F(DynGrid, CapacityAndShape) {
    RecordingView view;
    TdynGrid g("Test", dialogs);
    g.setcolcount(3);
    g.setinvisiblecols(1);
    g.setdrawgrid(&view);
    g.clearlikestringgrid();
    EXPECT_EQ(g.colcount(), 3);
    EXPECT_EQ(g.rowcount(), 1);
    // Three columns with one invisible column are reported to the observer as 1x2.
    EXPECT_EQ(view.calls.back(), "shape 1x2");
    // Capacity grows in blocks: 10000 rows fit the first block, 10001 rows double it to 20000, and
    // at 60000 rows the step is 50000, giving 100000.
    g.setrowcount(10000);
    EXPECT_EQ(g.getmrc(), 10000);
    g.setrowcount(10001);
    EXPECT_EQ(g.getmrc(), 20000);
    g.setrowcount(60000);
    EXPECT_EQ(g.growth_step(), 50000);
    EXPECT_EQ(g.getmrc(), 100000);
    // clearall resets the step to 10000 and also drops the columns, so setrowcount(5) below is
    // refused with a message.
    g.clearall();
    EXPECT_EQ(g.growth_step(), 10000);
    EXPECT_EQ(g.rowcount(), 0);
    g.setrowcount(5);
    EXPECT_EQ(dialogs.texts().back(), "TdynGrid: setrowcount(): Keine Rows vorhanden da Colcount 0!\n\rQuelle:Test");
    g.setrowcount(-1);
    EXPECT_EQ(dialogs.texts().back(), "TdynGrid: setrowcount(): Wert unterschreitet 0!\n\rQuelle:Test");
    g.setcolcount(-1);
    EXPECT_EQ(dialogs.texts().back(), "TdynGrid: setcolcount(): Wert unterschreitet 0!\n\rQuelle:Test");
}

TEST_F(DynGrid, CellsAndMessages) {
    RecordingView view;
    TdynGrid g("Liste", dialogs, &view);
    g.setcolcount(2);
    g.setrowcount(2);
    g.setdrawgridautorepaint(true);
    view.calls.clear();
    // With autorepaint on, one setcell reports only its own row.
    g.setcell(1, 1, "Ärger");
    EXPECT_EQ(view.calls, std::vector<std::string>{"rows 1-1"});
    EXPECT_EQ(g.getcell(1, 1), "Ärger");
    // indexofCIS compares the whole cell without regard to case, umlauts included, so a substring
    // gives -1.
    EXPECT_EQ(g.indexofCIS("äRGER", 1), 1);
    EXPECT_EQ(g.indexofCIS("rger", 1), -1);
    // Arguments are column first, then row; reads out of range return an empty string and post a
    // message.
    EXPECT_EQ(g.getcell(0, 2), "");
    EXPECT_EQ(g.getcell(2, 0), "");
    g.setcell(0, -1, "x");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   "TdynGrid: getcell: r (2) Außerhalb Bereich\n\rQuelle:Liste",
                                   "TdynGrid: getcell: c (2) Außerhalb Bereich\n\rQuelle:Liste",
                                   "TdynGrid: setcell: r (-1) Außerhalb Bereich\n\rQuelle:Liste",
                               }));
}

TEST_F(DynGrid, BulkFillReorderAndRefillAfterClear) {
    RecordingView view;
    TdynGrid g("Liste", dialogs, &view);
    g.setcolcount(2);
    g.setrowcount(3);
    g.setdrawgridautorepaint(true);
    g.setcell(0, 2, "alt");
    view.calls.clear();
    // Cells arrive empty; rows past the end are left out.
    g.fill_cells(0, 1, 5, [](std::int64_t i, std::string &cell) {
        EXPECT_TRUE(cell.empty());
        cell = "z" + std::to_string(i);
    });
    EXPECT_EQ(view.calls, std::vector<std::string>{"rows 0-2"});
    EXPECT_EQ(g.getcell(0, 0), "");
    EXPECT_EQ(g.getcell(0, 1), "z0");
    EXPECT_EQ(g.getcell(0, 2), "z1");
    g.setcell(1, 0, "a");
    // Entry k names the old row that becomes row k: old row 2 (z1) moves to 0, old row 0 ("a" in
    // column 1) moves to 1, and old row 1 (z0) moves to 2.
    g.reorder_rows({2, 0, 1});
    EXPECT_EQ(g.getcell(0, 0), "z1");
    EXPECT_EQ(g.getcell(1, 1), "a");
    EXPECT_EQ(g.getcell(0, 2), "z0");
    g.reorder_rows({0, 0, 1}); // not a permutation: nothing moves
    // A list shorter than the row count is also rejected and moves nothing.
    g.reorder_rows({0, 1});
    EXPECT_EQ(g.getcell(0, 0), "z1");
    EXPECT_EQ(g.getcell(0, 1), "");
    // A bad column and a start row past the end each post one setcell message and change no cell.
    g.fill_cells(2, 0, 1, [](std::int64_t, std::string &) {});
    g.fill_cells(0, 3, 1, [](std::int64_t, std::string &) {});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   "TdynGrid: setcell: c (2) Außerhalb Bereich\n\rQuelle:Liste",
                                   "TdynGrid: setcell: r (3) Außerhalb Bereich\n\rQuelle:Liste",
                               }));

    // Cleared and grown again, every cell is empty, also those of rows that had text.
    g.setrowcount(20000);
    g.setcell(1, 19999, "ende");
    view.calls.clear();
    g.clearlikestringgrid();
    // The observer sees a reset, then the shape dropping to 0x0, the columns coming back, and one
    // row being added.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"reset", "shape 0x0", "shape 0x2", "shape 1x2"}));
    EXPECT_EQ(g.colcount(), 2);
    EXPECT_EQ(g.rowcount(), 1);
    EXPECT_EQ(g.getmrc(), 10000);
    EXPECT_EQ(g.growth_step(), 10000);
    g.setrowcount(20000);
    for (std::int64_t r : {0, 1, 2, 19999})
        for (std::int64_t c : {0, 1})
            EXPECT_EQ(g.getcell(c, r), "") << c << " " << r;
    // A column added afterwards is empty as well, even in the last row.
    g.setcolcount(3);
    EXPECT_EQ(g.getcell(2, 19999), "");
}

TEST_F(DynGrid, SubValuesForThePainter) {
    TdynGrid g("t", dialogs);
    g.setcolcount(1);
    g.setrowcount(1);
    // "¿" separates subvalues inside a cell.
    g.setcell(0, 0, "a¿b¿c");
    g.setdrawgrid_columnsubseparator(", ");
    EXPECT_EQ(g.paint_text(0, 0), "a, b, c");
    EXPECT_TRUE(g.paint_subvalues(0, 0).empty());
    g.setdrawgrid_columnsubmode(true);
    EXPECT_EQ(g.paint_subvalues(0, 0), (std::vector<std::string>{"a", "b", "c"}));
    // Column 0 takes its subcolumn width from cols; column 12 has no setting and falls back to 45.
    g.drawgrid_columnsubinf().cols[0][1] = 80;
    EXPECT_EQ(g.subcolumn_width(0, 1), 80);
    EXPECT_EQ(g.subcolumn_width(12, 1), 45);
}

TEST_F(DynGrid, TextFileForm) {
    TdynGrid g("t", dialogs);
    g.setcolcount(3);
    g.setrowcount(2);
    g.setcell(0, 0, "eins\nzwei");
    g.setcell(1, 0, "a¡b");
    g.setcell(2, 1, "ende");
    // The identifier is trimmed and uppercased as the first line. Each cell is followed by "¡",
    // and line breaks or "¡" inside a cell become blanks.
    ASSERT_TRUE(g.savetofile(path("g.txt"), " liste "));
    EXPECT_EQ(read_bytes(path("g.txt")), "\xEF\xBB\xBF"
                                         "LISTE\r\neins zwei¡a b¡¡\r\n¡¡ende¡\r\n");
    TdynGrid h("h", dialogs);
    h.setcolcount(2);
    // The identifier matches regardless of case, and the two-column grid keeps only the first two
    // cells of each line.
    ASSERT_TRUE(h.loadfromfile(path("g.txt"), "Liste"));
    EXPECT_EQ(h.rowcount(), 2);
    EXPECT_EQ(h.getcell(0, 0), "eins zwei");
    EXPECT_EQ(h.getcell(1, 1), "");
    EXPECT_TRUE(h.checkfileidentifier(path("g.txt"), "LISTE"));
    EXPECT_FALSE(h.checkfileidentifier(path("g.txt"), "ANDERS"));
    EXPECT_FALSE(h.loadfromfile(path("g.txt"), "ANDERS"));
    EXPECT_FALSE(h.checkfileidentifier(path("g.txt"), ""));
    EXPECT_FALSE(h.loadfromfile(path("nichtda.txt")));
    write_bytes(path("ansi.txt"), "x\r\n");
    // Every load failure returns false and posts a message instead of throwing.
    EXPECT_FALSE(h.loadfromfile(path("ansi.txt")));
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "Datei ist keine " + path("g.txt") + " Datei!",
                  "Datei ist keine " + path("g.txt") + " Datei!",
                  "int Fehler: checkfileidentifier: identifier muss übergeben werden!",
                  "Datei " + path("nichtda.txt") + " existiert nicht!",
                  "TdynGrid: loadfromfile(): Datei " + path("ansi.txt") +
                      " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!\n\rQuelle:h",
              }));
    // Lines without the final mark and empty lines.
    write_bytes(path("loose.txt"), "\xEF\xBB\xBF"
                                   "a¡b\r\n\r\nc\r\n");
    // Without an identifier the first line is data, the empty line makes no row, and a line
    // without the final mark still fills column 0.
    ASSERT_TRUE(h.loadfromfile(path("loose.txt")));
    EXPECT_EQ(h.rowcount(), 2);
    EXPECT_EQ(h.getcell(1, 0), "b");
    EXPECT_EQ(h.getcell(0, 1), "c");
}
