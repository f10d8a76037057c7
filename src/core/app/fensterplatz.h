// A window's stored place and size made to fit the screen it is shown on. The settings file is outside input:
// LEFT=2147483647 or WIDTH=-5 must give a window the user can see and reach, and no arithmetic on them may
// overflow.
#pragma once

#include <cstdint>

namespace kk::app {

struct Fensterrechteck {
    int x = 0, y = 0, breite = 0, hoehe = 0;
    friend bool operator==(const Fensterrechteck &, const Fensterrechteck &) = default;
};

// The size is kept between `min_breite`/`min_hoehe` (or the area, if smaller) and the area's size; the place so
// that the whole window lies inside the area. Values are taken as 64-bit numbers, so any stored int is safe.
Fensterrechteck fenster_einpassen(std::int64_t x, std::int64_t y, std::int64_t breite, std::int64_t hoehe,
                                  const Fensterrechteck &bereich, int min_breite = 1, int min_hoehe = 1);

// A length converted between pixel densities (wert × nach / von), rounded, within the range of int.
int dichte_umrechnen(std::int64_t wert, int nach, int von);

} // namespace kk::app
