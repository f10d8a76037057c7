/*
 * Holds the state of the file information and tag editor window and carries out its commands.
 * laden resets everything, fills the output record of an optional caller record, and reads the
 * file facts and both tags into editable fields. The simple tag uses TSimpleTag; the advanced tag
 * uses TAdvancedTag, with its raw frames, groups and rating. The commands change these fields and
 * call aendern; the delete, rename and cover export commands act on the file at once. ok saves
 * through speichern when something changed and only then writes the results into the record.
 * automatik is the same path without user input, applying passed groups and a rating before
 * calling ok.
 */
#include "tags/tageditor.h"

#include <algorithm>
#include <cmath>

#include "media/file_types.h"
#include "media/mediainfo.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::tags {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

const std::string caption = "Dateiinformationen / Tageditor";
const std::string speicherfehler = "Es ist ein Fehler beim Speichern aufgetreten";
const std::string ladefehler = "Es ist ein Fehler beim Laden aufgetreten";
const std::string text_weitere_namen_frage =
    "\n\r\n\rJa: alle Namen ändern (die eine Datei selbst)\n\rNein: nur diesen Namen ändern (er bekommt eine eigene "
    "Kopie mit den neuen Tags, die anderen Namen behalten die alten)\n\rAbbrechen: nichts speichern";
const std::string umbenennfehler = "Fehler beim Umbenennen der Datei";

// Groups and genres compare equal after trimming and upper-casing, so " rock" and "Rock" are the
// same.
std::string gefaltet(std::string_view s) {
    return md::grossbuchstaben(pf::trim_copy(s));
}

// Control characters (below 32) removed; line breaks kept where asked.
std::string ohne_steuerzeichen(const std::string &s, bool zeilen = false) {
    std::string out;
    out.reserve(s.size());
    // Tabs are removed like any other code below 32, and line breaks are kept only for the
    // multi-line comment.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32 || (zeilen && (c == '\n' || c == '\r')))
            out.push_back(c);
    return out;
}

// The ID3v1 genre box offers only its list: a genre not in it (after trimming and case folding) is the empty entry.
std::string genre_der_liste(const std::string &genre) {
    // Example: "  jazz " finds "Jazz", while "Jazzrock" gives "", which the list holds as its
    // first entry.
    const std::string g = gefaltet(genre);
    const auto &liste = editor_genres();
    auto it = std::find_if(liste.begin(), liste.end(), [&](const std::string &e) { return gefaltet(e) == g; });
    return it == liste.end() ? "" : *it;
}

std::string ja_nein(bool b) {
    return b ? "Ja" : "Nein";
}

} // namespace

// ---- Groups ----

std::vector<Gruppentabelle::Zeile>::iterator Gruppentabelle::finden(std::string_view name) {
    // The first row whose folded name matches; rows blanked by zeile_leeren have empty names and
    // match no real group.
    const std::string g = gefaltet(name);
    return std::find_if(zeilen_.begin(), zeilen_.end(), [&](const Zeile &z) { return gefaltet(z.name) == g; });
}

// Splits `liste` at '/' and trims each part, skipping empty parts. Example: "Rock / Pop/" with
// mark 'D' adds Rock(D) and Pop(D). A group already present only gains the mark, once.
void Gruppentabelle::hinzufuegen(std::string_view liste, char marke) {
    while (true) {
        const std::size_t p = liste.find('/');
        const std::string g = pf::trim_copy(liste.substr(0, p));
        if (!g.empty()) {
            auto it = finden(g);
            if (it == zeilen_.end()) {
                // Only a blank last row is reused; blank rows earlier in the table stay blank.
                if (!zeilen_.empty() && pf::trim_copy(zeilen_.back().name).empty())
                    zeilen_.back() = {g, std::string(1, marke)};
                else
                    zeilen_.push_back({g, std::string(1, marke)});
            } else if (it->marken.find(marke) == std::string::npos) {
                it->marken.push_back(marke);
            }
        }
        if (p == std::string_view::npos)
            break;
        liste.remove_prefix(p + 1);
    }
}

// Adds a group the user chose, with no mark. It fills the first blank row anywhere, which keeps
// row indexes stable for the view. It is false for an empty name or one already present.
bool Gruppentabelle::von_hand(const std::string &name) {
    const std::string g = pf::trim_copy(name);
    if (g.empty())
        return false;
    if (finden(g) != zeilen_.end())
        return false;
    auto leer =
        std::find_if(zeilen_.begin(), zeilen_.end(), [](const Zeile &z) { return pf::trim_copy(z.name).empty(); });
    if (leer != zeilen_.end())
        *leer = {g, ""};
    else
        zeilen_.push_back({g, ""});
    return true;
}

// Blanks the row instead of erasing it, so the indexes of the other rows do not shift. An index
// out of range is ignored.
void Gruppentabelle::zeile_leeren(std::size_t i) {
    if (i < zeilen_.size())
        zeilen_[i] = {};
}

