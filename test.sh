#!/usr/bin/env bash
# Installs what Kalvero needs, builds the tests and runs them with ctest. GL tests run on a
# headless context (no display needed). Every mode fails when ctest finds no test to run.
#   ./test.sh             normal build (build/)
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#   ./test.sh --tsan      ThreadSanitizer build of the threaded tests (build-tsan/)
#   ./test.sh --fuzz [S]  clang libFuzzer build; runs every fuzz target for S seconds (default 20)
set -euo pipefail
KALVERO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$KALVERO_ROOT/tools/setup.sh"

mode="${1:-normal}"
# shellcheck disable=SC2086
install_packages $KALVERO_PACKAGES $KALVERO_TEST_PACKAGES xvfb xauth xdotool libtinyobjloader-dev assimp-testmodels
export KALVERO_LSAN_SUPPRESSIONS="$KALVERO_ROOT/tests/lsan.supp"

case "$mode" in
  normal)
    # build/ is shared with ./run.sh, which may have configured it without the tests.
    build_kalvero build Release -DKALVERO_TESTS=ON
    ctest --test-dir "$KALVERO_ROOT/build" --no-tests=error --output-on-failure -j "$(nproc)"
    ;;
  --sanitize)
    build_kalvero build-asan Debug -DKALVERO_SANITIZE=ON
    # intercept_tls_get_addr=0: with this glibc the leak checker's record of dynamic TLS blocks
    # picks up a bogus range for one of Mesa's modules and its tracer dies at exit (SIGSEGV,
    # "LeakSanitizer has encountered a fatal error") on scenes that compile certain shaders.
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" \
    LSAN_OPTIONS="suppressions=$KALVERO_LSAN_SUPPRESSIONS:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest --test-dir "$KALVERO_ROOT/build-asan" --no-tests=error --output-on-failure -j "$(nproc)" -E '_bench$'
    ;;
  --tsan)
    build_kalvero build-tsan Debug -DKALVERO_TSAN=ON
    TSAN_OPTIONS="halt_on_error=1:suppressions=$KALVERO_ROOT/tests/tsan.supp" \
      ctest --test-dir "$KALVERO_ROOT/build-tsan" --no-tests=error --output-on-failure -L threads
    ;;
  --fuzz)
    install_packages clang libclang-rt-14-dev
    seconds="${2:-20}"
    CC=clang CXX=clang++ build_kalvero build-fuzz Debug -DKALVERO_FUZZ=ON -DKALVERO_SANITIZE=ON
    for target in "$KALVERO_ROOT"/build-fuzz/tests/fuzz/fuzz_*; do
      name="$(basename "$target")"; name="${name#fuzz_}"
      work="$KALVERO_ROOT/build-fuzz/corpus-$name"
      mkdir -p "$work"
      echo "fuzzing $name for $seconds s"
      LSAN_OPTIONS="suppressions=$KALVERO_LSAN_SUPPRESSIONS" \
        "$target" -max_total_time="$seconds" -artifact_prefix="$work/" "$work" \
        "$KALVERO_ROOT/tests/fuzz/corpus/$name"
    done
    ;;
  *)
    echo "usage: ./test.sh [--sanitize | --tsan | --fuzz [seconds]]" >&2
    exit 2
    ;;
esac
