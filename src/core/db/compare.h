// Name comparison of the grids' lookups without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace kk::db {

// Lower-cases ASCII letters and the Latin-1 capitals (U+00C0 to U+00DE but U+00D7); the byte length is kept.
inline std::string lower_for_compare(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b + 32);
        } else if (b == 0xC3 && i + 1 < out.size()) {
            const auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0x80 && n <= 0x9E && n != 0x97)
                out[i + 1] = static_cast<char>(n + 0x20);
            ++i;
        }
    }
    return out;
}

} // namespace kk::db
