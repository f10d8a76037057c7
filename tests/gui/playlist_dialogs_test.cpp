// The playlist's import and export windows and the marking of hits from a list file, driven through their controls
// with the messages answered by the recording dialogs: the export in each format from the Squeezebox preset, the
// overwrite question, an ANSI import that takes its settings from the list's extension, a UTF-8 import that fails
// and keeps the playlist, and marking a search result with the report written.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>

#include "app/settings.h"
#include "db/dbdyngrid.h"
#include "gui/app/qt_dialogs.h"
#include "gui/playlists/markierungsimport.h"
#include "gui/playlists/playlistexport.h"
#include "gui/playlists/playlistimport.h"
#include "gui_test_util.h"
#include "index/index_record.h"
#include "platform/files.h"
#include "search/ergebnisliste.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

using namespace kk;
using kk::gui::testing::wenn_offen;
using Kind = kk::ui::MessageKind;
using Entry = kk::ui::RecordingDialogs::Entry;

namespace {

// The UTF-8 byte order mark: the CSV and UTF-8 exports start with it, and the UTF-8 import below
// refuses a list without it.
const std::string bom = "\xEF\xBB\xBF";

// Calls `schritt` whenever the windows keep the user interface alive.
class Pumpe final : public ui::EventPump {
public:
    // schritt runs before Qt's own events, so a test can sample the state of controls while a long
    // operation keeps the interface alive; when it is empty only the events are processed.
    void process_events() override {
        if (schritt)
            schritt();
        QCoreApplication::processEvents();
    }
    // Set to null in init and cleanup, so a lambda holding a finished test's locals is never
    // called.
    std::function<void()> schritt;
};

// Looks the control up by object name among all descendants; when it is missing it warns with the
// name and returns null, so the caller's check or dereference fails right after the warning.
template <class T> T *kind(QWidget *w, const char *name) {
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qWarning("control %s not found", name);
    return c;
}

void klick(QWidget *w, const char *name) {
    auto *b = kind<QAbstractButton>(w, name);
    // QVERIFY returns only from klick, so after a failure here the calling test goes on with the
    // failure already recorded.
    QVERIFY(b);
    // A disabled button would ignore the click without a sign, so the test fails here with the
    // button's name instead.
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// The controls a user can reach that a screen reader could not name.
QStringList ohne_namen(QWidget *w) {
    QStringList out;
    // findChildren walks every descendant, not only the direct children.
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // Parts of composite controls (the combo box's edit, the spin box's edit, the tab bar's scroll buttons).
        if (qobject_cast<QComboBox *>(c->parentWidget()) || qobject_cast<QAbstractSpinBox *>(c->parentWidget()) ||
            qobject_cast<QTabBar *>(c->parentWidget()))
            continue;
        // Only these kinds count as controls a user operates; labels and plain containers are not
        // checked.
        const bool bedienbar = qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) ||
                               qobject_cast<QComboBox *>(c) || qobject_cast<QAbstractSpinBox *>(c) ||
                               qobject_cast<QTabWidget *>(c);
        // Each entry reads "objectName (ClassName)", so a failing comparison says which control
        // lacks its name.
        if (bedienbar && c->accessibleName().isEmpty())
            out << c->objectName() + QStringLiteral(" (") + QString::fromLatin1(c->metaObject()->className()) +
                       QStringLiteral(")");
    }
    return out;
}

} // namespace

// init builds a new temporary folder and session for every test and cleanup takes them down, so no
// test sees another's playlist, index or files.
class PlaylistDialogsTest : public QObject {
    Q_OBJECT

private:
    ui::RecordingDialogs dialogs_;
    // Attached to the session in init; the marking test counts its repaints.
    std::unique_ptr<ui::RecordingDisplay> anzeige_;
    Pumpe pumpe_;
    ui::DirectMainThread hauptthread_;
    // The session is built from this configuration; suchergebnis sets its search fields after the
    // session exists and before it searches.
    app::Konfig konfig_;
    // Held by pointer so each test gets a new, empty folder; cleanup releases it only after the
    // session.
    std::unique_ptr<QTemporaryDir> dir_;
    std::string ordner_, daten_;
    std::unique_ptr<session::Session> s_;

