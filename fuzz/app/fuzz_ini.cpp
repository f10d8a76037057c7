// INI files are outside input: any bytes must parse, write back unchanged, and keep what is written into them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ini_file.h"
#include "app/settings.h"
#include "platform/text.h"

namespace {

void pruefen(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    auto ini = kk::app::IniFile::parse(bytes);
    pruefen(ini.bytes() == bytes);

    // Every key that can be listed can be read.
    const auto sektionen = ini.sections();
    for (std::size_t i = 0; i < sektionen.size() && i < 8; ++i)
        for (const auto &k : ini.keys(sektionen[i]))
            pruefen(ini.lesen(sektionen[i], k).has_value());

    // A value taken from the input survives a write and a new parse (as one trimmed line).
    const std::string wert = kk::platform::ansi_to_utf8(bytes.substr(0, 64));
    std::string erwartet = kk::platform::trim_copy(wert);
    for (char &c : erwartet)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    erwartet = kk::platform::trim_copy(erwartet);
    ini.write_string("KONFIG", "AKTUELL", wert);
    ini.write_integer("KONFIG", "UCOUNT", 42);
    const auto zurueck = kk::app::IniFile::parse(ini.bytes());
    pruefen(zurueck.lesen("KONFIG", "UCOUNT") == "42");
    pruefen(zurueck.lesen("KONFIG", "AKTUELL") == erwartet);

    // The settings loader accepts whatever the file holds.
    kk::app::Konfig k = kk::app::konfig_vorgaben("/tmp/kk-fuzz");
    auto fuer_konfig = kk::app::IniFile::parse(bytes);
    kk::app::konfig_aus_ini(k, fuer_konfig, "1.00");
    pruefen(k.FSuchbegriffListe.size() == 50 && k.userid.size() > 0);
    return 0;
}
