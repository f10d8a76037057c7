// The tag editor's logic on copies of real files: groups, names from and for files, renaming, the automatic
// modes, saving read back by mutagen, and files left byte for byte alone where nothing is to be written.
#include <gtest/gtest.h>

#include "../../common/mutagen.h"
#include "platform/files.h"
#include "tag_test_util.h"
#include "tags/tageditor.h"
#include "ui/recording_dialogs.h"

namespace kk::tags {
namespace {

using namespace test;
using ui::Answer;
using ui::MessageKind;
using Werte = kk::testing_common::MutagenWerte;

// What mutagen reads from a file, "KEY=value" per line.
Werte mutagen(const std::string &datei) {
    return kk::testing_common::mutagen(fixture("make_fixtures.py"), datei);
}

// A missing key gives "<fehlt>", so the failed comparison shows that instead of reading past the
// end.
std::string eins(const Werte &w, const std::string &k) {
    auto it = w.find(k);
    return it == w.end() ? "<fehlt>" : it->second;
}

class TageditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Any question for which the recorder has no queued answer is turned into a test failure
        // carrying its text.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
    }
    // A fresh folder for each test, removed with its contents when the fixture ends.
    TempDir d{"kk-tageditor"};
    ui::RecordingDialogs dialogs;
};

// " auto / Rock /" is trimmed and split at "/", its empty last part dropped; "auto" merges with
// the row "Auto" regardless of case, so three rows remain and Auto carries both marks.
TEST(Gruppentabelle, MarksFromIndexFileAndHand) {
    Gruppentabelle g;
    g.hinzufuegen("Party/Auto", 'I');
    g.hinzufuegen(" auto / Rock /", 'D');
    ASSERT_EQ(g.zeilen().size(), 3u);
    EXPECT_EQ(g.zeilen()[0].name + Gruppentabelle::marken_text(g.zeilen()[0]), "Party[I]");
    EXPECT_EQ(g.zeilen()[1].name + Gruppentabelle::marken_text(g.zeilen()[1]), "Auto[ID]");
    EXPECT_EQ(g.zeilen()[2].name + Gruppentabelle::marken_text(g.zeilen()[2]), "Rock[D]");
    EXPECT_EQ(g.zurueckgelesen(), "Party/Auto/Rock");
    // Twice the same mark adds nothing; a group by hand has no mark and fills an emptied row first.
    g.hinzufuegen("ROCK", 'D');
    EXPECT_EQ(Gruppentabelle::marken_text(g.zeilen()[2]), "[D]");
    // " party " matches the existing row, so the hand entry adds nothing and returns false.
    EXPECT_FALSE(g.von_hand(" party "));
    g.zeile_leeren(0);
    EXPECT_EQ(g.zurueckgelesen(), "Auto/Rock");
    // The row emptied at index 0 is reused, which is why Jazz comes before Auto in the read-back.
    EXPECT_TRUE(g.von_hand("Jazz"));
    EXPECT_EQ(g.zeilen()[0].name, "Jazz");
    EXPECT_EQ(Gruppentabelle::marken_text(g.zeilen()[0]), "");
    EXPECT_EQ(g.zurueckgelesen(), "Jazz/Auto/Rock");
}

TEST(Tageditor, NamesFromAndForFiles) {
    const std::vector<std::tuple<std::string, std::string, std::string>> aus = {
        {"/m/Band X - Song Y.mp3", "Band X", "Song Y"},
        {"/m/Intro.mp3", "", "Intro"},
        {"/m/Nachher-.mp3", "", "Nachher-"},
        {"/m/a-b-c.flac", "a", "b-c"},
        {"/m/ohne endung", "", "ohne endung"},
    };
    // The split is at the first hyphen: "a-b-c" gives "a" and "b-c"; a trailing hyphen or no
    // hyphen leaves the artist empty, and a name without an extension is kept whole.
    for (const auto &[pfad, artist, title] : aus)
        EXPECT_EQ(aus_dateiname(pfad), std::make_pair(artist, title)) << pfad;
    const std::vector<std::tuple<std::string, std::string, std::string>> vorschlaege = {
        {"Die Ärzte", "Westerland", "Die Ärzte - Westerland.mp3"},
        {"", "Nur Titel", "Nur Titel.mp3"},
        {"Nur Artist", "", "Nur Artist.mp3"},
        {"AC/DC", "T.N.T.", "AC DC - T.N.T.mp3"},
        {"", "", ""},
    };
    // The extension comes from the old path; "/" becomes a space, "T.N.T." plus ".mp3" shares its
    // final dot, and two empty fields give no proposal.
    for (const auto &[artist, title, name] : vorschlaege)
        EXPECT_EQ(umbenennen_vorschlag("/m/alt.mp3", artist, title), name) << artist << "|" << title;
}

