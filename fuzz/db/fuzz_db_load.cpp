// Loads an arbitrary file as a revision C index in every memory mode, then reads, changes and deletes rows on it,
// so that slot offsets and lengths taken from the file are exercised by the writer too.
#include <cstdint>
#include <filesystem>

#include "db/dbdyngrid.h"
#include "fuzz_common.h"

using namespace kk::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::string dir = fuzz::scratch_folder();
    const std::string file = dir + "/f.db";
    fuzz::YesDialogs dialogs;
    for (int mode : {9, 5, 0}) {
        fuzz::write_input(file, data, size);
        TDbDynGrid db("fuzz", dialogs);
        db.db_init(dir, {"f"}, mode);
        const std::int64_t rows = db.rowcount();
        dbrowdata row;
        for (std::int64_t r = 0; r < rows && r < 64; ++r) {
            for (std::int64_t c = 0; c < db.colcount(); ++c)
                (void)db.getcell(c, r);
            if (db.db_checkrow(r))
                db.db_getrow(r, row);
        }
        if (db.db_getmode() == 1 && db.colcount() > 0) {
            dbrowdata values(static_cast<std::size_t>(db.colcount()), "wert");
            try {
                for (std::int64_t r = 0; r < rows && r < 8; ++r) {
                    if (db.db_checkrow(r))
                        db.db_updaterow(r, values);
                    if (r % 3 == 1 && db.db_checkrow(r))
                        db.db_delrow(r);
                }
                db.db_addrow(values);
                db.db_addrow(dbrowdata(static_cast<std::size_t>(db.colcount()), ""));
            } catch (const DbError &) {
            }
        }
        db.db_done();
        // What the writer left must load again.
        TDbDynGrid again("fuzz2", dialogs);
        again.db_init(dir, {"f"}, 9);
        // A conversion moves the input away; nothing more to do for this input then.
        if (!std::filesystem::exists(file))
            break;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
