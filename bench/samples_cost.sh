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
source "$(dirname "${BASH_SOURCE[0]}")/frame_cost.sh"
export DISPLAY=$display
for round in 1 2; do
  for samples in 0 2 4; do
    frame_cost "round $round samples $samples" "$bin" 5 15 --seed 1 --samples "$samples"
  done
done
