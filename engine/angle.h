// Tuning records give angles in degrees, as a designer reads them (0 points right, 90 straight
// down, since y grows downward); the code turns them into radians where it aims.
#pragma once

#include <numbers>

namespace qel {

constexpr float radians(float degrees) {
    return degrees * (std::numbers::pi_v<float> / 180.0f);
}
constexpr double radians(double degrees) {
    return degrees * (std::numbers::pi / 180.0);
}

} // namespace qel
