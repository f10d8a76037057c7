#include "app/fensterplatz.h"

#include <gtest/gtest.h>

#include <climits>

namespace kk::app {
namespace {

// Stored places and sizes of any value end up inside the screen's work area, and nothing overflows on the way
// (the sanitizer build aborts on a signed overflow).
TEST(Fensterplatz, AnyStoredValueFitsTheScreen) {
    const Fensterrechteck bereich{0, 30, 1920, 1050};
    struct Fall {
        std::int64_t x, y, b, h;
        Fensterrechteck erwartet;
    };
    const Fall faelle[] = {
        {100, 100, 800, 600, {100, 100, 800, 600}},      {INT_MAX, INT_MAX, 800, 600, {1120, 480, 800, 600}},
        {INT_MIN, INT_MIN, 800, 600, {0, 30, 800, 600}}, {0, 0, INT_MAX, INT_MAX, {0, 30, 1920, 1050}},
        {50, 50, INT_MIN, -5, {50, 50, 1, 1}},           {1900, 1000, 800, 600, {1120, 480, 800, 600}},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(fenster_einpassen(f.x, f.y, f.b, f.h, bereich), f.erwartet) << f.x << "," << f.y;
    // A second screen left of the first.
    EXPECT_EQ(fenster_einpassen(-3000, 10, 500, 400, {-1280, 0, 1280, 1024}), (Fensterrechteck{-1280, 10, 500, 400}));

    EXPECT_EQ(dichte_umrechnen(100, 192, 96), 200);
    EXPECT_EQ(dichte_umrechnen(INT_MAX, 192, 96), INT_MAX);
    EXPECT_EQ(dichte_umrechnen(INT_MIN, 192, 96), INT_MIN);
    EXPECT_EQ(dichte_umrechnen(7, 192, 0), 7);
}

} // namespace
} // namespace kk::app
