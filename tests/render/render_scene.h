// A small scene for the renderer tests: a grid, a frame buffer with its row
// table, and view transforms built from angles or offsets.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/arith.h"
#include "viewer/camera/camera_state.h"
#include "viewer/frame/shared_state.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/render/draw_order.h"
#include "viewer/render/surface_mode.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

struct RenderScene {
    std::vector<uint16_t> grid;
    std::vector<uint8_t> frame = std::vector<uint8_t>(65536, 0);
    RasterTarget raster; // the frame buffer in frame
    VertexRows rows;

    // An n x n grid of band 0, colour 0, mesh ratio r; F = 220; no hidden colour.
    void Use(int n, double r = 1.0) {
        Terrain.GridSize = static_cast<int16_t>(n);
        Terrain.MeshSpacingNS = 50.0;
        Terrain.MeshSpacingEW = 50.0 * r;
        grid.assign(static_cast<size_t>(n) * n, 0);
        Terrain.HeightGrid = grid.data();
        raster = {};
        raster.FrameSegment = frame.data();
        InitRaster(raster);
        for (int16_t& h : Terrain.HeightScaleTable) {
            h = 0;
        }
        Camera.FocalLength = 220;
        Shared.HiddenColor = 0;
        Shared.PointCount = 0;
        Render.DrawOrder = 0;
        InitMapCorners();
    }

    uint16_t& Cell(int row, int column) {
        return grid[static_cast<size_t>(row) * Terrain.GridSize + column];
    }
    uint8_t Pixel(int x, int y) const { return frame[static_cast<size_t>(320 * y + x)]; }
    void Clear() { std::fill(frame.begin(), frame.end(), 0); }

    int CountColor(uint8_t color) const {
        int count = 0;
        for (size_t i = 0; i < 64000; ++i) {
            count += frame[i] == color ? 1 : 0;
        }
        return count;
    }
};

// The view transform of a camera turned by yaw (to the right, about the
// vertical) and pitched down by pitch, in degrees, with the given offsets.
inline ViewTransformRecord ViewFromAngles(double yaw, double pitch, int16_t o0 = 0, int16_t o1 = 0,
                                          int16_t o2 = 0) {
    const double pi = 3.14159265358979323846;
    const double sy = std::sin(yaw * pi / 180.0), cy = std::cos(yaw * pi / 180.0);
    const double sp = std::sin(pitch * pi / 180.0), cp = std::cos(pitch * pi / 180.0);
    // Columns: the camera's right, up and depth axes in world coordinates.
    const double axes[3][3] = {{cy, 0.0, -sy}, {sy * sp, cp, cy * sp}, {sy * cp, -sp, cy * cp}};
    ViewTransformRecord v = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            v.rot[i][j] = static_cast<int16_t>(std::lround(axes[j][i] * 16384.0));
        }
        v.rotYScaled[i] = TruncToInt16(v.rot[i][1] * 0.8333333333333334);
    }
    v.offset[0] = o0;
    v.offset[1] = o1;
    v.offset[2] = o2;
    v.offsetYScaled = TruncToInt16(o1 * 0.8333333333333334);
    return v;
}

// The same camera standing at world position p (x, height, z): the offsets
// are the world origin seen from it.
inline ViewTransformRecord ViewFromCamera(double yaw, double pitch, double px, double ph,
                                          double pz) {
    ViewTransformRecord v = ViewFromAngles(yaw, pitch);
    int16_t o[3];
    for (int j = 0; j < 3; ++j) {
        o[j] = TruncToInt16(-(px * v.rot[0][j] + ph * v.rot[1][j] + pz * v.rot[2][j]) / 16384.0);
    }
    return ViewFromAngles(yaw, pitch, o[0], o[1], o[2]);
}

// The identity rotation with the view offsets given directly (y already
// aspect-scaled): a world point (x, h, z) is seen at (x + ox, 5/6 h + oy, z + oz).
inline ViewTransformRecord IdentityView(int16_t ox, int16_t oy, int16_t oz) {
    ViewTransformRecord v = {};
    v.rot[0][0] = v.rot[1][1] = v.rot[2][2] = 16384;
    v.rotYScaled[1] = 13653;
    v.offset[0] = ox;
    v.offset[2] = oz;
    v.offsetYScaled = oy;
    return v;
}
