// The album explorer in the running program: docked at the main window's right edge and following it, through the
// tray and a restart; the four search modes, "Alle", the history; the list's popup menu; "Stöbern" asking before
// it loads all albums; the search pausing the additional-information thread.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include "alben_test_util.h"
#include "app/debug_log.h"
#include "gui/mainwindow/result_grid_view.h"
#include "gui/playlists/userplayliste.h"
#include "gui/viewers/picview.h"
#include "gui_test_util.h"

using namespace kk;
using gui::testing::AlbenProgramm;
using gui::testing::Titel;
using gui::testing::wenn_offen;
using MK = ui::MessageKind;
using Alben = std::vector<std::pair<std::string, std::string>>;

namespace {

std::vector<Titel> sammlung() {
    return {{"Queen - Bohemian Rhapsody", "Queen/Best Of/CD1/01.mp3", "Best of"},
            {"Queen - We Will Rock You", "Queen/Best Of/CD2/02.mp3", "Best Of"},
            {"Abba - Waterloo", "Abba/Gold/01.mp3", "Gold"},
            {"Abba - Mamma Mia", "Abba/Gold/02.mp3", "Gold"},
            {"Abba - SOS", "Abba/Gold/03.mp3", "Gold"},
            {"Nena - 99 Luftballons", "Nena/Nena/01.mp3", ""}};
}

QString text(const Alben &alben) {
    QStringList t;
    for (const auto &[name, anzahl] : alben)
        t << QString::fromStdString(name + " " + anzahl);
    return t.join(QStringLiteral(", "));
}

} // namespace

class AlbenexplorerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AlbenProgramm> a_;

    gui::TAlbenExplorer *oeffnen() {
        auto *b = a_->w->findChild<QPushButton *>(QStringLiteral("btnalb"));
        if (!b)
            return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        return a_->explorer();
    }
    void suchen(gui::TAlbenExplorer *e, const QString &wort) {
        e->eingabe()->lineEdit()->setText(wort);
        QTest::keyClick(e->eingabe()->lineEdit(), Qt::Key_Return);
    }
    // A radio button takes clicks on its circle and caption only.
    void modus(gui::TAlbenExplorer *e, char m) {
        QRadioButton *b = e->modusknopf(m);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
    }
    QAction *eintrag(gui::TAlbenExplorer *e, const char *text) {
        for (QAction *x : e->popup()->actions())
            if (x->text() == QString::fromUtf8(text))
                return x;
        return nullptr;
    }
    // Makes album row `name` current in the list.
    void waehlen(gui::TAlbenExplorer *e, const std::string &name) {
        auto &g = e->alben().grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r)
            if (g.getcell(0, r) == name)
                e->liste()->setCurrentIndex(e->liste()->model()->index(static_cast<int>(r), 0));
    }
    void docked(gui::TAlbenExplorer *e) {
        const QRect h = a_->w->frameGeometry();
        QTRY_COMPARE(e->frameGeometry().topLeft(), QPoint(h.right() + 1, h.top()));
        QCOMPARE(e->width(), 230);
        QCOMPARE(e->frameGeometry().height(), h.height());
    }

