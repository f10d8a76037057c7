// "Datei Info / TAG-Editor" on the hits: the tag editor on the current hit, "Vorherige"/"Nächste" through the
// list, a rating and groups taken over for all marked hits (without showing the editor, logged in the status
// window), every changed file's index row refreshed at once, and the last walk's changes undone on request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/row_commands.h"
#include "session/session.h"
#include "tags/tageditor.h"

namespace kk::session {

inline constexpr const char *text_tag_nicht_auffindbar = "Datei nicht auffindbar!";
inline constexpr const char *text_tag_uebernahme_abgebrochen = "*** Übernahme abgebrochen";

// The editor window as the walk sees it: shows one file modally and says whether anything changed.
class TageditorFenster {
public:
    virtual ~TageditorFenster() = default;
    virtual bool anzeigen(const std::string &pfad, tags::RTagEditExt &ext, const tags::gruppenarray &gruppen) = 0;
};

// What a file held before the walk changed it, to put it back.
struct TagVorher {
    std::string pfad;
    bool nur_wertung = false; // the batch changed only rating and groups
    tags::RAdvancedTags erweitert;
    // The rest of the advanced tag: pictures, frames the program does not show, fields of several values.
    tags::RCovers covers;
    tags::RAdvancedRawTags weitere;
    tags::RMehrfachwerte mehrfach;
    std::optional<tags::RSimpleTags> einfach;
    std::optional<std::int64_t> geschrieben; // the file's time and size after the walk wrote it
    std::optional<std::uint64_t> groesse;
};

class TagWalk {
public:
    explicit TagWalk(Session &session) : s_(session) {}

    // The walk from the current hit. The batch mode logs into `status`; closing it stops after the current file.
    void starten(TageditorFenster &fenster, Statusfenster &status);
    // "Letzte Tag-Änderung rückgängig": writes back what the last walk's files held, skipping files changed since.
    // A file counts as put back only when it reads back as it was; any other is named in the warning.
    void rueckgaengig();
    bool rueckgaengig_moeglich() const { return !letzte_.empty(); }
    const std::vector<TagVorher> &letzte() const { return letzte_; }

private:
    std::string pfad(std::int64_t zeile);
    // The index row follows the editor: new path, display name, subfields read again from the file.
    void zeile_nachfuehren(std::int64_t zeile, const tags::RTagEditExt &ext, bool geaendert);
    // The file's tags now, for the undo.
    std::optional<TagVorher> merken(const std::string &datei, bool nur_wertung);
    void gemerkt_geschrieben(TagVorher v, const std::string &datei_jetzt);

    Session &s_;
    std::vector<TagVorher> letzte_;
};

} // namespace kk::session
