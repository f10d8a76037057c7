// The settings window on a data folder of its own: controls filled from the settings, stored and read back, the
// checks and warnings, restoring the defaults, the language, the style list with its preview and the recolouring
// of monochrome pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "app/konfig_fenster.h"
#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/stil.h"
#include "gui/settings/konfig.h"
#include "gui/settings/stil_vorschau.h"
#include "platform/files.h"
#include "session/session.h"
#include "ui/recording_dialogs.h"
#include "ui/recording_display.h"

using namespace kk;
using ui::MessageKind;

// Fixture for the settings window alone: a Tfrmkonfig on a Session over konfig_, with recording
// dialogs and display and no main program. Each test gets a fresh data folder containing "index"
// and "download".
class KonfigWindowTest : public QObject {
    Q_OBJECT

    ui::RecordingDialogs dialogs_;
    // Records the calls the session makes on its display; the save test counts the "settings
    // changed" calls.
    ui::RecordingDisplay anzeige_;
    ui::NullEventPump pumpe_;
    ui::DirectMainThread hauptthread_;
    // Passed to the Session; some tests read it after the window acted, to see what the window
    // wrote into the settings.
    app::Konfig konfig_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::string daten_;
    std::unique_ptr<session::Session> s_;
    std::unique_ptr<gui::Tfrmkonfig> w_;

    // Finds a control by object name. A missing one ends the whole test run through qFatal, not
    // just the current test.
    template <class T> T *ctl(const char *name) {
        T *c = w_->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("control %s missing", name);
        return c;
    }
    // The stored settings as the next start of the same version reads them.
    app::Konfig gelesen() {
        std::optional<app::IniFile> ini = app::IniFile::laden(app::konfigdatei(daten_));
        if (!ini)
            qFatal("settings unreadable");
        ini->write_string(app::konfig_sektion, "PROGVERS", "1.0");
        ini->write_integer(app::konfig_sektion, "INSTDATUM", 45000);
        // Every call reuses this folder and overwrites the file in it.
        const std::string ort = gui::us(dir_->path()) + "/lesen";
        std::filesystem::create_directories(ort);
        app::Konfig k;
        if (!ini->speichern(app::konfigdatei(ort)) || !app::konfig_laden(k, ort, "1.0"))
            qFatal("settings unreadable");
        return k;
    }
    // Whether any settings file exists under daten_; tests use it to prove a refused save wrote
    // nothing.
    bool datei_da() const { return platform::file_exists(app::konfigdatei(daten_)); }

private slots:
    void init() {
        dialogs_.clear();
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        // As the program starts with the default settings.
        gui::TFormHook::SetFormScaleable(true);
        dir_ = std::make_unique<QTemporaryDir>();
        daten_ = gui::us(dir_->path()) + "/daten";
        // konfig_vorgaben derives its folders from daten_, and the default download folder comes
        // back later as daten_ + "/download".
        std::filesystem::create_directories(daten_ + "/index");
        std::filesystem::create_directories(daten_ + "/download");
        konfig_ = app::konfig_vorgaben(daten_);
        konfig_.Zusatzinfosladen = false;
        konfig_.userid = "ABCDEFGHIJKLMNOPQRSTUVWXY";
        s_ = std::make_unique<session::Session>(konfig_, session::Orte{daten_, "/opt/kk", "1.0", "Indexdb"}, dialogs_,
                                                pumpe_, hauptthread_);
        // The display is attached here and detached in cleanup, while the session still exists.
        s_->attach_display(anzeige_);
        w_ = std::make_unique<gui::Tfrmkonfig>(*s_);
        // The language store is a file in the temporary folder, and the program path is fixed; the
        // language test reads the stored value per program path.
        w_->startwerte = gui::us(dir_->path()) + "/conf/startwerte";
        w_->programmdatei = "/usr/bin/klangkiste";
    }
    // The window first, since it was built on *s_; then the display is detached before the session
    // goes.
    void cleanup() {
        w_.reset();
        s_->detach_display();
        s_.reset();
        dir_.reset();
    }

