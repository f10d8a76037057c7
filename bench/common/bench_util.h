// What the benchmark programs share: dialogs that stay silent, the folder of the generated data, names made of
// syllables and the main that sets up the allocator as the programs do.
#pragma once

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/system.h"
#include "ui/dialogs.h"

namespace kk::bench {

// Shows nothing and answers No (Cancel where it can).
class StilleDialoge final : public ui::Dialogs {
public:
    void information(const std::string &) override {}
    void warning(const std::string &) override {}
    void error(const std::string &) override {}
    bool question(const std::string &) override { return false; }
    ui::Answer question_cancel(const std::string &) override { return ui::Answer::Cancel; }
    bool confirm(const std::string &) override { return false; }
    std::optional<std::string> input(const std::string &, const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(const std::string &, const std::string &) override { return {}; }
};

// The folder of the generated data: KK_BENCH_DIR, else `name` in the temporary folder.
inline std::string datenordner(const char *name) {
    const char *d = std::getenv("KK_BENCH_DIR");
    return d && *d ? d : (std::filesystem::temp_directory_path() / name).string();
}

// Words of one to three of `silben`, capitalised, and titles of such words; the same `saat` gives the same names.
class Silbengenerator {
public:
    Silbengenerator(std::uint32_t saat, std::span<const char *const> silben) : zufall_(saat) {
        for (int i = 0; i < 3000; ++i) {
            std::string w;
            for (int k = 1 + static_cast<int>(zufall_() % 3); k > 0; --k)
                w += silben[zufall_() % silben.size()];
            w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            woerter_.push_back(w);
        }
    }
    std::string wort() { return woerter_[zufall_() % woerter_.size()]; }
    // One to `max` words.
    std::string titel(int max) {
        std::string s = wort();
        for (int i = 1 + static_cast<int>(zufall_() % max); i > 1; --i)
            s += " " + wort();
        return s;
    }

private:
    std::mt19937 zufall_;
    std::vector<std::string> woerter_;
};

// The body of main: the allocator set up as the programs set it, then the benchmarks the arguments choose.
inline int ausfuehren(int argc, char **argv) {
    platform::speicher_behalten();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kk::bench