// The groups in row order, joined with '/' and leaving out blank rows. This is the form stored in
// the tag and handed back to the caller.
std::string Gruppentabelle::zurueckgelesen() const {
    std::string out;
    for (const Zeile &z : zeilen_) {
        const std::string g = pf::trim_copy(z.name);
        if (g.empty())
            continue;
        if (!out.empty())
            out += '/';
        out += g;
    }
    return out;
}

const std::vector<std::string> &editor_genres() {
    // The empty first entry stands for "no genre" and is what genre_der_liste returns for any
    // genre not listed.
    static const std::vector<std::string> liste = {"",
                                                   "A Cappella",
                                                   "Acid",
                                                   "Acid Jazz",
                                                   "Acid Punk",
                                                   "Acoustic",
                                                   "Alt. Rock",
                                                   "Alternative",
                                                   "Ambient",
                                                   "Anime",
                                                   "Avantgarde",
                                                   "Ballad",
                                                   "Bass",
                                                   "Beat",
                                                   "Bebob",
                                                   "Big Band",
                                                   "Black Metal",
                                                   "Bluegrass",
                                                   "Blues",
                                                   "Booty Bass",
                                                   "BritPop",
                                                   "Cabaret",
                                                   "Celtic",
                                                   "Chamber Music",
                                                   "Chanson",
                                                   "Chorus",
                                                   "Christian Gangsta",
                                                   "Christian Rap",
                                                   "Christian Rock",
                                                   "Classic Rock",
                                                   "Classical",
                                                   "Club",
                                                   "Club-House",
                                                   "Comedy",
                                                   "Contemporary Christian",
                                                   "Country",
                                                   "Crossover",
                                                   "Cult",
                                                   "Dance",
                                                   "Dance Hall",
                                                   "Darkwave",
                                                   "Death Metal",
                                                   "Disco",
                                                   "Dream",
                                                   "Drum & Base",
                                                   "Drum Solo",
                                                   "Duet",
                                                   "Easy Listening",
                                                   "Electronic",
                                                   "Ethnic",
                                                   "Eurodance",
                                                   "Euro-House",
                                                   "Euro-Techno",
                                                   "Fast-Fusion",
                                                   "Folk",
                                                   "Folk/Rock",
                                                   "Folklore",
                                                   "Freestyle",
                                                   "Funk",
                                                   "Fusion",
                                                   "Game",
                                                   "Gangsta Rap",
                                                   "Goa",
                                                   "Gospel",
                                                   "Gothic",
                                                   "Gothic Rock",
                                                   "Grunge",
                                                   "Hard Rock",
                                                   "Hardcore",
                                                   "Heavy Metal",
                                                   "Hip-Hop",
                                                   "House",
                                                   "Humour",
                                                   "Indie",
                                                   "Industrial",
                                                   "Instrumental",
                                                   "Instrumental Pop",
                                                   "Instrumental Rock",
                                                   "Jazz",
                                                   "Jazz+Funk",
                                                   "JPop",
                                                   "Jungle",
                                                   "Latin",
                                                   "Lo-Fi",
                                                   "Meditative",
                                                   "Merengue",
                                                   "Metal",
                                                   "Musical",
                                                   "National Folk",
                                                   "Native American",
                                                   "Negerpunk",
                                                   "New Age",
                                                   "New Wave",
                                                   "Noise",
                                                   "Oldies",
                                                   "Opera",
                                                   "Other",
                                                   "Polka",
                                                   "Polsk Punk",
                                                   "Pop",
                                                   "Pop/Funk",
                                                   "Pop-Folk",
                                                   "Porn Groove",
                                                   "Power Ballad",
                                                   "Pranks",
                                                   "Primus",
                                                   "Progressive Rock",
                                                   "Psychedelic",
                                                   "Psychedelic Rock",
                                                   "Punk",
                                                   "Punk Rock",
                                                   "R&B",
                                                   "Rap",
                                                   "Rave",
                                                   "Reggae",
                                                   "Retro",
                                                   "Revival",
                                                   "Rhythmic Soul",
                                                   "Rock",
                                                   "Rock & Roll",
                                                   "Salsa",
                                                   "Samba",
                                                   "Satire",
                                                   "Showtunes",
                                                   "Ska",
                                                   "Slow Jam",
                                                   "Slow Rock",
                                                   "Sonata",
                                                   "Soul",
                                                   "Sound Clip",
                                                   "Soundtrack",
                                                   "Southern Rock",
                                                   "Space",
                                                   "Speech",
                                                   "Swing",
                                                   "Symphonic Rock",
                                                   "Symphony",
                                                   "Synthpop",
                                                   "Tango",
                                                   "Techno",
                                                   "Techno-Industrial",
                                                   "Terror",
                                                   "Thrash Metal",
                                                   "Top 40",
                                                   "Trailer",
                                                   "Trance",
                                                   "Tribal",
                                                   "Trip-Hop",
                                                   "Vocal"};
    return liste;
}

