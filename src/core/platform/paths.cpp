/*
 * Splits, joins and inspects paths in three forms: drive and UNC paths, which accept both "/" and
 * "\" and are composed with "\", and POSIX paths, which use "/" only. Each helper first classifies
 * the path with path_form and then looks for separators of that form alone, so a Windows path
 * keeps its own separator when handled on Linux. For a POSIX path the root is the longest mount
 * point that contains it, taken from a mountinfo table that is read again on every call, with its
 * escaped fields decoded.
 */
#include "platform/paths.h"

#include "platform/text.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace kk::platform {
namespace {

// Scans from the end, so the result is the last separator of the path's own form: in "C:\a/b" both
// kinds count and the result is 4, while in the POSIX path "/a\b" only the "/" at 0 counts.
std::size_t last_separator(std::string_view path) {
    PathForm form = path_form(path);
    for (std::size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1], form))
            return i - 1;
    return std::string_view::npos;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string unescape_mount_field(std::string_view s) {
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound i + 4 <= s.size() makes sure three digits follow the backslash; a backslash
        // without them is copied unchanged. Example: "a\040b" gives 0*64 + 4*8 + 0 = 32, a blank,
        // so the result is "a b".
        if (s[i] == '\\' && i + 4 <= s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::vector<std::string> read_mount_points(const std::string &mountinfo_file) {
    std::vector<std::string> out;
    std::ifstream in(mountinfo_file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mount;
        // The fifth field of a mountinfo line is the mount point; a line with fewer fields is
        // skipped, and an unreadable file gives an empty list.
        if (fields >> id >> parent >> devno >> root >> mount)
            out.push_back(unescape_mount_field(mount));
    }
    return out;
}

// Matches whole components only: "/mnt/a" lies under "/mnt" but "/mntx" does not, because the
// character after the prefix must be "/" or the path must end there. "/" is handled on its own,
// since every absolute path lies under it.
bool is_under(std::string_view path, std::string_view folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    if (path.substr(0, folder.size()) != folder)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

} // namespace

PathForm path_form(std::string_view path) {
    // Any other path, including a relative one, counts as POSIX.
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':')
        return PathForm::Drive;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return PathForm::Unc;
    return PathForm::Posix;
}

char path_separator(std::string_view path) {
    return path_form(path) == PathForm::Posix ? '/' : '\\';
}

bool is_separator(char c, PathForm form) {
    return c == '/' || (c == '\\' && form != PathForm::Posix);
}

std::string include_trailing_separator(std::string_view path) {
    std::string out(path);
    // An empty path gets a separator as well, so "" becomes "/".
    if (out.empty() || !is_separator(out.back(), path_form(out)))
        out.push_back(path_separator(path));
    return out;
}

std::string exclude_trailing_separator(std::string_view path) {
    std::string out(path);
    PathForm form = path_form(out);
    // The size check keeps a lone "/" as it is, but "C:\" becomes "C:".
    if (out.size() > 1 && is_separator(out.back(), form))
        out.pop_back();
    return out;
}

std::string path_join(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    std::string out = include_trailing_separator(folder);
    PathForm form = path_form(folder);
    // Leading separators of the name are dropped, so "a/" joined with "/b" gives "a/b" and not
    // "a//b".
    while (!name.empty() && is_separator(name.front(), form))
        name.remove_prefix(1);
    out.append(name);
    return out;
}

std::string_view extract_file_name(std::string_view path) {
    std::size_t p = last_separator(path);
    if (p == std::string_view::npos) {
        // A drive path without a separator, such as "C:x.mp3", loses its "C:" and gives "x.mp3".
        if (path_form(path) == PathForm::Drive)
            return path.substr(2);
        return path;
    }
    return path.substr(p + 1);
}

std::string_view extract_file_path(std::string_view path) {
    std::size_t p = last_separator(path);
    if (p == std::string_view::npos)
        return path_form(path) == PathForm::Drive ? path.substr(0, 2) : std::string_view();
    return path.substr(0, p + 1);
}

std::string_view extract_file_dir(std::string_view path) {
    std::string_view with = extract_file_path(path);
    // A root keeps its separator ("/", "C:\"), as Windows' ExtractFileDir does.
    if (with.size() > 1 && is_separator(with.back(), path_form(path)) &&
        !(with.size() == 3 && path_form(path) == PathForm::Drive))
        with.remove_suffix(1);
    return with;
}

std::string_view extract_file_ext(std::string_view path) {
    std::string_view name = extract_file_name(path);
    // The search covers the name only, so a dot in a folder name is ignored: "/a.b/c" has no
    // extension, and ".hidden" counts entirely as its extension.
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return name.substr(dot);
}

std::string change_file_ext(std::string_view path, std::string_view ext) {
    std::string_view cur = extract_file_ext(path);
    // Only the current extension is cut off; a name without one gets `ext` appended, so "song"
    // with ".mp3" gives "song.mp3".
    std::string out(path.substr(0, path.size() - cur.size()));
    out.append(ext);
    return out;
}

std::vector<std::string> mount_points(const std::string &mountinfo_file) {
    return read_mount_points(mountinfo_file);
}

std::string mount_point_of(std::string_view posix_path, const std::string &mountinfo_file) {
    // A relative or empty path gives an empty result, because mount points are absolute.
    if (posix_path.empty() || posix_path[0] != '/')
        return {};
    std::string best;
    // Mounts nest, so the longest one that contains the path is its own file system; for "/home/u"
    // with "/" and "/home" mounted, "/home" wins.
    for (const std::string &m : read_mount_points(mountinfo_file))
        if (is_under(posix_path, m) && m.size() > best.size())
            best = m;
    if (best.empty())
        return {};
    // A trailing "/" is added unless the path already ends in one, so "/" stays "/".
    if (best.back() != '/')
        best.push_back('/');
    return best;
}

bool is_mount_point(std::string_view posix_path, const std::string &mountinfo_file) {
    std::string p = exclude_trailing_separator(posix_path);
    // Compares exact strings against the unescaped entries once the trailing separator is removed.
    for (const std::string &m : read_mount_points(mountinfo_file))
        if (m == p)
            return true;
    return false;
}

std::string path_root(std::string_view path) {
    switch (path_form(path)) {
    case PathForm::Drive:
        return std::string(path.substr(0, 2)) + "\\";
    case PathForm::Unc: {
        // "\\server\share\"
        std::size_t server_end = path.find_first_of("\\/", 2);
        if (server_end == std::string_view::npos)
            return {};
        std::size_t share_end = path.find_first_of("\\/", server_end + 1);
        if (share_end == std::string_view::npos)
            return std::string(path) + "\\";
        return std::string(path.substr(0, share_end)) + "\\";
    }
    case PathForm::Posix:
        // Reads the default table, /proc/self/mountinfo.
        return mount_point_of(path);
    }
    return {};
}

} // namespace kk::platform
