/*
 * Tells what an input is and words its refusals from the bytes, sizes and names it is given; it
 * opens no file itself, and files beside an input are fetched through the caller's LookBeside. The
 * checks return the whole refusal text, or an empty string when they object to nothing, so a
 * caller tests for emptiness. UnreadableInputProblem differs: it is for an input already refused
 * and returns a text in both of its branches.
 */
#include "importer/core/input_rules.h"

#include <cstring>

#include "importer/core/dem_xml.h"

const std::vector<std::string>& AllowedRasterDrivers() {
    // Built on the first call and kept for the whole run, so the reference returned stays valid.
    // VRT is not in the list.
    static const std::vector<std::string> Drivers = {
        "GTiff",   "SRTMHGT", "AAIGrid", "GRASSASCIIGrid", "AIG",  "DTED", "JDEM",
        "USGSDEM", "GSAG",    "GSBG",    "GS7BG",          "EHdr", "ENVI", "SAGA",
        "BT",      "XYZ",     "ZMap",    "SIGDEM",
    };
    return Drivers;
}

std::string VirtualFileSystemProblem(const std::string& input) {
    // rfind from position 0 can match only at the start: /vsimem/a.tif is refused, data/vsi.tif
    // passes.
    if (input.rfind("/vsi", 0) != 0) {
        return "";
    }
    return input + ": GDAL's virtual and network file systems are not read: give a file (ZIP "
                   "archives are opened as they are)";
}

InputKind KindOfInput(const char* start, size_t count, long long size) {
    // PK 3 4 opens an archive's first member; PK 5 6 is the end record, which comes first in an
    // archive with no members.
    if (count >= 4 && std::memcmp(start, "PK", 2) == 0 &&
        ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6))) {
        return InputKind::ZipArchive;
    }
    // XML above the size limit is not parsed here and falls through to Raster.
    if (LooksLikeXml(start, count) && size <= MaxDemXmlBytes) {
        return InputKind::DemXml;
    }
    return InputKind::Raster;
}

std::string RasterClaimProblem(const std::string& input, long long columns, long long rows,
                               long long bytes) {
    const long long pixels = columns * rows;
    // Dividing the excess avoids multiplying bytes, which could overflow. 10000 x 10000 is
    // 100000000 pixels, 32891136 over the limit, and passes from 513924 bytes on.
    if (pixels <= MaxRasterPixels || (pixels - MaxRasterPixels) / RasterPixelsPerByte <= bytes) {
        return "";
    }
    return input + ": claims " + std::to_string(columns) + " x " + std::to_string(rows) +
           " pixels, more than a file of its size holds";
}

bool LooksLikeVrt(const char* start, size_t count) {
    // GDAL's VRT driver takes a file whose first bytes hold the root element
    // anywhere in them.
    static const char Root[] = "<VRTDataset";
    const size_t n = sizeof Root - 1;
    // Adding n to i, not taking it from count, keeps a count shorter than the root from wrapping
    // round.
    for (size_t i = 0; i + n <= count; ++i) {
        if (std::memcmp(start + i, Root, n) == 0) {
            return true;
        }
    }
    return false;
}

std::string UnreadableInputProblem(const std::string& input, const char* start, size_t count) {
    if (LooksLikeVrt(start, count)) {
        return input + ": is a GDAL VRT, which can name any file or address: demconv does not "
                       "read VRTs; give the files it names as inputs, or make it a GeoTIFF "
                       "(gdal_translate)";
    }
    return input + ": neither a raster of the formats demconv reads (see demconv --help) nor a "
                   "DEM XML file";
}

std::string RasterSourceLine(const std::string& input, const std::string& driver) {
    return input + " (" + driver + ")";
}

std::string DemXmlSourceLine(const std::string& input) {
    return input + " (FG-GML DEM XML)";
}

std::string ZipSourceLine(const std::string& input, long tiles) {
    return input + " (ZIP archive, " + std::to_string(tiles) +
           (tiles == 1 ? " DEM XML tile)" : " DEM XML tiles)");
}

namespace {

// Whether the first bytes are a TIFF's or a BigTIFF's header, as GDAL's
// GeoTIFF driver tells one.
bool IsTiff(const std::string& start) {
    if (start.size() < 4) {
        return false;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(start.data());
    // The mark 0x2A is a TIFF's, 0x2B a BigTIFF's, in the byte order that II (little-endian) or MM
    // (big-endian) announces.
    const bool little = b[0] == 'I' && b[1] == 'I' && (b[2] == 0x2A || b[2] == 0x2B) && b[3] == 0;
    const bool big = b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 0x2A || b[3] == 0x2B);
    return little || big;
}

// The most of a .aux.xml read to look for an overview file in it.
constexpr size_t MaxAuxXmlBytes = 1 << 20;

} // namespace

std::string BesideFilesProblem(const std::string& input, const std::string& path,
                               const LookBeside& look) {
    std::vector<std::string> names = {path};
    // The list grows while it is walked, hence the index: a.tif.ovr, once found, is searched for
    // a.tif.ovr.msk in turn. The bound of eight names ends the walk even if every lookup succeeds.
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        for (const char* suffix : {".ovr", ".OVR", ".msk", ".MSK"}) {
            const std::string side = names[i] + suffix;
            BesideFile file;
            // Four bytes are all that IsTiff looks at.
            if (!look(side, 4, file)) {
                continue;
            }
            if (!file.regular || !IsTiff(file.start)) {
                return input + ": the file beside it, " + side +
                       ", is not a TIFF, as GDAL's overviews and masks are (a VRT there can name "
                       "any file): remove it, or give a copy of the input without it";
            }
            names.push_back(side);
        }
    }
    const std::string aux = path + ".aux.xml";
    BesideFile file;
    if (!look(aux, MaxAuxXmlBytes, file)) {
        return "";
    }
    // Only the first MaxAuxXmlBytes were read, so the search below covers the whole file only up
    // to that size.
    if (file.size > static_cast<long long>(MaxAuxXmlBytes)) {
        return input + ": " + aux + " is larger than " + std::to_string(MaxAuxXmlBytes >> 20) +
               " MB, more than demconv reads to check that it names no overview file of its "
               "own: remove it, or give a copy of the input without it";
    }
    if (file.start.find("OVERVIEW_FILE") != std::string::npos) {
        return input + ": " + aux +
               " names an overview file of its own, which can be any file: remove it, or give "
               "a copy of the input without it";
    }
    return "";
}