// Artist and title are cleaned of control characters and of what gueltiger_dateiname replaces.
// They are joined as "artist - title", or just the one that is present, and the path's extension
// is appended. Nothing is suggested when both are empty.
std::string umbenennen_vorschlag(const std::string &pfad, const std::string &artist, const std::string &title) {
    const std::string a = md::gueltiger_dateiname(ohne_steuerzeichen(artist), ' ');
    const std::string t = md::gueltiger_dateiname(ohne_steuerzeichen(title), ' ');
    std::string name;
    if (!a.empty() && !t.empty())
        name = a + " - " + t;
    else
        name = a.empty() ? t : a;
    if (name.empty())
        return {};
    return name + std::string(pf::extract_file_ext(pfad));
}

// Splits at the first '-': "/m/ABBA - Waterloo.mp3" gives ABBA and Waterloo, and "Jay-Z - Song"
// gives "Jay" and "Z - Song". With nothing after the dash ("Intro-"), the whole trimmed name
// becomes the title.
std::pair<std::string, std::string> aus_dateiname(const std::string &pfad) {
    const std::string name = md::dateiname_ohne_endung(md::dateiname_ohne_pfad(pfad));
    const std::size_t strich = name.find('-');
    if (strich != std::string::npos) {
        std::string rest = pf::trim_copy(std::string_view(name).substr(strich + 1));
        if (!rest.empty())
            return {pf::trim_copy(std::string_view(name).substr(0, strich)), rest};
    }
    return {"", pf::trim_copy(name)};
}

// ---- The editor ----

Tageditor::Tageditor(kk::ui::Dialogs &dialogs) : dialogs_(dialogs) {}

// Both tag objects get the same file operations, so their saves and deletes go through the same
// layer.
void Tageditor::set_dateiops(DateiOps *ops) {
    ops_ = ops;
    tagS_.set_dateiops(ops);
    tagA_.set_dateiops(ops);
}

void Tageditor::busy(const std::string &text) const {
    if (beschaeftigt_)
        beschaeftigt_(text);
}

void Tageditor::fortschritt(long long gesamt, long long fertig, const std::string &text) {
    // Rounded percentage, e.g. 512 of 2048 gives 25. A non-positive total gives 0.
    const int p = gesamt <= 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(fertig) / gesamt * 100));
    // Only changes are reported. Callers set prozent_ to -1 first so that the first report of a
    // run always shows.
    if (p != prozent_) {
        prozent_ = p;
        busy("Aktualisiere Tag: " + text + " (" + std::to_string(p) + "%)");
    }
}

std::string Tageditor::titel() const {
    return geaendert_ ? caption + " (geändert)" : caption;
}

// Resets every field to the state of a file with no tags, keeping only the path and the caller
// record.
void Tageditor::leeren() {
    tagS_.cleanup();
    tagA_.cleanup(false);
    einfach_sichtbar = einfach_schreibbar = erweitert_sichtbar = erweitert_schreibbar = false;
    cover_sichtbar = wertung_moeglich = false;
    einfach_art.clear();
    erweitert_art.clear();
    einfach = {};
    einfach_geladen_ = {};
    erweitert = {};
    rohframes.clear();
    wertung_an = false;
    wertung = 1;
    gruppen.leeren();
    unicode = true;
    dateityp = "?";
    dateigroesse = "-- MB";
    dateidatum = "--.--.----";
    nur_lesen.clear();
    formatfakten.clear();
    geaendert_ = datei_veraendert_ = geladen_ = false;
}

void Tageditor::vergessen() {
    leeren();
    pfad_.clear();
    ext_ = nullptr;
}

bool Tageditor::laden(const std::string &pfad, RTagEditExt *ext) {
    leeren();
    pfad_ = pfad;
    ext_ = ext;
    if (ext_) {
        // The outputs start as "cancelled", so a window closed by any way other than ok reports
        // cancel.
        ext_->o_aktion = Rtageditextoutaktion::oa_Cancel;
        ext_->o_anzeigename.clear();
        ext_->o_gruppen.clear();
        ext_->o_dateinameneu.clear();
        ext_->o_wertung = 0;
        if (ext_->i_aktion == Rtageditextautorunaktion::ia_ManLoad) {
            wertung_moeglich = true;
            if (ext_->i_wertung > 0) {
                // A passed rating is clamped into 1 to 5, so 7 becomes 5. The tag's own rating,
                // read later, replaces it.
                wertung = std::clamp(ext_->i_wertung, 1, 5);
            }
            // Groups passed in carry mark 'I', groups from the file 'D' and groups from automatik
            // 'A'.
            gruppen.hinzufuegen(ext_->i_gruppen, 'I');
        }
    }
    // geladen_ is set only at the very end of datei_laden, so a failed tag read makes laden return
    // false.
    datei_laden();
    geaendert_ = false;
    busy("");
    return geladen_;
}

