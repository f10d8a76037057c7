/*
 * Fits a stored window rectangle into a screen area and rescales lengths between pixel densities,
 * working in 64 bits so that extreme stored values cannot overflow.
 */
#include "app/fensterplatz.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kk::app {

Fensterrechteck fenster_einpassen(std::int64_t x, std::int64_t y, std::int64_t breite, std::int64_t hoehe,
                                  const Fensterrechteck &bereich, int min_breite, int min_hoehe) {
    const std::int64_t bb = std::max(bereich.breite, 1), bh = std::max(bereich.hoehe, 1);
    // Example: area 0,0,1920×1080 with stored x=2147483647 and breite=-5 gives b=1; x is then
    // clamped to 0..1919, giving 1919.
    const std::int64_t b = std::clamp<std::int64_t>(breite, std::min<std::int64_t>(min_breite, bb), bb);
    const std::int64_t h = std::clamp<std::int64_t>(hoehe, std::min<std::int64_t>(min_hoehe, bh), bh);
    const std::int64_t links = bereich.x, oben = bereich.y;
    const std::int64_t nx = std::clamp<std::int64_t>(x, links, links + bb - b);
    const std::int64_t ny = std::clamp<std::int64_t>(y, oben, oben + bh - h);
    return {static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(b), static_cast<int>(h)};
}

int dichte_umrechnen(std::int64_t wert, int nach, int von) {
    // Without a usable source density, the value is only clamped into int. Otherwise 100 at
    // nach=144, von=96 gives 150.
    if (von <= 0)
        return static_cast<int>(
            std::clamp<std::int64_t>(wert, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const double r = std::round(static_cast<double>(wert) * nach / von);
    return static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace kk::app
