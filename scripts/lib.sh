# What the scripts share, sourced by each of them (. scripts/lib.sh): the
# number of cores to build and test with, and steps whose output goes into a
# log that is shown only when the step fails.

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
