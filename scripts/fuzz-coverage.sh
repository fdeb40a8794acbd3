#!/usr/bin/env bash
# Lines of its own code that each fuzz target reaches: builds the targets
# with clang's source-based coverage (the preset fuzz-coverage) into
# build-fuzz-coverage/, runs each
# once over its corpus (the tree's seeds and what the last scripts/fuzz.sh
# run added in build-fuzz/corpus/) and reports on the files the target
# names in its COVERS list.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
install_packages scripts/packages-build.txt scripts/packages-test.txt
build=build-fuzz-coverage
mkdir -p "$build"
: >"$build/build.log"
quietly "$build/build.log" build_preset fuzz-coverage

for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    profiles=$build/profiles/$name
    rm -rf "$profiles"
    mkdir -p "$profiles"
    corpora=("fuzz/corpus/$name")
    [ -d "build-fuzz/corpus/$name" ] && corpora+=("build-fuzz/corpus/$name")
    LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/fuzz/${name}_fuzz" -runs=0 -close_fd_mask=3 \
        "${corpora[@]}" >/dev/null 2>&1
    llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
    mapfile -t covers <"$build/fuzz/$name.covers"
    echo "== $name ($(find "${corpora[@]}" -type f | wc -l) inputs)"
    llvm-cov-14 report "$build/fuzz/${name}_fuzz" -instr-profile="$profiles/merged.profdata" \
        "${covers[@]}" | sed "s|$PWD/||"
done