TEST_F(TageditorTest, RenameWithinTheFolderOnly) {
    const std::string datei = d.kopie("v23_latin1.mp3", "alt.mp3");
    const std::string daneben = d.kopie("plain.mp3", "Die Ärzte - Grüße aus Köln.mp3");
    const std::string vorher = lesen(datei), daneben_vorher = lesen(daneben);
    RTagEditExt ext;
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(datei, &ext));
    // The proposal from the tags names an existing file: refused, nothing replaced.
    dialogs.answer(Answer::Yes);
    dialogs.answer_text("Die Ärzte - Grüße aus Köln.mp3");
    EXPECT_FALSE(e.umbenennen());
    EXPECT_EQ(dialogs.last_text(), "Fehler beim Umbenennen der Datei");
    EXPECT_EQ(lesen(daneben), daneben_vorher);
    // Names that would leave the folder.
    for (const char *name : {"../weg.mp3", "unter/weg.mp3", "..", ""}) {
        dialogs.clear();
        EXPECT_FALSE(e.umbenennen_in(name)) << name;
        EXPECT_EQ(dialogs.last_text(), "Fehler beim Umbenennen der Datei") << name;
    }
    EXPECT_EQ(lesen(datei), vorher);
    // Still just the two copies: the refused attempts created no file.
    EXPECT_EQ(d.anzahl_dateien(), 2u);
    // The record gets the new path only on success, as the following lines show.
    EXPECT_TRUE(ext.o_dateinameneu.empty());
    // A good name: the file moves, the editor and the record follow.
    EXPECT_TRUE(e.umbenennen_in("neu.mp3"));
    EXPECT_EQ(e.pfad(), d.datei("neu.mp3"));
    EXPECT_EQ(ext.o_dateinameneu, d.datei("neu.mp3"));
    EXPECT_EQ(lesen(d.datei("neu.mp3")), vorher);
    EXPECT_TRUE(e.ergebnis());
}

