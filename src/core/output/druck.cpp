/*
 * Builds print entries from the result list or the playlist grid, asks for the print options and
 * lays the entries out into pages of placed texts in millimetres. A caller collects the entries,
 * gets the options from druckoptionen_erfragen and passes both, with the paper, to
 * listedrucken_layout. That function calls nummerierung itself when numbering is on.
 */
#include "output/druck.h"

#include <algorithm>
#include <charconv>

#include "db/dyngrid.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "ui/dialogs.h"

namespace kk::output {

namespace pf = kk::platform;

namespace {

bool leerer_eintrag(std::string_view text, std::string_view pfad) {
    return pf::trim(text).empty() && pf::trim(pfad).empty();
}

// A whole number from 5 to 200, blanks around it allowed.
std::optional<int> position_lesen(const std::string &antwort) {
    const std::string_view t = pf::trim(antwort);
    int n = 0;
    // from_chars accepts no blanks or '+', which is why the text is trimmed first. The end check
    // rejects trailing text, so ' 42 ' gives 42, while '12a', '4 2', 4 and 201 all give nullopt.
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || n < infospalte_kleinste ||
        n > infospalte_groesste)
        return std::nullopt;
    return n;
}

// A cell as the list shows it: the information's sub-values ("¿") apart by the grid's separator.
std::string wie_gezeigt(const db::TdynGrid &g, std::string text) {
    static constexpr std::string_view trenner = "\xC2\xBF";
    const std::string &ersatz = g.drawgrid_columnsubseparator();
    // The search goes on after the inserted separator, so a separator that itself contains the
    // mark is not replaced again.
    for (std::size_t i = text.find(trenner); i != std::string::npos; i = text.find(trenner, i + ersatz.size()))
        text.replace(i, trenner.size(), ersatz);
    return text;
}

} // namespace

std::vector<Druckeintrag> druckeintraege_suchergebnis(search::TErgebnisliste &liste) {
    std::vector<Druckeintrag> v;
    db::TdynGrid &g = liste.grid();
    for (std::int64_t r = 0; r < g.rowcount(); ++r) {
        if (leerer_eintrag(g.cell_view(0, r), g.cell_view(2, r)))
            continue;
        // The path comes from the list's read data, while both printed texts are the grid cells as
        // the list shows them.
        v.push_back({liste.lesedaten(0, r), wie_gezeigt(g, g.getcell(0, r)), wie_gezeigt(g, g.getcell(1, r))});
    }
    return v;
}

std::vector<Druckeintrag> druckeintraege_playliste(const db::TdynGrid &grid) {
    std::vector<Druckeintrag> v;
    for (std::int64_t r = 0; r < grid.rowcount(); ++r) {
        if (leerer_eintrag(grid.cell_view(0, r), grid.cell_view(2, r)))
            continue;
        v.push_back({grid.getcell(2, r), wie_gezeigt(grid, grid.getcell(0, r)), wie_gezeigt(grid, grid.getcell(1, r))});
    }
    return v;
}

std::optional<Druckoptionen> druckoptionen_erfragen(ui::Dialogs &dialogs, bool playliste, int als_eigene_spalte) {
    Druckoptionen o;
    o.playliste = playliste;
    // Any other value prints no information column and asks for no position.
    o.infospalte = als_eigene_spalte == 1 || als_eigene_spalte == 2;
    if (o.infospalte) {
        std::string vorschlag = std::to_string(infospalte_vorgabe);
        for (;;) {
            const std::optional<std::string> antwort =
                dialogs.input(text_druckerkonfiguration, text_infospalte_frage, vorschlag);
            if (!antwort)
                return std::nullopt;
            if (const auto mm = position_lesen(*antwort)) {
                o.infospalte_mm = *mm;
                break;
            }
            // A rejected answer becomes the next proposal, so the user can correct it. Only
            // cancelling leaves the loop, and then numbering is not asked.
            vorschlag = *antwort;
        }
    }
    o.nummerieren = dialogs.question(text_nummerieren_frage);
    return o;
}

std::vector<std::string> nummerierung(const std::vector<Druckeintrag> &eintraege) {
    std::vector<std::string> v;
    v.reserve(eintraege.size());
    std::string vorher = "???";
    int ordner = 0, datei = 0;
    for (const Druckeintrag &e : eintraege) {
        std::string jetzt = pf::trim_copy(media::grossbuchstaben(media::dateiverzeichnis(e.pfad)));
        if (jetzt != vorher) {
            ++ordner;
            datei = 0;
            vorher = std::move(jetzt);
        }
        ++datei;
        v.push_back(" " + std::to_string(ordner) + "_" + std::to_string(datei));
    }
    return v;
}

Drucklayout listedrucken_layout(const std::vector<Druckeintrag> &eintraege, const Druckoptionen &optionen,
                                const Papier &papier) {
    // Where the printer reaches: nothing starts left of or above its area, and a line starts no lower than
    // 7 mm above the paper's bottom and one line's height above the end of its area.
    const double links = std::max(druck_rand, papier.links);
    const double oben = std::max(druck_rand, papier.oben);
    // On default A4 this is min(297 - 7, 297 - 3.528) = 290.
    const double grenze = std::min(papier.hoehe - druck_abstand_unten, papier.unten - druck_zeilenhoehe);
    const double info_x = std::max<double>(optionen.infospalte_mm, papier.links);

    Drucklayout l;
    l.seiten.emplace_back();
    // The pointer is taken again in neue_seite after each emplace_back, because growing the vector
    // can move the pages.
    Druckseite *seite = &l.seiten.back();
    seite->logo = Drucklogo{links, oben, 15};
    seite->texte.push_back({std::max(druck_titel_x, papier.links), oben,
                            optionen.playliste ? text_titel_playliste : text_titel_suchergebnis, Schrift::Titel});
    auto neue_seite = [&] {
        l.seiten.emplace_back();
        seite = &l.seiten.back();
        return oben;
    };

    const std::vector<std::string> nummern =
        optionen.nummerieren ? nummerierung(eintraege) : std::vector<std::string>{};
    // On A4, page 1 holds lines at 25, 29, ..., 289, which is 67 entries. After that y is 293 ≥
    // 290, and page 2 starts at 5.
    double y = std::max(druck_erste_zeile, oben);
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        const std::string nummer = optionen.nummerieren ? nummern[i] : std::string();
        seite->texte.push_back({links, y, eintraege[i].haupttext + nummer, Schrift::Eintrag});
        if (optionen.infospalte)
            seite->texte.push_back({info_x, y, eintraege[i].infotext + nummer, Schrift::Eintrag});
        y += druck_zeilenabstand;
        // The break comes after the line is placed, so a last entry that reaches the limit leaves
        // an empty page for the footer.
        if (y >= grenze)
            y = neue_seite();
    }

    std::vector<std::string> fuss = {"----", std::string(text_anzahl_titel) + " " + std::to_string(eintraege.size())};
    if (!optionen.playliste)
        fuss.push_back(std::string(text_spiellaenge) + " " + optionen.spiellaenge);
    // The footer stays together: one that would reach the limit starts a new page.
    if (y + druck_zeilenabstand * static_cast<double>(fuss.size() - 1) >= grenze && !seite->texte.empty())
        y = neue_seite();
    for (const std::string &t : fuss) {
        seite->texte.push_back({links, y, t, Schrift::Eintrag});
        y += druck_zeilenabstand;
    }
    return l;
}

} // namespace kk::output
