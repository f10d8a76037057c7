/*
 * Reads, writes and removes a media file's tag through a static table with one row per tag format,
 * each row giving the extensions it takes and plain function pointers for reading, writing and
 * reading from an open file. Readers run for every row whose extensions match the file name, in
 * table order, and all fill the one data handler `dh_`. Writing and removing go only through the
 * owner row, the last matching one. Each load, and `kill` before it writes, calls `cleanup` first,
 * so nothing from a previous file survives into the data handler.
 */
#include "tags/advanced_tag.h"

#include "media/file_types.h"
#include "platform/files.h"
#include "tags/tag_midi.h"
#include "tags/tag_mp4.h"
#include "tags/tag_vorbis.h"
#include "tags/tag_wav.h"
#include "tags/tag_wma.h"

namespace kk::tags {

namespace pf = kk::platform;

namespace {

// ID3 goes through the facade's own `fID3` member, which outlives the call; the other formats
// below build a fresh object around the data handler each time.
bool id3_lesen(TAdvancedTag &t, const std::string &f, bool bin) {
    return t.id3().loadfromfile_id3v2(f, RTagtyp::tt_id3v2, bin);
}
bool id3_schreiben(TAdvancedTag &t, const std::string &f, bool keintag, const PcbTagUserProcess &cb, bool uni) {
    return t.id3().savetofile_id3v2(f, keintag, cb, uni);
}

// The other formats' objects hold nothing but the data handler: they are made for each call.
bool wma_lesen(TAdvancedTag &t, const std::string &f, bool) {
    return TAdvancedWMA(t.datahandler()).loadfromfile_wma(f, RTagtyp::tt_wma);
}
bool wma_schreiben(TAdvancedTag &t, const std::string &f, bool keintag, const PcbTagUserProcess &, bool) {
    return TAdvancedWMA(t.datahandler()).savetofile_wma(f, keintag);
}
bool flac_lesen(TAdvancedTag &t, const std::string &f, bool bin) {
    return TAdvancedVORBIS(t.datahandler()).loadfromfile_vorbis(f, RTagtyp::tt_flac, bin);
}
bool flac_schreiben(TAdvancedTag &t, const std::string &f, bool keintag, const PcbTagUserProcess &cb, bool) {
    return TAdvancedVORBIS(t.datahandler()).savetofile_vorbis(f, keintag, RTagtyp::tt_flac, cb);
}
bool ogg_lesen(TAdvancedTag &t, const std::string &f, bool) {
    return TAdvancedVORBIS(t.datahandler()).loadfromfile_vorbis(f, RTagtyp::tt_vorbis);
}
bool mp4_lesen(TAdvancedTag &t, const std::string &f, bool bin) {
    return TAdvancedMP4(t.datahandler()).loadfromfile_mp4(f, bin, RTagtyp::tt_mp4);
}
bool midi_lesen(TAdvancedTag &t, const std::string &f, bool) {
    return TAdvancedMIDI(t.datahandler()).loadfromfile_midi(f, RTagtyp::tt_midi);
}
bool wav_lesen(TAdvancedTag &t, const std::string &f, bool) {
    return TAdvancedWav(t.datahandler()).loadfromfile_wav(f, RTagtyp::tt_wav);
}

using kk::media::BoundedFile;
bool id3_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool bin) {
    return t.id3().loadfromfile_id3v2(n, f, RTagtyp::tt_id3v2, bin);
}
bool wma_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool) {
    return TAdvancedWMA(t.datahandler()).loadfromfile_wma(n, f, RTagtyp::tt_wma);
}
bool flac_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool bin) {
    return TAdvancedVORBIS(t.datahandler()).loadfromfile_vorbis(n, f, RTagtyp::tt_flac, bin);
}
bool ogg_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool) {
    return TAdvancedVORBIS(t.datahandler()).loadfromfile_vorbis(n, f, RTagtyp::tt_vorbis);
}
bool mp4_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool bin) {
    return TAdvancedMP4(t.datahandler()).loadfromfile_mp4(n, f, bin, RTagtyp::tt_mp4);
}
bool midi_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool) {
    return TAdvancedMIDI(t.datahandler()).loadfromfile_midi(n, f, RTagtyp::tt_midi);
}
bool wav_lesen_offen(TAdvancedTag &t, const std::string &n, const BoundedFile &f, bool) {
    return TAdvancedWav(t.datahandler()).loadfromfile_wav(n, f, RTagtyp::tt_wav);
}

