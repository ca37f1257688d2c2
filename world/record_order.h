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

} // namespace qel
