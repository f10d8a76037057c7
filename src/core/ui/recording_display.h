// A Display for tests: keeps what core asked of it, in order, and answers the cursor and blocking questions from
// fields the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/display.h"

namespace kk::ui {

class RecordingDisplay final : public Display {
public:
    void busy(bool on) override { calls.push_back(on ? "busy on" : "busy off"); }
    void busy_step() override { ++busy_steps; }
    std::int64_t current_row() const override { return row; }
    void select_row(std::int64_t r) override {
        selected.push_back(r);
        row = r;
    }
    void repaint_list() override { calls.push_back("repaint"); }
    void fit_columns() override { calls.push_back("fit columns"); }
    void repeat_search() override {
        calls.push_back("repeat search");
        if (on_repeat_search)
            on_repeat_search();
    }
    void running(bool on) override { calls.push_back(on ? "running on" : "running off"); }
    bool blocked() const override { return is_blocked; }
    void settings_changed() override { calls.push_back("settings changed"); }

    // Calls in order ("busy on", "repaint", "repeat search", …).
    std::vector<std::string> calls;
    std::vector<std::int64_t> selected;
    int busy_steps = 0;
    std::int64_t row = 0;
    bool is_blocked = false;
    // What repeating the search does in the test (e.g. search the core list again).
    std::function<void()> on_repeat_search;

    int count(const std::string &call) const {
        int n = 0;
        for (const auto &c : calls)
            n += c == call;
        return n;
    }
};

} // namespace kk::ui
