// The windows that work on the search result: the information box, the export window and the cover command,
// over a real index written into a scratch data folder and searched with the search engine.
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "../common/subfelder.h"
#include "app/ini_file.h"
#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "gui/app/qt_dialogs.h"
#include "gui/viewers/exportliste.h"
#include "gui/viewers/picview.h"
#include "gui/viewers/zinfviewer.h"
#include "index/index_list.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "search/indexanpassung.h"
#include "search/suche.h"
#include "search/suchexport.h"
#include "search/zinf.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using ui::MessageKind;

namespace {

using kk::testing_common::zinf;

// A data folder with the index "musik" of three rows, opened and searched with an empty term.
struct Umgebung {
    // The initializers depend on each other in the order the members are declared below. The
    // scratch folder comes before the data path, and the dialogs before the grid and the
    // inventory. The inventory comes before the adjustment, whose lambda later asks it for
    // configuration files. Reordering those declarations would hand a constructor a member that is
    // not yet built.
    Umgebung()
        : daten(gui::us(dir.path())), konfig(app::konfig_vorgaben(daten)), db("Indexdb", dialogs),
          bestand(db, konfig, daten, dialogs),
          anpassung([this](const std::string &n) { return bestand.konfigdatei(n); }, "/opt/kk/", dialogs),
          liste(db, anpassung, dialogs), suche(liste) {
        // Any question the code asks without a queued answer fails the running test at once. A
        // test that expects a question must therefore queue its answer first, as the export tests
        // do with answer().
        dialogs.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        // Gives the search term list its full count of entries, all empty, before anything reads
        // it.
        konfig.FSuchbegriffListe.assign(app::suchbegriff_anzahl, "");
        media::dateitypen_setzen("", "", "");
        // Fixes the clock at one moment, so anything stamped with the time comes out the same on
        // each run. The destructor hands the clock back by passing an empty function.
        platform::set_clock_for_tests([] { return platform::LocalDateTime{2026, 12, 16, 9, 8, 7, 0}; });
        // There are two music folders. The album holds its files directly, while the sampler holds
        // them only in its CD1 subfolder. The box and the cover command both rely on that extra
        // level.
        album = daten + "/m/Best Of";
        sampler = daten + "/m/Sampler";
        QDir().mkpath(gui::qs(album));
        QDir().mkpath(gui::qs(sampler + "/CD1"));
        // Three rows are written. The first carries subfields 1 to 17 and a title with double
        // quotes, a single quote, a backquote and non-ASCII letters, to exercise quoting and the
        // code page on export. Song B has no subfields at all. Song C has only field 9, set to 0,
        // which the box shows as no rating.
        schreiben({{"Der \"Hit\" 'n` Größe", album + "/01 Song A.mp3",
                    // clang-format off
                    zinf({{1, "Best Of"}, {2, "03:25"}, {3, "MPEG 1"}, {4, "Layer 3"}, {5, "Joint Stereo"},
                          {6, "44100 Hz"}, {7, "192 kbit/s"}, {8, "Pop"}, {9, "4"}, {10, "Party"},
                          {11, "05.03.2024 10:00:00"}, {12, "1"}, {13, "128"}, {14, "1999"},
                          {15, "01.12.2026 20:00:00"}, {16, "3"}, {17, "12"}})},
                   // clang-format on
                   {"Song B", sampler + "/CD1/02 Song B.flac", zinf({})},
                   {"Song C", album + "/03 Song C.mp3", zinf({{9, "0"}})}});
        // Opens the index that schreiben wrote under the name musik, with the same trailing 9 the
        // writer used.
        QVERIFY(db.db_init(bestand.indexverzeichnis(), {"musik"}, 9));
        // The asterisk matches every row, so all three written rows become hits, as the next line
        // checks.
        QVERIFY(suche.suche("*", {'t', 'g', 'a', 't', {}}));
        QCOMPARE(liste.trefferzahl(), 3);
        // getcell and setcell take the column first, so this writes column 1 of row 0. The value
        // is a type and a duration joined by the subfield separator. The data export in
        // layoutsAsTheyLookOnDisk finds it after the first song's title.
        liste.grid().setcell(1, 0, std::string("MP3") + search::zinf_trenner + "03:25");
    }
    // The grid is closed in the body, before the members go. Because dir is declared first it is
    // destroyed last, so the scratch folder still exists while the grid shuts its files. The clock
    // is handed back afterwards.
    ~Umgebung() {
        db.db_done();
        platform::set_clock_for_tests({});
    }
    // Creates a fresh index file with the index layout and adds one row per entry: the display
    // text, the path, an empty third column and the subfield string. A separate grid does the
    // writing and is closed before the constructor's db opens the same file.
    void schreiben(const std::vector<std::array<std::string, 3>> &zeilen) {
        QDir().mkpath(gui::qs(bestand.indexverzeichnis()));
        db::TDbDynGrid w("Schreiber", dialogs);
        QVERIFY(w.db_createfile(bestand.indexverzeichnis() + "musik.db", indexing::index_spaltenzahl,
                                indexing::index_spalteneinstellungen(), indexing::index_inhaltstyp, {}));
        QVERIFY(w.db_init(bestand.indexverzeichnis(), {"musik"}, 9));
        for (const auto &z : zeilen)
            QVERIFY(w.db_addrow({z[0], z[1], "", z[2]}) >= 0);
        w.db_done();
    }
    // The result row showing this display text.
    std::int64_t zeile_von(const std::string &name) {
        // Scans every result row and compares the display text of column 0. This keeps the tests
        // independent of the order the search sorted the rows in. It returns -1 when no row shows
        // that name, and callers check for that before use.
        for (std::int64_t r = 0; r < liste.grid().rowcount(); ++r)
            if (search::anzeigetext(liste.grid().getcell(0, r)) == name)
                return r;
        return -1;
    }
    // The ini file inside the data folder. The information box reads its placement from it and
    // writes it back there.
    std::string ini() const { return app::konfigdatei(daten); }

