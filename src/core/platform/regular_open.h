// Opening files the program did not create. Such a path may name a FIFO, a device, a folder or a link to one of
// them: a plain open of a FIFO waits for a writer that never comes, and reading /dev/zero never ends. Every file
// that comes from outside is opened here, without blocking, and only a regular file is accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace kk::platform {

struct RegularOpenInfo {
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since the epoch
};

// Opens `path` for reading (or reading and writing) when it is a regular file, following symbolic links. The open
// never blocks; the descriptor returned blocks as usual. On failure the handle is empty and *error names the file
// and the reason ("keine reguläre Datei" for anything but a regular file).
FileHandle open_regular(const std::string &path, std::string *error = nullptr, RegularOpenInfo *info = nullptr,
                        bool write = false);

// The whole content of a regular file opened as above.
std::optional<std::string> read_regular_file(const std::string &path, std::string *error = nullptr);

} // namespace kk::platform
