// The command "tags": prints a file's tags, or edits them through the tag editor's logic (the same rules, texts
// and safe rewrite as the window): fields, ID3v1 fields, rating and groups, covers, the name from the tags.
#include <algorithm>
#include <iostream>
#include <optional>

#include "cli_app.h"
#include "cli_util.h"
#include "media/file_types.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"
#include "tags/tageditor.h"

namespace kk::cli {
namespace {

namespace pf = kk::platform;

// The usage text is used both by the call errors in tags_befehl and by the registration.
constexpr const char *aufruf_tags =
    "tags [--json] DATEI | tags [--set FELD=WERT]... [--set-v1 FELD=WERT]... [--rating N] [--groups A/B] "
    "[--merge|--overwrite] [--from-filename] [--cover-add BILD[:TYP]] [--covers-clear] [--remove-tag] "
    "[--rename-from-tags] [--ansi] [--hardlinks=alle|trennen] [--dry-run] DATEI...";

// Turns each RTagtyp into its enumerator's own name for the printed and JSON output. Any value
// outside the listed cases gives "?".
const char *tagtyp_name(tags::RTagtyp t) {
    switch (t) {
    case tags::RTagtyp::tt_unsupported:
        return "tt_unsupported";
    case tags::RTagtyp::tt_id3v1:
        return "tt_id3v1";
    case tags::RTagtyp::tt_id3v2:
        return "tt_id3v2";
    case tags::RTagtyp::tt_vorbis:
        return "tt_vorbis";
    case tags::RTagtyp::tt_flac:
        return "tt_flac";
    case tags::RTagtyp::tt_wma:
        return "tt_wma";
    case tags::RTagtyp::tt_midi:
        return "tt_midi";
    case tags::RTagtyp::tt_wav:
        return "tt_wav";
    case tags::RTagtyp::tt_mp4:
        return "tt_mp4";
    }
    return "?";
}

// Prints one file's tags without changing it. If the advanced tag fails to load, tag.Error() is
// shown and the result is kFailed. The ID3v1 tag is loaded separately, and a failure there only
// shows it as absent.
int tags_drucken(Context &ctx, const std::string &datei, bool als_json) {
    tags::TAdvancedTag tag;
    if (!tag.loadfromfile(datei, true)) {
        ctx.dialogs.error(tag.Error());
        return kFailed;
    }
    tags::TSimpleTag v1;
    const bool v1_ok = v1.loadfromfile(datei);
    const tags::RAdvancedTags t = tag.supportedtags();
    // The list order is the output order. The first thirteen names match the table in feld();
    // Groups, Rating and SyncPos are the names that --set handles on its own.
    const std::vector<std::pair<const char *, std::string>> felder = {{"Track", t.Track},
                                                                      {"Title", t.Title},
                                                                      {"Artist", t.Artist},
                                                                      {"Album", t.Album},
                                                                      {"Year", t.Year},
                                                                      {"Genre", t.genre},
                                                                      {"Comment", t.comment},
                                                                      {"OrgArtist", t.orgartist},
                                                                      {"Composer", t.composer},
                                                                      {"Url", t.url},
                                                                      {"Copyright", t.copyright},
                                                                      {"Encoder", t.encoder},
                                                                      {"Bpm", t.bpm},
                                                                      {"Groups", t.v_groups},
                                                                      {"Rating", std::to_string(t.v_rating)},
                                                                      {"SyncPos", std::to_string(t.v_synchpos)}};
    const tags::RSimpleTags &s = v1.supportedtags();
    const std::vector<std::pair<const char *, std::string>> felder1 = {
        {"Track", s.Track}, {"Title", s.Title}, {"Artist", s.Artist},  {"Album", s.Album},
        {"Year", s.Year},   {"Genre", s.genre}, {"Comment", s.comment}};
    std::ostream &o = ctx.out;
    if (als_json) {
        // The JSON holds a "tag" object (typ, version, groesse, vorhanden, felder, covers, frames)
        // and an "id3v1" object (vorhanden, felder). Every string value goes through json().
        o << "{\"tag\": {\"typ\": " << json(tagtyp_name(tag.TagTyp())) << ", \"version\": " << int(tag.TagVers())
          << ", \"groesse\": " << tag.TagSize() << ", \"vorhanden\": " << (tag.TagPresent() ? "true" : "false")
          << ", \"felder\": {";
        for (std::size_t i = 0; i < felder.size(); ++i)
            o << (i ? ", " : "") << json(felder[i].first) << ": " << json(felder[i].second);
        o << "}, \"covers\": [";
        for (std::size_t i = 0; i < tag.Covers().size(); ++i) {
            const auto &c = tag.Covers()[i];
            // A cover is reported only by its type number, its MIME text and the byte count of
            // CoverStream, never by its data.
            o << (i ? ", " : "") << "{\"typ\": " << int(c.CoverType) << ", \"mime\": " << json(c.CoverMime)
              << ", \"groesse\": " << c.CoverStream.size() << "}";
        }
        o << "], \"frames\": [";
        for (std::size_t i = 0; i < tag.moretags().size(); ++i) {
            const auto &f = tag.moretags()[i];
            o << (i ? ", " : "") << "{\"name\": " << json(f.framename) << ", \"text\": " << json(f.framewertString)
              << "}";
        }
        // The ID3v1 tag counts as present only when it loaded and tagPresent() is true. Its fields
        // are still listed in JSON either way.
        o << "]}, \"id3v1\": {\"vorhanden\": " << (v1_ok && v1.tagPresent() ? "true" : "false") << ", \"felder\": {";
        for (std::size_t i = 0; i < felder1.size(); ++i)
            o << (i ? ", " : "") << json(felder1[i].first) << ": " << json(felder1[i].second);
        o << "}}}\n";
    } else {
        o << "Tag: " << tagtyp_name(tag.TagTyp()) << " Version " << int(tag.TagVers()) << " Größe " << tag.TagSize()
          << (tag.TagPresent() ? " vorhanden" : " nicht vorhanden") << '\n';
        for (const auto &[n, w] : felder)
            o << n << ": " << w << '\n';
        for (const auto &c : tag.Covers())
            o << "Cover: " << int(c.CoverType) << ' ' << c.CoverMime << ' ' << c.CoverStream.size() << '\n';
        for (const auto &f : tag.moretags())
            o << "Frame: " << f.framename << ": " << f.framewertString << '\n';
        o << "ID3v1: " << (v1_ok && v1.tagPresent() ? "vorhanden" : "nicht vorhanden") << '\n';
        // The text output, unlike the JSON, lists the ID3v1 fields only when that tag is present.
        if (v1_ok && v1.tagPresent())
            for (const auto &[n, w] : felder1)
                o << "ID3v1 " << n << ": " << w << '\n';
    }
    return kOk;
}

// What to do with every file.
struct Aenderungen {
    // Names are already upper-cased by gross() while parsing. The pairs are applied in the given
    // order, so a field set twice keeps the later value.
    std::vector<std::pair<std::string, std::string>> felder, felder_v1; // upper-cased name, value
    // These are set only by --rating and --groups, and they go through the editor's
    // merge/overwrite path instead of the field loop.
    std::optional<std::int32_t> wertung;
    std::optional<std::string> gruppen;
    // Chooses overwrite (true) or merge (false) for wertung and gruppen.
    bool ueberschreiben = false;
    bool aus_dateiname = false;
    // Each entry is an image path with a cover type from 0 to 20, checked in tags_befehl.
    std::vector<std::pair<std::string, std::uint8_t>> cover_neu;
    bool covers_leeren = false;
    bool tag_entfernen = false;
    bool umbenennen = false;
    bool ansi = false;
    bool probelauf = false;
    // Fragen is the default. With it, a file with several names is refused unless this is a dry
    // run.
    tags::HardlinkWahl hardlinks = tags::HardlinkWahl::Fragen;
};

std::string gross(std::string s) {
    return pf::ascii_upper(s);
}

// A field of the advanced tag by the name `tags` prints; nullptr for none.
std::string *feld(tags::RAdvancedTags &t, const std::string &name) {
    static const std::pair<const char *, std::string tags::RAdvancedTags::*> namen[] = {
        {"TRACK", &tags::RAdvancedTags::Track},
        {"TITLE", &tags::RAdvancedTags::Title},
        {"ARTIST", &tags::RAdvancedTags::Artist},
        {"ALBUM", &tags::RAdvancedTags::Album},
        {"YEAR", &tags::RAdvancedTags::Year},
        {"GENRE", &tags::RAdvancedTags::genre},
        {"COMMENT", &tags::RAdvancedTags::comment},
        {"ORGARTIST", &tags::RAdvancedTags::orgartist},
        {"COMPOSER", &tags::RAdvancedTags::composer},
        {"URL", &tags::RAdvancedTags::url},
        {"COPYRIGHT", &tags::RAdvancedTags::copyright},
        {"ENCODER", &tags::RAdvancedTags::encoder},
        {"BPM", &tags::RAdvancedTags::bpm}};
    for (const auto &[n, m] : namen)
        if (name == n)
            return &(t.*m);
    return nullptr;
}

// Works like feld() for the seven ID3v1 fields.
std::string *feld_v1(tags::RSimpleTags &t, const std::string &name) {
    static const std::pair<const char *, std::string tags::RSimpleTags::*> namen[] = {
        {"TRACK", &tags::RSimpleTags::Track},    {"TITLE", &tags::RSimpleTags::Title},
        {"ARTIST", &tags::RSimpleTags::Artist},  {"ALBUM", &tags::RSimpleTags::Album},
        {"YEAR", &tags::RSimpleTags::Year},      {"GENRE", &tags::RSimpleTags::genre},
        {"COMMENT", &tags::RSimpleTags::comment}};
    for (const auto &[n, m] : namen)
        if (name == n)
            return &(t.*m);
    return nullptr;
}

// Accepts only 1 to 9 decimal digits, so std::stol cannot overflow even a 32-bit long, and signs
// or spaces are refused. The range is checked afterwards. For example "007" gives 7 and passes for
// 0..20, while "-1" and "" fail before conversion. On a range failure wert is still written.
bool ganzzahl(const std::string &s, long lo, long hi, long &wert) {
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    wert = std::stol(s);
    return wert >= lo && wert <= hi;
}

// One file; false when it failed (the reason was shown). Nothing is written unless every asked change can be
// made.
bool datei_bearbeiten(Context &ctx, const std::string &datei, const Aenderungen &a) {
    // Shows the message with the file name in front and returns false, so each check can end with
    // return fehler(...).
    auto fehler = [&](const std::string &text) {
        ctx.dialogs.error(datei + ": " + text);
        return false;
    };
    if (!pf::file_exists(datei))
        return fehler("Datei wurde nicht gefunden");
    tags::RTagEditExt ext;
    tags::Tageditor e(ctx.dialogs);
    // A failed load returns false without a message of its own.
    if (!e.laden(datei, &ext))
        return false;
    // rating_gefragt covers only --rating/--groups. erweitert_gefragt covers any --set,
    // --from-filename and the cover options.
    const bool rating_gefragt = a.wertung || a.gruppen;
    bool erweitert_gefragt = !a.felder.empty() || a.aus_dateiname || !a.cover_neu.empty() || a.covers_leeren;
    for (const auto &[n, w] : a.felder)
        if (n == "RATING" || n == "GROUPS")
            erweitert_gefragt = true;
    // True when a rating or groups change is asked either way, by option or by --set
    // Rating/Groups.
    bool wertung_feld = rating_gefragt;
    for (const auto &[n, w] : a.felder)
        wertung_feld = wertung_feld || n == "RATING" || n == "GROUPS";
    // A tag the file has but its format cannot write refuses every change the same way.
    if ((erweitert_gefragt || wertung_feld || a.tag_entfernen) && e.erweitert_sichtbar && !e.erweitert_schreibbar)
        return fehler(tags::text_format_schreibt_nicht);
    // Unlike the check above, this one also refuses an advanced change when the file shows no
    // advanced tag at all.
    if (erweitert_gefragt && !(e.erweitert_sichtbar && e.erweitert_schreibbar))
        return fehler(tags::text_format_schreibt_nicht);
    // ID3v1 changes need a visible and writable simple tag. The two cases give different texts.
    if (!a.felder_v1.empty() && e.einfach_sichtbar && !e.einfach_schreibbar)
        return fehler(tags::text_format_schreibt_nicht);
    if (!a.felder_v1.empty() && !e.einfach_sichtbar)
        return fehler("das Format hat keinen ID3v1-Tag");
    if (wertung_feld && !e.kann_wertung())
        return fehler("das Format kann keine Bewertung und Gruppen speichern");
    if ((!a.cover_neu.empty() || a.covers_leeren) && !e.cover_sichtbar)
        return fehler("das Format kann keine Cover speichern");

    // Another name of the same file would silently keep the old tags: the caller says what to do.
    e.hardlinks = a.hardlinks;
    // A dry run writes nothing, so it skips the several-names refusal. namen_anzahl above 1 means
    // the file has further names.
    if (!a.probelauf && a.hardlinks == tags::HardlinkWahl::Fragen && tags::namen_anzahl(datei) > 1)
        return fehler("hat weitere Namen (harte Verknüpfungen); --hardlinks=alle ändert die Datei unter allen "
                      "Namen, --hardlinks=trennen gibt diesem Namen eine eigene Kopie");

    // The tag's removal stands alone: it happens at once, like the editor's "Löschen".
    if (a.tag_entfernen) {
        // The dry run for a removal reports and returns before anything is called on the editor.
        if (a.probelauf) {
            ctx.out << datei << ": Tag würde entfernt\n";
            return true;
        }
        bool ok = true;
        // The advanced tag is removed first. The ID3v1 tag is removed only if that step succeeded,
        // and each step only for a part that is visible and writable.
        if (e.erweitert_sichtbar && e.erweitert_schreibbar)
            ok = e.loeschen(false);
        if (ok && e.einfach_sichtbar && e.einfach_schreibbar)
            ok = e.loeschen(true);
        if (!ok)
            return fehler("Tag nicht entfernt");
        ctx.out << datei << ": Tag entfernt\n";
        return true;
    }

    // Applies each --set pair to the editor's in-memory state, with e.aendern() after every
    // assignment. Writing happens only later, through ok() or automatik().
    for (const auto &[n, w] : a.felder) {
        if (n == "RATING") {
            long r = 0;
            // An empty value counts as 0. For example "Rating=" or "Rating=0" turns the rating off
            // and keeps 1 as the stored value, "Rating=3" turns it on with 3, and "Rating=6" fails
            // the file.
            if (!ganzzahl(w.empty() ? "0" : w, 0, 5, r))
                return fehler("Rating ist 0 bis 5");
            e.wertung_an = r > 0;
            e.wertung = r > 0 ? static_cast<std::int32_t>(r) : 1;
        } else if (n == "GROUPS") {
            // A Groups value replaces all existing groups rather than adding to them.
            e.gruppen.leeren();
            e.gruppen.hinzufuegen(w, 'A');
        } else if (n == "SYNCPOS") {
            long ms = 0;
            // SyncPos takes 0 to 999999999 milliseconds, and an empty value means 0. The limit
            // fits the int32 cast.
            if (!ganzzahl(w.empty() ? "0" : w, 0, 999999999, ms))
                return fehler("SyncPos ist eine Zahl von Millisekunden");
            e.erweitert.v_synchpos = static_cast<std::int32_t>(ms);
        } else if (std::string *f = feld(e.erweitert, n)) {
            *f = w;
        }
        e.aendern();
    }
    for (const auto &[n, w] : a.felder_v1) {
        *feld_v1(e.einfach, n) = w;
        e.aendern();
    }
    if (a.aus_dateiname)
        e.aus_dateiname(false);
    if (a.covers_leeren)
        e.covers_loeschen();
    // The first cover that cannot be added ends the file with false. Nothing has been written yet
    // at that point.
    for (const auto &[bild, typ] : a.cover_neu)
        if (!e.cover_hinzufuegen(bild, typ))
            return false;
    // Frames are written as UTF-16 unless --ansi was given.
    e.unicode = !a.ansi;

    // The dry run reports the state after every change was applied in memory, with rating 0 when
    // it is off, and writes nothing.
    if (a.probelauf) {
        ctx.out << datei << ": würde schreiben: Anzeigename \"" << e.anzeigename() << "\", Gruppen \""
                << e.gruppen.zurueckgelesen() << "\", Bewertung " << (e.wertung_an ? e.wertung : 0) << "\n";
        return true;
    }
    // With --rating/--groups the write goes through automatik(), using ext (whose address was
    // given to laden) with the merge or overwrite action. Otherwise ok() does the write.
    if (rating_gefragt) {
        ext.i_aktion = a.ueberschreiben ? tags::Rtageditextautorunaktion::ia_AutoOverwriteRating
                                        : tags::Rtageditextautorunaktion::ia_AutoMergeRating;
        // When only one of the two options was given, the other is passed as 0 or as an empty
        // text.
        ext.i_wertung = a.wertung.value_or(0);
        ext.i_gruppen = a.gruppen.value_or("");
        if (!e.automatik())
            return false;
    } else if (!e.ok()) {
        return false;
    }
    std::string pfad = e.pfad();
    if (a.umbenennen) {
        // Takes the advanced tag's value unless it is blank after trimming, and otherwise the
        // ID3v1 value.
        const auto waehle = [](const std::string &x, const std::string &y) { return pf::trim_copy(x).empty() ? y : x; };
        const std::string name = tags::umbenennen_vorschlag(pfad, waehle(e.erweitert.Artist, e.einfach.Artist),
                                                            waehle(e.erweitert.Title, e.einfach.Title));
        if (name.empty())
            return fehler("kein Name aus den Tags");
        // The question is asked only when the proposed name differs from the current file name. A
        // declined question fails the file, after its tags were already saved.
        if (name != std::string(pf::extract_file_name(pfad))) {
            if (!ctx.dialogs.question("Wollen Sie einen neuen Dateinamen aus dem Tag erzeugen (sofern möglich)?"))
                return fehler("Umbenennen braucht --yes");
            if (!e.umbenennen_in(name))
                return false;
            // The path is read again so the message shows the new name.
            pfad = e.pfad();
        }
    }
    ctx.out << pfad << ": gespeichert\n";
    return true;
}

// Parses every argument first, then checks the combinations, then either prints one file or edits
// each file in turn. Every file is tried even after a failure, and any failure makes the result
// kFailed.
int tags_befehl(Context &ctx, const std::vector<std::string> &args) {
    bool als_json = false;
    Aenderungen a;
    bool bearbeiten = false;
    bool gemischt = false;
    std::vector<std::string> dateien;
    auto falsch = [&](const std::string &was) { return falscher_aufruf(ctx.err, "tags: " + was, aufruf_tags); };
    // Returns the next argument and moves i onto it, or nullopt when there is none.
    auto wert = [&](std::size_t &i) -> std::optional<std::string> {
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    };
    bool ende = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &o = args[i];
        // After the end-of-options marker that optionsende detects, every argument is a file, even
        // one starting with "--".
        if (optionsende(o, ende))
            continue;
        if (ende) {
            dateien.push_back(o);
        } else if (o == "--json") {
            als_json = true;
        } else if (o == "--set" || o == "--set-v1") {
            auto w = wert(i);
            // eq == 0 refuses an empty name such as "=x". A missing value lands here too, because
            // eq is then npos.
            const std::size_t eq = w ? w->find('=') : std::string::npos;
            if (eq == std::string::npos || eq == 0)
                return falsch(o + " braucht FELD=WERT");
            const std::string name = gross(w->substr(0, eq));
            const std::string inhalt = w->substr(eq + 1);
            // Names are checked on throwaway structs because feld() and feld_v1() need an object
            // to point into.
            tags::RAdvancedTags probe;
            tags::RSimpleTags probe1;
            if (o == "--set") {
                if (!feld(probe, name) && name != "RATING" && name != "GROUPS" && name != "SYNCPOS")
                    return falsch("unbekanntes Feld: " + w->substr(0, eq));
                a.felder.emplace_back(name, inhalt);
            } else {
                if (!feld_v1(probe1, name))
                    return falsch("unbekanntes ID3v1-Feld: " + w->substr(0, eq));
                a.felder_v1.emplace_back(name, inhalt);
            }
            bearbeiten = true;
        } else if (o == "--rating") {
            auto w = wert(i);
            long r = 0;
            if (!w || !ganzzahl(*w, 1, 5, r))
                return falsch("--rating braucht 1 bis 5");
            a.wertung = static_cast<std::int32_t>(r);
            bearbeiten = true;
        } else if (o == "--groups") {
            auto w = wert(i);
            if (!w || pf::trim_copy(*w).empty())
                return falsch("--groups braucht Gruppen (A/B)");
            a.gruppen = *w;
            bearbeiten = true;
        } else if (o == "--merge" || o == "--overwrite") {
            // Repeating the same one of the two is allowed; only mixing them is an error.
            if (gemischt && a.ueberschreiben != (o == "--overwrite"))
                return falsch("--merge und --overwrite schließen sich aus");
            gemischt = true;
            a.ueberschreiben = o == "--overwrite";
        } else if (o == "--from-filename") {
            a.aus_dateiname = bearbeiten = true;
        } else if (o == "--cover-add") {
            auto w = wert(i);
            if (!w || w->empty())
                return falsch("--cover-add braucht BILD[:TYP]");
            std::string bild = *w;
            // The part after the last ':' counts as a type only when it is nonempty and all
            // digits. For example "a.jpg:3" gives "a.jpg" with type 3, "C:\x.jpg" stays a whole
            // path, and "b.png:21" is refused.
            long typ = tags::standard_cover_typ;
            const std::size_t dp = bild.rfind(':');
            if (dp != std::string::npos && dp + 1 < bild.size() &&
                std::all_of(bild.begin() + static_cast<long>(dp) + 1, bild.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                if (!ganzzahl(bild.substr(dp + 1), 0, 20, typ))
                    return falsch("Covertyp ist 0 bis 20");
                bild.resize(dp);
            }
            a.cover_neu.emplace_back(bild, static_cast<std::uint8_t>(typ));
            bearbeiten = true;
        } else if (o == "--covers-clear") {
            a.covers_leeren = bearbeiten = true;
        } else if (o == "--remove-tag") {
            a.tag_entfernen = bearbeiten = true;
        } else if (o == "--rename-from-tags") {
            a.umbenennen = bearbeiten = true;
        } else if (o == "--ansi") {
            a.ansi = true;
        } else if (o.rfind("--hardlinks", 0) == 0) {
            std::optional<std::string> w;
            if (o.rfind("--hardlinks=", 0) == 0)
                w = o.substr(12);
            else if (o == "--hardlinks")
                w = wert(i);
            else
                return falsch("Unbekannte Option: " + o);
            if (w == "alle")
                a.hardlinks = tags::HardlinkWahl::Alle;
            else if (w == "trennen")
                a.hardlinks = tags::HardlinkWahl::Trennen;
            else
                return falsch("--hardlinks braucht alle oder trennen");
        } else if (o == "--dry-run") {
            a.probelauf = true;
        } else if (o.rfind("--", 0) == 0) {
            return falsch("Unbekannte Option: " + o);
        } else {
            dateien.push_back(o);
        }
    }
    if (dateien.empty())
        return falsch("DATEI fehlt");
    // Without a change the command only reads. The options that only affect writing are refused,
    // and only one file may be given.
    if (!bearbeiten) {
        if (gemischt || a.ansi || a.probelauf || a.hardlinks != tags::HardlinkWahl::Fragen)
            return falsch("--merge, --overwrite, --ansi, --hardlinks und --dry-run gelten nur beim Ändern");
        if (dateien.size() > 1)
            return falsch("überzähliges Argument: " + dateien[1]);
        // The configuration is read before either printing or editing.
        konfig_lesen(ctx.data_folder);
        return tags_drucken(ctx, dateien[0], als_json);
    }
    if (als_json)
        return falsch("--json gilt nur beim Lesen");
    // --remove-tag refuses every other change. --ansi, --dry-run and --hardlinks may still go with
    // it.
    if (a.tag_entfernen && (a.felder.size() + a.felder_v1.size() + a.cover_neu.size() > 0 || a.wertung || a.gruppen ||
                            a.aus_dateiname || a.covers_leeren || a.umbenennen))
        return falsch("--remove-tag steht allein");
    if ((a.wertung || a.gruppen) && std::any_of(a.felder.begin(), a.felder.end(), [](const auto &f) {
            return f.first == "RATING" || f.first == "GROUPS";
        }))
        return falsch("--rating/--groups und --set Rating/Groups schließen sich aus");
    // --merge and --overwrite only make sense together with --rating or --groups.
    if (gemischt && !a.wertung && !a.gruppen)
        return falsch("--merge und --overwrite gelten für --rating und --groups");
    konfig_lesen(ctx.data_folder);
    int fehler = 0;
    for (const std::string &d : dateien)
        if (!datei_bearbeiten(ctx, d, a))
            ++fehler;
    return fehler == 0 ? kOk : kFailed;
}

// Registers the command with its usage, handler and help text while this file's static variables
// are initialised.
const bool registriert = [] {
    commands()["tags"] = {
        aufruf_tags, tags_befehl,
        "Ohne Änderung: zeigt die Tags von DATEI (mit --json als JSON). Mit Änderungen: bearbeitet die Tags wie der\n"
        "Tag-Editor; eine Datei, deren Format eine Änderung nicht fassen kann, bleibt Byte für Byte, wie sie war.\n"
        "  --set FELD=WERT      setzt ein Feld (Namen wie in der Ausgabe, Groß-/Kleinschreibung egal; leerer WERT\n"
        "                       löscht es)\n"
        "  --set-v1 FELD=WERT   setzt ein Feld des ID3v1-Tags\n"
        "  --rating N           Wertung 1 bis 5\n"
        "  --groups A/B         Gruppen, durch / getrennt\n"
        "  --merge              Wertung und Gruppen mit dem Vorhandenen zusammenführen (Vorgabe)\n"
        "  --overwrite          Wertung und Gruppen überschreiben\n"
        "  --from-filename      Artist und Titel aus dem Dateinamen\n"
        "  --cover-add BILD[:TYP]  fügt ein Cover hinzu (TYP 0 bis 20)\n"
        "  --covers-clear       entfernt alle Cover\n"
        "  --remove-tag         entfernt die Tags (nur mit --yes)\n"
        "  --rename-from-tags   benennt die Datei nach ihren Tags um (nur mit --yes)\n"
        "  --ansi               schreibt Einzelbyte- statt UTF-16-Frames\n"
        "  --hardlinks=alle     eine Datei mit weiteren Namen (harten Verknüpfungen) unter allen Namen ändern\n"
        "  --hardlinks=trennen  nur diesen Namen ändern: er bekommt eine eigene Kopie\n"
        "  --dry-run            zeigt, was geschähe, und schreibt nichts\n"
        "Exit-Status 1, wenn eine Datei scheiterte.\n"};
    return true;
}();

} // namespace
} // namespace kk::cli