    // Writes a file into the test's folder and returns its full path; a failed write ends the test
    // program.
    std::string datei(const std::string &name, const std::string &inhalt) {
        const std::string p = ordner_ + "/" + name;
        if (!platform::write_file(p, inhalt))
            qFatal("cannot write %s", p.c_str());
        return p;
    }

    // The paths of the session's playlist in their order, for comparing whole playlists at once.
    std::vector<std::string> pfade() const {
        std::vector<std::string> out;
        for (const playlists::M3uEintrag &e : s_->playliste().eintraege())
            out.push_back(e.pfad);
        return out;
    }

    // An index of these rows (shown text, path), searched with "*".
    void suchergebnis(const std::vector<std::pair<std::string, std::string>> &zeilen) {
        {
            db::TDbDynGrid w("Schreiber", dialogs_);
            const std::string d = s_->indexbestand().indexverzeichnis() + "musik.db";
            QVERIFY(w.db_createfile(d, indexing::index_spaltenzahl, indexing::index_spalteneinstellungen(),
                                    indexing::index_inhaltstyp, {}));
            QVERIFY(w.db_init(s_->indexbestand().indexverzeichnis(), {"musik"}, 9));
            for (const auto &[name, pfad] : zeilen)
                QVERIFY(w.db_addrow({name, pfad, "", ""}) >= 0);
            w.db_done();
        }
        // "musik" is the name the database was created and opened under.
        konfig_.AKTUELL = "musik";
        konfig_.Suchquelle = "t";
        konfig_.Suchverfahren = "g";
        // The index list is refilled so the new database is known before the search runs.
        s_->indexbestand().indexliste_fuellen(true);
        s_->suchen("*");
        // "*" must hit every row written, no more and no fewer.
        QCOMPARE(s_->ergebnisliste().trefferzahl(), static_cast<std::int64_t>(zeilen.size()));
    }

    // Walks every hit, keeps those whose first cell counts as marked and returns their data;
    // sorted, so the order of hits does not matter to the comparison.
    std::vector<std::string> markierte_pfade() {
        search::TErgebnisliste &l = s_->ergebnisliste();
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < l.trefferzahl(); ++r)
            if (search::ist_markiert(l.grid().getcell(0, r)))
                out.push_back(l.lesedaten(0, r));
        std::sort(out.begin(), out.end());
        return out;
    }

