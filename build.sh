#!/usr/bin/env bash
# Sets up a Debian machine, then builds and runs the game or builds and runs every test.
#   ./build.sh run    build the game and its content (build/) and start it
#   ./build.sh test   build everything with the sanitizers (build-test/) and run every test, then
#                     run the suites once more in a plain build (build-plain/), build the game
#                     and the benchmarks optimised with warnings as errors (build-opt/) and run
#                     the audio tests under ThreadSanitizer (build-tsan/, the engine and the
#                     audio area alone)
#   ./build.sh bench  build and run the benchmarks (build-bench/)
# A compiler launcher such as ccache is used when CMAKE_CXX_COMPILER_LAUNCHER is set.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config libsdl2-dev libglew-dev libfaudio-dev libphysfs-dev libstb-dev
          libglm-dev libgtest-dev libgmock-dev libbenchmark-dev libzip-dev zlib1g-dev xvfb xauth
          libgl1-mesa-dri liblua5.4-dev lld ninja-build)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)

# configure DIR ARGS...: sets up a build folder with Ninja, which keeps every processor busy across
# targets (a test's sources compile while the game's last ones do). A folder made with another
# generator is set up afresh, as CMake will not switch generators in place.
configure() {
    local dir=$1
    shift
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake -S . -B "$dir" -G Ninja "$@"
}

case "${1:-}" in
run)
    install_missing
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVA_TESTS=OFF
    cmake --build build -j "$jobs" --target qorva
    cd build && exec ./qorva -logconsole "${@:2}"
    ;;
test)
    install_missing
    # Line tables (-g1) are all a sanitizer report needs to name a file and line; full debug
    # information costs build and link time on every object.
    configure build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS_DEBUG=-g1 -DQORVA_SANITIZE=ON -DQORVA_WERROR=ON
    cmake --build build-test -j "$jobs"
    (cd build-test && ctest --output-on-failure -j "$jobs")
    # Once more without sanitizers, so that a test that passes only under them is caught (the
    # allocator reuses memory here). Unoptimised and without debug information to build fast;
    # the fuzz targets and the soak run, which look for what the sanitizers report, ran above.
    configure build-plain -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        -DCMAKE_C_FLAGS_DEBUG=-O0 -DQORVA_WERROR=ON -DQORVA_FUZZ=OFF
    cmake --build build-plain -j "$jobs"
    (cd build-plain && ctest --output-on-failure -j "$jobs" -E '^soak$')
    # Once optimised, with warnings as errors: the optimiser finds faults the unoptimised builds
    # above never see (a null copy, a write past an end). Built, not run; the bench build's
    # configuration, which compiles every source the run build does and the benchmarks besides,
    # at -O2, the level the game is built at to be played (the run build), without its debug
    # information.
    configure build-opt -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DQORVA_TESTS=OFF -DQORVA_BENCH=ON -DQORVA_WERROR=ON
    cmake --build build-opt -j "$jobs"
    # The audio tests once more under ThreadSanitizer: FAudio calls back on its own thread. This
    # configuration builds the engine and the audio area alone.
    configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS_DEBUG=-g1 -DQORVA_TSAN=ON -DQORVA_WERROR=ON
    cmake --build build-tsan -j "$jobs" --target test_audio
    cd build-tsan && ctest --output-on-failure -R '^audio$'
    ;;
bench)
    install_missing
    configure build-bench -DCMAKE_BUILD_TYPE=Release -DQORVA_TESTS=OFF -DQORVA_BENCH=ON
    cmake --build build-bench -j "$jobs"
    # The GL benchmarks need a display: start a virtual one when there is none.
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" bench-run
    fi
    exec "$0" bench-run
    ;;
bench-run)
    # Every benchmark runs even when one fails; the failures are listed at the end.
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    failed=()
    for b in build-bench/bench/bench_*; do
        [ -x "$b" ] || continue
        echo "=== $(basename "$b")"
        (cd build-bench && "../$b") || failed+=("$(basename "$b")")
    done
    if [ ${#failed[@]} -ne 0 ]; then
        echo "Failed: ${failed[*]}" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