private slots:
    void init() { a_ = std::make_unique<AlbenProgramm>(); }
    void cleanup() { a_.reset(); }

    void docksAtTheRightEdgeThroughTrayAndRestart() {
        a_->index(sammlung());
        a_->einstellungen("ALBENEXPLORER=0\r\n");
        a_->starten();
        QVERIFY(!a_->explorer() || !a_->explorer()->isVisible());
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->windowTitle(), QStringLiteral("Albenexplorer"));
        docked(e);
        // It follows the main window's moves and size changes.
        a_->w->move(120, 70);
        docked(e);
        a_->w->resize(700, 430);
        docked(e);
        QCOMPARE(e->eingabe()->currentText(), QString());
        QVERIFY(e->modusknopf('t')->isChecked());

        // The tray hides it, restoring brings it back docked (a desktop with a notification area).
        a_->w->traybereich_vorhanden = [] { return true; };
        a_->w->acttotrayExecute();
        QVERIFY(!e->isVisible());
        a_->w->aus_tray_wiederherstellen();
        QVERIFY(e->isVisible());
        docked(e);

        // Open at the end: open at the next start, also a start into the tray keeps it for the restore.
        a_->beenden();
        a_->starten({"/tray"});
        // Hidden in the tray; where there is no notification area (as offscreen) the program starts minimised.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(!a_->explorer() || !a_->explorer()->isVisible());
        QVERIFY(a_->w->konfig().ALBENEXPLORER);
        a_->beenden();
        a_->starten({"/tray"});
        a_->w->aus_tray_wiederherstellen();
        QVERIFY(a_->explorer() && a_->explorer()->isVisible());
        a_->beenden();
        a_->starten();
        QTRY_VERIFY(a_->explorer() && a_->explorer()->isVisible());
        docked(a_->explorer());
        // Closed by the user: closed next time.
        a_->explorer()->close();
        QVERIFY(!a_->w->konfig().ALBENEXPLORER);
        a_->beenden();
        a_->starten();
        QTest::qWait(50);
        QVERIFY(!a_->explorer() || !a_->explorer()->isVisible());
    }

    void modesAlleAndTheHistory() {
        a_->index(sammlung());
        a_->starten();
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e);
        QCOMPARE(e->btnalle()->toolTip(),
                 QStringLiteral("alle Alben anzeigen (kann je nach Rechnerleistung etwas Zeit benötigen)"));
        QCOMPARE(e->liste()->toolTip(),
                 QStringLiteral("Suchergebniss der Albensuche mit Anzahl der Suchtreffer. Doppelklick zum Anzeigen "
                                "der zugehörigen Titel, rechte Maustaste für mehr Optionen"));
        // Enter with an empty box does nothing.
        suchen(e, QString());
        QCOMPARE(a_->alben(), Alben{});

        // The word, then a click on a mode: the search runs again in that mode with the box's text.
        struct Fall {
            char modus;
            QString wort;
            Alben erwartet;
        };
        const Fall faelle[] = {
            {'t', QStringLiteral("best"), {{"Best Of", "1"}, {"Best of", "1"}}},
            {'v', QStringLiteral("best"), {{"Best Of", "2"}}},
            {'l', QStringLiteral("nena"), {{"Nena", "1"}}},
            {'a', QStringLiteral("abba"), {{"Gold", "3"}}},
        };
        for (const Fall &f : faelle) {
            e->eingabe()->lineEdit()->setText(f.wort);
            modus(e, f.modus);
            QVERIFY2(a_->alben() == f.erwartet, qPrintable(QString(QChar(f.modus)) + ": " + text(a_->alben())));
            QCOMPARE(a_->w->konfig().Suchalbum, std::string(1, f.modus));
            QCOMPARE(e->zaehler()->text(), QStringLiteral("=> %1 Alben ").arg(f.erwartet.size()));
        }
        // "Alle" puts "*" into the box; every album with a name is listed, the biggest count where it belongs.
        modus(e, 't');
        QTest::mouseClick(e->btnalle(), Qt::LeftButton);
        QCOMPARE(e->eingabe()->currentText(), QStringLiteral("*"));
        QCOMPARE(a_->alben(), (Alben{{"Best Of", "1"}, {"Best of", "1"}, {"Gold", "3"}}));
        QCOMPARE(e->zaehler()->text(), QStringLiteral("=> 3 Alben "));
        // Nothing found.
        suchen(e, QStringLiteral("zzz"));
        QCOMPARE(a_->alben(), Alben{});
        QCOMPARE(e->zaehler()->text(), QStringLiteral("=> 0 Alben"));
        // The history: newest first, a word searched again moves to the front once.
        suchen(e, QStringLiteral("best"));
        QStringList box;
        for (int i = 0; i < e->eingabe()->count(); ++i)
            box << e->eingabe()->itemText(i);
        QCOMPARE(box, (QStringList{"best", "zzz", "*", "abba", "nena"}));
        QCOMPARE(e->eingabe()->currentText(), QStringLiteral("best"));
        // Another index choice closes the index: its albums (and their row numbers) go with it.
        QVERIFY(!a_->alben().empty());
        a_->w->cballeindexdateien()->click();
        QCOMPARE(a_->alben(), Alben{});
        QCOMPARE(e->zaehler()->text(), QStringLiteral("=> 0 Alben"));
    }

    void theSearchPausesTheAdditionalInformationThread() {
        a_->index(sammlung());
        a_->einstellungen("debugstart=1\r\n");
        a_->starten();
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e);
        suchen(e, QStringLiteral("gold"));
        const std::string ring = app::debug_dump();
        QVERIFY2(ring.find("Thread 01:21 stoppen") != std::string::npos, ring.c_str());
        QVERIFY(ring.find("Albenexplorer.Albensuche \"gold\"") != std::string::npos);
    }

    void popupEntriesActOnTheCurrentAlbumOnly() {
        a_->index(sammlung());
        a_->starten();
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e);
        QStringList texte;
        for (QAction *x : e->popup()->actions())
            texte << x->text();
        QCOMPARE(texte, (QStringList{"Dateien dieses Albums zeigen", "Dateien dieses Albums zur Playliste hinzufügen",
                                     "Verzeichnis im Explorer öffnen", "Cover anzeigen"}));

        // The main list shows hits, the album list none: adding "this album" adds nothing.
        a_->w->Suchbegriffeingabe()->lineEdit()->setText(QStringLiteral("queen"));
        QTest::keyClick(a_->w->Suchbegriffeingabe()->lineEdit(), Qt::Key_Return);
        QCOMPARE(a_->treffer().size(), std::size_t(2));
        auto *btnplaylist = a_->w->findChild<QPushButton *>(QStringLiteral("btnplaylist"));
        QTest::mouseClick(btnplaylist, Qt::LeftButton);
        for (const char *t : {"Dateien dieses Albums zeigen", "Dateien dieses Albums zur Playliste hinzufügen",
                              "Verzeichnis im Explorer öffnen", "Cover anzeigen"})
            eintrag(e, t)->trigger();
        QCOMPARE(a_->w->session().playliste().anzahl(), 0);
        QCOMPARE(a_->treffer().size(), std::size_t(2));
        QVERIFY(a_->gespielt.empty());
        QVERIFY(a_->dialogs.entries().empty());

        // Double click on an album: its files in the main list, found by source "Album", method "genau".
        QTest::mouseClick(e->btnalle(), Qt::LeftButton);
        waehlen(e, "Gold");
        const QRect zeile = e->liste()->visualRect(e->liste()->currentIndex());
        QTest::mouseDClick(e->liste()->viewport(), Qt::LeftButton, Qt::NoModifier, zeile.center());
        QCOMPARE(a_->treffer(), (std::vector<std::string>{"  Abba - Waterloo", "  Abba - Mamma Mia", "  Abba - SOS"}));
        QCOMPARE(a_->w->Suchbegriffeingabe()->currentText(), QStringLiteral("\"Gold\""));
        QCOMPARE(a_->w->konfig().Suchquelle, std::string("a"));
        QCOMPARE(a_->w->konfig().Suchverfahren, std::string("g"));

        // Added to the open playlist.
        eintrag(e, "Dateien dieses Albums zur Playliste hinzufügen")->trigger();
        QCOMPARE(a_->w->session().playliste().anzahl(), 3);

        // The folder of the album's file goes to the desktop's file manager.
        const std::string bin = a_->medien + "/bin", protokoll = a_->medien + "/xdg.log";
        std::filesystem::create_directories(bin);
        platform::write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + protokoll + ".tmp'\nmv '" +
                                                    protokoll + ".tmp' '" + protokoll + "'\n");
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        const QByteArray pfad = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + pfad);
        eintrag(e, "Verzeichnis im Explorer öffnen")->trigger();
        QTRY_VERIFY(platform::file_exists(protokoll));
        QCOMPARE(platform::read_file(protokoll).value_or(""), a_->pfad("Abba/Gold") + "\n");
        qputenv("PATH", pfad);

        // No cover: the information names the folder; a cover opens the picture viewer.
        eintrag(e, "Cover anzeigen")->trigger();
        QCOMPARE(a_->dialogs.texts_of(MK::Information),
                 std::vector<std::string>{"Im Ordner " + a_->pfad("Abba/Gold") + " liegt kein Cover!"});
        a_->kopieren("gruen.jpg", "Abba/Gold/cover.jpg");
        bool gezeigt = false;
        wenn_offen<gui::Tpicview>([&gezeigt](gui::Tpicview *v) {
            gezeigt = v->bild() && !v->bild()->pixmap().isNull();
            v->reject();
        });
        eintrag(e, "Cover anzeigen")->trigger();
        QVERIFY(gezeigt);
        QCOMPARE(gui::Tpicview::letzte_bildgroesse(), QSize(64, 64));
    }

    void stoebernAsksBeforeLoadingEveryAlbum() {
        a_->index(sammlung());
        a_->starten();
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e);
        const std::string frage = "Sie haben noch keine Alben zum Durchblättern in der Liste, wollen Sie alle laden?";
        a_->dialogs.answer(ui::Answer::No);
        QTest::mouseClick(e->btnstoebern(), Qt::LeftButton);
        QCOMPARE(a_->dialogs.texts_of(MK::Question), std::vector<std::string>{frage});
        QCOMPARE(a_->alben(), Alben{});
        QVERIFY(!a_->p->fenster().find<gui::Talbflow>() || !a_->p->fenster().find<gui::Talbflow>()->isVisible());

        a_->dialogs.answer(ui::Answer::Yes);
        std::size_t kacheln = 0;
        QString titel;
        wenn_offen<gui::Talbflow>([&](gui::Talbflow *f) {
            kacheln = f->cover().size();
            titel = f->windowTitle();
            f->reject();
        });
        QTest::mouseClick(e->btnstoebern(), Qt::LeftButton);
        QCOMPARE(titel, QStringLiteral("Albenauswahl"));
        QVERIFY(kacheln >= 4);
        QCOMPARE(e->eingabe()->currentText(), QStringLiteral("*"));
        QCOMPARE(a_->alben().size(), std::size_t(3));
        QVERIFY(!a_->flow().isVisible());
        // With albums listed it opens without asking.
        wenn_offen<gui::Talbflow>([](gui::Talbflow *f) { f->reject(); });
        QTest::mouseClick(e->btnstoebern(), Qt::LeftButton);
        QCOMPARE(a_->dialogs.texts_of(MK::Question).size(), std::size_t(2));
    }

    void stoebernWithoutAnyAlbumSaysSo() {
        a_->index({{"Ohne Album", "lose.mp3", ""}});
        a_->starten();
        gui::TAlbenExplorer *e = oeffnen();
        QVERIFY(e);
        a_->dialogs.answer(ui::Answer::Yes);
        QTest::mouseClick(e->btnstoebern(), Qt::LeftButton);
        QCOMPARE(a_->dialogs.texts(),
                 (std::vector<std::string>{
                     "Sie haben noch keine Alben zum Durchblättern in der Liste, wollen Sie alle laden?",
                     "Keine Alben in der Liste, bitte führen Sie die Suche manuell aus!"}));
        QVERIFY(!a_->p->fenster().find<gui::Talbflow>() || !a_->p->fenster().find<gui::Talbflow>()->isVisible());
    }
};

QTEST_MAIN(AlbenexplorerTest)
#include "albenexplorer_test.moc"
