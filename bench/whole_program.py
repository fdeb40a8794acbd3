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
and finding its line ends. Last, the window's present: window runs at scale 4
and in full screen (smooth fill), with the renderer the program picks and with
SDL_RENDER_DRIVER=opengl and =software, on a 1920 x 1080 Xvfb display of the
script's own (whose processor time is counted too; without Xvfb, scale 4 on
DISPLAY), against the same headless runs (PRESENT_LONG and PRESENT_SHORT
frames).

With a second build folder (a Release build of another commit, with its own
terrview and data/), every run of a case alternates between the two builds,
and each case also gives the other build's cost per frame and the ratio of the
frame rates, measured side by side.

    bench/whole_program.py [BUILD_DIR [OTHER_BUILD_DIR]]    (default build-bench)
    RUNS=9 LONG=3000 SHORT=300 PRESENT_LONG=300 PRESENT_SHORT=60 bench/whole_program.py
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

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


def timed_run(folder, args, env=None):
    """Processor seconds (all its threads) and wall-clock seconds of one run of
    the build's terrview on its sample with args."""
    terrview = os.path.join(folder, "terrview")
    sample = os.path.join(folder, "data", "jacksboro.sem")
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        child = subprocess.Popen([terrview, sample] + args, stdout=null, stderr=null, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    if status != 0:
        sys.exit("terrview failed: " + " ".join(args))
    return usage.ru_utime + usage.ru_stime, wall


def cpu_seconds(folder, args):
    """Processor seconds of one run of the build's terrview on its sample with args."""
    return timed_run(folder, args)[0]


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

# ---- the window's present --------------------------------------------------
# Window runs of surface mode's start view at --scale 4 (1280 x 960, a whole multiple)
# and in full screen (the picture 1440 x 1080 on a 1920 x 1080 display: the
# smooth fill), each with the renderer the program picks and with
# SDL_RENDER_DRIVER naming one. The present's cost is what a window run's
# frame costs beyond the same headless run's: the program's processor time
# (all its threads, an OpenGL renderer's included) and, on the virtual
# display this script starts when there is none, the X server's.
PRESENT_CASES = [("scale 4, 1280 x 960", ["--scale", "4"], 1280 * 960),
                 ("full screen, smooth fill", ["--fullscreen"], 1920 * 1080)]
PRESENT_RENDERERS = [None, "opengl", "software"]
present_long = int(os.environ.get("PRESENT_LONG", "300"))
present_short = int(os.environ.get("PRESENT_SHORT", "60"))


def x_display():
    """The display for the window runs and, when this script started it, the
    X server's process: a virtual one of 1920 x 1080 (Xvfb), else DISPLAY,
    else none."""
    if subprocess.run(["sh", "-c", "command -v Xvfb"], capture_output=True).returncode != 0:
        return os.environ.get("DISPLAY"), None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1920x1080x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = os.read(read_end, 32).decode().strip()
    os.close(read_end)
    return ":" + number, server


def server_seconds(server):
    """Processor seconds the X server this script started has used so far."""
    if server is None:
        return 0.0
    with open("/proc/%d/stat" % server.pid) as fh:
        fields = fh.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def frame_costs(folder, words, env, server):
    """Median processor, wall-clock and X server seconds per frame of surface
    mode's start view run with words."""
    samples = {frames: ([], [], []) for frames in (present_long, present_short)}
    for run in range(runs):
        for frames in ((present_long, present_short) if run % 2 == 0 else
                       (present_short, present_long)):
            script = os.path.join(folder, "present-%d.txt" % frames)
            with open(script, "w") as out:
                out.write("tap Space\nframes %d\n" % frames)
            before = server_seconds(server)
            cpu, wall = timed_run(build, ["/b", "--fps", "0", "--script", script] + words, env)
            for sample, value in zip(samples[frames], (cpu, wall, server_seconds(server) - before)):
                sample.append(value)
    return [(statistics.median(samples[present_long][i]) -
             statistics.median(samples[present_short][i])) / (present_long - present_short)
            for i in range(3)]


display, server = x_display()
if display is None:
    print("window present: no display and no Xvfb; left out")
else:
    try:
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, DISPLAY=display)
            env.pop("SDL_RENDER_DRIVER", None)
            drawing, drawing_wall, _ = frame_costs(folder, ["--headless"], env, None)
            print("window present on %s%s, per frame beyond the headless frame of surface "
                  "mode (%.0f us processor, %.0f us wall), medians of %d runs of %d and %d "
                  "frames:"
                  % (display, " (Xvfb, started here)" if server else "", drawing * 1e6,
                     drawing_wall * 1e6, runs, present_long, present_short))
            # Full screen fills a display of a known size only on Xvfb.
            for name, words, pixels in PRESENT_CASES if server else PRESENT_CASES[:1]:
                for renderer in PRESENT_RENDERERS:
                    case_env = dict(env)
                    if renderer:
                        case_env["SDL_RENDER_DRIVER"] = renderer
                    cpu, wall, x = frame_costs(folder, words, case_env, server)
                    present = cpu - drawing
                    label = "SDL_RENDER_DRIVER=" + renderer if renderer else "the program's pick"
                    print("  %-26s %-30s %7.0f us processor%s, %7.0f us wall; %.2f ns a "
                          "window pixel, %.1f x the frame's drawing"
                          % (name, label, present * 1e6,
                             " (+ %.0f us X server)" % (x * 1e6) if server else "",
                             (wall - drawing_wall) * 1e6, (present + x) / pixels * 1e9,
                             (present + x) / drawing))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
