// ASF headers are outside input. A header that reads is mapped onto the fields, changed as a save changes it,
// written, and must read back with exactly the attributes written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tags/tag_wma.h"

namespace {

std::vector<kk::tags::asf::Attribut> von(const kk::tags::asf::Header &h, kk::tags::asf::Ort ort) {
    std::vector<kk::tags::asf::Attribut> v;
    for (const auto &a : h.attribute)
        if (a.ort == ort)
            v.push_back(a);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace asf = kk::tags::asf;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    asf::Header h;
    std::string fehler;
    if (!asf::header_lesen(bytes, bytes.size(), h, fehler))
        return 0;
    kk::tags::TAdvancedDatahandler dh;
    kk::tags::TAdvancedWMA::attribute_auswerten(dh, h);
    dh.fTags.Title = "Titel";
    dh.fTags.v_rating = 3;
    (void)kk::tags::TAdvancedWMA::attribute_setzen(dh, h);
    std::string kopf;
    if (!asf::header_schreiben(h, 0, kopf, fehler))
        return 0;
    asf::Header neu;
    if (!asf::header_lesen(kopf, kopf.size(), neu, fehler))
        std::abort();
    for (auto ort : {asf::Ort::erweitert, asf::Ort::metadaten, asf::Ort::bibliothek})
        if (von(h, ort) != von(neu, ort))
            std::abort();
    if (von(h, asf::Ort::inhalt).size() != von(neu, asf::Ort::inhalt).size())
        std::abort();
    return 0;
}
