#!/usr/bin/env python3
"""Checks the include graph against the viewer's layers and the build's links.

usage: check_layers.py SOURCE_DIR GRAPH_FILE

GRAPH_FILE is the build's list of targets, their sources and the targets they
link (CMake writes it at configure time). A header belongs to the target that
builds the .cpp of the same name in its folder, else to the target that builds
most of that folder's files; common/arith.h belongs to none and may be
included by every file, and so may the helper headers of a test program's
folder, which nothing links. The vector targets (viewer_vector: the switch and
the lane arithmetic in viewer/) stand below every layer, like common: a file
that includes them must link them.

Fails, naming each offending line, when
  - a file of a viewer subsystem includes a header of a subsystem its target
    does not link directly, or of a layer that is not below its own;
  - a viewer subsystem links another of its own layer or of a layer above, or
    links one whose headers none of its files include;
  - the run (viewer_run) is linked by a viewer subsystem other than the host,
    or the host (viewer_host) by one other than the frame: the program's own
    subsystems reach the platform only through the emulated PC's services;
  - a file of the viewer outside viewer/pc, viewer/run and viewer/host
    includes the machine's side of the PC (viewer/pc/machine.h);
  - any other file (tests, tools, benchmarks, the converter) includes a header
    of a target its own target does not reach through its links;
  - a file of the viewer includes a system library's header outside its place:
    SDL and Emscripten only in viewer/host, libpng and giflib only in
    viewer/run, GDAL nowhere;
  - a file of the programs outside demconv's GDAL adapter (importer/gdal/)
    includes a GDAL header, or the import core (import_core, which the web
    page builds too) reaches GDAL through its links;
  - a file of the viewer includes a test-only header (NAME_testing.h) of
    another folder: those hooks are for the tests, and for the files that
    implement them.
"""
import os
import re
import sys
from collections import Counter, defaultdict

# The viewer's layers, from the bottom. The frame's shared state is a library
# of its own, below camera, colour and render, which read and set its flags.
LAYERS = [
    ["viewer_pc"],
    ["viewer_run"],
    ["viewer_host"],
    ["viewer_raster", "viewer_terrain", "viewer_state"],
    ["viewer_colour", "viewer_camera"],
    ["viewer_render"],
    ["viewer_frame"],
]
RANK = {target: rank for rank, layer in enumerate(LAYERS, 1) for target in layer}
FREE_HEADERS = {"common/arith.h"}
# Who may link the run and the host among the viewer's targets.
ONLY_LINKED_BY = {"viewer_run": {"viewer_host"}, "viewer_host": {"viewer_frame"}}
MACHINE_SIDE = "viewer/pc/machine.h"
TESTING_SUFFIX = "_testing.h"
MACHINE_SIDE_FOLDERS = ("viewer/pc/", "viewer/run/", "viewer/host/")
# Where in the viewer each system library's headers may stand.
SYSTEM_LIBRARY_PLACES = [
    (re.compile(r"^(SDL2?/|SDL[._]|emscripten)"), ("viewer/host/",)),
    (re.compile(r"^(png\.h|gif_lib\.h)"), ("viewer/run/",)),
    (re.compile(r"^(gdal|ogr_|cpl_)"), ()),
]

# GDAL's headers in the programs' code: only the adapter of the importer.
GDAL_HEADER = re.compile(r"^(gdal|ogr_|cpl_)")
PROGRAM_FOLDERS = ("viewer/", "common/", "converter/", "importer/")
GDAL_ADAPTER = "importer/gdal/"
GDAL_FREE_TARGETS = ("import_core", "common")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = (".cpp", ".cc", ".c")
HEADER_SUFFIXES = (".h", ".hpp")


def read_graph(path):
    sources, links, types = defaultdict(list), defaultdict(list), {}
    target = None
    with open(path) as fh:
        for line in fh:
            kind, _, value = line.rstrip("\n").partition(" ")
            if kind == "target":
                target = value
                sources[target]
            elif kind == "source":
                sources[target].append(value)
            elif kind == "type":
                types[target] = value
            elif kind == "link":
                links[target].append(value)
    return sources, links, types


