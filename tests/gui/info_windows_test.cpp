// The small windows: product information with its links and feedback mail, the text editor (encodings, saving,
// the questions on closing, searching) and the memory information.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings.h"
#include "gui/app/qt_dialogs.h"
#include "gui/info/editor.h"
#include "gui/info/infoform.h"
#include "gui/info/kleine_fenster.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk;
using ui::MessageKind;

// Qt Test fixture for the small information windows. Every dialog goes through the recording
// dialogs object, so each test queues its answers in advance and afterwards reads back the
// questions, warnings and messages that were shown.
class InfoWindowsTest : public QObject {
    Q_OBJECT

    ui::RecordingDialogs dialogs_;
    // Recreated in init before every test and data row, so each test writes into a fresh, empty
    // directory and fixed names like t.txt never collide.
    std::unique_ptr<QTemporaryDir> dir_;

    // Builds a path inside the current temporary directory without creating anything, which lets
    // editorLoadErrorForgetsTheName point at a file that does not exist.
    std::string pfad(const char *name) const { return gui::us(dir_->filePath(QString::fromLatin1(name))); }
    // Writes the given bytes and returns the path. A failed write stops the whole run through
    // qFatal instead of letting a test continue against a missing file.
    std::string datei(const char *name, std::string_view inhalt) {
        const std::string p = pfad(name);
        if (!platform::write_file(p, inhalt))
            qFatal("cannot write %s", name);
        return p;
    }
    // A missing or unreadable file yields a placeholder text, so a comparison fails with a visible
    // value instead of touching an empty optional.
    static std::string inhalt(const std::string &p) { return platform::read_file(p).value_or("<fehlt>"); }

private slots:
    void init() {
        dialogs_.clear();
        // A question with no queued answer fails the running test, so every test must queue
        // exactly the answers its steps will ask for.
        dialogs_.on_unexpected = [](const std::string &t) { QFAIL(("unexpected question: " + t).c_str()); };
        dir_ = std::make_unique<QTemporaryDir>();
    }

