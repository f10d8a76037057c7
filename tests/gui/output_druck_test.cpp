// "Suchergebnis drucken" in the running program, printed through the printer hook into a PDF file and read back
// with poppler's tools: pages, paper and title, the header on the first page only, every row in order with its
// numbering, the footer, and the places in millimetres (5 mm left, 25 mm down, 4 mm apart, the info column).
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

#include "gui/output/listendruck.h"
#include "gui/playlists/userplayliste.h"
#include "output_test_util.h"
#include "playlists/userplayliste.h"

using namespace kk;
using gui::testing::Ausgabeprogramm;
using gui::testing::Eintrag;

namespace {

// PDF measures in points, 72 to the inch, and an inch is 25.4 mm, so this is about 2.835 points
// per millimetre; 25 mm is about 70.9 pt.
constexpr double pt_pro_mm = 72.0 / 25.4;

// Returns the command's standard output read as UTF-8. An empty string stands for every failure
// alike: not finished within 30 seconds, which includes a program that never started, or a nonzero
// exit code.
QString lauf(const QString &programm, const QStringList &argumente) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Wort {
    double x, y; // top left, mm
    QString text;
};

// The words of one page of `pdftotext -bbox`.
std::vector<std::vector<Wort>> woerter(const QString &pdf) {
    // With -bbox and the output file "-", pdftotext writes HTML with one page element per PDF page
    // and one word element per word to standard output; a failed run gives an empty string and so
    // no pages.
    const QString html = lauf(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<std::vector<Wort>> seiten;
    static const QRegularExpression seite(QStringLiteral("<page "));
    // Only xMin and yMin are captured; the pattern needs the attributes in exactly this order and
    // word text without '<'.
    static const QRegularExpression wort(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    // Splitting at "<page " leaves the document head as part 0, which mid(1) drops; every page
    // gets its own vector even without words, so the outer size is the page count.
    for (const QString &teil : html.split(seite).mid(1)) {
        auto &w = seiten.emplace_back();
        for (auto it = wort.globalMatch(teil); it.hasNext();) {
            const auto m = it.next();
            // Points become millimetres here, for instance a yMin of 70.87 pt becomes 25 mm.
            w.push_back({m.captured(1).toDouble() / pt_pro_mm, m.captured(2).toDouble() / pt_pro_mm, m.captured(3)});
        }
    }
    return seiten;
}

} // namespace

class OutputDruckTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Ausgabeprogramm> a_;
    QString pdf_;

    // For n = 70 this writes rows "Lied 01 Größe" to "Lied 70 Größe" with files a/01.mp3 to
    // a/40.mp3 and b/41.mp3 to b/70.mp3, lists them all, then empties the dialog record so only
    // the print questions remain.
    void starten(int n) {
        a_ = std::make_unique<Ausgabeprogramm>();
        std::vector<Eintrag> zeilen;
        for (int i = 1; i <= n; ++i) {
            const std::string nr = (i < 10 ? "0" : "") + std::to_string(i);
            // Two folders, so the numbering changes once.
            zeilen.push_back({"Lied " + nr + " Größe", (i <= 40 ? "a/" : "b/") + nr + ".mp3"});
        }
        // The folders must exist before index_schreiben writes the files into them.
        fs_anlegen();
        QVERIFY(a_->index_schreiben(zeilen));
        QVERIFY(a_->starten());
        QVERIFY(a_->alle());
        a_->dialogs.clear();
        pdf_ = a_->dir->path() + QStringLiteral("/liste.pdf");
        // The printer hook receives the printer before each job; returning true lets the job go
        // on, and pdf_ is read when the hook runs.
        a_->p->aktionen().drucker_waehlen = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf_);
            return true;
        };
    }
    void fs_anlegen() {
        std::filesystem::create_directories(a_->medien + "/a");
        std::filesystem::create_directories(a_->medien + "/b");
    }