private slots:
    void init() {
        dialogs_.clear();
        // An unanswered question fails the running test instead of waiting for a user.
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        anzeige_ = std::make_unique<ui::RecordingDisplay>();
        // No sampling lambda from an earlier test may run during this one.
        pumpe_.schritt = nullptr;
        dir_ = std::make_unique<QTemporaryDir>();
        ordner_ = gui::us(dir_->path());
        daten_ = ordner_ + "/daten";
        // The index and UserPlaylists folders exist before the session is built on the data
        // folder.
        std::filesystem::create_directories(daten_ + "/index");
        std::filesystem::create_directories(daten_ + "/UserPlaylists");
        konfig_ = app::konfig_vorgaben(daten_);
        konfig_.Zusatzinfosladen = false;
        s_ = std::make_unique<session::Session>(konfig_, session::Orte{daten_, "/opt/kk", "1.0", "Indexdb"}, dialogs_,
                                                pumpe_, hauptthread_);
        // The recording display sees everything the session reports for display until cleanup
        // detaches it.
        s_->attach_display(*anzeige_);
    }

    void cleanup() {
        pumpe_.schritt = nullptr;
        // s_ is empty only when init did not get as far; the display is detached before the
        // session goes.
        if (s_)
            s_->detach_display();
        // The session goes before the folder, so its files are removed only after it has let go of
        // them.
        s_.reset();
        dir_.reset();
    }

    void everyControlHasAName() {
        gui::Tuserplaylistenexport e(*s_);
        gui::Tuserplaylistenimport i(*s_);
        gui::Tmarkierungsimport m(*s_);
        // Each of the three windows must give an empty list of unnamed controls.
        for (QWidget *w : std::initializer_list<QWidget *>{&e, &i, &m})
            QCOMPARE(ohne_namen(w), QStringList());
        QCOMPARE(e.windowTitle(), QStringLiteral("Playliste exportieren"));
        QCOMPARE(i.windowTitle(), QStringLiteral("Playliste importieren"));
        QCOMPARE(m.windowTitle(), QStringLiteral("Mediendateien markieren (einlesen aus Listendatei)"));
    }

    // ---- Export ----

    void exportEachFormatFromTheSqueezeboxPreset_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("inhalt");
        // CSV: byte order mark, three quoted fields of title, length and path, lines ended by CR
        // LF.
        QTest::newRow("CSV") << "rbCSV"
                             << QByteArray::fromStdString(bom + "\"Band - Song\",\"3:35\",\"E:\\Musik\\a b.mp3\"\r\n");
        // ANSI M3U: no byte order mark, and the path is written unchanged, backslashes included.
        QTest::newRow("M3U ANSI") << "rbM3UANSI"
                                  << QByteArray("#EXTM3U\r\n#EXTINF:0,Band - Song\r\nE:\\Musik\\a b.mp3\r\n");
        QTest::newRow("M3U UTF8") << "rbM3UUTF8"
                                  << QByteArray::fromStdString(bom + "#CURTRACK 0\r\n#EXTM3U\r\n"
                                                                     "#EXTURL:file:///media/usb0/Musik/a%20b.mp3\r\n"
                                                                     "#EXTINF:0,Band - Song\r\n"
                                                                     "/media/usb0/Musik/a b.mp3\r\n");
    }

    void exportEachFormatFromTheSqueezeboxPreset() {
        QFETCH(QString, format);
        QFETCH(QByteArray, inhalt);
        s_->playliste().addfile("E:\\Musik\\a b.mp3", "Band - Song", "3:35", playlists::ans_ende, false);
        const std::string ziel = ordner_ + "/export.txt";
        gui::Tuserplaylistenexport w(*s_);
        // Stands in for the file dialog, so choosing an output file opens nothing.
        w.datei_waehlen = [&] { return std::optional<std::string>(ziel); };
        bool gelaufen = false;
        // The lambda runs while anzeigen below holds the window open; gelaufen proves it ran at
        // all.
        wenn_offen<gui::Tuserplaylistenexport>([&](gui::Tuserplaylistenexport *d) {
            // Defaults before anything is chosen: CSV, with the current track option not
            // available.
            QVERIFY(kind<QRadioButton>(d, "rbCSV")->isChecked());
            QVERIFY(!kind<QCheckBox>(d, "cb_curtrack")->isEnabled());
            klick(d, "ausgabedateiwaehlen");
            QCOMPARE(kind<QLineEdit>(d, "Dateiname")->text(), gui::qs(ziel));
            klick(d, "bv_squeezebox");
            QVERIFY(kind<QRadioButton>(d, "rbM3UUTF8")->isChecked());
            for (const char *c : {"cb_curtrack", "cb_Replace", "cb_ConvertLinux", "cb_exturl"})
                QVERIFY2(kind<QCheckBox>(d, c)->isChecked(), c);
            QCOMPARE(kind<QLineEdit>(d, "cb_replacefrom")->text(), QStringLiteral("e:\\"));
            QCOMPARE(kind<QLineEdit>(d, "cb_replaceto")->text(), QStringLiteral("/media/usb0/"));
            // The preset's drive letter is lower case; the list's is not.
            kind<QLineEdit>(d, "cb_replacefrom")->setText(QStringLiteral("E:\\"));
            // The format under test overrides the UTF-8 choice the preset made, while its path
            // options stay.
            klick(d, format.toLatin1().constData());
            klick(d, "b_start");
            // b_start stays enabled after the export, so the window can export again.
            QVERIFY(kind<QPushButton>(d, "b_start")->isEnabled());
            gelaufen = true;
            // Ends the modal window, so anzeigen returns.
            d->reject();
        });
        w.anzeigen();
        QVERIFY(gelaufen);
        // The preset's hint comes first, then the report of the finished export, and nothing else.
        QCOMPARE(dialogs_.entries(), (std::vector<Entry>{
                                         {Kind::Information, "Bitte Pfadkonvertierung entsprechend Ihrer Playliste "
                                                             "anpassen."},
                                         {Kind::Information, "Playliste exportiert"},
                                     }));
        // The written file must match the expected bytes exactly, line ends and byte order mark
        // included.
        QCOMPARE(QByteArray::fromStdString(*platform::read_file(ziel)), inhalt);
    }

    void exportAsksBeforeReplacingAFile() {
        s_->playliste().addfile("/musik/a.mp3", "A", "", playlists::ans_ende, false);
        const std::string ziel = datei("alt.m3u", "alt");
        gui::Tuserplaylistenexport w(*s_);
        // The target already exists with other content, so starting must ask before writing.
        w.setDateiname(ziel);
        const std::string frage = "Playlistendatei existiert bereits, wollen Sie die Datei überschreiben?";
        wenn_offen<gui::Tuserplaylistenexport>([&](gui::Tuserplaylistenexport *d) {
            klick(d, "rbM3UANSI");
            // With No the export stops and the old file stays as it was.
            dialogs_.answer(ui::Answer::No);
            klick(d, "b_start");
            QCOMPARE(dialogs_.entries(), (std::vector<Entry>{{Kind::Question, frage}}));
            QCOMPARE(*platform::read_file(ziel), "alt");
            dialogs_.clear();
            // With Yes the question is asked again, then the file is replaced and the export
            // reported.
            dialogs_.answer(ui::Answer::Yes);
            klick(d, "b_start");
            QCOMPARE(dialogs_.texts(), (std::vector<std::string>{frage, "Playliste exportiert"}));
            QCOMPARE(*platform::read_file(ziel), "#EXTM3U\r\n#EXTINF:0,A\r\n/musik/a.mp3\r\n");
            d->reject();
        });
        w.anzeigen();
    }

    // A title the ANSI code page cannot hold is written with "?", the user is told and the export still counts.
    void exportWarnsOfWhatAnsiCannotHold() {
        // Ω has no place in the ANSI code page, neither in the title nor in the path.
        s_->playliste().addfile("/musik/Ω.mp3", "Ωmega", "", playlists::ans_ende, false);
        const std::string ziel = ordner_ + "/neu.m3u";
        gui::Tuserplaylistenexport w(*s_);
        w.setDateiname(ziel);
        wenn_offen<gui::Tuserplaylistenexport>([&](gui::Tuserplaylistenexport *d) {
            klick(d, "rbM3UANSI");
            klick(d, "b_start");
            d->reject();
        });
        w.anzeigen();
        // The warning names the entry's path after "\n\r", like the picture viewer's messages.
        QCOMPARE(dialogs_.entries(),
                 (std::vector<Entry>{
                     {Kind::Warning, "Folgende Einträge enthalten Zeichen, die im ANSI-Format nicht darstellbar sind "
                                     "(als \"?\" geschrieben):\n\r/musik/Ω.mp3"},
                     {Kind::Information, "Playliste exportiert"},
                 }));
        // Each character the code page cannot hold is written as a single "?".
        QCOMPARE(*platform::read_file(ziel), "#EXTM3U\r\n#EXTINF:0,?mega\r\n/musik/?.mp3\r\n");
    }

    // ---- Import ----

    void importAnsiTakesTheGrpSettingsAndReplacesThePlaylist() {
        s_->playliste().addfile("/alt/x.mp3", "alt", "", playlists::ans_ende, false);
        // The header and the line without "=" are skipped; of each other line the part between "="
        // and "|" is the path, seven in all.
        const std::string liste = datei("Party.GRP", "[Gruppe]\r\n"
                                                     "Titel1=/musik/a.mp3|120\r\n"
                                                     "ohne Gleichheitszeichen\r\n"
                                                     "Titel2=D:\\Musik\\b.mp3|90\r\n"
                                                     "T3=/musik/c.mp3|1\r\nT4=/musik/d.mp3|1\r\n"
                                                     "T5=/musik/e.mp3|1\r\nT6=/musik/f.mp3|1\r\n"
                                                     "T7=/musik/g.mp3|1\r\n");
        gui::Tuserplaylistenimport w(*s_);
        // Stands in for the file dialog and hands over the list above.
        w.datei_waehlen = [&] { return std::optional<std::string>(liste); };
        QStringList beschriftungen;
        // Records the start button's caption each time the import pumps events, to see its
        // progress text.
        pumpe_.schritt = [&] { beschriftungen << kind<QPushButton>(&w, "b_startANSI")->text(); };
        bool gelaufen = false;
        wenn_offen<gui::Tuserplaylistenimport>([&](gui::Tuserplaylistenimport *d) {
            QCOMPARE(kind<QTabWidget>(d, "tabs")->currentIndex(), 0);
            // Choosing the .GRP list, the extension in capitals, sets the cut between "=" and "|"
            // checked below.
            klick(d, "dateiwaehlen");
            QVERIFY(kind<QRadioButton>(d, "c2_Zeile")->isChecked());
            QVERIFY(kind<QCheckBox>(d, "c2_zeileausschnitt")->isChecked());
            QCOMPARE(kind<QLineEdit>(d, "c2_ausschnitt_von")->text(), QStringLiteral("="));
            QCOMPARE(kind<QLineEdit>(d, "c2_ausschnitt_bis")->text(), QStringLiteral("|"));
            // Until the list has been read the playlist stays as it was.
            QCOMPARE(pfade(), std::vector<std::string>{"/alt/x.mp3"});
            klick(d, "b_startANSI");
            gelaufen = true;
        });
        w.anzeigen();
        QVERIFY(gelaufen);
        QVERIFY(!w.isVisible());
        // Missing music files cause no message.
        QCOMPARE(dialogs_.entries(), std::vector<Entry>{});
        QCOMPARE(pfade(), (std::vector<std::string>{"/musik/a.mp3", "D:\\Musik\\b.mp3", "/musik/c.mp3", "/musik/d.mp3",
                                                    "/musik/e.mp3", "/musik/f.mp3", "/musik/g.mp3"}));
        // A missing file is added under its file name.
        QCOMPARE(s_->playliste().eintraege()[0].titel, std::string("a"));
        // One of the recorded captions must be the progress text with 6.
        QVERIFY2(beschriftungen.contains(QStringLiteral("verarbeite...(6)")), qPrintable(beschriftungen.join('|')));
        // After the import the button shows "fertig".
        QCOMPARE(kind<QPushButton>(&w, "b_startANSI")->text(), QStringLiteral("fertig"));
    }

    void importUtf8WithoutMarkKeepsThePlaylist() {
        s_->playliste().addfile("/alt/x.mp3", "alt", "", playlists::ans_ende, false);
        const std::string ohne = datei("ohne.m3u", "#EXTM3U\r\n/musik/a.mp3\r\n");
        const std::string mit = datei("mit.m3u8", bom + "#EXTM3U\r\n/media/usb0/Musik/c.mp3\r\n");
        gui::Tuserplaylistenimport w(*s_);
        // What an earlier run may have left: the second tab in front, its button showing "fertig".
        kind<QTabWidget>(&w, "tabs")->setCurrentIndex(1);
        kind<QPushButton>(&w, "b_startUTF8")->setText(QStringLiteral("fertig"));
        kind<QPushButton>(&w, "b_startUTF8")->setEnabled(false);
        wenn_offen<gui::Tuserplaylistenimport>([&](gui::Tuserplaylistenimport *d) {
            QCOMPARE(kind<QTabWidget>(d, "tabs")->currentIndex(), 0);
            for (const char *b : {"b_startANSI", "b_startUTF8"}) {
                QCOMPARE(kind<QPushButton>(d, b)->text(), QStringLiteral("Einlesen"));
                QVERIFY(kind<QPushButton>(d, b)->isEnabled());
            }
            kind<QTabWidget>(d, "tabs")->setCurrentIndex(1);
            w.datei_waehlen = [&] { return std::optional<std::string>(ohne); };
            klick(d, "dateiwaehlen");
            // The list has no byte order mark, so the UTF-8 import refuses it.
            klick(d, "b_startUTF8");
            QCOMPARE(dialogs_.entries(),
                     (std::vector<Entry>{{Kind::Warning, "Datei " + ohne +
                                                             " hat eine falsche Zeichenkodierung und kann daher nicht "
                                                             "geladen werden!"}}));
            // After the refusal the playlist is the old one and the window stays open for another
            // try.
            QCOMPARE(pfade(), std::vector<std::string>{"/alt/x.mp3"});
            QVERIFY(d->isVisible());
            QCOMPARE(kind<QPushButton>(d, "b_startUTF8")->text(), QStringLiteral("Einlesen"));

            // The window stays usable: the Squeezebox preset and a list with its mark.
            dialogs_.clear();
            klick(d, "b1_squeezebox");
            QCOMPARE(dialogs_.texts(),
                     std::vector<std::string>{"Bitte Pfadkonvertierung entsprechend Ihrer Playliste anpassen."});
            // The preset sets exactly the stored Squeezebox options, and its hint is the only
            // message.
            QVERIFY(w.utf8optionen() == playlists::squeezebox_preset());
            // The list is one of this system: its paths stay Linux paths.
            kind<QCheckBox>(d, "c1_Replace")->setChecked(false);
            w.datei_waehlen = [&] { return std::optional<std::string>(mit); };
            klick(d, "dateiwaehlen");
            // This list starts with the mark and loads; a successful import closes the window.
            klick(d, "b_startUTF8");
        });
        w.anzeigen();
        QVERIFY(!w.isVisible());
        // The old entry is gone: the import replaced the playlist.
        QCOMPARE(pfade(), std::vector<std::string>{"/media/usb0/Musik/c.mp3"});
    }

    // ---- Marking ----

    void markingNeedsAnExistingList() {
        gui::Tmarkierungsimport w(*s_);
        // Started without a file name it asks for one; started with a name of no existing file it
        // asks for an existing one, and nothing else is shown.
        w.start();
        w.setDateiname(ordner_ + "/fehlt.m3u");
        w.start();
        QCOMPARE(dialogs_.entries(), (std::vector<Entry>{
                                         {Kind::Information, "Bitte Eingabedatei auswählen!"},
                                         {Kind::Information, "Bitte existierende Eingabedatei auswählen!"},
                                     }));
    }

    void markingByFileNameOrTitle_data() {
        QTest::addColumn<bool>("titel_und_artist");
        QTest::addColumn<bool>("bericht");
        QTest::newRow("Dateiname") << false << true;
        QTest::newRow("Titel und Artist") << true << false;
    }

    void markingByFileNameOrTitle() {
        QFETCH(bool, titel_und_artist);
        QFETCH(bool, bericht);
        // The three music files exist, since the checked existence option tests each path.
        const std::string m = ordner_ + "/m";
        std::filesystem::create_directories(m);
        for (const char *n : {"Thunderstruck.mp3", "Help.mp3", "Song.mp3"})
            QVERIFY(platform::write_file(m + "/" + n, "x"));
        suchergebnis({{"AC/DC - Thunderstruck", m + "/Thunderstruck.mp3"},
                      {"Beatles - Help", m + "/Help.mp3"},
                      {"Other - Song", m + "/Song.mp3"}});
        // A list of DJ software: path, BPM, artist, title.
        const std::string liste = datei("liste.lst", "D:\\Musik\\Thunderstruck.mp3|133|AC/DC|Thunderstruck\r\n"
                                                     "D:\\Musik\\Fehlt.mp3|90|Nobody|Nothing\r\n"
                                                     "\r\n"
                                                     "D:\\Musik\\Help.mp3|95|Beatles|Help\r\n");
        // Every hit starts unmarked; only rows found through the list get marked.
        gui::Tmarkierungsimport w(*s_);
        std::vector<std::string> geoeffnet;
        // Stands in for opening the report, which only records the path it was given.
        w.bericht_oeffnen = [&](const std::string &p) { geoeffnet.push_back(p); };
        // The preset of the list's kind asks how the files are to be found.
        dialogs_.answer(titel_und_artist ? ui::Answer::Yes : ui::Answer::No);
        bool gelaufen = false;
        wenn_offen<gui::Tmarkierungsimport>([&](gui::Tmarkierungsimport *d) {
            // anzeigen got the name with a blank on each side; the field shows the path without
            // them.
            QCOMPARE(kind<QLineEdit>(d, "Dateiname")->text(), gui::qs(liste));
            QCOMPARE(kind<QPushButton>(d, "b_start")->text(), QStringLiteral("Einlesen und Markieren"));
            QVERIFY(kind<QCheckBox>(d, "c_nurjeeine")->isChecked());
            QVERIFY(kind<QCheckBox>(d, "c_pruefenobexistiert")->isChecked());
            QVERIFY(kind<QRadioButton>(d, "c2_spalten")->isChecked());
            QCOMPARE(kind<QComboBox>(d, "c2_trenner")->currentText(), QStringLiteral("|"));
            // Found by title and artist, the spin boxes pick columns 3 and 4; found by file name,
            // column 1 and no second column.
            QCOMPARE(kind<QSpinBox>(d, "c2_spalte1")->value(), titel_und_artist ? 3 : 1);
            QCOMPARE(kind<QSpinBox>(d, "c2_spalte2")->value(), titel_und_artist ? 4 : 0);
            QCOMPARE(kind<QRadioButton>(d, "c1_ta")->isChecked(), titel_und_artist);
            QCOMPARE(kind<QRadioButton>(d, "c1_orgdatei")->isChecked(), !titel_und_artist);
            // The list's paths are not this system's: by file name alone.
            if (!titel_und_artist)
                klick(d, "c1_datei");
            // The answer to whether the report is written, the last question after the marking.
            dialogs_.answer(bericht ? ui::Answer::Yes : ui::Answer::No);
            klick(d, "b_start");
            gelaufen = true;
        });
        // The list's kind decides the preset, so its question is asked here and takes the answer
        // queued above.
        w.anzeigen(" " + liste + " ");
        QVERIFY(gelaufen);
        QVERIFY(!w.isVisible());
        // Thunderstruck and Help are in both the list and the search result; Fehlt.mp3 is not in
        // the result and Song is not in the list.
        QCOMPARE(markierte_pfade(), (std::vector<std::string>{m + "/Help.mp3", m + "/Thunderstruck.mp3"}));
        // The marking makes the session ask its display to repaint at least once.
        QVERIFY(anzeige_->count("repaint") >= 1);
        const std::string pfad = daten_ + "/markierungsimport.txt";
        std::vector<Entry> erwartet = {
            {Kind::Question, "Dateien markieren aus Dateiliste - Voreinstellung:\r\n\r\nWollen Sie die Dateien der "
                             "Liste über Titel und Artist im Suchergebnis zu identifizieren?\r\nWählen Sie Nein, wenn "
                             "Sie die Dateien über die Dateinamen im Suchergebnis identifizieren.\r\n(funktioniert nur "
                             "wenn die Datei- und Pfadangaben in der Liste mit Ihrem System übereinstimmen)"},
            {Kind::Information, "Es wurden 2 / 4 Dateien gefunden, 2 Einträge temporär im Suchergebnis markiert!"},
            {Kind::Question, "Wollen Sie die Liste der gefundenen und nicht gefundenen Titel ablegen?"},
        };
        if (bericht)
            erwartet.push_back({Kind::Information, "Gespeichert als " + pfad});
        QCOMPARE(dialogs_.entries(), erwartet);
        // Without a report no file is written and nothing is opened.
        if (!bericht) {
            QVERIFY(!platform::path_exists(pfad));
            QVERIFY(geoeffnet.empty());
            return;
        }
        QCOMPARE(geoeffnet, std::vector<std::string>{pfad});
        // Each heading is underlined by 41 "=".
        const std::string strich(41, '=');
        // The report lists the file names in capitals, found first, then those not found, each
        // part with its heading.
        QCOMPARE(*platform::read_file(pfad), "gefunden im aktuellen Suchergebnis:\r\n" + strich +
                                                 "\r\n\r\nTHUNDERSTRUCK.MP3\r\nHELP.MP3\r\n"
                                                 "nicht gefunden im aktuellen Suchergebnis:\r\n" +
                                                 strich + "\r\n\r\nFEHLT.MP3\r\n");
    }
};

QTEST_MAIN(PlaylistDialogsTest)
#include "playlist_dialogs_test.moc"
