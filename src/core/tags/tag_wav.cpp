/*
 * Reads the text fields of a WAV file's RIFF INFO list into the data handler's tag fields, read
 * only. The load entry points reset the handler's tag state, open or take the file and hand it to
 * wav_auswerten. That function walks the top-level chunks from offset 12 up to the first LIST
 * chunk, then reads that chunk's content. If the content starts with INFO, info_auswerten steps
 * through its sub-chunks and copies the known ones into fields through the id table in feld.
 */
#include "tags/tag_wav.h"

#include "media/byte_cursor.h"
#include "platform/text.h"

namespace kk::tags {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

// A file of tiny chunks ends the walk after this many.
constexpr int max_chunks = 100000;

// Returns the tag field that a four-character INFO id maps to, or nullptr for an id not in the
// table; that field is then overwritten. Ids are compared exactly, so "inam" does not match
// "INAM".
std::string *feld(RAdvancedTags &t, std::string_view id) {
    struct Zeile {
        const char *id;
        std::string RAdvancedTags::*feld;
    };
    static const Zeile tabelle[] = {
        {"ITRK", &RAdvancedTags::Track},     {"INAM", &RAdvancedTags::Title},    {"IART", &RAdvancedTags::Artist},
        {"IALB", &RAdvancedTags::Album},     {"IYER", &RAdvancedTags::Year},     {"IGNR", &RAdvancedTags::genre},
        {"ICMT", &RAdvancedTags::comment},   {"ICOM", &RAdvancedTags::composer}, {"IURL", &RAdvancedTags::url},
        {"BCPR", &RAdvancedTags::copyright}, {"ISFT", &RAdvancedTags::encoder},  {"IPBM", &RAdvancedTags::bpm},
    };
    for (const Zeile &z : tabelle)
        if (id == z.id)
            return &(t.*z.feld);
    return nullptr;
}

} // namespace

// `liste` is the LIST content. Offset 4 skips the "INFO" type, which the caller has already
// checked. The loop runs only while a whole 8-byte sub-chunk header fits, so the size read below
// always exists.
void TAdvancedWav::info_auswerten(TAdvancedDatahandler &dh, std::string_view liste) {
    std::size_t p = 4;
    while (p + 8 <= liste.size()) {
        std::string_view id = liste.substr(p, 4);
        // The mask keeps the size below 2^31, so `inhalt + groesse` cannot wrap.
        std::uint32_t groesse = *md::ByteCursor(liste).peek_u32le(p + 4) & 0x7FFFFFFFu;
        std::size_t inhalt = p + 8;
        if (groesse > 0) {
            // The last byte is the terminator; a writer that pads with more zeros ends the text at the first.
            std::string_view text = liste.substr(inhalt, std::min<std::size_t>(groesse - 1, liste.size() - inhalt));
            text = text.substr(0, text.find('\0'));
            if (std::string *f = feld(dh.fTags, id))
                *f = pf::ansi_to_utf8(text);
        }
        // Odd sizes carry one pad byte. Example: INAM of size 5 ("Song" plus a zero byte) at p = 4
        // moves p to 12 + 5 + 1 = 18. A size running past the end just ends the loop.
        p = inhalt + groesse + (groesse & 1);
    }
}

bool TAdvancedWav::loadfromfile_wav(const std::string &filename, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    dh.fError.clear();
    dh.ftagtyp = tagtyp_;
    dh.ftagvers = 0;
    dh.ftagsize = 0;
    dh.ftagpresent = false;
    auto f = md::BoundedFile::open(filename);
    // A file under 512 bytes gives false and leaves fError empty.
    if (!f || f->size() < 512)
        return false;
    return wav_auswerten(dh, *f);
}

bool TAdvancedWav::loadfromfile_wav(const std::string &, const md::BoundedFile &f, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    dh.fError.clear();
    dh.ftagtyp = tagtyp_;
    dh.ftagvers = 0;
    dh.ftagsize = 0;
    dh.ftagpresent = false;
    if (f.size() < 512)
        return false;
    return wav_auswerten(dh, f);
}

bool TAdvancedWav::wav_auswerten(TAdvancedDatahandler &dh, const md::BoundedFile &datei) {
    const md::BoundedFile *f = &datei;
    auto kopf = f->read(0, 100);
    if (!kopf)
        return false;
    // A file that is not RIFF/WAVE is accepted (true) and has no tag, since ftagpresent stays
    // false.
    if (!kopf->starts_with("RIFF") || kopf->size() < 12 || kopf->substr(8, 4) != "WAVE")
        return true;
    const std::uint64_t groesse = f->size();
    std::uint64_t pos = 12, liste = 0;
    std::uint32_t listengroesse = 0;
    // max_chunks caps the walk even when sizes are tiny. Only the first LIST chunk is used.
    for (int n = 0; n < max_chunks && pos + 8 <= groesse; ++n) {
        char h[8];
        if (f->read_into(pos, h, 8) != 8)
            return false;
        std::uint32_t g = *md::ByteCursor(h, 8).peek_u32le(4) & 0x7FFFFFFFu;
        if (g == 0)
            return false; // "framelen"
        // The id is trimmed and lower-cased, so "LIST" and "list" both match.
        if (pf::ascii_lower(pf::trim(std::string_view(h, 4))) == "list") {
            liste = pos;
            listengroesse = g;
            break;
        }
        // Skips the 8-byte header, the content and the pad byte after an odd size. The 64-bit
        // position keeps the sum from overflowing.
        pos += 8 + std::uint64_t{g} + (g & 1);
    }
    // A LIST of 4 bytes or fewer holds no more than its type, so it is skipped. `liste` can never
    // be a real offset of 0 because the walk starts at 12.
    if (liste > 0 && listengroesse > 4) {
        // A LIST chunk beyond the work buffer's size is read as far as the buffer goes.
        auto inhalt = f->read(liste + 8, std::min<std::uint64_t>(listengroesse, puffergroesse));
        if (!inhalt)
            return false;
        if (inhalt->starts_with("INFO")) {
            dh.ftagpresent = true;
            info_auswerten(dh, *inhalt);
        }
    }
    return true;
}

} // namespace kk::tags
