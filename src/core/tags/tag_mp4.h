// The iTunes metadata of MP4 files (M4A, M4B, MP4, M4V, MOV), read only.
//
// The items are the boxes of moov/udta/meta/ilst. Each item holds one or more "data" boxes: type indicator
// (32: version 0 and a 24-bit type: 0 binary, 1 UTF-8, 2 UTF-16BE, 13 JPEG, 14 PNG, 21 signed big-endian integer,
// 27 BMP), locale (32), value. Items read into the standard fields: ©nam title, ©ART artist, ©alb album, ©day
// year (its first four characters), ©gen genre text or gnre genre number (ID3v1 number + 1), trkn track
// (16 reserved, track 16, total 16), ©cmt comment, ©wrt composer, cprt copyright, ©too encoder, tmpo BPM, covr
// pictures. All others (album artist aART, disc disk, the freeform "----" entries with their mean and name
// boxes, e.g. "com.apple.iTunes:MusicBrainz Track Id") become extra frames with their text.
#pragma once

#include <string>

#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedMP4 {
public:
    explicit TAdvancedMP4(TAdvancedDatahandler &dh) : dh_(dh) {}

    // A file without metadata gives true with no tag present; a file that is no MP4 file gives true and leaves
    // the data handler as it is (another format's reader may have read it). False only when it cannot be read.
    bool loadfromfile_mp4(const std::string &filename, bool readbinaryobjects, RTagtyp tagtyp_);
    bool loadfromfile_mp4(const std::string &filename, const kk::media::BoundedFile &f, bool readbinaryobjects,
                          RTagtyp tagtyp_);

private:
    TAdvancedDatahandler &dh_;
};

} // namespace kk::tags
