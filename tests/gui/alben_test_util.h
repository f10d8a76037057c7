// The running program over a small index of albums, for the tests of the album explorer and the album flow: a data
// folder with one index "Musik" whose rows point at media files in a folder of their own, the recording dialogs
// and a player that only records what it was asked to play.
#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/subfelder.h"
#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "gui/albums/albenexplorer.h"
#include "gui/albums/albflow.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/window_registry.h"
#include "gui/mainwindow/main_window.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

namespace kk::gui::testing {

inline const std::string fixtures = KK_TEST_DATA "/albums";

// One index row: display name, the file below the media folder, its tag album and track count.
struct Titel {
    std::string name, datei, album;
    // The file is a copy of this fixture (empty: a one-byte file).
    std::string vorlage = "leise.mp3";
};

class AlbenProgramm {
public:
    ui::RecordingDialogs dialogs;
    std::unique_ptr<QTemporaryDir> dir;
    std::string daten, medien;
    std::optional<app::StartupState> state;
    std::unique_ptr<Programm> p;
    TMainform *w = nullptr;
    // What the player was asked to play.
    std::vector<std::vector<std::string>> gespielt;

    AlbenProgramm() {
        dialogs.on_unexpected = [](const std::string &t) { QFAIL(("unerwartete Frage: " + t).c_str()); };
        dir = std::make_unique<QTemporaryDir>();
        daten = us(dir->path()) + "/daten";
        medien = us(dir->path()) + "/medien";
        std::filesystem::create_directories(daten);
        std::filesystem::create_directories(medien);
        qputenv("HOME", dir->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8() + "/config");
        qputenv("XDG_DATA_HOME", dir->path().toUtf8() + "/share");
        einstellungen("");
    }
    ~AlbenProgramm() { beenden(); }

    // A file below the media folder; a web address stays as it is.
    std::string pfad(const std::string &datei) const {
        return datei.find("://") != std::string::npos ? datei : medien + "/" + datei;
    }

    // Puts a fixture (or any file) at a place below the media folder.
    void kopieren(const std::string &vorlage, const std::string &ziel) {
        std::filesystem::create_directories(std::filesystem::path(pfad(ziel)).parent_path());
        std::filesystem::copy_file(fixtures + "/" + vorlage, pfad(ziel),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void einstellungen(const std::string &zeilen) {
        platform::write_file(daten + "/Klangkiste.INI", "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n"
                                                        "AKTUELL=Musik\r\nZusatzinfosladen=0\r\n" +
                                                            zeilen);
    }

    void index(const std::vector<Titel> &titel) {
        std::filesystem::create_directories(daten + "/index");
        db::TDbDynGrid schreiber("Schreiber", dialogs);
        const std::string datei = daten + "/index/Musik.db";
        std::filesystem::remove(datei);
        QVERIFY(schreiber.db_createfile(datei, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                                        indexing::index_inhaltstyp, {}));
        QVERIFY(schreiber.db_init(daten + "/index/", {"Musik"}, 9));
        for (const Titel &t : titel) {
            if (t.datei.find("://") != std::string::npos) {
            } else if (t.vorlage.empty()) {
                std::filesystem::create_directories(std::filesystem::path(pfad(t.datei)).parent_path());
                platform::write_file(pfad(t.datei), "x");
            } else if (!platform::file_exists(pfad(t.datei))) {
                kopieren(t.vorlage, t.datei);
            }
            QVERIFY(schreiber.db_addrow({t.name, pfad(t.datei), "", kk::testing_common::zinf({{1, t.album}})}) >= 0);
        }
        schreiber.db_done();
    }

    void starten(std::vector<std::string> extra = {}) {
        app::StartupOptions options;
        options.args = {"--data", daten};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.einzelinstanz = false;
        state = app::programm_starten(options, dialogs);
        QVERIFY(state);
        p = std::make_unique<Programm>(*state, dialogs);
        w = &p->mainform();
        QSignalSpy started(w, &TMainform::startSequenceFinished);
        if (state->sichtbarer_start) {
            w->resize(800, 500);
            w->move(40, 30);
            w->show();
        }
        QVERIFY(started.wait(5000));
        auto &shell = w->session().player().umgebung().shell;
        shell.programm_starten = [this](const std::string &, const std::vector<std::string> &a) {
            gespielt.push_back(a);
            return true;
        };
        w->session().konfig().STANDARDPLAYER = false;
        w->session().konfig().MP3PLAYER = medien + "/player";
        platform::write_file(medien + "/player", "#!/bin/sh\n");
    }

    void beenden() {
        if (w)
            w->close();
        p.reset();
        w = nullptr;
    }

    TAlbenExplorer *explorer() const { return p ? p->fenster().find<TAlbenExplorer>() : nullptr; }
    TAlbenExplorer &explorer_holen() { return p->fenster().get<TAlbenExplorer>(); }
    Talbflow &flow() { return p->fenster().get<Talbflow>(); }

    // The album list as (name, count) rows.
    std::vector<std::pair<std::string, std::string>> alben() {
        std::vector<std::pair<std::string, std::string>> v;
        auto &g = explorer_holen().alben().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (!g.getcell(0, r).empty())
                v.emplace_back(g.getcell(0, r), g.getcell(1, r));
        return v;
    }
    // Column 0 of the main result list.
    std::vector<std::string> treffer() {
        std::vector<std::string> v;
        auto &l = w->session().ergebnisliste();
        for (std::int64_t r = 0; r < l.trefferzahl(); ++r)
            v.push_back(l.grid().getcell(0, r));
        return v;
    }
};

} // namespace kk::gui::testing
