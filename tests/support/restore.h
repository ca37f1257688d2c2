// Puts a value back as it was when the guard was made: a test that swaps out something the game
// installs at start (a hook, a setting) hands the next test the game as shipped.
#pragma once

#include <utility>

namespace qtest {

template <class T>
class Restore {
public:
    explicit Restore(T& place) : place_(place), saved_(place) {}
    Restore(T& place, T replacement) : place_(place), saved_(place) {
        place_ = std::move(replacement);
    }
    ~Restore() { place_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& place_;
    T saved_;
};

} // namespace qtest