void Tageditor::datei_laden() {
    // File facts.
    std::string typ = md::grossbuchstaben(pf::extract_file_ext(pfad_));
    if (md::dateityp_in_liste(pfad_, md::audiotypen()))
        typ += " (Audio)";
    if (md::dateityp_in_liste(pfad_, md::videotypen()))
        typ += " (Video)";
    if (md::dateityp_in_liste(pfad_, md::bildtypen()))
        typ += " (Image)";
    dateityp = typ;
    if (auto g = pf::file_size(pfad_))
        dateigroesse = pf::dezimal(static_cast<double>(*g) / 1048576.0, 2) + " MB";
    if (auto t = pf::file_mtime(pfad_))
        dateidatum = pf::format_datetime(pf::local_from_unix(*t));
    // Reads the stream header without a full scan; scannen repeats it with one.
    streamfakten(false);

    // ID3v1.
    bool lesen = false, schreiben = false;
    TSimpleTag::tagsupport(pfad_, lesen, schreiben);
    // A simple tag that cannot be read stops the load and leaves the advanced tag unread.
    if (lesen) {
        if (!tagS_.loadfromfile(pfad_)) {
            dialogs_.warning(ladefehler + " (simple tag)\n\r( " + tagS_.error() + ")");
            return;
        }
        einfach_sichtbar = true;
        einfach_schreibbar = schreiben;
    }
    // The advanced tag.
    bool cover = false, wertung_ja = false;
    TAdvancedTag::tagsupport(pfad_, lesen, schreiben, cover, wertung_ja);
    if (lesen) {
        if (!tagA_.loadfromfile(pfad_, true)) {
            dialogs_.warning(ladefehler + " (advanced tag)\n\r( " + tagA_.Error() + ")");
            return;
        }
        erweitert_sichtbar = true;
        erweitert_schreibbar = schreiben;
        cover_sichtbar = cover;
        wertung_moeglich = wertung_ja;
    } else {
        wertung_moeglich = false;
    }

    // A tag shown that cannot be written says so once, instead of greyed fields without a word.
    if ((erweitert_sichtbar && !erweitert_schreibbar) || (einfach_sichtbar && !einfach_schreibbar)) {
        std::string_view endung = pf::extract_file_ext(pfad_);
        if (endung.starts_with('.'))
            endung.remove_prefix(1);
        nur_lesen = "Nur lesen: das Format kann diesen Tag nicht schreiben" +
                    (endung.empty() ? std::string() : " (" + md::grossbuchstaben(endung) + ")");
    }

    // The fields.
    if (einfach_sichtbar) {
        einfach_art =
            tagbeschreibung(tagS_.tagTyp(), tagS_.tagVers(), tagS_.tagSize()) + (tagS_.tagPresent() ? "" : " (n.v.)");
        const RSimpleTags &s = tagS_.supportedtags();
        einfach = {ohne_steuerzeichen(s.Track),  ohne_steuerzeichen(s.Title), ohne_steuerzeichen(s.Artist),
                   ohne_steuerzeichen(s.Album),  ohne_steuerzeichen(s.Year),  ohne_steuerzeichen(s.genre),
                   ohne_steuerzeichen(s.comment)};
        // The genre box offers only the list, so a genre outside it is shown as the empty entry.
        einfach.genre = genre_der_liste(einfach.genre);
        // The loaded values are kept so that speichern can tell whether the user filled in a tag
        // that was not present.
        einfach_geladen_ = einfach;
    }
    if (erweitert_sichtbar) {
        erweitert_art =
            tagbeschreibung(tagA_.TagTyp(), tagA_.TagVers(), tagA_.TagSize()) + (tagA_.TagPresent() ? "" : " (n.v.)");
        RAdvancedTags t = tagA_.supportedtags();
        // Every single-line field loses its control characters; the comment keeps its line breaks.
        for (std::string *f : {&t.Track, &t.Title, &t.Artist, &t.Album, &t.Year, &t.genre, &t.orgartist, &t.composer,
                               &t.url, &t.copyright, &t.encoder, &t.bpm})
            *f = ohne_steuerzeichen(*f);
        t.comment = ohne_steuerzeichen(t.comment, true);
        erweitert = t;
        // Raw frames are shown as name plus only their printable ASCII characters, or a marker for
        // a compressed or encrypted frame.
        for (const RAdvancedRawTag &r : tagA_.moretags()) {
            std::string text;
            if (r.frameiscompressedorencryped)
                text = "compressed/encrypted";
            else
                for (char c : r.framewertString)
                    if (c >= 32 && c <= 126)
                        text.push_back(c);
            rohframes.push_back(r.framename + " " + text);
        }
        gruppen.hinzufuegen(t.v_groups, 'D');
        // A rating of 0 or below means none: the switch is off and the value falls back to 1.
        if (t.v_rating <= 0) {
            wertung = 1;
            wertung_an = false;
        } else {
            wertung = std::clamp(t.v_rating, 1, 5);
            wertung_an = true;
        }
    }
    geladen_ = true;
}

