// Converts an arbitrary file as a revision A/B index and loads the result.
#include <cstdint>
#include <filesystem>

#include "db/dbdyngrid.h"
#include "db/dbdyngrid_import.h"
#include "fuzz_common.h"

using namespace kk::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Inputs above 1 MiB (1 << 20 = 1 048 576 bytes) are skipped.
    if (size > (1u << 20))
        return 0;
    const std::string dir = fuzz::scratch_folder();
    const std::string file = dir + "/f.db";
    fuzz::write_input(file, data, size);
    fuzz::YesDialogs dialogs;
    bool convert = false;
    TDBdyngridimport::checkheaderrevision(file, convert, dialogs);
    { TDBdyngridimport importer(file, dialogs); }
    if (std::filesystem::exists(file)) {
        TDbDynGrid db("fuzz", dialogs);
        db.db_init(dir, {"f"}, 9);
        // Reads every column of at most the first 64 rows.
        for (std::int64_t r = 0; r < db.rowcount() && r < 64; ++r)
            for (std::int64_t c = 0; c < db.colcount(); ++c)
                (void)db.getcell(c, r);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
