// Helpers shared by the tests of the start-up subsystem.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/os_api.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

namespace kk::app::test {

// A fresh folder under the temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string muster = (std::filesystem::temp_directory_path() / "kk_app_XXXXXX").string();
        std::vector<char> buf(muster.begin(), muster.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or unsets) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, std::optional<std::string> value) : name_(name) {
        if (const char *alt = std::getenv(name))
            old_ = alt;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

// A fixed local clock for the lifetime of the object.
class FixedClock {
public:
    explicit FixedClock(platform::LocalDateTime t) {
        platform::set_clock_for_tests([t] { return t; });
    }
    ~FixedClock() { platform::set_clock_for_tests({}); }
};

// Records what would be started instead of starting it.
class RecordingStarter {
public:
    explicit RecordingStarter(bool erfolg = true, std::string fehler = {}) {
        set_starter_for_tests([this, erfolg, fehler](const StartAuftrag &a, std::string *f) {
            auftraege.push_back(a);
            if (!erfolg && f)
                *f = fehler;
            return erfolg;
        });
    }
    ~RecordingStarter() { set_starter_for_tests({}); }
    std::vector<StartAuftrag> auftraege;
};

inline std::string read_bytes(const std::string &path) {
    auto d = platform::read_file(path);
    return d ? *d : std::string();
}

inline void write_bytes(const std::string &path, const std::string &data) {
    ASSERT_TRUE(platform::write_file(path, data)) << path;
}

// Makes unscripted questions of a recorder fail the test.
struct Streng {
    explicit Streng(ui::RecordingDialogs &d) {
        d.on_unexpected = [](const std::string &t) { ADD_FAILURE() << "unexpected question: " << t; };
    }
};

} // namespace kk::app::test