    void controlsAreFilledStoredAndReadBack() {
        // These values are set before fuellen so that the controls show them.
        konfig_.indexmemmode = 5;
        konfig_.coveroptdatei = "folder.jpg";
        konfig_.MP3PLAYERPARAMETERADD = "/ADD ";
        konfig_.AlsEigeneSpalte = 2;
        konfig_.zinfauswahl = "12";
        konfig_.zinfbreiten = "40,60,";
        konfig_.STANDARDPLAYER = false;
        konfig_.STYLENAME = "Fusion";
        w_->fuellen();
        QCOMPARE(w_->seiten()->currentIndex(), 0);
        QCOMPARE(w_->seiten()->count(), 10);
        QCOMPARE(ctl<QLineEdit>("e_userid")->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        QVERIFY(ctl<QLineEdit>("e_userid")->isReadOnly());
        QCOMPARE(ctl<QLabel>("startinfo_w")->text(), QStringLiteral("Datenpfad: ") + gui::qs(daten_));
        // indexmemmode 5 shows as checked. After unchecking, it reads back as 9 further down.
        QVERIFY(ctl<QCheckBox>("c_index_wenigspeicher")->isChecked());
        QVERIFY(ctl<QRadioButton>("c_coveroptFilter")->isChecked());
        // The control shows "/ADD" without the trailing space, yet the stored value read back
        // below still ends in a space.
        QCOMPARE(ctl<QLineEdit>("MP3PlayerParameteraddeingabe")->text(), QStringLiteral("/ADD"));
        QVERIFY(ctl<QRadioButton>("rgSpaltenMehrere")->isChecked());
        QVERIFY(ctl<QRadioButton>("angegebenes_programm")->isChecked());
        QCOMPARE(ctl<QLabel>("lbSelStyle")->text(), QStringLiteral("Fusion"));
        QCOMPARE(ctl<QLabel>("lbl_WMSAPI")->text(), QStringLiteral("TKK_WMSAPI"));
        QCOMPARE(ctl<QLabel>("lbl_Streaminfo")->text(), QStringLiteral("TKK_STREAMINFO"));
        QVERIFY(ctl<QLabel>("labelspezialinf")
                    ->text()
                    .startsWith(QStringLiteral("Absolute Mindestauflösung für den Betrieb dieser Software: ")));
        // zinfauswahl "12" gives two chosen rows. The widths "40,60," fill column 0, and the
        // second field shows as "Spieldauer" in column 1.
        QTreeWidget *auswahl = ctl<QTreeWidget>("ListView_zauswahl");
        QCOMPARE(auswahl->topLevelItemCount(), 2);
        QCOMPARE(auswahl->topLevelItem(0)->text(0), QStringLiteral("40"));
        QCOMPARE(auswahl->topLevelItem(1)->text(1), QStringLiteral("Spieldauer"));

        // Edit: digits only in the number field, a trailing separator, an added field, another layout.
        QLineEdit *wartezeit = ctl<QLineEdit>("wartezeit_add_eingabe");
        wartezeit->clear();
        // Typing "2x5-0" leaves "250", because the field drops everything but digits; it reads
        // back as 250.
        QTest::keyClicks(wartezeit, QStringLiteral("2x5-0"));
        QCOMPARE(wartezeit->text(), QStringLiteral("250"));
        // The trailing slash is dropped on storing: it reads back as "/media/u/Kopie".
        ctl<QLineEdit>("fastcopyzieleingabe")->setText(QStringLiteral("/media/u/Kopie/"));
        ctl<QCheckBox>("c_index_wenigspeicher")->setChecked(false);
        ctl<QRadioButton>("rgSpaltenEine")->setChecked(true);
        QTreeWidget *verfuegbar = ctl<QTreeWidget>("ListView_zverfuegbar");
        const QList<QTreeWidgetItem *> album = verfuegbar->findItems(QStringLiteral("Album"), Qt::MatchExactly);
        QCOMPARE(album.size(), 1);
        verfuegbar->setCurrentItem(album.front());
        // Adding "Album" makes three chosen fields. The stored zinfauswahl keeps "12" in front and
        // is 3 characters long.
        w_->findChild<QPushButton *>(QStringLiteral("b_zhinzu"))->click();
        QCOMPARE(auswahl->topLevelItemCount(), 3);
        // Width of a shown field by double click.
        dialogs_.answer_text("75");
        // The signal is emitted directly instead of simulating a double click.
        emit auswahl->itemDoubleClicked(auswahl->topLevelItem(0), 0);

        // Shown first, so that the window hiding proves the save went through.
        w_->show();
        ctl<QPushButton>("speichern")->click();
        QVERIFY(!w_->isVisible());
        // The width was asked for; the style differs from the one in effect.
        QCOMPARE(dialogs_.texts(), (std::vector<std::string>{"Spaltenbreite\nBitte Spaltenbreite eingeben:",
                                                             "Einige Einstellungen werden erst durch einen Neustart "
                                                             "der Software übernommen!"}));
        // One save reports exactly one "settings changed" to the display.
        QCOMPARE(std::count(anzeige_.calls.begin(), anzeige_.calls.end(), "settings changed"), 1);
        const app::Konfig k = gelesen();
        QCOMPARE(k.wartezeit_add, 250);
        QCOMPARE(k.FASTCOPY_Ziel, std::string("/media/u/Kopie"));
        QCOMPARE(k.indexmemmode, 9);
        QCOMPARE(k.AlsEigeneSpalte, 1);
        QCOMPARE(k.coveroptdatei, std::string("folder.jpg"));
        QCOMPARE(k.MP3PLAYERPARAMETERADD, std::string("/ADD "));
        QCOMPARE(k.zinfauswahl.substr(0, 2), std::string("12"));
        QCOMPARE(k.zinfauswahl.size(), std::size_t{3});
        QVERIFY(k.zinfbreiten.starts_with("75,60,"));
        QCOMPARE(k.STYLENAME, std::string("Fusion"));
    }

    // Return in the player field saves like the button does: the window hides and MP3PLAYER reads
    // back.
    void enterInAPlayerEditStores() {
        w_->fuellen();
        w_->show();
        QLineEdit *player = ctl<QLineEdit>("MP3Playereingabe");
        player->setText(QStringLiteral("/usr/bin/audacious"));
        QTest::keyClick(player, Qt::Key_Return);
        QVERIFY(!w_->isVisible());
        QCOMPARE(gelesen().MP3PLAYER, std::string("/usr/bin/audacious"));
    }

    void traceStoresFirstThenOpensTheTraceWindow() {
        int geoeffnet = 0;
        // The callback checks that the settings file already exists when it runs, which proves the
        // store comes before the trace window opens.
        w_->trace_oeffnen = [&] {
            QVERIFY(datei_da());
            ++geoeffnet;
        };
        w_->fuellen();
        w_->show();
        ctl<QLineEdit>("MP3Playereingabe")->setText(QStringLiteral("/usr/bin/mpv"));
        QCOMPARE(ctl<QLabel>("lbl_WMSAPI")->text(), QStringLiteral("TKK_WMSAPI"));
        ctl<QPushButton>("b_trace")->click();
        QCOMPARE(geoeffnet, 1);
        QVERIFY(!w_->isVisible());
        QCOMPARE(gelesen().MP3PLAYER, std::string("/usr/bin/mpv"));
    }

    // Each failed check shows its message and keeps the window open; no file is written until
    // every check passes.
    void checksKeepTheWindowOpen() {
        w_->fuellen();
        w_->show();
        ctl<QLineEdit>("downloadpfadeingabe")->clear();
        ctl<QLineEdit>("MP3Playereingabe")->setText(QStringLiteral("/usr/bin/neu"));
        ctl<QPushButton>("speichern")->click();
        QVERIFY(w_->isVisible());
        QCOMPARE(dialogs_.last_text(), std::string("Es muss ein Downloadverzeichnis angegeben werden!"));
        // The edited player is already in konfig_ although the save was refused, and no file
        // exists yet.
        QCOMPARE(konfig_.MP3PLAYER, std::string("/usr/bin/neu"));
        QVERIFY(!datei_da());

        dialogs_.clear();
        ctl<QLineEdit>("downloadpfadeingabe")->setText(gui::qs(daten_ + "/download/"));
        // "  mp3x, " is trimmed to "mp3x," in the field and rejected for lacking a leading dot.
        ctl<QLineEdit>("audiotypeneingabe")->setText(QStringLiteral("  mp3x, "));
        ctl<QPushButton>("speichern")->click();
        QVERIFY(w_->isVisible());
        QCOMPARE(dialogs_.last_text(), std::string("Audiotypenerweiterung muss mit einem \"Punkt\" beginnen!"));
        QCOMPARE(ctl<QLineEdit>("audiotypeneingabe")->text(), QStringLiteral("mp3x,"));

        // A settings file that cannot be written: here a folder stands in its place.
        dialogs_.clear();
        ctl<QLineEdit>("audiotypeneingabe")->setText(QStringLiteral(".MP3X,"));
        // A folder at the settings file's path makes the write fail. It is removed afterwards so
        // that the fourth click can succeed.
        std::filesystem::create_directories(app::konfigdatei(daten_));
        ctl<QPushButton>("speichern")->click();
        QVERIFY(w_->isVisible());
        QVERIFY(
            dialogs_.last_text().starts_with("Die Konfigurationsdatei konnte nicht gelesen/geschreiben werden,\n\r"));
        std::filesystem::remove(app::konfigdatei(daten_));

        dialogs_.clear();
        ctl<QPushButton>("speichern")->click();
        QVERIFY(!w_->isVisible());
        QCOMPARE(gelesen().zusaetzlicheaudiodateien, std::string(".MP3X,"));
        // The download path was given with a trailing slash and is stored without it.
        QCOMPARE(gelesen().DOWNLOADDIR, daten_ + "/download");
    }

    void restoringTheDefaultsEndsWithoutSaving() {
        // A stored file is needed first, so that the userid can be read back after the restore.
        QVERIFY(app::konfig_speichern(konfig_, daten_));
        bool beendet = false;
        // Replaces the program end with a flag, so the test can see that the restore asks the
        // program to end.
        w_->programm_beenden = [&beendet] { beendet = true; };
        w_->fuellen();
        w_->show();
        dialogs_.answer(ui::Answer::Ok);
        ctl<QPushButton>("restore")->click();
        QVERIFY(beendet);
        QVERIFY(!w_->isVisible());
        QCOMPARE(dialogs_.texts_of(MessageKind::Information).front(),
                 std::string("Konfiguration wurde entfernt, Startkonfiguration wird wiederhergestellt!\n\r\n\rBitte "
                             "Anwendung neu starten!"));
        // The rewritten file still holds the same userid.
        QCOMPARE(gelesen().userid, konfig_.userid);

        // Not confirmed: nothing happens.
        beendet = false;
        // With Abort, the window stays open and the program end is not requested.
        dialogs_.answer(ui::Answer::Abort);
        w_->show();
        ctl<QPushButton>("restore")->click();
        QVERIFY(!beendet);
        QVERIFY(w_->isVisible());
    }

    void languageIsKeptPerProgramFile() {
        // The language in effect, "DE", selects "Deutsch"; index 1 is "Englisch".
        w_->sprache_wirksam = "DE";
        w_->fuellen();
        QCOMPARE(ctl<QComboBox>("cbLang")->currentText(), QStringLiteral("Deutsch"));
        ctl<QComboBox>("cbLang")->setCurrentIndex(1);
        w_->show();
        ctl<QPushButton>("speichern")->click();
        QCOMPARE(dialogs_.texts_of(MessageKind::Information),
                 std::vector<std::string>{"Sprache EN wurde eingestellt, bitte starten Sie die Anwendung neu damit die "
                                          "Änderung wirksam wird"});
        // "EN" is stored under this program file's path; another program path reads an empty
        // value.
        QCOMPARE(app::startwert_lesen(w_->startwerte, "/usr/bin/klangkiste", app::startwert_sprache),
                 std::string("EN"));
        QCOMPARE(app::startwert_lesen(w_->startwerte, "/opt/andere/klangkiste", app::startwert_sprache), std::string());
        // Filling again reads the stored language back into the combo box.
        w_->fuellen();
        QCOMPARE(ctl<QComboBox>("cbLang")->currentText(), QStringLiteral("Englisch"));
    }

    // Choosing "Fusion Dunkel" differs from the style in effect, so saving shows only the restart
    // notice and stores the new name.
    void closingAfterAStyleChangeAsksForARestart() {
        w_->fuellen();
        w_->show();
        QListWidget *liste = ctl<QListWidget>("lbStyles");
        liste->setCurrentItem(liste->findItems(gui::stil_fusion_dunkel, Qt::MatchExactly).front());
        QCOMPARE(ctl<QLabel>("lbSelStyle")->text(), gui::stil_fusion_dunkel);
        ctl<QPushButton>("speichern")->click();
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Einige Einstellungen werden erst durch einen Neustart "
                                                            "der Software übernommen!"});
        QCOMPARE(gelesen().STYLENAME, std::string("Fusion Dunkel"));
    }

    // "Windows" comes first, then the separator line. The rest is sorted case-insensitively and
    // contains no entry equal to "windows" in any case.
    void styleListOrder() {
        const QStringList l = gui::stil_liste();
        QVERIFY(l.size() >= 4);
        QCOMPARE(l[0], QStringLiteral("Windows"));
        QCOMPARE(l[1], QStringLiteral("------------"));
        const QStringList rest = l.mid(2);
        QVERIFY(rest.contains(QStringLiteral("Fusion")));
        QVERIFY(rest.contains(QStringLiteral("Fusion Dunkel")));
        for (const QString &s : rest)
            QVERIFY2(s.compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0, qPrintable(s));
        // The strict "<" checks ascending order and rules out any duplicate.
        for (qsizetype i = 1; i < rest.size(); ++i)
            QVERIFY(rest[i - 1].compare(rest[i], Qt::CaseInsensitive) < 0);
        QCOMPARE(rest.count(QStringLiteral("Fusion")), 1);
        // The desktop's look and unknown names make no style of their own.
        QVERIFY(!gui::stil_erzeugen(QStringLiteral("Windows")));
        QVERIFY(!gui::stil_erzeugen(QStringLiteral("gibt es nicht")));
        QVERIFY(gui::stil_erzeugen(QStringLiteral("Fusion Dunkel")));
    }

    void previewPaintsInTheChosenStyle() {
        gui::TVclStylesPreview v;
        v.resize(280, 180);
        v.stil_zeigen(gui::stil_fusion_dunkel);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const QImage bild = v.grab().toImage();
        auto *fenster = v.findChild<QWidget *>(QStringLiteral("vorschaufenster"));
        QVERIFY(fenster);
        // Below the last control, inside the frame: the dark window colour.
        const QPoint p = fenster->geometry().bottomLeft() + QPoint(6, -4);
        QCOMPARE(QColor(bild.pixel(p * bild.devicePixelRatio())).lightness() < 80, true);
        const QStringList texte = [&] {
            QStringList t;
            for (QAbstractButton *b : fenster->findChildren<QAbstractButton *>())
                t << b->text();
            return t;
        }();
        QVERIFY(texte.contains(QStringLiteral("Button")));
        QVERIFY(texte.contains(QStringLiteral("Checkbox")));

        // With "Windows" the preview frame disappears and only a label explaining that there is no
        // preview remains.
        v.stil_zeigen(QStringLiteral("Windows"));
        QVERIFY(!v.findChild<QWidget *>(QStringLiteral("vorschaufenster")));
        QCOMPARE(v.findChild<QLabel *>()->text(), QStringLiteral("(Windowsoberfläche, keine Vorschau)"));
    }

    // Cases for a grey pixel under a text colour. Grey 255 stays white. With light text, 128 and
    // above takes the text colour, and 127 gives half of it (230 >> 1 = 115). White text is
    // lowered to 254, so a dark pixel gives 127. Black text turns a dark pixel to 128 and a light
    // one to 0.
    void recolouring_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<int>("grau");
        QTest::addColumn<QColor>("erwartet");
        const QColor hell(230, 230, 230), weiss(255, 255, 255), schwarz(0, 0, 0);
        QTest::newRow("white stays") << hell << 255 << QColor(255, 255, 255);
        QTest::newRow("light becomes text colour") << hell << 128 << hell;
        QTest::newRow("dark becomes half text colour") << hell << 127 << QColor(115, 115, 115);
        QTest::newRow("white text is lowered to 254") << weiss << 200 << QColor(254, 254, 254);
        QTest::newRow("white text, dark pixel halved from 254") << weiss << 0 << QColor(127, 127, 127);
        QTest::newRow("black text, dark pixel middle grey") << schwarz << 10 << QColor(128, 128, 128);
        QTest::newRow("black text, light pixel black") << schwarz << 200 << QColor(0, 0, 0);
    }
    void recolouring() {
        QFETCH(QColor, text);
        QFETCH(int, grau);
        QFETCH(QColor, erwartet);
        // The second pixel, pure white, must stay white in every row.
        QImage bild(2, 1, QImage::Format_RGB32);
        bild.setPixel(0, 0, qRgb(grau, grau, grau));
        bild.setPixel(1, 0, qRgb(255, 255, 255));
        const QImage neu = gui::glyphen_einfaerben(bild, text);
        QCOMPARE(QColor(neu.pixel(0, 0)), erwartet);
        QCOMPARE(QColor(neu.pixel(1, 0)), QColor(255, 255, 255));
    }

    // Only auto-raise tool buttons and labels whose "einfaerben" property is true are recoloured.
    // Their grey-40 pixels take half the dark palette's text colour, each channel shifted right by
    // one; raised buttons and unmarked labels keep 40,40,40.
    void recolouringAWindowTakesFlatButtonsAndMarkedLabels() {
        QWidget fenster;
        fenster.setPalette(gui::dunkle_palette());
        QPixmap grau(4, 4);
        grau.fill(QColor(40, 40, 40));
        auto *flach = new QToolButton(&fenster);
        flach->setAutoRaise(true);
        flach->setIconSize(QSize(4, 4));
        flach->setIcon(QIcon(grau));
        auto *erhaben = new QToolButton(&fenster);
        erhaben->setIconSize(QSize(4, 4));
        erhaben->setIcon(QIcon(grau));
        auto *markiert = new QLabel(&fenster);
        markiert->setProperty("einfaerben", true);
        markiert->setPixmap(grau);
        auto *anders = new QLabel(&fenster);
        anders->setPixmap(grau);
        gui::glyphen_einfaerben(&fenster);
        const QColor text = gui::dunkle_palette().color(QPalette::WindowText);
        const QColor halb(text.red() >> 1, text.green() >> 1, text.blue() >> 1);
        QCOMPARE(QColor(flach->icon().pixmap(QSize(4, 4)).toImage().pixel(1, 1)), halb);
        QCOMPARE(QColor(erhaben->icon().pixmap(QSize(4, 4)).toImage().pixel(1, 1)), QColor(40, 40, 40));
        QCOMPARE(QColor(markiert->pixmap().toImage().pixel(1, 1)), halb);
        QCOMPARE(QColor(anders->pixmap().toImage().pixel(1, 1)), QColor(40, 40, 40));
    }

    // A picture with a coloured pixel, a picture 1026 pixels wide and a null picture all come back
    // unchanged.
    void recolouringLeavesColourWideAndEmptyPictures() {
        QImage farbig(2, 1, QImage::Format_RGB32);
        farbig.setPixel(0, 0, qRgb(10, 10, 10));
        farbig.setPixel(1, 0, qRgb(200, 10, 10));
        QCOMPARE(gui::glyphen_einfaerben(farbig, Qt::white), farbig);
        QImage breit(1026, 1, QImage::Format_RGB32);
        breit.fill(qRgb(10, 10, 10));
        QCOMPARE(gui::glyphen_einfaerben(breit, Qt::white), breit);
        QVERIFY(gui::glyphen_einfaerben(QImage(), Qt::white).isNull());
    }
};

QTEST_MAIN(KonfigWindowTest)
#include "konfig_window_test.moc"
