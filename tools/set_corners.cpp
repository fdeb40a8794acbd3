// Writes the real corners of a window of a PMB file into the header of the
// mesh map file gridconv made from it, whose header holds placeholders
// there: the window of /X columns and /Y rows in, as many cells a side as the
// map has, placed by the PMB header's upper-left corner and mesh size.
//   set_corners MAPFILE PMBFILE X Y
//
// The PMB header holds the upper-left and the lower-right corners in seconds
// (longitude, then latitude) and the mesh size in seconds. Longitudes that
// grow from the upper-left corner to the lower-right one are east
// longitudes, otherwise west ones; latitudes likewise north or south.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/mesh_map_format.h"
#include "converter/pmb_reader.h"

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "set_corners: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: set_corners MAPFILE PMBFILE X Y\n");
        return 2;
    }
    const long x = std::strtol(argv[3], nullptr, 10);
    const long y = std::strtol(argv[4], nullptr, 10);
    PmbInput input;
    if (!OpenPmbInput(input, argv[2])) {
        return Fail(std::string(argv[2]) + ": cannot be opened");
    }
    PmbHeader pmb;
    ReadPmbHeader(input, pmb);
    ClosePmbInput(input);
    const int64_t leftLon = PmbField24(pmb, 69), topLat = PmbField24(pmb, 72);
    const int64_t rightLon = PmbField24(pmb, 75), bottomLat = PmbField24(pmb, 78);
    const int64_t mesh = PmbField24(pmb, 87);

    std::FILE* map = std::fopen(argv[1], "r+b");
    if (map == nullptr) {
        return Fail(std::string(argv[1]) + ": cannot be opened");
    }
    char header[MeshHeaderLength];
    if (std::fread(header, 1, sizeof header, map) != sizeof header) {
        std::fclose(map);
        return Fail(std::string(argv[1]) + ": is not a mesh map file");
    }
    const int64_t size = std::atoi(std::string(header + CountColumn, CountWidth).c_str());
    // Signed seconds, east and north positive, of the window's outer edges.
    const int64_t east = rightLon > leftLon ? 1 : -1;
    const int64_t north = topLat > bottomLat ? 1 : -1;
    const int64_t west = east * leftLon + x * mesh;
    const int64_t top = north * topLat - y * mesh;
    const int64_t turn = 360 * 3600;
    const int64_t lon1 = west < 0 ? west + turn : west;
    const MeshCorner corner1 = {top - size * mesh, lon1};
    const MeshCorner corner2 = {top, lon1 + size * mesh};
    const std::string corners = CornerFields(corner1) + CornerFields(corner2);
    const bool written = std::fseek(map, Corner1Column, SEEK_SET) == 0 &&
                         std::fwrite(corners.data(), 1, corners.size(), map) == corners.size();
    if (std::fclose(map) != 0 || !written) {
        return Fail(std::string(argv[1]) + ": cannot be written");
    }
    return 0;
}
