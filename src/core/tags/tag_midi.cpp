#include "tags/tag_midi.h"

#include "media/byte_cursor.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::tags {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

constexpr std::uint64_t lesemenge = 10240;

// Reads a length of up to four bytes, seven bits each, high bits first: 81 00 gives 128. A missing
// byte, or a fourth byte with its top bit still set, gives nullopt.
std::optional<std::uint32_t> vlq(md::ByteCursor &c) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        auto b = c.u8();
        if (!b)
            return std::nullopt;
        n = (n << 7) | (*b & 0x7F);
        if (!(*b & 0x80))
            return n;
    }
    return std::nullopt;
}

void ereignisse(TAdvancedDatahandler &dh, md::ByteCursor c) {
    RAdvancedTags &t = dh.fTags;
    // Only events with a one-byte zero delta followed by FF are read. The first event of any other
    // kind ends the scan, so texts after a note or at a later time are not seen.
    for (;;) {
        auto delta = c.peek_u8(c.pos());
        auto ff = c.peek_u8(c.pos() + 1);
        if (!delta || !ff || *delta != 0 || *ff != 0xFF)
            return;
        c.skip(2);
        auto typ = c.u8();
        if (!typ)
            return;
        auto laenge = vlq(c);
        if (!laenge)
            return;
        auto bytes = c.bytes(*laenge);
        if (!bytes)
            return;
        // Types above 10 are skipped without counting as a tag. Types 4 to 7 set ftagpresent but
        // store nothing, and a later event of a handled type overwrites an earlier one.
        if (*typ > 10)
            continue;
        dh.ftagpresent = true;
        std::string text = pf::latin1_to_utf8(*bytes);
        switch (*typ) {
        case 1:
            t.comment = std::move(text);
            break;
        case 2:
        case 10:
            t.copyright = std::move(text);
            break;
        case 3:
        case 8:
            t.Title = std::move(text);
            break;
        case 9:
            t.Artist = std::move(text);
            break;
        default:
            break;
        }
    }
}

} // namespace

void TAdvancedMIDI::midi_auswerten(TAdvancedDatahandler &dh, std::string_view kopf) {
    md::ByteCursor c(kopf);
    // Eight bytes remain here, so the id and length are dereferenced unchecked. The length is
    // masked to 31 bits, and the track content is clipped to what was read.
    while (c.remaining() >= 8) {
        auto id = c.bytes(4);
        std::uint32_t laenge = *c.u32be() & 0x7FFFFFFFu;
        if (laenge == 0)
            return;
        if (*id == "MTrk") {
            ereignisse(dh, md::ByteCursor(c.rest().substr(0, std::min<std::size_t>(laenge, c.remaining()))));
            return;
        }
        if (!c.skip(laenge))
            return;
    }
}

bool TAdvancedMIDI::loadfromfile_midi(const std::string &filename, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_midi)";
    auto f = datei_oeffnen(dh, filename, 512, suffix);
    if (!f)
        return false;
    return loadfromfile_midi(filename, *f, tagtyp_);
}

bool TAdvancedMIDI::loadfromfile_midi(const std::string &filename, const md::BoundedFile &f, RTagtyp tagtyp_) {
    TAdvancedDatahandler &dh = dh_;
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_midi)";
    if (!groesse_pruefen(dh, filename, f, 512, suffix))
        return false;
    auto kopf = f.read(0, lesemenge);
    if (!kopf) {
        dh.fError = filename + ": " + pf::error_text(EIO) + suffix;
        return false;
    }
    midi_auswerten(dh, *kopf);
    return true;
}

} // namespace kk::tags
