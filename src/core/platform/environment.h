// Environment variables and the well-known folders of the user's session.
#pragma once

#include <optional>
#include <string>

namespace kk::platform {

// The variable's value; nullopt when it is not set.
std::optional<std::string> env(const char *name);
std::string env_or(const char *name, const std::string &fallback);

std::string home_folder();
// $XDG_DATA_HOME, default ~/.local/share.
std::string xdg_data_home();
// $XDG_CONFIG_HOME, default ~/.config.
std::string xdg_config_home();
// $XDG_RUNTIME_DIR when set and a folder, else the temp folder.
std::string runtime_folder();
std::string temp_folder();

} // namespace kk::platform
