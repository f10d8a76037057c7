// MIDI chunks and meta events are outside input: the reader stays in bounds and ends.
#include <cstdint>
#include <string_view>

#include "tags/tag_midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kk::tags::TAdvancedDatahandler dh;
    kk::tags::TAdvancedMIDI::midi_auswerten(dh, std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
