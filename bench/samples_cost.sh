#!/usr/bin/env bash
# What --samples costs: the built-in scene in a 1200x800 window under Xvfb, per --samples value,
# as wall and process CPU time per frame. A run of 15 frames minus a run of 5 leaves start-up
# out; two rounds, interleaved, so that a change of load shows as a spread rather than a bias.
#   bench/samples_cost.sh [path/to/kalvero]      (needs xvfb; default build/kalvero)
set -euo pipefail
bin="${1:-$(dirname "${BASH_SOURCE[0]}")/../build/kalvero}"
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 2
measure() { DISPLAY=$display /usr/bin/time -f "%e %U %S" "$bin" --seed 1 --samples "$1" --frames "$2" 2>&1 >/dev/null | tail -1; }
for round in 1 2; do
  for samples in 0 2 4; do
    read -r wallA userA sysA <<<"$(measure "$samples" 5)"
    read -r wallB userB sysB <<<"$(measure "$samples" 15)"
    awk -v r="$round" -v s="$samples" -v wa="$wallA" -v wb="$wallB" -v ca="$userA+$sysA" -v cb="$userB+$sysB" \
      'BEGIN { split(ca, a, "+"); split(cb, b, "+");
               printf "round %s samples %s: wall %.0f ms/frame, cpu %.0f ms/frame\n", r, s,
                      (wb - wa) * 100, (b[1] + b[2] - a[1] - a[2]) * 100 }'
  done
done
