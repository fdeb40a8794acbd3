#!/usr/bin/env bash
# Sets up the machine, builds the programs and the sample terrain, and flies
# over it: in a window when a display is there, otherwise headless, writing a
# picture of the start view and an animated GIF of a scripted flight into
# out/ (or the folder given as $1). It prints one line while it builds, then
# what it made.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
scripts/setup.sh
# The build's output goes into its log, shown when the build fails.
log=build-release/build.log
echo "Building terrview, gridconv, demconv and the sample terrain (log: $log)"
mkdir -p build-release
: >"$log"
quietly "$log" build_preset release

terrview=build-release/terrview
map=build-release/data/jacksboro.sem

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${TERRVIEW_HEADLESS:-}" ]; then
    echo "Flying over $map: arrow keys move, A/D turn, Space switches to surface mode,"
    echo "Enter to flight mode (steer with the mouse), Esc quits. See README.md for all keys."
    exec "$terrview" "$map"
fi

out=${1:-out}
mkdir -p "$out"
log="$out/terrview.log"
run() {
    if ! "$terrview" "$map" "$@" >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}
run /b --headless --frames 1 --screenshot "$out/start-view.png"
run --headless --fps 20 --script data/demo-flight.txt --gif "$out/flight.gif" \
    --screenshot "$out/flight-end.png"
echo "No display found, so the flight ran headless:"
echo "  start view:       $out/start-view.png"
echo "  scripted flight:  $out/flight.gif"
echo "  its last picture: $out/flight-end.png"
