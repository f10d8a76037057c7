/*
 * Reads the tags and technical header facts of one media file and packs them into the
 * TAB-separated subfield string (zinf) kept in the index. It also builds display names, merge
 * rules, CUE rows and group lists. Two static Tagleser objects each hold a reader pair behind a
 * mutex: one serves zinf reads, the other tag-only reads. A read opens the file once and keeps its
 * head in memory. It loads the ID3v1 tag and then the multi-format tag, merges their values with
 * the latter preferred, and, when a zinf target is given, reads the frame header and appends the
 * subfields in fixed order.
 */
#include "index/index_record.h"

#include <mutex>

#include "media/file_types.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tags/advanced_tag.h"
#include "tags/simple_tag.h"

namespace kk::indexing {
namespace {

namespace pf = kk::platform;
namespace md = kk::media;

bool leer_getrimmt(std::string_view s) {
    return pf::trim(s).empty();
}

// A value from the ID3v1 tag, replaced by the multi-format tag's value when that tag is there and has one.
std::string vorrang(const std::string &v1, const std::string &erweitert, bool erweitert_da, bool null_fehlt = false) {
    // With null_fehlt, a trimmed "0" counts as no value. For a track, v1 "5" and a multi-format
    // "0" therefore give "5".
    auto brauchbar = [null_fehlt](const std::string &s) {
        const std::string_view t = pf::trim(s);
        return !t.empty() && !(null_fehlt && t == "0");
    };
    std::string r;
    // A blank value from either tag never replaces a usable one. For example, v1 "Abba" and a
    // multi-format "  " give "Abba". When both are blank, the result is empty.
    if (brauchbar(v1))
        r = v1;
    if (erweitert_da && brauchbar(erweitert))
        r = erweitert;
    return r;
}

// A value becomes one subfield: a TAB inside it would shift every later subfield, so it becomes a blank.
void anhaengen(std::string &zinf, std::string_view wert) {
    for (char c : wert)
        zinf += c == db::subfield_separator ? ' ' : c;
    zinf += db::subfield_separator;
}

// The first bytes of a file every reader is given from memory: the headers, the tag and the first frames of
// a typical file, and the whole of a small one. WAV and WMA files keep their facts in the first few kB.
std::size_t kopf_vorrat(const std::string &datei) {
    // The extension decides the size: WAV and WMA get 4096 bytes, every other type 16384.
    if (md::dateityp_in_liste(datei, md::typen_wav()) || md::dateityp_in_liste(datei, md::typen_wma()))
        return 4096;
    return 16384;
}

// One pair of reader objects with its lock: they are reused for every file.
class Tagleser {
public:
    bool lesen(const std::string &datei, bool doalwaysframescan, bool donotframescan, std::string &fehler,
               std::string *zinf, Tagwerte &werte, const md::PcbStatus &cb_status,
               std::optional<std::int64_t> dateizeit = std::nullopt, md::BoundedFile *gegeben = nullptr) {
        // The lock serializes every use of the shared reader pair. The outputs are reset first so
        // a failed read never leaves the previous file's values behind.
        std::lock_guard lock(mutex_);
        fehler.clear();
        werte = Tagwerte{};
        if (zinf)
            zinf->clear();
        if (datei.empty())
            return false;
        // The file is opened once for all readers; when that fails, each reader tries on its own and reports.
        std::optional<md::BoundedFile> eigen;
        md::BoundedFile *offen = gegeben;
        if (!offen) {
            // When the caller has already opened the file, that handle is used and nothing is
            // opened here.
            eigen = md::BoundedFile::open_regular(datei);
            if (eigen)
                offen = &*eigen;
        }
        if (offen)
            offen->keep_head(kopf_vorrat(datei));
        // When the first load fails and zinf is wanted, the read ends at once. A tag-only read
        // goes on to the second load, but even if that load succeeds, the error still set makes it
        // return false below.
        if (!(offen ? v1_.loadfromfile(datei, *offen) : v1_.loadfromfile(datei))) {
            fehler = "Fehler beim Laden des Tag " + v1_.error();
            // tagslesen still tries the other tag: its error text then replaces this one.
            if (zinf)
                return false;
        }
        if (!(offen ? tag_.loadfromfile(datei, *offen, false) : tag_.loadfromfile(datei, false))) {
            fehler = "Fehler beim Laden des Tag " + tag_.Error();
            return false;
        }
        if (!fehler.empty())
            return false;
        const tags::RSimpleTags &s = v1_.supportedtags();
        const bool da = tag_.TagPresent();
        werte.title = vorrang(s.Title, tag_.Title(), da);
        werte.artist = vorrang(s.Artist, tag_.Artist(), da);
        werte.album = vorrang(s.Album, tag_.Album(), da);
        werte.year = vorrang(s.Year, tag_.Year(), da);
        werte.genre = vorrang(s.genre, tag_.Genre(), da);
        werte.comment = vorrang(s.comment, tag_.Comment(), da);
        werte.track = vorrang(s.Track, tag_.Track(), da, true);
        if (!zinf)
            return true;

        // Without an open file, the header reader opens the file itself.
        md::RHeaderinf h;
        if (offen)
            md::TMediaInfo::ReadFrameHeader(datei, *offen, doalwaysframescan, donotframescan, cb_status, h);
        else
            md::TMediaInfo::ReadFrameHeader(datei, doalwaysframescan, donotframescan, cb_status, h);
        std::string laenge, version, layer, kanaele, rate, bitrate;
        if (h.FormatReadOk) {
            switch (h.Format) {
            case md::RHeaderInfFormat::HIF_MPEG:
                laenge = md::sekunden_als_text(h.TimeSec);
                version = "Version " + h.Mpeg.vers;
                layer = "Layer " + std::to_string(h.Mpeg.layer);
                kanaele = h.Mpeg.channelmode;
                rate = std::to_string(h.Mpeg.samplingrate) + " Hz";
                bitrate = std::to_string(h.Mpeg.bitrate) + " kBit";
                break;
            case md::RHeaderInfFormat::HIF_FLAC:
                laenge = md::sekunden_als_text(h.TimeSec);
                kanaele = std::to_string(h.Flac.channels) + " Channels";
                rate = std::to_string(h.Flac.samlingRate);
                break;
            case md::RHeaderInfFormat::HIF_WAV:
                laenge = md::sekunden_als_text(h.TimeSec);
                kanaele = std::to_string(h.Wave.WaveFormatEx.nChannels) + " Channels";
                rate = std::to_string(h.Wave.WaveFormatEx.nSamplesPerSec) + " Hz";
                // Integer division: 176400 bytes per second gives "172 kByte/sec".
                bitrate = std::to_string(h.Wave.WaveFormatEx.nAvgBytesPerSec / 1024) + " kByte/sec";
                break;
            case md::RHeaderInfFormat::HIF_UNKNOWN:
                break;
            default: { // the containers
                const md::RHeaderInfStream &st = h.Stream;
                laenge = md::sekunden_als_text(h.TimeSec);
                if (st.channels > 0)
                    kanaele = std::to_string(st.channels) + " Channels";
                if (st.samplingrate > 0)
                    rate = std::to_string(st.samplingrate) + " Hz";
                if (st.bitrate > 0)
                    bitrate = std::to_string(st.bitrate) + " kBit";
                break;
            }
            }
        }
        std::string datum;
        // A time given by the caller is used as is. Otherwise the file's modification time is
        // asked for, and if that also fails, the date subfield stays empty.
        if (!dateizeit)
            dateizeit = pf::file_mtime(datei);
        if (auto t = dateizeit)
            datum = pf::format_datetime(pf::local_from_unix(*t));

        std::string &z = *zinf;
        z.reserve(128);
        anhaengen(z, werte.album);
        anhaengen(z, laenge);
        anhaengen(z, version);
        anhaengen(z, layer);
        anhaengen(z, kanaele);
        anhaengen(z, rate);
        anhaengen(z, bitrate);
        anhaengen(z, werte.genre);
        // Rating, groups and BPM are taken only from a present multi-format tag. A rating of 0 or
        // less gives an empty subfield.
        anhaengen(z, da && tag_.v_rating() > 0 ? std::to_string(tag_.v_rating()) : std::string());
        anhaengen(z, da && !leer_getrimmt(tag_.v_groups()) ? tag_.v_groups() : std::string());
        anhaengen(z, datum);
        anhaengen(z, werte.track);
        anhaengen(z, da && !leer_getrimmt(tag_.Bpm()) ? tag_.Bpm() : std::string());
        anhaengen(z, werte.year);
        // The two empty subfields are written only to hold their positions, so the sync position
        // stays the last of the 17 subfields.
        anhaengen(z, "");
        anhaengen(z, "");
        anhaengen(z, da && tag_.v_synchpos() > 0 ? std::to_string(tag_.v_synchpos()) : std::string());
        return true;
    }

private:
    std::mutex mutex_;
    tags::TSimpleTag v1_;
    tags::TAdvancedTag tag_;
};

Tagleser &zinf_leser() {
    static Tagleser leser;
    return leser;
}

Tagleser &tags_leser() {
    static Tagleser leser;
    return leser;
}

} // namespace

db::Rindexeinstellungen index_spalteneinstellungen() {
    return {true, false, false, false};
}

std::vector<std::string> ignorewoerter_vorgabe() {
    // Empty entries are skipped by anzeigename_abgelehnt, so they reject nothing.
    return {"Various",  "Track",     "Artist",  "Audiotrack", "Title", "Titel",
            "untitled", "unbekannt", "unknown", "",           "",      ""};
}

// Example: title "Song" and artist "Band" give "Band - Song". With only one of them, that one is
// used, and with neither the result is empty.
std::string anzeigename_zusammensetzen(std::string_view title, std::string_view artist) {
    const std::string_view t = pf::trim(title), a = pf::trim(artist);
    std::string r;
    if (!t.empty() && !a.empty())
        r = std::string(a) + " - " + std::string(t);
    else if (!t.empty())
        r = t;
    else if (!a.empty())
        r = a;
    return pf::trim_copy(r);
}

bool anzeigename_abgelehnt(std::string_view name, const std::vector<std::string> &ignorewoerter) {
    const std::string n = md::grossbuchstaben(name);
    for (const auto &w : ignorewoerter) {
        if (w.empty())
            continue;
        // The match is on substrings in upper case, so the word "Track" rejects "Track 01 - Intro"
        // and also "Soundtrack".
        if (n.find(md::grossbuchstaben(w)) != std::string::npos)
            return true;
    }
    return false;
}

std::string anzeigename(std::string_view datei, std::string_view title, std::string_view artist,
                        const std::vector<std::string> &ignorewoerter) {
    std::string name = anzeigename_zusammensetzen(title, artist);
    if (!name.empty() && !anzeigename_abgelehnt(name, ignorewoerter))
        return name;
    // An empty or rejected tag name falls back to the file name without its extension.
    return md::dateiname_ohne_endung(datei);
}

void tagslesen(const std::string &datei, Tagwerte &werte, std::string &fehler) {
    zinf_leser(); // both readers exist before the first call from another thread
    // Tag-only reads pass no zinf target and no scan status, so no frame header is read.
    tags_leser().lesen(datei, false, false, fehler, nullptr, werte, {});
}

bool zinf_lesen(const std::string &datei, bool doalwaysframescan, bool donotframescan, std::string &fehler,
                std::string &zinf, const md::PcbStatus &cb_status) {
    Tagwerte werte;
    return zinf_leser().lesen(datei, doalwaysframescan, donotframescan, fehler, &zinf, werte, cb_status);
}

bool zinf_und_tags_lesen(const std::string &datei, bool doalwaysframescan, bool donotframescan, std::string &fehler,
                         std::string &zinf, Tagwerte &werte, const md::PcbStatus &cb_status,
                         std::optional<std::int64_t> dateizeit) {
    return zinf_leser().lesen(datei, doalwaysframescan, donotframescan, fehler, &zinf, werte, cb_status, dateizeit);
}

bool zinf_und_tags_lesen(const std::string &datei, md::BoundedFile &offen, bool doalwaysframescan, bool donotframescan,
                         std::string &fehler, std::string &zinf, Tagwerte &werte, const md::PcbStatus &cb_status,
                         std::optional<std::int64_t> dateizeit) {
    // The time of the open file, when it has one, is preferred to the time the caller passed.
    return zinf_leser().lesen(datei, doalwaysframescan, donotframescan, fehler, &zinf, werte, cb_status,
                              offen.mtime() ? offen.mtime() : dateizeit, &offen);
}

db::mergesubfieldsrules zinf_mergeregeln(bool tagsvorrang) {
    // Every subfield defaults to rule 2. Subfields 9 and 10, the rating and the groups, switch
    // between 2 and 3 with tagsvorrang. Subfields 15 and 16, the two written empty, always get 3.
    db::mergesubfieldsrules r(zinf_anzahl, 2);
    r[9 - 1] = tagsvorrang ? 2 : 3;
    r[10 - 1] = tagsvorrang ? 2 : 3;
    r[15 - 1] = 3;
    r[16 - 1] = 3;
    return r;
}

db::dbrowdata cue_trackzeile(const std::string &cuedatei, const Rcueentry &track) {
    db::dbrowdata z(index_spaltenzahl);
    // Only the display name and file columns are set. Every other column stays empty.
    z[sp_anzeigename] = track.artist + " - " + track.title + " [CUE " + track.index + "]";
    z[sp_datei] = cuedatei;
    return z;
}

std::string cue_anzeigename(std::string_view cuedatei) {
    return md::dateiname_ohne_endung(cuedatei) + " [CUE]";
}

void gruppen_sammeln(std::string_view zinf, std::vector<std::string> &gruppenliste) {
    const std::string gruppen = db::getsubfield(zinf, zinf_gruppen);
    std::size_t pos = 0;
    // The condition pos <= size also handles the part after the last "/". Setting pos to size + 1
    // ends the loop. Example: "Rock/ pop /rock" adds "Rock" and "pop"; "rock" is already there in
    // another letter case.
    while (pos <= gruppen.size()) {
        std::size_t ende = gruppen.find('/', pos);
        if (ende == std::string::npos)
            ende = gruppen.size();
        std::string teil = pf::trim_copy(std::string_view(gruppen).substr(pos, ende - pos));
        pos = ende + 1;
        if (teil.empty())
            continue;
        const std::string gross = md::grossbuchstaben(teil);
        bool vorhanden = false;
        for (const auto &g : gruppenliste)
            if (md::grossbuchstaben(g) == gross) {
                vorhanden = true;
                break;
            }
        if (!vorhanden)
            gruppenliste.push_back(std::move(teil));
    }
}

} // namespace kk::indexing
