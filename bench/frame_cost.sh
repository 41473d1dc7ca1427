# Sourced by the *_cost.sh benchmarks: the wall and process CPU time per frame of a kalvero run,
# as a run of LONG frames minus a run of SHORT frames, so that start-up and shutdown cancel out.
#   frame_cost LABEL BIN SHORT LONG ARGS...   prints "LABEL: wall N ms/frame, cpu N ms/frame"
frame_cost() {
  local label=$1 bin=$2 short=$3 long=$4
  shift 4
  local wallA userA sysA wallB userB sysB
  read -r wallA userA sysA <<<"$(/usr/bin/time -f "%e %U %S" "$bin" "$@" --frames "$short" 2>&1 >/dev/null | tail -1)"
  read -r wallB userB sysB <<<"$(/usr/bin/time -f "%e %U %S" "$bin" "$@" --frames "$long" 2>&1 >/dev/null | tail -1)"
  awk -v l="$label" -v n="$((long - short))" -v wa="$wallA" -v wb="$wallB" -v ca="$userA+$sysA" -v cb="$userB+$sysB" \
    'BEGIN { split(ca, a, "+"); split(cb, b, "+");
             printf "%s: wall %.0f ms/frame, cpu %.0f ms/frame\n", l, (wb - wa) * 1000 / n,
                    (b[1] + b[2] - a[1] - a[2]) * 1000 / n }'
}