TEST_F(TageditorTest, LoadsAreasAndFactsPerFormat) {
    struct Fall {
        std::string ordner, datei;
        bool einfach, erweitert, schreibbar, cover, wertung;
    };
    // Fields after the name: simple area shown, advanced area shown, advanced area writable,
    // covers shown, rating possible.
    const std::vector<Fall> faelle = {
        {"tags", "v23_latin1.mp3", true, true, true, true, true},
        {"tags_formats", "mutagen.flac", false, true, true, true, false},
        {"tags_formats", "mutagen.wma", false, true, true, false, true},
        {"tags_formats", "vorbis.ogg", false, true, false, false, false},
    };
    for (const Fall &f : faelle) {
        TempDir t("kk-tageditor", f.ordner);
        const std::string datei = t.kopie(f.datei, f.datei);
        RTagEditExt ext;
        ext.i_gruppen = "Party";
        Tageditor e(dialogs);
        ASSERT_TRUE(e.laden(datei, &ext)) << f.datei;
        EXPECT_EQ(e.einfach_sichtbar, f.einfach) << f.datei;
        EXPECT_EQ(e.erweitert_sichtbar, f.erweitert) << f.datei;
        EXPECT_EQ(e.erweitert_schreibbar, f.schreibbar) << f.datei;
        EXPECT_EQ(e.cover_sichtbar, f.cover) << f.datei;
        EXPECT_EQ(e.wertung_moeglich, f.wertung) << f.datei;
        // Loading alone, including the groups passed in, must not count as a change.
        EXPECT_FALSE(e.geaendert());
        EXPECT_EQ(e.titel(), "Dateiinformationen / Tageditor");
        EXPECT_NE(e.dateityp.find(" (Audio)"), std::string::npos) << e.dateityp;
        EXPECT_NE(e.dateigroesse.find(","), std::string::npos) << e.dateigroesse;
        ASSERT_FALSE(e.formatfakten.empty());
        EXPECT_EQ(e.formatfakten[0].first, "Spieldauer:");
        EXPECT_NE(e.formatfakten[0].second, "--") << f.datei;
        // Unchanged, "Ok" writes nothing.
        const std::string vorher = lesen(datei);
        EXPECT_TRUE(e.ok());
        EXPECT_EQ(lesen(datei), vorher) << f.datei;
        EXPECT_EQ(ext.o_aktion, Rtageditextoutaktion::oa_Ok);
        EXPECT_EQ(ext.o_gruppen, f.erweitert ? "Party" : "Party");
    }
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(TageditorTest, Mp3SaveReadBackByMutagen) {
    const std::string datei = d.kopie("v23_latin1.mp3", "lied.mp3");
    const std::string gif = d.neu("bild.gif", "GIF89a" + std::string(200, '\x07'));
    RTagEditExt ext;
    ext.i_gruppen = "Party";
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(datei, &ext));
    // 4 is the rating the v23_latin1.mp3 fixture holds.
    EXPECT_EQ(e.wertung, 4);
    e.erweitert.Title = "Neuer Titel";
    e.erweitert.Artist = "Neuer Artist";
    e.aendern();
    e.aus_dateiname(true); // ID3v1: "lied" as the title
    e.einfach.Album = "Album Eins";
    e.wertung = 2;
    ASSERT_TRUE(e.gruppe_hinzufuegen("Auto"));
    // The GIF is added with picture type 4.
    ASSERT_TRUE(e.cover_hinzufuegen(gif, 4));
    EXPECT_EQ(e.titel(), "Dateiinformationen / Tageditor (geändert)");
    EXPECT_TRUE(e.ok(Rtageditextoutaktion::oa_Next));
    EXPECT_EQ(ext.o_aktion, Rtageditextoutaktion::oa_Next);
    EXPECT_EQ(ext.o_anzeigename, "Neuer Artist - Neuer Titel");
    // The passed group "Party" comes first, the one added by hand after it.
    EXPECT_EQ(ext.o_gruppen, "Party/Auto");
    EXPECT_EQ(ext.o_wertung, 2);

    const Werte w = mutagen(datei);
    EXPECT_EQ(eins(w, "Title"), "Neuer Titel");
    EXPECT_EQ(eins(w, "Artist"), "Neuer Artist");
    // The rating 2 set above must be what the file's POPM frame holds here.
    EXPECT_EQ(eins(w, "POPM"), "Windows Media Player 9 Series:64");
    // The private frame: no owner, "HOERFIX¡2¡Party/Auto" in single bytes.
    EXPECT_EQ(eins(w, "PRIV"), ":484f4552464958a132a150617274792f4175746f");
    // The fixture's one cover (see CoverExportWritesTheStoredBytes) plus the GIF.
    EXPECT_EQ(eins(w, "covers"), "2");
    bool gif_da = false;
    for (auto [it, ende] = w.equal_range("APIC"); it != ende; ++it)
        gif_da = gif_da || it->second.starts_with("image/gif:4:206:");
    EXPECT_TRUE(gif_da);
    EXPECT_EQ(eins(w, "v1.Title"), "lied");
    EXPECT_EQ(eins(w, "v1.Album"), "Album Eins");
    // One ID3v1 block at the end, written in the same rewrite.
    const std::string neu = lesen(datei);
    // The last 128 bytes start with "TAG" and the 128 before them do not, so there is exactly one
    // ID3v1 block.
    EXPECT_EQ(neu.compare(neu.size() - 128, 3, "TAG"), 0);
    EXPECT_NE(neu.compare(neu.size() - 256, 3, "TAG"), 0);
    // lied.mp3 and bild.gif only: the rewrite left no helper file.
    EXPECT_EQ(d.anzahl_dateien(), 2u);
    EXPECT_TRUE(dialogs.entries().empty());
}