def owners(root, sources):
    """Every source and header of the project's folders -> its target."""
    owner = {}
    by_folder = defaultdict(Counter)
    for target, files in sources.items():
        for path in files:
            rel = os.path.relpath(path, root)
            if rel.startswith("..") or not rel.endswith(SOURCE_SUFFIXES):
                continue
            owner.setdefault(rel, target)
            by_folder[os.path.dirname(rel)][target] += 1
    for folder, counts in by_folder.items():
        folder_owner = counts.most_common(1)[0][0]
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith(HEADER_SUFFIXES):
                continue
            rel = os.path.join(folder, name)
            if rel in FREE_HEADERS:
                continue
            stem = os.path.splitext(rel)[0]
            twins = [owner[stem + s] for s in SOURCE_SUFFIXES if stem + s in owner]
            owner[rel] = twins[0] if twins else folder_owner
    return owner


def reach(target, links, seen=None):
    seen = set() if seen is None else seen
    for link in links.get(target, []):
        if link not in seen:
            seen.add(link)
            reach(link, links, seen)
    return seen


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, graph = sys.argv[1], sys.argv[2]
    sources, links, types = read_graph(graph)
    owner = owners(root, sources)
    faults = []
    used = defaultdict(set)

    for rel in sorted(owner):
        target = owner[rel]
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for match in INCLUDE.finditer(text):
            quote, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{rel}:{line}"
            if quote == "<":
                if (GDAL_HEADER.match(name) and rel.startswith(PROGRAM_FOLDERS)
                        and not rel.startswith(("viewer/", GDAL_ADAPTER))):
                    faults.append(f"{where}: includes <{name}>; GDAL's headers belong to "
                                  f"{GDAL_ADAPTER} alone")
                if rel.startswith("viewer/"):
                    for pattern, places in SYSTEM_LIBRARY_PLACES:
                        if pattern.match(name) and not rel.startswith(places):
                            allowed = " or ".join(places) if places else "no file of the viewer"
                            faults.append(f"{where}: includes <{name}>, which belongs to "
                                          f"{allowed}")
                continue
            if name in FREE_HEADERS:
                continue
            if (name.endswith(TESTING_SUFFIX) and rel.startswith("viewer/")
                    and os.path.dirname(name) != os.path.dirname(rel)):
                faults.append(f"{where}: includes {name}, a test-only header of another "
                              "folder; the viewer's own code uses the interface beside it")
            if (name == MACHINE_SIDE and rel.startswith("viewer/")
                    and not rel.startswith(MACHINE_SIDE_FOLDERS)):
                faults.append(f"{where}: includes {name}, the machine's side of the PC; "
                              "the viewer's subsystems see only viewer/pc/pc.h")
            included = name if name in owner else os.path.normpath(
                os.path.join(os.path.dirname(rel), name))
            other = owner.get(included)
            if other is None or other == target:
                continue
            if other not in RANK and types.get(other) == "EXECUTABLE":
                continue  # a helper header of a program's folder, shared as is
            used[target].add(other)
            if target in RANK:
                if other in RANK and RANK[other] >= RANK[target]:
                    faults.append(f"{where}: {target} (layer {RANK[target]}) includes "
                                  f"{included} of {other} (layer {RANK[other]}), "
                                  "which is not below it")
                elif other not in links.get(target, []):
                    faults.append(f"{where}: {target} includes {included} of {other}, "
                                  "which it does not link")
            elif other not in reach(target, links):
                faults.append(f"{where}: {target} includes {included} of {other}, "
                              "which it does not link")

    for target in GDAL_FREE_TARGETS:
        gdal = sorted(link for link in reach(target, links) if "GDAL" in link)
        if target in sources and gdal:
            faults.append(f"{target} reaches {', '.join(gdal)}: it must build without GDAL")

    for target in sorted(RANK):
        if target not in sources:
            faults.append(f"{target}: no such target in the build")
            continue
        for link in links.get(target, []):
            if link not in RANK:
                continue
            if link in ONLY_LINKED_BY and target not in ONLY_LINKED_BY[link]:
                faults.append(f"{target} links {link}, which only "
                              f"{' and '.join(sorted(ONLY_LINKED_BY[link]))} may link")
            if RANK[link] >= RANK[target]:
                faults.append(f"{target} (layer {RANK[target]}) links {link} "
                              f"(layer {RANK[link]}), which is not below it")
            elif link not in used[target]:
                faults.append(f"{target} links {link} but includes none of its headers")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
