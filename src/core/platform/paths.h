// Path forms. A stored path may come from Windows ("D:\Musik\…", "\\server\share\…") or from Linux
// ("/home/…"). A path with a drive or in UNC form keeps "\" as its separator in every helper; any other path
// uses "/". So indexes made on Windows load and work here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kk::platform {

enum class PathForm { Drive, Unc, Posix };

PathForm path_form(std::string_view path);
// "\" for drive and UNC paths, "/" otherwise.
char path_separator(std::string_view path);
// The separator the running system uses for paths it composes itself.
constexpr char native_separator = '/';
// Drive and UNC paths accept both "\\" and "/" as separators; a Linux path only "/".
bool is_separator(char c, PathForm form);

// Folder and name joined by the folder's separator (no doubled separator).
std::string path_join(std::string_view folder, std::string_view name);
std::string include_trailing_separator(std::string_view path);
std::string exclude_trailing_separator(std::string_view path);

// Parts of a path, split at the last separator of its form. The extension includes the dot.
std::string_view extract_file_name(std::string_view path);
std::string_view extract_file_dir(std::string_view path);  // without trailing separator
std::string_view extract_file_path(std::string_view path); // with trailing separator
std::string_view extract_file_ext(std::string_view path);
std::string change_file_ext(std::string_view path, std::string_view ext);

// The root of a path: "X:\" for a drive path, "\\server\share\" for UNC, and for a Linux path the mount point
// that holds it (from /proc/self/mountinfo) with trailing "/". Empty when none can be told.
std::string path_root(std::string_view path);
// The mount point holding an absolute POSIX path, with trailing "/"; reads `mountinfo_file` (for tests).
std::string mount_point_of(std::string_view posix_path, const std::string &mountinfo_file = "/proc/self/mountinfo");
// Every mount point in the order of the table (unescaped, without trailing "/").
std::vector<std::string> mount_points(const std::string &mountinfo_file = "/proc/self/mountinfo");
// True when some mount point is exactly this folder (trailing separator ignored).
bool is_mount_point(std::string_view posix_path, const std::string &mountinfo_file = "/proc/self/mountinfo");

} // namespace kk::platform