    void feedbackMailCarriesTheUserLine() {
        app::Konfig k;
        k.userid = "ABC";
        k.UCOUNT = 12;
        // The installation day lies 30 days back, so together with userid ABC and UCOUNT 12 the
        // user line must read ABC_U12_D30.
        k.INSTDATUM = app::heute_tagesnummer() - 30;
        const std::string link = gui::feedback_link(k, "2.1 beta", "hilfe@example.invalid");
        QVERIFY(link.starts_with("mailto:hilfe@example.invalid?subject=Feedback&body="));
        // The mail body is URL-encoded: spaces become %20 and each line ends in %0D%0A.
        QVERIFY2(link.find("User:%20ABC_U12_D30%0D%0A") != std::string::npos, link.c_str());
        QVERIFY(link.find("Programmversion:%20Klangkiste%202.1%20beta%0D%0A") != std::string::npos);
        QVERIFY(link.find("Report:") == std::string::npos);

        std::vector<std::string> geoeffnet;
        gui::Produktdaten d{"Team", "https://example.invalid/", "https://example.invalid/v",
                            "https://example.invalid/s", "hilfe@example.invalid"};
        gui::Tinfoform w(k, "2.1 beta", "07.03.2024", d, dialogs_);
        // Replaces the link opener so clicks are recorded instead of starting a browser or mail
        // program.
        w.link_oeffnen = [&](const std::string &l) {
            geoeffnet.push_back(l);
            return true;
        };
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Info"))->text(),
                 QStringLiteral("Klangkiste Version 2.1 - 07.03.2024"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Produktinformationen"));
        // Clicked in the order feedback, website, update; the mail label's link then opens the
        // same feedback mail again, which gives the four expected entries.
        for (const char *knopf : {"b_feedback", "b_webseite", "b_update"})
            w.findChild<QPushButton *>(QString::fromLatin1(knopf))->click();
        w.findChild<QLabel *>(QStringLiteral("maillabel"))->linkActivated(QStringLiteral("#"));
        // The update link gets the encoded version appended as a query after a question mark.
        QCOMPARE(geoeffnet, (std::vector<std::string>{link, "https://example.invalid/",
                                                      "https://example.invalid/v?2.1%20beta", link}));
    }

    void emptyBuildSettingsHideTheirLines() {
        app::Konfig k;
        // Empty manufacturer and URLs mean the widgets are never created, so findChild returns
        // null. The feedback button still exists because a mail address is given.
        gui::Tinfoform w(k, "2.1", "", gui::Produktdaten{"", "", "", "", "a@b.invalid"}, dialogs_);
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("hersteller")));
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("weblabel")));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("b_webseite")));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("b_update")));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("b_feedback")));
    }

    void editorEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFK\xC3\xA4se") << QStringLiteral("Käse");
        // The UTF-16 rows pass an explicit length of 10 because the bytes contain zeros that would
        // otherwise end the literal early.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEK\0\xE4\0s\0e\0", 10) << QStringLiteral("Käse");
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0K\0\xE4\0s\0e", 10) << QStringLiteral("Käse");
        QTest::newRow("plain UTF-8") << QByteArray("K\xC3\xA4se") << QStringLiteral("Käse");
        // Bytes that are neither marked nor valid UTF-8 are expected to be read as Windows-1252,
        // as the row name states.
        QTest::newRow("Windows-1252") << QByteArray("K\xE4se \x80") << QStringLiteral("Käse €");
    }
    void editorEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        gui::TEditorDlg e(dialogs_);
        e.vorbereiten(datei("t.txt", std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        QCOMPARE(e.memo()->toPlainText(), text);
        QCOMPARE(e.windowTitle(), gui::qs(pfad("t.txt")) + QStringLiteral(" - Editor"));
        // Loading a file must leave the document marked as unchanged.
        QVERIFY(!e.geaendert());
    }

    void editorSavesAsUtf8WithMarkAndAsksBeforeOverwriting() {
        gui::TEditorDlg e(dialogs_);
        const std::string alt = datei("alt.txt", "bleibt");
        // An empty name starts an untitled document whose title is just "Editor".
        e.vorbereiten("");
        QCOMPARE(e.windowTitle(), QStringLiteral("Editor"));
        e.memo()->setPlainText(QStringLiteral("Grüße"));
        e.datei_waehlen = [&](bool) { return std::optional<std::string>(alt); };
        dialogs_.answer(ui::Answer::No);
        // Answering No to the overwrite question aborts the save: speichern returns false and the
        // old content stays.
        QVERIFY(!e.speichern());
        QCOMPARE(inhalt(alt), std::string("bleibt"));
        QCOMPARE(dialogs_.texts_of(MessageKind::Question),
                 std::vector<std::string>{"Wollen Sie die Datei überschreiben?"});
        dialogs_.answer(ui::Answer::Yes);
        QVERIFY(e.speichern());
        // The literal is split so that the final "e" is not read as another hex digit of the
        // preceding escape.
        QCOMPARE(inhalt(alt), std::string("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                          "e"));
        QVERIFY(!e.geaendert());
        // With a name the file is written again without a question.
        e.memo()->appendPlainText(QStringLiteral("x"));
        QVERIFY(e.speichern());
        // The count is still two, so the third save, made with a name already set, asked nothing.
        QCOMPARE(dialogs_.texts_of(MessageKind::Question).size(), std::size_t{2});
    }

    void editorClosingQuestions() {
        gui::TEditorDlg e(dialogs_);
        // Loaded and not edited: nothing to ask.
        e.vorbereiten(datei("r.log", "Bericht"));
        e.show();
        // close() returns true only when the window really closed.
        QVERIFY(e.close());
        QVERIFY(dialogs_.entries().empty());

        const char *frage = "Die Datei wurde verändert, wollen Sie speichern?";
        e.vorbereiten("");
        e.show();
        e.memo()->setPlainText(QStringLiteral("neu"));
        dialogs_.answer(ui::Answer::Cancel);
        // Cancel rejects the close, and the window stays visible.
        QVERIFY(!e.close());
        QVERIFY(e.isVisible());
        // "Ja" with a save chooser that is cancelled: nothing saved, the window stays.
        e.datei_waehlen = [](bool) { return std::optional<std::string>(); };
        dialogs_.answer(ui::Answer::Yes);
        QVERIFY(!e.close());
        QVERIFY(e.isVisible());
        // "Ja" that saves closes.
        const std::string ziel = pfad("neu.txt");
        e.datei_waehlen = [&](bool) { return std::optional<std::string>(ziel); };
        dialogs_.answer(ui::Answer::Yes);
        QVERIFY(e.close());
        QCOMPARE(inhalt(ziel), std::string("\xEF\xBB\xBFneu"));
        // Each of the three close attempts asked the same question exactly once.
        QCOMPARE(dialogs_.texts_of(MessageKind::QuestionCancel), (std::vector<std::string>{frage, frage, frage}));

        // "Nein" closes without saving.
        e.vorbereiten(ziel);
        e.show();
        e.memo()->appendPlainText(QStringLiteral("verworfen"));
        dialogs_.answer(ui::Answer::No);
        QVERIFY(e.close());
        // Answering No discarded the appended line; the file keeps what the earlier save wrote.
        QCOMPARE(inhalt(ziel), std::string("\xEF\xBB\xBFneu"));
    }

    void editorSearchesDownwards() {
        gui::TEditorDlg e(dialogs_);
        e.vorbereiten(datei("s.txt", "eins zwei eins"));
        dialogs_.answer_text("eins");
        // suchen(true) takes the queued text and selects the first match at 0. suchen(false)
        // repeats from the cursor and reaches the next "eins" at 10, because "eins zwei " is 10
        // characters long.
        e.suchen(true);
        QCOMPARE(e.memo()->textCursor().selectionStart(), 0);
        e.suchen(false);
        QCOMPARE(e.memo()->textCursor().selectionStart(), 10);
        // A third search finds nothing below the cursor and reports that it searched downwards.
        e.suchen(false);
        QCOMPARE(dialogs_.last_text(),
                 std::string("Der Suchtext wurde nicht gefunden! (Es wurde von der aktuellen Cursorposition abwärts "
                             "gesucht)"));
    }

    void editorLoadErrorForgetsTheName() {
        gui::TEditorDlg e(dialogs_);
        // Loading a missing file shows one warning and clears the name, so the title falls back to
        // "Editor".
        e.vorbereiten(pfad("fehlt.txt"));
        QCOMPARE(dialogs_.texts_of(MessageKind::Warning).size(), std::size_t{1});
        QVERIFY(e.dateiname().empty());
        QCOMPARE(e.windowTitle(), QStringLiteral("Editor"));
    }

    void memoryFigures() {
        // Figures are right-aligned to 15 characters with a dot every three digits. The 18-digit
        // value needs 23 characters and is not cut.
        QCOMPARE(gui::speicher_zahl(0), std::string("              0"));
        QCOMPARE(gui::speicher_zahl(999), std::string("            999"));
        QCOMPARE(gui::speicher_zahl(1234567), std::string("      1.234.567"));
        QCOMPARE(gui::speicher_zahl(123456789012345678ull), std::string("123.456.789.012.345.678"));
        const std::string status = "Name:\tx\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\n";
        // Takes the kB figure of the named status line and multiplies it by 1024, so 1024 kB gives
        // 1048576. A missing key gives 0.
        QCOMPARE(gui::status_wert(status, "VmRSS"), std::uint64_t{1024 * 1024});
        QCOMPARE(gui::status_wert(status, "VmSwap"), std::uint64_t{0});
        const auto zeilen = gui::speicher_zeilen({{"a:", 1}, {"lang:", 2}});
        // Labels are padded to the longest one plus a space: "lang:" has 5 characters, so "a:"
        // becomes 6 characters wide.
        QCOMPARE(zeilen[0], std::string("a:    ") + gui::speicher_zahl(1));

        gui::Tmemoryinfo m;
        QCOMPARE(m.windowTitle(), QStringLiteral("dyn. memory info"));
        // Reads the live figures of the running process: eight non-empty lines, the last one for
        // the peak resident size, which must not be zero.
        m.datenladen();
        const QStringList z = m.liste()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(z.size(), 8);
        QVERIFY(z.back().startsWith(QStringLiteral("Resident max. (VmHWM):")));
        QVERIFY(!z.back().trimmed().endsWith(QStringLiteral(" 0")));
    }
};

QTEST_MAIN(InfoWindowsTest)
#include "info_windows_test.moc"
