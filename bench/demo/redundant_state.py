#!/usr/bin/env python3
"""Redundant GL state calls per frame, from a GL call trace of the built-in scene.

A call is redundant when it sets a state to the value it already holds. Take a trace with
apitrace (Debian package "apitrace") and read it with this script:

    apitrace trace -o demo.trace build-rel/kalvero --headless --seed 3 --frames 5
    apitrace dump --color=never demo.trace > demo.txt
    bench/demo/redundant_state.py demo.txt [--where]

Frames are counted from one main colour clear to the next: the light-scattering pre-pass clears
its target first, so every second full clear starts a frame. The first and last frames are left
out. Extension entry points the engine resolves itself are not in such a trace (buffer, program
and framebuffer binds); the fixed-function state is.
"""
import collections
import re
import sys

FULL_CLEAR = "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT)"
CALL = re.compile(r"^(\d+) (gl\w+)\((.*)\)")
WHOLE_VALUE = ("glBlendFunc", "glDepthMask", "glShadeModel", "glFrontFace", "glCullFace", "glDepthFunc",
               "glLineWidth", "glClearColor", "glPolygonMode", "glColor4fv", "glBindTexture", "glMatrixMode",
               "glViewport", "glAlphaFunc")


def state_key(name, args):
    """(state, value) a call sets, or None for calls that set no tracked state."""
    if name in ("glEnable", "glDisable"):
        return "enable " + args.split("=")[1].strip(), name == "glEnable"
    if name in ("glEnableClientState", "glDisableClientState"):
        return "client " + args, name == "glEnableClientState"
    if name in WHOLE_VALUE:
        return name, args
    if name == "glTexEnvi":
        parts = args.split(",")
        return name + parts[1], parts[2]
    if name in ("glMaterialfv", "glMaterialf", "glLightfv", "glLightf"):
        parts = args.split(",", 2)
        return name + parts[0] + parts[1], parts[2]
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    lines = open(sys.argv[1]).read().splitlines()
    starts = [i for i, line in enumerate(lines) if FULL_CLEAR in line][1::2]
    if len(starts) < 3:
        sys.exit("need a trace of at least four frames")
    first, last, frames = starts[1], starts[-1], len(starts) - 2
    state, set_at = {}, {}
    calls, redundant = collections.Counter(), collections.Counter()
    where = collections.defaultdict(collections.Counter)
    for i, line in enumerate(lines):
        match = CALL.match(line)
        if not match:
            continue
        found = state_key(match.group(2), match.group(3))
        if not found:
            continue
        key, value = found
        if first <= i < last:
            calls[key] += 1
            if state.get(key) == value:
                redundant[key] += 1
                where[key][(set_at[key], match.group(1))] += 1
        state[key], set_at[key] = value, match.group(1)
    print(f"{frames} frames: {sum(calls.values()) / frames:.0f} state calls per frame, "
          f"{sum(redundant.values()) / frames:.1f} of them redundant")
    for key, count in redundant.most_common():
        print(f"{count / frames:6.1f}  {key}")
        if "--where" in sys.argv:
            for (before, again), _ in where[key].most_common(2):
                print(f"          set by call {before}, again by call {again}")


if __name__ == "__main__":
    main()
