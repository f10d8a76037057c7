// Names shown as text: whatever bytes a file name holds, it is shown on one line.
#pragma once

#include <string>
#include <string_view>

namespace kk::platform {

// The text with control characters and bytes that are not UTF-8 written as escapes, as `ls -b` shows names (\n,
// \r, \t and \ooo with three octal digits): one line whatever the name holds. A "\" stays as it is, so the
// paths of Windows indexes read as they are.
std::string escape_control(std::string_view bytes);

} // namespace kk::platform
