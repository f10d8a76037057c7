// Conversion of database files of the older revisions A and B (CR-ended text lines, fields ended by 0xA1,
// subfields separated by 0xBF, one byte per character) into revision C. The old file is kept under a backup name.
#pragma once

#include <string>

namespace kk::ui {
class Dialogs;
class Progress;
} // namespace kk::ui

namespace kk::db {

class TDBdyngridimport {
public:
    // Runs the conversion of `datei`; a failure is shown as a warning. `progress` (optional) gets 0 to 100.
    TDBdyngridimport(const std::string &datei, ui::Dialogs &dialogs, ui::Progress *progress = nullptr);

    // Checks the first 16 bytes of a file; `istkonvertierbaredatei` tells whether it is of revision A or B.
    static bool checkheaderrevision(const std::string &datei, bool &istkonvertierbaredatei, ui::Dialogs &dialogs);

    // The backup name the conversion used (empty before the move).
    const std::string &backup_name() const { return backup_; }

private:
    bool DoConvert(const std::string &datei);

    ui::Dialogs &dialogs_;
    ui::Progress *progress_;
    std::string backup_;
};

} // namespace kk::db
