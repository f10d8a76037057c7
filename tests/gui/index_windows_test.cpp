// The index windows on real widgets: creation window with scanner, progress window during a build, index
// management with backup and runtime path adaptation, and the first-start offer.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include <unistd.h>

#include "app/settings.h"
#include "app/startup.h"
#include "app/syspfadutil.h"
#include "db/dbdyngrid.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/indexverwaltung.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/indexwindows/subdirectory.h"
#include "gui/mainwindow/main_window.h"
#include "gui_test_util.h"
#include "index/index_build.h"
#include "index/index_list.h"
#include "platform/files.h"
#include "search/indexanpassung.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using kk::gui::testing::wenn_offen;
using ui::Answer;
using ui::MessageKind;
namespace fs = std::filesystem;

namespace {

const std::string testdaten = KK_TEST_DATA;

// A folder of media files: three MP3s, a text file and a subfolder with one more MP3.
std::string medienordner(const std::string &basis) {
    const std::string ordner = basis + "/Musik";
    fs::create_directories(ordner + "/cd2");
    for (const char *n : {"other_song.mp3", "remix.mp3", "notag.mp3"})
        fs::copy_file(testdaten + "/index/" + n, ordner + "/" + n);
    fs::copy_file(testdaten + "/index/track0.mp3", ordner + "/cd2/track0.mp3");
    platform::write_file(ordner + "/liesmich.txt", "kein Medium");
    return ordner;
}

// Everything the index windows work on, as the main window holds it.
struct Umgebung {
    explicit Umgebung(ui::RecordingDialogs &d)
        : dialogs(d), daten(gui::us(dir.path())), db("Backupgrid", d), bestand(db, konfig, daten, d),
          erstellung(bestand, statusframe.logik(), pumpe), erstellen(bestand, erstellung, statusframe, d),
          anpassung([this](const std::string &n) { return bestand.konfigdatei(n); }, "/media/stick/Programme/kk", d),
          verwaltung(bestand, anpassung, erstellen, d) {
        fs::create_directories(daten + "/index");
        db.db_done();
    }
    std::string indexordner() const { return daten + "/index/"; }
    std::int64_t zeilen(const std::string &name) {
        db::TDbDynGrid lesen("Lesen", dialogs);
        if (!lesen.db_init(indexordner(), {name}, 9))
            return -1;
        const std::int64_t n = lesen.rowcount();
        lesen.db_done();
        return n;
    }

    QTemporaryDir dir;
    ui::RecordingDialogs &dialogs;
    std::string daten;
    app::Konfig konfig;
    gui::QtEventPump pumpe;
    db::TDbDynGrid db;
    indexing::Indexbestand bestand;
    gui::Tstatusframe statusframe{pumpe};
    indexing::TIndexerstellung erstellung;
    gui::Tindexerstellen erstellen;
    search::TIndexanpassung anpassung;
    gui::Tindexverwaltung verwaltung;
};

} // namespace

class IndexWindowsTest : public QObject {
    Q_OBJECT

private:
    ui::RecordingDialogs dialogs_;

    // Adds `ordner` in the open creation window through the folder dialog and "Einstellungen: Verzeichnis
    // hinzufügen" with the given choice.
    void ordner_hinzufuegen(gui::Tindexerstellen *w, const std::string &ordner, const char *wahl = "rbAlle") {
        dialogs_.answer_text(ordner);
        wenn_offen<gui::Tindexerstellenverzscaneinst>([wahl](gui::Tindexerstellenverzscaneinst *d) {
            d->findChild<QRadioButton *>(QString::fromLatin1(wahl))->setChecked(true);
            d->ok->click();
        });
        w->btnVerzWaehlen->click();
    }

    // Builds index `name` from `ordner` through the creation window.
    bool bauen(Umgebung &u, const std::string &name, const std::string &ordner) {
        wenn_offen<gui::Tindexerstellen>([this, name, ordner](gui::Tindexerstellen *w) {
            w->indexname->setEditText(gui::qs(name));
            ordner_hinzufuegen(w, ordner);
            w->erstellen->click();
        });
        return u.erstellen.anzeigen(false, "");
    }

