// Small helpers the command files share.
#pragma once

#include <string>
#include <string_view>

#include "app/settings.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace kk::cli {

// The settings of the data folder and the session over them, built as the desktop program builds them; no event
// loop, no display.
class CliSession {
public:
    CliSession(const std::string &datenpfad, ui::Dialogs &dialogs, const std::string &db_name = "Backupgrid");

    app::Konfig konfig;
    ui::NullEventPump pumpe;
    ui::DirectMainThread hauptthread;
    session::Session session;
};

// The settings of the data folder as they stand (the file is not touched), with the file-type lists set from them.
app::Konfig konfig_lesen(const std::string &datenpfad);

// A JSON string literal of UTF-8 text.
std::string json(std::string_view s);

} // namespace kk::cli
