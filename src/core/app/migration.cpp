/*
 * Finds the predecessor's data folder and copies the files of its "index" folder into this
 * version's "index" folder, creating that folder when needed. Each folder is checked before use.
 * Any exception, including the one raised when the target folder cannot be made, ends the copy and
 * shows the user the by-hand message.
 */
#include "app/migration.h"

#include <stdexcept>

#include "app/syspfadutil.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/dialogs.h"

namespace kk::app {

namespace pf = kk::platform;

int alte_indexdateien_uebernehmen(const std::string &datenpfad, ui::Dialogs &dialogs) {
    int kopiert = 0;
    try {
        const std::string alt = datenpfad_ermitteln(vorgaenger_name, false, dialogs);
        if (alt.empty() || datenpfad.empty() || !pf::folder_exists(alt) || !pf::folder_exists(datenpfad))
            return 0;
        const std::string quelle = pf::path_join(alt, "index");
        const std::string ziel = pf::path_join(datenpfad, "index");
        if (!pf::folder_exists(quelle))
            return 0;
        // A target folder that cannot be created is raised as an exception, so the catch below
        // shows the message instead of returning silently.
        if (!pf::folder_exists(ziel) && !pf::make_folders(ziel))
            throw std::runtime_error("Zielverzeichnis " + ziel);
        for (const auto &name : pf::list_files(quelle)) {
            const std::string von = pf::path_join(quelle, name);
            const std::string nach = pf::path_join(ziel, name);
            // Entries that are not files, such as subfolders, are skipped. So are names already
            // present in the target. A copy that fails is not counted.
            if (!pf::file_exists(von) || pf::path_exists(nach))
                continue;
            if (pf::copy_file_no_overwrite(von, nach))
                ++kopiert;
        }
    } catch (const std::exception &) {
        dialogs.information("Leider konnten Ihre alten Indexdateien nicht kopiert werden, bitte kopieren Sie diese "
                            "manuell oder lesen Sie Ihre Mediendateien neu ein!");
    }
    // After an exception this still holds the files copied before it.
    return kopiert;
}

} // namespace kk::app
