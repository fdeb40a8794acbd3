#!/usr/bin/env python3
"""Whole-program figures of the viewer, with the yardsticks they are held to.

Runs terrview headless and unpaced (--fps 0) on the sample terrain, RUNS long
and RUNS short runs of each case, and takes the cost of one frame as the
difference of the median long and median short run over the difference of
their frame counts, so that start-up and loading drop out. Times are the
processor time (user + system) of each run, which a busy machine disturbs less
than the wall clock. Cases: point mode and surface mode in the start view, and
both low over the terrain. Then, from the Google Benchmark binary, the bare
divide-and-store loop that point mode is held to, and the 801 x 801 map's
load, bands and shading against reading its bytes once (processor time, and
the wall clock), with the least a loader that maps the file does: mapping it
and finding its line ends.

With a second build folder (a Release build of another commit, with its own
terrview and data/), every run of a case alternates between the two builds,
and each case also gives the other build's cost per frame and the ratio of the
frame rates, measured side by side.

    bench/whole_program.py [BUILD_DIR [OTHER_BUILD_DIR]]    (default build-bench)
    RUNS=9 LONG=3000 SHORT=300 bench/whole_program.py
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
other = sys.argv[2] if len(sys.argv) > 2 else None
builds = [build] + ([other] if other else [])
runs = int(os.environ.get("RUNS", "7"))
long_frames = int(os.environ.get("LONG", "2000"))
short_frames = int(os.environ.get("SHORT", "200"))

# Down near the ground and forward, looking across the hills.
LOW = "press KPPlus\nframes 40\nrelease KPPlus\npress Up\nframes 20\nrelease Up\n"
CASES = [
    ("points, start view", ""),
    ("surface, start view", "tap Space\nframes 1\n"),
    ("points, low", LOW),
    ("surface, low", "tap Space\nframes 1\n" + LOW),
]


def cpu_seconds(folder, args):
    """Processor seconds of one run of the build's terrview on its sample with args."""
    terrview = os.path.join(folder, "terrview")
    sample = os.path.join(folder, "data", "jacksboro.sem")
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen([terrview, sample] + args, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("terrview failed: " + " ".join(args))
    return usage.ru_utime + usage.ru_stime


def per_frame(prefix, folder):
    """Median processor seconds per frame of the case, after its prefix, for
    each build; the builds take turns run by run."""
    times = {(b, frames): [] for b in builds for frames in (long_frames, short_frames)}
    for frames in (long_frames, short_frames):
        script = os.path.join(folder, "script-%d.txt" % frames)
        with open(script, "w") as out:
            out.write(prefix + "frames %d\n" % frames)
        args = ["/b", "--headless", "--fps", "0", "--script", script]
        for run in range(runs):
            for b in (builds if run % 2 == 0 else builds[::-1]):
                times[(b, frames)].append(cpu_seconds(b, args))
    return {b: (statistics.median(times[(b, long_frames)]) -
                statistics.median(times[(b, short_frames)])) / (long_frames - short_frames)
            for b in builds}


def bench_medians(pattern, clock="cpu_time"):
    """Median time per iteration in seconds of each matching benchmark: the
    processor time of its thread, or with clock="real_time" the wall clock."""
    out = subprocess.run(
        [os.path.join(build, "terrview_bench"), "--benchmark_filter=" + pattern,
         "--benchmark_repetitions=%d" % runs, "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {b["run_name"]: b[clock] * scale[b["time_unit"]]
            for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}


with tempfile.TemporaryDirectory() as folder:
    frames_of = {name: per_frame(prefix, folder) for name, prefix in CASES}
frame = {name: costs[build] for name, costs in frames_of.items()}
parts = bench_medians("^(BareDivideStore|LoadBandsShade801|ReadFileBytes801|MapFileLineEnds801)$")
wall = bench_medians("^(LoadBandsShade801|ReadFileBytes801)$", "real_time")

print("whole program, processor time per frame, medians of %d runs of %d and %d frames:"
      % (runs, long_frames, short_frames))
for name, seconds in frame.items():
    print("  %-20s %8.1f us  %7.0f frames/s" % (name, seconds * 1e6, 1.0 / seconds))
    if other:
        theirs = frames_of[name][other]
        print("  %-20s %8.1f us  %7.0f frames/s in %s; frame rate %.2f x it"
              % ("", theirs * 1e6, 1.0 / theirs, other, theirs / seconds))
bare = parts["BareDivideStore"]
print("  bare divide-and-store loop over 320 x 320 points: %.1f us; point mode (start view) "
      "is %.2f x it" % (bare * 1e6, frame["points, start view"] / bare))
load = parts["LoadBandsShade801"]
read = parts["ReadFileBytes801"]
print("801 x 801 map: load, bands and shading %.0f us; reading its bytes %.0f us; ratio %.2f"
      % (load * 1e6, read * 1e6, load / read))
print("  the same by the wall clock: %.0f us and %.0f us, ratio %.2f; mapping the file and "
      "finding its line ends, %.0f us"
      % (wall["LoadBandsShade801"] * 1e6, wall["ReadFileBytes801"] * 1e6,
         wall["LoadBandsShade801"] / wall["ReadFileBytes801"], parts["MapFileLineEnds801"] * 1e6))
