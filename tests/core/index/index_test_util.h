// Shared pieces of the index tests: a scratch folder, and a data folder with its index objects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "index/index_build.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "index/progress.h"
#include "ui/recording_dialogs.h"

namespace kk::indexing::testing {

namespace fs = std::filesystem;

inline std::string fixture(const std::string &name) {
    return std::string(KK_TEST_DATA) + "/index/" + name;
}

// A fresh folder under the test temp folder, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string &tag) {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::path(::testing::TempDir()) /
                ("kk_index_" + tag + "_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }
    std::string str() const { return path_.string(); }
    // A copy of a fixture at `rel` under the folder (folders made as needed).
    std::string copy(const std::string &fixture_name, const std::string &rel) const {
        fs::path to = path_ / rel;
        fs::create_directories(to.parent_path());
        fs::copy_file(fixture(fixture_name), to, fs::copy_options::overwrite_existing);
        return to.string();
    }

private:
    fs::path path_;
};

// A data folder with the index objects as the program holds them.
struct IndexUmgebung {
    IndexUmgebung()
        : scratch("data"), konfig(app::konfig_vorgaben(scratch.str())), db("Backupgrid", dialogs),
          bestand(db, konfig, scratch.str(), dialogs), fortschritt(pumpe), erstellung(bestand, fortschritt, pumpe) {
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unerwartete Frage: " << t; };
        fs::create_directories(scratch.path() / "index");
    }
    // Scans the folders into the file list and builds.
    bool bauen(const std::string &name, bool schnell, const Rverzliste &liste, bool cue = true) {
        erstellung.speicher_freigeben();
        for (const auto &v : liste) {
            verz_einlesen(erstellung.scanner, erstellung.ie_Dateien, v.verz, v.bUnterverz, cue, v.bVideo, v.bAudio);
            erstellung.verzliste_aktuell.verz_hinzufuegen(v.verz, v.bUnterverz, v.bAudio, v.bVideo);
        }
        return erstellung.index_erstellen(name, schnell, ignorewoerter_vorgabe(), {});
    }
    // Every live row of an index, read by opening it.
    std::vector<db::dbrowdata> zeilen(const std::string &name) {
        std::vector<db::dbrowdata> out;
        db::TDbDynGrid leser("Leser", dialogs);
        if (!leser.db_init(bestand.indexverzeichnis(), {name}, 9))
            return out;
        for (std::int64_t r = 0; r < leser.rowcount(); ++r) {
            db::dbrowdata z;
            if (leser.db_getrow(r, z) && !z.empty() && !z[1].empty())
                out.push_back(z);
        }
        leser.db_done();
        return out;
    }

    Scratch scratch;
    ui::RecordingDialogs dialogs;
    app::Konfig konfig;
    db::TDbDynGrid db;
    Indexbestand bestand;
    ui::NullEventPump pumpe;
    Tstatusframe fortschritt;
    TIndexerstellung erstellung;
};

} // namespace kk::indexing::testing