void Tageditor::streamfakten(bool scan) {
    formatfakten.clear();
    busy("Lese Frameheader");
    md::RHeaderinf h;
    const bool ok = md::TMediaInfo::ReadFrameHeader(
        pfad_, scan, false, [this](const std::string &s) { busy(s); }, h);
    auto fakt = [&](const std::string &name, const std::string &wert) { formatfakten.emplace_back(name, wert); };
    // The names must stay in the same order as the enum below, whose values index `werte`.
    const char *namen[] = {
        "Spieldauer:", "Frames:",     "MPEG Version:", "Audiolayer:",  "Prüfsumme:", "Bitrate:",  "Samplingrate:",
        "Gepuffert:",  "freies Bit:", "Modus:",        "Erweiterung:", "Geschützt:", "Original:", "Betonung:"};
    std::vector<std::string> werte(std::size(namen), "--");
    enum {
        DAUER,
        FRAMES,
        VERSION,
        LAYER,
        CRC,
        BITRATE,
        RATE,
        PADDING,
        PRIVAT,
        MODUS,
        ERWEITERUNG,
        COPY,
        ORIGINAL,
        BETONUNG
    };
    // Every fact not filled in below stays "--"; the order of the names is the order shown.
    if (ok && h.FormatReadOk) {
        werte[DAUER] = md::sekunden_als_text(h.TimeSec) + " Min.";
        switch (h.Format) {
        case md::RHeaderInfFormat::HIF_WAV:
            werte[MODUS] = std::to_string(h.Wave.WaveFormatEx.nChannels) + " Channels";
            werte[RATE] = std::to_string(h.Wave.WaveFormatEx.nSamplesPerSec) + " Hz";
            werte[BITRATE] = pf::dezimal(h.Wave.WaveFormatEx.nAvgBytesPerSec / 1024.0, 2) + " kByte/sec";
            break;
        case md::RHeaderInfFormat::HIF_FLAC:
            werte[MODUS] = std::to_string(h.Flac.channels) + " Channels";
            werte[RATE] = std::to_string(h.Flac.samlingRate);
            werte[FRAMES] = std::to_string(h.Flac.totalNumberOfSamples) + " Samples";
            break;
        case md::RHeaderInfFormat::HIF_MPEG: {
            const md::RHeaderInfMpeg &m = h.Mpeg;
            werte[FRAMES] = h.isScan || h.isVBR ? std::to_string(m.headerreadcount) + " Frames gelesen"
                                                : std::to_string(m.framegr) + " Bytes/Frame";
            werte[VERSION] = "Version " + m.vers;
            werte[LAYER] = "Layer " + std::to_string(m.layer);
            werte[CRC] = ja_nein(m.prot);
            werte[PADDING] = ja_nein(m.padding);
            werte[PRIVAT] = ja_nein(m.privatebit);
            werte[COPY] = ja_nein(m.copyright);
            werte[ORIGINAL] = ja_nein(m.original);
            werte[BITRATE] = std::to_string(m.bitrate) + " kBit" + (h.isScan ? " (Scan)" : h.isVBR ? " (VBR)" : "");
            werte[RATE] = std::to_string(m.samplingrate) + " Hz";
            werte[MODUS] = m.channelmode;
            werte[ERWEITERUNG] = m.modeextension;
            werte[BETONUNG] = m.emphasis;
            break;
        }
        default: {
            const md::RHeaderInfStream &st = h.Stream;
            if (st.channels > 0)
                werte[MODUS] = std::to_string(st.channels) + " Channels";
            if (st.samplingrate > 0)
                werte[RATE] = std::to_string(st.samplingrate) + " Hz";
            if (st.bitrate > 0)
                werte[BITRATE] = std::to_string(st.bitrate) + " kBit";
            break;
        }
        }
    }
    for (std::size_t i = 0; i < std::size(namen); ++i)
        fakt(namen[i], werte[i].empty() ? "--" : werte[i]);
    // Videos and the containers: picture size, frame rate, codecs.
    for (auto &[name, wert] : md::stream_zusatzfakten(h))
        fakt(name + ":", wert);
}

void Tageditor::scannen() {
    streamfakten(true);
    busy("");
}

// ---- Commands on the fields ----

void Tageditor::tauschen(bool e) {
    // `e` selects the simple tag's fields, otherwise those of the advanced tag; the same applies
    // to the two commands below.
    if (e)
        std::swap(einfach.Title, einfach.Artist);
    else
        std::swap(erweitert.Title, erweitert.Artist);
    aendern();
}

void Tageditor::album_aus_ordner(bool e) {
    (e ? einfach.Album : erweitert.Album) = md::albumname(pfad_);
    aendern();
}

void Tageditor::aus_dateiname(bool e) {
    auto [artist, title] = kk::tags::aus_dateiname(pfad_);
    (e ? einfach.Artist : erweitert.Artist) = artist;
    (e ? einfach.Title : erweitert.Title) = title;
    aendern();
}

// The five fields both tags have under the same names.
template <class Von, class Nach> void gemeinsame_felder(const Von &von, Nach &nach) {
    nach.Track = von.Track;
    nach.Title = von.Title;
    nach.Artist = von.Artist;
    nach.Album = von.Album;
    nach.Year = von.Year;
}

