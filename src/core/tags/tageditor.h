// The tag editor without its window: one media file's ID3v1 tag and advanced tag, its covers, rating and groups,
// its name, and the facts shown beside them. The window draws these fields and calls the commands; the command
// line and the batch mode of the main window use the same object without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"
#include "ui/dialogs.h"

namespace kk::tags {

enum class Rtageditextautorunaktion { ia_ManLoad, ia_AutoMergeRating, ia_AutoOverwriteRating };
enum class Rtageditextoutaktion { oa_Cancel, oa_Prev, oa_Next, oa_Ok, oa_AutoOk };

// What the caller (main window, playlist, remote control) passes in and gets back: the index's view of rating
// and groups, and how the editor was left.
struct RTagEditExt {
    Rtageditextautorunaktion i_aktion = Rtageditextautorunaktion::ia_ManLoad;
    std::string i_posinf;    // "12/345" at the bottom
    bool i_prevnext = false; // "Vorherige" and "Nächste" enabled
    std::string i_gruppen;   // the index's groups of the file, "/" between them
    std::int32_t i_wertung = 0;
    Rtageditextoutaktion o_aktion = Rtageditextoutaktion::oa_Cancel;
    std::string o_anzeigename;
    std::string o_gruppen;
    std::int32_t o_wertung = 0; // 0: switched off
    std::string o_dateinameneu; // the new full path after a rename, else empty
    std::string d_dbpath;       // carried for the caller
    std::string d_ininame;
};
using gruppenarray = std::vector<std::string>;

// The groups of the file: name and marks ("I" from the index, "D" from the file, "A" added by the automatic
// mode; a group added by hand has none). Names compare trimmed and case-folded.
class Gruppentabelle {
public:
    struct Zeile {
        std::string name;
        std::string marken;
    };
    void leeren() { zeilen_.clear(); }
    // Adds each group of a "/" list with the mark, or adds the mark to the group's row when it is there.
    void hinzufuegen(std::string_view liste, char marke);
    // A group added by hand; false when it is already there.
    bool von_hand(const std::string &name);
    void zeile_leeren(std::size_t i);
    // The names of all non-empty rows, "/" between them.
    std::string zurueckgelesen() const;
    const std::vector<Zeile> &zeilen() const { return zeilen_; }
    // "[ID]", or empty without marks.
    static std::string marken_text(const Zeile &z) { return z.marken.empty() ? "" : "[" + z.marken + "]"; }

private:
    std::vector<Zeile>::iterator finden(std::string_view name);
    std::vector<Zeile> zeilen_;
};

// The genre choice of both genre boxes: an empty entry, then the editor's own list.
const std::vector<std::string> &editor_genres();

// The name proposed for a file from its tags: artist " - " title (either alone when the other is empty) plus the
// old extension, each made safe for a file name; empty when both are empty.
std::string umbenennen_vorschlag(const std::string &pfad, const std::string &artist, const std::string &title);
// Artist and title from a file name: the part before the first "-" and the rest, trimmed; without "-" (or
// nothing after it) the whole name is the title and the artist is empty.
std::pair<std::string, std::string> aus_dateiname(const std::string &pfad);

class Tageditor {
public:
    // Busy texts for the window's panel ("" when it is hidden again).
    using Beschaeftigt = std::function<void(const std::string &)>;

    explicit Tageditor(kk::ui::Dialogs &dialogs);
    Tageditor(const Tageditor &) = delete;
    Tageditor &operator=(const Tageditor &) = delete;

    void set_beschaeftigt(Beschaeftigt b) { beschaeftigt_ = std::move(b); }
    // The file operations of rewrites and renames (tests inject failures).
    void set_dateiops(DateiOps *ops);

    // Shows a file: clears everything, takes the presets of `ext` (may be null), loads the file. False when a tag
    // could not be loaded (the warning was shown). The changed flag is off afterwards.
    bool laden(const std::string &pfad, RTagEditExt *ext);
    // Forgets the file when the window closes: everything empty as before the first `laden`.
    void vergessen();
    // The automatic mode after `laden`: applies the passed rating and groups and saves. False when neither was
    // passed (warning), the file's tag cannot hold them (nothing written, nothing shown) or the save failed.
    bool automatik();
    // True when the loaded file's tag can hold a rating and groups and may be written.
    bool kann_wertung() const { return geladen_ && erweitert_sichtbar && erweitert_schreibbar && wertung_moeglich; }