    static QStringList eintraege(const QListWidget *l) {
        QStringList s;
        for (int i = 0; i < l->count(); ++i)
            s << l->item(i)->text();
        return s;
    }

private slots:
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        app::gemerktes_verzeichnis_loeschen();
    }

    void firstStartWithoutIndexBuildsAChosenFolder() {
        QTemporaryDir appdata;
        qputenv("APPDATA", appdata.path().toUtf8());
        Umgebung u(dialogs_);
        const std::string ordner = medienordner(u.daten);
        int liste_geaendert = 0;
        u.erstellen.indexliste_geaendert = [&] { ++liste_geaendert; };
        bool fortschritt_gesehen = false;
        connect(&u.statusframe, &gui::Tstatusframe::aktualisiert, this, [&] {
            if (u.statusframe.isVisible() && u.statusframe.zahl_ges->text() == QStringLiteral("4"))
                fortschritt_gesehen = true;
        });

        dialogs_.answer(Answer::Yes);
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Erstellen/Aktualisieren eines Index"));
            QCOMPARE(w->indexname->currentText(), QStringLiteral("meine Mediendateien"));
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 0 Datei(n)"));
            QVERIFY(w->c_mitunterverz->isChecked());
            QVERIFY(w->cbschnellaktualisierung->isChecked());
            ordner_hinzufuegen(w, ordner);
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 4 Datei(n)"));
            QCOMPARE(eintraege(w->lb_verzgewaehlt), QStringList{gui::qs(ordner + "/ [mit Unterverzeichnissen]")});
            // The scan left nothing to read, so its window closed again.
            QVERIFY(!w->scanfenster->isVisible());
            // The same folder again: refused before any scan.
            dialogs_.answer_text(ordner);
            w->btnVerzWaehlen->click();
            QCOMPARE(dialogs_.last_text(), std::string("Diesen Pfad wurde schon hinzugefügt!"));
            // A subfolder of a chosen folder is allowed; its files are listed once all the same.
            w->c_mitunterverz->setChecked(false);
            ordner_hinzufuegen(w, ordner + "/cd2", "rbAudio");
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 4 Datei(n)"));
            QCOMPARE(w->lb_verzgewaehlt->item(1)->text(), gui::qs(ordner + "/cd2/ [nur Audio]"));
            w->erstellen->click();
        });
        QVERIFY(gui::erststart_index_anbieten(u.daten, u.bestand, u.erstellen, dialogs_));

        const auto texte = dialogs_.texts();
        QCOMPARE(texte.front(), std::string("Es ist zur Zeit kein Index geladen.\n\rMöchten Sie jetzt Ihre Datenträger "
                                            "nach Mediendateien durchsuchen lassen?"));
        QVERIFY(texte.back().rfind("Index wurde erstellt/aktualisiert\n\rentfernte Dateien: 0\n\raktualisierte "
                                   "Dateien: 0\n\rhinzugefügte Dateien: 4",
                                   0) == 0);
        QVERIFY(fortschritt_gesehen);
        QVERIFY(!u.statusframe.isVisible());
        // One row per file.
        QCOMPARE(u.zeilen("meine Mediendateien"), std::int64_t(4));
        QCOMPARE(u.bestand.cbindexwahl.text, std::string("meine Mediendateien"));
        QCOMPARE(liste_geaendert, 1);
        indexing::Rverzliste gespeichert;
        QVERIFY(u.bestand.indexkonfig_lesen("meine Mediendateien", gespeichert));
        QCOMPARE(gespeichert.size(), std::size_t(2));
        QCOMPARE(gespeichert[1].verz, ordner + "/cd2/");
        QVERIFY(!gespeichert[1].bVideo && !gespeichert[1].bUnterverz);
        // The lists are freed after the build.
        QCOMPARE(indexing::dateiliste_anzahl(u.erstellung.ie_Dateien), std::int64_t(0));
        QVERIFY(u.erstellung.verzliste_aktuell.liste().empty());

        // The next first start finds the index and asks nothing.
        dialogs_.clear();
        QVERIFY(!gui::erststart_index_anbieten(u.daten, u.bestand, u.erstellen, dialogs_));
        QVERIFY(dialogs_.entries().empty());
        qunsetenv("APPDATA");
    }

    void firstStartTakesOverOldIndexesAndDoesNotAsk() {
        QTemporaryDir appdata;
        qputenv("APPDATA", appdata.path().toUtf8());
        fs::create_directories(gui::us(appdata.path()) + "/Hoerfix/index");
        platform::write_file(gui::us(appdata.path()) + "/Hoerfix/index/Alt.db", "alt");
        Umgebung u(dialogs_);
        int liste_geaendert = 0;
        QVERIFY(!gui::erststart_index_anbieten(u.daten, u.bestand, u.erstellen, dialogs_, [&] { ++liste_geaendert; }));
        QCOMPARE(liste_geaendert, 1);
        QCOMPARE(u.bestand.cbindexwahl.items, std::vector<std::string>{"Alt"});
        QVERIFY(platform::file_exists(u.indexordner() + "Alt.db"));
        QVERIFY(dialogs_.entries().empty());
        // Saying No to the question opens nothing.
        platform::remove_file(u.indexordner() + "Alt.db");
        fs::remove_all(gui::us(appdata.path()) + "/Hoerfix");
        dialogs_.answer(Answer::No);
        QVERIFY(!gui::erststart_index_anbieten(u.daten, u.bestand, u.erstellen, dialogs_));
        QCOMPARE(u.bestand.cbindexwahl.text, std::string(indexing::kein_index_eintrag));
        qunsetenv("APPDATA");
    }

    void createButtonChecksAndCloseBoxBuildsNothing() {
        Umgebung u(dialogs_);
        const std::string leer = u.daten + "/leer";
        fs::create_directories(leer);
        platform::write_file(leer + "/text.txt", "x");
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            // Enter in the name field acts as the create button.
            w->indexname->setEditText(QStringLiteral("   "));
            QTest::keyClick(w->indexname->lineEdit(), Qt::Key_Return);
            QCOMPARE(w->indexname->currentText(), QString());
            w->indexname->setEditText(QStringLiteral(" Leer "));
            w->erstellen->click();
            ordner_hinzufuegen(w, leer);
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 0 Datei(n)"));
            w->erstellen->click();
            QCOMPARE(w->indexname->currentText(), QStringLiteral("Leer"));
            QVERIFY(w->isVisible());
            // Unchecking the quick update explains what it means; "Neu beginnen" empties both lists.
            w->cbschnellaktualisierung->click();
            w->btnzuruecksetzen->click();
            QCOMPARE(w->lb_verzgewaehlt->count(), 0);
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 0 Datei(n)"));
            // "Löschen" asks (No keeps everything) and empties the name; without a name it refuses.
            dialogs_.answer(Answer::No);
            w->loeschen->click();
            QCOMPARE(w->indexname->currentText(), QString());
            w->loeschen->click();
            w->close();
        });
        QVERIFY(!u.erstellen.anzeigen(false, "#kein"));
        QCOMPARE(dialogs_.texts_of(MessageKind::Warning),
                 (std::vector<std::string>{"Sie müssen einen Indexnamen angeben!",
                                           "Es wurden keine Verzeichnisliste gewählt!",
                                           "Es wurden keine Dateien gewählt", "Sie haben keinen Index gewählt!"}));
        QCOMPARE(dialogs_.texts_of(MessageKind::Information),
                 std::vector<std::string>{"Mit dieser Einstellung werden alle Dateien neu gelesen, d.h. der Index "
                                          "wird vollständig neu aufgebaut!"});
        QVERIFY(!platform::file_exists(u.indexordner() + "Leer.db"));
        QVERIFY(u.erstellung.verzliste_aktuell.liste().empty());
    }

    // An index name becomes a file name in the index folder: a path, "." or ".." is refused and nothing is built.
    void createRefusesNamesThatAreNoFileNames() {
        Umgebung u(dialogs_);
        const std::string musik = medienordner(u.daten);
        const std::vector<std::string> namen = {"../../opfer", "a/b", "a\\b", ".", " .. "};
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            ordner_hinzufuegen(w, musik);
            for (const auto &n : namen) {
                w->indexname->setEditText(gui::qs(n));
                w->erstellen->click();
                QVERIFY(w->isVisible());
            }
            w->close();
        });
        QVERIFY(!u.erstellen.anzeigen(false, ""));
        std::vector<std::string> erwartet;
        for (const char *n : {"../../opfer", "a/b", "a\\b", ".", ".."})
            erwartet.push_back(std::string("Ungültiger Indexname \"") + n +
                               "\": ein Indexname darf weder \"/\" noch \"\\\" noch Steuerzeichen enthalten und "
                               "nicht \".\" oder \"..\" sein.");
        QCOMPARE(dialogs_.texts_of(MessageKind::Warning), erwartet);
        QVERIFY(fs::is_empty(u.indexordner()));
        QVERIFY(!fs::exists(fs::path(u.daten).parent_path() / "opfer.db"));
    }

    void updateOffersStoredFoldersAfterAQuarterSecond() {
        Umgebung u(dialogs_);
        const std::string ordner = medienordner(u.daten);
        QVERIFY(bauen(u, "Rock", ordner));
        dialogs_.clear();
        u.bestand.cbindexwahl.select(-1);

        // From index management: "Aktualisieren" with "Rock" selected closes it and opens the creation window.
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            QCOMPARE(eintraege(v->indexnamen), QStringList{QStringLiteral("Rock")});
            v->aktualisieren->click();
            QCOMPARE(dialogs_.last_text(), std::string("Sie haben keinen Index gewählt!"));
            v->indexnamen->setCurrentRow(0);
            v->aktualisieren->click();
        });
        dialogs_.answer(Answer::Yes);
        QString zaehler;
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            QCOMPARE(w->indexname->currentText(), QStringLiteral("Rock"));
            QTRY_COMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 4 Datei(n)"));
            QCOMPARE(eintraege(w->lb_verzgewaehlt), QStringList{gui::qs(ordner + "/ [mit Unterverzeichnissen]")});
            zaehler = w->Dateicountlabel->text();
            w->close();
        });
        QCOMPARE(u.verwaltung.anzeigen(), gui::Tindexverwaltung::Ergebnis::Aktualisieren);
        QCOMPARE(zaehler, QStringLiteral("=> 4 Datei(n)"));
        QCOMPARE(dialogs_.texts_of(MessageKind::Question),
                 std::vector<std::string>{"Wollen Sie den Index \"Rock\" mit den selben Pfaden wie beim "
                                          "Erstellen/letzten Aktualisiervorgang aktualisieren?\n\rUnterverzeichnisse "
                                          "und Dateien werden dabei selbstverständlich neu eingelesen!\n\r\n\r"
                                          "Verzeichnisse:\n\r" +
                                          ordner + "/\r"});

        // A new build under an existing name without the quick update asks first; No builds nothing.
        dialogs_.clear();
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            w->indexname->setEditText(QStringLiteral("Rock"));
            ordner_hinzufuegen(w, ordner + "/cd2");
            w->cbschnellaktualisierung->setChecked(false);
            dialogs_.answer(Answer::No);
            w->erstellen->click();
        });
        QVERIFY(!u.erstellen.anzeigen(false, ""));
        QCOMPARE(dialogs_.texts_of(MessageKind::Question),
                 std::vector<std::string>{"Wollen Sie den alten Index überschreiben?"});
        QCOMPARE(u.zeilen("Rock"), std::int64_t(4));
    }

    void typedNameIsOfferedOnceTypingHasPaused() {
        Umgebung u(dialogs_);
        const std::string ordner = medienordner(u.daten);
        QVERIFY(bauen(u, "Riesig", ordner));
        dialogs_.clear();
        auto fragen = [this] { return dialogs_.texts_of(MessageKind::Question).size(); };
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            QLineEdit *zeile = w->indexname->lineEdit();
            zeile->clear();
            // On the way to "Riesig Zwei" the name passes "Riesig": nothing is offered.
            QTest::keyClicks(zeile, QStringLiteral("Riesig Zwei"));
            QTest::qWait(1200);
            QCOMPARE(fragen(), 0u);
            // Back to "Riesig" and a pause: one offer.
            dialogs_.answer(Answer::Yes);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(zeile, Qt::Key_Backspace);
            QCOMPARE(fragen(), 0u);
            QTRY_COMPARE(fragen(), 1u);
            QTest::qWait(1200);
            QCOMPARE(fragen(), 1u);
            // Picked from the list: at once; "Ja" again leaves the folder and its files once.
            dialogs_.answer(Answer::Yes);
            emit w->indexname->textActivated(QStringLiteral("Riesig"));
            QCOMPARE(fragen(), 2u);
            QCOMPARE(eintraege(w->lb_verzgewaehlt), QStringList{gui::qs(ordner + "/ [mit Unterverzeichnissen]")});
            QCOMPARE(w->Dateicountlabel->text(), QStringLiteral("=> 4 Datei(n)"));
            w->close();
        });
        QVERIFY(!u.erstellen.anzeigen(false, ""));
    }

    void pauseResumeAndAbortDuringABuild() {
        Umgebung u(dialogs_);
        const std::string ordner = u.daten + "/viele";
        fs::create_directories(ordner);
        constexpr int anzahl = 300;
        for (int i = 0; i < anzahl; ++i)
            fs::copy_file(testdaten + "/index/notag.mp3", ordner + "/titel" + std::to_string(i) + ".mp3");

        gui::Tstatusframe &f = u.statusframe;
        QString beim_anhalten, beim_fortsetzen, pausentext;
        bool balken_grau = false, abgebrochen = false;
        connect(&f, &gui::Tstatusframe::aktualisiert, this, [&] {
            const QString n = f.zahl_verarbeitet->text();
            if (n == QStringLiteral("40") && beim_anhalten.isEmpty()) {
                QVERIFY(f.btnPause->isVisible());
                beim_anhalten = n;
                f.btnPause->click();
                pausentext = f.btnPause->text();
                balken_grau = !f.ProgressBar_fortschritt->isEnabled();
                // The build waits, running the event loop; a later click goes on.
                QTimer::singleShot(150, &f, [&] {
                    beim_fortsetzen = f.zahl_verarbeitet->text();
                    f.btnPause->click();
                });
            }
            if (n == QStringLiteral("120") && !abgebrochen) {
                abgebrochen = true;
                f.btnAbbruchSchliessen->click();
            }
        });
        QVERIFY(!bauen(u, "Viele", ordner));
        QCOMPARE(beim_anhalten, QStringLiteral("40"));
        QCOMPARE(beim_fortsetzen, QStringLiteral("40"));
        QCOMPARE(pausentext, QStringLiteral("Weiter     "));
        QVERIFY(balken_grau);
        QCOMPARE(f.btnPause->text(), QStringLiteral("Pause      "));
        // A first build: what was read stays, and the message says the index is incomplete.
        QCOMPARE(dialogs_.last_text(),
                 std::string("Index erstellen/aktualisieren abgebrochen\n\rDer neue Index ist "
                             "unvollständig: er enthält nur die bis dahin eingelesenen Dateien."));
        QVERIFY(!f.isVisible());
        // The rows written before the abort stay in the index.
        const std::int64_t zeilen = u.zeilen("Viele");
        QVERIFY2(zeilen >= 119 && zeilen < anzahl, std::to_string(zeilen).c_str());
    }

    void progressWindowShowsStatisticsAndKeepsMessagesOpen() {
        gui::QtEventPump pumpe;
        gui::Tstatusframe f(pumpe);
        auto &l = f.logik();
        QCOMPARE(f.minimumSize(), QSize(450, 400));
        QCOMPARE(f.aktion->text(), QStringLiteral("--"));
        l.zeigen("Bitte warten");
        QVERIFY(f.isVisible());
        QVERIFY(l.pos(1, 1, "/musik/a.mp3", false, true));
        QVERIFY(!f.btnPause->isVisible());
        QCOMPARE(f.aktuelledatei->text(), QStringLiteral("a.mp3"));
        QCOMPARE(f.zahl_rest->text(), QStringLiteral("0"));
        l.addlog("/musik/a.mp3", "kaputt");
        l.closeframe();
        QVERIFY(f.isVisible());
        QCOMPARE(f.btnAbbruchSchliessen->text(), QStringLiteral("Schließen"));
        QCOMPARE(f.log_memo->toPlainText(), QStringLiteral("/musik/a.mp3\n>kaputt\n"));
        f.btnAbbruchSchliessen->click();
        QVERIFY(!f.isVisible());
        // "ausblenden" stops the details.
        l.zeigen("Bitte warten");
        QVERIFY(l.pos(1, 5, "/musik/b.mp3", false, true));
        QVERIFY(f.btnPause->isVisible());
        f.c_ausblenden->click();
        QVERIFY(l.pos(2, 5, "/musik/c.mp3", false, true));
        QCOMPARE(f.aktuelledatei->text(), QStringLiteral("--"));
        QCOMPARE(f.zahl_ges->text(), QStringLiteral("--"));
        QCOMPARE(f.ProgressBar_fortschritt->value(), 2);
        f.close();
        QVERIFY(l.checkabbruch());
        QVERIFY(!l.pos(3, 5, "/musik/d.mp3", false, true));
    }

    void statusDialogShowsLogAndBar() {
        gui::TStatusdlg d;
        auto &l = d.logik();
        d.show();
        l.clear(true);
        QVERIFY(!d.ProgressBar->isVisible());
        l.add_log("Datei 1 gelöscht");
        l.add_log("Datei 2 gelöscht");
        QCOMPARE(d.MemoObj->toPlainText(), QStringLiteral("\nDatei 1 gelöscht\nDatei 2 gelöscht"));
        l.set_progress_max(10);
        l.set_progress(4);
        QVERIFY(d.ProgressBar->isVisible());
        QCOMPARE(d.ProgressBar->maximum(), 10);
        QCOMPARE(d.ProgressBar->value(), 4);
        // A memo beyond its limit restarts.
        const std::string lang(60000, 'x');
        l.add_log(lang);
        l.add_log(lang);
        QVERIFY(d.MemoObj->toPlainText().startsWith(QStringLiteral("Fortsetzung:\n")));
        QCOMPARE(d.MemoObj->blockCount(), 2);
    }

    void scannerWindowStaysForReadingAndCanBeClosed() {
        Umgebung u(dialogs_);
        gui::Tsubdirectory &s = *u.erstellen.scanfenster;
        // A start folder that is gone: the window says so and stays until closed.
        indexing::verz_einlesen(u.erstellung.scanner, u.erstellung.ie_Dateien, u.daten + "/fehlt", true, true, true,
                                true);
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Übergebenes Startverzeichnis muss existieren!"});
        QVERIFY(s.isVisible());
        QCOMPARE(s.windowTitle(), QStringLiteral("Lese Verzeichnisse"));
        QCOMPARE(s.abbrechen->text(), QStringLiteral("abbrechen"));
        s.abbrechen->click();
        QVERIFY(!s.isVisible());
        QVERIFY(!u.erstellung.scanner.sichtbar);

        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        dialogs_.clear();
        const std::string ordner = medienordner(u.daten);
        fs::create_directories(ordner + "/gesperrt");
        fs::permissions(ordner + "/gesperrt", fs::perms::none);
        indexing::verz_einlesen(u.erstellung.scanner, u.erstellung.ie_Dateien, ordner, true, true, true, true);
        fs::permissions(ordner + "/gesperrt", fs::perms::owner_all);
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Verzeichnisse und Dateien wurden erfasst.\n\rAufgrund von "
                                                            "Berechtigungsbeschränkungen nicht eingelesene "
                                                            "Verzeichnisse werden angezeigt!"});
        QVERIFY(s.isVisible());
        QCOMPARE(s.abbrechen->text(), QStringLiteral("schließen"));
        QCOMPARE(s.windowTitle(), QStringLiteral("Lese Verzeichnisse (abgeschlossen)"));
        QVERIFY(s.Log->toPlainText().contains(QStringLiteral("gesperrt")));
        QCOMPARE(indexing::dateiliste_anzahl(u.erstellung.ie_Dateien), std::int64_t(4));
        s.abbrechen->click();
        QVERIFY(!s.isVisible());
        QVERIFY(!u.erstellung.scanner.sichtbar);
    }

    void closingTheScannerEndsTheScanButKeepsWhatItFound() {
        Umgebung u(dialogs_);
        const std::string ordner = u.daten + "/Sammlung";
        for (int i = 0; i < 40; ++i) {
            const std::string cd = ordner + "/cd" + std::to_string(i);
            fs::create_directories(cd);
            fs::copy_file(testdaten + "/index/notag.mp3", cd + "/titel.mp3");
        }
        QString zaehler;
        QStringList liste;
        bool fenster_offen = true;
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *w) {
            // The scanner runs the event loop every few folders; the user closes its window once it found some.
            connect(w->scanfenster, &gui::Tsubdirectory::aktualisiert, w, [w] {
                if (w->scanfenster->isVisible() && !w->scanfenster->logik().sd_dateien.empty() &&
                    w->scanfenster->abbrechen->text() == QStringLiteral("abbrechen"))
                    w->scanfenster->close();
            });
            ordner_hinzufuegen(w, ordner);
            zaehler = w->Dateicountlabel->text();
            liste = eintraege(w->lb_verzgewaehlt);
            fenster_offen = w->scanfenster->isVisible();
            w->close();
        });
        u.erstellen.anzeigen(false, "");
        QVERIFY2(zaehler != QStringLiteral("=> 0 Datei(n)") && zaehler != QStringLiteral("=> 40 Datei(n)"),
                 qPrintable(zaehler));
        QCOMPARE(liste, QStringList{gui::qs(ordner + "/ [mit Unterverzeichnissen]")});
        QVERIFY(!fenster_offen);
    }

    void backupNeverOverwrites() {
        Umgebung u(dialogs_);
        QVERIFY(platform::write_file(u.indexordner() + "Rock.db", "neuer Index"));
        QVERIFY(platform::write_file(u.indexordner() + "Rock.INI", "[INDEXKONFIG]\r\n"));
        const std::string ziel = u.daten + "/sicherung";
        fs::create_directories(ziel);
        QVERIFY(platform::write_file(ziel + "/Rock.db", "alte Sicherung"));

        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            v->sichern->click();
            v->indexnamen->setCurrentRow(0);
            dialogs_.answer_text(ziel);
            v->sichern->click();
            v->close();
        });
        QCOMPARE(u.verwaltung.anzeigen(), gui::Tindexverwaltung::Ergebnis::Keins);
        QCOMPARE(dialogs_.texts_of(MessageKind::Information),
                 std::vector<std::string>{"Sie haben keinen Index gewählt!"});
        QCOMPARE(dialogs_.texts_of(MessageKind::Warning),
                 std::vector<std::string>{"Fehler beim Kopieren " + u.indexordner() + "Rock.db"});
        QCOMPARE(platform::read_file(ziel + "/Rock.db").value_or(""), std::string("alte Sicherung"));
        QCOMPARE(platform::read_file(ziel + "/Rock.INI").value_or(""), std::string("[INDEXKONFIG]\r\n"));
    }

    void deleteFromManagementAsksAndRemovesBothFiles() {
        Umgebung u(dialogs_);
        QVERIFY(platform::write_file(u.indexordner() + "Rock.db", "x"));
        QVERIFY(platform::write_file(u.indexordner() + "Rock.INI", "y"));
        QVERIFY(platform::write_file(u.indexordner() + "Jazz.db", "z"));
        dialogs_.answer(Answer::Yes);
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            v->indexnamen->setCurrentItem(v->indexnamen->findItems(QStringLiteral("Rock"), Qt::MatchExactly).front());
            v->loeschen->click();
            QCOMPARE(eintraege(v->indexnamen), QStringList{QStringLiteral("Jazz")});
            QVERIFY(v->indexnamen->selectedItems().isEmpty());
            v->close();
        });
        u.verwaltung.anzeigen();
        QVERIFY(!platform::path_exists(u.indexordner() + "Rock.db"));
        QVERIFY(!platform::path_exists(u.indexordner() + "Rock.INI"));
        QVERIFY(platform::path_exists(u.indexordner() + "Jazz.db"));
    }

    void adaptationKindsAreSavedAndApplied_data() {
        QTest::addColumn<QString>("knopf");
        QTest::addColumn<QString>("laufwerk");
        QTest::addColumn<QString>("webroot");
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("keine") << "rbKeine"
                               << ""
                               << ""
                               << ""
                               << "D:\\Musik\\a.mp3"
                               << "D:\\Musik\\a.mp3";
        QTest::newRow("Freigabe") << "rbLaufwerk"
                                  << "\\\\NAS\\Musik"
                                  << ""
                                  << ""
                                  << "D:\\Audio\\Rock\\a.mp3"
                                  << "\\\\NAS\\Musik\\Audio\\Rock\\a.mp3";
        QTest::newRow("Laufwerk aus Freigabe") << "rbLaufwerk"
                                               << "E:\\"
                                               << ""
                                               << ""
                                               << "\\\\OLD\\share\\Audio\\a.mp3"
                                               << "E:\\Audio\\a.mp3";
        QTest::newRow("Linux-Ordner") << "rbLaufwerk"
                                      << "/media/neu"
                                      << ""
                                      << ""
                                      << "D:\\Musik\\Band\\a.mp3"
                                      << "/media/neu/Musik/Band/a.mp3";
        QTest::newRow("kurzer Pfad") << "rbLaufwerk"
                                     << "E:\\"
                                     << ""
                                     << ""
                                     << "C:\\a"
                                     << "C:\\a";
        QTest::newRow("portabel") << "rbPortabel"
                                  << ""
                                  << ""
                                  << ""
                                  << "D:\\Musik\\a.mp3"
                                  << "/media/stick/Musik/a.mp3";
        QTest::newRow("Web") << "rbWeb"
                             << ""
                             << "D:\\www"
                             << "http://server/files"
                             << "D:\\WWW\\Musik\\Band\\a.mp3"
                             << "http://server/files/Musik/Band/a.mp3";
        QTest::newRow("Web ausserhalb") << "rbWeb"
                                        << ""
                                        << "D:\\www"
                                        << "http://server/files"
                                        << "E:\\Musik\\a.mp3"
                                        << "E:\\Musik\\a.mp3";
        QTest::newRow("Web Abfrage") << "rbWeb"
                                     << ""
                                     << "/srv/www"
                                     << "http://server/get.php?datei="
                                     << "/srv/www/Musik/a b.mp3"
                                     << "http://server/get.php?datei=Musik/a b.mp3";
    }

    void adaptationKindsAreSavedAndApplied() {
        QFETCH(QString, knopf);
        QFETCH(QString, laufwerk);
        QFETCH(QString, webroot);
        QFETCH(QString, adresse);
        QFETCH(QString, gespeichert);
        QFETCH(QString, erwartet);
        Umgebung u(dialogs_);
        QVERIFY(platform::write_file(u.indexordner() + "Rock.db", "x"));
        QVERIFY(platform::write_file(u.daten + "/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                             "40 22 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"));
        u.anpassung.mountinfo = u.daten + "/mountinfo";
        u.bestand.cbindexwahl.text = "Rock";

        dialogs_.answer(Answer::Yes);
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            // The main window's index is selected on opening.
            QCOMPARE(v->anpassungspanel->title(), QStringLiteral("Index Laufzeitanpassung für \"Rock\""));
            QVERIFY(v->rbKeine->isChecked());
            // While the window is open paths are used as stored.
            std::string p = "D:\\Musik\\a.mp3";
            QVERIFY(!u.anpassung.doindexanpassung(p, "Rock"));
            v->findChild<QRadioButton *>(knopf)->setChecked(true);
            v->neueslaufwerk->setText(laufwerk);
            if (!webroot.isEmpty()) {
                wenn_offen<gui::Tindexverwaltungeinst>([&](gui::Tindexverwaltungeinst *e) {
                    e->webroot->setText(webroot);
                    e->internetadresse->setText(adresse);
                    e->ok->click();
                });
                v->webeinstellungen->click();
            }
            v->speichern->click();
        });
        u.verwaltung.anzeigen();
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Einstellungen für die Laufzeitanpassung des Index wurden "
                                                            "gespeichert,\n\rWollen Sie das Menü jetzt schließen?"});

        // Applied to a hit of another index first and then of this one, the settings come from the file.
        search::TIndexanpassung anpassung([&](const std::string &n) { return u.bestand.konfigdatei(n); },
                                          "/media/stick/Programme/kk", dialogs_);
        anpassung.mountinfo = u.anpassung.mountinfo;
        std::string anderer = "D:\\Musik\\a.mp3";
        QVERIFY(anpassung.doindexanpassung(anderer, "Jazz"));
        QCOMPARE(anderer, std::string("D:\\Musik\\a.mp3"));
        std::string pfad = gui::us(gespeichert);
        QVERIFY(anpassung.doindexanpassung(pfad, "Rock"));
        QCOMPARE(gui::qs(pfad), erwartet);

        // Opening the window again shows what was saved.
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            QVERIFY(v->findChild<QRadioButton *>(knopf)->isChecked());
            QCOMPARE(v->neueslaufwerk->text(), laufwerk);
            v->close();
        });
        u.verwaltung.anzeigen();
    }

    void webSettingsAreChecked() {
        Umgebung u(dialogs_);
        gui::Tindexverwaltungeinst &e = *u.verwaltung.einst;
        struct Fall {
            const char *root, *adresse, *meldung;
        };
        const Fall faelle[] = {
            {"", "http://a", "Es muss ein Root-Laufwerk für den Webserver angegeben werden!"},
            {"/srv", " ", "Es muss eine Internetadresse für den Webserver angegeben werden!"},
            {"/srv", "www.server.de", "Die Internetadresse für den Webserver muss mit http:// oder ftp:// beginnen!"},
            {"/srv", "file:///srv", "Die Internetadresse für den Webserver muss mit http:// oder ftp:// beginnen!"},
            {"/srv", "ftp://ich:geheim@server",
             "Bitte keine Zugangsdaten in der Internetadresse eingeben, falls erforderlich die Zugangsdaten unten "
             "angeben!"},
        };
        e.show();
        for (const Fall &f : faelle) {
            dialogs_.clear();
            e.webroot->setText(QString::fromUtf8(f.root));
            e.internetadresse->setText(QString::fromUtf8(f.adresse));
            e.okClick();
            QCOMPARE(dialogs_.texts(), std::vector<std::string>{f.meldung});
            QVERIFY(e.isVisible());
        }
        dialogs_.clear();
        // The encrypted form of a web address is taken as well.
        for (const char *gut : {"HTTP://server/musik", "ftp://server", "https://server/musik"}) {
            e.show();
            e.internetadresse->setText(QString::fromUtf8(gut));
            e.okClick();
            QVERIFY(dialogs_.entries().empty());
            QCOMPARE(e.result(), int(QDialog::Accepted));
        }

        // Saving without a chosen index fails with the index name in the message.
        dialogs_.clear();
        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *v) {
            v->speichern->click();
            v->close();
        });
        u.verwaltung.anzeigen();
        QCOMPARE(dialogs_.texts(),
                 std::vector<std::string>{"Die Einstellungen für Die Laufzeitanpassung des Index konnten nicht "
                                          "gesichert werden!\n\rIndexname: "});
    }

    void mainWindowOpensTheIndexWindows() {
        // The program's wiring: the first-start question leads to the creation window, the "Index" button to
        // index management.
        QTemporaryDir appdata, daten;
        qputenv("APPDATA", appdata.path().toUtf8());
        qputenv("HOME", appdata.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", appdata.path().toUtf8() + "/config");
        app::StartupOptions options;
        options.args = {"--data", gui::us(daten.path())};
        options.einzelinstanz = false;
        auto state = app::programm_starten(options, dialogs_);
        QVERIFY(state && state->konfig.neue_programmversion);
        gui::Programm programm(*state, dialogs_);
        gui::TMainform &w = programm.mainform();
        QVERIFY(!w.btnindex()->isHidden());

        bool erstellen_offen = false, verwaltung_offen = false;
        wenn_offen<gui::Tindexerstellen>([&](gui::Tindexerstellen *f) {
            erstellen_offen = true;
            f->reject();
        });
        dialogs_.answer(ui::Answer::Yes);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(erstellen_offen, 5000);
        QCOMPARE(dialogs_.texts_of(ui::MessageKind::Question),
                 std::vector<std::string>{"Es ist zur Zeit kein Index geladen.\n\r"
                                          "Möchten Sie jetzt Ihre Datenträger nach Mediendateien durchsuchen lassen?"});

        wenn_offen<gui::Tindexverwaltung>([&](gui::Tindexverwaltung *f) {
            verwaltung_offen = true;
            f->schliessen->click();
        });
        w.btnindex()->click();
        QVERIFY(verwaltung_offen);
        QCOMPARE(w.cbindexwahl()->currentText(), QStringLiteral("# Kein Index geladen, bitte erstellen oder laden !"));
        QVERIFY(w.close());
    }
};

QTEST_MAIN(IndexWindowsTest)
#include "index_windows_test.moc"
