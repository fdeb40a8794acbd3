#!/usr/bin/env python3
"""The speed of every vector target against its own floors, and of several
threads against one: ratios measured in one run, pinned, interleaved, as
medians of at least seven rounds.

Each round runs, for every vector target this processor has (TERRVIEW_SIMD;
the scalar one is the plain code), the benchmark binary once with both
renderers in four views and their floors compiled for the same target: the
bare divide-and-store loop for point mode (BareDivideStore), for surface mode
the projection of its on-screen points and one write of every covered pixel
(SurfaceFloor); and the 801 x 801 map's load, bands and shading against
reading its bytes (LoadBandsShade801, ReadFileBytes801). A ratio is taken
within one run of the binary, so that a drift of the machine's speed between
runs moves both sides. Whole headless runs of terrview (point and surface
mode in the start view, one thread) give each target's cost of a whole frame
(processor time of long runs less short ones) against the same floor. Then
surface and point mode drawn by 1, 2, 3 and 4 threads, by the wall clock, on
as many processors, each thread count's frame rate against one thread's, on
the targets of THREAD_TARGETS (default: the best one).

    bench/targets.py [BUILD_DIR]                      (default build-bench)
    ROUNDS=9 CPUS=2,3,4,5 TARGETS=avx2,scalar THREAD_TARGETS=avx2 bench/targets.py build-bench

CPUS names the processors to pin to (the first for the one-thread figures;
default: the first four this process may run on). The issue's figures are for
a processor with AVX2 and no AVX-512: on one with AVX-512, TERRVIEW_SIMD=avx2
stands in for it (its targets are the avx2 and scalar rows).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
rounds = max(int(os.environ.get("ROUNDS", "7")), 1)
cpus = os.environ.get("CPUS") or ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:4])
first_cpu = cpus.split(",")[0]
long_frames = int(os.environ.get("LONG", "1200"))
short_frames = int(os.environ.get("SHORT", "200"))
bench = os.path.join(build, "terrview_bench")
terrview = os.path.join(build, "terrview")
sample = os.path.join(build, "data", "jacksboro.sem")
VIEWS = {0: "start", 1: "overview", 2: "low flight", 3: "straight down"}


def available(target):
    """Whether this processor runs the target (terrview refuses it otherwise)."""
    return subprocess.run([terrview, "--version"], env=dict(os.environ, TERRVIEW_SIMD=target),
                          capture_output=True).returncode == 0


targets = [t for t in os.environ.get("TARGETS", "scalar,sse4,avx2,avx512").split(",")
           if available(t)]


def bench_run(target, pattern, cpu_list, min_time="0.2"):
    """Seconds per iteration of each benchmark matching pattern, in one run of
    the binary on the target, pinned."""
    out = subprocess.run(
        ["taskset", "-c", cpu_list, bench, "--benchmark_filter=" + pattern,
         "--benchmark_min_time=" + min_time, "--benchmark_format=json"],
        env=dict(os.environ, TERRVIEW_SIMD=target), check=True, capture_output=True,
        text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]}


def whole_run(target, prefix, frames, folder):
    """Processor seconds of a headless unpaced run of frames frames after the
    prefix, on the target, one thread, pinned."""
    script = os.path.join(folder, "script-%d.txt" % frames)
    with open(script, "w") as out:
        out.write(prefix + "frames %d\n" % frames)
    args = ["taskset", "-c", first_cpu, terrview, sample, "/b", "--headless", "--fps", "0",
            "--threads", "1", "--script", script]
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(args, stdout=null, stderr=null,
                                 env=dict(os.environ, TERRVIEW_SIMD=target))
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("terrview failed on " + target)
    return usage.ru_utime + usage.ru_stime


def summary(values):
    return "%5.2f (%4.2f..%4.2f)" % (statistics.median(values), min(values), max(values))


ratios = {}  # (name, target) -> per-round ratios


def keep(name, target, value):
    ratios.setdefault((name, target), []).append(value)


WHOLE = [("points, start view", ""), ("surface, start view", "tap Space\nframes 1\n")]
with tempfile.TemporaryDirectory() as folder:
    for r in range(rounds):
        for target in (targets if r % 2 == 0 else targets[::-1]):
            t = bench_run(target, "^(BareDivideStore|SurfaceFloor/[0-3]|DrawPoints/[0-3]/1|"
                                  "DrawSurface/[0-3]/1|LoadBandsShade801|ReadFileBytes801)$",
                          first_cpu)
            for v in VIEWS:
                keep("points %s / bare loop" % VIEWS[v], target,
                     t["DrawPoints/%d/1" % v] / t["BareDivideStore"])
                keep("surface %s / its floor" % VIEWS[v], target,
                     t["DrawSurface/%d/1" % v] / t["SurfaceFloor/%d" % v])
            keep("801 start-up / reading its bytes", target,
                 t["LoadBandsShade801"] / t["ReadFileBytes801"])
            for name, prefix in WHOLE:
                frame = (whole_run(target, prefix, long_frames, folder) -
                         whole_run(target, prefix, short_frames, folder)) / (
                             long_frames - short_frames)
                floor = t["BareDivideStore"] if name.startswith("points") else t["SurfaceFloor/0"]
                keep("whole program, %s / %s" % (
                    name, "bare loop" if name.startswith("points") else "its floor"),
                    target, frame / floor)

print("Each vector target against its own floors: medians (and extremes) of %d rounds, "
      "pinned to processor %s" % (rounds, first_cpu))
print("%-48s" % "", "".join("%22s" % t for t in targets))
for name in dict.fromkeys(n for n, _ in ratios):
    print("%-48s" % name, "".join("%22s" % summary(ratios[(name, t)]) for t in targets))

# ---- thread scaling --------------------------------------------------------
thread_targets = [t for t in os.environ.get("THREAD_TARGETS", targets[-1]).split(",")
                  if t in targets]
scaling = {}  # (target, kind, view, threads) -> per-round ratios
for r in range(rounds):
    for target in (thread_targets if r % 2 == 0 else thread_targets[::-1]):
        t = bench_run(target, "^(DrawSurfaceThreads|DrawPointsThreads)/.*", cpus, "0.3")
        for name, seconds in t.items():
            kind, view, threads = name.split("/")[:3]
            one = t["%s/%s/1/real_time" % (kind, view)]
            scaling.setdefault((target, kind, int(view), int(threads)), []).append(one / seconds)
print("\nThreads against one (frame rate, by the wall clock), pinned to processors %s: "
      "medians of %d rounds" % (cpus, rounds))
for (target, kind, view, threads), values in sorted(scaling.items()):
    if threads > 1:
        print("  %-7s %-13s %-14s %d threads %s" % (
            target, "surface mode" if kind == "DrawSurfaceThreads" else "point mode",
            VIEWS[view], threads, summary(values)))
