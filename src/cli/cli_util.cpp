#include "cli_util.h"

#include <cstdio>

#include "app/ini_file.h"
#include "app/os_api.h"
#include "media/file_types.h"
#include "platform/system.h"

namespace kk::cli {

app::Konfig konfig_lesen(const std::string &datenpfad) {
    app::Konfig k = app::konfig_vorgaben(datenpfad);
    bool vorhanden = false;
    if (auto ini = app::IniFile::laden(app::konfigdatei(datenpfad), &vorhanden); ini && vorhanden)
        app::konfig_aus_ini(k, *ini, app::GetAppVersionStr(false));
    if (k.FSuchbegriffListe.size() < app::suchbegriff_anzahl)
        k.FSuchbegriffListe.resize(app::suchbegriff_anzahl);
    media::dateitypen_setzen(k.zusaetzlicheaudiodateien, k.zusaetzlichevideodateien, "");
    return k;
}

CliSession::CliSession(const std::string &datenpfad, ui::Dialogs &dialogs, const std::string &db_name)
    : konfig(konfig_lesen(datenpfad)),
      session(konfig, {datenpfad, platform::program_folder(), app::GetAppVersionStr(false), db_name}, dialogs, pumpe,
              hauptthread) {}

std::string json(std::string_view s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            r += "\\\"";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                r += buf;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

} // namespace kk::cli
