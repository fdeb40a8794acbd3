/*
 * Walks a ZIP archive and the archives inside it, depth first, and collects the tiles of their XML
 * members. Archive lists the members and hands each to Member, which reads an XML file or opens an
 * inner archive and calls Archive again. One Walk serves one ReadZipTiles call, so its member
 * count, the point budget and the outputs are shared by all depths. The first refusal ends the
 * whole walk.
 */
#include "importer/core/zip_walk.h"

#include <cctype>
#include <cstring>

#include "importer/core/input_rules.h"

namespace {

// The ending must be given in lower case, as only the text is lowered: DATA.ZIP ends with .zip.
bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) {
            return false;
        }
    }
    return true;
}

std::string Megabytes(long long bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

struct Walk {
    const ZipReader& reader;
    DemXmlBudget& budget;
    std::vector<DemTile>& tiles;
    std::vector<std::string>& names;
    std::string& error;
    long members = 0;

    bool Fail(const std::string& text) {
        error = text;
        return false;
    }

    bool Member(const std::string& archive, const ZipMember& member, const std::string& shown,
                int depth) {
        if (EndsWith(member.name, ".zip")) {
            // The size is checked before the member is unpacked.
            if (member.size > MaxNestedZipBytes) {
                return Fail(shown + ": larger than " + Megabytes(MaxNestedZipBytes) +
                            ", more than a ZIP archive inside another holds");
            }
            std::string inner, why;
            if (!reader.open(archive, member, inner, why)) {
                return Fail(shown + ": cannot be read: " + why);
            }
            // The result is kept, not returned at once, so that the inner archive is closed after
            // a refusal too.
            const bool ok = Archive(inner, shown, depth + 1);
            if (reader.close) {
                reader.close(inner);
            }
            return ok;
        }
        if (!EndsWith(member.name, ".xml")) {
            return true;
        }
        if (member.size > MaxDemXmlBytes) {
            return Fail(shown + ": larger than " + Megabytes(MaxDemXmlBytes) +
                        ", more than a DEM XML file holds");
        }
        std::string text, why;
        if (!reader.read(archive, member, text, why)) {
            return Fail(shown + ": cannot be read: " + why);
        }
        const DemXmlResult result = ReadDemXmlInput(shown, text, budget, tiles, error);
        // Gives each tile just added this member's name: with 3 tiles before and 5 now, two names
        // are appended. It needs names and tiles to be of equal length beforehand.
        names.resize(tiles.size(), shown);
        // XML that is no DEM is passed over; other results stop the walk with the error
        // ReadDemXmlInput gave.
        return result == DemXmlResult::Read || result == DemXmlResult::NotDem;
    }

    bool Archive(const std::string& archive, const std::string& shown, int depth) {
        // The outermost archive is depth 1, so four levels are walked and a fifth is refused.
        if (depth > MaxZipDepth) {
            return Fail(shown + ": ZIP archives nested more than " + std::to_string(MaxZipDepth) +
                        " deep");
        }
        std::vector<ZipMember> list;
        reader.list(archive, list);
        for (const ZipMember& member : list) {
            // Counts passed-over members as well, over all the archives together.
            if (++members > MaxZipMembers) {
                return Fail(shown + ": more than " + std::to_string(MaxZipMembers) +
                            " members in its ZIP archives");
            }
            if (!Member(archive, member, shown + "/" + member.name, depth)) {
                return false;
            }
        }
        return true;
    }
};

} // namespace

bool ReadZipTiles(const ZipReader& reader, const std::string& path, const std::string& shown,
                  DemXmlBudget& budget, std::vector<DemTile>& tiles,
                  std::vector<std::string>& names, std::string& error) {
    const size_t before = tiles.size();
    Walk walk{reader, budget, tiles, names, error};
    if (!walk.Archive(path, shown, 1)) {
        return false;
    }
    // tiles may already hold those of other inputs, so only growth counts. An inner archive
    // without tiles is no refusal by itself.
    if (tiles.size() == before) {
        error = shown + ": the ZIP archive holds no DEM XML file";
        return false;
    }
    return true;
}
