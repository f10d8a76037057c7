// Shared helpers of the database tests: a scratch folder, file bytes, and a recording Dialogs that fails the test
// on an unscripted question.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "ui/recording_dialogs.h"

namespace kk::db::test {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
inline std::string read_bytes(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file with the given bytes; the stream's state is not checked.
inline void write_bytes(const std::filesystem::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class DbTest : public testing::Test {
protected:
    // The folder name joins the process id, suite name and test name, so no two tests or runs
    // share a folder. Removing it first clears anything left from an earlier run.
    void SetUp() override {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("kk_db_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // A question the test did not script with an answer fails the test but lets it go on.
        dialogs.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    std::string folder() const { return dir_.string(); }

    ui::RecordingDialogs dialogs;
    std::filesystem::path dir_;
};

} // namespace kk::db::test