// True when any of the row's extension lists holds the file's type; each list is fetched by
// calling its function.
bool in_zeile(const Tagformat &z, const std::string &filename) {
    for (auto liste : z.listen)
        if (kk::media::dateityp_in_liste(filename, liste()))
            return true;
    return false;
}

// The row whose tag a file carries: the last one that takes its extension (an .m4a is read for an ID3 tag too,
// but it is an MP4 file). Only this row may write the file: another format's tag written into it would damage it.
const Tagformat *eigentuemer(const std::string &filename) {
    // Keeps overwriting `e` so the last matching row wins, e.g. for .m4a the MP4 row beats the
    // earlier ID3 row; nullptr when no row matches.
    const Tagformat *e = nullptr;
    for (const Tagformat &z : tagformate())
        if (in_zeile(z, filename))
            e = &z;
    return e;
}

} // namespace

// Built once on first use and never changed, so the row addresses handed out by `eigentuemer` stay
// valid. Only the ID3, WMA and FLAC rows have writers; the covers and rating flags matter only
// through the owner row in `tagsupport`.
const std::vector<Tagformat> &tagformate() {
    static const std::vector<Tagformat> t = {
        {{kk::media::typen_mp3, kk::media::typen_mp2, kk::media::typen_aac},
         RTagtyp::tt_id3v2,
         id3_lesen,
         id3_schreiben,
         true,
         true,
         id3_lesen_offen},
        {{kk::media::typen_wma, kk::media::typen_wmv},
         RTagtyp::tt_wma,
         wma_lesen,
         wma_schreiben,
         false,
         true,
         wma_lesen_offen},
        {{kk::media::typen_flac}, RTagtyp::tt_flac, flac_lesen, flac_schreiben, true, false, flac_lesen_offen},
        {{kk::media::typen_ogg}, RTagtyp::tt_vorbis, ogg_lesen, nullptr, false, false, ogg_lesen_offen},
        {{kk::media::typen_mid}, RTagtyp::tt_midi, midi_lesen, nullptr, false, false, midi_lesen_offen},
        {{kk::media::typen_wav}, RTagtyp::tt_wav, wav_lesen, nullptr, false, false, wav_lesen_offen},
        // After the ID3 row, which also takes .m4a: an MP4 file's own metadata wins.
        {{kk::media::typen_mp4}, RTagtyp::tt_mp4, mp4_lesen, nullptr, false, false, mp4_lesen_offen},
    };
    return t;
}

// `fID3` is bound to `dh_` here, which works only because `dh_` is declared before `fID3` in the
// class and is therefore constructed first.
TAdvancedTag::TAdvancedTag() : fID3(dh_) {
    cleanup(false);
}

TAdvancedTag::~TAdvancedTag() = default;

void TAdvancedTag::tagsupport(const std::string &filename, bool &supportread, bool &supportwrite, bool &supportcover,
                              bool &supportrating) {
    // Starts from all false, so a file with no matching row reports no support at all.
    supportread = supportwrite = supportcover = supportrating = false;
    // Reading is supported if any matching row has a reader. Writing, covers and rating come only
    // from the owner row: an .m4a reads (ID3 and MP4 rows) but reports no write support, since the
    // MP4 row has no writer.
    for (const Tagformat &z : tagformate())
        if (in_zeile(z, filename))
            supportread = supportread || z.lesen;
    if (const Tagformat *e = eigentuemer(filename); e && e->schreiben) {
        supportwrite = true;
        supportcover = e->covers;
        supportrating = e->rating;
    }
}