    // Declared first so that it is destroyed last, after every object that keeps files inside it.
    QTemporaryDir dir;
    std::string daten, album, sampler;
    // Records every message and question, and answers questions from a queue. All objects built
    // here share it, so one entries() list covers everything a test triggers.
    ui::RecordingDialogs dialogs;
    app::Konfig konfig;
    db::TDbDynGrid db;
    indexing::Indexbestand bestand;
    search::TIndexanpassung anpassung;
    search::TErgebnisliste liste;
    search::TSuche suche;
};

// The box's lines.
std::vector<std::string> zeilen(gui::Tzinfviewer &box) {
    // Splits the memo's plain text at every newline into UTF-8 strings, so the box can be compared
    // line by line with an expected list.
    std::vector<std::string> out;
    for (const QString &z : box.memo()->toPlainText().split(QLatin1Char('\n')))
        out.push_back(gui::us(z));
    return out;
}

// With KK_SCREENSHOTS naming a folder, a window is saved there as a picture for a person to look at.
void bildschirmfoto(QWidget &w, const char *name) {
    const QString ordner = qEnvironmentVariable("KK_SCREENSHOTS");
    // With the variable unset or empty, nothing is written.
    if (ordner.isEmpty())
        return;
    QDir().mkpath(ordner);
    // grab() renders the window as it is at this moment, so callers take the picture after showing
    // and sizing it.
    w.grab().save(ordner + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

template <typename W> W *kind(QWidget &w, const char *name) {
    // Looks up a control of the given type by object name among all descendants. A missing
    // control, or one of another type, stops the whole binary with qFatal rather than failing one
    // check, because every caller dereferences the result at once.
    W *k = w.findChild<W *>(QString::fromLatin1(name));
    if (!k)
        qFatal("no control %s", name);
    return k;
}

} // namespace

class ErgebnisfensterTest : public QObject {
    Q_OBJECT

private slots:
    void boxListsEveryFactOfTheRow() {
        Umgebung u;
        // Rows are found by their display text, because nothing here fixes the order the search
        // returns them in.
        const std::int64_t a = u.zeile_von("Der \"Hit\" 'n` Größe");
        const std::int64_t b = u.zeile_von("Song B");
        QVERIFY(a >= 0 && b >= 0);
        gui::Tzinfviewer box(u.liste, u.konfig, u.ini(), u.dialogs);
        // anzeigen with a row shows the box and fills it for that row.
        box.anzeigen(a);
        QVERIFY(box.isVisible());
        // The title is built from the raw column 0 cell rather than from its display text.
        QCOMPARE(box.windowTitle(), gui::qs("Zusatzinformationen für " + u.liste.grid().getcell(0, a)));
        // Each line is a label padded to 15 characters, followed by the value. Album shows field 1
        // and then the folder name in brackets. Wertung shows field 9 and as many stars. The index
        // line adds the value read from column 3 of the row. The type comes from the cell written
        // in the constructor.
        const std::vector<std::string> erwartet_a = {
            "Dateiname      01 Song A.mp3",
            "Pfad           " + u.album,
            "Index          musik (Nr " + u.liste.lesedaten(3, a) + ")",
            "Dateityp       MP3",
            "Dateidatum     05.03.2024 10:00:00",
            "Album          Best Of [Best Of]",
            "Gruppe         Party",
            "Wertung        4 (****)",
            "Genre          Pop",
            "Tracknummer    1",
            "Spieldauer     03:25",
            "Bitrate        192 kbit/s",
            "Samplingrate   44100 Hz",
            "Mode           Joint Stereo",
            "Layer          Layer 3",
            "MPEG-Version   MPEG 1",
            "BPM            128",
            "Jahr           1999",
            "zl. gespielt   01.12.2026 20:00:00",
            "gespielt       3x",
            "Synch. Pos.    12",
        };
        QCOMPARE(zeilen(box), erwartet_a);
        // After filling, the cursor sits at the start of the text, not after its last line.
        QCOMPARE(box.memo()->textCursor().position(), 0);
        QVERIFY(box.memo()->isReadOnly());

        // A click on another row refills the open box: a row without subfields, in a disc folder.
        box.aktualisieren(b);
        // A row without subfields shows its labels alone, with no trailing spaces. The album shows
        // only the bracketed folder name, which is the sampler, one level above CD1. Group and
        // rating fall back to --, and the play count keeps its x with no number in front of it.
        const std::vector<std::string> erwartet_b = {
            "Dateiname      02 Song B.flac",
            "Pfad           " + u.sampler + "/CD1",
            "Index          musik (Nr " + u.liste.lesedaten(3, b) + ")",
            "Dateityp       FLAC",
            "Dateidatum",
            "Album          [Sampler]",
            "Gruppe         --",
            "Wertung        --",
            "Genre",
            "Tracknummer",
            "Spieldauer",
            "Bitrate",
            "Samplingrate",
            "Mode",
            "Layer",
            "MPEG-Version",
            "BPM",
            "Jahr",
            "zl. gespielt",
            "gespielt       x",
            "Synch. Pos.",
        };
        QCOMPARE(zeilen(box), erwartet_b);
        // zinf_text builds the same text without a window. For Song C, a rating of 0 is shown like
        // a missing one, as --.
        QVERIFY(gui::zinf_text(u.liste, u.zeile_von("Song C")).find("Wertung        --\n") != std::string::npos);

        // A row that is not there (or empty) gives the one message line.
        box.aktualisieren(u.liste.grid().rowcount());
        // rowcount() is one past the last row, so the box falls back to its plain title and a
        // single hint line, and, as checked next, raises no dialog.
        QCOMPARE(box.windowTitle(), QStringLiteral("Zusatzinformationen"));
        QCOMPARE(box.memo()->toPlainText(),
                 QStringLiteral("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!"));
        QVERIFY(u.dialogs.entries().empty());

        // A closed box is not refilled, but remembers the row for the next time it opens.
        box.close();
        // Although the box is closed, this call records row a. The text stays the hint until
        // anzeigen() without a row shows the box again and fills it for the remembered row.
        box.aktualisieren(a);
        QCOMPARE(box.memo()->toPlainText(),
                 QStringLiteral("Sie müssen zuerst über die Suchfunktion Mediendateien suchen!"));
        box.anzeigen();
        QVERIFY(box.memo()->toPlainText().startsWith(QStringLiteral("Dateiname      01 Song A.mp3")));
    }

    void boxKeepsItsPlacement() {
        Umgebung u;
        {
            // The inner scope ends this box's life before the ini file is read back, and the
            // second box is then built from what the first one left there.
            gui::Tzinfviewer box(u.liste, u.konfig, u.ini(), u.dialogs);
            box.anzeigen(0);
            QCOMPARE(QRect(box.pos(), box.size()), QRect(100, 100, 580, 400)); // no section yet
            bildschirmfoto(box, "zinfviewer");
            box.resize(500, 300);
            box.move(150, 160);
            QTest::keyClick(&box, Qt::Key_Escape); // closing by key saves as well
            QVERIFY(!box.isVisible());
        }
        // Reading the file back shows that LEFT holds the x of the move and WIDTH the width of the
        // resize.
        auto ini = app::IniFile::laden(u.ini());
        QVERIFY(ini);
        QCOMPARE(ini->read_integer("FORM_zinfviewer", "LEFT", 0), 150);
        QCOMPARE(ini->read_integer("FORM_zinfviewer", "WIDTH", 0), 500);
        // A new box given the same ini path opens exactly where the first one was left.
        gui::Tzinfviewer wieder(u.liste, u.konfig, u.ini(), u.dialogs);
        wieder.anzeigen(0);
        QCOMPARE(QRect(wieder.pos(), wieder.size()), QRect(150, 160, 500, 300));
        // Asked for again while open, it stays where it was moved to.
        wieder.move(200, 210);
        wieder.anzeigen(1);
        QCOMPARE(wieder.pos(), QPoint(200, 210));
        // The memo uses a fixed-pitch font, which the labels, padded to one width, need in order
        // to line up.
        QVERIFY(QFontInfo(wieder.memo()->font()).fixedPitch());
        wieder.close();
    }

    void exportWindowShowsItsTexts() {
        Umgebung u;
        gui::Texportliste w(u.liste, u.konfig, u.dialogs);
        QCOMPARE(w.windowTitle(), QStringLiteral("Liste exportieren"));
        w.show();
        bildschirmfoto(w, "exportliste");
        // Maps object names of push buttons, check boxes and radio buttons to their captions.
        // kind<QAbstractButton> finds all three kinds of control.
        const std::vector<std::pair<const char *, QString>> texte = {
            {"ausgabedateiwaehlen", "wählen"},
            {"te_pfadausgabe", "Pfadausgabe als eigene Zeile (Dateien sollten nach Verzeichnis sortiert sein)"},
            {"te_titelliste", "Titelliste mit angezeigten Zusatzinformationen"},
            {"te_dateiliste", "Dateiliste"},
            {"se_Korrektur_pfad", "konvertiere Laufwerk zu:"},
            {"se_korrektur_schraegstrich", "konvertiere '\\' zu '/'"},
            {"se_ersetzen2", "' ersetzen durch"},
            {"se_ersetzen1", "\" ersetzen durch"},
            {"btnexport_text", "Text-Export"},
            {"btnexport_m3u", "Playlisten-Export im m3u Format"},
            {"btnexport_daten", "Daten-Export als CSV (Spalten)"},
        };
        for (const auto &[name, text] : texte)
            QCOMPARE(kind<QAbstractButton>(w, name)->text(), text);
        QCOMPARE(kind<QGroupBox>(w, "gb_text")->title(), QStringLiteral("Text-Export (zum Ablegen, Drucken etc.)"));
        QCOMPARE(kind<QGroupBox>(w, "gb_sonderformat")->title(),
                 QStringLiteral("Sonderformat-Export (zur Weiterverarbeitung mit anderer Software)"));
        // These are the defaults of the three edits: a prefix in network path form, and the
        // doubled quote characters that replace single ones when their boxes are ticked.
        QCOMPARE(kind<QLineEdit>(w, "e_lwkonv")->text(), QStringLiteral("\\\\Computername\\Pfad"));
        QCOMPARE(kind<QLineEdit>(w, "e_ersetzen2")->text(), QStringLiteral("''"));
        QCOMPARE(kind<QLineEdit>(w, "e_ersetzen1")->text(), QStringLiteral("\"\""));
        // The title list is the preselected text layout. The file name edit is read-only, so the
        // target comes only from the save dialog or from setDateiname.
        QVERIFY(kind<QRadioButton>(w, "te_titelliste")->isChecked());
        QVERIFY(kind<QLineEdit>(w, "Dateiname")->isReadOnly());

        // The prefix can be edited only while its box is checked: white then, silver otherwise.
        auto *lw = kind<QLineEdit>(w, "e_lwkonv");
        QVERIFY(!lw->isEnabled());
        QCOMPARE(lw->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
        // Ticking the check box is enough to switch the edit; no further call is needed.
        kind<QCheckBox>(w, "se_Korrektur_pfad")->setChecked(true);
        QVERIFY(lw->isEnabled());
        QCOMPARE(lw->palette().color(QPalette::Base), QColor(Qt::white));

        // "wählen" takes what the save dialog gives; a cancelled dialog changes nothing.
        std::optional<std::string> antwort = u.daten + "/liste.txt";
        // dateiwahl replaces the save dialog with a function returning an optional path. An empty
        // optional counts as cancel and keeps the earlier name.
        w.dateiwahl = [&antwort] { return antwort; };
        QTest::mouseClick(kind<QPushButton>(w, "ausgabedateiwaehlen"), Qt::LeftButton);
        QCOMPARE(w.dateiname(), u.daten + "/liste.txt");
        antwort.reset();
        QTest::mouseClick(kind<QPushButton>(w, "ausgabedateiwaehlen"), Qt::LeftButton);
        QCOMPARE(w.dateiname(), u.daten + "/liste.txt");
    }

    // Each layout, with the options set through the controls, writes what the export library makes of them.
    void eachButtonWritesItsLayout() {
        // One case holds a label for failure messages, the button to click, the format whose
        // library output is the expected file, the controls to tick and the edit texts to set.
        struct Fall {
            const char *name, *knopf;
            search::Exportformat format;
            std::vector<const char *> ankreuzen; // check boxes and radio buttons to switch on
            std::vector<std::pair<const char *, const char *>> texte;
        };
        // Five cases cover the three buttons. The text layout runs plain, and again with folder
        // lines and a file list. The m3u layout runs plain, and again with drive and slash
        // conversion. The data layout runs with both quote replacements.
        const std::vector<Fall> faelle = {
            {"text, titles", "btnexport_text", search::Exportformat::Text, {}, {}},
            {"text, folders and files",
             "btnexport_text",
             search::Exportformat::Text,
             {"te_pfadausgabe", "te_dateiliste"},
             {}},
            {"m3u plain", "btnexport_m3u", search::Exportformat::M3u, {}, {}},
            {"m3u, drive and slashes",
             "btnexport_m3u",
             search::Exportformat::M3u,
             {"se_Korrektur_pfad", "se_korrektur_schraegstrich"},
             {{"e_lwkonv", "\\\\nas\\musik"}}},
            {"data, quotes replaced",
             "btnexport_daten",
             search::Exportformat::Daten,
             {"se_ersetzen1", "se_ersetzen2"},
             {{"e_ersetzen2", "_"}}},
        };
        // Each case gets a fresh Umgebung, so the recorded dialogs, the result list and the target
        // file start anew.
        for (const Fall &f : faelle) {
            Umgebung u;
            gui::Texportliste w(u.liste, u.konfig, u.dialogs);
            w.show();
            // A second exporter, taken straight from the export library over the same list,
            // supplies the expected content. Its options are cleared, then set in step with each
            // control the window gets, so both sides work from the same choices.
            search::Texportliste kern(u.liste, u.dialogs, true);
            kern.optionen = {};
            for (const char *name : f.ankreuzen) {
                kind<QAbstractButton>(w, name)->setChecked(true);
                const std::string n = name;
                search::Exportoptionen &o = kern.optionen;
                if (n == "te_pfadausgabe")
                    o.te_pfadausgabe = true;
                // Choosing the file list switches the title list off, as the radio buttons do in
                // the window.
                if (n == "te_dateiliste") {
                    o.te_dateiliste = true;
                    o.te_titelliste = false;
                }
                if (n == "se_Korrektur_pfad")
                    o.se_Korrektur_pfad = true;
                if (n == "se_korrektur_schraegstrich")
                    o.se_korrektur_schraegstrich = true;
                if (n == "se_ersetzen1")
                    o.se_ersetzen1 = true;
                if (n == "se_ersetzen2")
                    o.se_ersetzen2 = true;
            }
            // Each edit text goes both into the window's control and into the library options, for
            // the two edits the cases use.
            for (const auto &[name, text] : f.texte) {
                kind<QLineEdit>(w, name)->setText(QString::fromUtf8(text));
                if (std::string(name) == "e_lwkonv")
                    kern.optionen.e_lwkonv = text;
                if (std::string(name) == "e_ersetzen2")
                    kern.optionen.e_ersetzen2 = text;
            }
            // setDateiname sets the target directly, without the save dialog. The file does not
            // exist yet, so no overwrite question comes up.
            const std::string ziel = u.daten + "/export.out";
            w.setDateiname(ziel);
            QTest::mouseClick(kind<QPushButton>(w, f.knopf), Qt::LeftButton);

            // Picks the library call that matches the case's format.
            const std::string inhalt = f.format == search::Exportformat::Text  ? kern.textexport()
                                       : f.format == search::Exportformat::M3u ? kern.m3uexport()
                                                                               : kern.datenexport();
            // The file on disk is in Windows-1252, so the expected UTF-8 text is converted the
            // same way before the bytes are compared.
            QVERIFY2(platform::read_file(ziel) == platform::utf8_to_cp1252(inhalt, '?'), f.name);
            // The only message is the done notice, with its leading spaces exactly as shown.
            QVERIFY2(u.dialogs.texts() == std::vector<std::string>{"      Fertig!"}, f.name);
            // A successful export hides the dialog and leaves it accepted.
            QVERIFY2(!w.isVisible() && w.result() == QDialog::Accepted, f.name);
        }
    }

    // Fixed points of the layouts, so that the comparison above cannot pass on two equal mistakes.
    void layoutsAsTheyLookOnDisk() {
        Umgebung u;
        gui::Texportliste w(u.liste, u.konfig, u.dialogs);
        const std::string ziel = u.daten + "/liste.m3u";
        w.setDateiname(ziel);
        // With slash conversion on and no drive prefix, the paths come out as they are. The
        // scratch paths already use forward slashes.
        kind<QCheckBox>(w, "se_korrektur_schraegstrich")->setChecked(true);
        // exportieren runs an export without a click and reports success as its result.
        QVERIFY(w.exportieren(search::Exportformat::M3u));
        // The m3u file has a header line, then one path per row in result order, each line ended
        // by CR LF.
        QCOMPARE(platform::read_file(ziel).value_or(""), "#EXTM3U\r\n" + u.album + "/01 Song A.mp3\r\n" + u.sampler +
                                                             "/CD1/02 Song B.flac\r\n" + u.album +
                                                             "/03 Song C.mp3\r\n");
        // The m3u file now exists, so the data export asks about overwriting it. The queued Yes
        // lets it go ahead.
        u.dialogs.answer(ui::Answer::Yes);
        kind<QCheckBox>(w, "se_ersetzen1")->setChecked(true);
        // In the data layout, path, title and the extra column are joined by |. The title's double
        // quotes are replaced through se_ersetzen1 with the default doubled quotes.
        QVERIFY(w.exportieren(search::Exportformat::Daten));
        const std::string daten = platform::read_file(ziel).value_or("");
        // Windows-1252 on disk; the title's quotes doubled.
        QVERIFY(daten.find("/01 Song A.mp3|Der \"\"Hit\"\" 'n` Gr\xF6\xDF"
                           "e|MP3\xBF"
                           "03:25\r\n") != std::string::npos);
    }

    void overwriteIsAskedAndFailuresKeepTheWindowOpen() {
        Umgebung u;
        gui::Texportliste w(u.liste, u.konfig, u.dialogs);
        w.show();
        auto *knopf = kind<QPushButton>(w, "btnexport_m3u");

        QTest::mouseClick(knopf, Qt::LeftButton); // no target yet
        // Without a file name the button only warns, asks nothing and leaves the window open.
        QCOMPARE(u.dialogs.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                          {MessageKind::Warning, "Bitte erst eine Zieldatei wählen!"}}));
        QVERIFY(w.isVisible());

        const std::string ziel = u.daten + "/vorhanden.m3u";
        // A file with known content, so that the No answer can be seen to keep it untouched.
        QVERIFY(platform::write_file(ziel, "alt"));
        w.setDateiname(ziel);
        u.dialogs.clear();
        // The answer is queued before the click. No stops the export right after the question,
        // with no further message.
        u.dialogs.answer(ui::Answer::No);
        QTest::mouseClick(knopf, Qt::LeftButton);
        QCOMPARE(u.dialogs.entries(), (std::vector<ui::RecordingDialogs::Entry>{
                                          {MessageKind::Question, "Wollen Sie die vorhandene Datei überschreiben?"}}));
        QCOMPARE(platform::read_file(ziel).value_or(""), std::string("alt"));
        QVERIFY(w.isVisible());

        // A target in a folder that does not exist: the write fails, the window stays.
        u.dialogs.clear();
        // A name inside a missing folder makes the write fail. The warning starts with a fixed
        // line ended by LF and CR, and the failure's details follow, which must not be empty.
        w.setDateiname(u.daten + "/fehlt/liste.m3u");
        QTest::mouseClick(knopf, Qt::LeftButton);
        QCOMPARE(u.dialogs.entries().size(), std::size_t(1));
        QCOMPARE(u.dialogs.entries()[0].kind, MessageKind::Warning);
        QVERIFY(u.dialogs.entries()[0].text.rfind("Fehler bei Export!\n\r", 0) == 0);
        QVERIFY(u.dialogs.entries()[0].text.size() > std::string("Fehler bei Export!\n\r").size());
        QVERIFY(w.isVisible());

        // Yes replaces the file; the modal window closes itself after the export.
        u.dialogs.clear();
        u.dialogs.answer(ui::Answer::Yes);
        // The window is hidden first so that anzeigen() can show it modally. The click is queued
        // on a zero timer because anzeigen() blocks in the dialog's own loop until the export
        // closes it.
        w.hide();
        w.setDateiname(ziel);
        QTimer::singleShot(0, knopf, [knopf] { QTest::mouseClick(knopf, Qt::LeftButton); });
        w.anzeigen();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Both the overwrite question and the done notice appear, in that order.
        QCOMPARE(u.dialogs.texts(),
                 (std::vector<std::string>{"Wollen Sie die vorhandene Datei überschreiben?", "      Fertig!"}));
        QVERIFY(platform::read_file(ziel).value_or("").rfind("#EXTM3U\r\n", 0) == 0);
    }

    void coverFromTheRowsFolder() {
        Umgebung u;
        gui::Tpicview viewer(u.dialogs);
        // No cover in the album's folder yet.
        const std::int64_t a = u.zeile_von("Der \"Hit\" 'n` Größe");
        // With no picture in the album's folder, the command returns an empty path and tells the
        // user which folder it searched.
        QCOMPARE(gui::cover_aus_verzeichnis_anzeigen(u.liste, a, "", u.dialogs, viewer), std::string());
        QCOMPARE(u.dialogs.entries(),
                 (std::vector<ui::RecordingDialogs::Entry>{
                     {MessageKind::Information, "Im Verzeichnis " + u.album + " liegt kein Cover!"}}));
        u.dialogs.clear();
        // rowcount() is past the last row, which gives an empty result and the same hint the box
        // shows.
        QVERIFY(gui::cover_aus_verzeichnis_anzeigen(u.liste, u.liste.grid().rowcount(), "", u.dialogs, viewer).empty());
        QCOMPARE(u.dialogs.texts(),
                 std::vector<std::string>{"Sie müssen zuerst über die Suchfunktion Mediendateien suchen!"});

        // A cover of a disc folder's album lies one folder up; the viewer opens modally with it.
        u.dialogs.clear();
        // A small picture is saved as Folder.PNG in the sampler folder, one level above CD1, where
        // Song B lies.
        QImage bild(120, 90, QImage::Format_RGB32);
        bild.fill(Qt::darkGreen);
        // PNG: no image plugin is loaded (LeakSanitizer of GCC 12 trips over the thread-local storage of many
        // loaded plugins at exit; the JPEG path is covered by the viewer's own test).
        QVERIFY(bild.save(gui::qs(u.sampler + "/Folder.PNG"), "PNG"));
        QString titel;
        // The zero timer fires once the viewer's modal loop runs. It notes the modal window's
        // title and closes it, so the call below returns.
        QTimer::singleShot(0, &viewer, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                titel = m->windowTitle();
                m->close();
            }
        });
        // The command asks for folder.png in lower case yet returns the file as written, with PNG
        // in capitals, so the name matches regardless of case.
        const std::string cover =
            gui::cover_aus_verzeichnis_anzeigen(u.liste, u.zeile_von("Song B"), "folder.png", u.dialogs, viewer);
        QCOMPARE(cover, u.sampler + "/Folder.PNG");
        // The title is the path plus the shown size, 240 by 180, which is twice the picture's 120
        // by 90 in each direction.
        QCOMPARE(titel, gui::qs(cover) + QStringLiteral(" - dagestellt: 240*180"));
        QVERIFY(u.dialogs.entries().empty());
    }
};

// Creates the application object that the widgets need and runs each private slot in turn.
QTEST_MAIN(ErgebnisfensterTest)
#include "ergebnisfenster_test.moc"
