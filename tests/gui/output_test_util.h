// The running program on a small index of real files, for the tests of the output windows (copy and move, the
// clipboard, drags, printing).
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/mainwindow/main_window.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

namespace kk::gui::testing {

// One index row: its display name, its file (under the media folder) with these bytes, and its information.
struct Eintrag {
    std::string name, datei, inhalt = "x", zinf = {};
};

class Ausgabeprogramm {
public:
    ui::RecordingDialogs dialogs;
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::string daten = us(dir->path()) + "/daten";
    std::string medien = us(dir->path()) + "/medien";
    std::optional<app::StartupState> state;
    std::unique_ptr<Programm> p;

    Ausgabeprogramm() {
        std::filesystem::create_directories(daten + "/index");
        std::filesystem::create_directories(medien);
    }
    ~Ausgabeprogramm() {
        p.reset();
        state.reset();
        // QTemporaryDir cannot remove names that are not UTF-8.
        std::error_code f;
        std::filesystem::remove_all(dir->path().toStdString(), f);
    }

    std::string medium(const std::string &name) const { return medien + "/" + name; }

    // The index "Test" of these rows, its files written.
    bool index_schreiben(const std::vector<Eintrag> &zeilen, const std::string &einstellungen = {}) {
        if (!platform::write_file(daten + "/Klangkiste.INI",
                                  "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\n" + einstellungen))
            return false;
        db::TDbDynGrid w("Schreiber", dialogs);
        const std::string datei = daten + "/index/Test.db";
        if (!w.db_createfile(datei, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                             indexing::index_inhaltstyp, {}) ||
            !w.db_init(daten + "/index/", {"Test"}, 9))
            return false;
        for (const Eintrag &z : zeilen) {
            const std::string pfad = medium(z.datei);
            if (!platform::write_file(pfad, z.inhalt) || w.db_addrow({z.name, pfad, "", z.zinf}) < 0)
                return false;
        }
        w.db_done();
        return true;
    }

    // Starts the program and waits for its start sequence.
    bool starten() {
        app::StartupOptions options;
        options.args = {"--data", daten};
        options.einzelinstanz = false;
        state = app::programm_starten(options, dialogs);
        if (!state)
            return false;
        p = std::make_unique<Programm>(*state, dialogs);
        TMainform &w = p->mainform();
        w.resize(900, 600);
        w.show();
        QSignalSpy gestartet(&w, &TMainform::startSequenceFinished);
        return gestartet.wait(5000);
    }

    // "Alle": every row of the index is listed.
    bool alle() {
        auto *b = p->mainform().findChild<QAbstractButton *>(QStringLiteral("btnall"));
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return QTest::qWaitFor([this] { return !p->session().zinfthread().laeuft(); }, 5000) &&
               p->session().ergebnisliste().trefferzahl() > 0;
    }

    search::TErgebnisliste &liste() { return p->session().ergebnisliste(); }

    // The result row showing `name` (its column 0 without the mark field), -1 when there is none.
    std::int64_t zeile(const std::string &name) {
        auto &g = liste().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (g.getcell(0, r).ends_with(name))
                return r;
        return -1;
    }
    void markieren(const std::string &name) {
        const std::int64_t r = zeile(name);
        QVERIFY2(r >= 0, name.c_str());
        liste().gridselect(r, r, true);
    }
};

} // namespace kk::gui::testing
