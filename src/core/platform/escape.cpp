/*
 * Rewrites bytes as one printable line: printable ASCII and valid UTF-8 sequences are copied as
 * they are, newline, carriage return and tab become two-character escapes, and every other control
 * or stray byte becomes a backslash with three octal digits.
 */
#include "platform/escape.h"

#include "platform/text.h"

namespace kk::platform {

std::string escape_control(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            // A whole, valid UTF-8 sequence stays as it is; any other byte is escaped on its own.
            const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (len > 1 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
                out.append(bytes.substr(i, len));
                i += len;
                continue;
            }
        }
        ++i;
        switch (c) {
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c >= 0x7F) {
            // The three octal digits take the top two bits and then two groups of three. Example:
            // 0x1B gives "\033" and 0x7F gives "\177".
            const char oct[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                static_cast<char>('0' + (c & 7))};
            out.append(oct, 4);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace kk::platform
