// Vorbis comments of Ogg Vorbis and FLAC files, and the pictures of FLAC files. FLAC files are also rewritten.
//
// FLAC: "fLaC", then metadata blocks, then audio frames (each begins FF F8..FB).
//   block header, 4 bytes: bit 7 = last block, bits 0-6 = type (1 PADDING, 4 VORBIS_COMMENT, 6 PICTURE,
//   127 invalid), then the content length in 24 bits, most significant first.
//   PICTURE content (32-bit big-endian numbers): type, MIME length, MIME, description length, description,
//   width, height, colour depth, indexed colours, picture length, picture bytes.
// Ogg: pages "OggS", version, header type, granule (8), serial (4), sequence (4), CRC (4), segment count n,
//   n lacing values, then the segment data. A packet is the concatenation of segments up to a lacing value
//   below 255 and may run over several pages. The first packet of a Vorbis stream is the identification header
//   (01 "vorbis"), the second the comment header (03 "vorbis").
// Comment block (32-bit little-endian numbers): vendor length, vendor, entry count, entries (length, then
//   "NAME=value" in UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedVORBIS {
public:
    explicit TAdvancedVORBIS(TAdvancedDatahandler &dh) : dh_(dh) {}

    // `tagtyp_` is tt_vorbis for Ogg files and tt_flac for FLAC files; a FLAC file's pictures are read only with
    // `bilder`.
    bool loadfromfile_vorbis(const std::string &filename, RTagtyp tagtyp_, bool bilder = true);
    // The same from a file the caller has open under that name.
    bool loadfromfile_vorbis(const std::string &filename, const kk::media::BoundedFile &f, RTagtyp tagtyp_,
                             bool bilder = true);
    // FLAC only: rewrites the metadata with the data handler's fields and covers, keeping the blocks the
    // program does not own and the audio.
    bool savetofile_vorbis(const std::string &filename, bool keintag, RTagtyp tagtyp_,
                           const PcbTagUserProcess &userprocesspointer);

    // The evaluation of bytes already read (the start of a file), for readers and fuzzing. `weiter_lesen`
    // may supply more of an Ogg file when the comment packet runs past what was read.
    static void flac_auswerten(TAdvancedDatahandler &dh, std::string_view kopf);
    static void ogg_auswerten(TAdvancedDatahandler &dh, std::string_view kopf);
    // The comment block at `block` (vendor, count, entries).
    static void kommentare_auswerten(TAdvancedDatahandler &dh, std::string_view block, long long dateioffset);
    // The comment block as written for the data handler's content.
    static std::string kommentarblock(const TAdvancedDatahandler &dh);
    // A PICTURE block's content for a cover.
    static std::string bildblock(const RCover &c);

private:
    TAdvancedDatahandler &dh_;
};

// Width, height and colour depth of a picture from its header (JPEG, PNG, BMP, GIF); all 0 when the bytes are
// none of these or the header is damaged.
struct Bildmasse {
    std::uint32_t breite = 0, hoehe = 0, tiefe = 0;
};
Bildmasse bildmasse(std::string_view bytes);

} // namespace kk::tags
