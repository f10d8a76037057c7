/*
 * Hands out one NullDisplay, built on first use and shared.
 */
#include "ui/display.h"

namespace kk::ui {

Display &null_display() {
    static NullDisplay instance;
    return instance;
}

} // namespace kk::ui
