// Shared helpers of the media tests: fixture paths, scratch files and MPEG frames made from bytes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace kk::media::test {

inline std::string fixture(const std::string &name) {
    return std::string(KK_TEST_DATA) + "/media/" + name;
}

// A scratch folder per test, emptied at the start.
inline std::filesystem::path scratch_folder() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::path(KK_BINARY_DIR) / "media_scratch" /
               (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string write_scratch(const std::string &name, const std::string &bytes) {
    std::string path = (scratch_folder() / name).string();
    EXPECT_TRUE(kk::platform::write_file(path, bytes));
    return path;
}

// One MPEG frame: the four header bytes followed by zero bytes up to `length`.
inline std::string frame(unsigned b0, unsigned b1, unsigned b2, unsigned b3, std::size_t length) {
    std::string f(length, '\0');
    f[0] = static_cast<char>(b0);
    f[1] = static_cast<char>(b1);
    f[2] = static_cast<char>(b2);
    f[3] = static_cast<char>(b3);
    return f;
}

// MPEG-1 Layer III, 44100 Hz, no padding: 128 kbit/s frames are 417 bytes, 160 kbit/s 522 bytes,
// 64 kbit/s 208 bytes.
inline std::string frame128() {
    return frame(0xFF, 0xFB, 0x90, 0x00, 417);
}
inline std::string frame160() {
    return frame(0xFF, 0xFB, 0xA0, 0x00, 522);
}
inline std::string frame64() {
    return frame(0xFF, 0xFB, 0x50, 0x00, 208);
}

// An ID3v2.3 tag header announcing `size` bytes of tag content, followed by that many zero bytes.
inline std::string id3v2_tag(std::uint32_t size) {
    std::string t("ID3\x03\x00\x00", 6);
    t.push_back(static_cast<char>((size >> 21) & 0x7F));
    t.push_back(static_cast<char>((size >> 14) & 0x7F));
    t.push_back(static_cast<char>((size >> 7) & 0x7F));
    t.push_back(static_cast<char>(size & 0x7F));
    return t + std::string(size, '\0');
}

} // namespace kk::media::test
