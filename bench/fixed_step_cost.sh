#!/usr/bin/env bash
# What --fixed-step costs: the built-in scene headless at 1200x800 with and without
# --fixed-step 20, as wall and process CPU time per frame. The same scene and the same passes;
# only the clock differs, so the two should match. A run of 25 frames minus a run of 5 leaves
# start-up out; each round measures both modes, so that a change of load shows as a spread.
#   bench/fixed_step_cost.sh [path/to/kalvero] [rounds]      (default build/kalvero, 2 rounds)
set -euo pipefail
bin="${1:-$(dirname "${BASH_SOURCE[0]}")/../build/kalvero}"
rounds="${2:-2}"
source "$(dirname "${BASH_SOURCE[0]}")/frame_cost.sh"
for round in $(seq "$rounds"); do
  frame_cost "round $round wall clock     " "$bin" 5 25 --headless --seed 3
  frame_cost "round $round --fixed-step 20" "$bin" 5 25 --headless --seed 3 --fixed-step 20
done
