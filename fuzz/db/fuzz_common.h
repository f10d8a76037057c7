// Shared pieces of the database fuzz targets: a Dialogs that says Yes to everything and a private scratch folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/dialogs.h"

namespace kk::db::fuzz {

class YesDialogs final : public ui::Dialogs {
public:
    void information(const std::string &) override {}
    void warning(const std::string &) override {}
    void error(const std::string &) override {}
    bool question(const std::string &) override { return true; }
    ui::Answer question_cancel(const std::string &) override { return ui::Answer::Yes; }
    bool confirm(const std::string &) override { return true; }
    std::optional<std::string> input(const std::string &, const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(const std::string &, const std::string &) override { return std::nullopt; }
};

// An empty folder of this process (files of the previous input removed).
inline std::string scratch_folder() {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / ("kk_db_fuzz_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void write_input(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size)
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

} // namespace kk::db::fuzz
