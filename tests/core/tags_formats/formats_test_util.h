// Helpers of the format tests: their fixtures and scoped folder, mutagen's view of a file, and little-endian
// numbers. Reading and writing files, failing file operations and big-endian numbers come from the tag tests.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../tags/tag_test_util.h"
#include "platform/process.h"
#include "tags/datahandler.h"

// The format tests live in a namespace of their own: their fixture() and TempDir hide those of the ID3 tests.
namespace kk::tags::test::formate {

inline std::string fixture(const std::string &name) {
    return fixture_aus("tags_formats", name);
}

class TempDir : public test::TempDir {
public:
    TempDir() : test::TempDir("kk-tagfmt", "tags_formats") {}
};

// What mutagen reads from a file: every "KEY=value" line of the fixture script's dump.
inline std::multimap<std::string, std::string> mutagen(const std::string &datei) {
    std::string out, err;
    int rc =
        kk::platform::run_and_capture("/usr/bin/python3", {fixture("make_fixtures.py"), "dump", datei}, &out, &err);
    std::multimap<std::string, std::string> m;
    if (rc != 0)
        m.emplace("FEHLER", err);
    std::istringstream in(out);
    for (std::string z; std::getline(in, z);) {
        auto eq = z.find('=');
        if (eq != std::string::npos)
            m.emplace(z.substr(0, eq), z.substr(eq + 1));
    }
    return m;
}

inline std::vector<std::string> werte(const std::multimap<std::string, std::string> &m, const std::string &key) {
    std::vector<std::string> v;
    auto [a, b] = m.equal_range(key);
    for (auto it = a; it != b; ++it)
        v.push_back(it->second);
    return v;
}

// Runs a tool; true when it exits with 0.
inline bool werkzeug(const std::string &prog, const std::vector<std::string> &args, std::string *err = nullptr) {
    std::string out, e;
    int rc = kk::platform::run_and_capture(prog, args, &out, &e);
    if (err)
        *err = e + out;
    return rc == 0;
}

inline std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}
inline std::string be24(std::uint32_t n) {
    return be32(n).substr(1);
}

// The display text of the first extra frame of that name; "<fehlt>" when there is none.
inline std::string mehr(const TAdvancedDatahandler &dh, const std::string &name) {
    for (const RAdvancedRawTag &r : dh.fMoreTags)
        if (r.framename == name)
            return r.framewertString;
    return "<fehlt>";
}

} // namespace kk::tags::test::formate
