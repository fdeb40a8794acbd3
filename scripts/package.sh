#!/usr/bin/env bash
# Builds the Debian package build-release/terrview_VERSION_ARCH.deb (the
# release preset) with CPack: terrview, gridconv and demconv, their manual pages, the sample
# terrain with the demo flight, and the README, under /usr; its dependencies
# come from the libraries the build links (dpkg-shlibdeps). Install it with
#
#   apt install ./build-release/terrview_*.deb
#
# With --check, it also checks the package with dpkg-deb: the files are in
# it, the dependencies are declared, and the packaged terrview --help runs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

check=0
for arg in "$@"; do
    case "$arg" in
    --check) check=1 ;;
    *)
        echo "usage: scripts/package.sh [--check]" >&2
        exit 2
        ;;
    esac
done

install_packages scripts/packages-build.txt <(echo dpkg-dev)
dir=build-release
log=$dir/package.log
mkdir -p "$dir"
: >"$log"
echo "Building the Debian package (log: $log)"
quietly "$log" build_preset release
rm -f "$dir"/terrview_*.deb
quietly "$log" cpack --config "$dir/CPackConfig.cmake" -B "$dir"
deb=$(ls "$dir"/terrview_*.deb)
echo "Built $deb; install it with: apt install ./$deb"

if [ "$check" -eq 1 ]; then
    contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
    for file in /usr/bin/terrview /usr/bin/gridconv /usr/bin/demconv \
        /usr/share/man/man1/terrview.1 /usr/share/man/man1/gridconv.1 \
        /usr/share/man/man1/demconv.1 /usr/share/terrview/data/jacksboro.sem \
        /usr/share/terrview/data/demo-flight.txt /usr/share/doc/terrview/README.md \
        /usr/share/doc/terrview/LICENSE \
        /usr/share/doc/terrview/third_party/libc_sin_cos/COPYING.LIB; do
        if ! grep -q -x -F "$file" <<<"$contents"; then
            echo "FAILED: $deb lacks $file" >&2
            exit 1
        fi
    done
    depends=$(dpkg-deb --field "$deb" Depends)
    for library in libsdl2 libpng16 libgif libgdal; do
        if ! grep -q "$library" <<<"$depends"; then
            echo "FAILED: $deb does not depend on $library (Depends: $depends)" >&2
            exit 1
        fi
    done
    # The packaged program, run from the unpacked files.
    unpacked=$dir/unpacked
    rm -rf "$unpacked"
    dpkg-deb --extract "$deb" "$unpacked"
    if ! "$unpacked/usr/bin/terrview" --help >"$dir/help.txt" ||
        ! grep -q '^usage: terrview' "$dir/help.txt"; then
        echo "FAILED: the packaged terrview --help" >&2
        exit 1
    fi
    echo "ok: $deb holds the programs, manual pages and sample terrain, depends on"
    echo "  the libraries they link, and its terrview --help runs"
fi
