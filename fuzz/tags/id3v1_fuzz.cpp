// The ID3v1 block reader, and a block built from what it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/simple_tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string d(reinterpret_cast<const char *>(data), size);
    if (d.size() < 128)
        d.resize(128, '\0');
    std::string block = "TAG" + d.substr(d.size() - 125);
    kk::tags::TSimpleTag t;
    t.block_lesen(block);
    std::string neu = t.block_bauen();
    if (neu.size() != 128 || !neu.starts_with("TAG"))
        std::abort();
    kk::tags::TSimpleTag r;
    r.block_lesen(neu);
    // Track and genre survive as numbers.
    if (r.supportedtags().Track != t.supportedtags().Track || r.supportedtags().genre != t.supportedtags().genre)
        std::abort();
    return 0;
}