void Tageditor::kopiere_zu_tag() {
    gemeinsame_felder(einfach, erweitert);
    // Genre and comment are copied as they are, since the advanced tag has no genre list and
    // allows several lines.
    erweitert.genre = einfach.genre;
    erweitert.comment = einfach.comment;
    aendern();
}

void Tageditor::kopiere_zu_komp_tag() {
    gemeinsame_felder(erweitert, einfach);
    einfach.genre = genre_der_liste(erweitert.genre);
    // The simple tag's comment is one line, so only the text before the first line break is taken.
    einfach.comment = erweitert.comment.substr(0, erweitert.comment.find_first_of("\r\n"));
    aendern();
}

bool Tageditor::loeschen(bool e) {
    // Deleting acts on the file at once, not at ok, so it is confirmed first and subject to the
    // hard link choice.
    if (!dialogs_.question_destructive("Tag vollständig löschen? (wird sofort ausgeführt)"))
        return false;
    if (!hardlinks_klaeren())
        return false;
    bool ok;
    if (e) {
        ok = tagS_.kill(pfad_);
        if (!ok)
            dialogs_.warning(speicherfehler + " (simple tag)\n\r(" + tagS_.error() + ")");
    } else {
        prozent_ = -1;
        // Deleting the advanced tag can rewrite the file, so its progress is reported through
        // fortschritt.
        ok = tagA_.kill(pfad_, [this](long long g, long long f, const std::string &t) { fortschritt(g, f, t); });
        if (!ok)
            dialogs_.warning(speicherfehler + " (advanced tag)\n\r(" + tagA_.Error() + ")");
    }
    busy("");
    if (!ok)
        return false;
    // The file changed whatever the window does next: its row must be read again.
    datei_veraendert_ = true;
    if (e) {
        einfach = {};
        einfach_sichtbar = false;
    } else {
        erweitert = {};
        rohframes.clear();
        erweitert_sichtbar = cover_sichtbar = false;
    }
    return true;
}

void Tageditor::wertung_schalten(bool an) {
    wertung_an = an;
    // Switching off resets the value to 1, as for a file with no rating.
    if (!an)
        wertung = 1;
    aendern();
}

bool Tageditor::gruppe_hinzufuegen(const std::string &auswahl) {
    std::string name = pf::trim_copy(auswahl);
    // With no group chosen, the user may create one; cancelling or an empty name adds nothing.
    if (name.empty()) {
        dialogs_.information("Bitte wählen Sie eine Gruppe aus, die Sie der Datei zuordnen möchten!");
        if (!dialogs_.question("Wollen Sie jetzt eine neue Gruppe anlegen und dieser Datei zuordnen?"))
            return false;
        auto neu = dialogs_.input("Gruppenname", "Bitte neuen Gruppennamen eingeben:", "");
        if (!neu || pf::trim_copy(*neu).empty())
            return false;
        name = pf::trim_copy(*neu);
    }
    if (!gruppen.von_hand(name)) {
        dialogs_.information("Diese Gruppe ist bereits zugeordnet!");
        return false;
    }
    aendern();
    return true;
}

bool Tageditor::gruppe_entfernen(std::optional<std::size_t> zeile) {
    // A missing row and a row outside the table both lead to the same notice.
    if (!zeile || *zeile >= gruppen.zeilen().size()) {
        dialogs_.information("Bitte zuerst Gruppe wählen aus der diese Datei entfernt werden soll!");
        return false;
    }
    gruppen.zeile_leeren(*zeile);
    aendern();
    return true;
}

bool Tageditor::cover_hinzufuegen(const std::string &bilddatei, std::uint8_t typ) {
    if (!tagA_.SetCoverFromFile(bilddatei, typ)) {
        dialogs_.warning("Fehler beim Laden des Covers, bitte wählen Sie eine andere Datei bzw. einen anderen "
                         "Dateityp");
        return false;
    }
    aendern();
    return true;
}

void Tageditor::covers_loeschen() {
    tagA_.ClearCovers();
    aendern();
}

std::string Tageditor::cover_exportname(int i) const {
    std::string bytes, format;
    std::string endung = ".jpg";
    // The extension follows the cover's MIME type; an unknown type or a missing cover keeps
    // ".jpg".
    if (tagA_.GetNewCoverInstance(i, bytes, format)) {
        if (format == "image/bmp")
            endung = ".bmp";
        else if (format == "image/png")
            endung = ".png";
        else if (format == "image/gif")
            endung = ".gif";
        else if (format == "image/tiff")
            endung = ".tiff";
    }
    const std::string_view ext = pf::extract_file_ext(pfad_);
    // Example: "/m/song.flac" with a PNG cover gives "/m/song_Cover.png".
    return pfad_.substr(0, pfad_.size() - ext.size()) + "_Cover" + endung;
}

