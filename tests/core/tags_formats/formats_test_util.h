// Helpers of the format tests: fixtures, a scoped folder, mutagen's view of a file, failing file operations.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/process.h"
#include "tags/datei_ops.h"

namespace kk::tags::test {

inline std::string fixture(const std::string &name) { return std::string(KK_TEST_DATA) + "/tags_formats/" + name; }

inline std::string lesen(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void schreiben(const std::string &path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kk-tagfmt-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string datei(const std::string &name) const { return path_ + "/" + name; }
    std::string kopie(const std::string &fixture_name, const std::string &name) const {
        return neu(name, lesen(fixture(fixture_name)));
    }
    std::string neu(const std::string &name, std::string_view data) const {
        std::string p = datei(name);
        schreiben(p, data);
        return p;
    }
    std::size_t anzahl_dateien() const {
        std::size_t n = 0;
        for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(path_))
            ++n;
        return n;
    }

private:
    std::string path_;
};

// What mutagen reads from a file: every "KEY=value" line of the fixture script's dump.
inline std::multimap<std::string, std::string> mutagen(const std::string &datei) {
    std::string out, err;
    int rc = kk::platform::run_and_capture("/usr/bin/python3", {fixture("make_fixtures.py"), "dump", datei}, &out,
                                           &err);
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

// File operations that run out of disk space after `budget` bytes or refuse the rename.
class FehlerOps : public DateiOps {
public:
    long long budget = -1;
    bool rename_verweigern = false;
    bool write_at(int fd, const void *buf, std::size_t n, std::uint64_t off) override {
        if (budget >= 0 && static_cast<long long>(n) > budget) {
            errno = ENOSPC;
            return false;
        }
        if (budget >= 0)
            budget -= static_cast<long long>(n);
        return DateiOps::write_at(fd, buf, n, off);
    }
    bool rename(const std::string &from, const std::string &to) override {
        if (rename_verweigern) {
            errno = EACCES;
            return false;
        }
        return DateiOps::rename(from, to);
    }
};

inline std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}
inline std::string be32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
inline std::string be24(std::uint32_t n) { return be32(n).substr(1); }

} // namespace kk::tags::test