TEST_F(TageditorTest, CoverExportWritesTheStoredBytes) {
    const std::string datei = d.kopie("v23_latin1.mp3", "lied.mp3");
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(datei, nullptr));
    ASSERT_EQ(e.erweiterter_tag().Covers().size(), 1u);
    // The export name is the audio file's stem plus "_Cover.jpg", in the same folder.
    EXPECT_EQ(e.cover_exportname(0), d.datei("lied_Cover.jpg"));
    const std::string ziel = e.cover_exportname(0);
    ASSERT_TRUE(e.cover_exportieren(0, ziel));
    EXPECT_EQ(lesen(ziel), e.erweiterter_tag().Covers()[0].CoverStream);
    // An existing target is replaced only on "Ja".
    schreiben(ziel, "alt");
    // No refuses the overwrite question, so the target keeps "alt" and the call fails.
    dialogs.answer(Answer::No);
    EXPECT_FALSE(e.cover_exportieren(0, ziel));
    EXPECT_EQ(lesen(ziel), "alt");
    EXPECT_EQ(dialogs.last_text(), "Datei existiert bereits, überschreiben?");
    EXPECT_FALSE(e.geaendert());
}

TEST_F(TageditorTest, CancelAndRefusedSavesLeaveTheFile) {
    const std::string datei = d.kopie("v23_latin1.mp3", "lied.mp3");
    const std::string vorher = lesen(datei);
    RTagEditExt ext;
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(datei, &ext));
    e.erweitert.Title = "anders";
    e.aendern();
    e.abbrechen();
    EXPECT_TRUE(e.ergebnis());
    EXPECT_EQ(ext.o_aktion, Rtageditextoutaktion::oa_Cancel);
    EXPECT_EQ(lesen(datei), vorher);

    // The rewrite's rename fails: the original stays, the warning names the advanced tag, and the record does
    // not claim "Ok" (the window stays open).
    FehlerOps ops;
    // FehlerOps refuses every rename with EACCES, which stops the rewrite at its last step.
    ops.rename_verweigern = true;
    e.set_dateiops(&ops);
    EXPECT_FALSE(e.ok(Rtageditextoutaktion::oa_Next));
    EXPECT_EQ(ext.o_aktion, Rtageditextoutaktion::oa_Cancel);
    ASSERT_EQ(dialogs.entries().size(), 1u);
    EXPECT_EQ(dialogs.entries()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(dialogs.last_text().starts_with("Es ist ein Fehler beim Speichern aufgetreten (advanced tag)\n\r("))
        << dialogs.last_text();
    EXPECT_EQ(lesen(datei), vorher);
    // One file again: the failed rewrite's temporary file is gone.
    EXPECT_EQ(d.anzahl_dateien(), 1u);

    // A group an MP3's private frame cannot hold: named in the warning, nothing written.
    dialogs.clear();
    e.set_dateiops(nullptr);
    // Adding the group succeeds; the refusal comes only when saving, and names the group.
    ASSERT_TRUE(e.gruppe_hinzufuegen("Москва"));
    EXPECT_FALSE(e.ok());
    EXPECT_NE(dialogs.last_text().find("\"Москва\""), std::string::npos) << dialogs.last_text();
    EXPECT_EQ(lesen(datei), vorher);
}

TEST_F(TageditorTest, DeletingATagThenCancellingStillCountsAsAChange) {
    const std::string datei = d.kopie("v23_latin1.mp3", "lied.mp3");
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(datei, nullptr));
    // The first No keeps the tag, and the editor reports no change.
    dialogs.answer(Answer::No);
    EXPECT_FALSE(e.loeschen(false));
    EXPECT_FALSE(e.ergebnis());
    dialogs.answer(Answer::Yes);
    // Yes deletes at once, so the later cancel still leaves ergebnis() true.
    EXPECT_TRUE(e.loeschen(false));
    e.abbrechen();
    EXPECT_TRUE(e.ergebnis());
    EXPECT_EQ(lesen(datei).substr(0, 3) == "ID3", false);
    // The same question was asked for each of the two calls.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Tag vollständig löschen? (wird sofort ausgeführt)",
                                                         "Tag vollständig löschen? (wird sofort ausgeführt)"}));
}