bool Tageditor::cover_exportieren(int i, const std::string &ziel) {
    std::string bytes, format;
    // Cover indexes are passed on to GetNewCoverInstance unchanged; an index it rejects exports
    // nothing.
    if (!tagA_.GetNewCoverInstance(i, bytes, format))
        return false;
    // An existing target is replaced only after a confirmation.
    if (pf::file_exists(ziel) && !dialogs_.question_destructive("Datei existiert bereits, überschreiben?"))
        return false;
    std::string fehler;
    if (!pf::write_file_atomic(ziel, bytes, &fehler)) {
        dialogs_.warning(fehler);
        return false;
    }
    return true;
}

std::string Tageditor::anzeigename() const {
    // The advanced tag's value wins when it is not blank; the file name without its extension is
    // the last fallback.
    const std::string t =
        !pf::trim_copy(erweitert.Title).empty() ? pf::trim_copy(erweitert.Title) : pf::trim_copy(einfach.Title);
    const std::string a =
        !pf::trim_copy(erweitert.Artist).empty() ? pf::trim_copy(erweitert.Artist) : pf::trim_copy(einfach.Artist);
    if (!t.empty() && !a.empty())
        return a + " - " + t;
    if (!t.empty())
        return t;
    if (!a.empty())
        return a;
    return md::dateiname_ohne_endung(md::dateiname_ohne_pfad(pfad_));
}

bool Tageditor::umbenennen() {
    const std::string alt = md::dateiname_ohne_pfad(pfad_);
    std::string vorschlag = alt;
    if (dialogs_.question("Wollen Sie einen neuen Dateinamen aus dem Tag erzeugen (sofern möglich)?")) {
        // The advanced field is used unless it is blank, and then the simple one is used.
        const auto waehle = [](const std::string &a, const std::string &b) { return pf::trim_copy(a).empty() ? b : a; };
        const std::string v = kk::tags::umbenennen_vorschlag(pfad_, waehle(erweitert.Artist, einfach.Artist),
                                                             waehle(erweitert.Title, einfach.Title));
        if (!v.empty())
            vorschlag = v;
    }
    auto neu = dialogs_.input("Umbenennen", "Bitte neuen Namen eingeben:", vorschlag);
    // Cancelling and an unchanged name both do nothing.
    if (!neu || *neu == alt)
        return false;
    return umbenennen_in(*neu);
}

bool Tageditor::umbenennen_in(const std::string &neuer_name) {
    // A bare name within the folder: a separator or a dot name would move the file elsewhere, and an existing
    // file is never replaced.
    if (neuer_name.empty() || neuer_name.find('/') != std::string::npos || neuer_name == "." || neuer_name == ".." ||
        neuer_name.find('\0') != std::string::npos) {
        dialogs_.warning(umbenennfehler);
        return false;
    }
    const std::string ziel = pf::path_join(pf::extract_file_dir(pfad_), neuer_name);
    std::string fehler;
    // The third argument is false, so an existing target is not overwritten and the rename fails
    // instead.
    if (!pf::rename_file(pfad_, ziel, false, &fehler)) {
        dialogs_.warning(umbenennfehler);
        return false;
    }
    pfad_ = ziel;
    if (ext_)
        ext_->o_dateinameneu = ziel;
    datei_veraendert_ = true;
    return true;
}

// ---- Ok and saving ----

bool Tageditor::ok(Rtageditextoutaktion aktion) {
    // Unchanged fields close without any write.
    if (geaendert_) {
        if (pfad_.empty()) {
            dialogs_.warning("interner Fehler: geladener Dateiname ungbekannt!");
            return false;
        }
        if (!pf::file_exists(pfad_)) {
            dialogs_.warning("interner Fehler: geladener Dateiname existiert nicht!");
            return false;
        }
        busy("Speichern wird vorbreitet");
        busy("Aktualisieren der Datei");
        if (!speichern()) {
            busy("");
            return false;
        }
    }
    // The record tells how the window was left only once it really closes.
    if (ext_) {
        ext_->o_aktion = aktion;
        ext_->o_anzeigename = anzeigename();
        ext_->o_gruppen = gruppen.zurueckgelesen();
        // A rating that is switched off is reported as 0.
        ext_->o_wertung = wertung_an ? wertung : 0;
    }
    busy("Oberfläche löschen");
    busy("");
    return true;
}

void Tageditor::abbrechen() {
    if (ext_)
        ext_->o_aktion = Rtageditextoutaktion::oa_Cancel;
}

bool Tageditor::hardlinks_klaeren() {
    HardlinkWahl wahl = hardlinks;
    // Asks only when the setting says so and the file has more than one name. Yes changes all
    // names, No gives this name its own copy, and any other answer aborts before anything is
    // written.
    if (wahl == HardlinkWahl::Fragen && namen_anzahl(pfad_) > 1) {
        switch (dialogs_.question_cancel(text_weitere_namen(pfad_) + text_weitere_namen_frage)) {
        case kk::ui::Answer::Yes:
            wahl = HardlinkWahl::Alle;
            break;
        case kk::ui::Answer::No:
            wahl = HardlinkWahl::Trennen;
            break;
        default:
            return false;
        }
    }
    // Both tag objects get the choice before any save or delete writes.
    tagS_.set_hardlinks(wahl);
    tagA_.set_hardlinks(wahl);
    return true;
}

