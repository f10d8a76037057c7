// The printed list as data: page breaks, the footer, the columns, the numbering, other paper, the questions.
#include <gtest/gtest.h>

#include <sstream>

#include "db/dyngrid.h"
#include "output/druck.h"
#include "ui/recording_dialogs.h"

using namespace kk::output;
using kk::ui::Answer;
using kk::ui::MessageKind;

namespace {

// Entry i has the path /musik/a/i.mp3, the title "  Titel i" and the info "3:0" plus the last
// digit. Example: i = 12 gives "3:02".
std::vector<Druckeintrag> eintraege(int n) {
    std::vector<Druckeintrag> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(
            {"/musik/a/" + std::to_string(i) + ".mp3", "  Titel " + std::to_string(i), "3:0" + std::to_string(i % 10)});
    return v;
}

// Where a text stands: page (from 1), x and y.
struct Ort {
    // The page is counted from 1 and x and y are in millimetres, as the layout gives them.
    std::size_t seite;
    double x, y;
    friend bool operator==(const Ort &, const Ort &) = default;
};
std::ostream &operator<<(std::ostream &o, const Ort &p) {
    return o << "S." << p.seite << " (" << p.x << ", " << p.y << ")";
}

// Returns the first text that matches exactly. If none matches it records a failure and returns a
// default Ort, so the comparison that follows fails too.
Ort finde(const Drucklayout &l, const std::string &text) {
    for (std::size_t s = 0; s < l.seiten.size(); ++s)
        for (const Drucktext &t : l.seiten[s].texte)
            if (t.text == text)
                return {s + 1, t.x, t.y};
    ADD_FAILURE() << "not printed: " << text;
    return {};
}

using Zeile = std::pair<std::size_t, double>;

// The y of every entry line in order, with its page.
std::vector<Zeile> zeilen(const Drucklayout &l) {
    // Only entry lines start with "  Titel", so title and footer texts are left out.
    std::vector<Zeile> v;
    for (std::size_t s = 0; s < l.seiten.size(); ++s)
        for (const Drucktext &t : l.seiten[s].texte)
            if (t.text.starts_with("  Titel"))
                v.push_back({s + 1, t.y});
    return v;
}

TEST(Drucklayout, PagesAndFooterOnA4) {
    struct Fall {
        int n;
        bool playliste;
        std::size_t seiten;
        Ort strich; // where "----" goes
    };
    // Entries stand at 25 + 4i mm and no text may reach 290. With 64 entries the dash is at 281,
    // the count at 285 and the play time at 289. With 65 entries the play time would reach 293, so
    // the footer moves to page 2 at 5. A playlist has no play time line, so 65 still fit. With 70
    // entries, three lie on page 2, so the dash is at 5 + 3·4 = 17.
    const Fall faelle[] = {
        {1, false, 1, {1, 5, 29}},  {64, false, 1, {1, 5, 281}}, {65, false, 2, {2, 5, 5}},
        {66, false, 2, {2, 5, 5}},  {67, false, 2, {2, 5, 5}},   {70, false, 2, {2, 5, 17}},
        {65, true, 1, {1, 5, 285}}, {66, true, 2, {2, 5, 5}},    {0, true, 1, {1, 5, 25}},
    };
    for (const Fall &f : faelle) {
        Druckoptionen o;
        o.playliste = f.playliste;
        // Without an info column each entry is one text, so zeilen counts each line once.
        o.infospalte = false;
        o.spiellaenge = "4 Minuten, 2 Sekunden";
        const Drucklayout l = listedrucken_layout(eintraege(f.n), o);
        SCOPED_TRACE(std::to_string(f.n) + (f.playliste ? " Playliste" : " Suchergebnis"));
        EXPECT_EQ(l.seiten.size(), f.seiten);
        const Ort strich = finde(l, "----");
        EXPECT_EQ(strich, f.strich);
        EXPECT_EQ(finde(l, "Anzahl der Titel: " + std::to_string(f.n)), (Ort{f.strich.seite, 5, f.strich.y + 4}));
        if (!f.playliste) {
            EXPECT_EQ(finde(l, "Spiellänge: 4 Minuten, 2 Sekunden"), (Ort{f.strich.seite, 5, f.strich.y + 8}));
        }
        // Nothing reaches 290 mm; entries run from 25 mm in steps of 4 mm and go on at 5 mm.
        for (const auto &s : l.seiten)
            for (const auto &t : s.texte)
                EXPECT_LT(t.y, 290) << t.text;
        const auto z = zeilen(l);
        ASSERT_EQ(z.size(), static_cast<std::size_t>(f.n));
        for (std::size_t i = 0; i < z.size(); ++i)
            EXPECT_EQ(z[i], i < 67 ? Zeile(1, 25 + 4.0 * i) : Zeile(2, 5 + 4.0 * (i - 67)));
    }
}

TEST(Drucklayout, HeaderColumnsAndNumbering) {
    // "/m/A" and "/m/a" get the same folder number, and "/m/A" after "/m/B" gets a new one. So the
    // first number counts folder changes in list order and the second counts files within the
    // folder.
    std::vector<Druckeintrag> e = {{"/m/A/1.mp3", "  eins", "i1"},
                                   {"/m/a/2.mp3", "  zwei", "i2"},
                                   {"/m/B/3.mp3", "  drei", "i3"},
                                   {"/m/A/4.mp3", "\xC3\x97vier", "i4"}};
    EXPECT_EQ(nummerierung(e), (std::vector<std::string>{" 1_1", " 1_2", " 2_1", " 3_1"}));

    Druckoptionen o;
    o.infospalte_mm = 120;
    o.nummerieren = true;
    // The numbering is appended, with its leading blank, to both the main text and the info text.
    // The info texts stand at x = 120.
    Drucklayout l = listedrucken_layout(e, o);
    ASSERT_EQ(l.seiten.size(), 1u);
    ASSERT_TRUE(l.seiten[0].logo);
    EXPECT_EQ(l.seiten[0].logo->x, 5);
    EXPECT_EQ(l.seiten[0].logo->y, 5);
    EXPECT_EQ(l.seiten[0].logo->hoehe, 15);
    // The title comes first and stands at x = 30, to the right of the 15 mm logo at (5, 5).
    EXPECT_EQ(l.seiten[0].texte[0], (Drucktext{30, 5, "Klangkiste Suchergebnis", Schrift::Titel}));
    EXPECT_EQ(finde(l, "  zwei 1_2"), (Ort{1, 5, 29}));
    EXPECT_EQ(finde(l, "i2 1_2"), (Ort{1, 120, 29}));
    EXPECT_EQ(finde(l, "\xC3\x97vier 3_1"), (Ort{1, 5, 37}));
    EXPECT_EQ(finde(l, "i4 3_1"), (Ort{1, 120, 37}));

    // The information combined into the main text: one text per line.
    o.infospalte = false;
    o.nummerieren = false;
    o.playliste = true;
    l = listedrucken_layout(e, o);
    EXPECT_EQ(l.seiten[0].texte[0].text, "Klangkiste Playliste");
    // One title, four entry lines, then the dash and the count. A playlist has no play time line.
    EXPECT_EQ(l.seiten[0].texte.size(), 1u + 4u + 2u);

    // Later pages have neither logo nor title.
    l = listedrucken_layout(eintraege(70), o);
    ASSERT_EQ(l.seiten.size(), 2u);
    EXPECT_FALSE(l.seiten[1].logo);
    // The second page starts directly with entry 68.
    EXPECT_EQ(l.seiten[1].texte[0].text, "  Titel 68");
}

TEST(Drucklayout, OtherPaperAndPrinterMargins) {
    Druckoptionen o;
    o.infospalte = false;
    // US Letter without margins breaks 7 mm above its bottom.
    Papier letter;
    // Setting the printable area to the whole sheet means no printer margins.
    letter.breite = letter.rechts = 215.9;
    letter.hoehe = letter.unten = 279.4;
    auto z = zeilen(listedrucken_layout(eintraege(70), o, letter));
    // 62 entries fit on the first page (the last at 25 + 4·61 = 269). The next would stand at 273,
    // beyond 279.4 − 7 = 272.4.
    EXPECT_EQ(z[61], Zeile(1, 269));
    EXPECT_EQ(z[62], Zeile(2, 5));

    // A4 on a printer that reaches 6.35 mm from every edge: nothing outside its area, no line cut at the bottom.
    Papier a4;
    a4.links = a4.oben = 6.35;
    a4.rechts = 210 - 6.35;
    a4.unten = 297 - 6.35;
    const Drucklayout l = listedrucken_layout(eintraege(70), o, a4);
    z = zeilen(l);
    EXPECT_EQ(z[65], Zeile(1, 285));
    // With a top margin the second page starts at 6.35 instead of 5.
    EXPECT_EQ(z[66], Zeile(2, 6.35));
    for (const auto &s : l.seiten)
        for (const auto &t : s.texte) {
            EXPECT_GE(t.x, 6.35);
            EXPECT_GE(t.y, 6.35);
            EXPECT_LE(t.y + druck_zeilenhoehe, a4.unten);
        }
    // Typical inkjet margins (4.23 mm) keep the A4 geometry exactly.
    a4.links = a4.oben = 4.23;
    a4.unten = 297 - 4.23;
    // With these margins the 67th entry still stands on page 1 at 289, as it does on plain A4.
    EXPECT_EQ(zeilen(listedrucken_layout(eintraege(70), o, a4))[66], Zeile(1, 289));
}

TEST(Drucklayout, EntriesOfACleardPlaylistAndOfTheGrid) {
    kk::ui::RecordingDialogs d;
    kk::db::TdynGrid g("Playliste", d);
    g.setcolcount(3);
    g.setrowcount(1); // cleared: one empty row
    // A cleared playlist keeps one empty row, and that row gives no entry.
    EXPECT_TRUE(druckeintraege_playliste(g).empty());
    Druckoptionen o;
    o.playliste = true;
    // Even with no entries the footer is printed on page 1 with the count 0.
    EXPECT_EQ(finde(listedrucken_layout(druckeintraege_playliste(g), o), "Anzahl der Titel: 0").seite, 1u);

    // Each column is one entry: row 0 holds the main text, row 1 the info and row 2 the path.
    g.setrowcount(3);
    g.setcell(0, 0, "Band - Lied");
    g.setcell(1, 0,
              "MP3\xC2\xBF"
              "3:10\xC2\xBF\xC2\xBF"
              "Party"); // sub-values, printed as the list shows them
    // The grid's subseparator replaces the separators between sub-values, and an empty sub-value
    // keeps its place as ", , ".
    g.setdrawgrid_columnsubseparator(", ");
    g.setcell(2, 0, "/m/lied.mp3");
    g.setcell(2, 1, "/m/ohne titel.mp3");
    const auto e = druckeintraege_playliste(g);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].haupttext, "Band - Lied");
    EXPECT_EQ(e[0].infotext, "MP3, 3:10, , Party");
    EXPECT_EQ(e[0].pfad, "/m/lied.mp3");
    // A column with only a path still gives an entry.
    EXPECT_EQ(e[1].pfad, "/m/ohne titel.mp3");
}

