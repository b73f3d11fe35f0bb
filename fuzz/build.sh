# Sourced by scripts/fuzz, scripts/soak and scripts/sanitized: configures and
# builds the sanitized build (the asan preset, compiled with clang, with the
# fuzz targets on: every module carries the address and undefined-behaviour
# sanitizers and the fuzzer's coverage). Targets to build may be given.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/deps.sh"

INKFIST_ASAN_DIR=build/asan

inkfist_asan_build() {
  inkfist_install clang libclang-rt-14-dev llvm >&2
  # A build folder made earlier with another compiler cannot switch.
  if [ -f "$INKFIST_ASAN_DIR/CMakeCache.txt" ] &&
     ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$INKFIST_ASAN_DIR/CMakeCache.txt"; then
    rm -f "$INKFIST_ASAN_DIR/CMakeCache.txt"
    rm -rf "$INKFIST_ASAN_DIR/CMakeFiles"
  fi
  CC=clang CXX=clang++ cmake --preset asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DINKFIST_FUZZ=ON >/dev/null
  cmake --build "$INKFIST_ASAN_DIR" -j "$(inkfist_jobs)" ${1:+--target "$@"}
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
