// Test helper: what mutagen reads from a media file, one "KEY=value" line each, through the dump command of a
// fixture folder's script (tests/data/tags/make_fixtures.py for ID3 tags, tests/data/tags_formats/... for the
// other formats). Runs the system's /usr/bin/python3, which has python3-mutagen.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/process.h"

namespace kk::testing_common {

using MutagenWerte = std::multimap<std::string, std::string>;

inline MutagenWerte mutagen(const std::string &skript, const std::string &datei) {
    std::string out, err;
    EXPECT_EQ(kk::platform::run_and_capture("/usr/bin/python3", {skript, "dump", datei}, &out, &err), 0) << err;
    MutagenWerte w;
    std::istringstream in(out);
    for (std::string z; std::getline(in, z);)
        if (auto eq = z.find('='); eq != std::string::npos)
            w.emplace(z.substr(0, eq), z.substr(eq + 1));
    return w;
}

} // namespace kk::testing_common
