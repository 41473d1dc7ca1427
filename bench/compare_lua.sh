#!/usr/bin/env bash
# Times ten million iterations of `x = x + i * 2` in Kalvero's script interpreter and in Lua 5.4.
# Installs Debian's lua5.4 when missing (only this comparison uses it). Run from the repository
# after a Release build: bench/compare_lua.sh [build-dir]
# With --check first, it only makes sure that its filter picks exactly one benchmark (a test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check_only=0
if [ "${1:-}" = "--check" ]; then check_only=1; shift; fi
build="${1:-$root/build}"
# Anchored at both ends: BM_ScriptLoopWithConsoleFeed must not match as well.
filter='^BM_ScriptLoop/10000000$'
picked=$("$build/bench/kalvero_bench" --benchmark_list_tests --benchmark_filter="$filter")
if [ "$(printf '%s\n' "$picked" | grep -c .)" -ne 1 ]; then
  echo "compare_lua.sh: the filter $filter picks these benchmarks, not exactly one:" >&2
  printf '%s\n' "$picked" >&2
  exit 1
fi
[ "$check_only" -eq 1 ] && exit 0
if ! command -v lua5.4 >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lua5.4 >/dev/null
fi
ours_ms=$("$build/bench/kalvero_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median/ {print $3}')
lua_ms=$( { /usr/bin/time -f "%e" lua5.4 -e 'local x = 0 for i = 0, 9999999 do x = x + i * 2 end' ; } 2>&1 |
  awk '{print $1 * 1000}')
echo "kalvero script: ${ours_ms} ms   lua 5.4: ${lua_ms} ms"
awk -v a="$ours_ms" -v b="$lua_ms" 'BEGIN { printf "ratio: %.2f\n", a / b }'
