// The output windows in the running program: the copy/move window and its status window (a marked run, a move
// that the index follows, closing and pausing a run), the fast copy, the clipboard's choice window and the bytes
// on the clipboard, dragging a hit out of the list and dropping files on the playlist.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include "gui/app/zwischenablage.h"
#include "gui/mainwindow/result_grid_view.h"
#include "gui/mainwindow/wait_panel.h"
#include "gui/output/dateicopy.h"
#include "gui/output/kopierstatus.h"
#include "gui/output/zwischenablagewahl.h"
#include "gui/playlists/userplayliste.h"
#include "gui_test_util.h"
#include "output_test_util.h"

using namespace kk;
using gui::testing::Ausgabeprogramm;
using gui::testing::Eintrag;
using gui::testing::wenn_offen;
using MK = ui::MessageKind;
namespace fs = std::filesystem;

namespace {

// Sorted so comparisons do not depend on the iterator's order; a missing folder makes the
// directory iterator throw.
std::vector<std::string> inhalt(const std::string &ordner) {
    std::vector<std::string> v;
    for (const auto &e : fs::directory_iterator(ordner))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

std::string lesen(const std::string &datei) {
    // A file that cannot be read shows as "(fehlt)", so a failed comparison prints a readable
    // value.
    return platform::read_file(datei).value_or("(fehlt)");
}

// A leading or trailing newline in the log gives an empty first or last element, which the tests
// compare against.
QStringList zeilen(const gui::Tkopierstatus &s) {
    return s.MemoObj->toPlainText().split(QLatin1Char('\n'));
}

// Takes the bytes with their length, so zero bytes and bytes that are not UTF-8 pass unchanged.
QByteArray b(const std::string &s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Every content is four bytes long, which lets a test tell a whole copied file from a partial one.
const std::vector<Eintrag> vier{{"Eins", "eins.mp3", "1111"},
                                {"Zwei", "zwei.mp3", "2222"},
                                {"Drei", "drei.mp3", "3333"},
                                {"Vier", "vier.mp3", "4444"}};

} // namespace

// Each test starts its own program over a fresh index with starten; cleanup drops it, so marks,
// files and dialogs never cross tests.
class OutputWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Ausgabeprogramm> a_;

    // The dialog record is emptied after the start, so each test sees only its own messages.
    void starten(const std::vector<Eintrag> &zeilen, const std::string &einstellungen = {}) {
        a_ = std::make_unique<Ausgabeprogramm>();
        QVERIFY(a_->index_schreiben(zeilen, einstellungen));
        QVERIFY(a_->starten());
        QVERIFY(a_->alle());
        a_->dialogs.clear();
    }
    // create_directories succeeds when the folder already exists, so repeated calls return the
    // same path.
    std::string ziel() {
        const std::string z = gui::us(a_->dir->path()) + "/ziel";
        fs::create_directories(z);
        return z;
    }
    // Opens the copy window, runs `schritt` in it and waits until it closed.
    void kopierfenster(std::function<void(gui::TDateicopy *)> schritt) {
        // The step is registered before the trigger, because trigger returns only after the window
        // closed; a window the step left open is rejected first so the trigger can return, and the
        // failure names the last dialog text.
        wenn_offen<gui::TDateicopy>([this, schritt](gui::TDateicopy *f) {
            schritt(f);
            if (f->isVisible()) {
                f->reject();
                QFAIL(("Das Fenster blieb offen: " + a_->dialogs.last_text()).c_str());
            }
        });
        a_->p->aktionen().kopieren->trigger();
    }

private slots:
    void cleanup() { a_.reset(); }

    void copyWindowControlsFollowTheChoice() {
        starten(vier);
        a_->markieren("Zwei");
        a_->markieren("Vier");
        // Set inside the step, so the test fails if the window never opened.
        bool gesehen = false;
        kopierfenster([&](gui::TDateicopy *f) {
            gesehen = true;
            QCOMPARE(f->windowTitle(), QStringLiteral("Dateie(en) kopieren / verschieben "));
            QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
            const std::vector<std::pair<QAbstractButton *, QString>> texte{
                {f->rbnuraktuelles, "nur aktuelle Datei"},
                {f->rballemarkierten, "alle markierten Dateien"},
                {f->rballeangezeigten, "alle angezeigen Dateien"},
                {f->btnVerz, "Verzeichnis wählen"},
                {f->rbKopieren, "Kopieren"},
                {f->rbVerschieben, "Verschieben"},
                {f->cbChangeIndex, "Index anpassen"},
                {f->btnStarten, "Starten"}};
            for (const auto &[knopf, text] : texte) {
                QCOMPARE(knopf->text(), text);
                // Each button needs an accessible name or a visible text.
                QVERIFY(!knopf->accessibleName().isEmpty() || !knopf->text().isEmpty());
            }
            QVERIFY(!f->edt_Verzeichnis->accessibleName().isEmpty());
            // Set back on opening: copy, the current file, the index box off and disabled.
            QVERIFY(f->rbnuraktuelles->isChecked() && f->rbKopieren->isChecked());
            QVERIFY(!f->cbChangeIndex->isChecked() && !f->cbChangeIndex->isEnabled());
            QCOMPARE(f->Label1->text(), QStringLiteral("Eine Datei ausgewählt."));
            // With Zwei and Vier marked, the label counts 2 for the marked rows and 4 for all
            // shown rows.
            f->rballemarkierten->click();
            QCOMPARE(f->Label1->text(), QStringLiteral("Es sind 2 Dateie(n) ausgewählt."));
            f->rballeangezeigten->click();
            QCOMPARE(f->Label1->text(), QStringLiteral("Es sind 4 Dateie(n) ausgewählt."));
            // Move checks and enables the index box; going back to copy clears and disables it
            // again.
            f->rbVerschieben->click();
            QVERIFY(f->cbChangeIndex->isChecked() && f->cbChangeIndex->isEnabled());
            f->rbKopieren->click();
            QVERIFY(!f->cbChangeIndex->isChecked() && !f->cbChangeIndex->isEnabled());
            // A folder that is not there: the warning, the window stays.
            QTest::keyClicks(f->edt_Verzeichnis, QStringLiteral("/gibt/es/nicht"));
            // Yes answers the copy question, which comes before the folder check, as the recorded
            // texts below show.
            a_->dialogs.answer(ui::Answer::Yes);
            QTest::mouseClick(f->btnStarten, Qt::LeftButton);
            QVERIFY(f->isVisible());
            f->reject();
        });
        QVERIFY(gesehen);
        QCOMPARE(a_->dialogs.texts(), (std::vector<std::string>{"Wollen Sie die Datei(en) kopieren?",
                                                                "Das angegebene Zielverzeichnis existiert nicht!"}));

        // Without a hit only the information.
        a_->liste().leeren();
        a_->dialogs.clear();
        // With the list emptied only the information comes, and no copy question.
        a_->p->aktionen().kopieren->trigger();
        QCOMPARE(a_->dialogs.texts(),
                 std::vector<std::string>{"Sie müssen zuerst über die Suchfunktion Mediendateien suchen!"});
    }

    void markedFilesAreCopiedAndMovedFilesTakeTheIndexAlong() {
        starten(vier);
        const std::string z = ziel();
        a_->markieren("Eins");
        a_->markieren("Drei");
        // Drei's name is already taken in the target, so its copy must fail while Eins goes
        // through: one copied, one not.
        platform::write_file(z + "/drei.mp3", "alt");
        kopierfenster([&](gui::TDateicopy *f) {
            f->rballemarkierten->click();
            QTest::keyClicks(f->edt_Verzeichnis, gui::qs(z));
            a_->dialogs.answer(ui::Answer::Yes);
            QTest::mouseClick(f->btnStarten, Qt::LeftButton);
            QVERIFY(!f->isVisible());
        });
        QCOMPARE(inhalt(z), (std::vector<std::string>{"drei.mp3", "eins.mp3"}));
        QCOMPARE(lesen(z + "/eins.mp3"), std::string("1111"));
        QCOMPARE(lesen(z + "/drei.mp3"), std::string("alt")); // never overwritten
        auto *status = a_->p->fenster().find<gui::Tkopierstatus>();
        QVERIFY(status && status->isVisible());
        const QStringList l = zeilen(*status);
        QVERIFY2(l.contains(gui::qs(a_->medium("eins.mp3"))), qPrintable(l.join('|')));
        QVERIFY(l.contains(QStringLiteral("Fehler beim Kopieren der Datei:") + gui::qs(a_->medium("drei.mp3"))));
        // The log opens with an empty line, the heading and two lines of one blank each, and ends
        // with an empty line and the summary.
        QCOMPARE(l.mid(0, 4), (QStringList{QString(), QStringLiteral("Dateien Kopieren/Verschieben"), " ", " "}));
        QCOMPARE(l.mid(l.size() - 2),
                 (QStringList{QString(),
                              QStringLiteral("*** Kopiervorgang beendet: 1 Datei(en) kopiert, 1 nicht kopiert")}));
        // What did not arrive is said once more at the end.
        QCOMPARE(a_->dialogs.texts_of(ui::MessageKind::Warning).back(),
                 std::string("1 Datei(en) wurden nicht kopiert. Die Gründe stehen im Protokoll des Statusfensters."));
        // After the run the pause button is hidden and the bar stands at its maximum.
        QVERIFY(status->btnPause->isHidden());
        QCOMPARE(status->ProgressBar->value(), status->ProgressBar->maximum());
        status->close();
        // Closing the status window must leave no modal window open before the next run.
        QVERIFY(!a_->p->fenster().modal_open());

        // Moving the current file with "Index anpassen": the file leaves, its row reads the new place.
        const std::int64_t r = a_->zeile("Zwei");
        // Selecting the row makes Zwei the current file, which the choice set on opening, "nur
        // aktuelle Datei", copies.
        a_->p->session().display().select_row(r);
        kopierfenster([&](gui::TDateicopy *f) {
            f->rbVerschieben->click();
            QVERIFY(f->cbChangeIndex->isChecked());
            // The folder typed in the first run is still in the box, so this step types nothing.
            QCOMPARE(f->edt_Verzeichnis->text(), gui::qs(z)); // the folder stays for the next run
            a_->dialogs.answer(ui::Answer::Yes);
            QTest::mouseClick(f->btnStarten, Qt::LeftButton);
        });
        QVERIFY(!fs::exists(a_->medium("zwei.mp3")));
        QCOMPARE(lesen(z + "/zwei.mp3"), std::string("2222"));
        // Column 0 of the same row r now holds the target path.
        QCOMPARE(a_->liste().lesedaten(0, r), z + "/zwei.mp3");
        QCOMPARE(a_->dialogs.texts_of(MK::Question).back(), std::string("Wollen Sie die Datei(en) verschieben?"));
    }

    void closingTheStatusWindowStopsTheRun() {
        starten(vier);
        const std::string z = ziel();
        // The status window is taken before the run, so the connection below is in place when the
        // first update comes.
        auto &status = a_->p->fenster().get<gui::Tkopierstatus>();
        bool geschlossen = false;
        connect(&status, &gui::Tkopierstatus::aktualisiert, &status, [&] {
            if (!geschlossen && status.ProgressBar->value() >= 2) {
                geschlossen = true;
                // The close is posted with a zero timer, so it runs from the event loop after the
                // update signal has returned; the flag keeps it to one close.
                QTimer::singleShot(0, &status, &QDialog::close);
            }
        });
        kopierfenster([&](gui::TDateicopy *f) {
            f->rballeangezeigten->click();
            QTest::keyClicks(f->edt_Verzeichnis, gui::qs(z));
            a_->dialogs.answer(ui::Answer::Yes);
            QTest::mouseClick(f->btnStarten, Qt::LeftButton);
        });
        QVERIFY(geschlossen);
        const QStringList l = zeilen(status);
        // The last four lines are empty, the stop note, empty and the summary; mid(size - 4, 3)
        // takes the first three.
        QCOMPARE(l.mid(l.size() - 4, 3),
                 (QStringList{QString(), QStringLiteral("*** Vorgang abgebrochen"), QString()}));
        QVERIFY2(l.last().startsWith(QStringLiteral("*** Kopiervorgang beendet: ")), qPrintable(l.last()));
        const auto kopiert = inhalt(z);
        QVERIFY2(!kopiert.empty() && kopiert.size() < 4, std::to_string(kopiert.size()).c_str());
        for (const std::string &d : kopiert) // whole files only, no leftovers of the stopped one
            QCOMPARE(lesen(z + "/" + d).size(), std::size_t(4));
        QVERIFY(!status.isVisible());
        // The copy window's balance records the stop.
        QVERIFY(a_->p->fenster().find<gui::TDateicopy>()->bilanz()->abgebrochen);
    }

    void pauseHoldsTheRunUntilContinued() {
        starten(vier);
        const std::string z = ziel();
        auto &status = a_->p->fenster().get<gui::Tkopierstatus>();
        bool gedrueckt = false;
        // 99 means never measured: if the timers never ran both stay 99, equal, and the check that
        // they are under 4 fails.
        std::size_t waehrend1 = 99, waehrend2 = 99;
        QString text_pausiert;
        connect(&status, &gui::Tkopierstatus::aktualisiert, &status, [&] {
            if (gedrueckt || status.ProgressBar->value() < 2)
                return;
            gedrueckt = true;
            // Each step is posted to the event loop; the 200 and 300 ms delays give a running copy
            // time in which it would add files.
            QTimer::singleShot(0, &status, [&] {
                QVERIFY(status.btnPause->isVisible());
                QCOMPARE(status.btnPause->text().trimmed(), QStringLiteral("Pause"));
                QTest::mouseClick(status.btnPause, Qt::LeftButton);
                text_pausiert = status.btnPause->text();
                QTimer::singleShot(200, &status, [&] {
                    waehrend1 = inhalt(z).size();
                    QTimer::singleShot(300, &status, [&] {
                        waehrend2 = inhalt(z).size();
                        QTest::mouseClick(status.btnPause, Qt::LeftButton);
                    });
                });
            });
        });
        kopierfenster([&](gui::TDateicopy *f) {
            f->rballeangezeigten->click();
            QTest::keyClicks(f->edt_Verzeichnis, gui::qs(z));
            a_->dialogs.answer(ui::Answer::Yes);
            QTest::mouseClick(f->btnStarten, Qt::LeftButton);
        });
        // While paused the button reads "Weiter" followed by five blanks, compared exactly.
        QCOMPARE(text_pausiert, QStringLiteral("Weiter     "));
        // Equal counts 300 ms apart show no file arrived while paused; a count under 4 shows the
        // pause came before the end.
        QCOMPARE(waehrend1, waehrend2);
        QVERIFY(waehrend1 < 4);
        // After continuing, all four files arrive with none failed.
        QCOMPARE(inhalt(z).size(), std::size_t(4));
        QCOMPARE(zeilen(status).last(),
                 QStringLiteral("*** Kopiervorgang beendet: 4 Datei(en) kopiert, 0 nicht kopiert"));
        QVERIFY(status.btnPause->isHidden());
    }

    void fastCopyTellsEveryOutcome() {
        starten(vier);
        const std::string z = ziel();
        auto &k = a_->p->session().konfig();
        a_->p->session().display().select_row(a_->zeile("Eins"));
        // Ctrl+K on the main window fast-copies the current row, here Eins.
        auto strg_k = [this] { QTest::keyClick(&a_->p->mainform(), Qt::Key_K, Qt::ControlModifier); };

        // Four presses cover off, a missing target, a working copy and the same copy again; the
        // working copy adds no message, so three texts are expected, the last a warning since
        // eins.mp3 now exists in the target.
        k.FASTCOPY_aktiv = false;
        strg_k();
        k.FASTCOPY_aktiv = true;
        k.FASTCOPY_Ziel = z + "/fehlt";
        strg_k();
        k.FASTCOPY_Ziel = z;
        strg_k();
        QCOMPARE(lesen(z + "/eins.mp3"), std::string("1111"));
        strg_k(); // now it is there
        QCOMPARE(a_->dialogs.texts(),
                 (std::vector<std::string>{
                     "Schnellkopierfunktion ist nicht aktiv, bitte sehen Sie in der Konfiguration nach!",
                     "Schnellkopierfunktion:\n\rDas angegebene Zielverzeichnis existiert nicht!",
                     "Fehler beim kopieren der Datei nach " + z + "/eins.mp3"}));
        QCOMPARE(a_->dialogs.entries().back().kind, MK::Warning);
        // The wait panel is hidden again after the last, failing copy.
        QVERIFY(a_->p->mainform().pnlbittewarten()->isHidden());
    }

    void choiceWindowAnswersWithTheClickedBox() {
        gui::Tzwischenablagewahl w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Datei(en) in die Zwischenablage kopieren"));
        QCOMPARE(w.cbAktuelle->text(), QStringLiteral("nur die aktuelle Datei"));
        QCOMPARE(w.cbMarkierte->text(), QStringLiteral("alle markierten Dateien"));
        QCOMPARE(w.cbGezeigte->text(), QStringLiteral("alle gezeigten Dateien"));
        // Each box pairs with the value anzeigen must return: 1, 2 or 3.
        const std::vector<std::pair<QCheckBox *, int>> faelle{{w.cbAktuelle, 1}, {w.cbMarkierte, 2}, {w.cbGezeigte, 3}};
        for (const auto &[box, wahl] : faelle) {
            // The same window is reopened for each case; each time it opens with all boxes
            // unchecked, and one click ends anzeigen with that box's value.
            wenn_offen<gui::Tzwischenablagewahl>([box](gui::Tzwischenablagewahl *f) {
                QVERIFY(!f->cbAktuelle->isChecked() && !f->cbMarkierte->isChecked() && !f->cbGezeigte->isChecked());
                QTest::mouseClick(box, Qt::LeftButton);
            });
            QCOMPARE(w.anzeigen(), wahl);
        }
        wenn_offen<gui::Tzwischenablagewahl>([](gui::Tzwischenablagewahl *f) { f->close(); });
        // Closing without a box gives -1.
        QCOMPARE(w.anzeigen(), -1);
    }

    void clipboardCarriesThePathBytes() {
        // A blank, an umlaut and a "#" (the index keeps its paths in UTF-8; other bytes are checked below).
        starten({{"Zwei", "mit blank.mp3"}, {"Drei", "ä.mp3"}, {"Vier", "x#1.mp3"}});
        auto *clip = QApplication::clipboard();
        // A known text beforehand shows whether a copy changed the clipboard.
        clip->setText(QStringLiteral("vorher"));
        auto *grid = a_->p->mainform().findChild<gui::ResultGridView *>();
        QVERIFY(grid);
        grid->setFocus();
        auto strg_c = [&](std::function<void(gui::Tzwischenablagewahl *)> wahl) {
            wenn_offen<gui::Tzwischenablagewahl>(std::move(wahl));
            QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        };
        // The spy counts each Ctrl+C on the grid, whether or not anything reaches the clipboard:
        // three presses, three signals.
        QSignalSpy kopiert(grid, &gui::ResultGridView::kopierenGedrueckt);
        // Closed without a choice, and no marked row: the clipboard stays.
        strg_c([](gui::Tzwischenablagewahl *f) { f->close(); });
        // Choosing marked rows with none marked copies nothing either.
        strg_c([](gui::Tzwischenablagewahl *f) { QTest::mouseClick(f->cbMarkierte, Qt::LeftButton); });
        QCOMPARE(clip->text(), QStringLiteral("vorher"));

        strg_c([](gui::Tzwischenablagewahl *f) { QTest::mouseClick(f->cbGezeigte, Qt::LeftButton); });
        QCOMPARE(kopiert.count(), 3);
        const QMimeData *d = clip->mimeData();
        QVERIFY(d);
        std::string urls, gnome = "copy", text;
        const std::string m = "file://" + a_->medien + "/";
        // Expected bytes are built in grid order: the media folder as a file URL plus the
        // percent-encoded name, for instance "mit blank.mp3" becomes mit%20blank.mp3 and "x#1.mp3"
        // x%231.mp3.
        for (std::int64_t r = 0; r < a_->liste().grid().rowcount(); ++r) {
            const std::string p = a_->liste().lesedaten(0, r);
            const std::string n = p.substr(p.rfind('/') + 1);
            const std::string u = m + (n == "b\xE9.mp3"       ? "b%E9.mp3"
                                       : n == "mit blank.mp3" ? "mit%20blank.mp3"
                                       : n == "ä.mp3"         ? "%C3%A4.mp3"
                                                              : "x%231.mp3");
            // The URI list ends every URL with CRLF, the last one too; the GNOME format starts
            // with "copy" and puts each URL on its own line; plain text joins the paths with
            // newlines and none at the end.
            urls += u + "\r\n";
            gnome += "\n" + u;
            text += (text.empty() ? "" : "\n") + p;
        }
        QCOMPARE(d->data(QStringLiteral("text/uri-list")), b(urls));
        QCOMPARE(d->data(QStringLiteral("x-special/gnome-copied-files")), b(gnome));
        // "0" in the KDE marker marks a copy, not a cut.
        QCOMPARE(d->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("0"));
        QCOMPARE(d->data(QStringLiteral("text/plain")), b(text));
        // The way back gives the same bytes.
        std::vector<std::string> pfade;
        for (std::int64_t r = 0; r < a_->liste().grid().rowcount(); ++r)
            pfade.push_back(a_->liste().lesedaten(0, r));
        QCOMPARE(gui::dateien_aus_mime(d), pfade);
        // No message was shown during any of the three copies.
        QCOMPARE(a_->dialogs.texts(), std::vector<std::string>{});

        // A name that is not UTF-8 (from the playlist, which keeps the bytes) goes out and comes back as it is.
        std::unique_ptr<QMimeData> roh(gui::dateien_als_mime({"/m/b\xE9 #.mp3", "/m/c.mp3"}));
        QCOMPARE(roh->data(QStringLiteral("text/uri-list")),
                 QByteArray("file:///m/b%E9%20%23.mp3\r\nfile:///m/c.mp3\r\n"));
        QCOMPARE(roh->data(QStringLiteral("x-special/gnome-copied-files")),
                 QByteArray("copy\nfile:///m/b%E9%20%23.mp3\nfile:///m/c.mp3"));
        QCOMPARE(roh->data(QStringLiteral("text/plain")), QByteArray("/m/b\xE9 #.mp3\n/m/c.mp3"));
        QCOMPARE(gui::dateien_aus_mime(roh.get()), (std::vector<std::string>{"/m/b\xE9 #.mp3", "/m/c.mp3"}));
    }

    // Rows: a comment line, CRLF and a localhost host are accepted; a foreign host and http are
    // dropped while the single-slash file:/z.mp3 is kept; %C3%A4 and %23 decode to their bytes; an
    // encoded zero byte drops the path, leaving nothing.
    void droppedLinksKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("liste");
        QTest::addColumn<QByteArrayList>("erwartet");
        QTest::newRow("kommentar, crlf, localhost")
            << QByteArray("# Kommentar\r\nfile:///a/b%E9.mp3\r\nfile://localhost/c/d%20e.mp3\r\n")
            << QByteArrayList{"/a/b\xE9.mp3", "/c/d e.mp3"};
        QTest::newRow("fremder rechner, http")
            << QByteArray("file://server/x.mp3\nhttp://h/y.mp3\nfile:/z.mp3") << QByteArrayList{"/z.mp3"};
        QTest::newRow("utf-8, raute") << QByteArray("file:///%C3%A4/x%231.mp3\n")
                                      << QByteArrayList{"/\xC3\xA4/x#1.mp3"};
        QTest::newRow("null byte") << QByteArray("file:///a%00b.mp3\n") << QByteArrayList{};
    }
    void droppedLinksKeepTheirBytes() {
        QFETCH(QByteArray, liste);
        QFETCH(QByteArrayList, erwartet);
        QMimeData d;
        d.setData(QStringLiteral("text/uri-list"), liste);
        QByteArrayList ist;
        for (const std::string &p : gui::dateien_aus_mime(&d))
            ist << b(p);
        QCOMPARE(ist, erwartet);
    }

