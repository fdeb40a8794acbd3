#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (one a line; blank
# lines and lines starting with # are skipped) that are not installed yet.
# Runs apt-get as root, or through sudo. The package manager's output goes to
# a log file; on failure its last lines are shown.
set -euo pipefail

packages=()
for list in "$@"; do
    while read -r p _; do
        [ -n "$p" ] && [ "${p#\#}" = "$p" ] && packages+=("$p")
    done < "$list"
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
log=${TERRVIEW_SETUP_LOG:-${TMPDIR:-/tmp}/terrview-setup.log}
echo "Installing ${missing[*]} (log: $log)"
if ! { "${sudo[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
    </dev/null >"$log" 2>&1; then
    echo "Installing the packages failed; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
fi
