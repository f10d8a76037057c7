// The tag editor window as the main window uses it: its areas per format, an edit saved with "Ok", the walk with
// "Nächste" to the last hit, the batch over marked hits (a FLAC among them, and an abort), the index rows updated
// at once and the last walk undone.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/startup.h"
#include "db/dbdyngrid.h"
#include "db/subfields.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/mainwindow/main_window.h"
#include "gui/tageditor/tageditor.h"
#include "gui_test_util.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "tags/advanced_tag.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using kk::gui::testing::wenn_offen;
using Aktion = kk::tags::Rtageditextoutaktion;

namespace {

// Path of a file in the test data tree: KK_TEST_DATA/ordner/name.
std::string daten(const std::string &ordner, const std::string &name) {
    return std::string(KK_TEST_DATA) + "/" + ordner + "/" + name;
}

// Tab titles in display order, so a comparison checks both the set of tabs and their order.
QStringList reiter(QTabWidget *t) {
    QStringList out;
    for (int i = 0; i < t->count(); ++i)
        out << t->tabText(i);
    return out;
}

// Controls are matched by accessible name, searching all descendants; the first match wins, and
// nullptr means that none was found.
template <class T> T *finde(QWidget *w, const QString &name) {
    for (T *c : w->findChildren<T *>())
        if (c->accessibleName() == name)
            return c;
    return nullptr;
}

} // namespace

// Every test slot starts its own program on a fresh index in a fresh temporary folder; init and
// cleanup build and remove these around each slot.
class TageditorTest : public QObject {
    Q_OBJECT

private:
    // Records each dialog the program shows; answers queued with answer() are used in order, and
    // any other question fails the test.
    ui::RecordingDialogs dialogs_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::string data_, media_;
    // p_ is built from *state_, so state_ must outlive p_; cleanup therefore resets p_ before
    // state_.
    std::optional<app::StartupState> state_;
    std::unique_ptr<gui::Programm> p_;
    // Non-owning; points into p_ and is cleared together with it.
    gui::TMainform *w_ = nullptr;

    // Copies a test file into the media folder under a new name; copy_file with default options
    // throws if the target already exists, so each name must be used only once per test.
    std::string kopie(const std::string &ordner, const std::string &name, const std::string &neu) {
        const std::string ziel = media_ + "/" + neu;
        std::filesystem::copy_file(daten(ordner, name), ziel);
        return ziel;
    }

    // An index "Musik" of these files, each row as the index build makes it; then the program with it.
    void starten(const std::vector<std::string> &dateien) {
        std::filesystem::create_directories(data_ + "/index");
        {
            // The writer lives only inside this block, so it is destroyed before the program opens
            // the same index.
            db::TDbDynGrid g("Schreiber", dialogs_);
            QVERIFY(g.db_createfile(data_ + "/index/Musik.db", indexing::index_spaltenzahl,
                                    indexing::index_spalteneinstellungen(), indexing::index_inhaltstyp, {}));
            QVERIFY(g.db_init(data_ + "/index/", {"Musik"}, 9));
            for (const std::string &d : dateien) {
                std::string fehler, zinf;
                indexing::Tagwerte werte;
                // Builds each row the way the index build does: subfields and tags from the file,
                // then the display name from title, artist and the default ignore words.
                QVERIFY(indexing::zinf_und_tags_lesen(d, false, false, fehler, zinf, werte, {}));
                const std::string name =
                    indexing::anzeigename(d, werte.title, werte.artist, indexing::ignorewoerter_vorgabe());
                // A negative result from db_addrow means the row was not added.
                QVERIFY(g.db_addrow({name, d, "", zinf}) >= 0);
            }
            g.db_done();
        }
        // AKTUELL=Musik makes the program open the index that was just written.
        QVERIFY(platform::write_file(data_ + "/Klangkiste.INI",
                                     "[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\nAKTUELL=Musik\r\n"));
        app::StartupOptions options;
        options.args = {"--data", data_};
        options.einzelinstanz = false;
        state_ = app::programm_starten(options, dialogs_);
        QVERIFY(state_);
        p_ = std::make_unique<gui::Programm>(*state_, dialogs_);
        w_ = &p_->mainform();
        w_->resize(900, 600);
        w_->show();
        // Waits up to 5 s for the start sequence; only after that is the search field used.
        QSignalSpy started(w_, &gui::TMainform::startSequenceFinished);
        QVERIFY(started.wait(5000));
        QLineEdit *e = w_->Suchbegriffeingabe()->lineEdit();
        // The field is cleared so the search term is exactly "*"; the helper returns once the
        // subfield thread has stopped, or fails after 5 s.
        e->clear();
        QTest::keyClicks(e, QStringLiteral("*"));
        QTest::keyClick(e, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!w_->session().zinfthread().laeuft(), 5000);
    }

