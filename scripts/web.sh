#!/usr/bin/env bash
# Builds terrview for the browser into out/web/ (the page, terrview.js,
# terrview.wasm and terrview.data with the sample terrain; dem_import.js and
# .wasm, the import core for the page's DEM import, and gdal/ with npm's
# gdal3.js as locked in viewer/host/web/gdal/), with Debian's emscripten
# package. zlib, libpng, giflib, expat and Highway (with its SIMD128 target)
# are built for it from Debian's source packages of the versions the native
# build uses, fetched once into build-web/deps/. With --test, also runs the
# browser test: headless
# Chromium against the native headless runs of the same scripts. The builds'
# output goes into build-web/build.log, shown when a step fails; the script
# prints one line while it builds, then what it made.
#
#   scripts/web.sh [--test]
#   python3 -m http.server --bind 127.0.0.1 -d out/web   # then open http://127.0.0.1:8000/
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
root=$PWD

test=0
for arg in "$@"; do
    case "$arg" in
    --test) test=1 ;;
    *)
        echo "usage: scripts/web.sh [--test]" >&2
        exit 2
        ;;
    esac
done

install_packages scripts/packages-build.txt scripts/packages-web.txt
# The browser test makes its elevation models with gdal_translate and Python.
[ "$test" -eq 0 ] || install_packages <(printf '%s\n' gdal-bin python3)
# npm comes with some builds of Node.js; Debian's own Node.js has it apart.
command -v npm >/dev/null 2>&1 || install_packages <(echo npm)
jobs=$(cores)
# Debian's emscripten runs its JavaScript optimiser with the system's Node
# modules (acorn).
export NODE_PATH=/usr/share/nodejs

log=build-web/build.log
mkdir -p build-web
: >"$log"
echo "Building terrview for the browser into out/web/ (log: $log)"

# The native build (the preset release): gridconv makes the sample terrain,
# and the browser test compares the page with native headless runs.
quietly "$log" build_preset release

# ---- zlib, libpng, giflib, Highway for WebAssembly --------------------------
deps=$root/build-web/deps
mkdir -p "$deps/src" "$deps/lib" "$deps/include"
fetch_sources() {
    # A private apt list of Debian's source packages, so that the machine's
    # own apt configuration stays as it is.
    local apt=$deps/apt
    mkdir -p "$apt/lists/partial" "$apt/cache"
    local suite
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "http://deb.debian.org/debian $suite main" >"$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" -qq update
    (cd "$deps/src" && apt-get "${opts[@]}" -qq source zlib libpng1.6 giflib expat highway \
        >/dev/null)
}
if ! ls -d "$deps"/src/zlib-*/ "$deps"/src/libpng1.6-*/ "$deps"/src/giflib-*/ \
    "$deps"/src/expat-*/ "$deps"/src/highway-*/ >/dev/null 2>&1; then
    echo "Fetching the zlib, libpng, giflib, expat and Highway sources from Debian" >>"$log"
    quietly "$log" fetch_sources
fi
# One static library from the named C (or C++) files of a source folder.
library() {
    local name=$1 dir=$2
    shift 2
    [ -f "$deps/lib/lib$name.a" ] && return
    rm -rf "$deps/obj/$name"
    mkdir -p "$deps/obj/$name"
    local compiler=emcc
    case "$1" in *.cc) compiler="em++ -std=c++17 -msimd128 -I$dir" ;; esac
    (cd "$deps/obj/$name" && $compiler -O2 -I"$deps/include" "${@/#/$dir}" -c &&
        emar rcs "$deps/lib/lib$name.a" ./*.o)
}
zlib=$(ls -d "$deps"/src/zlib-*/ | head -1)
png=$(ls -d "$deps"/src/libpng1.6-*/ | head -1)
gif=$(ls -d "$deps"/src/giflib-*/ | head -1)
cp "$zlib/zlib.h" "$zlib/zconf.h" "$png/png.h" "$png/pngconf.h" "$gif/gif_lib.h" "$deps/include/"
cp "$png/scripts/pnglibconf.h.prebuilt" "$deps/include/pnglibconf.h"
quietly "$log" library z "$zlib" adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c \
    inftrees.c trees.c uncompr.c zutil.c
quietly "$log" library png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c \
    pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
quietly "$log" library gif "$gif" dgif_lib.c egif_lib.c gif_err.c gif_font.c gif_hash.c gifalloc.c \
    openbsd-reallocarray.c quantize.c
# expat for the import core's DEM XML reader, with the configuration of
# Debian's build that the sources need (XML_DTD and XML_NS as 1).
expat=$(ls -d "$deps"/src/expat-*/expat/ | head -1)
cp "$expat/lib/expat.h" "$expat/lib/expat_external.h" "$deps/include/"
printf '#define %s\n' 'BYTEORDER 1234' 'HAVE_FCNTL_H 1' 'HAVE_GETPAGESIZE 1' 'HAVE_INTTYPES_H 1' \
    'HAVE_MEMORY_H 1' 'HAVE_STDINT_H 1' 'HAVE_STDLIB_H 1' 'HAVE_STRING_H 1' 'HAVE_SYS_STAT_H 1' \
    'HAVE_SYS_TYPES_H 1' 'HAVE_UNISTD_H 1' 'STDC_HEADERS 1' 'XML_CONTEXT_BYTES 1024' \
    'XML_DEV_URANDOM 1' 'XML_DTD 1' 'XML_NS 1' >"$deps/include/expat_config.h"
