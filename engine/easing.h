// The motion curves that moves are shaped by, each with one body: p runs from 0 at the start of
// the move to 1 at its end, and every curve gives 0 at p = 0 and 1 at p = 1.
#pragma once

namespace qel::ease {

// How far the "back" curves swing past their ends: about 10 % of the move.
inline constexpr double BackOvershoot = 1.70158;

// Pulls back under 0 first (to about -0.1 near p = 0.37), then runs to 1.
constexpr double backIn(double p) {
    return p * p * ((BackOvershoot + 1.0) * p - BackOvershoot);
}

// Runs past 1 (to about 1.1 near p = 0.63), then settles back on it.
constexpr double backOut(double p) {
    const double u = p - 1.0;
    return u * u * ((BackOvershoot + 1.0) * u + BackOvershoot) + 1.0;
}

// Quadratic: speeds up to the middle, slows down to the end.
constexpr double inOutQuad(double p) {
    return p < 0.5 ? 2.0 * p * p : 1.0 - 2.0 * (1.0 - p) * (1.0 - p);
}

} // namespace qel::ease