    // ---- What the window shows ----
    const std::string &pfad() const { return pfad_; }
    bool einfach_sichtbar = false, einfach_schreibbar = false;
    bool erweitert_sichtbar = false, erweitert_schreibbar = false;
    bool cover_sichtbar = false, wertung_moeglich = false;
    std::string einfach_art, erweitert_art; // the tag kind lines
    RSimpleTags einfach;                    // the tab "Abwärtskompatibler Tag"
    RAdvancedTags erweitert;                // the tab "Tag" (its v_groups and v_rating are not used)
    std::vector<std::string> rohframes;     // "Tag (weitere)"
    bool wertung_an = false;
    std::int32_t wertung = 1; // the slider, 1 to 5
    Gruppentabelle gruppen;
    bool unicode = true;
    // One visible line when a tag the file has can only be shown ("" when everything shown can be written).
    std::string nur_lesen;
    // What saving does with a file that has further names (hard links): ask (the window), or the caller's choice.
    HardlinkWahl hardlinks = HardlinkWahl::Fragen;
    std::string dateityp = "?", dateigroesse = "-- MB", dateidatum = "--.--.----";
    std::vector<std::pair<std::string, std::string>> formatfakten; // ("Spieldauer:", "03:07 Minuten") …
    TAdvancedTag &erweiterter_tag() { return tagA_; }
    RTagEditExt *ext() { return ext_; }

    // ---- The changed flag and the caption ----
    bool geaendert() const { return geaendert_; }
    void aendern() { geaendert_ = true; }
    std::string titel() const;
    // True when the window's result is "something changed": the flag, or a tag removed from the file.
    bool ergebnis() const { return geaendert_ || datei_veraendert_; }

    // ---- Commands ----
    void tauschen(bool einfach);
    void album_aus_ordner(bool einfach);
    void aus_dateiname(bool einfach);
    void kopiere_zu_tag();
    void kopiere_zu_komp_tag();
    // "Löschen": asks, then removes that tag from the file at once.
    bool loeschen(bool einfach);
    void wertung_schalten(bool an);
    // "hinzuf." with the choice box's text (asks for a new group when it is empty).
    bool gruppe_hinzufuegen(const std::string &auswahl);
    bool gruppe_entfernen(std::optional<std::size_t> zeile);
    bool cover_hinzufuegen(const std::string &bilddatei, std::uint8_t typ);
    void covers_loeschen();
    // The proposed export name of cover i, and the export of its bytes as stored (asks before overwriting).
    std::string cover_exportname(int i) const;
    bool cover_exportieren(int i, const std::string &ziel);
    // "Ändern": asks for the name (proposing one from the tags) and renames within the folder.
    bool umbenennen();
    // Renames to `neuer_name` (a bare file name) at once; false with the warning shown.
    bool umbenennen_in(const std::string &neuer_name);
    // "Scannen": the stream facts again with a full frame scan.
    void scannen();
    std::string anzeigename() const;

    // "Ok", "Vorherige", "Nächste": fills the record and saves when something changed. False keeps the window
    // open (the failure was shown); the record's o_aktion then stays what it was.
    bool ok(Rtageditextoutaktion aktion = Rtageditextoutaktion::oa_Ok);
    // "Abbruch" and closing the window.
    void abbrechen();
    // Saves without asking: the two tags as the fields say. False with the warning shown.
    bool speichern();

private:
    void leeren();
    void datei_laden();
    void streamfakten(bool scan);
    void busy(const std::string &text) const;
    // The choice for a file with further names, asked once for this write; false when the user cancelled.
    bool hardlinks_klaeren();
    void fortschritt(long long gesamt, long long fertig, const std::string &text);

    kk::ui::Dialogs &dialogs_;
    Beschaeftigt beschaeftigt_;
    DateiOps *ops_ = nullptr;
    TSimpleTag tagS_;
    TAdvancedTag tagA_;
    std::string pfad_;
    RTagEditExt *ext_ = nullptr;
    bool geaendert_ = false;
    bool datei_veraendert_ = false;
    bool geladen_ = false;
    int prozent_ = -1;
    RSimpleTags einfach_geladen_; // the ID3v1 fields as loaded
};

} // namespace kk::tags
