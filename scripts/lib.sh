# What the scripts share, sourced by each of them (. scripts/lib.sh): the
# installation of the Debian packages they need, the number of cores to build
# and test with, the build of a preset of CMakePresets.json, and steps whose
# output goes into a log that is shown only when the step fails.

# The number of cores (2 when the system does not say).
cores() {
    nproc 2>/dev/null || echo 2
}

# quietly LOG COMMAND...: runs the command with its standard output and
# standard error appended to LOG. When it fails, the end of LOG is shown and
# the script ends with the command's status.
quietly() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    local status=0
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAILED: $* (status $status); the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit "$status"
    fi
}

# install_packages LIST...: installs the Debian packages named in the lists
# (one a line; blank lines and lines starting with # are skipped) that are not
# installed yet, with apt-get as root or through sudo. The package manager's
# output goes to a log; on failure its last lines are shown.
install_packages() {
    local packages=() list p
    for list in "$@"; do
        while read -r p _; do
            [ -n "$p" ] && [ "${p#\#}" = "$p" ] && packages+=("$p")
        done <"$list"
    done
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    local log=${TERRVIEW_SETUP_LOG:-${TMPDIR:-/tmp}/terrview-setup.log}
    echo "Installing ${missing[*]} (log: $log)"
    if ! { "${sudo[@]}" apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
            "${missing[@]}"; } </dev/null >"$log" 2>&1; then
        echo "Installing the packages failed; the end of $log:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
}

# build_preset PRESET [CMAKE ARGUMENTS...]: configures the preset (with the
# further cache arguments) and builds it on every core.
build_preset() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@"
    cmake --build --preset "$preset" -j"$(cores)"
}