    // The hit of a file (its row in the result list).
    std::int64_t zeile_von(const std::string &pfad) {
        // Linear scan over the result list by full path; returns -1 if no row holds it.
        auto &l = w_->session().ergebnisliste();
        for (std::int64_t r = 0; r < l.grid().rowcount(); ++r)
            if (l.pfad_ohne_meldung(r) == pfad)
                return r;
        return -1;
    }

    // What the index file holds for a file now (read afresh): rating and groups subfields.
    std::pair<std::string, std::string> im_index(const std::string &pfad) {
        // A separate reader with its own dialogs reads the file from disk, so the check sees what
        // was written, not what the program keeps in memory.
        ui::RecordingDialogs d;
        db::TDbDynGrid g("Leser", d);
        if (!g.db_init(data_ + "/index/", {"Musik"}, 9))
            return {};
        // Column 1 holds the path and column 3 the subfield string; subfields 9 and 10 are rating
        // and groups.
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (g.getcell(1, r) == pfad) {
                const std::string z = g.getcell(3, r);
                return {db::getsubfield(z, 9), db::getsubfield(z, 10)};
            }
        // "<fehlt>" marks a path that is missing from the index; a failed open returns two empty
        // strings instead.
        return {"<fehlt>", ""};
    }

    gui::TTageditor &editor() { return p_->fenster().get<gui::TTageditor>(); }

private slots:
    // Runs before each test slot: questions from an earlier slot are cleared, and HOME and
    // XDG_CONFIG_HOME point into the new temporary folder, so settings are read and written there.
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        dir_ = std::make_unique<QTemporaryDir>();
        data_ = gui::us(dir_->path()) + "/daten";
        media_ = gui::us(dir_->path()) + "/medien";
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(media_);
        qputenv("HOME", dir_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8() + "/config");
    }

    // Order matters: the window is closed and the program destroyed before its state, and the
    // folder holding the files goes last.
    void cleanup() {
        if (w_)
            w_->close();
        p_.reset();
        w_ = nullptr;
        state_.reset();
        dir_.reset();
    }

    // One file per format; each case lists the expected tabs, whether the rating area is enabled
    // and whether the title can be edited.
    void areasPerFormat() {
        const std::string mp3 = kopie("tags", "v23_latin1.mp3", "a.mp3");
        const std::string flac = kopie("tags_formats", "mutagen.flac", "b.flac");
        const std::string wma = kopie("tags_formats", "mutagen.wma", "c.wma");
        const std::string ogg = kopie("tags_formats", "vorbis.ogg", "d.ogg");
        starten({mp3, flac, wma, ogg});
        struct Fall {
            std::string datei;
            QStringList reiter;
            bool bewertung, schreibbar;
        };
        const std::vector<Fall> faelle = {
            {mp3, {"Tag", "Tag (weitere)", "Cover", "Abwärtskompatibler Tag"}, true, true},
            {flac, {"Tag", "Tag (weitere)", "Cover"}, false, true},
            {wma, {"Tag", "Tag (weitere)"}, true, true},
            {ogg, {"Tag", "Tag (weitere)"}, false, false},
        };
        for (const Fall &f : faelle) {
            // The file's bytes are kept so that after the editor is cancelled the test can prove
            // nothing was written.
            const std::string vorher = *platform::read_file(f.datei);
            kk::tags::RTagEditExt ext;
            bool geprueft = false;
            // The callback is handed over before the editor is opened; geprueft shows afterwards
            // that it really ran.
            wenn_offen<gui::TTageditor>([&](gui::TTageditor *t) {
                auto *tabs = t->findChild<QTabWidget *>();
                QCOMPARE(reiter(tabs), f.reiter);
                QCOMPARE(finde<QCheckBox>(t, QStringLiteral("Bewertung"))->parentWidget()->isEnabled(), f.bewertung);
                QCOMPARE(finde<QLineEdit>(t, QStringLiteral("Titel"))->isEnabled(), f.schreibbar);
                QCOMPARE(t->windowTitle(), QStringLiteral("Dateiinformationen / Tageditor"));
                QCOMPARE(finde<QLabel>(t, QStringLiteral("Dateiname"))->toolTip(), gui::qs(f.datei));
                QVERIFY(finde<QLabel>(t, QStringLiteral("Spieldauer"))->text() != QStringLiteral("--"));
                // A second file while one is shown (a remote command) is refused; the shown one stays.
                kk::tags::RTagEditExt zweiter;
                // While a file is shown, a second anzeigen returns false and the window keeps the
                // first file.
                QVERIFY(!t->anzeigen(f.datei, zweiter, {}));
                QVERIFY(t->isVisible());
                QCOMPARE(finde<QLabel>(t, QStringLiteral("Dateiname"))->toolTip(), gui::qs(f.datei));
                geprueft = true;
                // Rejecting makes anzeigen return false with oa_Cancel in ext.
                t->reject();
            });
            QVERIFY(!editor().anzeigen(f.datei, ext, {}));
            QVERIFY(geprueft);
            QCOMPARE(ext.o_aktion, Aktion::oa_Cancel);
            QCOMPARE(*platform::read_file(f.datei), vorher);
        }
        // All four formats were shown without a single dialog.
        QVERIFY(dialogs_.entries().empty());
    }

    void editAndOkUpdateTheRowAndTheIndex() {
        const std::string mp3 = kopie("tags", "v23_latin1.mp3", "lied.mp3");
        starten({mp3});
        const std::int64_t r = zeile_von(mp3);
        QVERIFY(r >= 0);
        // The editor opens on the selected row when the action is triggered.
        w_->session().display().select_row(r);
        wenn_offen<gui::TTageditor>([&](gui::TTageditor *t) {
            QLineEdit *titel = finde<QLineEdit>(t, QStringLiteral("Titel"));
            // Selecting all first makes the typed text replace the old title instead of being
            // inserted into it.
            titel->selectAll();
            QTest::keyClicks(titel, QStringLiteral("Neuer Titel"));
            QCOMPARE(t->windowTitle(), QStringLiteral("Dateiinformationen / Tageditor (geändert)"));
            finde<QSlider>(t, QStringLiteral("Bewertung 1 bis 5"))->setValue(2);
            QComboBox *gruppe = finde<QComboBox>(t, QStringLiteral("Gruppe"));
            gruppe->setCurrentText(QStringLiteral("Party"));
            // "hinzuf." takes the group from the combo box; one row in the table shows it was
            // added once.
            QTest::mouseClick(finde<QPushButton>(t, QStringLiteral("hinzuf.")), Qt::LeftButton);
            QCOMPARE(finde<QTableWidget>(t, QStringLiteral("Gruppen"))->rowCount(), 1);
            QTest::mouseClick(finde<QPushButton>(t, QStringLiteral("Ok")), Qt::LeftButton);
        });
        // The checks right after rely on the trigger returning only after the editor has closed
        // with "Ok".
        p_->aktionen().tageditor->trigger();
        kk::tags::TAdvancedTag zurueck;
        QVERIFY(zurueck.loadfromfile(mp3, false));
        QCOMPARE(zurueck.Title(), std::string("Neuer Titel"));
        QCOMPARE(zurueck.v_rating(), 2);
        QCOMPARE(zurueck.v_groups(), std::string("Party"));
        // The hit shows the new name, the index row holds the new rating and groups at once.
        QCOMPARE(w_->session().ergebnisliste().grid().getcell(0, r), std::string("  Die Ärzte - Neuer Titel"));
        QCOMPARE(im_index(mp3), std::make_pair(std::string("2"), std::string("Party")));
        QVERIFY(p_->aktionen().tag_rueckgaengig->isEnabled());
        // Undone: the file holds its old tag again.
        p_->aktionen().tag_rueckgaengig->trigger();
        QVERIFY(zurueck.loadfromfile(mp3, false));
        QCOMPARE(zurueck.Title(), std::string("Grüße aus Köln"));
        QCOMPARE(zurueck.v_rating(), 4);
        QCOMPARE(dialogs_.last_text(), std::string("1 Datei(en) zurückgesetzt"));
    }

    void walkToTheLastHit() {
        std::vector<std::string> dateien;
        for (int i = 0; i < 3; ++i)
            dateien.push_back(kopie("tags", "plain.mp3", "titel" + std::to_string(i) + ".mp3"));
        starten(dateien);
        w_->session().display().select_row(0);
        // Each time the editor shows a hit not seen yet: note its position and press "Nächste"; on the last hit
        // that ends the walk.
        QStringList gesehen;
        // Polls every 10 ms; a hidden or disabled editor is skipped, and each position text is
        // handled only once, so a hit is never clicked twice. With three files it records "1/3",
        // "2/3", "3/3" and rejects on the last one, where "Nächste" is disabled.
        QTimer takt;
        takt.setInterval(10);
        connect(&takt, &QTimer::timeout, this, [&] {
            gui::TTageditor &t = editor();
            if (!t.isVisible() || !t.isEnabled())
                return;
            const QString pos = finde<QLabel>(&t, QStringLiteral("Position"))->text();
            if (gesehen.contains(pos))
                return;
            gesehen << pos;
            QPushButton *naechste = finde<QPushButton>(&t, QStringLiteral("Nächste"));
            if (!naechste->isEnabled()) {
                t.reject();
                return;
            }
            QTest::mouseClick(naechste, Qt::LeftButton);
        });
        takt.start();
        p_->aktionen().tageditor->trigger();
        QCOMPARE(gesehen, (QStringList{"1/3", "2/3", "3/3"}));
        QVERIFY(!editor().isVisible());
        // Nothing was changed: nothing written, nothing to undo.
        QVERIFY(!p_->aktionen().tag_rueckgaengig->isEnabled());
        // The last file still matches the source byte for byte.
        QCOMPARE(*platform::read_file(dateien[2]), *platform::read_file(daten("tags", "plain.mp3")));
    }

    void batchOverMarkedHits() {
        const std::string a = kopie("tags", "plain.mp3", "a.mp3");
        const std::string b = kopie("tags", "v23_latin1.mp3", "b.mp3");
        const std::string c = kopie("tags_formats", "mutagen.flac", "c.flac");
        const std::string d = kopie("tags", "plain.mp3", "d.mp3");
        starten({a, b, c, d});
        auto &liste = w_->session().ergebnisliste();
        // Marks each of the four rows one at a time.
        for (const std::string &p : {a, b, c, d})
            liste.gridselect(zeile_von(p), zeile_von(p), true);
        const std::string flac_vorher = *platform::read_file(c);
        w_->session().display().select_row(zeile_von(a));
        // Rating 5 on the first file, then "Ja" to taking it over for the marked ones, "Ja" to merging.
        wenn_offen<gui::TTageditor>([&](gui::TTageditor *t) {
            // The check box switches the rating on before the slider is set to 5.
            QTest::mouseClick(finde<QCheckBox>(t, QStringLiteral("Bewertung")), Qt::LeftButton);
            finde<QSlider>(t, QStringLiteral("Bewertung 1 bis 5"))->setValue(5);
            QTest::mouseClick(finde<QPushButton>(t, QStringLiteral("Ok")), Qt::LeftButton);
        });
        // Two queued answers, used in order: take the rating over for the marked hits, then merge.
        dialogs_.answer(ui::Answer::Yes);
        dialogs_.answer(ui::Answer::Yes);
        p_->aktionen().tageditor->trigger();
        kk::tags::TAdvancedTag t;
        // a, b and d get rating 5 both in the file and in the index read from disk.
        for (const std::string &p : {a, b, d}) {
            QVERIFY(t.loadfromfile(p, false));
            QCOMPARE(t.v_rating(), 5);
            QCOMPARE(im_index(p).first, std::string("5"));
        }
        // The FLAC stays unchanged byte for byte, and exactly one line of the status log names it;
        // on failure the message shows the whole log joined with '|'.
        QCOMPARE(*platform::read_file(c), flac_vorher);
        const QStringList log =
            p_->fenster().get<gui::TStatusdlg>().findChild<QPlainTextEdit *>()->toPlainText().split('\n');
        QVERIFY2(log.filter(QStringLiteral("keine Bewertung/Gruppen möglich, nicht geändert: ") + gui::qs(c)).size() ==
                     1,
                 qPrintable(log.join('|')));
        // Undo: the batch's files hold their old ratings again (b had 4, a and d none).
        p_->aktionen().tag_rueckgaengig->trigger();
        QVERIFY(t.loadfromfile(b, false));
        QCOMPARE(t.v_rating(), 4);
        QVERIFY(t.loadfromfile(d, false));
        QCOMPARE(t.v_rating(), 0);
    }

    void closingTheStatusWindowStopsTheBatch() {
        std::vector<std::string> dateien;
        for (int i = 0; i < 4; ++i)
            dateien.push_back(kopie("tags", "plain.mp3", "n" + std::to_string(i) + ".mp3"));
        starten(dateien);
        auto &liste = w_->session().ergebnisliste();
        for (const std::string &p : dateien)
            liste.gridselect(zeile_von(p), zeile_von(p), true);
        w_->session().display().select_row(zeile_von(dateien[0]));
        wenn_offen<gui::TTageditor>([&](gui::TTageditor *t) {
            QComboBox *gruppe = finde<QComboBox>(t, QStringLiteral("Gruppe"));
            gruppe->setCurrentText(QStringLiteral("Hörbuch"));
            QTest::mouseClick(finde<QPushButton>(t, QStringLiteral("hinzuf.")), Qt::LeftButton);
            QTest::mouseClick(finde<QPushButton>(t, QStringLiteral("Ok")), Qt::LeftButton);
        });
        // The user closes the status window as soon as the batch shows it.
        auto &status = p_->fenster().get<gui::TStatusdlg>();
        QTimer zu;
        // An interval of 0 fires on every pass of the event loop, so the status window is closed
        // the first time it is seen visible; the timer then stops itself.
        zu.setInterval(0);
        connect(&zu, &QTimer::timeout, this, [&] {
            if (status.isVisible()) {
                zu.stop();
                status.close();
            }
        });
        zu.start();
        // Yes to taking the group over for the marked hits, No to the overwrite question.
        dialogs_.answer(ui::Answer::Yes);
        dialogs_.answer(ui::Answer::No); // overwrite
        p_->aktionen().tageditor->trigger();
        const QString log = status.findChild<QPlainTextEdit *>()->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("*** Übernahme abgebrochen")), qPrintable(log));
        // Counts the files whose groups read exactly "Hörbuch" after the abort.
        int mit_gruppe = 0;
        kk::tags::TAdvancedTag t;
        for (const std::string &p : dateien)
            if (t.loadfromfile(p, false) && t.v_groups() == "Hörbuch")
                ++mit_gruppe;
        // The first file by hand, at most one more before the window was closed.
        QVERIFY2(mit_gruppe >= 1 && mit_gruppe <= 2, qPrintable(QString::number(mit_gruppe)));
    }
};

// Creates the application and runs each private slot, with init before it and cleanup after it.
QTEST_MAIN(TageditorTest)
#include "tageditor_test.moc"
