// Hidden helper files the program puts beside a user's file (a copy's or a tag rewrite's temporary file, a
// rewrite waiting to be finished), and finding those whose writer is gone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kk::platform {

// A fresh name ".<name>.<pid>-<n>.<ending>" in `folder` for a helper file of this process (a copy's or a tag
// rewrite's temporary file): hidden, recognisably the program's own and never a media file. `name` is cut (at a
// character boundary) to leave room within the 255 bytes of a file name.
std::string hidden_temp_name(const std::string &folder, std::string_view name, std::string_view ending);
// Hands over every helper file ".<...>.<pid>-<n>.<ending>" in `folder` whose writer is gone: its process no
// longer runs and nobody holds a lock on it (writers on other machines lock it). `handle` gets the path and a
// descriptor open for reading that holds the lock during the call, and decides what becomes of the file.
// Returns how many were handed over.
std::size_t sweep_orphaned_helpers(const std::string &folder, std::string_view ending,
                                   const std::function<void(const std::string &path, int fd)> &handle);

} // namespace kk::platform
