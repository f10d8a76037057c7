// Test helper: the subfield text of an index row (column 3) from (number, value) pairs; the others empty.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "index/index_record.h"

namespace kk::testing_common {

inline std::string zinf(std::initializer_list<std::pair<int, std::string>> werte) {
    std::vector<std::string> teile(indexing::zinf_anzahl);
    for (const auto &[i, w] : werte)
        teile[static_cast<std::size_t>(i - 1)] = w;
    std::string s;
    for (const auto &t : teile)
        s += t + "\t";
    return s;
}

} // namespace kk::testing_common