// The automatic modes on a file rated 4 with no groups: what the file holds afterwards.
TEST_F(TageditorTest, AutomaticModes) {
    struct Fall {
        Rtageditextautorunaktion modus;
        std::int32_t wertung;
        std::string gruppen;
        std::int32_t erwartet_wertung;
        std::string erwartet_gruppen;
    };
    using A = Rtageditextautorunaktion;
    const std::vector<Fall> faelle = {
        {A::ia_AutoMergeRating, 2, "", 4, ""}, // merging never lowers
        {A::ia_AutoMergeRating, 5, "", 5, ""},
        {A::ia_AutoOverwriteRating, 2, "", 2, ""},           // overwriting sets it
        {A::ia_AutoMergeRating, 0, "Party", 4, "Party"},     // groups alone keep the rating when merging
        {A::ia_AutoOverwriteRating, 0, "Party", 0, "Party"}, // … and replace everything when overwriting
        {A::ia_AutoOverwriteRating, 3, "Party", 3, "Party"}, // a passed rating survives passed groups
    };
    for (const Fall &f : faelle) {
        TempDir t("kk-tageditor");
        const std::string datei = t.kopie("v23_latin1.mp3", "lied.mp3");
        const std::string vorher = lesen(datei);
        const bool v1_vorher = vorher.compare(vorher.size() - 128, 3, "TAG") == 0;
        RTagEditExt ext;
        ext.i_aktion = f.modus;
        ext.i_wertung = f.wertung;
        ext.i_gruppen = f.gruppen;
        Tageditor e(dialogs);
        ASSERT_TRUE(e.laden(datei, &ext));
        ASSERT_TRUE(e.automatik());
        EXPECT_EQ(ext.o_aktion, Rtageditextoutaktion::oa_AutoOk);
        EXPECT_EQ(ext.o_wertung, f.erwartet_wertung) << f.wertung << " " << f.gruppen;
        // A separate tag object reads the file back, so the checks see the bytes that were
        // written, not the editor's state.
        TAdvancedTag zurueck;
        ASSERT_TRUE(zurueck.loadfromfile(datei, false));
        EXPECT_EQ(zurueck.v_rating(), f.erwartet_wertung) << f.wertung << " " << f.gruppen;
        EXPECT_EQ(zurueck.v_groups(), f.erwartet_gruppen);
        // Rating and groups add no ID3v1 tag to a file that had none.
        const std::string danach = lesen(datei);
        EXPECT_EQ(danach.compare(danach.size() - 128, 3, "TAG") == 0, v1_vorher);
    }
    // Nothing passed: a warning; a FLAC (no rating in its tag): nothing written, nothing shown.
    RTagEditExt leer;
    leer.i_aktion = A::ia_AutoMergeRating;
    Tageditor e(dialogs);
    ASSERT_TRUE(e.laden(d.kopie("plain.mp3", "p.mp3"), &leer));
    EXPECT_FALSE(e.automatik());
    EXPECT_EQ(dialogs.last_text(), "Tageditor mit Aktion aufgerufen, aber keine Gruppe und Wertung übergeben!");
    TempDir t("kk-tageditor", "tags_formats");
    const std::string flac = t.kopie("mutagen.flac", "f.flac");
    const std::string vorher = lesen(flac);
    RTagEditExt ext;
    ext.i_aktion = A::ia_AutoMergeRating;
    ext.i_wertung = 3;
    ASSERT_TRUE(e.laden(flac, &ext));
    EXPECT_FALSE(e.automatik());
    EXPECT_EQ(lesen(flac), vorher);
    // The single entry is the warning from the empty call above; the FLAC run adds none.
    EXPECT_EQ(dialogs.entries().size(), 1u);
}

} // namespace
} // namespace kk::tags
