// Small helpers the command files share.
#pragma once

#include <string>
#include <string_view>

#include "app/settings.h"

namespace kk::cli {

// The settings of the data folder as they stand (the file is not touched), with the file-type lists set from them.
app::Konfig konfig_lesen(const std::string &datenpfad);

// A JSON string literal of UTF-8 text.
std::string json(std::string_view s);

} // namespace kk::cli
