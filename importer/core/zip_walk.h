// The DEM XML tiles of a ZIP archive, as demconv and the page read them:
// its members whose names end in .xml (in any case) are read as DEM XML
// documents and those ending in .zip are walked in turn, at most MaxZipDepth
// archives deep and MaxZipMembers members in all; other members are passed
// over. The adapter reads the archives (demconv through GDAL's /vsizip/, the
// page with zlib's minizip); the walk decides what is read and refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "importer/core/dem_xml.h"

struct ZipMember {
    std::string name;   // its path in the archive
    long long size = 0; // uncompressed bytes
};

struct ZipReader {
    // The members of the archive at `archive` that are files (not folders),
    // in the archive's order; none for an archive that cannot be read.
    std::function<void(const std::string& archive, std::vector<ZipMember>& members)> list;
    // A member's bytes; false with the reason in why.
    std::function<bool(const std::string& archive, const ZipMember& member, std::string& bytes,
                       std::string& why)>
        read;
    // A member that is an archive, as an archive of its own to list and read
    // (its path in inner); false with the reason in why.
    std::function<bool(const std::string& archive, const ZipMember& member, std::string& inner,
                       std::string& why)>
        open;
    // Done with an archive `open` gave (may be empty).
    std::function<void(const std::string& inner)> close;
};

// The tiles of the archive at `path`, shown as `shown` in messages, added to
// tiles, each with its member's name (shown/member/...) in names; their
// points are taken from the budget. False with the refusal in error: a member
// or its tiles refused, a limit passed, or no DEM XML tile in the archive.
bool ReadZipTiles(const ZipReader& reader, const std::string& path, const std::string& shown,
                  DemXmlBudget& budget, std::vector<DemTile>& tiles,
                  std::vector<std::string>& names, std::string& error);
