// The text meta events at the start of the first track of a Standard MIDI File (read only).
//
// Chunks: id (4 characters), length (32-bit big-endian), content; "MThd" first, then "MTrk" tracks. A track
// holds events, each after a delta time; a meta event is FF, its type, a length (variable-length quantity:
// seven bits a byte, the top bit set on all but the last) and its bytes.
#pragma once

#include <string>
#include <string_view>

#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedMIDI {
public:
    explicit TAdvancedMIDI(TAdvancedDatahandler &dh) : dh_(dh) {}

    bool loadfromfile_midi(const std::string &filename, RTagtyp tagtyp_);
    // The same from a file the caller has open under that name.
    bool loadfromfile_midi(const std::string &filename, const kk::media::BoundedFile &f, RTagtyp tagtyp_);
    // The first bytes of a file, as read.
    static void midi_auswerten(TAdvancedDatahandler &dh, std::string_view kopf);

private:
    TAdvancedDatahandler &dh_;
};

} // namespace kk::tags