quietly "$log" library expat "$expat/lib/" xmlparse.c xmlrole.c xmltok.c
# zlib's minizip, for the ZIP archives of the page's DEM import.
mkdir -p "$deps/minizip"
cp "$zlib"/contrib/minizip/{unzip.c,unzip.h,ioapi.c,ioapi.h,crypt.h} "$deps/minizip/"

# Highway: its headers from the source folder (the system's /usr/include
# would bring the native C library's headers along) and its dispatch code,
# for the SIMD128 target.
hwy=$(ls -d "$deps"/src/highway-*/ | head -1)
rm -rf "$deps/include/hwy"
cp -r "$hwy/hwy" "$deps/include/hwy"
# Its TableLookupBytes for SIMD128 goes through memory a byte at a time (its
# source keeps i8x16.swizzle off for a V8 fault mended in April 2021); every
# browser that runs the page has the mended swizzle, which the lookup takes
# here, one instruction for sixteen bytes.
lookup=$deps/include/hwy/ops/wasm_128-inl.h
sed -i '/^#if 0$/{N;s/^#if 0\n\(  return Vec128<TI, NI>{wasm_i8x16_swizzle(bytes.raw, from.raw)};\)/#if 1\n\1/}' \
    "$lookup"
if ! grep -B1 -F 'wasm_i8x16_swizzle(bytes.raw, from.raw)' "$lookup" | grep -qx '#if 1'; then
    echo "scripts/web.sh: $lookup: TableLookupBytes is not as expected" >&2
    exit 1
fi
quietly "$log" library hwy "$hwy" hwy/targets.cc

# ---- GDAL for the page's DEM import: npm's gdal3.js, as locked ---------------
gdal=$root/build-web/gdal
mkdir -p "$gdal"
if ! cmp -s viewer/host/web/gdal/package-lock.json "$gdal/package-lock.json" ||
    [ ! -d "$gdal/node_modules/gdal3.js" ]; then
    cp viewer/host/web/gdal/package.json viewer/host/web/gdal/package-lock.json "$gdal/"
    (cd "$gdal" && quietly "$log" npm ci --no-audit --no-fund --loglevel=error)
fi

# ---- terrview for the page --------------------------------------------------
# (The preset web: Emscripten's toolchain, the libraries above, minizip, the
# sample terrain of the release build; terrview and dem_import.)
quietly "$log" build_preset web

rm -rf out/web
mkdir -p out/web
cp build-web/wasm/terrview.js build-web/wasm/terrview.wasm build-web/wasm/terrview.data \
    build-web/wasm/dem_import.js build-web/wasm/dem_import.wasm out/web/
# GDAL's files, served from out/web/gdal/ with their licence.
mkdir -p out/web/gdal
cp "$gdal"/node_modules/gdal3.js/dist/package/{gdal3.js,gdal3WebAssembly.wasm,gdal3WebAssembly.data} \
    "$gdal"/node_modules/gdal3.js/LICENSE third_party/gdal3js/NOTICE out/web/gdal/
cp viewer/host/web/index.html viewer/host/web/page.js viewer/host/web/page.css \
    viewer/host/web/favicon.svg viewer/host/web/dem_worker.js out/web/
echo "Built out/web/; serve it with: python3 -m http.server --bind 127.0.0.1 -d out/web"
echo "  and open http://127.0.0.1:8000/"

if [ "$test" -eq 1 ]; then
    # The same sines and cosines on both builds, for every angle the viewer
    # can take in degrees and for many in radians.
    quietly "$log" cmake --build --preset web -j"$jobs" --target sin_cos_check
    quietly "$log" cmake --build --preset release -j"$jobs" --target sin_cos_check
    if ! diff <(build-release/sin_cos_check) <(node build-web/wasm/sin_cos_check.js); then
        echo "FAILED: the web build's sines and cosines differ from the native build's" >&2
        exit 1
    fi
    echo "ok: the web build's sines and cosines are the native build's"
    # The import core makes the same of the same inputs in both builds.
    quietly "$log" cmake --build --preset web -j"$jobs" --target import_core_check
    quietly "$log" cmake --build --preset release -j"$jobs" --target import_core_check
    if ! diff <(build-release/import_core_check) <(node build-web/wasm/import_core_check.js); then
        echo "FAILED: the web build's import core differs from the native build's" >&2
        exit 1
    fi
    echo "ok: the web build's import core gives the native build's results"
    tests/web/run.sh build-release out/web out
fi