void TAdvancedTag::cleanup(bool keepmoretags) {
    dh_.fError.clear();
    // Resets the kind to unsupported so that, after a load where no reader ran, the result reads
    // as "no tag" rather than the previous file's kind.
    dh_.ftagtyp = RTagtyp::tt_unsupported;
    dh_.ftagvers = 0;
    dh_.ftagsize = 0;
    dh_.ftagpresent = false;
    dh_.fTags = {};
    dh_.ClearCovers();
    dh_.fMehrfach.clear();
    dh_.fCoversGelesen = true;
    // `keepmoretags` lets a caller keep the raw extra tags while everything else is reset.
    if (!keepmoretags)
        dh_.fMoreTags.clear();
}

bool TAdvancedTag::loadfromfile(const std::string &filename, bool readbinaryobjects) {
    // Always cleared first so a failed or partial load leaves nothing from an earlier file.
    cleanup(false);
    if (!pf::file_exists(filename)) {
        dh_.fError = filename + " Datei wurde nicht gefunden";
        return false;
    }
    // Every matching row's reader runs in table order, and the first one to fail ends the load
    // with false. A file whose extension no row takes returns true with the tag kind left
    // unsupported.
    for (const Tagformat &z : tagformate())
        if (z.lesen && in_zeile(z, filename) && !z.lesen(*this, filename, readbinaryobjects))
            return false;
    return true;
}

// Unlike the name-only overload, it does not check that the file exists, since the caller already
// holds it open.
bool TAdvancedTag::loadfromfile(const std::string &filename, const kk::media::BoundedFile &f, bool readbinaryobjects) {
    cleanup(false);
    for (const Tagformat &z : tagformate()) {
        if (!z.lesen || !in_zeile(z, filename))
            continue;
        // A row without an open-file reader falls back to reading by name, which reopens the file.
        const bool ok = z.lesen_offen ? z.lesen_offen(*this, filename, f, readbinaryobjects)
                                      : z.lesen(*this, filename, readbinaryobjects);
        if (!ok)
            return false;
    }
    return true;
}

bool TAdvancedTag::schreibt_id3v2(const std::string &filename) {
    const Tagformat *e = eigentuemer(filename);
    // Compares the owner row's writer pointer with the ID3 writer, so an .m4a (owner MP4) gives
    // false even though its ID3 tag is read.
    return e && e->schreiben == id3_schreiben;
}

bool TAdvancedTag::savetofile(const std::string &filename, const PcbTagUserProcess &cb, bool writeunicode) {
    dh_.fError.clear();
    if (!pf::file_exists(filename)) {
        dh_.fError = filename + " Datei wurde nicht gefunden";
        return false;
    }
    const Tagformat *e = eigentuemer(filename);
    if (!e || !e->schreiben) {
        dh_.fError = filename + ": " + text_format_schreibt_nicht;
        return false;
    }
    // `keintag` false writes the fields currently held in the data handler.
    return e->schreiben(*this, filename, false, cb, writeunicode);
}

bool TAdvancedTag::kill(const std::string &filename, const PcbTagUserProcess &cb) {
    dh_.fError.clear();
    if (!pf::file_exists(filename)) {
        dh_.fError = filename + " Datei wurde nicht gefunden";
        return false;
    }
    const Tagformat *e = eigentuemer(filename);
    if (!e || !e->schreiben) {
        dh_.fError = filename + ": " + text_format_schreibt_nicht;
        return false;
    }
    // Cleared only after both checks pass, so a refused removal keeps the loaded fields. The
    // writer then runs with empty fields and `keintag` true.
    cleanup(false);
    return e->schreiben(*this, filename, true, cb, false);
}

} // namespace kk::tags