    void playlistTakesDroppedFilesWithTheirBytes() {
        starten(vier);
        // The name holds a byte that is not UTF-8, and the file really exists in the media folder.
        const std::string roh = a_->medium("lied\xE9.mp3");
        QVERIFY(platform::write_file(roh, "x"));
        auto &pl = a_->p->fenster().get<gui::Tuserplayliste>();
        pl.anzeigen(true);
        std::unique_ptr<QMimeData> daten(gui::dateien_als_mime({roh}));
        // The drop is delivered only after the enter event on the viewport was accepted.
        QDragEnterEvent betreten(QPoint(10, 10), Qt::CopyAction, daten.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pl.liste()->viewport(), &betreten);
        QVERIFY(betreten.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, daten.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pl.liste()->viewport(), &drop);
        auto &g = a_->p->session().playliste().grid();
        QCOMPARE(g.rowcount(), std::int64_t(1));
        // Column 2 of the playlist row holds the dropped path with its original bytes.
        QCOMPARE(g.getcell(2, 0), roh);
    }

    void draggingOffersTheCurrentFileForCopyOnly() {
        starten(vier);
        auto *grid = a_->p->mainform().findChild<gui::ResultGridView *>();
        QVERIFY(grid);
        std::vector<std::string> gezogen;
        Qt::DropActions erlaubt;
        // The hook receives the drag and its allowed actions; the test only records the offered
        // files and the actions.
        grid->ziehen = [&](QDrag &d, Qt::DropActions a) {
            gezogen = gui::dateien_aus_mime(d.mimeData());
            erlaubt = a;
        };
        const std::int64_t r = a_->zeile("Drei");
        const QRect zelle = grid->visualRect(grid->model()->index(static_cast<int>(r), 0));
        const QPoint start = zelle.center();
        // A press at the cell centre, one move of weg pixels to the right with the left button
        // held, then the release there.
        auto ziehen = [&](int weg) {
            QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, start);
            QMouseEvent bewegt(QEvent::MouseMove, QPointF(start + QPoint(weg, 0)),
                               grid->viewport()->mapToGlobal(QPointF(start + QPoint(weg, 0))), Qt::NoButton,
                               Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &bewegt);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(weg, 0));
        };
        // d - 1 pixels stays below the platform's drag threshold and must start no drag; d + 2
        // passes it.
        const int d = QApplication::startDragDistance();
        ziehen(d - 1); // not far enough
        QVERIFY(gezogen.empty());
        ziehen(d + 2);
        QCOMPARE(gezogen, std::vector<std::string>{a_->medium("drei.mp3")});
        QCOMPARE(erlaubt, Qt::DropActions(Qt::CopyAction));
        // The dragged row also becomes the current row.
        QCOMPARE(grid->current_row(), r);

        // A file that is gone is not dragged.
        gezogen.clear();
        fs::remove(a_->medium("drei.mp3"));
        ziehen(d + 2);
        // After the file is deleted, the same gesture offers nothing.
        QVERIFY(gezogen.empty());
    }
};

QTEST_MAIN(OutputWindowsTest)
#include "output_windows_test.moc"
