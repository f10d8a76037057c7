// The .ini file beside an index is outside input (copied along with the index, edited by hand): its folder list
// and its path adaptation must read without a crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../db/fuzz_common.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "search/indexanpassung.h"

namespace {

void pruefen(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string daten = kk::db::fuzz::scratch_folder();
    static kk::db::fuzz::YesDialogs dialogs;
    static const kk::app::Konfig konfig = kk::app::konfig_vorgaben(daten);
    static kk::db::TDbDynGrid db("Fuzz", dialogs);
    static kk::indexing::Indexbestand bestand(db, konfig, daten, dialogs);
    static const bool ordner = kk::platform::make_folders(bestand.indexverzeichnis());
    pruefen(ordner);
    kk::db::fuzz::write_input(bestand.indexverzeichnis() + "fuzz.ini", data, size);

    // The folder list: at most the number the reader takes, each entry a folder with its trailing separator ("/"
    // itself when the file names it).
    kk::indexing::Rverzliste liste;
    const bool gelesen = bestand.indexkonfig_lesen("fuzz", liste);
    pruefen(gelesen == !liste.empty());
    pruefen(liste.size() <= static_cast<std::size_t>(kk::indexing::indexkonfig_max));
    for (const auto &v : liste)
        pruefen(!v.verz.empty() && (v.verz.back() == '/' || v.verz.back() == '\\'));

    // The path adaptation of the same file, applied to a Windows and a Linux path.
    kk::search::TIndexanpassung anpassung([](const std::string &n) { return bestand.konfigdatei(n); }, "/opt/kk/",
                                          dialogs);
    anpassung.mountinfo = "/nonexistent";
    for (std::string pfad : {std::string("D:\\Musik\\a.mp3"), std::string("/media/user/USB/a.mp3")})
        anpassung.doindexanpassung(pfad, "fuzz");
    return 0;
}
