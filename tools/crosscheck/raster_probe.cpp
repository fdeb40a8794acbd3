// Runs the raster back end on cases read from standard input, one per line,
// and prints one result line per case (see raster_check.py for the format).
//
//   init OFFSET                          row table and clip window
//   offset OFFSET                        FrameOffset for the cases that follow
//   clear BG                             ClearFrame
//   line BG COLOR x0 y0 x1 y1            ClearFrame, DrawLine
//   tri BG COLOR x1 y1 x2 y2 x3 y3       ClearFrame, FillTriangle
//   quadc BG COLOR x1 y1 .. x4 y4        ClearFrame, FillQuadClipped
//   quad BG COLOR x1 y1 .. x4 y4         ClearFrame, FillQuad
//   walk F|B x0 y0 x1 y1                 WalkEdge into one table
//   walkc F|B x0 y0 x1 y1                WalkEdgeClipped into one table
//   spans|spansc BG COLOR ytop ybot f0 b0 .. f201 b201
//
// A leading "D" on a frame case adds a second line with the hex dump of the
// 65,536-byte block. The block's tail beyond 64,000 bytes holds 0xEE.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/raster/edge_tables.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"

namespace {

uint8_t Block[65536];
constexpr int16_t kSentinelRow = -12345;

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

void PrintFrame(bool dump) {
    std::printf("crc %08x\n", Crc32(Block, sizeof Block));
    if (dump) {
        for (uint8_t b : Block) {
            std::printf("%02x", b);
        }
        std::printf("\n");
    }
}

void ResetTables(RasterTarget& target) {
    for (int i = 0; i < 202; ++i) {
        target.ForwardEdgeTable[i] = kSentinelRow;
        target.BackwardEdgeTable[i] = kSentinelRow;
    }
}

void PrintTables(const RasterTarget& target, int16_t ret) {
    std::printf("ret %d F", ret);
    for (int i = 0; i < 202; ++i) {
        if (target.ForwardEdgeTable[i] != kSentinelRow) {
            std::printf(" %d:%d", i, target.ForwardEdgeTable[i]);
        }
    }
    std::printf(" B");
    for (int i = 0; i < 202; ++i) {
        if (target.BackwardEdgeTable[i] != kSentinelRow) {
            std::printf(" %d:%d", i, target.BackwardEdgeTable[i]);
        }
    }
    std::printf("\n");
}

int16_t Next(std::istringstream& in) {
    int v = 0;
    in >> v;
    return static_cast<int16_t>(v);
}

} // namespace

int main() {
    for (size_t i = 0; i < sizeof Block; ++i) {
        Block[i] = 0xEE;
    }
    RasterTarget target;
    target.FrameSegment = Block;
    target.FrameOffset = 0;
    InitRaster(target);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        bool dump = false;
        if (!op.empty() && op[0] == 'D') {
            dump = true;
            op = op.substr(1);
        }
        if (op == "init") {
            uint16_t saved = target.FrameOffset;
            target.FrameOffset = static_cast<uint16_t>(Next(in));
            InitRaster(target);
            std::printf("rows");
            for (uint16_t r : target.RowOffsetTable) {
                std::printf(" %u", r);
            }
            std::printf(" clip %d %d %d %d\n", target.ClipWindow.xmin, target.ClipWindow.xmax,
                        target.ClipWindow.ymin, target.ClipWindow.ymax);
            target.FrameOffset = saved;
            InitRaster(target);
            continue;
        }
        if (op == "offset") {
            target.FrameOffset = static_cast<uint16_t>(Next(in));
            InitRaster(target);
            std::printf("offset %u\n", target.FrameOffset);
            continue;
        }
        if (op == "walk" || op == "walkc") {
            std::string which;
            in >> which;
            int16_t* table = which == "F" ? target.ForwardEdgeTable : target.BackwardEdgeTable;
            int16_t x0 = Next(in), y0 = Next(in), x1 = Next(in), y1 = Next(in);
            ResetTables(target);
            int16_t ret = op == "walk" ? WalkEdge(table, x0, y0, x1, y1)
                                       : WalkEdgeClipped(target, x0, y0, x1, y1, table);
            PrintTables(target, ret);
            continue;
        }
        target.BackgroundColor = static_cast<uint16_t>(Next(in));
        ClearFrame(target);
        if (op == "clear") {
            PrintFrame(dump);
            continue;
        }
        target.DrawColor = static_cast<uint16_t>(Next(in));
        int16_t v[8] = {};
        if (op == "line") {
            for (int i = 0; i < 4; ++i) {
                v[i] = Next(in);
            }
            target.LineX0 = v[0];
            target.LineY0 = v[1];
            target.LineX1 = v[2];
            target.LineY1 = v[3];
            DrawLine(target);
            if (target.LineX0 != v[0] || target.LineY0 != v[1] || target.LineX1 != v[2] ||
                target.LineY1 != v[3]) {
                std::printf("endpoints changed ");
            }
        } else if (op == "tri") {
            for (int i = 0; i < 6; ++i) {
                v[i] = Next(in);
            }
            FillTriangle(target, v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (op == "quadc" || op == "quad") {
            for (int i = 0; i < 8; ++i) {
                v[i] = Next(in);
            }
            if (op == "quad") {
                FillQuad(target, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            } else {
                FillQuadClipped(target, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            }
        } else if (op == "spans" || op == "spansc") {
            int16_t ytop = Next(in), ybottom = Next(in);
            for (int i = 0; i < 202; ++i) {
                target.ForwardEdgeTable[i] = Next(in);
                target.BackwardEdgeTable[i] = Next(in);
            }
            if (op == "spans") {
                FillSpans(target, ytop, ybottom);
            } else {
                FillSpansClipped(target, ytop, ybottom);
            }
        } else {
            std::printf("unknown %s\n", op.c_str());
            continue;
        }
        PrintFrame(dump);
    }
    return 0;
}