TEST(Drucklayout, QuestionsAskAgainUntilThePositionIsValid) {
    kk::ui::RecordingDialogs d;
    // Any dialog the test did not queue fails the test.
    d.on_unexpected = [](const std::string &t) { ADD_FAILURE() << t; };
    // Each of these five answers is rejected and the position is asked again. The one that
    // follows, " 120 ", is accepted with its blanks removed.
    for (const char *falsch : {"abc", "4", "201", "12.5", ""})
        d.answer_text(falsch);
    d.answer_text(" 120 ");
    d.answer(Answer::Yes);
    auto o = druckoptionen_erfragen(d, false, 2);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->infospalte);
    EXPECT_EQ(o->infospalte_mm, 120);
    EXPECT_TRUE(o->nummerieren);
    const std::string eingabe = "Druckerkonfiguration:\nBitte Position für Infospalte eingeben (mm von links):";
    // The position is asked six times (five rejected answers and the accepted one), then the
    // numbering question follows.
    std::vector<std::string> erwartet(6, eingabe);
    erwartet.push_back("Sollen Dateien und Verzeichnisse durchnummeriert werden?\n\r\n\r(dies ist u.a. für einige "
                       "mobile MP3Player/Autoradios nützlich)");
    EXPECT_EQ(d.texts(), erwartet);

    // Combined information: no position asked; cancelling the position ends everything.
    d.clear();
    d.answer(Answer::No);
    // This call asks only the numbering question and returns options without an info column.
    o = druckoptionen_erfragen(d, true, 0);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->infospalte);
    EXPECT_FALSE(o->nummerieren);
    EXPECT_EQ(d.entries().size(), 1u);
    d.clear();
    // Cancelling the position prompt makes the function return no options after that single
    // prompt.
    d.answer_text(std::nullopt);
    EXPECT_FALSE(druckoptionen_erfragen(d, false, 1));
    EXPECT_EQ(d.entries().size(), 1u);
}

} // namespace
