// Shared pieces of the search tests: a scratch folder with an index built from rows given in the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../common/subfelder.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

namespace kk::search::testing {

namespace fs = std::filesystem;

using kk::testing_common::zinf;

struct Zeile {
    std::string name, pfad, zinf;
};

// A scratch folder with an index folder, removed at the end.
class Testordner {
public:
    Testordner() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        ordner_ = fs::path(::testing::TempDir()) /
                  ("kk_search_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
        fs::remove_all(ordner_);
        fs::create_directories(ordner_ / "index");
    }
    ~Testordner() {
        std::error_code ec;
        fs::remove_all(ordner_, ec);
    }
    std::string ordner() const { return ordner_.string(); }

private:
    fs::path ordner_;
};

// A data folder whose index folder holds the indexes the test writes, and the objects the main window holds.
class SuchUmgebung : public Testordner {
public:
    SuchUmgebung()
        : konfig(app::konfig_vorgaben("")), db("Indexdb", dialogs), bestand(db, konfig, ordner(), dialogs),
          anpassung([this](const std::string &n) { return bestand.konfigdatei(n); }, "/opt/kk/", dialogs),
          liste(db, anpassung, dialogs, anzeige), suche(liste) {
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unerwartete Frage: " << t; };
        konfig.FSuchbegriffListe.assign(app::suchbegriff_anzahl, "");
        media::dateitypen_setzen("", "", "");
    }
    ~SuchUmgebung() { db.db_done(); }

    // Writes an index of these rows (closed again afterwards).
    void index_schreiben(const std::string &name, const std::vector<Zeile> &zeilen) {
        db::TDbDynGrid w("Schreiber", dialogs);
        const std::string datei = bestand.indexverzeichnis() + name + ".db";
        ASSERT_TRUE(w.db_createfile(datei, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                                    indexing::index_inhaltstyp, {}));
        ASSERT_TRUE(w.db_init(bestand.indexverzeichnis(), {name}, 9));
        w.set_sync_policy(db::SyncPolicy::Batched);
        for (const auto &z : zeilen)
            ASSERT_GE(w.db_addrow({z.name, z.pfad, "", z.zinf}), 0);
        w.db_done();
    }
    // Opens one index (or several) in the given memory mode.
    void oeffnen(const std::vector<std::string> &namen, int modus = 9) {
        db.db_done();
        ASSERT_TRUE(db.db_init(bestand.indexverzeichnis(), namen, modus));
    }
    // Column 0 of every result row without the mark field.
    std::vector<std::string> namen() {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r) {
            const std::string c = liste.grid().getcell(0, r);
            if (!c.empty())
                out.push_back(anzeigetext(c));
        }
        return out;
    }
    ui::RecordingDialogs dialogs;
    ui::RecordingDisplay anzeige;
    app::Konfig konfig;
    db::TDbDynGrid db;
    indexing::Indexbestand bestand;
    TIndexanpassung anpassung;
    TErgebnisliste liste;
    TSuche suche;
};

} // namespace kk::search::testing
