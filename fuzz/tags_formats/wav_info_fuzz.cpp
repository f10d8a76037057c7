// RIFF chunks and INFO lists are outside input: the walk stays in bounds and ends.
#include <cstdint>
#include <string_view>

#include "tags/tag_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kk::tags::TAdvancedDatahandler dh;
    kk::tags::TAdvancedWav::wav_auswerten(dh, kk::media::BoundedFile::from_memory(bytes));
    kk::tags::TAdvancedDatahandler liste;
    kk::tags::TAdvancedWav::info_auswerten(liste, bytes);
    return 0;
}