bool Tageditor::speichern() {
    busy("Datenverarbeitung");
    // Changes to a file none of whose tags can be written are not reported as saved.
    if (!(erweitert_sichtbar && erweitert_schreibbar) && !(einfach_sichtbar && einfach_schreibbar)) {
        dialogs_.warning(speicherfehler + "\n\r(" + pfad_ + ": " + text_format_schreibt_nicht + ")");
        busy("");
        return false;
    }
    if (!hardlinks_klaeren()) {
        busy("");
        return false;
    }
    // An MP3 whose ID3v2 tag is rewritten carries its ID3v1 block in the same rewrite: the audio is copied once
    // and both tags change together or not at all.
    // A file without an ID3v1 tag gets one only when the user filled it in.
    const bool einfach_schreiben =
        einfach_sichtbar && einfach_schreibbar && (tagS_.tagPresent() || !(einfach == einfach_geladen_));
    // Only when the advanced save rewrites an ID3v2 tag does the simple block travel inside that
    // rewrite instead of being saved on its own.
    const bool zusammen =
        einfach_schreiben && erweitert_sichtbar && erweitert_schreibbar && TAdvancedTag::schreibt_id3v2(pfad_);
    if (einfach_schreiben) {
        busy("Aktualisieren der Datei (einfacher Tag)");
        tagS_.supportedtags() = einfach;
        if (zusammen) {
            // The block is only handed over here; it is written by the advanced save below.
            tagA_.id3v1_mitschreiben(tagS_.block_bauen());
        } else if (!tagS_.savetofile(pfad_)) {
            dialogs_.warning(speicherfehler + " (simple tag)\n\r(" + tagS_.error() + ")");
            busy("");
            return false;
        }
    }
    busy("Aktualisieren der Datei (erweiterter Tag)");
    if (erweitert_sichtbar && erweitert_schreibbar) {
        RAdvancedTags t = erweitert;
        // Groups and rating live in the advanced tag, so they are taken from the table and the
        // switch at save time.
        t.v_groups = gruppen.zurueckgelesen();
        t.v_rating = wertung_an ? wertung : 0;
        tagA_.set_supportedtags(t);
        prozent_ = -1;
        if (!tagA_.savetofile(
                pfad_, [this](long long g, long long f, const std::string &s) { fortschritt(g, f, s); }, unicode)) {
            // After a failed save the handed-over block is dropped so that it cannot be written by
            // a later save.
            tagA_.id3v1_mitschreiben(std::nullopt);
            dialogs_.warning(speicherfehler + " (advanced tag)\n\r(" + tagA_.Error() + ")");
            busy("");
            return false;
        }
    }
    busy("");
    return true;
}

bool Tageditor::automatik() {
    // Without a caller record or without anything to apply there is nothing to do automatically.
    if (!ext_ || (ext_->i_wertung <= 0 && pf::trim_copy(ext_->i_gruppen).empty())) {
        dialogs_.warning("Tageditor mit Aktion aufgerufen, aber keine Gruppe und Wertung übergeben!");
        return false;
    }
    // A file whose tag holds no rating and groups is not rewritten for nothing.
    if (!kann_wertung())
        return false;
    geaendert_ = false;
    ext_->o_aktion = Rtageditextoutaktion::oa_AutoOk;
    // Overwriting sets the passed values; otherwise groups are added and the rating is only
    // raised.
    const bool ueberschreiben = ext_->i_aktion == Rtageditextautorunaktion::ia_AutoOverwriteRating;
    // Groups first: overwriting empties the table (and, with no rating passed, the rating too); a passed rating
    // is applied afterwards, so it survives.
    if (!pf::trim_copy(ext_->i_gruppen).empty()) {
        if (ueberschreiben) {
            gruppen.leeren();
            if (ext_->i_wertung <= 0)
                wertung_an = false;
        }
        gruppen.hinzufuegen(ext_->i_gruppen, 'A');
        aendern();
    }
    if (ext_->i_wertung > 0) {
        const std::int32_t neu = std::clamp(ext_->i_wertung, 1, 5);
        const std::int32_t datei = wertung_an ? wertung : 0;
        // Example: a file rating of 4 with 2 passed stays 4 unless overwriting, which makes it 2.
        // A file with no rating counts as 0, so any passed rating is applied.
        if (ueberschreiben ? datei != neu : datei < neu)
            wertung = neu;
        wertung_an = true;
        aendern();
    }
    // ok saves and fills the record as for a closing window; its result is the result of the
    // automatic run.
    const bool ergebnis = ok(Rtageditextoutaktion::oa_AutoOk);
    return ergebnis;
}

} // namespace kk::tags