private slots:
    // Without both tools the PDF cannot be read back, so the whole case is skipped rather than
    // failed.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdftotext/pdfinfo (poppler-utils) fehlen");
    }
    // Ausgabeprogramm's destructor also deletes the temporary folder, PDF included, so no file
    // crosses tests.
    void cleanup() { a_.reset(); }

    void printsTheListInMillimetres() {
        starten(70);
        // Answers are queued before the trigger: "120" for the info column's position in mm, Yes
        // for the numbering question, matching the two texts checked below.
        a_->dialogs.answer_text("120");
        a_->dialogs.answer(ui::Answer::Yes); // numbering
        a_->p->aktionen().drucken->trigger();
        QCOMPARE(
            a_->dialogs.texts(),
            (std::vector<std::string>{"Druckerkonfiguration:\nBitte Position für Infospalte eingeben (mm von links):",
                                      "Sollen Dateien und Verzeichnisse durchnummeriert werden?\n\r\n\r(dies ist "
                                      "u.a. für einige mobile MP3Player/Autoradios nützlich)"}));

        const QString info = lauf(QStringLiteral("pdfinfo"), {pdf_});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
        QVERIFY2(info.contains(
                     QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Listendruck\\n"))));

        // With -layout, pdftotext ends each page with a form feed, so the split can leave an empty
        // part after page 2; hence at least 2.
        const QStringList seiten =
            lauf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf_, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        QVERIFY(seiten.size() >= 2);
        QVERIFY(seiten[0].contains(QStringLiteral("Klangkiste Suchergebnis")));
        QVERIFY(!seiten[1].contains(QStringLiteral("Klangkiste")));
        // Every row once, in order, with its folder and file number; 67 rows on the first page.
        const QString alles = seiten.join(QString());
        // Each search starts where the previous row's match ended, so a row out of order is not
        // found.
        qsizetype ab = 0;
        for (int i = 1; i <= 70; ++i) {
            const QString nr = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            // Worked case: i = 41 gives nr "41" and num "2_1", the first file of folder b, while i
            // = 40 gives "1_40"; num is expected after the name and again at the line's end.
            const QString num = i <= 40 ? QStringLiteral("1_%1").arg(i) : QStringLiteral("2_%1").arg(i - 40);
            const QRegularExpression zeile(QStringLiteral("Lied %1 Größe %2 +MP3, , unbew., - - %2\\n").arg(nr, num));
            const auto m = zeile.match(alles, ab);
            QVERIFY2(m.hasMatch(), qPrintable(nr));
            ab = m.capturedEnd();
            // Rows 1 to 67 must lie on page 1 and 68 to 70 on page 2; from 25 mm in steps of 4 mm
            // the 67th row sits at 25 + 66 × 4 = 289 mm.
            QCOMPARE(seiten[0].contains(m.captured(0)), i <= 67);
        }
        QVERIFY(seiten[1].contains(QStringLiteral("----")));
        QVERIFY(seiten[1].contains(QRegularExpression(QStringLiteral("Anzahl der Titel: 70\\n"))));
        QVERIFY(seiten[1].contains(QStringLiteral("Spiellänge: ")));

        // Places: the first row 25 mm down and 5 mm in, rows 4 mm apart, the info column at 120 mm, page 2 from
        // 5 mm.
        const auto w = woerter(pdf_);
        QCOMPARE(w.size(), std::size_t(2));
        std::vector<Wort> lieder, infos;
        // Only page 1 is scanned: each "Lied" starts a row's column 0, each word beginning with
        // MP3 starts its info column.
        for (const Wort &x : w[0]) {
            if (x.text == QStringLiteral("Lied"))
                lieder.push_back(x);
            if (x.text.startsWith(QStringLiteral("MP3")))
                infos.push_back(x);
        }
        QCOMPARE(lieder.size(), std::size_t(67));
        // Column 0 as shown starts with the mark field, two blanks of Liberation Sans 10 pt.
        const double blank = 0.2778 * 10 / pt_pro_mm;
        QVERIFY2(std::abs(lieder[0].x - (5 + 2 * blank)) <= 0.5, qPrintable(QString::number(lieder[0].x)));
        QVERIFY2(std::abs(lieder[0].y - 25) <= 0.5, qPrintable(QString::number(lieder[0].y)));
        QVERIFY2(std::abs(lieder[66].y - (25 + 66 * 4)) <= 0.5, qPrintable(QString::number(lieder[66].y)));
        // Neighbouring rows are held to 0.05 mm, much tighter than the 0.5 mm for absolute places,
        // so drift in the step shows.
        for (std::size_t i = 1; i < lieder.size(); ++i)
            QVERIFY(std::abs(lieder[i].y - lieder[i - 1].y - 4) <= 0.05);
        QCOMPARE(infos.size(), std::size_t(67));
        QVERIFY2(std::abs(infos[0].x - 120) <= 0.5, qPrintable(QString::number(infos[0].x)));
        QVERIFY(std::abs(infos[0].y - 25) <= 0.5);
        // Page 2 has no header, so its first row starts at 5 mm.
        QVERIFY2(std::abs(w[1][0].y - 5) <= 0.5, qPrintable(QString::number(w[1][0].y)));
        QCOMPARE(w[1][0].text, QStringLiteral("Lied"));
        // The title in the header, 30 mm in and 5 mm down.
        QCOMPARE(w[0][0].text, QStringLiteral("Klangkiste"));
        QVERIFY2(std::abs(w[0][0].x - 30) <= 0.5 && std::abs(w[0][0].y - 5) <= 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(w[0][0].x).arg(w[0][0].y)));
    }

    void thePlaylistPrintsFromItsFileMenu() {
        starten(3);
        // The two entries go to the end of the session's playlist; the three result rows from
        // starten exist too, which the last check keeps out of the print.
        auto &pl = a_->p->session().playliste();
        pl.addfile(a_->medium("a/01.mp3"), "Erstes Lied", "", playlists::ans_ende, false);
        pl.addfile(a_->medium("a/02.mp3"), "Zweites Lied", "", playlists::ans_ende, false);
        auto &fenster = a_->p->fenster().get<gui::Tuserplayliste>();
        // The action is found by its caption among the playlist window's children; if several
        // carry it, the last one wins.
        QAction *drucken = nullptr;
        for (QAction *a : fenster.findChildren<QAction *>())
            if (a->text() == QStringLiteral("Playliste drucken"))
                drucken = a;
        QVERIFY(drucken);
        a_->dialogs.answer_text("120");
        // The same two questions as in the result print, this time without numbering.
        a_->dialogs.answer(ui::Answer::No);
        drucken->trigger();
        const QString text = lauf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
        QVERIFY2(text.indexOf(QStringLiteral("Erstes Lied")) >= 0 &&
                     text.indexOf(QStringLiteral("Erstes Lied")) < text.indexOf(QStringLiteral("Zweites Lied")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Lied 01 Größe"))); // the list, not the hits
    }

    void cancellingOrAFailedJobPrintsNothing() {
        starten(3);
        // The print dialog cancelled: no question.
        a_->p->aktionen().drucker_waehlen = [](QPrinter &) { return false; };
        a_->p->aktionen().drucken->trigger();
        QVERIFY(a_->dialogs.texts().empty());
        // The position question cancelled.
        a_->p->aktionen().drucker_waehlen = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf_);
            return true;
        };
        // nullopt answers the position question as cancelled; since nothing was printed earlier, a
        // missing pdf_ shows no job ran.
        a_->dialogs.answer_text(std::nullopt);
        a_->p->aktionen().drucken->trigger();
        QVERIFY(!QFile::exists(pdf_));
        // A file that cannot be written: the warning.
        a_->p->aktionen().drucker_waehlen = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            // The folder "fehlt" is never created, so the PDF cannot be written.
            p.setOutputFileName(a_->dir->path() + QStringLiteral("/fehlt/liste.pdf"));
            return true;
        };
        a_->dialogs.clear();
        a_->dialogs.answer_text("150");
        a_->dialogs.answer(ui::Answer::No);
        a_->p->aktionen().drucken->trigger();
        QCOMPARE(a_->dialogs.texts().back(), std::string("Fehler beim Drucken!"));
        QCOMPARE(a_->dialogs.entries().back().kind, ui::MessageKind::Warning);
        // Without a hit only the information.
        a_->liste().leeren();
        a_->dialogs.clear();
        // The hook is still set, but with an empty result list the only message is the
        // information, with no position or numbering question.
        a_->p->aktionen().drucken->trigger();
        QCOMPARE(a_->dialogs.texts(),
                 std::vector<std::string>{"Sie müssen zuerst über die Suchfunktion Mediendateien suchen!"});
    }
};

QTEST_MAIN(OutputDruckTest)
#include "output_druck_test.moc"
