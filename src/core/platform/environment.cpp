/*
 * Reads environment variables and derives the user's folders from them, with fixed defaults when a
 * variable is unset, empty or, for the XDG folders, relative.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kk::platform {

std::optional<std::string> env(const char *name) {
    const char *v = std::getenv(name);
    if (!v)
        return std::nullopt;
    // A variable that is set but empty comes back as an empty string, not as nullopt.
    return std::string(v);
}

std::string env_or(const char *name, const std::string &fallback) {
    auto v = env(name);
    // An empty value counts as unset here.
    return v && !v->empty() ? *v : fallback;
}

std::string home_folder() {
    // HOME first, then the password database entry of the real user id, and "/" when neither gives
    // a folder.
    if (auto h = env("HOME"); h && !h->empty())
        return *h;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string xdg_data_home() {
    auto v = env("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (v && !v->empty() && (*v)[0] == '/')
        return *v;
    return home_folder() + "/.local/share";
}

std::string xdg_config_home() {
    auto v = env("XDG_CONFIG_HOME");
    if (v && !v->empty() && (*v)[0] == '/')
        return *v;
    return home_folder() + "/.config";
}

std::string temp_folder() {
    auto v = env("TMPDIR");
    if (v && !v->empty())
        return *v;
    return "/tmp";
}

std::string runtime_folder() {
    auto v = env("XDG_RUNTIME_DIR");
    struct stat st {};
    // stat follows links, so a link to a folder is accepted; anything else falls back to
    // temp_folder().
    if (v && !v->empty() && ::stat(v->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return *v;
    return temp_folder();
}

} // namespace kk::platform
