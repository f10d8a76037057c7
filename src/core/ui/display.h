// What core asks of the window that shows the result list: the please-wait panel, the current row, repaints, the
// running indicator of the additional-information thread, repeating the search, and news of changed settings.
// The GUI implements it once; the command-line program and most tests use `NullDisplay`.
#pragma once

#include <cstdint>

namespace kk::ui {

class Display {
public:
    virtual ~Display() = default;

    // The please-wait panel, and one step of its busy animation.
    virtual void busy(bool on) = 0;
    virtual void busy_step() = 0;
    // The result row under the cursor (-1: none), and moving the cursor there.
    virtual std::int64_t current_row() const = 0;
    virtual void select_row(std::int64_t row) = 0;
    // Brings the drawn list up to date with its grid.
    virtual void repaint_list() = 0;
    // Lays out the list's columns again (after the grid's shape changed).
    virtual void fit_columns() = 0;
    // Runs the current search again as Enter in the search box does.
    virtual void repeat_search() = 0;
    // The additional-information thread is reading (the running indicator).
    virtual void running(bool on) = 0;
    // A modal window is open in front of the list: background work pauses.
    virtual bool blocked() const = 0;
    // Settings that change how the list looks were applied.
    virtual void settings_changed() = 0;
};

// Shows nothing; row 0 is current (a list without a cursor acts on its first row).
class NullDisplay : public Display {
public:
    void busy(bool) override {}
    void busy_step() override {}
    std::int64_t current_row() const override { return 0; }
    void select_row(std::int64_t) override {}
    void repaint_list() override {}
    void fit_columns() override {}
    void repeat_search() override {}
    void running(bool) override {}
    bool blocked() const override { return false; }
    void settings_changed() override {}
};

// The shared instance for objects built without a display.
Display &null_display();

} // namespace kk::ui
