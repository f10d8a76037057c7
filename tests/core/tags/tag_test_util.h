// Helpers of the tag tests: a scoped temporary folder, fixtures, failing file operations, and tags built from
// byte literals. The format tests build on these (formats_test_util.h).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "tags/datei_ops.h"

namespace kk::tags::test {

// A fixture of a folder below tests/data.
inline std::string fixture_aus(const std::string &ordner, const std::string &name) {
    return std::string(KK_TEST_DATA) + "/" + ordner + "/" + name;
}
inline std::string fixture(const std::string &name) {
    return fixture_aus("tags", name);
}

inline std::string lesen(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void schreiben(const std::string &path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A temporary folder named after `praefix`, removed with everything in it; kopie() copies fixtures of the folder
// `fixtures` below tests/data.
class TempDir {
public:
    explicit TempDir(const std::string &praefix = "kk-tags", std::string fixtures = "tags")
        : fixtures_(std::move(fixtures)) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (praefix + "-XXXXXX")).string();
        const char *made = ::mkdtemp(tmpl.data());
        if (!made)
            throw std::runtime_error("mkdtemp " + tmpl + ": " + std::strerror(errno));
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string datei(const std::string &name) const { return path_ + "/" + name; }
    // A copy of a fixture under a new name.
    std::string kopie(const std::string &fixture_name, const std::string &name) const {
        std::string p = datei(name);
        schreiben(p, lesen(fixture_aus(fixtures_, fixture_name)));
        return p;
    }
    std::string neu(const std::string &name, std::string_view data) const {
        std::string p = datei(name);
        schreiben(p, data);
        return p;
    }
    // Names in the folder other than `ausser` (temporary files left behind show up here).
    std::size_t anzahl_dateien() const {
        std::size_t n = 0;
        for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(path_))
            ++n;
        return n;
    }

private:
    std::string fixtures_;
    std::string path_;
};

// File operations that fail on demand: writes beyond a byte budget (a full disk), the rename, the creation.
class FehlerOps : public DateiOps {
public:
    long long budget = -1;
    bool rename_verweigern = false;
    bool anlegen_verweigern = false;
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
    int create_new(const std::string &path, mode_t mode) override {
        if (anlegen_verweigern) {
            errno = EACCES;
            return -1;
        }
        return DateiOps::create_new(path, mode);
    }
};

inline std::string be32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
inline std::string synchsafe(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}
inline std::string frame23(std::string_view id, std::string_view content, std::string_view flags = {"\0\0", 2}) {
    return std::string(id) + be32(static_cast<std::uint32_t>(content.size())) + std::string(flags) +
           std::string(content);
}
inline std::string frame24(std::string_view id, std::string_view content, std::string_view flags = {"\0\0", 2}) {
    return std::string(id) + synchsafe(static_cast<std::uint32_t>(content.size())) + std::string(flags) +
           std::string(content);
}
inline std::string frame22(std::string_view id, std::string_view content) {
    std::string s = be32(static_cast<std::uint32_t>(content.size()));
    return std::string(id) + s.substr(1) + std::string(content);
}
// A tag of the version around the frames, with `padding` zero bytes.
inline std::string tag(int version, std::string_view frames, std::size_t padding = 16, std::uint8_t flags = 0) {
    std::string body = std::string(frames) + std::string(padding, '\0');
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}
// The audio of the plain fixture (an MPEG file without any tag).
inline std::string audio() {
    return lesen(fixture("plain.mp3"));
}
// A text frame in ISO-8859-1.
inline std::string text0(std::string_view s) {
    return std::string(1, '\0') + std::string(s);
}

} // namespace kk::tags::test
