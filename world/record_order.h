// The orderings a tuning record relies on, stated once and checked on any record: at compile time
// on the shipped one, and by the tests on the records they build. Each record states its own in a
// constexpr function beside it:
//
//     constexpr bool ordered(const FooTuning& t) {
//         qel::require(t.windUp < t.strike, "the wind-up ends before the strike lands");
//         return true;
//     }
//     static_assert(ordered(FooTuning{}));
//
// A broken ordering stops the build with the require() call, and so its reason, in the
// compiler's message; at run time it throws the reason, which a test reports.
#pragma once

namespace qel {

constexpr void require(bool holds, const char* reason) {
    if (!holds)
        throw reason;
}

// The world's step: the game updates it sixty times a second (Game::updatesPerSecond), so a move
// a record drives must stay stable at this step.
inline constexpr double worldStep = 1.0 / 60.0;

// Whether a pull toward a point, stepped as the actors step it (the speed first, by the pull of
// `pull` per s² on the offset and the brake of `brake` per s on the speed, then the position by
// the new speed), dies down at the world's step rather than stopping or swinging wider each step.
constexpr bool settlesAtWorldStep(double pull, double brake) {
    const double h = worldStep;
    return pull > 0.0 && brake > 0.0 && h * brake < 2.0 && h * h * pull < 4.0 - 2.0 * h * brake;
}

} // namespace qel
